// The simulated channels' pictures: each second is its own group of pictures that shows
// its date and time, and a stream entered anywhere decodes from its first frame on; a clip
// read from a raw H.264 file comes back frame by frame.

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "devsim/VideoClip.h"

namespace {

// One decoder fed frame after frame, as a client decodes a stream.
class StreamDecoder {
public:
    // A failed open is kept in open_, so Decode then returns an invalid stamp and the test fails
    // on that instead of using an unopened context.
    StreamDecoder() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        context_ = avcodec_alloc_context3(codec);
        // Decode expects the picture from the same call that sent its packet, so the decoder is
        // asked not to hold pictures back.
        context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
        open_ = avcodec_open2(context_, codec, nullptr) == 0;
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
    }
    // The FFmpeg functions take the address of each pointer and accept null, so a partly built
    // decoder can be torn down too.
    ~StreamDecoder() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&context_);
    }

    // The stamp of the picture this frame decodes to; invalid when it decodes to nothing or
    // with errors (a frame whose reference is missing).
    devsim::BurntInStamp Decode(const devsim::EncodedFrame& encoded) {
        devsim::BurntInStamp stamp;
        // AVPacket has no const data pointer, hence the cast. The packet merely borrows the
        // frame's bytes for this call.
        packet_->data = const_cast<std::uint8_t*>(encoded.data.data());
        packet_->size = static_cast<int>(encoded.data.size());
        // The steps short-circuit: a picture is fetched after its packet was accepted, and its
        // error flags are read after a picture arrived. If any step fails, the stamp stays as it
        // was constructed.
        if (open_ && avcodec_send_packet(context_, packet_) == 0 &&
            avcodec_receive_frame(context_, frame_) == 0 && frame_->decode_error_flags == 0) {
            stamp = devsim::ReadBurntInStamp([&](int x, int y) {
                // Plane 0 holds the luma. Rows are linesize apart, which can be more than the
                // picture's width.
                return static_cast<int>(frame_->data[0][y * frame_->linesize[0] + x]);
            });
        }
        // Drops the borrowed pointer, so the packet does not refer to bytes the caller may free
        // after the call.
        packet_->data = nullptr;
        packet_->size = 0;
        return stamp;
    }

private:
    // Holds the reference pictures between calls, which is why frames must be passed to one
    // decoder in playing order.
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool open_ = false;
};

constexpr std::int64_t kSecond = 1766102400;  // 2025-12-19 00:00:00 as if UTC
// 40 ms a frame, so frames 0 to 24 fill a second and frame 25 is the first of the next.
constexpr std::int64_t kFrameUs = 40000;

TEST(VideoTimeline, EveryFrameShowsItsSecondAcrossEntriesSecondsAndJumps) {
    devsim::VideoTimeline timeline(352, 288, 6, false);
    StreamDecoder decoder;
    std::vector<std::int64_t> times;
    // Entered in the middle of a second, on into the next, then a jump back and one ahead.
    for (int frame = 10; frame < 40; ++frame) {
        times.push_back(kSecond * 1000000 + frame * kFrameUs);
    }
    for (int frame = 3; frame < 8; ++frame) {
        times.push_back((kSecond - 30) * 1000000 + frame * kFrameUs);
    }
    // The last frame of one second and the first of the next are 40 ms apart. The first is a jump
    // ahead; the other follows on and is a key frame merely because a second begins.
    times.push_back((kSecond + 500) * 1000000 + 24 * kFrameUs);
    times.push_back((kSecond + 501) * 1000000);
    for (std::size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE(i);
        std::string error;
        const devsim::EncodedFrame* frame = timeline.FrameAt(times[i], false, &error);
        ASSERT_NE(frame, nullptr) << error;
        // An entry is the first request or one that does not follow its predecessor by one frame,
        // here indices 0, 30 and 35. Key frames are expected there and at whole seconds, indices
        // 15 and 36.
        const bool entry = i == 0 || times[i] != times[i - 1] + kFrameUs;
        EXPECT_EQ(frame->key, entry || times[i] % 1000000 == 0);
        const devsim::BurntInStamp shown = decoder.Decode(*frame);
        // A P frame sent after a jump without its reference would fail here, since Decode gives no
        // valid stamp for a picture with errors.
        ASSERT_TRUE(shown.valid);
        EXPECT_EQ(shown.second, times[i] / 1000000);
        EXPECT_EQ(shown.channel, 6);
        EXPECT_FALSE(shown.mainStream);
    }
}

