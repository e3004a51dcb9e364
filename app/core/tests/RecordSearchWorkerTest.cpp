/*
 * Tests CRecordSearchWorker, which answers searches for dates, files, events and times and carries
 * out lock, unlock and delete on recorded files. SetUp logs in two simulated recorders, "hall" and
 * "yard", puts a small known set of recordings on them and starts the worker. Tests send requests
 * to MAILBOX_SEARCH and compare the returned items with the recorders' own models or with fixed
 * times. File operations take the items of an earlier file search as input, and a new search shows
 * their effect.
 */
#include "core/RecordSearchWorker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "WorkerFixture.h"
#include "core/BusTypes.h"
#include "core/DeviceManager.h"

namespace {

// 2013-01-05 00:00:00 on the recorders' clocks.
constexpr std::int64_t kDay = 1357344000;
constexpr std::int64_t kHour = 3600;

// Options for a recorder that starts with no recordings, its clock at noon of kDay. The tests
// count files exactly, so whatever is found must come from SetUp alone.
devsim::RecorderOptions EmptyDisks(int channels) {
    devsim::RecorderOptions options;
    options.channels = channels;
    options.recordings.now = kDay + 12 * kHour;
    options.recordings.days = 0;
    return options;
}

// Fixture with two logged-in recorders whose contents overlap on purpose: both have a file on
// channel 0 starting at 08:00, which shows up any mix-up between devices.
class RecordSearchWorker : public WorkerFixture {
protected:
    // Recordings go in before the worker starts. After this the hall holds three files on channel
    // 0 and one each on channels 1 and 2; the yard holds two on channel 0.
    void SetUp() override {
        WorkerFixture::SetUp();
        hall_ = AddLoggedInRecorder("hall", EmptyDisks(4));
        hallRecorder_ = recorders_.back().get();
        yard_ = AddLoggedInRecorder("yard", EmptyDisks(2));
        yardRecorder_ = recorders_.back().get();

        devsim::RecordingModel& hall = Disks(hallRecorder_);
        ASSERT_TRUE(hall.AddRecording(0, kDay + 8 * kHour, kDay + 9 * kHour,
                                      devsim::kRecordTypeSchedule));  // two files
        ASSERT_TRUE(hall.AddRecording(0, kDay + 10 * kHour, kDay + 10 * kHour + 600,
                                      devsim::kRecordTypeMotion));
        ASSERT_TRUE(hall.AddRecording(1, kDay + 8 * kHour + 1800, kDay + 8 * kHour + 2400,
                                      devsim::kRecordTypeSensor));
        ASSERT_TRUE(hall.AddRecording(2, kDay + 9 * kHour, kDay + 9 * kHour + 1200,
                                      devsim::kRecordTypeSchedule));
        devsim::RecordingModel& yard = Disks(yardRecorder_);
        // 20:00 to 20:30 on the evening before kDay. This gives the yard a second date, and
        // searches that start at kDay must leave the file out.
        ASSERT_TRUE(yard.AddRecording(0, kDay - 4 * kHour, kDay - 4 * kHour + 1800,
                                      devsim::kRecordTypeSchedule));
        // The same channel and times as a file of the hall recorder.
        ASSERT_TRUE(yard.AddRecording(0, kDay + 8 * kHour, kDay + 8 * kHour + 1800,
                                      devsim::kRecordTypeMotion));

        ASSERT_TRUE(worker_.Init(&bus_, manager_.get()));
        ASSERT_TRUE(worker_.Start());
    }
    void TearDown() override {
        // The worker uses the bus and the manager of the base fixture, so it ends before they do.
        worker_.Stop();
        WorkerFixture::TearDown();
    }

    static devsim::RecordingModel& Disks(devsim::RecorderServer* recorder) {
        return recorder->Model().Recordings();
    }

    // Sends a waited search and returns the raw answer. The request is a header followed directly
    // by the channel list; the count in the header is taken from the list, so the two agree here.
    std::vector<std::uint8_t> Search(std::int32_t type, std::uint32_t start, std::uint32_t end,
                                     std::uint32_t eventType,
                                     const std::vector<ChannelRef>& channels) {
        RecordSearchRequest header{start, end, eventType,
                                   static_cast<std::int32_t>(channels.size())};
        std::vector<std::uint8_t> data(sizeof(header) + channels.size() * sizeof(ChannelRef));
        std::memcpy(data.data(), &header, sizeof(header));
        // With no channels the request is the bare header, and there is nothing to copy.
        if (!channels.empty()) {
            std::memcpy(data.data() + sizeof(header), channels.data(),
                        channels.size() * sizeof(ChannelRef));
        }
        return Send(MAILBOX_SEARCH, type, data.data(), data.size());
    }

