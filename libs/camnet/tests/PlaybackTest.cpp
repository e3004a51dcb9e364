/*
 * Plays recordings from a devsim camera through the remote play calls and checks the frames
 * delivered and the controls the camera received. Starting a playback sends one continue, which
 * releases a batch of frames; further batches come only when the status callback returns 1. Played
 * gathers what the callbacks report, behind a mutex because they run while the test is looking.
 * AVI downloads use the same playback requests, so they are tested here too.
 */
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CameraFixture.h"
#include "avi/tests/AviProbe.h"

namespace {

using Controls = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The lock guards the frames and the end count. The status members are atomic because the test
// sets the answer and reads the call count while callbacks may be running.
struct Played {
    std::mutex lock;
    std::vector<std::vector<std::uint8_t>> frames;
    int ends = 0;  // size-0 calls
    std::atomic<int> statusCalls{0};
    std::atomic<int> statusResult{0};
    std::size_t Count() {
        std::lock_guard<std::mutex> hold(lock);
        return frames.size();
    }
    int Ends() {
        std::lock_guard<std::mutex> hold(lock);
        return ends;
    }
};

// A call of size 0 brings no frame and marks the end, so its data pointer is not used. The frame's
// bytes are copied into the list.
void OnFrame(const uint8_t* data, int32_t size, void* user) {
    auto* played = static_cast<Played*>(user);
    std::lock_guard<std::mutex> hold(played->lock);
    if (size == 0) {
        ++played->ends;
    } else {
        played->frames.emplace_back(data, data + size);
    }
}

// The test picks the answer through statusResult: 1 asks the camera for more frames, 2 does not.
int32_t OnStatus(void* user) {
    auto* played = static_cast<Played*>(user);
    ++played->statusCalls;
    return played->statusResult.load();
}

class Playback : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        Login();
        std::snprintf(reinterpret_cast<char*>(file.bytes), sizeof(file.bytes), "rec0001.h264");
        file.bytes[40] = 0x5A;  // past the name: not sent
    }
    // The checks are non-fatal because GoogleTest allows fatal ones only in functions that return
    // void.
    CameraPlayObject Start() {
        CameraPlayObject object = kx_net_startRemotePlay(handle, file, values);
        EXPECT_NE(object, -1);
        EXPECT_EQ(kx_net_registerServerPlayrecordDecodeCallback(object, OnFrame, &played), 0);
        return object;
    }
    CameraFileRecord file{};
    std::int32_t values[3] = {};
    Played played;
};

}  // namespace

TEST_F(Playback, StartSendsTheNameThenAContinue) {
    devsim::PlaybackOptions options;
    options.startValues[0] = 3;
    options.startValues[1] = 4;
    options.startValues[2] = 5;
    camera.SetPlaybackOptions(options);
    CameraPlayObject object = Start();
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(values[1], 4);
    EXPECT_EQ(values[2], 5);
    auto starts = camera.PlayStarts();
    ASSERT_EQ(starts.size(), 1u);
    // The name is 12 characters and the rest of the 48 bytes must be zero. The 0x5A that SetUp put
    // at byte 40 would break the match if the record were sent as it stands.
    std::vector<std::uint8_t> name(48, 0);
    std::memcpy(name.data(), "rec0001.h264", 12);
    EXPECT_EQ(starts[0], name);
    // Mode (object, 5, 3) is code 3 with value 5; both positions are code 1.
    ASSERT_TRUE(Eventually([&] { return !camera.PlayControls().empty(); }));
    // The continue from the start has arrived by now, so it is certain to come first in the list
    // compared below.
    EXPECT_EQ(kx_net_RemotePlayMode(object, 5, 3), 0);
    EXPECT_EQ(kx_net_RemotePlayPosition(object, 7), 0);
    EXPECT_EQ(kx_net_RemotePlayPositionByTime(object, 7), 0);
    ASSERT_TRUE(Eventually([&] { return camera.PlayControls().size() == 4; }));
    // Without a status callback nothing asks for more.
    EXPECT_EQ(camera.PlayControls(), (Controls{{0, 0}, {3, 5}, {1, 7}, {1, 7}}));
    EXPECT_EQ(kx_net_stopRemotePlay(object), 0);
    EXPECT_EQ(played.Ends(), 0);  // a stop is no error
    // The first stop ended the object, so later calls on it fail.
    EXPECT_EQ(kx_net_stopRemotePlay(object), -1);
    EXPECT_EQ(kx_net_RemotePlayMode(object, 5, 3), -1);
}

