// Record search and remote playback from the main window, end to end against simulated
// recorders: the calendar's recording days, the searches and their refusals, playback from a
// row and from the time line, the playback bar's moves and Stop.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ChannelTint.h"
#include "FakeAudioBackend.h"
#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/ADODB.h"
#include "core/DeviceManager.h"
#include "core/OperationLog.h"
#include "core/PlaybackWorker.h"
#include "core/SelectedWindow.h"
#include "core/Utilities.h"
#include "devsim/CameraServer.h"
#include "display/Display.h"
#include "mainwnd/DornaUIApp.h"
#include "tessel/Layout.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/Paints.h"

namespace program_test {
namespace {

using namespace winui::test;
using controls::test::AnswerMessageBox;
using controls::test::AnswerWarning;

// Shared ground for the tests that run the whole program. A test adds simulated recorders with
// AddRecorder, then gives RunProgram a lambda that works on the main dialog. AddRecorder returns
// the device's key, while Recorder(n) counts from 0 in the order of adding, so the first one added
// is Recorder(0) whatever its key.
class ProgramSearchTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // These waits and the timer periods below are static, so they outlive the dialog and the
        // test. They are set before the test body runs, and TearDown has to put the longer values
        // back or later tests in the process would run with the short ones.
        CDornaUIDlg::SetPlaybackWaits(20, 100, 0);
        CSearchMainDlg::SetTimerPeriods(250, 100);
    }
    void TearDown() override {
        // Static values are restored before the base class tears down. The second timer call also
        // undoes what a single test changed, such as the ten-minute tick period of the
        // lost-recorder test.
        CDornaUIDlg::SetPlaybackWaits(20, 500, 1000);
        CSearchMainDlg::SetTimerPeriods(1000, 500);
        ProgramFixture::TearDown();
    }

    // SendMessage returns after the handler has run, including a modal box shown inside it. Tests
    // therefore prepare the answer to a box first, send the command, and can check at once that no
    // prepared answer is left.
    static void Command(CDornaUIDlg& dialog, UINT id) { dialog.SendMessage(WM_COMMAND, id, 0); }

    // Polls for up to 30 seconds while messages are pumped, and gives false on a timeout. Status 0
    // counts as offline; other tests wait for that 0 after stopping a recorder.
    static bool Online(std::int32_t device) {
        return PumpUntil([&] { return GetDeviceManager().GetDeviceStatus(device) != 0; }, 30000);
    }

    // Keys come back in the order the device manager lists the channels, and tests use the index
    // as the recorder's channel number: entry 0 goes with channel 0 of the recording model.
    // Entries past the returned count are not read.
    static std::vector<std::int32_t> ChannelKeys(std::int32_t device) {
        ChannelRecord channels[256];
        const int count = GetDeviceManager().GetDeviceChannels(device, channels, 256);
        std::vector<std::int32_t> keys;
        for (int i = 0; i < count; ++i) {
            keys.push_back(channels[i].key);
        }
        return keys;
    }

    // Looks the row up by channel key, so the tree has to be filled first. The assertion leaves
    // this helper, not the calling test: a missing row is recorded as a failure and the caller
    // goes on.
    static void Tick(CDornaUIDlg& dialog, std::int32_t key, bool on = true) {
        HTREEITEM item = dialog.SearchChannels().ChannelItem(key);
        ASSERT_NE(item, nullptr) << key;
        dialog.SearchChannels().Tree().SetCheck(item, on ? TRUE : FALSE);
    }

    // Uses a real mouse click instead of selecting the item in code, so the tree's own
    // notifications run. The rectangle is that of the label alone (TRUE), and the point lies 3
    // pixels inside it at half height, clear of what stands left of the text.
    static void ClickDevice(CDornaUIDlg& dialog, std::int32_t device) {
        CTreeCtrl& tree = dialog.SearchChannels().Tree();
        HTREEITEM item = dialog.SearchChannels().DeviceItem(device);
        ASSERT_NE(item, nullptr);
        CRect rect;
        tree.GetItemRect(item, &rect, TRUE);
        ClickAt(tree.m_hWnd, POINT{rect.left + 3, rect.top + rect.Height() / 2});
        Pump();
    }

    // Picks a day of the shown month on the calendar (0 or past the month's end: a cell off
    // the month).
    static void PickDay(CDornaUIDlg& dialog, int day) {
        // The cell is found from the weekday on which the shown month begins, then hit half a cell
        // across and 8 pixels down. The day is taken in the month the calendar shows at that
        // moment, so callers that want yesterday first check that it lies in that month.
        Calendar& calendar = dialog.SearchConditions().DayCalendar();
        const POINT cell = CalendarCellOfDay(
            CalendarFirstWeekDay(calendar.ShownYear(), calendar.ShownMonth()), day);
        ClickAt(calendar.m_hWnd, POINT{cell.x + kCalendarCellWidth / 2, cell.y + 8});
        Pump();
    }

    static CalendarDate Today() { return CalendarLocalDate(std::time(nullptr)); }

    // A struct tm counts years from 1900 and months from 0, so 9 March 2026 goes in as 126, 2 and
    // 9. The braces leave hour, minute and second at zero, which makes the result the day's first
    // second.
    static std::uint32_t DayStart(const CalendarDate& date) {
        struct tm fields {};
        fields.tm_year = date.year - 1900;
        fields.tm_mon = date.month - 1;
        fields.tm_mday = date.day;
        return MakeUnixTime(fields);
    }

    // Aims 30 pixels into the row at half its height. It does not pump afterwards, so callers wait
    // for the outcome themselves, usually for the playback bar or for a message box to be
    // answered.
    static void DoubleClickRow(CMyLsitCtrl& list, int row) {
        CRect rect;
        list.GetItemRect(row, &rect, LVIR_BOUNDS);
        DoubleClickAt(list.m_hWnd, POINT{rect.left + 30, rect.top + rect.Height() / 2});
    }

    // Tells which stream feeds window 0. Comparing it with kPlaybackVideoStream shows whether a
    // playback has taken the window or given it back. Without a window in the layout the result is
    // 0.
    static std::uint16_t FirstWindowStream() {
        std::array<_display_port, 132> ports{};
        return LAYOUT_GetLayoutInfo(ports.data(), 132) > 0 ? ports[0].stream : 0;
    }

    // Opens the log database anew on each call, so it sees rows the running program has written so
    // far. A database that does not open or a query that fails gives an empty list, the same as no
    // matching row.
    std::vector<std::string> LogRows(int minorType) {
        CADODB database;
        std::vector<std::string> rows;
        if (!database.Open(
                MakeDatabaseConnectionString(GetProgramFolder() + "config/SysLog.mdb"))) {
            return rows;
        }
        // The minor type is bound to the question mark as text, not pasted into the statement.
        // There is no ORDER BY: the rows come in the order the recordset delivers them, and the
        // tests compare that order.
        auto records = database.OpenRecordset("select * from C_LOG_INFO where Log_Minor_Type = ?",
                                              {std::to_string(minorType)});
        if (records == nullptr) {
            return rows;
        }
        // The text is declared inside the loop, so a row does not inherit the previous one's
        // content. A row is added whether or not its field could be read, which keeps the length
        // of the list equal to the number of rows.
        for (records->MoveFirst(); !records->IsEOF(); records->MoveNext()) {
            std::string text;
            db::Error error;
            GetFieldText(*records, "Log_Content", &text, &error);
            rows.push_back(text);
        }
        return rows;
    }

    // The array starts zeroed, so an entry the layout does not fill has width 0. View relies on
    // that to recognise a window that is not laid out.
    static std::array<_display_port, 132> Ports() {
        std::array<_display_port, 132> ports{};
        LAYOUT_GetLayoutInfo(ports.data(), 132);
        return ports;
    }
    // The centre of a window in the main dialog's client coordinates.
    static POINT Centre(CDornaUIDlg& dialog, int window) {
        // Layout rectangles are in screen coordinates, while ClickAt gets a point relative to the
        // dialog it is given; hence the conversion at the end. The window index must lie within
        // the 132 entries.
        const _display_port port = Ports()[static_cast<std::size_t>(window)];
        POINT point{port.left + port.width / 2, port.top + port.height / 2};
        ::ScreenToClient(dialog.m_hWnd, &point);
        return point;
    }
    // What the picture of a window shows, below its title strip.
    static PortView View(CDornaUIDlg& dialog, int window) {
        // A window without width yields an empty view instead of a grab, so a poll that runs
        // before the layout exists fails its check quietly and tries again.
        const _display_port port = Ports()[static_cast<std::size_t>(window)];
        if (port.width == 0) {
            return {};
        }
        CRect area;
        dialog.VideoArea().GetWindowRect(&area);
        const QImage shown = Grab(dialog.VideoArea().m_hWnd);
        // Port and video area are both in screen coordinates; their difference is the position
        // inside the grabbed image. A 400 by 300 window in the area's top left corner is sampled
        // from (4, 20) to (396, 296), which leaves out the border and the title strip.
        const int left = port.left - area.left;
        const int top = port.top - area.top;
        return ViewOfRectangle(shown, left + 4, top + 20, left + port.width - 4,
                               top + port.height - 4);
    }
    // The live worker's open streams: window -> stream kind.
    std::map<int, int> StreamKinds() {
        // Keyed by window, so a comparison does not depend on the order in which the worker lists
        // its streams. In the live test kind 0 is the main stream and 1 the sub stream.
        std::map<int, int> kinds;
        for (const LiveStream& stream : App().m_liveWorker.GetStreams()) {
            kinds[stream.window] = stream.streamKind;
        }
        return kinds;
    }

