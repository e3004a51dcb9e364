// The deliverable itself: libMarlo.so through its DECODE_* exports.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "DecodeTestSupport.h"
#include "decode/Decode.h"

namespace {

using decodetest::ExpectedPicture;
using decodetest::FrameInfo;
using decodetest::H264Format;
using decodetest::PictureCollector;
using decodetest::QueueWithRetry;
using decodetest::ReceivedPicture;
using teststream::EncodedFrame;
using teststream::PlanarPicture;

// One encoded test clip and what it must decode to. reference[i] is the expected picture for
// frames[i], so both vectors are read with the same index.
struct Stream {
    int width = 0;
    int height = 0;
    std::vector<EncodedFrame> frames;
    std::vector<PlanarPicture> reference;
};

// Encodes and decodes each size once and hands out the same clip afterwards. The list holds
// pointers, so a returned reference stays valid when a later size makes the vector grow. Lookup
// and insertion take no lock, so a size used from several threads must be requested once before
// those threads start; after that the calls only read.
const Stream& StreamOf(int width, int height) {
    static std::vector<std::unique_ptr<Stream>> streams;
    for (const auto& stream : streams) {
        if (stream->width == width && stream->height == height) {
            return *stream;
        }
    }
    auto stream = std::make_unique<Stream>();
    stream->width = width;
    stream->height = height;
    stream->frames = teststream::EncodeMovingPattern(width, height, 50);
    stream->reference = teststream::ReferenceDecode(stream->frames);
    streams.push_back(std::move(stream));
    return *streams.back();
}

// The three-part key that identifies a source in the library's calls, with the picture size
// announced for it.
struct Source {
    long deviceId, channel, stream;
    int width, height;
};

// Gives each test a running library whose pictures land in its own collector. The tests open their
// sources themselves. The library holds a raw pointer to the collector, which is a member and so
// outlives the stop and quit in TearDown.
class DecodeExports : public ::testing::Test {
protected:
    void SetUp() override {
        // The call order is initialise, register the callback, then start, so the callback is in
        // place before any frame can be queued. DECODE_Start without arguments starts the library
        // as a whole; the overload with three arguments adds one source.
        ASSERT_EQ(DECODE_Initial(), 1);
        ASSERT_EQ(DECODE_SetDecDataCallback(&PictureCollector::Callback, &collector_), 1);
        ASSERT_EQ(DECODE_Start(), 1);
    }

    void TearDown() override {
        // A callback held in the collector returns only after a release, so this comes before the
        // stop; otherwise a decoding thread could still be waiting inside it.
        collector_.Release();
        DECODE_Stop();
        DECODE_Quit();
    }

    // Queues one frame, trying again while no slot is free, and returns the final result. A
    // keyFrame of 0 or more replaces the frame's own key flag; the default of -1 leaves it. The
    // frame info points into the frame's data rather than copying it, so the frame must stay alive
    // during the call.
    static long Feed(const Source& source, const EncodedFrame& frame, int32_t time,
                     int keyFrame = -1) {
        encode_frame_info info = FrameInfo(frame, source.width, source.height, time);
        if (keyFrame >= 0) {
            info.keyFrame = keyFrame;
        }
        return QueueWithRetry([&] {
            return DECODE_DecodeOneFrame(source.deviceId, source.channel, source.stream, info);
        });
    }

    // Adds the source first and sets its format second, because a format for a key that was not
    // started is refused. A failed assertion here leaves only this helper, and the calling test
    // goes on.
    static void Open(const Source& source) {
        ASSERT_EQ(DECODE_Start(source.deviceId, source.channel, source.stream), 1);
        ASSERT_EQ(DECODE_SetVideoFormat(source.deviceId, source.channel, source.stream,
                                        H264Format(source.width, source.height)),
                  1);
    }

