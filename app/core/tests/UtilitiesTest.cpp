/*
 * Checks free helper functions for time conversion, sleeping, worker threads, the program folder,
 * e-mail addresses and hour-and-minute text. The table-driven tests run one helper over many
 * inputs and print the input on failure. The worker tests pass a body a pointer to state on the
 * test's own stack, so the thread has to be joined before that state goes out of scope. The stop
 * wait and the folder override are settings that outlast a single call, so tests that change them
 * set them again before they end.
 */
#include "core/Utilities.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "ScopedTimeZone.h"
#include "TestWait.h"

namespace {

// One instant as seconds since 1970 with the calendar fields expected for it; month and year are
// written in full and compared after undoing the offsets of struct tm.
struct CalendarCase {
    std::uint32_t seconds;
    int year, month, day, hour, minute, second;
};

}  // namespace

// Seconds are split as if the zone were UTC, so the same fields must come out under each zone. The
// two New York cases would betray a conversion through local time: one hour does not exist there,
// the other occurs twice. The last case is the largest 32-bit unsigned value, which a signed
// 32-bit type could not hold.
TEST(TimeConversion, CalendarFieldsCarryNoZoneShiftInAnyZone) {
    const CalendarCase cases[] = {
        {0, 1970, 1, 1, 0, 0, 0},
        {1609459199, 2020, 12, 31, 23, 59, 59},
        // 02:30 on the day New York skips from 02:00 to 03:00.
        {1615689000, 2021, 3, 14, 2, 30, 0},
        // 01:30 on the day New York repeats the hour.
        {1636248600, 2021, 11, 7, 1, 30, 0},
        {4294967295u, 2106, 2, 7, 6, 28, 15},
    };
    for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York"}) {
        ScopedTimeZone scoped(zone);
        for (const CalendarCase& c : cases) {
            struct tm fields = UnixTimeToLocalTm(c.seconds);
            EXPECT_EQ(fields.tm_year + 1900, c.year) << zone << " " << c.seconds;
            EXPECT_EQ(fields.tm_mon + 1, c.month) << zone << " " << c.seconds;
            EXPECT_EQ(fields.tm_mday, c.day) << zone << " " << c.seconds;
            EXPECT_EQ(fields.tm_hour, c.hour) << zone << " " << c.seconds;
            EXPECT_EQ(fields.tm_min, c.minute) << zone << " " << c.seconds;
            EXPECT_EQ(fields.tm_sec, c.second) << zone << " " << c.seconds;
            // The way back has to give the same number, which for the repeated hour works only if
            // no daylight-saving choice is involved.
            EXPECT_EQ(MakeUnixTime(fields), c.seconds) << zone << " " << c.seconds;
        }
    }
}

// The weekday, day of year and daylight-saving flag are set to values that do not fit the date,
// and must not sway the result. Hour 25 on 1 January 1970 gives 25 * 3600 = 90000 seconds.
TEST(TimeConversion, MakeUnixTimeNormalisesAndIgnoresDerivedFields) {
    ScopedTimeZone scoped("America/New_York");
    struct tm fields {};
    fields.tm_year = 70;
    fields.tm_mon = 0;
    fields.tm_mday = 1;
    fields.tm_hour = 25;  // normalised to the next day, 01:00
    fields.tm_wday = 5;
    fields.tm_yday = 200;
    fields.tm_isdst = 1;
    EXPECT_EQ(MakeUnixTime(fields), 25u * 3600u);
}

TEST(TimeConversion, NowFollowsTheSystemClock) {
    auto expected = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // The clock is read twice, so a second may turn over between the readings; the tolerance
    // absorbs that.
    EXPECT_NEAR(static_cast<double>(UnixTimeNow()), static_cast<double>(expected), 2.0);
}

TEST(Sleep, ZeroSleepsTenMilliseconds) {
    auto start = std::chrono::steady_clock::now();
    SleepMs(0);
    // Only a lower bound is checked, because a sleep may last longer on a busy machine. The steady
    // clock keeps clock adjustments out of the measurement.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
}