    static std::string BarText(CDornaUIDlg& dialog, int id) {
        CString text;
        dialog.PlaybackBar().GetDlgItemText(id, text);
        return std::string(text);
    }

    // The labels a bar button shows after each of `presses` clicks.
    static std::vector<std::string> PressLabels(CDornaUIDlg& dialog, UINT button, int presses) {
        // The label is read right after each click without pumping, so the button's handler must
        // have set it by then. A failed click is a non-fatal failure and still adds a label, which
        // keeps the list at `presses` entries for the comparison.
        std::vector<std::string> labels;
        for (int i = 0; i < presses; ++i) {
            EXPECT_TRUE(Click(dialog.PlaybackBar().m_hWnd, static_cast<int>(button)));
            labels.push_back(BarText(dialog, CSearchMainDlg::kSpeedLabelId));
        }
        return labels;
    }

    // Yesterday's start, when it lies in the month the calendar shows.
    static bool Yesterday(std::uint32_t* start) {
        // The start is written even when the result is false. On 1 May it is the start of 30
        // April: month 4 against the calendar's 5, so the caller skips, because PickDay cannot
        // reach a day of another month. The + 1 is needed as tm_mon counts from 0.
        const CalendarDate today = Today();
        *start = DayStart(today) - 86400;
        return UnixTimeToLocalTm(*start).tm_mon + 1 == today.month;
    }

    // Time playback of the ticked channels from the start of a day of the shown month.
    static void PlayDay(CDornaUIDlg& dialog, std::uint32_t day) {
        // The order matters: the day is picked first, command 1055 then searches and hands the
        // day's start to the time line, and the play notification starts from there. The channels
        // have to be ticked before this is called.
        PickDay(dialog, UnixTimeToLocalTm(day).tm_mday);
        Command(dialog, 1055);
        dialog.TimeLine().SendMessage(
            WM_COMMAND, MAKEWPARAM(CSearchItemDlg::kPlayId, BN_CLICKED),
            reinterpret_cast<LPARAM>(
                dialog.TimeLine().GetDlgItem(CSearchItemDlg::kPlayId)->m_hWnd));
    }

    // Time playback of the device's first channel from the start of `day`, on the playback
    // bar once its half hour is that of the day's start.
    static ::testing::AssertionResult PlayChannelFrom(CDornaUIDlg& dialog, std::int32_t device,
                                                      std::uint32_t day) {
        // Returns a result instead of asserting, because a fatal assertion in a helper would leave
        // the helper alone. Wrapped in ASSERT_TRUE by the caller, a failure ends the test's lambda
        // and prints which of the stages was not reached.
        Command(dialog, ID_TOOL_TIME_SEARCH);
        if (!Online(device)) {
            return ::testing::AssertionFailure() << "the recorder is not online";
        }
        // Tick finds the channel's row in this tree, so the tree is filled once the recorder is
        // online and before the tick is set.
        dialog.SearchChannels().FillTree();
        Tick(dialog, ChannelKeys(device)[0]);
        PlayDay(dialog, day);
        if (!PumpUntil([&] { return dialog.PlaybackShown(); }, 30000)) {
            return ::testing::AssertionFailure() << "no playback bar";
        }
        // Showing the bar is not enough: its half hour is known once a tick has read a position. A
        // position of 00:00:05, for example, gives a window that starts at 00:00:00, which is
        // `day`.
        if (!PumpUntil([&] { return dialog.PlaybackBar().Window().start == day; })) {
            return ::testing::AssertionFailure() << "the bar shows another half hour";
        }
        return ::testing::AssertionSuccess();
    }

