/*
 * Checks the little-endian reader and writer against exact byte layouts, by round trips, and at
 * the edges of their buffers. Writers over a vector grow it, while those over a fixed buffer fail
 * when it is full. Several cases rely on failure being permanent: after one access past the end,
 * later ones fail too, even if they would fit.
 */
#include "byteorder/LittleEndian.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

TEST(LittleEndian, WriterLaysOutFieldsLowByteFirst) {
    std::vector<std::uint8_t> data;
    le::Writer out(&data);
    // The values are picked so that memory counts upwards: 0x0302 is stored as 2, 3. The -2
    // further down is 0xFFFFFFFE and so gives FE FF FF FF.
    out.U8(0x01);
    out.U16(0x0302);
    out.U32(0x07060504);
    out.I32(-2);
    out.U64(0x0F0E0D0C0B0A0908ull);
    // The explicit count selects the pointer overload. The array overload would take the literal's
    // NUL as well and write three bytes.
    out.Bytes("ab", 2);
    out.Fill(0xEE, 3);
    ASSERT_TRUE(out.Ok());
    const std::vector<std::uint8_t> expected = {1,    2,    3,    4,   5,   6,    7,    0xFE,
                                                0xFF, 0xFF, 0xFF, 8,   9,   10,   11,   12,
                                                13,   14,   15,   'a', 'b', 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(data, expected);

    // Patching an earlier field keeps the rest.
    ASSERT_TRUE(out.Seek(1));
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
    // All six bytes of the array are written, including the NUL that EXPECT_STREQ needs after
    // reading back.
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
    EXPECT_EQ(in.Position(), 4u);
    // One byte is still unread at position 4, so this read would fit; it yields 0 because of the
    // earlier failure.
    EXPECT_EQ(in.U8(), 0);  // stays failed
    // The nines show that a failed read clears the output instead of leaving it alone.
    std::uint8_t out[3] = {9, 9, 9};
    EXPECT_FALSE(in.Bytes(out));
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(le::Reader(data, 5).Seek(6));

    // The writer is told of five bytes out of six, so a write past its end would show in
    // buffer[5]. A zero in buffer[4] proves that the field was not written in part.
    std::uint8_t buffer[6] = {};
    le::Writer writer(buffer, 5);
    writer.U32(0x11223344);
    writer.U16(0x5566);  // would end one byte past the buffer
    EXPECT_FALSE(writer.Ok());
    EXPECT_EQ(writer.Position(), 4u);
    EXPECT_EQ(buffer[4], 0);
    EXPECT_EQ(buffer[5], 0);

    // A null pointer forces the size to 0 whatever length is passed.
    le::Reader none(nullptr, 10);
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_EQ(none.U8(), 0);
    EXPECT_FALSE(none.Ok());
}

}  // namespace

namespace {

// Every read kind over a buffer one byte short of it, exactly its size, and one byte longer.
TEST(LittleEndian, EachReadOverShortExactAndLongBuffers) {
    struct Case {
        const char* name;
        std::size_t width;
        std::function<void(le::Reader&)> read;
    };
    const std::vector<Case> cases = {
        {"U8", 1, [](le::Reader& in) { in.U8(); }},
        {"U16", 2, [](le::Reader& in) { in.U16(); }},
        {"U32", 4, [](le::Reader& in) { in.U32(); }},
        {"U64", 8, [](le::Reader& in) { in.U64(); }},
        {"Bytes", 5,
         [](le::Reader& in) {
             std::uint8_t out[5];
             in.Bytes(out, sizeof(out));
         }},
        {"Text", 6, [](le::Reader& in) { in.Text(6); }},
    };
    // Nine bytes cover the longest case, U64 with one byte extra.
    const std::vector<std::uint8_t> bytes = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
    for (const Case& c : cases) {
        for (int extra : {-1, 0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " extra " + std::to_string(extra));
            // For -1 the unsigned sum wraps round to width - 1, so U8 gets an empty buffer.
            const std::size_t size = c.width + extra;
            le::Reader in(bytes.data(), size);
            c.read(in);
            EXPECT_EQ(in.Ok(), extra >= 0);
            EXPECT_EQ(in.Position(), extra >= 0 ? c.width : 0u);
            EXPECT_EQ(in.Remaining(), extra >= 0 ? static_cast<std::size_t>(extra) : size);
        }
    }
    // Values come out low byte first and texts stop at their NUL.
    const std::uint8_t field[6] = {'c', 'a', 'm', 0, 'x', 'y'};
    le::Reader text(field, sizeof(field));
    EXPECT_EQ(text.Text(6), "cam");
    le::Reader value(bytes.data(), 8);
    // 'a' (0x61) comes first and so ends up as the lowest byte.
    EXPECT_EQ(value.U64(), 0x6867666564636261ull);
}

TEST(LittleEndian, TextFieldsAreCutAndPaddedToTheirSize) {
    std::vector<std::uint8_t> data = {0xAA};
    le::Writer out(&data);
    // A writer starts at position 0 even when the vector has content; without this the text would
    // overwrite 0xAA.
    ASSERT_TRUE(out.Seek(1));  // appends after what the message holds
    out.Text("abcdef", 4);
    out.Text("", 2);
    const std::vector<std::uint8_t> expected = {0xAA, 'a', 'b', 'c', 0, 0, 0};
    EXPECT_EQ(data, expected);
}

}  // namespace
