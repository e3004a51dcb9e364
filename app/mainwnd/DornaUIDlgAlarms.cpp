// Arming recorders, their alarm and record-status messages, the marks over the live windows,
// "Network Break", and the alarm panel at the bottom of the main window.
//
// The recorder's callback runs on an SDK thread; it only copies the message and posts it to
// the main window, whose UI thread then owns the marks and the lists alone (no lock).

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/LangTable.h"
#include "core/OperationLog.h"
#include "corvane/Corvane.h"
#include "mainwnd/DecodedPictureSink.h"
#include "mainwnd/DornaUIDlg.h"
#include "tessel/Layout.h"
#include "winui/DC.h"
#include "winui/User32.h"

namespace {

using namespace CORVANE;

// The post carries no data: both parameters are 0, and the messages themselves wait in the mailbox
// until the UI thread drains it.
constexpr UINT WM_MAIN_RECORDER_MESSAGE = WM_APP + 29;
// How long the program's end waits for the recorders to close their alarm channels.
constexpr int kAlarmCloseWaitMs = 300;
constexpr COLORREF kStripColour = RGB(31, 32, 34);
// Must match the size of m_windowMarks and m_windowMarksShown. The layout arrays hold 132 entries,
// but marks exist for the first 128 windows alone, so each loop over marks stops there.
constexpr std::size_t kMarkWindows = 128;
// Indexed by mark bit, 0 to 7. The ninth bitmap takes the place of bit 2 for devices whose type is
// not 0.
constexpr UINT kMarkBitmaps[9] = {258, 260, 261, 471, 473, 474, 671, 472, 738};

// Owns a copy of the bytes, because the message is handled on another thread after the callback
// that delivered its buffer has returned.
struct RecorderMessage {
    int command = 0;
    int loginId = 0;
    std::vector<char> bytes;
};

// Messages on their way from the SDK's threads to the main window.
struct RecorderMailbox {
    // Guards both fields below. A null window means the mailbox is closed, and messages arriving
    // then are dropped.
    std::mutex lock;
    HWND window = nullptr;
    std::deque<RecorderMessage> queue;
};

// One mailbox serves the whole process, so the static callback reaches it without touching the
// window object. A function-local static is initialised once even when several threads make the
// first call.
RecorderMailbox& Mailbox() {
    static RecorderMailbox mailbox;
    return mailbox;
}

// What a change of one mark writes: the text numbers for set and cleared, the list that gets the
// row (alarmList false means the event list), and the type shown in it. A setText of 0 means the
// mark writes nothing, and a typeText of 0 gives the literal type "PIR".
struct BitRow {
    int setText;
    int clearText;
    bool alarmList;
    int kind;
    int typeText;
    int logMinor;  // 0: no log row
};
// Rows per mark bit; bit 2 of devices of other SDK types is the PIR row below.
constexpr BitRow kBitRows[8] = {
    {426, 920, true, 1, 379, LOG_ALARM_MOTION},
    {428, 921, true, 2, 380, LOG_ALARM_SENSOR},
    {432, 922, true, 3, 331, LOG_ALARM_VIDEO_LOSS},
    {0, 0, false, 0, 0, 0},
    {866, 867, false, 1, 423, 0},
    {866, 867, false, 2, 424, 0},
    {866, 867, false, 3, 422, 0},
    {866, 867, false, 4, 940, 0},
};
constexpr BitRow kPirRow = {7, 8, true, 3, 0, LOG_ALARM_PIR};

// Laid out as the entries stand in the recorder's buffer, which is copied over it byte for byte,
// so the field order and sizes must not change. The input number is consulted for code 1 alone.
struct AlarmMessageEntry {
    std::uint32_t code;
    std::int32_t input;
    std::int32_t channel;
    std::uint32_t unused;
};
// The number of entries is the message length divided by this size: 40 bytes give two entries, and
// the last 8 bytes are ignored.
static_assert(sizeof(AlarmMessageEntry) == 16);
// The kind is a code of its own and not a mark bit; HandleRecorderMessage maps it to the record
// marks.
struct RecordStatusEntry {
    std::uint32_t kind;
    std::int32_t channel;
};
static_assert(sizeof(RecordStatusEntry) == 8);

}  // namespace