    // Plays the first file the file search finds on the day shown first.
    static void PlayFirstFile(CDornaUIDlg& dialog, std::int32_t device) {
        // The assertions in here end this helper, not the test that calls it, so callers still
        // wait for their own condition afterwards.
        Command(dialog, ID_TOOL_FILE_MANAGE);
        ASSERT_TRUE(Online(device));
        dialog.SearchChannels().FillTree();
        Tick(dialog, ChannelKeys(device)[0]);
        PickDay(dialog, Today().day);
        Command(dialog, 1055);
        // Read straight after the command, without pumping: the search has to be finished when the
        // message returns.
        ASSERT_FALSE(dialog.FoundFiles().empty());
        DoubleClickRow(dialog.SearchFileList().List(), 0);
        ASSERT_TRUE(PumpUntil([&] { return dialog.PlaybackShown(); }, 30000));
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it stands for
    // the whole of RunProgram. The tests do not call it; they judge sound by the worker's count of
    // played audio.
    audio::FakeAudioBackend audio_;
};

// Takes the same wall clock time, 10:17:40, through three zones and compares clock texts rather
// than raw numbers, as the Unix time for one wall clock reading may differ between zones.
TEST(PlaybackBarTimes, TheHalfHourWindowIsTheRecordersWallClockWhateverTheZone) {
    const char* previous = std::getenv("TZ");
    // Copied before the first setenv, which may invalidate the pointer getenv returned. Afterwards
    // `previous` serves just for the null test that tells an unset TZ from an empty one.
    const std::string saved = previous != nullptr ? previous : "";
    // A day of a daylight-saving week there.
    for (const char* zone : {"UTC", "America/New_York", "Asia/Shanghai"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        // The month is counted from 0, so 2 is March. The fields are filled after tzset, so the
        // conversions of this round already see the round's zone.
        struct tm fields {};
        fields.tm_year = 2026 - 1900;
        fields.tm_mon = 2;
        fields.tm_mday = 9;
        fields.tm_hour = 10;
        fields.tm_min = 17;
        fields.tm_sec = 40;
        const std::uint32_t time = MakeUnixTime(fields);
        const HalfHourWindow window = HalfHourWindowOf(time);
        EXPECT_EQ(ClockText(window.start), "10:00:00") << zone;
        // The end of a half hour is its last second, not the first of the next one: 10:29:59 still
        // belongs to this window and 10:30:00 starts the following one.
        EXPECT_EQ(ClockText(window.end), "10:29:59") << zone;
        // One slider step is two seconds. 10:17:40 lies 17 * 60 + 40 = 1060 seconds after
        // 10:00:00, and 1060 / 2 = 530.
        EXPECT_EQ(SliderPositionOf(time, window), 530) << zone;
        // Releasing at 450 aims at 10:15:00.
        EXPECT_EQ(ClockText(window.start + 450 * 2), "10:15:00") << zone;
        // Thirteen minutes on it is 10:30:40, past the half, so the window has to move to the
        // second half of the hour.
        const HalfHourWindow late = HalfHourWindowOf(time + 13 * 60);
        EXPECT_EQ(ClockText(late.start), "10:30:00") << zone;
        EXPECT_EQ(ClockText(late.end), "10:59:59") << zone;
    }
    // TZ belongs to the whole process. A variable that was unset is removed again rather than set
    // to an empty text, and tzset makes the C library take the restored zone.
    if (previous != nullptr) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// Checks the step numbers behind the speed buttons. In the order of the labels seen in the bar
// test, 7, 8, 9 and 10 are 2X, 4X, 8X and 16X, and 4 and 5 are 1/4X and 1/2X; without the full
// range 9 and 10 are left out.
TEST(PlaybackBarSpeeds, StepsWrapAsTheButtonsSendThem) {
    struct Case {
        bool fullRange;
        std::vector<std::uint32_t> sent;
    };
    for (const Case& test : {Case{true, {7, 8, 9, 10, 4, 5}}, Case{false, {7, 8, 4, 5}}}) {
        std::uint32_t step = 7;
        std::vector<std::uint32_t> sent;
        // The step is noted before it advances, so the list holds what a press would send,
        // starting with 7 for the first one. The limited range goes from 8 directly to 4.
        for (std::size_t i = 0; i < test.sent.size(); ++i) {
            sent.push_back(step);
            step = NextForwardStep(step, test.fullRange);
        }
        EXPECT_EQ(sent, test.sent) << test.fullRange;
    }
    // Backward has three speeds and no slow ones: 9, 10, 11 and then 9 again. The fourth entry
    // proves the wrap.
    std::uint32_t back = 9;
    std::vector<std::uint32_t> backs;
    for (int i = 0; i < 4; ++i) {
        backs.push_back(back);
        back = NextBackwardStep(back);
    }
    EXPECT_EQ(backs, (std::vector<std::uint32_t>{9, 10, 11, 9}));
    EXPECT_STREQ(SpeedLabelOf(PLAYBACK_CMD_FORWARD, 4), ">>1/4X");
    EXPECT_STREQ(SpeedLabelOf(PLAYBACK_CMD_BACKWARD, 11), "<<32X");
    // Pause and seek have no speed to show. The result is a null pointer, not an empty text, so a
    // caller has to test it before using it.
    EXPECT_EQ(SpeedLabelOf(PLAYBACK_CMD_PAUSE, 0), nullptr);
    EXPECT_EQ(SpeedLabelOf(PLAYBACK_CMD_SEEK, 7), nullptr);
}

// Tests when a jump counts as finished, for a recorder's playback and for the other kind, forward
// and back. The times are given relative to the target so that the limits can be read off the
// table.
TEST(PlaybackBarJumps, LandNearTheHalfHourOrPastTheRecord) {
    const std::uint32_t target = 1000000;
    struct Case {
        bool recorder;
        bool back;
        std::uint32_t time;
        bool landed;
    };
    // Forward on a recorder, landing runs from target - 1 to target + 1798: one second early is
    // accepted, and the last second of the half hour, target + 1799, is not. For the other kind a
    // forward jump lands strictly after the target and a backward jump at it or before.
    const Case cases[] = {
        {true, false, target - 2, false},   {true, false, target - 1, true},
        {true, false, target + 1798, true}, {true, false, target + 1799, false},
        {true, true, target + 5, true},     {false, false, target, false},
        {false, false, target + 1, true},   {false, true, target, true},
        {false, true, target + 1, false},
    };
    for (const Case& test : cases) {
        // The difference in the failure text is unsigned: a time two seconds before the target
        // prints as 4294967294, not as -2.
        EXPECT_EQ(JumpLanded(test.recorder, test.back, target, test.time), test.landed)
            << test.recorder << test.back << " " << test.time - target;
    }
}

// One mask stands for one month, from the earliest date's month to the latest's, and day d sets
// bit d - 1. The 5th gives 0x10, the 31st 0x40000000, and the 1st and 2nd together 0x3.
TEST(RecordMonthMasks, EveryDateIsMarkedWhateverTheOrder) {
    struct Case {
        std::vector<CORVANE::_qv_date_> dates;
        std::int32_t firstYear;
        std::int32_t firstMonth;
        std::vector<std::uint32_t> masks;
    };
    // Dates are written day, month, year. In the last case December 2025 has no date but keeps its
    // place as a 0, because a mask's position in the list is what tells its month.
    const std::vector<Case> cases = {
        {{}, 0, 0, {}},
        {{{5, 3, 2026}}, 2026, 3, {0x10}},
        {{{31, 12, 2025}, {1, 1, 2026}, {2, 1, 2026}}, 2025, 12, {0x40000000u, 0x3}},
        // Latest first: the range still runs from the earliest month.
        {{{2, 2, 2026}, {30, 11, 2025}, {1, 1, 2026}}, 2025, 11, {0x20000000u, 0, 0x1, 0x2}},
    };
    for (const Case& test : cases) {
        // Starting at -1 shows that both outputs are written even when there are no dates: the
        // first case expects 0 and 0, not the values passed in.
        std::int32_t year = -1;
        std::int32_t month = -1;
        EXPECT_EQ(BuildRecordMonthMasks(test.dates, &year, &month), test.masks);
        EXPECT_EQ(year, test.firstYear);
        EXPECT_EQ(month, test.firstMonth);
    }
}

// Counts the date queries that go out while two devices are clicked in turn. A device with
// recordings is asked once and then served from memory; an empty answer is not remembered, so that
// device is asked again.
TEST_F(ProgramSearchTest, ACalendarLoadsADevicesRecordingDaysOnceAndAsksAgainWhenItHadNone) {
    devsim::RecorderOptions options;
    options.channels = 1;
    const std::int32_t hall = AddRecorder("hall", options);
    // The same options object is changed between the two calls, so this setting concerns the
    // second recorder. The first still has its 7 recorded days, as asserted below.
    options.recordings.days = 0;
    const std::int32_t empty = AddRecorder("empty", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_TIME_SEARCH);
        ASSERT_TRUE(Online(hall));
        ASSERT_TRUE(Online(empty));

        std::vector<CORVANE::_qv_date_> expected;
        for (const devsim::RecordDate& date : Recorder(0).Model().Recordings().FindDates()) {
            expected.push_back({static_cast<std::uint8_t>(date.day),
                                static_cast<std::uint8_t>(date.month),
                                static_cast<std::uint16_t>(date.year)});
        }
        // Makes sure there is something to compare: with no dates on either side, the comparison
        // of the masks further down would hold without proving anything.
        ASSERT_EQ(expected.size(), 7u);
        std::int32_t year = 0;
        std::int32_t month = 0;
        const std::vector<std::uint32_t> masks = BuildRecordMonthMasks(expected, &year, &month);

        ClickDevice(dialog, hall);
        ASSERT_TRUE(PumpUntil([&] { return dialog.DateQueries() == 1; }));
        EXPECT_EQ(dialog.SearchConditions().RecordMonths(), masks);

        // Shown again from the cache.
        ClickDevice(dialog, empty);
        EXPECT_TRUE(PumpUntil([&] { return dialog.DateQueries() == 2; }));
        EXPECT_TRUE(dialog.SearchConditions().RecordMonths().empty());
        ClickDevice(dialog, hall);
        // No waiting here: ClickDevice has already pumped, and a count still at 2 shows that the
        // third click sent no query.
        EXPECT_EQ(dialog.DateQueries(), 2);
        EXPECT_EQ(dialog.SearchConditions().RecordMonths(), masks);
        // Nothing was kept for the device without recordings.
        ClickDevice(dialog, empty);
        EXPECT_TRUE(PumpUntil([&] { return dialog.DateQueries() == 3; }));
    });
}

// The refusals come in a fixed order: no channel, no video type, a device that is offline, no
// proper day. The test mends one condition at a time, so each command gets exactly one check
// further than the one before.
TEST_F(ProgramSearchTest, SearchesAreRefusedInOrder) {
    devsim::RecorderOptions options;
    options.channels = 2;
    const std::int32_t hall = AddRecorder("hall", options);
    const std::int32_t yard = AddRecorder("yard", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_EVENT_SEARCH);
        ASSERT_TRUE(Online(hall));
        ASSERT_TRUE(Online(yard));
        dialog.SearchChannels().FillTree();

        // The answer has to be in place before the command, because the box runs its own message
        // loop inside SendMessage. Pending at 0 afterwards shows that a box did come up and took
        // the answer.
        AnswerWarning(modal, IDOK, "Please select the channel!");
        Command(dialog, 1055);
        EXPECT_EQ(modal.Pending(), 0u);

        Tick(dialog, ChannelKeys(hall)[0]);
        // All is checked at first: no type at all is asked for with it cleared.
        dialog.SearchConditions().CheckDlgButton(1085, BST_UNCHECKED);
        AnswerWarning(modal, IDOK, "Please select the type of video!");
        Command(dialog, 1055);
        EXPECT_EQ(modal.Pending(), 0u);

        // One ticked type is enough to pass the type check. The yard's channel is ticked while its
        // recorder still runs, and the recorder is stopped afterwards, so hall stays online and
        // yard alone causes the refusal.
        dialog.SearchConditions().CheckDlgButton(1088, BST_CHECKED);
        Tick(dialog, ChannelKeys(yard)[1]);
        Recorder(1).Stop();
        ASSERT_TRUE(
            PumpUntil([&] { return GetDeviceManager().GetDeviceStatus(yard) == 0; }, 30000));
        AnswerWarning(modal, IDOK, "Cannot search the off-online device!");
        Command(dialog, 1055);
        EXPECT_EQ(modal.Pending(), 0u);
        Pump();
        EXPECT_TRUE(dialog.SearchEventList().IsWindowVisible());

        // Taking the offline recorder's channel out again leaves hall's first channel, so the
        // command reaches the check of the day.
        Tick(dialog, ChannelKeys(yard)[1], false);
        // Day 31 of a shorter month is no day.
        Calendar& calendar = dialog.SearchConditions().DayCalendar();
        // Two clicks are the most this takes: from August it passes July (31 days) and stops at
        // June, from January it passes December and stops at November. Without the loop, day 31
        // would be a real day in a long month and no refusal would come.
        while (CalendarDaysInMonth(calendar.ShownYear(), calendar.ShownMonth()) == 31) {
            ASSERT_TRUE(Click(calendar.m_hWnd, kCalendarPreviousMonthId));
        }
        PickDay(dialog, 31);
        AnswerWarning(modal, IDOK, "Please select the correct time!");
        Command(dialog, 1055);
        EXPECT_EQ(modal.Pending(), 0u);
        // Nothing was searched.
        EXPECT_TRUE(dialog.FoundEvents().empty());
        // All these refusals come before the program leaves the live view. The camera test below
        // has the opposite outcome, because that check is made later.
        EXPECT_TRUE(dialog.LiveMode());
    });
}

// Adds an IP camera next to a recorder and runs a time search on it. The device kind is checked
// after the live view has been left, so the program stays on the time search and does not fall
// back to live.
TEST_F(ProgramSearchTest, ATimeSearchOfAnIpCameraIsRefusedAfterTheLiveViewStopped) {
    devsim::CameraServer camera;
    ASSERT_TRUE(camera.Start("127.0.0.1", 0));
    devsim::RecorderOptions options;
    options.channels = 1;
    AddRecorder("hall", options);
    CDeviceManager& manager = GetDeviceManager();
    // The camera is entered through the manager directly, under the first entry of the device
    // tree, before the program runs. The manager is cleared again afterwards; the camera coming
    // online below shows that the entry outlasts the Clear.
    ASSERT_TRUE(manager.Load());
    std::vector<DeviceTreeEntry> tree;
    manager.EnumDeviceTree(tree);
    ASSERT_FALSE(tree.empty());
    const std::int32_t cam = manager.AddDevice(tree.front().id, "porch", "127.0.0.1", camera.Port(),
                                               "admin", "admin", 1, 1);
    ASSERT_NE(cam, 0);
    manager.Clear();
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_TIME_SEARCH);
        ASSERT_TRUE(Online(cam));
        EXPECT_EQ(GetDeviceManager().GetDeviceType(cam), 1);
        dialog.SearchChannels().FillTree();
        Tick(dialog, ChannelKeys(cam)[0]);
        PickDay(dialog, Today().day);
        AnswerWarning(modal, IDOK, "The device does not support this operation");
        Command(dialog, 1055);
        EXPECT_EQ(modal.Pending(), 0u);
        Pump();
        // The refusal does not bring the live view back. The time line is visible and the
        // conditions pane is enabled, so another search can be started at once.
        EXPECT_FALSE(dialog.LiveMode());
        EXPECT_TRUE(dialog.TimeLine().IsWindowVisible());
        EXPECT_TRUE(dialog.SearchConditions().IsWindowEnabled());
    });
    // Reached even when an assertion inside the lambda failed, since such a failure returns from
    // the lambda and not from the test body.
    camera.Stop();
}

