/*
 * Runs the SDK's playback searches and its lock and delete calls against a simulated recorder that
 * holds only hand-placed recordings, so the expected dates, files, events and segments can be
 * written out literally. The fixture puts the recordings into the server's model, then logs in,
 * and the tests share that login and its device handle. A search is opened by a Find call that
 * returns its number, read one record at a time by the matching FindNext call, and ended by its
 * own Close; Collect runs that loop for the different record types. Wall-clock times go in through
 * Qv and come back as text through Text.
 */
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "CorvaneTestSupport.h"

using namespace CORVANE;

namespace {

// Recorder seconds (the recorder's wall clock, read as if UTC).
std::uint32_t At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    // timegm reads the fields as UTC, so the result does not shift with the time zone of the
    // machine that runs the tests, as it would with mktime.
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<std::uint32_t>(timegm(&fields));
}

// The SDK record of a wall-clock time, filled field by field as its callers do.
_qv_time_ Qv(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    // The record counts months from 0 and years from 1900: Qv(2013, 1, 5) stores month 0 and year
    // 113. Nothing is normalised, so Qv(2013, 13, 5) keeps month 12, which the bad-argument test
    // relies on.
    _qv_time_ time{};
    time.second = static_cast<std::uint8_t>(second);
    time.minute = static_cast<std::uint8_t>(minute);
    time.hour = static_cast<std::uint8_t>(hour);
    time.reserved = 0x30;  // callers leave it as it was
    time.day = static_cast<std::uint8_t>(day);
    time.month = static_cast<std::uint8_t>(month - 1);
    time.year = static_cast<std::uint16_t>(year - 1900);
    return time;
}

// Undoes the offsets of Qv, so month 0 of year 113 prints as 2013-01. Comparing text makes a
// failed check show readable times.
std::string Text(const _qv_time_& t) {
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", t.year + 1900, t.month + 1,
                  t.day, t.hour, t.minute, t.second);
    return text;
}

// Hand-made recordings only:
//   channel 0: 2013-01-05 08:00-09:10 schedule (files split every 30 min), 09:10-09:20
//              motion, 10:05-10:40 sensor; 2013-01-07 08:00-08:10 manual
//   channel 1: 2013-01-05 08:30-08:50 motion
//   channel 2: 2013-02-10 10:00-10:30 schedule
//   channel 3: nothing
class SearchTest : public RecorderFixture {
protected:
    // The layout above depends on these values. With fileSeconds at 1800 files are cut on the half
    // hour of the clock, not 30 minutes after a recording starts: 10:05-10:40 becomes 10:05-10:30
    // and 10:30-10:40. The tests also count on files starting out unlocked, and "now" lies after
    // the last recording.
    devsim::RecorderOptions Options() override {
        devsim::RecorderOptions options = RecorderFixture::Options();
        options.recordings.now = At(2013, 3, 1);
        options.recordings.days = 0;
        options.recordings.fileSeconds = 1800;
        options.recordings.lockedPercent = 0;
        return options;
    }

    // The base fixture must run first, because the server used on the next lines comes from it. A
    // fatal failure in here makes GoogleTest skip the test body, so no test runs on a partial set
    // of recordings.
    void SetUp() override {
        RecorderFixture::SetUp();
        auto& disks = server->Model().Recordings();
        ASSERT_TRUE(disks.AddRecording(0, At(2013, 1, 5, 8), At(2013, 1, 5, 9, 10),
                                       CORVANE_RECORD_SCHEDULE));
        // Starts at the very second the schedule recording ends. Files and events keep the two
        // apart, while the time search joins them.
        ASSERT_TRUE(disks.AddRecording(0, At(2013, 1, 5, 9, 10), At(2013, 1, 5, 9, 20),
                                       CORVANE_RECORD_MOTION));
        ASSERT_TRUE(disks.AddRecording(0, At(2013, 1, 5, 10, 5), At(2013, 1, 5, 10, 40),
                                       CORVANE_RECORD_SENSOR));
        ASSERT_TRUE(
            disks.AddRecording(0, At(2013, 1, 7, 8), At(2013, 1, 7, 8, 10), CORVANE_RECORD_MANUAL));
        ASSERT_TRUE(disks.AddRecording(1, At(2013, 1, 5, 8, 30), At(2013, 1, 5, 8, 50),
                                       CORVANE_RECORD_MOTION));
        ASSERT_TRUE(disks.AddRecording(2, At(2013, 2, 10, 10), At(2013, 2, 10, 10, 30),
                                       CORVANE_RECORD_SCHEDULE));
        login = Login(&handle);
        ASSERT_GE(login, 1);
    }

