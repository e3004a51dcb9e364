// The decisions of the search and download workers, away from any recorder: download file
// names, the progress arithmetic, and how file operations are split by device and folded.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ScopedTimeZone.h"
#include "core/DeviceManager.h"
#include "core/DownloadWorker.h"
#include "core/MessageBus.h"
#include "core/PtzWorker.h"
#include "core/RecordSearchWorker.h"

namespace {

// 2013-01-05 08:09:10 and 09:00:00 on the recorder's clock, as the program carries them.
constexpr std::uint32_t kStart = 1357373350;
constexpr std::uint32_t kEnd = 1357376400;

// The stamps must not move with the zone of the machine. Pacific/Chatham is not a whole number of
// hours from UTC, so a shift there would change the minutes too.
TEST(DownloadFileName, NamesFollowTheRecordersClockInEveryZone) {
    for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York", "Pacific/Chatham"}) {
        ScopedTimeZone guard(zone);
        // Channel 0 is printed as CAM01. The start appears with date and time, the end with its
        // time alone.
        EXPECT_EQ(CDownloadWorker::MakeDownloadFileName("/data/Backup/", "Hall", 0, kStart, kEnd),
                  "/data/Backup/Hall_CAM01_20130105080910_090000.avi")
            << zone;
    }
}

// A device name must not lead out of the folder or put odd bytes in a file name. Slashes, back
// slashes and control characters become underscores, and so does a dot that follows a kept dot:
// "..." turns into "._.", which leaves no ".." in the result. Bytes of UTF-8 characters pass
// unchanged, and a folder without a closing slash gets one.
TEST(DownloadFileName, DeviceNamesAreMadeSafe) {
    struct Case {
        const char* name;
        const char* folder;
        std::string device;
        std::int32_t channel;
        // Only the beginning of the name, up to the channel; the time stamps that follow are
        // covered by the test above.
        std::string expected;
    } cases[] = {
        {"folder without slash", "/data/b", "Hall", 9, "/data/b/Hall_CAM10_"},
        {"separators", "/b/", "../../etc/x", 0, "/b/.__.__etc_x_CAM01_"},
        {"back slash", "/b/", "a\\b", 0, "/b/a_b_CAM01_"},
        {"dots", "/b/", "...", 0, "/b/._._CAM01_"},
        {"control characters", "/b/", std::string("a\nb\tc\x7F", 6), 0, "/b/a_b_c__CAM01_"},
        {"empty name", "/b/", "", 1, "/b/_CAM02_"},
        {"UTF-8 name", "/b/", "大厅", 0, "/b/大厅_CAM01_"},
    };
    for (const Case& c : cases) {
        std::string name =
            CDownloadWorker::MakeDownloadFileName(c.folder, c.device, c.channel, kStart, kEnd);
        EXPECT_EQ(name.substr(0, c.expected.size()), c.expected) << c.name;
        EXPECT_EQ(name.substr(name.size() - 4), ".avi") << c.name;
    }
}

