// The launcher's window offscreen: its controls, the package it opens, Browse and ReadMe, the
// buttons' looks and the status line, the keys that do and do not end it.

#include "OstrelApp.h"
#include "OstrelDlg.h"

#include "winui/Resources.h"
#include "winui/SysInfo.h"
#include "winui/testkit/UiTest.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace winui::test;

constexpr int kButtonIds[] = {COstrelDlg::kInstall, COstrelDlg::kUninstall, COstrelDlg::kBrowse,
                              COstrelDlg::kReadMe, COstrelDlg::kExit};

OSVERSIONINFOW Windows(DWORD major, DWORD minor) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    return info;
}

// PM_NOREMOVE leaves the message in the queue, so asking does not use up the quit and a test may
// ask again.
bool QuitPosted() {
    MSG msg{};
    return ::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

// Client rectangles start at (0, 0), so half of right and bottom is the middle: a client of 120 by
// 32 gives (60, 16).
POINT Centre(HWND hwnd) {
    RECT rect{};
    ::GetClientRect(hwnd, &rect);
    return {rect.right / 2, rect.bottom / 2};
}

// A medium laid out in a temporary folder: the Debian package and the read-me beside Setup.
class SetupTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The tests build the dialog without a COstrelApp, whose constructor selects these
        // resources in the program.
        setup::UseSetupResources();
        ASSERT_TRUE(medium_.isValid());
        folder_ = medium_.path().toStdString();
        // The folder has to exist first, as an ofstream creates the file but no folders.
        std::filesystem::create_directories(folder_ + "/Debian12");
        std::ofstream(folder_ + "/Debian12/Tamoksetup.deb") << "package";
        std::ofstream(folder_ + "/ReadMe.txt") << "read me";
        // Fixes the reported system, so the package chosen does not depend on the machine that
        // runs the tests.
        winui::SetReportedVersion(winui::LinuxVersion({"debian", "12"}));
    }
    void TearDown() override {
        // Withdraws the reported version, which is set outside the fixture and would otherwise
        // carry over into the next test.
        winui::SetReportedVersion(std::nullopt);
        UiTest::TearDown();
    }
    // The launcher shown modeless, as it stands before the user does anything.
    void Show(COstrelDlg& dialog) {
        // Create returns at once, where DoModal would block the test. A failed ASSERT in here
        // leaves this helper, not the test that called it.
        ASSERT_TRUE(dialog.Create(COstrelDlg::IDD));
        dialog.ShowWindow(SW_SHOW);
        Pump();
    }
    HWND Item(COstrelDlg& dialog, int id) { return ::GetDlgItem(dialog.m_hWnd, id); }
    // The mouse comes over the button and rests (it lights up), then a press and a release
    // with a paint between them: a user's click.
    static void HoverAndPress(CGdipButton* button) {
        MouseMove(button->m_hWnd, Centre(button->m_hWnd));
        PumpUntil([&] { return button->IsHot() != FALSE; }, 2000);
        Pump();
        MouseDown(button->m_hWnd, Centre(button->m_hWnd));
        Pump();
    }
    void SlowClick(COstrelDlg& dialog, int id) {
        HWND button = Item(dialog, id);
        HoverAndPress(dialog.Button(id));
        // The button is still pressed at this point; the release below completes the click and so
        // runs the dialog's handler.
        Pump();
        MouseUp(button, Centre(button));
        Pump();
    }

    // Googletest builds a new fixture for each test, so each gets a fresh folder, which is removed
    // when this member is destroyed.
    QTemporaryDir medium_;
    std::string folder_;
};

