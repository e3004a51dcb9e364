#include "core/BusTypes.h"
#include "core/MessageBus.h"
#include "core/Utilities.h"
#include "core/WorkerLoop.h"
#include "corvane/CallCancel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TestWait.h"

namespace {

BusPayloadHeader HeaderOf(const BusMessage& message) {
    BusPayloadHeader header{};
    std::memcpy(&header, message.payload, sizeof(header));
    return header;
}

// A worker on one mailbox, run by the shared worker loop, that answers every request with its
// data plus one byte, after an optional delay.
class EchoWorker {
public:
    EchoWorker(CMessageBus& bus, std::int32_t mailbox, int delayMs = 0)
        : bus_(bus), delay_ms_(delayMs), loop_(mailbox) {
        loop_.Start(&bus_, [this](BusMessage& request) {
            ++taken_;
            if (delay_ms_ > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms_));
            }
            std::vector<std::uint8_t> reply(request.Data(), request.Data() + request.DataLength());
            reply.push_back(0xEE);
            bus_.Reply(request, reply.data(), static_cast<std::int32_t>(reply.size()));
            ++handled_;
            return false;
        });
    }
    // Joins the thread: every request it took is counted in Handled afterwards.
    void Stop() { loop_.Stop(); }
    int Taken() const { return taken_; }
    int Handled() const { return handled_; }

private:
    CMessageBus& bus_;
    int delay_ms_;
    std::atomic<int> taken_{0};
    std::atomic<int> handled_{0};
    CWorkerLoop loop_;  // last: its thread ends before the counters go
};

bool WaitUntil(const std::function<bool()>& condition) {
    return test_wait::Eventually(condition, 20000, 1);
}

}  // namespace

TEST(MessageBus, MailboxesAreFifoAndIndependent) {
    CMessageBus bus;
    ASSERT_TRUE(bus.Init());
    for (std::int32_t i = 0; i < 5; ++i) {
        bus.PostMessageRecord(0, MAILBOX_SEARCH, 0, i, BUS_SEARCH_FILES, &i, sizeof(i));
        bus.PostMessageRecord(0, MAILBOX_PTZ, 0, 100 + i, BUS_PTZ_CONTROL, nullptr, 0);
    }
    for (std::int32_t i = 0; i < 5; ++i) {
        BusMessage message;
        message.target = MAILBOX_SEARCH;
        ASSERT_TRUE(bus.Pop(message));
        EXPECT_EQ(message.parameter, i);
        std::int32_t value = -1;
        std::memcpy(&value, message.Data(), sizeof(value));
        EXPECT_EQ(value, i);
        bus.FreeMessage(message);
        EXPECT_EQ(message.payload, nullptr);
    }
    EXPECT_EQ(bus.QueuedCount(MAILBOX_PTZ), 5u);
    BusMessage message;
    message.target = MAILBOX_PTZ;
    ASSERT_TRUE(bus.Pop(message));
    EXPECT_EQ(message.parameter, 100);
    bus.FreeMessage(message);
}

TEST(MessageBus, EmptyPopReturnsAtOnceAndLeavesTheRecord) {
    CMessageBus bus;
    BusMessage message;
    message.target = MAILBOX_LIVE;
    message.parameter = 77;
    message.correlation = 5;
    EXPECT_FALSE(bus.Pop(message));
    EXPECT_EQ(message.parameter, 77);
    EXPECT_EQ(message.correlation, 5);
    EXPECT_EQ(message.payload, nullptr);
    message.target = 99;
    EXPECT_FALSE(bus.Pop(message));
}

TEST(MessageBus, PayloadStartsWithHeaderAlsoWithoutData) {
    CMessageBus bus;
    const std::uint8_t data[3] = {1, 2, 3};
    const struct {
        const void* data;
        std::int32_t length;
        std::int32_t expected;
    } cases[] = {{nullptr, 8, 0}, {data, 0, 0}, {data, 3, 3}};
    for (const auto& c : cases) {
        bus.PostMessageRecord(0, MAILBOX_DOWNLOAD, 0, 0, BUS_DOWNLOAD_PROGRESS, c.data, c.length);
        BusMessage message;
        message.target = MAILBOX_DOWNLOAD;
        ASSERT_TRUE(bus.Pop(message));
        BusPayloadHeader header = HeaderOf(message);
        EXPECT_EQ(header.type, BUS_DOWNLOAD_PROGRESS);
        EXPECT_EQ(header.dataLength, c.expected);
        EXPECT_EQ(header.marker, 0x40001);
        EXPECT_EQ(message.length, 12 + c.expected);
        EXPECT_EQ(message.DataLength(), c.expected);
        if (c.expected > 0) {
            EXPECT_EQ(std::memcmp(message.Data(), data, 3), 0);
        }
        bus.FreeMessage(message);
    }
}

