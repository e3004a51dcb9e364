// Local administration in the running program: the local settings page and its store, the
// readers behind it, the record-drive watch and the log purge.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FakeAudioBackend.h"
#include "ProgramFixture.h"
#include "controls/WarringDlg.h"
#include "controls/testing/BoxAnswers.h"
#include "core/ADODB.h"
#include "core/LangTable.h"
#include "core/LittleEndian.h"
#include "core/LocalConfigFile.h"
#include "core/OperationLog.h"
#include "core/Utilities.h"
#include "mainwnd/CurrentUserInfo.h"
#include "mainwnd/LocalConfigDlg.h"
#include "mainwnd/LogSearchDlg.h"
#include "mainwnd/UserManageDlg.h"
#include "winui/ComboBox.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

// Drives the running program through its window commands and checks what the local settings, user
// and log search pages leave in config.dat and in the two databases. A test usually seeds the
// store or the accounts first, starts the program with RunProgram, works the page inside the
// callback, and reads the result back through connections or store objects of its own. The
// fixtures form a chain: the settings helpers serve the user tests, and both serve the log search
// tests. Answers to modal boxes have to be queued before the action that raises them. A second
// start within one test goes through RestartApp first.
constexpr std::uint64_t kMegabyte = 1024 * 1024;

// Base of the later fixtures too, so LogRows, Choose and Folders are shared by the user and log
// search tests. The helpers that touch files open their own store or database object, which makes
// them see what was really written and not what a page holds in memory.
class ProgramLocalAdminTest : public ProgramFixture {
protected:
    // The probe and the watch period are static and outlive the dialog. Tests install lambdas that
    // capture their own local variables, so the probe has to be dropped here or a later test would
    // call into a dead stack frame. The base class tears down last, when the hooks are already
    // gone.
    void TearDown() override {
        CDornaUIDlg::SetFreeSpaceProbe(nullptr);
        CDornaUIDlg::SetDiskWatchPeriodMs(2000);
        ProgramFixture::TearDown();
    }

