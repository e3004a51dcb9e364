// Remote playback end to end: simulated recorders with recordings, the recorder SDK, the
// playback worker on a bus of the test's own, the decode library, the layout library and
// the display library drawing into a DirectDraw window whose frame buffer the test reads.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FakeAudioBackend.h"
#include "WorkerFixture.h"
#include "core/BusTypes.h"
#include "core/PlaybackWorker.h"
#include "corvane/RecorderProtocol.h"
#include "ddraw/DirectDraw.h"
#include "ddraw/Window.h"
#include "decode/Decode.h"
#include "devsim/VideoClip.h"
#include "display/Display.h"
#include "tessel/Layout.h"

namespace {

// Fonts of the display library need a GUI application.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QGuiApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[24] = "core_playback_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};
[[maybe_unused]] auto* const gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

using Clock = std::chrono::steady_clock;

// 2013-01-05 08:00:00 on the recorders' clock.
constexpr std::uint32_t kT0 = 1357372800;
constexpr int kRecordWidth = 352;
constexpr int kRecordHeight = 288;

constexpr int kAreaLeft = 100;
constexpr int kAreaTop = 50;
constexpr int kAreaWidth = 1024;
constexpr int kAreaHeight = 768;
constexpr int kPortTitleHeight = 16;  // the display library's title strip above the picture

// The chroma the simulator paints channel `channel` (0-based) with: its signature.
struct Tint {
    int u = 0;
    int v = 0;
};
Tint ChannelTint(int channel) {
    return Tint{128 + (channel * 37) % 64 - 32, 128 - (channel * 23) % 64 + 32};
}

// What a port's picture area shows: the median chroma (BT.601 studio range), and the share
// of the video area's background colour.
struct PortView {
    int u = 0;
    int v = 0;
    double backgroundShare = 1;
    bool Shows(const Tint& tint) const {
        return std::abs(u - tint.u) <= 8 && std::abs(v - tint.v) <= 8 && backgroundShare < 0.05;
    }
    bool Empty() const { return backgroundShare > 0.99; }
    std::string Describe() const {
        return "u " + std::to_string(u) + " v " + std::to_string(v) + " background " +
               std::to_string(backgroundShare);
    }
};

// A decoded-picture callback standing in for the main window's: it hands every picture to
// the display library and, while told to hold, keeps its decoding thread, so that the
// source's frame slots fill up.
class PictureSink {
public:
    static void OnPicture(long deviceId, unsigned short channel, long stream,
                          decode_frameInfo frame, void* user) {
        auto* self = static_cast<PictureSink*>(user);
        {
            std::unique_lock lock(self->lock_);
            ++self->pictures_;
            self->changed_.notify_all();
            self->changed_.wait(lock, [&] { return !self->holding_; });
        }
        DISPLAY_VideoOut(static_cast<unsigned long>(deviceId), channel,
                         static_cast<unsigned short>(stream), frame.data, frame.dataLength);
    }
    void Hold() {
        std::lock_guard guard(lock_);
        holding_ = true;
    }
    void Let() {
        {
            std::lock_guard guard(lock_);
            holding_ = false;
        }
        changed_.notify_all();
    }
    bool WaitForPictures(int count) {
        std::unique_lock lock(lock_);
        return changed_.wait_for(lock, test_wait::Guard(20000), [&] { return pictures_ >= count; });
    }
    int Pictures() {
        std::lock_guard guard(lock_);
        return pictures_;
    }

private:
    std::mutex lock_;  // guards everything below
    std::condition_variable changed_;
    bool holding_ = false;
    int pictures_ = 0;
};

class PlaybackPath : public WorkerFixture {
protected:
    void SetUp() override {
        WorkerFixture::SetUp();
        ddraw::SetDisplayMode(1920, 1080);
        ddraw::SetWindowGeometry(window_, kAreaLeft, kAreaTop, kAreaWidth, kAreaHeight);
        ASSERT_EQ(DECODE_Initial(), 1);
        ASSERT_EQ(DECODE_Start(), 1);
        ASSERT_EQ(DECODE_SetDecDataCallback(&PictureSink::OnPicture, &sink_), 1);
        ASSERT_TRUE(LAYOUT_Init(128));
        ASSERT_EQ(DISPLAY_Init(window_, 132), 1);
        LAYOUT_SetDisplayArea(kAreaLeft, kAreaTop, kAreaWidth, kAreaHeight);
        Split(kSplit9);
        ASSERT_TRUE(worker_.Init(&bus_, manager_.get()));
        ASSERT_TRUE(worker_.Start());
    }

    void TearDown() override {
        sink_.Let();
        for (const PlaybackSession& session : worker_.GetSessions()) {
            Stop(session.deviceId);
        }
        worker_.Stop();
        worker_.Release();
        DECODE_Stop();
        DECODE_Quit();
        DISPLAY_Quit();
        LAYOUT_Cleanup();
        ddraw::ForgetWindow(window_);
        SetPlaybackDecodeRetry(500, 5);
        WorkerFixture::TearDown();
    }

