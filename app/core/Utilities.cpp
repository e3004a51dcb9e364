/*
 * Provides time conversion, worker threads, the program folder and small text checks. A worker's
 * owner and its thread share a finished flag under a lock; stopping clears the running flag, waits
 * a limited time for finished, asks for a harder cancel if that fails, and then joins. The folder
 * lookup prefers an override held under its own lock and otherwise asks the system for the
 * executable's path. The remaining functions keep no state between calls.
 */
#include "core/Utilities.h"
#include "threads/ThreadReaper.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

std::uint32_t UnixTimeNow() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

struct tm UnixTimeToLocalTm(std::uint32_t seconds) {
    // Read as UTC on purpose: a round trip through the local zone would move times that
    // fall into a daylight-saving gap by an hour.
    std::time_t value = static_cast<std::time_t>(seconds);
    struct tm fields {};
    gmtime_r(&value, &fields);
    fields.tm_isdst = 0;
    return fields;
}

std::uint32_t MakeUnixTime(struct tm fields) {
    // timegm reads the fields as UTC and carries excess over, so 32 January becomes 1 February.
    // The struct came by value, so the caller's copy keeps its fields.
    fields.tm_isdst = 0;
    return static_cast<std::uint32_t>(timegm(&fields));
}

void SleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 10));
}

namespace {

std::atomic<int> g_stop_wait_ms{5000};

// Shared by the handle and the thread's lambda, so it outlives the WorkerThread when a body stops
// itself and the handle is deleted while the thread still has to set finished.
struct WorkerThreadState {
    std::mutex lock;  // guards finished
    std::condition_variable finished_changed;
    bool finished = false;
};

}  // namespace

struct WorkerThread {
    std::thread thread;
    std::shared_ptr<WorkerThreadState> state;
};

WorkerThreadHandle StartWorkerThread(WorkerThreadProc proc, void* parameter,
                                     std::atomic<bool>* running) {
    // Set before the thread exists: a body that polls the flag at its start could otherwise see
    // false and leave at once.
    if (running != nullptr) {
        *running = true;
    }
    auto worker = std::make_unique<WorkerThread>();
    worker->state = std::make_shared<WorkerThreadState>();
    try {
        worker->thread = std::thread([proc, parameter, state = worker->state] {
            proc(parameter);
            std::lock_guard guard(state->lock);
            state->finished = true;
            state->finished_changed.notify_all();
        });
    } catch (const std::system_error&) {
        if (running != nullptr) {
            *running = false;
        }
        return nullptr;
    }
    return worker.release();
}

void StopWorkerThread(WorkerThreadHandle* handle, std::atomic<bool>* running,
                      const std::function<void()>& cancelHarder) {
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    if (running != nullptr) {
        *running = false;
    }
    // Takes the WorkerThread back from the raw handle, so each path below frees it. Its
    // std::thread must be joined or moved away first, since destroying a joinable one ends the
    // program.
    std::unique_ptr<WorkerThread> worker(*handle);
    *handle = nullptr;
    if (worker->thread.get_id() == std::this_thread::get_id()) {
        // A body that stops itself ends once it returns; it cannot wait for that, the reaper
        // joins it then.
        threads::ThreadReaper::Instance().Adopt(std::move(worker->thread));
        return;
    }
    bool ended = false;
    {
        std::unique_lock guard(worker->state->lock);
        // The predicate covers a thread that finished before the wait began, whose notification
        // nobody heard, as well as spurious wake-ups.
        ended = worker->state->finished_changed.wait_for(
            guard, std::chrono::milliseconds(g_stop_wait_ms.load()),
            [&] { return worker->state->finished; });
    }
    if (!ended && cancelHarder) {
        cancelHarder();
    }
    // The thread may hold its owner: it is joined however long the work in flight takes.
    worker->thread.join();
}

void SetWorkerThreadStopWaitMs(int milliseconds) {
    g_stop_wait_ms = milliseconds;
}

