#pragma once

// Drawing on a window outside its painting lands in the window's overlay: a copy of what the
// window showed, drawn on, shown over the window by every later paint until an invalidation
// takes that area back. The paint path calls PaintOverlay at the end of each paint and
// DropOverlay for each invalidated area.

#include "winui/WinDef.h"

#include <QRect>

namespace winui::detail {

class PaintScope;

// Shows the overlay of the scope's window over what the paint drew.
void PaintOverlay(PaintScope& scope);
void DropOverlay(HWND hwnd, const QRect& windowArea);
// Forgets the window's overlay (the window is gone).
void ForgetOverlay(HWND hwnd);

}  // namespace winui::detail
