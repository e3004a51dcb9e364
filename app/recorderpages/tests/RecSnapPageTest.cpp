// The record snapshot page against a simulated recorder through the frame.

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/RecSnap.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Gives the recorder a block of supported codes and a block of current settings, then checks which
// entries the page lists, which it selects and what Apply sends. Offer does this in the order the
// page needs: both blocks are set, the session reads them again and the page is shown. The lists
// hold names while the blocks hold codes, so the tests follow a code from the block to its entry
// and back.
constexpr std::uint32_t kCaps = corvane::DVR_CFG_SNAPSHOT_CAPS;
constexpr std::uint32_t kSnapshot = corvane::DVR_CFG_SNAPSHOT;

struct Caps {
    std::vector<std::uint32_t> resolutions, qualities, counts, intervals;
};

// Lays out four lists of 28 bytes, a count and then room for six codes, at offsets 0, 28, 56 and
// 84, which makes 112 bytes. A longer list would write its full count but only six codes.
std::vector<std::uint8_t> CapsBlock(const Caps& caps) {
    std::vector<std::uint8_t> block(112, 0);
    int offset = 0;
    for (const auto* list : {&caps.resolutions, &caps.qualities, &caps.counts, &caps.intervals}) {
        le::StoreU32(block.data() + offset, static_cast<std::uint32_t>(list->size()));
        for (std::size_t i = 0; i < list->size() && i < 6; ++i) {
            le::StoreU32(block.data() + offset + 4 + 4 * i, (*list)[i]);
        }
        offset += 28;
    }
    return block;
}

// The values follow the order of the lists in CapsBlock, but these are the chosen codes themselves
// and not positions in a list.
std::vector<std::uint8_t> SnapshotBlock(std::uint32_t resolution, std::uint32_t quality,
                                        std::uint32_t count, std::uint32_t interval) {
    std::vector<std::uint8_t> block(16, 0);
    le::StoreU32(block.data(), resolution);
    le::StoreU32(block.data() + 4, quality);
    le::StoreU32(block.data() + 8, count);
    le::StoreU32(block.data() + 12, interval);
    return block;
}

std::vector<std::string> Entries(CWnd& page, int id) {
    auto* list = static_cast<CComboBox*>(page.GetDlgItem(id));
    std::vector<std::string> entries;
    for (int i = 0; i < list->GetCount(); ++i) {
        CString text;
        list->GetLBText(i, text);
        entries.push_back(text.Str());
    }
    return entries;
}

class RecSnapPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CRecSnap>(RecorderPageKind::RecordSnap);
    }
    void Offer(const Caps& caps, std::vector<std::uint8_t> snapshot) {
        Model().SetBlock(kCaps, CapsBlock(caps));
        Model().SetBlock(kSnapshot, std::move(snapshot));
        ReloadSession();
        ShowPage(*page_);
    }
    CRecSnap* page_ = nullptr;
};

// Code 99 has no name and is left out, so three resolutions give two entries. Quality codes 2 to 6
// become "Lower" to "Highest", and a count of 0 reads "None".
TEST_F(RecSnapPage, TheListsOfferWhatTheRecorderSupports) {
    OpenSession();
    Offer({{4, 11, 99}, {2, 3, 4, 5, 6}, {0, 1, 2, 3}, {1, 5}}, SnapshotBlock(4, 4, 2, 5));
    EXPECT_EQ(Entries(*page_, 1280), (std::vector<std::string>{"D1", "1080P"}))
        << "an unknown code adds no entry";
    EXPECT_EQ(Entries(*page_, 1286),
              (std::vector<std::string>{"Lower", "Low", "Medium", "Higher", "Highest"}));
    EXPECT_EQ(Entries(*page_, 1778), (std::vector<std::string>{"None", "1", "2", "3"}));
    EXPECT_EQ(Text(Page(), 1286), "Medium");
    EXPECT_EQ(Text(Page(), 1778), "2");
    EXPECT_EQ(Text(Page(), 1777), "5");
    ExpectBox(546);
    Click(Page(), 1189);
    Settle();
    EXPECT_TRUE(Writes().empty());

    ASSERT_TRUE(Choose(Page(), 1280, "1080P"));
    ExpectBox(548);
    Click(Page(), 1189);
    Settle();
    std::vector<devsim::ConfigWrite> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    // The block gets code 11 for "1080P" and not its position 1 in the list; the other three
    // values stay as they were.
    EXPECT_EQ(writes[0].data, SnapshotBlock(11, 4, 2, 5));
    EXPECT_EQ(LogRows().back(), "Remote Config[Record  Basic]: Save Successfully!");
}

// Resolution 4 is the second of its codes and quality 6 the third of its own, so the selection has
// to be found by code. Interval 9 is missing from 1 and 5 and leaves its list without a choice.
TEST_F(RecSnapPage, TheStoredCodesAreShownWhereverTheyStandInTheLists) {
    OpenSession();
    // The resolution is the second entry; the interval is not offered at all.
    Offer({{2, 4}, {2, 4, 6}, {1, 3}, {1, 5}}, SnapshotBlock(4, 6, 3, 9));
    EXPECT_EQ(Text(Page(), 1280), "D1");
    EXPECT_EQ(Text(Page(), 1286), "Highest");
    EXPECT_EQ(Text(Page(), 1778), "3");
    EXPECT_EQ(Text(Page(), 1777), "");
    // Unchanged: the list without a choice keeps the stored interval; leaving asks nothing.
    HidePage();
    Settle();
}

TEST_F(RecSnapPage, ACountAboveSixIsReadAsSix) {
    OpenSession();
    std::vector<std::uint8_t> caps = CapsBlock({{1, 2, 3, 4, 5, 6}, {4}, {1}, {1}});
    // Overwrites the first list's count alone. Without a limit of six the page would read on past
    // the list's 28 bytes into the codes of the next ones.
    le::StoreU32(caps.data(), 0xFFFFFFFF);
    Model().SetBlock(kCaps, caps);
    ReloadSession();
    ShowPage(*page_);
    EXPECT_EQ(Entries(*page_, 1280).size(), 6u);
}

}  // namespace
}  // namespace pages_test