    // Runs a search loop as the device manager does: next while it answers 85.
    template <typename Record>
    std::vector<Record> Collect(int search, int (*next)(int, int, Record*),
                                int (*close)(int, int)) {
        std::vector<Record> found;
        // ASSERT_GE cannot be used here, since GoogleTest's fatal checks only compile in functions
        // that return void.
        EXPECT_GE(search, 1);
        Record record{};
        while (next(handle, search, &record) == CORVANE_SEARCH_RECORD) {
            found.push_back(record);
        }
        // The loop also stops on an error such as -1, so asking once more tells a finished search
        // from a failed one.
        EXPECT_EQ(next(handle, search, &record), CORVANE_SEARCH_END);  // stays at the end
        EXPECT_EQ(close(handle, search), 1);
        return found;
    }

    // The times are taken by value because CORVANE_FindFile wants pointers; this way callers can
    // pass the result of Qv directly.
    std::vector<_corvane_rec_file> Files(int channel, _qv_time_ start, _qv_time_ end) {
        return Collect<_corvane_rec_file>(CORVANE_FindFile(handle, login, channel, &start, &end),
                                          CORVANE_FindNextFile, CORVANE_FindClose);
    }

    // Both are filled in by SetUp, and Collect and Files use them for their calls.
    int handle = 0;
    int login = 0;
};

}  // namespace

// The date search takes no channel and names each day once: channels 0 and 1 both recorded on 5
// January, yet it appears a single time. The five hand-made recordings on channels 0 and 1 and the
// one on channel 2 thus give three dates.
TEST_F(SearchTest, DatesComeAscendingAsDayMonthYear) {
    auto dates = Collect<_qv_date_>(CORVANE_FindRecDate(handle, login), CORVANE_FindNextRecDate,
                                    CORVANE_FindRecDateClose);
    ASSERT_EQ(dates.size(), 3u);
    const int expected[3][3] = {{5, 1, 2013}, {7, 1, 2013}, {10, 2, 2013}};
    for (int i = 0; i < 3; ++i) {
        // {8-bit day, 8-bit month 1-12, u16 full year}, as the callers read the bytes.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&dates[i]);
        // Unlike in _qv_time_, the month counts from 1 here and the year is stored in full.
        EXPECT_EQ(bytes[0], expected[i][0]);
        EXPECT_EQ(bytes[1], expected[i][1]);
        // The low byte of the year comes first: 2013 is 0x07DD, so bytes 2 and 3 are 0xDD and
        // 0x07.
        EXPECT_EQ(bytes[2] | (bytes[3] << 8), expected[i][2]);
    }
}

// The 08:00-09:10 recording comes back as three files, all of the schedule kind 2; motion is 4 and
// sensor is 8. Channel 2 recorded only in February and channel 3 not at all, yet their searches
// still open, because Collect requires a valid search number even when no record follows.
TEST_F(SearchTest, FilesOfADayForOneAndSeveralChannels) {
    struct Case {
        int channel;
        std::vector<std::string> startsAndEnds;
        std::vector<unsigned int> kinds;
    };
    const Case cases[] = {
        {0,
         {"2013-01-05 08:00:00-2013-01-05 08:30:00", "2013-01-05 08:30:00-2013-01-05 09:00:00",
          "2013-01-05 09:00:00-2013-01-05 09:10:00", "2013-01-05 09:10:00-2013-01-05 09:20:00",
          "2013-01-05 10:05:00-2013-01-05 10:30:00", "2013-01-05 10:30:00-2013-01-05 10:40:00"},
         {2, 2, 2, 4, 8, 8}},
        {1, {"2013-01-05 08:30:00-2013-01-05 08:50:00"}, {4}},
        {2, {}, {}},
        {3, {}, {}},
    };
    for (const Case& c : cases) {
        auto files = Files(c.channel, Qv(2013, 1, 5), Qv(2013, 1, 5, 23, 59, 59));
        std::vector<std::string> got;
        std::vector<unsigned int> kinds;
        for (const auto& file : files) {
            EXPECT_EQ(file.channel, static_cast<unsigned int>(c.channel));
            EXPECT_EQ(file.locked, 0u);
            EXPECT_GT(file.sizeBytes, 0u);
            got.push_back(Text(file.start) + "-" + Text(file.end));
            kinds.push_back(file.kind);
        }
        EXPECT_EQ(got, c.startsAndEnds) << "channel " << c.channel;
        EXPECT_EQ(kinds, c.kinds) << "channel " << c.channel;
    }
    // A file that only overlaps the range is found; nothing on a day without recordings.
    EXPECT_EQ(Files(0, Qv(2013, 1, 5, 9, 15), Qv(2013, 1, 5, 9, 16)).size(), 1u);
    EXPECT_TRUE(Files(0, Qv(2013, 1, 6), Qv(2013, 1, 6, 23, 59, 59)).empty());
}

