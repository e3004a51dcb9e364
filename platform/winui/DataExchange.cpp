/*
 * Moves values between a dialog's controls and the program's variables, in the direction
 * m_bSaveAndValidate gives, and checks them on the way back. A DDX_ call finds its control through
 * PrepareCtrl or PrepareEditCtrl, which leaves the control's id in the exchange. A DDV_ call has
 * to come directly after the DDX_ call for the same value, since it acts on that id. Number fields
 * are read by the Parse functions and limits are tested by CheckRange. The first failure shows a
 * message and then calls Fail, whose flag makes later calls return at once.
 */
#include "DataExchange.h"

#include "MessageBox.h"
#include "User32.h"
#include "Wnd.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// The length excludes the terminator while GetWindowText's count includes it, hence length + 1.
// ReleaseBuffer then sets the string's length from the terminator, so a shorter result than
// announced is handled too.
CString TextOf(HWND hwnd) {
    CString text;
    int length = ::GetWindowTextLength(hwnd);
    ::GetWindowText(hwnd, text.GetBufferSetLength(length), length + 1);
    text.ReleaseBuffer();
    return text;
}

// Sets a control's text only when it differs, so that an unchanged field sends no EN_CHANGE.
void SetTextIfChanged(HWND hwnd, const char* text) {
    if (TextOf(hwnd) != text) {
        ::SetWindowText(hwnd, text);
    }
}

// Callers show the message first and call Fail afterwards, so the focus goes to the field only
// once the box is closed.
void Complain(const char* text) {
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}

// The arguments reach a printf-style Format as they are, so each must match its specifier in the
// format: plain numbers or char pointers, no string objects.
template <class... Args>
CString Formatted(const char* format, Args... args) {
    CString text;
    text.Format(format, args...);
    return text;
}

// The framework's number reading: blanks around an optionally signed decimal number, nothing
// else. Values beyond the type saturate, as the C library of the original system did.
const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    return p;
}

// Demands a digit right after the optional sign, which is stricter than strtoll and strtoull:
// those skip newlines as well, and strtoull accepts a minus. An empty text fails here, as does "+
// 5".
bool StartsNumber(const char* p, bool allowMinus) {
    if (*p == '+' || (allowMinus && *p == '-')) {
        ++p;
    }
    return *p >= '0' && *p <= '9';
}

