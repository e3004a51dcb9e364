#pragma once

// A horizontal bitmap-skinned scroll bar along the bottom of a scrolled window, the
// counterpart of CVScrollbar with WM_HSCROLL and the horizontal scroll information. It hides
// itself while the window's horizontal limit is 16 or less and gives the window the 16 pixels
// (the window grows taller, its place unchanged); once the limit rises again it shows and
// takes them back. Bitmaps (normal / hot): left arrow 489 / 490, right arrow 487 / 488, thumb
// 485 / 486.

#include "controls/ScrollThumb.h"

#include "winui/Static.h"

class CHScrollBar : public CStatic {
public:
    static constexpr UINT kThumbBitmap = 485;
    static constexpr UINT kThumbHotBitmap = 486;
    static constexpr UINT kRightBitmap = 487;
    static constexpr UINT kRightHotBitmap = 488;
    static constexpr UINT kLeftBitmap = 489;
    static constexpr UINT kLeftHotBitmap = 490;
    static constexpr UINT_PTR kRepeatTimer = 1;
    static constexpr UINT_PTR kFirstDelayTimer = 2;
    static constexpr int kHideLimit = 16;

    CHScrollBar() = default;
    ~CHScrollBar() override = default;

    // Places the thumb from the scrolled window's position and limit and repaints.
    void UpdateThumb();

    int ThumbPosition() const { return thumbPosition_; }
    // Whether the scrolled window has the bar's 16 pixels (the bar hidden).
    bool ScrolledAtFullHeight() const { return scrolledAtFullHeight_; }

    // The window the bar serves; set by the owner before the first UpdateThumb, not owned.
    CWnd* m_pScrolledWindow = nullptr;

protected:
    virtual HBITMAP LoadSkin(UINT id);

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);

    DECLARE_MESSAGE_MAP()

private:
    int Length() const;
    CRect FirstArrow() const;
    CRect SecondArrow() const;
    CRect Thumb() const;
    void Step(UINT code);
    void DrawPart(CDC* dc, const CRect& place, UINT bitmap);
    void Repaint();
    // Hides or shows the bar for the scrolled window's limit; true while shown.
    bool FollowLimit();
    void GrowScrolled(int pixels);
    HWND Scrolled() const;

    int thumbPosition_ = scroll_thumb::kArrow;
    double ratio_ = 0.0;
    bool firstPressed_ = false;
    bool secondPressed_ = false;
    bool dragging_ = false;
    bool firstHot_ = false;
    bool secondHot_ = false;
    bool thumbHot_ = false;
    bool scrolledAtFullHeight_ = true;
};
