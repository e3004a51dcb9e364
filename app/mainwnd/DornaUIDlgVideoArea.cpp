// The video area of the main window: selecting, dragging and exchanging windows, the
// one-window view, moving the caption-less window by its top band, full screen, maximise
// and restore.

#include <array>
#include <cstring>

#include "core/BusTypes.h"
#include "core/LangTable.h"
#include "core/MessageBus.h"
#include "core/SelectedWindow.h"
#include "display/Display.h"
#include "mainwnd/DornaUIDlg.h"
#include "mainwnd/ProgramBoxes.h"
#include "tessel/Layout.h"
#include "winui/User32.h"
#include "winui/WinApp.h"

namespace {

// Turns mouse input and size changes into calls on the layout, which knows the video windows by
// screen position, and on the display, which draws them. Whatever moves the main window or the
// video area must therefore first give the layout the new area, then pass the ports on with
// RefreshDisplayPorts, and then refresh the display. The mouse handlers share m_clickedPort, the
// drag and move flags and the selected window: a press arms an action, movement carries it on or
// cancels it, and the release completes it. The one-window view and full screen each keep their
// own state, so that a second double click can undo them.
constexpr int kTopBand = 66;  // the title strip and the tab row: a press there moves
constexpr UINT kDragCursor = 426;
constexpr int kTabWidth = 160;

std::uint16_t U16(long value) {
    // The layout takes unsigned 16-bit positions. A window partly off the left or top edge has
    // negative ones, which would wrap to large values, so they become 0: -5 gives 0, not 65531.
    return static_cast<std::uint16_t>(value < 0 ? 0 : value);
}

// Blocks until the live mailbox has answered, so callers can go on with the labels and the
// highlight afterwards. The content of the answer is not read, but the message must be freed here.
// The playback view uses the same mailbox for its split.
void WaitSplitMode(std::uint32_t code, std::uint32_t firstWindow) {
    SplitModeRequest request{code, 0, firstWindow};
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_SPLIT_MODE, &request,
                                sizeof(request), answer);
    GetMessageBus().FreeMessage(answer);
}

}  // namespace

// Copies the ports from the layout to the display and returns their count. With a count of zero or
// less the display keeps its old ports, so callers check for a positive count before they use the
// first element of out.
int CDornaUIDlg::RefreshDisplayPorts(std::array<_display_port, 132>* out) {
    std::array<_display_port, 132> ports{};
    const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), 132);
    if (count > 0) {
        DISPLAY_SetDisplayPort(ports.data(), count);
    }
    if (out != nullptr) {
        *out = ports;
    }
    return count;
}

_display_port CDornaUIDlg::FirstWindowOfPage() {
    CRect window;
    GetWindowRect(&window);
    _display_port port{};
    // The video area starts 230 pixels right of and 68 below the window corner, so this point lies
    // 15 and 22 pixels inside it, in the top left video window. If that offset changes, this point
    // must change with it.
    LAYOUT_GetHitPort(U16(window.left + 245), U16(window.top + 90), &port);
    return port;
}

// Has to run after a move or resize of the main window or the area, because the stored rectangle
// is in screen coordinates. The sheet takes the four edges, while the layout takes a corner with
// width and height.
void CDornaUIDlg::SetVideoAreaFromControl() {
    m_videoArea.SyncGeometry();
    m_videoArea.GetWindowRect(&m_rcVideoArea);
    if (m_pMysheet != nullptr) {
        m_pMysheet->SetVideoArea(m_rcVideoArea.left, m_rcVideoArea.top, m_rcVideoArea.right,
                                 m_rcVideoArea.bottom);
    }
    LAYOUT_SetDisplayArea(U16(m_rcVideoArea.left), U16(m_rcVideoArea.top),
                          U16(m_rcVideoArea.Width()), U16(m_rcVideoArea.Height()));
}

// The alarm and event lists stand in the bottom strip, or over the middle in the large mode.
CRect CDornaUIDlg::AlarmPaneRect(const CRect& client, std::int32_t mode) {
    // For a client height of 768, mode 2 gives 68 to 744 and the other modes give 595 to 744. The
    // last 24 pixels stay free for the bottom strip in both.
    const int top = mode == 2 ? client.top + 68 : client.bottom - 173;
    return CRect(client.left, top, client.right, client.bottom - 24);
}

