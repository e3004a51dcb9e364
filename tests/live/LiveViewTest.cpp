// Live view end to end: a simulated recorder, the recorder SDK, the live worker, the decode
// library, the main window's decoded-picture callback, the display library and the video
// area's frame buffer.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LiveViewFixture.h"
#include "devsim/VideoClip.h"

using namespace live_test;

namespace {

[[maybe_unused]] auto* const gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

constexpr std::uint32_t kSplit1 = 0x10000;
constexpr std::uint32_t kSplit4 = 0x20000;
constexpr std::uint32_t kSplit16 = 0x100002;

using Clock = std::chrono::steady_clock;

class LiveView : public LiveViewFixture {};

// ---- opening, querying, closing ------------------------------------------------------------

TEST_F(LiveView, SubStreamShowsTheChannelsPictureInItsWindowOnly) {
    const std::int32_t device = AddLoggedInRecorder("hall");
    const std::int32_t key = KeyOf(device, 1);
    ASSERT_EQ(Open(key, 1, 2), LIVE_OPEN_OK);

    ASSERT_TRUE(WaitForChannelInPort(2, 1));
    for (int port : {0, 1, 3}) {
        EXPECT_TRUE(View(port).Empty()) << port << ": " << View(port).Describe();
    }
    const BITMAPINFOHEADER format = DecodedFormat(device, 1);
    EXPECT_EQ(format.biWidth, 352);
    EXPECT_EQ(format.biHeight, 288);
    const LiveQueryReply query = Query(key);
    EXPECT_EQ(query.channelKey, key);
    EXPECT_EQ(query.streamKind, 1);
    EXPECT_EQ(ChannelShown(device, 1), 1);
    EXPECT_EQ(ChannelShown(device, 0), 0);
    EXPECT_GT(worker_.GetFrameCounters().queued, 0u);
}

TEST_F(LiveView, MainAndSubStreamsOfTwoChannelsPlayInTheirWindows) {
    const std::int32_t device = AddLoggedInRecorder("yard");
    ASSERT_EQ(Open(KeyOf(device, 0), 0, 0), LIVE_OPEN_OK);
    ASSERT_EQ(Open(KeyOf(device, 3), 1, 3), LIVE_OPEN_OK);

    EXPECT_TRUE(WaitForChannelInPort(0, 0));
    EXPECT_TRUE(WaitForChannelInPort(3, 3));
    EXPECT_TRUE(View(1).Empty());
    EXPECT_EQ(DecodedFormat(device, 0).biWidth, 704);
    EXPECT_EQ(DecodedFormat(device, 3).biWidth, 352);
    EXPECT_EQ(Query(KeyOf(device, 0)).streamKind, 0);
    EXPECT_EQ(Query(KeyOf(device, 3)).streamKind, 1);
    EXPECT_EQ(Query(KeyOf(device, 1)).channelKey, 255);
}

TEST_F(LiveView, OpenFailuresAnswerTheirCodesAndBindNothing) {
    devsim::RecorderOptions oneStream;
    oneStream.maxStreams = 1;
    const std::int32_t device = AddLoggedInRecorder("narrow", oneStream);
    const std::int32_t offline = AddRecorder("offline", "127.0.0.1", 1, 2);
    ASSERT_EQ(Open(KeyOf(device, 0), 1, 0), LIVE_OPEN_OK);

    struct Case {
        const char* name;
        std::int32_t key;
        std::int32_t reply;
    } cases[] = {
        {"unknown key", 4096 + 7, LIVE_OPEN_UNKNOWN_KEY},
        {"device not logged in", KeyOf(offline, 0), LIVE_OPEN_REFUSED},
        {"recorder has no free stream", KeyOf(device, 1), LIVE_OPEN_SDK_MINUS_TWO},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Open(c.key, 1, 1), c.reply) << c.name;
    }
    EXPECT_EQ(worker_.GetStreams().size(), 1u);
    EXPECT_EQ(PortRecord(1).stream, 0) << "a failed open binds no window";
    EXPECT_EQ(ChannelShown(device, 1), 0);
}

TEST_F(LiveView, CloseStopsTheStreamAndItsWindow) {
    devsim::RecorderServer& recorder = StartRecorder();
    const std::int32_t device = AddRecorder("gate", "127.0.0.1", recorder.Port());
    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitForLogin(device));
    const std::int32_t key = KeyOf(device, 0);
    ASSERT_EQ(Open(key, 1, 0), LIVE_OPEN_OK);
    ASSERT_TRUE(WaitForChannelInPort(0, 0));

    EXPECT_EQ(Close(key), LIVE_CLOSE_STOPPED);
    // The close returned once no callback of the stream ran; the recorder has nothing more
    // to send once it saw the connection closed.
    const std::uint64_t frames = worker_.GetFrameCounters().videoFrames;
    EXPECT_EQ(Query(key).channelKey, 255);
    EXPECT_EQ(ChannelShown(device, 0), 0);
    EXPECT_TRUE(worker_.GetStreams().empty());
    EXPECT_EQ(PortRecord(0).stream, 0);
    EXPECT_TRUE(
        WaitFor([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Live) == 0; }));
    EXPECT_EQ(worker_.GetFrameCounters().videoFrames, frames) << "no frame after the close";
    DISPLAY_Refresh();
    EXPECT_TRUE(View(0).Empty());

    // Closing what is not open (again, or an unknown key) answers and changes nothing.
    EXPECT_EQ(Close(key), LIVE_CLOSE_STOPPED);
    EXPECT_EQ(Close(4096 + 3), LIVE_CLOSE_STOPPED);
    EXPECT_TRUE(worker_.GetStreams().empty());

    // The channel opens again.
    ASSERT_EQ(Open(key, 1, 0), LIVE_OPEN_OK);
    EXPECT_TRUE(WaitForChannelInPort(0, 0));
}

