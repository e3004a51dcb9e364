extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <functional>
#include <thread>

#include "RecordTestSupport.h"
#include "corvane/ByteOrder.h"
#include "devsim/VideoClip.h"

using namespace CORVANE;

namespace {

const std::uint32_t kT0 = RecorderTime(2013, 1, 5, 8);

// Decodes one access unit with libavcodec; the picture's size, or 0 x 0.
std::pair<int, int> DecodeKeyFrame(const std::vector<std::uint8_t>& unit) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::pair<int, int> size{0, 0};
    if (avcodec_open2(context, codec, nullptr) == 0) {
        packet->data = const_cast<std::uint8_t*>(unit.data());
        packet->size = static_cast<int>(unit.size());
        if (avcodec_send_packet(context, packet) == 0) {
            avcodec_send_packet(context, nullptr);
            if (avcodec_receive_frame(context, frame) == 0) {
                size = {frame->width, frame->height};
            }
        }
    }
    packet->data = nullptr;
    packet->size = 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return size;
}

// Channels 0 (with audio) and 1 recorded 08:00-09:00 on 2013-01-05; channel 2 nothing.
class PlaybackTest : public RecorderFixture {
protected:
    devsim::RecorderOptions Options() override {
        devsim::RecorderOptions options = RecorderFixture::Options();
        options.audioChannels = 1;
        options.recordings.now = kT0 + 86400;
        options.recordings.days = 0;
        options.recordWidth = 352;
        options.recordHeight = 288;
        options.maxPlaybackChannels = 3;
        return options;
    }

    void SetUp() override {
        RecorderFixture::SetUp();
        auto& disks = server->Model().Recordings();
        ASSERT_TRUE(disks.AddRecording(0, kT0, kT0 + 3600, CORVANE_RECORD_SCHEDULE));
        ASSERT_TRUE(disks.AddRecording(1, kT0, kT0 + 3600, CORVANE_RECORD_MOTION));
        login = Login(&handle);
        ASSERT_GE(login, 1);
    }

    int Play(std::vector<int> channels, std::uint32_t start, std::uint32_t end,
             FrameLog* log = nullptr) {
        _qv_time_ from = QvOf(start);
        _qv_time_ to = QvOf(end);
        int play = CORVANE_PlayBackByTime(handle, login, channels.data(),
                                          static_cast<int>(channels.size()), &from, &to, nullptr);
        if (play >= 1 && log) {
            EXPECT_EQ(CORVANE_SetPlayDataCallBack(handle, play, FrameLog::OnFrame, log), 1);
        }
        return play;
    }

    std::uint32_t Osd(int play) {
        _qv_time_ time{};
        return CORVANE_GetPlayBackOsdTime(handle, play, &time) == 1 ? SecondsOf(time) : 0;
    }

    // Recorder time, in microseconds, of the last video frame of `channel` delivered so far.
    static std::uint64_t Latest(FrameLog& log, int channel) {
        auto video = log.Video(channel);
        return video.empty() ? 0 : TimestampOf(video.back().info);
    }

    int handle = 0;
    int login = 0;
};

}  // namespace

TEST_F(PlaybackTest, ChannelsStartWithTheirFormatsAndAKeyFrameAtTheRequestedTime) {
    FrameLog log;
    const auto sdkEnd = EndSdkBeforeLocals();
    int play = Play({0, 1}, kT0 + 100, kT0 + 200, &log);
    ASSERT_GE(play, 1);
    ASSERT_TRUE(WaitFor([&] { return log.Video(1).size() >= 10; }));
    auto entries = log.Snapshot();
    for (int channel : {0, 1}) {
        std::vector<std::uint32_t> types;
        for (const auto& entry : entries) {
            if (static_cast<int>(entry.info.channel) == channel && types.size() < 3) {
                types.push_back(entry.info.frameType);
            }
        }
        // Video format, the audio format where the channel has audio, then video.
        const std::vector<std::uint32_t> withAudio = {5, 6, 1};
        const std::vector<std::uint32_t> withoutAudio = {5, 1, 1};
        EXPECT_EQ(types, channel == 0 ? withAudio : withoutAudio);
        auto video = log.Video(channel);
        ASSERT_GE(video.size(), 10u);
        EXPECT_EQ(TimestampOf(video[0].info), std::uint64_t{kT0 + 100} * 1000000);
        EXPECT_EQ(video[0].info.keyFrame, 1u);
        ASSERT_GE(video[0].data.size(), 4u);
        EXPECT_EQ(corvane::LoadU32(video[0].data.data()), 0x01000000u);  // 00 00 00 01
        EXPECT_EQ(DecodeKeyFrame(video[0].data), std::make_pair(352, 288));
        const devsim::BurntInStamp shown = devsim::ReadKeyFrameStamp(video[0].data);
        ASSERT_TRUE(shown.valid);
        EXPECT_EQ(shown.second, kT0 + 100);
        EXPECT_EQ(shown.channel, channel);
        for (std::size_t i = 1; i < video.size(); ++i) {
            EXPECT_EQ(TimestampOf(video[i].info) - TimestampOf(video[i - 1].info), 40000u);
        }
    }
    int audio = 0;
    for (const auto& entry : entries) {
        audio += entry.info.frameType == 2 ? 1 : 0;
        EXPECT_NE(entry.info.frameType == 2 && entry.info.channel == 1, true);
    }
    EXPECT_GT(audio, 0);
    std::uint32_t osd = Osd(play);
    EXPECT_GE(osd, kT0 + 100);
    EXPECT_LT(osd, kT0 + 110);
    EXPECT_EQ(CORVANE_StopPlayBack(handle, play), 1);
}

