// The search views reached from the running program against simulated recorders and
// cameras over real sockets: the channel choice and record types, the file list with lock,
// unlock and delete, the time line, the event list and the remote backup.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/ADODB.h"
#include "core/DeviceManager.h"
#include "core/LittleEndian.h"
#include "core/LocalConfigFile.h"
#include "core/OperationLog.h"
#include "core/Utilities.h"
#include "devsim/CameraServer.h"
#include "mainwnd/LocalConfigDlg.h"
#include "playback/BackUpPercentDlg.h"
#include "playback/SearchRules.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/ShellScript.h"

namespace program_test {
namespace {

using namespace winui::test;
using controls::test::AnswerMessageBox;
using controls::test::AnswerWarning;

// Drives the program's search views from the operator's side and checks the result in the views,
// in the simulated devices and in the operation log. A test first registers devices, then hands
// RunProgram a script that switches to a view, waits for the login, fills the channel tree, checks
// channels, picks a day and starts the search. The helpers of the fixture carry those steps as
// mouse clicks and window messages, and the backup fixture below adds a download folder and short
// recordings. Modal boxes are answered from the shared modal script, so an answer has to be queued
// before the click that opens its box. Device status arrives over sockets, which is why the
// scripts pump messages until a state is reached.
class ProgramSearchViewsTest : public ProgramFixture {
protected:
    void TearDown() override {
        // The cameras stop serving before the base teardown runs, but the objects are released
        // only after it, so they still exist while the base class takes its part down.
        for (auto& camera : cameras_) {
            camera->Stop();
        }
        ProgramFixture::TearDown();
        cameras_.clear();
    }

    // A simulated camera registered beside the recorders (a recorder must exist first).
    std::int32_t AddCamera(const std::string& name, devsim::CameraOptions options = {}) {
        // The options are moved into the server; the caller's argument was taken by value and is
        // not touched by this.
        auto camera = std::make_unique<devsim::CameraServer>(std::move(options));
        // EXPECT is used here because a gtest ASSERT returns without a value, which a function
        // returning an id does not allow. The server also has to be started before its port is
        // asked for below.
        EXPECT_TRUE(camera->Start());
        CDeviceManager& manager = GetDeviceManager();
        EXPECT_TRUE(manager.Load());
        std::vector<DeviceTreeEntry> entries;
        manager.EnumDeviceTree(entries);
        std::int32_t region = 0;
        for (const DeviceTreeEntry& entry : entries) {
            // Region ids are taken as nonzero, so 0 means none found yet and the first region in
            // tree order wins.
            if (entry.nodeType == TREE_NODE_REGION && region == 0) {
                region = entry.id;
            }
        }
        const std::int32_t id =
            manager.AddDevice(region, name.c_str(), "127.0.0.1", camera->Port(), "admin", "admin",
                              1, CORVANE::CORVANE_DEVICE_IPCAMERA);
        EXPECT_NE(id, 0) << name;
        manager.Clear();
        // The fixture takes ownership here. The position in the vector is the index Camera()
        // takes, so the first camera added is Camera(0).
        cameras_.push_back(std::move(camera));
        return id;
    }
    devsim::CameraServer& Camera(std::size_t index) { return *cameras_.at(index); }

    // SendMessage returns after the handler has run, so the view switch has been handled by the
    // next line of a test.
    static void Command(CDornaUIDlg& dialog, UINT id) { dialog.SendMessage(WM_COMMAND, id, 0); }

    // A status other than 0 counts as logged in. The result is false if the wait runs out, so
    // callers wrap it in ASSERT_TRUE.
    static bool Online(std::int32_t device) {
        return PumpUntil([&] { return GetDeviceManager().GetDeviceStatus(device) != 0; }, 30000);
    }

    // Keys come in the order the manager reports the channels, and the tests index them by channel
    // number: element 0 is the channel the simulator calls 0 and the lists show as 1. At most 256
    // channels are read. Callers index the result without a check for empty, so they wait for the
    // device first.
    static std::vector<std::int32_t> ChannelKeys(std::int32_t device) {
        ChannelRecord channels[256];
        const int count = GetDeviceManager().GetDeviceChannels(device, channels, 256);
        std::vector<std::int32_t> keys;
        for (int i = 0; i < count; ++i) {
            keys.push_back(channels[i].key);
        }
        return keys;
    }

    // A point of the item where the tree's hit test finds `part`.
    static POINT PointOn(CTreeCtrl& tree, HTREEITEM item, UINT part) {
        CRect rect;
        // FALSE asks for the rectangle of the whole line instead of the text alone; the check box
        // lies left of the text and would otherwise be outside the scan.
        tree.GetItemRect(item, &rect, FALSE);
        // Walks the middle of the row one pixel at a time from the left and takes the first x
        // whose hit flags contain the wanted part. This keeps the tests free of fixed offsets for
        // indent, check box and label.
        for (int x = rect.left; x < rect.right; ++x) {
            UINT flags = 0;
            const POINT point{x, rect.top + rect.Height() / 2};
            if (tree.HitTest(point, &flags) == item && (flags & part) != 0) {
                return point;
            }
        }
        // The test is marked as failed, but the function still has to return a point, so the
        // caller goes on and clicks the corner of the row.
        ADD_FAILURE() << "no such part of the item";
        return POINT{rect.left, rect.top};
    }

    // Clicks the check box of a channel, as the operator does.
    static void ClickBox(CDornaUIDlg& dialog, std::int32_t key) {
        CSearchSelChannel& pane = dialog.SearchChannels();
        HTREEITEM item = pane.ChannelItem(key);
        ASSERT_NE(item, nullptr) << key;
        ClickAt(pane.Tree().m_hWnd, PointOn(pane.Tree(), item, TVHT_ONITEMSTATEICON));
        Pump();
    }

    static void DoubleClickItem(CDornaUIDlg& dialog, HTREEITEM item) {
        CSearchSelChannel& pane = dialog.SearchChannels();
        ASSERT_NE(item, nullptr);
        DoubleClickAt(pane.Tree().m_hWnd, PointOn(pane.Tree(), item, TVHT_ONITEMLABEL));
        Pump();
    }

    // A click on the label selects the item and makes its device the current one without touching
    // the check boxes.
    static void ClickItem(CDornaUIDlg& dialog, HTREEITEM item) {
        CSearchSelChannel& pane = dialog.SearchChannels();
        ASSERT_NE(item, nullptr);
        ClickAt(pane.Tree().m_hWnd, PointOn(pane.Tree(), item, TVHT_ONITEMLABEL));
        Pump();
    }

    // The buffer is filled with -1 first and then cut to the count the pane returns, so a slot
    // counted but not written shows up as -1 in a comparison. The capacity limits what is asked
    // for: with 130 checked channels a capacity of 200 yields 130 keys and the default yields 128.
    static std::vector<std::int32_t> Checked(CDornaUIDlg& dialog, int capacity = 128) {
        std::vector<std::int32_t> keys(static_cast<std::size_t>(capacity), -1);
        const int n = dialog.SearchChannels().GetCheckedChannels(keys.data(), capacity);
        keys.resize(static_cast<std::size_t>(n));
        return keys;
    }