int WorkerThreadStopWaitMs() {
    return g_stop_wait_ms.load();
}

namespace {

std::mutex g_program_folder_lock;  // guards g_program_folder_override
std::string g_program_folder_override;

}  // namespace

std::string GetProgramFolder() {
    {
        std::lock_guard guard(g_program_folder_lock);
        if (!g_program_folder_override.empty()) {
            return g_program_folder_override;
        }
    }
    // readlink adds no terminator, so the text is built from the returned length. Cutting after
    // the last slash turns "/opt/app/viewer" into "/opt/app/"; a failed read falls back to the
    // current folder.
    char path[4096] = {};
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return "./";
    }
    std::string folder(path, static_cast<std::size_t>(length));
    std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string("./") : folder.substr(0, slash + 1);
}

bool GetProgramFolder(char* buffer, std::size_t size) {
    if (buffer == nullptr) {
        return false;
    }
    if (size == 0) {
        return true;
    }
    std::string folder = GetProgramFolder();
    // Leaves room for the terminator: "/opt/app/" in a 5-byte buffer becomes "/opt". Size 0 has
    // returned above, as size - 1 would wrap around.
    std::size_t count = folder.size() < size ? folder.size() : size - 1;
    std::memcpy(buffer, folder.data(), count);
    buffer[count] = '\0';
    return true;
}

void SetProgramFolderOverride(const std::string& folder) {
    std::lock_guard guard(g_program_folder_lock);
    g_program_folder_override = folder;
    // Callers append "config/..." directly to the folder, so a missing slash is added here; an
    // empty override stays empty, because that means none is set.
    if (!g_program_folder_override.empty() && g_program_folder_override.back() != '/') {
        g_program_folder_override += '/';
    }
}

namespace {

bool IsEmailCharacter(char c) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which bytes of non-ASCII text can be.
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '_' ||
           lower == '-' || lower == '.';
}

bool AllEmailCharacters(const std::string& text) {
    for (char c : text) {
        if (!IsEmailCharacter(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsValidEmailAddress(const char* text) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    std::string address(text);
    // Splits at the first '@'. A second one lands in the domain, where the character check rejects
    // it.
    std::size_t at = address.find('@');
    if (at == std::string::npos) {
        return false;
    }
    std::string local = address.substr(0, at);
    std::string domain = address.substr(at + 1);
    if (local.empty() || domain.empty() || !AllEmailCharacters(local)) {
        return false;
    }
    std::size_t first_dot = domain.find('.');
    std::size_t last_dot = domain.rfind('.');
    std::size_t last_position = domain.size() - 1;
    if (first_dot == std::string::npos || first_dot == 0 || first_dot >= last_position ||
        last_dot == 0 || last_dot >= last_position) {
        return false;
    }
    return AllEmailCharacters(domain);
}

namespace {

// Decimal digits from `text` up to the first non-digit, as atoi reads them.
int LeadingNumber(const char* text) {
    int value = 0;
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text - '0');
        ++text;
    }
    return negative ? -value : value;
}

}  // namespace

// A null text gives 0:00 and a text without a colon gives minute 0. For "8:30" the hour's digits
// end at the colon and the minute is read after it.
std::time_t ParseHourMinute(const char* text) {
    int hour = 0;
    int minute = 0;
    if (text != nullptr) {
        hour = LeadingNumber(text);
        const char* colon = std::strchr(text, ':');
        if (colon != nullptr) {
            minute = LeadingNumber(colon + 1);
        }
    }
    // mktime would carry hour 24 into the next day, so the end of the day is held at 23:59 of the
    // same date.
    if (hour == 24 && minute == 0) {
        hour = 23;
        minute = 59;
    }
    struct tm fields {};
    fields.tm_year = 2010 - 1900;
    fields.tm_mon = 11;
    fields.tm_mday = 30;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = 0;
    // Lets mktime work out whether daylight saving applies on that date in the local zone.
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}
