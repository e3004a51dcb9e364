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

}  // namespace winui
