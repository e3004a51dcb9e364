// Record search and remote playback from the main window, end to end against simulated
// recorders: the calendar's recording days, the searches and their refusals, playback from a
// row and from the time line, the playback bar's moves and Stop.

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <string>
#include <vector>

#include "FakeAudioBackend.h"
#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/ADODB.h"
#include "core/DeviceManager.h"
#include "core/OperationLog.h"
#include "core/PlaybackWorker.h"
#include "core/Utilities.h"
#include "tessel/Layout.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\nrace:libQt6Gui.so\n";
}
#endif

namespace program_test {
namespace {

using namespace winui::test;
using controls::test::AnswerMessageBox;
using controls::test::AnswerWarning;

class ProgramSearchTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        CDornaUIDlg::SetPlaybackWaits(20, 100, 0);
    }
    void TearDown() override {
        CDornaUIDlg::SetPlaybackWaits(20, 500, 1000);
        ProgramFixture::TearDown();
    }

    static void Command(CDornaUIDlg& dialog, UINT id) { dialog.SendMessage(WM_COMMAND, id, 0); }

    static bool Online(std::int32_t device) {
        return PumpUntil([&] { return GetDeviceManager().GetDeviceStatus(device) != 0; }, 30000);
    }

    static std::vector<std::int32_t> ChannelKeys(std::int32_t device) {
        ChannelRecord channels[256];
        const int count = GetDeviceManager().GetDeviceChannels(device, channels, 256);
        std::vector<std::int32_t> keys;
        for (int i = 0; i < count; ++i) {
            keys.push_back(channels[i].key);
        }
        return keys;
    }

    static void Tick(CDornaUIDlg& dialog, std::int32_t key, bool on = true) {
        HTREEITEM item = dialog.SearchChannels().ChannelItem(key);
        ASSERT_NE(item, nullptr) << key;
        dialog.SearchChannels().Tree().SetCheck(item, on ? TRUE : FALSE);
    }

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
        Calendar& calendar = dialog.SearchConditions().DayCalendar();
        const POINT cell = CalendarCellOfDay(
            CalendarFirstWeekDay(calendar.ShownYear(), calendar.ShownMonth()), day);
        ClickAt(calendar.m_hWnd, POINT{cell.x + kCalendarCellWidth / 2, cell.y + 8});
        Pump();
    }

    static CalendarDate Today() { return CalendarLocalDate(std::time(nullptr)); }

    static std::uint32_t DayStart(const CalendarDate& date) {
        struct tm fields {};
        fields.tm_year = date.year - 1900;
        fields.tm_mon = date.month - 1;
        fields.tm_mday = date.day;
        return MakeUnixTime(fields);
    }

    static void DoubleClickRow(CMyLsitCtrl& list, int row) {
        CRect rect;
        list.GetItemRect(row, &rect, LVIR_BOUNDS);
        DoubleClickAt(list.m_hWnd, POINT{rect.left + 30, rect.top + rect.Height() / 2});
    }

    static std::uint16_t FirstWindowStream() {
        std::array<_display_port, 132> ports{};
        return LAYOUT_GetLayoutInfo(ports.data(), 132) > 0 ? ports[0].stream : 0;
    }

    std::vector<std::string> LogRows(int minorType) {
        CADODB database;
        std::vector<std::string> rows;
        if (!database.Open(
                MakeDatabaseConnectionString(GetProgramFolder() + "config/SysLog.mdb"))) {
            return rows;
        }
        auto records = database.OpenRecordset("select * from C_LOG_INFO where Log_Minor_Type = ?",
                                              {std::to_string(minorType)});
        if (records == nullptr) {
            return rows;
        }
        for (records->MoveFirst(); !records->IsEOF(); records->MoveNext()) {
            std::string text;
            db::Error error;
            GetFieldText(*records, "Log_Content", &text, &error);
            rows.push_back(text);
        }
        return rows;
    }

    audio::FakeAudioBackend audio_;
};

TEST(RecordMonthMasks, EveryDateIsMarkedWhateverTheOrder) {
    struct Case {
        std::vector<CORVANE::_qv_date_> dates;
        std::int32_t firstYear;
        std::int32_t firstMonth;
        std::vector<std::uint32_t> masks;
    };
    const std::vector<Case> cases = {
        {{}, 0, 0, {}},
        {{{5, 3, 2026}}, 2026, 3, {0x10}},
        {{{31, 12, 2025}, {1, 1, 2026}, {2, 1, 2026}}, 2025, 12, {0x40000000u, 0x3}},
        // Latest first: the range still runs from the earliest month.
        {{{2, 2, 2026}, {30, 11, 2025}, {1, 1, 2026}}, 2025, 11, {0x20000000u, 0, 0x1, 0x2}},
    };
    for (const Case& test : cases) {
        std::int32_t year = -1;
        std::int32_t month = -1;
        EXPECT_EQ(BuildRecordMonthMasks(test.dates, &year, &month), test.masks);
        EXPECT_EQ(year, test.firstYear);
        EXPECT_EQ(month, test.firstMonth);
    }
}

