/*
 * Lets the operator pick channels of one device from a tree of regions, devices and channels.
 * FillTree builds the tree from the device manager and records the items by id and key; a
 * two-second timer looks devices up there to switch their online or offline image. An item's image
 * index doubles as its kind, so the handlers ask ImageOf before they act on an item. Clicks,
 * double clicks and the two menu commands change the check boxes and checks_ side by side, and the
 * two must stay in step. The parent window learns of clicks, the checked device and the device
 * type by messages.
 */
#include "playback/SearchSelChannel.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "controls/SkinBitmaps.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/LangTable.h"
#include "mainwnd/services/MainWndServices.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/Menu.h"
#include "winui/SkinScrollWnd.h"
#include "winui/User32.h"

namespace {

constexpr COLORREF kBackground = RGB(50, 58, 81);
constexpr UINT kChannelMenu = 437;
constexpr int kChannelMenuPopup = 4;

// The device type questions of the tree's clicks, numbered; answers are posted under the lock.
std::atomic<unsigned> g_typeAsks{0};
// Held while an answer compares its number with g_typeAsks and posts, so that an older answer
// cannot slip in behind a newer one.
std::mutex g_typeAnswerLock;

}  // namespace

BEGIN_MESSAGE_MAP(CSearchSelChannel, CDialog)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CSearchSelChannel::CSearchSelChannel(CWnd* parent) : CDialog(IDD, parent) {}

// The pane owns the scroll bar bitmap, which LayoutTree fetches once and keeps for later layouts.
CSearchSelChannel::~CSearchSelChannel() {
    if (scrollSkin_ != nullptr) {
        ::DeleteObject(scrollSkin_);
    }
}

void CSearchSelChannel::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(kTreeId), tree_);
}

BOOL CSearchSelChannel::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kBackground);
    images_.Create(20, 20, ILC_COLOR24, 4, 4);
    images_.SetBkColor(kBackground);
    // The order of the icons fixes their indices: 154 becomes 0 (region), 401 becomes 1 (offline),
    // 665 becomes 2 (online) and 151 becomes 3 (channel). ImageOf relies on these to tell items
    // apart.
    for (UINT icon : {154u, 401u, 665u, 151u}) {
        HICON handle = AfxGetApp() != nullptr ? AfxGetApp()->LoadIcon(icon) : nullptr;
        if (handle != nullptr) {
            images_.Add(handle);
        }
    }
    tree_.SetImageList(&images_, TVSIL_NORMAL);
    tree_.SetBkColor(kBackground);
    tree_.SetTextColor(RGB(255, 255, 255));
    FillTree();
    // FillTree has just counted itself; the reset makes TreeFills count only the fills after the
    // dialog's start.
    treeFills_ = 0;
    SetTimer(kStateTimer, 2000, nullptr);
    return TRUE;
}

HBRUSH CSearchSelChannel::OnCtlColor(CDC* dc, CWnd*, UINT) {
    dc->SetTextColor(RGB(255, 255, 255));
    dc->SetBkColor(kBackground);
    return static_cast<HBRUSH>(brush_.GetSafeHandle());
}

