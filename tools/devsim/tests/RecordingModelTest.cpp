/*
 * Checks a simulated video recorder's store of recordings through its queries, file operations and
 * frame cursors. One group of tests runs on a small fixture with known recordings, so expected
 * files, events, spans and frames can be written out as literal times; the other lets the model
 * generate recordings from a seed and checks rules that must hold whatever comes out. Query bounds
 * are half-open and given in seconds, while cursors report frame times in microseconds. Several
 * tests ask the same question in two ways, such as summing files against merged spans and frame
 * totals, so that the answers check one another.
 */
#include "devsim/RecordingModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace devsim {
namespace {

constexpr std::int64_t kJan5 = 1357344000;  // 2013-01-05 00:00:00, recorder clock
// Midnight of 2013-02-10, 36 days after kJan5, so offsets added to it read as times of that day.
constexpr std::int64_t kFeb10 = 1360454400;
constexpr std::int64_t kDay = 86400;

// Seconds of the recorder's clock at a time of 2013-01-05 (or a day before or after).
constexpr std::int64_t At(int hour, int minute, int second = 0, int dayOffset = 0) {
    // At(23, 50, 0, -1) gives kJan5 - 86400 + 85800, which is ten minutes before midnight of
    // 2013-01-05.
    return kJan5 + dayOffset * kDay + hour * 3600 + minute * 60 + second;
}

// Frame cursors deliver microseconds but are created and sought in seconds, so expected frame
// times go through this conversion.
constexpr std::int64_t Us(std::int64_t seconds) {
    return seconds * 1000000;
}

// A recorder with hand-made recordings only:
//   channel 0: 01-04 23:50 - 01-05 00:20 manual (split at midnight); 08:00 - 09:10 schedule;
//              09:10 - 09:20 motion; 10:05 - 10:40 sensor
//   channel 1: 02-10 10:00 - 10:30 schedule
//   channels 2 and 3: nothing
class HandMadeRecordings : public ::testing::Test {
protected:
    // Static because the constructor calls it to build model_, before the fixture is complete.
    // With days at 0 the model generates nothing of its own, and 1800 seconds puts the file
    // boundaries on the half hours.
    static RecordingOptions EmptyRecorder() {
        RecordingOptions options;
        options.channels = 4;
        options.now = At(12, 0);
        options.days = 0;
        options.fileSeconds = 1800;
        return options;
    }

    // The checks are EXPECT and not ASSERT because a fatal assertion returns from its function,
    // which a constructor does not allow.
    HandMadeRecordings() : model_(EmptyRecorder()) {
        // Crosses midnight and so becomes two files, 23:50 - 00:00 and 00:00 - 00:20, while it
        // stays a single event.
        EXPECT_TRUE(model_.AddRecording(0, At(23, 50, 0, -1), At(0, 20), kRecordTypeManual));
        // Seventy minutes cut at the half hours: files start at 08:00, 08:30 and 09:00, the last
        // one just ten minutes long.
        EXPECT_TRUE(model_.AddRecording(0, At(8, 0), At(9, 10), kRecordTypeSchedule));
        EXPECT_TRUE(model_.AddRecording(0, At(9, 10), At(9, 20), kRecordTypeMotion));
        EXPECT_TRUE(model_.AddRecording(0, At(10, 5), At(10, 40), kRecordTypeSensor));
        // 36000 and 37800 seconds are 10:00 and 10:30. The date lies after the recorder's own
        // "now", and the model is expected to accept it all the same.
        EXPECT_TRUE(model_.AddRecording(1, kFeb10 + 36000, kFeb10 + 37800, kRecordTypeSchedule));
    }

    // Reduces a query to start times, which are enough to tell the files of one channel apart here
    // because its recordings do not overlap.
    std::vector<std::int64_t> FileStarts(int channel, std::int64_t start, std::int64_t end,
                                         std::uint32_t mask = kRecordTypeAll) const {
        std::vector<std::int64_t> starts;
        for (const RecordFile& file : model_.FindFiles(channel, start, end, mask)) {
            starts.push_back(file.start);
        }
        return starts;
    }

