/*
 * Checks CH264Decode and the two picture converters beside it against results worked out
 * separately: per-pixel arithmetic, hand-computed colours and a reference decode of the same
 * stream. The converter tests feed planes built in memory, so they need no decoder. The stream
 * tests encode a moving pattern and follow one order: SetFormat derives the output format, Create
 * opens the decoder, Decode fills a caller's buffer, ToRgb24 converts the picture last decoded,
 * and Destroy ends it. Buffers are prefilled with a known byte wherever a test must show what was
 * left unwritten.
 */
#include "decode/H264Decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DecodeTestSupport.h"

namespace {

using decodetest::H264Format;
using teststream::EncodedFrame;
using teststream::PlanarPicture;

// Planes with a luma stride wider than the picture, filled with noise.
struct Planes {
    // The seed makes the noise repeatable, so a failing shape fails again with the same samples.
    // Chroma rows are rounded up: a height of 3 gives 2 chroma rows, and the last luma row still
    // has chroma to read. The stride must be even and at least the width, because the chroma
    // stride is half of it.
    Planes(uint32_t width, uint32_t height, uint32_t lumaStride, uint32_t seed) {
        std::mt19937 random(seed);
        luma.resize(static_cast<size_t>(lumaStride) * height);
        chromaU.resize(static_cast<size_t>(lumaStride / 2) * ((height + 1) / 2));
        chromaV.resize(chromaU.size());
        for (auto* plane : {&luma, &chromaU, &chromaV}) {
            for (uint8_t& sample : *plane) {
                sample = static_cast<uint8_t>(random());
            }
        }
        // The picture holds bare pointers into this object's vectors. A copied Planes would still
        // point at the samples of the one it was copied from, so it is built in place and must
        // outlive the calls that read it.
        picture.luma = luma.data();
        picture.chromaU = chromaU.data();
        picture.chromaV = chromaV.data();
        picture.width = width;
        picture.height = height;
        picture.lumaStride = lumaStride;
        picture.chromaStride = lumaStride / 2;
    }
    std::vector<uint8_t> luma, chromaU, chromaV;
    Hi264DecPicture picture{};
};

struct PackCase {
    uint32_t width, height, lumaStride;
};

class PackYuy2 : public ::testing::TestWithParam<PackCase> {};

// The expected bytes are computed pixel by pixel from the planes, so neither packer serves as its
// own reference. The comparison of the two packers comes after that and covers the guard bytes
// too.
TEST_P(PackYuy2, InterleavesRowPairsOverOneChromaRow) {
    const PackCase c = GetParam();
    Planes planes(c.width, c.height, c.lumaStride, c.width * 31 + c.height);
    const size_t packedBytes = 2 * static_cast<size_t>(c.width) * c.height;
    // 64 guard bytes behind the picture catch a vector store that runs past the last row. 0xAB
    // stands out from the zeros that fresh memory would hold.
    std::vector<uint8_t> out(packedBytes + 64, 0xAB);
    PackPictureToYuy2(planes.picture, out.data());

    const size_t chromaStride = c.lumaStride / 2;
    for (uint32_t y = 0; y < c.height; ++y) {
        for (uint32_t x = 0; x < c.width; ++x) {
            // Packed rows follow each other without padding, 2 bytes per pixel, whatever the luma
            // stride is. Pixel 3 of row 1 at width 16 starts at byte 2 * (16 + 3) = 38.
            const uint8_t* pixel = &out[2 * (static_cast<size_t>(y) * c.width + x)];
            // Two rows and two columns share one chroma sample: pixel x 3, y 5 reads chroma row 2,
            // column 1. Even pixels carry U and odd ones V, so a row of odd width ends with a U.
            const size_t chroma = (y / 2) * chromaStride + x / 2;
            ASSERT_EQ(pixel[0], planes.luma[y * c.lumaStride + x]) << x << "," << y;
            ASSERT_EQ(pixel[1], x % 2 == 0 ? planes.chromaU[chroma] : planes.chromaV[chroma])
                << x << "," << y;
        }
    }
    for (size_t i = packedBytes; i < out.size(); ++i) {
        ASSERT_EQ(out[i], 0xAB) << "written past the picture at " << i;
    }
    // The vector path the processor gets is byte for byte the portable one.
    std::vector<uint8_t> portable(out.size(), 0xAB);
    PackPictureToYuy2Portable(planes.picture, portable.data());
    EXPECT_EQ(out, portable);
}

// Whole 16- and 32-pixel groups, remainders after each, an odd height, an odd width, padded
// CIF, D1 and 1080 line rows.
INSTANTIATE_TEST_SUITE_P(Shapes, PackYuy2,
                         ::testing::Values(PackCase{16, 2, 16}, PackCase{32, 4, 64},
                                           PackCase{24, 3, 32}, PackCase{6, 2, 8},
                                           PackCase{5, 2, 8}, PackCase{48, 5, 64},
                                           PackCase{66, 3, 96}, PackCase{95, 7, 128},
                                           PackCase{352, 288, 416}, PackCase{704, 576, 768},
                                           PackCase{1920, 9, 1984}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, so the three numbers are joined by
                             // words, as in 16x2stride16.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) + "stride" +
                                    std::to_string(info.param.lumaStride);
                         });

// Pixels worked out by hand from the fixed-point formula: black, near white, mid grey, a red
// whose green and blue fall below 0, clamping above 255 and below 0, green, blue.
TEST(ConvertToBgr24, HandComputedPixelsBottomRowFirst) {
    // A block is 2 by 2 pixels under one chroma pair: y0 and y1 lie in the top row, y2 and y3 in
    // the bottom row.
    struct Block {
        uint8_t y0, y1, y2, y3, u, v;
    };
    const Block blocks[] = {{16, 235, 128, 128, 128, 128}, {81, 81, 81, 81, 90, 240},
                            {255, 255, 0, 0, 255, 255},    {0, 0, 0, 0, 0, 0},
                            {145, 145, 145, 145, 54, 34},  {41, 41, 41, 41, 240, 110}};
    // Bytes are in the order blue, green, red, so the red of block 1 reads 0, 0, 254. Both pixels
    // of a block share chroma and differ only when their luma does, as in block 0 with 16 and 235.
    const uint8_t expectedTop[6][2][3] = {
        {{0, 0, 0}, {254, 254, 254}},       {{0, 0, 254}, {0, 0, 254}},
        {{255, 125, 255}, {255, 125, 255}}, {{0, 135, 0}, {0, 135, 0}},
        {{0, 255, 0}, {0, 255, 0}},         {{255, 0, 0}, {255, 0, 0}}};
    const uint8_t expectedBottomOfBlock0[3] = {130, 130, 130};

    const uint32_t width = 12;
    // The stride exceeds the 12 pixels of the six blocks, so a conversion that stepped by the
    // width would read the second row from the wrong place.
    const uint32_t stride = 16;
    std::vector<uint8_t> luma(stride * 2), chromaU(stride / 2), chromaV(stride / 2);
    for (int b = 0; b < 6; ++b) {
        luma[2 * b] = blocks[b].y0;
        luma[2 * b + 1] = blocks[b].y1;
        luma[stride + 2 * b] = blocks[b].y2;
        luma[stride + 2 * b + 1] = blocks[b].y3;
        chromaU[b] = blocks[b].u;
        chromaV[b] = blocks[b].v;
    }
    Hi264DecPicture picture{};
    picture.luma = luma.data();
    picture.chromaU = chromaU.data();
    picture.chromaV = chromaV.data();
    picture.width = width;
    picture.height = 2;
    picture.lumaStride = stride;
    picture.chromaStride = stride / 2;

    // A row takes 12 * 3 = 36 bytes, already a multiple of 4, so the two rows lie back to back
    // without padding.
    std::vector<uint8_t> out(width * 3 * 2, 0xAB);
    ConvertPictureToBgr24(picture, width, 2, out.data(), width * 3);
    const uint8_t* topRow = &out[width * 3];  // picture row 0 is written last
    for (int b = 0; b < 6; ++b) {
        for (int i = 0; i < 2; ++i) {
            const uint8_t* pixel = &topRow[3 * (2 * b + i)];
            EXPECT_EQ(pixel[0], expectedTop[b][i][0]) << "block " << b << " pixel " << i;
            EXPECT_EQ(pixel[1], expectedTop[b][i][1]) << "block " << b << " pixel " << i;
            EXPECT_EQ(pixel[2], expectedTop[b][i][2]) << "block " << b << " pixel " << i;
        }
    }
    EXPECT_EQ(0, std::memcmp(&out[0], expectedBottomOfBlock0, 3));
    EXPECT_EQ(0, std::memcmp(&out[3], expectedBottomOfBlock0, 3));
}

// A format taller and wider than the picture: the rest is black, and row padding is zeroed.
TEST(ConvertToBgr24, AreaOutsideThePictureIsBlack) {
    Planes planes(4, 2, 16, 7);
    const size_t rowBytes = 20;  // 6 pixels of 3 bytes, padded to 4
    std::vector<uint8_t> out(rowBytes * 4, 0xAB);
    ConvertPictureToBgr24(planes.picture, 6, 4, out.data(), rowBytes);
    for (int row = 0; row < 4; ++row) {
        const uint8_t* line = &out[row * rowBytes];
        const bool pictureRow = row >= 2;  // bottom-up: picture rows 0 and 1 come last
        for (size_t i = 0; i < rowBytes; ++i) {
            // The picture's 4 pixels fill bytes 0 to 11 of its rows. Bytes 12 to 17 are the two
            // pixels beside it and 18 and 19 the padding; the upper two picture lines of the
            // bitmap are checked from byte 0.
            if (!pictureRow || i >= 12) {
                ASSERT_EQ(line[i], 0) << "row " << row << " byte " << i;
            }
        }
    }
}

TEST(H264DecodeFormat, H264BecomesYuy2OtherFormatsStay) {
    CH264Decode decoder;
    BITMAPINFOHEADER output{};
    BITMAPINFOHEADER input = H264Format(704, 576);
    // An arbitrary value in a field the conversion has no use for shows that the rest of the
    // header is carried over.
    input.biXPelsPerMeter = 77;
    EXPECT_EQ(decoder.SetFormat(&input, &output), 0);
    EXPECT_EQ(output.biCompression, DECODE_COMPRESSION_YUY2);
    EXPECT_EQ(output.biSizeImage, 704u * 576u * 2u);
    EXPECT_EQ(output.biWidth, 704);
    EXPECT_EQ(output.biHeight, 576);
    EXPECT_EQ(output.biXPelsPerMeter, 77);
    BITMAPINFOHEADER copy{};
    EXPECT_EQ(decoder.GetOutputFormat(&copy), &copy);
    EXPECT_EQ(0, std::memcmp(&copy, &output, sizeof(copy)));
    decoder.GetInputFormat(&copy);
    EXPECT_EQ(0, std::memcmp(&copy, &input, sizeof(copy)));

    // With another compression code the output header must equal the input byte for byte, size
    // fields included.
    BITMAPINFOHEADER motionJpeg = input;
    motionJpeg.biCompression = 0x47504A4D;
    decoder.SetFormat(&motionJpeg, &output);
    EXPECT_EQ(0, std::memcmp(&motionJpeg, &output, sizeof(output)));
}

class H264DecodeStream : public ::testing::Test {
protected:
    // The results go out through pointers because the ASSERT macros return from the function
    // without a value and so need a void one. The reference has to hold one picture per encoded
    // frame, since the tests pair them by index.
    static void Prepare(int width, int height, int frameCount, std::vector<EncodedFrame>* frames,
                        std::vector<PlanarPicture>* reference) {
        *frames = teststream::EncodeMovingPattern(width, height, frameCount);
        ASSERT_EQ(frames->size(), static_cast<size_t>(frameCount));
        *reference = teststream::ReferenceDecode(*frames);
        ASSERT_EQ(reference->size(), frames->size());
    }

