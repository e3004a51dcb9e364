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

class CDeviceManager;
class CMessageBus;
class IDeviceSessionListener;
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

// What the request workers share: the bus and the device manager they serve, set by Init
// while no thread runs, and the loop that serves their mailbox.
class CBusWorker {
public:
    CBusWorker(const CBusWorker&) = delete;
    CBusWorker& operator=(const CBusWorker&) = delete;

    bool Init(CMessageBus* bus, CDeviceManager* manager);
    bool Init();  // the process-wide bus and device manager
    // Stops the thread when it runs: past the stop wait the recorder call in flight is
    // cancelled; returns once the thread has ended.
    void Stop() { loop_.Stop(); }

protected:
    explicit CBusWorker(std::int32_t mailbox) : loop_(mailbox) {}
    // A worker stops its thread in its own destructor, before its members go away.
    ~CBusWorker() = default;

    // Starts the thread with `handler` unless it runs (then true at once); false before
    // Init.
    bool StartLoop(CWorkerLoop::Handler handler, CWorkerLoop::IdleStep idle = {});

    CMessageBus* bus_ = nullptr;
    CDeviceManager* manager_ = nullptr;
    CWorkerLoop loop_;
};

// A worker's registration as a session listener with one device manager, from Follow until
// Drop or its own end.
class CSessionFollow {
public:
    explicit CSessionFollow(IDeviceSessionListener* listener) : listener_(listener) {}
    ~CSessionFollow() { Drop(); }
    CSessionFollow(const CSessionFollow&) = delete;
    CSessionFollow& operator=(const CSessionFollow&) = delete;

    // Drops an earlier registration, then listens to `manager`.
    void Follow(CDeviceManager* manager);
    void Drop();

private:
    IDeviceSessionListener* const listener_;
    CDeviceManager* manager_ = nullptr;
};