// The pane does not close itself; the parent gets the Cancel and, as it is posted, acts on it
// after this handler has returned.
void CSearchSelChannel::OnCancel() {
    if (GetParent() != nullptr) {
        GetParent()->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

void CSearchSelChannel::LayoutTree(std::int32_t) {
    if (tree_.m_hWnd == nullptr) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    CWnd* frame = tree_.GetParent();
    // The tree may sit in a frame window instead of directly in the pane. Child positions are
    // relative to the parent, so the frame is fitted to the pane and the tree then fills the frame
    // from 0, 0.
    if (frame != nullptr && frame != this) {
        frame->MoveWindow(0, 0, client.Width(), client.Height());
        tree_.MoveWindow(0, 0, client.Width(), client.Height());
    } else {
        tree_.MoveWindow(0, 0, client.Width(), client.Height());
    }
    if (scrollSkin_ == nullptr) {
        scrollSkin_ = SkinBitmap(535);
    }
    AttachSkinScroll(&tree_, scrollSkin_);
}

// Rebuilds the tree from the device list. An entry is inserted only when its parent region already
// has an item, so regions must come before their children; an entry with an unknown parent is
// dropped. Only regions with parent id 0 go to the root, a device needs a region. Ids and keys are
// stored as item data, which the click handlers read back.
void CSearchSelChannel::FillTree() {
    ++treeFills_;
    if (tree_.m_hWnd == nullptr) {
        return;
    }
    tree_.DeleteAllItems();
    // The handles in both maps died with the deleted items, and so did every check, so the maps
    // and the check record start afresh.
    deviceItems_.clear();
    channelItems_.clear();
    checks_ = {};
    std::vector<DeviceTreeEntry> entries;
    CDeviceManager& devices = GetDeviceManager();
    devices.EnumDeviceTree(entries);
    std::unordered_map<std::int32_t, HTREEITEM> regions;
    const auto regionItem = [&](std::int32_t id) -> HTREEITEM {
        const auto found = regions.find(id);
        return found != regions.end() ? found->second : nullptr;
    };
    // Opened once filled: an open branch shows every row inserted under it.
    std::vector<HTREEITEM> toOpen;
    for (const DeviceTreeEntry& entry : entries) {
        if (entry.nodeType != TREE_NODE_DEVICE) {
            HTREEITEM parent = entry.parentId == 0 ? TVI_ROOT : regionItem(entry.parentId);
            if (parent == nullptr) {
                continue;
            }
            HTREEITEM item = tree_.InsertItem(entry.name, kImageRegion, kImageRegion, parent);
            tree_.SetItemData(item, static_cast<DWORD_PTR>(entry.id));
            RemoveCheckBox(item);
            regions.emplace(entry.id, item);
            if (parent != TVI_ROOT) {
                toOpen.push_back(parent);
            }
            continue;
        }
        HTREEITEM region = regionItem(entry.parentId);
        if (region == nullptr) {
            continue;
        }
        DeviceRecord record{};
        devices.GetDeviceRecord(entry.id, record);
        // Each device starts as offline; RefreshDeviceStates puts in the real state at its next
        // run.
        HTREEITEM device = tree_.InsertItem(entry.name, kImageOffline, kImageOffline, region);
        tree_.SetItemData(device, static_cast<DWORD_PTR>(entry.id));
        RemoveCheckBox(device);
        deviceItems_.emplace(entry.id, device);
        toOpen.push_back(region);
        // A record without a channel count still gets room for one channel. The loop below stops
        // at both `count` and `capacity`, so a larger returned count cannot read past the vector.
        const int capacity = record.channelCount > 0 ? record.channelCount : 1;
        std::vector<ChannelRecord> channels(static_cast<std::size_t>(capacity));
        const int count = devices.GetDeviceChannels(entry.id, channels.data(), capacity);
        for (int i = 0; i < count && i < capacity; ++i) {
            const ChannelRecord& channel = channels[static_cast<std::size_t>(i)];
            if (channel.deviceId == 0) {
                continue;
            }
            HTREEITEM item = tree_.InsertItem(channel.name, kImageChannel, kImageChannel, device);
            tree_.SetItemData(item, static_cast<DWORD_PTR>(channel.key));
            channelItems_.emplace(channel.key, item);
        }
        toOpen.push_back(device);
    }
    // A region stands in this list once for each of its children; expanding an open item again
    // changes nothing.
    for (HTREEITEM item : toOpen) {
        tree_.Expand(item, TVE_EXPAND);
    }
    if (HTREEITEM first = tree_.GetRootItem()) {
        tree_.EnsureVisible(first);
    }
}

// State image 0 draws no check box. Regions and devices get it, so only channels offer one.
void CSearchSelChannel::RemoveCheckBox(HTREEITEM item) {
    tree_.SetItemState(item, 0, TVIS_STATEIMAGEMASK);
}

// Gives -1 for a null item or a failed read. That equals none of the image kinds, so callers may
// pass a missing selection without a check of their own.
int CSearchSelChannel::ImageOf(HTREEITEM item) const {
    int image = -1;
    int selected = -1;
    if (item == nullptr || !tree_.GetItemImage(item, image, selected)) {
        return -1;
    }
    return image;
}

// FillTree puts channels directly under their device, so the parent's item data is the device id.
std::int32_t CSearchSelChannel::DeviceOfChannel(HTREEITEM channel) const {
    HTREEITEM device = tree_.GetParentItem(channel);
    return device != nullptr ? static_cast<std::int32_t>(tree_.GetItemData(device)) : 0;
}

// Visits channels among `from`, its later siblings and everything below them, a parent before its
// children. A null `from` does nothing, which ends the recursion at childless items and covers an
// empty tree. The callback must not delete items, as the walk goes on from the one just visited.
void CSearchSelChannel::ForEachChannel(HTREEITEM from,
                                       const std::function<void(HTREEITEM)>& visit) const {
    for (HTREEITEM item = from; item != nullptr; item = tree_.GetNextSiblingItem(item)) {
        if (ImageOf(item) == kImageChannel) {
            visit(item);
        }
        ForEachChannel(tree_.GetChildItem(item), visit);
    }
}

HTREEITEM CSearchSelChannel::DeviceItem(std::int32_t deviceId) const {
    if (tree_.m_hWnd == nullptr) {
        return nullptr;
    }
    const auto found = deviceItems_.find(deviceId);
    return found != deviceItems_.end() ? found->second : nullptr;
}

HTREEITEM CSearchSelChannel::ChannelItem(std::int32_t channelKey) const {
    if (tree_.m_hWnd == nullptr || channelKey < 0) {
        return nullptr;
    }
    const auto found = channelItems_.find(channelKey);
    return found != channelItems_.end() ? found->second : nullptr;
}

// Once `capacity` keys are stored the walk runs on without writing, so the result is the number
// stored, not the number checked: with 5 boxes checked and room for 4 it returns 4.
std::int32_t CSearchSelChannel::GetCheckedChannels(std::int32_t* keys, std::int32_t capacity) {
    std::int32_t count = 0;
    if (tree_.m_hWnd == nullptr || keys == nullptr) {
        return 0;
    }
    ForEachChannel(tree_.GetRootItem(), [&](HTREEITEM item) {
        if (count < capacity && tree_.GetCheck(item)) {
            keys[count++] = static_cast<std::int32_t>(tree_.GetItemData(item));
        }
    });
    return count;
}

// Leaves checkedDevice as it was; both callers set it right afterwards.
void CSearchSelChannel::UncheckAll() {
    ForEachChannel(tree_.GetRootItem(), [&](HTREEITEM item) {
        if (tree_.GetCheck(item)) {
            tree_.SetCheck(item, FALSE);
        }
    });
    checks_.checkedCount = 0;
}

// A hidden pane does not poll, so its images can be out of date until the first tick after it is
// shown again.
void CSearchSelChannel::OnTimer(UINT_PTR id) {
    if (id == kStateTimer && IsWindowVisible()) {
        RefreshDeviceStates();
    }
}

void CSearchSelChannel::RefreshDeviceStates() {
    if (tree_.m_hWnd == nullptr) {
        return;
    }
    std::vector<DeviceTreeEntry> entries;
    CDeviceManager& devices = GetDeviceManager();
    devices.EnumDeviceTree(entries);
    for (const DeviceTreeEntry& entry : entries) {
        if (entry.nodeType != TREE_NODE_DEVICE) {
            continue;
        }
        // A device added since the last fill has no item yet: the others are still polled.
        HTREEITEM item = DeviceItem(entry.id);
        if (item == nullptr) {
            continue;
        }
        const int image = devices.GetDeviceStatus(entry.id) != 0 ? kImageOnline : kImageOffline;
        // Writing only a changed image spares the tree needless repaints on each tick.
        if (ImageOf(item) != image) {
            tree_.SetItemImage(item, image, image);
        }
    }
}

// Posted rather than sent, so the parent handles it only after the tree has finished with the
// click that led here.
void CSearchSelChannel::PostSearchDevice() {
    if (GetParent() != nullptr) {
        GetParent()->PostMessage(WM_MAIN_SEARCH_DEVICE, 0,
                                 static_cast<LPARAM>(checks_.checkedDevice));
    }
}

BOOL CSearchSelChannel::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr || header->idFrom != kTreeId) {
        return CDialog::OnNotify(wParam, lParam, result);
    }
    switch (header->code) {
        case NM_CLICK:
            OnClick(header, result, false);
            return TRUE;
        case NM_RCLICK:
            OnClick(header, result, true);
            return TRUE;
        case NM_DBLCLK:
            OnDoubleClick();
            *result = 0;
            return TRUE;
        default:
            return CDialog::OnNotify(wParam, lParam, result);
    }
}