TEST_F(SetupTest, WindowHasItsTextsFiveButtonsAndNoFrame) {
    COstrelDlg dialog(folder_.c_str());
    Show(dialog);
    for (int id : kButtonIds) {
        ASSERT_NE(Item(dialog, id), nullptr) << id;
        EXPECT_TRUE(::IsWindowVisible(Item(dialog, id))) << id;
        EXPECT_TRUE(dialog.Button(id)->HasImages()) << id;
    }
    // The version control exists but is hidden; other tests read from it which system StartPackage
    // recognised.
    EXPECT_FALSE(::IsWindowVisible(Item(dialog, COstrelDlg::kVersion)));
    EXPECT_EQ(Text(dialog.m_hWnd, COstrelDlg::kTitle), "Tamok");
    EXPECT_EQ(Text(dialog.m_hWnd, COstrelDlg::kSubtitle), "Video Surveillance System");
    EXPECT_EQ(Text(dialog.m_hWnd, COstrelDlg::kNotice),
              "Notice: Run the Tamok as an administrator under Windows 7.");
    EXPECT_EQ(Text(dialog.m_hWnd, COstrelDlg::kStatus), "");

    CFont* title = dialog.GetDlgItem(COstrelDlg::kTitle)->GetFont();
    ASSERT_NE(title, nullptr);
    LOGFONT font{};
    title->GetLogFont(&font);
    EXPECT_EQ(font.lfHeight, 40);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_STREQ(font.lfFaceName, "黑体");

    // The region keeps the client area and cuts the frame's outer pixels.
    CRgn region;
    // GetWindowRgn copies into a region that exists already, so an empty one is made first.
    region.CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(::GetWindowRgn(dialog.m_hWnd, static_cast<HRGN>(region.m_hObject)), SIMPLEREGION);
    CRect box;
    region.GetRgnBox(&box);
    CRect client;
    dialog.GetClientRect(&client);
    // The same rectangle that OnInitDialog builds; the right and bottom values grow with the
    // client size.
    EXPECT_EQ(box, CRect(2, 2, client.Width() + 4, client.Height() + 4));

    CMenu* system = dialog.GetSystemMenu(FALSE);
    ASSERT_NE(system, nullptr);
    CString entry;
    system->GetMenuString(COstrelDlg::kAboutCommand, entry, MF_BYCOMMAND);
    EXPECT_EQ(entry, "&About Ostrel...");

    // Saves a picture of the window when the variable names a file; otherwise the test just goes
    // on.
    if (const char* path = std::getenv("TAMOK_SETUP_SCREENSHOT")) {
        PumpFor(200);
        Grab(dialog.m_hWnd).save(path);
    }
    // The dialog is modeless, so the test destroys the window itself before the object goes out of
    // scope.
    dialog.DestroyWindow();
}

TEST_F(SetupTest, LauncherResourcesComeBeforeTheProgramsOfTheSameIds) {
    std::ifstream file(std::string(TAMOK_SETUP_RESOURCES) + "/128-setup.ico", std::ios::binary);
    // The whole icon is compared byte by byte, because finding some icon with the id 128 would not
    // show which module it came from.
    const std::string expected((std::istreambuf_iterator<char>(file)), {});
    const auto icon = winui::FindResourceData("ICON", 128);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(icon->bytes), icon->size), expected);
    // Everything the launcher does not have still comes from the shared resources.
    EXPECT_TRUE(winui::FindResourceData("LANG", 311).has_value());
}

TEST_F(SetupTest, InstallOpensThePackageBesideSetupAndEndsTheProgram) {
    // As on a FAT or ISO medium, where every file is marked executable: still opened.
    ::chmod((folder_ + "/Debian12/Tamoksetup.deb").c_str(), 0755);
    // 42 is above 32, so StartPackage takes it as a success and ends the program.
    shell.AnswerShell(42);
    COstrelDlg dialog(folder_.c_str());
    Show(dialog);
    ASSERT_TRUE(Click(dialog.m_hWnd, COstrelDlg::kInstall));
    Pump();
    const auto calls = shell.ShellCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].verb, "open");
    EXPECT_EQ(calls[0].target, folder_ + "/Debian12/Tamoksetup.deb");
    // The package has to be opened as a document, not run as a program, in spite of the executable
    // bit set above.
    EXPECT_EQ(calls[0].action, winui::ShellAction::OpenPath);
    EXPECT_EQ(calls[0].owner, dialog.m_hWnd);
    // StartPackage writes the label before it opens anything, so it can be read here although the
    // control is hidden.
    EXPECT_EQ(Text(dialog.m_hWnd, COstrelDlg::kVersion), "Debian 12");
    EXPECT_TRUE(QuitPosted());
    dialog.DestroyWindow();
}