// The full path is limited to 255 bytes, and only the device name gives way, since the suffix
// tells recordings apart. A cut never splits a UTF-8 character, and the result is empty when
// folder and suffix exceed the limit by themselves.
TEST(DownloadFileName, LongNamesAreCutToFitAndKeepTheirSuffix) {
    const std::string suffix = "_CAM01_20130105080910_090000.avi";
    const std::string folder = "/" + std::string(200, 'f') + "/";
    // 202 + 32 bytes leave 21 for the name.
    std::string ascii =
        CDownloadWorker::MakeDownloadFileName(folder, std::string(63, 'n'), 0, kStart, kEnd);
    EXPECT_EQ(ascii, folder + std::string(21, 'n') + suffix);
    EXPECT_EQ(ascii.size(), 255u);

    // Three-byte characters: 21 bytes hold seven of them; 20 hold only six.
    std::string wide;
    // Twenty characters of three bytes make 60 bytes, well beyond the room left.
    for (int i = 0; i < 20; ++i) {
        wide += "厅";
    }
    std::string cut = CDownloadWorker::MakeDownloadFileName(folder, wide, 0, kStart, kEnd);
    EXPECT_EQ(cut, folder + wide.substr(0, 21) + suffix);
    // The extra letter and the slash that is added after it take two more bytes and leave 19 for
    // the name. Six characters fill 18 of them; a seventh would need 21.
    std::string tighter =
        CDownloadWorker::MakeDownloadFileName(folder + "x", wide, 0, kStart, kEnd);
    EXPECT_EQ(tighter, folder + "x/" + wide.substr(0, 18) + suffix);

    // Nothing fits when the folder and the suffix alone are too long.
    EXPECT_EQ(CDownloadWorker::MakeDownloadFileName("/" + std::string(230, 'f') + "/", "n", 0,
                                                    kStart, kEnd),
              "");
}

// Progress is weighted by recorded seconds, not by number of files. The current file adds its
// share of its span in whole seconds, and the sum is turned into a percentage, raised by 0.49 and
// cut. For the first case: 600 + 1200 * 50 / 100 = 1200 of 1800 seconds, 66.67 + 0.49, so 67.
TEST(DownloadProgress, OverallPercent) {
    struct Case {
        const char* name;
        // Seconds of recording already dealt with before the current file; total covers the whole
        // queue and span the current file alone.
        std::uint64_t done;
        std::uint64_t total;
        std::uint32_t span;
        // Progress of the current file; -1 marks a failure and adds nothing, so 600 of 1800
        // seconds stays at 33.
        std::int32_t percent;
        std::int32_t expected;
    } cases[] = {
        {"second of 600 s and 1200 s at 50 %", 600, 1800, 1200, 50, 67},
        {"first at 0 %", 0, 1800, 600, 0, 0},
        {"last done", 600, 1800, 1200, 100, 100},
        {"share of the span cut to whole seconds", 0, 1000, 999, 1, 1},  // 9 s: 0.9 + 0.49
        {"half a percent stays down", 0, 1000, 500, 1, 0},               // 0.5 + 0.49
        {"0.6 percent goes up", 0, 1000, 600, 1, 1},                     // 0.6 + 0.49
        {"failed current counts nothing", 600, 1800, 1200, -1, 33},
        {"nothing to download", 0, 0, 0, 50, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDownloadWorker::OverallPercent(c.done, c.total, c.span, c.percent), c.expected)
            << c.name;
    }
}

// Turns a polled position and status into a percentage, with -1 for failure. At status 1 the
// position is passed on, with negatives raised to 0. At status 0 the transfer has stopped, and
// from position 95 on it counts as complete, so 95 gives 100 and 94 gives -1. Status -1 fails
// whatever the position.
TEST(DownloadProgress, PercentAfterPoll) {
    struct Case {
        int position;
        int status;
        std::int32_t expected;
    } cases[] = {
        {97, 0, 100},  // stopped close to the end: done
        {95, 0, 100},  {94, 0, -1}, {0, 0, -1},   {100, 0, 100}, {40, 1, 40},
        {100, 1, 100}, {0, 1, 0},   {60, -1, -1}, {-5, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDownloadWorker::PercentAfterPoll(c.position, c.status), c.expected)
            << c.position << " / " << c.status;
    }
}

