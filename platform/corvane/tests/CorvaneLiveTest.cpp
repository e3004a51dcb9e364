extern "C" {
#include <libavcodec/avcodec.h>
}

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "CorvaneTestSupport.h"
#include "corvane/ByteOrder.h"
#include "devsim/VideoClip.h"

using namespace CORVANE;

namespace {

// One callback delivery, with the bytes copied so they can be examined after the callback has
// returned.
struct Received {
    _corvane_frame_info info;
    std::vector<std::uint8_t> data;
};

// Collects what the live callback delivers, on the SDK's thread.
struct Collector {
    // Guards frames, which the SDK's thread fills while the test reads; the two counters are
    // atomic and can be read without it.
    std::mutex lock;
    std::vector<Received> frames;
    std::atomic<int> calls{0};
    std::atomic<int> handle{0};

    static void OnFrame(int playHandle, _corvane_frame_info info, const char* data, void* user) {
        auto* self = static_cast<Collector*>(user);
        self->handle = playHandle;
        std::lock_guard<std::mutex> guard(self->lock);
        self->frames.push_back({info, std::vector<std::uint8_t>(data, data + info.dataLength)});
        // Counted after the frame is stored, so a test that sees calls reach n finds at least n
        // frames.
        ++self->calls;
    }
    // Returns a copy, so the caller can walk the frames and keep pointers into them without
    // holding the lock.
    std::vector<Received> Snapshot() {
        std::lock_guard<std::mutex> guard(lock);
        return frames;
    }
    int CountOf(std::uint32_t type) {
        std::lock_guard<std::mutex> guard(lock);
        int count = 0;
        for (const auto& frame : frames) {
            count += frame.info.frameType == type ? 1 : 0;
        }
        return count;
    }
};

// Decodes one access unit with libavcodec; the picture's size, or 0 x 0.
std::pair<int, int> DecodeKeyFrame(const std::vector<std::uint8_t>& unit) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::pair<int, int> size{0, 0};
    // Any step that fails skips the rest and leaves the size at 0 x 0, while the cleanup below
    // still runs.
    if (avcodec_open2(context, codec, nullptr) == 0) {
        // The packet borrows the vector's memory. libavcodec's field is not const, hence the cast.
        packet->data = const_cast<std::uint8_t*>(unit.data());
        packet->size = static_cast<int>(unit.size());
        if (avcodec_send_packet(context, packet) == 0) {
            // A null packet tells the decoder that no more input follows. It may otherwise hold
            // the picture back while waiting for further frames.
            avcodec_send_packet(context, nullptr);
            if (avcodec_receive_frame(context, frame) == 0) {
                size = {frame->width, frame->height};
            }
        }
    }
    // The bytes belong to the vector, so the packet lets go of them before it is freed.
    packet->data = nullptr;
    packet->size = 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return size;
}

class LiveTest : public RecorderFixture {
protected:
    devsim::RecorderOptions Options() override {
        devsim::RecorderOptions options = RecorderFixture::Options();
        // Channel 0 gets audio and the others stay without it, which the audio test compares.
        options.audioChannels = 1;
        return options;
    }
};

}  // namespace