    // The length goes in as the size of the buffer in bytes and comes back as set by the decoder,
    // so it is filled afresh on each call. The result is 0 when a picture was written and 1 when
    // there was none.
    static int Decode(CH264Decode& decoder, const EncodedFrame& frame,
                      std::vector<uint8_t>* picture, int* pictureLength) {
        *pictureLength = static_cast<int>(picture->size());
        return decoder.Decode(frame.data.data(), static_cast<int>(frame.data.size()),
                              picture->data(), pictureLength, 0);
    }
};

TEST_F(H264DecodeStream, PicturesEqualLibavcodecsOwnDecode) {
    std::vector<EncodedFrame> frames;
    std::vector<PlanarPicture> reference;
    Prepare(352, 288, 30, &frames, &reference);
    CH264Decode decoder;
    BITMAPINFOHEADER input = H264Format(352, 288), output{};
    decoder.SetFormat(&input, &output);
    ASSERT_EQ(decoder.Create(&input, &output), 0);
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<uint8_t> picture(352 * 288 * 2, 0);
        int length = 0;
        // Each frame must yield its picture in the same call. A decoder that held pictures back
        // would fail here at the first frame.
        ASSERT_EQ(Decode(decoder, frames[i], &picture, &length), 0) << i;
        // The length comes back in pixels, not bytes: 101376 for a buffer of 202752 bytes.
        EXPECT_EQ(length, 352 * 288);
        ASSERT_EQ(picture, teststream::ReferenceYuy2(reference[i])) << "frame " << i;
    }
    // The snapshot conversion reads the decoder's own planes, strides and all.
    Hi264DecPicture tight{};
    const PlanarPicture& last = reference.back();
    tight.luma = last.luma.data();
    tight.chromaU = last.chromaU.data();
    tight.chromaV = last.chromaV.data();
    tight.width = 352;
    tight.height = 288;
    tight.lumaStride = 352;
    std::vector<uint8_t> expected(352 * 288 * 3), converted(352 * 288 * 3);
    ConvertPictureToBgr24(tight, 352, 288, expected.data(), 352 * 3);
    int convertedLength = 0;
    // No input data is passed: the conversion works on the picture decoded last, so it has to run
    // before Destroy. The length it reports is in bytes, 304128 here.
    EXPECT_EQ(decoder.ToRgb24(output, nullptr, 0, converted.data(), &convertedLength), 0);
    EXPECT_EQ(convertedLength, 352 * 288 * 3);
    EXPECT_EQ(converted, expected);
    decoder.Destroy();
}

