// The channel page against a simulated recorder through the frame: the names grid and the
// record-state box over the live-display block.

#include <gtest/gtest.h>

#include <cstring>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/ChannelBasic.h"

using namespace winui::test;

namespace pages_test {
namespace {

constexpr std::uint32_t kChannels = corvane::DVR_CFG_CHANNEL;
constexpr std::uint32_t kDisplay = corvane::DVR_CFG_LIVE_DISPLAY;
// An item keeps its shown flag as a 32-bit word at byte 4 and its name from byte 8 to the end,
// which is 132 bytes: 131 characters and the closing zero.
constexpr std::size_t kItem = 140;

// Reads up to the first zero byte, so the name field must be terminated or the read runs on into
// the next item.
std::string NameOf(const std::vector<std::uint8_t>& block, int channel) {
    return reinterpret_cast<const char*>(block.data() + channel * kItem + 8);
}

// The tests change the simulated recorder's block, reload the session, show the page and then
// compare the grid, the recorder's stored block and the log. Channels count from 0 in the blocks
// and from 1 in the grid, where row 0 is the header.
class ChannelBasicPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CChannelBasic>(RecorderPageKind::ChannelBasic);
    }
    devsim::RecorderServer& Open(int channels) {
        devsim::RecorderOptions options;
        options.channels = channels;
        return OpenSession(options);
    }
    // Changes the recorder's block only; the tests call ReloadSession afterwards, before they show
    // the page. The whole field is zeroed first so that a shorter name leaves no tail of the old
    // one. The copy is not bounded, so a name may have at most 131 bytes.
    void SetName(int channel, const char* name, bool shown) {
        std::vector<std::uint8_t> block = Model().Block(kChannels);
        std::memset(block.data() + channel * kItem + 8, 0, 132);
        std::memcpy(block.data() + channel * kItem + 8, name, std::strlen(name));
        le::StoreU32(block.data() + channel * kItem + 4, shown ? 1 : 0);
        Model().SetBlock(kChannels, block);
    }
    void Show() { Command(1127); }
    // Null while the page is hidden, so a test can assert on it that the page really came up.
    HWND Page() { return Visible(RecorderPageKind::ChannelBasic) ? page_->m_hWnd : nullptr; }
    CGridCtrl& Grid() { return page_->Grid(); }
    // The row is a grid row, so channel 0 is row 1. A cell that is no check cell reads as
    // unchecked, which is why the grid test checks the cell type separately.
    bool Checked(int row) {
        auto* cell = dynamic_cast<CGridCellCheck*>(Grid().GetCell(row, 2));
        return cell != nullptr && cell->GetCheck();
    }
    // The box must be announced before the click that raises it. The default, 548, is the one for
    // a successful save.
    void Apply(int box = 548) {
        ExpectBox(box);
        Click(Page(), 1189);
        Settle();
    }

    CChannelBasic* page_ = nullptr;
};

TEST_F(ChannelBasicPage, GridHoldsTheChannelsThenReadOnlyFillerRows) {
    for (int channels : {8, 16}) {
        SCOPED_TRACE(channels);
        Open(channels);
        Show();
        ASSERT_NE(Page(), nullptr);
        CRect client;
        // Rows are 25 pixels high and the header takes one. Eight channels need 225 pixels and
        // sixteen need 425, so the two cases fall on either side of the client height.
        Grid().GetClientRect(&client);
        // Filler rows only where the channels leave room below them.
        const bool filled = (channels + 1) * 25 < client.Height();
        EXPECT_EQ(filled, channels == 8) << client.Height();
        // With filler rows the grid runs past the lower edge. A height of 300 would give 300 / 25
        // + 2 = 14 rows: the header, eight channels and five fillers.
        EXPECT_EQ(Grid().GetRowCount(), filled ? client.Height() / 25 + 2 : channels + 1);
        EXPECT_EQ(Grid().GetFixedRowCount(), 1);
        EXPECT_EQ(std::string(Grid().GetItemText(0, 1).Str()), "Channel Name");
        for (int row = 1; row <= channels; ++row) {
            EXPECT_EQ(std::string(Grid().GetItemText(row, 0).Str()), std::to_string(row));
            EXPECT_NE(Grid().GetItemState(row, 0) & GVIS_READONLY, 0u);
            EXPECT_EQ(Grid().GetItemState(row, 1) & GVIS_READONLY, 0u);
            EXPECT_NE(dynamic_cast<CGridCellCheck*>(Grid().GetCell(row, 2)), nullptr);
        }
        // The default names carry two digits, so channel 8 is "CAMERA 08" and channel 16 is
        // "CAMERA 16".
        EXPECT_EQ(std::string(Grid().GetItemText(channels, 1).Str()),
                  "CAMERA " + std::to_string(channels / 10) + std::to_string(channels % 10));
        for (int row = channels + 1; row < Grid().GetRowCount(); ++row) {
            for (int column = 0; column < 3; ++column) {
                EXPECT_NE(Grid().GetItemState(row, column) & GVIS_READONLY, 0u) << row;
            }
        }
        EXPECT_TRUE(page_->IsPageUnchanged());
        // The page is left before the next pass opens a session with another channel count.
        HidePage();
        Settle();
    }
}