    // A logged-in recorder whose channels 0-3 recorded 08:00-09:00; channel 0 with audio.
    std::int32_t AddRecorderWithRecordings(const char* name, devsim::RecorderOptions options = {}) {
        options.audioChannels = 1;
        options.recordings.now = kT0 + 86400;
        options.recordings.days = 0;
        options.recordWidth = kRecordWidth;
        options.recordHeight = kRecordHeight;
        const std::int32_t id = AddLoggedInRecorder(name, std::move(options));
        for (int channel = 0; channel < 4; ++channel) {
            EXPECT_TRUE(recorders_.back()->Model().Recordings().AddRecording(
                channel, kT0, kT0 + 3600, CORVANE::CORVANE_RECORD_SCHEDULE));
        }
        return id;
    }

    std::int32_t Start(std::int32_t deviceId, const std::vector<std::int32_t>& channels,
                       std::int32_t firstWindow, std::uint32_t start,
                       std::uint32_t end = kT0 + 3600) {
        std::vector<std::uint8_t> request(sizeof(PlaybackStartRequest) +
                                          channels.size() * sizeof(ChannelRef));
        const PlaybackStartRequest header{firstWindow, start, end, 0,
                                          static_cast<std::int32_t>(channels.size())};
        std::memcpy(request.data(), &header, sizeof(header));
        for (std::size_t i = 0; i < channels.size(); ++i) {
            const ChannelRef entry{deviceId, channels[i]};
            std::memcpy(request.data() + sizeof(header) + i * sizeof(entry), &entry, sizeof(entry));
        }
        return SendForResult(MAILBOX_PLAYBACK, BUS_PLAYBACK_START, request.data(), request.size());
    }
    // As the playback bar sends it: the window at byte 0, the device at byte 20.
    void Stop(std::int32_t deviceId, std::int32_t window = 0) {
        std::uint8_t request[28] = {};
        std::memcpy(request, &window, sizeof(window));
        std::memcpy(request + 20, &deviceId, sizeof(deviceId));
        EXPECT_TRUE(Send(MAILBOX_PLAYBACK, BUS_PLAYBACK_STOP, request, sizeof(request)).empty());
    }
    std::int32_t Control(std::int32_t deviceId, std::uint32_t command, std::uint32_t value = 0) {
        const PlaybackControlRequest request{deviceId, command, value};
        return SendForResult(MAILBOX_PLAYBACK, BUS_PLAYBACK_CONTROL, &request, sizeof(request));
    }
    std::uint32_t OsdTime(std::int32_t deviceId) {
        return static_cast<std::uint32_t>(
            SendForResult(MAILBOX_PLAYBACK, BUS_PLAYBACK_OSD_TIME, &deviceId, sizeof(deviceId)));
    }
    std::uint32_t AudioChannels() {
        return static_cast<std::uint32_t>(
            SendForResult(MAILBOX_PLAYBACK, BUS_AUDIO_CHANNELS, nullptr, 0));
    }
    // Posted, as the volume popup sends it; a waited request behind it shows it was served.
    void Audio(std::uint32_t flags, std::int32_t deviceId, std::int32_t channel,
               std::int32_t volume = 100, std::int32_t mute = 0) {
        const AudioControl control{flags, deviceId, channel, volume, mute};
        bus_.PostMessageRecord(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_AUDIO, &control,
                               sizeof(control));
        AudioChannels();
    }