// The mask picks recording kinds by their bits, and 0 picks none rather than all. The manual case
// is empty for another reason: the only manual recording lies on 7 January, outside the range.
TEST_F(SearchTest, EventsByTypeAndTimeSegments) {
    struct Case {
        unsigned int mask;
        std::vector<unsigned int> types;
    };
    const Case cases[] = {
        {0x1FF, {2, 4, 8}},
        {CORVANE_RECORD_MOTION, {4}},
        {CORVANE_RECORD_MOTION | CORVANE_RECORD_SENSOR, {4, 8}},
        {CORVANE_RECORD_MANUAL, {}},
        {0, {}},
    };
    _qv_time_ start = Qv(2013, 1, 5);
    _qv_time_ end = Qv(2013, 1, 5, 23, 59, 59);
    for (const Case& c : cases) {
        auto events =
            Collect<_corvane_rec_event>(CORVANE_FindEvent(handle, login, 0, c.mask, &start, &end),
                                        CORVANE_FindNextEvent, CORVANE_FindEventClose);
        std::vector<unsigned int> types;
        for (const auto& event : events) {
            types.push_back(event.eventType);
        }
        EXPECT_EQ(types, c.types) << "mask " << c.mask;
        if (c.mask == 0x1FF) {
            // Must be fatal, because the checks below index into the list.
            ASSERT_EQ(events.size(), 3u);
            // One event per recording, not per file.
            EXPECT_EQ(Text(events[0].start), "2013-01-05 08:00:00");
            EXPECT_EQ(Text(events[0].end), "2013-01-05 09:10:00");
        }
    }

    // 08:00-09:10 and 09:10-09:20 become one segment although their kinds differ. The gap from
    // 09:20 to 10:05 keeps the sensor recording separate.
    auto times = Collect<_corvane_rec_time>(CORVANE_FindTime(handle, login, 0, &start, &end),
                                            CORVANE_FindNextTime, CORVANE_FindTimeClose);
    std::vector<std::string> segments;
    for (const auto& time : times) {
        segments.push_back(Text(time.start) + "-" + Text(time.end));
    }
    // Touching recordings merge; the segments are cut to the range.
    EXPECT_EQ(segments, (std::vector<std::string>{"2013-01-05 08:00:00-2013-01-05 09:20:00",
                                                  "2013-01-05 10:05:00-2013-01-05 10:40:00"}));
    // Channel 1 recorded 08:30-08:50, so the range 08:15-08:45 leaves the start as it is and moves
    // only the end, to 08:45.
    _qv_time_ from = Qv(2013, 1, 5, 8, 15);
    _qv_time_ to = Qv(2013, 1, 5, 8, 45);
    auto cut = Collect<_corvane_rec_time>(CORVANE_FindTime(handle, login, 1, &from, &to),
                                          CORVANE_FindNextTime, CORVANE_FindTimeClose);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(Text(cut[0].start), "2013-01-05 08:30:00");
    EXPECT_EQ(Text(cut[0].end), "2013-01-05 08:45:00");
}