    // GoogleTest builds a new fixture for each test, so files locked or deleted in one test are
    // back in the next.
    RecordingModel model_;
};

TEST_F(HandMadeRecordings, FilesOfASpanByChannelAndType) {
    struct Case {
        const char* name;
        int channel;
        std::int64_t start;
        std::int64_t end;
        std::uint32_t mask;
        std::vector<std::int64_t> starts;
    };
    // A file belongs to the answer when it overlaps the half-open range, and it comes back whole.
    // Asking for 08:30 - 09:00 therefore leaves out the neighbours that merely touch it, while one
    // second more at both ends brings in the 08:00 and 09:00 files. Empty ranges and channel
    // numbers outside 0 to 3 give an empty list and no error.
    const Case cases[] = {
        {"the whole day",
         0,
         At(0, 0),
         At(0, 0, 0, 1),
         kRecordTypeAll,
         {At(0, 0), At(8, 0), At(8, 30), At(9, 0), At(9, 10), At(10, 5), At(10, 30)}},
        {"the day before", 0, At(0, 0, 0, -1), At(0, 0), kRecordTypeAll, {At(23, 50, 0, -1)}},
        {"a file's own span only", 0, At(8, 30), At(9, 0), kRecordTypeAll, {At(8, 30)}},
        {"a second over each end",
         0,
         At(8, 29, 59),
         At(9, 0, 1),
         kRecordTypeAll,
         {At(8, 0), At(8, 30), At(9, 0)}},
        {"motion", 0, At(0, 0), At(23, 59, 59), kRecordTypeMotion, {At(9, 10)}},
        {"motion and sensor",
         0,
         At(0, 0),
         At(23, 59, 59),
         kRecordTypeMotion | kRecordTypeSensor,
         {At(9, 10), At(10, 5), At(10, 30)}},
        {"a type never recorded", 0, At(0, 0), At(23, 59, 59), 0x100, {}},
        {"inside a gap", 0, At(9, 20), At(10, 5), kRecordTypeAll, {}},
        {"an empty range", 0, At(8, 10), At(8, 10), kRecordTypeAll, {}},
        {"another month", 1, kFeb10, kFeb10 + kDay, kRecordTypeAll, {kFeb10 + 36000}},
        {"a channel without recordings", 2, At(0, 0), At(23, 59, 59), kRecordTypeAll, {}},
        {"a channel the recorder lacks", 4, At(0, 0), At(23, 59, 59), kRecordTypeAll, {}},
        {"a negative channel", -1, At(0, 0), At(23, 59, 59), kRecordTypeAll, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileStarts(c.channel, c.start, c.end, c.mask), c.starts);
    }

    std::vector<RecordFile> files = model_.FindFiles(0, At(9, 0), At(9, 20));
    // Fatal, because the lines below index both elements.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].end, At(9, 10));  // the recording ended before the file length
    EXPECT_EQ(files[0].type, kRecordTypeSchedule);
    EXPECT_EQ(files[1].type, kRecordTypeMotion);
    // Size follows from duration: ten minutes at 64000 bytes a second makes 38,400,000 bytes.
    EXPECT_EQ(files[1].sizeBytes, 600u * 64000u);
    EXPECT_NE(files[0].fileId, files[1].fileId);
}

TEST_F(HandMadeRecordings, EventsByType) {
    struct Case {
        const char* name;
        std::uint32_t mask;
        std::vector<RecordEvent> events;
    };
    // Events keep the full extent of a recording. The manual one still starts at 23:50 the day
    // before although the query begins at midnight, and the schedule one is not split into its
    // three files.
    const RecordEvent manual{0, At(23, 50, 0, -1), At(0, 20), kRecordTypeManual};
    const RecordEvent schedule{0, At(8, 0), At(9, 10), kRecordTypeSchedule};
    const RecordEvent motion{0, At(9, 10), At(9, 20), kRecordTypeMotion};
    const RecordEvent sensor{0, At(10, 5), At(10, 40), kRecordTypeSensor};
    const Case cases[] = {
        {"every type", kRecordTypeAll, {manual, schedule, motion, sensor}},
        {"motion", kRecordTypeMotion, {motion}},
        {"sensor and manual", kRecordTypeSensor | kRecordTypeManual, {manual, sensor}},
        {"video loss", 0x100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model_.FindEvents(0, c.mask, At(0, 0), At(23, 59, 59)), c.events);
    }
    // The range runs from the end of the motion event to the start of the sensor event, and
    // touching either end does not count as overlap.
    EXPECT_TRUE(model_.FindEvents(0, kRecordTypeAll, At(9, 20), At(10, 5)).empty());
    EXPECT_TRUE(model_.FindEvents(3, kRecordTypeAll, At(0, 0), At(23, 59, 59)).empty());
}

TEST_F(HandMadeRecordings, TimesMergeFilesAndAreCutToTheQuery) {
    // Adjoining files merge even when their types differ: schedule ends at 09:10 where motion
    // begins, which gives one span 08:00 - 09:20. Unlike an event, the manual recording is cut at
    // the query's midnight.
    EXPECT_EQ(model_.FindTimes(0, At(0, 0), At(0, 0, 0, 1)),
              (std::vector<RecordSpan>{
                  {0, At(0, 0), At(0, 20)}, {0, At(8, 0), At(9, 20)}, {0, At(10, 5), At(10, 40)}}));
    EXPECT_EQ(model_.FindTimes(0, At(8, 15), At(10, 10)),
              (std::vector<RecordSpan>{{0, At(8, 15), At(9, 20)}, {0, At(10, 5), At(10, 10)}}));
    EXPECT_TRUE(model_.FindTimes(0, At(9, 20), At(10, 5)).empty());
    EXPECT_TRUE(model_.FindTimes(2, At(0, 0), At(0, 0, 0, 1)).empty());
}

TEST_F(HandMadeRecordings, DatesWithRecordingsInAscendingOrder) {
    // The recording across midnight accounts for January 4, and February 10 comes from channel 1,
    // so the dates are gathered over channels.
    EXPECT_EQ(model_.FindDates(),
              (std::vector<RecordDate>{{2013, 1, 4}, {2013, 1, 5}, {2013, 2, 10}}));
    EXPECT_EQ(model_.FindDates(2013, 1), (std::vector<RecordDate>{{2013, 1, 4}, {2013, 1, 5}}));
    EXPECT_EQ(model_.FindDates(2013, 2), (std::vector<RecordDate>{{2013, 2, 10}}));
    EXPECT_TRUE(model_.FindDates(2013, 3).empty());
    EXPECT_TRUE(model_.FindDates(2012, 1).empty());
}

TEST_F(HandMadeRecordings, ALockedFileSurvivesDeleteUntilUnlocked) {
    const std::int64_t start = At(8, 30);
    const std::int64_t end = At(9, 0);
    EXPECT_EQ(model_.LockFile(0, start, end), FileOperationResult::Done);
    // Locking a locked file again is reported as Done, so callers need not ask for its state
    // first.
    EXPECT_EQ(model_.LockFile(0, start, end), FileOperationResult::Done);
    EXPECT_EQ(model_.DeleteFile(0, start, end), FileOperationResult::Locked);
    std::vector<RecordFile> files = model_.FindFiles(0, start, end);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].locked);

    EXPECT_EQ(model_.UnlockFile(0, start, end), FileOperationResult::Done);
    EXPECT_FALSE(model_.FindFiles(0, start, end)[0].locked);
    EXPECT_EQ(model_.DeleteFile(0, start, end), FileOperationResult::Done);
    EXPECT_TRUE(model_.FindFiles(0, start, end).empty());
    // Deleting the middle file opens a hole in what was one merged span, leaving 08:00 - 08:30 and
    // 09:00 - 09:20.
    EXPECT_EQ(model_.FindTimes(0, At(8, 0), At(9, 20)),
              (std::vector<RecordSpan>{{0, At(8, 0), At(8, 30)}, {0, At(9, 0), At(9, 20)}}));
    EXPECT_EQ(model_.DeleteFile(0, start, end), FileOperationResult::NotFound);
    EXPECT_EQ(model_.UnlockFile(0, start, end), FileOperationResult::NotFound);
}