TEST_F(SetupTest, RefusedOrMissingPackageLeavesTheDialogEnabledAndRunning) {
    // An error code of 32 or less that is neither the missing file nor the missing folder, so the
    // box with the apt command is expected.
    shell.AnswerShell(SE_ERR_NOASSOC);
    COstrelDlg dialog(folder_.c_str());
    Show(dialog);
    // Queued before the click: the message box opens while the click is being handled and needs
    // its answer by then.
    modal.AnswerBox(IDOK, "Nothing on this system opens the installer package");
    ASSERT_TRUE(Click(dialog.m_hWnd, COstrelDlg::kInstall));
    Pump();
    EXPECT_EQ(shell.ShellCalls().size(), 1u);
    // StartPackage disables the window before opening, so this shows that the failure path enabled
    // it again.
    EXPECT_TRUE(dialog.IsWindowEnabled());
    EXPECT_FALSE(QuitPosted());

    // Windows 7 has no package on this medium: the shell finds no file, nothing is asked.
    winui::SetReportedVersion(Windows(6, 1));
    modal.AnswerBox(IDOK, "The installer package is missing");
    ASSERT_TRUE(Click(dialog.m_hWnd, COstrelDlg::kInstall));
    Pump();
    // Still the one call from the first half: the missing file was found out before the answerer
    // was asked.
    EXPECT_EQ(shell.ShellCalls().size(), 1u);
    EXPECT_EQ(Text(dialog.m_hWnd, COstrelDlg::kVersion), "Windows 7");
    EXPECT_TRUE(dialog.IsWindowEnabled());
    EXPECT_FALSE(QuitPosted());
    dialog.DestroyWindow();
}

// The desktop's opener itself (a stand-in xdg-open on PATH, no shell answerer): Setup waits for
// its result. A failure keeps Setup with a box that says so; success ends it.
TEST_F(SetupTest, InstallWaitsForTheOpenersResult) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const std::string opener = bin.path().toStdString() + "/xdg-open";
    const std::string arguments = bin.path().toStdString() + "/arguments";
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    ::setenv("PATH", (bin.path().toStdString() + ":" + savedPath).c_str(), 1);
    // With no answerer the call goes through to a real process, which is what RunAndWait waits
    // for. The former answerer is kept to be put back.
    winui::ShellAnswerer answerer = winui::SetShellAnswerer(nullptr);
    // Restores PATH and the answerer from a destructor, so that it also happens when an ASSERT
    // leaves the test early.
    struct Restore {
        std::string path;
        winui::ShellAnswerer answerer;
        ~Restore() {
            ::setenv("PATH", path.c_str(), 1);
            winui::SetShellAnswerer(std::move(answerer));
        }
    } restore{savedPath, std::move(answerer)};
    // Writes a script that records its arguments, one on each line, and ends with the given code.
    // Writing it again replaces the former script, so one test can go through both results.
    auto writeOpener = [&](int exitCode) {
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << arguments << "'\nexit "
                              << exitCode << "\n";
        ::chmod(opener.c_str(), 0755);
    };

    COstrelDlg dialog(folder_.c_str());
    Show(dialog);
    writeOpener(3);  // xdg-open: no program for the file
    modal.AnswerBox(IDOK, "Nothing on this system opens the installer package");
    ASSERT_TRUE(Click(dialog.m_hWnd, COstrelDlg::kInstall));
    Pump();
    // No answer is left over, so the box did appear.
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_TRUE(dialog.IsWindowEnabled());
    EXPECT_FALSE(QuitPosted());
    std::ifstream told(arguments);
    // A single line means the opener got the path as its one argument.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(told), {}),
              folder_ + "/Debian12/Tamoksetup.deb\n");

    // The same dialog is used again, which also shows that a failure leaves Install working.
    writeOpener(0);
    ASSERT_TRUE(Click(dialog.m_hWnd, COstrelDlg::kInstall));
    Pump();
    EXPECT_TRUE(QuitPosted());
    EXPECT_TRUE(modal.Problems().empty());
    dialog.DestroyWindow();
}

