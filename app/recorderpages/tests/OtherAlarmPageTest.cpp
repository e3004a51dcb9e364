// The exception alarm page against a simulated recorder through the frame.

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/alarm/OtherAlarm.h"
#include "winui/testkit/Input.h"

using namespace winui::test;

namespace pages_test {
namespace {

constexpr std::uint32_t kDiskFull = corvane::DVR_CFG_EXCEPTION_DISK_FULL;
constexpr std::uint32_t kNetDown = corvane::DVR_CFG_EXCEPTION_NET_DOWN;

// Builds the 20-byte item: threshold at 0, sound at 4, a 64-bit output mask at 8 with bit 0 for
// the first output, and mail at 16.
std::vector<std::uint8_t> Item(std::uint32_t threshold, std::uint32_t sound, std::uint64_t outputs,
                               std::uint32_t mail) {
    std::vector<std::uint8_t> item(20, 0);
    le::StoreU32(&item[0], threshold);
    le::StoreU32(&item[4], sound);
    le::StoreU64(&item[8], outputs);
    le::StoreU32(&item[16], mail);
    return item;
}

devsim::RecorderOptions Recorder(int outputs) {
    devsim::RecorderOptions options;
    options.alarmOutputs = outputs;
    return options;
}

class OtherAlarmPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<COtherAlarm>(RecorderPageKind::OtherAlarm);
    }
    // OpenSession has to come first, as Model() uses its recorder. The block is changed on the
    // recorder, so the session is entered again to bring it into the frame's cache before the page
    // loads.
    void Show(std::vector<std::uint8_t> diskFull) {
        Model().SetBlock(kDiskFull, std::move(diskFull));
        ReloadSession();
        ShowPage(*page_);
    }
    bool Shown(int id) { return ::IsWindowVisible(::GetDlgItem(Page(), id)) != 0; }
    COtherAlarm* page_ = nullptr;
};

TEST_F(OtherAlarmPage, DiskThresholdsSelectTheFirstEntryBeginningWithThem) {
    OpenSession(Recorder(4));
    // The number is matched as text against the start of the entries: 1 finds "128 MB", while 100
    // begins no entry and falls back to "0 MB".
    const std::pair<std::uint32_t, const char*> cases[] = {
        {256, "256 MB"}, {1, "128 MB"}, {100, "0 MB"}, {0, "0 MB"}, {2048, "2048 MB"}};
    for (const auto& [threshold, entry] : cases) {
        HidePage();  // the threshold is kept as it is: no prompt
        Show(Item(threshold, 0, 0, 0));
        EXPECT_EQ(Text(Page(), 1445), entry) << threshold;
    }
    ExpectBox(546);
    Click(Page(), 1216);
    Settle();
    EXPECT_TRUE(Writes().empty());
    // The last case left 2048 held, so "None", stored as 0, is a real change and gets sent.
    ASSERT_TRUE(Choose(Page(), 1445, "None"));
    ExpectBox(548);
    Click(Page(), 1216);
    Settle();
    EXPECT_EQ(Stored(kDiskFull), Item(0, 0, 0, 0));
    EXPECT_EQ(LogRows().back(), "Remote Config[Other Alarm ]: Save Successfully!");
}

TEST_F(OtherAlarmPage, OneOutputShowsOneBoxCheckedOnlyForMaskOne) {
    OpenSession(Recorder(1));
    // Mask 3 has bits 0 and 1 set, yet the single box stays clear because it stands for the whole
    // mask being 1. Checking it writes 1, which drops bit 1.
    Show(Item(0, 0, 3, 0));
    EXPECT_TRUE(Shown(1802));
    EXPECT_FALSE(Shown(1803));
    EXPECT_FALSE(Shown(1806));
    EXPECT_FALSE(::IsDlgButtonChecked(Page(), 1802));
    SetChecked(Page(), 1802, true);
    ExpectBox(548);
    Click(Page(), 1216);
    Settle();
    EXPECT_EQ(Stored(kDiskFull), Item(0, 0, 1, 0));
}

TEST_F(OtherAlarmPage, TheNetworkTypeWritesItsMaskTwiceAndOnlyTheShownTypeIsSent) {
    OpenSession(Recorder(4));
    ShowPage(*page_);
    ASSERT_TRUE(Choose(Page(), 1437, 2));
    EXPECT_FALSE(Shown(1445));
    SetChecked(Page(), 1802, true);
    SetChecked(Page(), 1804, true);
    ExpectBox(548);
    Click(Page(), 1216);
    Settle();
    std::vector<devsim::ConfigWrite> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].id, kNetDown);
    // Boxes 1802 and 1804 are bits 0 and 2, so the mask is 1 + 4 = 5. The threshold list is hidden
    // for this type, and the same 5 goes into the first word as well as the mask field.
    EXPECT_EQ(writes[0].data, Item(5, 1, 5, 0));
}

TEST_F(OtherAlarmPage, ATypeSwitchDropsTheEditsOfTheTypeShownBefore) {
    OpenSession(Recorder(4));
    Show(Item(256, 0, 0, 0));
    SetChecked(Page(), 1439, true);
    // Moving to type 1 and back loads type 0 afresh, so the check on 1439 is gone and the page
    // counts as unchanged.
    ASSERT_TRUE(Choose(Page(), 1437, 1));
    ASSERT_TRUE(Choose(Page(), 1437, 0));
    EXPECT_FALSE(::IsDlgButtonChecked(Page(), 1439));
    HidePage();
    Settle();  // no prompt
    EXPECT_TRUE(Writes().empty());
}

TEST_F(OtherAlarmPage, DefaultShowsTheRecordersItemAndShortBlocksReadAsZeros) {
    OpenSession(Recorder(4));
    // The five bytes cover the threshold 1 and one byte of the sound word; the 15 missing bytes
    // count as zero, so 1439 is clear.
    Show(std::vector<std::uint8_t>{1, 0, 0, 0, 0});
    EXPECT_EQ(Text(Page(), 1445), "128 MB");
    EXPECT_FALSE(::IsDlgButtonChecked(Page(), 1439));
    // Another entry chosen: its size is written.
    ASSERT_TRUE(Choose(Page(), 1445, "512 MB"));
    EXPECT_FALSE(page_->IsPageUnchanged());
    EXPECT_EQ(le::LoadU32(page_->HeldItem(0).data()), 512u);
    // Default replaces the chosen 512 with the recorder's default item: 256, with 1439 and the
    // first output checked.
    Click(Page(), 1429);
    EXPECT_EQ(Text(Page(), 1445), "256 MB");
    EXPECT_TRUE(::IsDlgButtonChecked(Page(), 1439));
    EXPECT_TRUE(::IsDlgButtonChecked(Page(), 1802));
    // The frame holds a 5-byte block: a 20-byte item is refused as not cached.
    ExpectBox(547);
    Click(Page(), 1216);
    Settle();
    EXPECT_TRUE(Writes().empty());
}

}  // namespace
}  // namespace pages_test
