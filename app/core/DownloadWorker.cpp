/*
 * Downloads a queue of recordings one after another into .avi files. The loop begun by Start feeds
 * bus requests to Handle and calls IdleStep; both work on the same list and position without a
 * lock, so the list belongs to the loop while it runs. A queue request fills the list and is
 * answered only after IdleStep has tried to start the first item. Progress requests poll the
 * recorder and set the percent that tells IdleStep to pass to the next item, so the sender has to
 * keep polling. Init comes before Start, and Stop before Release.
 */
#include "core/DownloadWorker.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/DeviceManager.h"
#include "corvane/Corvane.h"

namespace {

// One byte is kept for the terminating zero. Both file name methods keep to this limit, which lets
// Queue and IdleStep copy a path into the item without a length test of their own.
constexpr std::size_t kMaxPathBytes = sizeof(DownloadItem::path) - 1;

// A device name as one part of a file name: no separators, no control characters, no "..".
std::string SafeNamePart(const std::string& name) {
    std::string safe;
    safe.reserve(name.size());
    for (char c : name) {
        // Compared as unsigned, since a UTF-8 byte above 0x7F may be negative as a plain char and
        // would pass for a control character. Of two dots in a row the second is replaced: "a..b"
        // gives "a._b".
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) {
            safe.push_back('_');
        } else if (c == '.' && !safe.empty() && safe.back() == '.') {
            safe.push_back('_');
        } else {
            safe.push_back(c);
        }
    }
    return safe;
}

// The longest prefix of `text` of at most `bytes` bytes that ends on a UTF-8 character
// boundary.
std::string CutAtCharacter(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    // text[cut] is the first byte left out; if it is a continuation byte, the cut would split a
    // character. For the bytes 61 C3 A9 and a limit of 2, A9 moves the cut back to 1, where C3
    // stops it, and only 61 is kept.
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut);
}

}  // namespace

CDownloadWorker::CDownloadWorker() = default;

// Sends no reply and stops no download at the recorder. Release does both, and has to be called
// before this, once the loop has stopped.
CDownloadWorker::~CDownloadWorker() {
    Stop();
    // The bus and the device manager may be gone by now: free without them.
    delete[] pendingQueue_.payload;
    pendingQueue_.payload = nullptr;
    items_.clear();
}

bool CDownloadWorker::Init(CMessageBus* bus, CDeviceManager* manager) {
    bus_ = bus;
    manager_ = manager;
    return true;
}

bool CDownloadWorker::Init() {
    return Init(&GetMessageBus(), &GetDeviceManager());
}

bool CDownloadWorker::Start() {
    if (loop_.IsRunning()) {
        return true;
    }
    if (bus_ == nullptr || manager_ == nullptr) {
        return false;
    }
    return loop_.Start(
        bus_, [this](BusMessage& request) { return Handle(request); },
        [this] { return IdleStep(); });
}

void CDownloadWorker::Stop() {
    loop_.Stop();
}

void CDownloadWorker::Release() {
    if (loop_.IsRunning()) {
        return;  // the list belongs to the thread until it has stopped
    }
    // Downloads are stopped before the list is cleared, because the items hold the handles needed
    // to stop them.
    if (manager_ != nullptr) {
        StopRunning();
    }
    AnswerQueue(CORVANE::CORVANE_ERR_BUSY);
    items_.clear();
    current_ = 0;
    unreportedFailures_.clear();
}

std::string CDownloadWorker::MakeDownloadFileName(const std::string& folder,
                                                  const std::string& deviceName,
                                                  std::int32_t channel, std::uint32_t start,
                                                  std::uint32_t end) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/') {
        base.push_back('/');
    }
    const struct tm from = UnixTimeToLocalTm(start);
    const struct tm to = UnixTimeToLocalTm(end);
    char suffix[96];
    std::snprintf(suffix, sizeof(suffix), "_CAM%02d_%04d%02d%02d%02d%02d%02d_%02d%02d%02d.avi",
                  channel + 1, from.tm_year + 1900, from.tm_mon + 1, from.tm_mday, from.tm_hour,
                  from.tm_min, from.tm_sec, to.tm_hour, to.tm_min, to.tm_sec);
    // Only the device name is shortened, never the folder or the suffix. Channel 0 on 5 March 2024
    // from 14:00:00 to 14:30:00 gives the suffix _CAM01_20240305140000_143000.avi, 32 bytes. If
    // folder and suffix alone do not fit, the result is empty.
    const std::size_t fixed = base.size() + std::strlen(suffix);
    if (fixed > kMaxPathBytes) {
        return {};
    }
    return base + CutAtCharacter(SafeNamePart(deviceName), kMaxPathBytes - fixed) + suffix;
}