// Speeds are measured against a second playback at normal speed over the same time, so a
// loaded machine slows both alike. The recorder answers a command on the connection that
// carries the frames: what arrives after the answer was sent after the command.
TEST_F(PlaybackTest, SpeedsPauseAndSingleFramesChangeWhatIsDelivered) {
    FrameLog log;
    FrameLog reference;
    const auto sdkEnd = EndSdkBeforeLocals();
    int play = Play({0}, kT0 + 100, kT0 + 3000, &log);
    ASSERT_GE(play, 1);
    ASSERT_GE(Play({1}, kT0 + 100, kT0 + 3000, &reference), 1);
    ASSERT_TRUE(WaitFor([&] { return log.videoFrames >= 5 && reference.videoFrames >= 5; }));

    // Recorder time each playback covered since `from` (of both), until `done` holds.
    struct Covered {
        std::uint64_t play = 0;
        std::uint64_t reference = 0;
    };
    auto cover = [&](const std::function<bool(const Covered&)>& done) {
        const std::uint64_t playFrom = Latest(log, 0);
        const std::uint64_t referenceFrom = Latest(reference, 1);
        Covered covered;
        EXPECT_TRUE(WaitFor([&] {
            covered = {Latest(log, 0) - playFrom, Latest(reference, 1) - referenceFrom};
            return done(covered);
        }));
        return covered;
    };
    const std::uint64_t second = 1000000;
    // Normal speed: a second of recording takes at least a second to send, so the reference
    // has not covered two meanwhile.
    Covered normal = cover([&](const Covered& c) { return c.play >= second; });
    EXPECT_LT(normal.reference, 2 * second);

    // 4x: eight seconds take at least two, in which the reference covers about two.
    ASSERT_EQ(CORVANE_PlayBackControl(handle, play, CORVANE_PLAY_FORWARD, 8, nullptr), 1);
    Covered fast = cover([&](const Covered& c) { return c.play >= 8 * second; });
    EXPECT_LT(2 * fast.reference, fast.play);

    // 1/2x: while the reference covers two seconds, about one.
    ASSERT_EQ(CORVANE_PlayBackControl(handle, play, CORVANE_PLAY_FORWARD, 5, nullptr), 1);
    Covered slow = cover([&](const Covered& c) { return c.reference >= 2 * second; });
    EXPECT_LT(4 * slow.play, 3 * slow.reference);

    // Paused: nothing comes while the reference plays a second on, and a single frame asked
    // for after that is the next one, with nothing before it.
    ASSERT_EQ(CORVANE_PlayBackControl(handle, play, CORVANE_PLAY_PAUSE, 0, nullptr), 1);
    std::size_t mark = log.Size();
    const std::uint64_t pausedAt = Latest(log, 0);
    cover([&](const Covered& c) { return c.reference >= second; });
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(CORVANE_PlayBackControl(handle, play, CORVANE_PLAY_STEP, 0, nullptr), 1);
    }
    ASSERT_TRUE(WaitFor([&] { return log.Video(0, mark).size() >= 3; }));
    // Still paused after the single frames: the same again, with one more step as the barrier.
    cover([&](const Covered& c) { return c.reference >= second; });
    ASSERT_EQ(CORVANE_PlayBackControl(handle, play, CORVANE_PLAY_STEP, 0, nullptr), 1);
    ASSERT_TRUE(WaitFor([&] { return log.Video(0, mark).size() >= 4; }));
    auto steps = log.Video(0, mark);
    ASSERT_EQ(steps.size(), 4u);  // one frame a step, and nothing else
    EXPECT_EQ(TimestampOf(steps[0].info) - pausedAt, 40000u);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_EQ(TimestampOf(steps[i].info) - TimestampOf(steps[i - 1].info), 40000u);
    }
    EXPECT_EQ(Osd(play), TimestampOf(steps.back().info) / 1000000);

    mark = log.Size();
    ASSERT_EQ(CORVANE_PlayBackControl(handle, play, CORVANE_PLAY_BACKWARD, 10, nullptr), 1);
    ASSERT_TRUE(WaitFor([&] { return log.Video(0, mark).size() >= 4; }));
    auto back = log.Video(0, mark);
    for (std::size_t i = 1; i < back.size(); ++i) {
        EXPECT_LT(TimestampOf(back[i].info), TimestampOf(back[i - 1].info));
        EXPECT_EQ(back[i].info.keyFrame, 1u);
    }

    mark = log.Size();
    ASSERT_EQ(CORVANE_PlayBackControl(handle, play, CORVANE_PLAY_RESUME, 0, nullptr), 1);
    ASSERT_TRUE(WaitFor([&] { return log.Video(0, mark).size() >= 3; }));
    auto resumed = log.Video(0, mark);
    EXPECT_EQ(resumed[0].info.keyFrame, 1u);
    EXPECT_EQ(TimestampOf(resumed[1].info) - TimestampOf(resumed[0].info), 40000u);

    // Refused: unknown command, speed steps out of range.
    EXPECT_EQ(CORVANE_PlayBackControl(handle, play, 4, 0, nullptr), 0);
    EXPECT_EQ(CORVANE_PlayBackControl(handle, play, CORVANE_PLAY_FORWARD, 11, nullptr), 0);
    EXPECT_EQ(CORVANE_PlayBackControl(handle, play, CORVANE_PLAY_BACKWARD, 8, nullptr), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_PARAMETER);
    EXPECT_EQ(CORVANE_PlayBackControl(handle, play + 1000, CORVANE_PLAY_PAUSE, 0, nullptr), 0);
}