int CDornaUIDlg::OnRecorderMessage(int command, int loginId, char* buffer, unsigned int length,
                                   void*) {
    // Command 0 carries alarm entries and command 1 record status entries; other commands are
    // acknowledged and dropped before the lock is taken.
    if (command != 0 && command != 1) {
        return 1;
    }
    RecorderMailbox& mailbox = Mailbox();
    std::lock_guard<std::mutex> hold(mailbox.lock);
    if (mailbox.window == nullptr) {
        return 1;
    }
    RecorderMessage message;
    message.command = command;
    message.loginId = loginId;
    if (buffer != nullptr && length > 0) {
        message.bytes.assign(buffer, buffer + length);
    }
    // Only the message that finds the queue empty posts to the window. Later ones ride on that
    // post, since the UI thread takes the whole queue at once, so a burst of alarms does not flood
    // the window's message queue.
    const bool first = mailbox.queue.empty();
    mailbox.queue.push_back(std::move(message));
    if (first) {
        ::PostMessage(mailbox.window, WM_MAIN_RECORDER_MESSAGE, 0, 0);
    }
    return 1;
}

// From here on the callback accepts messages. Any left from an earlier use are dropped, so the
// first message afterwards finds an empty queue and posts.
void CDornaUIDlg::OpenRecorderMailbox() {
    std::lock_guard<std::mutex> hold(Mailbox().lock);
    Mailbox().window = m_hWnd;
    Mailbox().queue.clear();
}

void CDornaUIDlg::CloseAlarmChannels() {
    // Side by side, and a recorder that does not answer in time is let go: none holds up the
    // end.
    std::vector<std::function<void()>> closes;
    for (const auto& [device, handle] : m_alarmChannels) {
        // A device can stand in the map with handle 0, when the setup call returned no channel; it
        // has nothing to close.
        if (handle != 0) {
            closes.push_back([deviceHandle = GetDeviceManager().GetDeviceHandle(device),
                              handle = handle] { CORVANE_CloseAlarmChan(deviceHandle, handle); });
        }
    }
    // Waits at most 300 ms for all the closes together. They hold no cancel binding, so the Cancel
    // below reaches just the arm and disarm calls that are bound to m_alarmCalls.
    RunDeviceCallsWithin(std::move(closes), kAlarmCloseWaitMs);
    // An arm given up and still waiting for its recorder, or a disarm's close, ends now.
    m_alarmCalls->Cancel();
    m_alarmChannels.clear();
    std::lock_guard<std::mutex> hold(Mailbox().lock);
    // A callback still running on an SDK thread either queued its message before this lock, and
    // loses it to the clear, or sees the null window and returns.
    Mailbox().window = nullptr;
    Mailbox().queue.clear();
}

LRESULT CDornaUIDlg::OnRecorderMessagePosted(WPARAM, LPARAM) {
    std::deque<RecorderMessage> messages;
    {
        std::lock_guard<std::mutex> hold(Mailbox().lock);
        // Swapping under the lock and handling afterwards keeps the SDK threads from waiting on
        // list rows and log writes. It also leaves the queue empty, so the next message posts
        // again.
        messages.swap(Mailbox().queue);
    }
    for (RecorderMessage& message : messages) {
        HandleRecorderMessage(message.command, message.loginId, message.bytes.data(),
                              message.bytes.size());
    }
    return 0;
}

