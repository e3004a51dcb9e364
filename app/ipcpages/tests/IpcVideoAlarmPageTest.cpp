// The panel's video alarm tab against a simulated camera: the camera's grid folded onto the
// cells and back, the two alarms' saves, the video loss mode, and the live picture behind
// the cells through the frame's real live worker.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "corvane/IpcConfig.h"
#include "ipcpages/VideoAlarmGrid.h"
#include "ipcpages/VideoAlarmPage.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/UiTest.h"

using ipcpages_test::IpcLivePageFixture;
using namespace ipcpages;
using namespace corvane;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Position of the video alarm tab in the panel's tab row, as ChooseTab takes it.
constexpr int kVideoAlarmTab = 5;
// Byte offset of the camera grid in the motion block. The grid follows eight arming entries of 20
// bytes that start at byte 40, so 40 + 8 * 20 = 200.
constexpr std::size_t kGrid = 200;

using Page = CIPCVidAlmCfgDlg;

// Opens the page on a simulated camera and builds the two alarm blocks with values that tell a
// kept byte from a rebuilt or mixed-up one. A test that needs its own blocks calls EnterNewCamera,
// sets them on Camera() and only then calls Open.
class IpcVideoAlarmPage : public IpcLivePageFixture {
protected:
    Page& Open() {
        // A test that has already entered a camera keeps that session, and with it the blocks it
        // stored there.
        if (frame_->SessionDeviceId() == 0) {
            EnterNewCamera();
        }
        ChooseTab(kVideoAlarmTab);
        auto& page = PanelPage<Page>(IpcPageKind::VideoAlarm);
        EXPECT_TRUE(Shown(page));
        // Drops whatever was written while the page came up, so a test sees only the writes its
        // own actions cause.
        ClearWrites();
        return page;
    }
    // A drag over the cell grid, corner to corner, in the control's client pixels.
    static void Drag(Page& page, POINT from, POINT to) {
        HWND grid = page.AreaControl().m_hWnd;
        winui::test::MouseDown(grid, from);
        winui::test::MouseMove(grid, to, Qt::LeftButton);
        winui::test::MouseUp(grid, to);
        winui::test::Pump();
    }
    // Both ends lie two pixels inside the client area, so the drag starts in the first cell and
    // ends in the last one.
    static void DragAll(Page& page) {
        CRect client;
        page.AreaControl().GetClientRect(&client);
        Drag(page, {2, 2}, {client.right - 2, client.bottom - 2});
    }
    // Returns the block this one press sent under setId. The writes are not cleared afterwards, so
    // a test can still ask whether the other alarm's block was sent by the same press. Without a
    // write it returns an empty block, which then fails the caller's comparison.
    Bytes Save(Page& page, std::uint32_t setId) {
        ClearWrites();
        ExpectBox(548);
        Press(page, Page::kSaveButton);
        const auto writes = WritesOf(setId);
        EXPECT_EQ(writes.size(), 1u) << std::hex << setId;
        return writes.empty() ? Bytes{} : writes.back();
    }
    // The grid runs from byte 200 to the end. A block of the wrong length yields an empty grid, so
    // a size error shows up as a mismatch.
    static Bytes GridOf(const Bytes& motion) {
        return motion.size() == kCfgMotionAlarmBytes ? Bytes(motion.begin() + kGrid, motion.end())
                                                     : Bytes{};
    }
    // A motion block with clear time 30 at byte 12, output off at byte 20, sensitivity 70 at byte
    // 36 and no cell marked.
    static Bytes MotionBlock() {
        Bytes block(kCfgMotionAlarmBytes, 0x5A);  // the unshown bytes the save must not send
        le::StoreU32(block.data(), kCfgMotionAlarmBytes);
        le::StoreU32(block.data() + 12, 30);
        le::StoreU32(block.data() + 16, 1);
        le::StoreU32(block.data() + 20, 0);
        le::StoreU32(block.data() + 36, 70);
        // Each entry is a 32-bit word followed by four pairs of 16-bit values. The first value of
        // a pair depends on the entry, so swapped entries are noticed: entry 2, pair 1 starts at
        // byte 40 + 40 + 4 + 4 = 88 and holds 3 and 21.
        for (int entry = 0; entry < 8; ++entry) {
            std::uint8_t* at = block.data() + 40 + 20 * entry;
            le::StoreU32(at, 1);
            for (int t = 0; t < 4; ++t) {
                le::StoreU16(at + 4 + 4 * t, static_cast<std::uint16_t>(entry + t));
                le::StoreU16(at + 6 + 4 * t, static_cast<std::uint16_t>(20 + t));
            }
        }
        // In the grid 1 means unmarked and 0 means marked.
        std::fill(block.begin() + kGrid, block.end(), 1);
        return block;
    }
    // A video loss block with clear time 45 at byte 12 and output on at byte 16. Its entries start
    // at byte 32 rather than 40, and it has no grid.
    static Bytes LossBlock() {
        Bytes block(kCfgVideoLossBytes, 0);
        for (std::size_t i = 0; i < block.size(); ++i) {
            // Gives values from 0x30 to 0x57, never 0, so a byte that the save zeroes instead of
            // returning is caught.
            block[i] = static_cast<std::uint8_t>(0x30 + i % 40);  // unshown bytes go back
        }
        le::StoreU32(block.data() + 12, 45);
        le::StoreU32(block.data() + 16, 1);
        for (int entry = 0; entry < 8; ++entry) {
            std::uint8_t* at = block.data() + 32 + 20 * entry;
            // The opposite of the motion block's entries, so entries carried over from one alarm
            // to the other fail the comparison.
            le::StoreU32(at, 0);
            for (int t = 0; t < 4; ++t) {
                le::StoreU16(at + 4 + 4 * t, static_cast<std::uint16_t>(10 + t));
                le::StoreU16(at + 6 + 4 * t, static_cast<std::uint16_t>(5 * t));
            }
        }
        return block;
    }
};

