// The main window: captions, the function tabs, the title menus, Help, the volume pop-up, the
// home and clock panels, and the roads that end the program.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakeAudioBackend.h"
#include "ProgramFixture.h"
#include "controls/WarringDlg.h"
#include "controls/testing/BoxAnswers.h"
#include "core/ADODB.h"
#include "core/LangTable.h"
#include "core/OperationLog.h"
#include "core/Utilities.h"
#include "mainwnd/ProgramFolder.h"
#include "mainwnd/TimePanel.h"
#include "remotecfg/MotionDlg.h"
#include "winui/Shell.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

// Starts the whole program inside a test and drives its main window from a callback given to
// RunProgram, which returns the exit code once the program has ended. Commands go in as messages.
// Menu choices and box answers are queued in shell and modal before the command that needs them,
// and a pending count of zero shows that the expected boxes came up. Tests of the program's end
// read the exit rows of the operation log after RunProgram has returned. Process-wide state, such
// as the clock source and the pointer position, is set back within the callback so that it does
// not leak into later steps.
class ProgramMainWindowTest : public ProgramFixture {
protected:
    // Runs the command as the operator's click would deliver it.
    static std::vector<int> TabOrder(CDornaUIDlg& dialog) {
        // The indexes are the ones Tool() takes, listed from left to right, so a test can compare
        // the whole tab row with one vector.
        std::vector<int> order;
        for (const auto* entry : dialog.OpenTabs()) {
            order.push_back(entry->nIndex);
        }
        return order;
    }
    // Rows of the operation log with this minor type.
    std::vector<std::string> LogRows(int minorType) {
        CADODB database;
        std::vector<std::string> rows;
        // A database that does not open gives an empty list, as does a failed query below, which
        // is the same result as having no matching row.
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
            // Declared inside the loop so that each row starts with empty text and nothing carries
            // over from the row before.
            std::string text;
            db::Error error;
            GetFieldText(*records, "Log_Content", &text, &error);
            rows.push_back(text);
        }
        return rows;
    }
    // As a fixture member it exists before the test body starts the program and outlives each run
    // made in that body.
    audio::FakeAudioBackend audio_;
};

