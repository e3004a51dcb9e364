/*
 * Runs the wall page: a tree of decoders, the canvas their outputs are dropped on, the pages that
 * supply channels and the PTZ panel. A successful login becomes a root item whose data is the
 * session handle; its children are the outputs, whose data is a canvas window index or the
 * unplaced mark. Dragging an output creates or reshows its window, and dropping a channel switches
 * the window under the point. An output's check mark says that its window is shown, and the canvas
 * reports closings so the mark can be cleared. Sessions replaced, deleted or left at the page's
 * end are logged out on other threads.
 */
#include "tvwall/TvWallConfig.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/MessageBoxDlg.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/LangTable.h"
#include "corvane/CallCancel.h"
#include "net/LocalAdapters.h"
#include "tvwall/DecoderRemoteConfig.h"
#include "tvwall/DecoderSetting.h"
#include "tvwall/TvWallMessages.h"
#include "winui/ImageList.h"
#include "winui/Menu.h"
#include "winui/MessageBox.h"

namespace {

// How long the page's end waits for its decoders' logouts.
constexpr int kLogoutWaitMs = 1500;

// Logs the decoders out side by side; those still waiting after `waitMs` are cancelled.
void LogOutDecoders(const std::vector<long>& handles, int waitMs) {
    if (handles.empty()) {
        return;
    }
    // Shared by all the logout threads, so a single Cancel reaches every call that is still
    // waiting.
    auto cancel = std::make_shared<corvane::CallCancel>();
    std::vector<std::thread> logouts;
    std::atomic<std::size_t> ended{0};
    std::mutex endLock;
    std::condition_variable endChanged;
    for (long handle : handles) {
        // The lock, counter and condition are captured by reference, which holds only because
        // every thread is joined before this function returns. The handle is copied, since the
        // loop variable changes.
        logouts.emplace_back([&, handle] {
            corvane::CallCancelBinding binding(cancel);
            CORVANE::CORVANE_Logout_Decoder(handle);
            {
                // Counting under the lock closes the gap between the waiter's test and its sleep,
                // in which a notification would otherwise be lost.
                std::lock_guard guard(endLock);
                ++ended;
            }
            endChanged.notify_all();
        });
    }
    {
        std::unique_lock guard(endLock);
        // Returns as soon as the last logout ends. If two of three decoders answer in 100 ms and
        // the third hangs, the full wait passes; if all have ended before the wait starts, there
        // is none.
        endChanged.wait_for(guard, std::chrono::milliseconds(waitMs),
                            [&] { return ended.load() == handles.size(); });
    }
    // Must come before the joins, which would otherwise last as long as the slowest decoder. When
    // all logouts have ended there is no call left for it to stop.
    cancel->Cancel();
    for (std::thread& logout : logouts) {
        logout.join();
    }
}

constexpr int kWarningCaption = 719;
constexpr int kLoginFailed = 858;
constexpr int kDeleteQuestion = 857;
constexpr int kDecoderImage = 0;
constexpr int kOutputImage = 1;
// Item data of an output without a window. Window indices start at 0, so the two cannot be
// confused.
constexpr DWORD_PTR kUnplaced = static_cast<DWORD_PTR>(-1);

// Text(index) as a CString, the form the window calls and Format take.
CString LangText(int index) {
    return CString(Text(index));
}

}  // namespace

BEGIN_MESSAGE_MAP(CTvWallConfig, CDialog)
ON_BN_CLICKED(CTvWallConfig::kAddId, &CTvWallConfig::OnAddDecoder)
ON_BN_CLICKED(CTvWallConfig::kModifyId, &CTvWallConfig::OnModifyDecoder)
ON_BN_CLICKED(CTvWallConfig::kDeleteId, &CTvWallConfig::OnDeleteDecoder)
ON_COMMAND(CTvWallConfig::kAddCommand, &CTvWallConfig::OnAddDecoder)
ON_COMMAND(CTvWallConfig::kModifyCommand, &CTvWallConfig::OnModifyDecoder)
ON_COMMAND(CTvWallConfig::kDeleteCommand, &CTvWallConfig::OnDeleteDecoder)
ON_COMMAND(CTvWallConfig::kRemoteCommand, &CTvWallConfig::OnRemoteConfig)
ON_NOTIFY(NM_RCLICK, CTvWallConfig::kTreeId, &CTvWallConfig::OnDecoderTreeRClick)
ON_NOTIFY(TVN_BEGINDRAG, CTvWallConfig::kTreeId, &CTvWallConfig::OnBeginDragOutput)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_TVWALL_CLOSED, &CTvWallConfig::OnWallWindowClosed)
ON_MESSAGE(WM_TVWALL_DROP, &CTvWallConfig::OnChannelDropped)
ON_WM_CTLCOLOR()
ON_WM_DESTROY()
ON_WM_PAINT()
END_MESSAGE_MAP()