    // Goes through the tool command, as a user would, and then fetches the page by its tool number
    // 8. Callers check the result for null before they use it.
    static CWnd* OpenLocalConfig(CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_LOCAL_CONFIG);
        return dialog.ToolWindow(8);
    }
    // Setting a combo box selection from code raises no CBN_SELCHANGE, so the notification is sent
    // by hand. Without it the box would show the new entry but the page would not store or log
    // anything. The pump lets posted follow-up work finish before the caller looks at the file.
    static void Choose(CWnd* page, int comboId, int index) {
        auto* combo = static_cast<CComboBox*>(page->GetDlgItem(comboId));
        combo->SetCurSel(index);
        page->SendMessage(WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(combo->m_hWnd));
        Pump();
    }
    // A box with no selection reports a negative index and gives an empty string here.
    // PackMinutesSelectTheFirstEntryTheyBegin relies on that for the values which match no entry.
    static std::string SelectedText(CWnd* page, int comboId) {
        auto* combo = static_cast<CComboBox*>(page->GetDlgItem(comboId));
        CString text;
        if (combo->GetCurSel() >= 0) {
            combo->GetLBText(combo->GetCurSel(), text);
        }
        return std::string(text);
    }

    // The two local items as stored in config.dat.
    static bool ReadStored(LocalFoldersItem* folders, LocalLogKeepItem* keep) {
        // A separate store object reads the file itself, not the state of the shared one the
        // program uses. The result is false when the file does not open, a block is missing or the
        // size differs from 460 bytes, and then the two output items must not be used.
        CLocalConfigFile store;
        std::vector<std::uint8_t> buffer;
        if (!store.Open(DefaultLocalDeviceInfo()) ||
            !store.ReadBlocks({CFG_LOCAL_FOLDERS, CFG_LOCAL_LOG_KEEP}, &buffer) ||
            buffer.size() != 460) {
            return false;
        }
        le::Reader in(buffer);
        // Skips the list head: 12 bytes of header plus two entries of 12 bytes make 36. The
        // folders item follows with 412 bytes and ends at 448, and the keep item takes the last
        // 12, which gives the 460 checked above.
        in.Seek(36);
        return ReadRecord(in, folders) && ReadRecord(in, keep);
    }
    // Writes the local items before the program starts (the store makes the file).
    static void Store(const LocalFoldersItem& folders, const LocalLogKeepItem& keep) {
        CLocalConfigFile store;
        // The shared store is closed first so that the file is written while the program holds no
        // open state for it. The program then reads these values on its next start or open.
        GetLocalConfigFile().Close();
        ASSERT_TRUE(store.Open(DefaultLocalDeviceInfo()));
        ASSERT_TRUE(store.WriteBlocks(CLocalConfigDlg::BuildBlockList(folders, keep)));
    }
    LocalFoldersItem Folders(int packMinutes) const {
        LocalFoldersItem folders{};
        // The record is 4 bytes of size, three paths of 132 bytes and three 4-byte values: 4 + 396
        // + 12 = 412. BuildBlockList copies this number into the list, so it has to match the
        // layout.
        folders.size = 412;
        // The bound of 132 includes the terminating zero, so at most 131 characters are kept and a
        // longer program folder would be cut off silently.
        std::snprintf(folders.snapshotFolder, 132, "%s/pic/", ProgramFolder().c_str());
        std::snprintf(folders.downloadFolder, 132, "%s/backup/", ProgramFolder().c_str());
        std::snprintf(folders.recordFolder, 132, "%s/record/", ProgramFolder().c_str());
        // Both values are deliberately not 0: AChangeIsStoredWholeAndLoggedOnce expects the page
        // to overwrite them with 0, which could not be seen if they started there.
        folders.snapshotValue = 1;
        folders.downloadValue = 5;
        folders.packMinutes = packMinutes;
        return folders;
    }

    // Selects by minor type alone and returns the content column. A database that does not open
    // and a query that fails give an empty list too, so an expectation of no rows cannot tell
    // these cases apart from a log without such rows.
    static std::vector<std::string> LogRows(int minorType) {
        CADODB database;
        std::vector<std::string> rows;
        // Opened anew on each call, so the result includes rows the program wrote a moment ago
        // through its own connection.
        if (!database.Open(MakeDatabaseConnectionString(GetSysLogPath()))) {
            return rows;
        }
        auto records = database.OpenRecordset(
            "select Log_Content from C_LOG_INFO where Log_Minor_Type = ?", {minorType});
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

TEST(LocalConfigDlgTest, CreateDirectoryPathMakesEveryLevelAndReportsTheLastAttempt) {
    // The process id in the name keeps test runs that happen at the same time out of each other's
    // folders. Remains of an earlier run with the same id are removed first, since an existing
    // level would change the expected results.
    const std::string root = std::filesystem::temp_directory_path().string() + "/tamok-mkdir-" +
                             std::to_string(static_cast<long>(::getpid()));
    std::filesystem::remove_all(root);
    ASSERT_TRUE(std::filesystem::create_directory(root));
    struct Case {
        std::string path;
        BOOL result;
    };
    // The order matters because the cases share one tree. The first creates a and b and returns
    // TRUE, the second finds b in place and returns FALSE. The result therefore means that the
    // last level was newly made, not that the folder can be used; the folder exists after all four
    // calls.
    const Case cases[] = {
        {root + "/a/b", TRUE},    // two new levels, no trailing slash
        {root + "/a/b/", FALSE},  // exists now
        {root + "/c/", TRUE},
        {root, FALSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLocalConfigDlg::CreateDirectoryPath(c.path), c.result) << c.path;
        EXPECT_TRUE(std::filesystem::is_directory(c.path)) << c.path;
    }
    std::filesystem::remove_all(root);
}

// Pins the byte offsets of the list, because files already on disk are read by position. Moving a
// field or changing the padding would break reading them even if writing and reading still agreed
// with each other.
TEST(LocalConfigDlgTest, BlockListHasTheStoreLayout) {
    LocalFoldersItem folders{};
    folders.size = 412;
    std::snprintf(folders.snapshotFolder, 132, "/s/");
    std::snprintf(folders.downloadFolder, 132, "/d/");
    std::snprintf(folders.recordFolder, 132, "/r/");
    folders.packMinutes = 45;
    const std::vector<std::uint8_t> list =
        CLocalConfigDlg::BuildBlockList(folders, LocalLogKeepItem{12, 2, 1});
    ASSERT_EQ(list.size(), 460u);
    // Assembles the value from its highest byte down to its lowest, so the check states
    // little-endian order by itself and does not depend on the byte order of the machine or on the
    // reader class under test.
    auto i32 = [&](std::size_t at) {
        std::int32_t value = 0;
        for (int b = 3; b >= 0; --b) {
            value = (value << 8) | list[at + static_cast<std::size_t>(b)];
        }
        return value;
    };
    // Two bytes, low byte first; the sum fits an int without a sign problem.
    auto u16 = [&](std::size_t at) { return list[at] | (list[at + 1] << 8); };
    EXPECT_EQ(i32(0), 12);
    EXPECT_EQ(i32(4), 2);
    EXPECT_EQ(static_cast<std::uint32_t>(i32(8)), 0x0132B803u);
    // The two entries start at 12 and 24. Both hold an identifier at +0, the payload length as 16
    // bits at +4 and again as 32 bits at +8: the first has 412 at 16 and 20, the second 12 at 28
    // and 32.
    EXPECT_EQ(u16(12), 0xF01);
    EXPECT_EQ(u16(14), 1);
    EXPECT_EQ(u16(16), 412);
    EXPECT_EQ(i32(20), 412);
    EXPECT_EQ(u16(24), 0xF02);
    EXPECT_EQ(u16(28), 12);
    EXPECT_EQ(i32(32), 12);
    // The first payload starts at 36 and opens with its own size field, so the number 412 appears
    // here a third time.
    EXPECT_EQ(i32(36), 412);
    // Comparing four bytes includes the terminating zero. The paths lie at 4, 140 and 276 in the
    // record: after the 132 bytes of each of the first two comes a 4-byte value, so the next path
    // starts 136 bytes further on.
    EXPECT_EQ(std::memcmp(&list[40], "/s/\0", 4), 0);
    EXPECT_EQ(std::memcmp(&list[36 + 140], "/d/\0", 4), 0);
    EXPECT_EQ(std::memcmp(&list[36 + 276], "/r/\0", 4), 0);
    // 276 + 132 = 408 is the last field of the folders record, and its end at 36 + 412 = 448 is
    // where the keep item starts.
    EXPECT_EQ(i32(36 + 408), 45);
    EXPECT_EQ(i32(448), 12);
    EXPECT_EQ(i32(452), 2);
    EXPECT_EQ(i32(456), 1);
}

TEST_F(ProgramLocalAdminTest, PackMinutesSelectTheFirstEntryTheyBegin) {
    struct Case {
        int minutes;
        std::string shown;
    };
    // The stored number is matched as the beginning of an entry's text, not as a number. So 3
    // selects "30", while 5 and 120 begin no entry and leave the box without a selection.
    const Case cases[] = {{60, "60"}, {3, "30"}, {5, ""}, {120, ""}};
    for (const Case& c : cases) {
        // The settings are written between the restart and the next run, so the page of that run
        // loads this case's value and not the one of the case before.
        RestartApp();
        Store(Folders(c.minutes), LocalLogKeepItem{12, 1, 1});
        RunProgram([&](CDornaUIDlg& dialog) {
            CWnd* page = OpenLocalConfig(dialog);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(SelectedText(page, 1621), c.shown) << c.minutes;
        });
    }
}

TEST_F(ProgramLocalAdminTest, AChangeIsStoredWholeAndLoggedOnce) {
    // Alarm keep starts at index 0, shown as "1 Day", so choosing index 2 is a real change.
    // Operation keep starts at 1 and must come through the first write untouched.
    Store(Folders(60), LocalLogKeepItem{12, 0, 1});
    RunProgram([&](CDornaUIDlg& dialog) {
        CWnd* page = OpenLocalConfig(dialog);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->IsWindowVisible());
        EXPECT_EQ(SelectedText(page, 1627), "1 Day");

        Choose(page, 1627, 2);
        LocalFoldersItem folders{};
        LocalLogKeepItem keep{};
        ASSERT_TRUE(ReadStored(&folders, &keep));
        // One changed box rewrites both items as a whole. The checks on the other fields show that
        // the page carries over what it had loaded and does not reset it to defaults.
        EXPECT_EQ(keep.alarmKeep, 2);
        EXPECT_EQ(keep.operationKeep, 1);
        // The page writes 0 in the two values the defaults set.
        EXPECT_EQ(folders.snapshotValue, 0);
        EXPECT_EQ(folders.downloadValue, 0);
        EXPECT_EQ(folders.packMinutes, 60);
        EXPECT_EQ(std::string(folders.recordFolder), ProgramFolder() + "/record/");
        // Comparing the whole list, not just its last row, also proves that one change makes one
        // row and that loading the page logged nothing.
        EXPECT_EQ(LogRows(LOG_OP_LOCAL_CONFIG),
                  std::vector<std::string>{"[Alarm Log Keep]: Modify"});

        // The same selection again, and the folder already set: nothing written or logged.
        Choose(page, 1627, 2);
        // The picker answers without a trailing slash while the store holds "/pic/". That this
        // counts as unchanged means the slash is added before the comparison with the stored path.
        shell.AnswerFolder(ProgramFolder() + "/pic");
        Command(*page, 1134);
        EXPECT_EQ(LogRows(LOG_OP_LOCAL_CONFIG).size(), 1u);

        // Another folder is taken with a trailing slash and made by the readers.
        std::filesystem::create_directory(ProgramFolder() + "/shots");
        shell.AnswerFolder(ProgramFolder() + "/shots");
        Command(*page, 1134);
        ASSERT_TRUE(ReadStored(&folders, &keep));
        EXPECT_EQ(std::string(folders.snapshotFolder), ProgramFolder() + "/shots/");
        EXPECT_EQ(LogRows(LOG_OP_LOCAL_CONFIG).back(), "[Snap Path]: Modify");

        // After Esc closed the store a change still reaches the file.
        page->SendMessage(WM_COMMAND, IDCANCEL, 0);
        Choose(page, 1628, 2);
        ASSERT_TRUE(ReadStored(&folders, &keep));
        EXPECT_EQ(keep.operationKeep, 2);
        EXPECT_EQ(LogRows(LOG_OP_LOCAL_CONFIG).back(), "[Operation Log Keep]: Modify");

        LocalFolders read;
        // The program's own readers are asked, not the page. They have to deliver the values just
        // stored, without a restart in between.
        ASSERT_TRUE(dialog.GetLocalFolders(&read));
        EXPECT_EQ(read.pictureFolder, ProgramFolder() + "/shots/");
        LogKeepPeriods periods;
        ASSERT_TRUE(dialog.GetLogKeepPeriods(&periods));
        // Stored keep values are indexes into a list of periods, not days. Both items hold index 2
        // here and both come back as 30 days.
        EXPECT_EQ(periods.alarmDays, 30);
        EXPECT_EQ(periods.operationDays, 30);
    });
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(ProgramLocalAdminTest, AFolderPathTooLongForItsFieldIsRefused) {
    Store(Folders(60), LocalLogKeepItem{12, 1, 1});
    RunProgram([&](CDornaUIDlg& dialog) {
        CWnd* page = OpenLocalConfig(dialog);
        ASSERT_NE(page, nullptr);
        // The slash and 131 letters make 132 bytes, which together with the terminating zero need
        // 133 and the field has 132.
        const std::string longPath = "/" + std::string(131, 'x');
        // The box is raised while the text is being set, so its answer has to be queued before
        // that call.
        modal.AnswerBox(IDOK, "Length of Backup Path exceeds the maximum length of 131!");
        page->SetDlgItemText(1613, longPath.c_str());
        Pump();
        LocalFoldersItem folders{};
        LocalLogKeepItem keep{};
        ASSERT_TRUE(ReadStored(&folders, &keep));
        EXPECT_EQ(std::string(folders.downloadFolder), ProgramFolder() + "/backup/");
        // After the refusal the field itself shows the old path again. If the rejected text stayed
        // visible, the page and the file would disagree.
        CString shown;
        page->GetDlgItemText(1613, shown);
        EXPECT_EQ(std::string(shown), ProgramFolder() + "/backup/");
        EXPECT_TRUE(LogRows(LOG_OP_LOCAL_CONFIG).empty());

        // 131 bytes fit.
        const std::string fits = "/" + std::string(130, 'y');
        page->SetDlgItemText(1613, fits.c_str());
        Pump();
        ASSERT_TRUE(ReadStored(&folders, &keep));
        EXPECT_EQ(std::string(folders.downloadFolder), fits);
    });
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(ProgramLocalAdminTest, AStoreThatCannotOpenLeavesThePageDisabled) {
    RunProgram([&](CDornaUIDlg& dialog) {
        // A file that is not a store stands where config.dat goes.
        GetLocalConfigFile().Close();
        // GetProgramFolder ends in a slash, unlike the fixture's ProgramFolder, so none is added
        // here.
        const std::string path = GetProgramFolder() + "config/config.dat";
        std::filesystem::remove(path);
        // A directory under the file's name makes opening fail for any user, including one whose
        // rights would override file permissions.
        std::filesystem::create_directory(path);
        modal.AnswerBox(IDOK, "Config initial failed!");
        CWnd* page = OpenLocalConfig(dialog);
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->GetDlgItem(1627)->IsWindowEnabled());
        // A second answer is needed because the reader tries to open the store again and reports
        // its own failure. The main window has to survive that, as the check below confirms.
        modal.AnswerBox(IDOK, "Config initial failed!");
        LocalFolders folders;
        EXPECT_FALSE(dialog.GetLocalFolders(&folders));
        EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
        // The directory is empty, so a plain remove is enough, and it is gone before the program
        // shuts down.
        std::filesystem::remove(path);
    });
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(ProgramLocalAdminTest, FreeSpaceBelowTheLimitCountsInWholeMegabytes) {
    // The limit is given in megabytes and the free bytes are cut down to whole ones. Exactly 500
    // MB is not below 500, but one byte less counts as 499 and is low.
    std::atomic<std::uint64_t> free{500 * kMegabyte};
    CDornaUIDlg::SetFreeSpaceProbe(
        [&](const std::string&) -> std::optional<std::uint64_t> { return free.load(); });
    EXPECT_FALSE(CDornaUIDlg::IsDiskSpaceLow("/", 500));
    free = 500 * kMegabyte - 1;
    EXPECT_TRUE(CDornaUIDlg::IsDiskSpaceLow("/", 500));
    // An empty result means the free space could not be found out. That counts as enough, so a
    // failing query does not stop a recording.
    CDornaUIDlg::SetFreeSpaceProbe(
        [](const std::string&) -> std::optional<std::uint64_t> { return std::nullopt; });
    EXPECT_FALSE(CDornaUIDlg::IsDiskSpaceLow("/", 500));
    // Null brings back the built-in query. The limit of 1 MB is small enough for an ordinary root
    // file system to pass.
    CDornaUIDlg::SetFreeSpaceProbe(nullptr);
    EXPECT_FALSE(CDornaUIDlg::IsDiskSpaceLow("/", 1));
}

TEST_F(ProgramLocalAdminTest, TheWatchReadsNothingWhileNothingRecords) {
    std::atomic<int> probes{0};
    // Period and probe are set before the program starts so that its watch uses them from the
    // first tick. In 300 ms at 20 ms about fifteen checks would be due.
    CDornaUIDlg::SetDiskWatchPeriodMs(20);
    CDornaUIDlg::SetFreeSpaceProbe([&](const std::string&) -> std::optional<std::uint64_t> {
        ++probes;
        // Zero bytes free would be low for any limit. Had the watch acted on it, an unexpected
        // warning would also show up in the box history checked below.
        return 0;
    });
    RunProgram([&](CDornaUIDlg&) { PumpFor(300); });
    EXPECT_EQ(probes.load(), 0);
    for (const auto& shown : modal.History()) {
        EXPECT_TRUE(shown.expected) << shown.templateId << " " << shown.text;
    }
}

TEST_F(ProgramLocalAdminTest, ALowRecordDriveStopsRecordAllWithOneWarning) {
    devsim::RecorderOptions options;
    options.channels = 1;
    AddRecorder("hall", options);
    // Atomic because the watch may call the probe from another thread while the test lowers the
    // value.
    std::atomic<std::uint64_t> free{500 * kMegabyte};
    CDornaUIDlg::SetDiskWatchPeriodMs(50);
    CDornaUIDlg::SetFreeSpaceProbe(
        [&](const std::string&) -> std::optional<std::uint64_t> { return free.load(); });
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_LIVE);
        // Recording covers channels that are in preview, so the live page and one playing channel
        // must be there before the record command.
        ASSERT_TRUE(DoubleClickChannels(dialog, 1));
        Command(dialog.LiveToolbar(), 1053);
        ASSERT_TRUE(PumpUntil([&] { return dialog.IsRecording(); }, 20000));
        EXPECT_EQ(LogRows(LOG_OP_LOCAL_RECORD),
                  std::vector<std::string>{"All preview channel to start recording"});
        // Exactly the limit is enough.
        PumpFor(300);
        EXPECT_TRUE(dialog.IsRecording());

        // Queued before the space drops, because the watch can raise the warning as soon as it
        // sees the new value.
        controls::test::AnswerWarning(modal, IDOK, "Disk space is insufficient, stop recording!");
        free = 499 * kMegabyte;
        EXPECT_TRUE(PumpUntil([&] { return !dialog.IsRecording(); }, 2000 + 1000));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }, 5000));
        // Recording can end before the box is answered and the log row is written, so these are
        // waited for one after the other. Reading the log straight away could still find the start
        // row alone.
        EXPECT_TRUE(PumpUntil([&] { return LogRows(LOG_OP_LOCAL_RECORD).size() >= 2; }, 10000));
        EXPECT_EQ(LogRows(LOG_OP_LOCAL_RECORD).back(), "All preview channel to stop recording");
    });
    EXPECT_TRUE(modal.Problems().empty());
    // The watch keeps ticking every 50 ms while the space stays low. Counting the boxes with
    // template 441 shows that it does not warn again on later ticks.
    std::size_t warnings = 0;
    for (const auto& shown : modal.History()) {
        warnings += shown.templateId == 441 ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1u);
}