// A 608-line picture is packed with 600 lines into the buffer of its format; the rest stays 0.
TEST_F(H264DecodeStream, LinesBeyondTheCorrectedHeightStayZero) {
    std::vector<EncodedFrame> frames;
    std::vector<PlanarPicture> reference;
    Prepare(704, 608, 3, &frames, &reference);
    CH264Decode decoder;
    BITMAPINFOHEADER input = H264Format(704, 608), output{};
    decoder.SetFormat(&input, &output);
    ASSERT_EQ(decoder.Create(&input, &output), 0);
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<uint8_t> picture(output.biSizeImage, 0);
        int length = 0;
        ASSERT_EQ(Decode(decoder, frames[i], &picture, &length), 0);
        EXPECT_EQ(length, 704 * 600);
        std::vector<uint8_t> expected = teststream::ReferenceYuy2(reference[i]);
        // Cutting to 600 lines leaves 844800 bytes; growing again to 856064 appends 8 lines of
        // zeros. The output buffer starts as zeros, so those lines must not have been touched.
        expected.resize(704 * 600 * 2);
        expected.resize(704 * 608 * 2, 0);
        ASSERT_EQ(picture, expected) << "frame " << i;
    }
}

// Pictures larger than the announced format, or than the buffer, are not packed at all.
TEST_F(H264DecodeStream, PictureLargerThanItsFormatIsRefused) {
    std::vector<EncodedFrame> frames;
    std::vector<PlanarPicture> reference;
    Prepare(704, 576, 2, &frames, &reference);
    struct Case {
        BITMAPINFOHEADER format;
        const char* what;
    };
    BITMAPINFOHEADER eightBits = H264Format(704, 576);
    eightBits.biBitCount = 8;
    // The stream is 704 by 576 in all three cases. The first two formats announce fewer pixels,
    // the last the right size but too small a buffer, so both the dimensions and the byte count
    // have to be checked.
    for (const Case& c : {Case{H264Format(352, 288), "smaller format"},
                          Case{H264Format(704, 288), "shorter format"},
                          Case{eightBits, "picture size of 1 byte per pixel"}}) {
        CH264Decode decoder;
        BITMAPINFOHEADER output{};
        decoder.SetFormat(&c.format, &output);
        ASSERT_EQ(decoder.Create(&c.format, &output), 0);
        // Exactly the format's picture size, so an overrun shows under AddressSanitizer.
        std::vector<uint8_t> picture(output.biSizeImage, 0x11);
        int length = 0;
        EXPECT_EQ(Decode(decoder, frames[0], &picture, &length), 1) << c.what;
        // The fill must be intact to the last byte: a refused picture may not be written even in
        // part.
        EXPECT_EQ(std::count(picture.begin(), picture.end(), 0x11),
                  static_cast<long>(picture.size()))
            << c.what;
        std::vector<uint8_t> rgb(static_cast<size_t>(output.biWidth) * output.biHeight * 3);
        // Starting from -1 shows that ToRgb24 itself sets the length to 0 when the refused picture
        // left nothing to convert.
        int rgbLength = -1;
        decoder.ToRgb24(output, nullptr, 0, rgb.data(), &rgbLength);
        EXPECT_EQ(rgbLength, 0) << "no picture to convert: " << c.what;
        decoder.Destroy();
    }
}

