/*
 * Drives PlaybackSchedule over a small recording model and checks which frames come out, in what
 * order and when they are due. Two clocks run side by side: timeUs is recorder time in
 * microseconds, dueUs lies on the caller's clock. Take peeks at a frame, moves the shared clockUs_
 * up to its due time and then pops it, so a test goes on from where its previous Take left the
 * clock. Control calls between two Takes change speed, position or pause state, and the next
 * frames show the effect.
 */
#include "devsim/PlaybackSchedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "corvane/RecorderProtocol.h"

namespace devsim {
namespace {

using namespace corvane;

constexpr std::int64_t kStart = 1357372800;  // 2013-01-05 08:00:00, recorder clock
constexpr std::int64_t kSecondUs = 1000000;
constexpr std::int64_t kFrameUs = 40000;
constexpr std::int64_t kClockUs = 5000000000;  // the caller's clock at the start

// Channel 0 records 08:00-08:10 and 08:20-08:30; channel 1 records 08:05-08:30.
class Schedule : public ::testing::Test {
protected:
    static RecordingOptions Empty() {
        RecordingOptions options;
        options.channels = 2;
        options.now = kStart + 86400;
        options.days = 0;
        return options;
    }

    // An end is exclusive: the second from kStart + 599 to kStart + 600 yields 25 frames, the last
    // one at 599.96 s.
    Schedule() : model_(Empty()) {
        model_.AddRecording(0, kStart, kStart + 600, kRecordTypeSchedule);
        model_.AddRecording(0, kStart + 1200, kStart + 1800, kRecordTypeSchedule);
        model_.AddRecording(1, kStart + 300, kStart + 1800, kRecordTypeMotion);
    }

    // Takes the next `count` frames, sending each at its due time.
    std::vector<ScheduledFrame> Take(PlaybackSchedule& schedule, int count) {
        std::vector<ScheduledFrame> frames;
        for (int i = 0; i < count; ++i) {
            ScheduledFrame frame;
            if (!schedule.Peek(clockUs_, &frame)) {
                break;
            }
            // A frame that is already due must not move the clock back, hence the maximum.
            clockUs_ = std::max(clockUs_, frame.dueUs);
            schedule.Pop();
            frames.push_back(frame);
        }
        return frames;
    }