    // Every frame of the stream arrived once, in order, with its time and the picture
    // libavcodec itself decodes.
    void ExpectWholeStream(const Source& source, int32_t firstTime) {
        const Stream& stream = StreamOf(source.width, source.height);
        // Pictures of different sources may interleave in the collector. Filtering by key leaves
        // one source's pictures in arrival order, which is what the index checks below rely on.
        std::vector<ReceivedPicture> got =
            collector_.PicturesOf(source.deviceId, source.channel, source.stream);
        // Must be fatal: the loop uses the same index for the received pictures and the reference,
        // so a surplus picture would read past the reference.
        ASSERT_EQ(got.size(), stream.frames.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].width, source.width);
            EXPECT_EQ(got[i].height, source.height);
            // Times were fed as firstTime plus the frame index, so a lost, repeated or swapped
            // picture shows up here. With firstTime 5000, picture 3 must carry 5003.
            EXPECT_EQ(got[i].time, firstTime + static_cast<int32_t>(i));
            EXPECT_EQ(got[i].dataLength, source.width * source.height * 2);
            ASSERT_EQ(got[i].data,
                      ExpectedPicture(stream.reference[i], source.width, source.height))
                << "source " << source.deviceId << "/" << source.channel << "/" << source.stream
                << " picture " << i;
        }
    }

    PictureCollector collector_;
};