namespace {

// Shared by the test thread and the worker without a lock, hence the atomics. The address of the
// running flag also goes to the start and stop calls, which raise and clear it.
struct LoopState {
    std::atomic<bool> running{false};
    std::atomic<int> iterations{0};
    std::atomic<bool> left{false};
};

void PollingLoop(void* parameter) {
    auto* state = static_cast<LoopState*>(parameter);
    while (state->running.load()) {
        ++state->iterations;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Slow to leave: a stop that did not wait for the thread returns before this is set.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set as the body's last act, so seeing it true right after a stop proves that the stop waited
    // out the 50 ms above.
    state->left = true;
}

}  // namespace

// The stop clears the flag and joins the thread as soon as it ends, long before its stop-wait
// runs out (made a generous hang guard here) and without cancelling harder.
TEST(WorkerThread, StartRaisesFlagAndStopJoinsPromptly) {
    const int stopWaitMs = WorkerThreadStopWaitMs();
    // Declared first and so run last: the old wait returns only after the guard below has stopped
    // the thread, also when an ASSERT leaves the test early.
    const test_wait::AtScopeEnd restore([&] { SetWorkerThreadStopWaitMs(stopWaitMs); });
    const auto stopWait = test_wait::Guard(30000);
    SetWorkerThreadStopWaitMs(static_cast<int>(stopWait.count()));
    LoopState state;
    WorkerThreadHandle handle = StartWorkerThread(PollingLoop, &state, &state.running);
    // Covers an early exit: it is destroyed before the handle and the state it refers to, so the
    // thread cannot outlive them. After the normal stop the handle is null and this second stop
    // does nothing.
    const test_wait::AtScopeEnd stop([&] { StopWorkerThread(&handle, &state.running); });
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(state.running);
    // Waits until the body has gone round its loop, so that the stop meets a running loop and not
    // a thread that has yet to begin.
    EXPECT_TRUE(test_wait::Eventually([&] { return state.iterations > 0; }, 30000, 1));
    bool cancelledHarder = false;
    auto start = std::chrono::steady_clock::now();
    StopWorkerThread(&handle, &state.running, [&] { cancelledHarder = true; });
    // The limit equals the configured stop wait, so staying below it shows that the stop ended
    // with the thread and not with the time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, stopWait);
    EXPECT_FALSE(cancelledHarder);
    EXPECT_EQ(handle, nullptr);
    EXPECT_FALSE(state.running);
    EXPECT_TRUE(state.left) << "the stop returned before the thread ended";
}

namespace {

// A body that ignores its running flag while it sits in a blocking call, as a worker does
// inside a slow recorder request; the call ends on a cancel or after its own time-out.
struct StuckCall {
    // Read by the body without holding the mutex for its sake, so set it before the thread starts.
    int own_timeout_ms = 60000;
    std::mutex lock;  // guards released
    std::condition_variable changed;
    bool released = false;
    // Bodies inside the call now; the next two keep the highest number seen at once and the number
    // that have finished.
    std::atomic<int> active{0};
    std::atomic<int> most_active{0};
    std::atomic<int> ended{0};

