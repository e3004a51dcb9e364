// The live toolbar in the running program against a simulated recorder: the split buttons and
// the page label, record all with its refusals, close all and the snapshot of the selected
// window.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ChannelTint.h"
#include "FakeAudioBackend.h"
#include "ProgramFixture.h"
#include "controls/WarringDlg.h"
#include "controls/testing/BoxAnswers.h"
#include "core/ADODB.h"
#include "core/DeviceManager.h"
#include "core/OperationLog.h"
#include "core/SelectedWindow.h"
#include "tessel/Layout.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;
using controls::test::AnswerMessageBox;
using controls::test::AnswerWarning;

// Returns a copy of the layout as it stands at the call, so a poll has to call it afresh on each
// turn to see a change. The array starts zeroed: an entry that the layout library leaves alone
// reads as stream 0, which the tests here take for an empty window.
std::array<_display_port, 132> Ports() {
    std::array<_display_port, 132> ports{};
    LAYOUT_GetLayoutInfo(ports.data(), 132);
    return ports;
}

class ProgramLiveToolbarTest : public ProgramFixture {
protected:
    // The recorder is registered before any test calls RunProgram, so the program finds it in its
    // registry from the start. Its four channels give GoLive one for each window it fills.
    void SetUp() override {
        ProgramFixture::SetUp();
        devsim::RecorderOptions options;
        options.channels = 4;
        options.name = "Gate";
        gate_ = AddRecorder("Gate", options);
    }
    void TearDown() override {
        // The probe belongs to the dialog class, not to one dialog, so a faked free space would
        // otherwise carry over into the next test. Tests that never set it clear it without
        // effect.
        CDornaUIDlg::SetFreeSpaceProbe(nullptr);
        ProgramFixture::TearDown();
    }

    // Live, every window of the four showing its channel of the recorder.
    void GoLive(CDornaUIDlg& dialog) {
        dialog.SendMessage(WM_COMMAND, ID_TOOL_LIVE, 0);
        // The operator double-clicks the channels into the windows.
        ASSERT_TRUE(DoubleClickChannels(dialog, 4));
        // A binding only ties a window to a channel key in the tree. The stream may start later,
        // hence the second wait below on the layout itself.
        ASSERT_TRUE(PumpUntil([&] { return dialog.TreeSheet()->Bindings().size() == 4; }, 60000));
        ASSERT_TRUE(PumpUntil(
            [&] {
                // Read inside the predicate, since a copy taken before the wait would never
                // change.
                const auto ports = Ports();
                for (int window = 0; window < 4; ++window) {
                    if (ports[static_cast<std::size_t>(window)].stream == 0) {
                        return false;
                    }
                }
                return true;
            },
            30000));
    }

    static HWND Toolbar(CDornaUIDlg& dialog) { return dialog.LiveToolbar().m_hWnd; }

    static std::string PageLabel(CDornaUIDlg& dialog) {
        CString text;
        dialog.LiveToolbar().GetDlgItemText(CLiveDlg::kPageLabelId, text);
        return std::string(text);
    }

    // Opens the log database of the program folder anew on each call, so it sees the rows written
    // up to then, also while the program runs. The result holds the contents of the rows of one
    // minor type. A database that does not open or a query that fails gives an empty list, the
    // same as no rows.
    static std::vector<std::string> LogRows(int minorType) {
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
            // Declared inside the loop so that no row can inherit the text of the one before. Each
            // record adds one entry, whatever the field read gives, which keeps the size equal to
            // the number of rows.
            std::string text;
            db::Error error;
            GetFieldText(*records, "Log_Content", &text, &error);
            rows.push_back(text);
        }
        return rows;
    }

    // Makes every folder the dialog asks about report the same free space, in bytes: 499 becomes
    // 523,239,424 and 500 becomes 524,288,000. The number is captured by value because the probe
    // outlives this call.
    static void SetFreeMegabytes(std::uint64_t megabytes) {
        CDornaUIDlg::SetFreeSpaceProbe([megabytes](const std::string&) {
            return std::optional<std::uint64_t>(megabytes * 1048576);
        });
    }

    std::int32_t gate_ = 0;
    // As a member it is built before SetUp and destroyed after TearDown, so it is there for the
    // program's whole run.
    audio::FakeAudioBackend audio_;
};

