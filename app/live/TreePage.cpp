/*
 * Keeps a tree of channels in step with the video windows that show them. The table windows_ holds
 * the tree item bound to a window, the item's data is the channel key, and its image and check
 * mark tell whether it is shown or recorded. Menu commands and drops turn into requests that
 * SendLive puts to the live mailbox and waits on; the table, images and marks are then updated and
 * the main window is told by message. OnInitDialog must run before the tree or registry_ is used.
 * A rebuild deletes the items, so bindings are saved by key first and handed back as channels are
 * inserted.
 */
#include "live/TreePage.h"

#include <algorithm>
#include <cstring>

#include "controls/MessageBoxDlg.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "core/MessageBus.h"
#include "core/OperationLog.h"
#include "core/SelectedWindow.h"
#include "display/Display.h"
#include "live/LiveColours.h"
#include "live/TreeText.h"
#include "mainwnd/services/MainWndServices.h"
#include "mainwnd/services/UserRights.h"
#include "tessel/Layout.h"
#include "winui/Menu.h"
#include "winui/MessageBox.h"
#include "winui/SkinScrollWnd.h"
#include "winui/User32.h"

namespace {

constexpr UINT kScrollBitmap = 535;
constexpr int kIconSize = 20;

}  // namespace

BEGIN_MESSAGE_MAP(CTreePage, CDialog)
ON_WM_DESTROY()
ON_WM_INITMENUPOPUP()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CTLCOLOR()
ON_COMMAND(tree_menu::ID_STREAM_MAIN, &CTreePage::OnStreamMain)
ON_COMMAND(tree_menu::ID_STREAM_SUB, &CTreePage::OnStreamSub)
END_MESSAGE_MAP()

CTreePage::CTreePage(UINT templateId, UINT treeId, ChannelImages images, CWnd* parent)
    : CDialog(templateId, parent), treeId_(treeId), images_(images) {
    // -1 means that nothing is saved for a window. The arrays start as zeros, and with those the
    // first fill would bind a channel of key 0 to window 0 in RestoreBinding.
    savedKeys_.fill(-1);
    savedRecorded_.fill(-1);
}

CTreePage::~CTreePage() {
    if (scrollBitmap_ != nullptr) {
        ::DeleteObject(scrollBitmap_);
    }
}

BOOL CTreePage::OnInitDialog() {
    CDialog::OnInitDialog();
    registry_ = &GetDeviceManager();
    bus_ = &GetMessageBus();
    scrollBitmap_ = ::LoadBitmap(nullptr, MAKEINTRESOURCE(kScrollBitmap));
    const std::vector<UINT> icons = IconIds();
    const int count = static_cast<int>(icons.size());
    imageList_ = std::make_unique<CImageList>();
    imageList_->Create(kIconSize, kIconSize, ILC_COLOR24, count, count);
    imageList_->SetBkColor(kLivePaneBackground);
    for (UINT id : icons) {
        HICON icon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(id));
        // Image numbers are positions in this list, so the order IconIds returns must agree with
        // the numbers in images_.
        imageList_->Add(icon);
    }
    tree_.SubclassDlgItem(treeId_, this);
    tree_.SetImageList(imageList_.get(), TVSIL_NORMAL);
    tree_.SetBkColor(kLivePaneBackground);
    tree_.SetTextColor(RGB(255, 255, 255));
    tree_.ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    // The fill comes last because inserting needs the subclassed tree, and the page's FillTree may
    // use registry_ and the images.
    FillTree();
    if (HTREEITEM root = tree_.GetRootItem()) {
        tree_.EnsureVisible(root);
    }
    return TRUE;
}

BOOL CTreePage::PreTranslateMessage(MSG* message) {
    // The page never closes itself.
    if (message->message == WM_KEYDOWN &&
        (message->wParam == VK_RETURN || message->wParam == VK_ESCAPE)) {
        // TRUE ends the handling here, so the dialog code does not turn Enter or Escape into an OK
        // or Cancel command.
        return TRUE;
    }
    return CDialog::PreTranslateMessage(message);
}

void CTreePage::OnDestroy() {
    if (imageList_ != nullptr) {
        // The tree control does not own its normal image list. It is detached first so that the
        // control, which still exists at this point, keeps no handle to a deleted list.
        tree_.SetImageList(nullptr, TVSIL_NORMAL);
        imageList_->DeleteImageList();
        imageList_.reset();
    }
    CDialog::OnDestroy();
}

HBRUSH CTreePage::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (HBRUSH brush = LivePaneColour(dc, controlType)) {
        return brush;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}

// ---- the window table ------------------------------------------------------------------------