CTvWallConfig::CTvWallConfig(CWnd* parent)
    : CDialog(IDD, parent), lateLogouts_(std::make_shared<corvane::CallCancel>()) {}

CTvWallConfig::~CTvWallConfig() = default;

BOOL CTvWallConfig::OnInitDialog() {
    // The base call comes first; the controls subclassed below are looked up as children of the
    // finished dialog.
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kBrushColour);
    tree_.SubclassDlgItem(kTreeId, this);
    struct ButtonSpec {
        CButtonST* button;
        int id;
        UINT hot;
        UINT normal;
        int tooltip;  // 0: none
    };
    const ButtonSpec buttons[] = {
        {&addButton_, kAddId, 201, 200, 863},       {&modifyButton_, kModifyId, 203, 202, 864},
        {&deleteButton_, kDeleteId, 205, 204, 865}, {&playButton_, 1595, 531, 530, 0},
        {&stopButton_, 1596, 533, 532, 0},
    };
    for (const auto& spec : buttons) {
        spec.button->SubclassDlgItem(spec.id, this);
        spec.button->SetBitmaps(spec.hot, 0, spec.normal, 0);
        spec.button->DrawTransparent();
        if (spec.tooltip != 0) {
            spec.button->SetTooltipText(LangText(spec.tooltip));
        }
    }
    images_.Create(16, 16, ILC_COLOR24, 2, 1);
    images_.Add(::LoadIcon(nullptr, MAKEINTRESOURCE(513)));
    images_.Add(::LoadIcon(nullptr, MAKEINTRESOURCE(514)));
    tree_.SetImageList(&images_, TVSIL_NORMAL);
    tree_.SetBkColor(RGB(0xCD, 0xCD, 0xCD));
    canvas_.Create(CTvWallChildConfig::IDD, this);
    CRect area;
    if (CWnd* place = GetDlgItem(kCanvasAreaId)) {
        place->GetWindowRect(&area);
        ScreenToClient(&area);
    }
    // The canvas measured its scrollable extent while it was being created, so this move sets only
    // the visible part. If the placeholder control is missing, the rectangle is empty and the
    // canvas gets no area.
    canvas_.MoveWindow(&area);
    canvas_.ShowWindow(SW_SHOW);
    sheet_.SubclassDlgItem(kSheetId, this);
    sheet_.AddPage("device", &channelPage_, CPageChannel::IDD);
    sheet_.AddPage("group", &groupPage_, CPageGroup::IDD);
    sheet_.Show();
    // The PTZ panel: 5 pixels right of the area under the canvas, 25 above its top.
    ptz_.Create(CTvWallPtz::IDD, this);
    if (CWnd* below = GetDlgItem(kBelowCanvasId)) {
        CRect rect;
        below->GetWindowRect(&rect);
        ScreenToClient(&rect);
        ptz_.SetWindowPos(nullptr, rect.right + 5, rect.top - 25, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    ptz_.ShowWindow(SW_SHOW);
    // Measured at drag time: the main window may have moved since the page was made.
    auto dropRect = [this] { return CanvasScreenRect(); };
    // Both source pages are members of this page, so the captured pointer stays valid for as long
    // as they can call it.
    channelPage_.SetDropRectSource(dropRect);
    groupPage_.SetDropRectSource(dropRect);
    dragging_ = false;
    return TRUE;
}

// The arguments are changes in size, not sizes: every control moves from where it is now, so
// calling twice with the same values shifts everything twice. Negative values shrink the page.
void CTvWallConfig::LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight) {
    auto shift = [this](int id, int dx, int dy, int grow, int growHeight) {
        CWnd* control = GetDlgItem(id);
        if (!control) {
            return;
        }
        CRect rect;
        control->GetWindowRect(&rect);
        ScreenToClient(&rect);
        rect.OffsetRect(dx, dy);
        rect.right += grow;
        rect.bottom += growHeight;
        control->MoveWindow(&rect);
    };
    shift(1535, 0, extraHeight / 2, 0, 0);
    // The tree takes half of the extra height as movement and half as growth, and the source pages
    // grow by the other half above it. Integer division drops a pixel on odd values: with 101 the
    // tree's bottom edge moves 50 + 50 = 100 while the buttons below move 101.
    shift(kTreeId, 0, extraHeight / 2, 0, extraHeight / 2);
    for (int id : {kAddId, kModifyId, kDeleteId, 1595, 1596}) {
        shift(id, 0, extraHeight, 0, 0);
    }
    shift(kCanvasAreaId, 0, 0, extraWidth, extraHeight);
    shift(kBelowCanvasId, 0, extraHeight, extraWidth, 0);
    for (CSourcePage* source :
         {static_cast<CSourcePage*>(&channelPage_), static_cast<CSourcePage*>(&groupPage_)}) {
        // Pages, panel and canvas are skipped while they have no window, so a layout may run
        // before they are created.
        if (source->m_hWnd) {
            source->Grow(extraHeight / 2);
        }
    }
    if (ptz_.m_hWnd) {
        CRect rect;
        ptz_.GetWindowRect(&rect);
        ScreenToClient(&rect);
        rect.OffsetRect(extraWidth, extraHeight);
        ptz_.MoveWindow(&rect);
    }
    if (canvas_.m_hWnd) {
        CRect rect;
        canvas_.GetWindowRect(&rect);
        ScreenToClient(&rect);
        rect.right += extraWidth;
        rect.bottom += extraHeight;
        canvas_.MoveWindow(&rect);
        // The bars are made at the first layout rather than at creation, because they are placed
        // by the canvas rectangle set just above. Later calls find them present and return.
        canvas_.CreateScrollBars();
    }
}