// The parameter is the picture's width and height.
class DecodeExportsSizes : public DecodeExports,
                           public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(DecodeExportsSizes, EveryFrameArrivesAsLibavcodecDecodesIt) {
    const auto [width, height] = GetParam();
    const Stream& stream = StreamOf(width, height);
    ASSERT_EQ(stream.frames.size(), 50u);
    ASSERT_EQ(stream.reference.size(), 50u);
    const Source source{11, 2, 1, width, height};
    Open(source);
    BITMAPINFOHEADER output{};
    ASSERT_EQ(DECODE_GetDecVideoFormat(11, 2, 1, &output), 1);
    EXPECT_EQ(output.biCompression, DECODE_COMPRESSION_YUY2);
    // YUY2 takes two bytes per pixel: 352 x 288 gives 202752 bytes and 704 x 576 gives 811008.
    EXPECT_EQ(output.biSizeImage, static_cast<uint32_t>(width * height * 2));
    for (size_t i = 0; i < stream.frames.size(); ++i) {
        ASSERT_EQ(Feed(source, stream.frames[i], 5000 + static_cast<int32_t>(i)),
                  DECODE_FRAME_QUEUED);
    }
    ASSERT_TRUE(collector_.WaitForCount(stream.frames.size()));
    ExpectWholeStream(source, 5000);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DecodeExportsSizes,
                         ::testing::Values(std::pair{352, 288}, std::pair{704, 576}),
                         [](const auto& info) {
                             // Builds names such as 352x288, since test names may hold only
                             // letters, digits and underscores.
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

// Keys that differ only in the stream are separate sources with their own decoders.
TEST_F(DecodeExports, SeveralSourcesAtOnce) {
    // The keys overlap on purpose: the first differs from the second only in the stream, from the
    // third in the channel and from the fourth in the device. A lookup that ignored one part would
    // mix their pictures.
    const Source sources[] = {{1, 1, 1, 352, 288}, {1, 1, 2, 352, 288}, {1, 2, 1, 704, 576},
                              {2, 1, 1, 704, 576}, {3, 7, 1, 352, 288}, {3, 8, 2, 704, 576}};
    size_t total = 0;
    for (const Source& source : sources) {
        Open(source);
        // Besides adding up the total of 6 x 50 = 300 pictures, this call fills the clip cache for
        // both sizes, so the feeder threads below only read it.
        total += StreamOf(source.width, source.height).frames.size();
    }
    std::vector<std::thread> feeders;
    for (const Source& source : sources) {
        // One thread feeds one source, which keeps the frames of that source in order while the
        // sources compete with each other.
        feeders.emplace_back([source] {
            const Stream& stream = StreamOf(source.width, source.height);
            for (size_t i = 0; i < stream.frames.size(); ++i) {
                ASSERT_EQ(Feed(source, stream.frames[i], static_cast<int32_t>(i)),
                          DECODE_FRAME_QUEUED);
            }
        });
    }
    for (std::thread& feeder : feeders) {
        feeder.join();
    }
    ASSERT_TRUE(collector_.WaitForCount(total));
    for (const Source& source : sources) {
        ExpectWholeStream(source, 0);
    }
}

TEST_F(DecodeExports, ChannelTable) {
    BITMAPINFOHEADER output;
    std::memset(static_cast<void*>(&output), 0x5A, sizeof(output));       // not left unwritten
    EXPECT_EQ(DECODE_SetVideoFormat(40, 1, 1, H264Format(352, 288)), 0);  // never started
    EXPECT_EQ(DECODE_GetDecVideoFormat(40, 1, 1, &output), 0);

    EXPECT_EQ(DECODE_Start(40, 1, 1), 1);
    EXPECT_EQ(DECODE_Start(40, 1, 1), 1);
    ASSERT_EQ(DECODE_GetDecVideoFormat(40, 1, 1, &output), 1);
    const BITMAPINFOHEADER zero{};
    EXPECT_EQ(0, std::memcmp(&output, &zero, sizeof(output)));  // no format yet

    BITMAPINFOHEADER input = H264Format(704, 576);
    // An otherwise untouched field gets a non-zero value, to show that it is carried from the
    // input format into the output format.
    input.biXPelsPerMeter = 3;
    ASSERT_EQ(DECODE_SetVideoFormat(40, 1, 1, input), 1);
    ASSERT_EQ(DECODE_GetDecVideoFormat(40, 1, 1, &output), 1);
    BITMAPINFOHEADER expected = input;
    // Only the compression and the image size may differ from the input; the comparison below
    // covers all remaining bytes.
    expected.biCompression = DECODE_COMPRESSION_YUY2;
    expected.biSizeImage = 704 * 576 * 2;
    EXPECT_EQ(0, std::memcmp(&output, &expected, sizeof(output)));

    // A format this library cannot decode leaves the source without decoder or output.
    BITMAPINFOHEADER motionJpeg = input;
    motionJpeg.biCompression = 0x47504A4D;
    EXPECT_EQ(DECODE_SetVideoFormat(40, 1, 1, motionJpeg), 1);
    ASSERT_EQ(DECODE_GetDecVideoFormat(40, 1, 1, &output), 1);
    EXPECT_EQ(0, std::memcmp(&output, &zero, sizeof(output)));
    BITMAPINFOHEADER absurd = H264Format(-704, 1 << 20);
    EXPECT_EQ(DECODE_SetVideoFormat(40, 1, 1, absurd), 1);
    ASSERT_EQ(DECODE_GetDecVideoFormat(40, 1, 1, &output), 1);
    EXPECT_EQ(0, std::memcmp(&output, &zero, sizeof(output)));
    const Source source{40, 1, 1, -704, 1 << 20};
    // Queuing still succeeds for a source without a decoder; the result tells that the frame was
    // accepted, not that a picture will follow.
    EXPECT_EQ(Feed(source, StreamOf(352, 288).frames[0], 0), DECODE_FRAME_QUEUED);

    DECODE_Stop(41, 1, 1);  // unknown: nothing happens
    ASSERT_EQ(DECODE_GetDecVideoFormat(40, 1, 1, &output), 1);
    DECODE_Stop(40, 1, 1);  // the key was started twice, yet one stop removes it
    EXPECT_EQ(DECODE_GetDecVideoFormat(40, 1, 1, &output), 0);
    EXPECT_EQ(DECODE_SetVideoFormat(40, 1, 1, input), 0);
}

TEST_F(DecodeExports, IdenticalFormatKeepsTheDecoderChangedFormatWaitsForAKeyFrame) {
    const Source source{50, 1, 1, 352, 288};
    const Stream& stream = StreamOf(352, 288);
    Open(source);
    ASSERT_EQ(Feed(source, stream.frames[0], 0), DECODE_FRAME_QUEUED);
    // Waiting for each picture before touching the format makes sure the earlier frame has gone
    // through the decoder in use at that time.
    ASSERT_TRUE(collector_.WaitForCount(1));
    // The same 40 bytes again: decoding goes on without a key frame.
    ASSERT_EQ(DECODE_SetVideoFormat(50, 1, 1, H264Format(352, 288)), 1);
    ASSERT_EQ(Feed(source, stream.frames[1], 1), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(2));
    // Only the image size differs: a new decoder, waiting for the key frame at 25.
    BITMAPINFOHEADER changed = H264Format(352, 288);
    changed.biSizeImage = 352 * 288 * 2;
    ASSERT_EQ(DECODE_SetVideoFormat(50, 1, 1, changed), 1);
    for (int i = 2; i < 27; ++i) {
        ASSERT_EQ(Feed(source, stream.frames[i], i), DECODE_FRAME_QUEUED);
    }
    // Frames 2 to 24 give no picture, so the two already received plus 25 and 26 make four. The
    // times checked below show that these are the right ones.
    ASSERT_TRUE(collector_.WaitForCount(4));
    std::vector<ReceivedPicture> got = collector_.PicturesOf(50, 1, 1);
    ASSERT_EQ(got.size(), 4u);
    const int expectedFrames[] = {0, 1, 25, 26};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].time, expectedFrames[i]);
        EXPECT_EQ(got[i].data, ExpectedPicture(stream.reference[expectedFrames[i]], 352, 288));
    }
}

