/*
 * Builds a repeatable timeline of recordings for each channel, then answers searches, lock
 * changes, deletions and playback from it. The constructor clamps the options and generates the
 * timeline; generated and later added recordings pass through the same splitting step, which keeps
 * each channel's files and events sorted by start. The searches depend on that order to stop
 * early. Methods ending in Locked expect the caller to hold recordsLock_, which is not recursive.
 * For playback, files are merged into continuous stretches and copied into a cursor, which then
 * works in microseconds without the model or its lock.
 */
#include "devsim/RecordingModel.h"

#include <algorithm>
#include <limits>
#include <set>

namespace devsim {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMicrosecondsPerSecond = 1000000;

// Plain division truncates toward zero, which would put times before 1970 into the wrong day or
// frame: -1 / 86400 is 0, while this returns -1. The divisor must be positive.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
    std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

std::int64_t RoundDownToFrame(std::int64_t us) {
    return FloorDiv(us, kRecordFrameIntervalUs) * kRecordFrameIntervalUs;
}

// Negating, rounding down and negating again rounds up: 1 becomes -1, then -40000, then 40000.
// Exact multiples stay as they are.
std::int64_t RoundUpToFrame(std::int64_t us) {
    return -RoundDownToFrame(-us);
}

// The civil date of a day count since 1970-01-01 (proleptic Gregorian calendar).
RecordDate DateOfDay(std::int64_t days) {
    // Moves day 0 to 1 March of year 0. With years starting in March the leap day comes last, so
    // it does not shift the months before it. Day 0 of 1970 becomes 719468: era 4, day 135080 of
    // the era, year 369 of the era, day 306 of that year, month 10 from March, which gives 1
    // January 1970.
    days += 719468;
    std::int64_t era = FloorDiv(days, 146097);
    std::int64_t dayOfEra = days - era * 146097;
    std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    RecordDate date;
    date.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    date.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February belong to the year that began the March before, so they need one year
    // more: 369 + 4 * 400 + 1 = 1970.
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

// splitmix64: the same seed gives the same recordings on every machine.
std::uint64_t NextRandom(std::uint64_t* state) {
    std::uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Gives 0 to limit - 1 and advances the state by one step. The limit must be above 0, as it is the
// divisor of the remainder.
std::int64_t RandomBelow(std::uint64_t* state, std::int64_t limit) {
    return static_cast<std::int64_t>(NextRandom(state) % static_cast<std::uint64_t>(limit));
}

// The rest of the model relies on these bounds: a negative channel count would turn into a huge
// vector size, and a file length of 0 would divide by zero when a recording is split.
RecordingOptions Normalised(RecordingOptions options) {
    options.channels = std::clamp(options.channels, 0, 256);
    options.days = std::clamp(options.days, 0, 366);
    options.fileSeconds = std::clamp(options.fileSeconds, 60, static_cast<int>(kSecondsPerDay));
    options.lockedPercent = std::clamp(options.lockedPercent, 0, 100);
    return options;
}

// Ranges that only touch do not overlap: a file [0, 60) misses the query [60, 120). An empty or
// reversed query matches nothing, even inside a file.
bool Overlaps(std::int64_t start, std::int64_t end, std::int64_t queryStart,
              std::int64_t queryEnd) {
    return queryStart < queryEnd && start < queryEnd && end > queryStart;
}

}  // namespace

FrameCursor::FrameCursor(const std::vector<RecordSpan>& spans, std::int64_t startSeconds,
                         std::int64_t endSeconds) {
    // A reversed range becomes an empty one at its start, which also keeps the bounds that Seek
    // clamps to in order.
    endSeconds = std::max(endSeconds, startSeconds);
    startUs_ = startSeconds * kMicrosecondsPerSecond;
    endUs_ = endSeconds * kMicrosecondsPerSecond;
    positionUs_ = startUs_;
    for (const RecordSpan& span : spans) {
        std::int64_t startUs = std::max(span.start * kMicrosecondsPerSecond, startUs_);
        std::int64_t endUs = std::min(span.end * kMicrosecondsPerSecond, endUs_);
        if (startUs >= endUs) {
            continue;
        }
        // Touching stretches are joined as well as overlapping ones, so no frame is counted or
        // delivered twice. The bounds are whole seconds, hence multiples of the 40000 us frame
        // interval: each stretch starts on a frame, and its last frame lies one interval before
        // its end.
        if (!spans_.empty() && startUs <= spans_.back().endUs) {
            spans_.back().endUs = std::max(spans_.back().endUs, endUs);
        } else {
            spans_.push_back({startUs, endUs});
        }
    }
}

// Takes the first stretch that ends after the position. If the position lies in a gap before that
// stretch, the frame becomes the start of the stretch. At the end of the recording it returns
// false and leaves both the position and the output untouched.
bool FrameCursor::Next(std::int64_t* frameTimeUs) {
    std::int64_t timeUs = RoundUpToFrame(positionUs_);
    auto span = std::find_if(spans_.begin(), spans_.end(),
                             [timeUs](const Interval& s) { return timeUs < s.endUs; });
    if (span == spans_.end()) {
        return false;
    }
    timeUs = std::max(timeUs, span->startUs);
    *frameTimeUs = timeUs;
    positionUs_ = timeUs + kRecordFrameIntervalUs;
    return true;
}

// Mirrors Next by searching from the back for the last stretch that starts at or before the
// candidate frame. Subtracting 1 first excludes a frame exactly at the position: 80000 gives
// 79999, then 40000.
bool FrameCursor::Previous(std::int64_t* frameTimeUs) {
    std::int64_t timeUs = RoundDownToFrame(positionUs_ - 1);
    auto span = std::find_if(spans_.rbegin(), spans_.rend(),
                             [timeUs](const Interval& s) { return s.startUs <= timeUs; });
    if (span == spans_.rend()) {
        return false;
    }
    // From a gap or the end of the range, the candidate lies past the stretch, so it is pulled
    // back to the last frame of that stretch.
    timeUs = std::min(timeUs, span->endUs - kRecordFrameIntervalUs);
    *frameTimeUs = timeUs;
    // The position stays on the delivered frame, so a following Next delivers the same frame
    // again. Likewise, Previous after Next repeats the frame that Next gave.
    positionUs_ = timeUs;
    return true;
}

// A time inside a gap is accepted, as Next and Previous skip to recorded frames themselves.
// Seeking to the end of the range lets Previous start from the last frame.
void FrameCursor::Seek(std::int64_t seconds) {
    seconds =
        std::clamp(seconds, startUs_ / kMicrosecondsPerSecond, endUs_ / kMicrosecondsPerSecond);
    positionUs_ = seconds * kMicrosecondsPerSecond;
}

std::uint64_t FrameCursor::TotalFrames() const {
    std::uint64_t frames = 0;
    for (const Interval& span : spans_) {
        frames += static_cast<std::uint64_t>((span.endUs - span.startUs) / kRecordFrameIntervalUs);
    }
    return frames;
}

// Adds the full stretches before the position and the part of the one it lies in. With stretches
// [0 s, 2 s) and [10 s, 12 s) and the position at 11 s, that is 50 + 25 = 75 frames.
std::uint64_t FrameCursor::FramesBeforePosition() const {
    std::int64_t positionUs = RoundUpToFrame(positionUs_);
    std::uint64_t frames = 0;
    for (const Interval& span : spans_) {
        std::int64_t endUs = std::min(span.endUs, positionUs);
        if (endUs > span.startUs) {
            frames += static_cast<std::uint64_t>((endUs - span.startUs) / kRecordFrameIntervalUs);
        }
    }
    return frames;
}

RecordingModel::RecordingModel(const RecordingOptions& options) : options_(Normalised(options)) {
    // Sized before Generate, which indexes both by channel, and not resized afterwards.
    files_.resize(static_cast<std::size_t>(options_.channels));
    events_.resize(static_cast<std::size_t>(options_.channels));
    std::int64_t today = FloorDiv(options_.now, kSecondsPerDay);
    // Today counts as one of the days: with now = 200000 and days = 2, today is day 2 and the span
    // starts at 86400. With 0 days the span starts at now, so nothing is generated.
    spanStart_ = options_.days > 0 ? (today - (options_.days - 1)) * kSecondsPerDay : options_.now;
    Generate();
}

void RecordingModel::Generate() {
    std::lock_guard<std::mutex> lock(recordsLock_);
    for (int channel = 0; channel < options_.channels; ++channel) {
        // Each channel has its own random sequence, so adding channels leaves the timelines of the
        // others unchanged. The order of the draws is part of the result: another draw anywhere in
        // the loop changes the recordings that follow.
        std::uint64_t random =
            options_.seed * 0x100000001B3ull + static_cast<std::uint64_t>(channel);
        std::int64_t time = spanStart_;
        while (time < options_.now) {
            if (RandomBelow(&random, 100) < 20) {  // the recorder was idle for a while
                // Idle gaps last 60 to 2459 seconds. Recordings without a gap between them touch,
                // so FindTimes reports them as one stretch.
                time += 60 + RandomBelow(&random, 40 * 60);
                continue;
            }
            std::int64_t roll = RandomBelow(&random, 100);
            std::uint32_t type = kRecordTypeSchedule;
            std::int64_t seconds = 0;
            // Out of 100 rolls, 70 give schedule, 15 motion, 10 sensor and 5 manual recordings.
            // Each lasts at least 60 seconds, so the loop moves forward until it reaches now.
            if (roll < 70) {
                seconds = 20 * 60 + RandomBelow(&random, 100 * 60);
            } else if (roll < 85) {
                type = kRecordTypeMotion;
                seconds = 60 + RandomBelow(&random, 14 * 60);
            } else if (roll < 95) {
                type = kRecordTypeSensor;
                seconds = 60 + RandomBelow(&random, 9 * 60);
            } else {
                type = kRecordTypeManual;
                seconds = 5 * 60 + RandomBelow(&random, 25 * 60);
            }
            std::int64_t end = std::min(time + seconds, options_.now);
            AddRecordingLocked(channel, time, end, type, false, &random);
            time = end;
        }
    }
}

bool RecordingModel::AddRecording(int channel, std::int64_t start, std::int64_t end,
                                  std::uint32_t type, bool locked) {
    // The check needs no lock, since options_ does not change after construction. An overlap with
    // existing recordings is accepted.
    if (!ValidChannel(channel) || end <= start) {
        return false;
    }
    std::lock_guard<std::mutex> lock(recordsLock_);
    AddRecordingLocked(channel, start, end, type, locked, nullptr);
    return true;
}

// The caller holds recordsLock_ and has checked the channel and that end is after start.
void RecordingModel::AddRecordingLocked(int channel, std::int64_t start, std::int64_t end,
                                        std::uint32_t type, bool locked, std::uint64_t* random) {
    auto& files = files_[static_cast<std::size_t>(channel)];
    auto byStart = [](const auto& a, const auto& b) { return a.start < b.start; };
    const std::int64_t fileSeconds = options_.fileSeconds;
    // Files end on multiples of the file length from midnight and never run past midnight.
    for (std::int64_t time = start; time < end;) {
        std::int64_t midnight = FloorDiv(time, kSecondsPerDay) * kSecondsPerDay;
        // The next multiple of the file length after the current time, counted from midnight. With
        // 1800 s files, a recording [1000, 4000) becomes [1000, 1800), [1800, 3600) and [3600,
        // 4000). With 50000 s files, the second file of a day stops at 86400 instead of 100000.
        // The boundary is later than the current time in each case, so the loop ends.
        std::int64_t boundary = midnight + ((time - midnight) / fileSeconds + 1) * fileSeconds;
        boundary = std::min({boundary, midnight + kSecondsPerDay, end});
        RecordFile file;
        file.channel = channel;
        file.start = time;
        file.end = boundary;
        file.type = type;
        // One draw is made per file whatever the percentage, so changing lockedPercent leaves the
        // timeline alone. Changing fileSeconds alters the number of draws and with it the later
        // recordings.
        file.locked =
            random != nullptr ? RandomBelow(random, 100) < options_.lockedPercent : locked;
        file.fileId = nextFileId_++;
        // Multiplied in 64 bits, because a day at 64000 bytes per second is 5529600000 bytes, more
        // than the 32-bit field holds. Such sizes are capped at the field's maximum instead of
        // wrapping.
        std::uint64_t size = static_cast<std::uint64_t>(boundary - time) * options_.bytesPerSecond;
        file.sizeBytes = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));
        // Inserting at the sorted place keeps the order that the early exits and the binary search
        // need. A file with an equal start goes after those already there.
        files.insert(std::upper_bound(files.begin(), files.end(), file, byStart), file);
        time = boundary;
    }
    auto& events = events_[static_cast<std::size_t>(channel)];
    // The event covers the whole recording, however many files it was split into.
    RecordEvent event{channel, start, end, type};
    events.insert(std::upper_bound(events.begin(), events.end(), event, byStart), event);
}