// Logs in once per language index. Captions are compared with the language table in both cases;
// the literal words are checked for index 1 alone, because an empty list skips that comparison.
TEST_F(ProgramMainWindowTest, TitleCaptionsFollowTheLoginLanguage) {
    struct Case {
        int languageIndex;
        std::vector<std::string> captions;
    };
    const Case cases[] = {
        {1, {"System", "View", "Search", "Tools", "Help"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        RunProgram(
            [&](CDornaUIDlg& dialog) {
                // The two arrays run in parallel: button ids[i] must show language text texts[i].
                // For example, 1631 shows text 934, which is "Search" under language index 1.
                const UINT ids[] = {1629, 1630, 1631, 1632, 1634};
                const int texts[] = {448, 1121, 934, 1122, 355};
                for (int i = 0; i < 5; ++i) {
                    CString caption;
                    dialog.GetDlgItem(static_cast<int>(ids[i]))->GetWindowText(caption);
                    EXPECT_EQ(std::string(caption), GetLangTable().GetLangText(texts[i]));
                    if (!c.captions.empty()) {
                        EXPECT_EQ(std::string(caption), c.captions[static_cast<std::size_t>(i)]);
                    }
                }
                LOGFONT font{};
                dialog.CaptionFont().GetLogFont(&font);
                // A font height may be negative, which in a LOGFONT means character height instead
                // of cell height, so the sign is dropped before comparing.
                EXPECT_EQ(std::abs(font.lfHeight), c.languageIndex == 1 ? 16 : 14);
                // 1633 is the gap in the ids above: the control exists but must stay hidden.
                EXPECT_FALSE(dialog.GetDlgItem(1633)->IsWindowVisible());
            },
            Login{"admin", "", c.languageIndex});
        // The run has ended, so the application is restarted before the next case logs in.
        RestartApp();
    }
}

// Follows one tab row through opening, overflow, choice from the menu and closing. Each step
// starts from the order left by the one before, so steps cannot be moved or dropped on their own.
TEST_F(ProgramMainWindowTest, TabsOpenAfterTheFirstHideBeyondFiveAndCloseFromTheirCorner) {
    RunProgram([&](CDornaUIDlg& dialog) {
        // The start: Control Panel open and active, its home panel shown.
        EXPECT_EQ(TabOrder(dialog), std::vector<int>{0});
        EXPECT_EQ(dialog.ActiveTool(), dialog.Tool(0));
        EXPECT_TRUE(dialog.HomePanel().IsWindowVisible());

        // A, B, C go right after the first tab.
        Command(dialog, ID_TOOL_DEVICE_MANAGE);
        Command(dialog, ID_TOOL_LOCAL_CONFIG);
        Command(dialog, ID_TOOL_USER_MANAGE);
        // A new tab is inserted at second place, so the latest stands nearest the first: opening
        // 7, 8 and 10 in turn gives 0, 10, 8, 7.
        EXPECT_EQ(TabOrder(dialog), (std::vector<int>{0, 10, 8, 7}));
        EXPECT_TRUE(dialog.UserManage().IsWindowVisible());
        EXPECT_FALSE(dialog.HomePanel().IsWindowVisible());
        // Opening the page must fill the user list exactly once, not once for creation and again
        // for showing.
        EXPECT_EQ(dialog.UserManage().UserListFills(), 1);

        // Six tabs: five shown, the more-tabs button after the fifth.
        Command(dialog, ID_TOOL_REMOTE_CONFIG);
        Command(dialog, ID_TOOL_MANAGE_TOOLS);
        // 9 and then 13 push the others to the right, which leaves 7 in sixth place, the one that
        // no longer fits.
        ASSERT_EQ(TabOrder(dialog), (std::vector<int>{0, 13, 9, 10, 8, 7}));
        CWnd* more = dialog.GetDlgItem(1015);
        EXPECT_TRUE(more->IsWindowVisible());
        CRect moreRect;
        more->GetWindowRect(&moreRect);
        // GetWindowRect gives screen coordinates; they are converted so that the expected position
        // does not depend on where the window stands.
        dialog.ScreenToClient(&moreRect);
        // The row starts at 2 and each tab takes 162 pixels, so the space after five tabs begins
        // at 2 + 810 = 812.
        EXPECT_EQ(moreRect.left, 2 + 5 * 162);
        EXPECT_EQ(moreRect.top, 28);
        EXPECT_FALSE(dialog.Tool(7)->pButton->IsWindowVisible());

        // The hidden sixth, chosen from the more-tabs menu, moves to second place.
        shell.ChooseMenuCommand(ID_TOOL_DEVICE_MANAGE);
        Command(dialog, 1015);
        ASSERT_EQ(shell.Menus().size(), 1u);
        // The menu has as many entries as there are open tabs, not just one for the hidden tab.
        EXPECT_EQ(shell.Menus()[0].items.size(), 6u);
        EXPECT_EQ(TabOrder(dialog), (std::vector<int>{0, 7, 13, 9, 10, 8}));
        // Moving 7 to second place pushes the rest along, so 8 is now sixth and takes its turn to
        // be hidden.
        EXPECT_FALSE(dialog.Tool(8)->pButton->IsWindowVisible());
        EXPECT_EQ(dialog.ActiveTool(), dialog.Tool(7));

        // The corner of the active tab closes it and activates its left neighbour.
        CRect tab;
        // The command is the same one that opens or selects the tab; the pointer decides that it
        // closes instead. The rectangle is in screen coordinates, as SetCursorPos needs, and 5
        // pixels in from the right and top edges falls in the closing corner. The pointer is moved
        // away afterwards so that later commands are not taken for corner clicks.
        dialog.Tool(7)->pButton->GetWindowRect(&tab);
        ::SetCursorPos(tab.right - 5, tab.top + 5);
        Command(dialog, ID_TOOL_DEVICE_MANAGE);
        ::SetCursorPos(0, 0);
        EXPECT_EQ(TabOrder(dialog), (std::vector<int>{0, 13, 9, 10, 8}));
        EXPECT_EQ(dialog.ActiveTool(), dialog.Tool(0));
        EXPECT_FALSE(dialog.Tool(7)->pButton->IsWindowVisible());
        // Five tabs are left and fit the row, so the more-tabs button goes away again.
        EXPECT_FALSE(dialog.GetDlgItem(1015)->IsWindowVisible());

        // The Map does nothing; the search views share the search panes.
        Command(dialog, ID_TOOL_MAP);
        EXPECT_EQ(dialog.ActiveTool(), dialog.Tool(0));
        Command(dialog, ID_TOOL_EVENT_SEARCH);
        EXPECT_EQ(dialog.SearchMode(), 3);
        EXPECT_TRUE(dialog.SearchChannels().IsWindowVisible());
        EXPECT_TRUE(dialog.SearchConditions().IsWindowVisible());
        EXPECT_TRUE(dialog.ToolWindow(4)->IsWindowVisible());
        Command(dialog, ID_TOOL_FILE_MANAGE);
        EXPECT_EQ(dialog.SearchMode(), 2);
        EXPECT_FALSE(dialog.SearchConditions().RecordTypesShown());
        EXPECT_FALSE(dialog.ToolWindow(4)->IsWindowVisible());
    });
}

// With no other tab open, the corner leads to the closing question. Cancel must keep both the
// window and the tab; OK ends the program with code 0.
TEST_F(ProgramMainWindowTest, TheCornerOfTheOnlyTabAsksToCloseTheProgram) {
    const int code = RunProgram([&](CDornaUIDlg& dialog) {
        CRect tab;
        dialog.Tool(0)->pButton->GetWindowRect(&tab);
        ::SetCursorPos(tab.right - 5, tab.top + 5);
        controls::test::AnswerMessageBox(modal, IDCANCEL, "Are you sure you want to close it?");
        // BM_CLICK makes the button send its own command, while the second try sends WM_COMMAND
        // straight to the dialog. Both ways must notice the pointer in the corner.
        dialog.Tool(0)->pButton->SendMessage(BM_CLICK, 0, 0);
        Pump();
        EXPECT_TRUE(dialog.IsWindowVisible());
        EXPECT_EQ(TabOrder(dialog), std::vector<int>{0});
        controls::test::AnswerMessageBox(modal, IDOK, "Are you sure you want to close it?");
        // Answering the box moved the pointer onto its button; the corner again.
        ::SetCursorPos(tab.right - 5, tab.top + 5);
        dialog.SendMessage(WM_COMMAND, ID_TOOL_CONTROL_PANEL, 0);
        ::SetCursorPos(0, 0);
    });
    EXPECT_EQ(code, 0);
    // Exactly one row is expected: the cancelled try must not have logged an exit.
    EXPECT_EQ(LogRows(LOG_OP_EXIT), std::vector<std::string>{"Exit"});
}

TEST_F(ProgramMainWindowTest, TheMotionPreviewStopsForEveryFunctionButLogsWallAndTools) {
    RunProgram([&](CDornaUIDlg& dialog) {
        struct Case {
            UINT command;
            bool stops;
        };
        const Case cases[] = {
            {ID_TOOL_LOG_SEARCH, false},   {ID_TOOL_VIDEO_WALL, false},
            {ID_TOOL_MANAGE_TOOLS, false}, {ID_TOOL_DEVICE_MANAGE, true},
            {ID_TOOL_LIVE, true},          {ID_TOOL_TIME_SEARCH, true},
        };
        for (const Case& c : cases) {
            // The flag is raised again for each case, because a command that stops the preview
            // clears it.
            g_bMotionPreview = 1;
            const int before = dialog.RemoteConfig().MotionAlarmShows();
            Command(dialog, c.command);
            EXPECT_EQ(g_bMotionPreview.load() == 0, c.stops) << c.command;
            // The counter keeps growing over the cases, so its increase is compared: one for a
            // function that stops the preview, none for the others.
            EXPECT_EQ(dialog.RemoteConfig().MotionAlarmShows() - before, c.stops ? 1 : 0);
        }
        g_bMotionPreview = 0;
        // The video wall command ran once in the cases, so its tree must have been refreshed once.
        EXPECT_EQ(dialog.TvWall().TreeRefreshes(), 1);
    });
}

TEST_F(ProgramMainWindowTest, TitleMenusListTheirFunctionsAndRunThem) {
    RunProgram([&](CDornaUIDlg& dialog) {
        struct Case {
            UINT button;
            std::vector<UINT> items;  // 0 is a separator
        };
        const Case cases[] = {
            {1629, {ID_TOOL_LOCAL_CONFIG, 0, ID_EXIT_PROGRAM}},
            {1630, {ID_FULL_SCREEN, 0, ID_TOOL_CONTROL_PANEL, ID_TOOL_LIVE}},
            {1631,
             {ID_TOOL_TIME_SEARCH, ID_TOOL_FILE_MANAGE, ID_TOOL_EVENT_SEARCH, 0,
              ID_TOOL_REMOTE_BACKUP, 0, ID_TOOL_LOG_SEARCH}},
            {1632,
             {ID_TOOL_REMOTE_CONFIG, 0, ID_TOOL_DEVICE_MANAGE, ID_TOOL_VIDEO_WALL,
              ID_TOOL_USER_MANAGE, ID_TOOL_MANAGE_TOOLS}},
            {1634, {ID_USER_MANUAL, ID_ABOUT}},
        };
        for (const Case& c : cases) {
            // Set before the click, this closes the menu without a choice, so the entries can be
            // compared without running any of them.
            shell.DismissMenu();
            Command(dialog, c.button);
            ASSERT_FALSE(shell.Menus().empty());
            std::vector<UINT> shown;
            // Kept in a local so that the items stay valid through the loop even if Menus()
            // returns a temporary.
            const auto menus = shell.Menus();
            for (const auto& item : menus.back().items) {
                shown.push_back(item.id);
            }
            EXPECT_EQ(shown, c.items) << c.button;
        }
        const auto help = shell.Menus().back();
        EXPECT_EQ(help.items[0].text, "User Manual");
        EXPECT_EQ(help.items[1].text, "About");

        shell.ChooseMenuCommand(ID_TOOL_REMOTE_BACKUP);
        Command(dialog, 1631);
        EXPECT_EQ(dialog.ActiveTool(), dialog.Tool(5));
        EXPECT_EQ(dialog.SearchMode(), 4);

        // The TV wall opens from the Tools menu, and its tab shows from then on.
        EXPECT_FALSE(::IsWindowVisible(dialog.GetDlgItem(475)->m_hWnd));
        shell.DismissMenu();
        Command(dialog, 1632);
        ASSERT_FALSE(shell.Menus().empty());
        EXPECT_EQ(shell.Menus().back().items[3].text, "Vedio Wall");
        shell.ChooseMenuCommand(ID_TOOL_VIDEO_WALL);
        Command(dialog, 1632);
        EXPECT_EQ(dialog.ActiveTool(), dialog.Tool(12));
        EXPECT_TRUE(dialog.TvWall().IsWindowVisible());
        EXPECT_TRUE(::IsWindowVisible(dialog.GetDlgItem(475)->m_hWnd));

        // About, from the Help menu and from the system menu.
        for (int road = 0; road < 2; ++road) {
            // The handler must be in place before the dialog is opened, because About is modal:
            // the call that opens it comes back only after the handler has clicked OK.
            modal.OnDialog(100, [](HWND about) {
                CString text;
                CWnd::FromHandle(about)->GetDlgItemText(1657, text);
                EXPECT_EQ(std::string(text), "Video Surveillance System");
                CWnd::FromHandle(about)->GetDlgItemText(1658, text);
                EXPECT_EQ(std::string(text), GetLangTable().GetLangText(951));
                Click(about, IDOK);
            });
            if (road == 0) {
                shell.ChooseMenuCommand(ID_ABOUT);
                Command(dialog, 1634);
            } else {
                dialog.SendMessage(WM_SYSCOMMAND, 16, 0);
            }
        }
        // One handler was queued per road, so none left over means that both roads opened the
        // dialog.
        EXPECT_EQ(modal.Pending(), 0u);
    });
}

TEST_F(ProgramMainWindowTest, TheUserManualOfTheLanguageIsLookedForInTheProgramFolderFirst) {
    struct Case {
        int languageIndex;
        const char* name;
        bool inProgramFolder;
    };
    const Case cases[] = {
        {1, "Tamok_USER_MANUAL_EN.pdf", true},
        {0, "Tamok_USER_MANUAL_CN.pdf", true},
        {1, "Tamok_USER_MANUAL_EN.pdf", false},
    };
    for (const Case& c : cases) {
        const std::string inFolder = ProgramFolder() + "/" + c.name;
        if (c.inProgramFolder) {
            std::ofstream(inFolder) << "%PDF-1.4\n";
        } else {
            // The first case wrote this same file, so it has to be removed to make the search go
            // on past the program folder.
            std::remove(inFolder.c_str());
        }
        RunProgram(
            [&](CDornaUIDlg& dialog) {
                shell.ChooseMenuCommand(ID_USER_MANUAL);
                // The case without a file in the program folder uses language index 1, which is
                // why the fallback is looked up with 1033, the Windows identifier for US English.
                const std::string expected =
                    c.inProgramFolder ? GetProgramFolder() + c.name : FindUserManual(1033);
                // The build puts the manuals beside the executable; a manual found nowhere
                // (builds without them) is not handed to the desktop.
                const bool exists = std::ifstream(expected).good();
                if (exists) {
                    // ShellExecute reports success with a value above 32, so 42 stands for a
                    // manual that was opened.
                    shell.AnswerShell(42);
                } else {
                    controls::test::AnswerWarning(modal, IDOK, "The file does not exist.");
                }
                // The growth of the call record is checked instead of its size, so calls already
                // recorded do not disturb the count.
                const std::size_t before = shell.ShellCalls().size();
                Command(dialog, 1634);
                EXPECT_EQ(modal.Pending(), 0u);
                // The path is remembered whether or not the file exists, so this check holds on
                // both branches.
                EXPECT_EQ(dialog.LastManualPath(), expected);
                const auto calls = shell.ShellCalls();
                ASSERT_EQ(calls.size(), before + (exists ? 1 : 0));
                if (exists) {
                    EXPECT_EQ(calls.back().file, expected);
                    EXPECT_EQ(calls.back().verb, "open");
                }
            },
            Login{"admin", "", c.languageIndex});
        RestartApp();
    }
}

TEST_F(ProgramMainWindowTest, AManualThatNothingOpensIsToldWithItsPath) {
    RunProgram([&](CDornaUIDlg& dialog) {
        const std::string manual = FindUserManual(1033);
        if (!std::ifstream(manual).good()) {
            // GTEST_SKIP returns from the callback, not from the test, so RunProgram gets control
            // back and can still end the program.
            GTEST_SKIP() << "no manual beside the executable";
        }
        std::string told;
        // The text is copied out while the box is open, since the box is gone by the time the
        // command returns.
        modal.OnDialog(CWarringDlg::IDD, [&](HWND box) {
            told = Text(box, CWarringDlg::kTextId);
            Click(box, IDOK);
        });
        // The desktop has no program for PDF files.
        shell.ChooseMenuCommand(ID_USER_MANUAL);
        // SE_ERR_NOASSOC is 31, within the error range of ShellExecute, so the program has to warn
        // although the file itself exists.
        shell.AnswerShell(SE_ERR_NOASSOC);
        Command(dialog, 1634);
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_NE(told.find("User Manual"), std::string::npos) << told;
        EXPECT_NE(told.find(manual), std::string::npos) << told;
        EXPECT_NE(told.find("No program on this system opens it"), std::string::npos) << told;
    });
}

TEST_F(ProgramMainWindowTest, TheVolumeButtonTogglesThePopupAndSourcesShowTheirVolume) {
    RunProgram([&](CDornaUIDlg& dialog) {
        CAudioDlg& popup = dialog.VolumePopup();
        EXPECT_FALSE(popup.IsWindowVisible());
        Command(dialog, 1009);
        EXPECT_TRUE(popup.IsWindowVisible());
        Command(dialog, 1009);
        EXPECT_FALSE(popup.IsWindowVisible());

        // The volume is stored first, because the pop-up takes it over when the source message
        // arrives.
        App().m_nTalkVolume = 35;
        dialog.SendMessage(WM_MAIN_AUDIO_SOURCE, 2, 0);
        EXPECT_EQ(popup.GetSource(), CAudioDlg::kTalk);
        EXPECT_EQ(popup.GetVolume(), 35);
        // Source 3 must change nothing: the pop-up stays on the talk source with its volume of 35.
        dialog.SendMessage(WM_MAIN_AUDIO_SOURCE, 3, 0);
        EXPECT_EQ(popup.GetSource(), CAudioDlg::kTalk);
        EXPECT_EQ(popup.GetVolume(), 35);

        // A moved slider keeps the new volume for its source.
        dialog.SendMessage(WM_MAIN_AUDIO_SOURCE, 1, 0);
        EXPECT_EQ(popup.GetVolume(), 100);
        CWnd* slider = popup.GetDlgItem(CAudioDlg::kSliderId);
        // TBM_SETPOS moves the thumb without notifying the parent, so the end-of-drag message that
        // a real drag would produce is sent by hand. The new volume must reach the live source and
        // leave the talk volume at 35.
        slider->SendMessage(TBM_SETPOS, TRUE, 60);
        popup.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                          reinterpret_cast<LPARAM>(slider->m_hWnd));
        EXPECT_EQ(App().m_nLiveVolume, 60);
        EXPECT_EQ(App().m_nTalkVolume, 35);
    });
}

// Needs no running program, as the rule is a static function. The cases sit on its borders: 0x1f
// is just below the space and 0x7f just above the tilde, while the bytes of the Chinese text lie
// higher still.
TEST(IsPrintableAscii, PlainTextPassesControlsDeleteAndMultiByteTextDoNot) {
    struct Case {
        const char* text;
        bool printable;
    };
    for (const Case& c :
         {Case{"", true}, Case{"Front door 12", true}, Case{"~!@#$%^&*()", true},
          Case{"a\tb", false}, Case{"a\x7f", false}, Case{"大门", false}, Case{"\x1f", false}}) {
        EXPECT_EQ(IMainWindowServices::IsPrintableAscii(c.text), c.printable) << c.text;
    }
}

TEST_F(ProgramMainWindowTest, HomeButtonsRunTheirFunctionsAndNameThemselvesInTheBand) {
    RunProgram([&](CDornaUIDlg& dialog) {
        CPanelDlg& panel = dialog.HomePanel();
        for (UINT id : {1626u, 1628u}) {
            EXPECT_FALSE(panel.GetDlgItem(static_cast<int>(id))->IsWindowVisible());
        }
        // The hover message carries the button's id in wParam and is sent directly, so the pointer
        // need not move.
        panel.SendMessage(WM_BUTTON_HOVER, 1616, 0);
        EXPECT_EQ(std::string(panel.Description()), "Live");
        panel.SendMessage(WM_BUTTON_HOVER, 1621, 0);
        EXPECT_EQ(std::string(panel.Description()), "Device Manage");
        EXPECT_EQ(CPanelDlg::LastHoveredId(), 1621u);

        ASSERT_TRUE(Click(panel.m_hWnd, 1619));
        // The panel's click is allowed to reach the main window later through the message loop, so
        // the change of tool is awaited before the search mode is read.
        ASSERT_TRUE(PumpUntil([&] { return dialog.ActiveTool() == dialog.Tool(4); }));
        EXPECT_EQ(dialog.SearchMode(), 3);
    });
}

// Gives 5 March 2026, 09:07:02 local time, as tm_mon counts from 0 and tm_year from 1900. With
// tm_isdst at -1, mktime works out daylight saving itself, so the text shown does not depend on
// the machine's time zone. The one-digit values reveal missing zero padding.
std::time_t FixedClock() {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 7;
    local.tm_sec = 2;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

TEST_F(ProgramMainWindowTest, TheClockShowsTheLocalTimeOverTheDate) {
    RunProgram([&](CDornaUIDlg& dialog) {
        CTimePanel::SetClockSource(&FixedClock);
        EXPECT_EQ(TimerInterval(dialog.ClockPanel().m_hWnd, CTimePanel::kClockTimer), 1000u);
        // Firing the timer by hand redraws the text from the fixed clock without waiting a second
        // for the real tick.
        ASSERT_TRUE(FireTimer(dialog.ClockPanel().m_hWnd, CTimePanel::kClockTimer));
        CString text;
        dialog.ClockPanel().GetDlgItemText(1458, text);
        EXPECT_EQ(std::string(text), " 09:07:02\n2026-03-05");
        // The clock source is static and would otherwise stay in force for later tests.
        CTimePanel::SetClockSource(nullptr);
    });
}

TEST_F(ProgramMainWindowTest, ClosingWhileRecordingAsksFirstAndTheMotionPreviewEndsWithoutAsking) {
    devsim::RecorderOptions options;
    options.channels = 1;
    AddRecorder("gate", options);
    const int code = RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_LIVE);
        // A channel is playing before recording is switched on, so that there is a stream to
        // record.
        ASSERT_TRUE(DoubleClickChannels(dialog, 1));
        dialog.LiveToolbar().ToggleRecordAll();
        ASSERT_TRUE(dialog.IsRecording());

        controls::test::AnswerMessageBox(modal, IDCANCEL, "to stop recording?");
        Command(dialog, 1017);
        EXPECT_TRUE(dialog.IsRecording());
        EXPECT_TRUE(dialog.IsWindowVisible());

        // OK stops the recording and asks the second question; the motion preview's road
        // asks nothing more and writes no row.
        controls::test::AnswerMessageBox(modal, IDOK, "to stop recording?");
        // Raised only after the cancelled try, so that the first close takes the ordinary road.
        g_bMotionPreview = 1;
        Command(dialog, 1017);
        EXPECT_FALSE(dialog.IsRecording());
        EXPECT_EQ(dialog.RemoteConfig().MotionPage().PreviewStops(), 1);
    });
    EXPECT_EQ(code, 0);
    // The test never clears the flag itself, so zero here shows that the program's way out did.
    EXPECT_EQ(g_bMotionPreview.load(), 0);
    EXPECT_TRUE(LogRows(LOG_OP_EXIT).empty());
}