    // A file search with event type 0, its answer split into items. Tests also use it after an
    // operation to see what the recorders now hold.
    std::vector<RecordFileItem> Files(std::uint32_t start, std::uint32_t end,
                                      const std::vector<ChannelRef>& channels) {
        return ItemsOf<RecordFileItem>(Search(BUS_SEARCH_FILES, start, end, 0, channels));
    }

    // The files the recorder of `device` holds for a channel, as a search reports them.
    std::vector<RecordFileItem> Expected(std::int32_t device, int channel, std::int64_t start,
                                         std::int64_t end) {
        // An id other than hall_ is taken to be the yard, so this helper fits only the two
        // recorders of the fixture.
        devsim::RecorderServer* recorder = device == hall_ ? hallRecorder_ : yardRecorder_;
        std::vector<RecordFileItem> items;
        for (const devsim::RecordFile& file : Disks(recorder).FindFiles(channel, start, end)) {
            // The recorder's size and type go in as the sixth and seventh values, which
            // ExpectSameFiles compares as sdkWord5 and sdkWord6. The lock state becomes 0 or 1.
            items.push_back({device, channel, file.locked ? 1u : 0u,
                             static_cast<std::uint32_t>(file.start),
                             static_cast<std::uint32_t>(file.end), file.sizeBytes, file.type});
        }
        return items;
    }

    // Sends the items as a plain array with no header, so the worker can tell their number only
    // from the byte length. Returns the result code of the operation.
    std::int32_t FileOperation(std::int32_t type, const std::vector<RecordFileItem>& items) {
        return SendForResult(MAILBOX_SEARCH, type, items.data(),
                             items.size() * sizeof(RecordFileItem));
    }

    CRecordSearchWorker worker_;
    std::int32_t hall_ = 0;
    std::int32_t yard_ = 0;
    devsim::RecorderServer* hallRecorder_ = nullptr;
    devsim::RecorderServer* yardRecorder_ = nullptr;
};

// Compares two lists item by item, order included. It returns void because ASSERT_EQ leaves the
// function on failure, which here prevents indexing past the shorter list. The caller's test
// carries on after such a failure.
void ExpectSameFiles(const std::vector<RecordFileItem>& actual,
                     const std::vector<RecordFileItem>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].deviceId, expected[i].deviceId);
        EXPECT_EQ(actual[i].channel, expected[i].channel);
        // Only locked or not locked is compared, because the worker may report a non-zero value
        // other than 1.
        EXPECT_EQ(actual[i].locked != 0, expected[i].locked != 0);
        EXPECT_EQ(actual[i].start, expected[i].start);
        EXPECT_EQ(actual[i].end, expected[i].end);
        EXPECT_EQ(actual[i].sdkWord5, expected[i].sdkWord5);
        EXPECT_EQ(actual[i].sdkWord6, expected[i].sdkWord6);
    }
}

TEST_F(RecordSearchWorker, DatesArePassedBackAsTheRecorderGaveThem) {
    // A date search carries no data; the device is named by the last argument of Send.
    std::vector<CORVANE::_qv_date_> dates =
        ItemsOf<CORVANE::_qv_date_>(Send(MAILBOX_SEARCH, BUS_SEARCH_DATES, nullptr, 0, yard_));
    // The yard has recordings on 4 January (20:00) and 5 January (08:00). The hall's files all lie
    // on the 5th, hence the single date below.
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0].year, 2013);
    EXPECT_EQ(dates[0].month, 1);
    EXPECT_EQ(dates[0].day, 4);
    EXPECT_EQ(dates[1].day, 5);

    EXPECT_EQ(ItemsOf<CORVANE::_qv_date_>(Send(MAILBOX_SEARCH, BUS_SEARCH_DATES, nullptr, 0, hall_))
                  .size(),
              1u);
    // An id that is not in the registry is still answered, with no dates.
    EXPECT_TRUE(Send(MAILBOX_SEARCH, BUS_SEARCH_DATES, nullptr, 0, 424242).empty());
}

