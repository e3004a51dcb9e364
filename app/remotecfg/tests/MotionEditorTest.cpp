// The motion area editor in the frame against a simulated recorder and the live worker.

#include <gtest/gtest.h>

#include "controls/testing/BoxAnswers.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "rcframe/RemoteConfigMessages.h"
#include "remotecfg/testing/FrameFixture.h"
#include "winui/testkit/Input.h"

using controls::test::AnswerWarning;
using remotecfg_test::FrameFixture;
using K = RecorderPageKind;

namespace {

// Items sit back to back in the motion block, so this is also the stride from one channel's item
// to the next.
constexpr std::size_t kItem = CMotionDlg::kMotionItemBytes;

class MotionEditor : public FrameFixture {
protected:
    // The preview flag is global and leaving the editor keeps it at 1, so it is zeroed on both
    // sides of a test. Otherwise a value left by one test would decide the flag checks of the
    // next.
    void SetUp() override {
        FrameFixture::SetUp();
        g_bMotionPreview = 0;
    }
    void TearDown() override {
        g_bMotionPreview = 0;
        FrameFixture::TearDown();
    }
    // Sends a four-byte record: enable, a zero, then the delay with its low byte first, so enable
    // 1 and delay 20 give {1, 0, 20, 0}. A local array is enough because SendMessage returns after
    // the message has been handled.
    void Open(int channel, std::uint8_t enable, std::uint16_t delay) {
        const std::uint8_t record[4] = {enable, 0, static_cast<std::uint8_t>(delay & 0xFF),
                                        static_cast<std::uint8_t>(delay >> 8)};
        frame_->SendMessage(WM_RC_SHOW_MOTION_EDITOR, static_cast<WPARAM>(channel),
                            reinterpret_cast<LPARAM>(record));
        winui::test::Pump();
    }
    CMotionDlg& Editor() { return frame_->MotionPage(); }
    // A button of the editor as the operator clicks it, then what it posted and showed.
    void Click(int id) {
        // Answers to expected boxes must be queued before the click. The pump then runs until none
        // is pending, so a box that does not appear holds it until the limit.
        ASSERT_TRUE(winui::test::Click(Editor().m_hWnd, id)) << id;
        winui::test::PumpUntil([&] { return modal.Pending() == 0; }, 10000);
        winui::test::Pump();
    }
    // A drag over the grid from one cell to another.
    void Drag(POINT fromCell, POINT toCell) {
        CSelectStatic& grid = Editor().Grid();
        const CSize cell = grid.CellSize();
        // The extra 1 skips the pixel in front of the first cell. With cells 10 wide, column 3 is
        // hit at 1 + 30 + 5 = 36, well away from its neighbours' edges.
        auto centre = [&](POINT c) {
            return POINT{1 + c.x * cell.cx + cell.cx / 2, 1 + c.y * cell.cy + cell.cy / 2};
        };
        winui::test::MouseDown(grid.m_hWnd, centre(fromCell));
        winui::test::MouseMove(grid.m_hWnd, centre(toCell), Qt::LeftButton);
        winui::test::MouseUp(grid.m_hWnd, centre(toCell));
        winui::test::Pump();
    }
    // Reads what the simulated recorder holds, not the client's cache. Channels count from 0, so
    // channel 3 covers bytes 3 * kItem up to 4 * kItem, and the block must reach that far.
    std::vector<std::uint8_t> StoredItem(int channel) {
        std::vector<std::uint8_t> block = Server(0).Model().Block(corvane::DVR_CFG_MOTION);
        return {block.begin() + static_cast<long>(channel * kItem),
                block.begin() + static_cast<long>((channel + 1) * kItem)};
    }
    // Copies the frame's cached block, so a test can check that a save reached the cache as well
    // as the recorder.
    std::vector<std::uint8_t> CachedBlock() {
        int size = 0;
        const std::uint8_t* block = frame_->GetCurrentConfig(corvane::DVR_CFG_MOTION, &size);
        return {block, block + size};
    }
};

TEST_F(MotionEditor, TheAreaDrawnOverItsOwnPreviewGoesToThatChannelOnly) {
    DoubleClickDevice(AddRecorder("dvr"));
    Command(1149);
    const std::vector<std::uint8_t> before = Server(0).Model().Block(corvane::DVR_CFG_MOTION);
    Open(3, 0, 0xFFFF);
    ASSERT_TRUE(Editor().IsWindowVisible());

    // Its own stream, shown in no window of the video area.
    const std::vector<LiveStream> streams = live_->GetStreams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].channel, 3);
    EXPECT_EQ(streams[0].window, kLiveNoWindow);
    EXPECT_EQ(g_bMotionPreview.load(), 1);
    EXPECT_TRUE(Editor().RefreshRunning());
    EXPECT_EQ(Editor().Slider().GetPos(), 7) << "the recorder's sensitivity 6, plus one";

    Click(1652);  // Clear
    Click(1662);  // the fill tool
    Drag({1, 1}, {3, 2});
    Editor().Slider().SetPos(2);
    AnswerWarning(modal, IDOK, Lang(548));
    Click(1656);

    motion_item::AreaRows rows{};
    // The drag covers columns 1 to 3 of rows 1 and 2. Column n is bit n, so both row words are 2 +
    // 4 + 8 = 0b1110; the Clear before it removed whatever area the recorder had.
    rows[1] = rows[2] = 0b1110;
    // The 0 and 0xFFFF are the enable and delay given to Open; they must come back in the saved
    // item although the editor only changed area and slider.
    const motion_item::Item expected = motion_item::Pack(rows, 2, 0, 0xFFFF);
    EXPECT_EQ(StoredItem(3), std::vector<std::uint8_t>(expected.begin(), expected.end()));
    std::vector<std::uint8_t> whole = before;
    std::copy(expected.begin(), expected.end(), whole.begin() + 3 * kItem);
    EXPECT_EQ(Server(0).Model().Block(corvane::DVR_CFG_MOTION), whole) << "only item 3 changed";
    EXPECT_EQ(CachedBlock(), whole);

    // Clear, then Save: an area without a cell.
    Click(1652);
    AnswerWarning(modal, IDOK, Lang(548));
    Click(1656);
    // An empty area zeroes the row bits but not the grid size, so the column count at offset 12 is
    // still 22.
    EXPECT_EQ(motion_item::UnpackRows(StoredItem(3).data()), motion_item::AreaRows{});
    EXPECT_EQ(le::LoadU16(StoredItem(3).data() + 12), 22);
}