TEST_F(ChannelBasicPage, NamesOutsideAsciiShowButAreRefusedOnSave) {
    Open(4);
    // Block channel 1 is grid row 2, which is the row read and edited below.
    SetName(1, "\xE5\x89\x8D\xE9\x97\xA8", true);  // a Chinese name, in UTF-8
    ReloadSession();
    Show();
    EXPECT_EQ(std::string(Grid().GetItemText(2, 1).Str()), "\xE5\x89\x8D\xE9\x97\xA8");
    EXPECT_TRUE(Checked(2));
    EXPECT_FALSE(Checked(1));
    // The refusal comes before anything is sent: the box is 979, the recorder sees no write and
    // the log gets no row, not even a failed one.
    ExpectBox(979);
    Click(Page(), 1189);
    Settle();
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(LogRows().empty());

    // An empty name passes; a long one is cut to what the field holds.
    Grid().SetItemText(2, 1, "");
    // The field has 132 bytes and keeps its closing zero, so 131 of the 140 characters survive.
    Grid().SetItemText(3, 1, std::string(140, 'x').c_str());
    Apply();
    const std::vector<std::uint8_t> stored = Stored(kChannels);
    EXPECT_EQ(NameOf(stored, 1), "");
    EXPECT_EQ(NameOf(stored, 2), std::string(131, 'x'));
    // Clearing the name must not touch the shown flag that SetName gave the same channel.
    EXPECT_EQ(le::LoadU32(stored.data() + kItem + 4), 1u);
    EXPECT_EQ(LogRows().back(), "Remote Config[Channel]: Save Successfully!");
}

TEST_F(ChannelBasicPage, DefaultRestoresNamesAndFlagsButNotTheRecordStateBox) {
    Open(4);
    SetName(0, "Gate", true);
    SetName(3, "Yard", false);
    ReloadSession();
    Show();
    // The box is moved off its loaded state first, so a Default that reset it too would be
    // noticed.
    ASSERT_TRUE(SetChecked(Page(), 1645, false));
    Click(Page(), 1188);
    EXPECT_EQ(std::string(Grid().GetItemText(1, 1).Str()), "CAMERA 01");
    EXPECT_EQ(std::string(Grid().GetItemText(4, 1).Str()), "CAMERA 04");
    EXPECT_FALSE(Checked(1));
    EXPECT_EQ(::SendMessage(::GetDlgItem(Page(), 1645), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Default edits the page alone; the recorder changes only with the Apply that follows.
    EXPECT_TRUE(Writes().empty());
    Apply();
    EXPECT_EQ(NameOf(Stored(kChannels), 0), "CAMERA 01");
    // One Apply saves both blocks: the names go to the channel block and the unchecked box to the
    // flags at byte 164 of the display block.
    EXPECT_EQ(Stored(kDisplay)[164], 0);
}

// The box stands for the channels in full groups of four and is checked only if all their flags
// are set. Six channels make 6 / 4 * 4 = 4 inspected flags, so the zeros of the last two do not
// uncheck it.
TEST_F(ChannelBasicPage, RecordStateBoxReadsAndWritesWholeGroupsOfFour) {
    struct Case {
        int channels;
        std::vector<std::uint8_t> flags;
        bool checked;
    };
    const Case cases[] = {
        {4, {1, 1, 1, 1}, true},
        {4, {1, 1, 0, 1}, false},
        {6, {1, 1, 1, 1, 0, 0}, true},  // flags 5 and 6 are not looked at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        Open(c.channels);
        std::vector<std::uint8_t> block = Model().Block(kDisplay);
        std::copy(c.flags.begin(), c.flags.end(), block.begin() + 164);
        Model().SetBlock(kDisplay, block);
        ReloadSession();
        Show();
        EXPECT_EQ(::SendMessage(::GetDlgItem(Page(), 1645), BM_GETCHECK, 0, 0) == BST_CHECKED,
                  c.checked);
        // Unchecked with a flag set, or checked: a save would change something only when
        // the inspected flags are mixed.
        EXPECT_EQ(page_->IsPageUnchanged(), c.checked);
        ASSERT_TRUE(SetChecked(Page(), 1645, false));
        // Leaving a changed page asks first, and the OK given here saves, which raises the second
        // box. The mixed case gets both boxes although its box was already unchecked, because
        // saving would still clear its three set flags.
        ExpectBox(733, IDOK);
        ExpectBox(548);
        HidePage();
        Settle();
        const std::vector<std::uint8_t> stored = Stored(kDisplay);
        for (int i = 0; i < c.channels; ++i) {
            // Flags inside the full groups are cleared; those past them must still be what the
            // case put there.
            EXPECT_EQ(stored[164 + i], i < c.channels / 4 * 4 ? 0 : c.flags[i]) << i;
        }
    }
}

TEST_F(ChannelBasicPage, LoadingLeavesTheCachedDisplayBlockAlone) {
    Open(4);
    std::vector<std::uint8_t> block = Model().Block(kDisplay);
    // The recorder has four channels but its block now claims eight at byte 32, so a write into
    // the shared cache while loading would show as a difference.
    le::StoreU32(block.data() + 32, 8);
    Model().SetBlock(kDisplay, block);
    ReloadSession();
    Show();
    EXPECT_EQ(Cached(kDisplay), block) << "the recorder's count goes into the page's copy";
    // The page would send the recorder's own channel count, so it counts as a change.
    EXPECT_FALSE(page_->IsPageUnchanged());
    Apply();
    // The save replaces the claimed 8 with the recorder's real channel count.
    EXPECT_EQ(le::LoadU32(Stored(kDisplay).data() + 32), 4u);
}

}  // namespace
}  // namespace pages_test
