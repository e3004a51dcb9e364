#pragma once

// A window of the program's skinned lists and controls: a report list of 200 rows with check
// boxes and skinned scroll bars, a check tree, a tab sheet of two pages, a slider, a dark tab
// control, and the two skinned scroll bars beside a scrolled panel.

#include "winui/Wnd.h"

namespace demo {

// Creates the window as a top-level window at (x, y); it lives until closed or destroyed.
CWnd* ShowListsGallery(int x, int y);

}  // namespace demo