// Plays both streams of channel 2 and checks the order of packets, the fields of each video frame,
// and that the first frame decodes to the announced picture size.
TEST_F(LiveTest, MainAndSubStreamsDeliverFormatThenDecodableH264) {
    struct Case {
        int kind;
        int width;
        int height;
        std::uint32_t flag;
    };
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    for (const Case& test : {Case{0, 704, 576, 0x40}, Case{1, 352, 288, 0x80}}) {
        SCOPED_TRACE(test.kind);
        Collector collector;
        int play =
            CORVANE_LivePlay(handle, login, {2, test.kind, 0}, Collector::OnFrame, &collector);
        // Declared after the collector, so it is destroyed first: if an assertion returns early,
        // the stream is stopped before the object its callback writes to is gone. After the
        // regular stop below it is a repeat whose result is ignored.
        const test_wait::AtScopeEnd stopPlay([&] { CORVANE_StopLivePlay(handle, play); });
        ASSERT_GE(play, 1);
        ASSERT_TRUE(WaitFor([&] { return collector.CountOf(1) >= 30; }));
        // Stopped before the snapshot, so the frames examined are all that were delivered.
        EXPECT_EQ(CORVANE_StopLivePlay(handle, play), 0);
        auto frames = collector.Snapshot();
        EXPECT_EQ(collector.handle.load(), play);

        // The format packet has to come before any frame. Its 40 bytes hold the width at offset 4
        // and the codec's four letters at offset 16, where 'H' is the first byte and so the lowest
        // one, 0x48.
        ASSERT_EQ(frames[0].info.frameType, 5u);
        ASSERT_EQ(frames[0].data.size(), 40u);
        EXPECT_EQ(corvane::LoadU32(frames[0].data.data() + 4),
                  static_cast<std::uint32_t>(test.width));
        EXPECT_EQ(corvane::LoadU32(frames[0].data.data() + 16), 0x34363248u);  // "H264"
        const Received* first = nullptr;
        std::uint64_t last = 0;
        int keys = 0;
        for (const auto& frame : frames) {
            if (frame.info.frameType != 1) {
                continue;
            }
            ASSERT_GE(frame.data.size(), 4u);
            // Each frame begins with the H.264 start code 00 00 00 01.
            EXPECT_EQ(frame.data[0] | frame.data[1] | frame.data[2], 0);
            EXPECT_EQ(frame.data[3], 1);
            EXPECT_EQ(frame.info.channel, 2u);
            EXPECT_EQ(frame.info.streamFlags, test.flag);
            EXPECT_EQ(frame.info.width, static_cast<std::uint32_t>(test.width));
            EXPECT_EQ(frame.info.size, 56u);
            // The time arrives as two 32-bit halves. The high one is widened before the shift,
            // since shifting a 32-bit value by 32 is undefined.
            std::uint64_t stamp = (static_cast<std::uint64_t>(frame.info.timestampHigh) << 32) |
                                  frame.info.timestampLow;
            if (first) {
                // One second is 1000000 microseconds, and divided by 25 that makes 40000. Exact
                // equality also means that no frame is missing between two neighbours.
                EXPECT_EQ(stamp - last, 40000u);  // microseconds at 25 fps
            } else {
                first = &frame;
                // Decoding can't start in the middle of a group of pictures, so the first frame
                // delivered must be a key frame.
                EXPECT_EQ(frame.info.keyFrame, 1u);
            }
            last = stamp;
            keys += frame.info.keyFrame ? 1 : 0;
        }
        ASSERT_NE(first, nullptr);
        EXPECT_GE(keys, 1);
        // Compares the size in the coded picture itself, not just the one stated in the packet
        // fields.
        EXPECT_EQ(DecodeKeyFrame(first->data), std::make_pair(test.width, test.height));
        // The picture shows the recorder time the frame carries, its channel and stream.
        const devsim::BurntInStamp shown = devsim::ReadKeyFrameStamp(first->data);
        ASSERT_TRUE(shown.valid);
        const std::uint64_t firstStamp =
            (static_cast<std::uint64_t>(first->info.timestampHigh) << 32) |
            first->info.timestampLow;
        // The picture shows whole seconds, so the frame's microseconds are divided down before
        // comparing.
        EXPECT_EQ(shown.second, static_cast<std::int64_t>(firstStamp / 1000000));
        EXPECT_EQ(shown.channel, 2);
        EXPECT_EQ(shown.mainStream, test.kind == 0);
    }
}

