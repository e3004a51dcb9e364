#include "core/Utilities.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Runs the body of a test with TZ set to `zone`, restoring the previous zone after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        const char* previous = std::getenv("TZ");
        had_previous_ = previous != nullptr;
        if (had_previous_) {
            previous_ = previous;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (had_previous_) {
            setenv("TZ", previous_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool had_previous_ = false;
    std::string previous_;
};

struct CalendarCase {
    std::uint32_t seconds;
    int year, month, day, hour, minute, second;
};

}  // namespace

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
            EXPECT_EQ(MakeUnixTime(fields), c.seconds) << zone << " " << c.seconds;
        }
    }
}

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
    EXPECT_NEAR(static_cast<double>(UnixTimeNow()), static_cast<double>(expected), 2.0);
}

TEST(Sleep, ZeroSleepsTenMilliseconds) {
    auto start = std::chrono::steady_clock::now();
    SleepMs(0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
}

namespace {

struct LoopState {
    std::atomic<bool> running{false};
    std::atomic<bool> ignore_running{false};
    std::atomic<bool> release{false};
    std::atomic<int> iterations{0};
};

void PollingLoop(void* parameter) {
    auto* state = static_cast<LoopState*>(parameter);
    while (state->ignore_running ? !state->release.load() : state->running.load()) {
        ++state->iterations;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

TEST(WorkerThread, StartRaisesFlagAndStopJoinsPromptly) {
    LoopState state;
    WorkerThreadHandle handle = StartWorkerThread(PollingLoop, &state, &state.running);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(state.running);
    while (state.iterations == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto start = std::chrono::steady_clock::now();
    StopWorkerThread(&handle, &state.running);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(handle, nullptr);
    EXPECT_FALSE(state.running);
    int after_stop = state.iterations;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(state.iterations, after_stop);
}

TEST(WorkerThread, StopOfAThreadThatNeverEndsReturnsAfterTheWait) {
    static LoopState state;  // outlives the test: the thread is left to finish on its own
    state.ignore_running = true;
    int saved_wait = WorkerThreadStopWaitMs();
    SetWorkerThreadStopWaitMs(300);
    WorkerThreadHandle handle = StartWorkerThread(PollingLoop, &state, &state.running);
    ASSERT_NE(handle, nullptr);
    auto start = std::chrono::steady_clock::now();
    StopWorkerThread(&handle, &state.running);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(3));
    EXPECT_EQ(handle, nullptr);
    SetWorkerThreadStopWaitMs(saved_wait);
    EXPECT_EQ(WorkerThreadStopWaitMs(), 5000);
    state.release = true;
}

TEST(WorkerThread, StopOfNullHandleDoesNothing) {
    std::atomic<bool> running{true};
    WorkerThreadHandle handle = nullptr;
    StopWorkerThread(&handle, &running);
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
    EXPECT_FALSE(GetProgramFolder(nullptr, 512));
}

TEST(ProgramFolder, OverrideRedirectsAndCutsToTheBuffer) {
    SetProgramFolderOverride("/tmp/tamok-test");
    EXPECT_EQ(GetProgramFolder(), "/tmp/tamok-test/");
    char small[5] = {};
    ASSERT_TRUE(GetProgramFolder(small, sizeof(small)));
    EXPECT_STREQ(small, "/tmp");
    SetProgramFolderOverride("");
    EXPECT_NE(GetProgramFolder(), "/tmp/tamok-test/");
}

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

TEST(HourMinute, ReadsLocalTimeOnTheFixedDate) {
    ScopedTimeZone scoped("Asia/Shanghai");
    const struct {
        const char* text;
        int hour, minute;
    } cases[] = {{"07:05", 7, 5}, {"24:00", 23, 59}, {"13:45x", 13, 45}, {"0:0", 0, 0}};
    for (const auto& c : cases) {
        std::time_t value = ParseHourMinute(c.text);
        struct tm fields {};
        localtime_r(&value, &fields);
        EXPECT_EQ(fields.tm_year + 1900, 2010) << c.text;
        EXPECT_EQ(fields.tm_mon, 11) << c.text;
        EXPECT_EQ(fields.tm_mday, 30) << c.text;
        EXPECT_EQ(fields.tm_hour, c.hour) << c.text;
        EXPECT_EQ(fields.tm_min, c.minute) << c.text;
        EXPECT_EQ(fields.tm_sec, 0) << c.text;
    }
}