    // The split mode and the repaint the main window makes after a playback start.
    void Split(std::uint32_t code) {
        LAYOUT_SetSplitMode(code, true, 0);
        std::vector<_display_port> ports(132);
        const int count = LAYOUT_GetLayoutInfo(ports.data(), 132);
        DISPLAY_SetDisplayPort(ports.data(), count);
        DISPLAY_Refresh();
    }
    _display_port PortRecord(int port) {
        std::vector<_display_port> ports(132);
        const int count = LAYOUT_GetLayoutInfo(ports.data(), 132);
        EXPECT_LT(port, count);
        return ports[static_cast<std::size_t>(port)];
    }
    PortView View(int port) {
        const _display_port record = PortRecord(port);
        const QImage frame = ddraw::GrabFrameBuffer(window_);
        const int left = record.left - kAreaLeft + 4;
        const int right = record.left - kAreaLeft + record.width - 4;
        const int top = record.top - kAreaTop + kPortTitleHeight + 4;
        const int bottom = record.top - kAreaTop + record.height - 4;
        std::vector<int> us;
        std::vector<int> vs;
        int background = 0;
        for (int y = top; y < bottom; y += 3) {
            for (int x = left; x < right; x += 3) {
                const QRgb pixel = frame.pixel(x, y);
                const double r = qRed(pixel);
                const double g = qGreen(pixel);
                const double b = qBlue(pixel);
                us.push_back(
                    static_cast<int>(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256));
                vs.push_back(static_cast<int>(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256));
                if (qRed(pixel) == 34 && qGreen(pixel) == 39 && qBlue(pixel) == 59) {
                    ++background;
                }
            }
        }
        PortView view;
        if (us.empty()) {
            return view;
        }
        const std::size_t middle = us.size() / 2;
        std::nth_element(us.begin(), us.begin() + static_cast<long>(middle), us.end());
        std::nth_element(vs.begin(), vs.begin() + static_cast<long>(middle), vs.end());
        view.u = us[middle];
        view.v = vs[middle];
        view.backgroundShare = static_cast<double>(background) / static_cast<double>(us.size());
        return view;
    }
    bool WaitForChannelInPort(int port, int channel) {
        return WaitFor([&] { return View(port).Shows(ChannelTint(channel)); });
    }
    // Waits until the OSD time passes `seconds`; the last time seen.
    std::uint32_t WaitForOsdPast(std::int32_t deviceId, std::uint32_t seconds) {
        std::uint32_t time = 0;
        WaitFor([&] {
            time = OsdTime(deviceId);
            return time > seconds;
        });
        return time;
    }
    // The OSD time advance and the video frames that came while the recorder's playback sat
    // idle for `rounds` of its 50 ms slices (30: one and a half seconds, in which a playing
    // recorder sends a second and more; one with frames to send has no idle round at all). A
    // pause request closes the span: its answer comes behind every frame sent before it.
    struct Advance {
        std::int64_t seconds = 0;
        std::uint64_t frames = 0;
    };
    Advance AdvanceWhileIdle(std::int32_t deviceId, devsim::RecorderServer& recorder,
                             int rounds = 30) {
        const std::uint32_t before = OsdTime(deviceId);
        const std::uint64_t frames = worker_.GetFrameCounters().videoFrames;
        const std::uint64_t idle = recorder.PlaybackIdleRounds();
        EXPECT_TRUE(WaitFor([&] { return recorder.PlaybackIdleRounds() >= idle + rounds; }))
            << "the recorder kept sending";
        EXPECT_EQ(Control(deviceId, CORVANE::CORVANE_PLAY_PAUSE), PLAYBACK_CONTROL_ACCEPTED);
        return Advance{static_cast<std::int64_t>(OsdTime(deviceId)) - before,
                       worker_.GetFrameCounters().videoFrames - frames};
    }
    // The wall time the OSD time takes to advance by `seconds` (the hang guard if it does not).
    std::chrono::milliseconds WallTimeOfOsdAdvance(std::int32_t deviceId, std::uint32_t seconds) {
        const std::uint32_t from = OsdTime(deviceId);
        const auto start = std::chrono::steady_clock::now();
        WaitFor([&] { return OsdTime(deviceId) >= from + seconds; });
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    }
    // Waits until no video frame has arrived for 200 ms.
    bool WaitForQuiet() {
        std::uint64_t seen = worker_.GetFrameCounters().videoFrames;
        return WaitFor([&] {
            std::this_thread::sleep_for(test_wait::Guard(200));
            const std::uint64_t now = worker_.GetFrameCounters().videoFrames;
            const bool quiet = now == seen;
            seen = now;
            return quiet;
        });
    }

    static constexpr std::uint32_t kSplit9 = 0x80001;

    audio::FakeAudioBackend audio_;
    PictureSink sink_;
    int windowObject_ = 0;
    void* const window_ = &windowObject_;
    CPlaybackWorker worker_;
};

// ---- starting and stopping -----------------------------------------------------------------

TEST_F(PlaybackPath, OneChannelPlaysFromTheRequestedTimeInItsWindow) {
    const std::int32_t device = AddRecorderWithRecordings("hall");
    ASSERT_EQ(Start(device, {1}, 2, kT0 + 600), PLAYBACK_START_OK);

    ASSERT_TRUE(WaitForChannelInPort(2, 1)) << View(2).Describe();
    for (int port : {0, 1, 3}) {
        EXPECT_TRUE(View(port).Empty()) << port << ": " << View(port).Describe();
    }
    const _display_port record = PortRecord(2);
    EXPECT_EQ(record.deviceId, static_cast<std::uint32_t>(device));
    EXPECT_EQ(record.channel, 1);
    EXPECT_EQ(record.stream, kPlaybackVideoStream);
    EXPECT_EQ(DISPLAY_ChkChannelStart(device, 1, kPlaybackVideoStream), 1);
    BITMAPINFOHEADER format{};
    ASSERT_EQ(DECODE_GetDecVideoFormat(device, 1, kPlaybackVideoStream, &format), 1);
    EXPECT_EQ(format.biWidth, kRecordWidth);
    const std::uint32_t time = OsdTime(device);
    EXPECT_GE(time, kT0 + 600);
    EXPECT_LT(time, kT0 + 660);
    ASSERT_EQ(worker_.GetSessions().size(), 1u);
    EXPECT_EQ(worker_.GetSessions()[0].channels, std::vector<std::int32_t>{1});
    EXPECT_GT(worker_.GetFrameCounters().queued, 0u);
}

TEST_F(PlaybackPath, FourChannelsFromWindowThreeFillWindowsThreeToSix) {
    const std::int32_t device = AddRecorderWithRecordings("yard");
    ASSERT_EQ(Start(device, {0, 1, 2, 3}, 3, kT0 + 60), PLAYBACK_START_OK);

    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(WaitForChannelInPort(3 + i, i)) << 3 + i << ": " << View(3 + i).Describe();
        EXPECT_EQ(PortRecord(3 + i).channel, i);
    }
    for (int port : {0, 1, 2, 7, 8}) {
        EXPECT_TRUE(View(port).Empty()) << port << ": " << View(port).Describe();
        EXPECT_EQ(PortRecord(port).stream, 0);
    }
    ASSERT_EQ(worker_.GetSessions().size(), 1u) << "one playback carries the four channels";
}