// Returns false and leaves *out alone when the text is no number; a number beyond the limits is
// clamped and counts as success. With the limits of a 32-bit int, "99999999999" gives 2147483647
// and "12a" is refused.
bool ParseSigned(const CString& text, long long minimum, long long maximum, long long* out) {
    const char* p = SkipBlanks(text.GetString());
    if (!StartsNumber(p, true)) {
        return false;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would pass
    // for an overflow of this number.
    errno = 0;
    long long value = std::strtoll(p, &end, 10);
    bool overflow = errno == ERANGE;
    if (*SkipBlanks(end) != '\0') {
        return false;
    }
    // p still points at the sign, which tells the end of the range the number ran past.
    if (overflow) {
        value = *p == '-' ? minimum : maximum;
    }
    *out = value < minimum ? minimum : (value > maximum ? maximum : value);
    return true;
}

// Unsigned counterpart of ParseSigned. The minus is refused before the conversion because strtoull
// would take "-1" and wrap it to the largest value.
bool ParseUnsigned(const CString& text, unsigned long long maximum, unsigned long long* out) {
    const char* p = SkipBlanks(text.GetString());
    if (!StartsNumber(p, false)) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(p, &end, 10);
    bool overflow = errno == ERANGE;
    if (*SkipBlanks(end) != '\0') {
        return false;
    }
    *out = (overflow || value > maximum) ? maximum : value;
    return true;
}

// Accepts what strtod does, so "1e3" gives 1000, and the decimal separator follows the C locale.
// Blanks may surround the number, but other trailing text refuses it.
bool ParseReal(const CString& text, double* out) {
    const char* p = text.GetString();
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    char* end = nullptr;
    double value = std::strtod(p, &end);
    // Nothing was converted; this also covers an empty or blank text.
    if (end == p) {
        return false;
    }
    while (*end == ' ' || *end == '\t') {
        ++end;
    }
    if (*end != '\0') {
        return false;
    }
    *out = value;
    return true;
}

// T's own limits are the clamping range, so the cast from long long loses nothing. When the text
// is refused, value keeps what it had.
template <class T>
void ExchangeSigned(CDataExchange* pDX, int nIDC, T& value, const char* complaint) {
    // Tested before PrepareEditCtrl, so that the exchange goes on naming the control that failed
    // rather than a later one.
    if (pDX->Failed()) {
        return;
    }
    HWND control = pDX->PrepareEditCtrl(nIDC);
    // A control that the dialog does not have is skipped without failing the exchange, and value
    // stays unchanged.
    if (control == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        long long parsed = 0;
        if (!ParseSigned(TextOf(control), std::numeric_limits<T>::min(),
                         std::numeric_limits<T>::max(), &parsed)) {
            Complain(complaint);
            pDX->Fail();
            return;
        }
        value = static_cast<T>(parsed);
    } else {
        SetTextIfChanged(control, std::to_string(static_cast<long long>(value)).c_str());
    }
}

// Works as ExchangeSigned does, but for types whose maximum may exceed long long. Too large a
// number saturates, while a negative one brings the complaint.
template <class T>
void ExchangeUnsigned(CDataExchange* pDX, int nIDC, T& value, const char* complaint) {
    if (pDX->Failed()) {
        return;
    }
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (control == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        unsigned long long parsed = 0;
        if (!ParseUnsigned(TextOf(control), std::numeric_limits<T>::max(), &parsed)) {
            Complain(complaint);
            pDX->Fail();
            return;
        }
        value = static_cast<T>(parsed);
    } else {
        SetTextIfChanged(control, std::to_string(static_cast<unsigned long long>(value)).c_str());
    }
}

// A small number outside its range is not saturated but refused, as the framework does for BYTE.
template <class T>
void ExchangeBounded(CDataExchange* pDX, int nIDC, T& value, unsigned long long maximum,
                     const char* complaint) {
    if (pDX->Failed()) {
        return;
    }
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (control == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        unsigned long long parsed = 0;
        // ULLONG_MAX keeps ParseUnsigned from clamping to the field's own maximum, so the excess
        // is still visible here. For a maximum of 255, "300" arrives as 300 and is refused;
        // clamped, it would have been stored as 255.
        if (!ParseUnsigned(TextOf(control), ULLONG_MAX, &parsed) || parsed > maximum) {
            Complain(complaint);
            pDX->Fail();
            return;
        }
        value = static_cast<T>(parsed);
    } else {
        SetTextIfChanged(control, std::to_string(static_cast<unsigned long long>(value)).c_str());
    }
}

// digits counts significant digits, not decimals. A float of 0.1 shown with FLT_DIG (6) reads
// "0.1"; more digits would bring out the rounding error of its binary form.
template <class T>
void ExchangeReal(CDataExchange* pDX, int nIDC, T& value, int digits) {
    if (pDX->Failed()) {
        return;
    }
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (control == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        double parsed = 0;
        if (!ParseReal(TextOf(control), &parsed)) {
            Complain(winui::ddx::kParseReal);
            pDX->Fail();
            return;
        }
        value = static_cast<T>(parsed);
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        SetTextIfChanged(control, text);
    }
}

// Both limits are allowed values. They are printed with format first because the messages take
// them as %s: limits 1 and 10 give "between 1 and 10". The format therefore has to fit T. A NaN
// fails both comparisons and so is refused.
template <class T>
void CheckRange(CDataExchange* pDX, T value, T minimum, T maximum, const char* format,
                const char* message) {
    if (pDX->Failed() || !pDX->m_bSaveAndValidate) {
        return;  // values loaded out of range are the program's business
    }
    if (value >= minimum && value <= maximum) {
        return;
    }
    char low[64];
    char high[64];
    std::snprintf(low, sizeof low, format, minimum);
    std::snprintf(high, sizeof high, format, maximum);
    Complain(Formatted(message, low, high));
    pDX->Fail();
}

}  // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

// The id is recorded even when the lookup finds nothing, and the edit flag is cleared so that it
// does not carry over from the previous control.
HWND CDataExchange::PrepareCtrl(int nIDC) {
    m_idLastControl = static_cast<UINT>(nIDC);
    m_bEditLastControl = FALSE;
    return m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND control = PrepareCtrl(nIDC);
    // Has to follow PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return control;
}

