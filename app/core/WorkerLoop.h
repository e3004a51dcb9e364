#pragma once

// The mailbox loop that each bus worker runs on its own thread: take the oldest request,
// hand it to the worker, free it, and when the mailbox is empty wait on it. A request is
// taken the moment it arrives. A worker with an idle step (the download worker) waits for a
// request or until its step is due again, as the step answers; any other worker sleeps until
// a request or its stop comes. An idle worker so costs nothing.
//
// Each Start has a stop state of its own, and Stop joins: past the stop wait it cancels the
// recorder SDK call in flight on the loop's thread, so the call returns (and its request is
// answered as failed) instead of waiting out its reply time-out. No thread that uses the
// worker outlives a Stop.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Utilities.h"

class CMessageBus;
struct BusMessage;

class CWorkerLoop {
public:
    // Handles one request on the loop's thread; true when the handler kept the request (it
    // frees it itself later), else the loop frees it.
    using Handler = std::function<bool(BusMessage& request)>;
    // Runs on the loop's thread each time the mailbox is found empty; answers how long the
    // loop may wait for a request before the step is due again: 0 at once, below 0 not until
    // a request (or the stop) comes.
    using IdleStep = std::function<int()>;

    explicit CWorkerLoop(std::int32_t mailbox);
    // Stops the thread when it still runs.
    ~CWorkerLoop();
    CWorkerLoop(const CWorkerLoop&) = delete;
    CWorkerLoop& operator=(const CWorkerLoop&) = delete;

    // Starts the thread reading the mailbox of `bus`; true when it runs (also when it
    // already ran).
    bool Start(CMessageBus* bus, Handler handler, IdleStep idle = {});
    // Asks the thread to end, cancels its SDK call past the stop wait, and joins it.
    void Stop();
    bool IsRunning() const { return thread_ != nullptr; }

private:
    struct Run;  // the state of one start
    static void Body(void* parameter);

    const std::int32_t mailbox_;
    std::shared_ptr<Run> run_;
    WorkerThreadHandle thread_ = nullptr;
};
