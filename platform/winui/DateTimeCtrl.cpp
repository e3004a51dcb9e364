// The date and time picker over QDateTimeEdit.

#include "DateTimeCtrl.h"

#include "winui/DataExchange.h"
#include "winui/User32.h"
#include "winui/detail/CommonControls.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/HostWidget.h"
#include "winui/detail/WindowState.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimeZone>

#include <algorithm>
#include <map>

namespace winui {

// Years 1601 to 30827 are the SYSTEMTIME range. QDate settles the day by month and leap year:
// 2024-02-29 passes and 2023-02-29 does not. wDayOfWeek is not looked at, and the unsigned time
// fields need no lower test.
bool IsValidSystemTime(const SYSTEMTIME& time) {
    if (time.wYear < 1601 || time.wYear > 30827 || time.wMonth < 1 || time.wMonth > 12 ||
        time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999) {
        return false;
    }
    return QDate::isValid(time.wYear, time.wMonth, time.wDay);
}

// Turns a Win32 date and time picture into a Qt one, a run of equal characters at a time. "h:mm
// tt" becomes "h:mm AP", and null gives an empty format.
std::string QtDateTimeFormat(const char* win32Format) {
    std::string in = win32Format ? win32Format : "";
    std::string out;
    size_t i = 0;
    while (i < in.size()) {
        char ch = in[i];
        if (ch == '\'') {
            // A quoted text, '' for a quote: the same in both.
            size_t end = i + 1;
            while (end < in.size() && in[end] != '\'') {
                ++end;
            }
            // Copies the quotes along with the text. The min covers a quote that is never closed:
            // the rest of the string is copied. A doubled quote inside, as in 'o''clock', is read
            // as two quoted pieces in a row, which copies the same characters.
            out += in.substr(i, std::min(end + 1, in.size()) - i);
            i = end + 1;
            continue;
        }
        // The length of the run selects the form of the field, as in d, dd, ddd and dddd.
        size_t run = 1;
        while (i + run < in.size() && in[i + run] == ch) {
            ++run;
        }
        switch (ch) {
            case 'd':
                // Qt's longest day field has four letters; a longer run would be read as a second
                // field, so "ddddd" becomes "dddd".
                out += std::string(std::min<size_t>(run, 4), 'd');
                break;
            case 'M':
                out += std::string(std::min<size_t>(run, 4), 'M');
                break;
            case 'y':
                // Qt has only the two- and four-digit year, so a single y becomes "yy" and three
                // become "yyyy".
                out += run >= 3 ? "yyyy" : "yy";
                break;
            case 'h':
            case 'H':
            case 'm':
            case 's':
                out += std::string(std::min<size_t>(run, 2), ch);
                break;
            case 't':
                out += run >= 2 ? "AP" : "A";
                break;
            default:
                if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
                    // A letter that Win32 shows as it is: quoted, so Qt does too.
                    out += "'" + std::string(run, ch) + "'";
                } else {
                    out += std::string(run, ch);
                }
                break;
        }
        i += run;
    }
    return out;
}

}  // namespace winui

namespace {

// Callers check the fields with IsValidSystemTime first. The weekday is not passed on, since it
// follows from the date.
QDateTime FromSystemTime(const SYSTEMTIME& time) {
    return QDateTime(QDate(time.wYear, time.wMonth, time.wDay),
                     QTime(time.wHour, time.wMinute, time.wSecond, time.wMilliseconds));
}

SYSTEMTIME ToSystemTime(const QDateTime& value) {
    SYSTEMTIME out{};
    QDate date = value.date();
    QTime time = value.time();
    out.wYear = static_cast<WORD>(date.year());
    out.wMonth = static_cast<WORD>(date.month());
    out.wDay = static_cast<WORD>(date.day());
    // Qt numbers Monday 1 to Sunday 7, SYSTEMTIME Sunday 0 to Saturday 6; the remainder turns 7
    // into 0 and keeps the others.
    out.wDayOfWeek = static_cast<WORD>(date.dayOfWeek() % 7);
    out.wHour = static_cast<WORD>(time.hour());
    out.wMinute = static_cast<WORD>(time.minute());
    out.wSecond = static_cast<WORD>(time.second());
    out.wMilliseconds = static_cast<WORD>(time.msec());
    return out;
}

}  // namespace

void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime != nullptr) {
        *lpSystemTime = ToSystemTime(QDateTime::currentDateTime());
    }
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime != nullptr) {
        *lpSystemTime = ToSystemTime(QDateTime::currentDateTimeUtc());
    }
}

