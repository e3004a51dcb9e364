/*
 * Wraps the progress bar window: the methods take the range, position, step and colours, and
 * GetRange fills both of its reference arguments.
 */
#pragma once

// CProgressCtrl: the progress bar ("msctls_progress32"), blocks or smooth, horizontal or vertical.

#include "winui/CommCtrl.h"
#include "winui/Wnd.h"

class CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(short lower, short upper);
    // Takes full int limits, where SetRange is confined to what a short holds.
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int GetPos() const;
    int SetPos(int position);
    int OffsetPos(int delta);
    int SetStep(int step);
    int StepIt();
    COLORREF SetBarColor(COLORREF colour);
    COLORREF SetBkColor(COLORREF colour);
};
