#pragma once

// What the window files share beyond detail/Windows.h: the screen's measures, z-order, the
// first show of an owned window, and sibling lists.

#include "winui/detail/WindowState.h"

#include <QRect>

#include <vector>

namespace winui::detail {

// The primary screen, and its area less the panels (WindowGeometry.cpp).
QRect ScreenGeometry();
QRect WorkArea();
// Puts the window at the given place of its siblings' z-order (WindowGeometry.cpp).
void PlaceInZOrder(WindowState& state, HWND insertAfter);
// Makes an owned top-level window transient for its owner's (Window.cpp).
void FirstShowSetup(WindowState& state);
void RemoveFromList(std::vector<HWND>& list, HWND hwnd);  // Window.cpp

}  // namespace winui::detail
