#pragma once

// Input as the user gives it: mouse and keyboard events delivered to the widget the window system
// would deliver them to, and controls driven by their dialog ids.

#include "winui/WinDef.h"

#include <Qt>

#include <string>

namespace winui::test {

// The mouse, at a point in the client area of a window (or, for the Window variants, of the whole
// window: the frame and caption included). Events go to the window under the point, or to the
// window capturing the mouse, as the window system sends them.
void MouseMove(HWND hwnd, POINT client, Qt::MouseButtons held = Qt::NoButton);
void MouseDown(HWND hwnd, POINT client, Qt::MouseButton button = Qt::LeftButton);
void MouseUp(HWND hwnd, POINT client, Qt::MouseButton button = Qt::LeftButton);
void ClickAt(HWND hwnd, POINT client, Qt::MouseButton button = Qt::LeftButton);
void DoubleClickAt(HWND hwnd, POINT client);
void Wheel(HWND hwnd, POINT client, int delta);
void MouseMoveWindow(HWND hwnd, POINT window, Qt::MouseButtons held = Qt::NoButton);
void MouseDownWindow(HWND hwnd, POINT window, Qt::MouseButton button = Qt::LeftButton);
void MouseUpWindow(HWND hwnd, POINT window, Qt::MouseButton button = Qt::LeftButton);
void DoubleClickWindow(HWND hwnd, POINT window);

// A key pressed and released. The target is the window's focus control when hwnd is a dialog or
// other top-level window, else hwnd itself.
void PressKey(HWND hwnd, UINT virtualKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void KeyDown(HWND hwnd, UINT virtualKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void KeyUp(HWND hwnd, UINT virtualKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Types UTF-8 text into a window, which gets the focus first.
void TypeText(HWND hwnd, const std::string& text);

// Controls of a dialog by id. Each returns false when the dialog has no such control.
bool Click(HWND dialog, int id);                          // the left button at the control's centre
bool Type(HWND dialog, int id, const std::string& text);  // focus, then the keys
bool SetText(HWND dialog, int id, const std::string& text);  // WM_SETTEXT
std::string Text(HWND dialog, int id);                       // WM_GETTEXT
bool Choose(HWND dialog, int id, int index);  // a combo box item, as the user chooses it
bool Choose(HWND dialog, int id, const std::string& item);
bool SetChecked(HWND dialog, int id, bool checked);  // clicks when the state differs

}  // namespace winui::test
