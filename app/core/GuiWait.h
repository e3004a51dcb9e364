#pragma once

// The GUI thread's wait for devices. While a window waits for a device (through the message
// bus, or for a device call run on a thread of its own), the program stays in the operator's
// hands: input, paints, timers, alarms and video are served, a busy cursor shows the wait,
// and Esc or closing the waiting window gives it up, answering the request as failed.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/MessageBus.h"

// The bus's wait hook for the GUI thread; `repaint` runs every poll (the video area).
CMessageBus::WaitHook MakeGuiWaitHook(std::function<void()> repaint);

// Runs `call` on a thread of its own and waits for it as the bus waits for an answer, until
// the bus's answer deadline. True once it has run. False when the operator gave up, the
// deadline passed, or another such wait is already outstanding on the GUI thread (`call`
// is then not run at all). `call` must own what it touches: once given up it still runs to
// its end on its thread (which is then joined elsewhere; EndDeviceCalls cuts it short), what
// it produced is dropped, and `afterGivenUp` (may be empty) runs there after it, to close what
// it opened. `onPoll` (may be empty) runs on the GUI thread between polls (a wait box's
// progress). Off the GUI thread it runs at once on the caller's thread.
bool AwaitDeviceCall(std::function<void()> call, const std::function<void()>& onPoll = {},
                     std::function<void()> afterGivenUp = {});

// Runs `call` on a thread of its own without waiting for it (its result is nobody's); the
// thread is joined once it ends. `call` must own what it touches.
void StartDeviceCall(std::function<void()> call);

// The same for a call with a result: `*result` is set only when it returns true.
template <typename Result>
bool AwaitDeviceCall(std::function<Result()> call, Result* result,
                     std::function<void(const Result&)> afterGivenUp = {}) {
    auto value = std::make_shared<Result>();
    std::function<void()> cleanUp;
    if (afterGivenUp) {
        cleanUp = [afterGivenUp = std::move(afterGivenUp), value] { afterGivenUp(*value); };
    }
    const bool ran =
        AwaitDeviceCall([call = std::move(call), value] { *value = call(); }, {}, cleanUp);
    if (ran && result != nullptr) {
        *result = *value;
    }
    return ran;
}

// Runs the calls side by side, each on a thread of its own, and returns once every one has
// ended: those still waiting for their device after `waitMs` are cancelled.
void RunDeviceCallsWithin(std::vector<std::function<void()>> calls, int waitMs);

// The program's end: cancels the device calls of AwaitDeviceCall and StartDeviceCall still
// running (given up, or told nobody), so that none holds up the end for its reply time, and
// waits up to `waitMs` for them to end. True when none is left running. A call that binds a
// cancel of its own is cancelled by that cancel's owner.
bool EndDeviceCalls(int waitMs);

// Device calls of AwaitDeviceCall and StartDeviceCall still running.
std::size_t RunningDeviceCalls();