std::string CDownloadWorker::FreeDownloadFileName(const std::string& path) {
    struct stat info {};
    // lstat also finds a dangling link, so its name counts as taken. Only ENOENT shows a name to
    // be free; another error, such as a folder that may not be searched, does not.
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
        return path;
    }
    const std::string suffix = ".avi";
    const std::string stem =
        path.size() > suffix.size() &&
                path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0
            ? path.substr(0, path.size() - suffix.size())
            : path;
    // After x.avi come x_2.avi to x_999.avi. Higher numbers never make a shorter name, so the
    // first one that is too long ends the search.
    for (int number = 2; number < 1000; ++number) {
        const std::string candidate = stem + "_" + std::to_string(number) + suffix;
        if (candidate.size() > kMaxPathBytes) {
            break;
        }
        if (::lstat(candidate.c_str(), &info) != 0 && errno == ENOENT) {
            return candidate;
        }
    }
    return {};
}

std::int32_t CDownloadWorker::OverallPercent(std::uint64_t doneSeconds, std::uint64_t totalSeconds,
                                             std::uint32_t currentSpanSeconds,
                                             std::int32_t percent) {
    if (totalSeconds == 0) {
        return 0;
    }
    // Multiplied in 64 bits, since a long span times its percent can overflow 32. With 600 of 1800
    // seconds done and a current span of 600 at 50 percent, this is 300 and the result 50. The
    // 0.49 rounds 50.6 up to 51 but leaves 50.5 at 50.
    const std::uint64_t current = percent > 0 ? static_cast<std::uint64_t>(currentSpanSeconds) *
                                                    static_cast<std::uint64_t>(percent) / 100
                                              : 0;
    const double overall =
        static_cast<double>(doneSeconds + current) * 100.0 / static_cast<double>(totalSeconds) +
        0.49;
    return static_cast<std::int32_t>(overall);
}

std::int32_t CDownloadWorker::PercentAfterPoll(int position, int status) {
    if (status == -1) {
        return DOWNLOAD_PERCENT_FAILED;
    }
    // At position 94 a stopped download has failed, at 95 it is done. A negative position lies
    // outside the failed range and counts as done too.
    if (status == 0) {
        // Stopped: nearly all of it counts as done, less as failed.
        return position >= 0 && position <= 94 ? DOWNLOAD_PERCENT_FAILED : DOWNLOAD_PERCENT_DONE;
    }
    if (position < 0) {
        return DOWNLOAD_PERCENT_UNKNOWN;
    }
    return position > DOWNLOAD_PERCENT_DONE ? DOWNLOAD_PERCENT_DONE : position;
}

// True means that the message was kept for a later answer; AnswerQueue then frees it.
bool CDownloadWorker::Handle(BusMessage& request) {
    bool kept = false;
    switch (request.Type()) {
        case BUS_DOWNLOAD_QUEUE:
            Queue(request, &kept);
            break;
        case BUS_DOWNLOAD_CANCEL:
            Cancel(request);
            break;
        case BUS_DOWNLOAD_PROGRESS:
            Progress(request);
            break;
        default:
            // Not ours: an empty answer keeps a waiting sender from blocking for ever (a
            // posted request gets none).
            bus_->Reply(request, nullptr, 0);
            break;
    }
    return kept;
}

std::uint32_t CDownloadWorker::Span(const DownloadItem& item) {
    // Without the test, an end before the start would wrap round to a huge unsigned span and spoil
    // the totals.
    return item.end > item.start ? item.end - item.start : 0;
}

DownloadItem* CDownloadWorker::Current() {
    return current_ < items_.size() ? items_[current_].get() : nullptr;
}

void CDownloadWorker::StopRunning() {
    for (auto& item : items_) {
        if (item->downloadHandle > 0) {
            manager_->StopGetFile(item->deviceId, item->downloadHandle);
            item->downloadHandle = 0;
        }
    }
}

void CDownloadWorker::AnswerQueue(std::int32_t result) {
    if (pendingQueue_.payload == nullptr) {
        return;
    }
    bus_->Reply(pendingQueue_, &result, sizeof(result));
    bus_->FreeMessage(pendingQueue_);
}

void CDownloadWorker::Queue(BusMessage& request, bool* kept) {
    // The division drops an incomplete task at the end. A request without one whole task is
    // refused before anything is touched, so a running queue goes on.
    const int count = request.DataLength() / static_cast<int>(sizeof(DownloadTask));
    if (count < 1) {
        const std::int32_t result = CORVANE::CORVANE_ERR_INVALID_PARAMETER;
        bus_->Reply(request, &result, sizeof(result));
        return;
    }
    // The new queue replaces the old one: whatever still runs of it is stopped first, and
    // a queue request that never got its answer gets it now.
    StopRunning();
    AnswerQueue(CORVANE::CORVANE_ERR_BUSY);
    items_.clear();
    unreportedFailures_.clear();

    const std::uint8_t* data = request.Data();
    for (int i = 0; i < count; ++i) {
        DownloadTask task;
        std::memcpy(&task, data + static_cast<std::size_t>(i) * sizeof(task), sizeof(task));
        auto item = std::make_unique<DownloadItem>();
        item->taskIndex = task.taskIndex;
        item->start = task.start;
        item->end = task.end;
        item->deviceId = task.deviceId;
        item->channel = task.channel;
        DeviceRecord device{};
        std::string deviceName;
        if (manager_->GetDeviceRecord(task.deviceId, device)) {
            deviceName.assign(device.name, strnlen(device.name, sizeof(device.name)));
        }
        const std::string folder(task.targetFolder,
                                 strnlen(task.targetFolder, sizeof(task.targetFolder)));
        const std::string path =
            MakeDownloadFileName(folder, deviceName, task.channel, task.start, task.end);
        // A path that did not fit comes back empty and is stored so; IdleStep then fails this item
        // alone.
        std::memcpy(item->path, path.data(), path.size());
        item->path[path.size()] = '\0';
        items_.push_back(std::move(item));
    }
    current_ = 0;
    // The answer waits until the first download has been asked for.
    pendingQueue_ = request;
    *kept = true;
}