TEST_F(SetupTest, ASystemWithoutAPackageOpensNothing) {
    COstrelDlg dialog(folder_.c_str());
    Show(dialog);
    for (const auto& [version, label] :
         {std::pair{Windows(5, 0), "windows 2000"}, std::pair{Windows(6, 0), "windows Vista"},
          std::pair{Windows(4, 10), "windows 98"}}) {
        // Changed while the dialog is open: StartPackage asks for the version at each click, so
        // one window serves all three systems.
        winui::SetReportedVersion(version);
        ASSERT_TRUE(Click(dialog.m_hWnd, COstrelDlg::kInstall));
        Pump();
        EXPECT_EQ(Text(dialog.m_hWnd, COstrelDlg::kVersion), label);
        // For an empty package StartPackage returns before it disables the window.
        EXPECT_TRUE(dialog.IsWindowEnabled()) << label;
    }
    // No answers were queued for the shell, and none are needed: the method returns before
    // ShellExecute.
    EXPECT_TRUE(shell.ShellCalls().empty());
    EXPECT_FALSE(QuitPosted());
    dialog.DestroyWindow();
}

TEST_F(SetupTest, BrowseAndReadMeOpenTheFolderOfSetupWhereverTheWorkingDirectoryIs) {
    QTemporaryDir elsewhere;
    const std::filesystem::path previous = std::filesystem::current_path();
    // Moves away from the medium, so a path taken relative to the working directory would show up
    // as a wrong target.
    std::filesystem::current_path(elsewhere.path().toStdString());
    shell.AnswerShell(42).AnswerShell(42);
    COstrelDlg dialog(folder_.c_str());
    Show(dialog);
    ASSERT_TRUE(Click(dialog.m_hWnd, COstrelDlg::kBrowse));
    ASSERT_TRUE(Click(dialog.m_hWnd, COstrelDlg::kReadMe));
    Pump();
    // Put back before elsewhere is destroyed, which removes that folder.
    std::filesystem::current_path(previous);
    const auto calls = shell.ShellCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].file, "explorer.exe");
    // The folder is passed to explorer.exe as its parameter and is recorded as the target.
    EXPECT_EQ(calls[0].target, folder_);
    EXPECT_EQ(calls[0].owner, ::GetDesktopWindow());
    EXPECT_EQ(calls[1].target, folder_ + "/ReadMe.txt");
    EXPECT_FALSE(QuitPosted()) << "their results end nothing";
    dialog.DestroyWindow();

    // The launcher's own folder is its executable's, not the working directory.
    char executable[4096] = {};
    // readlink writes no terminating zero; the zeroed array and the one byte held back provide it.
    ASSERT_GT(::readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    EXPECT_EQ(std::string(setup::ExecutableFolder().GetString()),
              std::filesystem::path(executable).parent_path().string());
}

