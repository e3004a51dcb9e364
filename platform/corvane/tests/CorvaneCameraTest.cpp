// IP cameras through the SDK stand-in: logins through the camera library, whose login id
// the program passes straight to kx_net_* calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "camnet/Halvo.h"
#include "camproto/CameraProtocol.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneSettings.h"
#include "corvane/RecorderProtocol.h"
#include "devsim/CameraServer.h"

using namespace CORVANE;

namespace {

bool Eventually(const std::function<bool()>& done, int ms = 20000) {
    return test_wait::Eventually(done, ms, 10);
}

// Gives each test a running simulated camera and a device handle, but no login, since several
// tests check how the login itself behaves or change settings before it.
class CameraLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CORVANE_Init(), 1);
        // The camera has to be listening before a test logs in, because Login asks it for its
        // port. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(camera.Start());
        device = CORVANE_CreateDeviceHandle(CORVANE_DEVICE_IPCAMERA);
        ASSERT_GE(device, 1);
    }
    void TearDown() override {
        // The SDK goes first, so that none of its threads is still working with, or reconnecting
        // to, a camera that has been stopped.
        CORVANE_Cleanup();
        camera.Stop();
    }
    // Returns the login id, or 0 on failure, and lets the SDK fill the fixture's info.
    int Login(const char* user = "admin", const char* password = "admin") {
        return CORVANE_Login(device, "127.0.0.1", camera.Port(), user, password, &info);
    }

    devsim::CameraServer camera;
    int device = 0;
    _corvane_deviceinfo info{};
};

}  // namespace

TEST_F(CameraLoginTest, LoginIdIsTheCameraLibrarysHandle) {
    EXPECT_EQ(Login("admin", "wrong"), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_BAD_LOGIN);
    // A name of 24 bytes is refused as a bad parameter, unlike the wrong password above, which is
    // a failed login. Neither attempt raises the camera's login count.
    EXPECT_EQ(Login("a-user-name-of-24-bytes!", "admin"), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_PARAMETER);
    EXPECT_EQ(camera.LoginCount(), 0);

    int login = Login();
    ASSERT_NE(login, 0);
    EXPECT_EQ(info.channelCount, 1);
    EXPECT_EQ(CORVANE_Get_Device_Type(device, login), CORVANE_DEVICE_IPCAMERA);
    EXPECT_EQ(CORVANE_GetDeviceStatus(device, login), 1);
    _corvane_deviceinfo fetched{};
    EXPECT_EQ(CORVANE_GetDeviceInfo(device, login, &fetched), 1);
    EXPECT_EQ(fetched.channelCount, 1);

    CameraVersionInfo version{};
    // The SDK's login id goes to the camera library unchanged. Mind the return values: the library
    // answers 0 for success and -1 for failure, the SDK's configuration calls 1 and 0.
    ASSERT_EQ(kx_net_getVersionInfo(login, &version), 0);
    EXPECT_STREQ(version.version, "V1.2.3 devsim");

    // IPC_PARAM_* blocks pass through the configuration calls bare.
    std::uint8_t model[76] = {};
    unsigned int returned = 0;
    ASSERT_EQ(CORVANE_GetDVRConfig(device, login, camproto::IPC_PARAM_DEVICE_MODEL, -1, model,
                                   sizeof(model), &returned, 0),
              1);
    EXPECT_EQ(returned, sizeof(model));
    EXPECT_EQ(model[camproto::kModelCodeOffset], 0x01);
    EXPECT_EQ(model[camproto::kModelCodeOffset + 1], 0x0A);
    // Three different leading bytes, so finding 3 at index 2 on the camera shows that the block
    // arrived unshifted, with no header put before it.
    std::uint8_t audio[12] = {1, 2, 3};
    ASSERT_EQ(
        CORVANE_SetDVRConfig(device, login, camproto::IPC_PARAM_AUDIO, -1, audio, sizeof(audio)),
        1);
    EXPECT_EQ(camera.Parameter(camproto::IPC_PARAM_AUDIO)[2], 3);
    EXPECT_EQ(CORVANE_GetDVRConfig(device, login, 0xB00F, -1, model, sizeof(model), &returned, 0),
              0);

    EXPECT_EQ(CORVANE_Logout(device, login), 1);
    // The logout ends the id in the camera library as well, not just in the SDK, so direct library
    // calls with it fail from now on.
    EXPECT_EQ(kx_net_getVersionInfo(login, &version), -1);
    EXPECT_EQ(kx_net_getLoginStatus(login), -1);
    EXPECT_EQ(CORVANE_GetDeviceStatus(device, login), 0);
}

