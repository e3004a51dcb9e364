// The function tabs of the main window and the switching between function windows.

#include <cstring>
#include <vector>

#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "core/MessageBus.h"
#include "display/Display.h"
#include "mainwnd/DornaUIDlg.h"
#include "mainwnd/ProgramBoxes.h"
#include "tessel/Layout.h"
#include "winui/User32.h"

namespace {

// A tab command ends up in BeginTool, which decides what the press means: close the tab when the
// cursor is in its corner, do nothing when the tool is already active, or open the tab and make it
// active. On true, the handler creates its dialog on first use, lays it out and lets
// HideFunctionWindows swap it in. OnToolLive walks the same path by itself, because closing it
// must first deal with recordings. The shared state is m_openTabs, whose order is the order on the
// screen, with m_nMaxTabs and m_pActiveTool. A change of m_openTabs reaches the screen through
// LayoutTabs, so that call has to follow it.
constexpr int kCloseCorner = 15;
constexpr int kTabLeft = 2;
constexpr int kTabTop = 28;
constexpr int kTabWidth = 160;
constexpr int kTabHeight = 38;
// The tab width plus a gap of 2 pixels, so tabs start at x = 2, 164, 326 and so on.
constexpr int kTabStep = 162;
constexpr int kMoreTabsWidth = 19;

}  // namespace

