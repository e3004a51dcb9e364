// The camera pages' conversions: addresses, ports and fixed-size text fields.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "ipcpages/IpcPageHelpers.h"

using namespace ipcpages;

// Runs the helpers on tables of literal input, with no window or camera. Addresses have two forms:
// a 32-bit value with the first part in its top byte, where broken text gives 0 as a whole, and
// four bytes, which are filled part by part. Ports keep "empty" apart from "reads as 0". The text
// field tests fill the block with a marker byte first, so padding, untouched bytes and writes past
// the end can be told apart.
TEST(IpcAddresses, BlockTextToControlValueAndBack) {
    struct Case {
        const char* text;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"192.168.1.20", 0xC0A80114},
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"127.0.0.1", 0x7F000001},
        // A cleared or broken field shows 0.0.0.0, never a broadcast address.
        {"", 0},
        {"1.2.3", 0},
        {"1.2.3.256", 0},
        {"1.2.3.4x", 0},
        {"a.b.c.d", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AddressTextToValue(c.text), c.value);
    }
    EXPECT_EQ(AddressValueToText(0xC0A80114), "192.168.1.20");
}

TEST(IpcAddresses, FourBytesInDottedOrder) {
    const std::uint8_t bytes[4] = {10, 0, 200, 7};
    EXPECT_EQ(AddressBytesToText(bytes), "10.0.200.7");
    // The two forms agree on the order: 10, 0, 200, 7 become 0A, 00, C8, 07 from the top byte
    // down.
    EXPECT_EQ(AddressTextToValue(AddressBytesToText(bytes)), 0x0A00C807u);
    struct Case {
        const char* text;
        std::array<std::uint8_t, 4> bytes;
    };
    // Nothing is refused here: absent parts are 0, and 300 is stored as 300 - 256 = 44.
    // AddressTextToValue gives 0 for such texts.
    const Case cases[] = {
        {"10.0.200.7", {10, 0, 200, 7}},
        {"1.2", {1, 2, 0, 0}},
        {"300.2.3.4", {44, 2, 3, 4}},  // each part cut to a byte
        {"", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AddressTextToBytes(c.text), c.bytes);
    }
}

TEST(IpcPorts, ReadAsTheCConversionReadsThem) {
    struct Case {
        const char* text;
        bool empty;
        long value;
        bool inRange;
    };
    // Reading stops at the first character that is no digit, so "80x" is 80 and "abc" is 0, which
    // is in range. Too many digits end at LONG_MAX. Only the empty text is out of range with the
    // value 0.
    const Case cases[] = {
        {"", true, 0, false},
        {"80", false, 80, true},
        {"80x", false, 80, true},
        {"-1", false, -1, false},
        {"65536", false, 65536, false},
        {"0", false, 0, true},
        {"65535", false, 65535, true},
        {"abc", false, 0, true},
        {"99999999999999999999", false, LONG_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PortText port = ReadPort(c.text);
        EXPECT_EQ(port.empty, c.empty);
        EXPECT_EQ(port.value, c.value);
        EXPECT_EQ(port.InRange(), c.inRange);
    }
}

TEST(IpcTextFields, HoldAtMostOneByteLessCutAtACharacter) {
    struct Case {
        std::string text;
        std::size_t size;
        std::string stored;
    };
    // One byte is kept for the zero. In "ab摄像机" 2 + 3 = 5 bytes fit and the next character would
    // need 8 of the 7 left for text. "é" takes two bytes, so a field of 2 stays empty.
    const Case cases[] = {
        {"abc", 8, "abc"},
        {"abcdefgh", 8, "abcdefg"},
        {"", 4, ""},
        // "摄像机" is three characters of three bytes: a 8-byte field keeps two of them.
        {"摄像机", 8, "摄像"},
        {"a摄像机", 8, "a摄像"},
        {"ab摄像机", 8, "ab摄"},
        {"é", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::array<std::uint8_t, 16> block;
        // The block is larger than the largest field, so the byte just behind the field exists and
        // has to keep its 0xEE.
        block.fill(0xEE);
        WriteTextField(block.data(), c.size, c.text);
        EXPECT_EQ(ReadTextField(block.data(), c.size), c.stored);
        for (std::size_t i = c.stored.size(); i < c.size; ++i) {
            EXPECT_EQ(block[i], 0) << i;
        }
        EXPECT_EQ(block[c.size], 0xEE) << "nothing written past the field";
    }
}

TEST(IpcTextFields, UnpaddedKeepsTheFieldsOtherBytes) {
    std::array<std::uint8_t, 8> block;
    block.fill(0xEE);
    // With false as the last argument only the text and one zero are written: bytes 0 to 2 change
    // and byte 3 keeps the marker.
    WriteTextField(block.data(), block.size(), "ab", false);
    EXPECT_EQ(ReadTextField(block.data(), block.size()), "ab");
    EXPECT_EQ(block[2], 0);
    EXPECT_EQ(block[3], 0xEE);
}

TEST(IpcTextFields, AFieldWithoutTerminatorEndsAtItsSize) {
    const std::uint8_t block[6] = {'a', 'b', 'c', 'd', 'x', 'y'};
    // The array holds no zero, so only the size of 4 can stop the reading before x.
    EXPECT_EQ(ReadTextField(block, 4), "abcd");
    EXPECT_EQ(FirstCharacters("摄像机ab", 2), "摄像");
    // Characters are counted, not bytes: the text has 3 * 3 + 2 = 11 bytes.
    EXPECT_EQ(CharacterCount("摄像机ab"), 5u);
}
