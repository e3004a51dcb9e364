/*
 * Runs the tree of channel groups and opens, closes, switches and records their channels in the
 * live windows. FillTree builds two levels from the registry, with the group id as data on a group
 * and the channel key on a channel, and the commands take their target from the tree's selection.
 * A successful open stores the channel's item in windows_ under its window number and changes its
 * image. The later steps rely on both: windows_ tells which group a window shows, and the image
 * decides which menu appears and whether a double click or drop may open the channel.
 */
#include "live/GroupPage.h"

#include <algorithm>

#include "controls/MessageBoxDlg.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/OperationLog.h"
#include "core/SelectedWindow.h"
#include "display/Display.h"
#include "live/TreeText.h"
#include "mainwnd/services/MainWndServices.h"
#include "mainwnd/services/UserRights.h"
#include "winui/Menu.h"

using namespace tree_menu;

namespace {

// Both the size of the record buffers and the limit passed to GetGroupChannels, so the two must
// stay equal.
constexpr int kGroupSlots = 4096;

}  // namespace

BEGIN_MESSAGE_MAP(CGroupPage, CTreePage)
ON_NOTIFY(NM_RCLICK, CGroupPage::kTreeId, &CGroupPage::OnTreeRightClick)
ON_NOTIFY(NM_DBLCLK, CGroupPage::kTreeId, &CGroupPage::OnTreeDoubleClick)
ON_NOTIFY(TVN_BEGINDRAG, CGroupPage::kTreeId, &CGroupPage::OnTreeBeginDrag)
ON_COMMAND(tree_menu::ID_CHANNEL_OPEN, &CGroupPage::OnChannelOpen)
ON_COMMAND(tree_menu::ID_OPEN_ALL, &CGroupPage::OnOpenAll)
ON_COMMAND(tree_menu::ID_CLOSE_ALL, &CGroupPage::OnCloseAll)
ON_COMMAND(tree_menu::ID_ALL_MAIN_STREAM, &CGroupPage::OnAllMainStream)
ON_COMMAND(tree_menu::ID_ALL_SUB_STREAM, &CGroupPage::OnAllSubStream)
ON_COMMAND(tree_menu::ID_RECORD_TOGGLE, &CGroupPage::OnRecordToggle)
END_MESSAGE_MAP()

CGroupPage::CGroupPage(CWnd* parent)
    : CTreePage(IDD, kTreeId, ChannelImages{kImageClosed, kImageShown, kImageRecorded}, parent) {}

std::vector<UINT> CGroupPage::IconIds() const {
    return {154, 477, 151, 666};
}

void CGroupPage::FillTree() {
    std::vector<GroupRecord> groups;
    registry_->GetGroups(groups);
    // One buffer serves every group; only the first n records belong to the current one.
    std::vector<ChannelRecord> channels(kGroupSlots);
    for (const GroupRecord& group : groups) {
        HTREEITEM item = InsertDataItem(FieldText(group.name, sizeof(group.name)).c_str(),
                                        kImageGroup, TVI_ROOT, static_cast<DWORD_PTR>(group.id));
        const int n = registry_->GetGroupChannels(group.id, channels.data(), kGroupSlots);
        for (int i = 0; i < n; ++i) {
            const ChannelRecord& channel = channels[static_cast<std::size_t>(i)];
            // Zeroed for each channel, so a lookup that fills nothing cannot show the name of the
            // previous channel's device.
            DeviceRecord device{};
            registry_->GetDeviceRecord(channel.deviceId, device);
            const std::string text = FieldText(device.name, sizeof(device.name)) + " : " +
                                     FieldText(channel.name, sizeof(channel.name));
            HTREEITEM channelItem = InsertChannel(text.c_str(), item, channel.key);
            RestoreBinding(channelItem, channel.key);
        }
    }
}

BOOL CGroupPage::CanActivate() {
    return CanActivateWith(764, false) ? TRUE : FALSE;
}

// Depth alone tells the kinds apart: a root item is a group and an item with a parent is a
// channel. A null item is neither.
bool CGroupPage::IsGroupItem(HTREEITEM item) const {
    return item != nullptr && tree_.GetParentItem(item) == nullptr;
}

