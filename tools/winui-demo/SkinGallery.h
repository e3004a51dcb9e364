#pragma once

// The program's skin: the function tabs in both languages, every image-button pair, the home
// tiles, the caption icons, the warning and question boxes and the please-wait box.

#include "winui/Wnd.h"

namespace demo {

// Creates the skin gallery as a top-level window at (x, y), with the boxes below it.
CWnd* ShowSkinGallery(int x, int y);

}  // namespace demo