TEST_F(LiveView, SwitchingFromSubToMainStreamChangesThePicture) {
    const std::int32_t device = AddLoggedInRecorder("lobby");
    const std::int32_t key = KeyOf(device, 2);
    ASSERT_EQ(Open(key, 1, 1), LIVE_OPEN_OK);
    ASSERT_TRUE(WaitForChannelInPort(1, 2));
    EXPECT_EQ(DecodedFormat(device, 2).biWidth, 352);

    // The live view switches a window's stream by closing it and opening the other kind.
    ASSERT_EQ(Close(key), LIVE_CLOSE_STOPPED);
    ASSERT_EQ(Open(key, 0, 1), LIVE_OPEN_OK);
    EXPECT_TRUE(WaitFor([&] { return DecodedFormat(device, 2).biWidth == 704; }));
    EXPECT_TRUE(WaitForChannelInPort(1, 2));
    EXPECT_EQ(Query(key).streamKind, 0);
}

TEST_F(LiveView, OpeningAChannelThatStreamsMovesThatStreamToTheNewWindow) {
    const std::int32_t device = AddLoggedInRecorder("twice");
    devsim::RecorderServer& recorder = *recorders_.back();
    const std::int32_t key = KeyOf(device, 2);
    ASSERT_EQ(Open(key, 1, 0), LIVE_OPEN_OK);
    ASSERT_TRUE(WaitForChannelInPort(0, 2));

    ASSERT_EQ(Open(key, 1, 3), LIVE_OPEN_OK);
    EXPECT_EQ(worker_.GetStreams().size(), 1u) << "no second stream of the channel";
    EXPECT_EQ(recorder.ConnectionCount(devsim::ConnectionKind::Live), 1);
    EXPECT_EQ(PortRecord(3).stream, kLiveVideoStream);
    EXPECT_EQ(PortRecord(0).stream, 0);
    EXPECT_TRUE(WaitForChannelInPort(3, 2));
    DISPLAY_Refresh();
    EXPECT_TRUE(View(0).Empty()) << View(0).Describe();
    EXPECT_EQ(Query(key).channelKey, key);

    EXPECT_EQ(Close(key), LIVE_CLOSE_STOPPED);
    EXPECT_TRUE(worker_.GetStreams().empty());
    EXPECT_EQ(PortRecord(3).stream, 0);
}

// ---- streams that follow their device's session --------------------------------------------

TEST_F(LiveView, AHostEditClearsTheWindowAndItPlaysAgainAfterTheNewLogin) {
    devsim::RecorderServer& recorder = StartRecorder();
    const std::int32_t device = AddRecorder("moved", "127.0.0.1", recorder.Port());
    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitForLogin(device));
    const std::int32_t key = KeyOf(device, 1);
    ASSERT_EQ(Open(key, 1, 2), LIVE_OPEN_OK);
    ASSERT_TRUE(WaitForChannelInPort(2, 1));

    // The same recorder under another host text: the edit drops the session. The auto-login
    // waits meanwhile, so that the cleared window stays until the test lets it log in again.
    manager_->StopAutoLogin();
    ASSERT_TRUE(
        manager_->ModifyDevice(device, "moved", "localhost", recorder.Port(), "admin", "admin"));
    EXPECT_TRUE(WaitFor([&] { return worker_.GetStreams().empty(); }));
    EXPECT_EQ(Query(key).channelKey, 255) << "no stream of the old session is open";
    EXPECT_EQ(PortRecord(2).stream, 0);
    EXPECT_EQ(ChannelShown(device, 1), 0);
    EXPECT_TRUE(
        WaitFor([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Live) == 0; }));
    DISPLAY_Refresh();
    EXPECT_TRUE(View(2).Empty()) << View(2).Describe();

    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitForLogin(device));
    EXPECT_TRUE(WaitForChannelInPort(2, 1));
    EXPECT_EQ(Query(key).channelKey, key);
    EXPECT_EQ(Query(key).streamKind, 1);
    EXPECT_EQ(worker_.GetStreams().size(), 1u);

    // Deleted: the window clears for good, and a close has nothing left to fail on.
    ASSERT_TRUE(manager_->DeleteDevice(device));
    EXPECT_TRUE(WaitFor([&] { return worker_.GetStreams().empty(); }));
    EXPECT_TRUE(
        WaitFor([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Live) == 0; }));
    EXPECT_EQ(Close(key), LIVE_CLOSE_STOPPED);
    EXPECT_EQ(PortRecord(2).stream, 0);
    DISPLAY_Refresh();
    EXPECT_TRUE(View(2).Empty()) << View(2).Describe();
}

