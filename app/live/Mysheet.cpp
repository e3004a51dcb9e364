#include "live/Mysheet.h"

#include <cstring>
#include <vector>

#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/MessageBus.h"
#include "core/SelectedWindow.h"
#include "live/LiveColours.h"
#include "mainwnd/services/MainWndServices.h"
#include "tessel/Layout.h"

namespace {

// Tree item data: a channel carries its key, a device its id with this bit.
constexpr DWORD_PTR kDeviceItem = 0x80000000u;

}  // namespace

BEGIN_MESSAGE_MAP(CMysheet, CDialog)
ON_WM_CTLCOLOR()
ON_WM_TIMER()
ON_WM_SHOWWINDOW()
ON_NOTIFY(NM_DBLCLK, CMysheet::kTreeId, &CMysheet::OnTreeDoubleClick)
END_MESSAGE_MAP()

CMysheet::CMysheet(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CMysheet::OnInitDialog() {
    CDialog::OnInitDialog();
    tree_.SubclassDlgItem(kTreeId, this);
    tree_.SetBkColor(RGB(40, 47, 68));
    tree_.SetTextColor(RGB(255, 255, 255));
    RefreshTrees();
    return TRUE;
}

void CMysheet::LayoutPages(std::int32_t, std::int32_t) {
    CRect client;
    GetClientRect(&client);
    if (tree_.m_hWnd != nullptr) {
        tree_.SetWindowPos(nullptr, 0, 20, client.Width(), client.Height() - 20, SWP_NOZORDER);
    }
}

void CMysheet::SetVideoArea(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void CMysheet::SetFullScreen(int) {}

int CMysheet::IsRecording() {
    return recorded_.empty() ? 0 : 1;
}

int CMysheet::IsWindowRecording(std::int32_t window) {
    auto bound = bindings_.find(window);
    return bound != bindings_.end() && recorded_.count(bound->second) != 0 ? 1 : 0;
}

int CMysheet::IsWindowBound(std::int32_t window) {
    return bindings_.count(window) != 0 ? 1 : 0;
}

void CMysheet::BindWindow(std::int32_t window, std::int32_t channelKey) {
    bindings_[window] = channelKey;
}

void CMysheet::UnbindWindow(std::int32_t window) {
    bindings_.erase(window);
}

void CMysheet::SwapWindows(std::int32_t a, std::int32_t b) {
    auto first = bindings_.find(a);
    auto second = bindings_.find(b);
    const bool hasA = first != bindings_.end();
    const bool hasB = second != bindings_.end();
    const std::int32_t keyA = hasA ? first->second : 0;
    const std::int32_t keyB = hasB ? second->second : 0;
    bindings_.erase(a);
    bindings_.erase(b);
    if (hasA) {
        bindings_[b] = keyA;
    }
    if (hasB) {
        bindings_[a] = keyB;
    }
}

void CMysheet::SetChannelRecordState(std::int32_t channelKey, std::int32_t state) {
    if (state == 0) {
        recorded_.erase(channelKey);
    } else if (state == 1) {
        recorded_.insert(channelKey);
    }
}

void CMysheet::SetAudioWindow(std::int32_t window) {
    audioWindow_ = window;
}

void CMysheet::ResetGroupPreview() {}

int CMysheet::IsDeviceShown(std::int32_t deviceId) {
    for (const auto& [window, key] : bindings_) {
        ChannelRecord record{};
        if (GetDeviceManager().GetChannelRecord(key, record) && record.deviceId == deviceId) {
            return 1;
        }
    }
    return 0;
}

int CMysheet::IsGroupShown(std::int32_t) {
    return 0;
}

void CMysheet::StopTalk() {}

void CMysheet::RefreshTrees() {
    if (tree_.m_hWnd == nullptr) {
        return;
    }
    tree_.DeleteAllItems();
    std::vector<DeviceTreeEntry> entries;
    GetDeviceManager().EnumDeviceTree(entries);
    std::map<std::int32_t, HTREEITEM> items;  // node id -> item
    for (const DeviceTreeEntry& entry : entries) {
        auto parent = items.find(entry.parentId);
        HTREEITEM parentItem = parent == items.end() ? TVI_ROOT : parent->second;
        HTREEITEM item = tree_.InsertItem(entry.name, parentItem);
        items[entry.id] = item;
        if (entry.nodeType != TREE_NODE_DEVICE) {
            continue;
        }
        tree_.SetItemData(item, kDeviceItem | static_cast<DWORD_PTR>(entry.id));
        ChannelRecord channels[256] = {};
        const int count = GetDeviceManager().GetDeviceChannels(entry.id, channels, 256);
        for (int i = 0; i < count; ++i) {
            HTREEITEM channel = tree_.InsertItem(channels[i].name, item);
            tree_.SetItemData(channel, static_cast<DWORD_PTR>(channels[i].key));
        }
        tree_.Expand(item, TVE_EXPAND);
    }
    for (const auto& [id, item] : items) {
        tree_.Expand(item, TVE_EXPAND);
    }
}

std::int32_t CMysheet::OpenChannel(std::int32_t channelKey, std::int32_t streamKind,
                                   std::int32_t window) {
    LiveOpenRequest request{channelKey, streamKind, static_cast<std::uint16_t>(window), {}};
    BusMessage answer;
    CMessageBus& bus = GetMessageBus();
    bus.SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_LIVE_OPEN, &request, sizeof(request),
                    answer);
    std::int32_t result = -1;
    if (answer.DataLength() == static_cast<std::int32_t>(sizeof(result))) {
        std::memcpy(&result, answer.Data(), sizeof(result));
    }
    bus.FreeMessage(answer);
    if (result == LIVE_OPEN_OK) {
        // Another window showing the channel lost it to this one.
        for (auto bound = bindings_.begin(); bound != bindings_.end();) {
            bound = bound->second == channelKey ? bindings_.erase(bound) : std::next(bound);
        }
        BindWindow(window, channelKey);
        if (CWnd* parent = GetParent()) {
            parent->PostMessage(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
        }
    }
    return result;
}

void CMysheet::OnTreeDoubleClick(NMHDR*, LRESULT* result) {
    *result = 0;
    HTREEITEM item = tree_.GetSelectedItem();
    if (item == nullptr) {
        return;
    }
    const DWORD_PTR data = tree_.GetItemData(item);
    if ((data & kDeviceItem) != 0 || tree_.GetParentItem(item) == nullptr) {
        return;
    }
    std::int32_t window = GetSelectedWindow().GetIndex();
    if (window < 0) {
        window = 0;
    }
    OpenChannel(static_cast<std::int32_t>(data), 1, window);
}

void CMysheet::OnShowWindow(BOOL show, UINT status) {
    CDialog::OnShowWindow(show, status);
    if (show && !timerStarted_) {
        timerStarted_ = true;
        SetTimer(kStateTimer, kStatePeriodMs, nullptr);
    }
}

void CMysheet::OnTimer(UINT_PTR id) {
    if (id != kStateTimer) {
        CDialog::OnTimer(id);
        return;
    }
    CheckDeviceStates();
    if (!filled_) {
        FillEmptyWindows();
    }
}

void CMysheet::CheckDeviceStates() {
    std::vector<DeviceTreeEntry> entries;
    GetDeviceManager().EnumDeviceTree(entries);
    for (const DeviceTreeEntry& entry : entries) {
        if (entry.nodeType != TREE_NODE_DEVICE) {
            continue;
        }
        const bool online = GetDeviceManager().GetDeviceStatus(entry.id) != 0;
        auto seen = online_.find(entry.id);
        if (seen != online_.end() && seen->second && !online) {
            if (CWnd* parent = GetParent()) {
                parent->PostMessage(WM_MAIN_NETWORK_BREAK, 0, entry.id);
            }
        }
        online_[entry.id] = online;
    }
}

void CMysheet::FillEmptyWindows() {
    std::vector<_display_port> ports(132);
    const int windows = LAYOUT_GetLayoutInfo(ports.data(), 132);
    std::vector<DeviceTreeEntry> entries;
    GetDeviceManager().EnumDeviceTree(entries);
    bool everyDeviceOnline = true;
    std::vector<std::int32_t> keys;  // online channels not shown yet, in tree order
    for (const DeviceTreeEntry& entry : entries) {
        if (entry.nodeType != TREE_NODE_DEVICE) {
            continue;
        }
        if (GetDeviceManager().GetDeviceStatus(entry.id) == 0) {
            everyDeviceOnline = false;
            continue;
        }
        ChannelRecord channels[256] = {};
        const int count = GetDeviceManager().GetDeviceChannels(entry.id, channels, 256);
        for (int i = 0; i < count; ++i) {
            bool shown = false;
            for (const auto& [window, key] : bindings_) {
                shown = shown || key == channels[i].key;
            }
            if (!shown) {
                keys.push_back(channels[i].key);
            }
        }
    }
    std::size_t next = 0;
    bool everyWindowFull = true;
    for (int window = 0; window < windows; ++window) {
        if (IsWindowBound(window)) {
            continue;
        }
        while (next < keys.size() && OpenChannel(keys[next], 1, window) != LIVE_OPEN_OK) {
            ++next;
        }
        if (next >= keys.size()) {
            everyWindowFull = false;
            break;
        }
        ++next;
    }
    if (everyWindowFull || everyDeviceOnline) {
        filled_ = true;
    }
}

HBRUSH CMysheet::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (HBRUSH brush = LivePaneColour(dc, controlType)) {
        return brush;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}