TEST_F(SetupTest, TheLastOfInstallBrowseAndReadMeShowsTheAlternateImage) {
    // The first answer is a failure on purpose: a success would disable the window and end the
    // program before Browse could be clicked.
    shell.AnswerShell(SE_ERR_NOASSOC).AnswerShell(42);
    COstrelDlg dialog(folder_.c_str());
    Show(dialog);
    CGdipButton* install = dialog.Button(COstrelDlg::kInstall);
    CGdipButton* browse = dialog.Button(COstrelDlg::kBrowse);
    // Taken before any click, as the standard look to compare with at the end.
    const QImage browseStandard = Grab(browse->m_hWnd);
    const QImage installStandard = Grab(install->m_hWnd);

    modal.AnswerBox(IDOK, "Nothing on this system opens the installer package");
    SlowClick(dialog, COstrelDlg::kInstall);
    // Install became current although its package was refused, because OnBtnInstall calls
    // MakeCurrent after either outcome.
    EXPECT_EQ(dialog.CurrentButton(), install);
    EXPECT_TRUE(install->IsAlternate());
    SlowClick(dialog, COstrelDlg::kBrowse);
    EXPECT_EQ(dialog.CurrentButton(), browse);
    // Away from the buttons, so that neither is hot.
    MouseMove(dialog.m_hWnd, {4, 4});
    PumpUntil([&] { return !browse->IsHot() && !install->IsHot(); });
    Pump();

    EXPECT_TRUE(browse->IsAlternate());
    EXPECT_EQ(browse->LastImage(), CGdipButton::kAlternate);
    // MakeCurrent has reset Install completely: its look, its toggle and its last image.
    EXPECT_FALSE(install->IsAlternate());
    EXPECT_FALSE(install->IsToggle());
    EXPECT_EQ(install->LastImage(), CGdipButton::kStandard);
    const POINT inside{60, 26};  // inside the picture, below the caption
    EXPECT_NE(Grab(browse->m_hWnd).pixel(inside.x, inside.y),
              browseStandard.pixel(inside.x, inside.y));
    EXPECT_EQ(Grab(install->m_hWnd).pixel(inside.x, inside.y),
              installStandard.pixel(inside.x, inside.y));
    dialog.DestroyWindow();
}

TEST_F(SetupTest, UninstallFlipsItsLookOnEveryClickAndADoubleClickIsTwoClicks) {
    COstrelDlg dialog(folder_.c_str());
    Show(dialog);
    CGdipButton* uninstall = dialog.Button(COstrelDlg::kUninstall);
    EXPECT_FALSE(uninstall->IsAlternate());
    // OnBtnUninstall does nothing, so the change of look comes from the button itself, and the
    // second click has to undo it.
    SlowClick(dialog, COstrelDlg::kUninstall);
    EXPECT_TRUE(uninstall->IsAlternate());
    SlowClick(dialog, COstrelDlg::kUninstall);
    EXPECT_FALSE(uninstall->IsAlternate());

    // The second press of a double click is a press of its own: each of Browse's opens.
    shell.AnswerShell(42).AnswerShell(42);
    HWND browse = Item(dialog, COstrelDlg::kBrowse);
    DoubleClickAt(browse, Centre(browse));
    Pump();
    // One answer was queued for each press; a double click taken as a single one would leave one
    // call here.
    EXPECT_EQ(shell.ShellCalls().size(), 2u);
    EXPECT_TRUE(shell.ShellCalls().back().target == folder_);
    EXPECT_TRUE(shell.Problems().empty());
    dialog.DestroyWindow();
}

TEST_F(SetupTest, StatusLineShowsTheButtonUnderTheMouseAndClearsOverTheDialog) {
    COstrelDlg dialog(folder_.c_str());
    Show(dialog);
    for (int id : kButtonIds) {
        HWND button = Item(dialog, id);
        MouseMove(button, Centre(button));
        // The text may arrive some time after the move, so the test waits for it with a limit.
        ASSERT_TRUE(
            PumpUntil([&] { return Text(dialog.m_hWnd, COstrelDlg::kStatus) != ""; }, 2000));
        EXPECT_EQ(Text(dialog.m_hWnd, COstrelDlg::kStatus),
                  dialog.Button(id)->StatusText().GetString());
        // The hover comes after 1 ms: the caption lights up.
        EXPECT_TRUE(PumpUntil([&] { return dialog.Button(id)->IsHot() != FALSE; }, 2000)) << id;
        // A point on the dialog away from the buttons, where OnMouseMove clears the line.
        MouseMove(dialog.m_hWnd, {4, 4});
        Pump();
        EXPECT_EQ(Text(dialog.m_hWnd, COstrelDlg::kStatus), "") << id;
        EXPECT_TRUE(PumpUntil([&] { return dialog.Button(id)->IsHot() == FALSE; }, 2000)) << id;
    }
    // Literal texts, because the loop compares the line with the button's own text and would not
    // notice a caption stored in its place.
    EXPECT_EQ(dialog.Button(COstrelDlg::kInstall)->StatusText(),
              "Please click on the <Install> to continue.");
    EXPECT_EQ(dialog.Button(COstrelDlg::kExit)->StatusText(), "Exit.");
    dialog.DestroyWindow();
}