TEST_F(HandMadeRecordings, FileOperationsNeedTheExactFile) {
    struct Case {
        const char* name;
        int channel;
        std::int64_t start;
        std::int64_t end;
    };
    // The file these cases come close to is channel 0, 08:00 - 08:30. Channel, start and end must
    // all match it; a range that covers several files, like the whole recording, selects none of
    // them.
    const Case cases[] = {
        {"another end", 0, At(8, 0), At(8, 31)},
        {"another start", 0, At(8, 1), At(8, 30)},
        {"the whole recording", 0, At(8, 0), At(9, 10)},
        {"another channel", 1, At(8, 0), At(8, 30)},
        {"a channel the recorder lacks", 9, At(8, 0), At(8, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model_.LockFile(c.channel, c.start, c.end), FileOperationResult::NotFound);
        EXPECT_EQ(model_.DeleteFile(c.channel, c.start, c.end), FileOperationResult::NotFound);
    }
    // Still seven files: one after midnight, three of the schedule, one of motion and two of the
    // sensor recording.
    EXPECT_EQ(model_.FindFiles(0, At(0, 0), At(0, 0, 0, 1)).size(), 7u);
}

TEST_F(HandMadeRecordings, DeletingTheLastFileOfADayRemovesTheDate) {
    // This is the sole recording in February, so the date has to vanish along with the file.
    EXPECT_EQ(model_.DeleteFile(1, kFeb10 + 36000, kFeb10 + 37800), FileOperationResult::Done);
    EXPECT_TRUE(model_.FindDates(2013, 2).empty());
}

TEST_F(HandMadeRecordings, FramesRunAt25PerSecondAndSkipGaps) {
    // Takes the last second before the gap and the first one after it, 25 frames from either side.
    FrameCursor frames = model_.Frames(0, At(9, 19, 59), At(10, 5, 1));
    EXPECT_EQ(frames.TotalFrames(), 50u);
    std::vector<std::int64_t> times;
    std::int64_t time = 0;
    while (frames.Next(&time)) {
        times.push_back(time);
    }
    ASSERT_EQ(times.size(), 50u);
    EXPECT_EQ(times[0], Us(At(9, 19, 59)));
    EXPECT_EQ(times[24], Us(At(9, 19, 59)) + 24 * kRecordFrameIntervalUs);
    EXPECT_EQ(times[25], Us(At(10, 5)));  // the gap is skipped
    EXPECT_EQ(times[49], Us(At(10, 5)) + 24 * kRecordFrameIntervalUs);
    // Once Next has returned false the position stands behind the last frame, so the count before
    // it equals the total.
    EXPECT_EQ(frames.FramesBeforePosition(), 50u);
}

TEST_F(HandMadeRecordings, ADownloadSpanHoldsExactlyItsFrames) {
    FrameCursor frames = model_.Frames(0, At(8, 0), At(8, 10));
    EXPECT_EQ(frames.TotalFrames(), 600u * kRecordFramesPerSecond);
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::uint64_t count = 0;
    // count goes up after the body, so inside the loop it is the number of frames delivered before
    // the current one; count + 1 includes the current frame.
    for (std::int64_t time = 0; frames.Next(&time); ++count) {
        first = count == 0 ? time : first;
        last = time;
        if (count + 1 == 7500) {
            EXPECT_EQ(frames.FramesBeforePosition(), 7500u);  // half way
        }
    }
    // The literal pins the frame rate: 600 seconds at 25 frames. The check against the named
    // constant above would follow a change of that constant.
    EXPECT_EQ(count, 15000u);
    EXPECT_EQ(first, Us(At(8, 0)));
    // A frame time marks the start of its interval, so the last one lies one interval before the
    // end and 08:10 itself is not delivered.
    EXPECT_EQ(last, Us(At(8, 10)) - kRecordFrameIntervalUs);
}

TEST_F(HandMadeRecordings, SeekAndBackwardPlayStepOverGaps) {
    FrameCursor frames = model_.Frames(0, At(8, 0), At(23, 59, 59));
    std::int64_t time = 0;
    frames.Seek(At(9, 30));  // inside the gap
    ASSERT_TRUE(frames.Next(&time));
    EXPECT_EQ(time, Us(At(10, 5)));
    // Next moved the position past the 10:05 frame, so stepping back first returns that frame and
    // the following step crosses the gap to the last motion frame.
    ASSERT_TRUE(frames.Previous(&time));  // the same frame again: the position lies between
    EXPECT_EQ(time, Us(At(10, 5)));
    ASSERT_TRUE(frames.Previous(&time));
    EXPECT_EQ(time, Us(At(9, 20)) - kRecordFrameIntervalUs);

    frames.Seek(At(8, 0));
    EXPECT_FALSE(frames.Previous(&time));  // nothing before the span
    frames.Seek(At(0, 0));                 // held within the span
    EXPECT_EQ(frames.PositionUs(), Us(At(8, 0)));
    // Noon is inside the cursor's span but after the last recording, so nothing follows and the
    // step back finds the end of the sensor recording.
    frames.Seek(At(12, 0));
    EXPECT_FALSE(frames.Next(&time));
    ASSERT_TRUE(frames.Previous(&time));
    EXPECT_EQ(time, Us(At(10, 40)) - kRecordFrameIntervalUs);
}

TEST_F(HandMadeRecordings, EmptySpansDeliverNoFrames) {
    struct Case {
        const char* name;
        int channel;
        std::int64_t start;
        std::int64_t end;
    };
    const Case cases[] = {
        {"a gap", 0, At(9, 20), At(10, 5)},
        {"a channel without recordings", 2, At(0, 0), At(23, 59, 59)},
        {"a channel the recorder lacks", 5, At(0, 0), At(23, 59, 59)},
        {"end before start", 0, At(9, 0), At(8, 0)},
    };
    // A span without footage still yields a usable cursor: both directions return false, and
    // reversed bounds are treated as empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameCursor frames = model_.Frames(c.channel, c.start, c.end);
        std::int64_t time = 0;
        EXPECT_TRUE(frames.Empty());
        EXPECT_EQ(frames.TotalFrames(), 0u);
        EXPECT_FALSE(frames.Next(&time));
        EXPECT_FALSE(frames.Previous(&time));
    }
}

