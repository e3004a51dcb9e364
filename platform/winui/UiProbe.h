#pragma once

// A description of what is on screen, for a test that drives the program from outside.
// Off unless TAMOK_UI_PROBE names a file: then each SIGUSR1 writes the visible windows there
// (through a temporary file and a rename, so a reader never sees half of it); a first
// description is written at once, so that a reader knows when the signal is safe to send.
//
// One line per visible window, tab-separated:
//   w HWND PARENT TOPLEVEL XID CLASS ID STYLE ENABLED X Y W H TEXTW TEXTH HIT TEXT CLIPPED
// with the rectangle on the screen, the size its text needs in its font (-1 -1 when the
// window draws no plain text), and HIT the window the framework finds topmost at the centre
// (0: none of the program's); TEXT of a date and time picker is its value in the format it
// shows, of an address control its value; CLIPPED 1 when its parents clip it away entirely
// (content scrolled out of its view). Then the items of tab and tree controls and of open
// menus:
//   i HWND INDEX X Y W H TEXT          (HWND 0 for a menu; INDEX then its command)
// and the state of the input:
//   s ACTIVE FOCUS MODAL               (MODAL 1 while a modal window over another runs)

namespace winui {

// Reads TAMOK_UI_PROBE; does nothing when it is unset. GUI thread, after QApplication.
void InstallUiProbe();

}  // namespace winui