std::vector<RecordDate> RecordingModel::FindDates() const {
    std::set<std::int64_t> days;
    {
        std::lock_guard<std::mutex> lock(recordsLock_);
        for (const auto& files : files_) {
            for (const RecordFile& file : files) {
                // The start day is enough, because no file crosses midnight. The set removes
                // duplicates and sorts the days.
                days.insert(FloorDiv(file.start, kSecondsPerDay));
            }
        }
    }
    std::vector<RecordDate> dates;
    dates.reserve(days.size());
    for (std::int64_t day : days) {
        dates.push_back(DateOfDay(day));
    }
    return dates;
}

std::vector<RecordDate> RecordingModel::FindDates(int year, int month) const {
    // FindDates takes the lock itself, so this method must not hold it.
    std::vector<RecordDate> dates = FindDates();
    std::erase_if(dates, [&](const RecordDate& d) { return d.year != year || d.month != month; });
    return dates;
}

std::vector<RecordFile> RecordingModel::FindFiles(int channel, std::int64_t start, std::int64_t end,
                                                  std::uint32_t typeMask) const {
    std::vector<RecordFile> found;
    if (!ValidChannel(channel)) {
        return found;
    }
    std::lock_guard<std::mutex> lock(recordsLock_);
    for (const RecordFile& file : files_[static_cast<std::size_t>(channel)]) {
        // Files are sorted by start, so no later one can overlap either. Ends are not sorted when
        // recordings overlap, which is why the scan begins at the first file.
        if (file.start >= end) {
            break;
        }
        // Files that reach beyond the range are returned whole, so their start and end can be
        // passed on to LockFile, UnlockFile or DeleteFile.
        if (Overlaps(file.start, file.end, start, end) && (file.type & typeMask) != 0) {
            found.push_back(file);
        }
    }
    return found;
}