TEST_F(ProgramLiveToolbarTest, SplitButtonsLayTheAreaOutAndThePageLabelCountsPages) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        struct Case {
            UINT button;
            std::uint32_t code;
            const char* label;
        };
        // Each row gives the button to click, the split code the toolbar must then report and the
        // page label that must follow. Row order matters: the check of the four windows at the end
        // of the test runs on the layout the last row leaves.
        const Case cases[] = {
            {1607, 0x400004, "1/6"},  {1057, 0x80001, "1/15"}, {1611, 0x2000000, "1/2"},
            {1054, 0x10000, "1/128"}, {1055, 0x20000, "1/32"},
        };
        for (const Case& test : cases) {
            ASSERT_TRUE(Click(Toolbar(dialog), static_cast<int>(test.button))) << test.button;
            // The split code must be right as soon as the click returns, while the label is given
            // time to catch up through the message pump.
            EXPECT_EQ(dialog.LiveToolbar().GetSplitMode(), test.code);
            EXPECT_TRUE(PumpUntil([&] { return PageLabel(dialog) == test.label; }))
                << test.button << ": " << PageLabel(dialog);
        }
        // The talk button stays hidden; its command only flips its face.
        EXPECT_FALSE(dialog.LiveToolbar().GetDlgItem(CLiveDlg::kTalkId)->IsWindowVisible());
        EXPECT_FALSE(dialog.LiveToolbar().GetDlgItem(CLiveDlg::kSpareId)->IsWindowVisible());
        // The command goes straight to the toolbar, as there is no visible button to click.
        // Sending it twice turns talking on and off again.
        dialog.LiveToolbar().SendMessage(WM_COMMAND, MAKEWPARAM(CLiveDlg::kTalkId, BN_CLICKED), 0);
        EXPECT_TRUE(dialog.LiveToolbar().Talking());
        dialog.LiveToolbar().SendMessage(WM_COMMAND, MAKEWPARAM(CLiveDlg::kTalkId, BN_CLICKED), 0);
        EXPECT_FALSE(dialog.LiveToolbar().Talking());
        // The four windows still show their channels.
        const auto ports = Ports();
        for (int window = 0; window < 4; ++window) {
            EXPECT_NE(ports[static_cast<std::size_t>(window)].stream, 0) << window;
        }
    });
}

TEST_F(ProgramLiveToolbarTest, RecordAllItemsNameEveryShownWindowInOrder) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        const auto ports = Ports();
        // Builds the list without starting a recording, so the folder need not exist. Of the 128
        // entries passed in, only the four windows with a stream may yield an item.
        const std::vector<LiveRecordItem> items =
            CLiveDlg::RecordItems(ports.data(), 128, "/srv/rec/", 1800);
        ASSERT_EQ(items.size(), 4u);
        ChannelRecord channels[16];
        GetDeviceManager().GetDeviceChannels(gate_, channels, 16);
        for (std::size_t window = 0; window < 4; ++window) {
            // Zeroed first because the comparison below covers every byte, including the unused
            // tails of the name arrays. A field added to the item must be set here too unless it
            // stays zero.
            LiveRecordItem expected{};
            std::strcpy(expected.recordFolder, "/srv/rec/");
            expected.packSeconds = 1800;
            expected.deviceId = gate_;
            expected.channel = ports[window].channel;
            // The channel number of a window serves as the index into the device's channel list,
            // and the key found there must also be the one the tree has bound to that window.
            expected.channelKey = channels[ports[window].channel].key;
            std::strcpy(expected.deviceName, "Gate");
            EXPECT_EQ(std::memcmp(&items[window], &expected, sizeof(expected)), 0) << window;
            EXPECT_EQ(dialog.TreeSheet()->Bindings()[static_cast<int>(window)],
                      items[window].channelKey);
        }
    });
}