namespace winui::detail {

namespace {

// The picker keeps the whole value and its limits itself: QDateTimeEdit fixes the parts its
// format does not show (a time-only format pins the date), which Win32's picker does not.
class PickerWidget final : public HostedWidget<QDateTimeEdit> {
public:
    using HostedWidget::HostedWidget;
    // dateTimeChanged fires for both kinds of change, and the handler connected in
    // RegisterDateTimeClass tells them apart by this flag.
    bool setting = false;  // a change made by a message, not by the user
    // Only records which limits a caller gave. minimum and maximum are filled in either way, with
    // EarliestTime and LatestTime as defaults.
    DWORD ranges = 0;      // GDTR_MIN | GDTR_MAX set
    // The reference for what the control reports; the text on screen may show just a part of it.
    QDateTime value;
    QDateTime minimum;
    QDateTime maximum;

    // lineEdit() is protected in Qt; this opens it to FieldSelector and the widget's set-up.
    QLineEdit* Text() const { return lineEdit(); }

    // Writes value into the Qt widget. The range is widened first because setDateTime is bound by
    // it, and a time-only format may have narrowed it to one date. The picker's own limits are not
    // given to Qt; the change handler applies them. The flag does not nest: it is false on return,
    // whatever it was before.
    void Show() {
        setting = true;
        setDateTimeRange(QDateTime(QDate(100, 1, 1), QTime(0, 0)),
                         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
        setDateTime(value);
        setting = false;
    }

    // What the user changed, in the parts the format shows; the other parts stay.
    QDateTime Merge(const QDateTime& shown) const {
        // With the format "HH:mm" and a value of 2024-03-05 10:20:30, changing the hour to 11
        // gives 2024-03-05 11:20:30: the date and the seconds come from value.
        Sections sections = displayedSections();
        QDate date = value.date();
        QTime time = value.time();
        int year = sections & YearSection ? shown.date().year() : date.year();
        int month = sections & MonthSection ? shown.date().month() : date.month();
        int day = sections & DaySection ? shown.date().day() : date.day();
        // Switching between AM and PM changes the hour as well, for instance from 9 to 21.
        int hour = sections & (HourSection | AmPmSection) ? shown.time().hour() : time.hour();
        int minute = sections & MinuteSection ? shown.time().minute() : time.minute();
        int second = sections & SecondSection ? shown.time().second() : time.second();
        // The kept day may not exist in the month chosen: from the 31st, moving to February 2023
        // in a month and year format gives the 28th. Without this the date would be invalid.
        day = std::min(day, QDate(year, month, 1).daysInMonth());
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second, time.msec()));
    }
};

// A click into the picker's text selects the field under it, as Win32's picker highlights
// the field clicked: digits typed then replace the field. Without it they would go in beside
// the field's digits, which makes the text invalid, and the picker drops them.
class FieldSelector final : public QObject {
public:
    // The picker is also the QObject parent, so it deletes the filter with itself.
    explicit FieldSelector(PickerWidget* picker) : QObject(picker), picker_(picker) {}

protected:
    // Waits for the release, as the press has by then put the caret into a field and
    // currentSection follows it. Text selected by dragging is left as the user made it. Returning
    // false lets the line edit handle the event as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            !picker_->Text()->hasSelectedText() &&
            picker_->currentSection() != QDateTimeEdit::NoSection) {
            picker_->setSelectedSection(picker_->currentSection());
        }
        return false;
    }

private:
    PickerWidget* picker_;
};

// Null when the window is unknown or its widget is of another kind, so the message cases below
// test the result before using it.
PickerWidget* PickerOf(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    return state ? dynamic_cast<PickerWidget*>(state->widget) : nullptr;
}

// The earliest SYSTEMTIME, 1601-01-01, and the latest time Qt shows.
QDateTime EarliestTime() {
    return QDateTime(QDate(1601, 1, 1), QTime(0, 0));
}

QDateTime LatestTime() {
    return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
}

// The style values share bits: DTS_TIMEFORMAT contains DTS_UPDOWN, and DTS_SHORTDATECENTURYFORMAT
// contains DTS_LONGDATEFORMAT. Hence the comparisons with the full mask, and the century format is
// tested before the long one.
std::string DefaultFormat(DWORD style) {
    if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) {
        return "HH:mm:ss";
    }
    if ((style & DTS_SHORTDATECENTURYFORMAT) == DTS_SHORTDATECENTURYFORMAT) {
        return "yyyy-MM-dd";
    }
    if (style & DTS_LONGDATEFORMAT) {
        return "dddd, MMMM dd, yyyy";
    }
    return "yyyy-MM-dd";
}

