/*
 * Release has an empty body, so calling it changes nothing.
 */
#include "mainwnd/SelectedWindow.h"

void CSelectedWindow::Release() {}