void CTvWallConfig::OnCancel() {
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

// Gives six zero bytes when the adapters cannot be listed or none has a local MAC.
std::array<std::uint8_t, 6> CTvWallConfig::GetLocalMac() {
    std::array<std::uint8_t, 6> mac{};
    // The last adapter with a local MAC wins, as the last adapter to answer a status query.
    if (const auto adapters = net::ListAdapters()) {
        for (const auto& adapter : *adapters) {
            if (net::HasLocalMac(adapter)) {
                mac = adapter.mac;
            }
        }
    }
    return mac;
}

// Returns -1 when the form was cancelled, 0 when the login failed and the session handle, 1 or
// more, on success. The record is filled with the decoder's answer only in the last case, while
// the name is set as soon as the form is confirmed.
long CTvWallConfig::LoginWithForm(CString* name, CORVANE::_net_login* login) {
    CDecoderSetting form;
    if (form.DoModal() != IDOK) {
        return -1;
    }
    CString address, port, user, password;
    form.GetSettings(*name, address, port, user, password);
    *login = {};
    const auto mac = GetLocalMac();
    // The local MAC goes into the record before the call, since the record carries data both ways.
    std::memcpy(login->localMac, mac.data(), mac.size());
    // The login runs on a thread of its own; the window stays usable meanwhile.
    struct Login {
        std::string user, password, address;
        int port = 0;
        CORVANE::_net_login record{};
    };
    // Shared with the worker, which can still be running after the operator has given up and this
    // function has returned. For that reason it holds its own copies of the strings and the record
    // instead of pointing at locals.
    auto request = std::make_shared<Login>();
    request->user = user.GetString();
    request->password = password.GetString();
    request->address = address.GetString();
    // Text that is not a number gives port 0.
    request->port = std::atoi(port.GetString());
    request->record = *login;
    long handle = 0;
    if (!AwaitDeviceCall<long>(
            [request] {
                return CORVANE::CORVANE_Login_Decoder(
                    request->user.c_str(), request->password.c_str(), request->address.c_str(),
                    request->port, &request->record);
            },
            &handle,
            // A session that came after the operator gave up is nobody's.
            [](const long& late) {
                if (late >= 1) {
                    CORVANE::CORVANE_Logout_Decoder(late);
                }
            })) {
        // An abandoned wait counts as a failed login.
        handle = 0;
    }
    if (handle >= 1) {
        *login = request->record;
    }
    // Other values below 1 become 0, because callers read a negative result as a cancelled form
    // and would show no message.
    return handle < 1 ? 0 : handle;
}

// Records which known channel each output was showing at login, so that a window opened later can
// carry its name. The record's output states and the tree's children are paired by position, so
// the children must already exist; the shorter of the two ends the loop. Sources that match no
// known device are left without a name.
void CTvWallConfig::NameSources(HTREEITEM decoder, const CORVANE::_net_login& login) {
    auto& manager = GetDeviceManager();
    HTREEITEM output = tree_.GetChildItem(decoder);
    for (const auto& state : login.outputs) {
        if (!output) {
            break;
        }
        if (state.showing == 1) {
            const std::uint32_t ip = state.sourceAddress;
            CString host;
            // The lowest byte is the first part of the dotted form: a low byte of 0xC0 prints as a
            // leading 192.
            host.Format("%d.%d.%d.%d", ip & 0xFF, (ip >> 8) & 0xFF, (ip >> 16) & 0xFF, ip >> 24);
            const std::int32_t device = manager.FindDeviceByAddress(host, state.sourcePort);
            DeviceRecord record{};
            if (device != 0 && manager.GetDeviceRecord(device, record)) {
                // At least one element, so there is a buffer to pass even when the device reports
                // no channels.
                std::vector<ChannelRecord> channels(record.channelCount > 0 ? record.channelCount
                                                                            : 1);
                const int count = manager.GetDeviceChannels(device, channels.data(),
                                                            static_cast<int>(channels.size()));
                const std::uint32_t wanted = state.sourceChannel;
                // The decoder counts channels from 1 and the channel records from 0, so a source
                // channel of 3 matches channelNumber 2. A value of 0 or above the device's channel
                // count never enters the loop.
                for (int i = 0; wanted >= 1 && wanted <= record.channelCount && i < count; ++i) {
                    if (channels[static_cast<std::size_t>(i)].channelNumber ==
                        static_cast<std::int32_t>(wanted - 1)) {
                        const auto& channel = channels[static_cast<std::size_t>(i)];
                        // The length is bounded by the field, as a name that fills it may have no
                        // terminator.
                        sourceNames_[output] = CString(
                            std::string(channel.name, strnlen(channel.name, sizeof(channel.name)))
                                .c_str());
                    }
                }
            }
        }
        // Advances for idle outputs as well, otherwise the names after them would land on the
        // wrong entries.
        output = tree_.GetNextSiblingItem(output);
    }
}

// Nothing is added to the tree until the login has succeeded, so every root item holds a real
// session handle.
void CTvWallConfig::OnAddDecoder() {
    CString name;
    CORVANE::_net_login login{};
    const long handle = LoginWithForm(&name, &login);
    if (handle < 0) {
        return;  // the form was cancelled
    }
    if (handle == 0) {
        CMessageBoxDlg box(LangText(kWarningCaption), LangText(kLoginFailed), this);
        box.DoModal();
        return;
    }
    HTREEITEM decoder = tree_.InsertItem(name, kDecoderImage, kDecoderImage);
    tree_.SetItemData(decoder, static_cast<DWORD_PTR>(handle));
    for (int output = 1; output <= 4; ++output) {
        CString text;
        text.Format("channel %d", output);
        HTREEITEM item = tree_.InsertItem(text, kOutputImage, kOutputImage, decoder);
        // Set at once, because item data of 0 would be taken for window 0.
        tree_.SetItemData(item, kUnplaced);
    }
    // Needs the four children made above, as it walks them.
    NameSources(decoder, login);
    tree_.Expand(decoder, TVE_EXPAND);
}

// Decoders are the root items, so a selected output gives null just as an empty selection does,
// and the commands then do nothing.
HTREEITEM CTvWallConfig::SelectedDecoder() const {
    HTREEITEM selected = tree_.GetSelectedItem();
    return selected && tree_.GetParentItem(selected) == nullptr ? selected : nullptr;
}

// Logs in with the new settings before touching the entry. A cancelled form leaves everything as
// it was, whereas a failed login removes the entry with its windows and ends the old session.
void CTvWallConfig::OnModifyDecoder() {
    HTREEITEM decoder = SelectedDecoder();
    if (!decoder) {
        return;
    }
    CString name;
    CORVANE::_net_login login{};
    const long handle = LoginWithForm(&name, &login);
    if (handle < 0) {
        return;
    }
    if (handle == 0) {
        AfxMessageBox("配置修改有误连接失败");
        RemoveDecoderEntry(decoder);
        return;
    }
    // The new session replaces the old one, in the tree and in the decoder's windows.
    LogOutLater(static_cast<long>(tree_.GetItemData(decoder)));
    // The logout just started has already taken the old handle from the item data, so it can be
    // overwritten now and not earlier.
    tree_.SetItemData(decoder, static_cast<DWORD_PTR>(handle));
    tree_.SetItemText(decoder, name);
    // Counts every child, placed or not, because the index means the output's position on the
    // decoder. If only the third output has a window, that window gets index 2.
    int outputIndex = 0;
    for (HTREEITEM output = tree_.GetChildItem(decoder); output;
         output = tree_.GetNextSiblingItem(output), ++outputIndex) {
        const DWORD_PTR window = tree_.GetItemData(output);
        if (window != kUnplaced) {
            if (CTvWallDlg* wall = canvas_.Window(static_cast<int>(window))) {
                wall->SetOutput(handle, outputIndex);
            }
        }
    }
}

void CTvWallConfig::OnDeleteDecoder() {
    HTREEITEM decoder = SelectedDecoder();
    if (!decoder) {
        return;
    }
    CMessageBoxDlg box(LangText(kWarningCaption), LangText(kDeleteQuestion), AfxGetMainWnd());
    if (box.DoModal() == IDOK) {
        RemoveDecoderEntry(decoder);
    }
}

void CTvWallConfig::OnRemoteConfig() {
    HTREEITEM decoder = SelectedDecoder();
    if (!decoder) {
        return;
    }
    CDecoderRemoteConfig dialog(this);
    dialog.SetDecoderHandle(static_cast<long>(tree_.GetItemData(decoder)));
    // When the dialog asks for a new login the present session is of no further use, so the entry
    // goes and the operator has to add the decoder again.
    if (dialog.DoModal() == IDOK && dialog.NeedsRelogin() == 1) {
        RemoveDecoderEntry(decoder);
    }
}

void CTvWallConfig::LogOutLater(long handle) {
    // A decoder that stopped answering holds up neither the page nor, after the page's end
    // has cancelled it, the program's end.
    StartDeviceCall([handle, cancel = lateLogouts_] {
        // The token was copied into the task as a shared pointer, so it remains valid even if the
        // page is destroyed while the logout is running.
        corvane::CallCancelBinding binding(cancel);
        CORVANE::CORVANE_Logout_Decoder(handle);
    });
}

// Takes a decoder out completely: session, windows, names and tree items. The windows have to go
// while the output items still exist, since their indices are stored there.
void CTvWallConfig::RemoveDecoderEntry(HTREEITEM decoder) {
    LogOutLater(static_cast<long>(tree_.GetItemData(decoder)));
    for (HTREEITEM output = tree_.GetChildItem(decoder); output;
         output = tree_.GetNextSiblingItem(output)) {
        // Read anew for each output, because removing a window renumbers the later ones. With
        // outputs on windows 0 and 1, removing the first changes the second's data to 0, and an
        // index collected beforehand would point past the end.
        const DWORD_PTR window = tree_.GetItemData(output);
        if (window != kUnplaced) {
            canvas_.RemoveWindow(static_cast<int>(window), tree_);
        }
        // Names are keyed by item handle, and a later item could be given the same handle and
        // inherit a stale name.
        sourceNames_.erase(output);
    }
    // Deletes the outputs along with their parent, hence only after the loop that walks them.
    tree_.DeleteItem(decoder);
}

// Looks up without inserting; an output with no known source gives an empty string.
CString CTvWallConfig::SourceName(HTREEITEM output) const {
    auto found = sourceNames_.find(output);
    return found == sourceNames_.end() ? CString() : found->second;
}

void CTvWallConfig::OnDecoderTreeRClick(NMHDR*, LRESULT* result) {
    *result = 0;
    CPoint screen;
    ::GetCursorPos(&screen);
    CPoint client = screen;
    tree_.ScreenToClient(&client);
    UINT flags = 0;
    HTREEITEM item = tree_.HitTest(client, &flags);
    // The hit test can also return an item for the indent or the blank space beside it; only icon,
    // label and state icon count as hitting the item.
    if (item && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) == 0) {
        item = nullptr;
    }
    if (item) {
        // The menu commands act on the tree's selection, and a right click alone does not reliably
        // set it.
        tree_.SelectItem(item);
        if (tree_.GetParentItem(item) != nullptr) {
            return;  // outputs have no menu
        }
    }
    CMenu menu;
    menu.LoadMenu(kMenu);
    CMenu* popup = menu.GetSubMenu(kDecoderPopup);
    if (!popup) {
        return;
    }
    // On empty space the commands that need a decoder are greyed even if one is still selected,
    // which leaves adding available.
    if (!item) {
        for (UINT command : {kModifyCommand, kDeleteCommand, kRemoteCommand}) {
            popup->EnableMenuItem(command, MF_BYCOMMAND | MF_GRAYED);
        }
    }
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, screen.x, screen.y, this);
}

