// The UserAuth tab of the running program: the administrator's password saved against a
// simulated camera, reached as the operator reaches it.

#include <gtest/gtest.h>

#include <cstring>

#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/DeviceManager.h"
#include "corvane/Corvane.h"
#include "corvane/IpcConfig.h"
#include "devsim/CameraServer.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

// Unlike the other camera tests, this one reaches its page with the keyboard, so it does the tab
// handling itself instead of calling ClickTab.
class ProgramCameraUserAuthTest : public ProgramCameraFixture {};

}  // namespace

TEST_F(ProgramCameraUserAuthTest, TheUserAuthTabSavesTheAdministratorsPassword) {
    const std::int32_t camera = AddCamera("door camera");
    RunProgram([&](CDornaUIDlg& dialog) {
        CIpcRemoteCfgDlg* opened = OpenCameraPanel(dialog, camera);
        ASSERT_NE(opened, nullptr);
        CIpcRemoteCfgDlg& panel = *opened;

        // The operator clicks the first tab, then walks right to UserAuth with the arrow key.
        CRect tab;
        // Only the first tab needs a position on screen; clicking it also gives the arrow keys a
        // known starting point, index 0.
        ASSERT_TRUE(panel.Tabs().GetItemRect(0, &tab));
        ClickAt(panel.Tabs().m_hWnd, tab.CenterPoint());
        Pump();
        // Twelve presses move the selection from index 0 to index 12. Pumping after each one lets
        // the page change finish before the next key arrives.
        for (int i = 0; i < 12; ++i) {
            PressKey(panel.Tabs().m_hWnd, VK_RIGHT);
            Pump();
        }
        // A press that was lost or skipped a tab would leave another index, and the checks below
        // would then look at a page that is not in front.
        ASSERT_EQ(panel.Tabs().GetCurSel(), 12);
        HWND page = panel.Page(IpcPageKind::UserAuth).PageWindow().m_hWnd;
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(::IsWindowVisible(page));
        EXPECT_EQ(Text(page, 2387), "admin");
        EXPECT_EQ(Text(page, 1803), "") << "the camera withholds passwords";
        ASSERT_TRUE(SetText(page, 1803, "n3w-pass"));
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(page, 2397));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));

        const auto writes = camera_.ConfigWrites();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back().id, corvane::IPC_CFG_SET_USER_AUTH);
        // Slot 0 belongs to the administrator, whose name the page showed on entry.
        const auto slot = camera_.UserAuthSlot(0);
        // The password starts at byte 44 of the slot, and the comparison runs to the terminating
        // zero, so leftover characters would fail it.
        EXPECT_STREQ(reinterpret_cast<const char*>(slot.data() + 44), "n3w-pass");
        EXPECT_EQ(slot[76], 7) << "the administrator keeps every right";
    });
}

}  // namespace program_test
