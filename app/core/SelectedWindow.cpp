/*
 * Gives the selected window its exit hook, which does nothing.
 */
#include "core/SelectedWindow.h"

void CSelectedWindow::Release() {}
