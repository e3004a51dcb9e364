/*
 * Gives the recorder tests a common time scale and a log of what frame callbacks deliver. The time
 * helpers convert between calendar fields, the SDK record and seconds through timegm and gmtime_r,
 * so the machine's time zone has no effect. FrameLog receives frames through OnFrame, stores them
 * under a mutex, and hands out copies that tests can examine while more frames arrive.
 */
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "CorvaneTestSupport.h"
#include "avi/tests/AviProbe.h"

// Recorder seconds (the recorder's wall clock, read as if UTC).
inline std::uint32_t RecorderTime(int year, int month, int day, int hour = 0, int minute = 0,
                                  int second = 0) {
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<std::uint32_t>(timegm(&fields));
}

// The SDK record of recorder seconds, filled field by field as the callers do.
inline CORVANE::_qv_time_ QvOf(std::uint32_t seconds) {
    std::time_t value = seconds;
    struct tm fields {};
    gmtime_r(&value, &fields);
    CORVANE::_qv_time_ time{};
    time.second = static_cast<std::uint8_t>(fields.tm_sec);
    time.minute = static_cast<std::uint8_t>(fields.tm_min);
    time.hour = static_cast<std::uint8_t>(fields.tm_hour);
    time.day = static_cast<std::uint8_t>(fields.tm_mday);
    // Month and year need no adjusting, since the record counts them as struct tm does: months
    // from 0, years from 1900.
    time.month = static_cast<std::uint8_t>(fields.tm_mon);
    time.year = static_cast<std::uint16_t>(fields.tm_year);
    return time;
}

// Reverses QvOf. Since timegm normalises its input, a day past the month's end runs into the next
// month instead of failing.
inline std::uint32_t SecondsOf(const CORVANE::_qv_time_& time) {
    struct tm fields {};
    fields.tm_sec = time.second;
    fields.tm_min = time.minute;
    fields.tm_hour = time.hour;
    fields.tm_mday = time.day;
    fields.tm_mon = time.month;
    fields.tm_year = time.year;
    return static_cast<std::uint32_t>(timegm(&fields));
}

inline std::uint64_t TimestampOf(const CORVANE::_corvane_frame_info& info) {
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301.
    return (static_cast<std::uint64_t>(info.timestampHigh) << 32) | info.timestampLow;
}

// What a frame callback delivers, on the SDK's thread. Data is kept for format packets and
// the first video frame of every channel only.
struct FrameLog {
    struct Entry {
        CORVANE::_corvane_frame_info info;
        std::vector<std::uint8_t> data;
    };

    // Guards entries. The counters are atomic, so a test can poll them without taking the lock.
    std::mutex lock;
    std::vector<Entry> entries;
    std::atomic<int> videoFrames{0};
    std::atomic<int> calls{0};

    static void OnFrame(int playHandle, CORVANE::_corvane_frame_info info, const char* data,
                        void* user) {
        (void)playHandle;
        // The user pointer must be a FrameLog that outlives the last callback.
        static_cast<FrameLog*>(user)->Add(info, data);
    }
    void Add(const CORVANE::_corvane_frame_info& info, const char* data) {
        std::lock_guard<std::mutex> guard(lock);
        // Types other than 1 and 2 keep their bytes, type 2 never does, and type 1 is decided
        // below. Entries without bytes still record their info.
        bool keep = info.frameType != 1 && info.frameType != 2;
        if (info.frameType == 1) {
            // The bytes of each channel's first frame and of key frames, for decoding.
            bool first = true;
            for (const auto& entry : entries) {
                // Stays true until an earlier type 1 entry of the same channel turns up, so each
                // channel has its own first frame.
                first = first && !(entry.info.frameType == 1 && entry.info.channel == info.channel);
            }
            keep = first || info.keyFrame != 0;
            ++videoFrames;
        }
        entries.push_back({info, keep ? std::vector<std::uint8_t>(data, data + info.dataLength)
                                      : std::vector<std::uint8_t>()});
        // Counted after the entry is stored, so a reader that sees n calls will find at least n
        // entries.
        ++calls;
    }
    std::vector<Entry> Snapshot() {
        std::lock_guard<std::mutex> guard(lock);
        return entries;
    }
    // The start index counts entries of all types and channels, not matches. Passing an earlier
    // Size() limits the result to later frames, and an index past the end gives an empty list.
    std::vector<Entry> Video(int channel, std::size_t from = 0) {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<Entry> found;
        for (std::size_t i = from; i < entries.size(); ++i) {
            if (entries[i].info.frameType == 1 &&
                static_cast<int>(entries[i].info.channel) == channel) {
                found.push_back(entries[i]);
            }
        }
        return found;
    }
    std::size_t Size() {
        std::lock_guard<std::mutex> guard(lock);
        return entries.size();
    }
};
