#include "core/GuiWait.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <set>
#include <thread>

#include "corvane/CallCancel.h"
#include "threads/ThreadReaper.h"
#include "winui/GuiThread.h"

namespace {

constexpr int kGuiPollMs = 5;

// The device calls running on threads of their own, each with the cancel bound to its thread.
class RunningCalls {
public:
    // On the starting thread, before the call's thread starts.
    std::shared_ptr<corvane::CallCancel> Enter() {
        auto cancel = std::make_shared<corvane::CallCancel>();
        std::lock_guard guard(lock_);
        calls_.insert(cancel);
        return cancel;
    }
    // On the call's thread, as the last thing it does.
    void Leave(const std::shared_ptr<corvane::CallCancel>& cancel) {
        std::lock_guard guard(lock_);
        calls_.erase(cancel);
        changed_.notify_all();
    }

    bool CancelAndWait(int waitMs) {
        std::set<std::shared_ptr<corvane::CallCancel>> running;
        {
            std::lock_guard guard(lock_);
            running = calls_;
        }
        // Outside the lock: a cancel wakes the device wait, which may take locks of its own.
        for (const auto& cancel : running) {
            cancel->Cancel();
        }
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(waitMs),
                                 [&] { return calls_.empty(); });
    }

    std::size_t Count() {
        std::lock_guard guard(lock_);
        return calls_.size();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::set<std::shared_ptr<corvane::CallCancel>> calls_;
};

// Never destroyed: the reaper joins a call's thread at exit, after the statics made before
// it are gone, and the thread's last step is to leave this list.
RunningCalls& Running() {
    static auto* calls = new RunningCalls;
    return *calls;
}

}  // namespace

CMessageBus::WaitHook MakeGuiWaitHook(std::function<void()> repaint) {
    return [repaint = std::move(repaint)](const std::function<bool()>& answered, int maxWaitMs) {
        if (!winui::IsGuiThread()) {
            return CMessageBus::WaitOutcome::NotServed;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxWaitMs);
        const bool ended = winui::WaitServingOperator(
            [&] { return answered() || std::chrono::steady_clock::now() >= until; }, kGuiPollMs,
            repaint);
        return ended ? CMessageBus::WaitOutcome::Served : CMessageBus::WaitOutcome::GivenUp;
    };
}

bool AwaitDeviceCall(std::function<void()> call, const std::function<void()>& onPoll,
                     std::function<void()> afterGivenUp) {
    if (!winui::IsGuiThread()) {
        call();
        return true;
    }
    if (winui::OperatorWaitOutstanding()) {
        return false;
    }
    // Who owns the call's results: the waiter when the call ended first, else the call's
    // own thread, which then cleans up after itself.
    struct Handoff {
        std::mutex lock;  // guards finished and abandoned
        bool finished = false;
        bool abandoned = false;
        std::atomic<bool> done{false};
    };
    auto handoff = std::make_shared<Handoff>();
    auto cancel = Running().Enter();
    std::thread runner(
        [call = std::move(call), afterGivenUp = std::move(afterGivenUp), handoff, cancel] {
            {
                corvane::CallCancelBinding binding(cancel);
                call();
                bool abandoned = false;
                {
                    std::lock_guard guard(handoff->lock);
                    handoff->finished = true;
                    abandoned = handoff->abandoned;
                }
                handoff->done = true;
                if (abandoned && afterGivenUp) {
                    afterGivenUp();
                }
            }
            Running().Leave(cancel);
        });
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(GetMessageBus().AnswerDeadlineMs());
    winui::WaitServingOperator(
        [&] { return handoff->done.load() || std::chrono::steady_clock::now() >= until; },
        kGuiPollMs, onPoll);
    bool ran = false;
    {
        std::lock_guard guard(handoff->lock);
        ran = handoff->finished;
        handoff->abandoned = !ran;
    }
    if (ran) {
        runner.join();
    } else {
        // Still in its device call: joined once that ends.
        threads::ThreadReaper::Instance().Adopt(std::move(runner));
    }
    return ran;
}

void StartDeviceCall(std::function<void()> call) {
    auto cancel = Running().Enter();
    threads::ThreadReaper::Instance().Adopt(std::thread([call = std::move(call), cancel] {
        {
            corvane::CallCancelBinding binding(cancel);
            call();
        }
        Running().Leave(cancel);
    }));
}

void RunDeviceCallsWithin(std::vector<std::function<void()>> calls, int waitMs) {
    if (calls.empty()) {
        return;
    }
    auto cancel = std::make_shared<corvane::CallCancel>();
    std::mutex endLock;
    std::condition_variable endChanged;
    std::size_t ended = 0;
    std::vector<std::thread> threads;
    threads.reserve(calls.size());
    for (std::function<void()>& call : calls) {
        threads.emplace_back([&, call = std::move(call)] {
            {
                corvane::CallCancelBinding binding(cancel);
                call();
            }
            std::lock_guard guard(endLock);
            ++ended;
            endChanged.notify_all();
        });
    }
    {
        std::unique_lock guard(endLock);
        endChanged.wait_for(guard, std::chrono::milliseconds(waitMs),
                            [&] { return ended == threads.size(); });
    }
    cancel->Cancel();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

bool EndDeviceCalls(int waitMs) {
    return Running().CancelAndWait(waitMs);
}

std::size_t RunningDeviceCalls() {
    return Running().Count();
}
