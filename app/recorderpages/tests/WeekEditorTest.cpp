// The week schedule editor as the record schedule page's Edit Plan opens it.

#include <gtest/gtest.h>

#include <functional>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/schedule/RecPlan.h"
#include "winui/DateTimeCtrl.h"
#include "winui/ListCtrl.h"
#include "winui/User32.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Opens the week editor from the schedule page and works it from inside its modal dialogs.
// Handlers for the editor (385), the segment dialog (386) it opens and the message boxes are
// queued before the click on 1235, in the order the windows appear, because nothing else answers
// them once they are open. Results are then read from the page's day bars and its plan block,
// where each hour is one 64-bit word of minute bits.
constexpr std::uint32_t kMotion = corvane::DVR_CFG_RECORD_PLAN_MOTION;
constexpr std::uint64_t kAllMinutes = (std::uint64_t{1} << 60) - 1;

std::vector<DaySegment> Rows(HWND editor) {
    auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(editor, 1236)));
    std::vector<DaySegment> rows;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        rows.push_back({list->GetItemText(i, 1).Str(), list->GetItemText(i, 2).Str()});
    }
    return rows;
}

void SetPicker(HWND dialog, int id, int hour, int minute) {
    auto* picker = static_cast<CDateTimeCtrl*>(CWnd::FromHandle(::GetDlgItem(dialog, id)));
    SYSTEMTIME time{2010, 12, 0, 23, static_cast<WORD>(hour), static_cast<WORD>(minute), 0, 0};
    picker->SetTime(&time);
}

class WeekEditor : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CRecPlan>(RecorderPageKind::Schedule);
    }
    // The motion plan of every channel: Sunday 08:00 to 12:00 only.
    void OpenWithMorningPlans() {
        OpenSession();
        std::vector<std::uint8_t> plans(4 * kWeekScheduleBytes, 0);
        for (int channel = 0; channel < 4; ++channel) {
            for (int hour = 8; hour < 12; ++hour) {
                // Each hour is 8 bytes and Sunday comes first, so 08:00 is at byte 64 of a
                // channel's week. Hour 11 is the last one filled, which ends the segment at 12:00.
                le::StoreU64(plans.data() + channel * kWeekScheduleBytes + hour * 8, kAllMinutes);
            }
        }
        Model().SetBlock(kMotion, plans);
        ReloadSession();
        ShowPage(*page_);
        Click(Page(), CRecPlan::kMotionRadio);
    }
    // A segment dialog answered with these times and OK.
    void AnswerSegment(int startHour, int startMinute, int endHour, int endMinute,
                       bool thenCancel = false) {
        // Captured by value, since the handler runs after this function has returned.
        modal.OnDialog(386, [=](HWND segment) {
            SetPicker(segment, 1190, startHour, startMinute);
            SetPicker(segment, 1240, endHour, endMinute);
            Click(segment, 1470);
            // A refused OK leaves the segment dialog open, so Cancel has to close it.
            if (thenCancel) {
                Click(segment, 1471);
            }
        });
    }
    std::uint64_t ShownHour(int day, int hour) {
        DayPlan plan{};
        page_->Bar(day).GetDayPlan(plan.data());
        return HourWord(plan, hour);
    }
    CRecPlan* page_ = nullptr;
};

TEST_F(WeekEditor, AnOverlappingSegmentIsTakenAndMergedOnTheNextShow) {
    OpenWithMorningPlans();
    std::vector<DaySegment> shown;
    modal.OnDialog(385, [&](HWND editor) {
        shown = Rows(editor);
        Click(editor, 1037);
        EXPECT_EQ(Rows(editor).size(), 2u) << "07:00-13:00 over 08:00-12:00 is accepted";
        Click(editor, 1470);
    });
    AnswerSegment(7, 0, 13, 0);
    Click(Page(), 1235);
    Settle();
    EXPECT_EQ(shown, (std::vector<DaySegment>{{"08:00", "12:00"}}));
    // Hours written by the editor have all 64 bits set, not just the 60 minute bits that the
    // fixture stores.
    EXPECT_EQ(ShownHour(0, 7), ~std::uint64_t{0});
    EXPECT_EQ(ShownHour(0, 12), ~std::uint64_t{0});
    EXPECT_EQ(ShownHour(0, 13), 0u);

    modal.OnDialog(385, [&](HWND editor) {
        shown = Rows(editor);
        Click(editor, 1471);
    });
    Click(Page(), 1235);
    Settle();
    // The two rows became one run of set minutes, 07:00-13:00 covering 08:00-12:00, so the next
    // opening lists a single row.
    EXPECT_EQ(shown, (std::vector<DaySegment>{{"07:00", "13:00"}}));
    // The edited plan was not saved, so leaving asks; Cancel drops it.
    ExpectBox(733, IDCANCEL);
    HidePage();
    Settle();
}

TEST_F(WeekEditor, CrossingAndEmptySegmentsAreRefusedAndCancelKeepsTheBlock) {
    OpenWithMorningPlans();
    const std::vector<std::uint8_t> before = page_->Block(CRecPlan::kMotionRadio);
    modal.OnDialog(385, [&](HWND editor) {
        Click(editor, 1037);  // 12:00-14:00 touches 08:00-12:00
        Click(editor, 1037);  // start equal to end, then Cancel
        EXPECT_EQ(Rows(editor).size(), 1u);
        Click(editor, 1471);
    });
    AnswerSegment(12, 0, 14, 0);
    // Touching at 12:00 is refused with box 720 although a real overlap is accepted; box 721 is
    // for a start equal to the end.
    ExpectBox(720);
    AnswerSegment(9, 0, 9, 0, true);
    ExpectBox(721);
    Click(Page(), 1235);
    Settle();
    EXPECT_EQ(page_->Block(CRecPlan::kMotionRadio), before);
}

TEST_F(WeekEditor, CopyToAllDaysReachesTheBlockOnOk) {
    OpenWithMorningPlans();
    modal.OnDialog(385, [&](HWND editor) {
        Click(editor, 1469);  // "All" is chosen at start
        Click(editor, 1470);
    });
    ExpectBox(728);
    Click(Page(), 1235);
    Settle();
    for (int day = 0; day < 7; ++day) {
        // Hour 9 lies inside the copied Sunday segment and hour 12 is the first one after it, so
        // set and clear hours are both checked.
        EXPECT_EQ(ShownHour(day, 9), ~std::uint64_t{0}) << day;
        EXPECT_EQ(ShownHour(day, 12), 0u) << day;
    }
    const std::vector<std::uint8_t>& plans = page_->Block(CRecPlan::kMotionRadio);
    // Monday 09:00 of channel 2. Sunday would prove nothing, because the fixture fills it for
    // every channel.
    EXPECT_EQ(le::LoadU64(plans.data() + kWeekScheduleBytes + kDayPlanBytes + 9 * 8), 0u)
        << "other channels are not touched";
    ExpectBox(733, IDCANCEL);
    HidePage();
    Settle();
}

}  // namespace
}  // namespace pages_test