void CDownloadWorker::Cancel(const BusMessage& request) {
    StopRunning();
    AnswerQueue(CORVANE::CORVANE_ERR_BUSY);
    items_.clear();
    current_ = 0;
    unreportedFailures_.clear();
    bus_->Reply(request, nullptr, 0);
}

void CDownloadWorker::Progress(const BusMessage& request) {
    std::uint64_t total = 0;
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        total += Span(*items_[i]);
        // Failed items stay in the total but are not counted as done.
        if (i < current_ && items_[i]->percent == DOWNLOAD_PERCENT_DONE) {
            done += Span(*items_[i]);
        }
    }
    DownloadProgress progress{-1, 0, 0};
    DownloadItem* item = Current();
    if (item != nullptr && item->downloadHandle > 0 && item->percent >= 0 &&
        item->percent < DOWNLOAD_PERCENT_DONE) {
        item->percent =
            PercentAfterPoll(manager_->GetDownloadPos(item->deviceId, item->downloadHandle),
                             manager_->GetDownloadStatus(item->deviceId));
    }
    if (item != nullptr) {
        progress.taskIndex = item->taskIndex;
        progress.percent = item->percent;
        progress.overallPercent = OverallPercent(done, total, Span(*item), item->percent);
    } else if (!items_.empty()) {
        // Every item has been passed.
        const DownloadItem& last = *items_.back();
        progress.taskIndex = last.taskIndex;
        progress.percent =
            last.percent == DOWNLOAD_PERCENT_PASSED ? DOWNLOAD_PERCENT_DONE : last.percent;
        progress.overallPercent = OverallPercent(done, total, 0, 0);
    }
    // Each poll reports one failure, oldest first. It replaces the task index and percent of the
    // current item, while the overall percent stays.
    if (!unreportedFailures_.empty()) {
        progress.taskIndex = unreportedFailures_.front();
        progress.percent = DOWNLOAD_PERCENT_FAILED;
        unreportedFailures_.pop_front();
    }
    bus_->Reply(request, &progress, sizeof(progress));
    SleepMs(1);
}

// The first step on an item tries to start it, and later ones pass it once it has ended. 0 means
// that there may be more to do at once, -1 that only a request can change something.
int CDownloadWorker::IdleStep() {
    DownloadItem* item = Current();
    if (item == nullptr) {
        return -1;  // a queue request brings work
    }
    if (!item->attempted) {
        item->attempted = true;
        std::int32_t result = 0;
        // The free name is looked for at the start of the item, not when it is queued, so files
        // written for earlier items are taken into account.
        const std::string path = item->path[0] != '\0' ? FreeDownloadFileName(item->path) : "";
        if (item->path[0] == '\0') {
            result = CORVANE::CORVANE_ERR_INVALID_PARAMETER;
        } else if (path.empty()) {
            result = CORVANE::CORVANE_ERR_FILE;
        } else {
            std::memcpy(item->path, path.data(), path.size());
            item->path[path.size()] = '\0';
            item->downloadHandle = manager_->GetFileByTime(item->deviceId, item->channel,
                                                           item->start, item->end, item->path);
            if (item->downloadHandle <= 0) {
                // Without a session the SDK was never called, and its last error is stale.
                result = manager_->GetLoginId(item->deviceId) > 0 ? manager_->GetLastError() : 0;
                if (result == 0) {
                    result = CORVANE::CORVANE_ERR_NOT_CONNECTED;
                }
            }
        }
        if (result != 0) {
            // Reported by the next progress poll; the queue goes on with the next item.
            item->percent = DOWNLOAD_PERCENT_FAILED;
            unreportedFailures_.push_back(item->taskIndex);
        }
        // Only the first item's outcome answers the queue request, with 0 if it started. Later
        // failures reach the sender through progress answers.
        if (current_ == 0) {
            AnswerQueue(result);
        }
        return 0;
    }
    switch (item->percent) {
        case DOWNLOAD_PERCENT_DONE:
        case DOWNLOAD_PERCENT_FAILED:
            // A download that has ended still needs its stop call; an item that never started has
            // no handle above 0 and is just passed.
            if (item->downloadHandle > 0) {
                manager_->StopGetFile(item->deviceId, item->downloadHandle);
            }
            item->downloadHandle = 0;
            ++current_;
            break;
        case DOWNLOAD_PERCENT_PASSED:
            ++current_;
            break;
        default:
            // Running: its percent changes only when a progress request polls it.
            return -1;
    }
    return 0;
}
