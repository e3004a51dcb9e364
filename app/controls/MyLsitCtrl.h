#pragma once

// The program's report list: rows painted in alternating blue-grey bands with black centred
// text, its own grid, check boxes in column 1 (with LVS_EX_CHECKBOXES), a skinned header
// and skinned scroll bars, painted flicker-free through one off-screen bitmap. Column 0 is
// the hidden column of width 0; the data begins at column 1.

#include "controls/MyHeaderCtrl.h"

#include "winui/CommCtrl.h"
#include "winui/ListCtrl.h"

class CMyLsitCtrl : public CListCtrl {
    DECLARE_DYNAMIC(CMyLsitCtrl)

public:
    static constexpr UINT kSkinBitmap = 535;
    static constexpr COLORREF kEvenRow = RGB(152, 162, 198);
    static constexpr COLORREF kOddRow = RGB(188, 196, 217);
    static constexpr COLORREF kSelectedRow = RGB(68, 85, 137);
    static constexpr COLORREF kGridColour = RGB(30, 30, 30);

    CMyLsitCtrl() = default;
    ~CMyLsitCtrl() override = default;

    // Wraps the list in the skinned scroll bars of bitmap 535 (loaded at the first call and
    // kept), or resizes the wrapper to the list's size; owners call it after creating or
    // resizing the list.
    void SkinScrollBars();

    // The pixels a thumb message moving a bar from info.nPos to newPosition scrolls, for a
    // client extent along that bar: the content is (maximum + 1) x extent / page pixels (the
    // extent for a page of 0); nothing for an empty range.
    static int PixelDelta(const SCROLLINFO& info, int extent, int newPosition);

    CMyHeaderCtrl m_header;
    // The item of the last click, -1 for a click on no item; read by the owners.
    int m_clickedItem = -1;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT createStruct);
    afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    afx_msg void OnCustomDraw(NMHDR* header, LRESULT* result);
    afx_msg void OnClick(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    void SubclassHeader();
    LRESULT ScrollByThumb(bool vertical, int newPosition);

    HBITMAP skin_ = nullptr;
};

// Places a list in its owner's client area. A list already wrapped in its skinned scroll-bar
// frame sits at the frame's origin, so it is the frame that moves and the list that takes the
// whole size; the owner's SkinScrollBars then gives the bars their share.
void PlaceWrappedList(CWnd* owner, CWnd& list, const CRect& where);
