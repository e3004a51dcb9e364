/*
 * Draws one month as a grid of days and turns clicks, the two arrow buttons, the month list and
 * the year spin into a shown month and a selected day. The handlers share year_, month_ and
 * selection_, show a change through RepaintRegion and report it through Notify. The selection is
 * kept as a client point, not as a day, so its day is worked out afresh from the shown month by
 * CalendarFirstWeekDay and CalendarDayAt. Create makes the child controls the handlers work on,
 * while SetMarkDays may be called before or after it.
 */
#include "controls/Calendar.h"

#include "core/LangTable.h"
#include "winui/DC.h"
#include "winui/Font.h"
#include "winui/Gdi.h"
#include "winui/ScrollBar.h"

#include <cstdio>

namespace {

constexpr int kWeekDayNameFirst = 382;  // "Sun" .. "Sat"
constexpr int kMonthNameFirst = 389;    // "Jan" .. "Dec"
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 3000;
constexpr UINT kHeaderBitmapId = 306;
constexpr COLORREF kBackground = RGB(50, 58, 81);
constexpr COLORREF kWeekDayBand = RGB(21, 25, 37);
constexpr COLORREF kHighlight = RGB(115, 130, 171);
constexpr COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

bool CalendarIsLeapYear(int year) {
    if (year % 100 == 0) {
        return year % 400 == 0;
    }
    return year % 4 == 0;
}

int CalendarDaysInMonth(int year, int month) {
    switch (month) {
        case 2:
            return CalendarIsLeapYear(year) ? 29 : 28;
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        case 1:
        case 3:
        case 5:
        case 7:
        case 8:
        case 10:
        case 12:
            return 31;
        default:
            return 0;
    }
}

int CalendarFirstWeekDay(int year, int month) {
    long long days = 0;
    for (int y = kFirstYear; y < year; ++y) {
        days += CalendarIsLeapYear(y) ? 366 : 365;
    }
    for (int m = 1; m < month; ++m) {
        days += CalendarDaysInMonth(year, m);
    }
    // 1 January 1900 was a Monday, so with no days counted the result is 1. For February 1900 the
    // 31 days of January give (31 + 1) % 7 = 4, a Thursday.
    return static_cast<int>((days + 1) % 7);
}

int CalendarDayAt(int firstWeekDay, POINT point) {
    const int column = point.x / kCalendarCellWidth;
    const int row = (point.y - kCalendarGridTop) / kCalendarCellHeight;  // toward zero
    // With firstWeekDay 3, the point (65, 70) lies in column 2 and row 1, which gives 7 + 2 - 3 +
    // 1 = day 7. Because the row is cut toward zero, a point up to 18 pixels above the grid still
    // counts as row 0.
    return 7 * row + column - firstWeekDay + 1;
}

POINT CalendarCellOfDay(int firstWeekDay, int day) {
    // The inverse of CalendarDayAt: day 7 with firstWeekDay 3 has index 9, so column 2 and row 1,
    // and its corner is (60, 69).
    const int k = firstWeekDay + day - 1;
    return POINT{(k % 7) * kCalendarCellWidth, (k / 7) * kCalendarCellHeight + kCalendarGridTop};
}

CalendarDate CalendarLocalDate(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    // tm counts years from 1900 and months from 0, while CalendarDate holds the full year and
    // months from 1.
    return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// clang-format off
BEGIN_MESSAGE_MAP(Calendar, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_VSCROLL()
    ON_BN_CLICKED(kCalendarPreviousMonthId, &Calendar::OnPreviousMonth)
    ON_BN_CLICKED(kCalendarNextMonthId, &Calendar::OnNextMonth)
    ON_CBN_SELCHANGE(kCalendarMonthListId, &Calendar::OnMonthListChange)
END_MESSAGE_MAP()
// clang-format on

Calendar::Calendar()
    : previousButton_(std::make_unique<CButton>()),
      nextButton_(std::make_unique<CButton>()),
      monthList_(std::make_unique<CComboBox>()),
      yearEdit_(std::make_unique<CEdit>()),
      yearSpin_(std::make_unique<CSpinButtonCtrl>()) {
    // The three rectangles get their values from the class's member initialisers before this body
    // runs, so the regions can be built here once and reused by each paint.
    headerRegion_.CreateRectRgnIndirect(&headerRect_);
    weekDayRegion_.CreateRectRgnIndirect(&weekDayRect_);
    dayRegion_.CreateRectRgnIndirect(&dayRect_);
}

Calendar::~Calendar() {
    // The window goes while the control objects are still alive; the unique_ptr members are
    // released only after this body.
    DestroyWindow();
}

int Calendar::Create(POINT topLeft, CWnd* parent) {
    return Create(topLeft, parent, CalendarLocalDate(std::time(nullptr)));
}

int Calendar::Create(POINT topLeft, CWnd* parent, const CalendarDate& today) {
    year_ = today.year;
    month_ = today.month;
    startDay_ = today.day;
    parent_ = parent;
    const CRect frame(topLeft.x, topLeft.y, topLeft.x + kCalendarWidth,
                      topLeft.y + kCalendarHeight);
    // SS_NOTIFY is needed for the day clicks: a static control without it lets the mouse through
    // to its parent. WS_VISIBLE is left out, so the owner has to show the window.
    if (!CWnd::Create("STATIC", "", WS_CHILD | WS_DLGFRAME | SS_NOTIFY, frame, parent,
                      kCalendarId)) {
        return 0;
    }
    previousButton_->Create("<<", WS_CHILD | WS_VISIBLE, CRect(10, 5, 30, 25), this,
                            kCalendarPreviousMonthId);
    nextButton_->Create(">>", WS_CHILD | WS_VISIBLE, CRect(190, 5, 210, 25), this,
                        kCalendarNextMonthId);
    // The height of a combo box includes its dropped list, hence the bottom at 300 although the
    // calendar is only 167 high.
    monthList_->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(40, 3, 95, 300), this,
                       kCalendarMonthListId);
    for (int i = 0; i < 12; ++i) {
        monthList_->AddString(GetLangTable().GetLangText(kMonthNameFirst + i).c_str());
    }
    monthList_->SetCurSel(month_ - 1);
    yearEdit_->Create(WS_CHILD | WS_VISIBLE, CRect(100, 6, 150, 26), this, kCalendarYearEditId);
    yearEdit_->SetWindowText(std::to_string(year_).c_str());
    yearSpin_->Create(WS_CHILD | WS_VISIBLE, CRect(150, 6, 190, 26), this, kCalendarYearSpinId);
    yearSpin_->SetRange32(kFirstYear, kLastYear);
    yearSpin_->SetPos32(year_);

    weekDayNames_.clear();
    for (int i = 0; i < 7; ++i) {
        weekDayNames_.push_back(GetLangTable().GetLangText(kWeekDayNameFirst + i));
    }
    // The corner of the start day's cell serves as the first selection, just as if the operator
    // had clicked there. With pickedDay_ set to the same day below, a click on it posts nothing.
    selection_ = CalendarCellOfDay(CalendarFirstWeekDay(year_, month_), startDay_);
    notifiedYear_ = year_;
    notifiedMonth_ = month_;
    pickedDay_ = startDay_;
    return 1;
}

unsigned Calendar::SetMarkDays(const std::uint32_t* masks, unsigned count, int firstYear,
                               int firstMonth) {
    marks_.clear();
    if (masks != nullptr) {
        marks_.assign(masks, masks + count);
    }
    firstMarkYear_ = firstYear;
    firstMarkMonth_ = firstMonth;
    // Before Create there is no window to redraw; the stored marks are then used by the first
    // paint.
    if (m_hWnd != nullptr) {
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    return static_cast<unsigned>(marks_.size());
}

int Calendar::SelectionDay() const {
    // The same point can mean another day after a month change. The top left cell is day 1 in a
    // month that starts on Sunday, but day -2 in one that starts on Wednesday, so callers must
    // check the range.
    return CalendarDayAt(CalendarFirstWeekDay(year_, month_), selection_);
}

int Calendar::GetSelDate(int* year, int* month, int* day) const {
    if (selection_.x / kCalendarCellWidth > 6) {
        return -1;
    }
    const int selected = SelectionDay();
    if (year != nullptr) {
        *year = year_;
    }
    if (month != nullptr) {
        *month = month_;
    }
    if (day != nullptr) {
        *day = selected;
    }
    return selected;
}

bool Calendar::IsMarked(int day) const {
    // The limits keep the shift below between 0 and 31, the valid range for a 32-bit mask.
    if (marks_.empty() || day < 1 || day > 32) {
        return false;
    }
    // Months from the first mask to the shown month. With masks from November 2023 and February
    // 2024 shown, this is 1 * 12 + 2 - 11 = 3, the fourth mask.
    const long long index =
        (static_cast<long long>(year_) - firstMarkYear_) * 12 + month_ - firstMarkMonth_;
    if (index < 0 || index >= static_cast<long long>(marks_.size())) {
        return false;
    }
    return (marks_[static_cast<std::size_t>(index)] >> (day - 1) & 1U) != 0;
}

void Calendar::RepaintRegion(const CRect& rect) {
    InvalidateRect(&rect, TRUE);
    // UpdateWindow paints before it returns, so year_, month_ and selection_ must hold their new
    // values before this method is called.
    UpdateWindow();
}

void Calendar::Notify() {
    CWnd* mainDialog = parent_ != nullptr ? parent_->GetParent() : nullptr;
    if (mainDialog != nullptr) {
        // The message is posted, not sent, so the calling handler finishes its own updates before
        // the dialog reacts. It carries no date; the receiver has to ask the calendar for it.
        mainDialog->PostMessage(WM_MAIN_CALENDAR_CHANGED, 0, 0);
    }
}

BOOL Calendar::OnEraseBkgnd(CDC* /*pDC*/) {
    return TRUE;  // the paint covers every pixel
}

void Calendar::OnPaint() {
    CPaintDC dc(this);
    // With centred alignment the x given to TextOut is the middle of the text, which is why the
    // day numbers below are placed at half a cell width.
    dc.SetTextAlign(TA_CENTER);

    CBrush header(kBackground);
    dc.FillRgn(&headerRegion_, &header);
    CBitmap headerBitmap;
    if (headerBitmap.LoadBitmap(kHeaderBitmapId)) {
        CDC source;
        source.CreateCompatibleDC(&dc);
        CBitmap* old = source.SelectObject(&headerBitmap);
        // Three copies of the 100 pixel wide picture cover x from -5 to 295, beyond the header's
        // right edge at 222. If the bitmap fails to load, the plain fill above remains.
        for (int x : {-5, 95, 195}) {
            dc.BitBlt(x, 0, 100, 30, &source, 0, 0, SRCCOPY);
        }
        // GDI does not delete a bitmap that is still selected into a device context, so the old
        // one goes back before both objects are destroyed.
        source.SelectObject(old);
    }

    CBrush band(kWeekDayBand);
    dc.FillRgn(&weekDayRegion_, &band);
    CFont font;
    font.CreateFont(16, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, nullptr);
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetTextColor(kWhite);
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < static_cast<int>(weekDayNames_.size()); ++i) {
        dc.TextOut(10 + 31 * i, 30, CString(weekDayNames_[static_cast<std::size_t>(i)].c_str()));
    }
    dc.SelectObject(oldFont);

    CBrush days(kBackground);
    dc.FillRgn(&dayRegion_, &days);
    const int length = CalendarDaysInMonth(year_, month_);
    const int selected = SelectionDay();
    // After a month change the selected cell may lie outside the new month; then no highlight is
    // drawn.
    if (selected >= 1 && selected <= length) {
        const int left = selection_.x - selection_.x % kCalendarCellWidth;
        const int rowOffset = selection_.y - kCalendarGridTop;
        // Snaps the selected point to its row, one pixel higher than the cell. For the point (65,
        // 70) the row offset is 20, so top is 20 - 1 + 50 - 1 = 68, and left is 60.
        const int top = rowOffset - rowOffset % kCalendarCellHeight + kCalendarGridTop - 1;
        CBrush highlight(kHighlight);
        CBrush* oldBrush = dc.SelectObject(&highlight);
        dc.Rectangle(left, top, left + kCalendarCellWidth, top + kCalendarCellHeight);
        dc.SelectObject(oldBrush);
    }
    dc.SetBkMode(TRANSPARENT);
    const int first = CalendarFirstWeekDay(year_, month_);
    for (int day = 1; day <= length; ++day) {
        const POINT cell = CalendarCellOfDay(first, day);
        // The numbers are drawn after the highlight and with a transparent background, so the
        // highlight stays visible behind the selected day.
        dc.SetTextColor(IsMarked(day) ? kCalendarMarkedDayColour : kWhite);
        dc.TextOut(cell.x + kCalendarCellWidth / 2, cell.y, CString(std::to_string(day).c_str()));
    }
}

void Calendar::OnLButtonDown(UINT nFlags, CPoint point) {
    // SelectionDay reads selection_, so the click is stored first and the old point is kept to
    // undo it. A click right of the seventh column, before day 1 or at 32 and beyond puts the old
    // point back and repaints.
    const CPoint old = selection_;
    selection_ = point;
    RepaintRegion(dayRect_);
    const int day = SelectionDay();
    if (point.x / kCalendarCellWidth > 6 || day <= 0 || day >= 32) {
        selection_ = old;
        RepaintRegion(dayRect_);
    } else if (day != pickedDay_) {
        Notify();
        pickedDay_ = day;
    }
    CWnd::OnLButtonDown(nFlags, point);
}

void Calendar::ShowMonthChange() {
    // Setting the list from code sends no CBN_SELCHANGE, so OnMonthListChange does not run and the
    // change is posted just once.
    monthList_->SetCurSel(month_ - 1);
    yearEdit_->SetWindowText(std::to_string(year_).c_str());
    RepaintRegion(dayRect_);
    Notify();
    notifiedYear_ = year_;
    notifiedMonth_ = month_;
}

void Calendar::OnPreviousMonth() {
    if (--month_ < 1) {
        month_ = 12;
        --year_;
    }
    ShowMonthChange();
}

void Calendar::OnNextMonth() {
    if (++month_ > 12) {
        month_ = 1;
        ++year_;
    }
    ShowMonthChange();
}

void Calendar::OnMonthListChange() {
    // GetCurSel gives -1 when no entry is selected, and the shown month then stays as it is.
    const int index = monthList_->GetCurSel();
    if (index < 0 || index > 11) {
        return;
    }
    month_ = index + 1;
    // Choosing the month already reported posts no second notice; the grid is repainted either
    // way.
    if (month_ != notifiedMonth_) {
        Notify();
        notifiedMonth_ = month_;
    }
    RepaintRegion(dayRect_);
}

void Calendar::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    // The end of a press (SB_ENDSCROLL) follows the step it ended: one change, one notice.
    if (nSBCode != SB_ENDSCROLL && yearSpin_->m_hWnd != nullptr &&
        (pScrollBar == nullptr || pScrollBar->m_hWnd == yearSpin_->m_hWnd)) {
        yearSpin_->SetBuddy(yearEdit_.get());
        yearEdit_->SetWindowText(std::to_string(yearSpin_->GetPos32()).c_str());
        CString text;
        yearEdit_->GetWindowText(text);
        int year = 0;
        // The year is taken from the text of the edit field. If that holds no number, year_ keeps
        // its value.
        if (std::sscanf(static_cast<const char*>(text), "%d", &year) == 1) {
            year_ = year;
        }
        RepaintRegion(dayRect_);
        Notify();
        notifiedYear_ = year_;
    }
    CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
}