// Ticks 128 channels and checks both the size of the request and the answer, so channels dropped
// on either side would show.
TEST_F(ProgramSearchTest, ASearchOfAHundredAndTwentyEightChannelsSendsThemAll) {
    devsim::RecorderOptions options;
    options.channels = 128;
    options.recordings.days = 1;
    options.recordings.fileSeconds = 86400;
    const std::int32_t hall = AddRecorder("hall", options);
    // Early in the day a generated channel may not have recorded yet: every channel holds a
    // file from midnight on, whatever the hour the test runs.
    const std::uint32_t midnight = DayStart(Today());
    for (int channel = 0; channel < 128; ++channel) {
        ASSERT_TRUE(Recorder(0).Model().Recordings().AddRecording(channel, midnight, midnight + 600,
                                                                  devsim::kRecordTypeSchedule));
    }
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_FILE_MANAGE);
        ASSERT_TRUE(Online(hall));
        dialog.SearchChannels().FillTree();
        const std::vector<std::int32_t> keys = ChannelKeys(hall);
        // Guards the two counts below: with fewer keys the loop would tick fewer channels, and the
        // failure would then look like a fault of the search.
        ASSERT_EQ(keys.size(), 128u);
        for (std::int32_t key : keys) {
            Tick(dialog, key);
        }
        PickDay(dialog, Today().day);
        Command(dialog, 1055);
        // The kept request is 16 bytes followed by 8 for each channel: 128 * 8 = 1024, 1040 in
        // total. The test with two channels expects 16 + 16 by the same rule.
        EXPECT_EQ(dialog.SearchFileList().KeptRequest().size(), 16u + 1024u);
        // A set, because a channel may have more than one file on the day. What counts is that
        // each of the 128 channels appears at least once.
        std::set<int> channels;
        for (const RecordFileItem& item : dialog.FoundFiles()) {
            channels.insert(item.channel);
        }
        EXPECT_EQ(channels.size(), 128u);
    });
}

TEST_F(ProgramSearchTest, FileAndEventSearchesListWhatTheRecorderHoldsAndRowsPlayBack) {
    devsim::RecorderOptions options;
    options.channels = 2;
    const std::int32_t hall = AddRecorder("hall", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_FILE_MANAGE);
        ASSERT_TRUE(Online(hall));
        dialog.SearchChannels().FillTree();
        const std::vector<std::int32_t> keys = ChannelKeys(hall);
        // The second channel is ticked first on purpose, so a list in the order of the ticks would
        // differ from the expected one.
        Tick(dialog, keys[1]);
        Tick(dialog, keys[0]);
        const CalendarDate today = Today();
        PickDay(dialog, today.day);
        const std::uint32_t start = DayStart(today);
        // Presses the search button in the conditions pane itself, where other tests send its
        // command to the main dialog. Both ways carry the id 1055.
        ASSERT_TRUE(Click(dialog.SearchConditions().m_hWnd, 1055));
        ASSERT_TRUE(PumpUntil([&] { return !dialog.FoundFiles().empty(); }, 30000));
        EXPECT_FALSE(dialog.LiveMode());
        EXPECT_FALSE(dialog.WaitBox().IsWindowVisible());

        // Listed as the recorder delivered them (channel by channel, whatever the order they
        // were ticked in), kept sorted by start.
        std::vector<std::pair<int, std::uint32_t>> expected;
        // The expected list is read from the recorder's own model for the 86400 seconds from
        // midnight, channel 0 before channel 1, so the test needs no fixed number of files.
        for (int channel : {0, 1}) {
            for (const devsim::RecordFile& file :
                 Recorder(0).Model().Recordings().FindFiles(channel, start, start + 86400)) {
                expected.emplace_back(channel, static_cast<std::uint32_t>(file.start));
            }
        }
        std::vector<std::pair<int, std::uint32_t>> listed;
        for (const RecordFileItem& item : dialog.SearchFileList().Items()) {
            listed.emplace_back(item.channel, item.start);
        }
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(dialog.SearchFileList().List().GetItemCount(), static_cast<int>(expected.size()));
        // Two orders exist side by side: the list pane shows the files as delivered, while the
        // main dialog keeps its copy sorted by start. Comparing neighbours proves the second one
        // and allows equal starts, which two channels may well have.
        const std::vector<RecordFileItem>& kept = dialog.FoundFiles();
        for (std::size_t i = 1; i < kept.size(); ++i) {
            EXPECT_LE(kept[i - 1].start, kept[i].start);
        }
        EXPECT_EQ(dialog.SearchFileList().KeptRequest().size(), 16u + 2 * 8u);

        // A double click below the rows (item -1) starts nothing.
        NMITEMACTIVATE below{};
        below.hdr = {dialog.SearchFileList().List().m_hWnd, 1087, NM_DBLCLK};
        below.iItem = -1;
        dialog.SearchFileList().SendMessage(WM_NOTIFY, 1087, reinterpret_cast<LPARAM>(&below));
        Pump();
        EXPECT_FALSE(dialog.PlaybackShown());

        // A row plays in one window, with the playback bar and the left panes disabled.
        DoubleClickRow(dialog.SearchFileList().List(), 0);
        ASSERT_TRUE(PumpUntil([&] { return dialog.PlaybackShown(); }, 30000));
        EXPECT_TRUE(dialog.PlaybackBar().IsWindowVisible());
        EXPECT_FALSE(dialog.SearchFileList().IsWindowVisible());
        EXPECT_FALSE(dialog.SearchChannels().IsWindowEnabled());
        EXPECT_FALSE(dialog.SearchConditions().IsWindowEnabled());
        EXPECT_EQ(dialog.PlaybackBar().GetSplitMode(), 0x10000u);
        EXPECT_EQ(dialog.PlaybackBar().m_bEventPlayback, 0);
        // The bar can be visible before the layout names the playback stream for window 0, so this
        // is waited for rather than read once.
        EXPECT_TRUE(PumpUntil([] { return FirstWindowStream() == kPlaybackVideoStream; }));
        // Exactly one row: it also proves that the double click below the list logged nothing.
        EXPECT_EQ(LogRows(LOG_OP_REMOTE_REPLAY), std::vector<std::string>{"File Playback"});

        // Stop returns to the file list.
        ASSERT_TRUE(Click(dialog.PlaybackBar().m_hWnd, CSearchMainDlg::kStopId));
        ASSERT_TRUE(PumpUntil(
            [&] { return !dialog.PlaybackShown() && dialog.SearchFileList().IsWindowVisible(); }));
        EXPECT_TRUE(dialog.SearchChannels().IsWindowEnabled());
        EXPECT_TRUE(PumpUntil([] { return FirstWindowStream() != kPlaybackVideoStream; }));

        // The event search lists the recorder's events; a second search asks nothing.
        Command(dialog, ID_TOOL_EVENT_SEARCH);
        // The channels ticked for the file search are not ticked again: the selection is shared by
        // both searches. An event search needs a video type besides the day, hence this box.
        dialog.SearchConditions().CheckDlgButton(1088, BST_CHECKED);
        PickDay(dialog, today.day);
        ASSERT_TRUE(Click(dialog.SearchConditions().m_hWnd, 1055));
        ASSERT_TRUE(PumpUntil([&] { return !dialog.FoundEvents().empty(); }, 30000));
        std::vector<std::pair<int, std::uint32_t>> events;
        for (int channel : {0, 1}) {
            for (const devsim::RecordEvent& event : Recorder(0).Model().Recordings().FindEvents(
                     channel, devsim::kRecordTypeAll, start, start + 86400)) {
                events.emplace_back(channel, static_cast<std::uint32_t>(event.start));
            }
        }
        std::vector<std::pair<int, std::uint32_t>> shown;
        for (const RecordEventItem& item : dialog.SearchEventList().Items()) {
            shown.emplace_back(item.channel, item.start);
        }
        EXPECT_EQ(shown, events);
        DoubleClickRow(dialog.SearchEventList().List(), 0);
        ASSERT_TRUE(PumpUntil([&] { return dialog.PlaybackShown(); }, 30000));
        EXPECT_EQ(dialog.PlaybackBar().m_bEventPlayback, 1);
        // The log keeps growing over the test, so the earlier file playback is still the first row
        // and the event playback follows it.
        EXPECT_EQ(LogRows(LOG_OP_REMOTE_REPLAY),
                  (std::vector<std::string>{"File Playback", "Event Playback"}));
        ASSERT_TRUE(Click(dialog.PlaybackBar().m_hWnd, CSearchMainDlg::kStopId));
        ASSERT_TRUE(PumpUntil([&] { return dialog.SearchEventList().IsWindowVisible(); }));
    });
}