// An lParam of 0 arms the device in wParam and 1 disarms it; other values do nothing. Arming a
// device already in m_alarmChannels, or disarming one that is not there, returns without a call to
// the recorder.
LRESULT CDornaUIDlg::OnArmDevice(WPARAM wParam, LPARAM lParam) {
    const std::int32_t device = static_cast<std::int32_t>(wParam);
    CDeviceManager& manager = GetDeviceManager();
    if (lParam == 0) {
        if (m_alarmChannels.count(device) != 0) {
            return 0;
        }
        const int deviceHandle = manager.GetDeviceHandle(device);
        const int loginId = manager.GetLoginId(device);
        // Asked with the window usable. Given up, the device stays unarmed (to be armed again),
        // and a channel it opened late is closed.
        int handle = 0;
        // The lambdas capture handles and shared pointers by value, not the dialog, so a call that
        // outlives the wait still has valid data. The binding lets CloseAlarmChannels cancel it,
        // and the order lock keeps an arm and a disarm from overlapping.
        if (!AwaitDeviceCall<int>(
                [deviceHandle, loginId, cancel = m_alarmCalls, order = m_alarmCallOrder] {
                    corvane::CallCancelBinding binding(cancel);
                    std::lock_guard inOrder(*order);
                    return CORVANE_SetupAlarmChan(deviceHandle, loginId);
                },
                &handle,
                [deviceHandle, cancel = m_alarmCalls](const int& late) {
                    if (late != 0) {
                        corvane::CallCancelBinding binding(cancel);
                        CORVANE_CloseAlarmChan(deviceHandle, late);
                    }
                })) {
            return 0;
        }
        if (handle != 0) {
            CORVANE_SetDVRMessageCallBack(deviceHandle, &CDornaUIDlg::OnRecorderMessage, this);
        }
        m_alarmChannels[device] = handle;
    } else if (lParam == 1) {
        auto armed = m_alarmChannels.find(device);
        if (armed == m_alarmChannels.end()) {
            return 0;
        }
        // Nobody waits for the close: a recorder that stopped answering holds up nothing.
        StartDeviceCall([deviceHandle = manager.GetDeviceHandle(device), handle = armed->second,
                         cancel = m_alarmCalls, order = m_alarmCallOrder] {
            corvane::CallCancelBinding binding(cancel);
            std::lock_guard inOrder(*order);
            CORVANE_CloseAlarmChan(deviceHandle, handle);
        });
        std::array<_display_port, 132> ports{};
        const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), 128);
        for (std::int32_t n = 0; n < count && n < 128; ++n) {
            if (ports[static_cast<std::size_t>(n)].deviceId == static_cast<std::uint32_t>(device)) {
                // Alarm and record marks come from the channel being closed, so nothing would
                // clear them later. The audio mark does not, and stays: 0x4A becomes 0x08.
                m_windowMarks[static_cast<std::size_t>(n)] &= WINDOW_MARK_AUDIO;
            }
        }
        // Erased last, since it invalidates the iterator; the close call above already holds its
        // own copy of the handle.
        m_alarmChannels.erase(armed);
        OnDeviceAlarmRepaint(0, 0);
    }
    return 0;
}

// Writes one row for one mark that was set or cleared: to the alarm list or the event list, and to
// the operation log when the row names a log code.
void CDornaUIDlg::WriteMarkRow(const _display_port& port, int bit, bool set, int sdkType) {
    // Bit 2 has two meanings: on a device of type 0 it is video loss (texts 432 and 922), on other
    // types PIR (texts 7 and 8).
    const BitRow& row = bit == 2 && sdkType != 0 ? kPirRow : kBitRows[bit];
    if (row.setText == 0) {
        return;
    }
    DeviceRecord device{};
    GetDeviceManager().GetDeviceRecord(static_cast<std::int32_t>(port.deviceId), device);
    std::array<ChannelRecord, 256> channels{};
    const int count = GetDeviceManager().GetDeviceChannels(static_cast<std::int32_t>(port.deviceId),
                                                           channels.data(), 256);
    // A channel number past the device's channel list gives an empty name instead of a read beyond
    // the filled entries.
    const char* channelName = port.channel < count ? channels[port.channel].name : "";
    char prefix[512];
    std::snprintf(prefix, sizeof(prefix), "%s[%s] %s[%s]: ", Text(905).c_str(), device.name,
                  Text(582).c_str(), channelName);
    // The prefix is cut to its buffer if the names are long, but the event text is appended
    // outside that buffer and so is never cut.
    const std::string text = std::string(prefix) + Text(set ? row.setText : row.clearText);
    const std::string type = row.typeText != 0 ? Text(row.typeText) : std::string("PIR");
    if (row.alarmList) {
        m_dlgAlarmList.AddAlarmRow(1, row.kind, type.c_str(), device.name, channelName,
                                   text.c_str());
    } else {
        m_dlgEventList.AddEventRow(3, row.kind, type.c_str(), device.name, channelName,
                                   text.c_str());
    }
    if (row.logMinor != 0) {
        WriteOperationLog({LOG_MAJOR_ALARM, row.logMinor, text});
    }
}

// Writes a row for each bit that differs between the current marks and those last reported, then
// makes them equal, so a lasting state is reported once. With 0x01 reported and 0x04 current, bit
// 0 gets a cleared row and bit 2 a set row.
void CDornaUIDlg::WriteMarkChanges(const _display_port& port, std::size_t window, int sdkType) {
    const std::uint32_t now = m_windowMarks[window];
    const std::uint32_t shown = m_windowMarksShown[window];
    for (int bit = 0; bit < 8; ++bit) {
        const std::uint32_t mask = 1u << bit;
        if ((now & mask) != (shown & mask)) {
            WriteMarkRow(port, bit, (now & mask) != 0, sdkType);
        }
    }
    m_windowMarksShown[window] = now;
}