TEST_F(PlaybackTest, SeekMovesTheOsdTime) {
    FrameLog log;
    const auto sdkEnd = EndSdkBeforeLocals();
    int play = Play({0, 1}, kT0 + 100, kT0 + 3000, &log);
    ASSERT_GE(play, 1);
    ASSERT_TRUE(WaitFor([&] { return Osd(play) != 0; }));
    EXPECT_LT(Osd(play), kT0 + 200);

    unsigned int out = 7;
    ASSERT_EQ(CORVANE_PlayBackControl(handle, play, CORVANE_PLAY_SEEK, kT0 + 2000, &out), 1);
    EXPECT_EQ(out, 0u);
    std::size_t mark = log.Size();
    ASSERT_TRUE(WaitFor([&] { return log.Video(1, mark).size() >= 2; }));
    std::uint32_t osd = Osd(play);
    EXPECT_GE(osd, kT0 + 2000);
    EXPECT_LT(osd, kT0 + 2010);
    for (int channel : {0, 1}) {
        auto after = log.Video(channel, mark);
        ASSERT_FALSE(after.empty());
        // Everything after the answer follows the seek; the seek starts with a key frame at
        // the sought time (its callback may run before the control call returns), whose
        // picture shows the sought second.
        for (const auto& entry : after) {
            EXPECT_GE(TimestampOf(entry.info), std::uint64_t{kT0 + 2000} * 1000000);
        }
        auto all = log.Video(channel);
        auto sought = std::find_if(all.begin(), all.end(), [](const FrameLog::Entry& entry) {
            return TimestampOf(entry.info) == std::uint64_t{kT0 + 2000} * 1000000;
        });
        ASSERT_NE(sought, all.end());
        EXPECT_EQ(sought->info.keyFrame, 1u);
        EXPECT_EQ(devsim::ReadKeyFrameStamp(sought->data).second, kT0 + 2000);
    }
    // Back before the start of the playback, and never past its end.
    ASSERT_EQ(CORVANE_PlayBackControl(handle, play, CORVANE_PLAY_SEEK, kT0 + 10, nullptr), 1);
    ASSERT_TRUE(WaitFor([&] { return Osd(play) < kT0 + 100; }));
    EXPECT_GE(Osd(play), kT0 + 10);
    EXPECT_EQ(CORVANE_PlayBackControl(handle, play, CORVANE_PLAY_SEEK, kT0 + 3000, nullptr), 0);
}