TEST_F(LiveTest, AudioChannelSendsItsFormatAndFrames) {
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    Collector withAudio, withoutAudio;
    // Declared after both collectors, so the SDK ends before they are destroyed, also when an
    // assertion leaves the test early.
    const auto sdkEnd = EndSdkBeforeLocals();
    int a = CORVANE_LivePlay(handle, login, {0, 1, 0}, Collector::OnFrame, &withAudio);
    int b = CORVANE_LivePlay(handle, login, {1, 1, 0}, Collector::OnFrame, &withoutAudio);
    ASSERT_GE(a, 1);
    ASSERT_GE(b, 1);
    // Waits for video on the silent channel too; otherwise finding no audio there might just mean
    // that nothing had arrived yet.
    ASSERT_TRUE(WaitFor([&] { return withAudio.CountOf(2) >= 5 && withoutAudio.CountOf(1) >= 5; }));
    CORVANE_StopLivePlay(handle, a);
    CORVANE_StopLivePlay(handle, b);
    auto frames = withAudio.Snapshot();
    // The audio format comes second, straight after the video format at index 0 and before any
    // frame.
    EXPECT_EQ(frames[1].info.frameType, 6u);
    EXPECT_EQ(corvane::LoadU16(frames[1].data.data()), 6);  // A-law
    // Neither the audio format packet (6) nor audio frames (2) may appear for a channel without
    // sound.
    EXPECT_EQ(withoutAudio.CountOf(6) + withoutAudio.CountOf(2), 0);
    for (const auto& frame : frames) {
        if (frame.info.frameType == 2) {
            EXPECT_EQ(frame.data.size(), 320u);
        }
    }
}

// Once StopLivePlay has returned the caller may free its callback data, so a late call would write
// to a dead object. Five rounds use channels 0, 1, 2, 3 and 0 again.
TEST_F(LiveTest, NoCallbackAfterStopReturns) {
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    for (int round = 0; round < 5; ++round) {
        Collector collector;
        int play =
            CORVANE_LivePlay(handle, login, {round % 4, 1, 0}, Collector::OnFrame, &collector);
        const test_wait::AtScopeEnd stopPlay([&] { CORVANE_StopLivePlay(handle, play); });
        ASSERT_GE(play, 1);
        ASSERT_TRUE(WaitFor([&] { return collector.calls >= 2; }));
        ASSERT_EQ(CORVANE_StopLivePlay(handle, play), 0);
        // Read after the stop returned and compared once the recorder has lost the connection, so
        // a frame that was still on its way would raise the count.
        int seen = collector.calls;
        // Nothing is sent once the recorder has seen the stream end.
        ASSERT_TRUE(
            WaitFor([&] { return server->ConnectionCount(devsim::ConnectionKind::Live) == 0; }));
        EXPECT_EQ(collector.calls.load(), seen);
        // The number is used up by the first stop, which also makes the scope guard's later stop a
        // harmless repeat.
        EXPECT_EQ(CORVANE_StopLivePlay(handle, play), -1);
    }
    EXPECT_TRUE(
        WaitFor([&] { return server->ConnectionCount(devsim::ConnectionKind::Live) == 0; }));
}

// Varies one argument at a time: the channel, the stream kind, the login and the callback. The
// collector has to stay empty, so a refused request delivers nothing.
TEST_F(LiveTest, BadRequestsAreRefused) {
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    Collector collector;
    EXPECT_EQ(CORVANE_LivePlay(handle, login, {7, 0, 0}, Collector::OnFrame, &collector), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_PARAMETER);
    EXPECT_EQ(CORVANE_LivePlay(handle, login, {0, 2, 0}, Collector::OnFrame, &collector), -1);
    EXPECT_EQ(CORVANE_LivePlay(handle, login + 100, {0, 0, 0}, Collector::OnFrame, &collector), -1);
    EXPECT_EQ(CORVANE_LivePlay(handle, login, {0, 0, 0}, nullptr, &collector), -1);
    EXPECT_EQ(collector.calls.load(), 0);
}

TEST_F(LiveTest, LogoutStopsTheLoginsStreams) {
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    Collector collector;
    // Ends the SDK before the collector is destroyed, which matters here because the stream is not
    // stopped on its own.
    const auto sdkEnd = EndSdkBeforeLocals();
    ASSERT_GE(CORVANE_LivePlay(handle, login, {0, 1, 0}, Collector::OnFrame, &collector), 1);
    ASSERT_TRUE(WaitFor([&] { return collector.calls >= 3; }));
    CORVANE_Logout(handle, login);
    // Taken after the logout returned: by then the stream must be as silent as after an explicit
    // stop.
    int seen = collector.calls;
    ASSERT_TRUE(
        WaitFor([&] { return server->ConnectionCount(devsim::ConnectionKind::Live) == 0; }));
    EXPECT_EQ(collector.calls.load(), seen);
}