TEST_F(ProgramLiveToolbarTest, RecordAllStartsAndStopsEveryShownWindowAndRefusesALowDrive) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        const std::size_t bound = dialog.TreeSheet()->Bindings().size();

        // 499 MB free: the warning, nothing sent, no row, the tooltip as it was.
        SetFreeMegabytes(499);
        // The answer is queued before the click, because the box is modal and the click does not
        // return until it is closed. Nothing pending afterwards shows that the box did appear.
        AnswerWarning(modal, IDOK, "Disk space is insufficient, can't record!");
        ASSERT_TRUE(Click(Toolbar(dialog), CLiveDlg::kRecordAllId));
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_FALSE(dialog.IsRecording());
        EXPECT_TRUE(LogRows(LOG_OP_LOCAL_RECORD).empty());
        EXPECT_EQ(dialog.LiveToolbar().RecordAllTooltip(), "Start Record");

        // One megabyte more is enough: 499 is refused and 500 accepted, which pins the limit from
        // both sides.
        SetFreeMegabytes(500);
        ASSERT_TRUE(Click(Toolbar(dialog), CLiveDlg::kRecordAllId));
        EXPECT_TRUE(dialog.IsRecording());
        EXPECT_EQ(dialog.TreeSheet()->RecordedKeys().size(), bound);
        EXPECT_EQ(dialog.LiveToolbar().RecordAllTooltip(), "Stop Record");
        EXPECT_EQ(LogRows(LOG_OP_LOCAL_RECORD),
                  std::vector<std::string>{"All preview channel to start recording"});

        // While anything records the button stops every shown window.
        ASSERT_TRUE(Click(Toolbar(dialog), CLiveDlg::kRecordAllId));
        EXPECT_FALSE(dialog.IsRecording());
        EXPECT_TRUE(dialog.TreeSheet()->RecordedKeys().empty());
        EXPECT_EQ(dialog.LiveToolbar().RecordAllTooltip(), "Start Record");
        // The extra parentheses keep the comma between the two strings from splitting the macro's
        // arguments. The one-element list above needs none.
        EXPECT_EQ(LogRows(LOG_OP_LOCAL_RECORD),
                  (std::vector<std::string>{"All preview channel to start recording",
                                            "All preview channel to stop recording"}));

        // Close all empties the windows; record all then does nothing at all.
        ASSERT_TRUE(Click(Toolbar(dialog), CLiveDlg::kCloseAllId));
        // The streams must be gone before the next click, or record all would still find windows
        // to record.
        ASSERT_TRUE(PumpUntil([] {
            const auto ports = Ports();
            for (int window = 0; window < 4; ++window) {
                if (ports[static_cast<std::size_t>(window)].stream != 0) {
                    return false;
                }
            }
            return true;
        }));
        ASSERT_TRUE(Click(Toolbar(dialog), CLiveDlg::kRecordAllId));
        EXPECT_FALSE(dialog.IsRecording());
        // Still the two rows from the start and the stop, so the click on empty windows logged
        // nothing.
        EXPECT_EQ(LogRows(LOG_OP_LOCAL_RECORD).size(), 2u);
    });
}

TEST_F(ProgramLiveToolbarTest, AFailedRecordStartMarksNothingButIsLogged) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        // The record folder cannot be made: a file stands in its place.
        LocalFolders folders;
        ASSERT_TRUE(dialog.GetLocalFolders(&folders));
        std::string folder = folders.recordFolder;
        // A path ending in a slash names a folder and could not be opened as a file, so "rec/" has
        // to become "rec" first.
        while (!folder.empty() && folder.back() == '/') {
            folder.pop_back();
        }
        // The folder must go before the file can take its name. Removing one that does not exist
        // is no error here.
        std::filesystem::remove_all(folder);
        // The temporary stream closes at the end of the statement, so the file is on disk before
        // the click.
        std::ofstream(folder) << "not a folder";
        ASSERT_TRUE(Click(Toolbar(dialog), CLiveDlg::kRecordAllId));
        EXPECT_FALSE(dialog.IsRecording());
        EXPECT_TRUE(dialog.TreeSheet()->RecordedKeys().empty());
        // The tooltip and the log row follow the attempt, while IsRecording and the recorded keys
        // follow the windows that really record.
        EXPECT_EQ(dialog.LiveToolbar().RecordAllTooltip(), "Stop Record");
        EXPECT_EQ(LogRows(LOG_OP_LOCAL_RECORD),
                  std::vector<std::string>{"All preview channel to start recording"});
    });
}