TEST_F(ProgramLocalAdminTest, PurgeDeletesRowsOlderThanEachKeepPeriod) {
    struct Case {
        LocalLogKeepItem keep;
        std::vector<int> alarmAgesLeft;
        std::vector<int> operationAgesLeft;
    };
    // The keep indexes 0, 1 and 2 stand for 1, 15 and 30 days, and with 3 even the rows older than
    // 30 days stay. The first case gives the two log types different periods, so swapping them
    // would be noticed.
    const Case cases[] = {
        {{12, 0, 2}, {-1}, {-1, 1, -15, 15, -30}},
        {{12, 1, 1}, {-1, 1, -15}, {-1, 1, -15}},
        {{12, 3, 3}, {-1, 1, -15, 15, -30, 30}, {-1, 1, -15, 15, -30, 30}},
    };
    // A row -d is just younger than d days, a row d just older.
    for (const Case& c : cases) {
        RestartApp();
        Store(Folders(60), c.keep);
        RunProgram([&](CDornaUIDlg& dialog) {
            CADODB database;
            ASSERT_TRUE(database.Open(MakeDatabaseConnectionString(GetSysLogPath())));
            // Starting the program and logging in can write rows of their own. They are removed so
            // that the rows left after the purge are just those inserted here.
            ASSERT_TRUE(database.Execute("delete from C_LOG_INFO"));
            const std::time_t now = std::time(nullptr);
            for (int major : {LOG_MAJOR_ALARM, LOG_MAJOR_OPERATION}) {
                for (int days : {1, 15, 30}) {
                    for (int side : {-1, 1}) {
                        // The younger row keeps a margin for the time the test takes.
                        const std::time_t at = now - days * 86400 + (side < 0 ? 30 : -1);
                        struct tm local {};
                        localtime_r(&at, &local);
                        // The signed age is stored as the content, so a surviving row tells which
                        // one it is. The loops produce -1, 1, -15, 15, -30, 30 for each major
                        // type.
                        ASSERT_TRUE(database.Execute(
                            "insert into C_LOG_INFO (Log_Time, Log_Operate_User, Log_Major_Type, "
                            "Log_Minor_Type, Log_Content) values (?, 'admin', ?, 1, ?)",
                            {FormatLogTime(local), major,
                             std::to_string(side < 0 ? -days : days)}));
                    }
                }
            }
            // Called directly so the test does not depend on when the program would purge by
            // itself. It reads the keep periods from the store written above.
            dialog.PurgeLog();
            for (int major : {LOG_MAJOR_ALARM, LOG_MAJOR_OPERATION}) {
                // Ordering by rowid returns the rows in the order of insertion, which is the order
                // of the expected lists.
                auto records = database.OpenRecordset(
                    "select Log_Content from C_LOG_INFO where Log_Major_Type = ? order by rowid",
                    {major});
                ASSERT_NE(records, nullptr);
                std::vector<int> left;
                for (records->MoveFirst(); !records->IsEOF(); records->MoveNext()) {
                    std::string text;
                    db::Error error;
                    GetFieldText(*records, "Log_Content", &text, &error);
                    left.push_back(std::stoi(text));
                }
                EXPECT_EQ(left, major == LOG_MAJOR_ALARM ? c.alarmAgesLeft : c.operationAgesLeft)
                    << c.keep.alarmKeep << "/" << c.keep.operationKeep;
            }
        });
    }
}