void CTvWallConfig::OnBeginDragOutput(NMHDR* notify, LRESULT* result) {
    *result = 0;
    auto* view = reinterpret_cast<NMTREEVIEW*>(notify);
    HTREEITEM item = view->itemNew.hItem;
    // Only an output whose window is not shown can be placed.
    if (!item || tree_.GetParentItem(item) == nullptr || tree_.GetCheck(item)) {
        return;
    }
    // From here the drag state is shared with the mouse handlers: OnMouseMove gives the cursor
    // feedback and OnLButtonUp ends the drag and places the item.
    tree_.SelectItem(item);
    dragged_ = item;
    dragging_ = true;
    // Without the capture, moves and the release over the canvas or outside the page would go to
    // other windows and the drag would not end.
    SetCapture();
}

CRect CTvWallConfig::CanvasScreenRect() {
    CRect rect;
    canvas_.GetWindowRect(&rect);
    return rect;
}

void CTvWallConfig::OnMouseMove(UINT, CPoint point) {
    if (!dragging_) {
        return;
    }
    CPoint screen = point;
    // With the capture held the point is still relative to this page, so it is converted before
    // the test. The system sends no cursor messages during capture, which is why the cursor is set
    // on each move.
    ClientToScreen(&screen);
    ::SetCursor(::LoadCursor(nullptr, CanvasScreenRect().PtInRect(screen) ? IDC_ARROW : IDC_NO));
}