TEST_F(LiveView, WhatTheOperatorChangedWhileTheDeviceWasAwayIsKept) {
    devsim::RecorderServer& recorder = StartRecorder();
    const std::int32_t device = AddRecorder("away", "127.0.0.1", recorder.Port());
    const std::int32_t other = AddLoggedInRecorder("stays");
    ASSERT_TRUE(WaitForLogin(device));
    for (int channel : {0, 1, 2}) {
        ASSERT_EQ(Open(KeyOf(device, channel), 1, static_cast<std::uint16_t>(channel)),
                  LIVE_OPEN_OK);
    }
    ASSERT_TRUE(WaitForChannelInPort(1, 1));

    manager_->StopAutoLogin();
    ASSERT_TRUE(
        manager_->ModifyDevice(device, "away", "localhost", recorder.Port(), "admin", "admin"));
    EXPECT_TRUE(WaitFor([&] { return worker_.GetStreams().empty(); }));
    // The operator gives window 1 another recorder's channel and closes channel 0.
    ASSERT_EQ(Open(KeyOf(other, 3), 1, 1), LIVE_OPEN_OK);
    EXPECT_EQ(Close(KeyOf(device, 0)), LIVE_CLOSE_STOPPED);

    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitForLogin(device));
    // Channel 2 comes back in its window, and only it.
    EXPECT_TRUE(WaitForChannelInPort(2, 2));
    EXPECT_EQ(Query(KeyOf(device, 0)).channelKey, 255);
    EXPECT_EQ(Query(KeyOf(device, 1)).channelKey, 255);
    EXPECT_EQ(worker_.GetStreams().size(), 2u);
    EXPECT_TRUE(WaitForChannelInPort(1, 3));
    EXPECT_TRUE(View(0).Empty()) << View(0).Describe();
}

// ---- split modes and the selected window ---------------------------------------------------

TEST_F(LiveView, SplitModeChangeRedrawsEverySourceInItsWindowsNewRectangle) {
    const std::int32_t device = AddLoggedInRecorder("depot");
    ASSERT_EQ(Open(KeyOf(device, 0), 1, 0), LIVE_OPEN_OK);
    ASSERT_EQ(Open(KeyOf(device, 1), 1, 3), LIVE_OPEN_OK);
    ASSERT_TRUE(WaitForChannelInPort(0, 0));
    ASSERT_TRUE(WaitForChannelInPort(3, 1));
    const _display_port before = PortRecord(3);
    GetSelectedWindow().SetIndex(5);

    Split(kSplit16);
    const _display_port after = PortRecord(3);
    EXPECT_NE(after.left, before.left);
    EXPECT_LT(after.width, before.width);
    EXPECT_EQ(after.stream, kLiveVideoStream) << "the window keeps its source";
    EXPECT_EQ(GetSelectedWindow().GetIndex(), 0) << "the first window of the new layout";
    EXPECT_TRUE(WaitForChannelInPort(3, 1));
    EXPECT_TRUE(WaitForChannelInPort(0, 0));
    for (int port : {1, 2, 4, 15}) {
        EXPECT_TRUE(View(port).Empty()) << port << ": " << View(port).Describe();
    }

    // Back to one window on the first page: window 0 fills the area, window 3 is hidden.
    Split(kSplit1, 200);
    EXPECT_GT(PortRecord(0).width, kAreaWidth * 9 / 10);
    EXPECT_EQ(PortRecord(3).width, 0);
    EXPECT_TRUE(WaitForChannelInPort(0, 0));
    Split(kSplit4);
    EXPECT_TRUE(WaitForChannelInPort(3, 1));
}

// ---- image levels --------------------------------------------------------------------------