// Only the first call has an effect. Nothing resets failed_, so an exchange object serves a single
// pass. When loading, the pass is marked as failed but the focus stays where it is.
void CDataExchange::Fail() {
    if (failed_) {
        return;
    }
    failed_ = true;
    if (!m_bSaveAndValidate || m_idLastControl == 0 || m_pDlgWnd == nullptr) {
        return;
    }
    // Back to the field that failed, its text selected.
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, static_cast<int>(m_idLastControl));
    if (control != nullptr) {
        ::SetFocus(control);
        // EM_SETSEL is an edit control message; 0 to -1 selects the whole text, so that typing
        // replaces it.
        if (m_bEditLastControl) {
            ::SendMessage(control, EM_SETSEL, 0, -1);
        }
    }
}

// Attaches rControl to the dialog's control in either direction of the exchange. Once it has a
// window, later passes leave it alone, so the control is not subclassed twice.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (pDX->Failed() || rControl.m_hWnd != nullptr) {
        return;
    }
    HWND control = pDX->PrepareCtrl(nIDC);
    if (control != nullptr) {
        rControl.SubclassWindow(control);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->Failed()) {
        return;
    }
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (control == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = TextOf(control);
    } else {
        SetTextIfChanged(control, value);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    ExchangeSigned(pDX, nIDC, value, winui::ddx::kParseInt);
}
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    ExchangeUnsigned(pDX, nIDC, value, winui::ddx::kParseUInt);
}
// Reads the text with int's limits and then refuses what a short cannot hold. "40000" brings the
// complaint instead of being stored as 32767, and a number beyond int is clamped to INT_MAX and
// refused by the same test.
void DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
    if (pDX->Failed()) {
        return;
    }
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (control == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        long long parsed = 0;
        if (!ParseSigned(TextOf(control), INT_MIN, INT_MAX, &parsed) || parsed < SHRT_MIN ||
            parsed > SHRT_MAX) {
            Complain(winui::ddx::kParseInt);
            pDX->Fail();
            return;
        }
        value = static_cast<short>(parsed);
    } else {
        SetTextIfChanged(control, std::to_string(value).c_str());
    }
}
void DDX_Text(CDataExchange* pDX, int nIDC, WORD& value) {
    ExchangeBounded(pDX, nIDC, value, 0xFFFF, "Please enter an integer between 0 and 65535.");
}
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
    ExchangeBounded(pDX, nIDC, value, 255, winui::ddx::kParseByte);
}
void DDX_Text(CDataExchange* pDX, int nIDC, LONGLONG& value) {
    ExchangeSigned(pDX, nIDC, value, winui::ddx::kParseInt);
}
void DDX_Text(CDataExchange* pDX, int nIDC, ULONGLONG& value) {
    ExchangeUnsigned(pDX, nIDC, value, winui::ddx::kParseUInt);
}
void DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
    ExchangeReal(pDX, nIDC, value, FLT_DIG);
}
void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    ExchangeReal(pDX, nIDC, value, DBL_DIG);
}

// The states are 0 for unchecked, 1 for checked and 2 for indeterminate. When loading, a value
// outside these is set to 0 in the caller's variable too, not just in the control.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    if (pDX->Failed()) {
        return;
    }
    HWND control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessage(control, BM_GETCHECK, 0, 0));
    } else {
        if (value < 0 || value > 2) {
            value = 0;
        }
        ::SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// nIDC names the first button of the group, and value is the checked button's position among the
// radio buttons, counted from 0. With the second of three checked, saving gives 1. Saving gives -1
// if none is checked, and loading -1 clears them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    if (pDX->Failed()) {
        return;
    }
    HWND control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = -1;
    }
    // The buttons from this one to the next that starts a group.
    int index = 0;
    // The body runs before the WS_GROUP test because the first button normally carries that style
    // itself; testing it first would end the walk at once.
    do {
        // Other controls standing between the buttons are passed over without using up an index.
        if (::SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessage(control, BM_GETCHECK, 0, 0) != 0) {
                    value = index;
                }
            } else {
                ::SendMessage(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED,
                              0);
            }
            ++index;
        }
        control = ::GetWindow(control, GW_HWNDNEXT);
    } while (control != nullptr && !(::GetWindowLongPtr(control, GWL_STYLE) & WS_GROUP));
}