TEST(MessageBus, SendAndWaitReturnsTheAnswerAndKeepsSourceAndTarget) {
    CMessageBus bus;
    EchoWorker worker(bus, MAILBOX_LIVE, 5);
    std::int32_t key = 42;
    BusMessage answer;
    bus.SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 9, BUS_LIVE_QUERY, &key, sizeof(key), answer);
    ASSERT_NE(answer.payload, nullptr);
    EXPECT_EQ(answer.source, MAILBOX_UI);
    EXPECT_EQ(answer.target, MAILBOX_LIVE);
    EXPECT_EQ(answer.Type(), BUS_LIVE_QUERY);
    ASSERT_EQ(answer.DataLength(), 5);
    std::int32_t echoed = 0;
    std::memcpy(&echoed, answer.Data(), sizeof(echoed));
    EXPECT_EQ(echoed, 42);
    EXPECT_EQ(answer.Data()[4], 0xEE);
    bus.FreeMessage(answer);
    EXPECT_EQ(bus.QueuedCount(MAILBOX_UI), 0u);
}

TEST(MessageBus, ThreadsWaitingAtOnceEachGetTheirOwnAnswer) {
    CMessageBus bus;
    EchoWorker live(bus, MAILBOX_LIVE, 2);
    constexpr int kThreads = 4;
    constexpr int kRequests = 25;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kRequests; ++i) {
                std::int32_t tag = t * 1000 + i;
                BusMessage answer;
                // Every sender passes correlation 0, as the windows do.
                bus.SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_VIDEO_EFFECT_GET, &tag,
                                sizeof(tag), answer);
                std::int32_t echoed = -1;
                if (answer.DataLength() >= 4) {
                    std::memcpy(&echoed, answer.Data(), sizeof(echoed));
                }
                if (echoed != tag) {
                    ++mismatches;
                }
                bus.FreeMessage(answer);
            }
        });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    EXPECT_EQ(mismatches, 0);
    // The last answer can arrive before the worker has counted it.
    live.Stop();
    EXPECT_EQ(live.Handled(), kThreads * kRequests);
    EXPECT_EQ(bus.QueuedCount(MAILBOX_UI), 0u);
}

TEST(MessageBus, PostedRequestsLeaveNoAnswerForALaterWaiter) {
    CMessageBus bus;
    EchoWorker playback(bus, MAILBOX_PLAYBACK);
    PlaybackControlRequest posted{5, 1, 111};
    bus.PostMessageRecord(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_CONTROL, &posted,
                          sizeof(posted));
    ASSERT_TRUE(WaitUntil([&] { return playback.Handled() >= 1; }));
    EXPECT_EQ(bus.QueuedCount(MAILBOX_UI), 0u);
    PlaybackControlRequest waited{5, 2, 222};
    BusMessage answer;
    bus.SendAndWait(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_CONTROL, &waited,
                    sizeof(waited), answer);
    PlaybackControlRequest echoed{};
    ASSERT_GE(answer.DataLength(), static_cast<std::int32_t>(sizeof(echoed)));
    std::memcpy(&echoed, answer.Data(), sizeof(echoed));
    EXPECT_EQ(echoed.value, 222u);
    bus.FreeMessage(answer);
}

TEST(MessageBus, WaitHookServesTheWaitAndWakesOnTheAnswer) {
    CMessageBus bus;
    EchoWorker ptz(bus, MAILBOX_PTZ, 60);
    std::atomic<int> hook_calls{0};
    bus.SetWaitHook([&](const std::function<bool()>& answered, int maxWaitMs) {
        ++hook_calls;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxWaitMs);
        while (!answered() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return CMessageBus::WaitOutcome::Served;
    });
    PtzRequest request{1, 0, 15, 3, 0};
    BusMessage answer;
    bus.SendAndWait(MAILBOX_UI, MAILBOX_PTZ, 0, 0, BUS_PTZ_CONTROL, &request, sizeof(request),
                    answer);
    EXPECT_GE(hook_calls, 1);
    EXPECT_EQ(answer.Type(), BUS_PTZ_CONTROL);
    bus.FreeMessage(answer);
}