// The recorder accepts searches but allows no playback channel, so files are listed and the start
// from a row is refused. The user must end up on the list again with no trace of a playback.
TEST_F(ProgramSearchTest, RefusedPlaybackStartsShowTheirTextAndReturnToTheList) {
    devsim::RecorderOptions options;
    options.channels = 1;
    options.maxPlaybackChannels = 0;
    const std::int32_t hall = AddRecorder("hall", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_FILE_MANAGE);
        ASSERT_TRUE(Online(hall));
        dialog.SearchChannels().FillTree();
        Tick(dialog, ChannelKeys(hall)[0]);
        PickDay(dialog, Today().day);
        Command(dialog, 1055);
        ASSERT_FALSE(dialog.FoundFiles().empty());

        AnswerMessageBox(modal, IDOK, "The system is busy!");
        DoubleClickRow(dialog.SearchFileList().List(), 0);
        // Waits for the box to be answered, since the double click does not pump. The extra Pump
        // lets what follows the box finish before the list and the bar are checked.
        ASSERT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }, 30000));
        Pump();
        EXPECT_FALSE(dialog.PlaybackShown());
        EXPECT_TRUE(dialog.SearchFileList().IsWindowVisible());
        // The replay row belongs to a playback that got going; a refused start leaves no row of
        // this type.
        EXPECT_TRUE(LogRows(LOG_OP_REMOTE_REPLAY).empty());
    });
}

// Plays five and then nine channels and checks the layout chosen for them, then starts a playback
// on a recorder that reports no playback time.
TEST_F(ProgramSearchTest, TimePlaybackLaysOutItsChannelsAndGivesUpWithoutAPosition) {
    devsim::RecorderOptions options;
    options.channels = 9;
    const std::int32_t hall = AddRecorder("hall", options);
    options.channels = 1;
    // Set after hall was added, so it applies to the second recorder. That one answers a playback
    // but does not tell where it is.
    options.playbackTimeUnknown = true;
    const std::int32_t blind = AddRecorder("blind", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_TIME_SEARCH);
        ASSERT_TRUE(Online(hall));
        ASSERT_TRUE(Online(blind));
        dialog.SearchChannels().FillTree();
        const CalendarDate today = Today();
        PickDay(dialog, today.day);
        const std::vector<std::int32_t> keys = ChannelKeys(hall);

        AnswerMessageBox(modal, IDOK, "Please select the channel!");
        // Command 1065 starts the time playback from the main dialog. With nothing ticked it ends
        // at this box.
        Command(dialog, 1065);
        EXPECT_EQ(modal.Pending(), 0u);

        struct Case {
            int channels;
            std::uint32_t splitMode;
        };
        // Five channels get split mode 0x80000 and nine get 0x80001. The inner loop sets all nine
        // boxes in both rounds, so the second round does not depend on what the first left ticked.
        for (const Case& test : {Case{5, 0x80000}, Case{9, 0x80001}}) {
            for (int i = 0; i < 9; ++i) {
                Tick(dialog, keys[static_cast<std::size_t>(i)], i < test.channels);
            }
            Command(dialog, 1055);
            EXPECT_EQ(dialog.TimeLine().GetStartTime(), DayStart(today));
            // Play, as its button sends it.
            dialog.TimeLine().SendMessage(
                WM_COMMAND, MAKEWPARAM(CSearchItemDlg::kPlayId, BN_CLICKED),
                reinterpret_cast<LPARAM>(
                    dialog.TimeLine().GetDlgItem(CSearchItemDlg::kPlayId)->m_hWnd));
            ASSERT_TRUE(PumpUntil([&] { return dialog.PlaybackShown(); }, 30000)) << test.channels;
            EXPECT_EQ(dialog.PlaybackBar().GetSplitMode(), test.splitMode);
            EXPECT_FALSE(dialog.TimeLine().IsWindowVisible());
            ASSERT_TRUE(Click(dialog.PlaybackBar().m_hWnd, CSearchMainDlg::kStopId));
            ASSERT_TRUE(PumpUntil([&] { return dialog.TimeLine().IsWindowVisible(); }));
        }
        // One row for each started playback, whatever its number of channels. The refused start
        // before the loop has added none.
        EXPECT_EQ(LogRows(LOG_OP_REMOTE_REPLAY),
                  (std::vector<std::string>{"Time Playback", "Time Playback"}));

        // A recorder that never tells the position is stopped after the polls.
        for (int i = 0; i < 9; ++i) {
            Tick(dialog, keys[static_cast<std::size_t>(i)], false);
        }
        // Just the blind recorder's channel remains ticked and no new search is sent. The polls
        // run inside the command, which is why the box is already answered when it returns and no
        // waiting is needed here.
        Tick(dialog, ChannelKeys(blind)[0]);
        AnswerWarning(modal, IDOK, "Playback failed!");
        Command(dialog, 1065);
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_FALSE(dialog.PlaybackShown());
        EXPECT_TRUE(PumpUntil([] { return FirstWindowStream() != kPlaybackVideoStream; }));
    });
}

// Tests the two messages the playback bar uses to find its way through the files of the last
// search: one moves a time to a neighbouring file, the other tells where a time lies relative to a
// file.
TEST_F(ProgramSearchTest, ThePlaybackBarMovesThroughTheFoundFilesAndEvents) {
    devsim::RecorderOptions options;
    options.channels = 1;
    options.recordings.fileSeconds = 600;
    const std::int32_t hall = AddRecorder("hall", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_FILE_MANAGE);
        ASSERT_TRUE(Online(hall));
        dialog.SearchChannels().FillTree();
        Tick(dialog, ChannelKeys(hall)[0]);
        // Yesterday is recorded whole.
        const CalendarDate today = Today();
        const std::uint32_t yesterday = DayStart(today) - 86400;
        const struct tm fields = UnixTimeToLocalTm(yesterday);
        if (fields.tm_mon + 1 != today.month) {
            GTEST_SKIP() << "the first of the month";
        }
        PickDay(dialog, fields.tm_mday);
        Command(dialog, 1055);
        // A copy, so the expected values stay put whatever the dialog does with its own list. At
        // least three files are needed for the first, the second and the last to be different
        // ones.
        const std::vector<RecordFileItem> files = dialog.FoundFiles();
        ASSERT_GE(files.size(), 3u);

        // The time goes in by address and the answer comes back in the same variable. Passing the
        // address of a parameter works because SendMessage does not return before the handler is
        // done. A time without a matching file comes back unchanged.
        const auto seek = [&](int mode, std::uint64_t t) {
            dialog.SendMessage(WM_MAIN_SEEK_RECORD, static_cast<WPARAM>(mode),
                               reinterpret_cast<LPARAM>(&t));
            return t;
        };
        struct SeekCase {
            int mode;
            std::uint64_t from;
            std::uint64_t to;
        };
        // The lower 32 bits equal the start of files[1], with 7 in the upper half. Cut down to 32
        // bits, the value would find files[2]; compared in full it lies after every file and stays
        // as it is.
        const std::uint64_t huge = (std::uint64_t{7} << 32) + files[1].start;
        // Mode 0 goes to the next file that starts strictly later, so a file's own start leads to
        // the following file. Mode 1 goes back: from inside files[1] to the start of files[0], and
        // from inside the first file to its own start. Mode 4 changes nothing.
        const std::vector<SeekCase> seeks = {
            {0, files[0].start, files[1].start},
            {0, files[0].start + 5, files[1].start},
            {0, files.back().start, files.back().start},  // none later
            {1, files[1].start + 5, files[0].start},
            {1, files[0].start + 5, files[0].start},          // inside the first: its start
            {1, files.back().end + 1, files.back().end + 1},  // none ends later
            {0, huge, huge},                                  // none later than that
            {4, files[0].start, files[0].start},
        };
        for (const SeekCase& test : seeks) {
            EXPECT_EQ(seek(test.mode, test.from), test.to) << test.mode << " " << test.from;
        }

        struct CheckCase {
            WPARAM mode;
            std::uint64_t reference;
            std::uint64_t check;
            std::int32_t result;
        };
        // In mode 0 the reference picks the first file that ends later, and the result says
        // whether the checked time lies before it (-1), in it (0) or after it (1). In mode 1 the
        // result is 1 once the reference is past the last file's start.
        const std::vector<CheckCase> checks = {
            {0, files[0].start, files[0].start + 1, 0},
            {0, files[0].start, files[0].end + 1, 1},
            {0, files[1].start + 1, files[0].start, -1},
            {0, files.back().end, files[0].start, 77},  // no file ends later: as sent
            {1, files.back().start + 1, 0, 1},
            {1, files.back().start, 0, 0},
        };
        for (const CheckCase& test : checks) {
            // 77 is a value the handler does not produce in the other cases, so finding it
            // afterwards proves that the result was left untouched. The query is built anew for
            // each case.
            RecordTimeQuery query{77, test.reference, test.check};
            dialog.SendMessage(WM_MAIN_CHECK_RECORD_TIME, test.mode,
                               reinterpret_cast<LPARAM>(&query));
            EXPECT_EQ(query.result, test.result) << test.mode << " " << test.reference;
        }
    });
}

