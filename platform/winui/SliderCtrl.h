#pragma once

// CSliderCtrl: the trackbar ("msctls_trackbar32"). It paints its channel, tics and thumb through
// the NM_CUSTOMDRAW stages (CDDS_PREPAINT, item stages TBCD_CHANNEL, TBCD_TICS, TBCD_THUMB,
// CDDS_POSTPAINT) and honours the CDRF_* results; moves reach the parent as WM_HSCROLL or
// WM_VSCROLL with the TB_* codes, and the end of a mouse press as NM_RELEASEDCAPTURE.

#include "winui/CommCtrl.h"
#include "winui/Wnd.h"

class CSliderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetPos() const;
    void SetPos(int position);
    void GetRange(int& minimum, int& maximum) const;
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    void SetRangeMin(int minimum, BOOL redraw = FALSE);
    void SetRangeMax(int maximum, BOOL redraw = FALSE);
    int GetPageSize() const;
    int SetPageSize(int size);
    int GetLineSize() const;
    int SetLineSize(int size);
    void SetTicFreq(int frequency);
    BOOL SetTic(int position);
    void ClearTics(BOOL redraw = FALSE);
    void SetSelection(int minimum, int maximum);
    void ClearSel(BOOL redraw = FALSE);
    void GetThumbRect(LPRECT rect) const;
    void GetChannelRect(LPRECT rect) const;
};