TEST_F(ProgramMainWindowTest, TheTreeSheetReportsADeviceThatWentOffline) {
    devsim::RecorderOptions options;
    options.channels = 1;
    // AddRecorder returns the device's id, whereas Recorder() counts in order of adding:
    // Recorder(1) below is the one called "lost".
    const std::int32_t kept = AddRecorder("kept", options);
    const std::int32_t lost = AddRecorder("lost", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_LIVE);
        ASSERT_TRUE(DoubleClickChannels(dialog, 2));
        // The tree's poll has seen it online before it goes.
        CListPage& page = dialog.TreeSheet()->ListPage();
        // Without this wait the recorder could stop before it was ever seen online, and there
        // would be no change to report.
        ASSERT_TRUE(PumpUntil(
            [&] {
                return page.ItemImage(page.FindItemByData(static_cast<DWORD_PTR>(lost))) ==
                       CListPage::kImageOnline;
            },
            20000));
        Recorder(1).Stop();
        ASSERT_TRUE(PumpUntil([&] { return !dialog.NetworkBreaks().empty(); }, 30000));
        EXPECT_EQ(dialog.NetworkBreaks()[0], lost);
        // Running on for 2.5 seconds gives a wrong report about the other recorder time to arrive
        // before the list is checked.
        PumpFor(2500);
        for (std::int32_t device : dialog.NetworkBreaks()) {
            EXPECT_NE(device, kept);
        }
    });
}

