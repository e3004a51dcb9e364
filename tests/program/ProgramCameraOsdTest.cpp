// The camera's OSD tab in the running program: a new text saved to a simulated camera
// reached as the operator reaches it, and the Block button's cover popup opened and left.

#include <gtest/gtest.h>

#include <string>

#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "corvane/IpcConfig.h"
#include "devsim/CameraServer.h"
#include "ipcpages/CoverSetPage.h"
#include "ipcpages/OsdPage.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

// The single test goes through the OSD page object itself rather than bare window handles, because
// the cover popup and its preview can be reached only through that object.
class ProgramCameraOsdTest : public ProgramCameraFixture {};

}  // namespace

TEST_F(ProgramCameraOsdTest, OsdTabSavesTheTextAndBlockOpensTheCoverPopup) {
    const std::int32_t camera = AddCamera("gate camera");
    RunProgram([&](CDornaUIDlg& dialog) {
        CIpcRemoteCfgDlg* opened = OpenCameraPanel(dialog, camera);
        ASSERT_NE(opened, nullptr);
        CIpcRemoteCfgDlg& panel = *opened;

        ASSERT_NE(ClickTab(panel, 1, IpcPageKind::Osd), nullptr);
        // The cast to a reference throws if the panel holds another type of page under this kind,
        // so the test fails here instead of using a wrong object.
        auto& osd = dynamic_cast<CIPCOsdCfgDlg&>(panel.Page(IpcPageKind::Osd));
        EXPECT_EQ(Text(osd.m_hWnd, CIPCOsdCfgDlg::kTextEdit), "devsim camera");

        ASSERT_TRUE(SetText(osd.m_hWnd, CIPCOsdCfgDlg::kTextEdit, "north gate"));
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(osd.m_hWnd, CIPCOsdCfgDlg::kSaveButton));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        const auto block = camera_.ConfigBlock(corvane::IPC_CFG_GET_OSD);
        ASSERT_EQ(block.size(), 908u);
        // The string is read up to its first zero byte, so the terminator is checked too: writing
        // only the ten letters over "devsim camera" would read back as "north gateera".
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 36)), "north gate");

        ASSERT_TRUE(Click(osd.m_hWnd, CIPCOsdCfgDlg::kCoverButton));
        Pump();
        CIPCCoverSetDlg* cover = osd.CoverPopup();
        ASSERT_NE(cover, nullptr);
        EXPECT_TRUE(cover->IsWindowVisible());
        EXPECT_TRUE(cover->Preview().Running());
        ASSERT_TRUE(Click(cover->m_hWnd, CIPCCoverSetDlg::kExitButton));
        Pump();
        // The popup object is still used after Exit, so this relies on Exit hiding the window and
        // leaving the object alive. The preview has to stop as well, not merely go out of sight.
        EXPECT_FALSE(cover->IsWindowVisible());
        EXPECT_FALSE(cover->Preview().Running());
    });
}

}  // namespace program_test
