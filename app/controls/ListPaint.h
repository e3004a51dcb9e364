#pragma once

// The drawing the program's skinned report lists share.

#include <functional>

#include "winui/DC.h"
#include "winui/ListCtrl.h"

// Paints the list into a memory bitmap filled with `fill` (the list's own custom draw runs
// there), lets `over` draw on top of it, and copies it to the window outside the header.
void PaintListBuffered(CListCtrl& list, HWND header, COLORREF fill,
                       const std::function<void(CDC& memory, const CRect& client)>& over = {});

// One cell of a custom-drawn report list: `background` behind the cell's text, centred in
// `textColour`; in column 1 of a list with check boxes, the item's check box instead.
void DrawListCell(CListCtrl& list, CDC& dc, int item, int subItem, COLORREF background,
                  COLORREF textColour);
