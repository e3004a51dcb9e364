#include "h264/Hi264Dec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "TestStream.h"

namespace {

using teststream::EncodedFrame;
using teststream::PlanarPicture;

struct DecoderHandle {
    Hi264DecHandle handle = Hi264DecCreate(nullptr);
    ~DecoderHandle() { Hi264DecDestroy(handle); }
};

int32_t DecodeUnit(Hi264DecHandle handle, const std::vector<uint8_t>& unit,
                   Hi264DecPicture* picture) {
    std::memset(picture, 0, sizeof(*picture));
    return Hi264DecAU(handle, unit.data(), static_cast<int32_t>(unit.size()), 0, picture, 0);
}

// Compares the picture record's planes, read through its strides, with the reference.
void ExpectSamePlanes(const Hi264DecPicture& picture, const PlanarPicture& reference, int index) {
    ASSERT_EQ(static_cast<int>(picture.width), reference.width) << "frame " << index;
    ASSERT_EQ(static_cast<int>(picture.height), reference.height) << "frame " << index;
    ASSERT_EQ(picture.chromaStride * 2, picture.lumaStride);
    for (int y = 0; y < reference.height; ++y) {
        ASSERT_EQ(0, std::memcmp(picture.luma + y * picture.lumaStride,
                                 &reference.luma[y * reference.width], reference.width))
            << "frame " << index << " luma row " << y;
    }
    int chromaWidth = reference.width / 2;
    for (int y = 0; y < reference.height / 2; ++y) {
        ASSERT_EQ(0, std::memcmp(picture.chromaU + y * (picture.lumaStride / 2),
                                 &reference.chromaU[y * chromaWidth], chromaWidth));
        ASSERT_EQ(0, std::memcmp(picture.chromaV + y * (picture.lumaStride / 2),
                                 &reference.chromaV[y * chromaWidth], chromaWidth));
    }
}

class Hi264DecSizes : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(Hi264DecSizes, EveryUnitGivesTheReferencePicture) {
    auto [width, height] = GetParam();
    std::vector<EncodedFrame> frames = teststream::EncodeMovingPattern(width, height, 30);
    ASSERT_EQ(frames.size(), 30u);
    EXPECT_TRUE(frames[0].keyFrame);
    EXPECT_TRUE(frames[25].keyFrame);
    EXPECT_FALSE(frames[1].keyFrame);
    std::vector<PlanarPicture> reference = teststream::ReferenceDecode(frames);
    ASSERT_EQ(reference.size(), frames.size());

    DecoderHandle decoder;
    ASSERT_NE(decoder.handle, nullptr);
    for (size_t i = 0; i < frames.size(); ++i) {
        Hi264DecPicture picture;
        ASSERT_EQ(DecodeUnit(decoder.handle, frames[i].data, &picture), HI264DEC_OK) << i;
        ExpectSamePlanes(picture, reference[i], static_cast<int>(i));
    }
}

// 320 is a width whose natural chroma row is not half an aligned luma row.
INSTANTIATE_TEST_SUITE_P(Sizes, Hi264DecSizes,
                         ::testing::Values(std::pair{352, 288}, std::pair{704, 576},
                                           std::pair{320, 240}, std::pair{704, 608}));

TEST(Hi264Dec, DrainThenResumeAtNextKeyFrame) {
    std::vector<EncodedFrame> frames = teststream::EncodeMovingPattern(352, 288, 27);
    ASSERT_EQ(frames.size(), 27u);
    std::vector<PlanarPicture> reference = teststream::ReferenceDecode(frames);
    DecoderHandle decoder;
    Hi264DecPicture picture;
    ASSERT_EQ(DecodeUnit(decoder.handle, frames[0].data, &picture), HI264DEC_OK);

    // Nothing is held back (no B-frames): a drain gives no picture, twice over.
    std::memset(&picture, 0, sizeof(picture));
    EXPECT_EQ(Hi264DecAU(decoder.handle, nullptr, 0, 0, &picture, HI264DEC_FLAG_END_OF_STREAM),
              HI264DEC_NO_PICTURE);
    EXPECT_EQ(Hi264DecAU(decoder.handle, nullptr, 0, 0, &picture, HI264DEC_FLAG_END_OF_STREAM),
              HI264DEC_NO_PICTURE);

    // After a drain the decoder starts clean and decodes from the next key frame exactly.
    ASSERT_EQ(DecodeUnit(decoder.handle, frames[25].data, &picture), HI264DEC_OK);
    ExpectSamePlanes(picture, reference[25], 25);
    ASSERT_EQ(DecodeUnit(decoder.handle, frames[26].data, &picture), HI264DEC_OK);
    ExpectSamePlanes(picture, reference[26], 26);
}

// Parameter sets that repeat the last ones exactly are not parsed again; any other set
// reaches libavcodec. Segments of two sizes, each from its key frame, alternate on one
// decoder, and a unit that brings only repeated parameter sets is taken without a picture.
TEST(Hi264Dec, ChangedParameterSetsApplyRepeatedOnesAreSkipped) {
    const std::vector<EncodedFrame> large = teststream::EncodeMovingPattern(352, 288, 4);
    const std::vector<EncodedFrame> small = teststream::EncodeMovingPattern(176, 144, 4);
    ASSERT_EQ(large.size(), 4u);
    ASSERT_EQ(small.size(), 4u);
    const std::vector<PlanarPicture> largeReference = teststream::ReferenceDecode(large);
    const std::vector<PlanarPicture> smallReference = teststream::ReferenceDecode(small);
    DecoderHandle decoder;
    Hi264DecPicture picture;
    for (int round = 0; round < 2; ++round) {
        for (const auto* segment : {&large, &small, &large}) {
            const auto& reference = segment == &large ? largeReference : smallReference;
            for (size_t i = 0; i < segment->size(); ++i) {
                ASSERT_EQ(DecodeUnit(decoder.handle, (*segment)[i].data, &picture), HI264DEC_OK)
                    << round << " " << i;
                ExpectSamePlanes(picture, reference[i], static_cast<int>(i));
            }
        }
    }
    // The key frame's parameter sets alone, then the key frame again, then the next frame.
    const std::vector<uint8_t>& key = large[0].data;
    std::vector<uint8_t> setsOnly;
    for (size_t i = 0; i + 3 < key.size(); ++i) {
        const int type = key[i + 3] & 0x1F;
        if (key[i] != 0 || key[i + 1] != 0 || key[i + 2] != 1 || (type != 7 && type != 8)) {
            continue;
        }
        size_t end = i + 3;
        while (end + 2 < key.size() && !(key[end] == 0 && key[end + 1] == 0 && key[end + 2] == 1)) {
            ++end;
        }
        setsOnly.insert(setsOnly.end(), {0, 0, 0, 1});
        setsOnly.insert(setsOnly.end(), key.begin() + static_cast<long>(i + 3),
                        key.begin() + static_cast<long>(end));
    }
    ASSERT_FALSE(setsOnly.empty());
    EXPECT_EQ(DecodeUnit(decoder.handle, setsOnly, &picture), HI264DEC_NO_PICTURE);
    ASSERT_EQ(DecodeUnit(decoder.handle, key, &picture), HI264DEC_OK);
    ExpectSamePlanes(picture, largeReference[0], 0);
    ASSERT_EQ(DecodeUnit(decoder.handle, large[1].data, &picture), HI264DEC_OK);
    ExpectSamePlanes(picture, largeReference[1], 1);
}

TEST(Hi264Dec, BadArgumentsAreRefused) {
    Hi264DecPicture picture{};
    uint8_t unit[8] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00};
    EXPECT_EQ(Hi264DecAU(nullptr, unit, 8, 0, &picture, 0), HI264DEC_ERR_ARGUMENT);
    DecoderHandle decoder;
    EXPECT_EQ(Hi264DecAU(decoder.handle, unit, 8, 0, nullptr, 0), HI264DEC_ERR_ARGUMENT);
    EXPECT_EQ(Hi264DecAU(decoder.handle, nullptr, 8, 0, &picture, 0), HI264DEC_ERR_ARGUMENT);
    Hi264DecDestroy(nullptr);
}

