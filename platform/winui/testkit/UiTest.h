#pragma once

// The framework's test kit: a headless application, a fixture, pumping, timers and pixels.
// Tests run under QT_QPA_PLATFORM=offscreen (set here when the environment does not say).

#include "winui/WinDef.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/ModalScript.h"
#include "winui/testkit/ShellScript.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <functional>
#include <optional>
#include <string>

class QApplication;
class QWidget;

namespace winui::test {

// The test program's QApplication with the framework set up, made on first use by the calling
// (main) thread, which becomes the GUI thread.
QApplication& Application();

// Runs the event loop until nothing is left to do right now.
void Pump();
// Runs the event loop for the given time: timers fire, posted messages arrive.
void PumpFor(int ms);
// Runs the event loop until done() holds (checked every few milliseconds) or the hang guard
// of timeoutMs (stretched under the sanitizers, see TestWait.h) ran out.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Delivers the timer's WM_TIMER now; false when the window has no such timer.
bool FireTimer(HWND hwnd, UINT_PTR id);
// The period a window's timer was set with, if it is set.
std::optional<UINT> TimerInterval(HWND hwnd, UINT_PTR id);

// The Qt widget behind a window.
QWidget* WidgetOf(HWND hwnd);

// The window's pixels as they are painted, frame included.
QImage Grab(HWND hwnd);
// One pixel of a window, in window coordinates (0, 0 is the frame's top-left).
QColor PixelAt(HWND hwnd, int x, int y);
// The whole screen into a PNG file.
bool SaveScreenshot(const std::string& path);

// Every window test derives from this: an application, a modal script that fails the test on a
// box or dialog nobody expected (and ends it, so nothing hangs), a shell script that does the
// same for popup menus, file dialogs, folder browsers and shell calls, and no windows left
// afterwards.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ModalScript modal;
    ShellScript shell;
};

}  // namespace winui::test
