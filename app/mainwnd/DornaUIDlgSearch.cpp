// The main window's record search and remote playback: the searches of the search panes, the
// recording days of the calendar, playback from the result views and the playback bar's
// moves through the found files and events.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "core/LiveWorker.h"
#include "core/MessageBus.h"
#include "core/OperationLog.h"
#include "core/PlaybackWorker.h"
#include "core/Utilities.h"
#include "display/Display.h"
#include "mainwnd/CurrentUserInfo.h"
#include "mainwnd/DornaUIDlg.h"
#include "mainwnd/ProgramBoxes.h"
#include "tessel/Layout.h"
#include "winui/GuiThread.h"
#include "winui/User32.h"

namespace {

constexpr int kMaxSearchChannels = 128;
constexpr int kMaxPlaybackWindows = 64;

void Warn(int textId) {
    ShowWarningText(Text(textId).c_str());
}

bool Ask(int textId) {
    // Some callers use this as a plain notice and drop the answer; StopWindowRecordingForSearch
    // acts on it.
    return AskProgramPrompt(Text(714), Text(textId));
}

// The playback windows' layout for n played channels; 0 when no layout holds them.
std::uint32_t PlaybackSplitMode(int channels) {
    // The first row that is large enough wins, so the rows must stay in ascending order: 5
    // channels take the row for 6, 10 take the row for 13, and 65 find none.
    struct Row {
        int upTo;
        std::uint32_t code;
    };
    static constexpr Row kRows[] = {
        {1, 0x10000},   {4, 0x20000},    {6, 0x80000},    {8, 0x100000},
        {9, 0x80001},   {13, 0x100001},  {16, 0x100002},  {25, 0x400004},
        {36, 0x800003}, {49, 0x1000000}, {64, 0x2000000},
    };
    for (const Row& row : kRows) {
        if (channels <= row.upTo) {
            return row.code;
        }
    }
    return 0;
}

// With these defaults OnTimePlayback polls 20 times at 500 ms, about 10 seconds plus the time the
// answers take.
int g_positionPolls = 20;
int g_pollIntervalMs = 500;
int g_showDelayMs = 1000;

// Waits without serving the queue (the operator's input stays queued), keeping the video
// area painted.
void WaitMs(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    winui::WaitOnGuiThread([&] { return std::chrono::steady_clock::now() >= until; }, 5,
                           &CVideoAreaPresenter::RepaintAllNow);
}

bool MayReplay() {
    LocalUserInfo info{};
    GetCurrentUserInfo()->GetInfo(&info);
    // The refusal is shown here, so callers just return on false.
    if ((info.rights & USER_RIGHT_REMOTE_REPLAY) == 0) {
        ShowProgramWarning(Text(893));
        return false;
    }
    return true;
}

// Keyboard and mouse input that queued up while a search waited is dropped.
void FlushInput() {
    MSG message;
    while (::PeekMessage(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (::PeekMessage(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

// Copies the answer's data into a vector of its own, so the message can be freed right after. A
// zero or negative length gives an empty vector, and an incomplete item at the end is dropped: 30
// bytes of 12-byte items give 2. Items are copied as raw bytes and must be trivially copyable.
template <typename Item>
std::vector<Item> ItemsOf(const BusMessage& answer) {
    const std::int32_t length = answer.DataLength();
    std::vector<Item> items(length > 0 ? static_cast<std::size_t>(length) / sizeof(Item) : 0);
    if (!items.empty()) {
        std::memcpy(items.data(), answer.Data(), items.size() * sizeof(Item));
    }
    return items;
}

// Items with the same start keep the order in which the answer listed them.
template <typename Item>
void SortByStart(std::vector<Item>& items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.start < b.start; });
}

std::int32_t AnswerCode(const BusMessage& answer) {
    // An answer too short to hold a code yields -1, which keeps it apart from a code of 0.
    std::int32_t code = -1;
    if (answer.DataLength() >= static_cast<std::int32_t>(sizeof(code))) {
        std::memcpy(&code, answer.Data(), sizeof(code));
    }
    return code;
}

}  // namespace

// Builds one mask per month from the first to the last, with day 1 in bit 0 and day 31 in bit 30.
// For 31 December 2023 and 1 February 2024 the month numbers are 24287 and 24289, so there are
// three masks: bit 30, an empty January, and bit 0. The first year and month come back as 2023 and
// 12. Empty input gives no masks and 0 for both.
std::vector<std::uint32_t> BuildRecordMonthMasks(const std::vector<CORVANE::_qv_date_>& dates,
                                                 std::int32_t* firstYear,
                                                 std::int32_t* firstMonth) {
    *firstYear = 0;
    *firstMonth = 0;
    if (dates.empty()) {
        return {};
    }
    // The range runs from the earliest to the latest date, whatever order they came in.
    int first = 1 << 30;
    int last = -1;
    for (const CORVANE::_qv_date_& date : dates) {
        // Counting months from year 0 with January as 0 makes neighbouring months differ by 1
        // across a year's end, so a difference serves directly as an index.
        const int month = date.year * 12 + date.month - 1;
        first = std::min(first, month);
        last = std::max(last, month);
    }
    std::vector<std::uint32_t> masks(static_cast<std::size_t>(last - first + 1), 0);
    for (const CORVANE::_qv_date_& date : dates) {
        // Keeps the shift below within 0 to 30; a date outside these limits sets no bit.
        if (date.day >= 1 && date.day <= 31 && date.month >= 1 && date.month <= 12) {
            masks[static_cast<std::size_t>(date.year * 12 + date.month - 1 - first)] |=
                1u << (date.day - 1);
        }
    }
    *firstYear = first / 12;
    *firstMonth = first % 12 + 1;
    return masks;
}

void CDornaUIDlg::SetPlaybackWaits(int positionPolls, int pollIntervalMs, int showDelayMs) {
    g_positionPolls = positionPolls;
    g_pollIntervalMs = pollIntervalMs;
    g_showDelayMs = showDelayMs;
}

// Checks the selection, builds one request for the checked channels and hands it to the search of
// the current mode. The live windows are closed only after the checks have passed, so a refused
// search leaves the live view running.
void CDornaUIDlg::OnSearch() {
    std::int32_t keys[kMaxSearchChannels];
    std::fill(std::begin(keys), std::end(keys), -1);
    const std::int32_t count = m_dlgSearchChannels.GetCheckedChannels(keys, kMaxSearchChannels);
    if (count <= 0) {
        Warn(769);
        return;
    }
    if (m_nSearchMode == 3 && m_dlgSearchTime.GetRecordTypeMask() == 0) {
        Warn(770);
        return;
    }
    // The request is one block: the head, then `count` channel references directly behind it. The
    // search functions pass it on with this length.
    const std::int32_t length =
        static_cast<std::int32_t>(sizeof(RecordSearchRequest) + count * sizeof(ChannelRef));
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length), 0);
    // Both pointers look into `buffer`, which must not be resized while they are in use.
    auto* request = reinterpret_cast<RecordSearchRequest*>(buffer.data());
    auto* refs = reinterpret_cast<ChannelRef*>(buffer.data() + sizeof(RecordSearchRequest));
    CDeviceManager& devices = GetDeviceManager();
    std::int32_t lastDevice = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        ChannelRecord channel{};
        devices.GetChannelRecord(keys[i], channel);
        refs[i] = {channel.deviceId, channel.channelNumber};
        // One device with status 0 ends the whole search, even if the other checked channels could
        // be searched.
        if (devices.GetDeviceStatus(channel.deviceId) == 0) {
            Warn(955);
            PostMessage(WM_MAIN_SHOW_SEARCH_VIEW, 0, 0);
            return;
        }
        lastDevice = channel.deviceId;
    }
    DeviceRecord device{};
    devices.GetDeviceRecord(lastDevice, device);
    // The device of the last checked channel stands for the whole selection here and in the device
    // type tests below.
    m_nSearchChannelCount = device.channelCount;
    m_dlgTimeLine.SetChannelRows(m_nSearchChannelCount);
    request->count = count;
    if (m_nSearchMode == 3) {
        request->eventType = m_dlgSearchTime.GetRecordTypeMask();
    }
    // The day's bounds are written straight into the request, so a failure must end the search
    // before it is sent.
    if (!m_dlgSearchTime.GetSelectedDay(&request->start, &request->end)) {
        Warn(771);
        return;
    }
    if (m_bLiveMode == 1) {
        // False means the operator chose to keep recording; the search is dropped and the live
        // view stays as it is.
        if (!StopWindowRecordingForSearch()) {
            return;
        }
        // Closing forgets the audio window; the live view's return gives it its audio back.
        const std::int32_t audioWindow = m_nLiveAudioWindow;
        CloseAllWindows(1);
        m_nRestoreAudioWindow = audioWindow;
        m_bLiveMode = 0;
    }
    m_dlgPlaybackBar.ResetSpeed();
    switch (m_nSearchMode) {
        case 1:
            // A time search is not run for device type 1: the operator gets a text and the search
            // view is shown again.
            if (devices.GetDeviceType(lastDevice) == 1) {
                Warn(151);
                PostMessage(WM_MAIN_SHOW_SEARCH_VIEW, 0, 0);
            } else {
                SearchTimes(request, length);
            }
            break;
        case 2:
            m_dlgFileSearch.HideFileButtons(devices.GetDeviceType(lastDevice) != 0 ? 1 : 0);
            SearchFiles(request, length);
            break;
        case 3:
            SearchEvents(request, length);
            break;
        case 4:
            RunBackupTimeSearch(request, length);
            break;
        default:
            break;
    }
    // Reached after the mode's search has run, so clicks and keys made during the wait do not act
    // on the new results. The early returns above leave the queue alone.
    FlushInput();
}