// A search number is valid only together with its kind and its device handle. On a mismatch or
// after closing, the next calls answer -1 and the close calls answer 0.
TEST_F(SearchTest, SearchHandlesAndBadArgumentsFollowTheConventions) {
    _qv_time_ start = Qv(2013, 1, 5);
    _qv_time_ end = Qv(2013, 1, 6);
    int files = CORVANE_FindFile(handle, login, 0, &start, &end);
    ASSERT_GE(files, 1);
    _corvane_rec_event event{};
    _qv_date_ date{};
    // A search answers only the calls of its own kind and its own device handle.
    EXPECT_EQ(CORVANE_FindNextEvent(handle, files, &event), -1);
    EXPECT_EQ(CORVANE_FindRecDateClose(handle, files), 0);
    EXPECT_EQ(CORVANE_FindNextRecDate(handle + 1000, files, &date), -1);
    // The 1 also shows that the close call of the wrong kind above did not end this search.
    EXPECT_EQ(CORVANE_FindClose(handle, files), 1);
    EXPECT_EQ(CORVANE_FindClose(handle, files), 0);
    _corvane_rec_file file{};
    EXPECT_EQ(CORVANE_FindNextFile(handle, files, &file), -1);

    _qv_time_ bad = Qv(2013, 13, 5);  // month 12 of 0-11
    EXPECT_EQ(CORVANE_FindFile(handle, login, 0, &bad, &end), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_PARAMETER);
    EXPECT_EQ(CORVANE_FindFile(handle, login, 0, nullptr, &end), -1);
    EXPECT_EQ(CORVANE_FindTime(handle, login, 99, &start, &end), -1);  // no such channel
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_PARAMETER);
    EXPECT_EQ(CORVANE_FindRecDate(handle, login + 1000), -1);

    // A reply whose count does not match its records ends the search before it opens.
    server->SetCorruptSearchReplies(true);
    EXPECT_EQ(CORVANE_FindFile(handle, login, 0, &start, &end), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_PROTOCOL);
    EXPECT_EQ(CORVANE_FindRecDate(handle, login), -1);
    server->SetCorruptSearchReplies(false);
    // The same login can search again, so a malformed reply costs the search but not the session.
    EXPECT_GE(CORVANE_FindRecDate(handle, login), 1);

    // Logging out drops the login's open searches.
    int dates = CORVANE_FindRecDate(handle, login);
    ASSERT_GE(dates, 1);
    ASSERT_EQ(CORVANE_Logout(handle, login), 1);
    EXPECT_EQ(CORVANE_FindNextRecDate(handle, dates, &date), -1);
}