void CDornaUIDlg::HandleRecorderMessage(int command, int loginId, const char* buffer,
                                        std::size_t length) {
    CDeviceManager& manager = GetDeviceManager();
    // A result of 0 means no device has this login. The loop below still runs then, but only to
    // reset windows without a stream.
    const std::int32_t device = manager.FindDeviceByLoginId(loginId);
    std::array<_display_port, 132> ports{};
    const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), 128);
    const int sdkType = device != 0 ? manager.GetDeviceType(device) : 0;
    std::vector<AlarmMessageEntry> alarms(command == 0 ? length / sizeof(AlarmMessageEntry) : 0);
    std::vector<RecordStatusEntry> status(command == 1 ? length / sizeof(RecordStatusEntry) : 0);
    if (!alarms.empty()) {
        // Copied rather than cast, as a char buffer need not be aligned for the entry type. The
        // empty check also keeps a null data pointer out of memcpy.
        std::memcpy(alarms.data(), buffer, alarms.size() * sizeof(AlarmMessageEntry));
    }
    if (!status.empty()) {
        std::memcpy(status.data(), buffer, status.size() * sizeof(RecordStatusEntry));
    }
    bool changed = false;
    for (std::int32_t n = 0; n < count && n < static_cast<std::int32_t>(kMarkWindows); ++n) {
        const std::size_t w = static_cast<std::size_t>(n);
        const _display_port& port = ports[w];
        // A window without a stream loses its marks and the reported copy together, so no cleared
        // rows are written and the next source shown there starts from zero.
        if (port.stream == 0) {
            m_windowMarks[w] = 0;
            m_windowMarksShown[w] = 0;
            continue;
        }
        if (device == 0 || port.deviceId != static_cast<std::uint32_t>(device)) {
            continue;
        }
        // An entry concerns a window when its channel matches. A sensor alarm (code 1) also
        // matches by input number: input 3 on channel 0 marks the windows of channel 3 as well as
        // those of channel 0.
        const auto concerns = [&port](const AlarmMessageEntry& entry) {
            return entry.channel == port.channel ||
                   (entry.code == 1 && entry.input == static_cast<std::int32_t>(port.channel));
        };
        if (command == 0 && sdkType == 0) {
            // For type 0 a message states the whole alarm state, so the three alarm bits are
            // rebuilt from it and an alarm it no longer lists ends. With marks 0x4A and one
            // matching entry of code 0, the bits go to 0x48 and then 0x49: a motion row is set and
            // the sensor row cleared.
            m_windowMarks[w] &= ~0x7u;
            for (const AlarmMessageEntry& entry : alarms) {
                // Codes beyond video loss would land on the audio and record bits.
                if (entry.code <= 2 && concerns(entry)) {
                    m_windowMarks[w] |= 1u << entry.code;
                    changed = true;
                }
            }
            if (m_windowMarks[w] != m_windowMarksShown[w]) {
                WriteMarkChanges(port, w, sdkType);
                changed = true;
            }
        } else if (command == 0) {
            if (alarms.empty()) {
                continue;
            }
            // Devices of other types report single events, and only the first entry is read. Codes
            // 0 to 2 set that bit, while 10 to 12 clear bit code - 10; the other alarm bits stay
            // as they are.
            const AlarmMessageEntry& entry = alarms.front();
            const std::uint32_t c = entry.code;
            const bool known = c <= 2 || (c >= 10 && c <= 12);
            if (known && concerns(entry)) {
                if (c < 10) {
                    m_windowMarks[w] |= 1u << c;
                } else if ((m_windowMarks[w] & (1u << (c - 10))) != 0) {
                    m_windowMarks[w] &= ~(1u << (c - 10));
                } else {
                    // The end of an alarm whose mark is not set here changes no bit, so
                    // WriteMarkChanges would see no difference. The cleared row is written
                    // directly, and the window needs no repaint.
                    WriteMarkRow(port, static_cast<int>(c - 10), false, sdkType);
                    continue;
                }
            }
            WriteMarkChanges(port, w, sdkType);
            changed = true;
        } else {
            // A status message also states the whole record state: bits 4 to 7 are rebuilt, while
            // the alarm and audio bits are kept.
            m_windowMarks[w] &= ~0xF0u;
            for (const RecordStatusEntry& entry : status) {
                if (entry.channel != static_cast<std::int32_t>(port.channel)) {
                    continue;
                }
                // The kinds do not follow the order of the mark bits, so a shift would not do.
                // Entries of kinds 2 and 4 for one channel give 64 + 16, or 0x50.
                switch (entry.kind) {
                    case 1:
                        m_windowMarks[w] |= WINDOW_MARK_MANUAL_RECORD;
                        break;
                    case 2:
                        m_windowMarks[w] |= WINDOW_MARK_SCHEDULE_RECORD;
                        break;
                    case 4:
                        m_windowMarks[w] |= WINDOW_MARK_MOTION_RECORD;
                        break;
                    case 8:
                        m_windowMarks[w] |= WINDOW_MARK_SENSOR_RECORD;
                        break;
                    default:
                        break;
                }
                changed = true;
            }
            if (m_windowMarks[w] != m_windowMarksShown[w]) {
                WriteMarkChanges(port, w, sdkType);
                changed = true;
            }
        }
    }
    // One post covers all windows the message touched. While playback is shown the marks are still
    // kept up to date, but no repaint is asked for.
    if (changed && !m_bPlaybackShown) {
        PostMessage(WM_MAIN_DEVICE_ALARM_REPAINT, 0, 0);
    }
}

