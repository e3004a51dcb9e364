// The log search of an IP-camera login: the SDK asks the camera through the camera library
// and hands back the camera's entries in the recorder's 76-byte layout.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CorvaneTestSupport.h"
#include "byteorder/LittleEndian.h"
#include "camproto/CameraProtocol.h"
#include "corvane/Corvane.h"
#include "devsim/CameraServer.h"

using namespace CORVANE;
using Bytes = std::vector<std::uint8_t>;
using devsim::CameraEvent;

namespace {

// Four bytes of type, six 4-byte time fields and 48 bytes of text: 4 + 24 + 48 = 76.
constexpr std::size_t kEntryBytes = 76;
// The search call is not told how large the buffer is, so callers have to provide this much room,
// 77824 bytes, for any search.
constexpr std::size_t kRoom = 1024;  // entries the caller's buffer holds

class CameraLogTest : public CameraLoginFixture {
protected:
    // Type, then start and end as year, month, day, hour, minute, second.
    static Bytes Condition(std::int32_t type, std::array<std::int32_t, 6> start,
                           std::array<std::int32_t, 6> end) {
        // Thirteen 32-bit little-endian words, 52 bytes in all.
        Bytes condition;
        le::Writer w(&condition);
        w.I32(type);
        for (std::int32_t field : start) {
            w.I32(field);
        }
        for (std::int32_t field : end) {
            w.I32(field);
        }
        return condition;
    }
    // The whole of 6 May 2024, both ends included. Type 0 finds entries of different types, while
    // another number selects that type.
    static Bytes Day(std::int32_t type) {
        return Condition(type, {2024, 5, 6, 0, 0, 0}, {2024, 5, 6, 23, 59, 59});
    }
    int Find(const Bytes& condition, Bytes& results) {
        return CORVANE_FindDVRLog(device, login, reinterpret_cast<const char*>(condition.data()),
                                  reinterpret_cast<char*>(results.data()));
    }
    // Each reader is limited to one 76-byte entry, so the text field cannot run into the next. The
    // caller keeps count within the buffer; zero or a negative result gives an empty list.
    static std::vector<CameraEvent> Entries(const Bytes& results, int count) {
        std::vector<CameraEvent> out;
        for (int i = 0; i < count; ++i) {
            le::Reader r(results.data() + i * kEntryBytes, kEntryBytes);
            CameraEvent event;
            event.type = r.I32();
            for (std::int32_t& field : event.time) {
                field = r.I32();
            }
            event.detail = r.Text(48);
            out.push_back(event);
        }
        return out;
    }
    // The sizes are compared first because the loop indexes both lists by the length of a. The
    // times are plain arrays of 32-bit numbers without padding, so comparing their bytes compares
    // their values.
    static bool Same(const std::vector<CameraEvent>& a, const std::vector<CameraEvent>& b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].type != b[i].type || a[i].detail != b[i].detail ||
                std::memcmp(a[i].time, b[i].time, sizeof a[i].time) != 0) {
                return false;
            }
        }
        return true;
    }
    static CameraEvent Event(std::int32_t type, std::int32_t day, std::int32_t hour,
                             const std::string& detail) {
        return {type, {2024, 5, day, hour, 0, 0}, detail};
    }

    // The test framework builds a new fixture for each test, so this starts zeroed every time.
    Bytes results = Bytes(kRoom * kEntryBytes, 0);
};

}  // namespace

TEST_F(CameraLogTest, TheCamerasEntriesComeBackAsItHoldsThem) {
    const int found = Find(Day(0), results);
    ASSERT_EQ(found, static_cast<int>(camera.EventLog().size()));
    EXPECT_TRUE(Same(Entries(results, found), camera.EventLog()));
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_NONE);

    // The condition reaches the camera as the caller wrote it, and the camera's choice holds.
    camera.SetEventLog({Event(2, 5, 23, "33"), Event(2, 6, 0, "14"), Event(1, 6, 12, "29"),
                        Event(2, 6, 23, "34"), Event(2, 7, 0, "9")});
    // The search above already sent a condition of type 0. Without clearing, the loop below would
    // compare that one with the alarm condition and fail.
    camera.ClearLog();
    const Bytes alarms = Day(2);
    Bytes out(kRoom * kEntryBytes, 0);
    const int alarmCount = Find(alarms, out);
    // Of the five entries, one falls an hour before the day, one at midnight after it, and one has
    // type 1. The entries at 0:00 and 23:00 remain.
    ASSERT_EQ(alarmCount, 2);
    EXPECT_TRUE(Same(Entries(out, alarmCount), {Event(2, 6, 0, "14"), Event(2, 6, 23, "34")}));
    bool sent = false;
    for (const devsim::CameraLogEntry& entry : camera.Log()) {
        if (entry.command == camproto::CAM_CMD_QUERY_LOG) {
            EXPECT_EQ(entry.payload, alarms);
            sent = true;
        }
    }
    // Without this flag the loop would pass even if no query had reached the camera.
    EXPECT_TRUE(sent);

    camera.SetEventLog({});
    // An empty log is a success with zero entries, distinct from the negative result of a failure.
    EXPECT_EQ(Find(Day(0), results), 0);
}

TEST_F(CameraLogTest, RefusedAndBrokenRepliesAreFailuresNotEmptyLogs) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int result;
    } cases[] = {
        {"refused", [&] { camera.SetNextResult(camproto::CAM_CMD_QUERY_LOG, 3); }, -1},
        {"no count",
         [&] {
             // Two bytes are too few for the entry count, so the reply cannot be read and counts
             // as a failure.
             camera.SetNextPayload(camproto::CAM_CMD_QUERY_LOG, {1, 0});
         },
         -1},
        // A count beyond what came is cut to the entries present.
        {"count past the payload",
         [&] {
             camera.SetEventLog(std::vector<CameraEvent>(5, Event(1, 6, 1, "2")));
             camera.SetNextListCount(camproto::CAM_CMD_QUERY_LOG, 10);
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // Refilled for each case, so entries written by one case cannot hide a write in another.
        std::fill(results.begin(), results.end(), 0x77);
        EXPECT_EQ(Find(Day(0), results), c.result);
        if (c.result < 0) {
            EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_REFUSED);
            EXPECT_EQ(results, Bytes(results.size(), 0x77));
        }
    }
}

TEST_F(CameraLogTest, AReplyOfMoreThan1024EntriesFillsOnlyTheCallersRoom) {
    std::vector<CameraEvent> many;
    for (int i = 0; i < 1500; ++i) {
        // Hours reach only 12 for the last entry, so all 1500 fall within the searched day and the
        // cut to 1024 comes from the room alone. The changing times and texts make a skipped or
        // shifted entry visible.
        many.push_back({3, {2024, 5, 6, i / 120, (i / 2) % 60, i % 60}, std::to_string(i % 46)});
    }
    camera.SetEventLog(many);
    // One entry longer than the SDK may fill; the extra 76 bytes must keep their 0x5A pattern.
    Bytes guarded((kRoom + 1) * kEntryBytes, 0x5A);
    EXPECT_EQ(Find(Day(0), guarded), static_cast<int>(kRoom));
    EXPECT_TRUE(Same(Entries(guarded, kRoom),
                     std::vector<CameraEvent>(many.begin(), many.begin() + kRoom)));
    EXPECT_EQ(Bytes(guarded.begin() + kRoom * kEntryBytes, guarded.end()),
              Bytes(kEntryBytes, 0x5A));
}
