/*
 * Checks two parts of the recorder protocol: turning calendar records into unsigned 32-bit seconds
 * and back, and validating, encoding and decoding binary records. The time tests run fixed cases
 * first and then compare a long sweep with gmtime_r. The list test feeds payloads built by List to
 * CheckCountedList. The tables of refused input preset the output with a marker value, so a
 * refusal must also leave the caller's variable untouched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "corvane/ByteOrder.h"
#include "corvane/QvTime.h"
#include "corvane/RecorderProtocol.h"

using namespace corvane;

namespace {

// Takes the full year but a zero-based month, so Fields(2013, 0, 5, ...) is 5 January and stores
// year 113. Members not assigned here stay zero, which the byte comparison below relies on.
CORVANE::_qv_time_ Fields(int year, int month0, int day, int hour, int minute, int second) {
    CORVANE::_qv_time_ time{};
    time.second = static_cast<std::uint8_t>(second);
    time.minute = static_cast<std::uint8_t>(minute);
    time.hour = static_cast<std::uint8_t>(hour);
    time.day = static_cast<std::uint8_t>(day);
    time.month = static_cast<std::uint8_t>(month0);
    time.year = static_cast<std::uint16_t>(year - 1900);
    return time;
}

// The count and the number of bytes after it are independent, so a case can make the header
// disagree with the body.
std::vector<std::uint8_t> List(std::uint32_t count, std::size_t bytes) {
    std::vector<std::uint8_t> payload(4 + bytes, 0xAB);
    StoreU32(payload.data(), count);
    return payload;
}

}  // namespace

TEST(QvTime, WallClockFieldsConvertWithoutAZone) {
    struct Case {
        CORVANE::_qv_time_ time;
        std::uint32_t seconds;
    };
    const Case cases[] = {
        {Fields(1970, 0, 1, 0, 0, 0), 0},
        {Fields(2013, 0, 5, 8, 9, 10), 1357373350},
        {Fields(2016, 1, 29, 23, 59, 59), 1456790399},  // leap day
        {Fields(2038, 0, 19, 3, 14, 8), 2147483648u},   // past the signed 32-bit range
        {Fields(2106, 1, 7, 6, 28, 15), 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        std::uint32_t seconds = 0;
        ASSERT_TRUE(QvTimeToSeconds(c.time, &seconds)) << c.seconds;
        EXPECT_EQ(seconds, c.seconds);
        CORVANE::_qv_time_ back = QvTimeFromSeconds(c.seconds);
        // Comparing raw bytes also covers members that Fields leaves at zero, so QvTimeFromSeconds
        // has to zero them too.
        EXPECT_EQ(std::memcmp(&back, &c.time, sizeof(back)), 0) << c.seconds;
    }
    // Agrees with the C library's zone-free conversion over a spread of times.
    for (std::uint32_t seconds = 0; seconds < 0xF0000000u; seconds += 86399u * 37u) {
        std::time_t value = seconds;
        struct tm fields {};
        gmtime_r(&value, &fields);
        CORVANE::_qv_time_ time = QvTimeFromSeconds(seconds);
        ASSERT_EQ(time.year, fields.tm_year);
        ASSERT_EQ(time.month, fields.tm_mon);
        ASSERT_EQ(time.day, fields.tm_mday);
        ASSERT_EQ(time.hour, fields.tm_hour);
        std::uint32_t again = 0;
        ASSERT_TRUE(QvTimeToSeconds(time, &again));
        ASSERT_EQ(again, seconds);
    }
}

TEST(QvTime, FieldsOutOfRangeAreRefused) {
    // Month 12 is refused because months run from 0 to 11. The last case is one second past
    // 0xFFFFFFFF, the largest value the result can hold.
    const CORVANE::_qv_time_ cases[] = {
        Fields(2013, 0, 5, 8, 9, 60),   Fields(2013, 0, 5, 8, 60, 0),  Fields(2013, 0, 5, 24, 0, 0),
        Fields(2013, 0, 0, 8, 0, 0),    Fields(2013, 0, 32, 8, 0, 0),  Fields(2013, 12, 5, 8, 0, 0),
        Fields(1969, 11, 31, 23, 0, 0), Fields(2106, 1, 7, 6, 28, 16),
    };
    for (const auto& time : cases) {
        std::uint32_t seconds = 7;
        EXPECT_FALSE(QvTimeToSeconds(time, &seconds));
        EXPECT_EQ(seconds, 7u);
    }
    // A day past the month's end runs on, as the C library's conversion does.
    std::uint32_t seconds = 0;
    ASSERT_TRUE(QvTimeToSeconds(Fields(2013, 1, 31, 0, 0, 0), &seconds));
    EXPECT_EQ(seconds, 1362268800u);  // 2013-03-03
}

TEST(RecordLists, CountsAndLengthsAreCheckedAgainstThePayload) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> payload;
        bool accepted;
        std::uint32_t count;
    };
    // A file record takes 28 bytes, so two need exactly 56 after the count. A count of 3 would
    // need 84, and 55 bytes cut the second record short.
    const Case cases[] = {
        {"empty list", List(0, 0), true, 0},
        {"two files", List(2, 56), true, 2},
        {"no count", {}, false, 0},
        {"short count", {1, 0}, false, 0},
        {"count beyond the records", List(3, 56), false, 0},
        {"records beyond the count", List(1, 56), false, 0},
        {"partial record", List(2, 55), false, 0},
        {"count above the limit", List(kMaxSearchRecords + 1, 0), false, 0},
        {"huge count", List(0xFFFFFFFFu, 28), false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t count = 99;
        // A null result means the list is accepted; otherwise the pointer is a reason for refusal.
        const char* why =
            CheckCountedList(c.payload, kRecFileRecordBytes, kMaxSearchRecords, &count);
        EXPECT_EQ(why == nullptr, c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(count, c.count) << c.name;
        } else {
            EXPECT_EQ(count, 99u) << c.name;
        }
    }
}

TEST(RecordLists, RecordsTravelLittleEndianAtTheirOffsets) {
    std::vector<std::uint8_t> out;
    EncodeDate({5, 1, 2013}, out);
    // 2013 is 0x07DD, so the low byte DD comes first.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{5, 1, 0xDD, 0x07}));
    out.clear();
    EncodeFileRecord({3, 1, 0x11223344, 0x55667788, 9, 1000, kRecRecordTypeMotion}, out);
    ASSERT_EQ(out.size(), kRecFileRecordBytes);
    // The third member sits at offset 8 and the last at offset 24, where its four bytes end the
    // 28-byte record.
    EXPECT_EQ(LoadU32(out.data() + 8), 0x11223344u);
    EXPECT_EQ(LoadU32(out.data() + 24), kRecRecordTypeMotion);
    RecFileRecord file{};
    ASSERT_TRUE(DecodeFileRecord(out.data(), out.size(), file));
    EXPECT_EQ(file.end, 0x55667788u);
    EXPECT_EQ(file.sizeBytes, 1000u);
    // The buffer still holds all 28 bytes; the stated length alone is short, so the decoders must
    // go by that argument.
    EXPECT_FALSE(DecodeFileRecord(out.data(), out.size() - 1, file));
    RecEventRecord event{};
    EXPECT_FALSE(DecodeEventRecord(out.data(), 15, event));
    RecTimeRecord time{};
    EXPECT_FALSE(DecodeTimeRecord(out.data(), 11, time));
}