TEST_F(HandMadeRecordings, ARunningCursorKeepsFramesOfAFileDeletedMeanwhile) {
    FrameCursor frames = model_.Frames(0, At(8, 0), At(9, 0));
    ASSERT_EQ(model_.DeleteFile(0, At(8, 30), At(9, 0)), FileOperationResult::Done);
    // A cursor settles its frames when it is created, so it still counts 90000 after half its hour
    // was deleted, while a new cursor over the same range counts 45000.
    EXPECT_EQ(frames.TotalFrames(), 3600u * 25u);
    EXPECT_EQ(model_.Frames(0, At(8, 0), At(9, 0)).TotalFrames(), 1800u * 25u);
}

// The seed is the one thing that varies between callers, so differences between two such models
// come from it alone.
RecordingOptions GeneratedRecorder(std::uint32_t seed) {
    RecordingOptions options;
    options.channels = 3;
    options.now = At(12, 34, 56);
    options.days = 5;
    options.fileSeconds = 1800;
    options.seed = seed;
    options.lockedPercent = 10;
    return options;
}

std::vector<RecordFile> AllFiles(const RecordingModel& model) {
    std::vector<RecordFile> all;
    for (int channel = 0; channel < model.Options().channels; ++channel) {
        // Asks up to a day past "now", so that a file ending exactly there, or wrongly later,
        // would be part of the list.
        std::vector<RecordFile> files =
            model.FindFiles(channel, model.SpanStart(), model.Options().now + kDay);
        all.insert(all.end(), files.begin(), files.end());
    }
    return all;
}

