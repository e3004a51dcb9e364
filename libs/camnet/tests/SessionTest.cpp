/*
 * Checks how a camera session begins, fails and ends against the simulated camera. A table of
 * login outcomes verifies the returned code and that a failed attempt leaves no session, socket or
 * thread behind. The other tests separate the login from the receive side: silence, an oversized
 * length or an overdue message ends the receiving, while the user stays logged in until logout.
 * Further tests make sure a late, duplicate or queued reply does not answer the wrong request.
 * Waits in the shared settings are set short where a timeout is expected, and long where something
 * else has to end the wait.
 */
#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "CameraFixture.h"

using devsim::CameraFault;

namespace {

// One row of the login table. The fault is applied only when faultOn is set, so rows without a
// fault carry Silent as a mere filler.
struct LoginCase {
    const char* name;
    const char* password;
    int loginResult;  // forced result byte, -1 none
    std::uint16_t family;
    CameraFault fault;
    bool faultOn;
    // What kx_net_userLogin must return; any value but 0 also means that no session may exist
    // afterwards.
    int expected;
};

// Joins the camera fixture with the table, so each row gets a fixture of its own.
class LoginOutcome : public CameraFixture, public ::testing::WithParamInterface<LoginCase> {};

// Threads of this process.
std::size_t ThreadCount() {
    std::size_t count = 0;
    // Linux keeps one directory entry per thread here, so counting the entries counts the threads.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

}  // namespace

TEST_P(LoginOutcome, LeavesASessionOnlyOnSuccess) {
    const LoginCase& c = GetParam();
    // A faulted row withholds a message and runs into the full wait, so it gets 300 ms. The other
    // rows get 3000 ms, so a slow machine does not look like a failure.
    halvo::GetSettings().loginReplyWaitMs = c.faultOn ? 300 : 3000;
    halvo::GetSettings().sessionIdWaitMs = c.faultOn ? 300 : 3000;
    camera.SetLoginResult(c.loginResult);
    camera.SetFamily(c.family);
    camera.SetFault(c.fault, c.faultOn);
    // Null and 0 leave the other server details as they are: the accepted rows still reach the
    // camera after this call.
    ASSERT_EQ(kx_net_modifyServerInfo(handle, nullptr, 0, nullptr, c.password), 0);
    // Counted before the login, so the threads of the camera and the test itself are part of the
    // baseline.
    const std::size_t threads = ThreadCount();
    EXPECT_EQ(kx_net_userLogin(handle), c.expected);
    if (c.expected == 0) {
        EXPECT_EQ(kx_net_getLoginStatus(handle), 1);
        EXPECT_EQ(kx_net_getUserRight(handle), 0xFFFF);
        EXPECT_EQ(camproto::FamilyOf(static_cast<std::uint32_t>(kx_net_getDeviceType(handle))),
                  c.family);
        EXPECT_EQ(kx_net_userLogout(handle), 0);
    } else {
        EXPECT_EQ(kx_net_getLoginStatus(handle), 0);
        EXPECT_EQ(kx_net_getDeviceType(handle), -1);
        // Without a login there is nothing to end, so logout reports -1.
        EXPECT_EQ(kx_net_userLogout(handle), -1);
    }
    // No socket of the attempt stays open at the camera, and no thread is left behind.
    EXPECT_TRUE(Eventually([&] { return camera.ControlConnections() == 0; }));
    EXPECT_TRUE(Eventually([&] { return ThreadCount() <= threads; }));
}

// The expected codes show the mapping: a wrong password gives 2, a forced result 1 stays 1, and a
// forced 7 becomes 255. An unknown family or a missing message gives -1, even though the camera
// did not refuse the login.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginOutcome,
    ::testing::Values(
        LoginCase{"Accepted", "admin", -1, camproto::kFamilySecond, CameraFault::Silent, false, 0},
        LoginCase{"FirstFamily", "admin", -1, camproto::kFamilyFirst, CameraFault::Silent, false,
                  0},
        LoginCase{"WrongPassword", "nope", -1, camproto::kFamilySecond, CameraFault::Silent, false,
                  2},
        LoginCase{"Result1", "admin", 1, camproto::kFamilySecond, CameraFault::Silent, false, 1},
        LoginCase{"Result7", "admin", 7, camproto::kFamilySecond, CameraFault::Silent, false, 255},
        LoginCase{"WrongFamily", "admin", -1, camproto::FamilyCode('Z', 'Z'), CameraFault::Silent,
                  false, -1},
        LoginCase{"NoLoginReply", "admin", -1, camproto::kFamilySecond, CameraFault::NoLoginReply,
                  true, -1},
        LoginCase{"NoSessionId", "admin", -1, camproto::kFamilySecond, CameraFault::NoSessionId,
                  true, -1}),
    [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

TEST_F(CameraFixture, NoCameraListeningFailsTheLogin) {
    // Nothing listens any more, so the login fails at the connection and not at an answer.
    camera.Stop();
    EXPECT_EQ(kx_net_userLogin(handle), -1);
    EXPECT_EQ(kx_net_getLoginStatus(handle), 0);
}

TEST_F(CameraFixture, SilenceEndsTheReceiveSideButTheLoginStays) {
    halvo::GetSettings().silenceMs = 300;
    halvo::GetSettings().requestWaitMs = 300;
    Login();
    camera.SetFault(CameraFault::Silent, true);
    // The silent camera keeps its connection open, so the failures below come from missing data
    // and not from a closed socket.
    EXPECT_TRUE(Eventually([&] { return camera.ControlConnections() == 1; }));
    CameraVersionInfo info{};
    EXPECT_EQ(kx_net_getVersionInfo(handle, &info), -1);
    EXPECT_EQ(kx_net_getLoginStatus(handle), 1);
    // A request waits until the silence ends the receive side (its own limit is only a hang
    // guard); then even an answering camera is not heard any more.
    halvo::GetSettings().requestWaitMs = static_cast<int>(test_wait::Guard(30000).count());
    EXPECT_EQ(kx_net_getVersionInfo(handle, &info), -1);
    // The camera answers again, but an ended receive side does not start anew within the same
    // login.
    camera.SetFault(CameraFault::Silent, false);
    EXPECT_EQ(kx_net_getVersionInfo(handle, &info), -1);
    EXPECT_EQ(kx_net_getHeartbeatStatus(handle), 0);
    // Logout still succeeds, because the login outlived its receive side.
    EXPECT_EQ(kx_net_userLogout(handle), 0);
}

namespace {
std::atomic<int> alarms{0};
CameraAlarmInfo lastAlarm{};
// The record and the caller's count are written before alarms goes up. The test reads them once it
// has seen alarms reach its value; raising alarms first could let it read a half-written record.
void OnAlarm(CameraAlarmInfo info, void* user) {
    lastAlarm = info;
    *static_cast<int*>(user) += 1;
    alarms++;
}
}  // namespace

TEST_F(CameraFixture, LengthsAtAndPastTheLimit) {
    Login();
    int calls = 0;
    // Declared after calls and therefore destroyed before it. The callback writes through a
    // pointer to calls, so the session has to end while that variable still exists.
    const auto sessionEnd = EndSessionBeforeLocals();
    ASSERT_EQ(kx_net_registerServerAlarmInfoCallback(handle, OnAlarm, &calls), 0);
    alarms = 0;
    // A whole 131072-byte alarm, a zero and a negative length, then a short one: all routed.
    std::vector<std::uint8_t> big(camproto::kMaxPayloadBytes, 0);
    big[0] = 1;
    big[4] = 2;
    camera.SendToLogins(
        Frame(camproto::CAM_CMD_ALARM_REPORT, 0, static_cast<std::int32_t>(big.size()), big));
    camera.SendToLogins(Frame(camproto::CAM_CMD_ALARM_REPORT, 0, 0, {}));
    // A negative length is taken as no payload. If bytes were consumed for it, the next header
    // would be read from the wrong place and the last alarm would not arrive intact.
    camera.SendToLogins(Frame(camproto::CAM_CMD_ALARM_REPORT, 0, -5, {}));
    std::vector<std::uint8_t> twenty(20, 0);
    twenty[0] = 3;
    twenty[8] = 1;
    // Bytes 12 to 19 cover two 32-bit fields, so year and month both become 0x41414141. The day
    // would start at byte 20, just past the payload, and must read as 0, not as a leftover of the
    // large alarm.
    for (int i = 19; i >= 12; --i) {
        twenty[static_cast<std::size_t>(i)] = 0x41;
    }
    camera.SendToLogins(Frame(camproto::CAM_CMD_ALARM_REPORT, 0, 20, twenty));
    ASSERT_TRUE(Eventually([] { return alarms.load() == 4; }));
    EXPECT_EQ(lastAlarm.kind, 3u);
    EXPECT_EQ(lastAlarm.state, 1u);
    EXPECT_EQ(lastAlarm.time.year, 0x41414141);
    EXPECT_EQ(lastAlarm.time.month, 0x41414141);
    EXPECT_EQ(lastAlarm.time.day, 0);
    EXPECT_EQ(lastAlarm.text[0], 0);

    // One byte more ends the receive side: later alarms are not heard.
    camera.SendToLogins(Frame(camproto::CAM_CMD_ALARM_REPORT, 0,
                              static_cast<std::int32_t>(camproto::kMaxPayloadBytes + 1), {}));
    // Requests stay unanswered once the receive side has ended, so a short wait keeps the polling
    // quick.
    halvo::GetSettings().requestWaitMs = 300;
    CameraTime time{};
    // Polled, because a request may still be answered before the oversized header has been read.
    EXPECT_TRUE(Eventually([&] { return kx_net_getSystemTime(handle, 0, &time) == -1; }));
    camera.SendToLogins(Frame(camproto::CAM_CMD_ALARM_REPORT, 0, 0, {}));
    EXPECT_EQ(kx_net_getSystemTime(handle, 0, &time), -1);
    EXPECT_EQ(alarms.load(), 4);
    EXPECT_EQ(calls, 4);
}

TEST_F(CameraFixture, LateAndDuplicateRepliesAreNeverALaterRequestsAnswer) {
    Login();
    // A reply that comes after its request gave up must not answer the next request.
    halvo::GetSettings().requestWaitMs = 200;
    // The request gives up after 200 ms and its reply leaves after 600 ms, so the reply is certain
    // to be late.
    camera.SetReplyDelayMs(600);
    camera.SetFault(CameraFault::LateReplies, true);
    CameraTime time{};
    EXPECT_EQ(kx_net_getSystemTime(handle, 0, &time), -1);
    camera.SetFault(CameraFault::LateReplies, false);
    halvo::GetSettings().requestWaitMs = 3000;
    // The camera's clock moves between the two reads; the stale reply carries the old one.
    ASSERT_TRUE(Eventually([&] { return camera.CountReceived(camproto::CAM_CMD_GET_TIME) == 1; }));
    // 700 ms is longer than the 600 ms delay, so the stale reply has arrived before the next
    // request is made. Without the pause the test could pass without meeting it.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_EQ(kx_net_setSystemTime(handle, 0, CameraTime{2030, 1, 2, 3, 4, 5}), 0);
    ASSERT_EQ(kx_net_getSystemTime(handle, 0, &time), 0);
    EXPECT_EQ(time.year, 2030);

    // Duplicates: the second copy of a reply is discarded by the next request.
    camera.SetFault(CameraFault::DuplicateReplies, true);
    ASSERT_EQ(kx_net_setSystemTime(handle, 0, CameraTime{2031, 1, 2, 3, 4, 5}), 0);
    ASSERT_EQ(kx_net_getSystemTime(handle, 0, &time), 0);
    EXPECT_EQ(time.year, 2031);
    // The second copy of the 2031 reply may still be queued here. If the next read took it, the
    // year would be 2031 and not 2032.
    ASSERT_EQ(kx_net_setSystemTime(handle, 0, CameraTime{2032, 1, 2, 3, 4, 5}), 0);
    ASSERT_EQ(kx_net_getSystemTime(handle, 0, &time), 0);
    EXPECT_EQ(time.year, 2032);
}

TEST_F(CameraFixture, TheNewestQueuedReplyWins) {
    // This session is driven directly, without a connection: Route plays the part of the receive
    // side.
    halvo::CameraSession session;
    session.Arm(14);
    // Three replies to the same command, told apart by their single payload byte. All are queued
    // before one is taken, and the last must win over the first.
    for (std::uint8_t year : {1, 2, 3}) {
        halvo::Message message;
        message.header.command = camproto::CAM_CMD_GET_TIME;
        message.payload = {year};
        session.Route(message);
    }
    halvo::Message got;
    ASSERT_EQ(session.PopLatestReply(14, 1000, &got), halvo::CameraSession::WaitResult::Got);
    EXPECT_EQ(got.payload[0], 3);
}

TEST_F(CameraFixture, LogoutDuringARequestWaitsForItAndItFails) {
    // The request could wait 30 seconds, so an end within the 20 seconds allowed below has to come
    // from the logout.
    halvo::GetSettings().requestWaitMs = 30000;
    Login();
    camera.SetFault(CameraFault::DropReplies, true);
    // Starts at 1, which is neither success nor failure, so the -1 checked later must come from
    // the call.
    std::atomic<int> result{1};
    std::thread request([&] {
        CameraVersionInfo info{};
        result = kx_net_getVersionInfo(handle, &info);
    });
    // The logout may start only once the camera has the request; otherwise it could run first and
    // no request would be pending.
    ASSERT_TRUE(
        Eventually([&] { return camera.CountReceived(camproto::CAM_CMD_GET_VERSION) == 1; }));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kx_net_userLogout(handle), 0);
    request.join();
    EXPECT_EQ(result.load(), -1);
    // The request ended with the session, not after its own wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20000));
    EXPECT_EQ(kx_net_getLoginStatus(handle), 0);
    // The camera is still told about the logout, although a request was open when it began.
    EXPECT_TRUE(Eventually([&] { return camera.CountReceived(camproto::CAM_CMD_LOGOUT) == 1; }));
}

TEST_F(CameraFixture, ATrickledMessageEndsTheReceiveSideByItsDeadline) {
    // Each byte comes well within the silence: only the message's own deadline can end it.
    halvo::GetSettings().silenceMs = 2000;
    halvo::GetSettings().messageWaitMs = 500;
    halvo::GetSettings().requestWaitMs = 300;
    Login();
    // The session is held directly, because the login status stays 1 after the receive side ends
    // and cannot show that it did.
    auto session = halvo::HandleTable::Instance().Find(handle)->Session();
    ASSERT_NE(session, nullptr);
    camera.SetTrickle(devsim::TrickleTarget::Control, 200);
    CameraVersionInfo info{};
    // This request gives up at 300 ms, before the message deadline of 500 ms, so its failure alone
    // does not prove that the receive side ended.
    EXPECT_EQ(kx_net_getVersionInfo(handle, &info), -1);
    // Kept in a variable and not asserted at once, so that a failing run can clean up first.
    const bool ended = Eventually([&] { return !session->Running(); }, 20000);
    if (!ended) {
        // Cutting the connection ends a read that is still going on, so the logout below is not
        // held up by it.
        camera.DropConnections();
    }
    EXPECT_TRUE(ended) << "the receive side still reads the trickled reply";
    EXPECT_EQ(kx_net_userLogout(handle), 0);
}