bool CGroupPage::IsChannelItem(HTREEITEM item) const {
    return item != nullptr && tree_.GetParentItem(item) != nullptr;
}

bool CGroupPage::IsUnder(HTREEITEM channel, HTREEITEM group) const {
    return channel != nullptr && group != nullptr && tree_.GetParentItem(channel) == group;
}

int CGroupPage::IsGroupShown(std::int32_t groupId) const {
    for (std::size_t w = 0; w < kTreeWindows; ++w) {
        HTREEITEM item = windows_[w];
        // windows_ holds channel items, so the group id is found on the parent. The first match is
        // enough.
        if (item != nullptr && ItemData(tree_.GetParentItem(item)) == groupId) {
            return 1;
        }
    }
    return 0;
}

// ---- menus and clicks ------------------------------------------------------------------------

void CGroupPage::OnTreeRightClick(NMHDR*, LRESULT* result) {
    *result = 0;
    SendMain(WM_MAIN_SHOW_PTZ_TAB, 0, 0);
    HTREEITEM item = ItemAtCursor();
    if (item == nullptr) {
        return;
    }
    // The menu commands work on the selection, so the item under the cursor must be selected
    // before the menu opens.
    tree_.SelectItem(item);
    const int image = ItemImage(item);
    CMenu menu;
    if (!menu.LoadMenu(kMenu)) {
        return;
    }
    if (image == kImageGroup) {
        CMenu* popup = menu.GetSubMenu(kGroupPopup);
        if (popup == nullptr) {
            return;
        }
        // A group has no single stream kind, so no radio position is set.
        streamRadio_ = -1;
        SetMenuText(popup, ID_OPEN_ALL, 745);
        SetMenuText(popup, ID_CLOSE_ALL, 746);
        SetMenuText(popup, ID_ALL_MAIN_STREAM, 301);
        SetMenuText(popup, ID_ALL_SUB_STREAM, 302);
        ShowPopup(*popup);
        return;
    }
    if (menu.GetSubMenu(kChannelPopup) == nullptr) {
        return;
    }
    streamRadio_ = QueryStreamKind(ItemData(item)) == 0 ? kMainStreamPosition : kSubStreamPosition;
    // A closed channel has no running stream to mark, so this overrides the position just chosen.
    if (image == kImageClosed) {
        streamRadio_ = -1;
    }
    ShowChannelMenu(menu, image);
}

void CGroupPage::OnTreeDoubleClick(NMHDR*, LRESULT* result) {
    *result = 0;
    SendMain(WM_MAIN_SHOW_PTZ_TAB, 0, 0);
    if (HTREEITEM item = ItemAtCursor()) {
        tree_.SelectItem(item);
    }
    // Only a closed channel is opened. For one already shown, OnChannelOpen would go into its
    // closing branch.
    if (ItemImage(tree_.GetSelectedItem()) == kImageClosed) {
        OnChannelOpen();
    }
}

// ---- opening and closing ---------------------------------------------------------------------

