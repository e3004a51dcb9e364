// The window menu of the video area (a right click on a window) and its commands, and the
// window-state messages the tree pages and the device manager exchange with the main window.

#include <array>
#include <cstdio>
#include <cstring>

#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "core/MessageBus.h"
#include "core/OperationLog.h"
#include "core/SelectedWindow.h"
#include "display/Display.h"
#include "mainwnd/CurrentUserInfo.h"
#include "mainwnd/DornaUIDlg.h"
#include "mainwnd/ProgramBoxes.h"
#include "tessel/Layout.h"
#include "winui/MessageBox.h"
#include "winui/User32.h"

namespace {

// Handles a right click on a video window: it finds the window under the cursor, selects it, shows
// a live or playback popup menu, and carries out the chosen command. The click stores the channel
// key, window index and stream indicator in members, and the command handlers read them later, so
// a command depends on the click before it. Stream, audio and record work goes to the live worker
// as bus messages, some waiting for an answer and some only posted. The remaining handlers keep
// the tree sheet's bindings, the per-window marks and the audio window in step when windows close
// or recording changes.
constexpr UINT kWindowMenu = 437;

// Sends a request to the live worker and blocks for the answer. The reply is copied only when its
// length is exactly sizeof(T); otherwise *reply keeps what the caller put there, so callers preset
// it to the value that should stand for "no answer". A null reply still gets the length check.
template <typename T>
bool SendLive(std::int32_t type, const void* data, std::size_t length, T* reply) {
    BusMessage answer;
    CMessageBus& bus = GetMessageBus();
    bus.SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, type, data, static_cast<std::int32_t>(length),
                    answer);
    const bool ok = answer.DataLength() == static_cast<std::int32_t>(sizeof(T));
    if (ok && reply != nullptr) {
        std::memcpy(reply, answer.Data(), sizeof(T));
    }
    // The answer is released on both outcomes, so this must stay after the copy and before the
    // return.
    bus.FreeMessage(answer);
    return ok;
}

// Closes the live stream of a channel key and waits for the worker's answer, but drops the result,
// so callers carry on with their own cleanup whatever it was.
void CloseLive(std::int32_t key) {
    LiveOpenRequest request{key, 0, 0, {}};
    std::int32_t result = 0;
    SendLive(BUS_LIVE_CLOSE, &request, sizeof(request), &result);
}

// The stream kind the live worker holds for the channel: 0 main, 1 sub.
std::int32_t QueryStreamKind(std::int32_t key) {
    const std::int32_t query[2] = {key, 0};
    // The zeroed reply makes an unanswered query read as 0, the main stream.
    LiveQueryReply reply{};
    SendLive(BUS_LIVE_QUERY, query, sizeof(query), &reply);
    return reply.streamKind;
}

// Posts the audio selection without waiting for a result. The handlers below pass device id 0 to
// switch live audio off.
void PostLiveAudio(std::int32_t deviceId, std::int32_t channel) {
    AudioControl control{};
    control.flags = AUDIO_CONTROL_SELECT;
    control.deviceId = deviceId;
    control.channel = channel;
    GetMessageBus().PostMessageRecord(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_LIVE_AUDIO, &control,
                                      sizeof(control));
}

// "Device[name] Channel[name]: action" for the channel of a key.
std::string ChannelActionText(std::int32_t key, int actionTextId) {
    // Both records start zeroed and the lookups are not checked, so an unknown key gives empty
    // names between the brackets. Text longer than the buffer is cut by snprintf.
    ChannelRecord channel{};
    DeviceRecord device{};
    GetDeviceManager().GetChannelRecord(key, channel);
    GetDeviceManager().GetDeviceRecord(channel.deviceId, device);
    char text[512];
    std::snprintf(text, sizeof(text), "%s[%s] %s[%s]: %s", Text(905).c_str(), device.name,
                  Text(582).c_str(), channel.name, Text(actionTextId).c_str());
    return text;
}

}  // namespace

