// The upgrade tools page of the running program: a recorder picked in its device picker gets
// a firmware file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/DeviceManager.h"
#include "mainwnd/services/MainWndServices.h"
#include "recorderpages/ToolsManageDlg.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

// Takes a firmware file through the running program's upgrade page and compares what the simulated
// recorder received with what was written to disk. The order matters: the recorder has to be
// logged in before it is picked, and picked before the upgrade page is opened. The file choice and
// the closing message box are queued ahead of the clicks that lead to them.
class ProgramUpgradeTest : public ProgramFixture {};

}  // namespace

TEST_F(ProgramUpgradeTest, TheToolsPageUpgradesTheRecorderPickedInItsTree) {
    const std::int32_t dvr = AddRecorder("hall");
    const auto path = std::filesystem::temp_directory_path() /
                      ("program-firmware-" + std::to_string(::getpid()) + ".tar");
    std::string firmware(150000, '\0');
    // 17 is odd, so the low byte runs through all 256 values before repeating (3, 20, 37, ...),
    // and lost or shifted blocks show up in the final comparison.
    for (std::size_t i = 0; i < firmware.size(); ++i) {
        firmware[i] = static_cast<char>(i * 17 + 3);
    }
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the page opens it.
    std::ofstream(path, std::ios::binary).write(firmware.data(), firmware.size());

    RunProgram([&](CDornaUIDlg& dialog) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TOOL_MANAGE_TOOLS, BN_CLICKED), 0);
        Pump();
        CToolsManageDlg& tools = dialog.ToolsPage();
        ASSERT_TRUE(tools.IsWindowVisible());
        ASSERT_TRUE(PumpUntil([&] { return GetDeviceManager().GetLoginId(dvr) > 0; }, 20000));

        // A click on the recorder in the page's picker chooses it.
        CSelectDeviceDlg& picker = tools.Picker();
        HTREEITEM item = picker.FindItem(dvr);
        ASSERT_NE(item, nullptr);
        CRect rect;
        picker.Tree().GetItemRect(item, &rect, TRUE);
        MouseMove(picker.Tree().m_hWnd, rect.CenterPoint());
        ClickAt(picker.Tree().m_hWnd, rect.CenterPoint());
        Pump();
        ASSERT_EQ(picker.ChosenDevice(), dvr);

        ASSERT_TRUE(Click(tools.m_hWnd, CToolsManageDlg::kUpgradeButtonId));
        Pump();
        CUpgradeDecoder& page = tools.UpgradePage();
        ASSERT_TRUE(page.IsWindowVisible());
        shell.AnswerFile(path.string());
        ASSERT_TRUE(Click(page.m_hWnd, CUpgradeDecoder::kBrowseId));
        Pump();
        controls::test::AnswerMessageBox(modal, IDOK, "Upload OK,Updating,Do Not Cut Power!");
        ASSERT_TRUE(Click(page.m_hWnd, CUpgradeDecoder::kUpgradeId));
        // The click returns while the upload is still going, so messages must be pumped until it
        // ends.
        ASSERT_TRUE(page.IsRunning());
        ASSERT_TRUE(PumpUntil([&] { return !page.IsRunning(); }, 30000));
        EXPECT_EQ(modal.Pending(), 0u);
    });
    auto uploads = Recorder(0).Upgrades().Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].complete);
    // Compares all 150000 bytes, since a complete flag alone wouldn't reveal altered content.
    EXPECT_EQ(std::string(uploads[0].bytes.begin(), uploads[0].bytes.end()), firmware);
    std::filesystem::remove(path);
}

}  // namespace program_test