// The zero result lets the tree go on with its own handling, which toggles a clicked check box
// after this returns. The order matters: the item is selected before the menu opens,
// currentDevice_ is set before the parent is told, and the check record is updated last.
void CSearchSelChannel::OnClick(const NMHDR* header, LRESULT* result, bool rightClick) {
    *result = 0;
    const DWORD position = ::GetMessagePos();
    // The two 16-bit halves are signed. On a monitor left of the primary one x is negative, and
    // read as unsigned -10 would become 65526.
    CPoint point(static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position)));
    CPoint screen = point;
    tree_.ScreenToClient(&point);
    UINT flags = 0;
    HTREEITEM item = tree_.HitTest(point, &flags);
    if (item == nullptr) {
        return;
    }
    if (rightClick && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) == 0) {
        return;
    }
    // OnSelectAll and OnClearChannels work on the selected item, so a right-clicked device has to
    // be selected before its menu is shown.
    tree_.SelectItem(item);
    const int image = ImageOf(item);
    if (image != kImageChannel) {
        RemoveCheckBox(item);
    }
    if (image == kImageChannel) {
        currentDevice_ = DeviceOfChannel(item);
    } else if (image == kImageOffline || image == kImageOnline) {
        currentDevice_ = static_cast<std::int32_t>(tree_.GetItemData(item));
        if (!rightClick) {
            TellDeviceType(currentDevice_);
        } else {
            CMenu menu;
            if (menu.LoadMenu(kChannelMenu)) {
                if (CMenu* popup = menu.GetSubMenu(kChannelMenuPopup)) {
                    popup->ModifyMenu(ID_SELECT_ALL_CHANNELS, MF_BYCOMMAND | MF_STRING,
                                      ID_SELECT_ALL_CHANNELS, Text(381).c_str());
                    popup->ModifyMenu(ID_CLEAR_CHANNELS, MF_BYCOMMAND | MF_STRING,
                                      ID_CLEAR_CHANNELS, Text(953).c_str());
                    // The choice does not come back from this call but as a WM_COMMAND, which
                    // OnCommand takes up.
                    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, screen.x, screen.y, this);
                }
            }
        }
    }
    // The main window learns of every click as a click of the tree.
    if (GetParent() != nullptr) {
        // The copy leaves the tree's own header unchanged. It is sent, not posted, because it
        // lives on this stack frame and must outlast the parent's reading of it.
        NMHDR forward = *header;
        forward.code = NM_CLICK;
        GetParent()->SendMessage(WM_NOTIFY, kTreeId, reinterpret_cast<LPARAM>(&forward));
    }
    if (rightClick || image != kImageChannel || (flags & TVHT_ONITEMSTATEICON) == 0) {
        return;
    }
    // The box is about to change: its state is still the old one.
    if (tree_.GetCheck(item)) {
        checks_.Uncheck();
        return;
    }
    const std::int32_t device = DeviceOfChannel(item);
    // With two channels of device 7 checked, a click on a clear box of device 9 gives true: both
    // boxes are cleared and the record becomes device 9 with count 1, for the box the tree is
    // about to tick.
    if (checks_.CheckByBox(device)) {
        UncheckAll();
        checks_.checkedDevice = device;
        checks_.checkedCount = 1;
    }
    PostSearchDevice();
}