// Turns a layout port into a channel key. The port's channel is used as an index into the device's
// channel list, not as a key. Returns -1 when the device is unknown or the index lies beyond the
// channels returned, for example index 4 on a device with 4 channels.
std::int32_t CDornaUIDlg::ChannelKeyOfPort(const _display_port& port) {
    DeviceRecord device{};
    if (!GetDeviceManager().GetDeviceRecord(static_cast<std::int32_t>(port.deviceId), device)) {
        return -1;
    }
    std::array<ChannelRecord, 256> channels{};
    const int count = GetDeviceManager().GetDeviceChannels(static_cast<std::int32_t>(port.deviceId),
                                                           channels.data(), 256);
    if (port.channel >= count) {
        return -1;
    }
    return channels[port.channel].key;
}

// Resets the current marks and the shown copy together. Out-of-range windows, including the -1
// that stands for no window, are ignored.
void CDornaUIDlg::ClearMarks(std::int32_t window) {
    if (window >= 0 && window < static_cast<std::int32_t>(m_windowMarks.size())) {
        m_windowMarks[static_cast<std::size_t>(window)] = 0;
        m_windowMarksShown[static_cast<std::size_t>(window)] = 0;
    }
}

// Selects the window under the cursor, records it for the command handlers, then builds the menu.
// In full screen a right click only asks to leave that mode. A click outside the video windows
// goes to the default handling.
void CDornaUIDlg::OnRButtonDown(UINT flags, CPoint point) {
    if (m_bFullScreen) {
        PostMessage(WM_MAIN_EXIT_FULL_SCREEN, 0, 0);
        return;
    }
    // The layout hit test takes screen coordinates, while the click arrives in client coordinates.
    CPoint screen = point;
    ClientToScreen(&screen);
    _display_port hit{};
    if (!m_videoArea.IsWindowVisible() ||
        LAYOUT_GetHitPort(static_cast<std::uint16_t>(screen.x),
                          static_cast<std::uint16_t>(screen.y), &hit) < 0) {
        CDialog::OnRButtonDown(flags, point);
        return;
    }
    // The comparison needs the previously clicked window, so it runs before m_clickedPort is
    // updated further down.
    if (hit.portIndex != m_clickedPort.portIndex) {
        NotifySelectionChanged();
    }
    GetSelectedWindow().SetIndex(hit.portIndex);
    DISPLAY_HighLightWindow(hit.portIndex);
    DeviceRecord device{};
    if (!GetDeviceManager().GetDeviceRecord(static_cast<std::int32_t>(hit.deviceId), device)) {
        return;
    }
    const std::int32_t key = ChannelKeyOfPort(hit);
    // 3 marks the main stream and 4 the sub stream. SwitchStream compares against the same numbers
    // to skip a switch to the stream already showing.
    m_nMenuMarkItem = QueryStreamKind(key) == 0 ? 3 : 4;
    std::uint32_t audioMask = 0;
    const std::int32_t deviceId = static_cast<std::int32_t>(hit.deviceId);
    SendLive(BUS_AUDIO_CHANNELS, &deviceId, sizeof(deviceId), &audioMask);
    // Set before the popup opens, because the chosen command arrives as a separate WM_COMMAND and
    // its handler knows the target only through these members.
    m_nMenuChannelKey = key;
    m_clickedPort.portIndex = hit.portIndex;
    CMenu menu;
    menu.LoadMenu(kWindowMenu);
    const UINT track = TPM_LEFTALIGN | TPM_LEFTBUTTON;
    // One bit per channel: with mask 0x8, channel 3 gives (8 >> 3) & 1 = 1. The test for channels
    // below 32 comes first because a shift by 32 or more is undefined for a 32-bit value.
    const bool channelBit = hit.channel < 32 && ((audioMask >> hit.channel) & 1u) != 0;
    if (m_bPlaybackShown) {
        CMenu* popup = menu.GetSubMenu(6);
        std::uint32_t playbackMask = 0;
        BusMessage answer;
        GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_AUDIO_CHANNELS, nullptr,
                                    0, answer);
        // Without an answer of the right size the mask stays 0, and the audio item is enabled only
        // for the window that already has the playback audio.
        if (answer.DataLength() == static_cast<std::int32_t>(sizeof(playbackMask))) {
            std::memcpy(&playbackMask, answer.Data(), sizeof(playbackMask));
        }
        GetMessageBus().FreeMessage(answer);
        std::array<_display_port, 132> ports{};
        LAYOUT_GetLayoutInfo(ports.data(), 128);
        // The playback menu appears only over a window with a stream in the layout. The index test
        // keeps the lookup within the 128 ports that were requested.
        if (popup != nullptr && hit.portIndex < 128 && ports[hit.portIndex].stream != 0) {
            const bool audioWindow = m_nPlaybackAudioWindow == hit.portIndex;
            const bool bit = hit.channel < 32 && ((playbackMask >> hit.channel) & 1u) != 0;
            popup->ModifyMenu(ID_PLAYBACK_AUDIO, MF_BYCOMMAND | MF_STRING, ID_PLAYBACK_AUDIO,
                              Text(audioWindow ? 758 : 759).c_str());
            // The window that has the audio keeps the item enabled even when its channel bit is
            // clear, so the audio can still be switched off there.
            popup->EnableMenuItem(ID_PLAYBACK_AUDIO,
                                  MF_BYCOMMAND | (bit || audioWindow ? MF_ENABLED : MF_GRAYED));
            popup->ModifyMenu(ID_WINDOW_FULL_SCREEN, MF_BYCOMMAND | MF_STRING,
                              ID_WINDOW_FULL_SCREEN, Text(304).c_str());
            popup->TrackPopupMenu(track, screen.x, screen.y, this);
        }
    } else if (m_pMysheet != nullptr && m_pMysheet->IsWindowBound(hit.portIndex)) {
        CMenu* popup = menu.GetSubMenu(1);
        if (popup != nullptr) {
            const bool audioWindow = m_nLiveAudioWindow == hit.portIndex;
            const bool recording = m_pMysheet->IsWindowRecording(hit.portIndex) != 0;
            // Text first, then state: ModifyMenu replaces the item's flags as well, so a graying
            // done before it would be lost.
            auto set = [popup](UINT id, int textId, bool enabled) {
                popup->ModifyMenu(id, MF_BYCOMMAND | MF_STRING, id, Text(textId).c_str());
                popup->EnableMenuItem(id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
            };
            set(ID_AUDIO_OPEN, audioWindow ? 758 : 759, channelBit || audioWindow);
            set(ID_WINDOW_CLOSE, 906, !recording);
            set(ID_WINDOW_FULL_SCREEN, 304, true);
            set(ID_STREAM_MAIN, 299, true);
            set(ID_STREAM_SUB, 300, true);
            set(ID_WINDOW_CLOSE_ALL, 760, !recording);
            set(ID_RECORD_TOGGLE, recording ? 867 : 866, true);
            popup->TrackPopupMenu(track, screen.x, screen.y, this);
        }
    }
    CDialog::OnRButtonDown(flags, point);
}