TEST_F(DecodeExports, NotRunningBeforeStartAndAfterStop) {
    const Source source{60, 1, 1, 352, 288};
    Open(source);
    encode_frame_info info = FrameInfo(StreamOf(352, 288).frames[0], 352, 288, 0);
    DECODE_Stop();
    EXPECT_EQ(DECODE_DecodeOneFrame(60, 1, 1, info), DECODE_FRAME_NOT_RUNNING);
    EXPECT_EQ(DECODE_GetDecVideoFormat(60, 1, 1, nullptr), 0);  // every source is gone
    DECODE_Quit();
    ASSERT_EQ(DECODE_Initial(), 1);
    EXPECT_EQ(DECODE_DecodeOneFrame(60, 1, 1, info), DECODE_FRAME_NOT_RUNNING);
    ASSERT_EQ(DECODE_Start(), 1);
    // The key was not started again after the restart, yet the frame is queued: this call depends
    // on the library running, not on the source being known.
    EXPECT_EQ(DECODE_DecodeOneFrame(60, 1, 1, info), DECODE_FRAME_QUEUED);
}

// Shutdown with many frames in flight: every thread ends, nothing is left behind.
TEST_F(DecodeExports, StopAndQuitWithFramesPending) {
    std::vector<Source> sources;
    for (long channel = 0; channel < 12; ++channel) {
        sources.push_back({70, channel, 1, 704, 576});
        Open(sources.back());
    }
    const Stream& stream = StreamOf(704, 576);
    for (int i = 0; i < 10; ++i) {
        for (const Source& source : sources) {
            encode_frame_info info = FrameInfo(stream.frames[i], 704, 576, i);
            // Fed without retrying and with the result ignored, since some of the 120 frames may
            // find no free slot. The point is to reach the stop with work outstanding.
            DECODE_DecodeOneFrame(source.deviceId, source.channel, source.stream, info);
        }
    }
    DECODE_Stop();
    // Taken after the stop, so an equal count after the quit shows that no callback ran in
    // between.
    const size_t delivered = collector_.Count();
    DECODE_Quit();
    EXPECT_EQ(collector_.Count(), delivered);
    DECODE_Stop();  // again, and after Quit: harmless
    DECODE_Quit();
}