namespace {

// Keeps each message as its command and a copy of its bytes, in order of arrival. Unlike the
// atomics in Collector, loginId is a plain field written under the lock.
struct AlarmCollector {
    std::mutex lock;
    std::vector<std::pair<int, std::vector<std::uint8_t>>> messages;
    int loginId = 0;

    static int OnMessage(int command, int loginId, char* buffer, unsigned int length, void* user) {
        auto* self = static_cast<AlarmCollector*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->loginId = loginId;
        // A message of length 0 is kept as an empty vector; it stands for an empty list, such as
        // no alarm at all.
        self->messages.emplace_back(command, std::vector<std::uint8_t>(buffer, buffer + length));
        return 1;
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> guard(lock);
        return messages.size();
    }
};

}  // namespace

// Follows the messages by position: 0 and 1 are the state at opening, 2 is the alarm list and 3
// the recording list. Each wait for a count fixes that order before the next step.
TEST_F(LiveTest, AlarmsArriveOnTheMessageCallback) {
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    AlarmCollector alarms;
    const auto sdkEnd = EndSdkBeforeLocals();
    ASSERT_EQ(CORVANE_SetDVRMessageCallBack(handle, AlarmCollector::OnMessage, &alarms), 1);
    int channel = CORVANE_SetupAlarmChan(handle, login);
    ASSERT_GE(channel, 1);
    // A new alarm channel first gets the current state: no alarm, no recording.
    ASSERT_TRUE(WaitFor([&] { return alarms.Count() == 2; }));
    // Two alarms give 32 bytes, 16 for each, with the three values given here at offsets 0, 4 and
    // 8 of an entry. The recording list below has one entry of 8 bytes.
    server->SetAlarms({{0, 0, 1}, {1, 3, 0}});
    server->SetRecordStatus({{2, 1}});
    ASSERT_TRUE(WaitFor([&] { return alarms.Count() == 4; }));
    {
        // Held just for this block, so that it is free again when the channel is closed and a
        // callback can't be stuck on it.
        std::lock_guard<std::mutex> guard(alarms.lock);
        EXPECT_EQ(alarms.loginId, login);
        EXPECT_EQ(alarms.messages[0].first, 0);
        EXPECT_TRUE(alarms.messages[0].second.empty());
        const auto& entries = alarms.messages[2].second;
        ASSERT_EQ(alarms.messages[2].first, 0);
        ASSERT_EQ(entries.size(), 32u);
        EXPECT_EQ(corvane::LoadU32(entries.data()), 0u);       // motion
        EXPECT_EQ(corvane::LoadU32(entries.data() + 8), 1u);   // on channel 1
        EXPECT_EQ(corvane::LoadU32(entries.data() + 16), 1u);  // sensor
        EXPECT_EQ(corvane::LoadU32(entries.data() + 20), 3u);  // input 3
        ASSERT_EQ(alarms.messages[3].first, 1);
        ASSERT_EQ(alarms.messages[3].second.size(), 8u);
        EXPECT_EQ(corvane::LoadU32(alarms.messages[3].second.data()), 2u);
    }
    // Closed once answered: the recorder pushes nothing more, so nothing more can arrive.
    ASSERT_EQ(CORVANE_CloseAlarmChan(handle, channel), 1);
    // With the channel still open the next SetAlarms would be pushed and raise this count.
    const int pushes = server->AlarmPushCount();
    server->SetAlarms({});
    EXPECT_EQ(server->AlarmPushCount(), pushes) << "the close did not reach the recorder";
    EXPECT_EQ(alarms.Count(), 4u);
    EXPECT_EQ(CORVANE_CloseAlarmChan(handle, channel), 0);
}

