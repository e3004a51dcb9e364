// Start-up: what refuses it (another instance, a small screen), what a cancelled login leaves
// unstarted, where the program keeps its data, and the login's own cases.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/ADODB.h"
#include "core/LangTable.h"
#include "mainwnd/LoginDlg.h"
#include "mainwnd/LoginInfoObject.h"
#include "mainwnd/ProgramFolder.h"
#include "winui/ComboBox.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

// Drives the program's start and exit directly and checks the exit code, the dialogs shown and the
// files left on disk. Answers to dialogs and message boxes are queued in modal before the start
// that will meet them, and Pending reaching zero proves that each was used. The cases that stop at
// or before the login share RunUntilLogin, while the login's own case runs the whole program and
// then restarts it to see what was remembered. The folder rules need no running program, so they
// call ChooseProgramFolder on a temporary directory tree.
class ProgramStartupTest : public ProgramFixture {
protected:
    std::string LockPath() const { return RuntimeFolder() + "/tamok/Instance"; }
    // Only queues the click on button 1074 for when dialog 313 opens, so call it before
    // RunUntilLogin.
    void CancelLogin() {
        modal.OnDialog(313, [](HWND login) { Click(login, 1074); });
    }
    // InitInstance returning true maps to -1, so a result of 0 proves both that the start stopped
    // early and that ExitInstance reported a normal exit. Neither workers nor SDK may be running
    // afterwards, whatever the reason for stopping.
    int RunUntilLogin() {
        const int code = App().InitInstance() ? -1 : App().ExitInstance();
        EXPECT_FALSE(App().WorkersStarted());
        EXPECT_FALSE(App().SdkStarted());
        return code;
    }
};

TEST_F(ProgramStartupTest, ACancelledLoginStartsNoWorkerSdkOrDecoder) {
    CancelLogin();
    EXPECT_EQ(RunUntilLogin(), 0);
    EXPECT_EQ(modal.Pending(), 0u);
}

TEST_F(ProgramStartupTest, AHeldInstanceLockRefusesBeforeTheLoginAndAKilledHolderFreesIt) {
    std::filesystem::create_directories(RuntimeFolder() + "/tamok");
    ::chmod((RuntimeFolder() + "/tamok").c_str(), 0700);
    // A flock belongs to the open file description, not to the process, so this descriptor can
    // stand in for another instance although the program runs in the same process.
    const int held = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // No login answer is queued here, only the box, because the refusal has to come before the
    // login opens.
    modal.AnswerBox(IDOK, "Can only run one program on a PC machine!");
    EXPECT_EQ(RunUntilLogin(), 0);
    ::close(held);

    // A holder killed outright frees the lock with its process.
    int ready[2];
    // The pipe tells the parent when the child has the lock; without it the start could run first
    // and find the lock free.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(LockPath().c_str(), O_RDWR);
        ::flock(fd, LOCK_EX);
        const char byte = 1;
        [[maybe_unused]] auto written = ::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    // Blocks until the child's byte arrives, which is written only after its flock call returns.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    modal.AnswerBox(IDOK, "Can only run one program on a PC machine!");
    EXPECT_EQ(RunUntilLogin(), 0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The child has been killed and reaped by now, so the kernel has dropped its lock and the same
    // start gets as far as the login.
    CancelLogin();
    EXPECT_EQ(RunUntilLogin(), 0);
    EXPECT_EQ(modal.Pending(), 0u);
}

TEST_F(ProgramStartupTest, TheScreenMustHoldTheMainWindow) {
    struct Case {
        int width;
        int height;
        bool passes;
    };
    // 1024 x 768 itself passes, and one pixel less in either direction is refused, so width and
    // height are each checked at their limit.
    for (const Case& c : {Case{1024, 768, true}, Case{1023, 768, false}, Case{1024, 767, false},
                          Case{1280, 1024, true}}) {
        winui::SetScreenMetricsOverride(c.width, c.height);
        if (c.passes) {
            CancelLogin();
        } else {
            modal.AnswerBox(IDOK, "Minimum support for 1024X768 resolution.");
        }
        EXPECT_EQ(RunUntilLogin(), 0);
        EXPECT_EQ(modal.Pending(), 0u) << c.width << " x " << c.height;
        // The history grows over the loop, so only its last entry belongs to this case: the login
        // dialog if the size passes, a message box if it doesn't.
        const auto shown = modal.History();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().messageBox, !c.passes) << c.width << " x " << c.height;
        if (!c.passes) {
            EXPECT_EQ(shown.back().caption, "Warning");
        }
    }
}