TEST_F(LiveView, ImageLevelsTravelInTheRecordersOrder) {
    const std::int32_t device = AddLoggedInRecorder("levels");
    VideoEffect set{};
    set.channel = 1;
    const std::uint8_t levels[5] = {10, 20, 30, 40, 50};  // bytes 8..12
    std::memcpy(set.levels, levels, sizeof(levels));
    std::vector<std::uint8_t> reply =
        Send(MAILBOX_LIVE, BUS_VIDEO_EFFECT_SET, &set, sizeof(set), device);
    EXPECT_EQ(reply.size(), 16u);

    // The SDK takes brightness, contrast, saturation, hue, sharpness = bytes 8, 11, 10, 9, 12.
    std::uint32_t b = 0, c = 0, s = 0, h = 0, sh = 0;
    ASSERT_GT(manager_->GetVideoEffect(device, 1, &b, &c, &s, &h, &sh), 0);
    EXPECT_EQ(b, 10u);
    EXPECT_EQ(c, 40u);
    EXPECT_EQ(s, 30u);
    EXPECT_EQ(h, 20u);
    EXPECT_EQ(sh, 50u);

    VideoEffect get{};
    get.channel = 1;
    reply = Send(MAILBOX_LIVE, BUS_VIDEO_EFFECT_GET, &get, sizeof(get), device);
    ASSERT_EQ(reply.size(), sizeof(VideoEffect));
    VideoEffect got{};
    std::memcpy(&got, reply.data(), sizeof(got));
    EXPECT_EQ(got.channel, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(got.levels, got.levels + 5),
              std::vector<std::uint8_t>(levels, levels + 5));

    // Defaults are answered and applied to the channel at once.
    reply = Send(MAILBOX_LIVE, BUS_VIDEO_EFFECT_DEFAULT, &get, sizeof(get), device);
    ASSERT_EQ(reply.size(), sizeof(VideoEffect));
    std::memcpy(&got, reply.data(), sizeof(got));
    std::uint32_t d[5] = {};
    ASSERT_GT(manager_->GetDefaultVideoEffect(device, &d[0], &d[1], &d[2], &d[3], &d[4]), 0);
    EXPECT_EQ(got.levels[0], d[0]);
    EXPECT_EQ(got.levels[3], d[1]);
    EXPECT_EQ(got.levels[2], d[2]);
    EXPECT_EQ(got.levels[1], d[3]);
    EXPECT_EQ(got.levels[4], d[4]);
    ASSERT_GT(manager_->GetVideoEffect(device, 1, &b, &c, &s, &h, &sh), 0);
    EXPECT_EQ((std::vector<std::uint32_t>{b, c, s, h, sh}),
              (std::vector<std::uint32_t>{d[0], d[1], d[2], d[3], d[4]}));

    // A record cut short is refused with an empty answer and changes no channel's levels.
    ASSERT_GT(manager_->GetVideoEffect(device, 0, &b, &c, &s, &h, &sh), 0);
    const std::vector<std::uint32_t> channel0{b, c, s, h, sh};
    for (std::int32_t type :
         {BUS_VIDEO_EFFECT_SET, BUS_VIDEO_EFFECT_GET, BUS_VIDEO_EFFECT_DEFAULT}) {
        reply = Send(MAILBOX_LIVE, type, &set, 8, device);
        EXPECT_TRUE(reply.empty()) << type;
    }
    ASSERT_GT(manager_->GetVideoEffect(device, 0, &b, &c, &s, &h, &sh), 0);
    EXPECT_EQ((std::vector<std::uint32_t>{b, c, s, h, sh}), channel0);
    // Levels that could not be read are not answered as levels, nor applied.
    for (std::int32_t type : {BUS_VIDEO_EFFECT_GET, BUS_VIDEO_EFFECT_DEFAULT}) {
        EXPECT_TRUE(Send(MAILBOX_LIVE, type, &get, sizeof(get), 424242).empty()) << type;
    }

    // A posted save gets no answer: nothing lingers in mailbox 0.
    bus_.PostMessageRecord(MAILBOX_UI, MAILBOX_LIVE, 0, device, BUS_VIDEO_EFFECT_SAVE, &set,
                           sizeof(set));
    EXPECT_EQ(Query(KeyOf(device, 0)).channelKey, 255);
    EXPECT_EQ(bus_.QueuedCount(MAILBOX_UI), 0u);
}

// ---- audio ---------------------------------------------------------------------------------

TEST_F(LiveView, AudioChannelsAreThoseWhoseStreamsAnnouncedAudio) {
    devsim::RecorderOptions withAudio;
    withAudio.audioChannels = 2;
    const std::int32_t device = AddLoggedInRecorder("audio", withAudio);
    const std::int32_t silent = AddLoggedInRecorder("silent");
    for (int channel : {0, 1, 2}) {
        ASSERT_EQ(Open(KeyOf(device, channel), 1, static_cast<std::uint16_t>(channel)),
                  LIVE_OPEN_OK);
    }
    ASSERT_EQ(Open(KeyOf(silent, 0), 1, 3), LIVE_OPEN_OK);
    // A stream announces its audio before its first picture: every picture shown means
    // every announcement arrived.
    for (int port : {0, 1, 2}) {
        ASSERT_TRUE(WaitForChannelInPort(port, port));
    }
    ASSERT_TRUE(WaitForChannelInPort(3, 0));

    auto mask = [&](std::int32_t deviceId) {
        std::vector<std::uint8_t> reply =
            Send(MAILBOX_LIVE, BUS_AUDIO_CHANNELS, &deviceId, sizeof(deviceId));
        std::uint32_t value = 0xDEAD;
        EXPECT_EQ(reply.size(), sizeof(value));
        std::memcpy(&value, reply.data(), std::min(reply.size(), sizeof(value)));
        return value;
    };
    EXPECT_EQ(mask(device), 0b011u);
    EXPECT_EQ(mask(silent), 0u);
    EXPECT_EQ(mask(777), 0u);
    // The map keeps what it learnt after the streams closed.
    ASSERT_EQ(Close(KeyOf(device, 1)), LIVE_CLOSE_STOPPED);
    EXPECT_EQ(mask(device), 0b011u);
}

