#pragma once

// The month calendar of the search conditions: the operator picks a day, days with
// recordings are drawn in another colour, and every change of the shown month or the picked
// day is posted to the main dialog (the parent of the calendar's parent).

#include "winui/Button.h"
#include "winui/ComboBox.h"
#include "winui/Edit.h"
#include "winui/GdiObject.h"
#include "winui/SpinButtonCtrl.h"
#include "winui/Wnd.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// Posted with wParam 0 and lParam 0 to the main dialog when the shown month or the picked
// day changes; the main window's message header takes it from here.
constexpr UINT WM_MAIN_CALENDAR_CHANGED = WM_USER + 113;

// The calendar's window and child control ids (command notifications carry the low 16 bits).
constexpr UINT kCalendarId = 200000;
constexpr UINT kCalendarPreviousMonthId = 200001;
constexpr UINT kCalendarNextMonthId = 200002;
constexpr UINT kCalendarYearEditId = 200003;
constexpr UINT kCalendarYearSpinId = 200004;
constexpr UINT kCalendarMonthListId = 200005;

// The day grid: 7 columns of 30 pixels, Sunday first, rows of 19 pixels from y = 50.
constexpr int kCalendarCellWidth = 30;
constexpr int kCalendarCellHeight = 19;
constexpr int kCalendarGridTop = 50;
constexpr int kCalendarWidth = 225;
constexpr int kCalendarHeight = 167;
constexpr COLORREF kCalendarMarkedDayColour = RGB(0, 128, 255);

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Years divisible by 100 leap when divisible by 400, other years when divisible by 4.
bool CalendarIsLeapYear(int year);
// 28 to 31; 0 for a month outside 1 to 12.
int CalendarDaysInMonth(int year, int month);
// The week day of the first of the month, 0 = Sunday, counted from 1 January 1900.
int CalendarFirstWeekDay(int year, int month);
// The day shown at a client point of a month starting on firstWeekDay; 0 or less before the
// first, beyond the month's length after its end.
int CalendarDayAt(int firstWeekDay, POINT point);
// The top left corner of the cell of a day.
POINT CalendarCellOfDay(int firstWeekDay, int day);
// The local calendar date of a moment.
CalendarDate CalendarLocalDate(std::time_t moment);

class Calendar : public CWnd {
public:
    Calendar();
    ~Calendar() override;

    // Creates the (hidden) calendar at topLeft in parent, on today's local date.
    int Create(POINT topLeft, CWnd* parent);
    // The same on a given date.
    int Create(POINT topLeft, CWnd* parent, const CalendarDate& today);

    // Copies count month masks (bit d-1 = day d has recordings) starting at the given month;
    // a null array or a count of 0 clears the marks. Returns the number of masks kept.
    unsigned SetMarkDays(const std::uint32_t* masks, unsigned count, int firstYear, int firstMonth);

    // Writes the shown year and month and the day of the selection and returns the day (which
    // may lie outside 1 to 31 for a cell off the month); -1 when the selection lies beyond the
    // seventh column (nothing written).
    int GetSelDate(int* year, int* month, int* day) const;

    int ShownYear() const { return year_; }
    int ShownMonth() const { return month_; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnPreviousMonth();
    afx_msg void OnNextMonth();
    afx_msg void OnMonthListChange();
    DECLARE_MESSAGE_MAP()

private:
    int SelectionDay() const;
    void RepaintRegion(const CRect& rect);
    void Notify();
    void ShowMonthChange();
    bool IsMarked(int day) const;

    int year_ = 0;
    int month_ = 1;
    int startDay_ = 1;
    int notifiedYear_ = 0;
    int notifiedMonth_ = 0;
    int pickedDay_ = 0;
    CPoint selection_{0, kCalendarGridTop};
    std::vector<std::string> weekDayNames_;
    std::vector<std::uint32_t> marks_;
    int firstMarkYear_ = 0;
    int firstMarkMonth_ = 0;
    CWnd* parent_ = nullptr;

    CRect headerRect_{-5, -3, 222, 30};
    CRect weekDayRect_{-5, 30, 222, 50};
    CRect dayRect_{-5, 50, 222, 164};
    CRgn headerRegion_;
    CRgn weekDayRegion_;
    CRgn dayRegion_;

    std::unique_ptr<CButton> previousButton_;
    std::unique_ptr<CButton> nextButton_;
    std::unique_ptr<CComboBox> monthList_;
    std::unique_ptr<CEdit> yearEdit_;
    std::unique_ptr<CSpinButtonCtrl> yearSpin_;
};