TEST(MessageBus, ClearFreesWhatNobodyRead) {
    CMessageBus bus;
    for (std::int32_t mailbox : {MAILBOX_UI, MAILBOX_SEARCH, MAILBOX_LIVE}) {
        std::uint8_t data[64] = {};
        bus.PostMessageRecord(0, mailbox, 0, 0, BUS_LIVE_OPEN, data, sizeof(data));
    }
    bus.Clear();
    for (std::int32_t mailbox = 0; mailbox < MAILBOX_COUNT; ++mailbox) {
        EXPECT_EQ(bus.QueuedCount(mailbox), 0u);
    }
    // The leak checker of the address-sanitizer run reports a payload Clear missed.
}

TEST(MessageBus, GetMessageBusIsOneInstance) {
    EXPECT_EQ(&GetMessageBus(), &GetMessageBus());
}

// The idle step runs when the mailbox is found empty and again when it said it would be due
// (at once, or after its wait); a step with nothing due waits for the next request.
TEST(WorkerLoop, AnIdleStepRunsAgainOnlyWhenItIsDueOrARequestCame) {
    CMessageBus bus;
    std::atomic<int> steps{0};
    const std::vector<int> answers = {0, 0, 20, -1};
    CWorkerLoop loop(MAILBOX_DOWNLOAD);
    ASSERT_TRUE(loop.Start(
        &bus,
        [&bus](BusMessage& request) {
            bus.Reply(request, nullptr, 0);
            return false;
        },
        [&] {
            const int step = steps++;
            return step < static_cast<int>(answers.size()) ? answers[step] : -1;
        }));
    ASSERT_TRUE(WaitUntil([&] { return steps == 4; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(steps, 4) << "stepped while nothing was due";
    BusMessage answer;
    ASSERT_TRUE(
        bus.SendAndWait(MAILBOX_UI, MAILBOX_DOWNLOAD, 0, 0, BUS_PTZ_CONTROL, nullptr, 0, answer));
    bus.FreeMessage(answer);
    ASSERT_TRUE(WaitUntil([&] { return steps == 5; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(steps, 5);
    loop.Stop();
}

// A worker that asks another worker while it handles a request gets the answer in its own
// mailbox, and the window's answer still lands in mailbox 0.
TEST(MessageBus, WorkerToWorkerSendAndWaitGetsItsAnswer) {
    CMessageBus bus;
    EchoWorker ptz(bus, MAILBOX_PTZ);
    CWorkerLoop live(MAILBOX_LIVE);
    ASSERT_TRUE(live.Start(&bus, [&bus](BusMessage& request) {
        BusMessage inner;
        std::int32_t asked = 7;
        const bool answered = bus.SendAndWait(MAILBOX_LIVE, MAILBOX_PTZ, 0, 0, BUS_PTZ_CONTROL,
                                              &asked, sizeof(asked), inner);
        std::int32_t echoed = -1;
        if (answered && inner.DataLength() >= 4) {
            std::memcpy(&echoed, inner.Data(), sizeof(echoed));
        }
        bus.FreeMessage(inner);
        bus.Reply(request, &echoed, sizeof(echoed));
        return false;
    }));
    for (int round = 0; round < 3; ++round) {
        BusMessage answer;
        ASSERT_TRUE(
            bus.SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_LIVE_QUERY, nullptr, 0, answer));
        std::int32_t echoed = 0;
        ASSERT_EQ(answer.DataLength(), 4);
        std::memcpy(&echoed, answer.Data(), sizeof(echoed));
        EXPECT_EQ(echoed, 7);
        bus.FreeMessage(answer);
    }
    live.Stop();
    ptz.Stop();
    for (std::int32_t mailbox = 0; mailbox < MAILBOX_COUNT; ++mailbox) {
        EXPECT_EQ(bus.QueuedCount(mailbox), 0u) << mailbox;
    }
}

// Without a worker on the mailbox the wait fails at once and leaves nothing queued; a worker
// that stops while a request waits in its mailbox fails that wait too, and answers the one it
// had in hand.
TEST(MessageBus, WaitOnAMailboxWithoutAWorkerFailsAtOnce) {
    CMessageBus bus;
    bus.SetAnswerDeadlineMs(60000);
    const auto start = std::chrono::steady_clock::now();
    for (std::int32_t mailbox : {std::int32_t{MAILBOX_PTZ}, std::int32_t{MAILBOX_UI}, 1, 42}) {
        BusMessage answer;
        EXPECT_FALSE(
            bus.SendAndWait(MAILBOX_UI, mailbox, 0, 0, BUS_PTZ_CONTROL, nullptr, 0, answer))
            << mailbox;
        EXPECT_EQ(answer.payload, nullptr);
        EXPECT_EQ(answer.Type(), 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(bus.QueuedCount(MAILBOX_PTZ), 0u);

    // A worker whose request sits in a recorder call until the stop cancels that call.
    CWorkerLoop ptz(MAILBOX_PTZ);
    std::atomic<int> taken{0};
    std::atomic<int> handled{0};
    ASSERT_TRUE(ptz.Start(&bus, [&](BusMessage& request) {
        ++taken;
        std::mutex lock;
        std::condition_variable cancelled;
        corvane::CancelHook hook([&] {
            std::lock_guard guard(lock);
            cancelled.notify_all();
        });
        {
            std::unique_lock guard(lock);
            cancelled.wait(guard, [&] { return hook.Cancelled(); });
        }
        std::int32_t failed = 3;
        bus.Reply(request, &failed, sizeof(failed));
        ++handled;
        return false;
    }));
    std::atomic<int> first = -1;
    std::atomic<int> second = -1;
    std::thread inHand([&] {
        BusMessage answer;
        first = bus.SendAndWait(MAILBOX_UI, MAILBOX_PTZ, 0, 0, BUS_PTZ_CONTROL, nullptr, 0, answer);
        bus.FreeMessage(answer);
    });
    ASSERT_TRUE(WaitUntil([&] { return taken == 1; }));
    std::thread queued([&] {
        BusMessage answer;
        second =
            bus.SendAndWait(MAILBOX_UI, MAILBOX_PTZ, 0, 0, BUS_PTZ_CONTROL, nullptr, 0, answer);
        EXPECT_EQ(answer.payload, nullptr);
        bus.FreeMessage(answer);
    });
    ASSERT_TRUE(WaitUntil([&] { return bus.QueuedCount(MAILBOX_PTZ) == 1; }));
    const int savedStopWaitMs = WorkerThreadStopWaitMs();
    SetWorkerThreadStopWaitMs(50);
    ptz.Stop();
    SetWorkerThreadStopWaitMs(savedStopWaitMs);
    inHand.join();
    queued.join();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(bus.QueuedCount(MAILBOX_PTZ), 0u);  // taken back
    EXPECT_EQ(bus.QueuedCount(MAILBOX_UI), 0u);
}

// A worker slower than the deadline: the wait fails (never an answer that looks like success),
// the late answer is dropped, and the next request gets its own answer.
TEST(MessageBus, DeadlinePassedFailsTheWaitAndDropsTheLateAnswer) {
    CMessageBus bus;
    EXPECT_EQ(bus.AnswerDeadlineMs(), CMessageBus::kDefaultAnswerDeadlineMs);
    bus.SetAnswerDeadlineMs(100);
    // The worker holds its requests until the gate opens.
    std::mutex gate_lock;
    std::condition_variable gate_changed;
    bool gate_open = false;
    auto openGate = [&] {
        std::lock_guard guard(gate_lock);
        gate_open = true;
        gate_changed.notify_all();
    };
    CWorkerLoop slow(MAILBOX_SEARCH);
    std::atomic<int> taken{0};
    std::atomic<int> handled{0};
    ASSERT_TRUE(slow.Start(&bus, [&](BusMessage& request) {
        ++taken;
        {
            std::unique_lock guard(gate_lock);
            gate_changed.wait(guard, [&] { return gate_open; });
        }
        std::int32_t result = 0;  // what a worker answers for success
        bus.Reply(request, &result, sizeof(result));
        ++handled;
        return false;
    }));
    BusMessage answer;
    EXPECT_FALSE(
        bus.SendAndWait(MAILBOX_UI, MAILBOX_SEARCH, 0, 0, BUS_FILE_LOCK, nullptr, 0, answer));
    EXPECT_EQ(answer.payload, nullptr);
    EXPECT_EQ(answer.DataLength(), 0);
    // A second request times out while still queued behind the first: it is taken back.
    EXPECT_FALSE(
        bus.SendAndWait(MAILBOX_UI, MAILBOX_SEARCH, 0, 0, BUS_FILE_LOCK, nullptr, 0, answer));
    EXPECT_EQ(bus.QueuedCount(MAILBOX_SEARCH), 0u);
    // The worker has the first in hand (unless it was too slow to take it before the
    // deadline, when it was taken back too); its answer comes late and is dropped.
    const int inHand = taken;
    EXPECT_LE(inHand, 1);
    openGate();
    ASSERT_TRUE(WaitUntil([&] { return handled == inHand; }));
    EXPECT_EQ(bus.QueuedCount(MAILBOX_UI), 0u);

    bus.SetAnswerDeadlineMs(20000);
    ASSERT_TRUE(
        bus.SendAndWait(MAILBOX_UI, MAILBOX_SEARCH, 0, 0, BUS_FILE_LOCK, nullptr, 0, answer));
    EXPECT_EQ(answer.Type(), BUS_FILE_LOCK);
    EXPECT_EQ(answer.DataLength(), 4);
    bus.FreeMessage(answer);
    slow.Stop();
    EXPECT_EQ(handled, inHand + 1);
    EXPECT_EQ(bus.QueuedCount(MAILBOX_UI), 0u);
}

namespace {

// Read by the handler after it stopped its own loop, so they live outside its closure.
CWorkerLoop* g_selfStopLoop = nullptr;
std::weak_ptr<int> g_selfStopToken;
std::atomic<int> g_selfStopStateGone{-1};

}  // namespace

TEST(MessageBus, AHandlerThatStopsItsOwnLoopReturnsIntoLiveState) {
    CMessageBus bus;
    ASSERT_TRUE(bus.Init());
    CWorkerLoop loop(MAILBOX_PTZ);
    g_selfStopLoop = &loop;
    auto token = std::make_shared<int>(1);
    g_selfStopToken = token;
    // The handler's closure holds the only other share of the token: it goes with the
    // loop's state.
    ASSERT_TRUE(loop.Start(&bus, [token](BusMessage&) {
        g_selfStopLoop->Stop();
        g_selfStopStateGone = g_selfStopToken.expired() ? 1 : 0;
        return false;
    }));
    token.reset();
    bus.PostMessageRecord(0, MAILBOX_PTZ, 0, 0, BUS_PTZ_CONTROL, nullptr, 0);
    ASSERT_TRUE(WaitUntil([] { return g_selfStopStateGone.load() >= 0; }));
    EXPECT_EQ(g_selfStopStateGone.load(), 0) << "the stop freed the state the handler runs in";
    EXPECT_FALSE(loop.IsRunning());
    // The thread is joined (by the reaper) once the body has returned.
    EXPECT_TRUE(WaitUntil([] { return g_selfStopToken.expired(); }));
}

// The operator gives the wait up while the worker still has the request: the call fails, and
// the answer that comes later is dropped instead of lingering for the next waiter.
TEST(MessageBus, AWaitGivenUpFailsAndDropsTheLateAnswer) {
    CMessageBus bus;
    std::atomic<bool> release{false};
    std::atomic<int> taken{0};
    CWorkerLoop loop(MAILBOX_PTZ);  // after what its thread touches
    loop.Start(&bus, [&](BusMessage& request) {
        ++taken;
        while (!release.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::uint8_t byte = 1;
        bus.Reply(request, &byte, 1);
        return false;
    });
    bus.SetWaitHook([&](const std::function<bool()>&, int) {
        return taken.load() > 0 ? CMessageBus::WaitOutcome::GivenUp
                                : CMessageBus::WaitOutcome::NotServed;
    });
    PtzRequest request{1, 0, 15, 3, 0};
    BusMessage answer;
    EXPECT_FALSE(bus.SendAndWait(MAILBOX_UI, MAILBOX_PTZ, 0, 0, BUS_PTZ_CONTROL, &request,
                                 sizeof(request), answer));
    EXPECT_EQ(answer.payload, nullptr);
    release = true;
    loop.Stop();
    EXPECT_EQ(bus.QueuedCount(MAILBOX_UI), 0u);
}

// A handler that runs while the same thread waits (the GUI thread serving its windows) gets
// no second request: it is refused before anything reaches the worker.
TEST(MessageBus, ASecondRequestWhileTheThreadWaitsIsRefusedWithoutBeingSent) {
    CMessageBus bus;
    EchoWorker ptz(bus, MAILBOX_PTZ, 20);
    bool nestedAnswered = true;
    bool nestedTried = false;
    bus.SetWaitHook([&](const std::function<bool()>& answered, int maxWaitMs) {
        if (!nestedTried) {
            nestedTried = true;
            PtzRequest second{2, 0, 15, 3, 0};
            BusMessage nested;
            nestedAnswered = bus.SendAndWait(MAILBOX_UI, MAILBOX_PTZ, 0, 0, BUS_PTZ_CONTROL,
                                             &second, sizeof(second), nested);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxWaitMs);
        while (!answered() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return CMessageBus::WaitOutcome::Served;
    });
    PtzRequest request{1, 0, 15, 3, 0};
    BusMessage answer;
    ASSERT_TRUE(bus.SendAndWait(MAILBOX_UI, MAILBOX_PTZ, 0, 0, BUS_PTZ_CONTROL, &request,
                                sizeof(request), answer));
    bus.FreeMessage(answer);
    EXPECT_TRUE(nestedTried);
    EXPECT_FALSE(nestedAnswered);
    ptz.Stop();
    EXPECT_EQ(ptz.Taken(), 1);
}