TEST_F(MotionEditor, ClearThenBackWritesNothingAndClosesOnlyThePreviewsStream) {
    DoubleClickDevice(AddRecorder("dvr"));
    Command(1149);
    Open(1, 1, 20);
    ASSERT_EQ(live_->GetStreams().size(), 1u);
    // Counted after the editor is open, so the comparison below covers Clear and Back alone.
    const std::size_t writes = Server(0).Model().ConfigWrites().size();

    Click(1652);
    Click(1650);
    EXPECT_EQ(Server(0).Model().ConfigWrites().size(), writes);
    EXPECT_TRUE(live_->GetStreams().empty());
    EXPECT_FALSE(Editor().RefreshRunning());
    EXPECT_FALSE(Editor().IsWindowVisible());
    EXPECT_TRUE(Visible(K::MotionAlarm));
    EXPECT_EQ(g_bMotionPreview.load(), 1) << "only the main window clears the flag";
    EXPECT_EQ(Editor().Grid().Mask().rows, AreaMask{}.rows);

    Editor().StopPreview();  // nothing more to close
    EXPECT_TRUE(live_->GetStreams().empty());
}

TEST_F(MotionEditor, AFailedStartClearsTheFlagAndAMissingChannelLeavesIt) {
    DoubleClickDevice(AddRecorder("dvr"));
    // Starting from 1 tells the two failures apart: a channel the recorder lacks leaves the flag
    // as it was, while an unreachable recorder resets it to 0.
    g_bMotionPreview = 1;
    EXPECT_FALSE(Editor().StartPreview(frame_->SessionDeviceId(), 9)) << "no channel 10";
    EXPECT_EQ(g_bMotionPreview.load(), 1);
    const std::int32_t offline = AddOfflineRecorder("away");
    EXPECT_FALSE(Editor().StartPreview(offline, 0));
    EXPECT_EQ(g_bMotionPreview.load(), 0);
    EXPECT_TRUE(live_->GetStreams().empty());
}

}  // namespace