TEST_F(Playback, StatusOneAsksForMoreUntilTheRecordingEnds) {
    CameraPlayObject object = Start();
    // Set before the callback is registered, so that its first call already asks for more.
    played.statusResult = 1;
    ASSERT_EQ(kx_net_registerServerPlayrecordStatusCallback(object, OnStatus, &played), 0);
    // The camera closes after the last frame: one call without bytes.
    ASSERT_TRUE(Eventually([&] { return played.Ends() == 1; }));
    auto recording = camera.RecordingFrames();
    {
        std::lock_guard<std::mutex> hold(played.lock);
        ASSERT_EQ(played.frames.size(), recording.size());
        for (std::size_t i = 0; i < played.frames.size(); ++i) {
            ASSERT_EQ(played.frames[i], recording[i]) << i;
        }
    }
    auto controls = camera.PlayControls();
    // The continue from the start brings frames 1 to 10, and four more from the status callback
    // bring the count to 20, 30, 40 and 50.
    EXPECT_EQ(controls.size(), 5u);  // 50 frames, 10 a continue
    for (const auto& control : controls) {
        EXPECT_EQ(control, (std::pair<std::int32_t, std::int32_t>{0, 0}));
    }
    EXPECT_EQ(kx_net_stopRemotePlay(object), 0);
    // Stopping after the recording has ended adds no second end call.
    EXPECT_EQ(played.Ends(), 1);
}

// The camera sends as soon as the playback starts; frames completed before the caller has
// registered its callback wait for it instead of being lost.
TEST_F(Playback, FramesBeforeTheCallbackWaitForIt) {
    CameraPlayObject object = kx_net_startRemotePlay(handle, file, values);
    ASSERT_NE(object, -1);
    ASSERT_TRUE(Eventually([&] { return !camera.PlayControls().empty(); }));
    // Gives the first batch time to arrive while there is still no callback to take it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    played.statusResult = 1;
    ASSERT_EQ(kx_net_registerServerPlayrecordDecodeCallback(object, OnFrame, &played), 0);
    ASSERT_EQ(kx_net_registerServerPlayrecordStatusCallback(object, OnStatus, &played), 0);
    ASSERT_TRUE(Eventually([&] { return played.Ends() == 1; }));
    auto recording = camera.RecordingFrames();
    {
        // Equal counts and a matching first frame show that nothing was dropped from the front
        // while the callback was missing.
        std::lock_guard<std::mutex> hold(played.lock);
        ASSERT_EQ(played.frames.size(), recording.size());
        EXPECT_EQ(played.frames.front(), recording.front());
        EXPECT_EQ(played.frames.back(), recording.back());
    }
    EXPECT_EQ(kx_net_stopRemotePlay(object), 0);
}

TEST_F(Playback, StatusTwoAsksForNothing) {
    CameraPlayObject object = Start();
    played.statusResult = 2;
    ASSERT_EQ(kx_net_registerServerPlayrecordStatusCallback(object, OnStatus, &played), 0);
    ASSERT_TRUE(Eventually([&] { return played.statusCalls.load() >= 3; }));
    // This control serves as a marker. Had any of the three or more status calls asked for frames,
    // a further {0, 0} would stand before {9, 0} in the list.
    EXPECT_EQ(kx_net_RemotePlayMode(object, 0, 9), 0);
    ASSERT_TRUE(Eventually([&] { return camera.PlayControls().size() >= 2; }));
    EXPECT_EQ(camera.PlayControls(), (Controls{{0, 0}, {9, 0}}));
    // Without another continue, no more than the first batch of ten can arrive.
    EXPECT_LE(played.Count(), 10u);
    kx_net_stopRemotePlay(object);
}

TEST_F(Playback, RefusedStarts) {
    devsim::PlaybackOptions options;
    // The camera answers this start, but a first value of 0 counts as a refusal.
    options.startValues[0] = 0;
    camera.SetPlaybackOptions(options);
    EXPECT_EQ(kx_net_startRemotePlay(handle, file, values), -1);
    options.startValues[0] = 1;
    options.refuse = true;
    camera.SetPlaybackOptions(options);
    EXPECT_EQ(kx_net_startRemotePlayByTime(handle, CameraTimeSegment{}, values), -1);
    CameraFileRecord nameless;
    // The name fills the record without a terminator, so the start fails before anything is sent.
    std::memset(nameless.bytes, 'a', sizeof(nameless.bytes));
    EXPECT_EQ(kx_net_startRemotePlay(handle, nameless, values), -1);
    EXPECT_EQ(kx_net_startRemotePlay(handle, file, nullptr), -1);
    EXPECT_EQ(kx_net_startRemotePlay(0, file, values), -1);
    // The two are the start answered with 0 and the refused one.
    EXPECT_EQ(camera.PlayStarts().size(), 2u);  // the others never reached the camera
    EXPECT_EQ(kx_net_stopRemotePlay(0), -1);
    EXPECT_EQ(kx_net_registerServerPlayrecordDecodeCallback(0, OnFrame, nullptr), -1);
    EXPECT_EQ(kx_net_registerServerPlayrecordStatusCallback(-1, OnStatus, nullptr), -1);
}