    // Works in the month the calendar shows at the moment. The cell follows from the weekday of
    // the month's first day, and the click lands in the middle of its width and 8 pixels below its
    // top.
    static void PickDay(CDornaUIDlg& dialog, int day) {
        Calendar& calendar = dialog.SearchConditions().DayCalendar();
        const POINT cell = CalendarCellOfDay(
            CalendarFirstWeekDay(calendar.ShownYear(), calendar.ShownMonth()), day);
        ClickAt(calendar.m_hWnd, POINT{cell.x + kCalendarCellWidth / 2, cell.y + 8});
        Pump();
    }

    // Shows the month of the date and picks its day.
    static void PickDate(CDornaUIDlg& dialog, int year, int month, int day) {
        Calendar& calendar = dialog.SearchConditions().DayCalendar();
        // Months are compared as year * 12 + month, so the year change needs no special case:
        // December 2025 gives 24312 and January 2026 gives 24313. From May 2026 (24317) to March
        // 2026 (24315) the loop clicks back twice. The limit of 600 steps, fifty years, ends the
        // loop if the calendar does not move.
        for (int i = 0;
             i < 600 && calendar.ShownYear() * 12 + calendar.ShownMonth() != year * 12 + month;
             ++i) {
            const bool back = calendar.ShownYear() * 12 + calendar.ShownMonth() > year * 12 + month;
            ASSERT_TRUE(
                Click(calendar.m_hWnd, back ? kCalendarPreviousMonthId : kCalendarNextMonthId));
        }
        PickDay(dialog, day);
    }

    // Takes the month from 1 and the full year; struct tm counts months from 0 and years from
    // 1900. The tests add plain seconds to the result, so day + 2 * 3600 + 600 stands for 02:10 on
    // the recorder's clock.
    static std::uint32_t At(int year, int month, int day, int hour, int minute, int second) {
        struct tm fields {};
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = second;
        return MakeUnixTime(fields);
    }

    // The download folder of the local settings, stored before the program starts.
    static void StoreDownloadFolder(const std::string& folder) {
        CLocalConfigFile store;
        // The shared store is closed first, since the same settings are opened here through a
        // separate object.
        GetLocalConfigFile().Close();
        ASSERT_TRUE(store.Open(DefaultLocalDeviceInfo()));
        std::vector<std::uint8_t> buffer;
        ASSERT_TRUE(store.ReadBlocks({CFG_LOCAL_FOLDERS, CFG_LOCAL_LOG_KEEP}, &buffer));
        // The layout is checked before anything is read at a fixed offset: both records are taken
        // one after the other from byte 36 on, in the order the blocks were asked for.
        ASSERT_EQ(buffer.size(), 460u);
        LocalFoldersItem folders{};
        LocalLogKeepItem keep{};
        le::Reader in(buffer);
        in.Seek(36);
        ASSERT_TRUE(ReadRecord(in, &folders) && ReadRecord(in, &keep));
        // Only the download folder changes. snprintf cuts a path that is too long and still ends
        // it with a zero.
        std::snprintf(folders.downloadFolder, sizeof(folders.downloadFolder), "%s", folder.c_str());
        // The log keep record is written back as it was read, because the block list is built from
        // both records together.
        ASSERT_TRUE(store.WriteBlocks(CLocalConfigDlg::BuildBlockList(folders, keep)));
    }

    // The error_code form of the iterator does not throw for a missing folder; the loop then has
    // nothing to visit and the list is empty. Tests depend on that when they ask before a backup
    // has created the folder.
    static std::vector<std::string> AviFiles(const std::string& folder) {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().extension() == ".avi") {
                files.push_back(entry.path().string());
            }
        }
        // A directory is listed in no defined order, so the names are sorted to give the same
        // result on each run.
        std::sort(files.begin(), files.end());
        return files;
    }

    // The codec of the file's first video stream as ffprobe reads it; empty when unreadable.
    static std::string ProbeVideo(const std::string& file) {
        const std::string command =
            "ffprobe -v error -select_streams v:0 -show_entries "
            "stream=codec_name -of csv=p=0 '" +
            file + "' 2>/dev/null";
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            // fgets hands over the output in pieces of up to 255 characters, which are joined
            // until the pipe ends.
            while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
                out += buffer;
            }
            ::pclose(pipe);
        }
        // ffprobe ends its line with a newline, so "h264\n" has to become "h264" before it can be
        // compared.
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
            out.pop_back();
        }
        return out;
    }

    // The next modal is the progress box: it is polled (as its timer would) until it has
    // gone, each new task label kept; `first` runs once the box is up.
    void ExpectProgress(std::vector<std::string>* labels,
                        std::function<void(HWND)> first = nullptr) {
        // Only registers the script; it runs later, when the box opens inside the click on the
        // backup button. The vector is kept by pointer and must live until then, while `first` is
        // copied because the parameter is gone by that time.
        modal.OnDialog(CBackUpPercentDlg::IDD, [labels, first](HWND box) {
            if (first) {
                first(box);
            }
            // The loop ends when the box is destroyed or hidden. The limit of 3000 rounds keeps a
            // backup that makes no progress from holding the test forever.
            for (int i = 0; i < 3000 && ::IsWindow(box) && ::IsWindowVisible(box); ++i) {
                FireTimer(box, CBackUpPercentDlg::kPollTimer);
                // The tick just fired can finish the backup and destroy the box, so the handle is
                // tested again before its label is read.
                if (!::IsWindow(box)) {
                    break;
                }
                CString label;
                CWnd::FromHandle(box)->GetDlgItemText(1487, label);
                // A label is stored only when it differs from the last one, so many polls during
                // one file leave a single entry.
                if (labels->empty() || labels->back() != std::string(label)) {
                    labels->push_back(std::string(label));
                }
                PumpFor(20);
            }
        });
    }

    // Reaches the backup view with the recorder's channel 0 found on the day.
    void SearchBackupDay(CDornaUIDlg& dialog, std::int32_t device, std::uint32_t day) {
        Command(dialog, ID_TOOL_REMOTE_BACKUP);
        // The wait comes before the tree is filled and before element 0 of the channel keys is
        // used. If it fails, only this helper returns, which is why most callers check the number
        // of rows found straight afterwards.
        ASSERT_TRUE(Online(device));
        dialog.SearchChannels().FillTree();
        ClickBox(dialog, ChannelKeys(device)[0]);
        // The day is split into calendar fields again because PickDate steps through months from 1
        // and full years.
        const struct tm fields = UnixTimeToLocalTm(day);
        PickDate(dialog, fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
        ASSERT_TRUE(Click(dialog.SearchConditions().m_hWnd, 1055));
    }

    static CalendarDate Today() { return CalendarLocalDate(std::time(nullptr)); }

    static std::uint32_t DayStart(const CalendarDate& date) {
        struct tm fields {};
        fields.tm_year = date.year - 1900;
        fields.tm_mon = date.month - 1;
        fields.tm_mday = date.day;
        return MakeUnixTime(fields);
    }

    static void ClickButton(CWnd& view, int id) {
        // Sends the same message a real button sends to its parent, with the id, BN_CLICKED and
        // the button's handle, so the id must exist in the view. The call returns only after the
        // handler is done, including any modal box it opens; answers and progress scripts must
        // therefore be queued beforehand.
        view.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(view.GetDlgItem(id)->m_hWnd));
        Pump();
    }

    // Gives std::string so that a failed comparison prints the cell's text.
    static std::string Cell(CMyLsitCtrl& list, int row, int column) {
        return std::string(list.GetItemText(row, column));
    }

    // Reads the text of the logged operations of one minor type from the log database in the
    // program folder. A database that does not open gives an empty list, the same as a type
    // without entries.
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

    std::vector<std::unique_ptr<devsim::CameraServer>> cameras_;
};