// Stops the recording of each live window, asking the operator once for all of them. Returns false
// only when that question is refused; a stop that fails does not hold up the search. Without a
// sheet there is nothing to stop.
bool CDornaUIDlg::StopWindowRecordingForSearch() {
    if (m_pMysheet == nullptr) {
        return true;
    }
    std::array<_display_port, 132> ports{};
    const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), 132);
    bool asked = false;
    for (std::int32_t window = 0; window < count; ++window) {
        if (!m_pMysheet->IsWindowRecording(window)) {
            continue;
        }
        if (!asked) {
            if (!Ask(942)) {
                return false;
            }
            // Set after the first yes, so further recording windows are stopped without asking
            // again.
            asked = true;
        }
        const _display_port& port = ports[static_cast<std::size_t>(window)];
        LiveRecordItem item{};
        item.deviceId = static_cast<std::int32_t>(port.deviceId);
        item.channel = static_cast<std::int32_t>(port.channel);
        BusMessage answer;
        GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_RECORD_STOP, &item,
                                    sizeof(item), answer);
        // The record state is cleared only when the stop answered 0. The port gives a device and a
        // channel number while the sheet works with channel keys, so the device's channels are
        // searched for the matching number.
        if (AnswerCode(answer) == 0) {
            ChannelRecord channels[256];
            const int n = GetDeviceManager().GetDeviceChannels(item.deviceId, channels, 256);
            for (int i = 0; i < n; ++i) {
                if (channels[i].channelNumber == item.channel) {
                    m_pMysheet->SetChannelRecordState(channels[i].key, 0);
                }
            }
        }
        GetMessageBus().FreeMessage(answer);
    }
    return true;
}