void CTvWallConfig::OnLButtonUp(UINT, CPoint point) {
    if (!dragging_) {
        return;
    }
    // Cleared before the drop is handled, so mouse messages arriving meanwhile are no longer
    // treated as part of the drag.
    dragging_ = false;
    ReleaseCapture();
    CPoint screen = point;
    ClientToScreen(&screen);
    DropOutput(screen);
}

void CTvWallConfig::DropOutput(CPoint screen) {
    HTREEITEM output = dragged_;
    // Forgotten whatever the outcome; a release outside the canvas simply abandons the drag.
    dragged_ = nullptr;
    if (!output || !CanvasScreenRect().PtInRect(screen)) {
        return;
    }
    CPoint client = screen;
    canvas_.ScreenToClient(&client);
    const DWORD_PTR window = tree_.GetItemData(output);
    // The first placement creates a window and stores its index. An output whose window was closed
    // still has that index, so its window is moved to the new point and shown again.
    if (window == kUnplaced) {
        HTREEITEM decoder = tree_.GetParentItem(output);
        int outputIndex = 0;
        // The number of siblings before the output is its zero-based index on the decoder: the
        // third child gives 2.
        for (HTREEITEM before = tree_.GetChildItem(decoder); before && before != output;
             before = tree_.GetNextSiblingItem(before)) {
            ++outputIndex;
        }
        const int index = canvas_.AddWindow(tree_.GetItemText(output), client, output,
                                            static_cast<long>(tree_.GetItemData(decoder)),
                                            outputIndex, SourceName(output));
        tree_.SetItemData(output, static_cast<DWORD_PTR>(index));
    } else {
        canvas_.ShowWindowAt(client, static_cast<int>(window));
    }
    // Blocks a second drag of this output until its window is closed and the mark is cleared.
    tree_.SetCheck(output, TRUE);
}