// --- local users ---

class ProgramUsersTest : public ProgramLocalAdminTest {
protected:
    // Writes the account straight into the user database, past the checks of the page, so tests
    // can set up levels and rights freely. Most callers do this before the program starts, so the
    // list loads with the account in it.
    static void AddAccount(const std::string& name, const std::string& password, std::int32_t level,
                           std::int32_t rights) {
        CADODB database;
        ASSERT_TRUE(database.Open(MakeDatabaseConnectionString(GetSysDBPath())));
        std::string stored;
        ASSERT_TRUE(HashUserPassword(password, &stored));
        // The values are bound as parameters. Names such as o'brien and it's therefore need no
        // quoting here, and the same names test how the page copes with them.
        ASSERT_TRUE(
            database.Execute("insert into C_USER_CONFIG_INFO (User_Name, User_Password, "
                             "User_Level, User_Right, User_Login) values (?, ?, ?, ?, 0)",
                             {name, stored, level, rights}));
    }
    // A column of one account; "<none>" when the account is missing.
    static std::string Column(const std::string& name, const char* column) {
        CADODB database;
        if (!database.Open(MakeDatabaseConnectionString(GetSysDBPath()))) {
            return "<none>";
        }
        // A column name cannot be a bound parameter and is put into the text, so it must be one of
        // the literals the tests pass. The account name is bound.
        auto records = database.OpenRecordset(
            std::string("select ") + column + " from C_USER_CONFIG_INFO where User_Name = ?",
            {name});
        if (records == nullptr || records->RecordCount() == 0) {
            return "<none>";
        }
        records->MoveFirst();
        std::string text;
        db::Error error;
        GetFieldText(*records, column, &text, &error);
        return text;
    }
    static CUserManageDlg& OpenUsers(CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_USER_MANAGE);
        return dialog.UserManage();
    }
    // Column 1 of the list holds the user name. The result is -1 for a missing name, which the
    // deletion test uses as proof that the row is gone.
    static int RowOf(CUserManageDlg& page, const std::string& name) {
        for (int row = 0; row < page.UserList().GetItemCount(); ++row) {
            if (std::string(page.UserList().GetItemText(row, 1)) == name) {
                return row;
            }
        }
        return -1;
    }
    static void ClickRow(CUserManageDlg& page, const std::string& name) {
        const int row = RowOf(page, name);
        ASSERT_GE(row, 0) << name;
        // Selects the row through its state and not with a mouse click. The page reacts to the
        // change of selection, so this also triggers the saving of rights edited for the row left
        // behind.
        page.UserList().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED,
                                     LVIS_SELECTED | LVIS_FOCUSED);
        Pump();
    }
    // The four states are compared as one value, in the order rights tree, change button 1004, add
    // button 1037, delete button 1039.
    struct Enabled {
        bool tree, edit, add, remove;
        bool operator==(const Enabled&) const = default;
    };
    static Enabled EnabledOf(CUserManageDlg& page) {
        // The comparison with 0 turns each BOOL into a bool; brace initialization would reject the
        // narrowing conversion from int.
        return {page.RightsTree().IsWindowEnabled() != 0,
                page.GetDlgItem(1004)->IsWindowEnabled() != 0,
                page.GetDlgItem(1037)->IsWindowEnabled() != 0,
                page.GetDlgItem(1039)->IsWindowEnabled() != 0};
    }
    // Fills the add or change dialog and presses OK.
    static void FillUserAdd(HWND hwnd, const std::string& name, const std::string& password,
                            const std::string& confirm, const std::string& newPassword = {}) {
        CWnd* add = CWnd::FromHandle(hwnd);
        // The name field is disabled when users change their own password. It is then left alone,
        // and callers pass an empty name in that case.
        if (::IsWindowEnabled(add->GetDlgItem(1112)->m_hWnd)) {
            add->SetDlgItemText(1112, name.c_str());
        }
        // In the add dialog 1530 takes the password to set. When the own password is changed, it
        // takes the old one and 1535 takes the new one; 1532 is the confirmation in both.
        add->SetDlgItemText(1530, password.c_str());
        add->SetDlgItemText(1535, newPassword.c_str());
        add->SetDlgItemText(1532, confirm.c_str());
        add->SendMessage(WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    }
};