LRESULT CDornaUIDlg::OnDeviceAlarmRepaint(WPARAM, LPARAM) {
    if (m_videoArea.m_hWnd == nullptr || !m_videoArea.IsWindowVisible()) {
        return 0;
    }
    // The strips are drawn over the pictures at the area's next paint, and at every paint
    // after it, so a new picture does not wipe them.
    std::array<_display_port, 132> ports{};
    const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), 128);
    CRect area;
    m_videoArea.GetWindowRect(&area);
    for (std::int32_t n = 0; n < count && n < static_cast<std::int32_t>(kMarkWindows); ++n) {
        const _display_port& port = ports[static_cast<std::size_t>(n)];
        if (port.width == 0) {
            continue;
        }
        // Layout positions are in screen coordinates, so the area's own corner is subtracted. With
        // the area at x 200, a window at 520 and 352 wide gets a strip from 320 to 672, 16 pixels
        // high.
        const CRect strip(port.left - area.left, port.top - area.top,
                          port.left - area.left + port.width, port.top - area.top + 16);
        m_videoArea.InvalidateRect(&strip, FALSE);
    }
    return 0;
}

// Draws the mark strip over each live window that has marks, and over the playback window whose
// audio is on. It reads the layout afresh, so the strips follow the windows after a change of
// split.
void CDornaUIDlg::DrawMarks(CDC& dc) {
    std::array<_display_port, 132> ports{};
    const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), 128);
    CRect area;
    m_videoArea.GetWindowRect(&area);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    // Loaded at the first paint and kept for the life of the dialog, so later paints touch no
    // resources.
    if (!bitmapsLoaded_) {
        for (std::size_t i = 0; i < m_overlayBitmaps.size(); ++i) {
            m_overlayBitmaps[i].LoadBitmap(kMarkBitmaps[i]);
        }
        bitmapsLoaded_ = true;
    }
    auto draw = [&](std::size_t bitmap, int x, int y) {
        CBitmap* previous = memory.SelectObject(&m_overlayBitmaps[bitmap]);
        dc.BitBlt(x, y, 16, 16, &memory, 0, 0, SRCCOPY);
        // The bitmap must leave the memory DC again: GDI allows a bitmap in one DC at a time, and
        // the DC should be destroyed holding its original one.
        memory.SelectObject(previous);
    };
    for (std::int32_t n = 0; n < count && n < static_cast<std::int32_t>(kMarkWindows); ++n) {
        const _display_port& port = ports[static_cast<std::size_t>(n)];
        if (port.width == 0) {
            continue;
        }
        const int left = port.left - area.left;
        const int top = port.top - area.top;
        const std::uint32_t marks = m_windowMarks[static_cast<std::size_t>(n)];
        // Playback windows carry no mark bits here; their audio icon comes from
        // m_nPlaybackAudioWindow.
        const bool audio = port.stream == 2 && n == m_nPlaybackAudioWindow;
        if ((port.stream != 1 || marks == 0) && !audio) {
            continue;  // the display library's own strip stays
        }
        dc.FillSolidRect(left, top, port.width, 16, kStripColour);
        if (port.stream == 1) {
            const bool pir =
                GetDeviceManager().GetDeviceType(static_cast<std::int32_t>(port.deviceId)) != 0;
            for (int bit = 0; bit < 8; ++bit) {
                if ((marks & (1u << bit)) != 0) {
                    // Each bit has a fixed 16-pixel slot, so an icon does not move when others
                    // come or go: bit 2 is drawn at left + 37 and bit 7 at left + 117.
                    draw(bit == 2 && pir ? 8 : static_cast<std::size_t>(bit), left + 16 * bit + 5,
                         top);
                }
            }
        } else {
            // The same slot as the audio bit of a live window: 16 * 3 + 5 = 53.
            draw(3, left + 53, top);
        }
    }
}

