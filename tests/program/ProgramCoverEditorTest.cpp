// The privacy-mask editor of the running program: reached through the Video Blind page of
// Remote Config, it writes the chosen channel's mask straight to a simulated recorder.

#include <gtest/gtest.h>

#include <vector>

#include "ProgramFixture.h"
#include "corvane/DvrConfig.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

class ProgramCoverEditorTest : public ProgramFixture {};

}  // namespace

TEST_F(ProgramCoverEditorTest, ClearAllEmptiesTheChosenChannelsMaskOnTheRecorder) {
    const std::int32_t dvr = AddRecorder("gate");
    constexpr std::size_t kItem = 68;
    RunProgram([&](CDornaUIDlg& dialog) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TOOL_REMOTE_CONFIG, BN_CLICKED), 0);
        Pump();
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        ASSERT_TRUE(OpenConfigSession(dialog, dvr));

        ASSERT_TRUE(Click(frame.MenuPage().m_hWnd, 1151));
        Pump();
        HWND page = frame.PageWindow(RecorderPageKind::CoverSetup).m_hWnd;
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(::IsWindowVisible(page));
        ASSERT_TRUE(Click(page, 1254));
        ASSERT_TRUE(Click(page, 1419));
        CCoverDlg& editor = frame.CoverPage();
        ASSERT_TRUE(
            PumpUntil([&] { return editor.m_hWnd != nullptr && editor.IsWindowVisible(); }));
        EXPECT_FALSE(::IsWindowVisible(page));
        EXPECT_EQ(editor.PreviewChannel(), 1);

        ASSERT_TRUE(Click(editor.m_hWnd, 1652));
        Pump();
        const std::vector<std::uint8_t> stored =
            Recorder(0).Model().Block(corvane::DVR_CFG_PRIVACY_MASK);
        ASSERT_GE(stored.size(), 2 * kItem);
        EXPECT_EQ(std::vector<std::uint8_t>(stored.begin() + kItem, stored.begin() + 2 * kItem),
                  std::vector<std::uint8_t>(kItem, 0));
        EXPECT_EQ(stored[0], 68) << "other channels keep their masks";

        ASSERT_TRUE(Click(editor.m_hWnd, 1650));
        Pump();
        EXPECT_FALSE(editor.IsWindowVisible());
        EXPECT_TRUE(::IsWindowVisible(page));
    });
}

}  // namespace program_test
