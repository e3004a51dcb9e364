#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

// Time values that cross the program are 32-bit Unix seconds. Recorder times hold the
// recorder's wall clock as if it were UTC, so the conversions below never shift by a
// time zone; only UnixTimeNow reads the real clock.

// The current UTC time in Unix seconds.
std::uint32_t UnixTimeNow();

// The calendar fields of `seconds` read as UTC, with no zone shift.
struct tm UnixTimeToLocalTm(std::uint32_t seconds);

// The fields read as a UTC date and time (out-of-range fields are normalised);
// day of week, day of year and the daylight flag are ignored.
std::uint32_t MakeUnixTime(struct tm fields);

// Sleeps `milliseconds`; 0 (or less) sleeps 10 ms.
void SleepMs(int milliseconds);

// Background worker threads: the owner keeps the handle (null while none runs) and a
// running flag that the thread's loop polls.
struct WorkerThread;
using WorkerThreadHandle = WorkerThread*;
using WorkerThreadProc = void (*)(void* parameter);

// Sets `*running` (when given) and starts `proc(parameter)`; on failure clears the
// flag again and returns null.
WorkerThreadHandle StartWorkerThread(WorkerThreadProc proc, void* parameter,
                                     std::atomic<bool>* running);

// Clears `*running` (when given), waits up to the stop wait for the thread to end, and past
// it calls `cancelHarder` (when given), which makes the blocking work in flight return (a
// cancelled SDK call, a shut socket). It then joins and sets `*handle` to null: it returns
// only once the thread has ended, which is never killed nor left behind.
void StopWorkerThread(WorkerThreadHandle* handle, std::atomic<bool>* running,
                      const std::function<void()>& cancelHarder = {});

// How long StopWorkerThread waits before it cancels harder; 5000 ms unless a test shortens
// it.
void SetWorkerThreadStopWaitMs(int milliseconds);
int WorkerThreadStopWaitMs();

// The folder of the running program with a trailing '/'. Data files are found by
// appending "config/..." to it. False only for a null buffer; the text is cut to fit
// `size` bytes.
bool GetProgramFolder(char* buffer, std::size_t size);
std::string GetProgramFolder();

// Makes GetProgramFolder answer `folder` instead of the executable's folder (empty
// restores it). Tests use it to keep every data file in a temporary folder.
void SetProgramFolderOverride(const std::string& folder);

// True for "local@domain.tld" made of a-z, 0-9, '_', '-', '.' (case-insensitive), with a
// '.' in the domain that is neither its first nor its last character.
bool IsValidEmailAddress(const char* text);

// "H:M" as a local time on 2010-12-30 at H:M:00; 24:00 gives 23:59.
std::time_t ParseHourMinute(const char* text);