TEST_F(SearchTest, LockedFileSurvivesDeleteUntilUnlocked) {
    auto day = Files(0, Qv(2013, 1, 5), Qv(2013, 1, 6));
    // The range ends at midnight, so these are the six files of channel 0 on 5 January. The first
    // two, 08:00-08:30 and 08:30-09:00, are the ones worked on below.
    ASSERT_EQ(day.size(), 6u);
    // As the search worker hands files back: only channel, start and end are kept, the rest
    // of the record is filler.
    auto handBack = [](const _corvane_rec_file& found) {
        _corvane_rec_file record;
        // The locked field keeps this filler and so is never 0. Lock and delete therefore have to
        // go by the recorder's own state, not by what the record says.
        std::memset(&record, 0x30, sizeof(record));
        record.channel = found.channel;
        record.start = found.start;
        record.end = found.end;
        // Copying the whole start time has just replaced the filler in this byte, so it is put
        // back.
        record.start.reserved = 0x30;
        record.sizeBytes = found.sizeBytes;
        record.kind = found.kind;
        return record;
    };
    _corvane_rec_file first = handBack(day[0]);
    _corvane_rec_file second = handBack(day[1]);

    // Lock, unlock and delete return the number of files they could not handle, so 0 is full
    // success here. Bad arguments and a missing right give -1 instead.
    EXPECT_EQ(CORVANE_LockFile(handle, login, &first, 1), 0);
    EXPECT_EQ(Files(0, Qv(2013, 1, 5), Qv(2013, 1, 6))[0].locked, 1u);
    _corvane_rec_file both[2] = {first, second};
    EXPECT_EQ(CORVANE_DeleteRecFile(handle, login, both, 2), 1);  // the locked one stays
    auto after = Files(0, Qv(2013, 1, 5), Qv(2013, 1, 6));
    // Only the 08:30 file is gone, so the locked 08:00 file is now followed by the one from 09:00.
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(Text(after[0].start), "2013-01-05 08:00:00");
    EXPECT_EQ(Text(after[1].start), "2013-01-05 09:00:00");

    EXPECT_EQ(CORVANE_UnlockFile(handle, login, &first, 1), 0);
    EXPECT_EQ(CORVANE_DeleteRecFile(handle, login, &first, 1), 0);
    after = Files(0, Qv(2013, 1, 5), Qv(2013, 1, 6));
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(Text(after[0].start), "2013-01-05 09:00:00");
    // Deleting it again finds nothing; the event record outlives the video.
    EXPECT_EQ(CORVANE_DeleteRecFile(handle, login, &first, 1), 1);
    _qv_time_ start = Qv(2013, 1, 5);
    _qv_time_ end = Qv(2013, 1, 6);
    EXPECT_EQ(Collect<_corvane_rec_event>(CORVANE_FindEvent(handle, login, 0, 0x1FF, &start, &end),
                                          CORVANE_FindNextEvent, CORVANE_FindEventClose)
                  .size(),
              3u);

    // Bad arguments change nothing; an account without the right is refused.
    _corvane_rec_file bad = first;
    // Hours run from 0 to 23. One invalid record refuses the whole call with -1, instead of being
    // counted as a single failure.
    bad.end.hour = 24;
    _corvane_rec_file mixed[2] = {second, bad};
    EXPECT_EQ(CORVANE_DeleteRecFile(handle, login, mixed, 2), -1);
    EXPECT_EQ(CORVANE_LockFile(handle, login, nullptr, 1), -1);
    EXPECT_EQ(CORVANE_LockFile(handle, login, &second, 0), -1);
    EXPECT_EQ(Files(0, Qv(2013, 1, 5), Qv(2013, 1, 6)).size(), 4u);
    // The viewer can log in, on a device handle of its own, so the refusal below comes from the
    // delete call and not from the login.
    int viewerHandle = 0;
    int viewer = Login(&viewerHandle, "viewer", "look");
    ASSERT_GE(viewer, 1);
    EXPECT_EQ(CORVANE_DeleteRecFile(viewerHandle, viewer, &second, 1), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_NO_RIGHT);
    EXPECT_EQ(Files(0, Qv(2013, 1, 5), Qv(2013, 1, 6)).size(), 4u);
}

// A long list has to be split over several requests, and the results of the parts must add up to
// one answer for the caller.
TEST_F(SearchTest, ManyFilesGoInSeveralRequests) {
    // More files than one request names: 1500 one-minute recordings on channel 3.
    auto& disks = server->Model().Recordings();
    // 1500 minutes are 25 hours, so the recordings run until 01:00 on 21 January and the search
    // range must reach past the first day. No minute crosses a half hour, so each recording stays
    // one file.
    std::uint32_t base = At(2013, 1, 20);
    for (std::uint32_t i = 0; i < 1500; ++i) {
        ASSERT_TRUE(
            disks.AddRecording(3, base + i * 60, base + i * 60 + 60, CORVANE_RECORD_SCHEDULE));
    }
    auto files = Files(3, Qv(2013, 1, 20), Qv(2013, 1, 22));
    ASSERT_EQ(files.size(), 1500u);
    EXPECT_EQ(CORVANE_LockFile(handle, login, files.data(), static_cast<int>(files.size())), 0);
    files = Files(3, Qv(2013, 1, 20), Qv(2013, 1, 22));
    // Counted from a fresh search, which shows that the locks of every request reached the
    // recorder, not just those of the first.
    int locked = 0;
    for (const auto& file : files) {
        locked += file.locked == 1 ? 1 : 0;
    }
    EXPECT_EQ(locked, 1500);
    // All the files are locked, so each one is refused and the failures add up to 1500.
    EXPECT_EQ(CORVANE_DeleteRecFile(handle, login, files.data(), static_cast<int>(files.size())),
              1500);
}