// The playback bar's tick follows the position every second; the half-hour labels change every
// half hour and the thumb every two seconds, so a tick repaints neither when they stay.
TEST_F(ProgramSearchTest, ThePlaybackTickRepaintsOnlyWhatMoved) {
    devsim::RecorderOptions options;
    options.channels = 1;
    const std::int32_t hall = AddRecorder("hall", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        std::uint32_t day = 0;
        if (!Yesterday(&day)) {
            GTEST_SKIP() << "the first of the month";
        }
        ASSERT_TRUE(PlayChannelFrom(dialog, hall, day));
        CSearchMainDlg& bar = dialog.PlaybackBar();
        // The test's ticks only.
        ::SetTimer(bar.m_hWnd, CSearchMainDlg::kTickTimer, 3600000, nullptr);
        // One tick before counting starts brings labels and thumb to the current position, so
        // their first update is not mistaken for a needless repaint.
        ASSERT_TRUE(FireTimer(bar.m_hWnd, CSearchMainDlg::kTickTimer));
        Pump();
        QWidget* start = WidgetOf(bar.GetDlgItem(CSearchMainDlg::kStartLabelId)->m_hWnd);
        QWidget* end = WidgetOf(bar.GetDlgItem(CSearchMainDlg::kEndLabelId)->m_hWnd);
        QWidget* slider = WidgetOf(bar.Slider().m_hWnd);
        PaintsByWidget counter;
        int moves = 0;
        // Four ticks follow each other faster than real time, so the thumb may stay put on most of
        // them. Counting the ticks that moved it gives the number of repaints that are justified.
        for (int tick = 0; tick < 4; ++tick) {
            const int before = bar.Slider().GetPos();
            ASSERT_TRUE(FireTimer(bar.m_hWnd, CSearchMainDlg::kTickTimer));
            Pump();
            moves += bar.Slider().GetPos() != before ? 1 : 0;
        }
        ASSERT_TRUE(bar.TickRunning());
        EXPECT_EQ(BarText(dialog, CSearchMainDlg::kStartLabelId), "00:00:00");
        EXPECT_EQ(counter.paints[start], 0);
        EXPECT_EQ(counter.paints[end], 0);
        // An upper limit, not an exact count: a tick without a move must not repaint the slider,
        // and a move may cause one paint at most.
        EXPECT_LE(counter.paints[slider], moves);
        ASSERT_TRUE(Click(bar.m_hWnd, CSearchMainDlg::kStopId));
    });
}

// Goes through the bar's buttons in one long playback of yesterday. The steps build on each other:
// the speed returns to 1X before the seeks, and the jumps start from the first half hour, to which
// the second seek returns.
TEST_F(ProgramSearchTest, ThePlaybackBarPausesChangesSpeedSeeksJumpsAndStopsARecordersPlayback) {
    devsim::RecorderOptions options;
    options.channels = 1;
    const std::int32_t hall = AddRecorder("hall", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        std::uint32_t day = 0;
        if (!Yesterday(&day)) {
            GTEST_SKIP() << "the first of the month";
        }
        ASSERT_TRUE(PlayChannelFrom(dialog, hall, day));
        CSearchMainDlg& bar = dialog.PlaybackBar();
        const HWND hwnd = bar.m_hWnd;
        EXPECT_EQ(bar.PlaybackDevice(), hall);
        EXPECT_EQ(BarText(dialog, CSearchMainDlg::kStartLabelId), "00:00:00");
        EXPECT_EQ(BarText(dialog, CSearchMainDlg::kEndLabelId), "00:29:59");
        EXPECT_TRUE(bar.TickRunning());
        // Under a real display the screen can be kept for people to look at.
        if (const char* screenshot = std::getenv("TAMOK_TEST_SCREENSHOT")) {
            PumpFor(500);
            EXPECT_TRUE(SaveScreenshot(screenshot));
        }

        // Pause stops following the time; resume follows it again.
        ASSERT_TRUE(Click(hwnd, CSearchMainDlg::kPlayPauseId));
        EXPECT_TRUE(bar.Paused());
        EXPECT_FALSE(bar.TickRunning());
        EXPECT_EQ(BarText(dialog, CSearchMainDlg::kSpeedLabelId), "||");
        EXPECT_TRUE(bar.GetDlgItem(CSearchMainDlg::kStepId)->IsWindowEnabled());
        EXPECT_FALSE(bar.Slider().IsWindowEnabled());
        ASSERT_TRUE(Click(hwnd, CSearchMainDlg::kStepId));
        ASSERT_TRUE(Click(hwnd, CSearchMainDlg::kPlayPauseId));
        EXPECT_FALSE(bar.Paused());
        EXPECT_TRUE(bar.TickRunning());
        EXPECT_EQ(BarText(dialog, CSearchMainDlg::kSpeedLabelId), ">1X");
        EXPECT_FALSE(bar.GetDlgItem(CSearchMainDlg::kStepId)->IsWindowEnabled());

        // The speeds the buttons ask for, by their labels.
        EXPECT_EQ(PressLabels(dialog, CSearchMainDlg::kForwardId, 6),
                  (std::vector<std::string>{">>2X", ">>4X", ">>8X", ">>16X", ">>1/4X", ">>1/2X"}));
        // Backward begins at its own first speed and does not take over the forward step. The
        // fourth press wraps from 32X to 8X.
        EXPECT_EQ(PressLabels(dialog, CSearchMainDlg::kBackwardId, 4),
                  (std::vector<std::string>{"<<8X", "<<16X", "<<32X", "<<8X"}));
        // 16X from the menu; the button goes on with 1/4X.
        shell.ChooseMenuCommand(32911);
        ASSERT_TRUE(Click(hwnd, CSearchMainDlg::kForwardMenuId));
        Pump();
        EXPECT_EQ(BarText(dialog, CSearchMainDlg::kSpeedLabelId), ">>16X");
        // The button goes on from the speed the menu set: after step 10 (16X) comes step 4 (1/4X),
        // not the first step of the range.
        EXPECT_EQ(PressLabels(dialog, CSearchMainDlg::kForwardId, 1),
                  std::vector<std::string>{">>1/4X"});
        shell.ChooseMenuCommand(32907);
        ASSERT_TRUE(Click(hwnd, CSearchMainDlg::kForwardMenuId));
        Pump();
        EXPECT_EQ(BarText(dialog, CSearchMainDlg::kSpeedLabelId), ">1X");
        // Without the full range the forward menu lacks 8X and 16X.
        bar.EnableSpeedControls(0);
        EXPECT_FALSE(bar.GetDlgItem(CSearchMainDlg::kForwardId)->IsWindowVisible());
        bar.EnableSpeedControls(1);
        EXPECT_TRUE(bar.GetDlgItem(CSearchMainDlg::kForwardId)->IsWindowVisible());

        // Released at 450 the slider seeks to 00:15:00 and waits for the time to get there.
        bar.Slider().SetPos(450);
        NMHDR released{bar.Slider().m_hWnd, CSearchMainDlg::kSliderId, NM_RELEASEDCAPTURE};
        bar.SendMessage(WM_NOTIFY, CSearchMainDlg::kSliderId, reinterpret_cast<LPARAM>(&released));
        EXPECT_TRUE(bar.SeekPending());
        ASSERT_TRUE(PumpUntil([&] { return !bar.SeekPending(); }, 30000));
        // Not an exact position: the playback runs on while the seek is awaited. The window's
        // start still being `day` shows that it stayed in the same half hour.
        EXPECT_GE(bar.Slider().GetPos(), 450);
        EXPECT_EQ(bar.Window().start, day);
        // Back to 00:03:20: the slider follows again once the time is behind where it was.
        bar.Slider().SetPos(100);
        bar.SendMessage(WM_NOTIFY, CSearchMainDlg::kSliderId, reinterpret_cast<LPARAM>(&released));
        EXPECT_TRUE(bar.SeekPending());
        ASSERT_TRUE(PumpUntil([&] { return !bar.SeekPending(); }, 30000));
        EXPECT_TRUE(PumpUntil([&] { return bar.Slider().GetPos() < 450; }, 30000));

        // Jumps seek to the next and the previous half hour and end on landing.
        ASSERT_TRUE(Click(hwnd, CSearchMainDlg::kJumpForwardId));
        // During the jump the play button is locked while Stop stays available, so the user can
        // still leave a jump that does not land.
        EXPECT_TRUE(bar.JumpWaiting());
        EXPECT_EQ(bar.JumpTarget(), day + 1800);
        EXPECT_FALSE(bar.GetDlgItem(CSearchMainDlg::kPlayPauseId)->IsWindowEnabled());
        EXPECT_TRUE(bar.GetDlgItem(CSearchMainDlg::kStopId)->IsWindowEnabled());
        ASSERT_TRUE(PumpUntil([&] { return !bar.JumpWaiting(); }, 30000));
        // A separate wait: JumpLanded already accepts one second before the target, and that
        // second still belongs to the old half hour.
        EXPECT_TRUE(PumpUntil([&] { return bar.Window().start == day + 1800; }, 30000));
        EXPECT_EQ(BarText(dialog, CSearchMainDlg::kStartLabelId), "00:30:00");
        EXPECT_TRUE(bar.GetDlgItem(CSearchMainDlg::kPlayPauseId)->IsWindowEnabled());
        ASSERT_TRUE(Click(hwnd, CSearchMainDlg::kJumpBackId));
        EXPECT_EQ(bar.JumpTarget(), day);
        ASSERT_TRUE(PumpUntil([&] { return !bar.JumpWaiting(); }, 30000));
        EXPECT_TRUE(PumpUntil([&] { return bar.Window().start == day; }, 30000));

        // A snapshot of the played window lands in the snapshot folder with its row.
        LocalFolders folders;
        ASSERT_TRUE(dialog.GetLocalFolders(&folders));
        // The snapshot is taken from the selected window, so the playing window 0 is selected
        // first. The shell's answer is prepared before the click, like the menu choices.
        GetSelectedWindow().SetIndex(0);
        shell.AnswerShell();
        ASSERT_TRUE(Click(hwnd, CSearchMainDlg::kSnapshotId));
        std::vector<std::string> snaps;
        for (const auto& entry : std::filesystem::directory_iterator(folders.pictureFolder)) {
            snaps.push_back(entry.path().filename().string());
        }
        ASSERT_EQ(snaps.size(), 1u);
        // Searching backwards from position 0 can match at the very start alone, so this tests the
        // prefix, made of the device name and the channel number.
        EXPECT_EQ(snaps[0].rfind("hall_01_", 0), 0u) << snaps[0];
        EXPECT_EQ(LogRows(LOG_OP_REPLAY_SNAP),
                  std::vector<std::string>{"Device[hall] Channel[channel 01]: Replay Snap"});

        // The split pop-up lays the area out and the page label counts its pages.
        ASSERT_TRUE(Click(hwnd, CSearchMainDlg::kSplitId));
        ASSERT_TRUE(bar.SplitPopup().IsWindowVisible());
        ASSERT_TRUE(Click(bar.SplitPopup().m_hWnd, 1064));
        // Choosing 1064 gives the mode that nine played channels get in the time playback test.
        EXPECT_EQ(bar.GetSplitMode(), 0x80001u);
        EXPECT_TRUE(
            PumpUntil([&] { return BarText(dialog, CSearchMainDlg::kPageLabelId) == "1/15"; }));

        // Stop ends the playback and returns to the time line.
        ASSERT_TRUE(Click(hwnd, CSearchMainDlg::kStopId));
        ASSERT_TRUE(PumpUntil(
            [&] { return !dialog.PlaybackShown() && dialog.TimeLine().IsWindowVisible(); }));
        EXPECT_FALSE(bar.IsWindowVisible());
        EXPECT_FALSE(bar.TickRunning());
        EXPECT_TRUE(PumpUntil([] { return FirstWindowStream() != kPlaybackVideoStream; }));
    });
}