// Checked channels belong to one device at a time. The test walks through the ways to change them:
// the check box moves the selection to another device, the double click refuses to, and the
// context menu replaces it with the channels of the clicked device.
TEST_F(ProgramSearchViewsTest, ChannelChecksStayOnOneDeviceOfTheTree) {
    devsim::RecorderOptions options;
    options.channels = 3;
    const std::int32_t hall = AddRecorder("hall", options);
    const std::int32_t yard = AddRecorder("yard", options);
    // 130 channels are two more than the 128 a search takes, so the last step can tell a cut list
    // from a complete one.
    options.channels = 130;
    const std::int32_t depot = AddRecorder("depot", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_EVENT_SEARCH);
        ASSERT_TRUE(Online(hall));
        ASSERT_TRUE(Online(yard));
        CSearchSelChannel& pane = dialog.SearchChannels();
        pane.FillTree();
        const std::vector<std::int32_t> a = ChannelKeys(hall);
        const std::vector<std::int32_t> b = ChannelKeys(yard);

        // Boxes of one device add up; a box of another device moves the checks there.
        ClickBox(dialog, a[0]);
        ClickBox(dialog, a[1]);
        EXPECT_EQ(Checked(dialog), (std::vector<std::int32_t>{a[0], a[1]}));
        EXPECT_EQ(pane.Checks().checkedDevice, hall);
        EXPECT_EQ(pane.GetCurrentDevice(), hall);
        ClickBox(dialog, b[2]);
        EXPECT_EQ(Checked(dialog), (std::vector<std::int32_t>{b[2]}));
        EXPECT_EQ(pane.Checks().checkedDevice, yard);
        EXPECT_EQ(pane.Checks().checkedCount, 1);
        // The checked device reached the search conditions.
        EXPECT_TRUE(PumpUntil([&] { return dialog.SearchConditions().SearchDevice() == yard; }));

        // A double click on a channel of the other device warns and changes nothing.
        AnswerWarning(modal, IDOK, "Please do not select multiple devices");
        DoubleClickItem(dialog, pane.ChannelItem(a[0]));
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_EQ(Checked(dialog), (std::vector<std::int32_t>{b[2]}));

        // Clear on the device, then the other device's channel is taken without a warning.
        ClickItem(dialog, pane.DeviceItem(yard));
        // The command names no device, so it works on the current one; that is why the yard item
        // is clicked just before.
        pane.SendMessage(WM_COMMAND, CSearchSelChannel::ID_CLEAR_CHANNELS, 0);
        EXPECT_TRUE(Checked(dialog).empty());
        EXPECT_EQ(pane.Checks().checkedDevice, 0);
        DoubleClickItem(dialog, pane.ChannelItem(a[0]));
        EXPECT_EQ(Checked(dialog), (std::vector<std::int32_t>{a[0]}));
        EXPECT_EQ(pane.Checks().checkedDevice, hall);

        // Select all of a device of 130 channels: the search takes the first 128.
        // Select all from the device's context menu.
        {
            // The menu choice is set up before the right click, since the menu waits for an answer
            // once it is open. The block ends the script's life before the rest of the test goes
            // on.
            ShellScript shell;
            shell.ChooseMenuCommand(CSearchSelChannel::ID_SELECT_ALL_CHANNELS);
            ClickAt(pane.Tree().m_hWnd,
                    PointOn(pane.Tree(), pane.DeviceItem(depot), TVHT_ONITEMLABEL),
                    Qt::RightButton);
            Pump();
            const std::vector<ShellScript::MenuShown> menus = shell.Menus();
            ASSERT_EQ(menus.size(), 1u);
            ASSERT_EQ(menus[0].items.size(), 2u);
            EXPECT_EQ(menus[0].items[0].text, "All");
            EXPECT_EQ(menus[0].items[1].text, "Clear");
            EXPECT_TRUE(shell.Problems().empty());
        }
        // The right click alone made depot the current device, and its channels replaced the check
        // on hall without a warning.
        EXPECT_EQ(pane.GetCurrentDevice(), depot);
        const std::vector<std::int32_t> c = ChannelKeys(depot);
        ASSERT_EQ(c.size(), 130u);
        EXPECT_EQ(pane.Checks().checkedCount, 130);
        EXPECT_EQ(pane.Checks().checkedDevice, depot);
        EXPECT_EQ(Checked(dialog, 200).size(), 130u);
        // The short read keeps the order of the device: it holds the first 128 keys and leaves out
        // the last two.
        EXPECT_EQ(Checked(dialog), std::vector<std::int32_t>(c.begin(), c.begin() + 128));
        EXPECT_TRUE(modal.Problems().empty());
    });
}

// The state timer gives a device item its online or offline image. The test fires the timer by
// hand after a change of status instead of waiting for its interval, once with both recorders up
// and once with yard stopped.
TEST_F(ProgramSearchViewsTest, DeviceItemsShowWhetherTheDeviceIsReachable) {
    devsim::RecorderOptions options;
    options.channels = 1;
    const std::int32_t hall = AddRecorder("hall", options);
    const std::int32_t yard = AddRecorder("yard", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_FILE_MANAGE);
        ASSERT_TRUE(Online(hall));
        ASSERT_TRUE(Online(yard));
        CSearchSelChannel& pane = dialog.SearchChannels();
        pane.FillTree();
        const auto image = [&](std::int32_t device) {
            int normal = -1;
            int selected = -1;
            pane.Tree().GetItemImage(pane.DeviceItem(device), normal, selected);
            return normal;
        };
        EXPECT_EQ(TimerInterval(pane.m_hWnd, CSearchSelChannel::kStateTimer), 2000u);
        ASSERT_TRUE(FireTimer(pane.m_hWnd, CSearchSelChannel::kStateTimer));
        EXPECT_EQ(image(hall), CSearchSelChannel::kImageOnline);
        EXPECT_EQ(image(yard), CSearchSelChannel::kImageOnline);
        // A device the tree does not hold yet, listed before the others (in a sub-region),
        // is passed over; the others are still polled.
        CDeviceManager& manager = GetDeviceManager();
        std::vector<DeviceTreeEntry> entries;
        manager.EnumDeviceTree(entries);
        // The region goes under the first entry of the tree. Enumeration then gives that entry,
        // annex and the new device, so the new one has index 2 and comes before hall and yard. The
        // pane is not filled again, so it has no item for it.
        const std::int32_t annex = manager.AddRegion(entries.front().id, "annex");
        ASSERT_NE(annex, 0);
        ASSERT_NE(manager.AddDevice(annex, "new", "127.0.0.1", 1, "admin", "admin", 1, 0), 0);
        entries.clear();
        manager.EnumDeviceTree(entries);
        ASSERT_EQ(std::string(entries[2].name), "new");
        // Recorder(1) is yard, the second one added. Its image can only change if the poll gets
        // past the entry that has no item.
        Recorder(1).Stop();
        ASSERT_TRUE(PumpUntil([&] { return manager.GetDeviceStatus(yard) == 0; }, 30000));
        ASSERT_TRUE(FireTimer(pane.m_hWnd, CSearchSelChannel::kStateTimer));
        EXPECT_EQ(image(hall), CSearchSelChannel::kImageOnline);
        EXPECT_EQ(image(yard), CSearchSelChannel::kImageOffline);
        // A click on a device that is not logged in tells its type as 0.
        ClickItem(dialog, pane.DeviceItem(yard));
        EXPECT_EQ(pane.GetCurrentDevice(), yard);
    });
}

