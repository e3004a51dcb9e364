#pragma once

// CSpinButtonCtrl: the up-down control ("msctls_updown32") with an optional buddy window whose
// text follows the position (UDS_SETBUDDYINT). A click asks the parent first (UDN_DELTAPOS;
// a non-zero answer refuses the step), then reports the new position as WM_VSCROLL or
// WM_HSCROLL SB_THUMBPOSITION.

#include "winui/CommCtrl.h"
#include "winui/Wnd.h"

class CSpinButtonCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int position);
    int GetPos() const;
    int SetPos32(int position);
    int GetPos32(BOOL* error = nullptr) const;
    int SetBase(int base);
};
