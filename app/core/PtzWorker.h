#pragma once

// The PTZ worker: carries out the pan-tilt-zoom commands of the PTZ panels (moves, zoom,
// focus, iris, presets, cruises, tracks, auto-scan) on its own thread, so that a slow
// recorder holds up only the request waiting for it. It serves MAILBOX_PTZ and hands each
// command to the device manager, strictly in the order the commands were sent.

#include <atomic>
#include <cstdint>

#include "core/MessageBus.h"
#include "core/WorkerLoop.h"

class CDeviceManager;

// Answers of BUS_PTZ_CONTROL.
enum : std::int32_t {
    PTZ_REPLY_DONE = 0,
    PTZ_REPLY_NOT_CONNECTED = 1,  // device unknown or not logged in
    PTZ_REPLY_INVALID = 2,        // the SDK returned -4
    PTZ_REPLY_REFUSED = 3,        // the SDK returned -1
};

// Answers of BUS_PTZ_SET_CRUISE.
enum : std::int32_t {
    CRUISE_REPLY_STORED = 0,
    CRUISE_REPLY_FAILED = 1,
};

class CPtzWorker : public CBusWorker {
public:
    CPtzWorker();
    // Stops the thread when it still runs.
    ~CPtzWorker();

    // Starts the thread unless it runs (then true at once).
    bool Start();
    void Release() {}

    // The answer of BUS_PTZ_CONTROL for the device manager's result.
    static std::int32_t MapPtzResult(int result);

private:
    void Handle(const BusMessage& request);
    std::int32_t Control(const BusMessage& request);
    std::int32_t SetCruise(const BusMessage& request);
};