void SetFormat(PickerWidget& picker, const std::string& win32Format) {
    // setDisplayFormat can alter Qt's value and range and emit dateTimeChanged, which must not
    // count as input from the user.
    picker.setting = true;
    picker.setDisplayFormat(QString::fromStdString(QtDateTimeFormat(win32Format.c_str())));
    picker.setting = false;
    picker.Show();  // the whole value stays, whatever the format shows
}

// Answers the DTM_ messages from the values the PickerWidget holds. Setting a time, format or
// range by message sends no DTN_DATETIMECHANGE, because Show raises the setting flag.
LRESULT CALLBACK PickerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    PickerWidget* picker = PickerOf(hwnd);
    switch (message) {
        case DTM_GETSYSTEMTIME: {
            auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
            if (picker == nullptr || out == nullptr) {
                return GDT_ERROR;
            }
            *out = ToSystemTime(picker->value);
            return GDT_VALID;
        }
        // Accepts GDT_VALID alone, so the picker cannot be emptied with GDT_NONE. A refusal
        // returns FALSE before anything is changed.
        case DTM_SETSYSTEMTIME: {
            auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
            // Qt shows years up to 9999; a later one is refused rather than changed.
            if (picker == nullptr || wParam != static_cast<WPARAM>(GDT_VALID) || in == nullptr ||
                !IsValidSystemTime(*in) || in->wYear > 9999) {
                return FALSE;
            }
            // A time outside the range is refused, as Win32 does.
            QDateTime value = FromSystemTime(*in);
            if (value < picker->minimum || value > picker->maximum) {
                return FALSE;
            }
            picker->value = value;
            picker->Show();
            return TRUE;
        }
        // A null format brings back the one that belongs to the control's style.
        case DTM_SETFORMAT: {
            if (picker == nullptr) {
                return FALSE;
            }
            const char* format = reinterpret_cast<const char*>(lParam);
            SetFormat(*picker, format ? format : DefaultFormat(ControlStyle(hwnd)));
            return TRUE;
        }
        // Fills both entries even if no limit was set; the returned flags tell which of them a
        // caller chose.
        case DTM_GETRANGE: {
            auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
            if (picker == nullptr || out == nullptr) {
                return 0;
            }
            out[0] = ToSystemTime(picker->minimum);
            out[1] = ToSystemTime(picker->maximum);
            return picker->ranges;
        }
        case DTM_SETRANGE: {
            auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
            if (picker == nullptr || in == nullptr) {
                return FALSE;
            }
            // Both limits are checked before either is stored, so a refused call leaves the old
            // range whole. An entry without its flag is not read.
            if ((wParam & GDTR_MIN) && !IsValidSystemTime(in[0])) {
                return FALSE;
            }
            if ((wParam & GDTR_MAX) && !IsValidSystemTime(in[1])) {
                return FALSE;
            }
            // A side without its flag goes back to the default instead of keeping its earlier
            // limit.
            picker->minimum = (wParam & GDTR_MIN) ? FromSystemTime(in[0]) : EarliestTime();
            picker->maximum = (wParam & GDTR_MAX) ? FromSystemTime(in[1]) : LatestTime();
            picker->ranges = static_cast<DWORD>(wParam) & (GDTR_MIN | GDTR_MAX);
            // A value outside the new range moves to its edge.
            picker->value = std::clamp(picker->value, picker->minimum, picker->maximum);
            picker->Show();
            return TRUE;
        }
        case DTM_GETMONTHCAL:
            return 0;
        // Claims the arrow keys and characters, which a dialog would otherwise use for moving
        // between controls.
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

// Ties the class name to PickerProc and to the two factories, one for the CDateTimeCtrl wrapper
// and one for the Qt widget.
void RegisterDateTimeClass() {
    WindowClass windowClass;
    windowClass.name = DATETIMEPICK_CLASS;
    windowClass.procedure = &PickerProc;
    windowClass.makeWrapper = [] { return new CDateTimeCtrl; };
    windowClass.makeWidget = [](WindowState& state, QWidget* parent) -> QWidget* {
        auto* picker = new PickerWidget(parent);
        // Copied out because the change handler below runs long after this call and captures the
        // handle by value.
        HWND hwnd = state.hwnd;
        DWORD style = state.style;
        picker->minimum = EarliestTime();
        picker->maximum = LatestTime();
        QDateTime now = QDateTime::currentDateTime();
        // Starts at the current time without milliseconds. Merge carries them over from the stored
        // value, so they would otherwise stay in every time the user enters.
        picker->value = QDateTime(
            now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
        // Comes after the value is set, since it ends in Show, and before the connect below, so
        // building the picker notifies nobody.
        SetFormat(*picker, DefaultFormat(style));
        // A time picker gets the up-down buttons even if only its format style is given; the
        // others open a calendar.
        bool updown = (style & DTS_UPDOWN) || (style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
        picker->setCalendarPopup(!updown);
        picker->Text()->installEventFilter(new FieldSelector(picker));
        // The text fills its own background: the caret's blink repaints the text alone, not
        // the picker's frame and the window beneath.
        picker->Text()->setAutoFillBackground(true);
        // Handles changes by the user: merge the shown parts into the value, test the limits,
        // store, notify. The picker is the context object, so the connection ends with it.
        QObject::connect(picker, &QDateTimeEdit::dateTimeChanged, picker,
                         [hwnd, picker](const QDateTime& shown) {
                             if (picker->setting) {
                                 return;
                             }
                             QDateTime merged = picker->Merge(shown);
                             // The limits apply to the whole merged value, including parts the
                             // format hides.
                             if (merged < picker->minimum || merged > picker->maximum) {
                                 picker->Show();  // outside the range: back to the value
                                 return;
                             }
                             if (merged == picker->value) {
                                 return;
                             }
                             // Stored before the notification, so a parent that asks for the time
                             // while handling it gets the new one.
                             picker->value = merged;
                             NMDATETIMECHANGE change{};
                             change.dwFlags = static_cast<DWORD>(GDT_VALID);
                             change.st = ToSystemTime(merged);
                             NotifyParentOf(hwnd, DTN_DATETIMECHANGE, &change.nmhdr);
                         });
        return picker;
    };
    RegisterWindowClass(std::move(windowClass));
}

}  // namespace winui::detail

// The window class has to be registered before CWnd::Create can look it up by name.
BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    winui::detail::RegisterCommonControls();
    return CWnd::Create(DATETIMEPICK_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}

// Gives GDT_VALID, or GDT_ERROR with the destination unwritten, for instance when pTimeDest is
// null.
DWORD CDateTimeCtrl::GetTime(LPSYSTEMTIME pTimeDest) const {
    return static_cast<DWORD>(
        SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(pTimeDest)));
}

// FALSE means that the control kept its time: pTimeNew was null, invalid or outside the range.
BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* pTimeNew) {
    return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, static_cast<WPARAM>(GDT_VALID),
                                         reinterpret_cast<LPARAM>(pTimeNew)));
}

