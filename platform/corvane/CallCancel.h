#pragma once

// Cancelling the SDK calls of one thread. Not part of the SDK's calls: the owner of a thread
// that calls the SDK binds a CallCancel to it, and a stop of that thread cancels it, so that
// the call in flight returns at once instead of waiting out its reply time-out. The cancel
// sticks: every later wait of the thread returns at once too, so a chain of calls (a search
// over many channels) ends quickly as well.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace corvane {

class CallCancel {
public:
    // Marks the calls as cancelled and wakes the wait in flight; safe from any thread.
    void Cancel();
    bool IsCancelled() const;

private:
    friend class CancelHook;

    std::mutex lock_;  // guards wakes_ and the setting of cancelled_
    // Read without the lock, so that a wait may test it under the lock its wake takes.
    std::atomic<bool> cancelled_{false};
    std::vector<const std::function<void()>*> wakes_;  // of the hooks alive on the thread
};

// Binds `cancel` to the calling thread for the lifetime of the binding (a null one binds
// nothing).
class CallCancelBinding {
public:
    explicit CallCancelBinding(std::shared_ptr<CallCancel> cancel);
    ~CallCancelBinding();
    CallCancelBinding(const CallCancelBinding&) = delete;
    CallCancelBinding& operator=(const CallCancelBinding&) = delete;

private:
    std::shared_ptr<CallCancel> previous_;
};

// Inside an SDK call that waits: while the hook lives, a cancel of the calling thread's
// CallCancel runs `wake` (which must make the wait return: notify its condition, shut its
// socket). Create and destroy it without holding a lock that `wake` takes.
class CancelHook {
public:
    explicit CancelHook(std::function<void()> wake);
    ~CancelHook();
    CancelHook(const CancelHook&) = delete;
    CancelHook& operator=(const CancelHook&) = delete;

    // True once the thread's calls are cancelled (also when they were before the hook).
    bool Cancelled() const;

private:
    std::shared_ptr<CallCancel> cancel_;
    std::function<void()> wake_;
};

}  // namespace corvane