// Closes the stream of the clicked window, then drops its binding and marks, and the audio window
// if it was this one. The labels are refreshed by a posted message, which is handled after this
// state has settled.
void CDornaUIDlg::OnWindowClose() {
    CloseLive(m_nMenuChannelKey);
    const std::int32_t window = m_clickedPort.portIndex;
    if (m_pMysheet != nullptr) {
        m_pMysheet->UnbindWindow(window);
    }
    ClearMarks(window);
    if (m_nLiveAudioWindow == window) {
        m_nLiveAudioWindow = -1;
    }
    if (m_pSettingSheet != nullptr && m_pSettingSheet->m_hWnd != nullptr) {
        m_pSettingSheet->PostMessage(WM_SHEET_SHOW_PTZ_TAB, 0, 0);
    }
    PostMessage(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
    WriteOperationLog(
        {LOG_MAJOR_OPERATION, LOG_OP_LIVE, ChannelActionText(m_nMenuChannelKey, 906)});
}

void CDornaUIDlg::OnWindowCloseAll() {
    // The question is asked only while something records. Declining it leaves both the recordings
    // and the windows as they are.
    if (IsRecording()) {
        if (!AskProgramPrompt(Text(714), Text(942))) {
            return;
        }
        StopAllRecording();
    }
    CloseAllWindows(0);
}

// Closes the streams in the layout and clears marks and audio. The layout, the stream kinds and
// the split mode are saved in members on the way. A nonzero keepBindings leaves the tree's window
// bindings in place.
void CDornaUIDlg::CloseAllWindows(int keepBindings) {
    std::array<_display_port, 132> ports{};
    LAYOUT_GetLayoutInfo(ports.data(), 128);
    m_ports = ports;
    m_streamKinds = {};
    for (std::size_t n = 0; n < 128; ++n) {
        const _display_port& port = m_ports[n];
        if (port.stream == 0) {
            continue;
        }
        const std::int32_t key = ChannelKeyOfPort(port);
        if (key < 0) {
            continue;
        }
        // The kind must be queried before the close, while the worker still holds the stream.
        // Windows skipped above keep kind 0.
        m_streamKinds[n] = QueryStreamKind(key) != 0 ? 1 : 0;
        CloseLive(key);
        if (!keepBindings && m_pMysheet != nullptr) {
            m_pMysheet->UnbindWindow(static_cast<std::int32_t>(n));
        }
    }
    // Windows the tree bound without a stream in the layout (a refused open) go too.
    if (!keepBindings && m_pMysheet != nullptr) {
        for (const auto& [window, key] : m_pMysheet->Bindings()) {
            CloseLive(key);
            m_pMysheet->UnbindWindow(window);
        }
    }
    if (m_pSettingSheet != nullptr && m_pSettingSheet->m_hWnd != nullptr) {
        m_pSettingSheet->PostMessage(WM_SHEET_SHOW_PTZ_TAB, 0, 0);
    }
    m_windowMarks = {};
    m_windowMarksShown = {};
    m_nLiveAudioWindow = -1;
    PostMessage(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
    m_nSavedSplitMode = m_dlgLive.GetSplitMode();
    WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_LIVE, Text(760)});
}

