#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "RecorderFixture.h"
#include "TcpRelay.h"
#include "core/Utilities.h"
#include "corvane/CorvaneSettings.h"

namespace {

using devsim::ConnectionKind;

// Connect time-outs of the passes, as the auto-login thread announces them.
struct PassLog {
    std::mutex lock;
    std::vector<int> connectTimeouts;

    static void Record(int connectTimeoutMs, void* user) {
        auto* log = static_cast<PassLog*>(user);
        std::lock_guard guard(log->lock);
        log->connectTimeouts.push_back(connectTimeoutMs);
    }
    std::vector<int> Passes() {
        std::lock_guard guard(lock);
        return connectTimeouts;
    }
};

class AutoLogin : public RecorderFixture {};

TEST_F(AutoLogin, LogsInEveryReachableRecorderAndKeepsRetryingWithBackOff) {
    PassLog passes;
    SetAutoLoginPassObserver(&PassLog::Record, &passes);
    const auto passesEnd = StopAutoLoginBeforeLocals();
    devsim::RecorderOptions named;
    named.name = "second recorder";
    named.channels = 8;
    devsim::RecorderServer& first = StartRecorder();
    devsim::RecorderServer& second = StartRecorder(named);
    devsim::RecorderServer& third = StartRecorder();
    std::uint16_t closedPort = 0;
    int reserved = TcpRelay::ReserveClosedPort(closedPort);
    TcpRelay unreachable(closedPort);  // accepts, then drops every connection

    std::int32_t a = AddRecorder("a", "127.0.0.1", first.Port());
    std::int32_t b = AddRecorder("b", "127.0.0.1", second.Port(), 8);
    std::int32_t down = AddRecorder("down", "127.0.0.1", unreachable.Port());
    std::int32_t c = AddRecorder("c", "127.0.0.1", third.Port());
    ASSERT_TRUE(manager_->StartAutoLogin());

    for (std::int32_t id : {a, b, c}) {
        EXPECT_TRUE(WaitForLogin(id)) << id;
    }
    CORVANE::_corvane_deviceinfo info{};
    ASSERT_EQ(manager_->GetDeviceInfo(b, &info), 1);
    EXPECT_STREQ(info.deviceName, "second recorder");
    EXPECT_EQ(info.channelCount, 8);

    // Every pass tries the unreachable recorder again, with a longer connect time-out
    // each time until it reaches 6400 ms.
    ASSERT_TRUE(WaitFor([&] { return unreachable.Accepted() >= 4; }));
    std::vector<int> seen = passes.Passes();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], 1600);
    EXPECT_EQ(seen[1], 3200);
    EXPECT_EQ(seen[2], 6400);
    EXPECT_EQ(seen[3], 6400);
    EXPECT_EQ(manager_->GetLoginId(down), -1);

    // A device with a session is left alone: each recorder saw one login only.
    EXPECT_EQ(first.LoginCount(), 1);
    EXPECT_EQ(second.LoginCount(), 1);
    EXPECT_EQ(third.LoginCount(), 1);

    // Once the device can be reached, the next pass logs it in.
    devsim::RecorderServer& fourth = StartRecorder();
    ASSERT_TRUE(manager_->ModifyDevice(down, "down", "127.0.0.1", fourth.Port(), "admin", "admin"));
    EXPECT_TRUE(WaitForLogin(down));
    manager_->StopAutoLogin();
    ::close(reserved);
}

// With every device logged in a pass has nothing to do and starts no login thread; a device
// that loses its session is tried again by the next pass.
TEST_F(AutoLogin, PassWithEveryDeviceLoggedInStartsNoThread) {
    PassLog passes;
    SetAutoLoginPassObserver(&PassLog::Record, &passes);
    const auto passesEnd = StopAutoLoginBeforeLocals();
    devsim::RecorderServer& first = StartRecorder();
    devsim::RecorderServer& second = StartRecorder();
    std::int32_t a = AddRecorder("a", "127.0.0.1", first.Port());
    std::int32_t b = AddRecorder("b", "127.0.0.1", second.Port());
    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitForLogin(a));
    ASSERT_TRUE(WaitForLogin(b));

    // A pass that started after both logins were attached.
    const std::size_t settledAt = passes.Passes().size() + 1;
    ASSERT_TRUE(WaitFor([&] { return passes.Passes().size() > settledAt; }));
    const std::uint64_t started = AutoLoginThreadsStarted();
    ASSERT_TRUE(WaitFor([&] { return passes.Passes().size() >= settledAt + 5; }));
    EXPECT_EQ(AutoLoginThreadsStarted(), started) << "passes with nothing to do started threads";
    EXPECT_EQ(first.LoginCount(), 1);
    EXPECT_EQ(second.LoginCount(), 1);

    // A changed address drops the session: the next pass starts one thread for that device.
    devsim::RecorderServer& third = StartRecorder();
    ASSERT_TRUE(manager_->ModifyDevice(b, "b", "127.0.0.1", third.Port(), "admin", "admin"));
    ASSERT_TRUE(WaitForLogin(b));
    EXPECT_EQ(AutoLoginThreadsStarted(), started + 1);
    EXPECT_EQ(first.LoginCount(), 1);
}

