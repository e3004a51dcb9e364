// IP-camera playback and talk through the SDK stand-in, over the camera network library.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "camproto/CameraProtocol.h"
#include "corvane/Corvane.h"
#include "corvane/QvTime.h"
#include "corvane/RecorderProtocol.h"
#include "devsim/CameraServer.h"

using namespace CORVANE;

namespace {

bool Eventually(const std::function<bool()>& done, int ms = 20000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct Frames {
    std::mutex lock;
    std::vector<_corvane_frame_info> infos;
    std::size_t Count() {
        std::lock_guard<std::mutex> hold(lock);
        return infos.size();
    }
};

void OnPlayFrame(int, _corvane_frame_info info, const char*, void* user) {
    auto* frames = static_cast<Frames*>(user);
    std::lock_guard<std::mutex> hold(frames->lock);
    frames->infos.push_back(info);
}

class CameraMediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CORVANE_Init(), 1);
        ASSERT_TRUE(camera.Start());
        device = CORVANE_CreateDeviceHandle(CORVANE_DEVICE_IPCAMERA);
        ASSERT_GE(device, 1);
        login = CORVANE_Login(device, "127.0.0.1", camera.Port(), "admin", "admin", &info);
        ASSERT_NE(login, 0);
    }
    void TearDown() override {
        CORVANE_Cleanup();
        camera.Stop();
    }
    devsim::CameraServer camera;
    int device = 0;
    int login = 0;
    _corvane_deviceinfo info{};
};

}  // namespace

TEST_F(CameraMediaTest, PlaybackByTimeFollowsTheCamerasRecording) {
    const std::uint32_t start = 1717236000;  // 2024-06-01 10:00:00
    _qv_time_ from = corvane::QvTimeFromSeconds(start);
    int channel = 0;
    int play = CORVANE_PlayBackByTime(device, login, &channel, 1, &from, nullptr, nullptr);
    ASSERT_GT(play, 0);
    auto starts = camera.PlayStarts();
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(starts[0].size(), camproto::kTimeSegmentBytes);
    camproto::TimeSegmentSpan span = camproto::DecodeTimeSegment(starts[0].data());
    EXPECT_EQ(span.channel, 0u);
    EXPECT_EQ(span.start, start);
    EXPECT_EQ(span.end, start + 86400);

    _qv_time_ osd{};
    EXPECT_EQ(CORVANE_GetPlayBackOsdTime(device, play, &osd), 0);  // nothing delivered yet
    Frames frames;
    ASSERT_EQ(CORVANE_SetPlayDataCallBack(device, play, OnPlayFrame, &frames), 1);
    // The whole recording plays on (asked for while a callback is set), then it ends.
    const std::size_t recorded = camera.RecordingFrames().size();
    ASSERT_TRUE(Eventually([&] { return frames.Count() == recorded + 1; }));
    {
        std::lock_guard<std::mutex> hold(frames.lock);
        EXPECT_EQ(frames.infos[0].frameType, corvane::REC_FRAME_VIDEO_FORMAT);
        EXPECT_EQ(frames.infos[1].frameType, corvane::REC_FRAME_VIDEO);
        EXPECT_EQ(frames.infos[1].keyFrame, 1u);
        EXPECT_EQ(std::uint64_t{frames.infos[1].timestampHigh} << 32 | frames.infos[1].timestampLow,
                  std::uint64_t{start} * 1000000);
    }
    ASSERT_EQ(CORVANE_GetPlayBackOsdTime(device, play, &osd), 1);
    std::uint32_t seconds = 0;
    ASSERT_TRUE(corvane::QvTimeToSeconds(osd, &seconds));
    EXPECT_EQ(seconds, start + 1);  // 50 frames at 25 a second: the last in the second second

    EXPECT_EQ(CORVANE_StopPlayBack(device, play), 1);
    EXPECT_EQ(CORVANE_StopPlayBack(device, play), 0);
}

TEST_F(CameraMediaTest, PlaybackControlBecomesModeAndPosition) {
    const std::uint32_t start = 1717236000;
    _qv_time_ from = corvane::QvTimeFromSeconds(start);
    int channel = 0;
    int play = CORVANE_PlayBackByTime(device, login, &channel, 1, &from, nullptr, nullptr);
    ASSERT_GT(play, 0);
    ASSERT_TRUE(Eventually([&] { return !camera.PlayControls().empty(); }));
    EXPECT_EQ(CORVANE_PlayBackControl(device, play, CORVANE_PLAY_PAUSE, 0, nullptr), 1);
    EXPECT_EQ(CORVANE_PlayBackControl(device, play, CORVANE_PLAY_FORWARD, 6, nullptr), 1);
    EXPECT_EQ(CORVANE_PlayBackControl(device, play, CORVANE_PLAY_SEEK, start + 1, nullptr), 1);
    EXPECT_EQ(CORVANE_PlayBackControl(device, play, 77, 0, nullptr), 0);
    using Control = std::pair<std::int32_t, std::int32_t>;
    ASSERT_TRUE(Eventually([&] { return camera.PlayControls().size() >= 4; }));
    auto controls = camera.PlayControls();
    EXPECT_EQ(controls[0], (Control{camproto::PLAY_CODE_CONTINUE, 0}));
    EXPECT_EQ(controls[1], (Control{camproto::PLAY_CODE_PAUSE, 0}));
    EXPECT_EQ(controls[2], (Control{camproto::PLAY_CODE_FORWARD, 6}));
    EXPECT_EQ(controls[3], (Control{camproto::PLAY_CODE_POSITION, static_cast<int>(start + 1)}));
    EXPECT_EQ(CORVANE_StopPlayBack(device, play), 1);
}

TEST_F(CameraMediaTest, PlaybackArguments) {
    _qv_time_ from = corvane::QvTimeFromSeconds(1717236000);
    int two[2] = {0, 1};
    EXPECT_EQ(CORVANE_PlayBackByTime(device, login, two, 2, &from, nullptr, nullptr), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_PARAMETER);
    int channel = 89;
    EXPECT_EQ(CORVANE_PlayBackByTime(device, login, &channel, 1, &from, nullptr, nullptr), -1);
    channel = 0;
    EXPECT_EQ(CORVANE_PlayBackByTime(device, login, &channel, 1, nullptr, nullptr, nullptr), -1);
    devsim::PlaybackOptions refused;
    refused.refuse = true;
    camera.SetPlaybackOptions(refused);
    EXPECT_EQ(CORVANE_PlayBackByTime(device, login, &channel, 1, &from, nullptr, nullptr), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_NOT_FOUND);
}