void CGroupPage::OnChannelOpen() {
    if (!HasRight(USER_RIGHT_LIVE, 885)) {
        return;
    }
    HTREEITEM channel = tree_.GetSelectedItem();
    if (!IsChannelItem(channel)) {
        return;
    }
    // The same command serves as a toggle: a channel that is already shown is closed and nothing
    // is opened.
    if (CloseIfShown(channel)) {
        return;
    }
    const std::int32_t window = GetSelectedWindow().GetIndex();
    // The index is used on windows_ below, so no selected window or one beyond the tree's range
    // ends here.
    if (window < 0 || window >= kTreeWindows) {
        return;
    }
    // Tracks whether the labels are out of date. Emptying the window counts by itself, so they are
    // refreshed even when the open that follows fails.
    bool changed = false;
    if (WindowItem(window) != nullptr) {
        if (!ConfirmEmptyingRecorded(window) || !EmptyWindow(window, false)) {
            return;
        }
        changed = true;
    }
    const std::int32_t reply = OpenLive(ItemData(channel), 1, window);
    if (reply == LIVE_OPEN_OK) {
        windows_[static_cast<std::size_t>(window)] = channel;
        SetImage(channel, kImageShown);
        LogRow(LOG_OP_LIVE, ChannelLogRow(channel, 346));
        changed = true;
    } else {
        ShowOpenFailure(reply);
    }
    if (changed) {
        PostMain(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
    }
}

// Opens a group's channels in the windows OpenAllWindows picks from `first` on. The order is to
// ask, empty the targets, close the group's other windows and only then open, so that a channel
// moving to a new window has left its old one.
void CGroupPage::OpenAll(HTREEITEM group, std::int32_t first, bool fromDrop) {
    std::vector<ChannelRecord> records(kGroupSlots);
    const int n = registry_->GetGroupChannels(ItemData(group), records.data(), kGroupSlots);
    const std::vector<std::int32_t> targets = OpenAllWindows(first, n);
    // Asked before any window is touched, so a refusal leaves the display as it was.
    if (!AskBeforeEmptying(targets, this)) {
        return;
    }
    std::vector<bool> target(kTreeWindows, false);
    for (std::int32_t w : targets) {
        if (!EmptyWindow(w, false)) {
            return;
        }
        target[static_cast<std::size_t>(w)] = true;
    }
    for (std::int32_t w = 0; w < kTreeWindows; ++w) {
        // Windows outside the targets that still show a channel of this group are closed; the
        // targets were emptied above.
        if (!target[static_cast<std::size_t>(w)] && IsUnder(WindowItem(w), group)) {
            CloseWindowStream(w, fromDrop);
        }
    }
    PostMain(WM_MAIN_WINDOWS_CLOSED, 0, 0);
    DISPLAY_Refresh();
    bool opened = false;
    std::size_t next = 0;
    // The tree's children and the records are walked in step, which relies on FillTree having
    // inserted the channels in the order GetGroupChannels returns them.
    for (HTREEITEM channel = tree_.GetChildItem(group); channel != nullptr && next < targets.size();
         channel = tree_.GetNextSiblingItem(channel)) {
        const std::int32_t window = targets[next];
        const std::int32_t reply = OpenLive(records[next].key, 1, window);
        // Counted before the reply is tested: a channel that fails uses up its window, and the
        // following channels stay paired with their own records.
        ++next;
        if (reply == LIVE_OPEN_OK) {
            windows_[static_cast<std::size_t>(window)] = channel;
            // A channel that is being recorded locally keeps the recorded image when it is shown.
            SetImage(channel, IsMarked(channel) ? kImageRecorded : kImageShown);
            opened = true;
        }
    }
    if (opened) {
        LogRow(LOG_OP_LIVE, ItemRow(350, std::string(tree_.GetItemText(group)), 346));
    }
    const std::int32_t start = targets.empty() ? first : targets.front();
    // The window after the last one tried. With targets 2, 3 and 4 it is 5; with no channel tried
    // it stays at start.
    const std::int32_t after = next == 0 ? start : (targets[next - 1] + 1) % kTreeWindows;
    if (fromDrop || after > start) {
        PostMain(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
    }
    // With start 2 and three channels, trying windows 2 to 4 gives 5, equal to 2 + 3, and no box
    // appears. Ending after window 3 gives 4 and the box is shown.
    if (after != start + n) {
        CMessageBoxDlg box(Text(714).c_str(), Text(765).c_str(), AfxGetMainWnd());
        box.DoModal();
    }
}

void CGroupPage::OnOpenAll() {
    if (!HasRight(USER_RIGHT_LIVE, 885)) {
        return;
    }
    HTREEITEM group = tree_.GetSelectedItem();
    if (!IsGroupItem(group)) {
        return;
    }
    // A negative index, when no window is selected, becomes window 0.
    OpenAll(group, std::max(0, GetSelectedWindow().GetIndex()), false);
}

void CGroupPage::OnCloseAll() {
    if (!HasRight(USER_RIGHT_LIVE, 885)) {
        return;
    }
    HTREEITEM group = tree_.GetSelectedItem();
    if (!IsGroupItem(group)) {
        return;
    }
    // The windows are chosen by the group of the channel they show, whatever their position. A
    // false result ends the command before the main window is told or a log row written.
    if (!EmptyWindowsWhere([&](HTREEITEM channel) { return IsUnder(channel, group); }, false)) {
        return;
    }
    PostMain(WM_MAIN_WINDOWS_CLOSED, 0, 0);
    DISPLAY_Refresh();
    LogRow(LOG_OP_LIVE, ItemRow(350, std::string(tree_.GetItemText(group)), 906));
}

// Ends a drag from the tree: the selected item is what was dragged and `window` is where it fell.
// A group opens from that window on, while a channel must be closed to be accepted.
void CGroupPage::Drop(std::int32_t window) {
    HTREEITEM item = tree_.GetSelectedItem();
    const int image = ItemImage(item);
    if (image == kImageGroup) {
        OpenAll(item, window, true);
        return;
    }
    if (image != kImageClosed) {
        return;
    }
    // The question comes first, so declining it leaves the window's stream running.
    if (!ConfirmEmptyingRecorded(window) || !EmptyWindow(window, true)) {
        return;
    }
    const std::int32_t reply = OpenLive(ItemData(item), 1, window);
    if (reply == LIVE_OPEN_OK) {
        windows_[static_cast<std::size_t>(window)] = item;
        SetImage(item, kImageShown);
        LogRow(LOG_OP_LIVE, ChannelLogRow(item, 346));
    } else {
        ShowOpenFailure(reply);
    }
}

// ---- streams ---------------------------------------------------------------------------------

void CGroupPage::SwitchAllStreams(std::int32_t kind) {
    if (!HasRight(USER_RIGHT_LIVE, 885)) {
        return;
    }
    HTREEITEM group = tree_.GetSelectedItem();
    if (!IsGroupItem(group)) {
        return;
    }
    // Kind 0 is the main stream and 1 the sub stream. The row is logged only when
    // SwitchStreamsUnder returns true, with text 301 or 302 to match.
    if (SwitchStreamsUnder(group, kind)) {
        LogRow(LOG_OP_LIVE,
               ItemRow(350, std::string(tree_.GetItemText(group)), kind == 0 ? 301 : 302));
    }
}

void CGroupPage::OnAllMainStream() {
    SwitchAllStreams(0);
}

void CGroupPage::OnAllSubStream() {
    SwitchAllStreams(1);
}

// ---- local recording -------------------------------------------------------------------------

void CGroupPage::OnRecordToggle() {
    if (!HasRight(USER_RIGHT_LOCAL_RECORD, 888)) {
        return;
    }
    HTREEITEM channel = tree_.GetSelectedItem();
    if (!IsChannelItem(channel)) {
        return;
    }
    IMainWindowServices* services = GetMainWindowServices();
    LocalFolders folders;
    if (services == nullptr || !services->GetLocalFolders(&folders)) {
        return;  // the main window has said why
    }
    // The channel's mark decides the direction, so one command both starts and stops a recording.
    const bool stopping = IsMarked(channel);
    // Free space is tested only before a start, so a running recording can still be stopped on a
    // full disk.
    if (!stopping && services->IsPathSpaceLow(folders.recordFolder, 500)) {
        CWarringDlg warning(Text(714).c_str(), Text(992).c_str(), FALSE, nullptr);
        warning.DoModal();
        return;
    }
    const std::int32_t key = ItemData(channel);
    ChannelRecord record{};
    registry_->GetChannelRecord(key, record);
    DeviceRecord device{};
    registry_->GetDeviceRecord(record.deviceId, device);
    const LiveRecordItem item = RecordItem(record.deviceId, record.channelNumber, key, device.name,
                                           folders.recordFolder, folders.packMinutes);
    // Start and stop send the same item and differ only in the command.
    const std::int32_t reply =
        SendLive(stopping ? BUS_RECORD_STOP : BUS_RECORD_START, &item, sizeof(item));
    // The recorded state follows the reply: it is changed only on 0, so a refused command leaves
    // the mark as it was and the next toggle tries the same direction again.
    if (reply == 0) {
        SetChannelRecordState(key, stopping ? 0 : 1);
    }
    LogRow(LOG_OP_LOCAL_RECORD,
           ChannelRow(905, FieldText(device.name, sizeof(device.name)), 582,
                      FieldText(record.name, sizeof(record.name)), stopping ? 867 : 866));
}
