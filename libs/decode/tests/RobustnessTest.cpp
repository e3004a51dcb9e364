// Garbage, truncated and damaged access units through DECODE_DecodeOneFrame: the pool never
// crashes or overruns (this test runs under AddressSanitizer too), pictures keep the size of
// their format, and each source decodes exactly again from its next key frame.

#include <gtest/gtest.h>

#include <random>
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

std::vector<uint8_t> DamagedUnit(const std::vector<EncodedFrame>& frames, std::mt19937& random,
                                 int kind) {
    const std::vector<uint8_t>& real = frames[random() % frames.size()].data;
    std::vector<uint8_t> unit;
    switch (kind) {
        case 0:  // noise behind a start code and a random NAL header
            unit = {0, 0, 0, 1, static_cast<uint8_t>(random())};
            unit.resize(5 + random() % 20000);
            for (size_t i = 5; i < unit.size(); ++i) {
                unit[i] = static_cast<uint8_t>(random());
            }
            break;
        case 1:  // a real unit cut anywhere
            unit.assign(real.begin(), real.begin() + random() % real.size());
            break;
        case 2:  // a real unit with bytes flipped
            unit = real;
            for (int i = 0; i < 1 + static_cast<int>(random() % 40); ++i) {
                unit[random() % unit.size()] ^= static_cast<uint8_t>(1 + random() % 255);
            }
            break;
        case 3:  // two real units spliced at random points
        {
            const std::vector<uint8_t>& other = frames[random() % frames.size()].data;
            unit.assign(real.begin(), real.begin() + random() % real.size());
            unit.insert(unit.end(), other.begin() + random() % other.size(), other.end());
            break;
        }
        case 4:  // start codes only
            for (int i = 0; i < 1 + static_cast<int>(random() % 50); ++i) {
                unit.insert(unit.end(), {0, 0, 0, 1});
            }
            break;
        default:  // a whole slot of noise
            unit.resize(1048576);
            for (uint8_t& byte : unit) {
                byte = static_cast<uint8_t>(random());
            }
            break;
    }
    return unit;
}

TEST(DecodeRobustness, DamagedUnitsNeverCrashThePool) {
    const int sizes[][2] = {{352, 288}, {704, 576}};
    std::vector<EncodedFrame> streams[2] = {teststream::EncodeMovingPattern(352, 288, 50),
                                            teststream::EncodeMovingPattern(704, 576, 50)};
    ASSERT_EQ(streams[0].size(), 50u);
    ASSERT_EQ(streams[1].size(), 50u);

    PictureCollector collector;
    std::vector<std::jthread> feeders;
    // Stops the pool, whose workers call into `collector`, before it and the feeders go, also
    // when an assertion ends the test early; the feeders then join.
    const test_wait::AtScopeEnd stop([] {
        DECODE_Stop();
        DECODE_Quit();
    });
    ASSERT_EQ(DECODE_Initial(), 1);
    DECODE_SetDecDataCallback(&PictureCollector::Callback, &collector);
    DECODE_Start();
    for (long s = 0; s < 2; ++s) {
        DECODE_Start(9, s, 1);
        ASSERT_EQ(DECODE_SetVideoFormat(9, s, 1, H264Format(sizes[s][0], sizes[s][1])), 1);
    }

    for (long s = 0; s < 2; ++s) {
        feeders.emplace_back([&, s] {
            std::mt19937 random(1000 + s);
            const std::vector<EncodedFrame>& frames = streams[s];
            for (int round = 0; round < 400; ++round) {
                std::vector<uint8_t> unit;
                bool damaged = round % 3 != 0;
                const EncodedFrame& real = frames[round % frames.size()];
                if (damaged) {
                    unit = DamagedUnit(frames, random, static_cast<int>(random() % 12) % 6);
                } else {
                    unit = real.data;
                }
                encode_frame_info info{};
                info.keyFrame = damaged ? static_cast<int32_t>(random() % 2) : real.keyFrame;
                info.width = sizes[s][0];
                info.height = sizes[s][1];
                info.time = round;
                info.dataLength = static_cast<int32_t>(unit.size());
                info.data = unit.data();
                if (round % 97 == 0) {
                    info.dataLength = 0;  // an empty unit drains the decoder
                }
                long result = QueueWithRetry([&] { return DECODE_DecodeOneFrame(9, s, 1, info); });
                ASSERT_EQ(result, DECODE_FRAME_QUEUED);
            }
            // Too long for a slot: refused, never copied.
            std::vector<uint8_t> huge(1048577, 0);
            encode_frame_info tooLong{};
            tooLong.dataLength = static_cast<int32_t>(huge.size());
            tooLong.data = huge.data();
            ASSERT_EQ(DECODE_DecodeOneFrame(9, s, 1, tooLong), DECODE_FRAME_REFUSED);
        });
    }
    for (std::jthread& feeder : feeders) {
        feeder.join();
    }
    for (const ReceivedPicture& picture : collector.Pictures()) {
        const int s = static_cast<int>(picture.channel);
        ASSERT_EQ(picture.width, sizes[s][0]);
        ASSERT_EQ(picture.height, sizes[s][1]);
        ASSERT_EQ(picture.dataLength, sizes[s][0] * sizes[s][1] * 2);
    }

    // From the next key frame on, each source decodes its stream exactly again.
    const long marker = 100000;
    size_t before[2] = {collector.PicturesOf(9, 0, 1).size(), collector.PicturesOf(9, 1, 1).size()};
    for (long s = 0; s < 2; ++s) {
        for (int i = 0; i < 25; ++i) {
            encode_frame_info info = FrameInfo(streams[s][i], sizes[s][0], sizes[s][1],
                                               static_cast<int32_t>(marker + i));
            ASSERT_EQ(QueueWithRetry([&] { return DECODE_DecodeOneFrame(9, s, 1, info); }),
                      DECODE_FRAME_QUEUED);
        }
    }
    for (long s = 0; s < 2; ++s) {
        std::vector<teststream::PlanarPicture> reference = teststream::ReferenceDecode(streams[s]);
        test_wait::Eventually(
            [&] {
                std::vector<ReceivedPicture> got = collector.PicturesOf(9, s, 1);
                return !got.empty() && got.back().time == marker + 24;
            },
            60000, 1);
        std::vector<ReceivedPicture> got = collector.PicturesOf(9, s, 1);
        std::vector<ReceivedPicture> after(got.begin() + before[s], got.end());
        ASSERT_EQ(after.size(), 25u) << "source " << s;
        for (int i = 0; i < 25; ++i) {
            EXPECT_EQ(after[i].time, marker + i);
            ASSERT_EQ(after[i].data, ExpectedPicture(reference[i], sizes[s][0], sizes[s][1]))
                << "source " << s << " picture " << i;
        }
    }
}

}  // namespace