    RecordingModel model_;
    std::int64_t clockUs_ = kClockUs;
};

TEST_F(Schedule, NormalPlayStartsAtTheStartAndKeepsTwentyFiveFramesASecond) {
    PlaybackSchedule schedule(model_, {0}, kStart + 60, kStart + 1800, clockUs_);
    auto frames = Take(schedule, 26);
    ASSERT_EQ(frames.size(), 26u);
    EXPECT_EQ(frames[0].timeUs, (kStart + 60) * kSecondUs);
    EXPECT_EQ(frames[0].dueUs, kClockUs);
    EXPECT_EQ(frames[0].sequence, 0u);
    EXPECT_TRUE(frames[0].normalSpeed);
    // 26 frames span 25 intervals, and 25 * 40000 us is exactly one second, on both clocks at
    // normal speed.
    EXPECT_EQ(frames[25].timeUs - frames[0].timeUs, kSecondUs);
    EXPECT_EQ(frames[25].dueUs - frames[0].dueUs, kSecondUs);
    EXPECT_EQ(frames[25].sequence, 25u);
}

TEST_F(Schedule, SpeedsChangeTheFrameRateAndFastPlayShowsKeyFrames) {
    struct Case {
        std::uint32_t command;
        std::uint32_t value;
        std::int64_t recordStepUs;  // between consecutive frames, recorder time
        std::int64_t clockStepUs;   // between their due times
        bool keyFramesOnly;
    };
    const Case cases[] = {
        {REC_PLAY_FORWARD, 4, kFrameUs, 160000, false},    // 1/4x
        {REC_PLAY_FORWARD, 5, kFrameUs, 80000, false},     // 1/2x
        {REC_PLAY_FORWARD, 6, kFrameUs, 40000, false},     // 1x
        {REC_PLAY_FORWARD, 7, kFrameUs, 20000, false},     // 2x
        {REC_PLAY_FORWARD, 8, kFrameUs, 10000, false},     // 4x
        {REC_PLAY_FORWARD, 9, kSecondUs, 125000, true},    // 8x
        {REC_PLAY_FORWARD, 10, kSecondUs, 62500, true},    // 16x
        {REC_PLAY_BACKWARD, 9, -kSecondUs, 125000, true},  // 8x back
        {REC_PLAY_BACKWARD, 11, -kSecondUs, 31250, true},  // 32x back
    };
    for (const Case& c : cases) {
        PlaybackSchedule schedule(model_, {0}, kStart, kStart + 600, clockUs_);
        // Starting in the middle leaves recording on both sides, so the backward cases have
        // earlier key frames to reach.
        ASSERT_EQ(schedule.Control(REC_PLAY_SEEK, kStart + 300), REC_OK);
        Take(schedule, 3);
        ASSERT_EQ(schedule.Control(c.command, c.value), REC_OK);
        auto frames = Take(schedule, 4);
        ASSERT_EQ(frames.size(), 4u);
        EXPECT_EQ(frames[3].timeUs - frames[2].timeUs, c.recordStepUs) << c.command << c.value;
        // One second of recording at 8x passes in 1000000 / 8 = 125000 us, while a 40000 us frame
        // at 1/4x takes 160000 us.
        EXPECT_EQ(frames[3].dueUs - frames[2].dueUs, c.clockStepUs) << c.command << c.value;
        EXPECT_EQ(frames[0].keyFramesOnly, c.keyFramesOnly);
        EXPECT_EQ(frames[0].normalSpeed, c.command == REC_PLAY_FORWARD && c.value == 6);
        // A change of direction or of kind (key frames or all) starts with a key frame.
        EXPECT_EQ(frames[0].sequence, c.keyFramesOnly ? 0u : 3u) << c.command << c.value;
    }
    PlaybackSchedule schedule(model_, {0}, kStart, kStart + 600, clockUs_);
    // Forward 3 and 11 lie just beyond the 4 to 10 accepted above, backward 8 and 12 just beyond 9
    // to 11. A seek to the end of the range is refused because the end is exclusive. The list's
    // element type is deduced from the first entry, which is why that one spells it out.
    for (auto bad : {std::pair<std::uint32_t, std::uint32_t>{REC_PLAY_FORWARD, 3},
                     {REC_PLAY_FORWARD, 11},
                     {REC_PLAY_BACKWARD, 8},
                     {REC_PLAY_BACKWARD, 12},
                     {4, 0},
                     {REC_PLAY_SEEK, kStart + 600}}) {
        EXPECT_EQ(schedule.Control(bad.first, bad.second), REC_ERR_BAD_PARAMETER);
    }
}

TEST_F(Schedule, PauseStopsFramesAndSingleFramesStepOnAcrossChannels) {
    PlaybackSchedule schedule(model_, {0, 1}, kStart + 300, kStart + 1800, clockUs_);
    auto frames = Take(schedule, 4);  // both channels from 08:05:00 on, in time order
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].channel, 0);
    EXPECT_EQ(frames[1].channel, 1);
    EXPECT_EQ(frames[1].timeUs, frames[0].timeUs);
    EXPECT_EQ(frames[2].timeUs, frames[0].timeUs + kFrameUs);