HTREEITEM CTreePage::WindowItem(std::int32_t window) const {
    // An index out of range reads the same as an empty window. The loops elsewhere index windows_
    // directly up to kTreeWindows, so that constant must not exceed kWindowTableSize.
    return window >= 0 && window < kWindowTableSize ? windows_[static_cast<std::size_t>(window)]
                                                    : nullptr;
}

int CTreePage::IsWindowRecording(std::int32_t window) const {
    HTREEITEM item = WindowItem(window);
    // Recording is not stored per window: it is read from the mark of the channel item bound
    // there, so it follows the item when windows are swapped.
    return item != nullptr && IsMarked(item) ? 1 : 0;
}

int CTreePage::IsWindowBound(std::int32_t window) const {
    return WindowItem(window) != nullptr ? 1 : 0;
}

void CTreePage::SwapWindows(std::int32_t a, std::int32_t b) {
    if (a < 0 || b < 0 || a >= kWindowTableSize || b >= kWindowTableSize) {
        return;
    }
    // Images and marks belong to the items, so exchanging the two entries is enough. Either entry
    // may be null, and equal indexes change nothing.
    std::swap(windows_[static_cast<std::size_t>(a)], windows_[static_cast<std::size_t>(b)]);
}

void CTreePage::BindWindow(std::int32_t window, std::int32_t channelKey) {
    if (window < 0 || window >= kWindowTableSize) {
        return;
    }
    // The key is widened by the same cast as in InsertChannel, so both sides look up the same
    // value. A key without an item leaves the window's present entry as it was.
    HTREEITEM item = FindItemByData(static_cast<DWORD_PTR>(channelKey));
    if (item == nullptr) {
        return;
    }
    windows_[static_cast<std::size_t>(window)] = item;
    SetImage(item, images_.shown);
}

void CTreePage::UnbindWindow(std::int32_t window) {
    if (window < 0 || window >= kWindowTableSize) {
        return;
    }
    // A reference, so that the assignment below empties the table itself. This touches the table
    // and the image alone: no close request goes out, and the mark and recordingCount_ stay as
    // they are.
    HTREEITEM& entry = windows_[static_cast<std::size_t>(window)];
    if (entry != nullptr) {
        SetImage(entry, images_.closed);
    }
    entry = nullptr;
}

std::int32_t CTreePage::WindowOf(HTREEITEM item) const {
    // Empty windows hold null too, so without this test a null item would be found in the first
    // empty window.
    if (item == nullptr) {
        return -1;
    }
    for (std::int32_t w = 0; w < kTreeWindows; ++w) {
        if (windows_[static_cast<std::size_t>(w)] == item) {
            return w;
        }
    }
    return -1;
}

void CTreePage::SetChannelRecordState(std::int32_t channelKey, std::int32_t state) {
    HTREEITEM item = FindItemByData(static_cast<DWORD_PTR>(channelKey));
    if (item == nullptr) {
        return;
    }
    // States 0 and 1 move the mark, the image and the count together; 2 and 3 change the image
    // alone. The count follows the calls and not the mark, so a start or stop has to be reported
    // once.
    switch (state) {
        case 0:
            SetMark(item, false);
            SetImage(item, images_.shown);
            // A stop that arrives at a count of 0 gives max(0, -1) = 0, which keeps IsRecording
            // correct for the next start.
            recordingCount_ = std::max(0, recordingCount_ - 1);
            break;
        case 1:
            SetMark(item, true);
            SetImage(item, images_.recorded);
            ++recordingCount_;
            break;
        case 2:
            SetImage(item, images_.closed);
            break;
        case 3:
            SetImage(item, images_.shown);
            break;
        default:
            break;
    }
}

void CTreePage::SetVideoArea(std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom) {
    // These are screen coordinates, since the drag handlers test points that went through
    // ClientToScreen. PtInRect leaves out the right and bottom edges: with right = 1100, x = 1099
    // is inside and x = 1100 is not.
    videoArea_ = CRect(left, top, right, bottom);
}

void CTreePage::LayoutTree() {
    // A layout request can come before OnInitDialog has attached the tree, and there is nothing to
    // size then.
    if (tree_.m_hWnd == nullptr) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    tree_.SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    AttachSkinScroll(&tree_, scrollBitmap_);
}

