// The program on a demo folder: what demo-folder writes for a devsim run is the registry the
// program loads and logs in to, and Help finds the manuals beside the executable when the
// program folder (a demo folder) holds none.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DemoFolder.h"
#include "FakeAudioBackend.h"
#include "ProgramFixture.h"
#include "core/DeviceManager.h"
#include "devsim/RecorderServer.h"
#include "mainwnd/ProgramFolder.h"
#include "winui/testkit/ShellScript.h"
#include "winui/testkit/UiTest.h"

namespace program_test {
namespace {

using namespace winui::test;

// Runs the whole program against simulated recorders, using a program folder filled by
// MakeDemoFolder. A test calls StartDemo first, because the program needs both the folder and the
// listening recorders when it starts, and then runs the program with a function that acts while it
// is up. Results are carried out of that function in local variables and checked after the program
// has ended. The fixture owns the recorders and stops them once the base class has finished its
// teardown.
class DemoFolderProgramTest : public ProgramFixture {
protected:
    void TearDown() override {
        ProgramFixture::TearDown();  // the program logs out before the recorders go
        for (auto& recorder : recorders_) {
            recorder->Stop();
        }
    }

    // Starts `count` recorders named and numbered as devsim's on consecutive free ports and
    // makes the program folder a demo folder for them.
    void StartDemo(int count, int channels) {
        std::uint16_t first = 0;
        // The demo folder is given one starting port and a count, so the ports must be
        // consecutive. If the first recorder gets 50000, the next two need 50001 and 50002; when
        // one of these is taken, all are stopped and a new start is tried, up to 20 times.
        for (int attempt = 0; attempt < 20 && recorders_.empty(); ++attempt) {
            for (int i = 0; i < count; ++i) {
                devsim::RecorderOptions options;
                options.name = "devsim recorder " + std::to_string(i + 1);
                options.channels = channels;
                auto recorder = std::make_unique<devsim::RecorderServer>(options);
                // Port 0 lets the system pick a free port, which is read back below as the base
                // for the others.
                const int port = i == 0 ? 0 : first + i;
                // Tested before the cast: with a first port of 65535 the next would be 65536,
                // which wraps to 0 and would bind an arbitrary port.
                if (port > 65535 ||
                    !recorder->Start("127.0.0.1", static_cast<std::uint16_t>(port))) {
                    break;
                }
                first = i == 0 ? recorder->Port() : first;
                recorders_.push_back(std::move(recorder));
            }
            if (static_cast<int>(recorders_.size()) != count) {
                for (auto& recorder : recorders_) {
                    recorder->Stop();
                }
                // An empty vector is also what lets the outer loop try again.
                recorders_.clear();
            }
        }
        ASSERT_EQ(static_cast<int>(recorders_.size()), count) << "no free ports in a row";

        DemoFolderOptions demo;
        demo.folder = ProgramFolder();
        demo.port = first;
        demo.recorders = count;
        demo.channels = channels;
        DemoFolderReport report;
        ASSERT_TRUE(MakeDemoFolder(demo, &report)) << report.error;
    }

public:
    // Run and Folder are public because ExpectHelpOpens, a free function, works through them.
    int Run(const std::function<void(CDornaUIDlg& dialog)>& steps, Login login) {
        return RunProgram(steps, login);
    }
    std::string Folder() const { return ProgramFolder(); }

protected:
    std::vector<std::unique_ptr<devsim::RecorderServer>> recorders_;
    audio::FakeAudioBackend audio_;
};

TEST_F(DemoFolderProgramTest, TheProgramLogsInToEveryRecorderTheDemoFolderLists) {
    StartDemo(3, 2);
    std::vector<std::string> listed;
    bool allLoggedIn = false;
    const int code = RunProgram([&](CDornaUIDlg&) {
        CDeviceManager& manager = GetDeviceManager();
        std::vector<DeviceTreeEntry> tree;
        ASSERT_TRUE(manager.EnumDeviceTree(tree));
        for (const DeviceTreeEntry& entry : tree) {
            listed.push_back(entry.name);
        }
        // Pumps messages until both sides agree: the manager holds a login id for each device
        // node, and each recorder has counted a login. On a timeout the flag stays false and the
        // check after the run fails.
        allLoggedIn = PumpUntil(
            [&] {
                for (const DeviceTreeEntry& entry : tree) {
                    // Group nodes such as "Demo" are passed over, as only devices have a login to
                    // wait for.
                    if (entry.nodeType == TREE_NODE_DEVICE && manager.GetLoginId(entry.id) < 0) {
                        return false;
                    }
                }
                for (auto& recorder : recorders_) {
                    if (recorder->LoginCount() == 0) {
                        return false;
                    }
                }
                return true;
            },
            60000);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(listed, (std::vector<std::string>{"Demo", "devsim recorder 1", "devsim recorder 2",
                                                "devsim recorder 3"}));
    EXPECT_TRUE(allLoggedIn);
    for (std::size_t i = 0; i < recorders_.size(); ++i) {
        EXPECT_GT(recorders_[i]->LoginCount(), 0) << "recorder " << i + 1;
    }
}

// Help in a login of this language opens this manual, found beside the executable.
void ExpectHelpOpens(DemoFolderProgramTest& test, int languageIndex, const std::string& manual) {
    std::vector<winui::ShellRun> calls;
    Login login;
    login.languageIndex = languageIndex;
    const int code = test.Run(
        [&](CDornaUIDlg& dialog) {
            ShellScript shell;
            // The scripted shell answers in place of a real viewer. Windows shell launches report
            // success with a value above 32, so 42 counts as opened.
            shell.AnswerShell(42);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(57670, 0), 0);
            // SendMessage has already run the command to its end, so the call is recorded by now.
            // It is copied out because the script ends with this function.
            calls = shell.ShellCalls();
            EXPECT_TRUE(shell.Problems().empty());
        },
        login);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(calls.size(), 1u);
    // No separator is added here, so GetExecutableFolder has to end with one; the program folder
    // below gets its own slash.
    const std::string expected = GetExecutableFolder() + manual;
    EXPECT_EQ(calls[0].verb, "open");
    EXPECT_EQ(calls[0].file, expected);
    // The built manual, a PDF; the demo folder holds none.
    std::ifstream pdf(expected, std::ios::binary);
    // Four bytes are read into five, which leaves a terminating zero for the string comparison. A
    // missing file leaves the text empty and fails it.
    char magic[5] = {};
    pdf.read(magic, 4);
    EXPECT_STREQ(magic, "%PDF") << expected;
    EXPECT_FALSE(std::ifstream(test.Folder() + "/" + manual).good());
}

// Language index 1 selects the English manual, and index 0 in the next test the Chinese one.
TEST_F(DemoFolderProgramTest, HelpInAnEnglishLoginOpensTheEnglishManualBesideTheExecutable) {
    StartDemo(1, 1);
    ExpectHelpOpens(*this, 1, "Tamok_USER_MANUAL_EN.pdf");
}

TEST_F(DemoFolderProgramTest, HelpInAChineseLoginOpensTheChineseManualBesideTheExecutable) {
    StartDemo(1, 1);
    ExpectHelpOpens(*this, 0, "Tamok_USER_MANUAL_CN.pdf");
}

}  // namespace
}  // namespace program_test
