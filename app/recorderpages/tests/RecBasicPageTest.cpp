// The record settings page against a simulated recorder through the frame: the hidden alarm
// times travel through unchanged, audio follows the recorder's audio channels, and the
// recycle switch goes to the system block only when it changed.

#include <gtest/gtest.h>

#include <cstring>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/RecBasicNew.h"
#include "winui/ComboBox.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Sets record blocks on the simulated recorder, edits the page and checks what Apply stores and
// sends. Items are 16 bytes a channel; the tests use the record flag at byte 4, audio at 5, the
// channel index at 6 and the three times from 8 on. One Apply covers two blocks, the channel block
// and the system block with the recycle switch, and an unchanged one is not sent. The fixture's
// setters change only the recorder, so ReloadSession has to follow before the page shows the
// values.
constexpr std::uint32_t kRecordChannels = corvane::DVR_CFG_RECORD_CHANNEL;
constexpr std::size_t kItem = 16;

class RecordBasicPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CRecBasicNew>(RecorderPageKind::RecordBasic);
    }
    // Without an argument the recorder has no audio channels; with audio = 2 only the first two
    // channels have their audio box enabled.
    devsim::RecorderServer& Open(int channels, int audio = 0) {
        devsim::RecorderOptions options;
        options.channels = channels;
        options.audioChannels = audio;
        return OpenSession(options);
    }
    // Channel `channel`'s pre-alarm, post-alarm and expiry on the recorder.
    void SetTimes(int channel, std::uint16_t pre, std::uint16_t post, std::uint16_t expiry) {
        std::vector<std::uint8_t> block = Model().Block(kRecordChannels);
        std::uint8_t* item = block.data() + channel * kItem;
        le::StoreU16(item + 8, pre);
        le::StoreU16(item + 10, post);
        le::StoreU16(item + 12, expiry);
        Model().SetBlock(kRecordChannels, block);
    }
    // This limit is in the general record block and not in a channel's item, so it holds for the
    // lists of all channels.
    void SetMaxPreAlarm(std::uint16_t seconds) {
        std::vector<std::uint8_t> block = Model().Block(corvane::DVR_CFG_RECORD);
        le::StoreU16(block.data() + 10, seconds);
        Model().SetBlock(corvane::DVR_CFG_RECORD, block);
    }
    int Selection(int list) {
        return static_cast<CComboBox*>(page_->GetDlgItem(list))->GetCurSel();
    }
    int Entries(int list) { return static_cast<CComboBox*>(page_->GetDlgItem(list))->GetCount(); }
    void Apply(int box) {
        ExpectBox(box);
        Click(Page(), 1189);
        Settle();
    }
    std::uint16_t StoredU16(int channel, int offset) {
        return le::LoadU16(Stored(kRecordChannels).data() + channel * kItem + offset);
    }

    CRecBasicNew* page_ = nullptr;
};

// The pre-alarm list goes in steps of 5 up to the recorder's limit: 30 gives six entries, 7 gives
// one and 3 none. A stored 7 selects the entry "5", so writing back whatever the list shows would
// turn 7 into 5. The page therefore keeps a stored time while its list still stands as it was
// loaded, also when nothing is selected.
TEST_F(RecordBasicPage, HiddenTimesAreWrittenOnlyWhenTheirListShowsAnotherValue) {
    struct Case {
        std::uint16_t maxPre;
        std::uint16_t pre, post, expiry;  // stored
        int preShown, postShown, expiryShown;
        int preEntries;
    };
    const Case cases[] = {
        {30, 7, 120, 90, 0, 5, -1, 6},   // 7 shows "5", 90 days show nothing: both kept
        {30, 30, 300, 0, 5, 7, 60, 6},   // "30", "5X60", "Never"
        {7, 10, 12, 60, -1, -1, 59, 1},  // only "5" offered; 10 and 12 select nothing
        {3, 5, 10, 1, -1, 0, 0, 0},      // no pre-alarm entries at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxPre << " " << c.pre << " " << c.expiry);
        Open(4);
        SetMaxPreAlarm(c.maxPre);
        SetTimes(0, c.pre, c.post, c.expiry);
        ReloadSession();
        ShowPage(*page_);
        EXPECT_EQ(Entries(1272), c.preEntries);
        EXPECT_EQ(Selection(1272), c.preShown);
        EXPECT_EQ(Selection(1273), c.postShown);
        EXPECT_EQ(Selection(1274), c.expiryShown);
        EXPECT_FALSE(page_->GetDlgItem(1272)->IsWindowVisible());

        // A change elsewhere on the channel writes it; its times stay as they were.
        ASSERT_TRUE(SetChecked(Page(), 1269, false));
        Apply(548);
        EXPECT_EQ(Stored(kRecordChannels)[4], 0);
        EXPECT_EQ(StoredU16(0, 8), c.pre);
        EXPECT_EQ(StoredU16(0, 10), c.post);
        EXPECT_EQ(StoredU16(0, 12), c.expiry);
        // All changes are saved by now, so leaving raises no prompt and none is queued.
        HidePage();
        Settle();
    }

    // Choosing another entry writes its value.
    Open(4);
    SetTimes(1, 7, 120, 90);
    ReloadSession();
    ShowPage(*page_);
    Click(Page(), 1254);
    // Here the entries are chosen by index: 2 is the third step of five, 15; 6 in the post-alarm
    // list is 180; 60 in the expiry list is "Never", stored as 0.
    ASSERT_TRUE(Choose(Page(), 1272, 2));
    ASSERT_TRUE(Choose(Page(), 1273, 6));
    ASSERT_TRUE(Choose(Page(), 1274, 60));
    // Channel 2's choices have to survive the switch to channel 1, as Apply is pressed with the
    // other channel shown.
    Click(Page(), 1253);
    Apply(548);
    EXPECT_EQ(StoredU16(1, 8), 15);
    EXPECT_EQ(StoredU16(1, 10), 180);
    EXPECT_EQ(StoredU16(1, 12), 0);
}