// The live audio of one selected stream, through the fake sound card.
class LiveViewAudio : public LiveViewFixture {
protected:
    void PostAudio(std::uint32_t flags, std::int32_t device, std::int32_t channel,
                   std::int32_t volume, std::int32_t mute) {
        AudioControl control{flags, device, channel, volume, mute};
        bus_.PostMessageRecord(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_LIVE_AUDIO, &control,
                               sizeof(control));
        // A waited request behind it: the posted one has been handled when this returns.
        Query(0);
    }
    std::size_t Played() { return audio_.Played().size(); }
    // True when the player takes more audio within the wait. The audio of a stream comes
    // behind its video frames, each of which may wait for a free decode slot: under a
    // sanitizer and a loaded machine a fifth of a second of it can take seconds.
    bool Grows(std::size_t bytes = 3200, int waitMs = 20000) {
        const std::size_t before = Played();
        return WaitFor([&] { return Played() > before + bytes; }, waitMs);
    }
    // True when, while the open streams' audio goes on arriving, the worker hands its player
    // nothing and the sound system gets nothing more: over `frames` audio frames taken for
    // what was queued to drain, then over `frames` more.
    bool StaysSilent(std::uint64_t frames = 8) {
        const LiveFrameCounters start = worker_.GetFrameCounters();
        auto taken = [&] { return worker_.GetFrameCounters().audioFrames; };
        if (!WaitFor([&] { return taken() >= start.audioFrames + frames; })) {
            ADD_FAILURE() << "no audio arrived";
            return false;
        }
        const std::size_t before = Played();
        const std::uint64_t drained = taken();
        if (!WaitFor([&] { return taken() >= drained + frames; })) {
            ADD_FAILURE() << "no audio arrived";
            return false;
        }
        return Played() == before && worker_.GetFrameCounters().audioPlayed == start.audioPlayed;
    }
    // The loudest sample among the last `bytes` played.
    int Peak(std::size_t bytes) {
        const std::vector<std::uint8_t> played = audio_.Played();
        int peak = 0;
        for (std::size_t i = played.size() > bytes ? played.size() - bytes : 0;
             i + 1 < played.size(); i += 2) {
            const auto sample = static_cast<std::int16_t>(played[i] | (played[i + 1] << 8));
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        return peak;
    }
};

TEST_F(LiveViewAudio, SelectedStreamPlaysMuteSilencesAndVolumeScales) {
    devsim::RecorderOptions withAudio;
    withAudio.audioChannels = 2;
    const std::int32_t device = AddLoggedInRecorder("talkative", withAudio);
    ASSERT_EQ(Open(KeyOf(device, 0), 1, 0), LIVE_OPEN_OK);
    ASSERT_EQ(Open(KeyOf(device, 1), 1, 1), LIVE_OPEN_OK);
    ASSERT_TRUE(WaitForChannelInPort(0, 0));
    EXPECT_TRUE(StaysSilent()) << "no audio before a stream is selected";

    // A channel that is not open selects nothing.
    PostAudio(AUDIO_CONTROL_SELECT | AUDIO_CONTROL_VOLUME, device, 3, 100, 0);
    EXPECT_TRUE(StaysSilent());

    PostAudio(AUDIO_CONTROL_SELECT | AUDIO_CONTROL_VOLUME, device, 0, 100, 0);
    ASSERT_TRUE(Grows());
    const int loud = Peak(3200);
    EXPECT_GT(loud, 1000) << "the recorder's tone, decoded";

    PostAudio(AUDIO_CONTROL_MUTE, device, 0, 0, 1);
    EXPECT_TRUE(StaysSilent());
    // A volume change unmutes.
    PostAudio(AUDIO_CONTROL_VOLUME, device, 0, 25, 0);
    // The player applies its volume as it hands a buffer to the sound system: past the one
    // buffer (of at most 3200 bytes) being handed over at the change, the 3200 bytes
    // measured come after it.
    ASSERT_TRUE(Grows(2 * 3200));
    const int quiet = Peak(3200);
    EXPECT_NEAR(static_cast<double>(quiet) / loud, 0.25, 0.05);

    // The other channel once selected; then closing it ends the selection.
    PostAudio(AUDIO_CONTROL_SELECT | AUDIO_CONTROL_VOLUME, device, 1, 100, 0);
    ASSERT_TRUE(Grows());
    ASSERT_EQ(Close(KeyOf(device, 1)), LIVE_CLOSE_STOPPED);
    EXPECT_TRUE(StaysSilent());
}

TEST_F(LiveViewAudio, AFormatAnnouncedAgainGetsAFreshDecoderThatPlays) {
    devsim::RecorderOptions withAudio;
    withAudio.audioChannels = 1;
    const std::int32_t device = AddLoggedInRecorder("again", withAudio);
    devsim::RecorderServer& recorder = *recorders_.back();
    ASSERT_EQ(Open(KeyOf(device, 0), 1, 0), LIVE_OPEN_OK);
    ASSERT_TRUE(WaitFor([&] { return worker_.GetStreams().at(0).audioDecoder > 0; }));
    PostAudio(AUDIO_CONTROL_SELECT, device, 0, 0, 0);
    ASSERT_TRUE(Grows());
    ASSERT_TRUE(StallAndTakeWhatWasSent(recorder));
    const LiveFrameCounters quiet = worker_.GetFrameCounters();

    // As after a reconnect: the format again, then audio frames.
    const LiveStream before = worker_.GetStreams().at(0);
    const std::vector<std::uint8_t> format = devsim::AudioFormatPacket();
    CORVANE::_corvane_frame_info info{};
    info.frameType = 6;
    info.dataLength = static_cast<std::uint32_t>(format.size());
    CLiveWorker::OnLiveFrame(before.playHandle, info, reinterpret_cast<const char*>(format.data()),
                             &worker_);
    const LiveStream after = worker_.GetStreams().at(0);
    EXPECT_GT(after.audioDecoder, 0);
    EXPECT_NE(after.audioDecoder, before.audioDecoder);
    const std::size_t played = Played();
    const std::vector<std::uint8_t>& tone = devsim::AudioToneFrame();
    info.frameType = 2;
    info.dataLength = static_cast<std::uint32_t>(tone.size());
    for (int frame = 0; frame < 10; ++frame) {
        CLiveWorker::OnLiveFrame(before.playHandle, info,
                                 reinterpret_cast<const char*>(tone.data()), &worker_);
    }
    EXPECT_EQ(worker_.GetFrameCounters().audioPlayed, quiet.audioPlayed + 10);
    // The player drops what finds its ring of buffers full, so not every frame is heard.
    EXPECT_TRUE(WaitFor([&] { return Played() >= played + 4 * 2 * tone.size(); }));
    recorder.SetStalled(false);
}

TEST_F(LiveViewAudio, TalkSilencesLiveAudioAndKeepsTheChoiceMadeMeanwhile) {
    devsim::RecorderOptions options;
    options.audioChannels = 1;
    options.talkFormatTag = 6;
    const std::int32_t device = AddLoggedInRecorder("intercom", options);
    devsim::RecorderServer& recorder = *recorders_.back();
    ASSERT_EQ(Open(KeyOf(device, 0), 1, 0), LIVE_OPEN_OK);
    ASSERT_TRUE(WaitFor([&] { return worker_.GetStreams().at(0).audioDecoder > 0; }));
    PostAudio(AUDIO_CONTROL_SELECT | AUDIO_CONTROL_VOLUME, device, 0, 100, 0);
    ASSERT_TRUE(Grows());

    std::uint8_t talk[kTalkRequestSize] = {};
    std::memcpy(talk, &device, sizeof(device));
    auto talkAudio = [&](std::uint32_t flags, std::int32_t volume, std::int32_t mute) {
        AudioControl control{flags, device, 0, volume, mute};
        bus_.PostMessageRecord(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_TALK_AUDIO, &control,
                               sizeof(control));
        Query(0);
    };

    // Muting live audio during a talk leaves it muted afterwards.
    ASSERT_EQ(SendForResult(MAILBOX_LIVE, BUS_TALK_START, talk, sizeof(talk)), TALK_REPLY_DONE);
    EXPECT_EQ(SendForResult(MAILBOX_LIVE, BUS_TALK_START, talk, sizeof(talk)), TALK_REPLY_FAILED)
        << "one talk at a time";
    talkAudio(AUDIO_CONTROL_VOLUME, 100, 0);
    EXPECT_TRUE(Grows()) << "the recorder's side of the talk";
    talkAudio(AUDIO_CONTROL_MUTE, 0, 1);
    EXPECT_TRUE(StaysSilent()) << "live audio is silent while talking";
    const int sentBefore = recorder.TalkMessagesReceived();
    EXPECT_TRUE(WaitFor([&] { return recorder.TalkMessagesReceived() > sentBefore + 2; }))
        << "the microphone keeps sending while the far end is muted";
    PostAudio(AUDIO_CONTROL_MUTE, device, 0, 0, 1);
    EXPECT_TRUE(StaysSilent());
    ASSERT_EQ(SendForResult(MAILBOX_LIVE, BUS_TALK_STOP, talk, sizeof(talk)), TALK_REPLY_DONE);
    EXPECT_TRUE(StaysSilent());
    // The recorder takes a new talk once it has seen the last one's connection closed.
    ASSERT_TRUE(
        WaitFor([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Talk) == 0; }));

