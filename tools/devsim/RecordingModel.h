#pragma once

// What a simulated recorder has on its disks: per channel, recordings split into files, an
// event record per recording, locked flags; the searches, file operations and frame times
// that playback and downloads read. No sockets, no clock: "now" is an option.
//
// Times are the recorder's wall clock in seconds, read as if UTC (no zone shift anywhere).
// Every time range is half-open, [start, end): a file overlaps a query when it starts
// before the query's end and ends after its start.

#include <cstdint>
#include <mutex>
#include <vector>

namespace devsim {

// Record-type bits of files and events.
constexpr std::uint32_t kRecordTypeManual = 0x1;
constexpr std::uint32_t kRecordTypeSchedule = 0x2;
constexpr std::uint32_t kRecordTypeMotion = 0x4;
constexpr std::uint32_t kRecordTypeSensor = 0x8;
constexpr std::uint32_t kRecordTypeAll = 0x1FF;

constexpr int kRecordFramesPerSecond = 25;
constexpr std::int64_t kRecordFrameIntervalUs = 1000000 / kRecordFramesPerSecond;

struct RecordingOptions {
    int channels = 4;      // 0-256
    std::int64_t now = 0;  // the recorder's clock when the model is made
    int days = 7;          // the span: from midnight `days - 1` days back to now; 0-366
    // Longest file, 60-86400 s; files also end on its multiples from midnight.
    int fileSeconds = 1800;
    std::uint32_t seed = 1;                // the same options make the same recordings
    int lockedPercent = 5;                 // share of generated files that start locked
    std::uint32_t bytesPerSecond = 64000;  // for the size of a file
};

struct RecordDate {
    int year = 0;   // e.g. 2013
    int month = 0;  // 1-12
    int day = 0;    // 1-31

    bool operator==(const RecordDate&) const = default;
};

struct RecordFile {
    int channel = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::uint32_t type = 0;  // one kRecordType* bit
    bool locked = false;
    std::uint32_t fileId = 0;  // unique in the model, never reused
    std::uint32_t sizeBytes = 0;
};

struct RecordEvent {
    int channel = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::uint32_t type = 0;

    bool operator==(const RecordEvent&) const = default;
};

// A stretch of continuous recording, whatever its files and types.
struct RecordSpan {
    int channel = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;

    bool operator==(const RecordSpan&) const = default;
};

// Deleting a file leaves its event record: the recorder's event log outlives the video.
enum class FileOperationResult {
    Done,
    NotFound,  // no file of that channel with exactly that start and end
    Locked,    // a locked file is never deleted
};

// Frame times (microseconds of the recorder's clock) at 25 frames a second over the
// recorded parts of a span; gaps in the recording are skipped. It holds its own copy of the
// recorded stretches, so a file deleted meanwhile does not disturb a running playback.
// The position lies between frames: Next delivers the first frame at or after it and moves
// past that frame, Previous delivers the last frame before it and moves before that frame.
class FrameCursor {
public:
    FrameCursor() = default;
    // `spans` sorted by start and not overlapping; cut to [startSeconds, endSeconds).
    FrameCursor(const std::vector<RecordSpan>& spans, std::int64_t startSeconds,
                std::int64_t endSeconds);

    bool Next(std::int64_t* frameTimeUs);
    bool Previous(std::int64_t* frameTimeUs);
    // Moves the position to a time, held within the cursor's span.
    void Seek(std::int64_t seconds);

    std::int64_t PositionUs() const { return positionUs_; }
    std::uint64_t TotalFrames() const;
    // Frames of the span before the position: with TotalFrames, the progress of a download.
    std::uint64_t FramesBeforePosition() const;
    bool Empty() const { return spans_.empty(); }

private:
    struct Interval {
        std::int64_t startUs;
        std::int64_t endUs;
    };

    std::vector<Interval> spans_;
    std::int64_t startUs_ = 0;
    std::int64_t endUs_ = 0;
    std::int64_t positionUs_ = 0;
};

// Thread-safe: every public member takes the model's lock; queries return copies.
class RecordingModel {
public:
    // Generates the recordings of the options' span.
    explicit RecordingModel(const RecordingOptions& options);

    const RecordingOptions& Options() const { return options_; }
    std::int64_t SpanStart() const { return spanStart_; }

    // Adds a recording of one type: split into files, with one event record. False for an
    // unknown channel or an empty time range.
    bool AddRecording(int channel, std::int64_t start, std::int64_t end, std::uint32_t type,
                      bool locked = false);

    // Every day on which some channel has a file, ascending.
    std::vector<RecordDate> FindDates() const;
    std::vector<RecordDate> FindDates(int year, int month) const;
    // Files of a channel overlapping the range whose type is in the mask, by start time.
    std::vector<RecordFile> FindFiles(int channel, std::int64_t start, std::int64_t end,
                                      std::uint32_t typeMask = kRecordTypeAll) const;
    // Event records overlapping the range whose type is in the mask, by start time.
    std::vector<RecordEvent> FindEvents(int channel, std::uint32_t typeMask, std::int64_t start,
                                        std::int64_t end) const;
    // The channel's continuous recording within the range, cut to it.
    std::vector<RecordSpan> FindTimes(int channel, std::int64_t start, std::int64_t end) const;

    // A file is named by its channel, start and end, as a search delivered them.
    FileOperationResult LockFile(int channel, std::int64_t start, std::int64_t end);
    FileOperationResult UnlockFile(int channel, std::int64_t start, std::int64_t end);
    FileOperationResult DeleteFile(int channel, std::int64_t start, std::int64_t end);

    // The frames of a channel's recordings in [start, end).
    FrameCursor Frames(int channel, std::int64_t start, std::int64_t end) const;

private:
    bool ValidChannel(int channel) const { return channel >= 0 && channel < options_.channels; }
    // `random` decides the locked flag of each file when given, else `locked` does.
    void AddRecordingLocked(int channel, std::int64_t start, std::int64_t end, std::uint32_t type,
                            bool locked, std::uint64_t* random);
    void Generate();
    RecordFile* FindFileLocked(int channel, std::int64_t start, std::int64_t end);
    std::vector<RecordSpan> MergedLocked(int channel, std::int64_t start, std::int64_t end) const;

    RecordingOptions options_;
    std::int64_t spanStart_ = 0;

    mutable std::mutex recordsLock_;                // guards everything below
    std::vector<std::vector<RecordFile>> files_;    // per channel, by start
    std::vector<std::vector<RecordEvent>> events_;  // per channel, by start
    std::uint32_t nextFileId_ = 1;
};

}  // namespace devsim