TEST_F(RecordSearchWorker, FilesOfOneAndOfSeveralChannelsComeChannelAfterChannel) {
    const std::uint32_t from = kDay;
    const std::uint32_t to = kDay + 24 * kHour;
    std::vector<RecordFileItem> one = Files(from, to, {{hall_, 0}});
    ExpectSameFiles(one, Expected(hall_, 0, from, to));
    // One hour added in SetUp comes back as two half-hour files, so two recordings make three
    // files.
    EXPECT_EQ(one.size(), 3u);  // 08:00-08:30, 08:30-09:00, 10:00-10:10

    // Three channels of two recorders, not in channel order.
    std::vector<RecordFileItem> several = Files(from, to, {{hall_, 2}, {yard_, 0}, {hall_, 0}});
    // The expected list follows the order of the request: hall channel 2, yard channel 0, hall
    // channel 0. That is 1 + 1 + 3 = 5 files, as the yard's evening file lies before the window.
    std::vector<RecordFileItem> expected = Expected(hall_, 2, from, to);
    for (const RecordFileItem& item : Expected(yard_, 0, from, to)) {
        expected.push_back(item);
    }
    for (const RecordFileItem& item : Expected(hall_, 0, from, to)) {
        expected.push_back(item);
    }
    ExpectSameFiles(several, expected);
    EXPECT_EQ(several.size(), 5u);
}

TEST_F(RecordSearchWorker, EventsAreFilteredByType) {
    // The mask combines two types. Channel 0's scheduled hour and the scheduled recording of
    // channel 2 must drop out, leaving one motion event and one sensor event.
    std::vector<RecordEventItem> events = ItemsOf<RecordEventItem>(
        Search(BUS_SEARCH_EVENTS, kDay, kDay + 24 * kHour, RECORD_TYPE_MOTION | RECORD_TYPE_SENSOR,
               {{hall_, 0}, {hall_, 1}, {hall_, 2}}));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].deviceId, hall_);
    EXPECT_EQ(events[0].channel, 0);
    EXPECT_EQ(events[0].start, kDay + 10 * kHour);
    EXPECT_EQ(events[0].end, kDay + 10 * kHour + 600);
    EXPECT_EQ(events[0].eventType, RECORD_TYPE_MOTION);
    EXPECT_EQ(events[1].channel, 1);
    EXPECT_EQ(events[1].start, kDay + 8 * kHour + 1800);
    EXPECT_EQ(events[1].eventType, RECORD_TYPE_SENSOR);
}

TEST_F(RecordSearchWorker, TimesAreContinuousStretchesCutToTheQuery) {
    // The query runs from 08:10 to 11:00, so it begins inside a file on both recorders. Expected
    // are 08:10-09:00 and 10:00-10:10 for the hall and 08:10-08:30 for the yard.
    std::vector<RecordTimeItem> times = ItemsOf<RecordTimeItem>(Search(
        BUS_SEARCH_TIMES, kDay + 8 * kHour + 600, kDay + 11 * kHour, 0, {{hall_, 0}, {yard_, 0}}));
    ASSERT_EQ(times.size(), 3u);
    // The two files of 08:00-09:00 are one stretch.
    EXPECT_EQ(times[0].deviceId, hall_);
    EXPECT_EQ(times[0].start, kDay + 8 * kHour + 600);
    EXPECT_EQ(times[0].end, kDay + 9 * kHour);
    EXPECT_EQ(times[1].start, kDay + 10 * kHour);
    EXPECT_EQ(times[2].deviceId, yard_);
    EXPECT_EQ(times[2].start, kDay + 8 * kHour + 600);
    EXPECT_EQ(times[2].end, kDay + 8 * kHour + 1800);
}

// Nothing found, a device that is not there, and a request too short to read are all
// answered with no items.
TEST_F(RecordSearchWorker, SearchesThatFindNothingAnswerEmpty) {
    // Nothing is expected to answer on port 1, so this device is in the registry but has no
    // session.
    std::int32_t offline = AddRecorder("offline", "127.0.0.1", 1);
    EXPECT_TRUE(
        Search(BUS_SEARCH_FILES, kDay + 20 * kHour, kDay + 21 * kHour, 0, {{hall_, 0}}).empty());
    EXPECT_TRUE(Search(BUS_SEARCH_TIMES, kDay, kDay + 24 * kHour, 0, {{offline, 0}}).empty());
    EXPECT_TRUE(
        Search(BUS_SEARCH_EVENTS, kDay, kDay + 24 * kHour, RECORD_TYPE_SCHEDULE, {}).empty());
    std::uint8_t shortRequest[8] = {};
    // Eight bytes are less than the search header, so there is no channel count to read. The
    // sender still gets its answer.
    EXPECT_TRUE(Send(MAILBOX_SEARCH, BUS_SEARCH_FILES, shortRequest, sizeof(shortRequest)).empty());
    // An offline device among others adds nothing and takes nothing away.
    EXPECT_EQ(Files(kDay, kDay + 24 * kHour, {{offline, 0}, {hall_, 1}}).size(), 1u);
}

