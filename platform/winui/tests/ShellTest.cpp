// ShellExecute: how calls are understood, the test script's answers, and the desktop side
// (xdg-open, programs, the file manager over a private D-Bus session bus with a stand-in
// FileManager1 service).

#include "winui/Shell.h"
#include "winui/testkit/ShellScript.h"
#include "winui/testkit/UiTest.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using winui::ShellAction;
using winui::test::UiTest;

// A private session bus for this test program, started before anything uses D-Bus.
class PrivateBus : public ::testing::Environment {
public:
    // Runs before the first test. If the daemon is absent or does not start, address stays empty,
    // and the file-manager test skips itself on that.
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/dbus-daemon")) {
            return;
        }
        daemon_ = std::make_unique<QProcess>();
        // --nofork keeps the daemon as a direct child, so that terminate() in TearDown reaches it;
        // --print-address=1 writes the bus address to standard output, where readLine() below
        // picks it up.
        daemon_->start("/usr/bin/dbus-daemon",
                       {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!daemon_->waitForStarted(5000) || !daemon_->waitForReadyRead(5000)) {
            daemon_.reset();
            return;
        }
        address = daemon_->readLine().trimmed().toStdString();
        // Qt takes the address of its session bus from this variable when it first connects, so it
        // has to be set before any test runs.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    }
    void TearDown() override {
        if (daemon_) {
            daemon_->terminate();
            daemon_->waitForFinished(5000);
        }
    }
    // Static, so that a test can read it without holding the environment object.
    static inline std::string address;

private:
    std::unique_ptr<QProcess> daemon_;
};

// GoogleTest takes ownership of the environment and deletes it. Initialising this constant
// registers it before the tests are run.
const auto* const kBus = ::testing::AddGlobalTestEnvironment(new PrivateBus);

// Stands in for the desktop's file manager on the private bus.
class FakeFileManager : public QDBusVirtualObject {
public:
    std::vector<QStringList> shown;
    bool fail = false;

    // A virtual object receives the messages for its path here. Returning false marks a message as
    // not handled and leaves the error reply to Qt.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("ShowItems")) {
            return false;
        }
        // Recorded before the reply is chosen, so a call that is answered with an error is listed
        // too. The first argument of ShowItems is the list of URIs.
        shown.push_back(message.arguments().value(0).toStringList());
        connection.send(fail ? message.createErrorReply(QStringLiteral("org.example.Failed"),
                                                        QStringLiteral("no"))
                             : message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return QString(); }
};

// One request to start a process, as the fixture's starter received it.
struct Started {
    std::string program;
    std::vector<std::string> arguments;
    std::string folder;
};

// Gives each test a temporary folder with one document and one executable script, and swaps the
// process starter for one that only records. Tests that want the real starter must remove this one
// themselves.
class ShellTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString();
        document = root + "/Tamok_USER_MANUAL_EN.pdf";
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before it is used.
        std::ofstream(document) << "%PDF";
        program = root + "/setup.sh";
        std::ofstream(program) << "#!/bin/sh\n";
        ::chmod(program.c_str(), 0755);
        // The lambda captures this fixture, so it must not stay installed after the test; the
        // starter it replaces is kept for TearDown.
        previousStarter = winui::SetProcessStarter([this](const std::string& name,
                                                          const std::vector<std::string>& arguments,
                                                          const std::string& folder) {
            started.push_back({name, arguments, folder});
            // True reports a successful start, which lets ShellExecute return a success value
            // though nothing ran.
            return true;
        });
    }
    void TearDown() override {
        winui::SetProcessStarter(std::move(previousStarter));
        UiTest::TearDown();
    }

    QTemporaryDir dir;
    std::string root;
    std::string document;
    std::string program;
    std::vector<Started> started;
    winui::ProcessStarter previousStarter;
};

