/*
 * Loads the bitmap on each call and scales the whole image in one step; the bitmap and DC are
 * locals, freed on return, so nothing is cached.
 */
#include "controls/ToolbarBand.h"

#include "winui/Gdi.h"
#include "winui/GdiObject.h"

void StretchBitmapResource(CDC& dc, UINT bitmapId, int x, int y, int width, int height) {
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId)) {
        return;
    }
    BITMAP info{};
    bitmap.GetBitmap(&info);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* previous = memory.SelectObject(&bitmap);
    dc.StretchBlt(x, y, width, height, &memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    memory.SelectObject(previous);
}