// The counter rises even when neither source page has been created yet.
void CTvWallConfig::RefreshTrees() {
    ++treeRefreshes_;
    if (channelPage_.m_hWnd) {
        channelPage_.Rebuild();
    }
    if (groupPage_.m_hWnd) {
        groupPage_.Rebuild();
    }
}

LRESULT CTvWallConfig::OnChannelDropped(WPARAM wParam, LPARAM) {
    // The screen point is packed into the low and high 16 bits. Going through a signed type keeps
    // points left of or above the primary monitor: 0xFFF6 becomes -10, not 65526.
    const CPoint screen(static_cast<std::int16_t>(wParam & 0xFFFF),
                        static_cast<std::int16_t>((wParam >> 16) & 0xFFFF));
    // The dragged entry is the device page's selection; read it now rather than through a
    // handle the tree may have dropped since.
    HTREEITEM selected = channelPage_.Tree().GetSelectedItem();
    if (!selected) {
        return 0;
    }
    canvas_.SwitchAt(screen, channelPage_.Tree().GetItemText(selected),
                     channelPage_.GetSelectedData());
    return 0;
}

// Only the mark is cleared. The window index stays in the item data, and DropOutput uses it to
// show the same window again.
LRESULT CTvWallConfig::OnWallWindowClosed(WPARAM wParam, LPARAM) {
    tree_.SetCheck(reinterpret_cast<HTREEITEM>(wParam), FALSE);
    return 0;
}

