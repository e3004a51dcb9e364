#pragma once

// The IP address control ("SysIPAddress32"): four fields of 0 to 255, and CIPAddressCtrl. The
// address is a DWORD in host order (first field in the high byte). The window text is always
// "a.b.c.d", blank fields reading 0 ("0.0.0.0" when empty); WM_SETTEXT takes dotted text. Each
// change of the text tells the parent EN_CHANGE; a field the user changed tells IPN_FIELDCHANGED
// when the user leaves it, and the parent may change the value in the notification. Typing
// three digits or a dot moves to the next field; a value above the field's range becomes its
// highest value.

#include "winui/ControlTypes.h"
#include "winui/Wnd.h"

class CDataExchange;

constexpr const char* WC_IPADDRESS = "SysIPAddress32";

// clang-format off
constexpr UINT IPM_CLEARADDRESS = WM_USER + 100;
constexpr UINT IPM_SETADDRESS = WM_USER + 101;
constexpr UINT IPM_GETADDRESS = WM_USER + 102;
constexpr UINT IPM_SETRANGE = WM_USER + 103;
constexpr UINT IPM_SETFOCUS = WM_USER + 104;
constexpr UINT IPM_ISBLANK = WM_USER + 105;

constexpr UINT IPN_FIRST = 0U - 860U;
constexpr UINT IPN_FIELDCHANGED = IPN_FIRST - 0;
// clang-format on

constexpr LPARAM MAKEIPRANGE(BYTE low, BYTE high) {
    return static_cast<LPARAM>((static_cast<WORD>(high) << 8) | low);
}
constexpr LPARAM MAKEIPADDRESS(BYTE b1, BYTE b2, BYTE b3, BYTE b4) {
    return static_cast<LPARAM>((static_cast<DWORD>(b1) << 24) | (static_cast<DWORD>(b2) << 16) |
                               (static_cast<DWORD>(b3) << 8) | b4);
}
constexpr BYTE FIRST_IPADDRESS(DWORD x) {
    return static_cast<BYTE>((x >> 24) & 0xFF);
}
constexpr BYTE SECOND_IPADDRESS(DWORD x) {
    return static_cast<BYTE>((x >> 16) & 0xFF);
}
constexpr BYTE THIRD_IPADDRESS(DWORD x) {
    return static_cast<BYTE>((x >> 8) & 0xFF);
}
constexpr BYTE FOURTH_IPADDRESS(DWORD x) {
    return static_cast<BYTE>(x & 0xFF);
}

struct NMIPADDRESS {
    NMHDR hdr;
    int iField;
    int iValue;  // -1 for a blank field
};
using LPNMIPADDRESS = NMIPADDRESS*;

class CIPAddressCtrl : public CWnd {
public:
    CIPAddressCtrl() = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL IsBlank() const;
    void ClearAddress();
    // The number of fields that are not blank; blank fields give 0.
    int GetAddress(BYTE& nField0, BYTE& nField1, BYTE& nField2, BYTE& nField3) const;
    int GetAddress(DWORD& dwAddress) const;
    void SetAddress(DWORD dwAddress);
    void SetAddress(BYTE nField0, BYTE nField1, BYTE nField2, BYTE nField3);
    void SetFieldFocus(WORD nField);
    void SetFieldRange(int nField, BYTE nLower, BYTE nUpper);
};

// The address as a DWORD in host order, both ways.
void DDX_IPAddress(CDataExchange* pDX, int nIDC, DWORD& value);