// A recorder flooding pushes at a callback that is slow to return: only the newest waiting
// push of each kind is kept (each carries the whole list), so nothing grows and the newest
// state arrives.
TEST_F(LiveTest, AlarmFloodAtASlowCallbackKeepsTheNewestOfEachKind) {
    // A callback that records its message and then blocks until the test opens it. Two separate
    // locks are used, so the test can count messages while a callback is being held.
    struct Held {
        AlarmCollector alarms;
        std::mutex lock;
        std::condition_variable released;
        bool open = false;
        static int OnMessage(int command, int loginId, char* buffer, unsigned int length,
                             void* user) {
            auto* self = static_cast<Held*>(user);
            AlarmCollector::OnMessage(command, loginId, buffer, length, &self->alarms);
            std::unique_lock<std::mutex> guard(self->lock);
            // open stays true once set, so later messages pass straight through and a release that
            // comes before the wait is not lost.
            self->released.wait(guard, [self] { return self->open; });
            return 1;
        }
    } held;
    // Locals are destroyed in reverse order: first letGo releases the callback, then the SDK ends,
    // and last held goes away.
    const auto sdkEnd = EndSdkBeforeLocals();
    // Runs first: a callback held when an assertion ends the test is let go before the SDK
    // ends (which waits for it).
    const test_wait::AtScopeEnd letGo([&] {
        {
            std::lock_guard<std::mutex> guard(held.lock);
            held.open = true;
        }
        held.released.notify_all();
    });
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    ASSERT_EQ(CORVANE_SetDVRMessageCallBack(handle, Held::OnMessage, &held), 1);
    int channel = CORVANE_SetupAlarmChan(handle, login);
    ASSERT_GE(channel, 1);
    ASSERT_TRUE(WaitFor([&] { return held.alarms.Count() == 1; }));  // held in the callback
    // Sends 4000 pushes while the callback is blocked. Their first values are 0 for alarms and 1
    // for recordings; the two final pushes use 2 and 8, so they can be told apart from the flood.
    for (int i = 0; i < 2000; ++i) {
        server->SetAlarms({{0, 0, i % 3}});
        server->SetRecordStatus({{1, i % 3}});
    }
    server->SetAlarms({{2, 0, 3}});
    server->SetRecordStatus({{8, 3}});
    // The answer comes behind every push on the same connection.
    _corvane_deviceinfo fetched{};
    // Also shows that a held message callback does not keep other calls from being answered.
    ASSERT_EQ(CORVANE_GetDeviceInfo(handle, login, &fetched), 1);
    {
        std::lock_guard<std::mutex> guard(held.lock);
        held.open = true;
    }
    held.released.notify_all();
    // Looks backwards for the last message of the given kind and compares its first value. An
    // older match doesn't count, and a list too short to hold a value gives false.
    auto newest = [&](int kind, std::uint32_t first) {
        std::lock_guard<std::mutex> guard(held.alarms.lock);
        for (auto it = held.alarms.messages.rbegin(); it != held.alarms.messages.rend(); ++it) {
            if (it->first == kind) {
                return it->second.size() >= 4 && corvane::LoadU32(it->second.data()) == first;
            }
        }
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return newest(0, 2) && newest(1, 8); }));
    // The first push in the callback, the pushes of the first state, one of each kind.
    EXPECT_LE(held.alarms.Count(), 4u);
    ASSERT_EQ(CORVANE_CloseAlarmChan(handle, channel), 1);
}