    // Unmuting during a talk makes it audible once the talk ends.
    ASSERT_EQ(SendForResult(MAILBOX_LIVE, BUS_TALK_START, talk, sizeof(talk)), TALK_REPLY_DONE);
    talkAudio(AUDIO_CONTROL_MUTE, 0, 1);
    PostAudio(AUDIO_CONTROL_MUTE, device, 0, 0, 0);
    EXPECT_TRUE(StaysSilent());
    ASSERT_EQ(SendForResult(MAILBOX_LIVE, BUS_TALK_STOP, talk, sizeof(talk)), TALK_REPLY_DONE);
    EXPECT_TRUE(Grows());

    // A device that cannot talk answers the failure and leaves live audio alone.
    std::uint8_t unknown[kTalkRequestSize] = {};
    const std::int32_t nobody = 424242;
    std::memcpy(unknown, &nobody, sizeof(nobody));
    EXPECT_EQ(SendForResult(MAILBOX_LIVE, BUS_TALK_START, unknown, sizeof(unknown)),
              TALK_REPLY_FAILED);
    EXPECT_TRUE(Grows());
}

// ---- local recording -----------------------------------------------------------------------

struct ProbedAvi {
    bool ok = false;
    std::string videoCodec;
    int width = 0;
    int videoFrames = 0;
};

ProbedAvi ProbeAvi(const std::string& path) {
    ProbedAvi probed;
    const std::string command =
        "ffprobe -v error -count_frames -select_streams v -show_entries "
        "stream=codec_name,width,nb_read_frames -of default=nw=1 '" +
        path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return probed;
    }
    char line[512];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        std::string text(line);
        if (text.rfind("codec_name=", 0) == 0) {
            probed.videoCodec = text.substr(11, text.find_last_not_of("\r\n") - 10);
        } else if (text.rfind("width=", 0) == 0) {
            probed.width = std::atoi(text.c_str() + 6);
        } else if (text.rfind("nb_read_frames=", 0) == 0) {
            probed.videoFrames = std::atoi(text.c_str() + 15);
        }
    }
    probed.ok = pclose(pipe) == 0 && !probed.videoCodec.empty();
    return probed;
}

std::vector<std::uint8_t> RecordItems(const std::vector<LiveRecordItem>& items) {
    std::vector<std::uint8_t> bytes(items.size() * sizeof(LiveRecordItem));
    if (!items.empty()) {
        std::memcpy(bytes.data(), items.data(), bytes.size());
    }
    return bytes;
}

LiveRecordItem RecordItem(const std::string& folder, std::int32_t device, std::int32_t channel,
                          std::int32_t key) {
    LiveRecordItem item{};
    std::snprintf(item.recordFolder, sizeof(item.recordFolder), "%s/", folder.c_str());
    item.packSeconds = 0;
    item.deviceId = device;
    item.channel = channel;
    item.channelKey = key;
    std::snprintf(item.deviceName, sizeof(item.deviceName), "%s", "front door");
    return item;
}