// Two ways to lose the position: blind, Recorder(0), tells no time from the start, and hall,
// Recorder(1), stops sending midway. Either way the bar has to end the playback itself, with a
// different text for each.
TEST_F(ProgramSearchTest, ThePlaybackBarStopsAPlaybackWithoutTimeOrWhoseTimeStandsStill) {
    devsim::RecorderOptions options;
    options.channels = 1;
    options.playbackTimeUnknown = true;
    const std::int32_t blind = AddRecorder("blind", options);
    options.playbackTimeUnknown = false;
    const std::int32_t hall = AddRecorder("hall", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        // No time on 20 ticks in a row.
        PlayFirstFile(dialog, blind);
        // Prepared after the playback has started, which leaves enough time: 20 ticks at the
        // fixture's 250 ms take about 5 seconds before the box appears.
        AnswerMessageBox(modal, IDOK, "Have no data to replay!");
        ASSERT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }, 30000));
        ASSERT_TRUE(PumpUntil(
            [&] { return !dialog.PlaybackShown() && dialog.SearchFileList().IsWindowVisible(); }));
        EXPECT_TRUE(PumpUntil([] { return FirstWindowStream() != kPlaybackVideoStream; }));

        // A recorder that stops sending: the time stands still for more than 20 ticks.
        Tick(dialog, ChannelKeys(blind)[0], false);
        ASSERT_TRUE(Online(hall));
        Tick(dialog, ChannelKeys(hall)[0]);
        PickDay(dialog, Today().day);
        Command(dialog, 1055);
        ASSERT_FALSE(dialog.FoundFiles().empty());
        DoubleClickRow(dialog.SearchFileList().List(), 0);
        ASSERT_TRUE(PumpUntil([&] { return dialog.PlaybackShown(); }, 30000));
        // The bar must have read a position before the stall, otherwise this would again be the
        // case of a playback without time.
        ASSERT_TRUE(PumpUntil([&] { return dialog.PlaybackBar().Window().start != 0; }));
        modal.OnDialog(440, [&](HWND box) {
            EXPECT_NE(Text(box, 1803).find("The network has been disconnected!"),
                      std::string::npos);
            // The recorder sends again before the box is closed, so the stop that follows the box
            // does not have to work against a stalled recorder.
            Recorder(1).SetStalled(false);
            Click(box, IDOK);
        });
        Recorder(1).SetStalled(true);
        ASSERT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }, 60000));
        EXPECT_TRUE(PumpUntil([&] { return !dialog.PlaybackShown(); }));
        EXPECT_TRUE(PumpUntil([] { return FirstWindowStream() != kPlaybackVideoStream; }));
    });
}

// A lost connection is told at the first tick that finds it, without the 20 ticks allowed to a
// time that stands still. Ticks are fired by hand to prove that a single one is enough.
TEST_F(ProgramSearchTest, ThePlaybackBarTellsALostRecorderAtItsNextTick) {
    // The bar's own ticks are far apart: the test gives the ticks.
    CSearchMainDlg::SetTimerPeriods(600000, 100);
    devsim::RecorderOptions options;
    options.channels = 1;
    const std::int32_t hall = AddRecorder("hall", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        std::uint32_t day = 0;
        if (!Yesterday(&day)) {
            GTEST_SKIP() << "the first of the month";
        }
        // The same start as in PlayChannelFrom, but without its last wait: that one needs the
        // bar's own tick to set the half hour, and here the first tick comes from the test.
        Command(dialog, ID_TOOL_TIME_SEARCH);
        ASSERT_TRUE(Online(hall));
        dialog.SearchChannels().FillTree();
        Tick(dialog, ChannelKeys(hall)[0]);
        PlayDay(dialog, day);
        ASSERT_TRUE(PumpUntil([&] { return dialog.PlaybackShown(); }, 30000));
        CSearchMainDlg& bar = dialog.PlaybackBar();
        // Waits for channel 0's picture in window 0, so the connection is cut in a playback that
        // really runs.
        ASSERT_TRUE(PumpUntil([&] { return View(dialog, 0).Shows(ChannelTint(0)); }, 30000))
            << View(dialog, 0).Describe();
        ASSERT_TRUE(FireTimer(bar.m_hWnd, CSearchMainDlg::kTickTimer));
        ASSERT_EQ(bar.Window().start, day);

        // The recorder dies mid-playback: every connection reset, no login taken.
        Recorder(0).SetRefuseLogins(true);
        Recorder(0).Inject(devsim::Fault::Reset, devsim::ConnectionKind::Any);
        ASSERT_TRUE(
            PumpUntil([&] { return GetDeviceManager().GetDeviceStatus(hall) == 0; }, 30000));
        // Declared outside the handler and read after the tick. FireTimer returns once the box has
        // been answered, so no waiting is needed before the check.
        bool told = false;
        modal.OnDialog(440, [&](HWND box) {
            told = Text(box, 1803).find("The network has been disconnected!") != std::string::npos;
            Click(box, IDOK);
        });
        ASSERT_TRUE(FireTimer(bar.m_hWnd, CSearchMainDlg::kTickTimer));
        EXPECT_TRUE(told);
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_TRUE(PumpUntil([&] { return !dialog.PlaybackShown(); }));
        EXPECT_TRUE(PumpUntil([] { return FirstWindowStream() != kPlaybackVideoStream; }));
    });
}

// Holds the slider's thumb while ticks arrive. The ticks must not pull it back to the playing
// position, and the release must seek to where it was held.
TEST_F(ProgramSearchTest, TheSliderStaysWhereItIsDraggedWhileThePlaybackGoesOn) {
    devsim::RecorderOptions options;
    options.channels = 1;
    const std::int32_t hall = AddRecorder("hall", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        std::uint32_t day = 0;
        if (!Yesterday(&day)) {
            GTEST_SKIP() << "the first of the month";
        }
        Command(dialog, ID_TOOL_TIME_SEARCH);
        ASSERT_TRUE(Online(hall));
        dialog.SearchChannels().FillTree();
        Tick(dialog, ChannelKeys(hall)[0]);
        PlayDay(dialog, day);
        ASSERT_TRUE(PumpUntil([&] { return dialog.PlaybackShown(); }, 30000));
        CSearchMainDlg& bar = dialog.PlaybackBar();
        ASSERT_TRUE(PumpUntil([&] { return bar.Window().start == day; }, 30000));
        CMySliderCtrl& slider = bar.Slider();
        // Makes sure the drag is a real move: 300 stands for ten minutes, while two thirds of a
        // half hour is about position 600, well above the 500 expected below.
        ASSERT_LT(slider.GetPos(), 300);

        // The operator takes the thumb and drags it two thirds along while ticks come.
        CRect thumb;
        slider.GetThumbRect(&thumb);
        CRect channel;
        slider.GetChannelRect(&channel);
        const POINT grip{thumb.CenterPoint().x, thumb.CenterPoint().y};
        // The button stays down until the release further down; the ticks in between meet a slider
        // that is being dragged.
        MouseDown(slider.m_hWnd, grip);
        const POINT target{channel.left + channel.Width() * 2 / 3, grip.y};
        MouseMove(slider.m_hWnd, target, Qt::LeftButton);
        const int held = slider.GetPos();
        ASSERT_GT(held, 500);
        for (int tick = 0; tick < 3; ++tick) {
            ASSERT_TRUE(FireTimer(bar.m_hWnd, CSearchMainDlg::kTickTimer));
            EXPECT_EQ(slider.GetPos(), held) << "tick " << tick;
        }
        // The release seeks where the thumb was let go.
        MouseUp(slider.m_hWnd, target);
        EXPECT_TRUE(bar.SeekPending());
        ASSERT_TRUE(PumpUntil([&] { return !bar.SeekPending(); }, 30000));
        EXPECT_GE(slider.GetPos(), held);
        // Up to 30 positions, one minute of recording, are allowed for the playback going on while
        // the seek is awaited.
        EXPECT_LT(slider.GetPos(), held + 30);
    });
}