std::vector<RecordEvent> RecordingModel::FindEvents(int channel, std::uint32_t typeMask,
                                                    std::int64_t start, std::int64_t end) const {
    std::vector<RecordEvent> found;
    if (!ValidChannel(channel)) {
        return found;
    }
    std::lock_guard<std::mutex> lock(recordsLock_);
    for (const RecordEvent& event : events_[static_cast<std::size_t>(channel)]) {
        if (event.start >= end) {
            break;
        }
        if (Overlaps(event.start, event.end, start, end) && (event.type & typeMask) != 0) {
            found.push_back(event);
        }
    }
    return found;
}

std::vector<RecordSpan> RecordingModel::FindTimes(int channel, std::int64_t start,
                                                  std::int64_t end) const {
    if (!ValidChannel(channel)) {
        return {};
    }
    std::lock_guard<std::mutex> lock(recordsLock_);
    return MergedLocked(channel, start, end);
}

// The caller holds the lock and has checked the channel. Types and locked flags play no part here.
std::vector<RecordSpan> RecordingModel::MergedLocked(int channel, std::int64_t start,
                                                     std::int64_t end) const {
    std::vector<RecordSpan> spans;
    for (const RecordFile& file : files_[static_cast<std::size_t>(channel)]) {
        if (file.start >= end) {
            break;
        }
        std::int64_t from = std::max(file.start, start);
        std::int64_t to = std::min(file.end, end);
        if (from >= to) {
            continue;
        }
        // Files [0, 1800) and [1800, 3600) queried for [600, 3000) give one span, [600, 3000). The
        // maximum matters when a file lies inside an earlier, longer one: its smaller end must not
        // shorten the span.
        if (!spans.empty() && from <= spans.back().end) {
            spans.back().end = std::max(spans.back().end, to);
        } else {
            spans.push_back({channel, from, to});
        }
    }
    return spans;
}