// Garbage, truncated and damaged units give no picture or a picture of the stream's size,
// never a crash (this test also runs under AddressSanitizer); a key frame afterwards decodes.
TEST(Hi264Dec, DamagedUnitsNeverCrash) {
    std::vector<EncodedFrame> frames = teststream::EncodeMovingPattern(352, 288, 26);
    ASSERT_EQ(frames.size(), 26u);
    std::vector<PlanarPicture> reference = teststream::ReferenceDecode(frames);
    std::mt19937 random(12345);
    DecoderHandle decoder;
    Hi264DecPicture picture;
    for (int round = 0; round < 300; ++round) {
        const std::vector<uint8_t>& source = frames[round % 25].data;
        std::vector<uint8_t> unit;
        switch (round % 4) {
            case 0:  // random bytes behind a start code
                unit = {0, 0, 0, 1};
                for (int i = 0; i < 1 + static_cast<int>(random() % 4000); ++i) {
                    unit.push_back(static_cast<uint8_t>(random()));
                }
                break;
            case 1:  // a real unit cut short
                unit.assign(source.begin(), source.begin() + random() % source.size());
                break;
            case 2:  // a real unit with flipped bytes
                unit = source;
                for (int i = 0; i < 20; ++i) {
                    unit[4 + random() % (unit.size() - 4)] ^= static_cast<uint8_t>(random());
                }
                break;
            default:  // plain noise
                for (int i = 0; i < static_cast<int>(random() % 300); ++i) {
                    unit.push_back(static_cast<uint8_t>(random()));
                }
                break;
        }
        int32_t result = DecodeUnit(decoder.handle, unit, &picture);
        if (result == HI264DEC_OK) {
            ASSERT_GT(picture.width, 0u);
            ASSERT_GE(picture.lumaStride, picture.width);
            // Every sample of the picture can be read.
            volatile uint8_t last =
                picture.luma[(picture.height - 1) * picture.lumaStride + picture.width - 1];
            (void)last;
        }
    }
    ASSERT_EQ(DecodeUnit(decoder.handle, frames[25].data, &picture), HI264DEC_OK);
    ExpectSamePlanes(picture, reference[25], 25);
}

}  // namespace

namespace {

// libavcodec conceals a damaged picture; the decoder reports it as damaged instead.
TEST(Hi264Dec, TruncatedUnitIsReportedAsDamaged) {
    std::vector<EncodedFrame> frames = teststream::EncodeMovingPattern(352, 288, 6);
    ASSERT_EQ(frames.size(), 6u);
    DecoderHandle decoder;
    Hi264DecPicture picture;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(DecodeUnit(decoder.handle, frames[i].data, &picture), HI264DEC_OK);
    }
    std::vector<uint8_t> truncated(frames[5].data.begin(),
                                   frames[5].data.begin() + frames[5].data.size() / 2);
    EXPECT_EQ(DecodeUnit(decoder.handle, truncated, &picture), HI264DEC_ERR_STREAM);
}

}  // namespace
