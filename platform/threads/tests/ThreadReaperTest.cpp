#include "threads/ThreadReaper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "TestWait.h"

namespace {

// An object whose thread may be stopped from inside that thread, as a stream stopped from
// its own frame callback is.
struct SelfStopping {
    std::thread thread;
    std::atomic<bool> started{false};  // set once `thread` holds the thread
    std::atomic<bool> stopping{false};
    std::atomic<bool> handedOver{false};
    std::atomic<bool> left{false};

    void Stop() {
        stopping = true;
        if (thread.get_id() == std::this_thread::get_id()) {
            threads::ThreadReaper::Instance().Adopt(std::move(thread));
            handedOver = true;
        } else if (thread.joinable()) {
            thread.join();
        }
    }
};

bool WaitForNoPending() {
    return test_wait::Eventually([] { return threads::ThreadReaper::Instance().Pending() == 0; },
                                 20000, 1);
}

TEST(ThreadReaper, ThreadsStoppedFromInsideAreJoinedOnceTheyReturn) {
    std::vector<std::unique_ptr<SelfStopping>> objects;
    for (int i = 0; i < 20; ++i) {
        auto object = std::make_unique<SelfStopping>();
        SelfStopping* self = object.get();
        object->thread = std::thread([self] {
            while (!self->started) {
                std::this_thread::yield();
            }
            self->Stop();  // the thread object moves to the reaper while this still runs
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            self->left = true;
        });
        object->started = true;
        objects.push_back(std::move(object));
    }
    for (const auto& object : objects) {
        EXPECT_TRUE(test_wait::Eventually([&] { return bool(object->handedOver); }, 30000, 0));
    }
    ASSERT_TRUE(WaitForNoPending());
    for (const auto& object : objects) {
        EXPECT_TRUE(object->left);  // joined means it had returned
        EXPECT_FALSE(object->thread.joinable());
    }
    // A stop from outside still joins directly.
    SelfStopping outside;
    outside.thread = std::thread([&] {
        while (!outside.stopping) {
            std::this_thread::yield();
        }
    });
    outside.Stop();
    EXPECT_FALSE(outside.thread.joinable());
    threads::ThreadReaper::Instance().Adopt(std::thread());  // empty: ignored
    EXPECT_EQ(threads::ThreadReaper::Instance().Pending(), 0u);
}

}  // namespace