// A dialog turns Escape into IDCANCEL and Enter into IDOK, so the test sends these commands
// straight to each window. The question is answered with Cancel, after which the window and the
// program must still be there.
TEST_F(ProgramSearchViewsTest, EscapeInTheSearchWindowsAsksTheProgramsClosingQuestion) {
    RunProgram([&](CDornaUIDlg& dialog) {
        struct Case {
            UINT function;
            // The window is looked up through a function so that this happens after the switch to
            // its view. The lambdas name CWnd& as return type, because without it they would try
            // to return the window by value.
            std::function<CWnd&()> window;
        };
        const Case cases[] = {
            {ID_TOOL_TIME_SEARCH, [&]() -> CWnd& { return dialog.TimeLine(); }},
            {ID_TOOL_FILE_MANAGE, [&]() -> CWnd& { return dialog.SearchFileList(); }},
            {ID_TOOL_EVENT_SEARCH, [&]() -> CWnd& { return dialog.SearchEventList(); }},
            {ID_TOOL_REMOTE_BACKUP, [&]() -> CWnd& { return dialog.BackupList(); }},
            {ID_TOOL_REMOTE_BACKUP, [&]() -> CWnd& { return dialog.SearchConditions(); }},
            {ID_TOOL_REMOTE_BACKUP, [&]() -> CWnd& { return dialog.SearchChannels(); }},
        };
        for (const Case& c : cases) {
            Command(dialog, c.function);
            CWnd& window = c.window();
            ASSERT_TRUE(window.IsWindowVisible());
            AnswerMessageBox(modal, IDCANCEL, "Are you sure you want to close it?");
            window.SendMessage(WM_COMMAND, IDCANCEL, 0);
            // Enter closes nothing.
            window.SendMessage(WM_COMMAND, IDOK, 0);
            // Pumping lets a question that comes up only after SendMessage has returned still take
            // its answer.
            EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
            EXPECT_TRUE(window.IsWindowVisible());
        }
        EXPECT_TRUE(dialog.IsWindowVisible());
        EXPECT_TRUE(modal.Problems().empty());
    });
}

// The search conditions ask the chosen device what it can record. A recorder lets types be
// combined, a camera takes one type at a time, and the PIR box depends on the camera's model.
TEST_F(ProgramSearchViewsTest, RecordTypesFollowTheDeviceAndItsPirSensor) {
    devsim::RecorderOptions options;
    options.channels = 1;
    const std::int32_t hall = AddRecorder("hall", options);
    devsim::CameraOptions dome;
    dome.modelCode = 0xC10;
    const std::int32_t pir = AddCamera("dome", dome);
    const std::int32_t plain = AddCamera("plain");
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_EVENT_SEARCH);
        ASSERT_TRUE(Online(hall));
        ASSERT_TRUE(Online(pir));
        ASSERT_TRUE(Online(plain));
        dialog.SearchChannels().FillTree();
        CSearchTimeDlg& types = dialog.SearchConditions();
        const auto shown = [&](int id) { return types.GetDlgItem(id)->IsWindowVisible() != 0; };
        const auto click = [&](int id) {
            // The point lies near the left edge of the control, where the check box is drawn.
            ClickAt(types.GetDlgItem(id)->m_hWnd, POINT{4, 5});
            Pump();
        };
        EXPECT_EQ(types.GetRecordTypeMask(), 0x1Fu);

        // A recorder combines types; All clears them again.
        ClickBox(dialog, ChannelKeys(hall)[0]);
        ASSERT_TRUE(PumpUntil([&] { return types.SearchDevice() == hall; }));
        EXPECT_FALSE(shown(CSearchTimeDlg::kPirId));
        click(CSearchTimeDlg::kMotionId);
        click(CSearchTimeDlg::kSensorId);
        // Motion adds 0x04 and sensor 0x08, together 0x0C. The first chosen type replaces the mask
        // of all types instead of being added to it.
        EXPECT_EQ(types.GetRecordTypeMask(), 0x0Cu);
        click(CSearchTimeDlg::kAllId);
        EXPECT_EQ(types.GetRecordTypeMask(), 0x1Fu);
        EXPECT_EQ(types.IsDlgButtonChecked(CSearchTimeDlg::kMotionId), BST_UNCHECKED);

        // A camera whose model has PIR: the box shows, types go one at a time.
        ClickBox(dialog, ChannelKeys(pir)[0]);
        ASSERT_TRUE(PumpUntil([&] { return types.SearchDevice() == pir; }));
        EXPECT_TRUE(types.HasPir());
        EXPECT_TRUE(shown(CSearchTimeDlg::kPirId));
        EXPECT_EQ(types.GetRecordTypeMask(), 0x7Fu);
        click(CSearchTimeDlg::kPirId);
        EXPECT_EQ(types.GetRecordTypeMask(), 0x80u);
        click(CSearchTimeDlg::kSensorId);
        // The sensor type replaces PIR: on a camera the mask is 0x08 and not 0x88.
        EXPECT_EQ(types.GetRecordTypeMask(), 0x08u);

        // A camera model without PIR hides the box; an unreadable model leaves it shown.
        ClickBox(dialog, ChannelKeys(plain)[0]);
        ASSERT_TRUE(PumpUntil([&] { return types.SearchDevice() == plain; }));
        EXPECT_FALSE(shown(CSearchTimeDlg::kPirId));
        // The failure is prepared before the channel is clicked, because choosing the device is
        // what makes the program ask for the model. Camera(0) is the dome, and the previous device
        // has left the box hidden, so the box has to come back here.
        Camera(0).SetNextResult(camproto::CAM_CMD_GET_PARAM, 1);
        ClickBox(dialog, ChannelKeys(pir)[0]);
        ASSERT_TRUE(PumpUntil([&] { return types.SearchDevice() == pir; }));
        EXPECT_TRUE(shown(CSearchTimeDlg::kPirId));
        // The telling case: this model hid the box when it could be read, and shows it when the
        // request fails.
        Camera(1).SetNextResult(camproto::CAM_CMD_GET_PARAM, 1);
        ClickBox(dialog, ChannelKeys(plain)[0]);
        ASSERT_TRUE(PumpUntil([&] { return types.SearchDevice() == plain; }));
        EXPECT_TRUE(shown(CSearchTimeDlg::kPirId));
    });
}

