// The month calendar: its date arithmetic against std::chrono, picking days by clicks, the
// notices to the main dialog and the marked days, headless.

#include "controls/Calendar.h"

#include "core/LangTable.h"
#include "winui/DC.h"
#include "winui/Gdi.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace {

using winui::test::UiTest;

TEST(CalendarDates, FirstWeekDaysAndMonthLengthsMatchTheCivilCalendar) {
    using namespace std::chrono;
    for (int year = 1900; year <= 3000; ++year) {
        for (unsigned month = 1; month <= 12; ++month) {
            const year_month_day first{std::chrono::year{year}, std::chrono::month{month}, day{1}};
            const weekday weekDay{sys_days{first}};
            ASSERT_EQ(CalendarFirstWeekDay(year, static_cast<int>(month)),
                      static_cast<int>(weekDay.c_encoding()))
                << year << "-" << month;
            const year_month_day_last last{std::chrono::year{year},
                                           month_day_last{std::chrono::month{month}}};
            ASSERT_EQ(CalendarDaysInMonth(year, static_cast<int>(month)),
                      static_cast<int>(static_cast<unsigned>(last.day())))
                << year << "-" << month;
        }
    }
    EXPECT_EQ(CalendarDaysInMonth(2026, 0), 0);
    EXPECT_EQ(CalendarDaysInMonth(2026, 13), 0);
}

TEST(CalendarDates, CellsAndDaysOfPoints) {
    // December 2026 starts on a Tuesday.
    ASSERT_EQ(CalendarFirstWeekDay(2026, 12), 2);
    EXPECT_EQ(CalendarCellOfDay(2, 16).x, 90);
    EXPECT_EQ(CalendarCellOfDay(2, 16).y, 88);
    struct Case {
        POINT point;
        int day;
    };
    const Case cases[] = {
        {{90, 88}, 16},  {{190, 60}, 5},   {{10, 60}, -1},
        {{60, 50}, 1},   {{60, 40}, 1},  // the week-day band counts as row 0
        {{89, 106}, 15}, {{125, 130}, 31}, {{150, 155}, 39},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CalendarDayAt(2, c.point), c.day) << c.point.x << "," << c.point.y;
    }
}

TEST(CalendarDates, TodayIsTheLocalDate) {
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    // 23:30 UTC on 31 December 2026 is already 1 January 2027 at UTC+10.
    setenv("TZ", "XYZ-10", 1);
    tzset();
    const CalendarDate local = CalendarLocalDate(1798759800);
    if (previous) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    EXPECT_EQ(local.year, 2027);
    EXPECT_EQ(local.month, 1);
    EXPECT_EQ(local.day, 1);
}