// Groups stand in the order in which their device first appears, and files keep their order within
// a group. Devices 7, 9, 7 therefore give two groups: 7 with the first and third items, 9 with the
// second.
TEST(RecordSearchFileOperations, ItemsAreGroupedByDeviceInOrder) {
    const RecordFileItem items[] = {
        {7, 0, 1, kStart, kEnd, 111, 4},
        {9, 2, 0, kStart + 60, kEnd + 60, 222, 2},
        {7, 3, 0, kStart + 120, kEnd + 120, 333, 8},
    };
    std::vector<CRecordSearchWorker::DeviceFiles> groups =
        CRecordSearchWorker::GroupFilesByDevice(items, 3);
    // The sizes are asserted, not just expected, because the lines below index into these vectors.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].deviceId, 7);
    EXPECT_EQ(groups[1].deviceId, 9);
    ASSERT_EQ(groups[0].files.size(), 2u);
    ASSERT_EQ(groups[1].files.size(), 1u);

    const CORVANE::_corvane_rec_file& first = groups[0].files[0];
    EXPECT_EQ(first.channel, 0u);
    // The recorder's time counts like struct tm: years from 1900, so 2013 is 113, and months from
    // 0, so January is 0. Days start at 1.
    EXPECT_EQ(first.start.year, 113);
    EXPECT_EQ(first.start.month, 0);
    EXPECT_EQ(first.start.day, 5);
    EXPECT_EQ(first.start.hour, 8);
    EXPECT_EQ(first.start.minute, 9);
    EXPECT_EQ(first.start.second, 10);
    EXPECT_EQ(first.end.hour, 9);
    EXPECT_EQ(first.end.minute, 0);
    EXPECT_EQ(first.sizeBytes, 111u);
    EXPECT_EQ(first.kind, 4u);
    EXPECT_EQ(first.fileIndex, 0x30303030u);  // not carried by the item
    EXPECT_EQ(first.locked, 0x30303030u);
    EXPECT_EQ(groups[0].files[1].channel, 3u);
    // The third item starts 120 seconds after 08:09:10, hence minute 11.
    EXPECT_EQ(groups[0].files[1].start.minute, 11);
    EXPECT_EQ(groups[1].files[0].channel, 2u);
    EXPECT_EQ(groups[1].files[0].sizeBytes, 222u);

    // A count of zero gives no groups, even though the pointer leads to valid items.
    EXPECT_TRUE(CRecordSearchWorker::GroupFilesByDevice(items, 0).empty());
}

// The answer is the first result that differs from the success value, or the success value when
// there is none. For {1, 3, -1} with success 1 that is 3; the later -1 is not reported. An empty
// list gives 0, which for operations whose success is 1 does not read as done.
TEST(RecordSearchFileOperations, ResultsOfSeveralDevicesAreFolded) {
    struct Case {
        const char* name;
        std::vector<int> results;
        // Differs by operation: the unlock cases count 0 as done, the others 1.
        int success;
        std::int32_t expected;
    } cases[] = {
        {"one device done", {1}, 1, 1},           {"two devices done", {1, 1}, 1, 1},
        {"second not logged in", {1, 0}, 1, 0},   {"first refused", {-1, 1}, 1, -1},
        {"first failure wins", {1, 3, -1}, 1, 3}, {"unlock done", {0, 0}, 0, 0},
        {"unlock with files left", {0, 2}, 0, 2}, {"nothing to do", {}, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CRecordSearchWorker::CombineFileResults(c.results, c.success), c.expected)
            << c.name;
    }
}