void CDornaUIDlg::ShowSearchWait() {
    // The window is created on first use and afterwards only hidden and shown again.
    if (m_dlgWait.m_hWnd == nullptr) {
        m_dlgWait.Create(CWaitDlg::IDD, this);
    }
    m_dlgWait.PlaceOver(this);
    m_dlgWait.ShowWindow(SW_SHOW);
    m_dlgWait.SetDlgItemText(1515, Text(833).c_str());
    // Paints the window at once instead of leaving it to the message queue, because the callers go
    // straight on to wait for the search.
    m_dlgWait.UpdateWindow();
}

void CDornaUIDlg::SearchTimes(const RecordSearchRequest* request, std::int32_t length) {
    ShowSearchWait();
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_SEARCH, 0, 0, BUS_SEARCH_TIMES, request, length,
                                answer);
    m_dlgWait.ShowWindow(SW_HIDE);
    // The items are copied out before FreeMessage, after which the answer's data must not be
    // touched.
    const std::vector<RecordTimeItem> times = ItemsOf<RecordTimeItem>(answer);
    GetMessageBus().FreeMessage(answer);
    m_dlgTimeLine.SetRecordTimes(times.data(), static_cast<std::int32_t>(times.size()));
    if (times.empty()) {
        Ask(766);
    }
}