void CDornaUIDlg::PlaceAlarmPanes(const CRect& screenRect) {
    // Children take client positions; the rectangle is the main window's on the screen.
    CRect window = screenRect;
    ScreenToClient(&window);
    const CRect place = AlarmPaneRect(window, m_nAlarmPaneMode);
    for (CEventListPane* pane : {static_cast<CEventListPane*>(&m_dlgAlarmList),
                                 static_cast<CEventListPane*>(&m_dlgEventList)}) {
        // A list that has not been created is skipped, and a hidden one is moved without being
        // shown.
        if (pane->m_hWnd == nullptr) {
            continue;
        }
        pane->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
                           SWP_NOZORDER | SWP_NOACTIVATE);
        pane->LayoutList(m_nExtraWidth, m_nExtraHeight);
    }
}

// The sent message is handled before this returns, while the posted one waits in the queue and is
// handled later.
void CDornaUIDlg::NotifySelectionChanged() {
    if (m_pSettingSheet != nullptr && m_pSettingSheet->m_hWnd != nullptr) {
        m_pSettingSheet->PostMessage(WM_SHEET_SELECTED_WINDOW_CHANGED, 0, 0);
        m_pSettingSheet->SendMessage(WM_SHEET_SHOW_PTZ_TAB, 0, 0);
    }
}