std::string Describe(const std::vector<RecordFile>& files) {
    std::string text;
    for (const RecordFile& f : files) {
        // A locked file starting at 08:00 reads "0:1357372800-1357374600/", then its type number
        // and "L". Comparing text lets a failure show which files differ.
        text += std::to_string(f.channel) + ":" + std::to_string(f.start) + "-" +
                std::to_string(f.end) + "/" + std::to_string(f.type) + (f.locked ? "L " : " ");
    }
    return text;
}

TEST(GeneratedRecordings, TheSameSeedMakesTheSameRecordings) {
    RecordingModel first(GeneratedRecorder(7));
    RecordingModel second(GeneratedRecorder(7));
    RecordingModel other(GeneratedRecorder(8));
    // Without this check two empty models would pass the comparison below.
    EXPECT_FALSE(AllFiles(first).empty());
    EXPECT_EQ(Describe(AllFiles(first)), Describe(AllFiles(second)));
    EXPECT_NE(Describe(AllFiles(first)), Describe(AllFiles(other)));
}

TEST(GeneratedRecordings, FilesFillTheSpanInOrderWithinTheirLimits) {
    RecordingModel model(GeneratedRecorder(3));
    const RecordingOptions& options = model.Options();
    // The five days include today, so the span starts at midnight four days back, on January 1.
    EXPECT_EQ(model.SpanStart(), At(0, 0, 0, -4));
    int locked = 0;
    int total = 0;
    std::uint32_t typesSeen = 0;
    for (int channel = 0; channel < options.channels; ++channel) {
        SCOPED_TRACE(channel);
        // The query reaches a day beyond both ends of the span, so a file generated outside it
        // would turn up and fail the checks below.
        std::vector<RecordFile> files =
            model.FindFiles(channel, model.SpanStart() - kDay, options.now + kDay);
        ASSERT_FALSE(files.empty());
        // Starting from the span's beginning makes the first pass through the loop check that no
        // file lies before it.
        std::int64_t previousEnd = model.SpanStart();
        std::int64_t recorded = 0;
        for (const RecordFile& file : files) {
            ASSERT_GE(file.start, previousEnd);  // in order, never overlapping
            ASSERT_LT(file.start, file.end);
            ASSERT_LE(file.end, options.now);
            // a file ends on or before the next multiple of the file length from midnight
            std::int64_t intoDay = (file.start - kJan5 + 10 * kDay) % kDay;
            // Adding ten days keeps the remainder from going negative for files before January 5.
            // A file from 23:40 on January 4 is 85200 seconds into its day, 600 past a boundary,
            // so it may last 1200 seconds at most, up to midnight.
            ASSERT_LE(file.end - file.start, options.fileSeconds - intoDay % options.fileSeconds);
            // Comparing with == and not with a mask also rules out a file that carries several
            // types at once.
            ASSERT_TRUE(file.type == kRecordTypeSchedule || file.type == kRecordTypeMotion ||
                        file.type == kRecordTypeSensor || file.type == kRecordTypeManual);
            ASSERT_FALSE(model.FindEvents(channel, file.type, file.start, file.end).empty());
            typesSeen |= file.type;
            locked += file.locked ? 1 : 0;
            ++total;
            recorded += file.end - file.start;
            previousEnd = file.end;
        }
        std::int64_t merged = 0;
        for (const RecordSpan& span : model.FindTimes(channel, model.SpanStart(), options.now)) {
            merged += span.end - span.start;
        }
        // Merging must neither lose nor double any time, so the merged spans add up to the same
        // seconds as the files.
        EXPECT_EQ(merged, recorded);
        EXPECT_LT(recorded, options.now - model.SpanStart());  // there are gaps
        EXPECT_EQ(model.Frames(channel, model.SpanStart(), options.now).TotalFrames(),
                  static_cast<std::uint64_t>(recorded) * kRecordFramesPerSecond);
    }
    EXPECT_EQ(typesSeen,
              kRecordTypeSchedule | kRecordTypeMotion | kRecordTypeSensor | kRecordTypeManual);
    // With 10 percent asked for, the bounds are loose: some files, but fewer than a quarter. The
    // fixed seed keeps the outcome the same from run to run.
    EXPECT_GT(locked, 0);
    EXPECT_LT(locked, total / 4);

    EXPECT_EQ(model.FindDates(),
              (std::vector<RecordDate>{
                  {2013, 1, 1}, {2013, 1, 2}, {2013, 1, 3}, {2013, 1, 4}, {2013, 1, 5}}));
    EXPECT_EQ(model.FindDates(2012, 12), std::vector<RecordDate>{});
}

