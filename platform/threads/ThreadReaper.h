#pragma once

// A thread that is stopped from inside itself (a stop called from its own callback) cannot
// join itself. It is handed here instead of being detached: the reaper's thread joins it once
// it has returned, and the reaper is joined at exit after every thread it was handed.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace threads {

class ThreadReaper {
public:
    static ThreadReaper& Instance() {
        static ThreadReaper reaper;
        return reaper;
    }

    // Takes a running thread, typically the caller's own; an empty one is ignored.
    void Adopt(std::thread thread) {
        if (!thread.joinable()) {
            return;
        }
        std::lock_guard guard(lock_);
        ended_.push_back(std::move(thread));
        if (!reaper_.joinable() && !stopping_) {
            reaper_ = std::thread([this] { Run(); });
        }
        changed_.notify_one();
    }

    // Threads handed over and not yet joined.
    std::size_t Pending() {
        std::lock_guard guard(lock_);
        return ended_.size() + (joining_ ? 1 : 0);
    }

    ~ThreadReaper() {
        std::unique_lock guard(lock_);
        stopping_ = true;
        changed_.notify_one();
        std::thread reaper = std::move(reaper_);
        guard.unlock();
        if (reaper.joinable()) {
            reaper.join();
        }
        // Threads handed over while the reaper was ending.
        for (std::thread& thread : ended_) {
            thread.join();
        }
    }

private:
    ThreadReaper() = default;

    void Run() {
        std::unique_lock guard(lock_);
        for (;;) {
            changed_.wait(guard, [&] { return stopping_ || !ended_.empty(); });
            if (ended_.empty()) {
                return;
            }
            std::thread thread = std::move(ended_.front());
            ended_.pop_front();
            joining_ = true;
            guard.unlock();
            thread.join();
            guard.lock();
            joining_ = false;
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::thread> ended_;
    std::thread reaper_;
    bool joining_ = false;
    bool stopping_ = false;
};

}  // namespace threads