// ShellExecute returns a number dressed as a handle: above 32 means success, anything else is an
// error code such as SE_ERR_FNF.
INT_PTR Result(HINSTANCE instance) {
    return reinterpret_cast<INT_PTR>(instance);
}

// The desktop side itself, with the fixture's script out of the way while it lives.
class DesktopShell {
public:
    DesktopShell() : script_(winui::SetShellAnswerer(nullptr)) {}
    ~DesktopShell() { winui::SetShellAnswerer(std::move(script_)); }
    // Not copyable, because each object puts the saved answerer back when it dies, and a second
    // one would put it back twice.
    DesktopShell(const DesktopShell&) = delete;
    DesktopShell& operator=(const DesktopShell&) = delete;

private:
    winui::ShellAnswerer script_;
};

}  // namespace

TEST_F(ShellTest, CallsAreUnderstoodAsTheWindowsShellWouldRunThem) {
    // A document marked executable (as every file of a FAT or ISO medium is) still opens.
    const std::string markedDocument = root + "/Tamoksetup.deb";
    // Has mode 0755 just like setup.sh, yet the table expects OpenPath here and Run there, so the
    // executable bit alone must not decide.
    std::ofstream(markedDocument) << "!<arch>\n";
    ::chmod(markedDocument.c_str(), 0755);
    struct Case {
        const char* verb;
        std::string file;
        std::string parameters;
        const char* directory;
        ShellAction action;
        std::string target;
        int error;
    };
    // The rows cover a null verb, explorer.exe in any letter case, /select with a space or quotes,
    // /e, with a folder, a web address, and a relative name joined to the directory argument. The
    // failing rows tell a missing file (SE_ERR_FNF) from a missing folder (SE_ERR_PNF), an
    // unsupported verb, and a /select without an item.
    const Case cases[] = {
        {"open", document, "", "", ShellAction::OpenPath, document, 0},
        {nullptr, root, "", "", ShellAction::OpenPath, root, 0},
        {"open", "Explorer.exe", "/select, " + document, "", ShellAction::ShowItem, document, 0},
        {"open", "explorer.exe", "/select,\"" + document + "\"", "", ShellAction::ShowItem,
         document, 0},
        {"open", "explorer.exe", root, "", ShellAction::OpenPath, root, 0},
        {"open", "EXPLORER.EXE", "/e," + root, "", ShellAction::OpenPath, root, 0},
        {"open", "https://example.com/manual", "", "", ShellAction::OpenPath,
         "https://example.com/manual", 0},
        {"open", "Tamok_USER_MANUAL_EN.pdf", "", root.c_str(), ShellAction::OpenPath, document, 0},
        {"open", program, "--quiet \"a b\"", "", ShellAction::Run, program, 0},
        {"open", markedDocument, "", "", ShellAction::OpenPath, markedDocument, 0},
        {"open", root + "/missing.pdf", "", "", ShellAction::OpenPath, "", SE_ERR_FNF},
        {"open", root + "/no/such/dir/x.pdf", "", "", ShellAction::OpenPath, "", SE_ERR_PNF},
        {"print", document, "", "", ShellAction::OpenPath, "", SE_ERR_NOASSOC},
        {"open", "explorer.exe", "/select,", "", ShellAction::ShowItem, "", SE_ERR_FNF},
    };
    for (const Case& c : cases) {
        // Only interprets the call and returns the plan, so nothing is opened or started by this
        // loop.
        winui::ShellRun run = winui::UnderstandShellCall(nullptr, c.verb, c.file.c_str(),
                                                         c.parameters.c_str(), c.directory, 1);
        SCOPED_TRACE(c.file + " " + c.parameters);
        EXPECT_EQ(run.error, c.error);
        // For a failing call only the error code counts; action and target are not compared.
        if (c.error == 0) {
            EXPECT_EQ(static_cast<int>(run.action), static_cast<int>(c.action));
            EXPECT_EQ(run.target, c.target);
        }
    }
    winui::ShellRun run =
        winui::UnderstandShellCall(nullptr, "open", program.c_str(), "--quiet \"a b\"", "", 1);
    // Quotes group words and are then dropped: --quiet "a b" gives two arguments, not three.
    EXPECT_EQ(run.arguments, (std::vector<std::string>{"--quiet", "a b"}));
}

