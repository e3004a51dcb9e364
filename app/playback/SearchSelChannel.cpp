#include "playback/SearchSelChannel.h"

#include "core/DeviceManager.h"
#include "winui/DataExchange.h"
#include "winui/User32.h"

CSearchSelChannel::CSearchSelChannel(CWnd* parent) : CDialog(IDD, parent) {}

void CSearchSelChannel::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(kTreeId), tree_);
}

BOOL CSearchSelChannel::OnInitDialog() {
    CDialog::OnInitDialog();
    FillTree();
    treeFills_ = 0;
    return TRUE;
}

void CSearchSelChannel::LayoutTree(std::int32_t extraHeight) {
    if (tree_.m_hWnd == nullptr) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    tree_.MoveWindow(0, 0, client.Width(), client.Height() + extraHeight);
}

void CSearchSelChannel::FillTree() {
    ++treeFills_;
    if (tree_.m_hWnd == nullptr) {
        return;
    }
    tree_.DeleteAllItems();
    nodes_.clear();
    std::vector<DeviceTreeEntry> entries;
    CDeviceManager& devices = GetDeviceManager();
    devices.EnumDeviceTree(entries);
    for (const DeviceTreeEntry& entry : entries) {
        if (entry.nodeType != TREE_NODE_DEVICE) {
            continue;
        }
        HTREEITEM device = tree_.InsertItem(entry.name);
        nodes_[device] = {entry.id, -1};
        ChannelRecord channels[256];
        const int count = devices.GetDeviceChannels(entry.id, channels, 256);
        for (int i = 0; i < count; ++i) {
            HTREEITEM item = tree_.InsertItem(channels[i].name, device);
            nodes_[item] = {entry.id, channels[i].key};
        }
        tree_.Expand(device, TVE_EXPAND);
    }
}

HTREEITEM CSearchSelChannel::DeviceItem(std::int32_t deviceId) const {
    for (const auto& [item, node] : nodes_) {
        if (node.deviceId == deviceId && node.channelKey < 0) {
            return item;
        }
    }
    return nullptr;
}

HTREEITEM CSearchSelChannel::ChannelItem(std::int32_t channelKey) const {
    for (const auto& [item, node] : nodes_) {
        if (node.channelKey == channelKey && channelKey >= 0) {
            return item;
        }
    }
    return nullptr;
}

std::int32_t CSearchSelChannel::GetCheckedChannels(std::int32_t* keys, std::int32_t capacity) {
    std::int32_t count = 0;
    if (tree_.m_hWnd == nullptr) {
        return 0;
    }
    // In tree order: devices, then their channels.
    for (HTREEITEM device = tree_.GetRootItem(); device != nullptr;
         device = tree_.GetNextSiblingItem(device)) {
        for (HTREEITEM item = tree_.GetChildItem(device); item != nullptr;
             item = tree_.GetNextSiblingItem(item)) {
            const auto node = nodes_.find(item);
            if (node != nodes_.end() && tree_.GetCheck(item) && count < capacity) {
                keys[count++] = node->second.channelKey;
            }
        }
    }
    return count;
}

void CSearchSelChannel::SetFullScreenFlag(int) {}

BOOL CSearchSelChannel::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == kTreeId && header->code == NM_CLICK) {
        const DWORD position = ::GetMessagePos();
        CPoint point(static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position)));
        tree_.ScreenToClient(&point);
        const auto node = nodes_.find(tree_.HitTest(point));
        if (node != nodes_.end()) {
            currentDevice_ = node->second.deviceId;
        }
        if (GetParent() != nullptr) {
            *result = GetParent()->SendMessage(WM_NOTIFY, wParam, lParam);
        }
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
