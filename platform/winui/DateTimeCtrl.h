#pragma once

// The date and time picker ("SysDateTimePick32") over QDateTimeEdit, CDateTimeCtrl, and the
// SYSTEMTIME record with GetLocalTime. The picker holds a whole date and time whatever its
// format shows; a time that is not a real date or time is refused and the value stays as it was.
// Formats are Win32's (d, dd, M, MM, yy, yyyy, h, hh, H, HH, m, mm, s, ss, t, tt, 'text'), e.g.
// "yyyy-MM-dd   HH:mm:ss". The user's changes come as DTN_DATETIMECHANGE; setting the time does
// not notify.

#include "winui/ControlTypes.h"
#include "winui/Wnd.h"

#include <cstddef>
#include <string>

class CDataExchange;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;  // 0 Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;
static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(offsetof(SYSTEMTIME, wDay) == 6);
static_assert(offsetof(SYSTEMTIME, wMilliseconds) == 14);

void GetLocalTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTime(LPSYSTEMTIME lpSystemTime);

constexpr const char* DATETIMEPICK_CLASS = "SysDateTimePick32";

// clang-format off
constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_SHOWNONE = 0x0002;
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
constexpr DWORD DTS_SHORTDATECENTURYFORMAT = 0x000C;
constexpr DWORD DTS_TIMEFORMAT = 0x0009;
constexpr DWORD DTS_APPCANPARSE = 0x0010;
constexpr DWORD DTS_RIGHTALIGN = 0x0020;

constexpr UINT DTM_FIRST = 0x1000;
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
constexpr UINT DTM_GETRANGE = DTM_FIRST + 3;
constexpr UINT DTM_SETRANGE = DTM_FIRST + 4;
constexpr UINT DTM_SETFORMAT = DTM_FIRST + 5;
constexpr UINT DTM_GETMONTHCAL = DTM_FIRST + 8;

constexpr LRESULT GDT_ERROR = -1;
constexpr LRESULT GDT_VALID = 0;
constexpr LRESULT GDT_NONE = 1;
constexpr DWORD GDTR_MIN = 0x0001;
constexpr DWORD GDTR_MAX = 0x0002;

constexpr UINT DTN_FIRST2 = 0U - 753U;
constexpr UINT DTN_CLOSEUP = DTN_FIRST2;
constexpr UINT DTN_DROPDOWN = DTN_FIRST2 - 1;
constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST2 - 6;
// clang-format on

struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags;  // GDT_VALID
    SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;

class CDateTimeCtrl : public CWnd {
public:
    CDateTimeCtrl() = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // GDT_VALID with the value, or GDT_ERROR.
    DWORD GetTime(LPSYSTEMTIME pTimeDest) const;
    // FALSE (and no change) for a time that is not a real one.
    BOOL SetTime(const SYSTEMTIME* pTimeNew);
    BOOL SetFormat(LPCTSTR pstrFormat);
    // GDTR_MIN and GDTR_MAX for the limits that are set.
    DWORD GetRange(LPSYSTEMTIME pMinRange, LPSYSTEMTIME pMaxRange) const;
    BOOL SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange);
};

// Loading puts the value into the picker; saving reads it back.
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, SYSTEMTIME& value);

namespace winui {
// A Win32 picker format as a Qt display format.
std::string QtDateTimeFormat(const char* win32Format);
// Whether the record is a real date and time (1601 to 30827, days of the month, 24 hours).
bool IsValidSystemTime(const SYSTEMTIME& time);
}  // namespace winui
