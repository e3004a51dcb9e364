#pragma once

// What image buttons post to their parent (wParam: the button's control id, lParam: 0).

#include "winui/WinUser.h"

// Every CButtonST, on left-button up.
constexpr UINT WM_BUTTON_RELEASED = WM_USER + 98;
// Every CButtonST, on left-button down.
constexpr UINT WM_BUTTON_PRESSED = WM_USER + 99;
// A CMyButton with hover notify on, on every mouse move over it.
constexpr UINT WM_BUTTON_HOVER = WM_USER + 100;