    // Sets the flag under the mutex so that a waiter cannot miss the change between testing it and
    // going to sleep. The flag stays set, so a cancel that comes before the wait still ends it.
    void Cancel() {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
};

void StuckBody(void* parameter) {
    auto* call = static_cast<StuckCall*>(parameter);
    const int now = ++call->active;
    int most = call->most_active.load();
    // Raises the maximum without a lock. A failed exchange reloads the stored value: with 2 bodies
    // now and 1 stored it writes 2, but if another thread stored 3 meanwhile, the loop ends and
    // keeps 3.
    while (now > most && !call->most_active.compare_exchange_weak(most, now)) {
    }
    {
        std::unique_lock guard(call->lock);
        // The predicate guards against spurious wake-ups, so the wait ends only on a release or
        // when its time is up.
        call->changed.wait_for(guard, std::chrono::milliseconds(call->own_timeout_ms),
                               [call] { return call->released; });
    }
    --call->active;
    ++call->ended;
}

// Shortens the stop wait for one scope and puts the former value back, also when an assertion
// returns early.
class StopWaitOf100Ms {
public:
    StopWaitOf100Ms() : saved_(WorkerThreadStopWaitMs()) { SetWorkerThreadStopWaitMs(100); }
    ~StopWaitOf100Ms() { SetWorkerThreadStopWaitMs(saved_); }

private:
    int saved_;
};

}  // namespace

// Past the stop wait the stop cancels the call in flight, or (given no way to) waits for the
// call's own time-out; either way it returns only once the body has ended.
TEST(WorkerThread, StopJoinsABodyStuckInACall) {
    StopWaitOf100Ms short_wait;
    struct Case {
        const char* name;
        bool cancel;
        int own_timeout_ms;
    } cases[] = {{"cancelled past the wait", true, 60000}, {"no cancel", false, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StuckCall call;
        // Both time-outs exceed the 100 ms stop wait, so the stop has to go past it: 60000 ms
        // would hang for a minute unless cancelled, while 400 ms runs out by itself.
        call.own_timeout_ms = c.own_timeout_ms;
        std::atomic<bool> running{false};
        WorkerThreadHandle handle = StartWorkerThread(StuckBody, &call, &running);
        ASSERT_NE(handle, nullptr);
        std::atomic<int> cancels{0};
        // Left empty in the case without a cancel, which tells the stop that it has no way to end
        // the call.
        std::function<void()> cancel;
        if (c.cancel) {
            cancel = [&] {
                ++cancels;
                call.Cancel();
            };
        }
        StopWorkerThread(&handle, &running, cancel);
        EXPECT_EQ(handle, nullptr);
        EXPECT_FALSE(running);
        // Read straight after the stop with no further waiting, since the body must already have
        // finished.
        EXPECT_EQ(call.ended, 1);
        EXPECT_EQ(cancels, c.cancel ? 1 : 0);
    }
    EXPECT_EQ(WorkerThreadStopWaitMs(), 100);
}

// Stop then Start with a body stuck in a call never leaves two bodies at once.
TEST(WorkerThread, StopThenStartNeverLeavesTwoBodies) {
    StopWaitOf100Ms short_wait;
    StuckCall call;
    std::atomic<bool> running{false};
    WorkerThreadHandle handle = nullptr;
    for (int round = 0; round < 3; ++round) {
        {
            std::lock_guard guard(call.lock);
            // The cancel of the round before left this true, and the new body would then leave at
            // once without being stuck.
            call.released = false;
        }
        handle = StartWorkerThread(StuckBody, &call, &running);
        ASSERT_NE(handle, nullptr);
        // Stopping earlier could miss the moment when the body is in its call, which is what this
        // test is about.
        EXPECT_TRUE(test_wait::Eventually([&] { return call.active != 0; }, 30000, 1));
        StopWorkerThread(&handle, &running, [&] { call.Cancel(); });
    }
    // A stop that returned too soon would let the next round's body overlap the old one and push
    // this to 2.
    EXPECT_EQ(call.most_active, 1);
    EXPECT_EQ(call.ended, 3);
}

TEST(WorkerThread, StopOfNullHandleDoesNothing) {
    std::atomic<bool> running{true};
    WorkerThreadHandle handle = nullptr;
    StopWorkerThread(&handle, &running);
    // With no thread to stop, the flag is left as it was and not cleared.
    EXPECT_TRUE(running);
}

TEST(ProgramFolder, IsTheExecutablesFolderWithOneTrailingSlash) {
    char buffer[512] = {};
    ASSERT_TRUE(GetProgramFolder(buffer, sizeof(buffer)));
    std::string folder = buffer;
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    EXPECT_NE(folder.substr(folder.size() - 2), "//");
    // A null buffer is refused even though the size given with it is not zero.
    EXPECT_FALSE(GetProgramFolder(nullptr, 512));
}

// The override is given without a trailing slash and read back with one.
TEST(ProgramFolder, OverrideRedirectsAndCutsToTheBuffer) {
    SetProgramFolderOverride("/tmp/tamok-test");
    EXPECT_EQ(GetProgramFolder(), "/tmp/tamok-test/");
    // Five bytes hold four characters and the terminator, so the path is cut to "/tmp" and the
    // call still reports success.
    char small[5] = {};
    ASSERT_TRUE(GetProgramFolder(small, sizeof(small)));
    EXPECT_STREQ(small, "/tmp");
    SetProgramFolderOverride("");
    EXPECT_NE(GetProgramFolder(), "/tmp/tamok-test/");
}

// The domain needs a dot that is neither its first nor its last character, and there must be
// exactly one @ with text on both sides. Dots, hyphens and underscores pass in the name, a plus
// sign or a space does not.
TEST(EmailAddress, Rules) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"user@example.com", true},
        {"First.Last-2_x@Mail.Example.ORG", true},
        {"", false},
        {"user.example.com", false},
        {"@example.com", false},
        {"user@", false},
        {"user@examplecom", false},
        {"user@.example.com", false},
        {"user@example.com.", false},
        {"user@example.", false},
        {"us er@example.com", false},
        {"user@exa mple.com", false},
        {"user@example@com.cn", false},
        {"user+tag@example.com", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidEmailAddress(c.text), c.valid) << c.text;
    }
    EXPECT_FALSE(IsValidEmailAddress(nullptr));
}

// Only hour and minute come from the text; the date is always 30 December 2010. "24:00" becomes
// 23:59 to stay on that day, text after the minutes is ignored, and single digits are accepted.
TEST(HourMinute, ReadsLocalTimeOnTheFixedDate) {
    ScopedTimeZone scoped("Asia/Shanghai");
    const struct {
        const char* text;
        int hour, minute;
    } cases[] = {{"07:05", 7, 5}, {"24:00", 23, 59}, {"13:45x", 13, 45}, {"0:0", 0, 0}};
    for (const auto& c : cases) {
        std::time_t value = ParseHourMinute(c.text);
        struct tm fields {};
        // Converted back in the same zone, so the hour matches only if the parser read the text as
        // local time.
        localtime_r(&value, &fields);
        EXPECT_EQ(fields.tm_year + 1900, 2010) << c.text;
        EXPECT_EQ(fields.tm_mon, 11) << c.text;
        EXPECT_EQ(fields.tm_mday, 30) << c.text;
        EXPECT_EQ(fields.tm_hour, c.hour) << c.text;
        EXPECT_EQ(fields.tm_min, c.minute) << c.text;
        EXPECT_EQ(fields.tm_sec, 0) << c.text;
    }
}
