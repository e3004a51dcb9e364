// The alarm schedule page against a simulated recorder through the frame.

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/schedule/AlarmOutPlanDlg.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Bits 0 to 59 are set and the four spare bits above them stay clear, so an equality check against
// this also proves that no spare bit was written.
constexpr std::uint64_t kAllMinutes = (std::uint64_t{1} << 60) - 1;

// Items, days and hours count from zero: the word sits at item weeks plus day plans plus eight
// bytes an hour. Item 1, day 4, hour 12 is thus noon of the fifth day of the second item. Nothing
// is range-checked, so the block must hold the item asked for.
std::uint64_t Hour(const std::vector<std::uint8_t>& block, int item, int day, int hour) {
    return le::LoadU64(block.data() + item * kWeekScheduleBytes + day * kDayPlanBytes + hour * 8);
}

class AlarmSchedulePage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CAlarmOutPlanDlg>(RecorderPageKind::AlarmSchedule);
    }
    // The bar gives an hour 16 pixels and a quarter 4. The press at 161 snaps down to 160 and the
    // release at 173 up to 176, which paints 10:00 to 11:00 and fills hour word 10.
    void PaintTenOClock(int day) {
        HWND bar = page_->Bar(day).m_hWnd;
        MouseDown(bar, {161, 7});
        MouseMove(bar, {170, 7}, Qt::LeftButton);
        MouseUp(bar, {173, 7});
        Pump();
    }
    CAlarmOutPlanDlg* page_ = nullptr;
};

TEST_F(AlarmSchedulePage, EachKindEditsItsOwnBlockUnderItsOwnName) {
    struct Case {
        int kind;
        std::uint32_t block;
        int items;
        const char* title;
    };
    const Case cases[] = {
        {0, corvane::DVR_CFG_SENSOR_SCHEDULE, 4, "Sensor Schedule"},
        {1, corvane::DVR_CFG_MOTION_SCHEDULE, 4, "Motion Schedule"},
        {2, corvane::DVR_CFG_ALARM_OUT_SCHEDULE, 2, "Alarm Out Schedule"},
    };
    OpenSession();
    std::vector<std::string> rows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Drops the writes of the kind before, so the single write expected below belongs to this
        // pass.
        Model().ClearConfigWrites();
        OpenAlarmSchedule(c.kind);
        ASSERT_NE(Page(), nullptr);
        EXPECT_EQ(page_->ScheduleKind(), c.kind);
        EXPECT_EQ(page_->ItemCount(), c.items);
        // A box is announced before the click that raises it. This first apply comes before any
        // edit, so it ends in 546 and a failed row; the one after the painting ends in 548.
        ExpectBox(546);
        Click(Page(), 1804);
        Settle();
        PaintTenOClock(1);
        ExpectBox(548);
        Click(Page(), 1804);
        Settle();
        std::vector<devsim::ConfigWrite> writes = Writes();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].id, c.block);
        EXPECT_EQ(Hour(Stored(c.block), 0, 1, 10), kAllMinutes);
        rows.push_back(std::string("Remote Config[") + c.title +
                       "]: Save Failed, May be someone else is editing!");
        rows.push_back(std::string("Remote Config[") + c.title + "]: Save Successfully!");
    }
    // The log is not cleared between kinds, so all six rows are compared at once, in order.
    EXPECT_EQ(LogRows(), rows);
}

TEST_F(AlarmSchedulePage, BackDropsEditsThatWereNotApplied) {
    OpenSession();
    OpenAlarmSchedule(1);
    PaintTenOClock(2);
    Click(Page(), 1190);  // no question about the edit
    Settle();
    EXPECT_FALSE(Visible(RecorderPageKind::AlarmSchedule)) << "back at the page before";
    // Opening the page again loads the day afresh; an edit kept in the page would show up in hour
    // 10 here.
    OpenAlarmSchedule(1);
    DayPlan shown{};
    page_->Bar(2).GetDayPlan(shown.data());
    EXPECT_EQ(HourWord(shown, 10), 0u);
    EXPECT_TRUE(Writes().empty());
}

TEST_F(AlarmSchedulePage, DefaultChangesTheShownOutputOnly) {
    OpenSession();
    // Both outputs get a factory week, so a Default that reached past the shown output would
    // change output 0 as well.
    std::vector<std::uint8_t> factory(2 * kWeekScheduleBytes, 0xFF);
    Model().SetDefaultBlock(corvane::DVR_CFG_ALARM_OUT_SCHEDULE, factory);
    ReloadSession();
    OpenAlarmSchedule(2);
    // The list counts outputs from 1, the block from 0: choice "2" is item 1 below.
    ASSERT_TRUE(Choose(Page(), 1225, "2"));
    Click(Page(), 1805);
    EXPECT_TRUE(Writes().empty());
    ExpectBox(548);
    Click(Page(), 1804);
    Settle();
    std::vector<std::uint8_t> stored = Stored(corvane::DVR_CFG_ALARM_OUT_SCHEDULE);
    // The factory word arrives with its spare bits set, so Default copies words whole and does not
    // trim them to 60 minutes.
    EXPECT_EQ(Hour(stored, 1, 4, 12), ~std::uint64_t{0});
    EXPECT_EQ(Hour(stored, 0, 4, 12), 0u) << "the other output keeps its night schedule";
    EXPECT_EQ(Hour(stored, 0, 4, 4), kAllMinutes);
}

}  // namespace
}  // namespace pages_test