// The video stream ffprobe finds in a file: its codec and the frames it could read.
std::string ProbeVideo(const std::string& path) {
    // The path is put in single quotes for the shell, so it must not contain one itself. Error
    // output is merged into the result, so ffprobe's own message appears when a check fails.
    const std::string command =
        "ffprobe -v error -count_frames -select_streams v -show_entries "
        "stream=codec_name,nb_read_frames -of csv=p=0 '" +
        path + "' 2>&1";
    std::string output;
    // If the pipe cannot be opened the result stays empty, which fails the caller's check for the
    // codec name.
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof(line), pipe) != nullptr) {
            output += line;
        }
        ::pclose(pipe);
    }
    return output;
}

TEST_F(ProgramMainWindowTest, ALocalRecordingIsAValidFileAfterSigterm) {
    devsim::RecorderOptions options;
    options.channels = 1;
    AddRecorder("door", options);
    const int code = RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_LIVE);
        ASSERT_TRUE(DoubleClickChannels(dialog, 1));
        dialog.LiveToolbar().ToggleRecordAll();
        ASSERT_TRUE(dialog.IsRecording());
        const std::uint64_t sent = Recorder(0).FramesSent();
        // More than 30 further frames must leave the recorder first, so that the file has video in
        // it when the signal comes.
        ASSERT_TRUE(PumpUntil([&] { return Recorder(0).FramesSent() > sent + 30; }, 30000));
        ::raise(SIGTERM);
        // The recording was never stopped by the test; closing the file is left to the program's
        // orderly end, which needs the message loop to keep running here.
        EXPECT_TRUE(PumpUntil([&] { return !dialog.IsWindowVisible(); }, 10000));
    });
    EXPECT_EQ(code, 0);
    std::vector<std::string> files;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(ProgramFolder() + "/home/Tamok/Record")) {
        if (entry.path().extension() == ".avi") {
            files.push_back(entry.path().string());
        }
    }
    ASSERT_EQ(files.size(), 1u);
    const std::string probed = ProbeVideo(files[0]);
    // rfind from position 0 matches at the start alone. For an output of "h264,42" the prefix is
    // five characters long, so the next line reads the count 42 from offset 5.
    EXPECT_EQ(probed.rfind("h264,", 0), 0u) << probed;
    EXPECT_GT(std::atoi(probed.c_str() + 5), 0) << probed;
}