void CTreePage::CloseAllWindows() {
    std::array<_display_port, 132> ports{};
    // The cap keeps the loop within the entries that were asked for, whatever count the layout
    // reports.
    const std::int32_t count = std::min(LAYOUT_GetLayoutInfo(ports.data(), kTreeWindows),
                                        static_cast<std::int32_t>(kTreeWindows));
    for (std::int32_t p = 0; p < count; ++p) {
        const _display_port& port = ports[static_cast<std::size_t>(p)];
        if (port.stream == 0) {
            continue;
        }
        const auto deviceId = static_cast<std::int32_t>(port.deviceId);
        DeviceRecord device{};
        if (registry_->GetDeviceRecord(deviceId, device) && device.channelCount > 0) {
            std::vector<ChannelRecord> channels(device.channelCount);
            const int n = registry_->GetDeviceChannels(deviceId, channels.data(),
                                                       static_cast<int>(channels.size()));
            // A port names a device and a channel position, but CloseLive needs the channel key,
            // so the position indexes the device's channel list. Position 2 with n = 4 closes
            // channels[2].key; position 4 would be past the entries filled in, and no request is
            // sent.
            if (port.channel < n && channels[port.channel].deviceId == deviceId) {
                CloseLive(channels[port.channel].key);
            }
        }
        // Port p of the layout and entry p of the window table are the same window. The entry is
        // emptied even when no key was found above.
        UnbindWindow(p);
    }
    // Entries left without a stream in the layout (a refused open) are emptied too.
    for (std::int32_t w = 0; w < kTreeWindows; ++w) {
        UnbindWindow(w);
    }
    DISPLAY_Refresh();
}

// ---- items -----------------------------------------------------------------------------------

HTREEITEM CTreePage::FindItemByData(DWORD_PTR data) const {
    const auto found = itemIndex_.find(data);
    return found != itemIndex_.end() ? found->second : nullptr;
}

HTREEITEM CTreePage::InsertDataItem(const char* text, int image, HTREEITEM parent, DWORD_PTR data) {
    HTREEITEM item = tree_.InsertItem(text, image, image, parent, TVI_LAST);
    if (item != nullptr) {
        tree_.SetItemData(item, data);
        // emplace does not overwrite, so when two items carry the same data, lookups keep
        // returning the first one inserted.
        itemIndex_.emplace(data, item);
    }
    return item;
}

void CTreePage::ClearTree() {
    // The index must go together with the items, or FindItemByData would return handles of deleted
    // ones. The window table is not touched here, which is why SaveBindings has to run before
    // this.
    itemIndex_.clear();
    tree_.DeleteAllItems();
}

int CTreePage::ItemImage(HTREEITEM item) const {
    int image = -1;
    int selected = -1;
    if (item == nullptr || !tree_.GetItemImage(item, image, selected)) {
        return -1;
    }
    return image;
}

void CTreePage::SetImage(HTREEITEM item, int image) {
    if (item != nullptr) {
        tree_.SetItemImage(item, image, image);
    }
}

bool CTreePage::IsMarked(HTREEITEM item) const {
    return item != nullptr && tree_.GetCheck(item) != 0;
}

void CTreePage::SetMark(HTREEITEM item, bool on) {
    if (item != nullptr) {
        // The check state serves as the recording mark. It lives in the tree control and
        // disappears with the item, so a rebuild has to read it beforehand.
        tree_.SetCheck(item, on ? TRUE : FALSE);
    }
}

HTREEITEM CTreePage::InsertChannel(const char* text, HTREEITEM parent, std::int32_t key) {
    HTREEITEM item = InsertDataItem(text, images_.closed, parent, static_cast<DWORD_PTR>(key));
    SetMark(item, false);
    return item;
}

HTREEITEM CTreePage::ItemAtCursor() {
    CPoint point;
    if (!::GetCursorPos(&point)) {
        return nullptr;
    }
    tree_.ScreenToClient(&point);
    UINT flags = 0;
    HTREEITEM item = tree_.HitTest(point, &flags);
    // HitTest also returns an item for a point beside its label or on its expand button; the flag
    // test turns those into no item.
    return item != nullptr && (flags & TVHT_ONITEM) != 0 ? item : nullptr;
}

void CTreePage::ShowPopup(CMenu& popup) {
    CPoint point;
    ::GetCursorPos(&point);
    // With this page as owner, the menu's commands and its WM_INITMENUPOPUP arrive here, which is
    // how OnInitMenuPopup and the stream handlers get called.
    popup.TrackPopupMenu(TPM_LEFTALIGN, point.x, point.y, this);
}

