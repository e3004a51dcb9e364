/*
 * Checks that integers and raw bytes are written and read low byte first, and that both classes
 * stop at the end of their data. A Writer works on a growing vector or on a fixed buffer, a Reader
 * on a vector or on a pointer with a size. Each keeps a position and a failure state that the next
 * call builds on.
 */
#include "core/LittleEndian.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LittleEndian, WriterLaysOutFieldsLowByteFirst) {
    std::vector<std::uint8_t> data;
    le::Writer out(&data);
    out.U8(0x01);
    out.U16(0x0302);
    out.U32(0x07060504);
    // -2 is 0xFFFFFFFE in two's complement, so the bytes come out as FE FF FF FF.
    out.I32(-2);
    out.U64(0x0F0E0D0C0B0A0908ull);
    out.Bytes("ab", 2);
    out.Fill(0xEE, 3);
    ASSERT_TRUE(out.Ok());
    const std::vector<std::uint8_t> expected = {1,    2,    3,    4,   5,   6,    7,    0xFE,
                                                0xFF, 0xFF, 0xFF, 8,   9,   10,   11,   12,
                                                13,   14,   15,   'a', 'b', 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(data, expected);

    // Patching an earlier field keeps the rest.
    ASSERT_TRUE(out.Seek(1));
    // After the Seek the two bytes at 1 and 2 are overwritten, not inserted, so the size stays as
    // it was.
    out.U16(0xBBAA);
    EXPECT_EQ(data[1], 0xAA);
    EXPECT_EQ(data[2], 0xBB);
    EXPECT_EQ(data.size(), expected.size());
}

TEST(LittleEndian, ReaderReturnsWhatWriterWrote) {
    std::vector<std::uint8_t> data;
    le::Writer out(&data);
    out.I16(-300);
    out.U32(0xCAFEBABE);
    out.I64(-5);
    char field[6] = "hello";
    // The array form takes all 6 bytes, with the closing zero, which is why the copy can be
    // compared as a string.
    out.Bytes(field);

    le::Reader in(data);
    EXPECT_EQ(in.I16(), -300);
    EXPECT_EQ(in.U32(), 0xCAFEBABEu);
    EXPECT_EQ(in.I64(), -5);
    char back[6] = {};
    EXPECT_TRUE(in.Bytes(back));
    EXPECT_STREQ(back, "hello");
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_TRUE(in.Ok());
}

TEST(LittleEndian, RunningPastTheEndFailsAndTouchesNothing) {
    const std::uint8_t data[5] = {1, 2, 3, 4, 5};
    le::Reader in(data, sizeof(data));
    EXPECT_EQ(in.U32(), 0x04030201u);
    EXPECT_EQ(in.U16(), 0);  // one byte left
    EXPECT_FALSE(in.Ok());
    // The failed read does not consume the one byte that is left.
    EXPECT_EQ(in.Position(), 4u);
    // A byte is still available here, but a failed reader returns 0 for later reads as well.
    EXPECT_EQ(in.U8(), 0);  // stays failed
    std::uint8_t out[3] = {9, 9, 9};
    EXPECT_FALSE(in.Bytes(out));
    // The failed read overwrote the 9 with 0, so no old content is left to be taken for data.
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(le::Reader(data, 5).Seek(6));

    std::uint8_t buffer[6] = {};
    // The writer is told of 5 bytes of the 6; the last one shows whether it writes beyond its
    // limit.
    le::Writer writer(buffer, 5);
    writer.U32(0x11223344);
    writer.U16(0x5566);  // would end one byte past the buffer
    EXPECT_FALSE(writer.Ok());
    EXPECT_EQ(writer.Position(), 4u);
    // The U16 did not fit, and not even the half of it that had room was stored.
    EXPECT_EQ(buffer[4], 0);
    EXPECT_EQ(buffer[5], 0);

    le::Reader none(nullptr, 10);
    // A null pointer counts as no data, whatever size is given with it.
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_EQ(none.U8(), 0);
    EXPECT_FALSE(none.Ok());
}

}  // namespace
