/*
 * Runs a worker's mailbox loop on its own thread and keeps its session registration. Start packs
 * the bus, the handler and the stop state into a Run shared with the thread; Body pops requests,
 * hands them to the handler and, when the mailbox is empty, runs the idle step and waits. Stop
 * clears running, wakes the reader and passes on a cancel for a call that holds the thread up.
 * CBusWorker needs Init before StartLoop.
 */
#include "core/WorkerLoop.h"

#include <memory>
#include <utility>

#include "core/DeviceManager.h"
#include "core/MessageBus.h"
#include "corvane/CallCancel.h"

struct CWorkerLoop::Run {
    CMessageBus* bus = nullptr;
    std::int32_t mailbox = 0;
    Handler handler;
    IdleStep idle;
    std::atomic<bool> running{false};
    std::shared_ptr<corvane::CallCancel> cancel = std::make_shared<corvane::CallCancel>();
};

CWorkerLoop::CWorkerLoop(std::int32_t mailbox) : mailbox_(mailbox) {}

CWorkerLoop::~CWorkerLoop() {
    Stop();
}

bool CWorkerLoop::Start(CMessageBus* bus, Handler handler, IdleStep idle) {
    // A running loop keeps its bus, handler and idle step; the arguments of this call are ignored.
    if (thread_ != nullptr) {
        return true;
    }
    if (bus == nullptr || !handler) {
        return false;
    }
    auto run = std::make_shared<Run>();
    run->bus = bus;
    run->mailbox = mailbox_;
    run->handler = std::move(handler);
    run->idle = std::move(idle);
    // A reader from now on: a request sent right after Start is waited for, not refused.
    bus->AddReader(mailbox_);
    // The thread holds its own share of the state: a handler that stops its own loop returns
    // into a body whose state the stop has let go.
    auto* share = new std::shared_ptr<Run>(run);
    thread_ = StartWorkerThread(&CWorkerLoop::Body, share, &run->running);
    if (thread_ == nullptr) {
        delete share;  // the body never ran
        bus->RemoveReader(mailbox_);
        return false;
    }
    run_ = std::move(run);
    return true;
}

void CWorkerLoop::Stop() {
    if (thread_ == nullptr) {
        return;
    }
    std::shared_ptr<Run> run = std::move(run_);
    // Cleared before the wake: a loop that woke while running was still true could go back to
    // waiting.
    run->running = false;
    run->bus->WakeReader(mailbox_);
    StopWorkerThread(&thread_, &run->running, [run] { run->cancel->Cancel(); });
    run->bus->RemoveReader(mailbox_);
}

void CWorkerLoop::Body(void* parameter) {
    // Copies the share that Start allocated and frees the allocation; the copy keeps the Run alive
    // until Body returns.
    const std::shared_ptr<Run> share = [parameter] {
        std::unique_ptr<std::shared_ptr<Run>> owned(static_cast<std::shared_ptr<Run>*>(parameter));
        return *owned;
    }();
    Run& run = *share;
    corvane::CallCancelBinding binding(run.cancel);
    while (run.running) {
        BusMessage request;
        request.target = run.mailbox;
        if (!run.bus->Pop(request)) {
            // If the idle step answers 250, the loop waits up to 250 ms and, with the mailbox
            // still empty, runs the step again; 0 goes straight back to Pop.
            const int dueMs = run.idle ? run.idle() : -1;
            if (dueMs != 0) {
                run.bus->WaitForMessage(run.mailbox, dueMs, run.running);
            }
            continue;
        }
        if (!run.handler(request)) {
            run.bus->FreeMessage(request);
        }
    }
}

bool CBusWorker::Init(CMessageBus* bus, CDeviceManager* manager) {
    bus_ = bus;
    manager_ = manager;
    return true;
}

bool CBusWorker::Init() {
    return Init(&GetMessageBus(), &GetDeviceManager());
}

bool CBusWorker::StartLoop(CWorkerLoop::Handler handler, CWorkerLoop::IdleStep idle) {
    if (loop_.IsRunning()) {
        return true;
    }
    if (bus_ == nullptr || manager_ == nullptr) {
        return false;
    }
    return loop_.Start(bus_, std::move(handler), std::move(idle));
}

void CSessionFollow::Follow(CDeviceManager* manager) {
    // Dropping first keeps at most one registration; a null manager therefore just ends the
    // current one.
    Drop();
    if (manager != nullptr) {
        manager->AddSessionListener(listener_);
        manager_ = manager;
    }
}

void CSessionFollow::Drop() {
    if (manager_ != nullptr) {
        manager_->RemoveSessionListener(listener_);
        manager_ = nullptr;
    }
}