void CTreePage::OnInitMenuPopup(CMenu* popup, UINT, BOOL) {
    if (popup == nullptr) {
        return;
    }
    const UINT count = popup->GetMenuItemCount();
    for (UINT i = 0; i < count; ++i) {
        if (popup->GetSubMenu(static_cast<int>(i)) != nullptr ||
            (popup->GetMenuState(i, MF_BYPOSITION) & MF_SEPARATOR) != 0) {
            continue;
        }
        MENUITEMINFO info{};
        info.cbSize = sizeof(info);
        // Requesting just type and state means that writing the structure back leaves the item's
        // text and command id alone.
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        popup->GetMenuItemInfo(i, &info, TRUE);
        // streamRadio_ is a position in the popup, not a command id. Its starting value of -1
        // matches no position, so no entry is checked until a stream has been chosen.
        if (static_cast<std::int32_t>(i) == streamRadio_) {
            info.fType |= MFT_RADIOCHECK;
            info.fState |= MFS_CHECKED;
        } else {
            info.fType &= ~MFT_RADIOCHECK;
            info.fState &= ~MFS_CHECKED;
        }
        popup->SetMenuItemInfo(i, &info, TRUE);
    }
}

// ---- saving bindings over a rebuild ------------------------------------------------------------

void CTreePage::SaveBindings() {
    for (std::size_t w = 0; w < kTreeWindows; ++w) {
        HTREEITEM item = windows_[w];
        // The item handles die in ClearTree, so the keys are read now. A window without a channel
        // overwrites what an earlier save left with -1.
        savedKeys_[w] = item != nullptr ? ItemData(item) : -1;
        savedRecorded_[w] = item != nullptr && IsMarked(item) ? ItemData(item) : -1;
    }
    windows_.fill(nullptr);
    // The marks are counted again from the items that get them back.
    recordingCount_ = 0;
}

void CTreePage::RestoreBinding(HTREEITEM item, std::int32_t key) {
    for (std::size_t w = 0; w < kTreeWindows; ++w) {
        // Negative keys are refused because -1 marks an empty slot. With savedKeys_ = {5, 8}, key
        // 8 skips window 0 and takes window 1; if savedRecorded_[1] is also 8, the item gets its
        // mark back and the count grows by one.
        if (savedKeys_[w] != key || key < 0) {
            continue;
        }
        windows_[w] = item;
        SetImage(item, images_.shown);
        if (savedRecorded_[w] == key) {
            SetMark(item, true);
            SetImage(item, images_.recorded);
            ++recordingCount_;
        }
        // A used slot is cleared, so a second item with the same key takes the next window saved
        // for that key, or none.
        savedKeys_[w] = -1;
        savedRecorded_[w] = -1;
        return;
    }
}

// ---- drag and drop ---------------------------------------------------------------------------

void CTreePage::OnTreeBeginDrag(NMHDR* header, LRESULT* result) {
    *result = 0;
    SendMain(WM_MAIN_SHOW_PTZ_TAB, 0, 0);
    const auto* view = reinterpret_cast<const NMTREEVIEW*>(header);
    UINT flags = 0;
    HTREEITEM item = tree_.HitTest(CPoint(view->ptDrag), &flags);
    if (item == nullptr) {
        return;
    }
    tree_.SelectItem(item);
    const int image = ItemImage(item);
    if (!CanDrag(image) || imageList_ == nullptr) {
        return;
    }
    CWnd* main = AfxGetMainWnd();
    CPoint point(view->ptDrag);
    // DragEnter gets the main window, so the start point goes from tree coordinates through screen
    // coordinates into that window's.
    tree_.ClientToScreen(&point);
    if (main != nullptr) {
        main->ScreenToClient(&point);
    }
    imageList_->BeginDrag(image, CPoint(16, 16));
    CImageList::DragEnter(main, point);
    dragging_ = 1;
    // With the mouse captured, the moves and the button release reach this page even over the
    // video area; without it the drop would never arrive here.
    SetCapture();
}

void CTreePage::OnMouseMove(UINT flags, CPoint point) {
    if (dragging_ != 0) {
        CPoint screen = point;
        ClientToScreen(&screen);
        CPoint inMain = screen;
        if (CWnd* main = AfxGetMainWnd()) {
            main->ScreenToClient(&inMain);
        }
        // The drag image is hidden while it moves and then shown again, so that it is not drawn
        // over its own old position.
        CImageList::DragShowNolock(FALSE);
        CImageList::DragMove(inMain);
        CImageList::DragShowNolock(TRUE);
        CRect client;
        GetClientRect(&client);
        const bool over = !client.PtInRect(point) && videoArea_.PtInRect(screen);
        ::SetCursor(::LoadCursor(nullptr, over ? IDC_ARROW : IDC_NO));
    }
    CDialog::OnMouseMove(flags, point);
}