TEST_F(IpcVideoAlarmPage, TheCameraGridIsFoldedOntoTheCellsAndUnfoldedBack) {
    EnterNewCamera();
    Bytes block = MotionBlock();
    // Row 0: 1, 0, 1, 1, ... marks cell (0, 0) through column 1 only.
    block[kGrid + 1] = 0;
    // Stored before Open, so that this is the block the page finds when it is shown.
    Camera().SetConfigBlock(IPC_CFG_GET_MOTION_ALARM, block);
    auto& page = Open();
    const AreaMask& mask = page.AreaControl().Mask();
    EXPECT_EQ(mask.rows[0], 1u) << "cell (0, 0) marked, cell (1, 0) not";
    for (int row = 1; row < kAreaMaskRows; ++row) {
        EXPECT_EQ(mask.rows[static_cast<std::size_t>(row)], 0u) << row;
    }

    // Nothing was edited, yet the grid sent differs from the one received: byte 0 arrived as 1 and
    // goes back as 0, because a marked cell writes its whole two by two square.
    const Bytes grid = GridOf(Save(page, IPC_CFG_SET_MOTION_ALARM));
    ASSERT_EQ(grid.size(), kCameraGridBytes);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        // A camera row has 44 bytes. Index 45 is row 1, column 1 and must be 0; index 46 is row 1,
        // column 2 and must be 1.
        const std::size_t row = i / 44;
        const std::size_t column = i % 44;
        ASSERT_EQ(grid[i], row < 2 && column < 2 ? 0 : 1) << row << "," << column;
    }
}

TEST_F(IpcVideoAlarmPage, EveryCellMarkedSendsZerosAndClearSendsOnes) {
    auto& page = Open();
    Press(page, Page::kAddButton);
    DragAll(page);
    EXPECT_EQ(GridOf(Save(page, IPC_CFG_SET_MOTION_ALARM)), Bytes(kCameraGridBytes, 0));
    // The mask has more rows than the page has cells, and even a drag over everything must leave
    // the surplus rows empty.
    for (int row = kVideoAlarmRows; row < kAreaMaskRows; ++row) {
        EXPECT_EQ(page.AreaControl().Mask().rows[static_cast<std::size_t>(row)], 0u) << row;
    }

    Press(page, Page::kClearButton);
    EXPECT_EQ(GridOf(Save(page, IPC_CFG_SET_MOTION_ALARM)), Bytes(kCameraGridBytes, 1));
}