TEST_F(ProgramUsersTest, WhoMayDoWhatFollowsTheAdministratorAccount) {
    // Both accounts have all 17 rights bits set, so whatever stays disabled for them in the second
    // run follows from the account level and not from a missing right.
    AddAccount("o'brien", "pw", 4, 0x1FFFF);
    AddAccount("carol", "pw", 4, 0x1FFFF);
    RunProgram([&](CDornaUIDlg& dialog) {
        CUserManageDlg& page = OpenUsers(dialog);
        ASSERT_EQ(page.UserList().GetItemCount(), 3);
        ClickRow(page, "admin");
        // The administrator may change everything except the rights of the administrator account
        // itself, so the tree is the one part disabled on that row.
        EXPECT_EQ(EnabledOf(page), (Enabled{false, true, true, true}));
        ClickRow(page, "o'brien");
        EXPECT_EQ(EnabledOf(page), (Enabled{true, true, true, true}));
    });
    RestartApp();
    RunProgram(
        [&](CDornaUIDlg& dialog) {
            CUserManageDlg& page = OpenUsers(dialog);
            ClickRow(page, "o'brien");
            // A normal user can change the own password and nothing more. On the rows of others,
            // the administrator included, even that is disabled.
            EXPECT_EQ(EnabledOf(page), (Enabled{false, true, false, false}));
            ClickRow(page, "carol");
            EXPECT_EQ(EnabledOf(page), (Enabled{false, false, false, false}));
            ClickRow(page, "admin");
            EXPECT_EQ(EnabledOf(page), (Enabled{false, false, false, false}));
        },
        Login{"o'brien", "pw"});
    EXPECT_TRUE(modal.Problems().empty());
}

// Every rights bit, its caption in both languages and whether the tree offers it.
struct RightCaption {
    // One of the USER_RIGHT_ flags. The test compares it with the program's table at the same
    // index, so the order of the rows below is part of what is checked.
    std::int32_t bit;
    const char* english;
    const char* chinese;
    bool shown;
};
// Eleven of the 17 rights are offered in the tree and six are hidden. The position of a row is
// also the item data of its tree entry, so a right inserted in the program's table needs its row
// at the same place here.
constexpr RightCaption kRightCaptions[17] = {
    {USER_RIGHT_LIVE, "Live", "预览", false},
    {USER_RIGHT_PTZ, "PTZ", "云台", true},
    {USER_RIGHT_REMOTE_REPLAY, "Remote Replay", "远程回放", true},
    {USER_RIGHT_REMOTE_BACKUP, "Remote Backup", "远程备份", true},
    {USER_RIGHT_REMOTE_CONFIG, "Remote Config", "远程配置", true},
    {USER_RIGHT_REMOTE_CONTROL, "Remote Control", "远程控制", true},
    {USER_RIGHT_REMOTE_LOG_SEARCH, "Remote Log Search", "远程日志查询", false},
    {USER_RIGHT_TALK, "Talk", "对讲", false},
    {USER_RIGHT_LIVE_SNAP, "Live Snap", "实时抓图", true},
    {USER_RIGHT_REPLAY_SNAP, "Replay Snap", "回放抓图", true},
    {USER_RIGHT_LOCAL_RECORD, "Local Record", "本地录像", true},
    {USER_RIGHT_LOCAL_REPLAY, "Local Search And Replay", "本地搜索和回放", false},
    {USER_RIGHT_BACKUP, "Backup", "备份", false},
    {USER_RIGHT_LOCAL_CONFIG, "Local Config", "本地配置", true},
    {USER_RIGHT_LOG_SEARCH, "Log Search", "日志查询", true},
    {USER_RIGHT_DEVICE_MANAGE, "Device Manage", "设备管理", true},
    {USER_RIGHT_MAP, "Map", "电子地图", false},
};

