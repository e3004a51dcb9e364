#pragma once

// When a playback sends which recorded frame: direction, speed, pause, single frames and
// seeks over the frame cursors of its channels, against a clock the caller passes in (so the
// decisions can be tested without waiting). Frames of several channels go out in time
// order, each at its due time: the recorder time it covers divided by the speed since the
// last re-anchoring (a command, or a gap of more than two seconds in the recordings).

#include <cstdint>
#include <vector>

#include "devsim/RecordingModel.h"

namespace devsim {

struct ScheduledFrame {
    int channel = 0;
    std::int64_t timeUs = 0;  // recorder time of the frame
    std::int64_t dueUs = 0;   // on the caller's clock
    // Frames of this channel since it had to start again with a key frame (0: send one).
    std::uint64_t sequence = 0;
    bool keyFramesOnly = false;  // fast and backward play show key frames only
    bool normalSpeed = false;    // forward at 1x: the speed at which audio plays
};

class PlaybackSchedule {
public:
    // Plays [start, end) of `channels` forward at normal speed from `nowUs` on. `model`
    // must outlive the schedule.
    PlaybackSchedule(const RecordingModel& model, const std::vector<int>& channels,
                     std::int64_t start, std::int64_t end, std::int64_t nowUs);

    // A REC_PLAY_* command: REC_OK, or REC_ERR_BAD_PARAMETER for an unknown command, a speed
    // step outside its range or a seek to or past the end.
    std::uint8_t Control(std::uint32_t command, std::uint32_t value);

    // The frame to send next; false while paused (and no single frame is asked for) or when
    // no frame is left in the current direction.
    bool Peek(std::int64_t nowUs, ScheduledFrame* frame);
    // The frame of the last Peek has been sent.
    void Pop();
    // No frame is left in the current direction.
    bool AtEnd();
    bool Paused() const { return paused_; }

private:
    struct Channel {
        int number = 0;
        FrameCursor cursor;
        bool hasPending = false;
        std::int64_t pendingUs = 0;
        bool exhausted = false;
        std::uint64_t sequence = 0;
    };

    void Fill(Channel& channel);
    int Best();  // index of the channel whose pending frame comes next, -1 none
    void SetMotion(int direction, std::uint32_t numerator, std::uint32_t denominator,
                   bool keyFramesOnly);
    void Restart(Channel& channel);

    const RecordingModel& model_;
    std::vector<Channel> channels_;
    std::int64_t start_ = 0;
    std::int64_t end_ = 0;
    int direction_ = 1;
    std::uint32_t speedNumerator_ = 1;
    std::uint32_t speedDenominator_ = 1;
    bool keyFramesOnly_ = false;
    bool paused_ = false;
    int stepsPending_ = 0;
    bool stepping_ = false;  // a single frame is under way at stepTimeUs_
    std::int64_t stepTimeUs_ = 0;
    bool anchored_ = false;
    std::int64_t anchorRecordUs_ = 0;
    std::int64_t anchorClockUs_ = 0;
    int peeked_ = -1;
};

}  // namespace devsim