// Plays two channels of which the second has nothing recorded at the chosen time, and samples the
// pixels of its window. The window belongs to the playback although it has no picture yet.
TEST_F(ProgramSearchTest, AWindowInAGapOfItsRecordingsShowsBlack) {
    std::uint32_t day = 0;
    if (!Yesterday(&day)) {
        GTEST_SKIP() << "the first of the month";
    }
    devsim::RecorderOptions options;
    options.channels = 2;
    options.recordings.days = 0;
    const std::int32_t hall = AddRecorder("hall", options);
    // Channel 2 starts recording twenty minutes after channel 1.
    devsim::RecordingModel& recordings = Recorder(0).Model().Recordings();
    // The model counts channels from 0. With the generated days switched off, these two files are
    // all there is: at midnight channel 0 has a picture, and channel 1 has none until 00:20:00.
    ASSERT_TRUE(recordings.AddRecording(0, day, day + 3600, devsim::kRecordTypeSchedule));
    ASSERT_TRUE(recordings.AddRecording(1, day + 1200, day + 3600, devsim::kRecordTypeSchedule));
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_TIME_SEARCH);
        ASSERT_TRUE(Online(hall));
        dialog.SearchChannels().FillTree();
        for (std::int32_t key : ChannelKeys(hall)) {
            Tick(dialog, key);
        }
        PlayDay(dialog, day);
        ASSERT_TRUE(PumpUntil([&] { return dialog.PlaybackShown(); }, 30000));
        ASSERT_TRUE(PumpUntil([&] { return View(dialog, 0).Shows(ChannelTint(0)); }, 30000))
            << View(dialog, 0).Describe();
        // The window must be part of the playback; an unused one might be dark for another reason
        // and would prove nothing.
        ASSERT_EQ(Ports()[1].stream, kPlaybackVideoStream);
        // The played window beside it draws on; the one in the gap is black, not green.
        const std::uint64_t sent = Recorder(0).RecordedFramesSent();
        ASSERT_TRUE(PumpUntil([&] { return Recorder(0).RecordedFramesSent() > sent + 25; }, 30000));
        DISPLAY_Refresh();
        Pump();
        const _display_port port = Ports()[1];
        CRect area;
        dialog.VideoArea().GetWindowRect(&area);
        const QImage shown = Grab(dialog.VideoArea().m_hWnd);
        int green = 0;
        int bright = 0;
        int samples = 0;
        // Samples every fifth pixel in both directions, with the same margins View uses: 20 pixels
        // at the top for the title strip and 4 at the other sides.
        for (int y = port.top - area.top + 20; y < port.top - area.top + port.height - 4; y += 5) {
            for (int x = port.left - area.left + 4; x < port.left - area.left + port.width - 4;
                 x += 5) {
                const QRgb pixel = shown.pixel(x, y);
                ++samples;
                // A comparison adds 0 or 1, so these are counts. A pixel counts as green when
                // green leads both other colours by more than 40, and as bright when one component
                // exceeds 64, which lets near-black shades pass.
                green += qGreen(pixel) > qRed(pixel) + 40 && qGreen(pixel) > qBlue(pixel) + 40;
                bright += std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 64;
            }
        }
        // With a window too small to sample, the two zero counts below would hold without a single
        // pixel looked at.
        ASSERT_GT(samples, 100);
        EXPECT_EQ(green, 0) << samples;
        EXPECT_EQ(bright, 0) << samples;
    });
}

// Sets up four live windows with different streams and sound, replaces them with a playback, and
// returns to live. The program has to bring back what it had closed: the windows, their stream
// kinds, the local recording and the audio.
TEST_F(ProgramSearchTest, LiveAfterAPlaybackReopensItsWindowsWithStreamRecordingAndAudio) {
    devsim::RecorderOptions options;
    options.channels = 4;
    options.audioChannels = 1;
    const std::int32_t hall = AddRecorder("hall", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_LIVE);
        ASSERT_TRUE(Online(hall));
        ASSERT_TRUE(DoubleClickChannels(dialog, 4));
        // Window n must show the tint of channel n, so a picture that came back in the wrong
        // window fails as well. It serves before and after the playback.
        const auto showsEveryChannel = [&] {
            for (int window = 0; window < 4; ++window) {
                if (!View(dialog, window).Shows(ChannelTint(window))) {
                    return false;
                }
            }
            return true;
        };
        ASSERT_TRUE(PumpUntil(showsEveryChannel, 60000));
        const std::vector<std::int32_t> keys = ChannelKeys(hall);
        // Window 0 on the main stream with the live audio; the others keep the sub stream.
        shell.ChooseMenuCommand(ID_STREAM_MAIN);
        ClickAt(dialog.m_hWnd, Centre(dialog, 0), Qt::RightButton);
        Pump();
        shell.ChooseMenuCommand(ID_AUDIO_OPEN);
        ClickAt(dialog.m_hWnd, Centre(dialog, 0), Qt::RightButton);
        Pump();
        ASSERT_EQ(dialog.LiveAudioWindow(), 0);
        ASSERT_EQ(StreamKinds(), (std::map<int, int>{{0, 0}, {1, 1}, {2, 1}, {3, 1}}));

        // A file search closes the live windows; a row plays back.
        Command(dialog, ID_TOOL_FILE_MANAGE);
        dialog.SearchChannels().FillTree();
        Tick(dialog, keys[0]);
        PickDay(dialog, Today().day);
        Command(dialog, 1055);
        ASSERT_FALSE(dialog.FoundFiles().empty());
        // Read right after the search: the live streams are already closed when the command
        // returns, before a playback has been started.
        EXPECT_TRUE(StreamKinds().empty());
        DoubleClickRow(dialog.SearchFileList().List(), 0);
        ASSERT_TRUE(PumpUntil([&] { return dialog.PlaybackShown(); }, 30000));
        // Window 2 is still marked as recording when the live view comes back.
        dialog.TreeSheet()->SetChannelRecordState(keys[2], 1);

        // Taken just before the return to live, so sound played in the first live phase cannot
        // satisfy the check at the end.
        const std::uint64_t playedBefore = App().m_liveWorker.GetFrameCounters().audioPlayed;
        Command(dialog, ID_TOOL_LIVE);
        EXPECT_TRUE(dialog.LiveMode());
        EXPECT_FALSE(dialog.PlaybackShown());
        // No waiting: the windows are opened again with their former stream kinds within the
        // command. The pictures take longer and are polled next.
        EXPECT_EQ(StreamKinds(), (std::map<int, int>{{0, 0}, {1, 1}, {2, 1}, {3, 1}}));
        EXPECT_TRUE(PumpUntil(showsEveryChannel, 60000));
        for (int window = 0; window < 4; ++window) {
            EXPECT_EQ(dialog.TreeSheet()->Bindings()[window],
                      keys[static_cast<std::size_t>(window)]);
        }
        // Local recording of window 2 goes on into the record folder.
        LocalFolders folders;
        ASSERT_TRUE(dialog.GetLocalFolders(&folders));
        EXPECT_TRUE(PumpUntil(
            [&] {
                // The error code keeps a record folder that does not exist yet from throwing: the
                // iterator is then at its end, the lambda gives false, and the poll tries again.
                std::error_code error;
                for (const auto& entry :
                     std::filesystem::recursive_directory_iterator(folders.recordFolder, error)) {
                    // A file that exists but is still empty does not count; data must have been
                    // written to it.
                    if (entry.is_regular_file() && entry.file_size() > 0) {
                        return true;
                    }
                }
                return false;
            },
            30000));
        EXPECT_TRUE(dialog.IsRecording());
        // The live audio is back on window 0.
        EXPECT_EQ(dialog.LiveAudioWindow(), 0);
        // The window's mark is checked as well as the dialog's own number, since the two could
        // disagree. That sound really flows is shown by the counter below, which must rise by more
        // than 5.
        EXPECT_NE(dialog.WindowMarks(0) & WINDOW_MARK_AUDIO, 0u);
        EXPECT_TRUE(PumpUntil(
            [&] { return App().m_liveWorker.GetFrameCounters().audioPlayed > playedBefore + 5; },
            30000));
    });
}

}  // namespace
}  // namespace program_test
