#pragma once

// What dialogs and message boxes share inside the framework.

#include "winui/MessageBox.h"

#include <map>

namespace winui::detail {

// Fonts made from templates, deleted with their dialog.
std::map<HWND, HFONT>& DialogFonts();
// Tells the modal observer about a loop about to run (it is called from inside the loop).
void AnnounceModalRun(const winui::ModalRun& run);
// The innermost modal dialog whose loop runs and that is on screen (nullptr: none). A dialog or
// box opened without a parent belongs to it.
HWND InnermostModalDialog();

}  // namespace winui::detail