TEST_F(AutoLogin, HostNameIsLoggedInByItsAddressAndTheAnyAddressNeverTried) {
    devsim::RecorderServer& byName = StartRecorder();
    devsim::RecorderServer& anyAddress = StartRecorder();
    PassLog passes;
    SetAutoLoginPassObserver(&PassLog::Record, &passes);
    const auto passesEnd = StopAutoLoginBeforeLocals();
    std::int32_t named = AddRecorder("named", "localhost", byName.Port());
    std::int32_t any = AddRecorder("any", "0.0.0.0", anyAddress.Port());
    ASSERT_TRUE(manager_->StartAutoLogin());

    EXPECT_TRUE(WaitForLogin(named));
    ASSERT_TRUE(WaitFor([&] { return passes.Passes().size() >= 3; }));
    EXPECT_EQ(anyAddress.ConnectionCount(ConnectionKind::Any), 0);
    EXPECT_EQ(anyAddress.LoginCount(), 0);
    EXPECT_EQ(manager_->GetLoginId(any), -1);
}

TEST_F(AutoLogin, LoginFinishingAfterDeleteIsLoggedOut) {
    devsim::RecorderServer& recorder = StartRecorder();
    TcpRelay relay(recorder.Port());
    relay.SetHeld(true);
    std::int32_t id = AddRecorder("late", "127.0.0.1", relay.Port());
    ASSERT_TRUE(manager_->StartAutoLogin());

    ASSERT_TRUE(WaitFor([&] { return relay.Accepted() >= 1; }));  // the login is on its way
    ASSERT_TRUE(manager_->DeleteDevice(id));
    relay.SetHeld(false);

    ASSERT_TRUE(WaitFor([&] { return recorder.LoginCount() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return recorder.ConnectionCount(ConnectionKind::Control) == 0; }))
        << "the late login was not logged out";
    EXPECT_EQ(manager_->GetLoginId(id), -1);
}

TEST_F(AutoLogin, LoginWithValuesChangedMeanwhileIsNotAttached) {
    devsim::RecorderServer& recorder = StartRecorder();
    recorder.Model().AddAccount({"viewer", "secret", 2, 0xFFFFFFFF, false});
    TcpRelay relay(recorder.Port());
    relay.SetHeld(true);
    std::int32_t id = AddRecorder("changing", "127.0.0.1", relay.Port());
    ASSERT_TRUE(manager_->StartAutoLogin());

    ASSERT_TRUE(WaitFor([&] { return relay.Accepted() >= 1; }));
    ASSERT_TRUE(
        manager_->ModifyDevice(id, "changing", "127.0.0.1", relay.Port(), "viewer", "secret"));
    relay.SetHeld(false);

    // The login with the old account succeeds but is dropped; the next pass uses the new one.
    ASSERT_TRUE(WaitFor([&] { return recorder.LoginCount() == 2; }));
    ASSERT_TRUE(WaitForLogin(id));
    EXPECT_TRUE(WaitFor([&] { return recorder.ConnectionCount(ConnectionKind::Control) == 1; }))
        << "the stale login was not logged out";
}

TEST_F(AutoLogin, StopDuringThePauseReturnsPromptly) {
    SetAutoLoginPauseMs(0);  // the real pause: 6400 ms after the first pass
    PassLog passes;
    SetAutoLoginPassObserver(&PassLog::Record, &passes);
    const auto passesEnd = StopAutoLoginBeforeLocals();
    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitFor([&] { return passes.Passes().size() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    auto start = std::chrono::steady_clock::now();
    manager_->StopAutoLogin();
    auto stopMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
    // A stop wakes the pause; the bound is loose for loaded machines but well below the
    // 6400 ms the thread would otherwise sleep.
    EXPECT_LT(stopMs, 4000);
    EXPECT_EQ(passes.Passes().size(), 1u);
}

// The threads that started passes, in order.
struct PassThreads {
    std::mutex lock;
    std::vector<std::thread::id> threads;

    static void Record(int, void* user) {
        auto* log = static_cast<PassThreads*>(user);
        std::lock_guard guard(log->lock);
        log->threads.push_back(std::this_thread::get_id());
    }
    std::size_t Count() {
        std::lock_guard guard(lock);
        return threads.size();
    }
    std::set<std::thread::id> ThreadsFrom(std::size_t first) {
        std::lock_guard guard(lock);
        return {threads.begin() + static_cast<std::ptrdiff_t>(first), threads.end()};
    }
};

// A stop while a login waits for a recorder that holds it cancels the login and joins, so a
// start right after never leaves two threads passing over the devices.
TEST_F(AutoLogin, StopThenStartDuringAStuckLoginNeverLeavesTwoThreads) {
    const int savedStopWaitMs = WorkerThreadStopWaitMs();
    SetWorkerThreadStopWaitMs(100);
    corvane::SetRequestTimeoutMs(60000);  // the held login would wait a minute
    PassThreads passes;
    SetAutoLoginPassObserver(&PassThreads::Record, &passes);
    const auto passesEnd = StopAutoLoginBeforeLocals();
    devsim::RecorderServer& recorder = StartRecorder();
    TcpRelay relay(recorder.Port());
    relay.SetHeld(true);
    std::int32_t id = AddRecorder("held", "127.0.0.1", relay.Port());
    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitFor([&] { return relay.Accepted() == 1; }));

    auto start = std::chrono::steady_clock::now();
    manager_->StopAutoLogin();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    const std::size_t restartedAt = passes.Count();
    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitFor([&] { return relay.Accepted() == 2; }));
    relay.SetHeld(false);
    EXPECT_TRUE(WaitForLogin(id));
    ASSERT_TRUE(WaitFor([&] { return passes.Count() >= restartedAt + 6; }));
    EXPECT_EQ(passes.ThreadsFrom(restartedAt).size(), 1u);
    manager_->StopAutoLogin();
    SetWorkerThreadStopWaitMs(savedStopWaitMs);
}

}  // namespace
