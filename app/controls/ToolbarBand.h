#pragma once

// The band bitmap behind the live toolbar and the playback bar, stretched across a width.

#include "winui/DC.h"

// Stretches bitmap resource `bitmapId` over (x, y, width, height) of `dc`; nothing when the
// bitmap is missing.
void DrawToolbarBand(CDC& dc, UINT bitmapId, int x, int y, int width, int height);
