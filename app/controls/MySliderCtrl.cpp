/*
 * Swaps the trackbar's look for skin bitmaps during custom draw and turns a channel press into a
 * jump. OnCustomDraw asks for the item stages; DrawChannel and DrawThumb then report whether they
 * drew, and the control draws the part itself if they did not. OnLButtonDown sets the page size
 * before the base handler runs, since that handler does the paging.
 */
#include "controls/MySliderCtrl.h"

#include "controls/SkinBitmaps.h"

#include "winui/DC.h"
#include "winui/MessageMap.h"

#include <cstdint>

BEGIN_MESSAGE_MAP(CMySliderCtrl, CSliderCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CMySliderCtrl::OnCustomDraw)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

int CMySliderCtrl::TargetAt(int x, int width, int minimum, int maximum) {
    if (width <= 0) {
        return minimum;
    }
    // x = 50 of width 200 in the range 10 to 110 gives a share of 25 and the value 35. The product
    // is taken in 64 bits so that a wide range does not overflow it, and the division drops the
    // fraction.
    const std::int64_t share = static_cast<std::int64_t>(x) * (maximum - minimum) / width;
    return minimum + static_cast<int>(share);
}

HBITMAP CMySliderCtrl::LoadSkin(UINT id) {
    return SkinBitmap(id);
}

void CMySliderCtrl::OnCustomDraw(NMHDR* header, LRESULT* result) {
    auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(header);
    *result = CDRF_DODEFAULT;
    // Without this answer the control would send no item stages, and the channel and thumb cases
    // below would not be reached.
    if (draw->dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (draw->dwDrawStage != CDDS_ITEMPREPAINT) {
        return;
    }
    switch (draw->dwItemSpec) {
        case TBCD_CHANNEL:
            if (DrawChannel(draw->hdc)) {
                *result = CDRF_SKIPDEFAULT;
            }
            break;
        case TBCD_THUMB:
            if (DrawThumb(draw->hdc, draw->rc, draw->uItemState)) {
                *result = CDRF_SKIPDEFAULT;
            }
            break;
        case TBCD_TICS:
            *result = CDRF_SKIPDEFAULT;
            break;
        default:
            break;
    }
}

bool CMySliderCtrl::DrawChannel(HDC dc) {
    HBITMAP bitmap = LoadSkin(kChannelBitmap);
    const SIZE size = SkinBitmapSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0) {
        return false;
    }
    CRect client;
    GetClientRect(&client);
    const int top = (client.Height() - size.cy) / 2;
    const int left = client.left + 8;
    const int right = client.right - 8;
    // A bitmap 20 wide gives parts of 6: columns 0-5, 6-11 and, counted from the right edge,
    // 14-19. In a client 200 wide the ends cover 8-13 and 186-191, and the middle stretches over
    // the 172 between.
    const int part = size.cx / 3;
    StretchSkinBitmap(dc, left, top, part, size.cy, bitmap, 0, 0, part, size.cy);
    StretchSkinBitmap(dc, left + part, top, (right - left) - 2 * part, size.cy, bitmap, part, 0,
                      part, size.cy);
    StretchSkinBitmap(dc, right - part, top, part, size.cy, bitmap, size.cx - part, 0, part,
                      size.cy);
    return true;
}

bool CMySliderCtrl::DrawThumb(HDC dc, RECT item, UINT state) {
    const bool active = state == CDIS_SELECTED || state == CDIS_HOT;
    HBITMAP bitmap = LoadSkin(active ? kThumbActiveBitmap : kThumbBitmap);
    const SIZE size = SkinBitmapSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0) {
        return false;
    }
    const int height = item.bottom - item.top;
    // A thumb taller than the bitmap is drawn at bitmap height, centred: 30 against 20 moves the
    // top down by 5. A lower one squeezes the bitmap to fit.
    if (height > size.cy) {
        item.top += (height - size.cy) / 2;
        item.bottom = item.top + size.cy;
    }
    StretchSkinBitmap(dc, item.left, item.top, item.right - item.left, item.bottom - item.top,
                      bitmap, 0, 0, size.cx, size.cy);
    return true;
}

void CMySliderCtrl::OnLButtonDown(UINT flags, CPoint point) {
    // The trackbar pages toward a press on its channel; a page of the distance to the clicked
    // value lands the thumb on it. The page stays for the Page keys too.
    CRect window;
    GetWindowRect(&window);
    int minimum = 0;
    int maximum = 0;
    GetRange(minimum, maximum);
    const int target = TargetAt(point.x, window.Width(), minimum, maximum);
    const int position = GetPos();
    SetPageSize(target > position ? target - position : position - target);
    CSliderCtrl::OnLButtonDown(flags, point);
}