void CTreePage::OnLButtonUp(UINT flags, CPoint point) {
    if (dragging_ != 0) {
        // The drag is ended completely, flag, image and capture, before Drop runs. A Drop that
        // shows a dialog would otherwise leave mouse messages being handled as part of the drag.
        dragging_ = 0;
        CImageList::DragLeave(AfxGetMainWnd());
        CImageList::EndDrag();
        ::ReleaseCapture();
        CPoint screen = point;
        ClientToScreen(&screen);
        _display_port port{};
        // The coordinates are narrowed to 16 unsigned bits below. A point left of or above the
        // primary monitor is negative, and -1 would become 65535, so such points are turned away
        // here.
        if (videoArea_.PtInRect(screen) && screen.x >= 0 && screen.y >= 0) {
            const std::int32_t window = LAYOUT_GetHitPort(
                static_cast<std::uint16_t>(screen.x), static_cast<std::uint16_t>(screen.y), &port);
            if (window >= 0 && window < kTreeWindows) {
                // The target window is selected and highlighted before Drop, so the page's own
                // drop code runs with the selection already in place.
                GetSelectedWindow().SetIndex(window);
                DISPLAY_HighLightWindow(window);
                Drop(window);
            }
        }
    }
    CDialog::OnLButtonUp(flags, point);
}

// ---- the switch check ------------------------------------------------------------------------

bool CTreePage::CanActivateWith(int question, bool resetGroupPreview) {
    // The question is asked only if this page is hidden, full screen is off, the cursor is in the
    // region below and some port has a stream. In the other cases the switch is allowed silently.
    if (IsWindowVisible() || fullScreen_ != 0) {
        return true;
    }
    CPoint cursor;
    if (!::GetCursorPos(&cursor)) {
        return true;
    }
    CWnd* main = AfxGetMainWnd();
    CRect mainRect;
    if (main != nullptr) {
        main->GetWindowRect(&mainRect);
    }
    CRect page;
    GetWindowRect(&page);
    // The region from the main window's left edge to the page's right edge, below the tabs.
    const CPoint origin = mainRect.TopLeft();
    // Everything is measured from the main window's corner. With that corner at (100, 50), a page
    // right edge of 350 and a bottom of 800, the limits are x 0 to 250 and y 69 to 750; a cursor
    // at (200, 150) becomes (100, 100) and lies inside.
    const CPoint at(cursor.x - origin.x, cursor.y - origin.y);
    if (at.x < 0 || at.x > page.right - origin.x || at.y < 69 || at.y > page.bottom - origin.y) {
        return true;
    }
    std::array<_display_port, 132> ports{};
    const std::int32_t count = std::min(LAYOUT_GetLayoutInfo(ports.data(), kTreeWindows),
                                        static_cast<std::int32_t>(kTreeWindows));
    bool anyShown = false;
    for (std::int32_t p = 0; p < count; ++p) {
        anyShown = anyShown || ports[static_cast<std::size_t>(p)].stream != 0;
    }
    if (!anyShown) {
        return true;
    }
    CMessageBoxDlg box(Text(714).c_str(), Text(question).c_str(), nullptr);
    if (box.DoModal() != IDOK) {
        return false;
    }
    if (resetGroupPreview) {
        PostMain(WM_MAIN_RESET_GROUP_PREVIEW, 0, 0);
    }
    // A close of one window is posted as its index plus one, so 0 here names no single window. The
    // message is queued, and nothing has been closed when this returns.
    PostMain(WM_MAIN_WINDOWS_CLOSED, 0, 0);
    return true;
}

bool CTreePage::AskBeforeEmptying(const std::vector<std::int32_t>& windows, CWnd* parent) {
    for (std::int32_t w : windows) {
        if (IsWindowRecording(w)) {
            CMessageBoxDlg box(Text(714).c_str(), Text(942).c_str(), parent);
            // The first recorded window decides, so several recordings still lead to one question.
            // An empty list asks nothing and returns true.
            return box.DoModal() == IDOK;
        }
    }
    return true;
}

void CTreePage::RefreshTree() {
    // The order matters: saving reads keys and marks from live items, clearing destroys those
    // items, and filling lets new channel items claim what was saved.
    SaveBindings();
    ClearTree();
    FillTree();
    if (HTREEITEM root = tree_.GetRootItem()) {
        tree_.EnsureVisible(root);
    }
}

// ---- opening and closing ---------------------------------------------------------------------

void CTreePage::CloseWindowStream(std::int32_t window, bool postClosed) {
    // The index is used unchecked, so the caller must pass a valid one; EmptyWindow gets here
    // after WindowItem has returned an item.
    HTREEITEM& entry = windows_[static_cast<std::size_t>(window)];
    if (entry == nullptr) {
        return;
    }
    CloseLive(ItemData(entry));
    SetImage(entry, images_.closed);
    entry = nullptr;
    if (postClosed) {
        // The index is sent plus one, so window 0 travels as 1 and stays distinct from the 0 that
        // stands for no single window.
        PostMain(WM_MAIN_WINDOWS_CLOSED, static_cast<WPARAM>(window + 1), 0);
    }
}