// The count in the header comes from the sender and is not relied on: the number of entries read
// is held between zero and the whole entries that the data really has. Five announced with two
// present gives two, and -4 gives none.
TEST(RecordSearchRequests, ChannelListIsReadWithinTheData) {
    struct Case {
        const char* name;
        std::int32_t count;
        int entriesPresent;
        std::size_t extraBytes;
        std::size_t expected;
    } cases[] = {
        {"as announced", 3, 3, 0, 3},
        {"count beyond the data", 5, 2, 0, 2},
        {"negative count", -4, 2, 0, 0},
        {"half an entry more", 1, 1, 4, 1},
    };
    for (const Case& c : cases) {
        RecordSearchRequest header{kStart, kEnd, RECORD_TYPE_MOTION, c.count};
        // Sized by the entries present and not by the announced count, so the two can disagree;
        // the extra bytes form an incomplete entry at the end.
        std::vector<std::uint8_t> data(sizeof(header) + c.entriesPresent * sizeof(ChannelRef) +
                                       c.extraBytes);
        std::memcpy(data.data(), &header, sizeof(header));
        for (int i = 0; i < c.entriesPresent; ++i) {
            // Each entry gets its own device and channel numbers, so a wrong offset or order shows
            // up in the comparison below.
            ChannelRef ref{100 + i, i};
            std::memcpy(data.data() + sizeof(header) + i * sizeof(ref), &ref, sizeof(ref));
        }
        RecordSearchRequest parsed{};
        std::vector<ChannelRef> channels;
        ASSERT_TRUE(CRecordSearchWorker::ParseSearchRequest(
            data.data(), static_cast<std::int32_t>(data.size()), parsed, channels))
            << c.name;
        EXPECT_EQ(parsed.start, kStart);
        EXPECT_EQ(parsed.eventType, RECORD_TYPE_MOTION);
        ASSERT_EQ(channels.size(), c.expected) << c.name;
        for (std::size_t i = 0; i < channels.size(); ++i) {
            EXPECT_EQ(channels[i].deviceId, 100 + static_cast<int>(i));
            EXPECT_EQ(channels[i].channel, static_cast<int>(i));
        }
    }
    RecordSearchRequest parsed{};
    std::vector<ChannelRef> channels;
    // Too short for the header itself, so parsing fails as a whole and the channel list stays
    // empty.
    std::uint8_t shortData[12] = {};
    EXPECT_FALSE(CRecordSearchWorker::ParseSearchRequest(shortData, 12, parsed, channels));
    EXPECT_TRUE(channels.empty());
}

// Shutdown stops and releases every worker, also one that never started.
TEST(WorkerLifecycle, StopAndReleaseAreHarmlessWithoutStart) {
    CRecordSearchWorker search;
    CDownloadWorker download;
    CPtzWorker ptz;
    // Without Init a worker has no bus to serve, so starting it fails and the stops below meet
    // workers that have no thread.
    EXPECT_FALSE(search.Start());  // no bus yet
    EXPECT_FALSE(download.Start());
    EXPECT_FALSE(ptz.Start());
    ptz.Stop();
    download.Stop();
    search.Stop();
    ptz.Release();
    download.Release();
    search.Release();
}

