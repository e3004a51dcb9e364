#pragma once

// The firmware upgrade side of a simulated recorder: it takes a file over an upgrade data
// connection (PROTOCOL.md, "Firmware upgrade"), keeps what arrived for tests, and can refuse,
// stall or fail on request.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/MessageChannel.h"

namespace devsim {

// One firmware upload as the recorder received it.
struct RecorderUpload {
    std::string name;
    std::uint32_t announced = 0;
    std::vector<std::uint8_t> bytes;
    bool complete = false;
};

class UpgradeReceiver {
public:
    // Logins and whether their account may change the recorder (an upgrade needs it).
    void NoteLogin(std::uint32_t linkId, bool mayConfigure);
    void ForgetLogin(std::uint32_t linkId);

    // Serves one upgrade connection from its REC_DATA_UPGRADE request to its end; returns
    // when the upload completed (true), failed or was refused, or `running` went false.
    bool Serve(corvane::MessageChannel& channel, const corvane::RecMessage& request,
               std::uint32_t linkId, const std::atomic<bool>& running);

    // ---- test controls ----
    // Every upgrade is answered REC_ERR_REFUSED.
    void SetRefuse(bool refuse) { refuse_ = refuse; }
    // Once this many bytes are stored the recorder stops answering and reading, keeping the
    // connection open (-1: never).
    void SetStallAfterBytes(std::int64_t bytes) { stallAfter_ = bytes; }
    // Once this many bytes are stored the recorder closes the connection (-1: never).
    void SetFailAfterBytes(std::int64_t bytes) { failAfter_ = bytes; }
    // Pause before answering each chunk.
    void SetChunkDelayMs(int milliseconds) { chunkDelayMs_ = milliseconds; }

    std::vector<RecorderUpload> Uploads();
    // True while an upload waits in the stall.
    bool Stalled() const { return stalled_.load() > 0; }

private:
    // Waits `milliseconds` while the connection and server live; false when either ended.
    static bool Pause(corvane::MessageChannel& channel, const std::atomic<bool>& running,
                      int milliseconds);

    std::atomic<bool> refuse_{false};
    std::atomic<std::int64_t> stallAfter_{-1};
    std::atomic<std::int64_t> failAfter_{-1};
    std::atomic<int> chunkDelayMs_{0};
    std::atomic<int> stalled_{0};
    std::atomic<bool> busy_{false};  // one upgrade at a time
    std::mutex lock_;                // logins_, uploads_
    std::map<std::uint32_t, bool> logins_;
    std::vector<RecorderUpload> uploads_;
};

}  // namespace devsim
