/*
 * Compares the allocations of a bare decoder with those of the same frames sent through a
 * one-worker pool. Each side runs the stream twice to warm up and is counted during a third pass.
 * The passes through the pool wait for their pictures, so the worker's share falls inside the
 * count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "CountingAllocator.h"
#include "DecodeTestSupport.h"
#include "decode/DecodePool.h"
#include "decode/H264Decode.h"

namespace {

using decodetest::FrameInfo;
using decodetest::H264Format;

constexpr int kWidth = 352;
constexpr int kHeight = 288;
constexpr int kFrames = 50;

// The callback runs on the pool's worker while the test thread polls the count, hence the atomic.
struct CountingSink {
    std::atomic<int> pictures{0};
    static void Callback(long, unsigned short, long, decode_frameInfo, void* user) {
        static_cast<CountingSink*>(user)->pictures.fetch_add(1);
    }
};

// Once warm, a frame through the pool costs the allocations of its decoder alone: the slot,
// the queue, the picture and the hand-over to the worker allocate nothing, and no buffer is
// allocated at all.
TEST(DecodeAllocations, PoolAddsNoAllocationToTheDecoder) {
    const std::vector<teststream::EncodedFrame> frames =
        teststream::EncodeMovingPattern(kWidth, kHeight, kFrames);
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
    const BITMAPINFOHEADER input = H264Format(kWidth, kHeight);

    CH264Decode bare;
    BITMAPINFOHEADER output{};
    // Has to precede the first decode: it supplies biSizeImage for the buffer and the size limits
    // that Decode checks.
    bare.SetFormat(&input, &output);
    ASSERT_EQ(bare.Create(&input, &output), 0);
    std::vector<uint8_t> picture(static_cast<size_t>(output.biSizeImage));
    auto barePass = [&] {
        for (const teststream::EncodedFrame& frame : frames) {
            // Set anew for every frame, because Decode replaces the capacity in bytes with the
            // pixel count.
            int length = static_cast<int>(picture.size());
            bare.Decode(frame.data.data(), static_cast<int>(frame.data.size()), picture.data(),
                        &length, 0);
        }
    };
    barePass();
    barePass();
    counting_allocator::Start();
    barePass();
    const counting_allocator::Counts bareCounts = counting_allocator::Stop();

    CountingSink sink;
    CDecodePool pool(CDecodePool::Settings{1, 10000});
    pool.Initial();
    pool.SetDecDataCallback(&CountingSink::Callback, &sink);
    pool.Start();
    const VideoSourceKey key{1, 2, 1};
    pool.Start(key);
    ASSERT_EQ(pool.SetVideoFormat(key, input), 1);
    auto poolPass = [&](int pass) {
        for (int i = 0; i < kFrames; ++i) {
            // The 50 frames outnumber the source's slots, so the call must be able to wait for
            // room.
            ASSERT_EQ(
                pool.QueueFrame(key, FrameInfo(frames[static_cast<size_t>(i)], kWidth, kHeight, i),
                                60000),
                DECODE_FRAME_QUEUED);
        }
        // The sink counts over all passes, so pass 2 waits for 150 pictures. Returning earlier
        // would let counting stop while the worker still decodes.
        ASSERT_TRUE(test_wait::Eventually(
            [&] { return sink.pictures.load() == (pass + 1) * kFrames; }, 60000, 1));
    };
    poolPass(0);
    poolPass(1);
    counting_allocator::Start();
    poolPass(2);
    const counting_allocator::Counts poolCounts = counting_allocator::Stop();
    // Joins the worker, so no callback can reach `sink` afterwards.
    pool.Stop();
    pool.Quit();

    EXPECT_EQ(bareCounts.buffers, 0u);
    EXPECT_EQ(poolCounts.buffers, 0u);
    // Both counts cover one pass of the same 50 frames, so a single extra allocation in the pool
    // breaks the equality.
    EXPECT_EQ(poolCounts.calls, bareCounts.calls);
}

}  // namespace
