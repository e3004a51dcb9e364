#pragma once

// The video frames a benchmark's SDK streams received, kept per stream for a reference decode
// of exactly those frames.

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
                self->frames[s].emplace_back(data, data + info.dataLength);
            }
        }
    }
};

}  // namespace bench
