#pragma once

// A window that shows the program's channel and area controls: a 4-group channel grid, a
// digit-only edit, a calendar with marked days, the area-selection grid and the privacy-mask
// editor over a frame of a simulated camera, and a 3 x 3 split picker.

#include "winui/Wnd.h"

namespace demo {

// Creates the gallery as a top-level window at (x, y); it lives until closed or destroyed.
CWnd* ShowAreasGallery(int x, int y);

}  // namespace demo
