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

// Both tests need an open configuration session before they call EditChannel, because the helper
// goes straight to the menu page and does not choose a device.
class ProgramCoverEditorTest : public ProgramFixture {
protected:
    // The Video Blind page of the frame, its strip button of `channel`, then Edit.
    static CCoverDlg& EditChannel(CDornaUIDlg& dialog, int channel) {
        // The helper returns a reference, so it can use only EXPECT checks: an ASSERT returns
        // without a value and would not compile here. After a failed step it still goes on and
        // returns the editor.
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        EXPECT_TRUE(Click(frame.MenuPage().m_hWnd, 1151));
        Pump();
        HWND page = frame.PageWindow(RecorderPageKind::CoverSetup).m_hWnd;
        // Channels count from zero and the strip's button ids are consecutive, so channel 0 is
        // button 1253 and channel 1 is button 1254.
        EXPECT_TRUE(Click(page, 1253 + channel));
        EXPECT_TRUE(Click(page, 1419));
        CCoverDlg& editor = frame.CoverPage();
        EXPECT_TRUE(
            PumpUntil([&] { return editor.m_hWnd != nullptr && editor.IsWindowVisible(); }));
        return editor;
    }
};

}  // namespace

TEST_F(ProgramCoverEditorTest, ClearAllEmptiesTheChosenChannelsMaskOnTheRecorder) {
    const std::int32_t dvr = AddRecorder("gate");
    // Bytes each channel takes in the mask block; channel n starts at n * 68.
    constexpr std::size_t kItem = 68;
    RunProgram([&](CDornaUIDlg& dialog) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TOOL_REMOTE_CONFIG, BN_CLICKED), 0);
        Pump();
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        ASSERT_TRUE(OpenConfigSession(dialog, dvr));

        CCoverDlg& editor = EditChannel(dialog, 1);
        HWND page = frame.PageWindow(RecorderPageKind::CoverSetup).m_hWnd;
        // The editor takes the place of the Video Blind page while it is open; Back must reverse
        // this, which the end of the test checks.
        EXPECT_FALSE(::IsWindowVisible(page));
        EXPECT_EQ(editor.PreviewChannel(), 1);

        ASSERT_TRUE(Click(editor.m_hWnd, 1652));
        Pump();
        const std::vector<std::uint8_t> stored =
            Recorder(0).Model().Block(corvane::DVR_CFG_PRIVACY_MASK);
        // Guards the iterators below, which reach up to byte 2 * 68 = 136.
        ASSERT_GE(stored.size(), 2 * kItem);
        // Channel index 1 occupies bytes 68 to 135, and all of them must be zero after Clear All.
        EXPECT_EQ(std::vector<std::uint8_t>(stored.begin() + kItem, stored.begin() + 2 * kItem),
                  std::vector<std::uint8_t>(kItem, 0));
        EXPECT_EQ(stored[0], 68) << "other channels keep their masks";

        ASSERT_TRUE(Click(editor.m_hWnd, 1650));
        Pump();
        EXPECT_FALSE(editor.IsWindowVisible());
        EXPECT_TRUE(::IsWindowVisible(page));
    });
}

TEST_F(ProgramCoverEditorTest, ThePreviewTakesNoWindowAndLeavesTheOperatorsStreamAlone) {
    const std::int32_t dvr = AddRecorder("yard");
    RunProgram([&](CDornaUIDlg& dialog) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TOOL_LIVE, BN_CLICKED), 0);
        // Puts the first channel into window 0, which makes the one live connection that the later
        // counts start from.
        ASSERT_TRUE(DoubleClickChannels(dialog, 1));
        devsim::RecorderServer& recorder = Recorder(0);
        ASSERT_TRUE(
            PumpUntil([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Live) == 1; }));
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TOOL_REMOTE_CONFIG, BN_CLICKED), 0);
        Pump();
        ASSERT_TRUE(OpenConfigSession(dialog, dvr));

        // Channel 2 is shown nowhere: the editor's own stream, closed again by Back.
        CCoverDlg& editor = EditChannel(dialog, 1);
        ASSERT_TRUE(editor.Previewing());
        // Two connections now: the operator's stream in window 0 and the editor's own for the
        // channel that no window shows.
        EXPECT_TRUE(
            PumpUntil([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Live) == 2; }));
        // The headers of a plain BMP take 14 + 40 = 54 bytes, so a larger size means that picture
        // data has arrived. The longer limit leaves time for the stream to start and decode.
        EXPECT_TRUE(PumpUntil([&] { return editor.AreaEditor().PictureBmp().size() > 54; }, 20000))
            << "pictures of a stream no window shows";
        ASSERT_TRUE(Click(editor.m_hWnd, 1650));
        EXPECT_TRUE(
            PumpUntil([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Live) == 1; }));

        // Channel 1 plays in window 0: previewed from that stream, which Back leaves open.
        CCoverDlg& shown = EditChannel(dialog, 0);
        ASSERT_TRUE(shown.Previewing());
        // The count stays at one because the preview shares the stream of window 0. Closing the
        // editor must then not close a stream it did not open.
        EXPECT_EQ(recorder.ConnectionCount(devsim::ConnectionKind::Live), 1);
        ASSERT_TRUE(Click(shown.m_hWnd, 1650));
        Pump();
        EXPECT_EQ(recorder.ConnectionCount(devsim::ConnectionKind::Live), 1);
        EXPECT_NE(dialog.TreeSheet()->ListPage().IsWindowBound(0), 0) << "window 0 keeps its video";
    });
}

}  // namespace program_test
