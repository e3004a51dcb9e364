#pragma once

// The skin's bitmap resources, loaded once by id and kept until the program ends (the
// controls repaint often and the images never change).

#include "winui/WinDef.h"

// The bitmap resource `id`; nullptr when the program has no such bitmap, in which case the
// controls draw a plain fallback. GUI thread only.
HBITMAP SkinBitmap(UINT id);

// The width and height of a bitmap; 0 x 0 for nullptr.
SIZE SkinBitmapSize(HBITMAP bitmap);

// Copies the part (sourceX, sourceY, sourceWidth x sourceHeight) of a bitmap stretched over
// (x, y, width x height) of dc; nothing for a null bitmap.
void StretchSkinBitmap(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int sourceX,
                       int sourceY, int sourceWidth, int sourceHeight);