TEST(GeneratedRecordings, OptionsShapeTheSpan) {
    RecordingOptions options = GeneratedRecorder(1);
    options.days = 0;
    EXPECT_TRUE(AllFiles(RecordingModel(options)).empty());

    // Options are rebuilt before each case so that one case's changes do not carry over into the
    // next.
    options = GeneratedRecorder(1);
    options.lockedPercent = 100;
    // The temporary model is gone before the loop body runs; that works because AllFiles returns
    // its own vector of files.
    for (const RecordFile& file : AllFiles(RecordingModel(options))) {
        ASSERT_TRUE(file.locked);
    }

    options = GeneratedRecorder(1);
    options.fileSeconds = 10;  // raised to a minute
    options.days = 1;
    RecordingModel shortFiles(options);
    EXPECT_EQ(shortFiles.Options().fileSeconds, 60);
    for (const RecordFile& file : AllFiles(shortFiles)) {
        ASSERT_LE(file.end - file.start, 60);
        // One day means today alone, so nothing may start before its midnight.
        ASSERT_GE(file.start, At(0, 0));
    }

    options = GeneratedRecorder(1);
    options.channels = 1000;
    // Too many channels are cut down to 256, and Options() reports the value in force and not the
    // one asked for.
    EXPECT_EQ(RecordingModel(options).Options().channels, 256);
}

}  // namespace
}  // namespace devsim
