#pragma once

// A vertical bitmap-skinned scroll bar beside a scrolled window, in place of that window's
// own bar. It keeps no scroll state: it reads the window's vertical scroll information to
// place its thumb and scrolls the window with WM_VSCROLL (line and page steps sent, thumb
// tracking posted after setting the position), and posts WM_SCROLL_DONE at every release.
// An arrow held down steps after 250 ms, then every 50 ms, and once more on release.
// Bitmaps (normal / hot): up arrow 206 / 207, down arrow 210 / 211, thumb 209 / 208.

#include "controls/ScrollThumb.h"

#include "winui/Static.h"

class CVScrollbar : public CStatic {
public:
    static constexpr UINT kUpBitmap = 206;
    static constexpr UINT kUpHotBitmap = 207;
    static constexpr UINT kThumbHotBitmap = 208;
    static constexpr UINT kThumbBitmap = 209;
    static constexpr UINT kDownBitmap = 210;
    static constexpr UINT kDownHotBitmap = 211;
    static constexpr UINT_PTR kRepeatTimer = 1;
    static constexpr UINT_PTR kFirstDelayTimer = 2;

    CVScrollbar() = default;
    ~CVScrollbar() override = default;

    // Places the thumb from the scrolled window's position and limit and repaints.
    void UpdateThumb();

    // The thumb's leading edge, 16 after construction.
    int ThumbPosition() const { return thumbPosition_; }

    // The window the bar serves; set by the owner before the first UpdateThumb, not owned.
    CWnd* m_pScrolledWindow = nullptr;

protected:
    // The skin bitmap `id` (nullptr when absent); tests give their own.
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
    void Draw(CDC* dc);
    void DrawPart(CDC* dc, const CRect& place, UINT bitmap);
    void Repaint();
    HWND Scrolled() const;

    int thumbPosition_ = scroll_thumb::kArrow;
    double ratio_ = 0.0;
    bool firstPressed_ = false;
    bool secondPressed_ = false;
    bool dragging_ = false;
    bool firstHot_ = false;
    bool secondHot_ = false;
    bool thumbHot_ = false;
};
