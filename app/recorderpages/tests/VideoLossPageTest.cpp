// The video loss page against a simulated recorder through the frame: the channel strip, the
// embedded linkage form, copies, defaults and the save.

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/alarm/VideoLoss.h"
#include "winui/testkit/Input.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Edits one channel at a time in the embedded form and checks the bytes that the page keeps, sends
// and stores. Three blocks hold the linkage as fixed records indexed by channel from 0: 8 bytes of
// triggers, 32 bytes of channel masks, and for PTZ 4 bytes per camera. In a trigger record byte 0
// is the buzzer, byte 1 the full-screen channel, byte 2 the mail and bytes 4 to 7 the output mask.
// In a channel record the snapshot mask starts at byte 0 and the record mask at 16. Edits stay in
// the page's copies until they are saved.
constexpr std::uint32_t kTriggers = corvane::DVR_CFG_VIDEO_LOSS_TRIGGER;
constexpr std::uint32_t kChannels = corvane::DVR_CFG_VIDEO_LOSS_CHANNELS;
constexpr std::uint32_t kPtz = corvane::DVR_CFG_VIDEO_LOSS_PTZ;

devsim::RecorderOptions Recorder(int channels, int outputs = 4) {
    devsim::RecorderOptions options;
    options.channels = channels;
    options.alarmOutputs = outputs;
    return options;
}

class VideoLossPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CVideoLoss>(RecorderPageKind::VideoLoss);
    }
    HWND Form() { return page_->Form().m_hWnd; }
    // The strip has 16 buttons, 1253 to 1268; with 20 channels its second page shows 4 of them.
    int VisibleButtons() {
        int count = 0;
        for (int id = 1253; id <= 1268; ++id) {
            count += ::IsWindowVisible(::GetDlgItem(Page(), id)) ? 1 : 0;
        }
        return count;
    }
    // Gives the first write of the block; with none the result is empty, so a comparison fails
    // instead of reading a missing element.
    std::vector<std::uint8_t> WrittenBlock(std::uint32_t id) {
        for (const devsim::ConfigWrite& write : Writes()) {
            if (write.id == id) {
                return write.data;
            }
        }
        return {};
    }
    CVideoLoss* page_ = nullptr;
};

TEST_F(VideoLossPage, EditsStayAcrossChannelAndStripSwitchesUntilApply) {
    OpenSession(Recorder(20));
    ShowPage(*page_);
    ASSERT_EQ(Page(), page_->m_hWnd);
    EXPECT_EQ(VisibleButtons(), 16);
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(Page(), 1276)));
    EXPECT_EQ(Text(Form(), 1422), "None") << "the recorder's default: no full-screen channel";

    // Channel 3: mail on and record channels 1-4.
    Click(Page(), 1255);
    SetChecked(Form(), 1424, true);
    // Mask 15 has bits 0 to 3 set, one for each of channels 1 to 4.
    page_->Form().RecordGrid().SetCheck(0, 15);
    Click(Page(), 1253);
    EXPECT_FALSE(::IsDlgButtonChecked(Form(), 1424));

    // Channel 17 on the second strip page; its buzzer off.
    Click(Page(), 1276);
    EXPECT_EQ(Text(Page(), 1253), "17");
    EXPECT_EQ(VisibleButtons(), 4);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Page(), 1276)));
    // Turning the strip also selects its first channel: channel 17, index 16.
    EXPECT_EQ(page_->ShownChannel(), 16);
    SetChecked(Form(), 1420, false);
    Click(Page(), 1275);

    ExpectBox(548);
    Click(Page(), 1189);
    Settle();
    std::vector<std::uint8_t> triggers = Stored(kTriggers);
    ASSERT_EQ(triggers.size(), 20u * 8);
    // Channel 3 has index 2, so its mail flag is at 2 * 8 + 2 = 18; its record mask below is at 2
    // * 32 + 16 = 80.
    EXPECT_EQ(triggers[2 * 8 + 2], 1) << "channel 3 mails";
    EXPECT_EQ(triggers[16 * 8 + 0], 0) << "channel 17 keeps silent";
    EXPECT_EQ(triggers[15 * 8 + 0], 1);
    EXPECT_EQ(Stored(kChannels)[2 * 32 + 16], 0x0F);
    EXPECT_EQ(Cached(kTriggers), triggers);
    EXPECT_EQ(LogRows().back(), "Remote Config[Video Loss]: Save Successfully!");

    // Unchanged now: Apply sends nothing.
    Model().ClearConfigWrites();
    ExpectBox(546);
    Click(Page(), 1189);
    Settle();
    EXPECT_TRUE(Writes().empty());
}