TEST_F(DecodeExports, CapturePictureWritesABmpOfTheNextPicture) {
    const Source source{80, 4, 2, 704, 576};
    Open(source);
    // Fetched before the thread starts, so the clip cache is not used from two threads. A key
    // frame decodes without earlier frames and can therefore be fed over and over.
    const EncodedFrame& keyFrame = StreamOf(704, 576).frames[0];
    std::atomic<bool> feeding{true};
    // The capture takes a picture decoded after the call, so frames must keep coming while it
    // waits. Until the join below, checks must not be fatal: returning early would destroy a
    // running thread and end the process.
    std::thread feeder([&] {
        while (feeding) {
            Feed(source, keyFrame, 0);
        }
    });
    std::vector<unsigned char> buffer(8294400);
    unsigned long size = 0;
    EXPECT_EQ(DECODE_CapturePictureJPEG(size, 80, 4, buffer.data(), buffer.size()), 1);
    // A BMP has 54 bytes of headers, then three bytes per pixel: 54 + 1216512 = 1216566. Rows of
    // 704 x 3 = 2112 bytes are a multiple of four and need no padding.
    EXPECT_EQ(size, 54u + 704 * 576 * 3);
    EXPECT_EQ(buffer[0], 'B');
    EXPECT_EQ(buffer[1], 'M');
    size = 0;
    // Room for the pixels but not for the headers, 54 bytes short; the capture must fail and leave
    // the size at 0.
    EXPECT_EQ(DECODE_CapturePictureJPEG(size, 80, 4, buffer.data(), 704 * 576 * 3), 0);
    EXPECT_EQ(size, 0u);
    feeding = false;
    feeder.join();
}

// The editors' capture takes the picture decoded last and waits for none: after the stream
// has gone silent it still answers, at once, and it answers nothing for a source that has
// decoded nothing, an unknown one, or a buffer too small for the whole file image.
TEST_F(DecodeExports, TheLatestPictureIsCapturedWithoutWaitingForAnother) {
    const Source silent{81, 2, 1, 704, 576};
    const Source idle{81, 3, 1, 704, 576};
    Open(silent);
    Open(idle);
    std::vector<unsigned char> buffer(8294400);
    unsigned long size = 0;
    // The source is open and has a format, but nothing was decoded yet, so there is no picture to
    // return.
    EXPECT_EQ(Marlo_CaptureLatestPicture(size, 81, 2, buffer.data(), buffer.size()), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Feed(silent, StreamOf(704, 576).frames[static_cast<std::size_t>(i)], i),
                  DECODE_FRAME_QUEUED);
    }
    // One picture is enough. The others may still be decoding, but all have the same size, so the
    // checks below hold whichever is latest.
    ASSERT_TRUE(collector_.WaitForCount(1));
    // Nothing more is fed: a capture that waited for the next picture would never get one.
    for (int round = 0; round < 2; ++round) {
        size = 0;
        // Cleared in each round, so the second one shows that a capture writes the image again and
        // does not use up the stored picture.
        std::fill(buffer.begin(), buffer.end(), 0);
        ASSERT_EQ(Marlo_CaptureLatestPicture(size, 81, 2, buffer.data(), buffer.size()), 1);
        EXPECT_EQ(size, 54u + 704 * 576 * 3);
        EXPECT_EQ(buffer[0], 'B');
        EXPECT_EQ(buffer[1], 'M');
    }
    struct Case {
        const char* name;
        long deviceId;
        unsigned long channel;
        unsigned long bufferSize;
    };
    for (const Case& c : {Case{"decoded nothing", 81, 3, 8294400}, Case{"unknown", 82, 2, 8294400},
                          Case{"buffer too small", 81, 2, 704 * 576 * 3}}) {
        SCOPED_TRACE(c.name);
        size = 0;
        EXPECT_EQ(
            Marlo_CaptureLatestPicture(size, c.deviceId, c.channel, buffer.data(), c.bufferSize),
            0);
        EXPECT_EQ(size, 0u);
    }
    DECODE_Stop(81, 2, 1);
    EXPECT_EQ(Marlo_CaptureLatestPicture(size, 81, 2, buffer.data(), buffer.size()), 0)
        << "a stopped source keeps no picture";
}

}  // namespace