// The main dialog, holding the search pane that is the calendar's parent.
class MainDialog : public CWnd {
public:
    int notices = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_MAIN_CALENDAR_CHANGED) {
            ++notices;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CalendarTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GetLangTable().Load(CLangTable::kEnglishLanguageId);
        ASSERT_TRUE(main.CreateEx(0, "AfxWnd", "main", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                  nullptr, nullptr));
        ASSERT_TRUE(
            pane.Create("AfxWnd", "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 300, 250), &main, 1));
        ASSERT_EQ(calendar.Create(POINT{5, 5}, &pane, CalendarDate{2026, 12, 16}), 1);
        calendar.ShowWindow(SW_SHOW);
        winui::test::Pump();
    }
    void TearDown() override {
        calendar.DestroyWindow();
        main.DestroyWindow();
        UiTest::TearDown();
    }
    int Notices() {
        winui::test::Pump();
        return main.notices;
    }
    int SelectedDay() {
        int year = 0;
        int month = 0;
        int day = 0;
        calendar.GetSelDate(&year, &month, &day);
        return day;
    }
    // Pixels of a day cell's number that are clearly the marked colour, not white on the
    // background (the text is smoothed, so its edges mix with the background).
    int MarkedPixels(int firstWeekDay, int day) {
        QImage image = winui::test::Grab(calendar.m_hWnd);
        CRect window;
        calendar.GetWindowRect(&window);
        CPoint origin(0, 0);
        calendar.ClientToScreen(&origin);
        const POINT cell = CalendarCellOfDay(firstWeekDay, day);
        int count = 0;
        for (int y = cell.y; y < cell.y + kCalendarCellHeight; ++y) {
            for (int x = cell.x; x < cell.x + kCalendarCellWidth; ++x) {
                QColor c = image.pixelColor(x + origin.x - window.left, y + origin.y - window.top);
                count += c.blue() - c.red() > 100 ? 1 : 0;
            }
        }
        return count;
    }

    // Pixels of a cell in the highlight colour of the picked day.
    int HighlightPixels(POINT cell) {
        QImage image = winui::test::Grab(calendar.m_hWnd);
        CRect window;
        calendar.GetWindowRect(&window);
        CPoint origin(0, 0);
        calendar.ClientToScreen(&origin);
        int count = 0;
        for (int y = cell.y; y < cell.y + kCalendarCellHeight - 1; ++y) {
            for (int x = cell.x + 1; x < cell.x + kCalendarCellWidth - 1; ++x) {
                QColor c = image.pixelColor(x + origin.x - window.left, y + origin.y - window.top);
                count += c == QColor(115, 130, 171) ? 1 : 0;
            }
        }
        return count;
    }

    MainDialog main;
    CWnd pane;
    Calendar calendar;
};

TEST_F(CalendarTest, StartsOnTodaysCell) {
    int year = 0;
    int month = 0;
    int day = 0;
    EXPECT_EQ(calendar.GetSelDate(&year, &month, &day), 16);
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(winui::test::Text(calendar.m_hWnd, kCalendarYearEditId), "2026");
    EXPECT_EQ(Notices(), 0);
    EXPECT_GT(HighlightPixels(CalendarCellOfDay(2, 16)), 100);
    EXPECT_EQ(HighlightPixels(CalendarCellOfDay(2, 17)), 0);

    // The header shows its bitmap from x = -5.
    CBitmap header;
    ASSERT_TRUE(header.LoadBitmap(306));
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap* old = memory.SelectObject(&header);
    const COLORREF expected = memory.GetPixel(40, 28);
    memory.SelectObject(old);
    QImage image = winui::test::Grab(calendar.m_hWnd);
    CRect window;
    calendar.GetWindowRect(&window);
    CPoint origin(35, 28);
    calendar.ClientToScreen(&origin);
    EXPECT_EQ(image.pixelColor(origin.x - window.left, origin.y - window.top),
              QColor(GetRValue(expected), GetGValue(expected), GetBValue(expected)));
}

TEST_F(CalendarTest, ClicksPickDaysAndTellTheMainDialogOfChangesOnly) {
    struct Step {
        POINT at;
        int day;      // the selected day afterwards
        int notices;  // notices so far
    };
    const Step steps[] = {
        {{190, 60}, 5, 1},    // a new day
        {{195, 65}, 5, 1},    // the same cell again
        {{10, 60}, 5, 1},     // before the 1st: the old selection comes back
        {{60, 140}, 29, 2},   // another day
        {{150, 155}, 29, 2},  // past the month: day 39, refused
    };
    for (const Step& step : steps) {
        winui::test::ClickAt(calendar.m_hWnd, step.at);
        EXPECT_EQ(SelectedDay(), step.day) << step.at.x << "," << step.at.y;
        EXPECT_EQ(Notices(), step.notices) << step.at.x << "," << step.at.y;
    }
}

TEST_F(CalendarTest, ASelectionBeyondTheSeventhColumnIsNoDate) {
    // The client area is narrower than 225 pixels; a click there is ignored, and only a
    // selection point kept from elsewhere could lie there.
    int year = 0;
    winui::test::ClickAt(calendar.m_hWnd, {212, 60});
    EXPECT_EQ(calendar.GetSelDate(&year, nullptr, nullptr), 16);
    EXPECT_EQ(Notices(), 0);
}

TEST_F(CalendarTest, MonthButtonsListAndSpinEachTellTheMainDialogOnce) {
    winui::test::Click(calendar.m_hWnd, kCalendarNextMonthId);
    EXPECT_EQ(Notices(), 1);
    EXPECT_EQ(calendar.ShownYear(), 2027);
    EXPECT_EQ(calendar.ShownMonth(), 1);
    EXPECT_EQ(winui::test::Text(calendar.m_hWnd, kCalendarYearEditId), "2027");
    EXPECT_EQ(winui::test::Text(calendar.m_hWnd, kCalendarMonthListId), "Jan");
    // The picked cell stays in place; its day follows the month (January 2027 starts on a
    // Friday).
    EXPECT_EQ(SelectedDay(), 16 + 2 - 5);

    winui::test::Click(calendar.m_hWnd, kCalendarPreviousMonthId);
    EXPECT_EQ(Notices(), 2);
    EXPECT_EQ(calendar.ShownYear(), 2026);
    EXPECT_EQ(calendar.ShownMonth(), 12);

    winui::test::Choose(calendar.m_hWnd, kCalendarMonthListId, 1);
    EXPECT_EQ(calendar.ShownMonth(), 2);
    EXPECT_EQ(Notices(), 3);

    CWnd* spin = calendar.GetDlgItem(static_cast<int>(kCalendarYearSpinId));
    ASSERT_NE(spin, nullptr);
    CRect spinRect;
    spin->GetClientRect(&spinRect);
    winui::test::ClickAt(spin->m_hWnd, {spinRect.Width() / 2, 2});  // the upper arrow
    EXPECT_EQ(Notices(), 4);
    EXPECT_EQ(calendar.ShownYear(), 2027);
    EXPECT_EQ(winui::test::Text(calendar.m_hWnd, kCalendarYearEditId), "2027");
}

TEST_F(CalendarTest, MarkedDaysAreDrawnInTheirMonthsOnly) {
    const std::uint32_t masks[] = {0xFFFFFFFFU, (1U << 0) | (1U << 15)};
    EXPECT_EQ(calendar.SetMarkDays(masks, 2, 2026, 11), 2U);
    winui::test::Pump();
    EXPECT_GT(MarkedPixels(2, 1), 0);
    EXPECT_GT(MarkedPixels(2, 16), 0);
    EXPECT_EQ(MarkedPixels(2, 2), 0);
    EXPECT_EQ(MarkedPixels(2, 15), 0);

    winui::test::Click(calendar.m_hWnd, kCalendarNextMonthId);  // January 2027: no mask
    winui::test::Pump();
    for (int day = 1; day <= 31; ++day) {
        EXPECT_EQ(MarkedPixels(5, day), 0) << day;
    }

    EXPECT_EQ(calendar.SetMarkDays(nullptr, 0, 0, 0), 0U);
}

TEST_F(CalendarTest, FebruaryShowsItsOwnLength) {
    winui::test::Choose(calendar.m_hWnd, kCalendarMonthListId, 1);  // February 2026
    // A click on the cell of day 30 is accepted, though the day is not shown.
    const POINT day30 = CalendarCellOfDay(CalendarFirstWeekDay(2026, 2), 30);
    winui::test::ClickAt(calendar.m_hWnd, {day30.x + 5, day30.y + 5});
    EXPECT_EQ(SelectedDay(), 30);
    EXPECT_EQ(HighlightPixels(day30), 0);
    // Back in March the same cell is day 30 (both months start on a Sunday) and is
    // highlighted.
    winui::test::Choose(calendar.m_hWnd, kCalendarMonthListId, 2);
    EXPECT_EQ(SelectedDay(), 30);
    EXPECT_GT(HighlightPixels(day30), 100);
}

}  // namespace
