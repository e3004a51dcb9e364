#pragma once

// Dialog data exchange: CDataExchange and the DDX_/DDV_ helpers. Loading (UpdateData(FALSE))
// puts member values into controls; saving (UpdateData(TRUE)) reads and checks them. A failed
// check shows the framework's message, puts the focus on the control and fails the exchange:
// further exchange calls of that pass do nothing and UpdateData returns FALSE.

#include "winui/String.h"
#include "winui/WinDef.h"

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    UINT m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;

    // The control's window, remembered as the one a failure puts the focus on.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Fails the exchange (after the caller showed why).
    void Fail();
    bool Failed() const { return failed_; }

private:
    bool failed_ = false;
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, WORD& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
// long is LONGLONG here (64 bits): one overload serves both.
void DDX_Text(CDataExchange* pDX, int nIDC, LONGLONG& value);
void DDX_Text(CDataExchange* pDX, int nIDC, ULONGLONG& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
void DDV_MinMaxLongLong(CDataExchange* pDX, LONGLONG value, LONGLONG minVal, LONGLONG maxVal);
void DDV_MinMaxULongLong(CDataExchange* pDX, ULONGLONG value, ULONGLONG minVal, ULONGLONG maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal);

// The framework's own texts for failed checks.
namespace winui::ddx {
inline constexpr const char* kParseInt = "Please enter an integer.";
inline constexpr const char* kParseReal = "Please enter a number.";
inline constexpr const char* kParseUInt = "Please enter a positive integer.";
inline constexpr const char* kParseByte = "Please enter an integer between 0 and 255.";
inline constexpr const char* kIntRange = "Please enter an integer between %s and %s.";
inline constexpr const char* kRealRange = "Please enter a number between %s and %s.";
inline constexpr const char* kStringSize = "Please enter no more than %d characters.";
inline constexpr const char* kRadioButton = "Please select a button.";
}  // namespace winui::ddx
