#pragma once

// CTitleCloseBtn: the close button a skinned dialog draws in its own caption. It has no window:
// the dialog draws it on its window DC and hands it the mouse in screen coordinates.

#include "winui/ImageList.h"
#include "winui/Menu.h"
#include "winui/WinUI.h"

class CTitleCloseBtn {
public:
    static constexpr COLORREF kTransparentColour = RGB(0, 255, 255);
    static constexpr COLORREF kMaskColour = RGB(192, 192, 192);

    CTitleCloseBtn() = default;
    virtual ~CTitleCloseBtn() = default;
    CTitleCloseBtn(const CTitleCloseBtn&) = delete;
    CTitleCloseBtn& operator=(const CTitleCloseBtn&) = delete;

    // The bitmap holds the normal and the hot image side by side. Without the bitmap nothing is
    // drawn and nothing is hit.
    void Create(HWND window, UINT bitmapId, UINT message, WPARAM wParam);
    // Draws image 0 at the right of a caption composed in window coordinates; the rectangle
    // then holds screen coordinates.
    void DrawInCaption(CDC* captionDc, int rightMargin);
    void DrawState(CDC* windowDc, int image);
    BOOL HitTest(int x, int y) const;
    void OnMouseMove(CDC* windowDc, int x, int y);
    void OnLButtonDown(CDC* windowDc, int x, int y);
    // Posts the message when the press and this release were both inside.
    void OnLButtonUp(CDC* windowDc, int x, int y);

    CRect GetRect() const { return rect_; }
    CSize GetImageSize() const { return imageSize_; }

private:
    void DrawImage(CDC* dc, int image, const CRect& where);

    HWND window_ = nullptr;
    COLORREF transparent_ = kTransparentColour;
    CRect rect_{0, 0, 0, 0};
    CSize imageSize_{0, 0};
    CImageList images_;
    BYTE pressed_ = FALSE;
    UINT message_ = WM_CLOSE;
    WPARAM messageParam_ = 0;
};