void CSearchSelChannel::TellDeviceType(std::int32_t device) {
    CWnd* parent = GetParent();
    if (parent == nullptr) {
        return;
    }
    // Asked on a thread of its own, so that the click is never held up by the device; only the
    // latest click's answer is told. A device that is not logged in has no information: its
    // type code reads 0.
    CDeviceManager* manager = &GetDeviceManager();
    const HWND parentWindow = parent->m_hWnd;
    // If two clicks take the numbers 5 and 6 and the answer to 5 comes last, it finds 6 in
    // g_typeAsks and is dropped. The thread gets the window handle instead of `this`, so it does
    // not depend on the pane still existing.
    const unsigned ask = ++g_typeAsks;
    StartDeviceCall([manager, device, parentWindow, ask] {
        CORVANE::_corvane_deviceinfo info{};
        if (manager->GetDeviceInfo(device, &info) == 0) {
            info = {};
        }
        std::lock_guard guard(g_typeAnswerLock);
        if (ask == g_typeAsks.load()) {
            ::PostMessage(parentWindow, WM_MAIN_DEVICE_TYPE, info.deviceTypeCode,
                          static_cast<LPARAM>(device));
        }
    });
}

// Here the code sets the check itself, where OnClick leaves that to the tree. Checked channels of
// another device are not cleared but make the new check fail with a warning.
void CSearchSelChannel::OnDoubleClick() {
    HTREEITEM item = tree_.GetSelectedItem();
    if (item == nullptr) {
        return;
    }
    if (ImageOf(item) != kImageChannel) {
        RemoveCheckBox(item);
        return;
    }
    if (tree_.GetCheck(item)) {
        checks_.Uncheck();
        tree_.SetCheck(item, FALSE);
        return;
    }
    if (!checks_.CheckByDoubleClick(DeviceOfChannel(item))) {
        CWarringDlg warning(Text(719).c_str(), Text(831).c_str(), FALSE);
        warning.DoModal();
        return;
    }
    tree_.SetCheck(item, TRUE);
}

