// The dialog data helpers: channel grids packed two groups a byte, and which box reports a
// save, headless.

#include "controls/ChannelCheck.h"
#include "controls/DialogDataHelpers.h"

#include "controls/testing/BoxAnswers.h"
#include "core/LangTable.h"
#include "winui/DataExchange.h"
#include "winui/GridCtrl.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using winui::test::UiTest;

// Two grids side by side on one page: masks are set in one, packed to bytes, and unpacked into the
// other. At 300 by 400 the cells are 60 wide and at least 50 high, so layouts of one to eight
// groups with five columns all fit.
class ChannelPackingTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(page.CreateEx(0, "AfxWnd", "page", WS_POPUP | WS_VISIBLE, 0, 0, 800, 500,
                                  nullptr, nullptr));
        MakeGrid(from, 1001, 10);
        MakeGrid(to, 1002, 420);
    }
    void TearDown() override {
        from.DestroyWindow();
        to.DestroyWindow();
        page.DestroyWindow();
        UiTest::TearDown();
    }
    // The window must exist on the page under this id before SubclassDlgItem can attach the
    // wrapper to it.
    void MakeGrid(CChannelCheck& grid, int id, int x) {
        ASSERT_NE(::CreateWindowEx(0, GRIDCTRL_CLASSNAME, "", WS_CHILD | WS_VISIBLE, x, 10, 300,
                                   400, page.m_hWnd, reinterpret_cast<HMENU>(id), nullptr, nullptr),
                  nullptr);
        ASSERT_TRUE(grid.SubclassDlgItem(static_cast<UINT>(id), &page));
    }

    CWnd page;
    CChannelCheck from;
    CChannelCheck to;
};

TEST_F(ChannelPackingTest, EveryGroupCountRoundTrips) {
    // Neighbouring masks differ, so swapped nibbles would show, and both the empty and the full
    // mask occur.
    const std::uint8_t masks[] = {5, 15, 0, 9, 6, 1, 14, 8};
    for (unsigned groups = 1; groups <= 8; ++groups) {
        ASSERT_EQ(from.SetLayout(groups, 5), 1);
        ASSERT_EQ(to.SetLayout(groups, 5), 1);
        for (unsigned g = 0; g < groups; ++g) {
            from.SetCheck(g, masks[g]);
        }
        std::array<std::uint8_t, kPackedChannelBytes> packed;
        // Filled with a non-zero pattern so that the zeros checked below must have been written by
        // PackChannelChecks.
        packed.fill(0xAA);
        PackChannelChecks(from, packed, groups);
        // Two groups share a byte and an odd last group takes one more: five groups need 3 bytes.
        EXPECT_EQ(PackedChannelBytes(groups), (groups + 1) / 2);
        for (std::size_t i = PackedChannelBytes(groups); i < packed.size(); ++i) {
            EXPECT_EQ(packed[i], 0) << groups << " groups, byte " << i;
        }
        UnpackChannelChecks(to, packed, groups);
        for (unsigned g = 0; g < groups; ++g) {
            EXPECT_EQ(to.GetCheck(g), masks[g]) << groups << " groups, group " << g;
        }
    }
}

TEST_F(ChannelPackingTest, AnOddGroupGoesInTheLowNibbleOfItsOwnByte) {
    // One group (a 4-channel recorder) packs into byte 0; five groups use three bytes.
    ASSERT_EQ(from.SetLayout(5, 5), 1);
    // Even groups take the low nibble and odd groups the high one: masks 1 and 2 become 0x21, 3
    // and 4 become 0x43, and the lone 12 becomes 0x0C.
    const std::uint8_t masks[] = {1, 2, 3, 4, 12};
    for (unsigned g = 0; g < 5; ++g) {
        from.SetCheck(g, masks[g]);
    }
    std::array<std::uint8_t, kPackedChannelBytes> packed{};
    PackChannelChecks(from, packed, 5);
    EXPECT_EQ(packed[0], 0x21);
    EXPECT_EQ(packed[1], 0x43);
    EXPECT_EQ(packed[2], 0x0C);
    EXPECT_EQ(packed[3], 0);

    // The count argument decides what is packed, not the five groups in the grid, and the bytes
    // left from the previous call are cleared.
    PackChannelChecks(from, packed, 1);
    EXPECT_EQ(packed[0], 0x01);
    EXPECT_EQ(packed[1], 0);

    // Unpacking from fewer bytes than the groups need clears the groups past them.
    ASSERT_EQ(to.SetLayout(3, 5), 1);
    // Ticked beforehand so that the zero at the end shows the group was cleared. Group 2 would
    // come from byte 1, which the one-byte vector lacks; 0x5A gives A to group 0 and 5 to group 1.
    to.SetCheck(2, 15);
    const std::vector<std::uint8_t> one = {0x5A};
    UnpackChannelChecks(to, one, 3);
    EXPECT_EQ(to.GetCheck(0), 0x0A);
    EXPECT_EQ(to.GetCheck(1), 0x05);
    EXPECT_EQ(to.GetCheck(2), 0);
}