bool CTreePage::EmptyWindow(std::int32_t window, bool postClosed) {
    HTREEITEM channel = WindowItem(window);
    if (channel == nullptr) {
        return true;
    }
    if (IsMarked(channel)) {
        ChannelRecord record{};
        registry_->GetChannelRecord(ItemData(channel), record);
        const LiveRecordItem item = RecordItem(record.deviceId, record.channelNumber,
                                               ItemData(channel), nullptr, std::string(), 0);
        // The recording is stopped before the stream is closed. A nonzero reply, including the -1
        // that SendLive gives without an answer, leaves the stream, the mark and the binding
        // untouched.
        if (SendLive(BUS_RECORD_STOP, &item, sizeof(item)) != 0) {
            CWarringDlg warning(Text(719).c_str(), Text(869).c_str(), FALSE, nullptr);
            warning.DoModal();
            return false;
        }
        // This clears the mark, lowers the count and sets the shown image; CloseWindowStream then
        // replaces that image with the closed one.
        SetChannelRecordState(ItemData(channel), 0);
    }
    CloseWindowStream(window, postClosed);
    return true;
}

bool CTreePage::CloseIfShown(HTREEITEM channel) {
    const std::int32_t shownIn = WindowOf(channel);
    if (shownIn < 0) {
        return false;
    }
    // Here the window is found from the item and not the other way round. The recording mark and
    // recordingCount_ are not changed by this path.
    CloseLive(ItemData(channel));
    PostMain(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
    PostMain(WM_MAIN_WINDOWS_CLOSED, static_cast<WPARAM>(shownIn + 1), 0);
    windows_[static_cast<std::size_t>(shownIn)] = nullptr;
    SetImage(channel, images_.closed);
    return true;
}

bool CTreePage::ConfirmEmptyingRecorded(std::int32_t window) {
    if (!IsWindowRecording(window)) {
        return true;
    }
    CMessageBoxDlg box(Text(714).c_str(), Text(942).c_str(), this);
    return box.DoModal() == IDOK;
}

// ---- menus -----------------------------------------------------------------------------------

void CTreePage::SetMenuText(CMenu* popup, UINT id, int text) {
    // ModifyMenu replaces the whole entry, and without a gray flag the entry comes back enabled
    // and unchecked. Texts must therefore be set before EnableMenuCommand; the radio check is put
    // back when the popup opens.
    popup->ModifyMenu(id, MF_BYCOMMAND | MF_STRING, id, Text(text).c_str());
}

void CTreePage::EnableMenuCommand(CMenu* popup, UINT id, bool on) {
    popup->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : (MF_GRAYED | MF_DISABLED)));
}

void CTreePage::ShowChannelMenu(CMenu& menu, int image) {
    using namespace tree_menu;
    CMenu* popup = menu.GetSubMenu(kChannelPopup);
    if (popup == nullptr) {
        return;
    }
    SetMenuText(popup, ID_STREAM_MAIN, 299);
    SetMenuText(popup, ID_STREAM_SUB, 300);
    // The state is derived from the image: the closed one gives (false, false), the shown one
    // (true, false) and the recorded one (true, true).
    const ChannelMenuLook look = ChannelMenuFor(image != images_.closed, image == images_.recorded);
    SetMenuText(popup, ID_CHANNEL_OPEN, look.openText);
    SetMenuText(popup, ID_RECORD_TOGGLE, look.recordText);
    EnableMenuCommand(popup, ID_CHANNEL_OPEN, look.openEnabled);
    for (UINT id : {ID_RECORD_TOGGLE, ID_STREAM_MAIN, ID_STREAM_SUB}) {
        EnableMenuCommand(popup, id, look.streamsAndRecordEnabled);
    }
    ShowPopup(*popup);
}

// ---- streams ---------------------------------------------------------------------------------

