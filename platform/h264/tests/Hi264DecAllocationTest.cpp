#include <gtest/gtest.h>

#include <vector>

#include "CountingAllocator.h"
#include "TestStream.h"
#include "h264/Hi264Dec.h"

namespace {

// Once a decoder has seen its stream, a further pass over it (key frames with their
// parameter sets included) allocates no buffer: pictures come from libavcodec's pools, the
// unit copy is reused and repeated parameter sets are not parsed into new tables.
TEST(Hi264DecAllocations, SteadyStateAllocatesNoBuffer) {
    const std::vector<teststream::EncodedFrame> frames =
        teststream::EncodeMovingPattern(352, 288, 50);
    ASSERT_EQ(frames.size(), 50u);
    Hi264DecHandle decoder = Hi264DecCreate(nullptr);
    ASSERT_NE(decoder, nullptr);
    auto pass = [&] {
        int pictures = 0;
        for (const teststream::EncodedFrame& frame : frames) {
            Hi264DecPicture picture{};
            pictures +=
                Hi264DecAU(decoder, frame.data.data(), static_cast<int32_t>(frame.data.size()), 0,
                           &picture, 0) == HI264DEC_OK;
        }
        return pictures;
    };
    EXPECT_EQ(pass(), 50);
    EXPECT_EQ(pass(), 50);
    counting_allocator::Start();
    const int pictures = pass();
    const counting_allocator::Counts counts = counting_allocator::Stop();
    EXPECT_EQ(pictures, 50);
    EXPECT_EQ(counts.buffers, 0u);
    RecordProperty("allocations_per_frame", static_cast<int>(counts.calls / 50));
    Hi264DecDestroy(decoder);
}

}  // namespace