BOOL CSearchSelChannel::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case ID_SELECT_ALL_CHANNELS:
            OnSelectAll();
            return TRUE;
        case ID_CLEAR_CHANNELS:
            OnClearChannels();
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

// Clearing first keeps the checks to one device and brings the count to 0, so that it ends as the
// number of channels checked here.
void CSearchSelChannel::OnSelectAll() {
    HTREEITEM device = tree_.GetSelectedItem();
    const int image = ImageOf(device);
    if (image != kImageOffline && image != kImageOnline) {
        return;
    }
    UncheckAll();
    checks_.checkedDevice = static_cast<std::int32_t>(tree_.GetItemData(device));
    for (HTREEITEM item = tree_.GetChildItem(device); item != nullptr;
         item = tree_.GetNextSiblingItem(item)) {
        if (ImageOf(item) == kImageChannel) {
            tree_.SetCheck(item, TRUE);
            ++checks_.checkedCount;
        }
    }
    PostSearchDevice();
}

void CSearchSelChannel::OnClearChannels() {
    HTREEITEM device = tree_.GetSelectedItem();
    const int image = ImageOf(device);
    if (image != kImageOffline && image != kImageOnline) {
        return;
    }
    for (HTREEITEM item = tree_.GetChildItem(device); item != nullptr;
         item = tree_.GetNextSiblingItem(item)) {
        // Uncheck must run once for each box that was set and not for clear ones: clearing a
        // device with 3 of 8 channels checked calls it 3 times.
        if (ImageOf(item) == kImageChannel && tree_.GetCheck(item)) {
            tree_.SetCheck(item, FALSE);
            checks_.Uncheck();
        }
    }
}
