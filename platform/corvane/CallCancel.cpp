/*
 * Lets one thread wake another out of a blocking wait: a binding puts a shared cancel object in
 * thread-local storage, and hooks built on that thread keep their wake registered with it until
 * they are destroyed.
 */
#include "corvane/CallCancel.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

thread_local std::shared_ptr<CallCancel> t_bound;

}  // namespace

void CallCancel::Cancel() {
    std::lock_guard<std::mutex> guard(lock_);
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    // Under the lock: a hook cannot go away while its wake runs.
    for (const std::function<void()>* wake : wakes_) {
        (*wake)();
    }
}

bool CallCancel::IsCancelled() const {
    return cancelled_.load();
}

// Keeps the earlier binding, so nested ones unwind in reverse order.
CallCancelBinding::CallCancelBinding(std::shared_ptr<CallCancel> cancel)
    : previous_(std::exchange(t_bound, std::move(cancel))) {}

CallCancelBinding::~CallCancelBinding() {
    t_bound = std::move(previous_);
}

// A hook made after the cancel is never woken, since Cancel runs its wakes just once; a wait must
// test Cancelled() before it blocks.
CancelHook::CancelHook(std::function<void()> wake) : cancel_(t_bound), wake_(std::move(wake)) {
    if (cancel_) {
        std::lock_guard<std::mutex> guard(cancel_->lock_);
        cancel_->wakes_.push_back(&wake_);
    }
}

CancelHook::~CancelHook() {
    if (cancel_) {
        std::lock_guard<std::mutex> guard(cancel_->lock_);
        auto& wakes = cancel_->wakes_;
        wakes.erase(std::remove(wakes.begin(), wakes.end(), &wake_), wakes.end());
    }
}

bool CancelHook::Cancelled() const {
    return cancel_ && cancel_->IsCancelled();
}

}  // namespace corvane