TEST(ProgramFolderRules, TheNamedFolderTheExecutablesOrTheUsersDataFolder) {
    // mkdtemp writes the generated name over the X characters, so this must be a modifiable array
    // and not a string literal.
    char pattern[] = "/tmp/program-folder-XXXXXX";
    const std::string base = ::mkdtemp(pattern);
    const std::string writable = base + "/bin/";
    const std::string readOnly = base + "/installed/";
    std::filesystem::create_directories(writable);
    std::filesystem::create_directories(readOnly);
    ::chmod(readOnly.c_str(), 0500);
    // Root may write despite mode 0500, which would make the read-only folder look writable, so
    // the fallback checks are skipped then.
    const bool rootIgnoresModes = ::access(readOnly.c_str(), W_OK) == 0;

    ::setenv("TAMOK_PROGRAM_FOLDER", (base + "/named").c_str(), 1);
    // The environment variable wins even over a writable executable folder. The missing folder is
    // created, and the result ends in a slash.
    EXPECT_EQ(ChooseProgramFolder(writable), base + "/named/");
    EXPECT_TRUE(std::filesystem::is_directory(base + "/named"));
    ::unsetenv("TAMOK_PROGRAM_FOLDER");

    EXPECT_EQ(ChooseProgramFolder(writable), writable);
    if (!rootIgnoresModes) {
        ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
        EXPECT_EQ(ChooseProgramFolder(readOnly), base + "/data/Tamok/");
        struct stat info {};
        ASSERT_EQ(::stat((base + "/data/Tamok").c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions, which must admit the owner
        // alone.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        ::unsetenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        // Copied into a string because the setenv below may invalidate the pointer that getenv
        // returned.
        const std::string previousHome = home != nullptr ? home : "";
        ::setenv("HOME", (base + "/home").c_str(), 1);
        EXPECT_EQ(ChooseProgramFolder(readOnly), base + "/home/.local/share/Tamok/");
        ::setenv("HOME", previousHome.c_str(), 1);
    }
    ::chmod(readOnly.c_str(), 0700);
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
}

TEST_F(ProgramStartupTest, TheLoginRefusesEmptyAndWrongEntriesAndRemembersTheLastLogin) {
    // Set at the end of the login callback, so the test can't pass if that callback is never run
    // or stops early.
    bool checked = false;
    const int code = RunProgramWithLogin(
        [&](HWND login) {
            // An empty name asks for one and touches nothing.
            controls::test::AnswerWarning(modal, IDOK, "User name can't be empty!");
            FillLogin(login, Login{"", "", 1});
            // A wrong password: the check's warning (the name, never the password), then the
            // refusal.
            controls::test::AnswerWarning(modal, IDOK, "login getrec err:");
            controls::test::AnswerWarning(modal, IDOK, "Username or password wrong!");
            FillLogin(login, Login{"admin", "wrong-password", 1});
            // Neither refused attempt may be remembered, so the login file still holds no bytes.
            EXPECT_FALSE(std::filesystem::file_size(std::string(CLoginDlg::LoginFilePath())) > 0);
            // Chinese, then the right (empty) password.
            FillLogin(login, Login{"admin", "", 0});
            checked = true;
        },
        [&](CDornaUIDlg& dialog) {
            // Language index 0 was chosen in the login, and the main window must already use its
            // language id and caption text.
            EXPECT_EQ(GetLangTable().GetLangId(), 2052);
            CString caption;
            dialog.GetWindowText(caption);
            EXPECT_EQ(std::string(caption), GetLangTable().GetLangText(950));
        });
    EXPECT_TRUE(checked);
    EXPECT_EQ(code, 0);
    // Covers the text of everything shown during the run, including the warning raised by the
    // failed check.
    for (const auto& shown : modal.History()) {
        EXPECT_EQ(shown.text.find("wrong-password"), std::string::npos) << shown.text;
    }
    LoginRecord remembered;
    ASSERT_TRUE(ReadLoginFile(std::string(CLoginDlg::LoginFilePath()), &remembered));
    EXPECT_EQ(std::string(remembered.userName), "admin");
    EXPECT_EQ(remembered.languageIndex, 0);
    EXPECT_TRUE(remembered.password.IsEmpty());

    // The next start selects the remembered language and name, and lists the account.
    RestartApp();
    modal.OnDialog(313, [](HWND login) {
        CWnd* dialog = CWnd::FromHandle(login);
        EXPECT_EQ(static_cast<CComboBox*>(dialog->GetDlgItem(1078))->GetCurSel(), 0);
        CString name;
        dialog->GetDlgItemText(1071, name);
        EXPECT_EQ(std::string(name), "admin");
        auto* users = static_cast<CComboBox*>(dialog->GetDlgItem(1071));
        // Control 1071 is both the name field and the account list, so its text and its entries
        // are checked separately.
        EXPECT_EQ(users->GetCount(), 1);
        CString password;
        dialog->GetDlgItemText(1072, password);
        EXPECT_TRUE(password.IsEmpty());
        Click(login, 1074);
    });
    EXPECT_EQ(App().InitInstance() ? -1 : App().ExitInstance(), 0);
}

}  // namespace
}  // namespace program_test