    ASSERT_EQ(schedule.Control(REC_PLAY_PAUSE, 0), REC_OK);
    ScheduledFrame frame;
    // The later time is passed without moving clockUs_, so it is the pause that holds the frames
    // back and not a due time still ahead.
    EXPECT_FALSE(schedule.Peek(clockUs_ + 10 * kSecondUs, &frame));
    ASSERT_EQ(schedule.Control(REC_PLAY_STEP, 0), REC_OK);
    auto step = Take(schedule, 10);
    ASSERT_EQ(step.size(), 2u);  // one frame of each channel, then nothing
    // With t as the first frame time, the four frames took t, t, t + 40000 and t + 40000. The step
    // is t + 80000 on both channels, and resuming goes on at t + 120000.
    EXPECT_EQ(step[0].timeUs, frames[3].timeUs + kFrameUs);
    EXPECT_EQ(step[1].timeUs, step[0].timeUs);
    // Sequences count per channel: each had 0 and 1 before the pause, so this is 2 and not 4.
    EXPECT_EQ(step[0].sequence, 2u);  // stepping on decodes on: no new key frame

    ASSERT_EQ(schedule.Control(REC_PLAY_RESUME, 0), REC_OK);
    auto resumed = Take(schedule, 2);
    ASSERT_EQ(resumed.size(), 2u);
    EXPECT_EQ(resumed[0].timeUs, step[0].timeUs + kFrameUs);
    EXPECT_EQ(resumed[0].sequence, 3u);
}

TEST_F(Schedule, SeeksMoveThePositionAlsoBeforeTheStart) {
    PlaybackSchedule schedule(model_, {0}, kStart + 300, kStart + 1800, clockUs_);
    Take(schedule, 5);
    ASSERT_EQ(schedule.Control(REC_PLAY_SEEK, kStart + 450), REC_OK);
    auto frames = Take(schedule, 2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].timeUs, (kStart + 450) * kSecondUs);
    EXPECT_EQ(frames[0].sequence, 0u);
    // Take left the clock at the second frame's due time, one interval after the first; taking
    // that interval off gives the clock at which the first was peeked.
    EXPECT_EQ(frames[0].dueUs, clockUs_ - kFrameUs);  // re-anchored when the seek was taken

    // This lies before the schedule's own start at kStart + 300, which is where play begins but no
    // lower bound for seeks.
    ASSERT_EQ(schedule.Control(REC_PLAY_SEEK, kStart + 10), REC_OK);
    frames = Take(schedule, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].timeUs, (kStart + 10) * kSecondUs);

    // Into the gap of channel 0: the next recorded frame.
    ASSERT_EQ(schedule.Control(REC_PLAY_SEEK, kStart + 900), REC_OK);
    frames = Take(schedule, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].timeUs, (kStart + 1200) * kSecondUs);
}

TEST_F(Schedule, GapsAreNotWaitedThroughAndTheEndIsReported) {
    PlaybackSchedule schedule(model_, {0}, kStart + 599, kStart + 1201, clockUs_);
    auto frames = Take(schedule, 100);
    ASSERT_EQ(frames.size(), 50u);  // 08:09:59-08:10:00 and 08:20:00-08:20:01
    EXPECT_EQ(frames[25].timeUs, (kStart + 1200) * kSecondUs);
    // These two frames are 600.04 s apart in the recording yet due at the same moment.
    EXPECT_EQ(frames[25].dueUs - frames[24].dueUs, 0);
    EXPECT_TRUE(schedule.AtEnd());
    ScheduledFrame frame;
    EXPECT_FALSE(schedule.Peek(clockUs_, &frame));
    // Backward from the end plays it again, key frames only.
    ASSERT_EQ(schedule.Control(REC_PLAY_BACKWARD, 9), REC_OK);
    EXPECT_FALSE(schedule.AtEnd());
    frames = Take(schedule, 10);
    // The range holds two seconds of recording and key frames are a second apart, so two come out.
    // Channel 0 has recording before kStart + 599 as well, but play stays within the range.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_GT(frames[0].timeUs, frames[1].timeUs);
    EXPECT_LT(frames[1].timeUs, (kStart + 600) * kSecondUs);
}

}  // namespace
}  // namespace devsim