// The result points into the channel's vector, so it holds only under the lock and until a file is
// added or erased. An unknown channel gives null, which the callers report as NotFound.
RecordFile* RecordingModel::FindFileLocked(int channel, std::int64_t start, std::int64_t end) {
    if (!ValidChannel(channel)) {
        return nullptr;
    }
    auto& files = files_[static_cast<std::size_t>(channel)];
    auto file = std::lower_bound(files.begin(), files.end(), start,
                                 [](const RecordFile& f, std::int64_t t) { return f.start < t; });
    // Overlapping recordings can leave several files with the same start, so their ends are
    // compared too. Of exact duplicates the first is taken.
    for (; file != files.end() && file->start == start; ++file) {
        if (file->end == end) {
            return &*file;
        }
    }
    return nullptr;
}

FileOperationResult RecordingModel::LockFile(int channel, std::int64_t start, std::int64_t end) {
    std::lock_guard<std::mutex> lock(recordsLock_);
    RecordFile* file = FindFileLocked(channel, start, end);
    if (file == nullptr) {
        return FileOperationResult::NotFound;
    }
    // Locking a locked file also reports Done, as unlocking an unlocked one does.
    file->locked = true;
    return FileOperationResult::Done;
}

FileOperationResult RecordingModel::UnlockFile(int channel, std::int64_t start, std::int64_t end) {
    std::lock_guard<std::mutex> lock(recordsLock_);
    RecordFile* file = FindFileLocked(channel, start, end);
    if (file == nullptr) {
        return FileOperationResult::NotFound;
    }
    file->locked = false;
    return FileOperationResult::Done;
}

FileOperationResult RecordingModel::DeleteFile(int channel, std::int64_t start, std::int64_t end) {
    std::lock_guard<std::mutex> lock(recordsLock_);
    RecordFile* file = FindFileLocked(channel, start, end);
    if (file == nullptr) {
        return FileOperationResult::NotFound;
    }
    if (file->locked) {
        return FileOperationResult::Locked;
    }
    auto& files = files_[static_cast<std::size_t>(channel)];
    // The pointer's offset from the start of the vector gives the iterator to erase. Erasing keeps
    // the order of the rest and makes the pointer invalid.
    files.erase(files.begin() + (file - files.data()));
    return FileOperationResult::Done;
}

// The lock covers only the merging, and the cursor is built from the copied spans. An unknown
// channel gives a cursor that has no frames but still holds the requested range.
FrameCursor RecordingModel::Frames(int channel, std::int64_t start, std::int64_t end) const {
    std::vector<RecordSpan> spans;
    if (ValidChannel(channel)) {
        std::lock_guard<std::mutex> lock(recordsLock_);
        spans = MergedLocked(channel, start, end);
    }
    return FrameCursor(spans, start, end);
}

}  // namespace devsim
