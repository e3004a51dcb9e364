// The spot output page against a simulated recorder through the frame: sequence pages of the
// recorder's split layout, their cells and dwell times.

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/Spot.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Shows the spot output as a series of split-screen pages and checks what paging and saving do to
// the recorder's block. The block holds one item per page: the dwell time at byte 0, the layout
// mode at byte 4, and from byte 8 one byte per channel giving its zero-based cell, with 255 for
// none. The picker works the other way round, from cell to channel, so storing a page turns the
// table over. Tests open a session, may edit the block and reload, and then show the page.
constexpr std::uint32_t kSpotBlock = corvane::DVR_CFG_SPOT_OUTPUT;
constexpr std::size_t kItem = 136;

class SpotPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CSpot>(RecorderPageKind::Spot);
    }
    devsim::RecorderServer& Open(int channels) {
        devsim::RecorderOptions options;
        options.channels = channels;
        return OpenSession(options);
    }
    // The Spot label of the menu page (hidden, as the frame keeps it).
    void Show() { Command(1144); }
    HWND Page() { return Visible(RecorderPageKind::Spot) ? page_->m_hWnd : nullptr; }
    bool Shown(int id) { return page_->GetDlgItem(id)->IsWindowVisible() != FALSE; }
    // Returns the channel counted from 1, or 0 for a cell set to None.
    int Cell(int cell) { return page_->Picker().GetCellChannel(static_cast<unsigned>(cell)); }
    // Entry 0 is None and entry n is channel n, so Put(2, 1) places channel 1 in the third cell.
    void Put(int cell, int entry) { page_->Picker().List(cell).SetCurSel(entry); }
    // Changes the recorder's block and reloads the session, so it belongs after Open and before
    // Show.
    void Edit(const std::function<void(std::vector<std::uint8_t>&)>& change) {
        std::vector<std::uint8_t> block = Model().Block(kSpotBlock);
        change(block);
        Model().SetBlock(kSpotBlock, block);
        ReloadSession();
    }
    // Box 548 goes with a save that wrote something; callers expecting nothing to be written pass
    // 546.
    void Apply(int box = 548) {
        ExpectBox(box);
        Click(Page(), 1189);
        Settle();
    }

    CSpot* page_ = nullptr;
};

TEST_F(SpotPage, SixteenChannelsInTwoByTwoMakeFourPages) {
    Open(16);
    Show();
    ASSERT_NE(Page(), nullptr);
    // 16 channels at four cells a page make 4 pages. Button 1287 goes back and 1288 forward, and
    // each is hidden where there is no further page.
    EXPECT_EQ(Text(Page(), 1642), "1/4");
    EXPECT_FALSE(Shown(1287));
    EXPECT_TRUE(Shown(1288));
    EXPECT_EQ(Text(Page(), 1283), "2X2");
    EXPECT_FALSE(page_->GetDlgItem(1283)->IsWindowEnabled());
    EXPECT_EQ(page_->Picker().CreatedCells(), 4);
    for (int cell = 0; cell < 4; ++cell) {
        EXPECT_EQ(Cell(cell), cell + 1);
    }
    EXPECT_EQ(Text(Page(), 1286), "10");
    Click(Page(), 1288);
    EXPECT_EQ(Text(Page(), 1642), "2/4");
    EXPECT_EQ(Cell(0), 5);
    EXPECT_TRUE(Shown(1287));
    Click(Page(), 1288);
    Click(Page(), 1288);
    EXPECT_EQ(Text(Page(), 1642), "4/4");
    EXPECT_FALSE(Shown(1288));
    // Paging takes the shown cells back into the block, and doing that without an edit must not
    // count as a change.
    EXPECT_TRUE(page_->IsPageUnchanged());
}