// The flag chooses the title, Warning when true and Prompt when false. A single code carries true
// even for 0 and 3, while a list that holds just those two gives false. An unknown code has no
// message.
TEST(SaveResults, WhichBoxReportsASave) {
    EXPECT_EQ(SaveResultMessageOf(0), (SaveResultMessage{546, true}));
    EXPECT_EQ(SaveResultMessageOf(1), (SaveResultMessage{547, true}));
    EXPECT_EQ(SaveResultMessageOf(2), (SaveResultMessage{549, true}));
    EXPECT_EQ(SaveResultMessageOf(3), (SaveResultMessage{548, true}));
    EXPECT_FALSE(SaveResultMessageOf(4).has_value());
    EXPECT_FALSE(SaveResultMessageOf(-1).has_value());

    struct Case {
        std::initializer_list<int> codes;
        SaveResultMessage message;
    };
    // The first 1 or 2 in the list wins, so 3, 2, 1 reports code 2 and 0, 1, 2 reports code 1.
    // Without either, a 3 anywhere before the end gives 548, and otherwise, also for an empty
    // list, the result is 546.
    const Case cases[] = {
        {{3, 0, -1}, {548, false}}, {{3, 2, 1, -1}, {549, true}}, {{0, -1}, {546, false}},
        {{0, 1, 2}, {547, true}},   {{3, 3}, {548, false}},  // no end mark needed
        {{0, -1, 1}, {546, false}},                          // a -1 still ends the walk
        {{}, {546, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveResultsMessageOf(c.codes), c.message);
    }
}

class SaveResultBoxesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The expected texts below are the English ones, so this language has to be loaded before
        // a box is shown.
        GetLangTable().Load(CLangTable::kEnglishLanguageId);
    }
    // Title of the latest box, or an empty string when none has been shown.
    std::string LastCaption() {
        const auto history = modal.History();
        return history.empty() ? std::string() : history.back().caption;
    }
};

TEST_F(SaveResultBoxesTest, SeveralCodesShowOneBox) {
    struct Case {
        std::initializer_list<int> codes;
        const char* text;
        const char* title;
    };
    const Case cases[] = {
        {{3, 0, -1}, "Save Successfully!", "Prompt"},
        {{3, 2, 1, -1}, "Save Failed, May be someone else is editing!", "Warning"},
        {{0, -1}, "Data not changed, don't need to save!", "Prompt"},
        {{0, 3}, "Save Successfully!", "Prompt"},  // the list ends without a -1
    };
    for (const Case& c : cases) {
        // The answer is queued before the call because the box opens and is answered inside
        // ShowSaveResults.
        controls::test::AnswerWarning(modal, IDOK, c.text);
        EXPECT_EQ(ShowSaveResults(c.codes), IDOK) << c.text;
        EXPECT_EQ(LastCaption(), c.title) << c.text;
    }
    // Four lists and four boxes: several codes in one list still show a single box.
    EXPECT_EQ(modal.History().size(), 4U);
}

TEST_F(SaveResultBoxesTest, OneCodeShowsItsWarning) {
    controls::test::AnswerWarning(modal, IDOK, "Data error!");
    EXPECT_EQ(ShowSaveResult(1), IDOK);
    EXPECT_EQ(LastCaption(), "Warning");
    // A code without a message returns 0 instead of a button id and leaves the history at one
    // entry.
    EXPECT_EQ(ShowSaveResult(7), 0);  // no box
    EXPECT_EQ(modal.History().size(), 1U);
}

// The range is checked on saving and both limits are allowed.
TEST_F(SaveResultBoxesTest, AnIntegerOutOfRangeKeepsTheDialogOpen) {
    EXPECT_EQ(IntRangeText(1, 99), "Please input a integer between 1 and 99.");
    CWnd page;
    ASSERT_TRUE(page.CreateEx(0, "AfxWnd", "page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr));
    CDataExchange loading(&page, FALSE);
    // FALSE means data is going to the controls, so even 500 passes without a box.
    ValidateIntRange(&loading, 500, 1, 99);
    EXPECT_FALSE(loading.Failed());
    CDataExchange inRange(&page, TRUE);
    ValidateIntRange(&inRange, 99, 1, 99);
    EXPECT_FALSE(inRange.Failed());
    EXPECT_TRUE(modal.History().empty());

    controls::test::AnswerWarning(modal, IDOK, "Please input a integer between -5 and 30.");
    CDataExchange saving(&page, TRUE);
    // 31 is one past the upper limit. The call shows the box and returns normally; the caller
    // learns of the refusal from Failed on the exchange object.
    ValidateIntRange(&saving, 31, -5, 30);
    EXPECT_TRUE(saving.Failed());
    EXPECT_EQ(LastCaption(), "Warning");
    page.DestroyWindow();
}

}  // namespace