TEST_F(PlaybackPath, StopEndsThePlaybackAndFreesItsWindows) {
    const std::int32_t device = AddRecorderWithRecordings("gate");
    devsim::RecorderServer& recorder = *recorders_.back();
    ASSERT_EQ(Start(device, {0, 2}, 4, kT0 + 60), PLAYBACK_START_OK);
    ASSERT_TRUE(WaitForChannelInPort(4, 0));
    ASSERT_TRUE(WaitForChannelInPort(5, 2));

    Stop(device, 4);
    // The stop returned once no callback of the playback ran; the recorder has nothing more
    // to send once it saw the connection closed.
    const std::uint64_t frames = worker_.GetFrameCounters().videoFrames;
    EXPECT_TRUE(worker_.GetSessions().empty());
    for (int channel : {0, 2}) {
        EXPECT_EQ(DISPLAY_ChkChannelStart(device, channel, kPlaybackVideoStream), 0);
    }
    EXPECT_EQ(PortRecord(4).stream, 0);
    EXPECT_EQ(PortRecord(5).stream, 0);
    EXPECT_TRUE(
        WaitFor([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Playback) == 0; }));
    EXPECT_EQ(worker_.GetFrameCounters().videoFrames, frames) << "no frame after the stop";
    DISPLAY_Refresh();
    EXPECT_TRUE(View(4).Empty()) << View(4).Describe();

    // Nothing runs any more for the device: every request is still answered.
    EXPECT_EQ(OsdTime(device), 0u);
    EXPECT_EQ(Control(device, CORVANE::CORVANE_PLAY_PAUSE), PLAYBACK_CONTROL_REFUSED);
    Stop(device);

    // The channels play again.
    ASSERT_EQ(Start(device, {2}, 0, kT0 + 60), PLAYBACK_START_OK);
    EXPECT_TRUE(WaitForChannelInPort(0, 2)) << View(0).Describe();
}

// An edit that drops the device's session (its host here), and its deletion, end its
// playbacks: the windows clear and the recorder's connections close; a request for the device
// finds nothing running.
TEST_F(PlaybackPath, AnEditThatDropsTheSessionEndsItsPlaybacks) {
    const std::int32_t device = AddRecorderWithRecordings("edited");
    const std::int32_t other = AddRecorderWithRecordings("other");
    devsim::RecorderServer& recorder = *recorders_[0];
    ASSERT_EQ(Start(device, {0, 1}, 0, kT0 + 60), PLAYBACK_START_OK);
    ASSERT_EQ(Start(other, {3}, 4, kT0 + 60), PLAYBACK_START_OK);
    ASSERT_TRUE(WaitForChannelInPort(1, 1));
    ASSERT_TRUE(WaitForChannelInPort(4, 3));

    ASSERT_TRUE(
        manager_->ModifyDevice(device, "edited", "localhost", recorder.Port(), "admin", "admin"));
    EXPECT_TRUE(WaitFor([&] { return worker_.GetSessions().size() == 1; }));
    EXPECT_EQ(OsdTime(device), 0u) << "handled once a request behind it is answered";
    EXPECT_EQ(PortRecord(0).stream, 0);
    EXPECT_EQ(PortRecord(1).stream, 0);
    EXPECT_EQ(DISPLAY_ChkChannelStart(device, 1, kPlaybackVideoStream), 0);
    EXPECT_TRUE(
        WaitFor([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Playback) == 0; }));
    DISPLAY_Refresh();
    EXPECT_TRUE(View(1).Empty()) << View(1).Describe();
    EXPECT_EQ(Control(device, CORVANE::CORVANE_PLAY_PAUSE), PLAYBACK_CONTROL_REFUSED);
    EXPECT_TRUE(WaitForChannelInPort(4, 3)) << "the other device plays on";

    // After the new login the operator starts it again; a deletion ends it for good.
    ASSERT_TRUE(WaitForLogin(device));
    ASSERT_EQ(Start(device, {2}, 0, kT0 + 60), PLAYBACK_START_OK);
    ASSERT_TRUE(WaitForChannelInPort(0, 2));
    ASSERT_TRUE(manager_->DeleteDevice(device));
    EXPECT_TRUE(WaitFor([&] { return worker_.GetSessions().size() == 1; }));
    EXPECT_EQ(OsdTime(device), 0u);
    EXPECT_EQ(PortRecord(0).stream, 0);
    EXPECT_TRUE(
        WaitFor([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Playback) == 0; }));
}

