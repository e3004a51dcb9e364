#pragma once

// The download worker: copies recordings from the recorders into local AVI files, one after
// another, for the backup windows. It serves MAILBOX_DOWNLOAD: a queue request replaces the
// list of downloads, a cancel request stops them all, and a progress request reports the
// current download and the progress of the whole list. Between requests it starts the next
// download and moves on when one has ended. The recorder SDK writes the files; the worker
// chooses their names.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/BusTypes.h"
#include "core/MessageBus.h"
#include "core/WorkerLoop.h"

class CDeviceManager;

// Percent values of a queued download.
enum : std::int32_t {
    DOWNLOAD_PERCENT_FAILED = -1,
    DOWNLOAD_PERCENT_UNKNOWN = 0,
    DOWNLOAD_PERCENT_DONE = 100,
    DOWNLOAD_PERCENT_PASSED = 101,  // passed over
};

// One queued download (only the worker's thread touches it).
struct DownloadItem {
    std::int32_t downloadHandle = 0;  // the SDK's handle while running, else 0 or below
    std::int32_t taskIndex = 0;       // the row of the backup list
    std::uint32_t start = 0;          // Unix seconds, the recorder's wall clock
    std::uint32_t end = 0;
    std::int32_t deviceId = 0;
    std::int32_t channel = 0;  // 0-based
    std::int32_t percent = DOWNLOAD_PERCENT_UNKNOWN;
    char path[256] = {};     // empty when no file name could be made
    bool attempted = false;  // the start was asked for
};

// Not a CBusWorker: its loop stays its last member, so that the loop's thread ends before
// the members it uses go, whatever the destructor does first.
class CDownloadWorker {
public:
    CDownloadWorker();
    // Stops the thread when it still runs, then frees what is left without any SDK call
    // (Release, before, stops the downloads).
    ~CDownloadWorker();
    CDownloadWorker(const CDownloadWorker&) = delete;
    CDownloadWorker& operator=(const CDownloadWorker&) = delete;

    bool Init(CMessageBus* bus, CDeviceManager* manager);
    bool Init();  // the process-wide bus and device manager
    // Starts the thread unless it runs (then true at once).
    bool Start();
    // Stops the thread when it runs: past the stop wait the recorder call in flight is
    // cancelled; returns once the thread has ended.
    void Stop();
    // After Stop: stops the downloads still running, answers a queue request still waiting
    // for its answer and frees the list. Does nothing while the thread runs.
    void Release();

    // "<folder><device name>_CAM<channel + 1>_<start YYYYmmddHHMMSS>_<end HHMMSS>.avi" with
    // the recorder's wall-clock times (no zone shift). The device name is made safe for a
    // file name ('/', '\', control characters and the second dot of ".." become '_') and
    // cut, at a character boundary, so that the whole path fits 255 bytes; a '/' is added
    // to a folder that lacks it. Empty when even an empty name does not fit.
    static std::string MakeDownloadFileName(const std::string& folder,
                                            const std::string& deviceName, std::int32_t channel,
                                            std::uint32_t start, std::uint32_t end);
    // `path` when no file has that name, else the first free "<path without .avi>_<n>.avi"
    // (n from 2) that fits 255 bytes; empty when none does. An earlier download of the
    // same span is kept; the SDK creates the file only when it is new.
    static std::string FreeDownloadFileName(const std::string& path);

    // Whole percent of the queue: (done + span x percent / 100) x 100 / total + 0.49, with
    // the current span's share an integer division; 0 when total is 0 or the percent is
    // negative.
    static std::int32_t OverallPercent(std::uint64_t doneSeconds, std::uint64_t totalSeconds,
                                       std::uint32_t currentSpanSeconds, std::int32_t percent);

    // The percent after a poll: `position` from the SDK, and the download status (0
    // stopped, -1 failed, else running).
    static std::int32_t PercentAfterPoll(int position, int status);

private:
    // Handles one request; true when it kept the request (its answer comes later).
    bool Handle(BusMessage& request);
    void Queue(BusMessage& request, bool* kept);
    void Cancel(const BusMessage& request);
    void Progress(const BusMessage& request);
    // The next step of the list when the mailbox is empty; how long the loop may then wait
    // (0: the next step is due at once, -1: nothing changes before the next request).
    int IdleStep();
    // Stops every download of the list that still runs.
    void StopRunning();
    // Answers a queue request that still waits, with `result`.
    void AnswerQueue(std::int32_t result);
    DownloadItem* Current();
    static std::uint32_t Span(const DownloadItem& item);

    CMessageBus* bus_ = nullptr;
    CDeviceManager* manager_ = nullptr;

    std::vector<std::unique_ptr<DownloadItem>> items_;
    std::size_t current_ = 0;  // index into items_; items_.size() when none is current
    BusMessage pendingQueue_;  // a queue request waiting for its answer (payload set)
    // Task indexes of items that failed outside a progress poll, reported one per poll.
    std::deque<std::int32_t> unreportedFailures_;
    // Last: it is destroyed first, so its thread has ended before the members it uses go.
    CWorkerLoop loop_{MAILBOX_DOWNLOAD};
};
