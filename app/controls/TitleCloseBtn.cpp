/*
 * Draws a two-state button inside a window's caption and posts a message when it is clicked.
 * Create loads the images, DrawInCaption fixes the button's place, and the mouse methods then test
 * against that place. Hits are tested in screen coordinates while drawing uses window coordinates,
 * so DrawState converts between them.
 */
#include "controls/TitleCloseBtn.h"

namespace {

CPoint WindowOrigin(HWND window) {
    RECT whole{};
    ::GetWindowRect(window, &whole);
    return CPoint(whole.left, whole.top);
}

}  // namespace

void CTitleCloseBtn::Create(HWND window, UINT bitmapId, UINT message, WPARAM wParam) {
    window_ = window;
    message_ = message;
    messageParam_ = wParam;
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId)) {
        return;
    }
    BITMAP info{};
    bitmap.GetBitmap(&info);
    // The strip is halved: a 40 x 18 bitmap gives two 20 x 18 images. Without a bitmap the size
    // stays 0 x 0, so the rectangle is empty and no point hits it.
    imageSize_ = CSize(info.bmWidth / 2, info.bmHeight);
    if (imageSize_.cx <= 0 || imageSize_.cy <= 0) {
        imageSize_ = CSize(0, 0);
        return;
    }
    images_.Create(imageSize_.cx, imageSize_.cy, ILC_COLOR32 | ILC_MASK, 0, 1);
    images_.Add(&bitmap, kMaskColour);
}

void CTitleCloseBtn::DrawImage(CDC* dc, int image, const CRect& where) {
    // The list is empty when loading failed, which ends the drawing here.
    if (dc == nullptr || image >= images_.GetImageCount()) {
        return;
    }
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(dc, imageSize_.cx, imageSize_.cy);
    CBitmap* previous = memory.SelectObject(&canvas);
    // Where the image list leaves the canvas unpainted, the transparent colour shows through.
    memory.FillSolidRect(0, 0, imageSize_.cx, imageSize_.cy, transparent_);
    images_.Draw(&memory, image, CPoint(0, 0), ILD_NORMAL);
    dc->TransparentBlt(where.left, where.top, where.Width(), where.Height(), &memory, 0, 0,
                       imageSize_.cx, imageSize_.cy, transparent_);
    // The canvas is destroyed before the DC, so it must be deselected first.
    memory.SelectObject(previous);
}

void CTitleCloseBtn::DrawInCaption(CDC* captionDc, int rightMargin) {
    RECT whole{};
    ::GetWindowRect(window_, &whole);
    const int width = whole.right - whole.left;
    // A 300-wide window, a 20-wide image and a margin of 6 put the left edge at 274.
    const int x = width - (imageSize_.cx + rightMargin);
    rect_ = CRect(x, 4, x + imageSize_.cx, 4 + imageSize_.cy);
    DrawImage(captionDc, 0, rect_);
    // The screen position is that of this draw; after the window moves, the caption must be drawn
    // again for hits to match.
    rect_.OffsetRect(whole.left, whole.top);
}

void CTitleCloseBtn::DrawState(CDC* windowDc, int image) {
    CRect where = rect_;
    const CPoint origin = WindowOrigin(window_);
    where.OffsetRect(-origin.x, -origin.y);
    DrawImage(windowDc, image, where);
}

BOOL CTitleCloseBtn::HitTest(int x, int y) const {
    return rect_.PtInRect(CPoint(x, y));
}

void CTitleCloseBtn::OnMouseMove(CDC* windowDc, int x, int y) {
    if (HitTest(x, y)) {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        DrawState(windowDc, 1);
    } else {
        DrawState(windowDc, 0);
    }
}

void CTitleCloseBtn::OnLButtonDown(CDC* windowDc, int x, int y) {
    if (HitTest(x, y)) {
        DrawState(windowDc, 1);
        pressed_ = TRUE;
    }
}

void CTitleCloseBtn::OnLButtonUp(CDC* windowDc, int x, int y) {
    // The message is posted, so this handler returns before the window acts on it. Its LPARAM
    // carries y in the high word and x in the low word.
    if (HitTest(x, y) && pressed_) {
        DrawState(windowDc, 0);
        ::PostMessage(
            window_, message_, messageParam_,
            static_cast<LPARAM>((static_cast<DWORD>(y) << 16) | (static_cast<DWORD>(x) & 0xFFFF)));
    }
    // Cleared on a release outside too, which cancels the click.
    pressed_ = FALSE;
}
