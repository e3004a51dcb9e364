#pragma once

// A bitmap resource stretched over a rectangle: the bands behind the toolbars and the main
// window's strips, the edges of the painted dialog frames.

#include "winui/DC.h"

// Stretches bitmap resource `bitmapId` over (x, y, width, height) of `dc`; nothing when the
// bitmap is missing.
void StretchBitmapResource(CDC& dc, UINT bitmapId, int x, int y, int width, int height);
