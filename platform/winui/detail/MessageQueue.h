#pragma once

// The GUI thread's queues: calls sent from other threads, posted messages, due timers.

#include "winui/WinDef.h"

#include <functional>
#include <vector>

class QObject;

namespace winui::detail {

// Sets up the queues on the calling thread, which becomes the GUI thread (QApplication exists).
void InitGuiThread();
// Sets up the queues when the calling thread is the QApplication's and that was not done yet.
bool EnsureGuiThread();
// Stops serving: waiting callers return, later cross-thread calls and posts fail.
void ShutdownGuiThread();

bool RunOnGui(const std::function<void()>& fn);
void ServeSentCalls();
bool HasSentCalls();

bool Post(const MSG& msg);
// Takes the first posted message matching the filter (hwnd null = any; min = max = 0: all).
bool TakePosted(MSG* out, HWND hwnd, UINT min, UINT max, bool remove);
void DropPostedFor(HWND hwnd);

// While held, posted messages and timers wait in the queue (the input flush of PeekMessage).
void HoldDispatch(bool hold);
void WakeGuiThread();

// Timers
void StartTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC procedure);
bool StopTimer(HWND hwnd, UINT_PTR id);
void StopAllTimers(HWND hwnd);
void MarkTimerDue(HWND hwnd, UINT_PTR id);
bool DeliverTimer(HWND hwnd, UINT_PTR id);  // delivers WM_TIMER now when the timer exists

// While the GUI thread waits for an operator-visible request, a window on the stack of that
// wait (or an ancestor of one) is destroyed only once the wait returns: true when this
// destruction was put off.
bool DeferDestroyWhileWaiting(HWND hwnd);

// WM_QUIT
void RequestQuit(int exitCode);
bool QuitRequested();
int QuitCode();
void ClearQuit();

}  // namespace winui::detail