TEST_F(PlaybackPath, ARecorderKeepsSeveralPlaybacksAndAStopEndsItsFirst) {
    const std::int32_t device = AddRecorderWithRecordings("depot");
    ASSERT_EQ(Start(device, {0}, 0, kT0 + 60), PLAYBACK_START_OK);
    ASSERT_EQ(Start(device, {3}, 1, kT0 + 1200), PLAYBACK_START_OK);
    EXPECT_TRUE(WaitForChannelInPort(0, 0));
    EXPECT_TRUE(WaitForChannelInPort(1, 3));

    Stop(device);
    const std::vector<PlaybackSession> left = worker_.GetSessions();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].channels, std::vector<std::int32_t>{3});
    EXPECT_EQ(DISPLAY_ChkChannelStart(device, 0, kPlaybackVideoStream), 0);
    EXPECT_EQ(DISPLAY_ChkChannelStart(device, 3, kPlaybackVideoStream), 1);
    EXPECT_GE(OsdTime(device), kT0 + 1200) << "the time of the playback left";
}

TEST_F(PlaybackPath, ADeviceThatKeepsOnePlaybackHasTheEarlierOnesStoppedFirst) {
    const std::int32_t recorder = AddRecorderWithRecordings("recorder");
    devsim::RecorderServer& first = *recorders_.back();
    const std::int32_t camera = AddRecorderWithRecordings("camera");
    // This build logs no IP camera in: the second device answers as one.
    worker_.SetDeviceTypeQuery([camera](std::int32_t id) {
        return id == camera ? CORVANE::CORVANE_DEVICE_IPCAMERA : CORVANE::CORVANE_DEVICE_RECORDER;
    });
    ASSERT_EQ(Start(recorder, {0, 1}, 0, kT0 + 60), PLAYBACK_START_OK);
    ASSERT_TRUE(WaitForChannelInPort(0, 0));

    ASSERT_EQ(Start(camera, {2}, 2, kT0 + 60), PLAYBACK_START_OK);
    const std::vector<PlaybackSession> sessions = worker_.GetSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].deviceId, camera);
    EXPECT_TRUE(WaitFor([&] {
        return first.ConnectionCount(devsim::ConnectionKind::Playback) == 0;
    })) << "the earlier playback was stopped on the recorder, not left running";
    EXPECT_EQ(DISPLAY_ChkChannelStart(recorder, 0, kPlaybackVideoStream), 0);
    EXPECT_EQ(PortRecord(0).stream, 0);
    EXPECT_EQ(PortRecord(1).stream, 0);
    EXPECT_TRUE(WaitForChannelInPort(2, 2));
    EXPECT_EQ(OsdTime(recorder), 0u);
    Stop(recorder);
    EXPECT_EQ(worker_.GetSessions().size(), 1u) << "a stop for the forgotten device finds nothing";
}

TEST_F(PlaybackPath, FailedStartsAnswerTheirErrorAndBindNothing) {
    devsim::RecorderOptions twoChannels;
    twoChannels.maxPlaybackChannels = 2;
    const std::int32_t device = AddRecorderWithRecordings("narrow", twoChannels);
    const std::int32_t offline = AddRecorder("offline", "127.0.0.1", 1, 2);
    ASSERT_EQ(Start(device, {0, 1}, 0, kT0 + 60), PLAYBACK_START_OK);

    EXPECT_EQ(Start(device, {2}, 4, kT0 + 60), CORVANE::CORVANE_ERR_BUSY) << "no free channel";
    EXPECT_EQ(Start(offline, {0}, 4, kT0 + 60), CORVANE::CORVANE_ERR_NOT_CONNECTED);
    EXPECT_EQ(Start(0, {0}, 4, kT0 + 60), CORVANE::CORVANE_ERR_INVALID_PARAMETER) << "no device";
    EXPECT_EQ(Start(device, {}, 4, kT0 + 60), CORVANE::CORVANE_ERR_INVALID_PARAMETER);
    // A request announcing more channels than it carries.
    std::uint8_t truncated[sizeof(PlaybackStartRequest) + sizeof(ChannelRef)] = {};
    const PlaybackStartRequest header{4, kT0 + 60, kT0 + 3600, 0, 3};
    const ChannelRef entry{device, 2};
    std::memcpy(truncated, &header, sizeof(header));
    std::memcpy(truncated + sizeof(header), &entry, sizeof(entry));
    EXPECT_EQ(SendForResult(MAILBOX_PLAYBACK, BUS_PLAYBACK_START, truncated, sizeof(truncated)),
              CORVANE::CORVANE_ERR_INVALID_PARAMETER);

    EXPECT_EQ(worker_.GetSessions().size(), 1u);
    EXPECT_EQ(PortRecord(4).stream, 0) << "a failed start binds no window";
    EXPECT_EQ(OsdTime(offline), 0u);
    EXPECT_EQ(Control(offline, CORVANE::CORVANE_PLAY_PAUSE), PLAYBACK_CONTROL_REFUSED);
    Stop(offline);
    EXPECT_EQ(worker_.GetSessions().size(), 1u);
}

// ---- control and time ----------------------------------------------------------------------