// One press can do two things: select a video window and arm a drag, or start moving the main
// window from its top band. In full screen neither applies.
void CDornaUIDlg::OnLButtonDown(UINT flags, CPoint point) {
    if (m_bFullScreen) {
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    CRect window;
    GetWindowRect(&window);
    // During playback a press in the left column below the tabs brings up the prompt. Its answer
    // is not used, and the press is handled further.
    if (m_bPlaybackShown && screen.y - window.top > 69 && screen.x - window.left < 232) {
        AskProgramPrompt(GetLangTable().GetLangText(714), GetLangTable().GetLangText(774));
    }
    _display_port hit{};
    if (m_videoArea.IsWindowVisible() &&
        LAYOUT_GetHitPort(U16(screen.x), U16(screen.y), &hit) >= 0) {
        GetSelectedWindow().SetIndex(hit.portIndex);
        DISPLAY_HighLightWindow(hit.portIndex);
        // Compared before m_clickedPort is overwritten below; afterwards the two would be equal
        // and the setting sheet would not hear of the change.
        if (hit.portIndex != m_clickedPort.portIndex) {
            NotifySelectionChanged();
        }
        m_clickedPort.portIndex = hit.portIndex;
        m_clickedPort.channel = hit.channel;
        m_clickedPort.stream = hit.stream;
        m_clickedPort.deviceId = hit.deviceId;
        // Only armed here. The exchange takes place on release, and only over another window.
        m_bDragArmed = true;
    }
    CRect band = window;
    band.bottom = band.top + kTopBand;
    if (band.PtInRect(screen)) {
        m_ptLast = screen;
        m_bMovingWindow = true;
        // The capture keeps mouse messages coming when a fast movement takes the cursor outside
        // the window. OnLButtonUp releases it.
        SetCapture();
    }
    CDialog::OnLButtonDown(flags, point);
}

void CDornaUIDlg::OnMouseMove(UINT flags, CPoint point) {
    CPoint screen = point;
    ClientToScreen(&screen);
    if (m_bDragArmed) {
        CRect area;
        m_videoArea.GetWindowRect(&area);
        if (area.PtInRect(screen)) {
            ::SetCursor(AfxGetApp() != nullptr ? AfxGetApp()->LoadCursor(kDragCursor) : nullptr);
        } else {
            // Leaving the video area cancels the drag for good; coming back with the button still
            // down does not arm it again.
            m_bDragArmed = false;
            ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        }
    }
    if (m_bMovingWindow) {
        // A maximised window stays where it is.
        if (IsZoomed()) {
            return;
        }
        CRect window;
        GetWindowRect(&window);
        // The shift is measured from the previous mouse position, which is why m_ptLast is updated
        // after each move.
        window.OffsetRect(screen.x - m_ptLast.x, screen.y - m_ptLast.y);
        const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
        const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
        // Keeps the window on the primary screen. The right and bottom edges are tested last, so
        // they win if the window is larger than the screen: 2000 pixels wide on a screen of 1920,
        // it ends up with its left edge at -80.
        if (window.left < 0) {
            window.OffsetRect(-window.left, 0);
        }
        if (window.top < 0) {
            window.OffsetRect(0, -window.top);
        }
        if (window.right > screenWidth) {
            window.OffsetRect(screenWidth - window.right, 0);
        }
        if (window.bottom > screenHeight) {
            window.OffsetRect(0, screenHeight - window.bottom);
        }
        SetWindowPos(nullptr, window.left, window.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_ptLast = screen;
        if (m_dlgPlaybackBar.m_hWnd != nullptr) {
            // The window has already been moved, so ScreenToClient works with the new position.
            CRect client = window;
            ScreenToClient(&client);
            m_dlgPlaybackBar.SetWindowPos(nullptr, client.left + 230, client.bottom - 60,
                                          client.Width() - 230, 36, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        PlaceAlarmPanes(window);
        // The layout holds screen positions, so without this step hit tests would still use the
        // place before the move.
        SetVideoAreaFromControl();
        std::array<_display_port, 132> ports{};
        if (RefreshDisplayPorts(&ports) > 0) {
            // A move resets the selection to the first port of the layout.
            GetSelectedWindow().SetIndex(ports[0].portIndex);
            DISPLAY_HighLightWindow(ports[0].portIndex);
        }
        DISPLAY_Refresh();
    }
    CDialog::OnMouseMove(flags, point);
}

// Completes a drag by exchanging the contents of two windows, then carries over what belongs to
// the window numbers: marks, audio window and the sheet's own records. Releasing over the starting
// window or outside the video windows just ends the drag.
void CDornaUIDlg::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bDragArmed) {
        CPoint screen = point;
        ClientToScreen(&screen);
        _display_port target{};
        // A copy, since m_clickedPort is replaced before the end of the exchange.
        const _display_port source = m_clickedPort;
        if (LAYOUT_GetHitPort(U16(screen.x), U16(screen.y), &target) >= 0 &&
            target.portIndex != source.portIndex) {
            // A stream of 0 marks an empty window. Both sides are unbound before either gets its
            // new stream, so no stream is bound twice meanwhile. If window 0 has a stream and
            // window 3 is empty, 0 is unbound and 3 gets the stream, which makes the exchange a
            // plain move.
            if (source.stream != 0) {
                LAYOUT_UnbindPort(source.portIndex);
            }
            if (target.stream != 0) {
                LAYOUT_UnbindPort(target.portIndex);
                LAYOUT_BindPortVideoStream(source.portIndex,
                                           static_cast<std::int32_t>(target.deviceId),
                                           static_cast<std::int16_t>(target.channel),
                                           static_cast<std::int16_t>(target.stream));
            }
            if (source.stream != 0) {
                LAYOUT_BindPortVideoStream(target.portIndex,
                                           static_cast<std::int32_t>(source.deviceId),
                                           static_cast<std::int16_t>(source.channel),
                                           static_cast<std::int16_t>(source.stream));
            }
            RefreshDisplayPorts();
            DISPLAY_Refresh();
            PostMessage(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
            GetSelectedWindow().SetIndex(target.portIndex);
            DISPLAY_HighLightWindow(target.portIndex);
            const std::int32_t from = source.portIndex;
            const std::int32_t to = target.portIndex;
            if (m_dlgLive.IsWindowVisible()) {
                // The port array has 132 places, but marks are exchanged only for window numbers
                // below 128.
                if (from < 128 && to < 128) {
                    std::swap(m_windowMarks[static_cast<std::size_t>(from)],
                              m_windowMarks[static_cast<std::size_t>(to)]);
                }
                // The sound follows its picture. If window 2 had the audio and was exchanged with
                // 5, the audio window is now 5.
                if (m_nLiveAudioWindow == to) {
                    m_nLiveAudioWindow = from;
                } else if (m_nLiveAudioWindow == from) {
                    m_nLiveAudioWindow = to;
                }
                if (m_pMysheet != nullptr) {
                    m_pMysheet->SwapWindows(to, from);
                }
            } else if (m_dlgPlaybackBar.IsWindowVisible()) {
                if (m_nPlaybackAudioWindow == to) {
                    m_nPlaybackAudioWindow = from;
                } else if (m_nPlaybackAudioWindow == from) {
                    m_nPlaybackAudioWindow = to;
                }
            }
            // The clicked window is now the one the video went to.
            m_clickedPort = target;
        }
        m_bDragArmed = false;
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    }
    if (m_bMovingWindow) {
        m_bMovingWindow = false;
        ::ReleaseCapture();
    }
    CDialog::OnLButtonUp(flags, point);
}

// Switches between the split view and a single window. m_nZoomFirstWindow tells the two apart:
// negative means the split view, otherwise it is the first window of the page to go back to. In
// full screen a double click leaves full screen instead.
void CDornaUIDlg::OnLButtonDblClk(UINT flags, CPoint point) {
    if (m_bFullScreen) {
        PostMessage(WM_MAIN_EXIT_FULL_SCREEN, 0, 0);
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    _display_port hit{};
    if (!m_videoArea.IsWindowVisible() ||
        LAYOUT_GetHitPort(U16(screen.x), U16(screen.y), &hit) < 0) {
        CDialog::OnLButtonDblClk(flags, point);
        return;
    }
    GetSelectedWindow().SetIndex(hit.portIndex);
    if (hit.portIndex != m_clickedPort.portIndex) {
        NotifySelectionChanged();
    }
    const bool playback = m_bPlaybackShown != 0;
    // Live and playback each remember their own audio window and have their own mailbox, so the
    // view is settled once here for the code below.
    const std::int32_t audioWindow = playback ? m_nPlaybackAudioWindow : m_nLiveAudioWindow;
    const auto postAudio = [playback](std::int32_t deviceId, std::int32_t channel) {
        AudioControl control{};
        control.flags = AUDIO_CONTROL_SELECT;
        control.deviceId = deviceId;
        control.channel = channel;
        GetMessageBus().PostMessageRecord(MAILBOX_UI, playback ? MAILBOX_PLAYBACK : MAILBOX_LIVE, 0,
                                          0, playback ? BUS_PLAYBACK_AUDIO : BUS_LIVE_AUDIO,
                                          &control, sizeof(control));
    };
    if (m_nZoomFirstWindow < 0) {
        // Must be read before the split changes, because afterwards the same point on the screen
        // belongs to the enlarged window.
        const _display_port first = FirstWindowOfPage();
        WaitSplitMode(0x10000, hit.portIndex);
        PostMessage(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
        DISPLAY_HighLightWindow(hit.portIndex);
        GetSelectedWindow().SetIndex(hit.portIndex);
        m_nSavedSplitMode = playback ? m_dlgPlaybackBar.GetSplitMode() : m_dlgLive.GetSplitMode();
        // If the enlarged window is the one with the sound, the audio goes on untouched.
        if (hit.portIndex != audioWindow) {
            // No stream belongs to device 0: the audio stops.
            postAudio(0, hit.channel);
        }
        m_nZoomFirstWindow = first.portIndex;
    } else {
        // Goes back to the saved split, starting at the page that was shown before.
        WaitSplitMode(m_nSavedSplitMode, static_cast<std::uint32_t>(m_nZoomFirstWindow));
        PostMessage(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
        // Brings back the sound that was stopped on enlarging. A negative audio window means that
        // there was none, and the enlarged window itself did not lose its sound. The ports are
        // read after the split is restored, and the bound on count keeps the index within the
        // filled part.
        if (hit.portIndex != audioWindow && audioWindow >= 0) {
            std::array<_display_port, 132> ports{};
            const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), 132);
            if (audioWindow < count) {
                const _display_port& port = ports[static_cast<std::size_t>(audioWindow)];
                postAudio(static_cast<std::int32_t>(port.deviceId), port.channel);
            }
        }
        DISPLAY_HighLightWindow(hit.portIndex);
        m_nZoomFirstWindow = -1;
    }
    CDialog::OnLButtonDblClk(flags, point);
}

// Shows or hides what surrounds the picture. The left column and the lower bar depend on the view,
// so m_bPlaybackShown must still describe the current one. The full-screen flags take the opposite
// of show.
void CDornaUIDlg::ShowFullScreenChrome(bool show) {
    const int how = show ? SW_SHOW : SW_HIDE;
    for (CButtonST& button : m_titleButtons) {
        button.ShowWindow(how);
    }
    if (show) {
        // The loop above has shown all title buttons; this one stays hidden in either state.
        m_titleButtons[4].ShowWindow(SW_HIDE);
    }
    for (CWnd* wnd : {static_cast<CWnd*>(&m_btnMoreTabs), static_cast<CWnd*>(&m_btnClose),
                      static_cast<CWnd*>(&m_btnRestore), static_cast<CWnd*>(&m_btnMinimise),
                      static_cast<CWnd*>(&m_dlgClock), static_cast<CWnd*>(&m_btnAlarm),
                      static_cast<CWnd*>(&m_btnEvent), static_cast<CWnd*>(&m_btnVolume),
                      static_cast<CWnd*>(&m_btn1012), static_cast<CWnd*>(&m_btn1010)}) {
        if (wnd->m_hWnd != nullptr) {
            wnd->ShowWindow(how);
        }
    }
    m_stcClock.ShowWindow(SW_HIDE);
    std::vector<CWnd*> side;
    if (m_bPlaybackShown) {
        side = {&m_dlgSearchChannels, &m_dlgSearchTime, &m_dlgPlaybackBar};
    } else {
        side = {m_pMysheet.get(), m_pSettingSheet.get(), &m_dlgLive};
    }
    for (CWnd* wnd : side) {
        if (wnd != nullptr && wnd->m_hWnd != nullptr) {
            wnd->ShowWindow(how);
        }
    }
    if (m_bPlaybackShown) {
        if (m_dlgSearchChannels.m_hWnd != nullptr) {
            m_dlgSearchChannels.SetFullScreenFlag(show ? 0 : 1);
        }
    } else if (m_pMysheet != nullptr) {
        m_pMysheet->SetFullScreen(show ? 0 : 1);
    }
}

// Hides the surroundings, maximises if needed and gives the whole screen to the video area. The
// flag is set at the end, and from then on presses are ignored and a double click leads to
// OnExitFullScreen.
void CDornaUIDlg::OnFullScreen() {
    if (m_bFullScreen) {
        return;
    }
    for (CMyButton& button : m_tabButtons) {
        button.ShowWindow(SW_HIDE);
    }
    ShowFullScreenChrome(false);
    m_dlgAlarmList.ShowWindow(SW_HIDE);
    m_dlgEventList.ShowWindow(SW_HIDE);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // The same test on leaving decides whether to restore, so a window that already filled the
    // screen is not made smaller.
    if (m_nWidth < screenWidth || m_nHeight < screenHeight) {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    }
    m_videoArea.SetWindowPos(nullptr, 0, 0, screenWidth, screenHeight, SWP_NOZORDER);
    m_videoArea.SyncGeometry();
    m_videoArea.GetWindowRect(&m_rcVideoArea);
    // The layout gets the whole screen directly. SetVideoAreaFromControl is not used, so the sheet
    // keeps the area it was last given.
    LAYOUT_SetDisplayArea(0, 0, U16(screenWidth), U16(screenHeight));
    RefreshDisplayPorts();
    DISPLAY_Refresh();
    m_bFullScreen = 1;
    Invalidate();
}

LRESULT CDornaUIDlg::OnExitFullScreen(WPARAM, LPARAM) {
    if (!m_bFullScreen) {
        return 0;
    }
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    if (m_nWidth < screenWidth || m_nHeight < screenHeight) {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    CRect client;
    GetClientRect(&client);
    // Leaves 230 pixels on the left, 2 on the right, 68 above and 62 below. A client of 1024 by
    // 768 gives an area of 792 by 638, ending at y 706, just above the bar that begins at 708.
    m_videoArea.SetWindowPos(nullptr, client.left + 230, client.top + 68, client.Width() - 232,
                             client.Height() - 130, SWP_NOZORDER);
    SetVideoAreaFromControl();
    RefreshDisplayPorts();
    m_bFullScreen = 0;
    ShowFullScreenChrome(true);
    // Must follow ShowFullScreenChrome, which shows the more-tabs button in any case; this hides
    // it again if all tabs fit. It also brings back the tab buttons that full screen had hidden.
    LayoutTabs();
    Invalidate();
    DISPLAY_Refresh();
    return 0;
}

// Changes the state first and then places the child windows for the new size. Dialogs that have
// not been created are left out, as PlaceChild positions them when they are first opened.
void CDornaUIDlg::OnMaximizeRestore() {
    SendMessage(WM_SYSCOMMAND, IsZoomed() ? SC_RESTORE : SC_MAXIMIZE, 0);
    CRect window;
    GetWindowRect(&window);
    const int width = window.Width();
    const int height = window.Height();
    // The growth against the size before, negative on restore. It must be taken before m_nWidth
    // and m_nHeight are overwritten: from 1024 to 1920 it is 896, and back it is -896.
    m_nExtraWidth = width - m_nWidth;
    m_nExtraHeight = height - m_nHeight;
    m_nWidth = width;
    m_nHeight = height;
    // 200 pixels are kept back for what is not a tab. A width of 1024 gives 824 / 160 = 5 tabs and
    // 1920 gives 10, rounded down.
    m_nMaxTabs = (width - 200) / kTabWidth;
    const int dx = m_nExtraWidth;
    const int dy = m_nExtraHeight;
    const int L = window.left;
    const int T = window.top;
    const int R = window.right;
    const int B = window.bottom;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // Child windows take screen positions here: the main window has no frame, so its client
    // origin is its window origin.
    auto place = [&](CWnd& wnd, int x, int y, int w, int h) {
        if (wnd.m_hWnd == nullptr) {
            return false;
        }
        CPoint origin(x, y);
        ScreenToClient(&origin);
        wnd.SetWindowPos(nullptr, origin.x, origin.y, w, h, flags);
        return true;
    };
    // Like place, but for windows that keep their size.
    auto move = [&](CWnd& wnd, int x, int y) {
        if (wnd.m_hWnd == nullptr) {
            return;
        }
        CPoint origin(x, y);
        ScreenToClient(&origin);
        wnd.SetWindowPos(nullptr, origin.x, origin.y, 0, 0, flags | SWP_NOSIZE);
    };
    if (place(m_dlgPlaybackBar, L + 230, B - 60, width - 230, 36)) {
        m_dlgPlaybackBar.LayoutControls(dx, dy);
    }
    PlaceAlarmPanes(window);
    // Only the size changes, since the offset of the area from the window corner is the same in
    // both states.
    m_videoArea.SetWindowPos(nullptr, 0, 0, width - 232, height - 130, flags | SWP_NOMOVE);
    if (m_pSettingSheet != nullptr) {
        move(*m_pSettingSheet, L, B - 344);
    }
    // Ends 344 pixels above the bottom, exactly where the setting sheet begins.
    if (m_pMysheet != nullptr && place(*m_pMysheet, L, T + 68, 228, height - 412)) {
        m_pMysheet->LayoutPages(dx, dy);
    }
    place(m_dlgSearchTime, L, B - 301, 228, 277);
    if (place(m_dlgSearchChannels, L, T + 68, 228, height - 369)) {
        m_dlgSearchChannels.LayoutTree(dy);
    }
    if (place(m_dlgTimeLine, L + 230, T + 68, width - 230, height - 92)) {
        m_dlgTimeLine.LayoutControls(dx, dy);
    }
    if (place(m_dlgFileSearch, L + 228, T + 68, width - 228, height - 92)) {
        m_dlgFileSearch.LayoutControls(dx, dy);
    }
    if (place(m_dlgEventSearch, L + 228, T + 68, width - 228, height - 92)) {
        m_dlgEventSearch.LayoutControls(dx, dy);
    }
    if (place(m_dlgBackup, L + 228, T + 68, width - 228, height - 92)) {
        m_dlgBackup.LayoutControls(dx, dy);
    }
    if (place(m_dlgLive, L + 230, B - 60, width - 230, 36)) {
        m_dlgLive.LayoutButtons(dx, dy);
    }
    if (place(m_dlgPanel, L, T + 68, width, height - 92)) {
        m_dlgPanel.LayoutControls(dx, dy);
    }
    if (place(m_dlgDeviceManage, L, T + 68, width, height - 92)) {
        m_dlgDeviceManage.LayoutControls(dx, dy);
    }
    if (place(m_dlgUserManage, L, T + 68, width, height - 92)) {
        m_dlgUserManage.LayoutControls(dx, dy);
    }
    if (place(m_dlgLocalConfig, L, T + 68, width, height - 92)) {
        m_dlgLocalConfig.ResizePage(dx, dy);
    }
    if (place(m_dlgLogSearch, L, T + 68, width, height - 92)) {
        m_dlgLogSearch.LayoutControls(dx, dy);
    }
    if (place(m_dlgTools, L, T + 68, width, height - 92)) {
        m_dlgTools.ResizePage(dx, dy);
    }
    if (place(m_dlgRemoteConfig, L, T + 68, width, height - 92)) {
        m_dlgRemoteConfig.LayoutControls(dx, dy);
    }
    // The three title buttons stand 28 pixels apart, counted from the right edge.
    move(m_btnClose, R - 32, T);
    move(m_btnRestore, R - 60, T);
    move(m_btnMinimise, R - 88, T);
    place(m_dlgClock, R - 150, T + 26, 150, 40);
    // The width of the alarm button serves as the step for all three buttons at the lower left, so
    // they stand side by side if they are equally wide.
    CRect alarmButton;
    m_btnAlarm.GetWindowRect(&alarmButton);
    const int w = alarmButton.Width();
    move(m_btnAlarm, L + 8, B - 24);
    move(m_btnEvent, L + 8 + w, B - 24);
    move(m_btnVolume, L + 8 + 2 * w, B - 24);
    move(m_btn1010, R - 32, B - 24);
    move(m_btn1012, R - 68, B - 24);

    // Comes after the resize of the video area above, because it reads the rectangle from the
    // control.
    SetVideoAreaFromControl();
    std::array<_display_port, 132> ports{};
    if (RefreshDisplayPorts(&ports) > 0) {
        // The selection returns to the first port, as after a move of the window.
        GetSelectedWindow().SetIndex(ports[0].portIndex);
        DISPLAY_HighLightWindow(ports[0].portIndex);
    }
    DISPLAY_Refresh();
    // Needs the new m_nMaxTabs, as a wider window may show tabs that were hidden before.
    LayoutTabs();
    Invalidate();
    UpdateWindow();
}

LRESULT CDornaUIDlg::OnRefreshWindowLabels(WPARAM, LPARAM) {
    // Posted after every change of the windows (close, exchange, split, one-window view).
    DISPLAY_Refresh();
    CRect area;
    m_videoArea.GetWindowRect(&area);
    // InvalidateRect expects client coordinates, while GetWindowRect gives screen ones.
    ScreenToClient(&area);
    InvalidateRect(&area, TRUE);
    if (m_pSettingSheet != nullptr && m_pSettingSheet->m_hWnd != nullptr) {
        m_pSettingSheet->PostMessage(WM_SHEET_SELECTED_WINDOW_CHANGED, 0, 0);
    }
    // Read from the layout at this moment, so the page label follows the split and page now in
    // force. It goes to the bar of the current view.
    const _display_port first = FirstWindowOfPage();
    if (m_bLiveMode) {
        m_dlgLive.UpdatePageLabel(first);
    } else {
        m_dlgPlaybackBar.UpdatePageLabel(first);
    }
    return 0;
}