TEST_F(ShellTest, TheScriptAnswersInsteadOfTheDesktop) {
    // The answers are used up in order: 42 goes to the first call and SE_ERR_NOASSOC to the
    // second.
    shell.AnswerShell(42).AnswerShell(SE_ERR_NOASSOC);
    EXPECT_EQ(Result(ShellExecute(nullptr, "open", document.c_str(), nullptr, "", SW_SHOWNORMAL)),
              42);
    std::string select = "/select, " + document;
    EXPECT_EQ(
        Result(ShellExecute(nullptr, "open", "Explorer.exe", select.c_str(), "", SW_SHOWNORMAL)),
        SE_ERR_NOASSOC);
    std::vector<winui::ShellRun> calls = shell.ShellCalls();
    // A fatal check, since the lines below index both entries.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].target, document);
    EXPECT_EQ(calls[1].action, ShellAction::ShowItem);
    EXPECT_TRUE(started.empty()) << "nothing ran";
    // A missing file fails before anyone is asked.
    EXPECT_EQ(Result(ShellExecute(nullptr, "open", (root + "/gone.pdf").c_str(), nullptr, "",
                                  SW_SHOWNORMAL)),
              SE_ERR_FNF);
    // Still two, so the call for the missing file never reached the script.
    EXPECT_EQ(shell.ShellCalls().size(), 2u);
    EXPECT_TRUE(shell.Problems().empty());
}

TEST_F(ShellTest, DocumentsOpenWithTheDesktopAndProgramsStartDirectly) {
    // Takes the script away so that the calls reach the desktop code; the fixture's starter is
    // still in place and records what would be run.
    DesktopShell desktop;
    EXPECT_GT(Result(ShellExecute(nullptr, "open", document.c_str(), nullptr, "", 1)), 32);
    EXPECT_GT(Result(ShellExecute(nullptr, "open", program.c_str(), "--install; rm -rf /",
                                  root.c_str(), 1)),
              32);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].program, "xdg-open");
    EXPECT_EQ(started[0].arguments, std::vector<std::string>{document});
    EXPECT_EQ(started[1].program, program);
    // The parameters are arguments of the program, never a command line for a shell.
    EXPECT_EQ(started[1].arguments, (std::vector<std::string>{"--install;", "rm", "-rf", "/"}));
    // The directory argument of ShellExecute arrives as the folder the program starts in.
    EXPECT_EQ(started[1].folder, root);
}