HBRUSH CTvWallConfig::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_DLG) {
        return static_cast<HBRUSH>(brush_.GetSafeHandle());
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CTvWallConfig::OnPaint() {
    // Created before the bitmap is loaded, so that an early return still validates the painted
    // region; otherwise the system would keep sending paint messages.
    CPaintDC dc(this);
    CBitmap bar;
    if (!bar.LoadBitmap(534)) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    CRect below;
    if (CWnd* area = GetDlgItem(kBelowCanvasId)) {
        // Stays in screen coordinates, as only the width is used.
        area->GetWindowRect(&below);
    }
    CDC source;
    source.CreateCompatibleDC(&dc);
    CBitmap* previous = source.SelectObject(&bar);
    // A left piece, 94-pixel tiles, then the end piece, 45 pixels above the bottom.
    const int top = client.bottom - 45;
    dc.BitBlt(190, top, 100, 31, &source, 0, 0, SRCCOPY);
    int x = 290;
    // The first tile follows the left piece at 190 + 100. With an area 500 wide the limit is 637,
    // so tiles go to 290, 384, 478 and 572, and the end piece follows at 666. With no area the
    // limit is 137 and the end piece comes straight after the left one.
    for (; x < below.Width() + 137; x += 94) {
        dc.BitBlt(x, top, 94, 31, &source, 7, 0, SRCCOPY);
    }
    dc.BitBlt(x, top, 53, 31, &source, 54, 0, SRCCOPY);
    // Gives the memory DC its own bitmap back before the loaded one is destroyed.
    source.SelectObject(previous);
}

void CTvWallConfig::OnDestroy() {
    // Every decoder session ends with the page, all at once and each on a thread of its own;
    // a decoder that does not answer in time is let go, so that it cannot hold up the end.
    std::vector<long> handles;
    // Always takes the first root until none is left, reading the handle before the item that
    // holds it is deleted.
    while (HTREEITEM decoder = tree_.GetRootItem()) {
        handles.push_back(static_cast<long>(tree_.GetItemData(decoder)));
        tree_.DeleteItem(decoder);
    }
    // Blocks the page's end, but a silent decoder is cancelled after the wait limit.
    LogOutDecoders(handles, kLogoutWaitMs);
    // Reaches the logouts started earlier by LogOutLater, which the call above does not know
    // about.
    lateLogouts_->Cancel();
    sourceNames_.clear();
    CDialog::OnDestroy();
}
