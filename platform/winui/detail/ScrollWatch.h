#pragma once

// The scroll information of windows (SB_HORZ, SB_VERT) as skinned bars need it: a watcher
// told whenever a window's information is set, and the thumb-tracking position a drag shows
// to the window in GetScrollInfo's nTrackPos while it lasts.

#include "winui/WinDef.h"

#include <functional>

namespace winui::detail {

// One watcher a window (bar is SB_HORZ, SB_VERT or kScrollInfoGone); the call runs on the GUI
// thread inside SetScrollInfo, so it must not move or resize windows there (post instead). An empty
// function removes the watcher.
void WatchWindowScrollInfo(HWND hwnd, std::function<void(int bar)> changed);

void SetWindowScrollTrackPosition(HWND hwnd, int bar, int position);

// A destroyed window's information goes; its watcher is told once more, with bar -1.
constexpr int kScrollInfoGone = -1;
void ForgetWindowScrollBars(HWND hwnd);

}  // namespace winui::detail