TEST_F(PlaybackPath, PauseSpeedAndSeekAreFollowedByTheOsdTime) {
    // Control answers come behind the frames on the playback's connection: in a slow
    // (sanitized) build, frames waiting out the full decode budget would hold them up past the
    // recorder's answer time. A short budget drops those frames instead.
    SetPlaybackDecodeRetry(4, 5);
    const std::int32_t device = AddRecorderWithRecordings("store");
    devsim::RecorderServer& recorder = *recorders_.back();
    ASSERT_EQ(Start(device, {0, 1, 2, 3}, 0, kT0 + 100), PLAYBACK_START_OK);
    ASSERT_TRUE(WaitForChannelInPort(0, 0));
    const std::uint32_t started = OsdTime(device);
    EXPECT_GE(started, kT0 + 100);
    EXPECT_GT(WaitForOsdPast(device, started + 1), started + 1) << "the time follows the play";

    // The answer to the pause comes behind the frames sent before it.
    ASSERT_EQ(Control(device, CORVANE::CORVANE_PLAY_PAUSE), PLAYBACK_CONTROL_ACCEPTED);
    const Advance paused = AdvanceWhileIdle(device, recorder);
    EXPECT_EQ(paused.seconds, 0) << "paused";
    EXPECT_EQ(paused.frames, 0u) << "paused";

    const std::uint64_t frames = worker_.GetFrameCounters().videoFrames;
    ASSERT_EQ(Control(device, CORVANE::CORVANE_PLAY_STEP), PLAYBACK_CONTROL_ACCEPTED);
    EXPECT_TRUE(WaitFor([&] { return worker_.GetFrameCounters().videoFrames > frames; }));
    const Advance stepped = AdvanceWhileIdle(device, recorder);
    EXPECT_LE(worker_.GetFrameCounters().videoFrames, frames + 4) << "a frame a channel at most";
    EXPECT_EQ(stepped.seconds, 0) << "still paused after the step";

    ASSERT_EQ(Control(device, CORVANE::CORVANE_PLAY_RESUME), PLAYBACK_CONTROL_ACCEPTED);
    // A bound a slow machine cannot break: at normal speed the shown time cannot run ahead of
    // the wall clock (4 s of it take 3 s at least; half that leaves room for frames that come
    // in a burst).
    EXPECT_GE(WallTimeOfOsdAdvance(device, 4), std::chrono::milliseconds(1500))
        << "normal speed keeps to the wall clock";
    // 16 times as fast: the recorder was asked for its top speed step, and the shown time
    // follows it (32 s, two of the wall clock; at normal speed it would outlast the guard).
    ASSERT_EQ(Control(device, CORVANE::CORVANE_PLAY_FORWARD, 10), PLAYBACK_CONTROL_ACCEPTED);
    ASSERT_FALSE(recorder.PlayControls().empty());
    EXPECT_EQ(recorder.PlayControls().back(),
              (std::pair<std::uint32_t, std::uint32_t>{corvane::REC_PLAY_FORWARD, 10}));
    const std::uint32_t fast = OsdTime(device);
    EXPECT_GE(WaitForOsdPast(device, fast + 31), fast + 32) << "16 times";

    ASSERT_EQ(Control(device, CORVANE::CORVANE_PLAY_SEEK, kT0 + 1800), PLAYBACK_CONTROL_ACCEPTED);
    ASSERT_EQ(Control(device, CORVANE::CORVANE_PLAY_RESUME), PLAYBACK_CONTROL_ACCEPTED);
    ASSERT_TRUE(WaitFor([&] {
        const std::uint32_t time = OsdTime(device);
        return time >= kT0 + 1800 && time < kT0 + 1830;
    })) << OsdTime(device);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(WaitForChannelInPort(i, i)) << i << ": " << View(i).Describe();
    }

    // The recorder refuses a seek past the end; a posted command is carried out unanswered.
    EXPECT_EQ(Control(device, CORVANE::CORVANE_PLAY_SEEK, kT0 + 7200), PLAYBACK_CONTROL_REFUSED);
    const PlaybackControlRequest pause{device, CORVANE::CORVANE_PLAY_PAUSE, 0};
    bus_.PostMessageRecord(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_CONTROL, &pause,
                           sizeof(pause));
    ASSERT_TRUE(WaitForQuiet());
    EXPECT_EQ(bus_.QueuedCount(MAILBOX_UI), 0u) << "no answer lingers for a posted request";
}

// ---- audio ---------------------------------------------------------------------------------