// One request with files of both recorders: each recorder gets only its own files, so the
// yard file at the same channel and times as a hall file stays as it was.
TEST_F(RecordSearchWorker, LockUnlockAndDeleteAcrossTwoDevices) {
    // The window starts a day early so that the yard's evening file is included.
    const std::uint32_t from = kDay - 24 * kHour;
    const std::uint32_t to = kDay + 24 * kHour;
    std::vector<RecordFileItem> hallFiles = Files(from, to, {{hall_, 0}});
    std::vector<RecordFileItem> yardFiles = Files(from, to, {{yard_, 0}});
    ASSERT_EQ(hallFiles.size(), 3u);
    ASSERT_EQ(yardFiles.size(), 2u);
    // The later check for mixed-up devices means something only if these two files really share a
    // start time.
    ASSERT_EQ(yardFiles[1].start, hallFiles[0].start);

    // Lock the hall's 08:00 and 08:30 files and the yard's evening file.
    EXPECT_EQ(FileOperation(BUS_FILE_LOCK, {hallFiles[0], yardFiles[0], hallFiles[1]}), 1);
    std::vector<RecordFileItem> hallNow = Files(from, to, {{hall_, 0}});
    std::vector<RecordFileItem> yardNow = Files(from, to, {{yard_, 0}});
    EXPECT_NE(hallNow[0].locked, 0u);
    EXPECT_NE(hallNow[1].locked, 0u);
    EXPECT_EQ(hallNow[2].locked, 0u);
    EXPECT_NE(yardNow[0].locked, 0u);
    EXPECT_EQ(yardNow[1].locked, 0u) << "a hall file was handed to the yard recorder";

    // Delete everything of channel 0 on both: the locked files survive, and the hall's two
    // refusals are what the answer reports.
    std::vector<RecordFileItem> all = hallNow;
    all.insert(all.end(), yardNow.begin(), yardNow.end());
    // The yard refuses its one locked file as well, yet the answer is 2 and not 3, so the refusals
    // of the two recorders are not added up.
    EXPECT_EQ(FileOperation(BUS_FILE_DELETE, all), 2);
    hallNow = Files(from, to, {{hall_, 0}});
    yardNow = Files(from, to, {{yard_, 0}});
    ASSERT_EQ(hallNow.size(), 2u);
    EXPECT_EQ(hallNow[0].start, hallFiles[0].start);
    EXPECT_EQ(hallNow[1].start, hallFiles[1].start);
    ASSERT_EQ(yardNow.size(), 1u);
    EXPECT_EQ(yardNow[0].start, yardFiles[0].start);

    // Unlocked, they go too.
    std::vector<RecordFileItem> locked = {hallNow[0], yardNow[0], hallNow[1]};
    // Success is answered with 0 here, where lock and delete answer 1. That the unlock worked is
    // shown by the delete that follows.
    EXPECT_EQ(FileOperation(BUS_FILE_UNLOCK, locked), 0);
    EXPECT_EQ(FileOperation(BUS_FILE_DELETE, locked), 1);
    EXPECT_TRUE(Files(from, to, {{hall_, 0}, {yard_, 0}}).empty());
    // The other channels were not touched.
    EXPECT_EQ(Files(from, to, {{hall_, 1}, {hall_, 2}}).size(), 2u);
}

TEST_F(RecordSearchWorker, FileOperationsOnADeviceThatIsNotLoggedInAnswerZero) {
    std::int32_t offline = AddRecorder("offline", "127.0.0.1", 1);
    // The times need not match a real file, because the device has no session to send them to.
    RecordFileItem item{offline, 0, 0, kDay, kDay + 60, 0, 0};
    EXPECT_EQ(FileOperation(BUS_FILE_LOCK, {item}), 0);
    EXPECT_EQ(FileOperation(BUS_FILE_DELETE, {item}), 0);
    // With a logged-in device beside it, the failure is still reported.
    std::vector<RecordFileItem> hallFiles = Files(kDay, kDay + 24 * kHour, {{hall_, 1}});
    ASSERT_EQ(hallFiles.size(), 1u);
    // The answer is 0 although the hall's file does get locked, as the next line shows. A result
    // of 0 therefore does not mean that nothing was changed.
    EXPECT_EQ(FileOperation(BUS_FILE_LOCK, {hallFiles[0], item}), 0);
    EXPECT_NE(Files(kDay, kDay + 24 * kHour, {{hall_, 1}})[0].locked, 0u);
    // No items: nothing to do.
    EXPECT_EQ(FileOperation(BUS_FILE_LOCK, {}), 0);
}

}  // namespace