// The channel comes in wParam and the device id in lParam. networkBreaks_ logs every message,
// repeats included, while m_networkBreaks drives the labels.
LRESULT CDornaUIDlg::OnNetworkBreak(WPARAM wParam, LPARAM lParam) {
    networkBreaks_.push_back(static_cast<std::int32_t>(lParam));
    const BrokenSource source{static_cast<std::uint32_t>(lParam),
                              static_cast<std::uint16_t>(wParam)};
    // The tree's poll repeats the message while the device stays away: one entry a source.
    const bool known =
        std::any_of(m_networkBreaks.begin(), m_networkBreaks.end(), [&](const BrokenSource& b) {
            return b.deviceId == source.deviceId && b.channel == source.channel;
        });
    if (!known) {
        m_networkBreaks.push_back(source);  // its pictures are watched once its device is back
    }
    // With the area hidden there is nothing to invalidate, but the source is already stored, so
    // its label is drawn at a later paint.
    if (m_videoArea.m_hWnd == nullptr || !m_videoArea.IsWindowVisible()) {
        return 0;
    }
    for (const CRect& window : NetworkBreakWindows(source)) {
        m_videoArea.InvalidateRect(&window, FALSE);
    }
    return 0;
}

// Looked up from the current layout at each call rather than stored with the source, so a label
// follows its source when windows move. One source may fill several windows, and a hidden window
// (width 0) is left out.
std::vector<CRect> CDornaUIDlg::NetworkBreakWindows(const BrokenSource& source) {
    std::vector<CRect> windows;
    std::array<_display_port, 132> ports{};
    const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), 128);
    CRect area;
    m_videoArea.GetWindowRect(&area);
    for (std::int32_t n = 0; n < count; ++n) {
        const _display_port& port = ports[static_cast<std::size_t>(n)];
        if (port.deviceId != source.deviceId || port.channel != source.channel || port.width == 0 ||
            (port.stream != 1 && port.stream != 2)) {
            continue;
        }
        windows.emplace_back(port.left - area.left, port.top - area.top,
                             port.left - area.left + port.width, port.top - area.top + port.height);
    }
    return windows;
}

// Takes each source one step per call: offline it waits, the first call that finds it online
// starts the watch, and a later call that finds fresh pictures removes it. A label therefore ends
// at the second online call at the earliest.
void CDornaUIDlg::ForgetRefreshedNetworkBreaks() {
    // Only a source's own new pictures end its label; the other windows' pictures and the
    // area's repaints leave it standing over the last picture. Its pictures count only from
    // when its device is back: until then the decoders may still hand out pictures of frames
    // received before the break, late when the machine is busy.
    for (auto it = m_networkBreaks.begin(); it != m_networkBreaks.end();) {
        const auto deviceId = static_cast<long>(it->deviceId);
        const bool online =
            GetDeviceManager().GetDeviceStatus(static_cast<std::int32_t>(it->deviceId)) != 0;
        if (!online) {
            if (it->watching) {
                // Ending the watch returns the source to the waiting state, so pictures from this
                // short return cannot end the label after the next one.
                EndFreshPictureWatch(deviceId, it->channel);  // gone again before a picture
                it->watching = false;
            }
            ++it;
        } else if (!it->watching) {
            WatchForFreshPictures(deviceId, it->channel);
            it->watching = true;
            ++it;
        } else if (TakeFreshPictures(deviceId, it->channel)) {
            // Erasing gives the next element, so this branch must not advance the iterator as the
            // others do.
            it = m_networkBreaks.erase(it);
        } else {
            ++it;
        }
    }
}