void CDornaUIDlg::SearchFiles(const RecordSearchRequest* request, std::int32_t length) {
    ShowSearchWait();
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_SEARCH, 0, 0, BUS_SEARCH_FILES, request, length,
                                answer);
    m_dlgWait.ShowWindow(SW_HIDE);
    const std::vector<RecordFileItem> files = ItemsOf<RecordFileItem>(answer);
    GetMessageBus().FreeMessage(answer);
    // Two orders are kept on purpose: the member is sorted by start because OnSeekRecord and
    // OnCheckRecordTime walk it in time order, while the list view gets the files as the answer
    // listed them.
    m_foundFiles = files;
    SortByStart(m_foundFiles);
    m_dlgFileSearch.FillList(files.data(), static_cast<std::int32_t>(files.size()));
    m_dlgFileSearch.KeepSearchRequest(request, length);
    if (files.empty()) {
        Warn(766);
    }
}

void CDornaUIDlg::SearchEvents(const RecordSearchRequest* request, std::int32_t length) {
    ShowSearchWait();
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_SEARCH, 0, 0, BUS_SEARCH_EVENTS, request,
                                length, answer);
    m_dlgWait.ShowWindow(SW_HIDE);
    const std::vector<RecordEventItem> events = ItemsOf<RecordEventItem>(answer);
    GetMessageBus().FreeMessage(answer);
    // Sorted for the event moves of OnSeekRecord, while the list view keeps the answer's own
    // order.
    m_foundEvents = events;
    SortByStart(m_foundEvents);
    m_dlgEventSearch.FillList(events.data(), static_cast<std::int32_t>(events.size()));
    if (events.empty()) {
        Ask(766);
    }
}

// Puts a device's recording days into the calendar and returns 1 if it has any, else 0. The first
// answer with dates is kept per device and used from then on without asking the bus; an empty
// answer is not kept, so the next call asks again.
int CDornaUIDlg::QueryRecordDates(std::int32_t deviceId) {
    m_nLastDateDevice = deviceId;
    const auto kept = m_recordDays.find(deviceId);
    if (kept != m_recordDays.end()) {
        const RecordDays& days = kept->second;
        m_dlgSearchTime.SetRecordMonths(days.masks.data(),
                                        static_cast<std::int32_t>(days.masks.size()),
                                        days.firstYear, days.firstMonth);
        return 1;
    }
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_SEARCH, 0, deviceId, BUS_SEARCH_DATES, nullptr,
                                0, answer);
    const std::vector<CORVANE::_qv_date_> dates = ItemsOf<CORVANE::_qv_date_>(answer);
    GetMessageBus().FreeMessage(answer);
    ++m_nDateQueries;
    if (dates.empty()) {
        // Clears the months that another device may have left in the calendar.
        m_dlgSearchTime.SetRecordMonths(nullptr, 0, 0, 0);
        return 0;
    }
    RecordDays days;
    days.masks = BuildRecordMonthMasks(dates, &days.firstYear, &days.firstMonth);
    m_dlgSearchTime.SetRecordMonths(days.masks.data(), static_cast<std::int32_t>(days.masks.size()),
                                    days.firstYear, days.firstMonth);
    // The move empties `days`, so it has to come after the calendar has read the masks.
    m_recordDays[deviceId] = std::move(days);
    return 1;
}

void CDornaUIDlg::OnSearchTreeClick(NMHDR*, LRESULT* result) {
    const std::int32_t device = m_dlgSearchChannels.GetCurrentDevice();
    // 0 means that no device is current in the tree, so the calendar stays as it is.
    if (device != 0) {
        QueryRecordDates(device);
    }
    *result = 0;
}

LRESULT CDornaUIDlg::OnSearchDevice(WPARAM, LPARAM lParam) {
    m_dlgSearchTime.SetSearchDevice(static_cast<std::int32_t>(lParam), m_bEventSearchMode);
    return 0;
}

LRESULT CDornaUIDlg::OnCalendarChanged(WPARAM, LPARAM) {
    if (m_dlgTimeLine.m_hWnd != nullptr && m_dlgTimeLine.IsWindowVisible()) {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        // Only the start moves the time line; the end is fetched because the call fills both.
        if (m_dlgSearchTime.GetSelectedDay(&start, &end)) {
            m_dlgTimeLine.SetDate(start);
        }
    }
    return 0;
}