// Most calls here return 0 when carried out and a negative value when refused, but PTZSetCruise
// returns 0 for a refusal.
TEST_F(LiveTest, PtzCallsAreCarriedOutAndRecorded) {
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    EXPECT_EQ(CORVANE_PTZControl_Other(handle, login, 1, 0xC001, 5), 0);
    EXPECT_EQ(CORVANE_PTZControl_Other(handle, login, 1, 0xC002, 5), 0);
    // This call stores preset 3, so the next one can use it. Preset 4 has not been stored, and the
    // same command is refused with -1.
    EXPECT_EQ(CORVANE_PTZPreset_Other(handle, login, 1, 15, 3), 0);
    EXPECT_EQ(CORVANE_PTZPreset_Other(handle, login, 1, 16, 3), 0);
    EXPECT_EQ(CORVANE_PTZPreset_Other(handle, login, 1, 16, 4), -1);  // never set
    EXPECT_EQ(CORVANE_PTZCruise_Other(handle, login, 1, 22, 2), 0);
    // Takes just the handle and sends nothing that is recorded; the speed shows up later in the
    // track call's event.
    EXPECT_EQ(CORVANE_PTZAutoSpeed(handle, 6), 0);
    EXPECT_EQ(CORVANE_PTZTrack_Other(handle, login, 1, 25), 0);
    EXPECT_EQ(CORVANE_PTZAutoScan_Other(handle, login, 1, 29), 0);
    EXPECT_EQ(CORVANE_PTZControl_Other(handle, login, 9, 0xC001, 5), -4);
    _qv_cruise_point_info points[2] = {{3, 4, 10}, {5, 2, 30}};
    EXPECT_NE(CORVANE_PTZSetCruise_Other(handle, login, 1, 2, points, 2), 0);
    // The array holds two points, so the count of 33 must be refused before any point is read.
    EXPECT_EQ(CORVANE_PTZSetCruise_Other(handle, login, 1, 2, points, 33), 0);

    auto events = server->Model().PtzEvents();
    // The two refused camera calls, the speed setting and the refused cruise leave no event, which
    // puts the track call at index 5 and the accepted cruise at index 7.
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].code, 0xC001u);
    EXPECT_EQ(events[0].speed, 5u);
    EXPECT_EQ(events[2].value, 3u);
    EXPECT_EQ(events[5].speed, 6u);
    EXPECT_EQ(events[7].command, corvane::REC_CMD_PTZ_SET_CRUISE);

    // What was stored shows in the channel's preset and cruise blocks.
    std::vector<std::uint8_t> block(6928);
    unsigned int returned = 0;
    ASSERT_EQ(CORVANE_GetDVRConfig(handle, login, 0xD02, 1, block.data(), 5136, &returned, 0), 1);
    EXPECT_EQ(corvane::LoadU32(block.data() + 12), 1u);
    // Preset 3 is the entry at 16 + 3 * 40 = 136, and the value checked is two bytes into it.
    EXPECT_EQ(corvane::LoadU16(block.data() + 16 + 3 * 40 + 2), 1);
    ASSERT_EQ(CORVANE_GetDVRConfig(handle, login, 0xD03, 1, block.data(), 6928, &returned, 0), 1);
    // Cruise 2 starts at 16 + 2 * 432 = 880. Its points begin 48 bytes in and take 12 bytes each,
    // so the second one is at 48 + 12 and starts with its preset, 5.
    const std::uint8_t* line = block.data() + 16 + 2 * 432;
    EXPECT_EQ(corvane::LoadU32(line), 1u);
    EXPECT_EQ(corvane::LoadU32(line + 8), 2u);
    EXPECT_EQ(corvane::LoadU32(line + 48 + 12), 5u);  // second point's preset
}

// Logs out on the SDK's own callback thread. A logout that waited for running callbacks to finish
// would here be waiting for itself.
TEST_F(LiveTest, LogoutFromInsideTheMessageCallbackEndsTheSession) {
    struct Target {
        int handle;
        int login;
        // Stays at -1 until the logout has returned. It is atomic because the callback's thread
        // writes it while the test polls it.
        std::atomic<int> result{-1};
    };
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    Target target{handle, login};
    const auto sdkEnd = EndSdkBeforeLocals();
    // The lambda captures nothing, so it converts to the plain function pointer the SDK takes; its
    // state comes in through user.
    auto callback = [](int, int, char*, unsigned int, void* user) {
        auto* self = static_cast<Target*>(user);
        // Just the first message logs out; one that still arrived afterwards would find the result
        // set and leave it alone.
        if (self->result < 0) {
            self->result = CORVANE_Logout(self->handle, self->login);
        }
        return 1;
    };
    ASSERT_EQ(CORVANE_SetDVRMessageCallBack(handle, callback, &target), 1);
    // Opening the alarm channel makes the recorder send its current state, and that message is
    // what runs the callback.
    ASSERT_GE(CORVANE_SetupAlarmChan(handle, login), 1);
    ASSERT_TRUE(WaitFor([&] { return target.result >= 0; }));
    EXPECT_EQ(target.result.load(), 1);
    EXPECT_EQ(CORVANE_GetDeviceStatus(handle, login), 0);
    EXPECT_TRUE(
        WaitFor([&] { return server->ConnectionCount(devsim::ConnectionKind::Control) == 0; }));
}