TEST_F(RecordBasicPage, AudioFollowsTheAudioChannelsAndCopyTakesTheWholeItem) {
    Open(17, 2);
    std::vector<std::uint8_t> block = Model().Block(kRecordChannels);
    // Byte 7 and the word at 14 get values that stand out from zero, so the comparison below
    // notices a copy that skips them.
    block[0 * kItem + 7] = 0x5A;
    le::StoreU16(block.data() + 0 * kItem + 14, 0xBEEF);
    Model().SetBlock(kRecordChannels, block);
    ReloadSession();
    ShowPage(*page_);
    EXPECT_TRUE(page_->GetDlgItem(1270)->IsWindowEnabled());
    Click(Page(), 1254);
    EXPECT_TRUE(page_->GetDlgItem(1270)->IsWindowEnabled());
    Click(Page(), 1255);
    EXPECT_FALSE(page_->GetDlgItem(1270)->IsWindowEnabled()) << "channel 3 has no audio";

    // Channel 1 records audio and goes to every other channel, the 17th included.
    Click(Page(), 1253);
    ASSERT_TRUE(SetChecked(Page(), 1270, true));
    ASSERT_TRUE(Choose(Page(), 1249, "All"));
    ExpectBox(728);
    Click(Page(), 1231);
    Settle();
    EXPECT_TRUE(page_->GetDlgItem(1276)->IsWindowVisible());
    Click(Page(), 1276);
    EXPECT_TRUE(page_->GetDlgItem(1253)->IsWindowVisible());
    EXPECT_FALSE(page_->GetDlgItem(1254)->IsWindowVisible());
    EXPECT_FALSE(page_->GetDlgItem(1270)->IsWindowEnabled());
    // The copy brings the audio flag to channel 17 although it has no audio: the box is checked
    // but disabled, and the flag is stored.
    EXPECT_EQ(static_cast<CButton*>(page_->GetDlgItem(1270))->GetCheck(), BST_CHECKED);
    Apply(548);
    const std::vector<std::uint8_t> stored = Stored(kRecordChannels);
    ASSERT_EQ(stored.size(), 17 * kItem);
    // Each item is compared with channel 1's over all 16 bytes, so the copies hold index 0 at byte
    // 6 as well.
    for (int channel = 1; channel < 17; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_TRUE(
            std::equal(stored.begin(), stored.begin() + kItem, stored.begin() + channel * kItem));
    }
    EXPECT_EQ(stored[5], 1);
    EXPECT_EQ(stored[6], 0) << "the copied item keeps channel 1's index";
    EXPECT_EQ(LogRows().back(), "Remote Config[Record  Basic]: Save Successfully!");
}

// The recycle switch is at byte 32 of the system block. Turning it on sends 10001 there, the 1
// with 10000 added, while the cache ends up with the plain 1. The last Apply depends on this: it
// compares the page with the cache and finds nothing to send.
TEST_F(RecordBasicPage, TheRecycleSwitchAloneSendsTheMarkedSystemBlock) {
    Open(4);
    ShowPage(*page_);
    const std::uint32_t before = le::LoadU32(Cached(corvane::DVR_CFG_SYSTEM).data() + 32);
    EXPECT_EQ(before, 0u);
    Apply(546);
    EXPECT_TRUE(Writes().empty());

    ASSERT_TRUE(SetChecked(Page(), 2191, true));
    Apply(548);
    const std::vector<devsim::ConfigWrite> writes = Writes();
    ASSERT_EQ(writes.size(), 1u) << "the channel block is unchanged";
    EXPECT_EQ(writes[0].id, corvane::DVR_CFG_SYSTEM);
    ASSERT_EQ(writes[0].data.size(), 52u);
    EXPECT_EQ(le::LoadU32(writes[0].data.data() + 32), 10001u);
    EXPECT_EQ(le::LoadU32(Cached(corvane::DVR_CFG_SYSTEM).data() + 32), 1u);

    // Shown as saved, a second Apply has nothing to send.
    Apply(546);
    EXPECT_EQ(Writes().size(), 1u);
}

// The recorder has channel 1's record flag off while its factory item has it on. Default shows the
// tick, and Apply takes it from the box into the stored item.
TEST_F(RecordBasicPage, DefaultShowsTheFactoryItemUntilItIsStored) {
    Open(4);
    std::vector<std::uint8_t> block = Model().Block(kRecordChannels);
    block[4] = 0;
    Model().SetBlock(kRecordChannels, block);
    ReloadSession();
    ShowPage(*page_);
    EXPECT_EQ(static_cast<CButton*>(page_->GetDlgItem(1269))->GetCheck(), BST_UNCHECKED);
    Click(Page(), 1188);
    EXPECT_EQ(static_cast<CButton*>(page_->GetDlgItem(1269))->GetCheck(), BST_CHECKED);
    Apply(548);
    EXPECT_EQ(Stored(kRecordChannels)[4], 1);
}

}  // namespace
}  // namespace pages_test
