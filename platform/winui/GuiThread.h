#pragma once

// The GUI thread: the thread that owns every window. Other threads reach windows through it.

#include <functional>

namespace winui {

// True on the thread that runs the windows (the thread of the QApplication).
bool IsGuiThread();

// Runs fn on the GUI thread and returns once it has run; on the GUI thread it runs at once.
// Returns false when the GUI thread is gone or not yet set up, and fn has not run.
bool RunOnGuiThread(const std::function<void()>& fn);

// Waits until done() is true, checking it every pollMs. On the GUI thread the wait keeps serving
// the calls other threads make to windows (SendMessage, message boxes) and runs repaintHook
// between polls, without pumping the rest of the message queue; so a worker that sends to a
// window while the GUI thread waits for that worker completes. On another thread it simply
// polls. done is never called concurrently with itself.
void WaitOnGuiThread(const std::function<bool()>& done, int pollMs,
                     const std::function<void()>& repaintHook = {});

// Waits on the GUI thread until done() is true while the program stays in the operator's
// hands: input, paints, timers, posted messages and calls from other threads are served, and
// repaintHook runs every pollMs. The operator sees a busy cursor and can end the wait with Esc
// or by closing the window whose handler waits. While it waits, input to a window whose
// handler is on the wait's stack is dropped, a posted message or timer whose handler is on
// that stack waits its turn, and that window is destroyed only after the wait (so no handler
// runs twice at once and none loses its window). Returns true when done() became true, false
// when the operator or EndOperatorWaits ended the wait. Off the GUI thread it simply polls.
bool WaitServingOperator(const std::function<bool()>& done, int pollMs,
                         const std::function<void()>& repaintHook = {});
// True while a WaitServingOperator is outstanding on the GUI thread.
bool OperatorWaitOutstanding();
// Ends every outstanding WaitServingOperator as given up (the program is closing).
// GUI thread.
void EndOperatorWaits();

}  // namespace winui
