#pragma once

// A horizontal bitmap-skinned scroll bar along the bottom of a scrolled window, the
// counterpart of CVScrollbar with WM_HSCROLL and the horizontal scroll information. It hides
// itself while the window's horizontal limit is 16 or less and gives the window the 16 pixels
// (the window grows taller, its place unchanged); once the limit rises again it shows and
// takes them back. Bitmaps (normal / hot): left arrow 489 / 490, right arrow 487 / 488, thumb
// 485 / 486.

#include "controls/ScrollThumb.h"

class CHScrollBar : public CBitmapScrollBar {
public:
    static constexpr UINT kThumbBitmap = 485;
    static constexpr UINT kThumbHotBitmap = 486;
    static constexpr UINT kRightBitmap = 487;
    static constexpr UINT kRightHotBitmap = 488;
    static constexpr UINT kLeftBitmap = 489;
    static constexpr UINT kLeftHotBitmap = 490;
    using CBitmapScrollBar::kHideLimit;

    CHScrollBar()
        : CBitmapScrollBar(Axis::horizontal, {kLeftBitmap, kLeftHotBitmap, kRightBitmap,
                                              kRightHotBitmap, kThumbBitmap, kThumbHotBitmap}) {}
    ~CHScrollBar() override = default;

    // Whether the scrolled window has the bar's 16 pixels (the bar hidden).
    using CBitmapScrollBar::ScrolledAtFullHeight;
};