// Without a stand-in starter: the desktop's opener (a script named xdg-open first on the
// path) decides the result, and a viewer it runs itself is left running.
TEST_F(ShellTest, TheOpenersVerdictIsTheResult) {
    DesktopShell desktop;
    // With a null starter real processes run. The fixture's recording starter is kept here and put
    // back at the end.
    winui::ProcessStarter starter = winui::SetProcessStarter(nullptr);
    const std::string bin = root + "/bin";
    std::filesystem::create_directory(bin);
    const std::string previousPath = qEnvironmentVariable("PATH").toStdString();
    // The test's folder goes in front so that its xdg-open is found first; the old path stays
    // behind it because the scripts need commands such as sleep.
    qputenv("PATH", (bin + ":" + previousPath).c_str());
    // body is the script after its first line, and 42 in result stands for any success.
    struct Case {
        const char* body;
        INT_PTR result;
    };
    // Exit codes 3 and 4 both become SE_ERR_NOASSOC and 2 becomes SE_ERR_FNF. The sleeping script
    // has to stay last: a following case would rewrite the file while the shell may still be
    // reading it.
    const Case cases[] = {
        {"exit 0", 42},
        {"echo 'xdg-open: no method available' >&2; exit 3", SE_ERR_NOASSOC},
        {"exit 4", SE_ERR_NOASSOC},
        {"exit 2", SE_ERR_FNF},
        {"sleep 4; exit 0", 42},  // the viewer in the foreground
    };
    for (const Case& c : cases) {
        const std::string opener = bin + "/xdg-open";
        // Each case overwrites the same script. The stream is closed again at the end of the
        // statement, which matters because Linux refuses to execute a file that is open for
        // writing.
        std::ofstream(opener) << "#!/bin/sh\n" << c.body << "\n";
        ::chmod(opener.c_str(), 0755);
        const INT_PTR result =
            Result(ShellExecute(nullptr, "open", document.c_str(), nullptr, "", 1));
        // Folds all values above 32 into 42, so that successes compare equal while error codes are
        // compared exactly.
        EXPECT_EQ(result > 32 ? 42 : result, c.result) << c.body;
    }
    // The path belongs to the whole process, so later tests would find the fake opener if it were
    // not put back. The checks above are not fatal, so a failed case still gets here.
    qputenv("PATH", previousPath.c_str());
    winui::SetProcessStarter(std::move(starter));
}

TEST_F(ShellTest, ShowItemGoesToTheFileManagerOrOpensTheFolder) {
    if (PrivateBus::address.empty()) {
        GTEST_SKIP() << "no dbus-daemon";
    }
    DesktopShell desktop;
    std::string select = "/select, " + document;
    // No file manager on the bus: the folder opens.
    EXPECT_GT(Result(ShellExecute(nullptr, "open", "Explorer.exe", select.c_str(), "", 1)), 32);
    // Lets pending events run, as the answer from the bus may arrive only after ShellExecute has
    // returned.
    winui::test::Pump();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, "xdg-open");
    // The folder that holds the document is opened, not the document itself.
    EXPECT_EQ(started[0].arguments, std::vector<std::string>{root});

    // A file manager: it is asked to show the item, with its file URI.
    QDBusConnection fake = QDBusConnection::connectToBus(
        QString::fromStdString(PrivateBus::address), QStringLiteral("fake-file-manager"));
    ASSERT_TRUE(fake.isConnected());
    FakeFileManager manager;
    // The object is registered before the service name, so that no call can arrive under the name
    // while there is nothing to handle it.
    ASSERT_TRUE(
        fake.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
    ASSERT_TRUE(fake.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    // Drops the folder opened above, so that the later emptiness check speaks only of this call.
    started.clear();
    EXPECT_GT(Result(ShellExecute(nullptr, "open", "Explorer.exe", select.c_str(), "", 1)), 32);
    // The fake answers from this thread's event loop, so the test must pump for the request to be
    // delivered at all.
    ASSERT_TRUE(winui::test::PumpUntil([&] { return !manager.shown.empty(); }));
    EXPECT_EQ(manager.shown[0],
              QStringList{QUrl::fromLocalFile(QString::fromStdString(document)).toString()});
    // Waits a little longer, so that a folder opened late by mistake would still be caught by the
    // next check.
    winui::test::PumpFor(50);
    EXPECT_TRUE(started.empty());

    // It fails: the folder opens after all.
    manager.fail = true;
    EXPECT_GT(Result(ShellExecute(nullptr, "open", "Explorer.exe", select.c_str(), "", 1)), 32);
    // The error reply comes back through the event loop, so the fallback happens some time after
    // ShellExecute has already reported success.
    ASSERT_TRUE(winui::test::PumpUntil([&] { return !started.empty(); }));
    EXPECT_EQ(started[0].arguments, std::vector<std::string>{root});

    // The name goes first, then the object, then the connection. The object must be unregistered
    // while manager still lives, since it is a local of this test.
    fake.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    fake.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
}