// Goes back to the search pane of the current mode; mode 4 has no case here and changes no pane.
// StartPlayback also calls this directly after a refused start.
LRESULT CDornaUIDlg::OnRerunSearch(WPARAM, LPARAM) {
    m_nPlaybackAudioWindow = -1;
    m_dlgPlaybackBar.ResetSpeed();
    switch (m_nSearchMode) {
        case 1:
            OnTimeSearch();
            break;
        case 2:
            OnFileManage();
            break;
        case 3:
            OnEventSearch();
            break;
        default:
            break;
    }
    return 0;
}

LRESULT CDornaUIDlg::OnShowSearchView(WPARAM, LPARAM) {
    m_bPlaybackShown = 0;
    m_dlgPlaybackBar.ShowWindow(SW_HIDE);
    CWnd* view = ToolWindow(m_nSearchMode + 1);
    if (view != nullptr && view->m_hWnd != nullptr) {
        view->ShowWindow(SW_SHOW);
    }
    // Undoes the disabling in ShowPlayback, so channels and day can be chosen again.
    m_dlgSearchChannels.EnableWindow(TRUE);
    m_dlgSearchTime.EnableWindow(TRUE);
    return 0;
}

// Reopens the stream of each window recorded in m_ports, binds it in the sheet again and restarts
// recordings that were on. The audio choice and the layout follow, and m_bLiveMode is set last. A
// window that cannot be reopened is unbound and the loop goes on with the next.
void CDornaUIDlg::RestoreLiveView() {
    UpdateWindow();
    LocalFolders folders;
    const bool haveFolders = GetLocalFolders(&folders);
    // Done before the loop, which resets the audio window if its stream fails to open. -1 marks
    // that nothing is waiting to be restored.
    if (m_nRestoreAudioWindow >= 0) {
        m_nLiveAudioWindow = m_nRestoreAudioWindow;
        m_nRestoreAudioWindow = -1;
    }
    CDeviceManager& devices = GetDeviceManager();
    for (std::size_t n = 0; n < 128; ++n) {
        const _display_port port = m_ports[n];
        // A port with stream 0 shows nothing and needs no reopening.
        if (port.stream == 0) {
            continue;
        }
        const std::int32_t deviceId = static_cast<std::int32_t>(port.deviceId);
        const std::int32_t key = ChannelKeyOfPort(port);
        LiveOpenRequest open{key, m_streamKinds[n], port.portIndex, {}};
        BusMessage answer;
        GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_LIVE_OPEN, &open,
                                    sizeof(open), answer);
        // A negative channel key counts as a failed open, whatever the answer says.
        const std::int32_t result = key < 0 ? -1 : AnswerCode(answer);
        GetMessageBus().FreeMessage(answer);
        if (result != LIVE_OPEN_OK) {
            // Audio must not be selected on a window without a stream; -1 makes the audio step
            // after the loop skip itself.
            if (m_nLiveAudioWindow == port.portIndex) {
                m_nLiveAudioWindow = -1;
            }
            if (m_pMysheet != nullptr) {
                m_pMysheet->UnbindWindow(port.portIndex);
            }
        } else if (m_pMysheet != nullptr) {
            m_pMysheet->BindWindow(port.portIndex, key);
            // The sheet still knows which windows were recording. Without the folder settings
            // there is no target path, so the recording is not started again.
            if (haveFolders && m_pMysheet->IsWindowRecording(port.portIndex)) {
                ChannelRecord channel{};
                DeviceRecord device{};
                devices.GetChannelRecord(key, channel);
                devices.GetDeviceRecord(deviceId, device);
                LiveRecordItem item{};
                std::snprintf(item.recordFolder, sizeof(item.recordFolder), "%s",
                              folders.recordFolder.c_str());
                // The setting is in minutes and the request in seconds: 10 becomes 600.
                item.packSeconds = static_cast<std::uint32_t>(folders.packMinutes) * 60;
                item.deviceId = deviceId;
                item.channel = channel.channelNumber;
                item.channelKey = key;
                // Bounded by the smaller of the two arrays, so neither is overrun if their sizes
                // differ.
                std::memcpy(item.deviceName, device.name,
                            std::min(sizeof(item.deviceName), sizeof(device.name)));
                BusMessage recorded;
                GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_RECORD_START, &item,
                                            sizeof(item), recorded);
                if (AnswerCode(recorded) == LIVE_RECORD_ALL_DONE) {
                    PostMessage(WM_MAIN_RECORD_STATE, static_cast<WPARAM>(key), 1);
                }
                GetMessageBus().FreeMessage(recorded);
            }
        }
        PostMessage(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
    }
    if (m_nLiveAudioWindow >= 0 && m_nLiveAudioWindow < 128) {
        const _display_port& port = m_ports[static_cast<std::size_t>(m_nLiveAudioWindow)];
        m_windowMarks[static_cast<std::size_t>(m_nLiveAudioWindow)] |= WINDOW_MARK_AUDIO;
        AudioControl control{};
        control.flags = AUDIO_CONTROL_SELECT;
        control.deviceId = static_cast<std::int32_t>(port.deviceId);
        control.channel = port.channel;
        GetMessageBus().PostMessageRecord(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_LIVE_AUDIO, &control,
                                          sizeof(control));
        OnDeviceAlarmRepaint(0, 0);
    }
    m_nSavedSplitMode = m_dlgLive.GetSplitMode();
    LAYOUT_SetSplitMode(m_nSavedSplitMode, false, 0);
    // Reads the ports back after the split mode is applied, so m_ports and the display follow the
    // same layout. A count of 0 leaves the display's ports untouched.
    const std::int32_t count = LAYOUT_GetLayoutInfo(m_ports.data(), 132);
    if (count > 0) {
        DISPLAY_SetDisplayPort(m_ports.data(), count);
    }
    m_bLiveMode = 1;
}

