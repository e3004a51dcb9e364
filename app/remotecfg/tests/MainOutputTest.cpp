// The main output sequence: steps of a display mode, and the block to pane mapping.

#include <gtest/gtest.h>

#include <vector>

#include "core/LittleEndian.h"
#include "remotecfg/MainOutput.h"

namespace {

using namespace main_output;

// Checks the arithmetic and byte layout of the main output sequence on plain buffers, without a
// frame or recorder. A block is a row of items of kItemBytes, one for each step, with a 16-bit
// value at offset 0, the mode code at offset 4 and channel bytes from kPaneOffset. Those bytes are
// indexed by channel and hold a pane, while PaneEntries turns them round into a channel number for
// each pane, with 0 for an empty one.
TEST(MainOutput, StepsCoverTheChannelsAndStopAtTheItemsThereAre) {
    struct Case {
        int channels, panes, items, steps;
    };
    // Steps round up, so 16 channels in 6 panes need 3. The items available cap the result, as 40
    // channels in single panes with 2 items give 2, and 128 is a ceiling even with 130 items. Zero
    // panes give 0 instead of a division by zero.
    for (const Case& c :
         {Case{16, 4, 16, 4}, Case{16, 6, 16, 3}, Case{16, 36, 16, 1}, Case{0, 4, 16, 0},
          Case{40, 1, 2, 2}, Case{200, 1, 130, 128}, Case{3, 0, 4, 0}}) {
        EXPECT_EQ(StepCount(c.channels, c.panes, c.items), c.steps)
            << c.channels << " channels, " << c.panes << " panes, " << c.items << " items";
    }
}

TEST(MainOutput, ModesAreListedByChannelCount) {
    auto names = [](int channels) {
        std::vector<std::string> listed;
        for (const DisplayMode& mode : ListedModes(channels)) {
            listed.push_back(mode.name);
        }
        return listed;
    };
    EXPECT_TRUE(names(3).empty());
    EXPECT_EQ(names(4), (std::vector<std::string>{"1X1", "2X2"}));
    EXPECT_EQ(names(16), (std::vector<std::string>{"1X1", "2X2", "2X3", "3X3", "4X4"}));
    EXPECT_EQ(names(32).size(), 7u);
    EXPECT_EQ(ModeOfCode(0x40001).rows, 3);
    EXPECT_EQ(ModeOfCode(0x1234).panes, 1) << "an unknown code is one pane";
}

TEST(MainOutput, SixteenChannelsInTwoByThreeLeaveTheLastTwoPanesEmpty) {
    std::vector<std::uint8_t> block(16 * kItemBytes, 0);
    const DisplayMode& mode = ModeOfCode(0x40001);
    LayOutChannels(block, 3, mode, 16);
    // Two full steps use up channels 1 to 12, so the third starts at 2 * 6 + 1 = 13 and runs out
    // after 16.
    const std::vector<int> step3 = PaneEntries(block.data() + 2 * kItemBytes, 6, 16);
    EXPECT_EQ(step3, (std::vector<int>{13, 14, 15, 16, 0, 0}));
    EXPECT_EQ(PaneEntries(block.data(), 6, 16), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(le::LoadU32(block.data() + kItemBytes + 4), 0x40001u) << "every step's code";
    EXPECT_EQ(PaneEntries(block.data(), 6, 4), (std::vector<int>{1, 2, 3, 4, 0, 0}))
        << "channels the picker does not offer stay none";
}

TEST(MainOutput, StoringAChannelInTwoPanesKeepsTheFirst) {
    std::vector<std::uint8_t> item(kItemBytes, 0);
    EXPECT_TRUE(StoreStep(item.data(), {3, 0, 1, 2}, 0x20000, 25));
    EXPECT_EQ(le::LoadU16(item.data()), 25);
    // Channel 3 is in pane 0, so its byte, at index 2, holds 0. Channel 1 is in pane 2, and
    // channel 4 is in no pane and gets kNotShown.
    EXPECT_EQ(item[kPaneOffset + 2], 0);
    EXPECT_EQ(item[kPaneOffset + 0], 2);
    EXPECT_EQ(item[kPaneOffset + 3], kNotShown);
    // Channel 5 has a single byte and cannot name two panes. The call returns false but still
    // stores the first pane, 0.
    EXPECT_FALSE(StoreStep(item.data(), {5, 5, 0, 0}, 0x20000, 25));
    EXPECT_EQ(item[kPaneOffset + 4], 0);
}

}  // namespace
