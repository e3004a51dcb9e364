// The configuration file page in the frame: paths as typed or browsed, export to a file and
// import back into a simulated recorder.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "PageFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "corvane/DvrConfig.h"
#include "remotecfg/ImExFileDlg.h"
#include "remotecfg/RemoteConfigPages.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/ShellScript.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Types or browses a path into the configuration file page, clicks its transfer button and checks
// the file on disk, the recorder's block or the message box. Export uses path box 1666, browse
// button 1668 and start button 1669, and import uses 1667, 1670 and 1671. Expected boxes and file
// dialog answers are queued before the click that needs them. Settle comes after a transfer click
// and before its results are checked.
class ImExFilePage : public PageFixture {
protected:
    void InstallTestPages() override { InstallRemoteConfigPages(*frame_); }
    void SetUp() override {
        PageFixture::SetUp();
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("imex-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed delete instead of throwing, so the base
        // TearDown still runs.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        PageFixture::TearDown();
    }
    CImExFileDlg& Files() { return PageOf<CImExFileDlg>(RecorderPageKind::ImportExport); }
    void ClickPage(int id) {
        // A failed ASSERT leaves this helper but not the calling test, which carries on after the
        // failure is recorded.
        ASSERT_TRUE(Click(Files().m_hWnd, id)) << id;
        Pump();
    }
    std::filesystem::path folder_;
    ShellScript shell_;
};

TEST_F(ImExFilePage, ATypedExportPathIsExportedToAndImportsBackIntoTheRecorder) {
    OpenSession();
    Command(1665);
    ASSERT_TRUE(Visible(RecorderPageKind::ImportExport));
    const std::string file = (folder_ / "dvr.dat").string();
    const std::vector<std::uint8_t> before = Stored(corvane::DVR_CFG_SNAPSHOT);

    ASSERT_TRUE(SetText(Files().m_hWnd, 1666, file));
    ExpectBox(275);
    ClickPage(1669);
    Settle();
    EXPECT_EQ(Files().ExportPath(), file);
    ASSERT_TRUE(std::filesystem::exists(file));

    std::vector<std::uint8_t> changed = before;
    // The XOR changes the byte whatever its value was. Otherwise an import that wrote nothing
    // would pass the final comparison.
    changed[0] ^= 0x5A;
    Model().SetBlock(corvane::DVR_CFG_SNAPSHOT, changed);
    ASSERT_TRUE(SetText(Files().m_hWnd, 1667, file));
    ExpectBox(277);
    ClickPage(1671);
    Settle();
    EXPECT_EQ(Stored(corvane::DVR_CFG_SNAPSHOT), before) << "the file's block is back";
}

TEST_F(ImExFilePage, AnExportThatCannotBeWrittenNamesItsFile) {
    OpenSession();
    Command(1665);
    // A file holds the name of the folder the export should go into.
    const std::string blocker = (folder_ / "not-a-folder").string();
    std::ofstream(blocker) << "x";
    // The path leads through a regular file, so opening it fails whatever rights the test runs
    // with.
    const std::string file = blocker + "/dvr.dat";
    ASSERT_TRUE(SetText(Files().m_hWnd, 1666, file));
    // The expected text includes the whole path on its second line, so a box that names another
    // file does not match.
    controls::test::AnswerWarning(modal, IDOK, "Export Fail!\n" + file);
    ClickPage(1669);
    Settle();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ImExFilePage, BrowsedPathsFillTheBoxesCancelKeepsThemAndEmptyPathsDoNothing) {
    OpenSession();
    Command(1665);
    const std::string chosen = (folder_ / "chosen.dat").string();
    shell_.AnswerFile(chosen);
    ClickPage(1668);
    EXPECT_EQ(Text(Files().m_hWnd, 1666), chosen);
    EXPECT_EQ(Files().ExportPath(), chosen);
    shell_.CancelFile();
    // The second browse starts with a path already chosen, which is what lets the test tell
    // keeping it from clearing it.
    ClickPage(1668);
    EXPECT_EQ(Text(Files().m_hWnd, 1666), chosen) << "a cancelled browse keeps the path";
    EXPECT_EQ(Files().ExportPath(), chosen);
    ASSERT_FALSE(shell_.FileDialogs().empty());
    EXPECT_EQ(shell_.FileDialogs().back().title, "请选择路径");

    // Here the box was empty before the browse, and cancelling must leave it empty.
    shell_.CancelFile();
    ClickPage(1670);
    EXPECT_EQ(Text(Files().m_hWnd, 1667), "");

    // Empty boxes post empty paths, which the frame ignores: no box, no transfer.
    const std::size_t writes = Writes().size();
    ClickPage(1671);
    Settle();
    EXPECT_EQ(Files().ImportPath(), "");
    EXPECT_EQ(Writes().size(), writes);
    EXPECT_TRUE(shell_.Problems().empty());
}

}  // namespace
}  // namespace pages_test