// Each request type of a worker, for a device that does not exist (no registry at all), is
// answered: no sender waits for ever on a request that could not be carried out.
TEST(WorkerLifecycle, EveryWaitedRequestIsAnsweredWithoutADevice) {
    // Bus and manager are declared ahead of the workers that keep using them, so they are
    // destroyed after them.
    CMessageBus bus;
    CDeviceManager manager;
    CRecordSearchWorker search;
    CDownloadWorker download;
    CPtzWorker ptz;
    // Init has to come before Start, which is what the test above shows from the other side.
    ASSERT_TRUE(search.Init(&bus, &manager) && download.Init(&bus, &manager) &&
                ptz.Init(&bus, &manager));
    ASSERT_TRUE(search.Start() && download.Start() && ptz.Start());
    // A second start reports success, so callers need not check whether the worker runs.
    EXPECT_TRUE(search.Start());  // already running

    RecordSearchRequest searchRequest{kStart, kEnd, RECORD_TYPE_MANUAL, 1};
    // A header followed by one channel entry, left at zero, which matches the count of 1 announced
    // in the header.
    std::uint8_t searchData[sizeof(RecordSearchRequest) + sizeof(ChannelRef)] = {};
    std::memcpy(searchData, &searchRequest, sizeof(searchRequest));
    const RecordFileItem file{5, 0, 0, kStart, kEnd, 0, 0};
    DownloadTask task{};
    task.deviceId = 5;
    task.start = kStart;
    task.end = kEnd;
    const PtzRequest ptzRequest{5, 0, 0xC001, 0, 1};
    const CruiseRequest cruise{5, 0, 1, {}, 0};

    struct Case {
        std::int32_t mailbox;
        std::int32_t type;
        const void* data;
        std::size_t length;
        // Bytes expected in the answer. Searches that find nothing answer with no data, operations
        // with a 4-byte result, and the progress request with 12 bytes.
        std::int32_t replyLength;
        // Compared only when the answer is 4 bytes long; in the other rows it is ignored.
        std::int32_t result;  // the i32 answer, when it is one
    } cases[] = {
        {MAILBOX_SEARCH, BUS_SEARCH_DATES, nullptr, 0, 0, 0},
        {MAILBOX_SEARCH, BUS_SEARCH_FILES, searchData, sizeof(searchData), 0, 0},
        {MAILBOX_SEARCH, BUS_SEARCH_EVENTS, searchData, sizeof(searchData), 0, 0},
        {MAILBOX_SEARCH, BUS_SEARCH_TIMES, searchData, sizeof(searchData), 0, 0},
        {MAILBOX_SEARCH, BUS_FILE_LOCK, &file, sizeof(file), 4, 0},
        {MAILBOX_SEARCH, BUS_FILE_UNLOCK, &file, sizeof(file), 4, 0},
        {MAILBOX_SEARCH, BUS_FILE_DELETE, &file, sizeof(file), 4, 0},
        {MAILBOX_SEARCH, BUS_PTZ_CONTROL, &ptzRequest, sizeof(ptzRequest), 0, 0},  // not its type
        {MAILBOX_DOWNLOAD, BUS_DOWNLOAD_QUEUE, &task, sizeof(task), 4,
         CORVANE::CORVANE_ERR_NOT_CONNECTED},
        {MAILBOX_DOWNLOAD, BUS_DOWNLOAD_PROGRESS, nullptr, 0, 12, 0},
        {MAILBOX_DOWNLOAD, BUS_DOWNLOAD_CANCEL, nullptr, 0, 0, 0},
        {MAILBOX_DOWNLOAD, BUS_DOWNLOAD_QUEUE, nullptr, 0, 4,
         CORVANE::CORVANE_ERR_INVALID_PARAMETER},
        {MAILBOX_PTZ, BUS_PTZ_CONTROL, &ptzRequest, sizeof(ptzRequest), 4, PTZ_REPLY_NOT_CONNECTED},
        {MAILBOX_PTZ, BUS_PTZ_SET_CRUISE, &cruise, sizeof(cruise), 4, CRUISE_REPLY_FAILED},
    };
    // The rows run in order against the same three workers. One sends a PTZ request to the search
    // mailbox: a type that the worker does not serve still gets an empty answer. The second
    // download request has no data and must be told apart from a device that is not connected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        BusMessage answer;
        bus.SendAndWait(MAILBOX_UI, c.mailbox, 0, 5, c.type, c.data,
                        static_cast<std::int32_t>(c.length), answer);
        // The answer carries the type of its request, which shows that it belongs to this row and
        // not to an earlier one.
        EXPECT_EQ(answer.Type(), c.type);
        // Checked before the copy below, which reads four bytes from the answer.
        ASSERT_EQ(answer.DataLength(), c.replyLength);
        if (c.replyLength == 4) {
            std::int32_t result = 0;
            std::memcpy(&result, answer.Data(), sizeof(result));
            EXPECT_EQ(result, c.result);
        }
        // The answer's data belongs to the receiver, so each round gives it back to the bus.
        bus.FreeMessage(answer);
    }
    // The threads are stopped first, so nothing can still be posted when the queue is counted.
    ptz.Stop();
    download.Stop();
    search.Stop();
    download.Release();
    // Each request was met by the one answer taken above; a second or late answer would still be
    // waiting here.
    EXPECT_EQ(bus.QueuedCount(MAILBOX_UI), 0u);
}

}  // namespace