// Works through the file list in one sequence where later steps build on earlier ones: the
// refusals, a cancelled delete, a delete with a mixed selection, then lock and unlock. After each
// change the recorder's own records or the refreshed rows are compared.
TEST_F(ProgramSearchViewsTest, FileListLocksUnlocksAndDeletesOnTheRecorder) {
    devsim::RecorderOptions options;
    options.channels = 2;
    // No generated file starts out locked, so the one locked below is the only locked row.
    options.recordings.lockedPercent = 0;
    const std::int32_t hall = AddRecorder("hall", options);
    const CalendarDate today = Today();
    const std::uint32_t start = DayStart(today);
    std::vector<devsim::RecordFile> files =
        Recorder(0).Model().Recordings().FindFiles(0, start, start + 86400);
    // Early in the day the recorder has recorded fewer than four files: short ones late in
    // the day, past any generated one, make up the list whatever the hour the test runs.
    for (std::uint32_t added = 0; files.size() < 4; ++added) {
        const std::uint32_t at = start + 23 * 3600 + added * 120;
        ASSERT_TRUE(Recorder(0).Model().Recordings().AddRecording(0, at, at + 60,
                                                                  devsim::kRecordTypeSchedule));
        // The list is read again so that its indexes match the order in which the view will show
        // the rows.
        files = Recorder(0).Model().Recordings().FindFiles(0, start, start + 86400);
    }
    // The second file is locked before the program starts, so the search itself has to bring the
    // lock to the view.
    Recorder(0).Model().Recordings().LockFile(0, files[1].start, files[1].end);
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_FILE_MANAGE);
        ASSERT_TRUE(Online(hall));
        dialog.SearchChannels().FillTree();
        ClickBox(dialog, ChannelKeys(hall)[0]);
        PickDay(dialog, today.day);
        ASSERT_TRUE(Click(dialog.SearchConditions().m_hWnd, 1055));
        CSearchFileDlg& view = dialog.SearchFileList();
        CMyLsitCtrl& list = view.List();
        ASSERT_EQ(list.GetItemCount(), static_cast<int>(files.size()));
        // The rows of the recorder's files, the locked one marked.
        for (int row = 0; row < 2; ++row) {
            const devsim::RecordFile& file = files[static_cast<std::size_t>(row)];
            EXPECT_EQ(Cell(list, row, 2), "1");
            EXPECT_EQ(Cell(list, row, 3), RecordTimeText(static_cast<std::uint32_t>(file.start)));
            EXPECT_EQ(Cell(list, row, 4), RecordTimeText(static_cast<std::uint32_t>(file.end)));
            EXPECT_EQ(Cell(list, row, 5), row == 1 ? "Lock" : "");
            std::uint32_t s = 0;
            std::uint32_t e = 0;
            std::int32_t channel = -1;
            // The view hands back the exact times and the channel from 0, while the row shows the
            // channel from 1.
            EXPECT_EQ(view.GetSelectedFile(row, &s, &e, &channel), hall);
            EXPECT_EQ(s, file.start);
            EXPECT_EQ(e, file.end);
            EXPECT_EQ(channel, 0);
        }
        CString total;
        view.GetDlgItem(1514)->GetWindowText(total);
        EXPECT_EQ(std::string(total), "total:" + std::to_string(files.size()));

        // Nothing checked; a locked row alone cannot be deleted.
        AnswerMessageBox(modal, IDOK, "Please select a file to delete!");
        ClickButton(view, CSearchFileDlg::kDeleteId);
        list.SetCheck(1, TRUE);
        AnswerMessageBox(modal, IDOK, "The file locking can not be deleted!");
        ClickButton(view, CSearchFileDlg::kDeleteId);
        AnswerMessageBox(modal, IDOK, "The file is locked and cannot do it!");
        ClickButton(view, CSearchFileDlg::kLockId);
        // Cancel in the question sends nothing.
        list.SetCheck(0, TRUE);
        AnswerMessageBox(modal, IDCANCEL, "Are you sure you want to delete the file?");
        ClickButton(view, CSearchFileDlg::kDeleteId);
        EXPECT_EQ(modal.Pending(), 0u);
        // No refresh and an unchanged row count show that Cancel ended the action before anything
        // was sent. The checks stay in place for the next step.
        EXPECT_EQ(view.Refreshes(), 0);
        EXPECT_EQ(list.GetItemCount(), static_cast<int>(files.size()));

        // Three checked, one locked: the delete takes the two others; the locked file stays.
        list.SetCheck(2, TRUE);
        AnswerMessageBox(modal, IDOK, "Are you sure you want to delete the file?");
        ClickButton(view, CSearchFileDlg::kDeleteId);
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_EQ(view.Refreshes(), 1);
        EXPECT_FALSE(dialog.WaitBox().IsWindowVisible());
        const auto held = Recorder(0).Model().Recordings().FindFiles(0, start, start + 86400);
        // Rows 0, 1 and 2 were checked and row 1 is locked, so exactly two files go. The old
        // second file moves up to the first place.
        ASSERT_EQ(held.size(), files.size() - 2);
        EXPECT_EQ(held[0].start, files[1].start);
        EXPECT_TRUE(held[0].locked);
        ASSERT_EQ(list.GetItemCount(), static_cast<int>(held.size()));
        EXPECT_EQ(Cell(list, 0, 3), RecordTimeText(static_cast<std::uint32_t>(files[1].start)));
        EXPECT_EQ(Cell(list, 0, 5), "Lock");

        // Lock then unlock through the refreshed rows.
        list.SetCheck(1, TRUE);
        AnswerMessageBox(modal, IDOK, "Are you sure you want to lock the file?");
        ClickButton(view, CSearchFileDlg::kLockId);
        EXPECT_EQ(Cell(list, 1, 5), "Lock");
        EXPECT_TRUE(Recorder(0).Model().Recordings().FindFiles(0, start, start + 86400)[1].locked);
        // The refreshed rows need new checks. The selection covers the file locked at the start as
        // well as the one locked a moment ago.
        list.SetCheck(0, TRUE);
        list.SetCheck(1, TRUE);
        list.SetCheck(2, TRUE);
        AnswerMessageBox(modal, IDOK, "Are you sure you want to unlock the file?");
        ClickButton(view, CSearchFileDlg::kUnlockId);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(Cell(list, row, 5), "") << row;
        }
        EXPECT_EQ(modal.Pending(), 0u);
        // Three entries for three completed actions: the refusals and the cancelled delete have
        // left none.
        EXPECT_EQ(LogRows(LOG_OP_REMOTE_REPLAY),
                  (std::vector<std::string>{"Delete video files", "Lock video files",
                                            "Unlock video files"}));
        EXPECT_TRUE(modal.Problems().empty());
    });
}