TEST_F(IpcVideoAlarmPage, EachAlarmSavesItsOwnBlockAndAnEmptyClearTimeDiffers) {
    EnterNewCamera();
    const Bytes motion = MotionBlock();
    const Bytes loss = LossBlock();
    Camera().SetConfigBlock(IPC_CFG_GET_MOTION_ALARM, motion);
    Camera().SetConfigBlock(IPC_CFG_GET_VIDEO_LOSS, loss);
    auto& page = Open();
    EXPECT_EQ(TextOf(page, Page::kClearTimeEdit), "30");
    EXPECT_EQ(TextOf(page, Page::kSliderValue), "70");

    // Video loss: the block as received but what the page shows; an empty clear time keeps
    // the camera's.
    Select(page, Page::kTypeList, 1);
    EXPECT_EQ(TextOf(page, Page::kClearTimeEdit), "45");
    EXPECT_TRUE(IsChecked(page, Page::kOutputCheck));
    Type(page, Page::kClearTimeEdit, "");
    SetCheck(page, Page::kOutputCheck, false);
    const Bytes sentLoss = Save(page, IPC_CFG_SET_VIDEO_LOSS);
    // Only the output word may differ. The clear time stays 45 although its box was emptied.
    Bytes expectedLoss = loss;
    le::StoreU32(expectedLoss.data() + 16, 0);
    EXPECT_EQ(sentLoss, expectedLoss);
    EXPECT_TRUE(WritesOf(IPC_CFG_SET_MOTION_ALARM).empty());

    // Motion: built from zeros, so the unshown bytes go as 0; an empty clear time is 0.
    Select(page, Page::kTypeList, 0);
    Type(page, Page::kClearTimeEdit, "");
    const Bytes sentMotion = Save(page, IPC_CFG_SET_MOTION_ALARM);
    ASSERT_EQ(sentMotion.size(), kCfgMotionAlarmBytes);
    EXPECT_EQ(le::LoadU32(sentMotion.data()), kCfgMotionAlarmBytes);
    EXPECT_EQ(le::LoadU32(sentMotion.data() + 12), 0u);
    EXPECT_EQ(le::LoadU32(sentMotion.data() + 36), 70u);
    // These two ranges held 0x5A in the camera's block, so zeros here prove that the save did not
    // start from the received bytes.
    EXPECT_EQ(Bytes(sentMotion.begin() + 4, sentMotion.begin() + 12), Bytes(8, 0));
    EXPECT_EQ(Bytes(sentMotion.begin() + 24, sentMotion.begin() + 36), Bytes(12, 0));
    // Motion's arming entries and output, not video loss's shown before the switch.
    EXPECT_EQ(le::LoadU32(sentMotion.data() + 20), 0u);
    for (int entry = 0; entry < 8; ++entry) {
        const std::size_t at = 40 + 20 * static_cast<std::size_t>(entry);
        EXPECT_EQ(Bytes(sentMotion.begin() + at, sentMotion.begin() + at + 20),
                  Bytes(motion.begin() + at, motion.begin() + at + 20))
            << entry;
    }
    // The leading digits count and the letter after them is dropped, so 12 is sent.
    Type(page, Page::kClearTimeEdit, "12s");
    EXPECT_EQ(le::LoadU32(Save(page, IPC_CFG_SET_MOTION_ALARM).data() + 12), 12u);
}

TEST_F(IpcVideoAlarmPage, VideoLossModeDisablesTheMotionControlsAndDragsUnmark) {
    auto& page = Open();
    Press(page, Page::kAddButton);
    DragAll(page);
    const int ids[] = {Page::kSlider,       Page::kSnapshotCheck, Page::kAddButton,
                       Page::kDeleteButton, Page::kClearButton,   Page::kSensitivityLabel};
    // The cells are all marked at this point, which gives the drag below something to remove.
    Select(page, Page::kTypeList, 1);
    for (int id : ids) {
        EXPECT_FALSE(IsEnabled(page, id)) << id;
    }
    EXPECT_TRUE(IsEnabled(page, Page::kSaveButton));
    // Add was the last mode pressed, but in video loss mode the same gesture unmarks.
    Drag(page, {2, 2}, {30, 30});
    EXPECT_EQ(page.AreaControl().Mask().rows[0] & 1u, 0u) << "the drag cleared cell (0, 0)";
    EXPECT_NE(page.AreaControl().Mask().rows[10], 0u) << "cells outside the drag stay";

    Select(page, Page::kTypeList, 0);
    for (int id : ids) {
        EXPECT_TRUE(IsEnabled(page, id)) << id;
    }
}

// The camera's live picture of channel 0 (the devsim pattern, tinted red by its channel)
// arrives behind the cells without any window of the video area showing it.
TEST_F(IpcVideoAlarmPage, TheCellsShowTheCamerasLivePicture) {
    auto& page = Open();
    ASSERT_TRUE(page.Preview().Running());
    EXPECT_TRUE(page.Preview().OwnsStream()) << "no window shows the channel";
    // A BMP's two headers take 14 + 40 = 54 bytes, so a larger buffer means that pixels have
    // arrived.
    ASSERT_TRUE(
        winui::test::PumpUntil([&] { return page.AreaControl().PictureBmp().size() > 54; }, 20000));
    const std::vector<std::uint8_t>& bmp = page.AreaControl().PictureBmp();
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(bmp.data(), static_cast<int>(bmp.size()), "BMP"));
    ASSERT_GT(picture.width(), 100);
    long red = 0;
    long blue = 0;
    int samples = 0;
    // Samples every seventh pixel of the middle half in both directions, which leaves the borders
    // out of the average.
    for (int y = picture.height() / 4; y < picture.height() * 3 / 4; y += 7) {
        for (int x = picture.width() / 4; x < picture.width() * 3 / 4; x += 7) {
            const QColor colour = picture.pixelColor(x, y);
            red += colour.red();
            blue += colour.blue();
            ++samples;
        }
    }
    ASSERT_GT(samples, 0);
    EXPECT_GT((red - blue) / samples, 50) << "channel 0's tint: red well above blue";

    // Another tab hides the page: the stream it opened is closed.
    ChooseTab(0);
    EXPECT_FALSE(page.Preview().Running());
    EXPECT_FALSE(page.Preview().TimerRunning());
}

}  // namespace
