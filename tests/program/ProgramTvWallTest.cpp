// The video-wall function in the running program against a simulated decoder and recorder:
// add a decoder, place an output on the wall, stop it from the window's menu.

#include "ProgramFixture.h"
#include "WallDecoderForm.h"
#include "devsim/DecoderServer.h"
#include "mainwnd/services/MainWndServices.h"
#include "tvwall/DecoderSetting.h"
#include "tvwall/TVWallCtrl.h"
#include "tvwall/TvWallConfig.h"
#include "winui/testkit/Input.h"

namespace {

using namespace program_test;
using namespace winui::test;

class ProgramTvWallTest : public ProgramFixture {};

TEST_F(ProgramTvWallTest, AnAddedDecodersOutputIsPlacedOnTheWallAndStopped) {
    AddRecorder("gate");
    devsim::DecoderServer decoder;
    ASSERT_TRUE(decoder.Start());
    // The decoder already shows the recorder's third channel on its first output.
    decoder.ShowSource(0, "127.0.0.1", Recorder(0).Port(), 3);
    RunProgram([&](CDornaUIDlg& dialog) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TOOL_VIDEO_WALL, BN_CLICKED), 0);
        Pump();
        CTvWallConfig& page = dialog.TvWall();
        ASSERT_TRUE(page.IsWindowVisible());

        FillDecoderFormWhenShown(modal, decoder);
        ASSERT_TRUE(Click(page.m_hWnd, CTvWallConfig::kAddId));
        ASSERT_TRUE(PumpUntil([&] { return page.DecoderTree().GetRootItem() != nullptr; }));
        EXPECT_EQ(decoder.LoginCount(), 1);
        auto& tree = page.DecoderTree();
        HTREEITEM root = tree.GetRootItem();
        EXPECT_EQ(tree.GetItemText(root), "wall decoder");
        HTREEITEM first = tree.GetChildItem(root);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(tree.GetItemText(first), "channel 1");
        EXPECT_EQ(page.SourceName(first), "channel 03");

        // Drag the first output from the tree onto the canvas.
        CRect item;
        ASSERT_TRUE(tree.GetItemRect(first, &item, TRUE));
        const POINT start{item.left + 4, item.top + item.Height() / 2};
        MouseDown(tree.m_hWnd, start);
        MouseMove(tree.m_hWnd, POINT{start.x + 12, start.y + 12}, Qt::LeftButton);
        MouseMove(page.Canvas().m_hWnd, POINT{60, 60}, Qt::LeftButton);
        MouseUp(page.Canvas().m_hWnd, POINT{60, 60});
        ASSERT_TRUE(PumpUntil([&] { return page.Canvas().WindowCount() == 1; }));
        CTvWallDlg* wall = page.Canvas().Window(0);
        EXPECT_TRUE(wall->IsWindowVisible());
        EXPECT_TRUE(tree.GetCheck(first));
        EXPECT_EQ(tree.GetItemData(first), 0u);
        EXPECT_EQ(wall->Cells().CellText(0, 0), "channel 03");

        // Stop, from the cell's menu.
        shell.ChooseMenuCommand(CTVWallCtrl::kStop);
        ClickAt(wall->Cells().m_hWnd, POINT{30, 30}, Qt::RightButton);
        ASSERT_TRUE(PumpUntil([&] { return !decoder.Switches().empty(); }));
        EXPECT_TRUE(decoder.Switches()[0].stop);
        EXPECT_TRUE(PumpUntil([&] { return wall->Cells().CellText(0, 0).IsEmpty(); }));
        EXPECT_EQ(decoder.OutputState(0)[0], 0);
    });
    EXPECT_TRUE(PumpUntil([&] { return decoder.SessionCount() == 0; }));
    decoder.Stop();
}

}  // namespace
