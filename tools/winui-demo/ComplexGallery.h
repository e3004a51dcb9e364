#pragma once

// A window that shows the complex controls: a custom-drawn report list with its header, a
// tree with check boxes, owner-drawn tabs, date and time pickers, an IP address control and a
// grid; and, on demand, a popup menu with a radio mark.

#include "winui/Wnd.h"

namespace demo {

// Creates the gallery as a top-level window at (x, y); it lives until closed or destroyed.
CWnd* ShowComplexGallery(int x, int y);

// Opens the gallery's popup menu at a screen point (modal until chosen or dismissed).
void OpenGalleryMenu(CWnd* gallery, POINT screen);

}  // namespace demo