// Looks for the first window that shows the playback stream and sends one stop request for it. The
// playback flags are reset even if no such window is found.
void CDornaUIDlg::StopPlayback() {
    std::array<_display_port, 132> ports{};
    const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), 128);
    for (std::int32_t window = 0; window < count; ++window) {
        const _display_port& port = ports[static_cast<std::size_t>(window)];
        if (port.stream != kPlaybackVideoStream) {
            continue;
        }
        // Lays one channel reference directly behind the head, the same form StartPlayback builds
        // for its list.
        struct {
            PlaybackStartRequest head;
            ChannelRef channel;
        } stop{};
        stop.head.firstWindow = window;
        stop.channel.deviceId = static_cast<std::int32_t>(port.deviceId);
        BusMessage answer;
        GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_STOP, &stop,
                                    sizeof(stop), answer);
        GetMessageBus().FreeMessage(answer);
        PostMessage(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
        // One request per call: the loop ends at the first playback window, even when several
        // windows are playing.
        break;
    }
    m_bPlaybackShown = 0;
    m_nPlaybackAudioWindow = -1;
}

// Sends the head and the channel list as one block and returns true only for PLAYBACK_START_OK. On
// a refusal it has already told the operator and gone back to the search pane, so callers have
// nothing to tidy up and just return.
bool CDornaUIDlg::StartPlayback(const std::vector<ChannelRef>& channels, std::uint32_t start,
                                std::uint32_t end) {
    std::vector<std::uint8_t> buffer(sizeof(PlaybackStartRequest) +
                                     channels.size() * sizeof(ChannelRef));
    PlaybackStartRequest head{0, start, end, 0, static_cast<std::int32_t>(channels.size())};
    std::memcpy(buffer.data(), &head, sizeof(head));
    std::memcpy(buffer.data() + sizeof(head), channels.data(),
                channels.size() * sizeof(ChannelRef));
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_START,
                                buffer.data(), static_cast<std::int32_t>(buffer.size()), answer);
    const std::int32_t code = AnswerCode(answer);
    GetMessageBus().FreeMessage(answer);
    if (code == PLAYBACK_START_OK) {
        return true;
    }
    // Busy and disconnected have texts of their own; any other refusal is a failed start too.
    Ask(code == CORVANE::CORVANE_ERR_BUSY            ? 768
        : code == CORVANE::CORVANE_ERR_NOT_CONNECTED ? 767
                                                     : 5);
    OnRerunSearch(0, 0);
    return false;
}

