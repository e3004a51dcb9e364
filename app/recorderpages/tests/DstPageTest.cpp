// The daylight-saving page against a simulated recorder through the frame.

#include <gtest/gtest.h>

#include <array>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/DSTDlg.h"
#include "winui/DateTimeCtrl.h"

using namespace winui::test;

namespace pages_test {
namespace {

// The period rule is first tested alone, by passing hand-built 28-byte blocks to the page's static
// check without any window. The fixture then puts blocks of the same layout into the simulated
// recorder, shows the page and looks at its controls, at the writes the recorder received and at
// the log. A save can end in three ways here, told apart by the box: sent (548), nothing to send
// (546) or refused as reversed (721).
constexpr std::uint32_t kDst = corvane::DVR_CFG_DST;

// Months count from 0 for January and weekdays from 0 for Sunday, while days count from 1. Week 5
// means the last one in the month. Times are seconds after midnight, so 86399 is 23:59:59. Date
// mode uses the days, the other mode the week and weekday.
struct Period {
    bool dateMode;
    int startMonth, startDay, startWeek, startWeekday;
    int endMonth, endDay, endWeek, endWeekday;
    std::uint32_t startSeconds, endSeconds;
};

// The block's order differs from the struct's: both month and day pairs come first, then both week
// and weekday pairs. Bytes 8 to 13 and 24 to 27 stay zero, which is enough for the period check;
// StoreBlock fills them for the page.
std::array<std::uint8_t, 28> BlockOf(const Period& p) {
    std::array<std::uint8_t, 28> b{};
    b[0] = static_cast<std::uint8_t>(p.startMonth);
    b[1] = static_cast<std::uint8_t>(p.startDay);
    b[2] = static_cast<std::uint8_t>(p.endMonth);
    b[3] = static_cast<std::uint8_t>(p.endDay);
    b[4] = static_cast<std::uint8_t>(p.startWeek);
    b[5] = static_cast<std::uint8_t>(p.startWeekday);
    b[6] = static_cast<std::uint8_t>(p.endWeek);
    b[7] = static_cast<std::uint8_t>(p.endWeekday);
    le::StoreU16(b.data() + 14, p.dateMode ? 1 : 0);
    le::StoreU32(b.data() + 16, p.startSeconds);
    le::StoreU32(b.data() + 20, p.endSeconds);
    return b;
}

// The first field that differs decides: month, then day (or week and weekday), then time. Week 1
// Saturday to week 2 Sunday is valid because 1 < 2 settles it before the weekdays 6 and 0 are
// compared. A start equal to the end is still valid.
TEST(DstPeriod, StartMustNotLieAfterTheEnd) {
    struct Case {
        const char* name;
        Period period;
        bool valid;
    };
    const Case cases[] = {
        {"dates: 1 January to 31 December", {true, 0, 1, 0, 0, 11, 31, 0, 0, 0, 86399}, true},
        {"dates: November to March", {true, 10, 1, 0, 0, 2, 1, 0, 0, 0, 0}, false},
        {"dates: same month, end day earlier", {true, 3, 20, 0, 0, 3, 19, 0, 0, 0, 0}, false},
        {"dates: same day, end time earlier", {true, 3, 20, 0, 0, 3, 20, 0, 0, 7200, 3600}, false},
        {"dates: same day, equal times", {true, 3, 20, 0, 0, 3, 20, 0, 0, 7200, 7200}, true},
        {"dates: later month, earlier day", {true, 3, 30, 0, 0, 4, 1, 0, 0, 9000, 0}, true},
        {"weeks: last Sunday of March to October",
         {false, 2, 0, 5, 0, 9, 0, 5, 0, 7200, 10800},
         true},
        {"weeks: November to March", {false, 10, 0, 0, 0, 2, 0, 0, 0, 0, 0}, false},
        {"weeks: same month, earlier week", {false, 3, 0, 2, 3, 3, 0, 1, 6, 0, 0}, false},
        {"weeks: same week, earlier weekday", {false, 3, 0, 2, 3, 3, 0, 2, 2, 0, 0}, false},
        {"weeks: later week, earlier weekday", {false, 3, 0, 1, 6, 3, 0, 2, 0, 0, 0}, true},
        {"weeks: same weekday, end time earlier", {false, 3, 0, 2, 3, 3, 0, 2, 3, 60, 0}, false},
        {"weeks: same weekday, equal times", {false, 3, 0, 2, 3, 3, 0, 2, 3, 60, 60}, true},
        // Week rules never look at the days of the hidden date pickers.
        {"weeks: days ignored", {false, 3, 25, 1, 0, 3, 2, 1, 1, 0, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDSTDlg::IsPeriodValid(BlockOf(c.period).data()), c.valid) << c.name;
    }
}

class DstPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CDSTDlg>(RecorderPageKind::Dst);
    }
    // Completes a block from BlockOf with the fields that function leaves at zero, then reloads so
    // that the page will read it. It needs an open session and must run before the page is shown.
    void StoreBlock(const std::array<std::uint8_t, 28>& block, std::uint32_t offsetSeconds) {
        std::vector<std::uint8_t> items(block.begin(), block.end());
        le::StoreU16(items.data() + 8, 2026);
        le::StoreU16(items.data() + 10, 2026);
        le::StoreU16(items.data() + 12, 1);
        le::StoreU32(items.data() + 24, offsetSeconds);
        Model().SetBlock(kDst, items);
        ReloadSession();
    }
    CDSTDlg* page_ = nullptr;
};

TEST_F(DstPage, TheRecorderPeriodIsShownAndSavedBackUnchanged) {
    OpenSession();
    ShowPage(*page_);
    Settle();
    // The recorder's default: last Sunday of March 02:00 to last Sunday of October 03:00.
    EXPECT_EQ(Text(Page(), 1209), "Mar");
    EXPECT_EQ(Text(Page(), 1210), "The last");
    EXPECT_EQ(Text(Page(), 1212), "Sun");
    EXPECT_EQ(Text(Page(), 1211), "Oct");
    EXPECT_EQ(Text(Page(), 1183), "1");
    EXPECT_TRUE(page_->GetDlgItem(1209)->IsWindowVisible());
    EXPECT_FALSE(page_->GetDlgItem(1189)->IsWindowVisible());
    // Nothing was edited, so the save sends no block, and the page reports that with box 546 and a
    // failure line in the log.
    ExpectBox(546);
    Click(Page(), 1216);
    Settle();
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(LogRows(), std::vector<std::string>{
                             "Remote Config[DST]: Save Failed, May be someone else is editing!"});
}

TEST_F(DstPage, AnOffsetOfNinetyMinutesIsShownAsOneHourAndSavedSo) {
    OpenSession();
    StoreBlock(BlockOf({true, 0, 1, 0, 0, 11, 31, 0, 0, 3600, 7200}), 5400);
    ShowPage(*page_);
    Settle();
    EXPECT_EQ(Text(Page(), 1183), "1");
    EXPECT_TRUE(page_->GetDlgItem(1189)->IsWindowVisible()) << "date mode shows the dates";
    EXPECT_FALSE(page_->GetDlgItem(1209)->IsWindowVisible());
    // No control is edited here, yet a write goes out: 5400 / 3600 is cut to 1 hour and returns as
    // 3600, so the block no longer equals the stored one.
    ExpectBox(548);
    Click(Page(), 1216);
    Settle();
    std::vector<devsim::ConfigWrite> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    const std::vector<std::uint8_t>& sent = writes[0].data;
    EXPECT_EQ(le::LoadU32(sent.data() + 24), 3600u);
    EXPECT_EQ(sent[0], 0);
    EXPECT_EQ(sent[2], 11) << "1 January to 31 December is months 0 and 11";
    EXPECT_EQ(sent[3], 31);
}

TEST_F(DstPage, WeekRulesKeepTheDaysOfTheHiddenDatePickers) {
    OpenSession();
    ShowPage(*page_);
    Settle();
    ASSERT_TRUE(Choose(Page(), 1211, "Nov"));
    ExpectBox(548);
    Click(Page(), 1216);
    Settle();
    std::vector<devsim::ConfigWrite> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    const std::vector<std::uint8_t>& sent = writes[0].data;
    EXPECT_EQ(sent[2], 10);
    // Days 29 and 25 were never shown in week mode. They come from the recorder's block and must
    // go back as they were, beside the edited end month, which is 10 for November.
    EXPECT_EQ(sent[1], 29);
    EXPECT_EQ(sent[3], 25);
    EXPECT_EQ(sent[4], 5);
    EXPECT_EQ(sent[5], 0);
}

TEST_F(DstPage, AReversedPeriodIsRefusedBeforeAnythingIsSent) {
    OpenSession();
    ShowPage(*page_);
    Settle();
    ASSERT_TRUE(Choose(Page(), 1209, "Nov"));
    // The start month becomes 10 while the end stays at 9 for October, so the check fails before
    // anything is sent.
    ExpectBox(721);
    Click(Page(), 1216);
    Settle();
    // Leaving the page asks, and the save refuses again: the period is lost.
    ExpectBox(733);
    // The boxes are announced in the order they appear: first the question whether to save, then
    // the refusal by the save it starts.
    ExpectBox(721);
    HidePage();
    Settle();
    EXPECT_TRUE(Writes().empty());
    // A refused period leaves no log line at all, unlike a save with nothing to send, which logs a
    // failure.
    EXPECT_TRUE(LogRows().empty());
}

}  // namespace
}  // namespace pages_test