TEST_F(PlaybackTest, StopEndsCallbacksAndRefusalsAreReported) {
    FrameLog log;
    const auto sdkEnd = EndSdkBeforeLocals();
    int play = Play({0}, kT0, kT0 + 3600, &log);
    ASSERT_GE(play, 1);
    ASSERT_TRUE(WaitFor([&] { return log.videoFrames >= 3; }));
    EXPECT_EQ(CORVANE_StopPlayBack(handle, play), 1);
    int calls = log.calls;
    // Nothing is sent once the recorder has seen the playback end.
    ASSERT_TRUE(
        WaitFor([&] { return server->ConnectionCount(devsim::ConnectionKind::Playback) == 0; }));
    EXPECT_EQ(log.calls, calls);
    EXPECT_EQ(CORVANE_StopPlayBack(handle, play), 0);
    EXPECT_EQ(Osd(play), 0u);

    // Bad channels and times; a recorder without a free playback answers busy (31).
    EXPECT_EQ(Play({}, kT0, kT0 + 60), -1);
    EXPECT_EQ(Play({9}, kT0, kT0 + 60), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_PARAMETER);
    EXPECT_EQ(Play({0, 0}, kT0, kT0 + 60), -1);
    EXPECT_EQ(Play({0}, kT0 + 60, kT0 + 60), -1);
    int first = Play({0, 1}, kT0, kT0 + 60);
    ASSERT_GE(first, 1);
    EXPECT_EQ(Play({1, 2}, kT0, kT0 + 60), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_BUSY);

    // Without a callback nothing is read yet, and control waits for one.
    EXPECT_EQ(CORVANE_PlayBackControl(handle, first, CORVANE_PLAY_PAUSE, 0, nullptr), 0);
    EXPECT_EQ(Osd(first), 0u);
    EXPECT_EQ(CORVANE_StopPlayBack(handle, first), 1);

    // A span without recordings plays nothing: no time to show.
    FrameLog empty;
    const auto sdkEndEmpty = EndSdkBeforeLocals();
    const std::uint64_t idle = server->PlaybackIdleRounds();
    int nothing = Play({2}, kT0, kT0 + 60, &empty);
    ASSERT_GE(nothing, 1);
    // Once the recorder found nothing to send, a control answer comes behind all it sent.
    ASSERT_TRUE(WaitFor([&] { return server->PlaybackIdleRounds() >= idle + 3; }));
    EXPECT_EQ(CORVANE_PlayBackControl(handle, nothing, CORVANE_PLAY_PAUSE, 0, nullptr), 1);
    EXPECT_EQ(empty.videoFrames, 0);
    EXPECT_EQ(Osd(nothing), 0u);

    // Logging out ends the login's playbacks.
    FrameLog later;
    const auto sdkEndLater = EndSdkBeforeLocals();
    int running = Play({1}, kT0, kT0 + 3600, &later);
    ASSERT_GE(running, 1);
    ASSERT_TRUE(WaitFor([&] { return later.videoFrames >= 2; }));
    ASSERT_EQ(CORVANE_Logout(handle, login), 1);
    calls = later.calls;
    EXPECT_TRUE(
        WaitFor([&] { return server->ConnectionCount(devsim::ConnectionKind::Playback) == 0; }));
    EXPECT_EQ(later.calls, calls);
    EXPECT_EQ(CORVANE_StopPlayBack(handle, running), 0);
}

TEST_F(PlaybackTest, StopFromInsideTheCallbackEndsThePlayback) {
    struct Context {
        int handle = 0;
        std::atomic<int> play{0};
        std::atomic<int> calls{0};
        std::atomic<int> stopped{-1};
    } context;
    const auto sdkEnd = EndSdkBeforeLocals();
    context.handle = handle;
    _qv_time_ from = QvOf(kT0);
    _qv_time_ to = QvOf(kT0 + 60);
    int channel = 0;
    int play = CORVANE_PlayBackByTime(handle, login, &channel, 1, &from, &to, nullptr);
    ASSERT_GE(play, 1);
    context.play = play;
    ASSERT_EQ(CORVANE_SetPlayDataCallBack(
                  handle, play,
                  [](int, _corvane_frame_info, const char*, void* user) {
                      auto* self = static_cast<Context*>(user);
                      if (++self->calls == 3) {
                          self->stopped = CORVANE_StopPlayBack(self->handle, self->play);
                      }
                  },
                  &context),
              1);
    ASSERT_TRUE(WaitFor([&] { return context.stopped != -1; }));
    EXPECT_EQ(context.stopped, 1);
    ASSERT_TRUE(
        WaitFor([&] { return server->ConnectionCount(devsim::ConnectionKind::Playback) == 0; }));
    EXPECT_EQ(context.calls, 3);
}