TEST_F(ProgramSearchTest, ACalendarLoadsADevicesRecordingDaysOnceAndAsksAgainWhenItHadNone) {
    devsim::RecorderOptions options;
    options.channels = 1;
    const std::int32_t hall = AddRecorder("hall", options);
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
        EXPECT_EQ(dialog.DateQueries(), 2);
        EXPECT_EQ(dialog.SearchConditions().RecordMonths(), masks);
        // Nothing was kept for the device without recordings.
        ClickDevice(dialog, empty);
        EXPECT_TRUE(PumpUntil([&] { return dialog.DateQueries() == 3; }));
    });
}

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

        AnswerWarning(modal, IDOK, "Please select the channel!");
        Command(dialog, 1055);
        EXPECT_EQ(modal.Pending(), 0u);

        Tick(dialog, ChannelKeys(hall)[0]);
        // All is checked at first: no type at all is asked for with it cleared.
        dialog.SearchConditions().CheckDlgButton(1085, BST_UNCHECKED);
        AnswerWarning(modal, IDOK, "Please select the type of video!");
        Command(dialog, 1055);
        EXPECT_EQ(modal.Pending(), 0u);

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

        Tick(dialog, ChannelKeys(yard)[1], false);
        // Day 31 of a shorter month is no day.
        Calendar& calendar = dialog.SearchConditions().DayCalendar();
        while (CalendarDaysInMonth(calendar.ShownYear(), calendar.ShownMonth()) == 31) {
            ASSERT_TRUE(Click(calendar.m_hWnd, kCalendarPreviousMonthId));
        }
        PickDay(dialog, 31);
        AnswerWarning(modal, IDOK, "Please select the correct time!");
        Command(dialog, 1055);
        EXPECT_EQ(modal.Pending(), 0u);
        // Nothing was searched.
        EXPECT_TRUE(dialog.FoundEvents().empty());
        EXPECT_TRUE(dialog.LiveMode());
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
        Tick(dialog, keys[1]);
        Tick(dialog, keys[0]);
        const CalendarDate today = Today();
        PickDay(dialog, today.day);
        const std::uint32_t start = DayStart(today);
        ASSERT_TRUE(Click(dialog.SearchConditions().m_hWnd, 1055));
        ASSERT_TRUE(PumpUntil([&] { return !dialog.FoundFiles().empty(); }, 30000));
        EXPECT_FALSE(dialog.LiveMode());
        EXPECT_FALSE(dialog.WaitBox().IsWindowVisible());

        // Listed as the recorder delivered them (channel by channel, whatever the order they
        // were ticked in), kept sorted by start.
        std::vector<std::pair<int, std::uint32_t>> expected;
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
        EXPECT_TRUE(PumpUntil([] { return FirstWindowStream() == kPlaybackVideoStream; }));
        EXPECT_EQ(LogRows(LOG_OP_REMOTE_REPLAY), std::vector<std::string>{"File Playback"});

        // Stop returns to the file list.
        ASSERT_TRUE(Click(dialog.PlaybackBar().m_hWnd, CSearchMainDlg::kStopId));
        ASSERT_TRUE(PumpUntil(
            [&] { return !dialog.PlaybackShown() && dialog.SearchFileList().IsWindowVisible(); }));
        EXPECT_TRUE(dialog.SearchChannels().IsWindowEnabled());
        EXPECT_TRUE(PumpUntil([] { return FirstWindowStream() != kPlaybackVideoStream; }));

        // The event search lists the recorder's events; a second search asks nothing.
        Command(dialog, ID_TOOL_EVENT_SEARCH);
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
        EXPECT_EQ(LogRows(LOG_OP_REMOTE_REPLAY),
                  (std::vector<std::string>{"File Playback", "Event Playback"}));
        ASSERT_TRUE(Click(dialog.PlaybackBar().m_hWnd, CSearchMainDlg::kStopId));
        ASSERT_TRUE(PumpUntil([&] { return dialog.SearchEventList().IsWindowVisible(); }));
    });
}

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
        ASSERT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }, 30000));
        Pump();
        EXPECT_FALSE(dialog.PlaybackShown());
        EXPECT_TRUE(dialog.SearchFileList().IsWindowVisible());
        EXPECT_TRUE(LogRows(LOG_OP_REMOTE_REPLAY).empty());
    });
}

TEST_F(ProgramSearchTest, TimePlaybackLaysOutItsChannelsAndGivesUpWithoutAPosition) {
    devsim::RecorderOptions options;
    options.channels = 9;
    const std::int32_t hall = AddRecorder("hall", options);
    options.channels = 1;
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
        Command(dialog, 1065);
        EXPECT_EQ(modal.Pending(), 0u);

        struct Case {
            int channels;
            std::uint32_t splitMode;
        };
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
        EXPECT_EQ(LogRows(LOG_OP_REMOTE_REPLAY),
                  (std::vector<std::string>{"Time Playback", "Time Playback"}));

        // A recorder that never tells the position is stopped after the polls.
        for (int i = 0; i < 9; ++i) {
            Tick(dialog, keys[static_cast<std::size_t>(i)], false);
        }
        Tick(dialog, ChannelKeys(blind)[0]);
        AnswerWarning(modal, IDOK, "Playback failed!");
        Command(dialog, 1065);
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_FALSE(dialog.PlaybackShown());
        EXPECT_TRUE(PumpUntil([] { return FirstWindowStream() != kPlaybackVideoStream; }));
    });
}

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
        const std::vector<RecordFileItem> files = dialog.FoundFiles();
        ASSERT_GE(files.size(), 3u);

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
        const std::uint64_t huge = (std::uint64_t{7} << 32) + files[1].start;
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
        const std::vector<CheckCase> checks = {
            {0, files[0].start, files[0].start + 1, 0},
            {0, files[0].start, files[0].end + 1, 1},
            {0, files[1].start + 1, files[0].start, -1},
            {0, files.back().end, files[0].start, 77},  // no file ends later: as sent
            {1, files.back().start + 1, 0, 1},
            {1, files.back().start, 0, 0},
        };
        for (const CheckCase& test : checks) {
            RecordTimeQuery query{77, test.reference, test.check};
            dialog.SendMessage(WM_MAIN_CHECK_RECORD_TIME, test.mode,
                               reinterpret_cast<LPARAM>(&query));
            EXPECT_EQ(query.result, test.result) << test.mode << " " << test.reference;
        }
    });
}

}  // namespace
}  // namespace program_test
