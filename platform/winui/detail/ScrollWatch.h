#pragma once

// The scroll information of windows (SB_HORZ, SB_VERT) as skinned bars need it: a watcher
// told whenever a window's information is set, and the thumb-tracking position a drag shows
// to the window in GetScrollInfo's nTrackPos while it lasts.

#include "winui/WinDef.h"

#include <functional>

namespace winui::detail {

// One watcher a window; the call runs on the GUI thread inside SetScrollInfo, so it must not
// move or resize windows there (post instead). An empty function removes the watcher.
void WatchWindowScrollInfo(HWND hwnd, std::function<void(int bar)> changed);

void SetWindowScrollTrackPosition(HWND hwnd, int bar, int position);

}  // namespace winui::detail