// The video chunks an AVI file being written holds so far: its headers are written at the
// end, zeros until then, and every chunk after them is a FourCC and a length.
int VideoChunksWritten(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] == 0) {
        ++at;
    }
    int chunks = 0;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = bytes[at + 4] | (bytes[at + 5] << 8) | (bytes[at + 6] << 16) |
                                   (static_cast<std::uint32_t>(bytes[at + 7]) << 24);
        const std::size_t next = at + 8 + size + (size & 1);
        if (next > bytes.size()) {
            break;
        }
        chunks += std::memcmp(&bytes[at], "00dc", 4) == 0;
        at = next;
    }
    return chunks;
}

TEST_F(LiveView, LocalRecordingWritesAnAviAndAnswersTheRealResult) {
    const std::int32_t device = AddLoggedInRecorder("door");
    const std::string folder = folder_.Folder() + "/records";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(Open(KeyOf(device, 0), 1, 0), LIVE_OPEN_OK);

    const std::vector<std::uint8_t> start = RecordItems({RecordItem(folder, device, 0, 0)});
    EXPECT_EQ(SendForResult(MAILBOX_LIVE, BUS_RECORD_START, start.data(), start.size()),
              LIVE_RECORD_ALL_DONE);
    std::vector<std::string> files;
    auto listFiles = [&] {
        files.clear();
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            files.push_back(entry.path().string());
        }
        return files.size();
    };
    // A second of the recorder's frames on disk.
    EXPECT_TRUE(
        WaitFor([&] { return listFiles() == 1 && VideoChunksWritten(files[0]) >= 25; }, 60000));
    EXPECT_EQ(SendForResult(MAILBOX_LIVE, BUS_RECORD_STOP, start.data(), start.size()),
              LIVE_RECORD_ALL_DONE);

    ASSERT_EQ(listFiles(), 1u);
    EXPECT_EQ(std::filesystem::path(files[0]).extension(), ".avi");
    const ProbedAvi probed = ProbeAvi(files[0]);
    EXPECT_TRUE(probed.ok) << files[0];
    EXPECT_EQ(probed.videoCodec, "h264");
    EXPECT_EQ(probed.width, 704) << "the item's stream word asks for the main stream";
    EXPECT_GE(probed.videoFrames, 25);

    // Any item that fails makes the answer nonzero: the count of failed items.
    struct Case {
        const char* name;
        std::int32_t type;
        std::vector<LiveRecordItem> items;
        std::int32_t reply;
    } cases[] = {
        {"no items", BUS_RECORD_START, {}, 0},
        {"unknown device beside a good item",
         BUS_RECORD_START,
         {RecordItem(folder, 424242, 0, 0), RecordItem(folder, device, 1, 0)},
         1},
        {"the same channel twice", BUS_RECORD_START, {RecordItem(folder, device, 1, 0)}, 1},
        {"stop of both",
         BUS_RECORD_STOP,
         {RecordItem(folder, device, 1, 0), RecordItem(folder, device, 0, 0)},
         1},
        {"folder that cannot be made",
         BUS_RECORD_START,
         {RecordItem("/proc/no-such-place", device, 2, 0)},
         1},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = RecordItems(c.items);
        EXPECT_EQ(SendForResult(MAILBOX_LIVE, c.type, bytes.data(), bytes.size()), c.reply)
            << c.name;
    }
    SendForResult(MAILBOX_LIVE, BUS_RECORD_STOP, start.data(), start.size());
}

// ---- a decode pool that stays busy ---------------------------------------------------------

