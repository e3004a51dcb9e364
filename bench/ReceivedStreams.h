#pragma once

// The video frames a benchmark's SDK streams received, kept per stream for a reference decode
// of exactly those frames.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "corvane/Corvane.h"

namespace bench {

// Each received video frame of a stream, for the reference decode.
struct ReceivedStreams {
    std::mutex lock;
    std::vector<std::vector<std::vector<std::uint8_t>>> frames;  // [stream][frame]
    // Every received frame, in the order they came.
    struct Arrival {
        std::uint32_t stream = 0;
        std::uint32_t index = 0;  // in its stream
        double seconds = 0;       // after the first frame of all
    };
    std::vector<Arrival> arrivals;
    std::chrono::steady_clock::time_point first;
    std::vector<int> handles;

    static void OnFrame(int playHandle, CORVANE::_corvane_frame_info info, const char* data,
                        void* user) {
        auto* self = static_cast<ReceivedStreams*>(user);
        if (info.frameType != 1 || data == nullptr) {
            return;
        }
        std::lock_guard guard(self->lock);
        for (std::size_t s = 0; s < self->handles.size(); ++s) {
            if (self->handles[s] == playHandle) {
                const auto now = std::chrono::steady_clock::now();
                if (self->arrivals.empty()) {
                    self->first = now;
                }
                self->arrivals.push_back(
                    {static_cast<std::uint32_t>(s),
                     static_cast<std::uint32_t>(self->frames[s].size()),
                     std::chrono::duration<double>(now - self->first).count()});
                self->frames[s].emplace_back(data, data + info.dataLength);
            }
        }
    }
};

}  // namespace bench