// Swaps the result view for the video area once playback has started, sets the layout and shows
// the bar. Both callers run it only after StartPlayback has succeeded.
void CDornaUIDlg::ShowPlayback(std::uint32_t splitMode, CWnd* resultView, int textId) {
    m_videoArea.ShowWindow(SW_SHOW);
    if (resultView != nullptr && resultView->m_hWnd != nullptr) {
        resultView->ShowWindow(SW_HIDE);
    }
    SplitModeRequest split{splitMode, 0, 0};
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_SPLIT_MODE, &split,
                                sizeof(split), answer);
    GetMessageBus().FreeMessage(answer);
    PostMessage(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
    m_dlgPlaybackBar.ShowWindow(SW_SHOW);
    // Channels and day stay locked during playback; OnShowSearchView unlocks them.
    m_dlgSearchChannels.EnableWindow(FALSE);
    m_dlgSearchTime.EnableWindow(FALSE);
    m_dlgPlaybackBar.SetSplitMode(splitMode);
    m_bPlaybackShown = 1;
    // With the live mode off, a later OnSearch skips closing the live windows.
    m_bLiveMode = 0;
    WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_REMOTE_REPLAY, Text(textId)});
}

void CDornaUIDlg::PlayRow(bool eventList, int item) {
    // Talk ends before the right is checked, so it stops even if the replay is then refused.
    if (m_pMysheet != nullptr) {
        m_pMysheet->StopTalk();
    }
    // A double-click beside the rows gives item -1 and is ignored, though the right is checked
    // first.
    if (!MayReplay() || item < 0) {
        return;
    }
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::int32_t channel = 0;
    const std::int32_t device =
        eventList ? m_dlgEventSearch.GetSelectedEvent(item, &start, &end, &channel)
                  : m_dlgFileSearch.GetSelectedFile(item, &start, &end, &channel);
    // Taken before playback starts, since ShowPlayback later replaces the layout.
    m_nSavedSplitMode = m_dlgLive.GetSplitMode();
    if (!StartPlayback({{device, channel}}, start, end)) {
        return;
    }
    // The recorder's first pictures arrive before the area is shown.
    WaitMs(g_showDelayMs);
    m_dlgPlaybackBar.EnableSpeedControls(GetDeviceManager().GetDeviceType(device) == 0 ? 1 : 0);
    m_dlgPlaybackBar.m_bEventPlayback = eventList ? 1 : 0;
    // 0x10000 is the layout PlaybackSplitMode gives for one channel. The cast is needed because
    // the two views are of different classes and the choice needs one common pointer type.
    ShowPlayback(0x10000, eventList ? static_cast<CWnd*>(&m_dlgEventSearch) : &m_dlgFileSearch,
                 eventList ? 778 : 777);
}

