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
//   s ACTIVE FOCUS MODAL BUTTONS KEYS  (MODAL 1 while a modal window over another runs)
// with BUTTONS the mouse button presses and releases and KEYS the key presses and releases
// the X server has sent the program so far, to any of its windows, also to one a modal window
// keeps from them. A description that counts an event is written after the program has
// handled it: the toolkit hands the input it reads from the X connection to its windows before
// it serves the signal's pipe. A reader whose input changes nothing it could wait for waits
// for the count instead of for a time.
//
// The text a window needs is measured for statics, buttons and combo boxes (the closed box
// its selected item, the dropped list its widest item) by the framework's own layout, and
// for every window from the texts its paint drew through a window DC or its client-sized
// buffer (owner-drawn and custom-painted controls): a line reaching past its clipping box or
// the client area makes the window need as much more.

#include <QRect>
#include <QString>

#include "winui/WinDef.h"

namespace winui {

// Reads TAMOK_UI_PROBE; does nothing when it is unset. GUI thread, after QApplication.
void InstallUiProbe();

// The size the window needs for its text to show whole, as the description gives it: -1 -1
// when it draws no text the probe measures. GUI thread.
SIZE ProbeTextNeed(HWND hwnd);

namespace detail {
// Texts drawn through window DCs are noted while this is on: the probe sets it, a test may.
void NoteDrawnTexts(bool on);
bool NotingDrawnTexts();
// A line of text a window's DC drew: its cell and the box it may show in, both in the
// window's client coordinates (an empty box: the client area).
void NoteDrawnText(HWND hwnd, const QString& text, const QRect& cell, const QRect& box);
// A paint begins: what the window drew before is gone.
void ForgetDrawnTexts(HWND hwnd);
// The windows whose paint runs, innermost last: a memory DC of a window's client size drawn
// in meanwhile is that window's buffer, and its texts count as the window's.
void NotePaintBegins(HWND hwnd);
void NotePaintEnds(HWND hwnd);
HWND PaintingWindow();
}  // namespace detail

}  // namespace winui