TEST_F(H264DecodeStream, NoPictureWithoutDecoderOrData) {
    std::vector<EncodedFrame> frames;
    std::vector<PlanarPicture> reference;
    Prepare(352, 288, 1, &frames, &reference);
    BITMAPINFOHEADER input = H264Format(352, 288), output{};
    std::vector<uint8_t> picture(352 * 288 * 2);
    int length = 0;

    CH264Decode notCreated;
    notCreated.SetFormat(&input, &output);
    EXPECT_EQ(Decode(notCreated, frames[0], &picture, &length), 1);
    EXPECT_EQ(notCreated.LastResult(), -1);

    CH264Decode decoder;
    decoder.SetFormat(&input, &output);
    ASSERT_EQ(decoder.Create(&input, &output), 0);
    ASSERT_EQ(decoder.Create(&input, &output), 0);  // again: the first decoder is released
    // The length is both input and output, so the buffer size is set again before the call that
    // passes no data. That call reports no picture, yet the decoder must still take the real frame
    // after it.
    length = static_cast<int>(picture.size());
    EXPECT_EQ(decoder.Decode(nullptr, 0, picture.data(), &length, 0), 1);
    EXPECT_EQ(decoder.LastResult(), HI264DEC_NO_PICTURE);
    EXPECT_EQ(Decode(decoder, frames[0], &picture, &length), 0);
    decoder.Destroy();
    // After Destroy the object behaves like one that was never created: it refuses the frame and
    // stays usable for the call itself.
    EXPECT_EQ(Decode(decoder, frames[0], &picture, &length), 1);
}

}  // namespace