// No box answer is queued, since the signal must end the program without a question, yet still
// stop its workers and write one exit row.
TEST_F(ProgramMainWindowTest, SigtermEndsTheProgramInOrderWithoutAskingAndLogsTheExit) {
    const int code = RunProgram([&](CDornaUIDlg& dialog) {
        ::raise(SIGTERM);
        EXPECT_TRUE(PumpUntil([&] { return !dialog.IsWindowVisible(); }, 10000));
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(App().WorkersStarted());
    EXPECT_EQ(LogRows(LOG_OP_EXIT), (std::vector<std::string>{"Exit"}));
}

// Enter (the dialog's OK) asks what the close button asks: a recording goes on and the
// program stays until the operator confirms.
TEST_F(ProgramMainWindowTest, EnterAsksAsTheCloseButtonDoes) {
    devsim::RecorderOptions options;
    options.channels = 1;
    AddRecorder("gate", options);
    const int code = RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_LIVE);
        ASSERT_TRUE(DoubleClickChannels(dialog, 1));
        dialog.LiveToolbar().ToggleRecordAll();
        ASSERT_TRUE(dialog.IsRecording());
        auto enter = [&] {
            // IDOK is the command that the dialog manager sends for Enter when no other default
            // button takes it.
            CWnd::FromHandle(dialog.m_hWnd)->SendMessage(WM_COMMAND, IDOK, 0);
            Pump();
        };
        controls::test::AnswerMessageBox(modal, IDCANCEL, "to stop recording?");
        enter();
        EXPECT_TRUE(dialog.IsRecording());
        EXPECT_TRUE(dialog.IsWindowVisible());

        // The answers are queued in the order of the two questions. The first OK already stops the
        // recording, and cancelling the second question does not start it again.
        controls::test::AnswerMessageBox(modal, IDOK, "to stop recording?");
        controls::test::AnswerMessageBox(modal, IDCANCEL, "Are you sure you want to close it?");
        enter();
        EXPECT_FALSE(dialog.IsRecording());
        EXPECT_TRUE(dialog.IsWindowVisible());

        // Nothing is being recorded any more, so one answer is enough this time.
        controls::test::AnswerMessageBox(modal, IDOK, "Are you sure you want to close it?");
        enter();
        EXPECT_TRUE(PumpUntil([&] { return !dialog.IsWindowVisible(); }, 10000));
        EXPECT_EQ(modal.Pending(), 0u);
    });
    EXPECT_EQ(code, 0);
    // Three tries were made but one row is expected, because the two cancelled ones must not log
    // an exit.
    EXPECT_EQ(LogRows(LOG_OP_EXIT), std::vector<std::string>{"Exit"});
}

}  // namespace
}  // namespace program_test