TEST_F(VideoLossPage, CopyToAllCopiesTheWholeLinkageOfTheChannel) {
    OpenSession(Recorder(4));
    ShowPage(*page_);
    Click(Page(), 1254);  // channel 2
    SetChecked(Form(), 1424, true);
    page_->Form().SnapshotGrid().SetCheck(0, 5);
    page_->Form().OutputGrid().SetCheck(0, 3);
    ASSERT_TRUE(Choose(Form(), 1422, 3));  // channel 4 full screen
    page_->Form().PtzList().SetCellValue(0, 2, 1);
    page_->Form().PtzList().SetCellValue(0, 3, 9);
    EXPECT_EQ(Text(Page(), 1249), "All");
    ExpectBox(728);
    Click(Page(), 1231);
    Settle();

    const std::vector<std::uint8_t>& triggers = page_->Triggers();
    const std::vector<std::uint8_t>& channels = page_->Channels();
    const std::vector<std::uint8_t>& ptz = page_->Ptz();
    ASSERT_EQ(ptz.size(), 4u * 4 * 4);
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        // Channel 2 is the source: bytes 8 to 15 here, 32 to 63 and 16 to 31 below. Each channel's
        // record must equal it.
        EXPECT_TRUE(
            std::equal(triggers.begin() + 8, triggers.begin() + 16, triggers.begin() + 8 * c));
        EXPECT_TRUE(
            std::equal(channels.begin() + 32, channels.begin() + 64, channels.begin() + 32 * c));
        EXPECT_TRUE(std::equal(ptz.begin() + 16, ptz.begin() + 32, ptz.begin() + 16 * c));
    }
    // Read from channel 1, which was not edited, so the values can have come only from the copy.
    EXPECT_EQ(triggers[1], 3);
    EXPECT_EQ(le::LoadU32(&triggers[4]), 3u);
    EXPECT_EQ(channels[0], 5);
    EXPECT_EQ(ptz[0], 1);
    EXPECT_EQ(ptz[1], 9);

    ExpectBox(548);
    Click(Page(), 1189);
    Settle();
    EXPECT_EQ(Stored(kTriggers), triggers);
    EXPECT_EQ(Stored(kChannels), channels);
    EXPECT_EQ(Stored(kPtz), ptz);
}

TEST_F(VideoLossPage, DefaultThenApplyResetsOnlyTheShownChannel) {
    OpenSession(Recorder(4));
    std::vector<std::uint8_t> triggers(4 * 8, 0);
    for (int c = 0; c < 4; ++c) {
        // A different full-screen channel in each record makes a reset of the wrong one show up.
        triggers[8 * c + 1] = static_cast<std::uint8_t>(c);
        triggers[8 * c + 2] = 1;
    }
    Model().SetBlock(kTriggers, triggers);
    ReloadSession();
    ShowPage(*page_);
    Click(Page(), 1255);  // channel 3
    EXPECT_EQ(Text(Form(), 1422), "Channel 3");
    Click(Page(), 1188);
    EXPECT_EQ(Text(Form(), 1422), "None");
    ExpectBox(548);
    Click(Page(), 1189);
    Settle();
    std::vector<std::uint8_t> expected = triggers;
    // Channel 3's record starts at 2 * 8 = 16: the defaults are buzzer on, 255 for no full-screen
    // channel, and no mail. The other records go out as they were.
    expected[16] = 1;
    expected[17] = 255;
    expected[18] = 0;
    EXPECT_EQ(WrittenBlock(kTriggers), expected);
}

TEST_F(VideoLossPage, LeavingAChangedPageAsksAndCancelSendsNothing) {
    OpenSession(Recorder(8, 1));
    ShowPage(*page_);
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(Form(), 1479))) << "one output: one box";
    SetChecked(Form(), 1479, true);
    ExpectBox(733, IDCANCEL);
    HidePage();
    Settle();
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(LogRows().empty());
    ShowPage(*page_);
    EXPECT_FALSE(::IsDlgButtonChecked(Form(), 1479)) << "the next switch shows the cache";

    // OK saves the edit.
    SetChecked(Form(), 1479, true);
    // Two boxes in the order they come: the question on leaving, then the save's result.
    ExpectBox(733, IDOK);
    ExpectBox(548);
    HidePage();
    Settle();
    EXPECT_EQ(le::LoadU32(&Stored(kTriggers)[4]), 1u);
}

TEST_F(VideoLossPage, ARefusedWriteKeepsTheEditsAndTheCache) {
    OpenSession(Recorder(4));
    ShowPage(*page_);
    // Only the channel masks are refused. The cache stays at 0 while the page keeps 0x0F, so the
    // edit is not lost.
    Model().SetRefuseWrites(kChannels, true);
    page_->Form().RecordGrid().SetCheck(0, 15);
    ExpectBox(549);
    Click(Page(), 1189);
    Settle();
    EXPECT_EQ(Cached(kChannels)[16], 0);
    EXPECT_EQ(page_->Channels()[16], 0x0F);
    EXPECT_EQ(LogRows().back(),
              "Remote Config[Video Loss]: Save Failed, May be someone else is editing!");
}

}  // namespace
}  // namespace pages_test
