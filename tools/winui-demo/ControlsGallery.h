#pragma once

// A window that shows every simple control kind and the drawing calls of the framework.

#include "winui/Wnd.h"

namespace demo {

// Creates the gallery as a top-level window at (x, y); it lives until closed or destroyed.
CWnd* ShowControlsGallery(int x, int y);

}  // namespace demo