TEST_F(CameraLoginTest, ADroppedCameraIsLoggedInAgainUnderTheSameId) {
    // Short intervals keep the loss and the new login within the wait. These settings are not tied
    // to a device handle, so the test resets them at the end.
    corvane::SetHeartbeatIntervalMs(100);
    CORVANE_SetReconnect(100, 1);
    int login = Login();
    ASSERT_NE(login, 0);
    // A heartbeat seen by the camera proves the session is up before the connections are cut.
    ASSERT_TRUE(Eventually([&] { return camera.CountReceived(camproto::CAM_CMD_HEARTBEAT) > 0; }));
    camera.DropConnections();
    // The first login counts as one, so a total of 2 means the SDK logged in again by itself.
    ASSERT_TRUE(Eventually([&] { return camera.LoginCount() == 2; }));
    ASSERT_TRUE(Eventually([&] { return CORVANE_GetDeviceStatus(device, login) == 1; }));
    CameraTime time{};
    // Uses the id from before the drop: the library has to have moved it to the new connection.
    // The call is retried, as it may fail until that is done.
    ASSERT_TRUE(Eventually([&] { return kx_net_getSystemTime(login, 0, &time) == 0; }));
    EXPECT_EQ(time.year, 2024);
    EXPECT_EQ(CORVANE_Logout(device, login), 1);
    corvane::ResetSettings();
}

namespace {
// The -1 values tell "no message yet" from a message of length 0, which the test expects once the
// alarm is off.
struct AlarmSeen {
    std::atomic<int> calls{0};
    std::atomic<int> loginId{0};
    std::atomic<int> lastLength{-1};
    std::atomic<int> lastCode{-1};
    std::atomic<int> lastChannel{-1};
};
// Records command 0 only, but answers 1 to every command. An empty message updates the length and
// leaves the code and channel of the previous one in place.
int OnMessage(int command, int loginId, char* buffer, unsigned int length, void* user) {
    auto* seen = static_cast<AlarmSeen*>(user);
    if (command == 0) {
        seen->loginId = loginId;
        seen->lastLength = static_cast<int>(length);
        if (length >= 16) {
            // Cast to unsigned char first, since a plain char may be signed and would turn values
            // from 128 up negative.
            seen->lastCode = static_cast<unsigned char>(buffer[0]);
            seen->lastChannel = static_cast<unsigned char>(buffer[8]);
        }
        // Raised last, because the test waits for this count and then reads the other fields;
        // raising it earlier could let the test see old values.
        seen->calls++;
    }
    return 1;
}
}  // namespace

TEST_F(CameraLoginTest, CameraAlarmsReachTheMessageCallback) {
    AlarmSeen seen;
    const test_wait::AtScopeEnd sdkEnd([] { CORVANE_Cleanup(); });  // its callback writes `seen`
    ASSERT_EQ(CORVANE_SetDVRMessageCallBack(device, OnMessage, &seen), 1);
    int login = Login();
    ASSERT_NE(login, 0);
    std::vector<std::uint8_t> alarm(camproto::kAlarmInfoBytes, 0);
    alarm[0] = 2;  // I/O input
    alarm[8] = 1;  // on
    camera.PushMessage(camproto::CAM_CMD_ALARM_REPORT, 0, alarm);
    ASSERT_TRUE(Eventually([&] { return seen.calls.load() == 1; }));
    EXPECT_EQ(seen.loginId.load(), login);
    // One 16-byte entry describes the alarm. The SDK translates the type on the way: the camera's
    // 2 arrives as code 1.
    EXPECT_EQ(seen.lastLength.load(), 16);
    EXPECT_EQ(seen.lastCode.load(), 1);  // sensor
    alarm[8] = 0;                        // off: no alarm left
    camera.PushMessage(camproto::CAM_CMD_ALARM_REPORT, 0, alarm);
    ASSERT_TRUE(Eventually([&] { return seen.calls.load() == 2; }));
    // Switching the input off still produces a message, but an empty one, as no alarm remains to
    // be listed.
    EXPECT_EQ(seen.lastLength.load(), 0);
}

namespace {
// What a camera play handed to the program, in order.
struct LiveSeen {
    // Guards both vectors, which grow together, so that infos[i] and data[i] describe the same
    // packet.
    std::mutex lock;
    std::vector<_corvane_frame_info> infos;
    std::vector<std::vector<std::uint8_t>> data;
    std::size_t Count() {
        std::lock_guard<std::mutex> hold(lock);
        return infos.size();
    }
    // Each opening of the stream begins with a format packet, so a second one shows that the
    // stream was opened again.
    std::size_t Formats() {
        std::lock_guard<std::mutex> hold(lock);
        std::size_t count = 0;
        for (const auto& info : infos) {
            count += info.frameType == corvane::REC_FRAME_VIDEO_FORMAT ? 1 : 0;
        }
        return count;
    }
};
void OnLive(int playHandle, _corvane_frame_info info, const char* data, void* user) {
    (void)playHandle;
    auto* seen = static_cast<LiveSeen*>(user);
    std::lock_guard<std::mutex> hold(seen->lock);
    seen->infos.push_back(info);
    seen->data.emplace_back(data, data + info.dataLength);
}
}  // namespace

