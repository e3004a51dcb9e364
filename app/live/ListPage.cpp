/*
 * Fills the live panel's tree with regions, devices and channels, and turns clicks, menu commands,
 * drops and a timer into requests about streams, recording, arming and talk. Most handlers work on
 * the tree's selection and read an item's state from its image, so the image is working state as
 * well as decoration. The table windows_ ties each video window to the channel item it shows.
 * Opening a channel can also arm its device, so currentDevice_ has to be set before any open.
 * Between user actions, PollDevices compares the drawn device images with the registry's status
 * and carries out what a change calls for.
 */
#include "live/ListPage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "controls/MessageBoxDlg.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/MessageBus.h"
#include "core/OperationLog.h"
#include "core/SelectedWindow.h"
#include "corvane/Corvane.h"
#include "display/Display.h"
#include "live/TreeText.h"
#include "mainwnd/services/UserRights.h"
#include "winui/Menu.h"
#include "winui/MessageBox.h"
#include "winui/User32.h"

namespace {

// The device type questions of the list's clicks, numbered; answers are posted under the lock.
std::atomic<unsigned> g_typeAsks{0};
// Held across both the comparison with g_typeAsks and the post, so that the two act as one step.
std::mutex g_typeAnswerLock;

}  // namespace

using namespace tree_menu;