// Switches the clicked channel between main (0) and sub (1) by closing its stream and opening it
// again with the other kind. Choosing the kind already showing returns at once, without
// interrupting the picture.
void CDornaUIDlg::SwitchStream(std::int32_t kind) {
    const std::int32_t indicator = kind == 0 ? 3 : 4;
    if (m_nMenuMarkItem == indicator) {
        return;
    }
    CloseLive(m_nMenuChannelKey);
    const std::int32_t window = GetSelectedWindow().GetIndex();
    // The open request carries an unsigned window index, so a negative selection is sent as window
    // 0.
    LiveOpenRequest request{
        m_nMenuChannelKey, kind, static_cast<std::uint16_t>(window < 0 ? 0 : window), {}};
    // Starts at -1 so that a missing answer shows neither of the two refusal messages.
    std::int32_t result = -1;
    SendLive(BUS_LIVE_OPEN, &request, sizeof(request), &result);
    if (result == LIVE_OPEN_OK) {
        m_nMenuMarkItem = indicator;
        WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_LIVE,
                           ChannelActionText(m_nMenuChannelKey, kind == 0 ? 299 : 300)});
    } else if (result == 1) {
        ::MessageBox(m_hWnd, Text(761).c_str(), "", MB_OK);
    } else if (result == 2) {
        ::MessageBox(m_hWnd, Text(762).c_str(), "", MB_OK);
    }
    // If the clicked window had the live audio, the selection is sent again after the stream was
    // closed and reopened.
    if (m_nLiveAudioWindow == m_clickedPort.portIndex) {
        ChannelRecord channel{};
        GetDeviceManager().GetChannelRecord(m_nMenuChannelKey, channel);
        PostLiveAudio(channel.deviceId, channel.channelNumber);
        m_nLiveAudioWindow = window;
    }
    // Clicks made during the wait have no effect.
    MSG message;
    // Removes pending keyboard input first and then mouse input, for every window of this thread,
    // until neither is left. The empty body is intended: PM_REMOVE in the condition does the
    // discarding.
    while (::PeekMessage(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
           ::PeekMessage(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

void CDornaUIDlg::OnStreamMain() {
    SwitchStream(0);
}

void CDornaUIDlg::OnStreamSub() {
    SwitchStream(1);
}

// Toggles live audio for the clicked window. If it already has the audio, the audio goes off;
// otherwise it moves here from the window that had it, so at most one window is the live audio
// window.
void CDornaUIDlg::OnAudioOpen() {
    ChannelRecord channel{};
    GetDeviceManager().GetChannelRecord(m_nMenuChannelKey, channel);
    const std::int32_t window = m_clickedPort.portIndex;
    int action = 0;
    // Returns null for a window outside 0 to 127, so an audio window of -1 needs no separate test
    // below.
    auto mark = [this](std::int32_t w) -> std::uint32_t* {
        return w >= 0 && w < 128 ? &m_windowMarks[static_cast<std::size_t>(w)] : nullptr;
    };
    if (m_nLiveAudioWindow == window) {
        PostLiveAudio(0, channel.channelNumber);
        if (std::uint32_t* marks = mark(window)) {
            *marks &= ~WINDOW_MARK_AUDIO;
        }
        m_nLiveAudioWindow = -1;
        action = 758;
    } else {
        PostMessage(WM_MAIN_AUDIO_SOURCE, 1, 0);
        PostLiveAudio(channel.deviceId, channel.channelNumber);
        // The old window's mark must go before m_nLiveAudioWindow is overwritten, as that member
        // is the only record here of which window it was.
        if (std::uint32_t* marks = mark(m_nLiveAudioWindow)) {
            *marks &= ~WINDOW_MARK_AUDIO;
        }
        if (std::uint32_t* marks = mark(window)) {
            *marks |= WINDOW_MARK_AUDIO;
        }
        m_nLiveAudioWindow = window;
        action = 759;
    }
    OnDeviceAlarmRepaint(0, 0);
    WriteOperationLog(
        {LOG_MAJOR_OPERATION, LOG_OP_LIVE, ChannelActionText(m_nMenuChannelKey, action)});
}

// Starts or stops local recording of the clicked channel. The user's right and the local folders
// are checked first, and failing either ends the command before anything is sent.
void CDornaUIDlg::OnRecordToggle() {
    LocalUserInfo user{};
    GetCurrentUserInfo()->GetInfo(&user);
    if ((user.rights & USER_RIGHT_LOCAL_RECORD) == 0) {
        ::MessageBox(m_hWnd, Text(888).c_str(), "", MB_OK);
        return;
    }
    LocalFolders folders;
    if (!GetLocalFolders(&folders)) {
        return;
    }
    LiveRecordItem item{};
    std::snprintf(item.recordFolder, sizeof(item.recordFolder), "%s", folders.recordFolder.c_str());
    // The folder settings hold minutes and the worker takes seconds: 30 minutes become 1800.
    item.packSeconds = static_cast<std::uint32_t>(folders.packMinutes) * 60;
    ChannelRecord channel{};
    GetDeviceManager().GetChannelRecord(m_nMenuChannelKey, channel);
    DeviceRecord device{};
    GetDeviceManager().GetDeviceRecord(channel.deviceId, device);
    item.deviceId = channel.deviceId;
    item.channel = channel.channelNumber;
    item.channelKey = m_nMenuChannelKey;
    std::snprintf(item.deviceName, sizeof(item.deviceName), "%s", device.name);
    std::int32_t request = 0;
    int action = 0;
    // The window's present state picks the request. Free disk space is tested only in the start
    // branch, so a running recording can be stopped on a full disk.
    if (m_pMysheet != nullptr && m_pMysheet->IsWindowRecording(GetSelectedWindow().GetIndex())) {
        request = BUS_RECORD_STOP;
        action = 867;
    } else if (IsDiskSpaceLow(folders.recordFolder, 500)) {
        ShowProgramWarning(Text(992));
        return;
    } else {
        request = BUS_RECORD_START;
        action = 866;
    }
    std::int32_t result = -1;
    SendLive(request, &item, sizeof(item), &result);
    // The initial -1 means that only an explicit 0 from the worker changes the recording state
    // shown in the tree.
    if (result == 0) {
        PostMessage(WM_MAIN_RECORD_STATE, static_cast<WPARAM>(m_nMenuChannelKey),
                    request == BUS_RECORD_START ? 1 : 0);
    }
    WriteOperationLog(
        {LOG_MAJOR_OPERATION, LOG_OP_LOCAL_RECORD, ChannelActionText(m_nMenuChannelKey, action)});
}

// Closes each window in the layout that streams from the device whose id is in wParam, and
// releases its binding.
LRESULT CDornaUIDlg::OnCloseDeviceWindows(WPARAM wParam, LPARAM) {
    std::array<_display_port, 132> ports{};
    const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), 132);
    for (std::int32_t n = 0; n < count; ++n) {
        const _display_port& port = ports[static_cast<std::size_t>(n)];
        if (port.stream == 0 || port.deviceId != static_cast<std::uint32_t>(wParam)) {
            continue;
        }
        const std::int32_t key = ChannelKeyOfPort(port);
        CloseLive(key);
        if (m_pMysheet != nullptr) {
            if (m_pMysheet->IsWindowRecording(n)) {
                // Sent rather than posted, so OnRecordState has cleared the channel's recording
                // state before the window is unbound below.
                SendMessage(WM_MAIN_RECORD_STATE, static_cast<WPARAM>(key), 0);
            }
            m_pMysheet->UnbindWindow(n);
        }
    }
    DISPLAY_Refresh();
    return 0;
}

// wParam is 0 for all windows, otherwise the window index plus one: 5 means window 4.
LRESULT CDornaUIDlg::OnWindowsClosed(WPARAM wParam, LPARAM) {
    NotifySelectionChanged();
    const std::int32_t window = static_cast<std::int32_t>(wParam) - 1;
    // Tested first because 0 gives window -1, which would match an m_nLiveAudioWindow of -1 in the
    // next branch.
    if (wParam == 0) {
        m_windowMarks = {};
        m_windowMarksShown = {};
        m_nLiveAudioWindow = -1;
    } else if (window == m_nLiveAudioWindow) {
        ClearMarks(window);
        m_nLiveAudioWindow = -1;
        // The window that closed had the audio, so the worker is told to drop its selection too.
        PostLiveAudio(0, 0);
    } else if (wParam <= 128) {
        ClearMarks(window);
    }
    PostMessage(WM_MAIN_DEVICE_ALARM_REPAINT, 0, 0);
    return 0;
}

// wParam is the channel key and lParam is 1 for recording, 0 for stopped.
LRESULT CDornaUIDlg::OnRecordState(WPARAM wParam, LPARAM lParam) {
    if (m_pMysheet != nullptr) {
        m_pMysheet->SetChannelRecordState(static_cast<std::int32_t>(wParam),
                                          static_cast<std::int32_t>(lParam));
    }
    return 0;
}

// The answer is handed to the tree sheet through SetAudioWindow, not through the message result.
// It is -1 when no window has live audio.
LRESULT CDornaUIDlg::OnGetAudioWindow(WPARAM, LPARAM) {
    if (m_pMysheet != nullptr) {
        m_pMysheet->SetAudioWindow(m_nLiveAudioWindow);
    }
    return 0;
}

LRESULT CDornaUIDlg::OnResetGroupPreview(WPARAM, LPARAM) {
    if (m_pMysheet != nullptr) {
        m_pMysheet->ResetGroupPreview();
    }
    return 0;
}

// Asks the tree sheet about the device id in lParam and stores the answer in the device manager
// dialog. The result is 0 either way, so the sender has to read the answer there; without a sheet
// the dialog keeps its earlier value.
LRESULT CDornaUIDlg::OnQueryDeviceShown(WPARAM, LPARAM lParam) {
    if (m_pMysheet != nullptr) {
        m_dlgDeviceManage.SetDeviceShown(
            m_pMysheet->IsDeviceShown(static_cast<std::int32_t>(lParam)));
    }
    return 0;
}

// Works like the device query above, with a group id in lParam.
LRESULT CDornaUIDlg::OnQueryGroupShown(WPARAM, LPARAM lParam) {
    if (m_pMysheet != nullptr) {
        m_dlgDeviceManage.SetGroupShown(
            m_pMysheet->IsGroupShown(static_cast<std::int32_t>(lParam)));
    }
    return 0;
}