void CTreePage::SwitchStream(std::int32_t kind) {
    const std::int32_t position =
        kind == 0 ? tree_menu::kMainStreamPosition : tree_menu::kSubStreamPosition;
    // HasRight comes last because it can show a refusal, which would be pointless when the stream
    // is already the chosen one.
    if (streamRadio_ == position || !HasRight(USER_RIGHT_LIVE, 885)) {
        return;
    }
    HTREEITEM channel = tree_.GetSelectedItem();
    // An item without a parent is a top-level node and not a channel.
    if (channel == nullptr || tree_.GetParentItem(channel) == nullptr) {
        return;
    }
    const std::int32_t window = WindowOf(channel);
    if (window < 0) {
        return;  // a channel in no window has no stream to switch (its menu grays the items)
    }
    const std::int32_t reply = ReopenStream(channel, window, kind);
    if (reply == LIVE_OPEN_OK) {
        streamRadio_ = position;
        LogRow(LOG_OP_LIVE, ChannelLogRow(channel, kind == 0 ? 299 : 300));
    } else {
        ShowOpenFailure(reply);
    }
    // Sent and not posted, so that a SetAudioWindow call made while the main window handles it
    // takes effect before audioWindow_ is compared below.
    SendMain(WM_MAIN_GET_AUDIO_WINDOW, 0, 0);
    ChannelRecord record{};
    if (audioWindow_ == window && registry_->GetChannelRecord(ItemData(channel), record)) {
        PostLiveAudio(record.deviceId, record.channelNumber);
    }
}

void CTreePage::OnStreamMain() {
    SwitchStream(0);
}

void CTreePage::OnStreamSub() {
    SwitchStream(1);
}

bool CTreePage::EmptyWindowsWhere(const std::function<bool(HTREEITEM)>& picks, bool postClosed) {
    std::vector<std::int32_t> shown;
    for (std::int32_t w = 0; w < kTreeWindows; ++w) {
        // The predicate is also called with null for empty windows and must cope with that.
        if (picks(WindowItem(w))) {
            shown.push_back(w);
        }
    }
    if (!AskBeforeEmptying(shown, this)) {
        return false;
    }
    for (std::int32_t w : shown) {
        // Windows emptied before a refusal stay empty; nothing is reopened when a later one keeps
        // its channel.
        if (!EmptyWindow(w, postClosed)) {
            return false;
        }
    }
    return true;
}

bool CTreePage::SwitchStreamsUnder(HTREEITEM node, std::int32_t kind) {
    SendMain(WM_MAIN_GET_AUDIO_WINDOW, 0, 0);
    bool switched = false;
    for (std::int32_t w = 0; w < kTreeWindows; ++w) {
        HTREEITEM channel = WindowItem(w);
        // Only direct children of the node count, as the channel's immediate parent is compared.
        if (channel == nullptr || node == nullptr || tree_.GetParentItem(channel) != node) {
            continue;
        }
        const std::int32_t key = ItemData(channel);
        if (QueryStreamKind(key) != kind) {
            // The call stands left of the || on purpose: with switched first, one success would
            // short-circuit and the remaining windows would never be reopened.
            switched = ReopenStream(channel, w, kind) == LIVE_OPEN_OK || switched;
        }
        ChannelRecord record{};
        if (w == audioWindow_ && registry_->GetChannelRecord(key, record)) {
            PostLiveAudio(record.deviceId, record.channelNumber);
        }
    }
    return switched;
}

void CTreePage::ShowOpenFailure(std::int32_t reply) const {
    if (reply == LIVE_OPEN_REFUSED) {
        AfxMessageBox(Text(761).c_str());
    } else if (reply == LIVE_OPEN_UNKNOWN_KEY) {
        AfxMessageBox(Text(762).c_str());
    }
}

std::int32_t CTreePage::ReopenStream(HTREEITEM channel, std::int32_t window, std::int32_t kind) {
    const std::int32_t key = ItemData(channel);
    CloseLive(key);
    std::int32_t reply = OpenLive(key, kind, window);
    // Without a window there is no table entry to correct and no index to report, so the reply
    // goes back as it is.
    if (reply == LIVE_OPEN_OK || window < 0) {
        return reply;
    }
    // The old stream is closed already: bring it back, or show the window as closed.
    if (OpenLive(key, kind == 0 ? 1 : 0, window) == LIVE_OPEN_OK) {
        return reply;
    }
    // The entry is emptied only if it still holds this channel, so another channel's binding in
    // that window is not lost.
    if (windows_[static_cast<std::size_t>(window)] == channel) {
        windows_[static_cast<std::size_t>(window)] = nullptr;
    }
    SetImage(channel, images_.closed);
    PostMain(WM_MAIN_WINDOWS_CLOSED, static_cast<WPARAM>(window + 1), 0);
    PostMain(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
    return reply;
}

// ---- requests and messages -------------------------------------------------------------------

std::int32_t CTreePage::SendLive(std::int32_t type, const void* data, std::size_t length,
                                 std::vector<std::uint8_t>* reply) {
    CMessageBus& bus = bus_ != nullptr ? *bus_ : GetMessageBus();
    BusMessage answer;
    // -1 remains the result when the request fails or the answer has fewer than four bytes.
    std::int32_t result = -1;
    if (bus.SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, type, data,
                        static_cast<std::int32_t>(length), answer)) {
        const std::int32_t size = answer.DataLength();
        if (size >= static_cast<std::int32_t>(sizeof(result)) && answer.Data() != nullptr) {
            std::memcpy(&result, answer.Data(), sizeof(result));
        }
        // The caller's buffer receives the whole answer, including the four bytes already read as
        // the result. Without data it is left unchanged.
        if (reply != nullptr && size > 0 && answer.Data() != nullptr) {
            reply->assign(answer.Data(), answer.Data() + size);
        }
    }
    // Freed on both paths, and after the copies above, since those read from the message's own
    // buffer.
    bus.FreeMessage(answer);
    return result;
}