// Puts the entry into m_openTabs at most once. A tab that is already shown keeps its place, so
// switching between shown tabs does not reorder them. A new or hidden one goes to the front if
// toFront is set, otherwise to second place, which pushes the last shown tab out of sight. With
// m_nMaxTabs 3 and the tabs A B C D, opening D gives A D B C, and C is now the hidden one.
void CDornaUIDlg::OpenTab(_STRUCT_TOOL_MENU* entry, int toFront) {
    const std::size_t shown = static_cast<std::size_t>(m_nMaxTabs);
    if (m_openTabs.size() >= shown) {
        // A tab hidden behind the last shown one moves forward.
        for (std::size_t i = shown; i < m_openTabs.size(); ++i) {
            if (m_openTabs[i] == entry) {
                m_openTabs.erase(m_openTabs.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    for (_STRUCT_TOOL_MENU* open : m_openTabs) {
        if (open == entry) {
            return;
        }
    }
    if (toFront || m_openTabs.empty()) {
        m_openTabs.insert(m_openTabs.begin(), entry);
    } else {
        m_openTabs.insert(m_openTabs.begin() + 1, entry);
    }
}

// Returns 0 when the entry was the last open tab and CloseProgram was called instead; the caller
// must then leave the tabs alone. It returns 1 otherwise, also for an entry that was not open. The
// button itself is not hidden here, that is left to the caller.
int CDornaUIDlg::CloseTab(_STRUCT_TOOL_MENU* entry) {
    auto found = std::find(m_openTabs.begin(), m_openTabs.end(), entry);
    if (found == m_openTabs.end()) {
        return 1;
    }
    if (m_openTabs.size() < 2) {
        CloseProgram();
        return 0;
    }
    // The left neighbour takes over, or the right one when the first tab closes. One exists, since
    // at least two tabs are open at this point.
    _STRUCT_TOOL_MENU* neighbour = found == m_openTabs.begin() ? *(found + 1) : *(found - 1);
    // SendMessage returns after the command has been handled, so the switch happens while the
    // closing tab is still in the list.
    SendMessage(WM_COMMAND, static_cast<WPARAM>(neighbour->nCommand), 0);
    // The neighbour's handler may have gone through OpenTab, which changes the vector and makes
    // the earlier iterator invalid, so the entry is looked up again before it is erased.
    found = std::find(m_openTabs.begin(), m_openTabs.end(), entry);
    if (found != m_openTabs.end()) {
        m_openTabs.erase(found);
    }
    return 1;
}

// Walks m_openTabs alone, so the button of a tab just removed from the list is not touched and
// must be hidden by whoever closed it.
void CDornaUIDlg::LayoutTabs() {
    int shown = 0;
    int x = kTabLeft;
    for (std::size_t i = 0; i < m_openTabs.size(); ++i) {
        CMyButton* button = m_openTabs[i]->pButton;
        if (static_cast<int>(i) < m_nMaxTabs) {
            button->SetWindowPos(nullptr, x, kTabTop, kTabWidth, kTabHeight,
                                 SWP_NOZORDER | SWP_SHOWWINDOW);
            button->Invalidate();
            x += kTabStep;
            ++shown;
        } else {
            button->ShowWindow(SW_HIDE);
        }
    }
    // The more-tabs button follows the last shown tab, also after a maximise.
    m_btnMoreTabs.SetWindowPos(nullptr, kTabLeft + shown * kTabStep, kTabTop, kMoreTabsWidth,
                               kTabHeight, SWP_NOZORDER);
    m_btnMoreTabs.ShowWindow(static_cast<int>(m_openTabs.size()) > m_nMaxTabs ? SW_SHOW : SW_HIDE);
}

void CDornaUIDlg::StopMotionPreview() {
    // The flag guards the call and is cleared after it, so switching tools again does not repeat
    // OnMotionAlarm.
    if (g_bMotionPreview.load() != 0) {
        m_dlgRemoteConfig.OnMotionAlarm();
        g_bMotionPreview = 0;
    }
}

// Returns true when the tool has just become the active one and the caller must build and show its
// windows. False means that the press is fully dealt with: the tab was closed, the program is
// closing, or the tool was active already. The preview is stopped in all of these cases if
// stopsPreview is set.
bool CDornaUIDlg::BeginTool(int index, bool stopsPreview) {
    if (stopsPreview) {
        StopMotionPreview();
    }
    _STRUCT_TOOL_MENU* entry = Tool(index);
    // The command carries no mouse position, so the current cursor is compared with the button,
    // both in screen coordinates. For a visible tab with its right edge at 162 and its top at 28,
    // the corner covers x 147 to 161 and y 28 to 42. A hidden button has no corner, whatever
    // rectangle it still holds.
    CPoint cursor;
    ::GetCursorPos(&cursor);
    CRect tab;
    entry->pButton->GetWindowRect(&tab);
    const bool onCorner = entry->pButton->IsWindowVisible() &&
                          cursor.x >= tab.right - kCloseCorner && cursor.x < tab.right &&
                          cursor.y >= tab.top && cursor.y < tab.top + kCloseCorner;
    if (onCorner) {
        // On 0 the program is closing, so the tabs are not laid out again.
        if (CloseTab(entry) == 0) {
            return false;
        }
        LayoutTabs();
        entry->pButton->ShowWindow(SW_HIDE);
        return false;
    }
    if (entry == m_pActiveTool) {
        return false;
    }
    OpenTab(entry, index == 0 ? 1 : 0);
    LayoutTabs();
    // The old tool loses its look before m_pActiveTool is overwritten, as that pointer is the sole
    // record of which tab was active.
    SetTabLook(m_pActiveTool, false);
    SetTabLook(entry, true);
    m_pActiveTool = entry;
    // Leaving a playback view stops the playback. Clearing the flag keeps the next switch from
    // stopping it a second time.
    if (m_bLiveMode == 0 && m_bPlaybackShown == 1) {
        StopPlayback();
        m_bPlaybackShown = 0;
    }
    return true;
}

// Also shows windows: those in keep become visible and the rest of the list is hidden. A window
// must be created before this call, since null pointers and dialogs without a handle are skipped.
// That is also why callers may pass a sheet that does not exist yet.
void CDornaUIDlg::HideFunctionWindows(const std::vector<CWnd*>& keep) {
    std::vector<CWnd*> windows = {
        m_pMysheet.get(),   m_pSettingSheet.get(), &m_dlgLive,           &m_videoArea,
        &m_dlgPlaybackBar,  &m_dlgSearchTime,      &m_dlgSearchChannels, &m_dlgTimeLine,
        &m_dlgEventSearch,  &m_dlgFileSearch,      &m_dlgBackup,         &m_dlgLogSearch,
        &m_dlgTools,        &m_dlgPanel,           &m_dlgDeviceManage,   &m_dlgLocalConfig,
        &m_dlgRemoteConfig, &m_dlgUserManage,      &m_dlgTvWall};
    for (CWnd* window : windows) {
        if (window == nullptr || window->m_hWnd == nullptr) {
            continue;
        }
        const bool kept = std::find(keep.begin(), keep.end(), window) != keep.end();
        window->ShowWindow(kept ? SW_SHOW : SW_HIDE);
    }
}

// Creates the dialog once. A later call returns at once and does not move or resize it, so a
// changed main window size has to be applied elsewhere, as OnMaximizeRestore does. A width or
// height of 0 keeps the size from the dialog template.
void CDornaUIDlg::PlaceChild(CDialog& dialog, UINT templateId, int x, int y, int width,
                             int height) {
    if (dialog.m_hWnd != nullptr) {
        return;
    }
    dialog.Create(templateId, this);
    if (width > 0 && height > 0) {
        dialog.SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER);
    } else {
        dialog.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
}

void CDornaUIDlg::RefreshDeviceLists() {
    // Lists whose window has not been created are passed over, so a handler that wants its own
    // list refreshed calls this after PlaceChild.
    if (!m_dlgDeviceManage.TakeDevicesChanged()) {
        return;
    }
    if (m_pMysheet != nullptr) {
        m_pMysheet->RefreshTrees();
    }
    if (m_dlgSearchChannels.m_hWnd != nullptr) {
        m_dlgSearchChannels.FillTree();
    }
    if (m_dlgRemoteConfig.m_hWnd != nullptr) {
        m_dlgRemoteConfig.RefreshDeviceTree();
    }
}

void CDornaUIDlg::OnToolControlPanel() {
    if (!BeginTool(0, true)) {
        return;
    }
    // The tabs end at 28 + 38 = 66, and function windows start two pixels below that.
    PlaceChild(m_dlgPanel, CPanelDlg::IDD, 0, 68, 0, 0);
    m_dlgPanel.LayoutControls(m_nExtraWidth, m_nExtraHeight);
    HideFunctionWindows({&m_dlgPanel});
}

// Does the work of BeginTool for the live view, with extra steps on closing. The audio source
// message is posted and the preview stopped even if the press then turns out to change nothing.
void CDornaUIDlg::OnToolLive() {
    PostMessage(WM_MAIN_AUDIO_SOURCE, 1, 0);
    StopMotionPreview();
    _STRUCT_TOOL_MENU* entry = Tool(1);
    CPoint cursor;
    ::GetCursorPos(&cursor);
    CRect tab;
    entry->pButton->GetWindowRect(&tab);
    const bool onCorner = entry->pButton->IsWindowVisible() &&
                          cursor.x >= tab.right - kCloseCorner && cursor.x < tab.right &&
                          cursor.y >= tab.top && cursor.y < tab.top + kCloseCorner;
    if (onCorner) {
        // Declining the prompt leaves the tab, the recordings and the video as they are. After
        // consent the recordings stop first and the video windows close next, before CloseTab
        // switches to the neighbour or closes the program.
        if (IsRecording()) {
            if (!AskProgramPrompt(Text(714), Text(942))) {
                return;
            }
            StopAllRecording();
        }
        CloseAllWindows(0);
        if (CloseTab(entry) != 0) {
            LayoutTabs();
            entry->pButton->ShowWindow(SW_HIDE);
        }
        return;
    }
    if (entry == m_pActiveTool) {
        return;
    }
    OpenTab(entry, 0);
    LayoutTabs();
    SetTabLook(m_pActiveTool, false);
    SetTabLook(entry, true);
    m_pActiveTool = entry;
    if (m_bPlaybackShown == 1) {
        StopPlayback();
        m_bPlaybackShown = 0;
    }
    ShowLiveWindows();
    if (m_dlgDeviceManage.TakeDevicesChanged()) {
        if (m_pMysheet != nullptr) {
            m_pMysheet->RefreshTrees();
        }
        if (m_dlgSearchChannels.m_hWnd != nullptr) {
            m_dlgSearchChannels.FillTree();
        }
        if (m_dlgRemoteConfig.m_hWnd != nullptr) {
            m_dlgRemoteConfig.RefreshDeviceTree();
        }
        std::vector<DeviceTreeEntry> devices;
        GetDeviceManager().EnumDeviceTree(devices);
        // Windows still bound to a device that has left the device list are unbound and their
        // record is cleared. An empty list skips this step, so the bindings then stay.
        if (!devices.empty()) {
            const std::int32_t count = LAYOUT_GetLayoutInfo(m_ports.data(), 132);
            // The position in m_ports doubles as the window number for UnbindWindow. A count of
            // zero or less runs no pass.
            for (std::int32_t i = 0; i < count; ++i) {
                bool present = false;
                for (const DeviceTreeEntry& device : devices) {
                    present = present || static_cast<std::uint32_t>(device.id) ==
                                             m_ports[static_cast<std::size_t>(i)].deviceId;
                }
                if (!present) {
                    m_pMysheet->UnbindWindow(i);
                    m_ports[static_cast<std::size_t>(i)] = _display_port{};
                }
            }
        }
    } else if (m_dlgDeviceManage.TakeGroupsChanged() && m_pMysheet != nullptr) {
        m_pMysheet->RefreshTrees();
    }
    // In live mode the windows still hold the live picture, so RestoreLiveView runs only when the
    // mode was another one.
    if (m_bLiveMode == 1) {
        return;
    }
    RestoreLiveView();
}

void CDornaUIDlg::ShowLiveWindows() {
    std::vector<CWnd*> keep = {m_pMysheet.get(), m_pSettingSheet.get(), &m_dlgLive, &m_videoArea};
    HideFunctionWindows(keep);
    // The area kept its picture while hidden; it is painted whole on showing.
    m_videoArea.SyncGeometry();
    m_videoArea.Invalidate(FALSE);
    DISPLAY_Refresh();
}

// Shared by the four search views: 1 is time, 2 is files, 3 is events and the rest is backup. Each
// creates its dialog if needed and empties its old results before it is shown, so results of an
// earlier search do not appear. It does not touch the tabs; the OnTool handlers do that first
// through BeginTool.
void CDornaUIDlg::RunSearchView(int mode) {
    m_nSearchMode = mode;
    m_bEventSearchMode = mode == 3 ? 1 : 0;
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    const int height = client.Height();
    // The left column is split at 301 pixels above the bottom. With a client height of 768 the
    // channel tree takes 68 to 467 and the time pane 467 to 744, leaving 24 pixels for the bottom
    // strip.
    PlaceChild(m_dlgSearchTime, CSearchTimeDlg::IDD, client.left, client.bottom - 301, 228, 277);
    // PlaceChild would ignore an existing dialog by itself; the test is here so that LayoutTree
    // runs once, at creation.
    if (m_dlgSearchChannels.m_hWnd == nullptr) {
        PlaceChild(m_dlgSearchChannels, CSearchSelChannel::IDD, client.left, client.top + 68, 228,
                   height - 369);
        m_dlgSearchChannels.LayoutTree(m_nExtraHeight);
    }
    CWnd* view = nullptr;
    switch (mode) {
        case 1:
            PlaceChild(m_dlgTimeLine, CSearchItemDlg::IDD, client.left + 230, client.top + 68,
                       width - 230, height - 92);
            m_dlgTimeLine.LayoutControls(m_nExtraWidth, m_nExtraHeight);
            m_dlgTimeLine.SetRecordTimes(nullptr, 0);
            view = &m_dlgTimeLine;
            break;
        case 2:
            PlaceChild(m_dlgFileSearch, CSearchFileDlg::IDD, client.left + 228, client.top + 68,
                       width - 228, height - 92);
            m_dlgFileSearch.LayoutControls(m_nExtraWidth, m_nExtraHeight);
            m_dlgFileSearch.ClearList();
            view = &m_dlgFileSearch;
            break;
        case 3:
            PlaceChild(m_dlgEventSearch, CSearchEventDlg::IDD, client.left + 228, client.top + 68,
                       width - 228, height - 92);
            m_dlgEventSearch.LayoutControls(m_nExtraWidth, m_nExtraHeight);
            m_dlgEventSearch.ClearList();
            view = &m_dlgEventSearch;
            break;
        default:
            PlaceChild(m_dlgBackup, CBackUpDlg::IDD, client.left + 228, client.top + 68,
                       width - 228, height - 92);
            m_dlgBackup.LayoutControls(m_nExtraWidth, m_nExtraHeight);
            m_dlgBackup.ClearList();
            view = &m_dlgBackup;
            break;
    }
    HideFunctionWindows({&m_dlgSearchChannels, &m_dlgSearchTime, view});
    if (mode == 3) {
        // Posted, so the device is handled after this method has finished showing the windows.
        PostMessage(WM_MAIN_SEARCH_DEVICE, 0, m_dlgSearchChannels.GetCurrentDevice());
    } else {
        m_dlgSearchTime.ShowRecordTypes(FALSE);
    }
    m_dlgSearchChannels.EnableWindow(TRUE);
    m_dlgSearchTime.EnableWindow(TRUE);
    // Comes last because the channel dialog exists by now and its tree can be refilled if the
    // devices changed.
    RefreshDeviceLists();
}

void CDornaUIDlg::OnToolTimeSearch() {
    if (BeginTool(2, true)) {
        OnTimeSearch();
    }
}
void CDornaUIDlg::OnToolFileManage() {
    if (BeginTool(3, true)) {
        OnFileManage();
    }
}
void CDornaUIDlg::OnToolEventSearch() {
    if (BeginTool(4, true)) {
        OnEventSearch();
    }
}
void CDornaUIDlg::OnToolRemoteBackup() {
    if (BeginTool(5, true)) {
        OnDataBackup();
    }
}
void CDornaUIDlg::OnTimeSearch() {
    RunSearchView(1);
}
void CDornaUIDlg::OnFileManage() {
    RunSearchView(2);
}
void CDornaUIDlg::OnEventSearch() {
    RunSearchView(3);
}
void CDornaUIDlg::OnDataBackup() {
    RunSearchView(4);
}

void CDornaUIDlg::OnToolLogSearch() {
    if (!BeginTool(6, false)) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    // The height leaves out 68 pixels for the title and tabs and 24 for the bottom strip, the same
    // frame as for the other full-width function windows.
    PlaceChild(m_dlgLogSearch, CLogSearchDlg::IDD, client.left, client.top + 68, client.Width(),
               client.Height() - 92);
    m_dlgLogSearch.LayoutControls(m_nExtraWidth, m_nExtraHeight - 10);
    HideFunctionWindows({&m_dlgLogSearch});
}

void CDornaUIDlg::OnToolDeviceManage() {
    if (!BeginTool(7, true)) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    PlaceChild(m_dlgDeviceManage, CDeviceManageDlg::IDD, client.left, client.top + 68,
               client.Width(), client.Height() - 92);
    m_dlgDeviceManage.LayoutControls(m_nExtraWidth, m_nExtraHeight);
    HideFunctionWindows({&m_dlgDeviceManage});
}

void CDornaUIDlg::OnToolLocalConfig() {
    if (!BeginTool(8, true)) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    PlaceChild(m_dlgLocalConfig, CLocalConfigDlg::IDD, client.left, client.top + 68, client.Width(),
               client.Height() - 92);
    m_dlgLocalConfig.ResizePage(m_nExtraWidth, m_nExtraHeight);
    HideFunctionWindows({&m_dlgLocalConfig});
}

void CDornaUIDlg::OnToolRemoteConfig() {
    if (!BeginTool(9, true)) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    PlaceChild(m_dlgRemoteConfig, CRemoteConfigTitle::IDD, client.left, client.top + 68,
               client.Width(), client.Height() - 92);
    m_dlgRemoteConfig.LayoutControls(m_nExtraWidth, m_nExtraHeight);
    HideFunctionWindows({&m_dlgRemoteConfig});
    // Runs after the dialog is created, so its device tree takes part in the refresh.
    RefreshDeviceLists();
}

void CDornaUIDlg::OnToolUserManage() {
    if (!BeginTool(10, true)) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    PlaceChild(m_dlgUserManage, CUserManageDlg::IDD, client.left, client.top + 68, client.Width(),
               client.Height() - 92);
    m_dlgUserManage.LayoutControls(m_nExtraWidth, m_nExtraHeight);
    HideFunctionWindows({&m_dlgUserManage});
    // Filled on each switch to this tool, not just when the dialog is created.
    m_dlgUserManage.FillUserList();
}

void CDornaUIDlg::OnToolMap() {}

void CDornaUIDlg::OnToolVideoWall() {
    if (!BeginTool(12, false)) {
        return;
    }
    // Size and layout are set at creation, while the trees are refreshed on each switch to this
    // tool.
    if (m_dlgTvWall.m_hWnd == nullptr) {
        m_dlgTvWall.Create(CTvWallConfig::IDD, this);
        m_dlgTvWall.SetWindowPos(nullptr, 0, 69, m_nWidth, m_nHeight - 75, SWP_NOZORDER);
        m_dlgTvWall.LayoutControls(m_nExtraWidth, m_nExtraHeight);
    }
    m_dlgTvWall.RefreshTrees();
    HideFunctionWindows({&m_dlgTvWall});
}

void CDornaUIDlg::OnToolManageTools() {
    if (!BeginTool(13, false)) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    PlaceChild(m_dlgTools, CToolsManageDlg::IDD, client.left, client.top + 68, client.Width(),
               client.Height() - 92);
    m_dlgTools.ResizePage(m_nExtraWidth, m_nExtraHeight - 10);
    HideFunctionWindows({&m_dlgTools});
}