BOOL CDateTimeCtrl::SetFormat(LPCTSTR pstrFormat) {
    return static_cast<BOOL>(SendMessage(DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(pstrFormat)));
}

DWORD CDateTimeCtrl::GetRange(LPSYSTEMTIME pMinRange, LPSYSTEMTIME pMaxRange) const {
    // Zeroed, so the caller gets defined contents even if the message goes unanswered. Either
    // pointer may be null when that limit is not wanted.
    SYSTEMTIME both[2] = {};
    DWORD set = static_cast<DWORD>(SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(both)));
    if (pMinRange != nullptr) {
        *pMinRange = both[0];
    }
    if (pMaxRange != nullptr) {
        *pMaxRange = both[1];
    }
    return set;
}

// A null pointer means no limit on that side, and it also removes one set earlier:
// SetRange(nullptr, &max) leaves just the maximum.
BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange) {
    SYSTEMTIME both[2] = {};
    WPARAM set = 0;
    if (pMinRange != nullptr) {
        both[0] = *pMinRange;
        set |= GDTR_MIN;
    }
    if (pMaxRange != nullptr) {
        both[1] = *pMaxRange;
        set |= GDTR_MAX;
    }
    return static_cast<BOOL>(SendMessage(DTM_SETRANGE, set, reinterpret_cast<LPARAM>(both)));
}

// Goes through the control's messages, so the picker's rules hold here too: when loading, a time
// it refuses leaves the control as it was and does not fail the exchange.
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, SYSTEMTIME& value) {
    if (pDX == nullptr || pDX->Failed()) {
        return;
    }
    HWND control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        ::SendMessage(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&value));
    } else {
        ::SendMessage(control, DTM_SETSYSTEMTIME, static_cast<WPARAM>(GDT_VALID),
                      reinterpret_cast<LPARAM>(&value));
    }
}
