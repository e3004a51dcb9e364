#include "core/GuiWait.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "threads/ThreadReaper.h"
#include "winui/GuiThread.h"

namespace {

constexpr int kGuiPollMs = 5;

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
    std::thread runner([call = std::move(call), afterGivenUp = std::move(afterGivenUp), handoff] {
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
    threads::ThreadReaper::Instance().Adopt(std::thread(std::move(call)));
}
