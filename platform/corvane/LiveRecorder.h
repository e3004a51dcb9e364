#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "corvane/LiveStream.h"

namespace corvane {

// Local recording of one channel's live stream into AVI files.
class LiveRecorder {
public:
    void Stop() {}
};

}  // namespace corvane