// The largest sample magnitude of 16-bit PCM bytes from `from` on.
int PeakOf(const std::vector<std::uint8_t>& pcm, std::size_t from) {
    int peak = 0;
    for (std::size_t i = from & ~std::size_t{1}; i + 1 < pcm.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(pcm[i] | (pcm[i + 1] << 8));
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

TEST_F(PlaybackPath, TheSelectedChannelIsHeardUnlessMuted) {
    const std::int32_t device = AddRecorderWithRecordings("lobby");
    ASSERT_EQ(Start(device, {0, 1}, 0, kT0 + 60), PLAYBACK_START_OK);
    EXPECT_TRUE(WaitFor([&] { return AudioChannels() == 0x1u; })) << "channel 0 has audio";
    EXPECT_TRUE(audio_.Played().empty()) << "nothing heard before a channel is chosen";

    const auto heardDuring = [&](int ms) {
        // What was on its way lands first.
        const std::size_t before = test_wait::Settled([&] { return audio_.Played().size(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return audio_.Played().size() - before;
    };
    // Sound keeps arriving: `bytes` more within the wait (a slow machine stretches the time,
    // not the amount).
    const auto keepsPlaying = [&](std::size_t bytes) {
        const std::size_t before = audio_.Played().size();
        return WaitFor([&] { return audio_.Played().size() >= before + bytes; });
    };

    Audio(AUDIO_CONTROL_SELECT | AUDIO_CONTROL_VOLUME, device, 0, 100);
    ASSERT_TRUE(WaitFor([&] { return audio_.Played().size() >= 16000; }));
    const std::size_t loud = audio_.Played().size();
    EXPECT_TRUE(keepsPlaying(3000)) << "8000 samples a second";
    const int loudPeak = PeakOf(audio_.Played(), loud);
    ASSERT_GT(loudPeak, 1000);

    Audio(AUDIO_CONTROL_VOLUME, device, 0, 50);
    // The player applies its volume as it hands a buffer over: one buffer (of at most 3200
    // bytes) may still go out at the old one.
    const std::size_t changed = audio_.Played().size();
    ASSERT_TRUE(WaitFor([&] { return audio_.Played().size() >= changed + 3200; }));
    const std::size_t half = audio_.Played().size();
    ASSERT_TRUE(WaitFor([&] { return audio_.Played().size() >= half + 8000; }));
    EXPECT_NEAR(static_cast<double>(PeakOf(audio_.Played(), half)) / loudPeak, 0.5, 0.05);

    Audio(AUDIO_CONTROL_MUTE, device, 0, 0, 1);
    EXPECT_EQ(heardDuring(500), 0u) << "muted";
    Audio(AUDIO_CONTROL_MUTE, device, 0, 0, 0);
    EXPECT_TRUE(keepsPlaying(3000));

    // A channel without audio, or one the playback does not carry, is silence.
    Audio(AUDIO_CONTROL_SELECT, device, 1);
    EXPECT_EQ(heardDuring(500), 0u);
    Audio(AUDIO_CONTROL_SELECT, device, 3);
    EXPECT_EQ(heardDuring(500), 0u);

    // A new start forgets the audio channels until its own playback announces them.
    ASSERT_EQ(Start(device, {2}, 3, kT0 + 60), PLAYBACK_START_OK);
    ASSERT_TRUE(WaitForChannelInPort(3, 2));
    EXPECT_EQ(AudioChannels(), 0u);
}

TEST(PlaybackVolume, PercentBecomesTheSameLevelOnBothChannels) {
    struct Case {
        std::int32_t percent;
        std::uint32_t word;
    } cases[] = {{100, 0xFFFFFFFFu}, {50, 0x7FFF7FFFu}, {1, 0x028F028Fu}, {0, 0u},
                 {-5, 0u},           {250, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        EXPECT_EQ(CPlaybackWorker::VolumeWord(c.percent), c.word) << c.percent;
    }
}

// ---- a decode pool that stays busy ---------------------------------------------------------

TEST_F(PlaybackPath, FramesAreDroppedAfterTheRetryBudgetAndTheChannelResumesAtAKeyFrame) {
    EXPECT_EQ(PlaybackDecodeRetries(), 500);
    EXPECT_EQ(PlaybackDecodeRetryWaitMs(), 5);
    constexpr int kRetries = 40;
    constexpr int kWaitMs = 5;
    constexpr auto kBudget = std::chrono::milliseconds(kRetries * kWaitMs);
    SetPlaybackDecodeRetry(kRetries, kWaitMs);
    EXPECT_EQ(PlaybackDecodeRetries(), kRetries);
    EXPECT_EQ(PlaybackDecodeRetryWaitMs(), kWaitMs);
    const std::int32_t device = AddRecorderWithRecordings("busy");
    sink_.Hold();
    ASSERT_EQ(Start(device, {0}, 0, kT0 + 60), PLAYBACK_START_OK);
    ASSERT_TRUE(sink_.WaitForPictures(1));

    // The SDK's thread keeps delivering at the recorder's pace: each frame waits at most the
    // budget, and the frames after a drop are skipped until the next key frame.
    const PlaybackFrameCounters before = worker_.GetFrameCounters();
    PlaybackFrameCounters during{};
    EXPECT_TRUE(WaitFor([&] {
        during = worker_.GetFrameCounters();
        return during.videoFrames - before.videoFrames >= 25u &&
               during.dropped - before.dropped >= 1u && during.skipped - before.skipped >= 15u;
    })) << "frames "
        << during.videoFrames - before.videoFrames << ", dropped "
        << during.dropped - before.dropped << ", skipped " << during.skipped - before.skipped;
    EXPECT_GT(OsdTime(device), kT0 + 60) << "the playback went on";

    // One call measured on its own, with the playback paused: a key frame waits out the
    // budget and is dropped; the next frame is skipped without waiting for the decoder.
    ASSERT_EQ(Control(device, CORVANE::CORVANE_PLAY_PAUSE), PLAYBACK_CONTROL_ACCEPTED);
    ASSERT_TRUE(WaitForQuiet());
    std::string error;
    auto clip = devsim::GetVideoClip(kRecordWidth, kRecordHeight, 0, &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_TRUE(clip->frames[0].key);
    ASSERT_FALSE(clip->frames[1].key);
    const std::int32_t handle = worker_.GetSessions().at(0).playHandle;
    auto deliver = [&](const devsim::EncodedFrame& encoded) {
        CORVANE::_corvane_frame_info info{};
        info.size = sizeof(info);
        info.channel = 0;
        info.frameType = 1;
        info.dataLength = static_cast<std::uint32_t>(encoded.data.size());
        info.keyFrame = encoded.key ? 1 : 0;
        info.width = kRecordWidth;
        info.height = kRecordHeight;
        const auto started = Clock::now();
        CPlaybackWorker::OnPlaybackFrame(
            handle, info, reinterpret_cast<const char*>(encoded.data.data()), &worker_);
        return Clock::now() - started;
    };
    const PlaybackFrameCounters quiet = worker_.GetFrameCounters();
    // Waiting out the budget takes at least the budget however loaded the machine; the upper
    // bound only tells giving up from waiting on.
    const auto keyWait = deliver(clip->frames[0]);
    EXPECT_GE(keyWait, kBudget);
    EXPECT_LT(keyWait, kBudget + test_wait::Guard(10000));
    const PlaybackFrameCounters afterKey = worker_.GetFrameCounters();
    EXPECT_EQ(afterKey.dropped, quiet.dropped + 1);
    // With a budget of minutes, a skipped frame that waited for the decoder would show.
    const auto kLongBudget = test_wait::Guard(60000);
    SetPlaybackDecodeRetry(static_cast<int>(kLongBudget.count() / kWaitMs), kWaitMs);
    const auto deltaWait = deliver(clip->frames[1]);
    EXPECT_LT(deltaWait, kLongBudget / 2);
    SetPlaybackDecodeRetry(kRetries, kWaitMs);
    const PlaybackFrameCounters afterDelta = worker_.GetFrameCounters();
    EXPECT_EQ(afterDelta.skipped, afterKey.skipped + 1);
    EXPECT_EQ(afterDelta.dropped, afterKey.dropped);
    EXPECT_EQ(afterDelta.queued, afterKey.queued);

    // Once the decoder is free again the channel goes on from the next key frame.
    sink_.Let();
    ASSERT_EQ(Control(device, CORVANE::CORVANE_PLAY_RESUME), PLAYBACK_CONTROL_ACCEPTED);
    const int pictures = sink_.Pictures();
    EXPECT_TRUE(sink_.WaitForPictures(pictures + 25));
    EXPECT_TRUE(WaitForChannelInPort(0, 0)) << View(0).Describe();
}

TEST_F(PlaybackPath, FramesWithoutAStartCodeOrOfAnUnknownPlaybackAreNotDecoded) {
    const std::int32_t device = AddRecorderWithRecordings("odd");
    ASSERT_EQ(Start(device, {0}, 0, kT0 + 60), PLAYBACK_START_OK);
    ASSERT_TRUE(WaitForChannelInPort(0, 0));
    ASSERT_EQ(Control(device, CORVANE::CORVANE_PLAY_PAUSE), PLAYBACK_CONTROL_ACCEPTED);
    ASSERT_TRUE(WaitForQuiet());
    const std::int32_t handle = worker_.GetSessions().at(0).playHandle;

    const std::uint8_t noStartCode[] = {0, 0, 1, 0x65, 1, 2, 3, 4};
    CORVANE::_corvane_frame_info info{};
    info.size = sizeof(info);
    info.frameType = 1;
    info.keyFrame = 1;
    info.width = kRecordWidth;
    info.height = kRecordHeight;
    info.dataLength = sizeof(noStartCode);
    const PlaybackFrameCounters before = worker_.GetFrameCounters();
    CPlaybackWorker::OnPlaybackFrame(handle, info, reinterpret_cast<const char*>(noStartCode),
                                     &worker_);
    CPlaybackWorker::OnPlaybackFrame(handle + 1000, info,
                                     reinterpret_cast<const char*>(noStartCode), &worker_);
    // A format frame too short for its header changes nothing either.
    info.frameType = 5;
    info.dataLength = 8;
    CPlaybackWorker::OnPlaybackFrame(handle, info, reinterpret_cast<const char*>(noStartCode),
                                     &worker_);
    const PlaybackFrameCounters after = worker_.GetFrameCounters();
    EXPECT_EQ(after.videoFrames, before.videoFrames + 1) << "only the playback's own frame counts";
    EXPECT_EQ(after.queued, before.queued);
    EXPECT_EQ(after.dropped, before.dropped);
    BITMAPINFOHEADER format{};
    ASSERT_EQ(DECODE_GetDecVideoFormat(device, 0, kPlaybackVideoStream, &format), 1);
    EXPECT_EQ(format.biWidth, kRecordWidth);
}

}  // namespace
