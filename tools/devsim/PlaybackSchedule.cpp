/*
 * Decides which recorded frame goes out next and when, without ever sleeping or reading a clock
 * itself. Each channel holds at most one frame fetched from its cursor, and the earliest of these
 * (the latest when playing backwards) wins. The caller peeks, waits until the due time, sends,
 * then pops; a command in between voids the peek, so it has to peek again. Due times are counted
 * from an anchor pairing a recorded time with a clock time, and whatever breaks that relation
 * drops the anchor. Nothing is locked, so one thread has to make all the calls.
 */
#include "devsim/PlaybackSchedule.h"

#include "corvane/RecorderProtocol.h"

namespace devsim {

using namespace corvane;

namespace {

constexpr std::int64_t kSecondUs = 1000000;
// A jump of more than this between frames is a gap in the recordings: no waiting through it.
constexpr std::int64_t kGapUs = 2 * kSecondUs;

// Rounds down below zero too, where plain division would round towards zero: -1 us gives -1, not
// 0, and -1000000 us gives -1 as well.
std::int64_t FloorSeconds(std::int64_t us) {
    return us >= 0 ? us / kSecondUs : -((-us + kSecondUs - 1) / kSecondUs);
}

}  // namespace

PlaybackSchedule::PlaybackSchedule(const RecordingModel& model, const std::vector<int>& channels,
                                   std::int64_t start, std::int64_t end, std::int64_t nowUs)
    : model_(model), start_(start), end_(end) {
    (void)nowUs;
    for (int number : channels) {
        Channel channel;
        channel.number = number;
        channel.cursor = model_.Frames(number, start, end);
        channels_.push_back(std::move(channel));
    }
}

// Fetches a frame only if none is held, so repeated calls do not skip frames. Once the cursor has
// run out it is not asked again until Restart clears the mark.
void PlaybackSchedule::Fill(Channel& channel) {
    if (channel.hasPending || channel.exhausted) {
        return;
    }
    std::int64_t timeUs = 0;
    bool found = direction_ > 0 ? channel.cursor.Next(&timeUs) : channel.cursor.Previous(&timeUs);
    if (found) {
        channel.hasPending = true;
        channel.pendingUs = timeUs;
    } else {
        channel.exhausted = true;
    }
}

int PlaybackSchedule::Best() {
    int best = -1;
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        Channel& channel = channels_[i];
        Fill(channel);
        if (!channel.hasPending) {
            continue;
        }
        // The comparison is strict, so of frames with equal times the channel listed first goes
        // out first.
        if (best < 0 ||
            (direction_ > 0
                 ? channel.pendingUs < channels_[static_cast<std::size_t>(best)].pendingUs
                 : channel.pendingUs > channels_[static_cast<std::size_t>(best)].pendingUs)) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

void PlaybackSchedule::Restart(Channel& channel) {
    // A pending frame goes back to the cursor: forward the cursor stands just past it, and
    // Previous delivers it again; backward it stands on it, and Next does.
    channel.hasPending = false;
    channel.exhausted = false;
    channel.sequence = 0;
}

void PlaybackSchedule::SetMotion(int direction, std::uint32_t numerator, std::uint32_t denominator,
                                 bool keyFramesOnly) {
    // A mere change of speed keeps the held frames and the sequence counts, so no channel has to
    // begin again with a key frame.
    if (direction != direction_ || keyFramesOnly != keyFramesOnly_) {
        direction_ = direction;
        keyFramesOnly_ = keyFramesOnly;
        for (Channel& channel : channels_) {
            Restart(channel);
        }
    }
    speedNumerator_ = numerator;
    speedDenominator_ = denominator;
    // Due times worked out at the old speed would make the next frame jump, so the next Peek
    // anchors afresh.
    anchored_ = false;
}

std::uint8_t PlaybackSchedule::Control(std::uint32_t command, std::uint32_t value) {
    // The command may move cursors or drop held frames, so a Pop without a new Peek must do
    // nothing.
    peeked_ = -1;
    switch (command) {
        case REC_PLAY_PAUSE:
            paused_ = true;
            stepsPending_ = 0;
            stepping_ = false;
            return REC_OK;
        case REC_PLAY_RESUME:
            // Resuming goes on forward at normal speed, whatever the speed or direction was before
            // the pause.
            SetMotion(1, 1, 1, false);
            paused_ = false;
            stepsPending_ = 0;
            stepping_ = false;
            return REC_OK;
        case REC_PLAY_FORWARD: {
            // Steps 4..10: 1/4, 1/2, 1, 2, 4, 8, 16 times.
            if (value < 4 || value > 10) {
                return REC_ERR_BAD_PARAMETER;
            }
            std::uint32_t numerator = value >= 6 ? 1u << (value - 6) : 1;
            std::uint32_t denominator = value < 6 ? 1u << (6 - value) : 1;
            // Step 9 gives 1 << 3 = 8 times, from where only key frames are shown; step 4 gives
            // 1/4.
            SetMotion(1, numerator, denominator, numerator >= 8);
            paused_ = false;
            stepsPending_ = 0;
            stepping_ = false;
            return REC_OK;
        }
        case REC_PLAY_BACKWARD:
            // Steps 9..11: 8, 16, 32 times.
            if (value < 9 || value > 11) {
                return REC_ERR_BAD_PARAMETER;
            }
            SetMotion(-1, 1u << (value - 6), 1, true);
            paused_ = false;
            stepsPending_ = 0;
            stepping_ = false;
            return REC_OK;
        case REC_PLAY_STEP:
            SetMotion(1, 1, 1, false);
            paused_ = true;
            // Steps add up: two requests before the next Peek show two successive frame times.
            ++stepsPending_;
            return REC_OK;
        case REC_PLAY_SEEK: {
            std::int64_t target = value;
            if (target >= end_) {
                return REC_ERR_BAD_PARAMETER;
            }
            // A seek before the start widens the range, which needs new cursors: playing 100 to
            // 200, a seek to 40 leaves 40 to 200. Pause, speed and direction stay as they are.
            if (target < start_) {
                start_ = target;
                for (Channel& channel : channels_) {
                    channel.cursor = model_.Frames(channel.number, start_, end_);
                }
            }
            for (Channel& channel : channels_) {
                channel.cursor.Seek(target);
                Restart(channel);
            }
            stepping_ = false;
            anchored_ = false;
            return REC_OK;
        }
        default:
            return REC_ERR_BAD_PARAMETER;
    }
}

bool PlaybackSchedule::Peek(std::int64_t nowUs, ScheduledFrame* frame) {
    peeked_ = -1;
    if (paused_ && stepsPending_ == 0) {
        return false;
    }
    int best = Best();
    if (best < 0) {
        return false;
    }
    Channel& channel = channels_[static_cast<std::size_t>(best)];
    frame->channel = channel.number;
    frame->timeUs = channel.pendingUs;
    frame->sequence = channel.sequence;
    frame->keyFramesOnly = keyFramesOnly_;
    frame->normalSpeed =
        direction_ > 0 && speedNumerator_ == 1 && speedDenominator_ == 1 && !keyFramesOnly_;
    if (paused_) {
        // A single frame: every channel's frame at the next frame time, at once.
        if (!stepping_) {
            stepping_ = true;
            stepTimeUs_ = channel.pendingUs;
        }
        frame->dueUs = nowUs;
        peeked_ = best;
        return true;
    }
    if (!anchored_) {
        anchored_ = true;
        anchorRecordUs_ = channel.pendingUs;
        anchorClockUs_ = nowUs;
    }
    std::int64_t coveredUs = channel.pendingUs - anchorRecordUs_;
    if (coveredUs < 0) {
        coveredUs = -coveredUs;
    }
    // At 4 times, a frame 2 s after the anchor is due 0.5 s after it; at 1/4 it is due 8 s after.
    // Multiplying first keeps the fraction.
    frame->dueUs = anchorClockUs_ + coveredUs * speedDenominator_ / speedNumerator_;
    peeked_ = best;
    return true;
}

void PlaybackSchedule::Pop() {
    if (peeked_ < 0) {
        return;
    }
    Channel& channel = channels_[static_cast<std::size_t>(peeked_)];
    peeked_ = -1;
    std::int64_t sentUs = channel.pendingUs;
    channel.hasPending = false;
    ++channel.sequence;
    if (keyFramesOnly_) {
        // About one frame per recorded second.
        std::int64_t second = FloorSeconds(sentUs);
        if (direction_ > 0) {
            channel.cursor.Seek(second + 1);
        } else {
            channel.cursor.Seek(sentUs % kSecondUs == 0 ? second - 1 : second);
        }
    }
    // The step is finished only when no channel holds another frame of the same time; until then
    // the following Peeks deliver the other channels' frames.
    if (stepping_) {
        bool more = false;
        for (Channel& other : channels_) {
            Fill(other);
            more = more || (other.hasPending && other.pendingUs == stepTimeUs_);
        }
        if (!more) {
            stepping_ = false;
            --stepsPending_;
        }
        return;
    }
    int next = Best();
    if (next >= 0) {
        std::int64_t jumpUs = channels_[static_cast<std::size_t>(next)].pendingUs - sentUs;
        // With the anchor dropped, the next Peek makes the frame after the gap due at once.
        if (jumpUs > kGapUs || jumpUs < -kGapUs) {
            anchored_ = false;
        }
    }
}

bool PlaybackSchedule::AtEnd() {
    return Best() < 0;
}

}  // namespace devsim