void CDornaUIDlg::OnEventListDblClk(NMHDR* header, LRESULT* result) {
    PlayRow(true, reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
    *result = 0;
}

void CDornaUIDlg::OnFileListDblClk(NMHDR* header, LRESULT* result) {
    PlayRow(false, reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
    *result = 0;
}

// Plays the checked channels together from the time line's start time to the end of that day. The
// windows are shown only once the playback reports a position; if it never does, the playback is
// stopped again.
void CDornaUIDlg::OnTimePlayback() {
    if (m_pMysheet != nullptr) {
        m_pMysheet->StopTalk();
    }
    if (!MayReplay()) {
        return;
    }
    std::int32_t keys[kMaxSearchChannels];
    std::fill(std::begin(keys), std::end(keys), -1);
    const std::int32_t count = m_dlgSearchChannels.GetCheckedChannels(keys, kMaxSearchChannels);
    if (count <= 0) {
        Ask(769);
        return;
    }
    // No layout shows more windows than that.
    if (count > kMaxPlaybackWindows) {
        Ask(768);
        return;
    }
    m_nSavedSplitMode = m_dlgLive.GetSplitMode();
    const std::uint32_t start = m_dlgTimeLine.GetStartTime();
    // The end is the last second of the start's local day: a start at 14:30 plays until 23:59:59
    // of the same date.
    struct tm day = UnixTimeToLocalTm(start);
    day.tm_hour = 23;
    day.tm_min = 59;
    day.tm_sec = 59;
    const std::uint32_t end = MakeUnixTime(day);
    std::vector<ChannelRef> channels;
    for (std::int32_t i = 0; i < count; ++i) {
        ChannelRecord record{};
        GetDeviceManager().GetChannelRecord(keys[i], record);
        channels.push_back({record.deviceId, record.channelNumber});
    }
    // The count is between 1 and 64 here, so a row is always found and the mode is never 0.
    const std::uint32_t splitMode = PlaybackSplitMode(count);
    if (!StartPlayback(channels, start, end)) {
        return;
    }
    // One device is asked for the position on behalf of all channels: that of the last checked
    // one.
    const std::int32_t device = channels.back().deviceId;
    bool positioned = false;
    for (int poll = 0; poll < g_positionPolls && !positioned; ++poll) {
        WaitMs(g_pollIntervalMs);
        BusMessage answer;
        GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_OSD_TIME,
                                    &device, sizeof(device), answer);
        // A code of 0 keeps the loop polling; another value ends it. Each round waits first, so
        // the start has time to take effect before the first question.
        positioned = AnswerCode(answer) != 0;
        GetMessageBus().FreeMessage(answer);
    }
    if (!positioned) {
        // The start was accepted, so the playback has to be ended before the failure is shown.
        StopPlayback();
        Warn(5);
        return;
    }
    ShowPlayback(splitMode, &m_dlgTimeLine, 776);
}

// Moves the caller's time to a neighbouring record. wParam 0 and 1 go forward and back through the
// files, 2 and 3 through the events. If no record fits, the time stays as it was.
LRESULT CDornaUIDlg::OnSeekRecord(WPARAM wParam, LPARAM lParam) {
    // The result is written back through this pointer, so the message must be sent, not posted,
    // and the variable must outlive the call.
    auto* time = reinterpret_cast<std::uint64_t*>(lParam);
    if (time == nullptr) {
        return 0;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
    if (wParam <= 1) {
        for (const RecordFileItem& file : m_foundFiles) {
            items.emplace_back(file.start, file.end);
        }
    } else if (wParam <= 3) {
        for (const RecordEventItem& event : m_foundEvents) {
            items.emplace_back(event.start, event.end);
        }
    }
    const std::uint64_t t = *time;
    if (wParam == 0 || wParam == 2) {
        for (const auto& [start, end] : items) {
            // The first later start is the nearest one only because the items are sorted. With
            // starts 100, 200 and 300, a time of 200 moves to 300, since an equal start does not
            // count.
            if (start > t) {
                *time = start;
                return 0;
            }
        }
    } else if (wParam == 1 || wParam == 3) {
        // Finds the first item from the second on that has not ended before t and takes the start
        // of the one before it. With 100-150, 200-250 and 300-350, a time of 220 stops at the
        // second and gives 100. Item 0 has no predecessor, so the loop begins at 1.
        for (std::size_t i = 1; i < items.size(); ++i) {
            if (items[i].second >= t) {
                *time = items[i - 1].first;
                return 0;
            }
        }
    }
    return 0;
}

// Places a time against the found files and writes the outcome into the sender's query. wParam 0
// compares with the file around or after the reference time; other values ask whether the
// reference lies past the last file's start.
LRESULT CDornaUIDlg::OnCheckRecordTime(WPARAM wParam, LPARAM lParam) {
    auto* query = reinterpret_cast<RecordTimeQuery*>(lParam);
    if (query == nullptr) {
        return 0;
    }
    if (wParam == 0) {
        for (const RecordFileItem& file : m_foundFiles) {
            // Takes the first file that ends after the reference. With a file 100-200 and
            // reference 150, a time of 250 gives 1, 50 gives -1 and 180 gives 0; both ends count
            // as inside. When no file ends later, the result is left unchanged.
            if (file.end > query->referenceTime) {
                query->result = query->timeToCheck > file.end     ? 1
                                : query->timeToCheck < file.start ? -1
                                                                  : 0;
                return 0;
            }
        }
        return 0;
    }
    // Nothing was found to compare with: the sender's value stands.
    if (!m_foundFiles.empty()) {
        // The files are sorted by start, so the last one has the latest start. A reference equal
        // to that start gives 0.
        query->result = query->referenceTime > m_foundFiles.back().start ? 1 : 0;
    }
    return 0;
}