// An index of -1 stands for no selection in both directions: CB_GETCURSEL returns it as CB_ERR,
// and CB_SETCURSEL clears the selection on it. The cast through INT_PTR keeps the sign when int is
// narrower than WPARAM.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    if (pDX->Failed()) {
        return;
    }
    HWND control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        index = static_cast<int>(::SendMessage(control, CB_GETCURSEL, 0, 0));
    } else {
        ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(static_cast<INT_PTR>(index)), 0);
    }
}

// CB_SELECTSTRING matches by prefix and ignores case, so loading "Re" can select the item "Red".
// The start index -1 searches the list from its top. Use DDX_CBStringExact where a prefix must not
// match.
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->Failed()) {
        return;
    }
    HWND control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = TextOf(control);
    } else if (::SendMessage(control, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR) {
        SetTextIfChanged(control, value);  // ignored by drop-down lists
    }
}

// Matches whole items, ignoring case: "Re" does not select "Red" but goes into the combo box as
// text.
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->Failed()) {
        return;
    }
    HWND control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = TextOf(control);
        return;
    }
    auto found =
        static_cast<int>(::SendMessage(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(value.GetString())));
    if (found < 0) {
        SetTextIfChanged(control, value);
    } else {
        ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    }
}

// Checks the length when saving; a text of exactly nChars passes. In both directions it then
// limits typing in the last control, if that was prepared as an edit control.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (pDX->Failed()) {
        return;
    }
    if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) {
        Complain(Formatted(winui::ddx::kStringSize, nChars));
        pDX->Fail();
        return;
    }
    if (pDX->m_idLastControl != 0 && pDX->m_bEditLastControl && pDX->m_pDlgWnd != nullptr) {
        HWND control = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, static_cast<int>(pDX->m_idLastControl));
        // Starts out zeroed, so the comparison below has a terminated string even if no name is
        // written. A longer class name is cut off and simply does not match.
        char className[16] = {};
        ::GetClassName(control, className, sizeof className);
        UINT limitMessage =
            CString(className).CompareNoCase("ComboBox") == 0 ? CB_LIMITTEXT : EM_LIMITTEXT;
        ::SendMessage(control, limitMessage, static_cast<WPARAM>(nChars), 0);
    }
}

// The DDV_MinMax functions differ in the type compared and the printf specifier that goes with it;
// these two must be changed together.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    CheckRange(pDX, value, minVal, maxVal, "%d", winui::ddx::kIntRange);
}
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    CheckRange(pDX, value, minVal, maxVal, "%u", winui::ddx::kIntRange);
}
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
    CheckRange(pDX, value, minVal, maxVal, "%ld", winui::ddx::kIntRange);
}
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
    CheckRange(pDX, value, minVal, maxVal, "%u", winui::ddx::kIntRange);
}
// Widened to int, the type that "%d" reads.
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
    CheckRange(pDX, static_cast<int>(value), static_cast<int>(minVal), static_cast<int>(maxVal),
               "%d", winui::ddx::kIntRange);
}
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
    CheckRange(pDX, static_cast<unsigned>(value), static_cast<unsigned>(minVal),
               static_cast<unsigned>(maxVal), "%u", winui::ddx::kIntRange);
}
void DDV_MinMaxLongLong(CDataExchange* pDX, LONGLONG value, LONGLONG minVal, LONGLONG maxVal) {
    CheckRange(pDX, static_cast<long long>(value), static_cast<long long>(minVal),
               static_cast<long long>(maxVal), "%lld", winui::ddx::kIntRange);
}
void DDV_MinMaxULongLong(CDataExchange* pDX, ULONGLONG value, ULONGLONG minVal, ULONGLONG maxVal) {
    CheckRange(pDX, static_cast<unsigned long long>(value), static_cast<unsigned long long>(minVal),
               static_cast<unsigned long long>(maxVal), "%llu", winui::ddx::kIntRange);
}
// 15 significant digits, as DDX_Text shows for a double, so the limits in the message look like
// the field's own text.
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal) {
    CheckRange(pDX, value, minVal, maxVal, "%.15g", winui::ddx::kRealRange);
}
// Converting float to double is exact, so the comparison gives the same result as in float. The
// limits are printed with the 6 digits DDX_Text uses for a float.
void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal) {
    CheckRange(pDX, static_cast<double>(value), static_cast<double>(minVal),
               static_cast<double>(maxVal), "%.6g", winui::ddx::kRealRange);
}