std::int32_t CTreePage::OpenLive(std::int32_t key, std::int32_t streamKind, std::int32_t window) {
    // The window is narrowed to 16 bits, so -1 is sent as 65535.
    LiveOpenRequest request{key, streamKind, static_cast<std::uint16_t>(window), {}};
    return SendLive(BUS_LIVE_OPEN, &request, sizeof(request));
}

void CTreePage::CloseLive(std::int32_t key) {
    LiveOpenRequest request{key, 0, 0, {}};
    // The reply is dropped, so callers update the table and image whether or not the close
    // succeeded.
    SendLive(BUS_LIVE_CLOSE, &request, sizeof(request));
}

std::int32_t CTreePage::QueryStreamKind(std::int32_t key) {
    const std::int32_t request[2] = {key, 0};
    std::vector<std::uint8_t> reply;
    SendLive(BUS_LIVE_QUERY, request, sizeof(request), &reply);
    // A reply shorter than the structure leaves these preset values, so no partly filled answer is
    // read.
    LiveQueryReply answer{255, 0};
    if (reply.size() >= sizeof(answer)) {
        std::memcpy(&answer, reply.data(), sizeof(answer));
    }
    return answer.streamKind;
}

void CTreePage::PostLiveAudio(std::int32_t deviceId, std::int32_t channel) {
    AudioControl control{1, deviceId, channel, 0, 0};
    CMessageBus& bus = bus_ != nullptr ? *bus_ : GetMessageBus();
    bus.PostMessageRecord(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_LIVE_AUDIO, &control,
                          sizeof(control));
}

LiveRecordItem CTreePage::RecordItem(std::int32_t deviceId, std::int32_t channel, std::int32_t key,
                                     const char* deviceName, const std::string& folder,
                                     std::int32_t packMinutes) {
    LiveRecordItem item{};
    CopyTextField(item.recordFolder, sizeof(item.recordFolder), folder);
    // Negative minutes are raised to 0 before the unsigned cast, where they would turn into a huge
    // number: 10 gives 600 seconds and -1 gives 0.
    item.packSeconds = static_cast<std::uint32_t>(std::max(0, packMinutes)) * 60u;
    item.deviceId = deviceId;
    item.channel = channel;
    item.channelKey = key;
    if (deviceName != nullptr) {
        // The length is bounded because a name that fills its whole field may have no terminating
        // zero.
        CopyTextField(item.deviceName, sizeof(item.deviceName),
                      std::string(deviceName, strnlen(deviceName, kRegistryTextBytes)));
    }
    return item;
}

void CTreePage::PostMain(UINT message, WPARAM wParam, LPARAM lParam) {
    // Without a main window the message is dropped, and the caller is not told.
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(message, wParam, lParam);
    }
}

LRESULT CTreePage::SendMain(UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->SendMessage(message, wParam, lParam) : 0;
}

void CTreePage::LogRow(std::int32_t minorType, const std::string& text) {
    WriteOperationLog({LOG_MAJOR_OPERATION, minorType, text});
}

std::string CTreePage::ChannelRow(int kind, const std::string& parent, int channelKind,
                                  const std::string& channel, int action) {
    return Text(kind) + "[" + parent + "] " + Text(channelKind) + "[" + channel +
           "]: " + Text(action);
}

std::string CTreePage::ChannelLogRow(HTREEITEM channel, int action) const {
    return ChannelRow(905, std::string(tree_.GetItemText(tree_.GetParentItem(channel))), 582,
                      std::string(tree_.GetItemText(channel)), action);
}

std::string CTreePage::ItemRow(int kind, const std::string& item, int action) {
    return Text(kind) + "[" + item + "]: " + Text(action);
}

bool CTreePage::HasRight(std::int32_t right, int refusalText) {
    IMainWindowServices* services = GetMainWindowServices();
    // Missing services count as a refusal. The text is shown here because CheckUserRight, which is
    // otherwise handed it, cannot be called.
    if (services == nullptr) {
        AfxMessageBox(Text(refusalText).c_str());
        return false;
    }
    return services->CheckUserRight(right, refusalText);
}