TEST_F(ProgramLiveToolbarTest, SnapshotWritesTheSelectedWindowsPictureAndShowsIt) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        LocalFolders folders;
        ASSERT_TRUE(dialog.GetLocalFolders(&folders));

        // No selection, or an empty window: "Selected channel is not open!".
        GetSelectedWindow().SetIndex(-1);
        AnswerMessageBox(modal, IDOK, "Selected channel is not open!");
        ASSERT_TRUE(Click(Toolbar(dialog), CLiveDlg::kSnapshotId));
        EXPECT_EQ(modal.Pending(), 0u);
        // Windows count from 0 and GoLive fills 0 to 3, so 7 is a valid selection without a
        // picture.
        GetSelectedWindow().SetIndex(7);
        AnswerMessageBox(modal, IDOK, "Selected channel is not open!");
        ASSERT_TRUE(Click(Toolbar(dialog), CLiveDlg::kSnapshotId));
        EXPECT_EQ(modal.Pending(), 0u);

        const int channel = Ports()[2].channel;
        GetSelectedWindow().SetIndex(2);
        // Prepared before the click, since a successful snapshot also calls the shell to show the
        // new file. That call is checked below.
        shell.AnswerShell();
        ASSERT_TRUE(Click(Toolbar(dialog), CLiveDlg::kSnapshotId));
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folders.pictureFolder)) {
            files.push_back(entry.path());
        }
        // Exactly one file also proves that the two refused snapshots above wrote nothing.
        ASSERT_EQ(files.size(), 1u);
        const std::string name = files[0].filename().string();
        char prefix[32];
        // The file name counts channels from 1 with two digits, the layout from 0: channel 2 gives
        // "Gate_03_". Only this start of the name is compared.
        std::snprintf(prefix, sizeof(prefix), "Gate_%02d_", channel + 1);
        EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
        EXPECT_EQ(files[0].extension(), ".bmp");
        std::ifstream in(files[0], std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        // A bitmap's file header takes 14 bytes and its info header 40, so the pixels begin at 54.
        // The check also keeps the reads at offsets 2 and 10 inside the buffer.
        ASSERT_GT(bytes.size(), 54u);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        std::uint32_t fileSize = 0;
        std::uint32_t pixelOffset = 0;
        std::memcpy(&fileSize, bytes.data() + 2, 4);
        std::memcpy(&pixelOffset, bytes.data() + 10, 4);
        EXPECT_EQ(fileSize, bytes.size());
        EXPECT_EQ(pixelOffset, 54u);
        const auto calls = shell.ShellCalls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().parameters, "/select, " + files[0].string());
        ASSERT_EQ(LogRows(LOG_OP_LIVE_SNAP).size(), 1u);
        EXPECT_NE(LogRows(LOG_OP_LIVE_SNAP)[0].find("[Gate]"), std::string::npos);
        EXPECT_NE(LogRows(LOG_OP_LIVE_SNAP)[0].find(": Live Snap"), std::string::npos);

        // A snapshot folder that cannot be written (a file holds its name): the operator is
        // told what failed and where, and nothing is logged.
        std::string folder = folders.pictureFolder;
        while (!folder.empty() && folder.back() == '/') {
            folder.pop_back();
        }
        // The folder is moved aside rather than deleted, so the first picture survives for the
        // count at the end of the test.
        const std::string kept = folder + ".kept";
        std::filesystem::rename(folder, kept);
        std::ofstream(folder) << "not a folder";
        std::string told;
        modal.OnDialog(CWarringDlg::IDD, [&](HWND box) {
            // The text has to be read before OK is clicked, as the box closes with it.
            told = Text(box, CWarringDlg::kTextId);
            Click(box, IDOK);
        });
        ASSERT_TRUE(Click(Toolbar(dialog), CLiveDlg::kSnapshotId));
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_NE(told.find("Save Failed!"), std::string::npos) << told;
        EXPECT_NE(told.find("Snap Path: " + folders.pictureFolder), std::string::npos) << told;
        EXPECT_EQ(LogRows(LOG_OP_LIVE_SNAP).size(), 1u);
        // The file must go first to free the name for the folder.
        std::filesystem::remove(folder);
        std::filesystem::rename(kept, folder);

        // An offline device writes nothing.
        Recorder(0).Stop();
        // Waits until the program itself has noticed the loss, as the click must meet a device
        // already marked offline. No answer is queued for this click, so no box is expected.
        ASSERT_TRUE(
            PumpUntil([&] { return GetDeviceManager().GetDeviceStatus(gate_) == 0; }, 30000));
        ASSERT_TRUE(Click(Toolbar(dialog), CLiveDlg::kSnapshotId));
        std::size_t after = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folders.pictureFolder)) {
            (void)entry;
            ++after;
        }
        // The one file is the picture from the successful snapshot.
        EXPECT_EQ(after, 1u);
        EXPECT_EQ(LogRows(LOG_OP_LIVE_SNAP).size(), 1u);
    });
}

TEST_F(ProgramLiveToolbarTest, TheVolumeButtonOpensThePopUpOfTheLiveAudio) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        Pump();
        CAudioDlg& popup = dialog.VolumePopup();
        EXPECT_EQ(popup.GetSource(), CAudioDlg::kLive);
        ASSERT_TRUE(Click(dialog.m_hWnd, 1009));
        EXPECT_TRUE(popup.IsWindowVisible());
        auto* slider = static_cast<CSliderCtrl*>(popup.GetDlgItem(CAudioDlg::kSliderId));
        EXPECT_EQ(slider->GetPos(), 100);
        slider->SetPos(35);
        // Setting a slider's position from code does not notify its parent, so the scroll message
        // of a drag is sent by hand, with the position in the high word and the slider's handle as
        // the sender.
        popup.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 35),
                          reinterpret_cast<LPARAM>(slider->m_hWnd));
        EXPECT_EQ(App().m_nLiveVolume, 35);
        // Live and playback keep separate volumes: moving the live one to 35 leaves the other at
        // 100.
        EXPECT_EQ(App().m_nPlaybackVolume, 100);
        // The same button closes the pop-up again.
        ASSERT_TRUE(Click(dialog.m_hWnd, 1009));
        EXPECT_FALSE(popup.IsWindowVisible());
    });
}

}  // namespace
}  // namespace program_test