void CDornaUIDlg::DrawNetworkBreaks(CDC& dc) {
    if (m_networkBreaks.empty()) {
        return;
    }
    const std::uint32_t split = m_dlgLive.GetSplitMode();
    // These split modes get the smaller font; all others use the larger one.
    const bool small = split == 0x800003 || split == 0x1000000 || split == 0x2000000;
    CFont font;
    font.CreateFont(small ? 10 : 15, small ? 5 : 10, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                    FF_SWISS, "Arial");
    CFont* previous = dc.SelectObject(&font);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    const CString text("Network Break");
    const CSize size = dc.GetTextExtent(text);
    for (const BrokenSource& source : m_networkBreaks) {
        for (const CRect& window : NetworkBreakWindows(source)) {
            // Centred on both axes: a text 100 wide in a window 352 wide starts 126 from its left
            // edge. A text wider than the window gives a negative offset and overhangs both sides
            // evenly.
            dc.TextOut(window.left + (window.Width() - size.cx) / 2,
                       window.top + (window.Height() - size.cy) / 2, text);
        }
    }
    // The local font is destroyed on return, and GDI does not delete a font still selected into a
    // DC.
    dc.SelectObject(previous);
}

// Both lists get the type, also the one not showing, and each gets it before its filter boxes are
// updated from it.
LRESULT CDornaUIDlg::OnDeviceType(WPARAM wParam, LPARAM) {
    m_dlgAlarmList.SetDeviceType(static_cast<int>(wParam));
    m_dlgAlarmList.UpdateFilterBoxes();
    m_dlgEventList.SetDeviceType(static_cast<int>(wParam));
    m_dlgEventList.UpdateFilterBoxes();
    return 0;
}

bool CDornaUIDlg::AlarmPaneVisible() {
    return m_dlgAlarmList.IsWindowVisible() || m_dlgEventList.IsWindowVisible();
}

// Pressing the button of the open mode closes the panel; the other button switches it over. With
// the strip open, button 1012 moves the panes to mode 2 and a second press hides them.
void CDornaUIDlg::ToggleAlarmPanel(std::int32_t mode) {
    if (AlarmPaneVisible() && m_nAlarmPaneMode == mode) {
        m_dlgAlarmList.ShowWindow(SW_HIDE);
        m_dlgEventList.ShowWindow(SW_HIDE);
        return;
    }
    CRect window;
    GetWindowRect(&window);
    // The panes are placed only when the mode changes. The mode starts at 0, which neither button
    // uses, so the first opening places them too.
    if (m_nAlarmPaneMode != mode) {
        m_nAlarmPaneMode = mode;
        PlaceAlarmPanes(window);
    }
    // The strip, the way every list button opens the panel, brings the filter boxes up to the
    // device type; the large panel shows them as they are.
    if (mode == 1) {
        m_dlgEventList.UpdateFilterBoxes();
        m_dlgAlarmList.UpdateFilterBoxes();
    }
    // The position and size zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE; the call just
    // raises and shows the pane. Only the current one is shown, though both were placed.
    m_pAlarmPane->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void CDornaUIDlg::OnAlarmPanelStrip() {
    ToggleAlarmPanel(1);
}

void CDornaUIDlg::OnAlarmPanelLarge() {
    ToggleAlarmPanel(2);
}

// A closed panel opens as the strip first, which briefly shows the pane that was current, and then
// the lists are swapped. A panel already open keeps its mode, so a large one stays large.
void CDornaUIDlg::OnShowEventList() {
    if (!m_pAlarmPane->IsWindowVisible()) {
        OnAlarmPanelStrip();
    }
    m_dlgAlarmList.ShowWindow(SW_HIDE);
    m_pAlarmPane = &m_dlgEventList;
    m_pAlarmPane->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void CDornaUIDlg::OnShowAlarmList() {
    if (!m_pAlarmPane->IsWindowVisible()) {
        OnAlarmPanelStrip();
    }
    m_dlgEventList.ShowWindow(SW_HIDE);
    // ToggleAlarmPanel shows whatever this points to, so the list chosen here is also the one that
    // returns when the panel is closed and reopened.
    m_pAlarmPane = &m_dlgAlarmList;
    m_pAlarmPane->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}