TEST_F(SpotPage, AChannelInTwoCellsBlocksPagesAndApply) {
    Open(16);
    Show();
    // Channel 1 is already in the first cell. The stored form has a single cell byte per channel
    // and could not hold both places, so box 722 stops paging as well as saving.
    Put(2, 1);
    ExpectBox(722);
    Click(Page(), 1288);
    Settle();
    EXPECT_EQ(page_->ShownPage(), 0);
    ExpectBox(722);
    Click(Page(), 1189);
    Settle();
    EXPECT_TRUE(Writes().empty());

    // A cell set to None puts no channel there.
    Put(2, 0);
    Click(Page(), 1288);
    EXPECT_EQ(page_->ShownPage(), 1);
    Apply();
    const std::vector<std::uint8_t> stored = Stored(kSpotBlock);
    // The index is the channel and the value its cell: channel 1 stays in cell 0, while channel 3
    // has no cell any more.
    EXPECT_EQ(stored[8 + 0], 0);
    EXPECT_EQ(stored[8 + 2], 255) << "channel 3 was taken out of page 1";
    EXPECT_EQ(LogRows().back(), "Remote Config[Spot]: Save Successfully!");
}

TEST_F(SpotPage, StoringDropsCellsOutOfRangeAndWritesThePagesMode) {
    Open(8);
    Edit([](std::vector<std::uint8_t>& block) {
        block[8 + 2] = 7;                                 // channel 3 in a cell 2 x 2 lacks
        le::StoreU32(block.data() + kItem + 4, 0x10000);  // page 2 says 1 x 1
        le::StoreU16(block.data(), 1);                    // 1 s: "10" is the first "1..."
    });
    Show();
    EXPECT_EQ(Cell(2), 0);
    EXPECT_EQ(Text(Page(), 1286), "10");
    Click(Page(), 1288);
    Apply();
    const std::vector<std::uint8_t> stored = Stored(kSpotBlock);
    EXPECT_EQ(stored[8 + 2], 255);
    // The list had no entry for 1 and showed "10", and storing the page writes what is shown. Page
    // 2 likewise takes the 2 x 2 mode in place of the one it held.
    EXPECT_EQ(le::LoadU16(stored.data()), 10);
    EXPECT_EQ(le::LoadU32(stored.data() + kItem + 4), 0x20000u);
}

TEST_F(SpotPage, PagesStopAtTheItemsTheBlockHolds) {
    Open(16);
    // Two items are 272 bytes. The channels would fill four pages, but the page count must not run
    // past the block.
    Edit([](std::vector<std::uint8_t>& block) { block.resize(2 * kItem); });
    Show();
    EXPECT_EQ(Text(Page(), 1642), "1/2");
    Click(Page(), 1288);
    EXPECT_FALSE(Shown(1288));
    EXPECT_EQ(Cell(0), 5);
    EXPECT_TRUE(page_->IsPageUnchanged());
}

TEST_F(SpotPage, LayoutsThePickerCannotHoldAreSentBackUnchanged) {
    for (std::uint32_t mode : {0x1000000u, 0x2000000u}) {
        SCOPED_TRACE(mode);
        Open(16);
        Edit([&](std::vector<std::uint8_t>& block) {
            for (std::size_t item = 0; item < block.size() / kItem; ++item) {
                le::StoreU32(block.data() + item * kItem + 4, mode);
            }
            // Channel 11 in cell 40 is out of range for 2 x 2 and would be dropped there. Here it
            // has to survive, as the page is not editable and must not store its picker.
            block[8 + 10] = 40;  // a cell only the large layout has
        });
        const std::vector<std::uint8_t> before = Model().Block(kSpotBlock);
        Show();
        EXPECT_FALSE(page_->Editable());
        EXPECT_EQ(Text(Page(), 1642), "1/1");
        EXPECT_TRUE(page_->IsPageUnchanged());
        Apply(546);
        // The whole block is compared, so a change to a mode, a dwell time or a cell in one of the
        // items would show.
        EXPECT_EQ(Model().Block(kSpotBlock), before);
        EXPECT_TRUE(Writes().empty());
        HidePage();
        Settle();
    }
}

}  // namespace
}  // namespace pages_test
