#pragma once

// A vertical bitmap-skinned scroll bar beside a scrolled window, in place of that window's
// own bar, scrolling it with WM_VSCROLL and the vertical scroll information. Bitmaps
// (normal / hot): up arrow 206 / 207, down arrow 210 / 211, thumb 209 / 208.

#include "controls/ScrollThumb.h"

class CVScrollbar : public CBitmapScrollBar {
public:
    static constexpr UINT kUpBitmap = 206;
    static constexpr UINT kUpHotBitmap = 207;
    static constexpr UINT kThumbHotBitmap = 208;
    static constexpr UINT kThumbBitmap = 209;
    static constexpr UINT kDownBitmap = 210;
    static constexpr UINT kDownHotBitmap = 211;

    CVScrollbar()
        : CBitmapScrollBar(Axis::vertical, {kUpBitmap, kUpHotBitmap, kDownBitmap, kDownHotBitmap,
                                            kThumbBitmap, kThumbHotBitmap}) {}
    ~CVScrollbar() override = default;
};