namespace {

// Checked when the user starts a recording; a stop goes ahead however little space is left.
constexpr std::uint32_t kRecordMinimumMegabytes = 500;

bool Contains(const std::vector<std::int32_t>& list, std::int32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Reduces an item image to the three states PollDevice works with. Anything that is neither online
// nor talking counts as offline.
PollDeviceImage PollImage(int image) {
    switch (image) {
        case CListPage::kImageOnline:
            return PollDeviceImage::Online;
        case CListPage::kImageTalking:
            return PollDeviceImage::Talking;
        default:
            return PollDeviceImage::Offline;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CListPage, CTreePage)
ON_WM_TIMER()
ON_NOTIFY(NM_RCLICK, CListPage::kTreeId, &CListPage::OnTreeRightClick)
ON_NOTIFY(NM_CLICK, CListPage::kTreeId, &CListPage::OnTreeClick)
ON_NOTIFY(NM_DBLCLK, CListPage::kTreeId, &CListPage::OnTreeDoubleClick)
ON_NOTIFY(TVN_BEGINDRAG, CListPage::kTreeId, &CListPage::OnTreeBeginDrag)
ON_COMMAND(tree_menu::ID_CHANNEL_OPEN, &CListPage::OnChannelOpen)
ON_COMMAND(tree_menu::ID_OPEN_ALL, &CListPage::OnOpenAll)
ON_COMMAND(tree_menu::ID_CLOSE_ALL, &CListPage::OnCloseAll)
ON_COMMAND(tree_menu::ID_ALL_MAIN_STREAM, &CListPage::OnAllMainStream)
ON_COMMAND(tree_menu::ID_ALL_SUB_STREAM, &CListPage::OnAllSubStream)
ON_COMMAND(tree_menu::ID_RECORD_TOGGLE, &CListPage::OnRecordToggle)
ON_COMMAND(tree_menu::ID_ARM, &CListPage::OnArm)
ON_COMMAND(tree_menu::ID_DISARM, &CListPage::OnDisarm)
ON_COMMAND(tree_menu::ID_TALK, &CListPage::OnTalk)
END_MESSAGE_MAP()

CListPage::CListPage(CWnd* parent)
    : CTreePage(IDD, kTreeId, ChannelImages{kImageClosed, kImageShown, kImageRecorded}, parent) {}

std::vector<UINT> CListPage::IconIds() const {
    return {154, 401, 665, 477, 151, 666, 677};
}

// The base class sets up the page first, then the timer starts; its ticks arrive in OnTimer.
BOOL CListPage::OnInitDialog() {
    CTreePage::OnInitDialog();
    SetTimer(kPollTimer, kPollPeriodMs, nullptr);
    return TRUE;
}

// ---- the tree --------------------------------------------------------------------------------

void CListPage::FillTree() {
    // One pass in the list's own order. An entry finds its parent in regions only if that region
    // was inserted earlier: region 5 with parent 0 becomes a root, and device 12 with parent 5
    // then hangs under it. A device with parent 0 is left out, as 0 is not entered as a region's
    // parent item.
    std::vector<DeviceTreeEntry> entries;
    registry_->EnumDeviceTree(entries);
    std::map<std::int32_t, HTREEITEM> regions;
    // Regions open once they have children; opened after the fill, as each insert into an
    // open region costs the tree a new layout.
    std::vector<HTREEITEM> withChildren;
    // Keeps each region once, however many children it gets, so it is expanded a single time at
    // the end.
    auto opensLater = [&withChildren](HTREEITEM region) {
        if (std::find(withChildren.begin(), withChildren.end(), region) == withChildren.end()) {
            withChildren.push_back(region);
        }
    };
    for (const DeviceTreeEntry& entry : entries) {
        const std::string name = FieldText(entry.name, sizeof(entry.name));
        auto parent = regions.find(entry.parentId);
        if (entry.nodeType == TREE_NODE_REGION && entry.parentId == 0) {
            HTREEITEM item = InsertDataItem(name.c_str(), kImageRegion, TVI_ROOT,
                                            static_cast<DWORD_PTR>(entry.id));
            regions[entry.id] = item;
            continue;
        }
        if (parent == regions.end()) {
            continue;  // a parent the list did not give first
        }
        if (entry.nodeType == TREE_NODE_REGION) {
            HTREEITEM item = InsertDataItem(name.c_str(), kImageRegion, parent->second,
                                            static_cast<DWORD_PTR>(entry.id));
            regions[entry.id] = item;
            opensLater(parent->second);
            continue;
        }
        DeviceRecord device{};
        if (!registry_->GetDeviceRecord(entry.id, device)) {
            continue;
        }
        // A new device item starts as offline and the poll corrects it at a later tick. The device
        // with a running talk keeps its talking image when the tree is filled again, because
        // StopTalk and the poll recognise it by that image.
        const int deviceImage =
            talkRunning_ != 0 && entry.id == talkDevice_ ? kImageTalking : kImageOffline;
        HTREEITEM item =
            InsertDataItem(FieldText(device.name, sizeof(device.name)).c_str(), deviceImage,
                           parent->second, static_cast<DWORD_PTR>(entry.id));
        // On a device item the mark means a network break to be reported; on a channel item it
        // stands for recording. A new device item starts without one.
        SetMark(item, false);
        // At least one element, so the buffer passed on is not empty when the device gives a
        // channel count of 0.
        std::vector<ChannelRecord> channels(std::max<int>(1, device.channelCount));
        const int n = registry_->GetDeviceChannels(entry.id, channels.data(),
                                                   static_cast<int>(channels.size()));
        opensLater(parent->second);
        // Bounded by both the returned count and the buffer, so a count larger than the buffer
        // cannot lead past its end.
        for (int i = 0; i < n && i < static_cast<int>(channels.size()); ++i) {
            const ChannelRecord& channel = channels[static_cast<std::size_t>(i)];
            if (channel.deviceId != entry.id) {
                continue;  // a gap in the device's channel numbers
            }
            HTREEITEM channelItem = InsertChannel(
                FieldText(channel.name, sizeof(channel.name)).c_str(), item, channel.key);
            RestoreBinding(channelItem, channel.key);
        }
    }
    for (HTREEITEM region : withChildren) {
        tree_.Expand(region, TVE_EXPAND);
    }
}

// An item's data is a node id for regions and devices but a channel key for channels, and a key
// may equal some device's id. The parent test tells them apart: a channel with key 7 under device
// 12 passes the first test if a device 7 exists, but fails the last one, since its parent is a
// device and not a region.
bool CListPage::IsDeviceItem(HTREEITEM item) const {
    return item != nullptr &&
           registry_->GetNodeType(static_cast<std::int32_t>(tree_.GetItemData(item))) ==
               TREE_NODE_DEVICE &&
           tree_.GetParentItem(item) != nullptr &&
           registry_->GetNodeType(ItemData(tree_.GetParentItem(item))) == TREE_NODE_REGION;
}

// Null gives false for either argument, so callers can pass WindowItem's result for an empty
// window without checking it.
bool CListPage::IsChannelOf(HTREEITEM channel, HTREEITEM device) const {
    return channel != nullptr && device != nullptr && tree_.GetParentItem(channel) == device;
}

// Climbs from the parent of each shown channel to the root, so the id of a region above the device
// also gives 1. The channel's own key is not compared, as it could equal an unrelated id.
int CListPage::IsDeviceShown(std::int32_t id) const {
    for (std::size_t w = 0; w < kTreeWindows; ++w) {
        if (windows_[w] == nullptr) {
            continue;
        }
        for (HTREEITEM up = tree_.GetParentItem(windows_[w]); up != nullptr;
             up = tree_.GetParentItem(up)) {
            if (ItemData(up) == id) {
                return 1;
            }
        }
    }
    return 0;
}

BOOL CListPage::CanActivate() {
    return CanActivateWith(763, true) ? TRUE : FALSE;
}

// Regions, offline devices and channels already shown or recorded cannot be dragged.
bool CListPage::CanDrag(int image) const {
    return image == kImageOnline || image == kImageClosed || image == kImageTalking;
}

// ---- menus and clicks ------------------------------------------------------------------------

void CListPage::OnTreeRightClick(NMHDR*, LRESULT* result) {
    *result = 0;
    // Sent before the item is looked up, so it goes out for a click on an empty part of the tree
    // too.
    SendMain(WM_MAIN_SHOW_PTZ_TAB, 0, 0);
    HTREEITEM item = ItemAtCursor();
    if (item == nullptr) {
        return;
    }
    tree_.SelectItem(item);
    const int image = ItemImage(item);
    CMenu menu;
    if (!menu.LoadMenu(kMenu)) {
        return;
    }
    if (image == kImageOnline || image == kImageTalking) {
        currentDevice_ = ItemData(item);
        CMenu* popup = menu.GetSubMenu(kDevicePopup);
        if (popup == nullptr) {
            return;
        }
        // Works out which of arm and disarm is enabled. A device in armed_ with a valid login can
        // only be disarmed. If its login is gone, the entry is dropped and the device can be armed
        // again. For example, device 9 in armed_ with login id 0 is erased and canArm_ stays 1.
        canArm_ = 1;
        auto armed = std::find(armed_.begin(), armed_.end(), currentDevice_);
        if (armed != armed_.end()) {
            if (registry_->GetLoginId(currentDevice_) > 0) {
                canArm_ = 0;
            } else {
                armed_.erase(armed);
            }
        }
        streamRadio_ = -1;
        SetMenuText(popup, ID_CLOSE_ALL, 746);
        SetMenuText(popup, ID_OPEN_ALL, 745);
        SetMenuText(popup, ID_ALL_MAIN_STREAM, 301);
        SetMenuText(popup, ID_ALL_SUB_STREAM, 302);
        SetMenuText(popup, ID_ARM, 875);
        SetMenuText(popup, ID_DISARM, 876);
        EnableMenuCommand(popup, ID_ARM, canArm_ != 0);
        EnableMenuCommand(popup, ID_DISARM, canArm_ == 0);
        if (talkRunning_ != 0) {
            SetMenuText(popup, ID_TALK, 946);
            // While a talk runs, the entry is enabled just on the device that has it. With a talk
            // on device 4, the menu of device 6 shows the same text greyed.
            EnableMenuCommand(popup, ID_TALK, currentDevice_ == talkDevice_);
        } else {
            SetMenuText(popup, ID_TALK, 945);
            EnableMenuCommand(popup, ID_TALK, true);
        }
        ShowPopup(*popup);
        return;
    }
    if (image != kImageClosed && image != kImageShown && image != kImageRecorded) {
        return;  // regions and offline devices have no menu
    }
    // The channel's device becomes the current one, so that opening the channel from this menu
    // arms the right device.
    currentDevice_ = ItemData(tree_.GetParentItem(item));
    if (menu.GetSubMenu(kChannelPopup) == nullptr) {
        return;
    }
    // A channel in a window gets the radio mark of its present stream; one without a window gets
    // -1, so neither stream is marked.
    if (WindowOf(item) >= 0) {
        streamRadio_ =
            QueryStreamKind(ItemData(item)) == 0 ? kMainStreamPosition : kSubStreamPosition;
    } else {
        streamRadio_ = -1;
    }
    ShowChannelMenu(menu, image);
}

void CListPage::OnTreeClick(NMHDR*, LRESULT* result) {
    *result = 0;
    HTREEITEM item = ItemAtCursor();
    if (item == nullptr) {
        return;
    }
    tree_.SelectItem(item);
    const int image = ItemImage(item);
    std::int32_t device = 0;
    // Regions, a talking device and channels shown or recorded ask nothing; a closed channel asks
    // about the device above it.
    if (image == kImageOffline || image == kImageOnline) {
        device = ItemData(item);
    } else if (image == kImageClosed) {
        device = ItemData(tree_.GetParentItem(item));
    } else {
        return;
    }
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr) {
        return;
    }
    // Asked on a thread of its own, so that the click is never held up by the device; the
    // answer is posted to the main window. An offline device has no information: its type goes
    // out as 0.
    // Only the latest click's answer is told: an earlier one answered later would otherwise
    // replace it.
    CDeviceManager* registry = registry_;
    // The thread gets plain values and no pointer to the page or to the CWnd, since MFC's window
    // objects belong to the thread that made them. The registry is used through its pointer, so it
    // has to outlive the call.
    const HWND mainWindow = main->m_hWnd;
    const unsigned ask = ++g_typeAsks;
    StartDeviceCall([registry, device, mainWindow, ask] {
        CORVANE::_corvane_deviceinfo info{};
        if (registry->GetDeviceInfo(device, &info) == 0) {
            // Clears whatever a failed call may have written, so that the type posted is 0.
            info = {};
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&info);
        // Without the lock, an older answer could pass the test, be overtaken by a newer click's
        // answer and then be posted last. With it, the newer answer waits until the older one is
        // posted, so the latest is the last to arrive.
        std::lock_guard guard(g_typeAnswerLock);
        if (ask == g_typeAsks.load()) {
            ::PostMessage(mainWindow, WM_MAIN_DEVICE_TYPE, bytes[19], static_cast<LPARAM>(device));
        }
    });
}

void CListPage::OnTreeDoubleClick(NMHDR*, LRESULT* result) {
    *result = 0;
    SendMain(WM_MAIN_SHOW_PTZ_TAB, 0, 0);
    HTREEITEM item = ItemAtCursor();
    if (item == nullptr) {
        return;
    }
    // Only an item directly under a device is a channel; a double click on a region or device
    // leaves here.
    HTREEITEM parent = tree_.GetParentItem(item);
    if (parent == nullptr || registry_->GetNodeType(ItemData(parent)) != TREE_NODE_DEVICE) {
        return;
    }
    tree_.SelectItem(item);
    const int image = ItemImage(item);
    if (image == kImageShown || image == kImageRecorded) {
        return;
    }
    // ArmOnOpen, reached through OpenInWindow, arms currentDevice_, so this has to come before the
    // open.
    currentDevice_ = ItemData(parent);
    bool changed = false;
    const std::int32_t reply = OpenInWindow(item, GetSelectedWindow().GetIndex(), &changed);
    if (changed) {
        PostMain(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
    }
    *result = reply == LIVE_OPEN_REFUSED || reply == LIVE_OPEN_UNKNOWN_KEY ? 1 : 0;
}

// ---- opening and closing ---------------------------------------------------------------------

std::int32_t CListPage::OpenChannel(HTREEITEM channel, std::int32_t window, bool keepRecordImage) {
    // The window must be a valid index into windows_, which OpenInWindow checks beforehand. The
    // table and the image change only after the open succeeded, so a failed open leaves both as
    // they were and shows the reason.
    const std::int32_t reply = OpenLive(ItemData(channel), 1, window);
    if (reply == LIVE_OPEN_OK) {
        windows_[static_cast<std::size_t>(window)] = channel;
        SetImage(channel, keepRecordImage && IsMarked(channel) ? kImageRecorded : kImageShown);
        ArmOnOpen();
    } else {
        ShowOpenFailure(reply);
    }
    return reply;
}

// Goes up one level at most: a selected channel gives its device's text, a selected device its
// own. No selection gives an empty string.
std::string CListPage::DeviceTextOfSelection() const {
    HTREEITEM item = tree_.GetSelectedItem();
    if (item != nullptr && !IsDeviceItem(item)) {
        item = tree_.GetParentItem(item);
    }
    return item != nullptr ? std::string(tree_.GetItemText(item)) : std::string();
}

// The direction comes from canArm_, which the caller must set first: nonzero posts 0 to arm, zero
// posts 1 to disarm. The lists are updated at once, without waiting for an answer from the main
// window.
void CListPage::ToggleArm() {
    if (canArm_ != 0) {
        PostMain(WM_MAIN_ARM_DEVICE, static_cast<WPARAM>(currentDevice_), 0);
        armed_.push_back(currentDevice_);
    } else {
        PostMain(WM_MAIN_ARM_DEVICE, static_cast<WPARAM>(currentDevice_), 1);
        disarmed_.push_back(currentDevice_);
    }
}

// Arms a device at its first opened channel. If two channels of device 9 are opened, the first
// arms it and writes the log row, and the second finds it in armed_ and does nothing. Once the
// user has disarmed it, disarmed_ keeps later opens from arming it again.
void CListPage::ArmOnOpen() {
    if (Contains(disarmed_, currentDevice_)) {
        return;
    }
    canArm_ = 1;
    if (Contains(armed_, currentDevice_)) {
        return;
    }
    ToggleArm();
    LogRow(LOG_OP_LIVE, ItemRow(905, DeviceTextOfSelection(), 875));
}

// Sets *changed to true but not to false, so the caller initialises it. It is set as soon as the
// window has been emptied, because the labels then need a refresh even if the open that follows
// fails.
std::int32_t CListPage::OpenInWindow(HTREEITEM channel, std::int32_t window, bool* changed) {
    if (window < 0 || window >= kTreeWindows) {
        return -1;
    }
    if (WindowItem(window) != nullptr) {
        // The question comes first: if the user declines, the window keeps its stream.
        if (!ConfirmEmptyingRecorded(window) || !EmptyWindow(window, true)) {
            return -1;
        }
        *changed = true;
    }
    const std::int32_t reply = OpenChannel(channel, window, false);
    if (reply == LIVE_OPEN_OK) {
        *changed = true;
        LogRow(LOG_OP_LIVE, ChannelLogRow(channel, 346));
    }
    return reply;
}

void CListPage::OnChannelOpen() {
    if (!HasRight(USER_RIGHT_LIVE, 885)) {
        return;
    }
    HTREEITEM channel = tree_.GetSelectedItem();
    if (channel == nullptr || tree_.GetParentItem(channel) == nullptr ||
        registry_->GetNodeType(ItemData(tree_.GetParentItem(channel))) != TREE_NODE_DEVICE) {
        return;
    }
    // The same command closes a channel that is already shown, in which case there is nothing to
    // open.
    if (CloseIfShown(channel)) {
        return;
    }
    bool changed = false;
    OpenInWindow(channel, GetSelectedWindow().GetIndex(), &changed);
    if (changed) {
        PostMain(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
    }
}

// Shows a device's channels in consecutive targets from OpenAllWindows. The user is asked before
// any window is touched; then the targets are emptied, the device's other windows are closed, and
// the channels are opened in tree order. The result tells whether at least one channel opened.
// *changed can be true with a false result, when windows were emptied but nothing opened.
bool CListPage::OpenAllFrom(HTREEITEM device, std::int32_t first, bool refresh, bool* changed) {
    DeviceRecord record{};
    if (!registry_->GetDeviceRecord(ItemData(device), record)) {
        return false;
    }
    const std::vector<std::int32_t> targets = OpenAllWindows(first, record.channelCount);
    if (!AskBeforeEmptying(targets, this)) {
        return false;
    }
    std::vector<bool> target(kTreeWindows, false);
    for (std::int32_t w : targets) {
        if (WindowItem(w) != nullptr) {
            if (!EmptyWindow(w, true)) {
                return false;
            }
            *changed = true;
        }
        target[static_cast<std::size_t>(w)] = true;
    }
    for (std::int32_t w = 0; w < kTreeWindows; ++w) {
        // A channel of this device shown outside the targets is closed here, as it may be about to
        // open again in a target window and would otherwise be in two.
        if (!target[static_cast<std::size_t>(w)] && IsChannelOf(WindowItem(w), device)) {
            CloseWindowStream(w, true);  // no question and no stop: its mark stays
            *changed = true;
        }
    }
    if (refresh) {
        DISPLAY_Refresh();
    }
    bool opened = false;
    std::size_t next = 0;
    // Each channel tried uses up one target, so a failed channel leaves its window empty and the
    // next does not move up. With targets 2, 3 and 4 and a failure on the second channel, the
    // third still goes to window 4. A refusal or an unknown key ends the run; other failures do
    // not.
    for (HTREEITEM channel = tree_.GetChildItem(device);
         channel != nullptr && next < targets.size(); channel = tree_.GetNextSiblingItem(channel)) {
        // Passing true gives a channel whose mark outlived the closing above its recorded image
        // back.
        const std::int32_t reply = OpenChannel(channel, targets[next++], true);
        if (reply == LIVE_OPEN_OK) {
            opened = true;
            *changed = true;
        } else if (reply == LIVE_OPEN_REFUSED || reply == LIVE_OPEN_UNKNOWN_KEY) {
            break;
        }
    }
    return opened;
}

void CListPage::OnOpenAll() {
    if (!HasRight(USER_RIGHT_LIVE, 885)) {
        return;
    }
    HTREEITEM device = tree_.GetSelectedItem();
    if (!IsDeviceItem(device)) {
        return;
    }
    bool changed = false;
    // With a negative index the run starts at window 0, whereas opening a single channel turns
    // such an index down.
    const std::int32_t first = std::max(0, GetSelectedWindow().GetIndex());
    if (OpenAllFrom(device, first, true, &changed)) {
        LogRow(LOG_OP_LIVE, ItemRow(905, std::string(tree_.GetItemText(device)), 346));
    }
    // Posted even if no channel opened, because windows may have been emptied on the way.
    PostMain(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
}

void CListPage::OnCloseAll() {
    if (!HasRight(USER_RIGHT_LIVE, 885)) {
        return;
    }
    HTREEITEM device = tree_.GetSelectedItem();
    if (!IsDeviceItem(device)) {
        return;
    }
    if (!EmptyWindowsWhere([&](HTREEITEM channel) { return IsChannelOf(channel, device); }, true)) {
        return;
    }
    DISPLAY_Refresh();
    LogRow(LOG_OP_LIVE, ItemRow(905, std::string(tree_.GetItemText(device)), 906));
}

void CListPage::Drop(std::int32_t window) {
    // The image chooses the action: a closed channel goes into the window it was dropped on, and
    // an online device opens its channels starting from that window. In both cases currentDevice_
    // is set before the open, for ArmOnOpen.
    HTREEITEM item = tree_.GetSelectedItem();
    const int image = ItemImage(item);
    bool changed = false;
    if (image == kImageClosed) {
        currentDevice_ = ItemData(tree_.GetParentItem(item));
        OpenInWindow(item, window, &changed);
    } else if (image == kImageOnline) {
        currentDevice_ = ItemData(item);
        if (OpenAllFrom(item, window, false, &changed)) {
            LogRow(LOG_OP_LIVE, ItemRow(905, std::string(tree_.GetItemText(item)), 346));
        }
    }
    if (changed) {
        PostMain(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
    }
}

// ---- streams ---------------------------------------------------------------------------------

void CListPage::SwitchAllStreams(std::int32_t kind) {
    if (!HasRight(USER_RIGHT_LIVE, 885)) {
        return;
    }
    HTREEITEM device = tree_.GetSelectedItem();
    if (!IsDeviceItem(device)) {
        return;
    }
    const bool switched = SwitchStreamsUnder(device, kind);
    // Clicks made while the page waited are not carried out afterwards.
    MSG message{};
    // Takes the waiting keyboard and mouse messages off this thread's queue and drops them,
    // whether or not the switch succeeded. Other messages, such as paint and timer ones, stay
    // queued.
    while (::PeekMessage(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (::PeekMessage(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    if (switched) {
        LogRow(LOG_OP_LIVE,
               ItemRow(905, std::string(tree_.GetItemText(device)), kind == 0 ? 301 : 302));
    }
}

void CListPage::OnAllMainStream() {
    SwitchAllStreams(0);
}

void CListPage::OnAllSubStream() {
    SwitchAllStreams(1);
}

// ---- local recording -------------------------------------------------------------------------

bool CListPage::ReadFolders(LocalFolders* folders, bool quiet) const {
    IMainWindowServices* services = GetMainWindowServices();
    if (services == nullptr) {
        return false;
    }
    // The quiet form is for the poll, which runs on a timer and must not bring up a message at
    // each tick.
    return quiet ? services->ReadLocalFolders(folders) : services->GetLocalFolders(folders);
}

std::int32_t CListPage::RecordRequest(std::int32_t type, HTREEITEM channel,
                                      const LocalFolders* folders) {
    const std::int32_t key = ItemData(channel);
    const std::int32_t deviceId = ItemData(tree_.GetParentItem(channel));
    ChannelRecord record{};
    registry_->GetChannelRecord(key, record);
    DeviceRecord device{};
    registry_->GetDeviceRecord(deviceId, device);
    // With null folders the item carries only the ids, the channel number and the key, with no
    // device name, folder or file length. The poll sends its stops this way.
    const LiveRecordItem item =
        folders != nullptr
            ? RecordItem(deviceId, record.channelNumber, key, device.name, folders->recordFolder,
                         folders->packMinutes)
            : RecordItem(deviceId, record.channelNumber, key, nullptr, std::string(), 0);
    return SendLive(type, &item, sizeof(item));
}

void CListPage::OnRecordToggle() {
    if (!HasRight(USER_RIGHT_LOCAL_RECORD, 888)) {
        return;
    }
    HTREEITEM channel = tree_.GetSelectedItem();
    if (channel == nullptr || tree_.GetParentItem(channel) == nullptr ||
        registry_->GetNodeType(ItemData(tree_.GetParentItem(channel))) != TREE_NODE_DEVICE) {
        return;
    }
    LocalFolders folders;
    if (!ReadFolders(&folders, false)) {
        return;  // the main window has said why
    }
    const bool stopping = IsMarked(channel);
    // The space check applies to starting only; low space ends the command with a warning before
    // any request is sent.
    if (!stopping) {
        IMainWindowServices* services = GetMainWindowServices();
        if (services != nullptr &&
            services->IsPathSpaceLow(folders.recordFolder, kRecordMinimumMegabytes)) {
            CWarringDlg warning(Text(714).c_str(), Text(992).c_str(), FALSE, nullptr);
            warning.DoModal();
            return;
        }
    }
    const std::int32_t reply =
        RecordRequest(stopping ? BUS_RECORD_STOP : BUS_RECORD_START, channel, &folders);
    if (reply != 0) {
        CMessageBoxDlg box(Text(714).c_str(), Text(stopping ? 869 : 868).c_str(), nullptr);
        box.DoModal();
        return;
    }
    const std::int32_t key = ItemData(channel);
    // The state changes only after the request was accepted, so a refused start or stop leaves the
    // channel as it was.
    SetChannelRecordState(key, stopping ? 0 : 1);
    ChannelRecord record{};
    registry_->GetChannelRecord(key, record);
    DeviceRecord device{};
    registry_->GetDeviceRecord(ItemData(tree_.GetParentItem(channel)), device);
    LogRow(LOG_OP_LOCAL_RECORD,
           ChannelRow(905, FieldText(device.name, sizeof(device.name)), 582,
                      FieldText(record.name, sizeof(record.name)), stopping ? 867 : 866));
}

// ---- alarms and talk -------------------------------------------------------------------------

void CListPage::OnArm() {
    // ToggleArm reads canArm_, so it is set to the arming direction first. A device already in
    // armed_ is neither armed nor logged twice.
    canArm_ = 1;
    if (Contains(armed_, currentDevice_)) {
        return;
    }
    ToggleArm();
    LogRow(LOG_OP_LIVE, ItemRow(905, DeviceTextOfSelection(), 875));
}

void CListPage::OnDisarm() {
    canArm_ = 0;
    auto armed = std::find(armed_.begin(), armed_.end(), currentDevice_);
    if (armed == armed_.end()) {
        return;
    }
    // Taken out of armed_ before ToggleArm, which adds the device to disarmed_. A device not in
    // armed_ has left above, so no disarm is posted for it.
    armed_.erase(armed);
    ToggleArm();
    HTREEITEM selected = tree_.GetSelectedItem();
    LogRow(LOG_OP_LIVE,
           ItemRow(905, selected != nullptr ? std::string(tree_.GetItemText(selected)) : "", 876));
}

std::int32_t CListPage::TalkRequest(std::int32_t type, std::int32_t deviceId) {
    // A talk request has the size of a recording item, with the device id in its first four bytes
    // and zeros in the rest.
    std::uint8_t request[sizeof(LiveRecordItem)] = {};
    std::memcpy(request, &deviceId, sizeof(deviceId));
    return SendLive(type, request, sizeof(request));
}

void CListPage::OnTalk() {
    HTREEITEM device = tree_.GetSelectedItem();
    if (!IsDeviceItem(device)) {
        return;
    }
    const std::int32_t id = ItemData(device);
    // The menu enables this entry during a talk only on the device that has it, which is why the
    // selection's id serves for the stop.
    if (talkRunning_ != 0) {
        if (TalkRequest(BUS_TALK_STOP, id) != 0) {
            CMessageBoxDlg box(Text(714).c_str(), Text(948).c_str(), nullptr);
            box.DoModal();
            return;
        }
        // The volume follows live audio only once the talk has ended.
        PostMain(WM_MAIN_AUDIO_SOURCE, 1, 0);
        talkRunning_ = 0;
        talkDevice_ = 0;
        SetImage(device, kImageOnline);
        return;
    }
    if (TalkRequest(BUS_TALK_START, id) != 0) {
        CMessageBoxDlg box(Text(714).c_str(), Text(947).c_str(), nullptr);
        box.DoModal();
        return;
    }
    // Posted after the device has accepted the talk, so a refused start leaves the audio source
    // alone. 2 goes with a running talk, 1 with its end.
    PostMain(WM_MAIN_AUDIO_SOURCE, 2, 0);
    talkRunning_ = 1;
    talkDevice_ = id;
    SetImage(device, kImageTalking);
}

// Ends a talk without needing a selection or showing a message. If the stop is refused, the fields
// stay set and the talk still counts as running. Otherwise device items drawn as talking go back
// to online, and the poll later corrects one that has gone offline.
void CListPage::StopTalk() {
    if (talkRunning_ == 0) {
        return;
    }
    if (TalkRequest(BUS_TALK_STOP, talkDevice_) != 0) {
        return;
    }
    talkRunning_ = 0;
    talkDevice_ = 0;
    std::vector<DeviceTreeEntry> entries;
    registry_->EnumDeviceTree(entries);
    for (const DeviceTreeEntry& entry : entries) {
        if (entry.nodeType != TREE_NODE_DEVICE) {
            continue;
        }
        HTREEITEM item = FindItemByData(static_cast<DWORD_PTR>(entry.id));
        if (item == nullptr) {
            break;
        }
        if (ItemImage(item) == kImageTalking) {
            SetImage(item, kImageOnline);
        }
    }
}

// ---- the state poll --------------------------------------------------------------------------

void CListPage::OnTimer(UINT_PTR id) {
    // While the page is hidden nothing is polled. The images then stay as they were, so the first
    // tick after it is visible again compares them with the current status and catches up.
    if (id != kPollTimer || !IsWindowVisible()) {
        CTreePage::OnTimer(id);
        return;
    }
    PollDevices();
    CTreePage::OnTimer(id);
}

// The drawn image serves as the state at the last tick. For each device, PollDevice takes that
// state, the current status and whether any channel is shown, and returns the steps to take. They
// are carried out here in a fixed order, with the new image last.
void CListPage::PollDevices() {
    std::vector<DeviceTreeEntry> entries;
    registry_->EnumDeviceTree(entries);
    for (const DeviceTreeEntry& entry : entries) {
        if (entry.nodeType != TREE_NODE_DEVICE) {
            continue;
        }
        HTREEITEM device = FindItemByData(static_cast<DWORD_PTR>(entry.id));
        if (device == nullptr) {
            continue;  // not in the tree yet: the others are still polled
        }
        const bool online = registry_->GetDeviceStatus(entry.id) != 0;
        std::vector<std::int32_t> shown;
        for (std::int32_t w = 0; w < kTreeWindows; ++w) {
            if (IsChannelOf(WindowItem(w), device)) {
                shown.push_back(w);
            }
        }
        const int image = ItemImage(device);
        const PollStep step = PollDevice(PollImage(image), online, !shown.empty());
        bool keepOffline = false;
        if (step.clearBreak) {
            SetMark(device, false);
        }
        if (step.startRecordings) {
            LocalFolders folders;
            // The folders are read once per device and only when a recorded channel turns up, so a
            // device without one does not depend on them.
            bool haveFolders = false;
            for (std::int32_t w : shown) {
                HTREEITEM channel = WindowItem(w);
                if (ItemImage(channel) != kImageRecorded) {
                    continue;
                }
                if (!haveFolders && !ReadFolders(&folders, true)) {
                    // The image is left as it is, so the next tick starts from the same state and
                    // asks for the recordings again.
                    keepOffline = true;  // tried again at the next tick
                    break;
                }
                haveFolders = true;
                RecordRequest(BUS_RECORD_START, channel, &folders);
            }
        }
        if (step.stopRecordings) {
            for (std::int32_t w : shown) {
                HTREEITEM channel = WindowItem(w);
                if (ItemImage(channel) == kImageRecorded) {
                    RecordRequest(BUS_RECORD_STOP, channel, nullptr);
                }
            }
        }
        if (step.markBreak) {
            SetMark(device, true);
        }
        if (step.stopTalk) {
            // Falls back to this device's id when talkDevice_ is 0, that is, when the item is
            // drawn as talking although no talk is noted.
            TalkRequest(BUS_TALK_STOP, talkDevice_ != 0 ? talkDevice_ : entry.id);
            if (talkRunning_ != 0) {
                talkRunning_ = 0;
                talkDevice_ = 0;
            }
            PostMain(WM_MAIN_AUDIO_SOURCE, 1, 0);
        }
        if (!keepOffline) {
            const int next = step.image == PollDeviceImage::Talking  ? kImageTalking
                             : step.image == PollDeviceImage::Online ? kImageOnline
                                                                     : kImageOffline;
            // Sets the image only on a change, so an unchanged tree is not redrawn at every tick.
            if (next != image) {
                SetImage(device, next);
            }
        }
        // Read after the steps above, so a break marked in this tick is reported at once, and
        // again at each tick until the mark is cleared. One message goes out per shown window,
        // with the channel number and the device id. With no window left to tell, the mark is
        // removed.
        if (IsMarked(device)) {
            for (std::int32_t w : shown) {
                ChannelRecord record{};
                registry_->GetChannelRecord(ItemData(WindowItem(w)), record);
                PostMain(WM_MAIN_NETWORK_BREAK, static_cast<WPARAM>(record.channelNumber),
                         entry.id);
            }
            if (shown.empty()) {
                SetMark(device, false);
            }
        }
    }
}