TEST_F(Playback, ObjectsWithoutConnection) {
    // Opening makes an object without contacting the camera. Starting and stopping its stream
    // succeed, but a position has to be sent and fails for lack of a connection.
    CameraPlayObject object = kx_net_openRemotePlay(handle, file);
    ASSERT_NE(object, -1);
    EXPECT_EQ(kx_net_startPlayStream(object), 0);
    EXPECT_EQ(kx_net_stopPlayStream(object), 0);
    EXPECT_EQ(kx_net_RemotePlayPosition(object, 1), -1);  // nothing to send on
    EXPECT_EQ(kx_net_closeRemotePlay(object), 0);
    EXPECT_EQ(kx_net_startPlayStream(object), -1);
    EXPECT_EQ(kx_net_closeRemotePlay(0), -1);
    EXPECT_TRUE(camera.PlayStarts().empty());
}

TEST_F(Playback, AviDownloadHoldsEveryFrame) {
    auto path = std::filesystem::temp_directory_path() /
                ("camnet-avi-" + std::to_string(::getpid()) + ".avi");
    for (bool byTime : {false, true}) {
        SCOPED_TRACE(byTime);
        // By file with video only, by time with the recording's audio.
        devsim::CameraRecordingOptions recording;
        recording.audio = byTime;
        camera.SetRecordingOptions(recording);
        std::filesystem::remove(path);
        CameraDownloadStatus status{};
        int result = byTime ? kx_net_downloadFileByTime(handle, CameraTimeSegment{}, path.c_str(),
                                                        &status, 1)
                            : kx_net_downloadFile(handle, file, path.c_str(), &status, 1);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(status.received, status.total);
        ProbedAvi probed = ProbeAvi(path.string());
        EXPECT_TRUE(probed.ok) << probed.errors;
        EXPECT_EQ(probed.videoCodec, "h264");
        EXPECT_EQ(probed.width, 352);
        const auto frames = camera.RecordingFrames();
        // Audio and video frames share one list and are told apart by their type byte. The audio
        // count gives the audio track's length and the remainder the video track's.
        const auto audioFrames = std::count_if(frames.begin(), frames.end(), [](const auto& f) {
            return f[camproto::kFrameTypeOffset] == camproto::FRAME_TYPE_AUDIO;
        });
        EXPECT_EQ(audioFrames, byTime ? 50 : 0);
        EXPECT_EQ(probed.videoFrames, static_cast<int>(frames.size() - audioFrames));
        EXPECT_EQ(probed.audioFrames, static_cast<int>(audioFrames));
        EXPECT_EQ(probed.audioCodec, byTime ? "pcm_alaw" : "");
        EXPECT_EQ(probed.videoRate, "25/1");
    }
    // Both downloads reached the camera as playback starts, by file with 48 bytes and by time with
    // 116.
    auto starts = camera.PlayStarts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].size(), 48u);
    EXPECT_EQ(starts[1].size(), 116u);
    std::filesystem::remove(path);
}

TEST_F(Playback, StoppedAviDownloadEndsWithZero) {
    auto path = std::filesystem::temp_directory_path() /
                ("camnet-avi-stop-" + std::to_string(::getpid()) + ".avi");
    devsim::PlaybackOptions options;
    options.framesPerContinue = 0;  // the camera sends nothing
    camera.SetPlaybackOptions(options);
    // Ten minutes, so that the first download can end only through the stop.
    halvo::GetSettings().aviDownloadSilenceMs = 600000;
    CameraDownloadStatus status{};
    auto running = std::async(std::launch::async, [&] {
        return kx_net_downloadFile(handle, file, path.c_str(), &status, 1);
    });
    // Two controls show that the playback is under way and has asked for more since its first
    // continue, so the stop meets a running download.
    ASSERT_TRUE(Eventually([&] { return camera.PlayControls().size() >= 2; }));
    EXPECT_EQ(kx_net_stopDownloadFile(handle), 0);
    EXPECT_EQ(running.get(), 0);
    EXPECT_EQ(status.received, 0);
    // Silence past the limit ends it too (into a new file: a download never replaces one).
    std::filesystem::remove(path);
    // The camera still sends nothing, so this download ends after 300 ms. It returns 0, while a
    // raw download that falls silent returns -1.
    halvo::GetSettings().aviDownloadSilenceMs = 300;
    EXPECT_EQ(kx_net_downloadFile(handle, file, path.c_str(), &status, 1), 0);
    std::filesystem::remove(path);
}
