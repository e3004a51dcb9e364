#pragma once

// Waiting in tests: a test waits for the event it checks; the time limit only guards against
// a hang. Limits are generous and grow under the sanitizers, whose builds run several times
// slower, and with TAMOK_TEST_TIME_SCALE for machines slower still.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace test_wait {

// The factor by which this build's hang guards are stretched.
inline int TimeScale() {
    static const int scale = [] {
        if (const char* text = std::getenv("TAMOK_TEST_TIME_SCALE")) {
            const int value = std::atoi(text);
            if (value >= 1) {
                return value;
            }
        }
#if defined(__SANITIZE_THREAD__)
        return 10;
#elif defined(__SANITIZE_ADDRESS__)
        return 4;
#else
        return 1;
#endif
    }();
    return scale;
}

// A hang guard of `ms` milliseconds on a plain build, stretched for this build.
inline std::chrono::milliseconds Guard(int ms) {
    return std::chrono::milliseconds(static_cast<long long>(ms) * TimeScale());
}

// Polls `done` until it holds; false only when the guard ran out first.
inline bool Eventually(const std::function<bool()>& done, int guard_ms = 30000, int poll_ms = 5) {
    const auto until = std::chrono::steady_clock::now() + Guard(guard_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
    return true;
}

// The value of `read` once it held still for `quiet_ms` (stretched for this build): what was on
// its way has landed. For a check that nothing more comes, where no later event can show it.
template <typename Read>
auto Settled(Read read, int quiet_ms = 300, int guard_ms = 30000) {
    auto seen = read();
    Eventually(
        [&] {
            std::this_thread::sleep_for(Guard(quiet_ms));
            const auto now = read();
            const bool still = now == seen;
            seen = now;
            return still;
        },
        guard_ms, 0);
    return seen;
}

// Runs `action` when the scope ends, also when an assertion left the test body early: a test
// stops what writes into its locals before they go away by declaring one after them.
template <typename Action>
class AtScopeEnd {
public:
    explicit AtScopeEnd(Action action) : action_(std::move(action)) {}
    ~AtScopeEnd() { action_(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    Action action_;
};

}  // namespace test_wait