// The rights named in the first column of the rights table of a user manual (the first
// table after the heading of chapter 6); a cell may name several, split by "," or "、".
std::vector<std::string> ManualRights(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> rights;
    std::string line;
    bool inChapter = false;
    bool inTable = false;
    while (std::getline(in, line)) {
        // Lines before this heading are skipped, so tables of earlier chapters are not taken for
        // the rights table.
        if (line.rfind("## 6.", 0) == 0) {
            inChapter = true;
            continue;
        }
        if (!inChapter) {
            continue;
        }
        // The rule below the column titles starts the table. The title row comes before it and is
        // thus not read as a right.
        if (line.rfind("|---", 0) == 0) {
            inTable = true;
            continue;
        }
        // The first line without a leading bar ends the table, and with it the whole search, so a
        // later table in the chapter is not read.
        if (inTable && line.rfind("|", 0) != 0) {
            break;
        }
        if (!inTable) {
            continue;
        }
        // Takes the text between the first and the second bar. With the second bar at position 6
        // the length is 5, which covers positions 1 to 5.
        std::string cell = line.substr(1, line.find('|', 1) - 1);
        // Both separators are turned into a bar, so one split loop serves both languages. A bar
        // cannot occur in the cell, since the cell ended at the first one. The Chinese comma has
        // several bytes, hence the replacement by the separator's size.
        for (std::string separator : {std::string(","), std::string("、")}) {
            for (std::size_t at; (at = cell.find(separator)) != std::string::npos;) {
                cell.replace(at, separator.size(), "|");
            }
        }
        std::size_t start = 0;
        // Start may equal the size after a trailing separator; the search then finds nothing, the
        // name is empty and the loop ends.
        while (start <= cell.size()) {
            std::size_t end = cell.find('|', start);
            std::string name = cell.substr(start, end == std::string::npos ? end : end - start);
            // A name of blanks alone finds no other character, so this erases all of it. The next
            // line then computes position 0 on an empty string, which is valid, and the empty name
            // is dropped.
            name.erase(0, name.find_first_not_of(' '));
            name.erase(name.find_last_not_of(' ') + 1);
            if (!name.empty()) {
                rights.push_back(name);
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    return rights;
}

TEST_F(ProgramUsersTest, EveryRightsBitHasItsOwnCaptionInBothLanguages) {
    AddAccount("dave", "", 4, USER_RIGHT_LIVE);
    struct Language {
        int loginIndex;
        bool chinese;
        const char* manual;
    };
    bool first = true;
    // Login index 1 selects English and 0 Chinese. The language is chosen at login, so each pass
    // needs its own start of the program.
    for (const Language language : {Language{1, false, "en.md"}, Language{0, true, "zh.md"}}) {
        SCOPED_TRACE(language.manual);
        if (!first) {
            RestartApp();
        }
        first = false;
        std::vector<std::string> treeCaptions;
        RunProgram(
            [&](CDornaUIDlg& dialog) {
                CUserManageDlg& page = OpenUsers(dialog);
                const std::vector<RightsEntry>& table = page.RightsTable();
                ASSERT_EQ(table.size(), std::size(kRightCaptions));
                for (std::size_t i = 0; i < table.size(); ++i) {
                    const RightCaption& expected = kRightCaptions[i];
                    EXPECT_EQ(table[i].right, expected.bit) << i;
                    EXPECT_EQ(std::string(table[i].caption),
                              language.chinese ? expected.chinese : expected.english)
                        << "bit " << expected.bit;
                    EXPECT_EQ(table[i].shown != 0, expected.shown) << "bit " << expected.bit;
                }
                // The tree's rows: the caption beside each box is the caption of the bit
                // that box grants.
                CMutiTreeCtrl& tree = page.RightsTree();
                std::vector<std::int32_t> bits;
                // The tree is flat, so walking the siblings of the root visits all rows. The item
                // data is used as an index into the table above and is checked against its size
                // first.
                for (HTREEITEM item = tree.GetRootItem(); item != nullptr;
                     item = tree.GetNextSiblingItem(item)) {
                    const auto index = static_cast<std::size_t>(tree.GetItemData(item));
                    ASSERT_LT(index, std::size(kRightCaptions));
                    const RightCaption& row = kRightCaptions[index];
                    bits.push_back(row.bit);
                    const std::string caption = tree.GetItemText(item).Str();
                    EXPECT_EQ(caption, language.chinese ? row.chinese : row.english);
                    treeCaptions.push_back(caption);
                }
                std::vector<std::int32_t> shownBits;
                for (const RightCaption& row : kRightCaptions) {
                    if (row.shown) {
                        shownBits.push_back(row.bit);
                    }
                }
                // Compares order as well as content: the tree lists the shown rights in table
                // order, without gaps or extras.
                EXPECT_EQ(bits, shownBits);
            },
            Login{"admin", "", language.loginIndex});
        // The manual's rights table names the tree's rights, no more and no fewer.
        std::vector<std::string> manual =
            ManualRights(std::string(TAMOK_MANUALS_DIR) + "/" + language.manual);
        // The manual may group several rights in one cell and use another order than the tree, so
        // both lists are sorted. A right that is missing or named twice still makes them differ.
        std::sort(manual.begin(), manual.end());
        std::sort(treeCaptions.begin(), treeCaptions.end());
        EXPECT_EQ(manual, treeCaptions);
    }
}

TEST_F(ProgramUsersTest, ARightsChangeIsSavedWhenAnotherRowIsChosen) {
    // PTZ and talk; the tree does not offer talk.
    AddAccount("dave", "", 4, USER_RIGHT_PTZ | USER_RIGHT_TALK);
    AddAccount("erin", "", 4, USER_RIGHT_LIVE);
    RunProgram([&](CDornaUIDlg& dialog) {
        CUserManageDlg& page = OpenUsers(dialog);
        ClickRow(page, "dave");
        CMutiTreeCtrl& tree = page.RightsTree();
        HTREEITEM first = tree.GetRootItem();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(tree.GetCheckState(first), CMutiTreeCtrl::kChecked);  // PTZ
        HTREEITEM second = tree.GetNextSiblingItem(first);
        EXPECT_EQ(tree.GetCheckState(second), CMutiTreeCtrl::kUnchecked);
        // A click on remote replay's check box.
        CRect item;
        // TRUE asks for the rectangle of the text alone, and the check box lies to the left of it.
        // Scanning from x = 0 up to that edge finds the box by hit test, so the test does not
        // depend on indent or icon sizes.
        ASSERT_TRUE(tree.GetItemRect(second, &item, TRUE));
        // The -1 marks that no box has been found yet; it stops the loop at the first hit and
        // makes the assertion below fail when there is none.
        CPoint box(-1, item.CenterPoint().y);
        for (int x = 0; x < item.left && box.x < 0; ++x) {
            UINT flags = 0;
            if (tree.HitTest(CPoint(x, box.y), &flags) == second &&
                (flags & TVHT_ONITEMSTATEICON) != 0) {
                box.x = x;
            }
        }
        ASSERT_GE(box.x, 0);
        ClickAt(tree.m_hWnd, box);
        Pump();
        EXPECT_EQ(tree.GetCheckState(second), CMutiTreeCtrl::kChecked);
        EXPECT_TRUE(tree.IsCheckChanged());
        // A click changes the tree alone. The account keeps its old rights until the selection
        // moves to another row.
        EXPECT_EQ(Column("dave", "User_Right"), std::to_string(USER_RIGHT_PTZ | USER_RIGHT_TALK));
        ClickRow(page, "erin");
        // The saved value is built anew from the ticked boxes with the live right added. The talk
        // right, which has no box, is therefore lost, and live is gained although it was not set
        // before.
        EXPECT_EQ(Column("dave", "User_Right"),
                  std::to_string(USER_RIGHT_LIVE | USER_RIGHT_PTZ | USER_RIGHT_REMOTE_REPLAY));
        // The tree has been reloaded for erin, who lacks PTZ. The save for dave must come before
        // this reload, or erin's boxes would be stored for him.
        EXPECT_EQ(tree.GetCheckState(first), CMutiTreeCtrl::kUnchecked);  // erin's
        EXPECT_EQ(LogRows(LOG_OP_USER_MANAGE),
                  std::vector<std::string>{"User[dave]: Modify authority"});
    });
}

TEST_F(ProgramUsersTest, AddingRefusesBadNamesAndStoresOnlyAHash) {
    RunProgram([&](CDornaUIDlg& dialog) {
        CUserManageDlg& page = OpenUsers(dialog);
        // The dialog is modal and the command does not return until it closes, so the handler that
        // fills it is installed beforehand.
        modal.OnDialog(554, [&](HWND hwnd) {
            CWnd* add = CWnd::FromHandle(hwnd);
            // Gives the field an accepted text first, so that there is something to fall back to
            // when the next one is refused.
            add->SetDlgItemText(1530, "abc");
            Pump();
            // A '?' is refused and the field gets its last accepted text back.
            controls::test::AnswerWarning(modal, IDOK, "Password can only have English letters");
            add->SetDlgItemText(1530, "ab?c");
            Pump();
            CString shown;
            add->GetDlgItemText(1530, shown);
            EXPECT_EQ(std::string(shown), "abc");
            controls::test::AnswerWarning(modal, IDOK, "Add Successfully!");
            FillUserAdd(hwnd, "o'neil", "s3cret", "s3cret");
        });
        Command(page, 1037);
        EXPECT_GE(RowOf(page, "o'neil"), 0);
        const std::string stored = Column("o'neil", "User_Password");
        // The stored text differs from the password, yet the matching function accepts it, so this
        // checks the hash without fixing its format.
        EXPECT_NE(stored, "s3cret");
        EXPECT_TRUE(UserPasswordMatches(stored, "s3cret"));
        // FillUserAdd enters no level or rights, so these are the values the page gives to a new
        // account.
        EXPECT_EQ(Column("o'neil", "User_Level"), "4");
        EXPECT_EQ(Column("o'neil", "User_Right"), "17667");

        // The same name again, and a mismatched confirmation: nothing is added.
        modal.OnDialog(554, [&](HWND hwnd) {
            controls::test::AnswerWarning(modal, IDOK, "User name already existed!");
            FillUserAdd(hwnd, "o'neil", "x", "x");
        });
        Command(page, 1037);
        modal.OnDialog(554, [&](HWND hwnd) {
            controls::test::AnswerWarning(modal, IDOK,
                                          "Password and confirm password is different!");
            FillUserAdd(hwnd, "frank", "x", "y");
        });
        Command(page, 1037);
        EXPECT_EQ(Column("frank", "User_Name"), "<none>");
        // The administrator and o'neil: neither the repeated name nor the mismatched confirmation
        // left a row behind.
        EXPECT_EQ(page.UserList().GetItemCount(), 2);
    });
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(ProgramUsersTest, SixtyFourAccountsAreTheMost) {
    // Starts at 1 because the administrator account already exists: 63 added accounts and that one
    // make the 64 asserted below.
    for (int i = 1; i < CUserManageDlg::kMaxAccounts; ++i) {
        AddAccount("user" + std::to_string(i), "", 4, 1);
    }
    RunProgram([&](CDornaUIDlg& dialog) {
        CUserManageDlg& page = OpenUsers(dialog);
        ASSERT_EQ(page.UserList().GetItemCount(), 64);
        // No handler for the add dialog is installed. The refusal has to come from the command
        // itself, before the dialog would open.
        controls::test::AnswerWarning(modal, IDOK, "You can't add a user now!");
        Command(page, 1037);
    });
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(ProgramUsersTest, DeletingRefusesAdministratorsAndKeepsFailedRows) {
    // Level 1 marks an administrator and 4 a normal user, so boss is protected although the
    // account is not the one logged in.
    AddAccount("boss", "", 1, 0x1FFFF);
    AddAccount("it's", "", 4, 1);
    for (int languageIndex : {1, 0}) {
        RestartApp();
        RunProgram(
            [&](CDornaUIDlg& dialog) {
                CUserManageDlg& page = OpenUsers(dialog);
                ClickRow(page, "boss");
                // Answered without an expected text because the wording depends on the language.
                // The history is compared with the language table after the run instead.
                controls::test::AnswerWarning(modal, IDOK);
                Command(page, 1039);
                EXPECT_NE(Column("boss", "User_Name"), "<none>");
            },
            Login{"admin", "", languageIndex});
        std::vector<std::string> warnings;
        for (const auto& shown : modal.History()) {
            // Comparing the complete list of warnings shows that the refusal is the one warning
            // and that no question about deleting came before it.
            if (shown.templateId == CWarringDlg::IDD) {
                warnings.push_back(shown.text);
            }
        }
        EXPECT_EQ(warnings, std::vector<std::string>{GetLangTable().GetLangText(729)})
            << languageIndex;
        // Drops the boxes of this pass, so the next language counts its own alone.
        modal.Clear();
    }
    RestartApp();
    RunProgram([&](CDornaUIDlg& dialog) {
        CUserManageDlg& page = OpenUsers(dialog);
        ClickRow(page, "it's");
        // OK on this box confirms the deletion. It is the same kind of dialog as the refusal
        // above, so the text is what tells them apart.
        controls::test::AnswerWarning(modal, IDOK, "You will delete this user");
        Command(page, 1039);
        EXPECT_EQ(Column("it's", "User_Name"), "<none>");
        EXPECT_EQ(RowOf(page, "it's"), -1);
        EXPECT_EQ(LogRows(LOG_OP_USER_MANAGE).back(), "User[it's]: Delete User");
    });
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(ProgramUsersTest, PasswordsAreClearedForOthersAndChangedForOneself) {
    AddAccount("gina", "old", 4, 0x1FFFF);
    RunProgram([&](CDornaUIDlg& dialog) {
        CUserManageDlg& page = OpenUsers(dialog);
        ClickRow(page, "gina");
        controls::test::AnswerWarning(modal, IDOK, "Set password is empty, are you sure?");
        Command(page, 1004);
        // A cleared password is stored as an empty string and not as a hash of one, and the last
        // part of this test logs in with it.
        EXPECT_EQ(Column("gina", "User_Password"), "");

        // The own password: the old one is checked, the new one stored as a hash and the
        // login check runs again.
        ClickRow(page, "admin");
        // The counter is read before the changes. The attempt with the wrong old password must not
        // raise it, so the total at the end is exactly one more.
        const std::string logins = Column("admin", "User_Login");
        modal.OnDialog(554, [&](HWND hwnd) {
            controls::test::AnswerWarning(modal, IDOK, "Username or password wrong!");
            FillUserAdd(hwnd, "", "wrong", "n3w", "n3w");
        });
        Command(page, 1004);
        EXPECT_EQ(Column("admin", "User_Password"), "");
        // The administrator's old password is still empty, so the empty old field passes the check
        // that "wrong" failed.
        modal.OnDialog(554, [&](HWND hwnd) {
            controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
            FillUserAdd(hwnd, "", "", "n3w", "n3w");
        });
        Command(page, 1004);
        EXPECT_TRUE(UserPasswordMatches(Column("admin", "User_Password"), "n3w"));
        EXPECT_NE(Column("admin", "User_Password"), "n3w");
        EXPECT_EQ(Column("admin", "User_Login"), std::to_string(std::stoi(logins) + 1));
        LocalUserInfo user{};
        GetCurrentUserInfo()->GetInfo(&user);
        // The record of the current user follows the change at once, so later uses in the same
        // session do not work with the old password.
        EXPECT_EQ(std::string(user.password), "n3w");
    });
    EXPECT_TRUE(modal.Problems().empty());
    // The cleared account logs in with the empty password.
    RestartApp();
    bool ran = false;
    // The callback sets the flag, so it stays false if the login is refused and the program never
    // gets as far as its main window.
    RunProgram([&](CDornaUIDlg&) { ran = true; }, Login{"gina", ""});
    EXPECT_TRUE(ran);
}

// --- log search ---

class ProgramLogSearchTest : public ProgramUsersTest {
protected:
    static void AddRow(const char* time, const char* user, int major, int minor,
                       const char* content) {
        CADODB database;
        ASSERT_TRUE(database.Open(MakeDatabaseConnectionString(GetSysLogPath())));
        ASSERT_TRUE(database.Execute(
            "insert into C_LOG_INFO (Log_Time, Log_Operate_User, Log_Major_Type, "
            "Log_Minor_Type, Log_Content) values (?, ?, ?, ?, ?)",
            {std::string(time), std::string(user), major, minor, std::string(content)}));
    }
    static void AddRows() {
        // The first two rows lie exactly on the ends of the range from 08:00 to 09:00 and belong
        // to it; the two "out" rows miss it by one second. Type 7 is no type the page knows, which
        // tests that such a row is still listed. The rows are not inserted in order of time.
        AddRow("2026/01/10 08:00:00", "admin", 1, 3, "a-vl");
        AddRow("2026/01/10 09:00:00", "bob", 1, 1, "b-motion");
        AddRow("2026/01/10 08:30:00", "bob", 2, 14, "b-login");
        AddRow("2026/01/10 07:59:59", "admin", 2, 1, "out-before");
        AddRow("2026/01/10 09:00:01", "admin", 1, 1, "out-after");
        AddRow("2026/01/10 08:10:00", "admin", 7, 7, "odd-type");
    }
    static CLogSearchDlg& OpenLog(CDornaUIDlg& dialog) {
        // Tool number 6 is the log search page. The cast relies on that number, since the returned
        // pointer has the general window type.
        Command(dialog, ID_TOOL_LOG_SEARCH);
        return *static_cast<CLogSearchDlg*>(dialog.ToolWindow(6));
    }
    // Sets one picker as the operator would; false when the page put it back.
    static bool SetPicker(CWnd& page, int id, WORD hour, WORD minute, WORD day = 10) {
        auto* picker = static_cast<CDateTimeCtrl*>(page.GetDlgItem(id));
        SYSTEMTIME wanted{2026, 1, 0, day, hour, minute, 0, 0};
        // Setting the time from code sends no notification, so it is sent by hand. The page then
        // checks the range and may restore the old time, which is why the picker is read again
        // afterwards.
        picker->SetTime(&wanted);
        NMHDR header{picker->m_hWnd, static_cast<UINT_PTR>(id), DTN_DATETIMECHANGE};
        page.SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
        SYSTEMTIME shown{};
        picker->GetTime(&shown);
        return shown.wDay == day && shown.wHour == hour && shown.wMinute == minute;
    }
    static void SetRange(CWnd& page) {
        // Sets the start before the end. The default day 10 is the day of the rows from AddRows.
        ASSERT_TRUE(SetPicker(page, 1189, 8, 0));
        ASSERT_TRUE(SetPicker(page, 1063, 9, 0));
    }
    static std::vector<std::string> Listed(CLogSearchDlg& page, int column = 5) {
        std::vector<std::string> rows;
        for (int row = 0; row < page.ResultList().GetItemCount(); ++row) {
            rows.push_back(std::string(page.ResultList().GetItemText(row, column)));
        }
        // Sorted so that the expectations do not depend on the order in which the page lists the
        // rows.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static void Search(CLogSearchDlg& page, int user, int type, int subType) {
        auto* users = static_cast<CComboBox*>(page.GetDlgItem(1612));
        users->SetCurSel(user);
        Choose(&page, 1613, type);
        // The sub type list belongs to a chosen type. With type 0, meaning all types, there is
        // nothing to choose in it and the argument is ignored.
        if (type != 0) {
            Choose(&page, 1437, subType);
        }
        // A search that finds something disables its button until a timer fires. Enabling it here
        // lets searches follow each other without that wait.
        page.GetDlgItem(1055)->EnableWindow(TRUE);
        Command(page, 1055);
    }
};

TEST_F(ProgramLogSearchTest, ConditionsRangeAndExport) {
    AddAccount("bob", "", 4, 0x1FFFF);
    RunProgram([&](CDornaUIDlg& dialog) {
        // Inserted while the program runs, so the search must read the database at that moment and
        // not a list loaded at start.
        AddRows();
        CLogSearchDlg& page = OpenLog(dialog);
        SetRange(page);
        // Neither end may cross the other.
        EXPECT_FALSE(SetPicker(page, 1190, 9, 30));
        EXPECT_FALSE(SetPicker(page, 1240, 7, 30));
        auto* users = static_cast<CComboBox*>(page.GetDlgItem(1612));
        ASSERT_EQ(users->GetCount(), 3);  // "All User", admin, bob
        const int bob = users->FindStringExact(-1, "bob");
        struct Case {
            int user, type, subType;
            std::vector<std::string> rows;
        };
        // With all types, the row of the unknown type is included; as soon as type 1 or 2 is
        // chosen it drops out. Sub type 3 under type 1 leaves the video loss row, and 14 under
        // type 2 the login.
        const Case cases[] = {
            {0, 0, 0, {"a-vl", "b-login", "b-motion", "odd-type"}},
            {bob, 0, 0, {"b-login", "b-motion"}},
            {0, 1, 0, {"a-vl", "b-motion"}},
            {0, 1, 3, {"a-vl"}},
            {0, 2, 14, {"b-login"}},
        };
        for (const Case& c : cases) {
            Search(page, c.user, c.type, c.subType);
            EXPECT_EQ(Listed(page), c.rows) << c.user << " " << c.type << " " << c.subType;
        }
        EXPECT_FALSE(page.GetDlgItem(1055)->IsWindowEnabled());
        // Fires the page's timer 1 directly instead of waiting for its period.
        EXPECT_TRUE(FireTimer(page.m_hWnd, 1));
        EXPECT_TRUE(page.GetDlgItem(1055)->IsWindowEnabled());
        const std::size_t searches = LogRows(LOG_OP_LOG_SEARCH).size();
        // One row for each of the five cases, since all of them found something.
        EXPECT_EQ(searches, 5u);

        Search(page, 0, 0, 0);
        // Column 3 shows the name of the sub type. The unknown type has none, and its empty text
        // sorts to the front.
        EXPECT_EQ(Listed(page, 3), (std::vector<std::string>{"", "Login", "Motion", "Video Loss"}));
        const std::string path = ProgramFolder() + "/export.txt";
        shell.AnswerFile(path);
        Command(page, 1101);
        // Binary mode keeps the line ends as written, because the test asks for a carriage return
        // and a line feed after each line, the last one included.
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            ASSERT_NE(end, std::string::npos);
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        // A title line and the four rows of the search before.
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0].substr(0, 10), "       No.");
        for (const std::string& line : lines) {
            // The columns are padded to fixed widths with gaps of 2, 2, 2 and 4 between them, 172
            // characters in total, so short and empty texts keep the columns aligned.
            EXPECT_EQ(line.size(), 10u + 2 + 24 + 2 + 24 + 2 + 24 + 4 + 80) << line;
        }
        EXPECT_EQ(LogRows(LOG_OP_LOG_SEARCH).back(), "Export log info");

        // Nothing found: the list empties, no row is logged, the button is usable at once.
        Search(page, bob, 1, 3);
        EXPECT_EQ(page.ResultList().GetItemCount(), 0);
        EXPECT_TRUE(page.GetDlgItem(1055)->IsWindowEnabled());
        // The two extra rows come from the search before the export and from the export itself.
        // The empty search added none.
        EXPECT_EQ(LogRows(LOG_OP_LOG_SEARCH).size(), searches + 2);
    });
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(ProgramLogSearchTest, AnotherOperatorSeesOnlyTheirOwnRows) {
    AddAccount("bob", "pw", 4, 0x1FFFF);
    RunProgram(
        [&](CDornaUIDlg& dialog) {
            AddRows();
            CLogSearchDlg& page = OpenLog(dialog);
            SetRange(page);
            auto* users = static_cast<CComboBox*>(page.GetDlgItem(1612));
            // The list of users has one entry for a normal operator, so index 0 here means bob and
            // not all users. The administrator's rows in the same range stay hidden.
            ASSERT_EQ(users->GetCount(), 1);
            Search(page, 0, 0, 0);
            EXPECT_EQ(Listed(page), (std::vector<std::string>{"b-login", "b-motion"}));
        },
        Login{"bob", "pw"});
}

// Under a real display the three pages can be kept for people to look at, side by side.
TEST_F(ProgramLogSearchTest, TheThreePagesOpenFromTheirCommands) {
    AddAccount("bob", "", 4, 0x1FFFF);
    RunProgram([&](CDornaUIDlg& dialog) {
        AddRows();
        std::vector<QImage> shots;
        CWnd* config = OpenLocalConfig(dialog);
        ASSERT_NE(config, nullptr);
        EXPECT_TRUE(config->IsWindowVisible());
        // Gives the page time to finish drawing before the picture is taken.
        PumpFor(200);
        shots.push_back(Grab(dialog.m_hWnd));
        CUserManageDlg& users = OpenUsers(dialog);
        EXPECT_TRUE(users.IsWindowVisible());
        ClickRow(users, "bob");
        PumpFor(200);
        shots.push_back(Grab(dialog.m_hWnd));
        CLogSearchDlg& log = OpenLog(dialog);
        EXPECT_TRUE(log.IsWindowVisible());
        EXPECT_FALSE(users.IsWindowVisible());
        // The list and the tree are checked apart from their page, so a control left standing over
        // the next page would be noticed.
        EXPECT_FALSE(users.UserList().IsWindowVisible());
        EXPECT_FALSE(users.RightsTree().IsWindowVisible());
        SetRange(log);
        Search(log, 0, 0, 0);
        PumpFor(200);
        shots.push_back(Grab(dialog.m_hWnd));
        // The results list sits 120 pixels below the page's top, also once it is skinned.
        CRect list;
        CRect page;
        log.ResultList().GetWindowRect(&list);
        log.GetWindowRect(&page);
        // Measured in screen coordinates from the page's own top edge, so the position of the main
        // window does not matter.
        EXPECT_EQ(list.top - page.top, 120);
        EXPECT_LE(list.bottom, page.bottom);
        // The pictures are taken on all runs but written only when this variable names a file, so
        // a normal run leaves nothing behind.
        if (const char* path = std::getenv("TAMOK_TEST_SCREENSHOT")) {
            // The width of the first picture serves for all three, which works because they show
            // the same main window.
            QImage sheet(shots[0].width() * 3, shots[0].height(), QImage::Format_RGB32);
            QPainter painter(&sheet);
            for (std::size_t i = 0; i < shots.size(); ++i) {
                painter.drawImage(static_cast<int>(i) * shots[0].width(), 0, shots[i]);
            }
            // Ends the painting before the image is saved, so that all drawing has reached it and
            // the painter no longer holds it.
            painter.end();
            EXPECT_TRUE(sheet.save(path));
        }
    });
}

}  // namespace
}  // namespace program_test