// The time line starts at pixel 70 and gives an hour 30 pixels, so one pixel is two minutes and
// 24:00 lies at 790. The expected numbers of the test follow from this scale, for drawing as well
// as for the mouse.
TEST_F(ProgramSearchViewsTest, TimeLineDrawsTheFoundRecordsAndPicksTheStart) {
    devsim::RecorderOptions options;
    options.channels = 4;
    // With no generated days the time line holds only the recordings added here, so segments can
    // be counted exactly.
    options.recordings.days = 0;
    const std::int32_t hall = AddRecorder("hall", options);
    const std::uint32_t day = At(2026, 5, 6, 0, 0, 0);
    devsim::RecordingModel& recordings = Recorder(0).Model().Recordings();
    // 08:15:30 is 247.75 pixels after the start and gives 317; 09:40:10 is 290.08 pixels and gives
    // 360. The odd seconds show that positions are rounded down.
    ASSERT_TRUE(recordings.AddRecording(2, day + 8 * 3600 + 15 * 60 + 30,
                                        day + 9 * 3600 + 40 * 60 + 10, devsim::kRecordTypeManual));
    // From the previous day into the day, and a later one into the next day.
    ASSERT_TRUE(recordings.AddRecording(0, day - 1800, day + 3600, devsim::kRecordTypeSchedule));
    ASSERT_TRUE(recordings.AddRecording(0, day + 86400 - 1800, day + 86400 + 1800,
                                        devsim::kRecordTypeSchedule));
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_TIME_SEARCH);
        ASSERT_TRUE(Online(hall));
        dialog.SearchChannels().FillTree();
        CSearchItemDlg& view = dialog.TimeLine();
        CStaticList& line = view.TimeLine();
        const std::vector<std::int32_t> keys = ChannelKeys(hall);

        // Nothing found: Play does nothing.
        ClickBox(dialog, keys[1]);
        PickDate(dialog, 2026, 5, 7);
        AnswerMessageBox(modal, IDOK);
        ASSERT_TRUE(Click(dialog.SearchConditions().m_hWnd, 1055));
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_FALSE(view.HasRecords());
        ClickButton(view, CSearchItemDlg::kPlayId);
        EXPECT_FALSE(dialog.PlaybackShown());
        EXPECT_TRUE(view.IsWindowVisible());

        // Channel 1 is still checked from the empty search, and a click on it would take it off.
        // The other three make up the four rows.
        for (int channel : {0, 2, 3}) {
            ClickBox(dialog, keys[static_cast<std::size_t>(channel)]);
        }
        // The calendar already shows May 2026, so picking the day is enough.
        PickDay(dialog, 6);
        ASSERT_TRUE(Click(dialog.SearchConditions().m_hWnd, 1055));
        ASSERT_TRUE(view.HasRecords());
        EXPECT_EQ(line.RowCount(), 4);
        ASSERT_EQ(line.SegmentCount(2), 1);
        EXPECT_EQ(line.Segment(2, 0), (TimeSegment{317, 360}));
        ASSERT_EQ(line.SegmentCount(0), 2);
        EXPECT_EQ(line.Segment(0, 0), (TimeSegment{70, 100}));
        // The recorder ends the day's spans at 23:59:59.
        EXPECT_EQ(line.Segment(0, 1), (TimeSegment{775, 789}));
        EXPECT_EQ(line.SegmentCount(1), 0);
        // The bar of channel 3 in its row, and nothing beside it.
        const int y = 19 * 3 + 10;
        EXPECT_EQ(PixelAt(line.m_hWnd, 330, y), QColor(0, 128, 255));
        EXPECT_EQ(PixelAt(line.m_hWnd, 359, y), QColor(0, 128, 255));
        EXPECT_NE(PixelAt(line.m_hWnd, 300, y), QColor(0, 128, 255));
        EXPECT_NE(PixelAt(line.m_hWnd, 330, 19 * 4 + 10), QColor(0, 128, 255));

        // The tooltip names the time under the mouse, and keeps it past the axis.
        MouseMove(line.m_hWnd, POINT{100, 40});
        EXPECT_EQ(line.TooltipText(), " 1 :  0\n");
        MouseMove(line.m_hWnd, POINT{791, 40});
        EXPECT_EQ(line.TooltipText(), " 1 :  0\n");

        // A double click moves the start within the day; the calendar moves the day.
        EXPECT_EQ(view.GetStartTime(), day);
        DoubleClickAt(line.m_hWnd, POINT{400, 40});
        Pump();
        // 330 pixels after the start of the axis are eleven hours.
        EXPECT_EQ(view.GetStartTime(), day + 11 * 3600);
        // The control's last pixel column lies past 24:00.
        DoubleClickAt(line.m_hWnd, POINT{793, 40});
        Pump();
        // x = 793 would be 24:06 and is held at 23:59, so the start cannot leave the day.
        EXPECT_EQ(view.GetStartTime(), day + 23 * 3600 + 59 * 60);
        // A point left of the axis, at 64 instead of 70, counts as midnight.
        DoubleClickAt(line.m_hWnd, POINT{64, 40});
        Pump();
        EXPECT_EQ(view.GetStartTime(), day);
        // 45 pixels after the start are 90 minutes, the 5400 seconds that must survive the change
        // of day below.
        DoubleClickAt(line.m_hWnd, POINT{115, 40});
        Pump();
        PickDay(dialog, 9);
        EXPECT_TRUE(PumpUntil([&] { return view.GetStartTime() == day + 3 * 86400 + 5400; }));
        EXPECT_TRUE(modal.Problems().empty());
    });
}

