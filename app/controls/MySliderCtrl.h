#pragma once

// A trackbar drawn from the skin's bitmaps through custom draw: channel 233 (left end, middle,
// right end side by side, a third of the width each), thumb 232, thumb pressed or hot 234; tic
// marks are never drawn. A press on the channel moves the thumb straight to the clicked value.
// Without the bitmaps the trackbar draws its own channel and thumb.

#include "winui/SliderCtrl.h"

class CMySliderCtrl : public CSliderCtrl {
public:
    static constexpr UINT kThumbBitmap = 232;
    static constexpr UINT kChannelBitmap = 233;
    static constexpr UINT kThumbActiveBitmap = 234;

    CMySliderCtrl() = default;
    ~CMySliderCtrl() override = default;

    // The value a press at x of a slider `width` pixels wide aims at: the range minimum plus
    // the press's share of the range; the minimum for a window without width.
    static int TargetAt(int x, int width, int minimum, int maximum);

protected:
    // The skin bitmap `id` (nullptr when absent); tests give their own.
    virtual HBITMAP LoadSkin(UINT id);

    afx_msg void OnCustomDraw(NMHDR* header, LRESULT* result);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    // False when the bitmap is absent and the trackbar should draw the part itself.
    bool DrawChannel(HDC dc);
    bool DrawThumb(HDC dc, RECT item, UINT state);
};
