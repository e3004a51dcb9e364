// The PTZ serial page against a simulated recorder through the frame: the address check of
// the shown channel, protocol and baud codes the lists cannot show, and loads that always
// start on the first strip page.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/PtzSerialConfig.h"
#include "winui/ComboBox.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Changes serial items on the simulated recorder, shows them on the page and compares the stored
// bytes after Apply. Items are 32 bytes a channel; the tests read or set a flag at byte 4, the
// address at 5, the protocol id at 8 and the baud code at 12. Blocks set through Model() reach the
// page only after ReloadSession and a new ShowPage.
constexpr std::uint32_t kSerial = corvane::DVR_CFG_PTZ_SERIAL;
constexpr std::size_t kItem = 32;

class PtzSerialPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CPtzSerialConfig>(RecorderPageKind::PtzSerial);
    }
    void Open(int channels) {
        devsim::RecorderOptions options;
        options.channels = channels;
        OpenSession(options);
    }
    void SetItem(int channel, std::uint32_t protocol, std::uint32_t baud) {
        std::vector<std::uint8_t> block = Model().Block(kSerial);
        le::StoreU32(block.data() + channel * kItem + 8, protocol);
        le::StoreU32(block.data() + channel * kItem + 12, baud);
        Model().SetBlock(kSerial, block);
    }
    std::string Shown(int list) {
        auto* combo = static_cast<CComboBox*>(page_->GetDlgItem(list));
        // A list without a selection gives an empty string, which is how the tests see a code that
        // has no entry.
        if (combo->GetCurSel() < 0) {
            return "";
        }
        CString text;
        combo->GetLBText(combo->GetCurSel(), text);
        return text.Str();
    }
    // The pointer leads into stored_, so the bytes outlive the call but only until the next
    // StoredItem replaces them.
    const std::uint8_t* StoredItem(int channel) {
        stored_ = Stored(kSerial);
        return stored_.data() + channel * kItem;
    }
    void Apply(int box) {
        ExpectBox(box);
        Click(Page(), 1189);
        Settle();
    }

    CPtzSerialConfig* page_ = nullptr;
    std::vector<std::uint8_t> stored_;
};

TEST_F(PtzSerialPage, TheRecordersProtocolsAndCodesAreShownAndUnknownOnesKept) {
    // More protocols than twenty: the list holds them all.
    Open(24);
    // Ids count from 0 and the names from 1, so id 22 shows "PROTOCOL 23". Baud code 6 is 9600 and
    // code 13 is 921600.
    SetItem(0, 22, 6);
    SetItem(1, 99, 20);
    SetItem(2, 1, 13);
    ReloadSession();
    ShowPage(*page_);
    EXPECT_EQ(static_cast<CComboBox*>(page_->GetDlgItem(1297))->GetCount(), 24);
    EXPECT_EQ(Shown(1297), "PROTOCOL 23");
    EXPECT_EQ(Shown(1465), "9600");
    EXPECT_EQ(Text(Page(), 1463), "1");
    Click(Page(), 1254);
    EXPECT_EQ(Shown(1297), "") << "protocol id 99 is not listed";
    EXPECT_EQ(Shown(1465), "") << "baud code 20 is not a rate";
    Click(Page(), 1255);
    EXPECT_EQ(Shown(1297), "PROTOCOL 02");
    EXPECT_EQ(Shown(1465), "921600");

    Click(Page(), 1254);
    // Ticking 1461 changes byte 4 and so gives Apply something to write. The two lists without a
    // selection must leave 99 and 20 in the item.
    ASSERT_TRUE(SetChecked(Page(), 1461, true));
    Apply(548);
    EXPECT_EQ(StoredItem(1)[4], 1);
    EXPECT_EQ(le::LoadU32(StoredItem(1) + 8), 99u);
    EXPECT_EQ(le::LoadU32(StoredItem(1) + 12), 20u);

    ASSERT_TRUE(Choose(Page(), 1297, "PROTOCOL 05"));
    ASSERT_TRUE(Choose(Page(), 1465, "4800"));
    Apply(548);
    // The entries chosen by name are stored as codes: "PROTOCOL 05" as 4 and "4800" as 5.
    EXPECT_EQ(le::LoadU32(StoredItem(1) + 8), 4u);
    EXPECT_EQ(le::LoadU32(StoredItem(1) + 12), 5u);
    EXPECT_EQ(LogRows().back(), "Remote Config[Serial Port]: Save Successfully!");
}

// Switching away from channel 3 accepts 300 without a box and keeps 300 - 256 = 44. Apply then
// passes because channel 1, now shown, has the address 1.
TEST_F(PtzSerialPage, OnlyTheShownChannelsAddressIsChecked) {
    Open(4);
    ShowPage(*page_);
    Click(Page(), 1255);
    ASSERT_TRUE(SetText(Page(), 1463, "300"));
    Click(Page(), 1253);
    EXPECT_EQ(Text(Page(), 1463), "1");
    Apply(548);
    EXPECT_EQ(StoredItem(2)[5], 44) << "300 keeps its low eight bits";

    const std::vector<std::uint8_t> before = Stored(kSerial);
    // Both addresses are refused on the shown channel; 256 would leave 0 in its low eight bits.
    // The refusal stops the whole save, so the tick of 1461 is not stored either.
    for (const char* address : {"0", "256"}) {
        SCOPED_TRACE(address);
        ASSERT_TRUE(SetText(Page(), 1463, address));
        ASSERT_TRUE(SetChecked(Page(), 1461, true));
        ExpectBox(987);
        Click(Page(), 1189);
        Settle();
        EXPECT_EQ(Stored(kSerial), before);
    }
    EXPECT_EQ(Writes().size(), 1u);
}

TEST_F(PtzSerialPage, ALoadStartsOnTheFirstStripPageAndCopyTakesTheWholeItem) {
    Open(20);
    std::vector<std::uint8_t> block = Model().Block(kSerial);
    // Bytes 16 to 31 get the values 48 to 93, and byte 6 gets 0xA5 below. A copy that took only
    // the fields on display would lose them.
    for (std::size_t i = 16; i < kItem; ++i) {
        block[16 * kItem + i] = static_cast<std::uint8_t>(i * 3);
    }
    block[16 * kItem + 6] = 0xA5;
    Model().SetBlock(kSerial, block);
    ReloadSession();
    ShowPage(*page_);
    Click(Page(), 1276);
    EXPECT_EQ(page_->ShownChannel(), 16);
    EXPECT_EQ(Text(Page(), 1463), "17");
    ASSERT_TRUE(Choose(Page(), 1249, "3"));
    ExpectBox(728);
    Click(Page(), 1231);
    Settle();
    Apply(548);
    const std::vector<std::uint8_t> stored = Stored(kSerial);
    // Channel 17's item, bytes 512 to 543, must equal channel 3's, bytes 64 to 95; the copied item
    // brings its address 17 along.
    EXPECT_TRUE(std::equal(stored.begin() + 16 * kItem, stored.begin() + 17 * kItem,
                           stored.begin() + 2 * kItem));

    HidePage();
    Settle();
    ShowPage(*page_);
    // Unlike a page that keeps its strip page over a load, this one returns to the first, though
    // channel 17 was shown when it was left.
    EXPECT_EQ(page_->StripPage(), 0);
    EXPECT_EQ(page_->ShownChannel(), 0);
    EXPECT_EQ(Text(Page(), 1253), "1");
    EXPECT_TRUE(page_->GetDlgItem(1276)->IsWindowVisible());
    EXPECT_FALSE(page_->GetDlgItem(1275)->IsWindowVisible());
}

}  // namespace
}  // namespace pages_test