// A decoded-picture callback that holds its decoding thread while told to, so that every
// frame slot of the source's decoder fills up; it then hands the picture on as usual.
class HeldDecoder {
public:
    static void OnPicture(long deviceId, unsigned short channel, long stream,
                          decode_frameInfo frame, void* user) {
        auto* self = static_cast<HeldDecoder*>(user);
        {
            std::unique_lock lock(self->lock_);
            ++self->pictures_;
            self->changed_.notify_all();
            self->changed_.wait(lock, [&] { return !self->holding_; });
        }
        OnDecodedPicture(deviceId, channel, stream, frame, nullptr);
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

class LiveViewBusyDecoder : public LiveViewFixture {
protected:
    void TearDown() override {
        held_.Let();
        LiveViewFixture::TearDown();
    }
    HeldDecoder held_;
};

TEST_F(LiveViewBusyDecoder, FramesAreDroppedAfterTheRetryBudgetAndTheStreamResumesAtAKeyFrame) {
    constexpr int kRetries = 20;
    constexpr int kWaitMs = 5;
    constexpr auto kBudget = std::chrono::milliseconds(kRetries * kWaitMs);
    SetLiveDecodeRetry(kRetries, kWaitMs);
    EXPECT_EQ(LiveDecodeRetries(), kRetries);
    EXPECT_EQ(LiveDecodeRetryWaitMs(), kWaitMs);
    DECODE_SetDecDataCallback(&HeldDecoder::OnPicture, &held_);
    const std::int32_t device = AddLoggedInRecorder("busy");
    devsim::RecorderServer& recorder = *recorders_.back();
    held_.Hold();
    ASSERT_EQ(Open(KeyOf(device, 0), 1, 0), LIVE_OPEN_OK);
    ASSERT_TRUE(held_.WaitForPictures(1));

    // The recorder SDK's thread keeps delivering at the stream's rate: each frame waits at
    // most the budget, and the frames after a drop are skipped until the next key frame.
    const LiveFrameCounters before = worker_.GetFrameCounters();
    LiveFrameCounters during{};
    EXPECT_TRUE(WaitFor([&] {
        during = worker_.GetFrameCounters();
        return during.videoFrames - before.videoFrames >= 30u &&
               during.dropped - before.dropped >= 1u && during.skipped - before.skipped >= 20u;
    })) << "frames "
        << during.videoFrames - before.videoFrames << ", dropped "
        << during.dropped - before.dropped << ", skipped " << during.skipped - before.skipped;

    // One call measured on its own, with the recorder quiet: a key frame waits out the
    // budget and is dropped; the next frame is skipped without waiting for the decoder.
    ASSERT_TRUE(StallAndTakeWhatWasSent(recorder));
    std::string error;
    auto clip = devsim::GetVideoClip(352, 288, 0, &error);
    ASSERT_TRUE(clip) << error;
    const std::int32_t handle = worker_.GetStreams().at(0).playHandle;
    auto deliver = [&](const devsim::EncodedFrame& encoded) {
        CORVANE::_corvane_frame_info info{};
        info.size = sizeof(info);
        info.frameType = 1;
        info.dataLength = static_cast<std::uint32_t>(encoded.data.size());
        info.keyFrame = encoded.key ? 1 : 0;
        info.width = 352;
        info.height = 288;
        info.streamFlags = 0x80;
        const auto started = Clock::now();
        CLiveWorker::OnLiveFrame(handle, info, reinterpret_cast<const char*>(encoded.data.data()),
                                 &worker_);
        return Clock::now() - started;
    };
    ASSERT_TRUE(clip->frames[0].key);
    ASSERT_FALSE(clip->frames[1].key);
    const LiveFrameCounters quiet = worker_.GetFrameCounters();
    // Waiting out the budget takes at least the budget however loaded the machine; the upper
    // bound only tells giving up from waiting on.
    const auto keyWait = deliver(clip->frames[0]);
    EXPECT_GE(keyWait, kBudget);
    EXPECT_LT(keyWait, kBudget + test_wait::Guard(10000));
    const LiveFrameCounters afterKey = worker_.GetFrameCounters();
    EXPECT_EQ(afterKey.dropped, quiet.dropped + 1);
    deliver(clip->frames[1]);
    const LiveFrameCounters afterDelta = worker_.GetFrameCounters();
    EXPECT_EQ(afterDelta.skipped, afterKey.skipped + 1);
    EXPECT_EQ(afterDelta.dropped, afterKey.dropped);
    EXPECT_EQ(afterDelta.queued, afterKey.queued);

    // Once the decoder is free again the stream goes on from the next key frame.
    held_.Let();
    recorder.SetStalled(false);
    const int pictures = held_.Pictures();
    EXPECT_TRUE(held_.WaitForPictures(pictures + 30));
    EXPECT_TRUE(WaitForChannelInPort(0, 0));
}

// ---- frames the path must not take ---------------------------------------------------------

TEST_F(LiveView, FramesWithoutAStartCodeOrWithAShortFormatAreIgnored) {
    const std::int32_t device = AddLoggedInRecorder("odd");
    devsim::RecorderServer& recorder = *recorders_.back();
    ASSERT_EQ(Open(KeyOf(device, 0), 1, 0), LIVE_OPEN_OK);
    ASSERT_TRUE(WaitForChannelInPort(0, 0));
    ASSERT_TRUE(StallAndTakeWhatWasSent(recorder));
    const std::int32_t handle = worker_.GetStreams().at(0).playHandle;
    const LiveFrameCounters before = worker_.GetFrameCounters();

    const std::uint8_t noStartCode[] = {0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x10};
    CORVANE::_corvane_frame_info video{};
    video.frameType = 1;
    video.keyFrame = 1;
    video.width = 352;
    video.height = 288;
    video.dataLength = sizeof(noStartCode);
    CLiveWorker::OnLiveFrame(handle, video, reinterpret_cast<const char*>(noStartCode), &worker_);
    video.dataLength = 2;  // shorter than a start code
    CLiveWorker::OnLiveFrame(handle, video, reinterpret_cast<const char*>(noStartCode), &worker_);

    BITMAPINFOHEADER other{};
    other.biSize = 40;
    other.biWidth = 176;
    other.biHeight = 144;
    other.biCompression = DECODE_COMPRESSION_H264;
    CORVANE::_corvane_frame_info format{};
    format.frameType = 5;
    format.dataLength = 20;  // cut short
    CLiveWorker::OnLiveFrame(handle, format, reinterpret_cast<const char*>(&other), &worker_);
    // Frames of a handle no stream has are nobody's.
    format.dataLength = sizeof(other);
    CLiveWorker::OnLiveFrame(handle + 1000, format, reinterpret_cast<const char*>(&other),
                             &worker_);

    const LiveFrameCounters after = worker_.GetFrameCounters();
    EXPECT_EQ(after.videoFrames, before.videoFrames + 2);
    EXPECT_EQ(after.queued, before.queued);
    EXPECT_EQ(after.dropped, before.dropped);
    EXPECT_EQ(DecodedFormat(device, 0).biWidth, 352);
    recorder.SetStalled(false);
}

}  // namespace