TEST(VideoTimeline, KeyFramesOnlyAndSharedSeconds) {
    devsim::VideoTimeline fast(704, 576, 0, true);
    // Seconds are visited backwards, and each request lies 280 ms into its second. With key frames
    // alone requested, every answer must be decodable by itself, so the stamp is read from the
    // frame's data without a running decoder.
    for (std::int64_t second : {kSecond + 16, kSecond, kSecond - 8}) {
        std::string error;
        const devsim::EncodedFrame* frame =
            fast.FrameAt(second * 1000000 + 7 * kFrameUs, true, &error);
        ASSERT_NE(frame, nullptr) << error;
        EXPECT_TRUE(frame->key);
        const devsim::BurntInStamp shown = devsim::ReadKeyFrameStamp(frame->data);
        EXPECT_TRUE(shown.valid);
        EXPECT_EQ(shown.second, second);
        EXPECT_TRUE(shown.mainStream);
    }
    // Two streams of one channel and second share one encoding.
    std::string error;
    // Compares addresses, not contents. Both returned handles live until the comparison is over,
    // so equal pointers mean one shared object and not memory used again.
    EXPECT_EQ(devsim::GetVideoSecond(352, 288, 2, false, kSecond, 0, false, &error).get(),
              devsim::GetVideoSecond(352, 288, 2, false, kSecond, 0, false, &error).get());
    EXPECT_EQ(devsim::GetVideoSecond(352, 288, 2, false, kSecond, 25, false, &error), nullptr);
}

TEST(VideoTimeline, CameraLookStillShowsItsSecond) {
    devsim::VideoTimeline timeline(704, 576, 9, true, devsim::VideoLook::kCamera);
    StreamDecoder decoder;
    // Enters at 0.8 seconds and crosses into the next second at frame 25, so both an entry and a
    // change of second are covered with this look.
    for (int frame = 20; frame < 30; ++frame) {
        const std::int64_t timeUs = kSecond * 1000000 + frame * kFrameUs;
        std::string error;
        const devsim::EncodedFrame* encoded = timeline.FrameAt(timeUs, false, &error);
        ASSERT_NE(encoded, nullptr) << error;
        const devsim::BurntInStamp shown = decoder.Decode(*encoded);
        ASSERT_TRUE(shown.valid) << frame;
        EXPECT_EQ(shown.second, timeUs / 1000000);
        EXPECT_EQ(shown.channel, 9);
    }
}

std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = ::testing::TempDir() + "/" + name;
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the file
    // can be read once the path is returned. Writing a name again replaces the earlier contents.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return path;
}

// Two seconds of a channel's pictures, as an encoder writes them to a raw stream.
std::vector<devsim::EncodedFrame> TwoSeconds(int width, int height) {
    std::vector<devsim::EncodedFrame> frames;
    for (std::int64_t second : {kSecond, kSecond + 1}) {
        std::string error;
        auto clip = devsim::GetVideoSecond(width, height, 4, false, second, 0, false, &error);
        // A function that returns a value cannot use ASSERT, so a failure is recorded here and the
        // null clip skipped. Callers then notice the shortage by their check for 50 frames.
        EXPECT_NE(clip, nullptr) << error;
        if (clip) {
            frames.insert(frames.end(), clip->frames.begin(), clip->frames.end());
        }
    }
    return frames;
}