// Times of the recorder are shown as its clock reads, whatever zone the computer runs in. The test
// sets a zone with a clock change and records across the missing hour; a conversion through local
// time would shift or distort those rows.
TEST_F(ProgramSearchViewsTest, EventRowsShowTheRecorderClockUnderAnyZone) {
    const char* previous = std::getenv("TZ");
    // The text is copied before setenv runs, because the pointer from getenv may no longer be good
    // after the environment changes.
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    devsim::RecorderOptions options;
    options.channels = 2;
    options.recordings.days = 0;
    const std::int32_t hall = AddRecorder("hall", options);
    // The morning the clocks of that zone skip from 02:00 to 03:00.
    const std::uint32_t day = At(2026, 3, 8, 0, 0, 0);
    devsim::RecordingModel& recordings = Recorder(0).Model().Recordings();
    // From 02:10 to 02:50, times that do not exist on that morning in the zone set above.
    ASSERT_TRUE(recordings.AddRecording(0, day + 2 * 3600 + 600, day + 2 * 3600 + 3000,
                                        devsim::kRecordTypeMotion));
    // From 01:30 to 03:30, across the gap: converted through the zone, its two hours would look
    // like a different length.
    ASSERT_TRUE(
        recordings.AddRecording(1, day + 5400, day + 3 * 3600 + 1800, devsim::kRecordTypeSensor));
    ASSERT_TRUE(recordings.AddRecording(0, day + 5 * 3600, day + 5 * 3600 + 599,
                                        devsim::kRecordTypeManual));
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_EVENT_SEARCH);
        ASSERT_TRUE(Online(hall));
        dialog.SearchChannels().FillTree();
        for (std::int32_t key : ChannelKeys(hall)) {
            ClickBox(dialog, key);
        }
        PickDate(dialog, 2026, 3, 8);
        ASSERT_TRUE(Click(dialog.SearchConditions().m_hWnd, 1055));
        CSearchEventDlg& view = dialog.SearchEventList();
        CMyLsitCtrl& list = view.List();
        std::vector<devsim::RecordEvent> events;
        // The expected rows are gathered channel by channel in the same order as the view's, so
        // the manual recording at 05:00 on channel 0 stands before the sensor recording at 01:30
        // on channel 1.
        for (int channel : {0, 1}) {
            for (const devsim::RecordEvent& event :
                 recordings.FindEvents(channel, devsim::kRecordTypeAll, day, day + 86400)) {
                events.push_back(event);
            }
        }
        ASSERT_EQ(list.GetItemCount(), 3);
        ASSERT_EQ(events.size(), 3u);
        for (int row = 0; row < 3; ++row) {
            const devsim::RecordEvent& event = events[static_cast<std::size_t>(row)];
            EXPECT_EQ(Cell(list, row, 1), std::to_string(event.channel + 1));
            EXPECT_EQ(Cell(list, row, 2), RecordTimeText(static_cast<std::uint32_t>(event.start)));
            EXPECT_EQ(Cell(list, row, 3), RecordTimeText(static_cast<std::uint32_t>(event.end)));
            std::uint32_t start = 0;
            std::uint32_t end = 0;
            std::int32_t channel = -1;
            EXPECT_EQ(view.GetSelectedEvent(row, &start, &end, &channel), hall);
            EXPECT_EQ(start, event.start);
            EXPECT_EQ(end, event.end) << row;
            EXPECT_EQ(channel, event.channel);
        }
        EXPECT_EQ(Cell(list, 0, 2), "2026-03-08 02:10:00");
        EXPECT_EQ(Cell(list, 0, 4), "Motion Record");
        EXPECT_EQ(Cell(list, 1, 4), "Manual Record");
        EXPECT_EQ(Cell(list, 2, 4), "Sensor Record");
        CString total;
        view.GetDlgItem(1514)->GetWindowText(total);
        EXPECT_EQ(std::string(total), "total:3");

        // Another view of the same function starts empty.
        Command(dialog, ID_TOOL_FILE_MANAGE);
        Command(dialog, ID_TOOL_EVENT_SEARCH);
        EXPECT_EQ(list.GetItemCount(), 0);
        EXPECT_EQ(view.DeviceId(), 0);
        EXPECT_TRUE(modal.Problems().empty());
    });
    // Tells a variable that was not set from one that was set to an empty text. Only the null test
    // uses the old pointer; the value comes from the copy.
    if (previous != nullptr) {
        ::setenv("TZ", kept.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// Checks the two rules of the progress box without a window or a device. A row gives the index of
// the current file from 0, the percent of that file and the percent overall, followed by the
// number of files. Completion needs the last index and 100 for that file: {9, 60, 100} of 10 still
// runs, {9, 100, 100} is done. The overall value decides nothing. A file percent of -1 means
// failure, and an index of -1, before the first file, is labelled as the first.
TEST(BackupProgress, OnlyTheLastFileAtItsEndCompletesTheBackup) {
    struct Case {
        DownloadProgress progress;
        std::int32_t total;
        BackupStep step;
        const char* label;
    };
    const Case cases[] = {
        {{0, 40, 20}, 2, BackupStep::Running, "1/2"},
        {{0, 100, 50}, 2, BackupStep::Running, "1/2"},
        {{1, 100, 100}, 2, BackupStep::Complete, "2/2"},
        // Many short segments read 100 overall while the last file still downloads.
        {{9, 60, 100}, 10, BackupStep::Running, "10/10"},
        {{8, 100, 100}, 10, BackupStep::Running, "9/10"},
        {{9, 100, 100}, 10, BackupStep::Complete, "10/10"},
        {{-1, 0, 0}, 3, BackupStep::Running, "1/3"},
        {{2, -1, 30}, 3, BackupStep::Failed, "3/3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BackupStepOf(c.progress, c.total), c.step) << c.label;
        EXPECT_EQ(BackupTaskLabel(c.progress, c.total), c.label);
    }
}

// Runs the backup against one recorder with a few recordings of four seconds on a fixed day, so
// that downloads are short and the shown times are known in advance. The download folder lies in
// the program folder of the test and is stored in the settings before the program starts. The
// tests search the day, check rows, and queue the progress script and the closing message before
// they press the backup button.
class ProgramBackupTest : public ProgramSearchViewsTest {
protected:
    void SetUp() override {
        ProgramSearchViewsTest::SetUp();
        folder_ = ProgramFolder() + "/backup";
        StoreDownloadFolder(folder_);
    }
    // A recorder of two channels holding `segments` short recordings of channel 0 on the day.
    std::int32_t AddBackupRecorder(int segments) {
        devsim::RecorderOptions options;
        options.channels = 2;
        options.recordings.days = 0;
        const std::int32_t id = AddRecorder("hall", options);
        for (int i = 0; i < segments; ++i) {
            // Recordings start ten minutes apart from 10:00 on and last four seconds: the second
            // runs from 10:10:00 to 10:10:04, and the tenth starts at 11:30.
            const std::uint32_t start = day_ + 10 * 3600 + static_cast<std::uint32_t>(i) * 600;
            EXPECT_TRUE(Recorder(0).Model().Recordings().AddRecording(0, start, start + 4,
                                                                      devsim::kRecordTypeManual));
        }
        return id;
    }
    std::string folder_;
    const std::uint32_t day_ = At(2026, 5, 6, 0, 0, 0);
};

// The complete path: found rows become tasks with the same times, and each task becomes one
// playable file.
TEST_F(ProgramBackupTest, TwoSegmentsBecomeTwoReadableFilesInTheDownloadFolder) {
    const std::int32_t hall = AddBackupRecorder(2);
    RunProgram([&](CDornaUIDlg& dialog) {
        SearchBackupDay(dialog, hall, day_);
        CBackUpDlg& view = dialog.BackupList();
        ASSERT_EQ(view.ItemCount(), 2u);
        EXPECT_EQ(Cell(view.List(), 1, 3), "2026-05-06 10:10:00");
        EXPECT_EQ(Cell(view.List(), 1, 4), "2026-05-06 10:10:04");
        ClickButton(view, CBackUpDlg::kAllId);
        // The tasks are also built directly, so a wrong time or channel is reported here rather
        // than as a failed download later.
        const std::vector<DownloadTask> tasks = view.BuildTasks({0, 1}, folder_ + "/");
        ASSERT_EQ(tasks.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const DownloadTask& task = tasks[static_cast<std::size_t>(i)];
            EXPECT_EQ(task.taskIndex, i);
            // 36000 seconds are 10:00, and the second task lies 600 seconds later.
            EXPECT_EQ(task.start, day_ + 36000u + 600u * static_cast<std::uint32_t>(i));
            EXPECT_EQ(task.end, task.start + 4);
            EXPECT_EQ(task.deviceId, hall);
            EXPECT_EQ(task.channel, 0);
        }

        std::vector<std::string> labels;
        // The progress box opens first and the closing message follows it, so they are queued in
        // that order before the click.
        ExpectProgress(&labels);
        AnswerWarning(modal, IDOK, "Data backup has been completed!");
        ClickButton(view, CBackUpDlg::kBackupId);
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_EQ(view.TargetFolder(), folder_ + "/");
        // Whether a poll still sees "0/2" depends on timing, so that label is dropped. The two
        // that remain must come once each and in order.
        labels.erase(std::remove(labels.begin(), labels.end(), "0/2"), labels.end());
        EXPECT_EQ(labels, (std::vector<std::string>{"1/2", "2/2"}));
        const std::vector<std::string> files = AviFiles(folder_);
        ASSERT_EQ(files.size(), 2u);
        for (const std::string& file : files) {
            EXPECT_EQ(ProbeVideo(file), "h264") << file;
        }
        // The list stays for another backup.
        EXPECT_EQ(view.ItemCount(), 2u);
        // The log holds a start and an end entry for one backup, and the same pair is expected
        // when the download fails or is cancelled.
        EXPECT_EQ(LogRows(LOG_OP_REMOTE_BACKUP), (std::vector<std::string>{"Backup", "Stop"}));
        EXPECT_TRUE(modal.Problems().empty());
    });
}

// With ten short files the overall percent can reach 100 early, so a box that closed on it would
// leave some files missing or unfinished.
TEST_F(ProgramBackupTest, TenSegmentsCompleteOnlyWithTheLastFile) {
    const std::int32_t hall = AddBackupRecorder(10);
    RunProgram([&](CDornaUIDlg& dialog) {
        SearchBackupDay(dialog, hall, day_);
        CBackUpDlg& view = dialog.BackupList();
        ASSERT_EQ(view.ItemCount(), 10u);
        ClickButton(view, CBackUpDlg::kAllId);
        std::vector<std::string> labels;
        ExpectProgress(&labels);
        AnswerWarning(modal, IDOK, "Data backup has been completed!");
        ClickButton(view, CBackUpDlg::kBackupId);
        EXPECT_EQ(modal.Pending(), 0u);
        ASSERT_FALSE(labels.empty());
        // Short files can pass between two polls, so only the last label is certain.
        EXPECT_EQ(labels.back(), "10/10");
        const std::vector<std::string> files = AviFiles(folder_);
        ASSERT_EQ(files.size(), 10u);
        for (const std::string& file : files) {
            EXPECT_EQ(ProbeVideo(file), "h264") << file;
        }
        EXPECT_TRUE(modal.Problems().empty());
    });
}

TEST_F(ProgramBackupTest, ADroppedDownloadFailsAndClearsTheList) {
    const std::int32_t hall = AddBackupRecorder(2);
    RunProgram([&](CDornaUIDlg& dialog) {
        SearchBackupDay(dialog, hall, day_);
        CBackUpDlg& view = dialog.BackupList();
        ASSERT_EQ(view.ItemCount(), 2u);
        ClickButton(view, CBackUpDlg::kAllId);
        // Slow frames keep the first download running until it is dropped.
        Recorder(0).SetFrameDelayMs(20);
        std::vector<std::string> labels;
        ExpectProgress(&labels, [&](HWND) {
            // The first file on disk shows that a download is under way; a fault set before that
            // could miss the download connection.
            ASSERT_TRUE(PumpUntil([&] { return !AviFiles(folder_).empty(); }, 30000));
            PumpFor(200);
            // Only the download connection is dropped. The failure has to be noticed from the
            // transfer itself.
            Recorder(0).Inject(devsim::Fault::Drop, devsim::ConnectionKind::Download);
        });
        AnswerWarning(modal, IDOK, "Data backup failed!");
        ClickButton(view, CBackUpDlg::kBackupId);
        EXPECT_EQ(modal.Pending(), 0u);
        // A failed backup empties the list, unlike a completed or cancelled one, which keeps its
        // rows.
        EXPECT_EQ(view.ItemCount(), 0u);
        CString total;
        view.GetDlgItem(1514)->GetWindowText(total);
        EXPECT_EQ(std::string(total), "total:0");
        EXPECT_EQ(LogRows(LOG_OP_REMOTE_BACKUP), (std::vector<std::string>{"Backup", "Stop"}));
        EXPECT_TRUE(modal.Problems().empty());
    });
}

TEST_F(ProgramBackupTest, CancelStopsTheBackup) {
    const std::int32_t hall = AddBackupRecorder(2);
    RunProgram([&](CDornaUIDlg& dialog) {
        SearchBackupDay(dialog, hall, day_);
        CBackUpDlg& view = dialog.BackupList();
        ClickButton(view, CBackUpDlg::kAllId);
        std::vector<std::string> labels;
        // The box is cancelled before its first poll. No closing message is queued, because none
        // is expected after Cancel.
        ExpectProgress(&labels, [](HWND box) { ASSERT_TRUE(Click(box, IDCANCEL)); });
        ClickButton(view, CBackUpDlg::kBackupId);
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_EQ(view.ItemCount(), 2u);
        EXPECT_EQ(LogRows(LOG_OP_REMOTE_BACKUP), (std::vector<std::string>{"Backup", "Stop"}));
        EXPECT_TRUE(modal.Problems().empty());
    });
}

// Each refusal is set up so that a later reason would apply as well or the earlier one is out of
// the way, which shows the order in which the program checks: settings store, selected rows,
// target folder.
TEST_F(ProgramBackupTest, RefusalsComeInTheirOrder) {
    const std::int32_t hall = AddBackupRecorder(2);
    RunProgram([&](CDornaUIDlg& dialog) {
        SearchBackupDay(dialog, hall, day_);
        CBackUpDlg& view = dialog.BackupList();
        ASSERT_EQ(view.ItemCount(), 2u);
        // No row checked.
        AnswerMessageBox(modal, IDOK, "Please select a file to backup!");
        ClickButton(view, CBackUpDlg::kBackupId);
        EXPECT_EQ(modal.Pending(), 0u);

        // A download folder that cannot be made: a file stands in its way.
        const std::string blocker = ProgramFolder() + "/blocker";
        std::ofstream(blocker) << "x";
        // The setting changes while the program is running, so the refusal below also shows that
        // the folder is read when the button is pressed and not kept from the start.
        StoreDownloadFolder(blocker + "/backup");
        view.List().SetCheck(0, TRUE);
        AnswerMessageBox(modal, IDOK, "Please select the correct backup directory!");
        ClickButton(view, CBackUpDlg::kBackupId);
        EXPECT_EQ(modal.Pending(), 0u);

        // An unreadable store: only its own box, before the missing rows.
        view.List().SetCheck(0, FALSE);
        // Closing the open store makes the next use open the file again, which the following lines
        // prevent.
        GetLocalConfigFile().Close();
        const std::string store = ProgramFolder() + "/config/config.dat";
        std::filesystem::remove(store);
        // A folder now stands where the store file was. The folder inside it keeps it from being
        // removed like an empty one.
        std::filesystem::create_directories(store + "/in-the-way");
        modal.AnswerBox(IDOK, "Config initial failed!");
        ClickButton(view, CBackUpDlg::kBackupId);
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_TRUE(AviFiles(folder_).empty());
        // None of the three refused attempts has reached the point where a backup is logged.
        EXPECT_TRUE(LogRows(LOG_OP_REMOTE_BACKUP).empty());
        EXPECT_TRUE(modal.Problems().empty());
    });
}

}  // namespace
}  // namespace program_test