TEST_F(CameraLoginTest, CameraLiveComesThroughTheCameraLibrary) {
    camera.SetLiveOptions({.frameIntervalMs = 10});
    int login = Login();
    ASSERT_NE(login, 0);
    LiveSeen seen;
    EXPECT_EQ(CORVANE_LivePlay(device, login, {89, 0, 0}, OnLive, &seen), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_PARAMETER);
    // The 1 in the second field asks for the sub stream, which the stream flag of each frame
    // confirms below.
    int play = CORVANE_LivePlay(device, login, {0, 1, 0}, OnLive, &seen);
    ASSERT_GT(play, 0);
    // The library serves one stream a channel.
    EXPECT_EQ(CORVANE_LivePlay(device, login, {0, 0, 0}, OnLive, &seen), -2);
    // A refused second play leaves the first one running.
    ASSERT_TRUE(Eventually([&] { return seen.Count() >= 20; }));
    ASSERT_EQ(CORVANE_StopLivePlay(device, play), 0);
    EXPECT_EQ(CORVANE_StopLivePlay(device, play), -1);
    // Taken once the stop has returned. The count has to be unchanged after the camera has seen
    // its stream close, so no callback runs after the stop.
    const std::size_t after = seen.Count();
    EXPECT_TRUE(Eventually([&] { return camera.RunningStreams() == 0; }));
    EXPECT_EQ(seen.Count(), after);

    std::map<std::uint32_t, std::vector<std::uint8_t>> sent;
    for (const auto& frame : camera.SentFrames()) {
        sent[frame.sequence] = frame.bytes;
    }
    std::lock_guard<std::mutex> hold(seen.lock);
    ASSERT_EQ(seen.infos[0].frameType, corvane::REC_FRAME_VIDEO_FORMAT);
    EXPECT_EQ(seen.infos[0].width, 176u);
    EXPECT_EQ(seen.infos[0].height, 144u);
    ASSERT_EQ(seen.infos[1].frameType, corvane::REC_FRAME_VIDEO);
    EXPECT_EQ(seen.infos[1].keyFrame, 1u);
    std::uint64_t previous = 0;
    // Starts at 1 because entry 0 is the format packet; everything after it has to be video in an
    // unbroken stream.
    for (std::size_t i = 1; i < seen.infos.size(); ++i) {
        const auto& info = seen.infos[i];
        ASSERT_EQ(info.frameType, corvane::REC_FRAME_VIDEO);
        EXPECT_EQ(info.streamFlags, corvane::kRecStreamFlagSub);
        std::uint64_t stamp = (std::uint64_t{info.timestampHigh} << 32) | info.timestampLow;
        // Equal timestamps are allowed, going backwards is not.
        EXPECT_GE(stamp, previous);
        previous = stamp;
        // The H.264 of a frame devsim sent, without the camera's frame header.
        bool found = false;
        for (const auto& [sequence, bytes] : sent) {
            // The size is compared first: it makes the range exact and keeps std::equal, which
            // takes no end for its second range, inside the sent bytes.
            if (bytes.size() == seen.data[i].size() + camproto::kFrameHeaderBytes &&
                std::equal(seen.data[i].begin(), seen.data[i].end(),
                           bytes.begin() + camproto::kFrameHeaderBytes)) {
                found = true;
                EXPECT_EQ(info.keyFrame,
                          bytes[camproto::kFrameTypeOffset] == camproto::FRAME_TYPE_KEY ? 1u : 0u);
                break;
            }
        }
        // Fails for a frame whose payload equals none of those sent, for example one that was cut
        // short or still carries the camera's header.
        EXPECT_TRUE(found) << "frame " << i;
    }
}

TEST_F(CameraLoginTest, CameraLiveIsOpenedAgainAfterTheCameraDropped) {
    camera.SetLiveOptions({.frameIntervalMs = 10});
    corvane::SetHeartbeatIntervalMs(100);
    CORVANE_SetReconnect(100, 1);
    int login = Login();
    ASSERT_NE(login, 0);
    LiveSeen seen;
    int play = CORVANE_LivePlay(device, login, {0, 0, 0}, OnLive, &seen);
    ASSERT_GT(play, 0);
    ASSERT_TRUE(Eventually([&] { return seen.Count() >= 5; }));
    camera.DropConnections();
    // A new format packet, then frames again.
    ASSERT_TRUE(Eventually([&] { return seen.Formats() >= 2; }));
    // Counted after the second format packet, so the further frames come from the reopened stream
    // and not from the one that was cut.
    const std::size_t count = seen.Count();
    EXPECT_TRUE(Eventually([&] { return seen.Count() > count + 3; }));
    // The handle from before the drop still stops the play, so the program need not notice the
    // reconnect.
    EXPECT_EQ(CORVANE_StopLivePlay(device, play), 0);
    corvane::ResetSettings();
}