TEST(VideoClipFile, ARawStreamComesBackFrameByFrameAtItsOwnSize) {
    const std::vector<devsim::EncodedFrame> frames = TwoSeconds(320, 240);
    ASSERT_EQ(frames.size(), 50u);
    std::vector<std::uint8_t> raw;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Every other unit with a three-byte start code, as encoders also write them.
        const std::size_t skip = i % 2 == 1 ? 1 : 0;
        // Leaving out the first byte turns the start code 00 00 00 01 into 00 00 01. Odd indices
        // get the short form, so the loader has to split the stream at both.
        raw.insert(raw.end(), frames[i].data.begin() + static_cast<long>(skip),
                   frames[i].data.end());
    }
    std::string error;
    auto clip = devsim::LoadVideoClipFile(WriteFile("two-seconds.h264", raw), &error);
    ASSERT_NE(clip, nullptr) << error;
    // The loader is given a path and no dimensions, so the size has to come from the stream
    // itself.
    EXPECT_EQ(clip->width, 320);
    EXPECT_EQ(clip->height, 240);
    ASSERT_EQ(clip->frames.size(), frames.size());
    StreamDecoder decoder;
    for (std::size_t i = 0; i < clip->frames.size(); ++i) {
        SCOPED_TRACE(i);
        // Key frames stand at 0 and 25, one for each second; i / 25 below picks the second in the
        // same way.
        EXPECT_EQ(clip->frames[i].key, i % 25 == 0);
        const devsim::BurntInStamp shown = decoder.Decode(clip->frames[i]);
        ASSERT_TRUE(shown.valid);
        EXPECT_EQ(shown.second, kSecond + static_cast<std::int64_t>(i / 25));
    }
}

TEST(VideoClipFile, FilesWithoutAClipThatStartsWithAKeyFrameAreRefused) {
    const std::vector<devsim::EncodedFrame> frames = TwoSeconds(352, 288);
    ASSERT_EQ(frames.size(), 50u);
    std::vector<std::uint8_t> fromSecondFrame;
    // Leaves out the opening key frame. The key frame at index 25 is still in the bytes, yet a
    // clip has to begin with one.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        fromSecondFrame.insert(fromSecondFrame.end(), frames[i].data.begin(), frames[i].data.end());
    }
    // The key frame's slice alone, without the parameter sets in front of it.
    std::vector<std::uint8_t> bareKey;
    const std::vector<std::uint8_t>& key = frames[0].data;
    for (std::size_t i = 0; i + 4 < key.size(); ++i) {
        // Looks for a 00 00 01 start code whose next byte has 5 in its low five bits, the H.264
        // unit type of an IDR slice. Units ahead of it, such as the parameter sets, are cut off.
        if (key[i] == 0 && key[i + 1] == 0 && key[i + 2] == 1 && (key[i + 3] & 0x1F) == 5) {
            bareKey.assign(key.begin() + static_cast<long>(i), key.end());
            break;
        }
    }
    // If the search found nothing, the case would test an empty file and expect the wrong reason.
    ASSERT_FALSE(bareKey.empty());
    // 0x41 has unit type 1, a slice that is not IDR. The 0xFF filling contains no start code, so
    // all of it counts as one unit, six bytes above 1 MiB.
    std::vector<std::uint8_t> huge = {0, 0, 0, 1, 0x41, 0x80};
    huge.resize(huge.size() + (1u << 20), 0xFF);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // Each case names the reason its message must contain. In the parameter sets case 0x67 and
    // 0x68 are unit types 7 and 8, so there are units but no picture.
    const Case cases[] = {
        {"empty", {}, "no H.264 pictures"},
        {"text", {'n', 'o', ' ', 'v', 'i', 'd', 'e', 'o'}, "no H.264 pictures"},
        {"parameter sets only",
         {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xCE},
         "no H.264 pictures"},
        {"a P frame first", fromSecondFrame, "does not start with a key frame"},
        {"a key frame without its parameter sets", bareKey, "does not start with a key frame"},
        {"a frame of more than 1 MiB", huge, "more than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::string path = WriteFile("refused.h264", c.bytes);
        EXPECT_EQ(devsim::LoadVideoClipFile(path, &error), nullptr);
        // The message must name the file as well as the reason.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(devsim::LoadVideoClipFile(::testing::TempDir() + "/absent.h264", &error), nullptr);
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

TEST(BurntInStamp, DamagedStripesAreNotRead) {
    // All cells start out false, so nothing but the marker in cell 0 separates an unreadable
    // stripe from a valid stamp of zeros.
    bool cells[48] = {};
    EXPECT_FALSE(devsim::ReadBurntInStampFromCells(cells).valid);  // no marker
    cells[0] = true;
    EXPECT_TRUE(devsim::ReadBurntInStampFromCells(cells).valid);  // second 0, channel 0, sub
    cells[10] = true;                                             // a data bit flipped
    // One changed data cell must make the whole stamp invalid; it must not be read as another
    // second or channel.
    EXPECT_FALSE(devsim::ReadBurntInStampFromCells(cells).valid);
}

}  // namespace