TEST_F(SetupTest, EscAndCloseLeaveTheWindowOpenEnterEndsIt) {
    COstrelDlg dialog(folder_.c_str());
    bool openAfterEsc = false;
    bool openAfterClose = false;
    // Registered before DoModal, which blocks until the dialog ends; the callback acts as the user
    // and leaves its findings in the two flags.
    modal.OnDialog(COstrelDlg::IDD, [&](HWND d) {
        PressKey(d, VK_ESCAPE);
        Pump();
        openAfterEsc = ::IsWindowVisible(d) != FALSE;
        ::SendMessage(d, WM_SYSCOMMAND, SC_CLOSE, 0);
        ::SendMessage(d, WM_CLOSE, 0, 0);
        Pump();
        openAfterClose = ::IsWindowVisible(d) != FALSE;
        ::SetFocus(d);
        // The focus was set to the dialog itself, so that Enter is not a press of whichever button
        // had it.
        PressKey(d, VK_RETURN);
    });
    // IDOK tells the end by Enter apart from the Exit button, which ends the dialog with IDCANCEL.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(openAfterEsc);
    EXPECT_TRUE(openAfterClose);
}

TEST_F(SetupTest, ExitFlipsItsLookAndEndsTheProgram) {
    COstrelDlg dialog(folder_.c_str());
    bool exitAlternate = false;
    modal.OnDialog(COstrelDlg::IDD, [&](HWND d) {
        HWND exitButton = ::GetDlgItem(d, COstrelDlg::kExit);
        HoverAndPress(dialog.Button(COstrelDlg::kExit));
        // Read between press and release, since the release ends the dialog; the look has to have
        // flipped by the press.
        exitAlternate = dialog.Button(COstrelDlg::kExit)->IsAlternate() != FALSE;
        MouseUp(exitButton, Centre(exitButton));
        Pump();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(exitAlternate);
}

TEST_F(SetupTest, SystemMenuAboutShowsTheAboutBox) {
    COstrelDlg dialog(folder_.c_str());
    Show(dialog);
    std::string aboutText;
    // The About box runs its own modal loop inside the SendMessage below, so the callback that
    // closes it has to be in place first.
    modal.OnDialog(CAboutDlg::IDD, [&](HWND about) {
        char caption[64] = {};
        ::GetWindowText(about, caption, sizeof(caption));
        aboutText = caption;
        Click(about, IDOK);
    });
    dialog.SendMessage(WM_SYSCOMMAND, COstrelDlg::kAboutCommand, 0);
    EXPECT_EQ(aboutText, "About Ostrel");
    // Closing the About box must leave the launcher open.
    EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
    dialog.DestroyWindow();
}

TEST_F(SetupTest, PressingTheDialogStartsACaptionDrag) {
    COstrelDlg dialog(folder_.c_str());
    Show(dialog);
    CRect before;
    dialog.GetWindowRect(&before);
    MouseDown(dialog.m_hWnd, {10, 300});
    // The handler posts the caption message, so the queue has to run before the drag can begin.
    Pump();
    MouseMove(dialog.m_hWnd, {40, 330}, Qt::LeftButton);
    Pump();
    MouseUp(dialog.m_hWnd, {40, 330});
    Pump();
    CRect after;
    dialog.GetWindowRect(&after);
    // The window follows the cursor: from (10, 300) to (40, 330) is 30 in each direction.
    EXPECT_EQ(after.TopLeft() - before.TopLeft(), CSize(30, 30));
    dialog.DestroyWindow();
}

}  // namespace
