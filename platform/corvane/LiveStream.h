#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "corvane/CallCancel.h"
#include "corvane/MessageChannel.h"
#include "corvane/RecorderProtocol.h"
#include "corvane/RecorderSession.h"

namespace corvane {

// Opens a data connection of `kind` for `session`: REC_DATA_OPEN with the link id, then the
// kind's request. Returns the channel, or null with `error` (CORVANE_ERR_*) set; `reply`
// gets the payload of the kind's answer.
std::shared_ptr<MessageChannel> OpenDataConnection(const RecorderSession& session,
                                                   std::uint16_t kind,
                                                   const std::vector<std::uint8_t>& request,
                                                   int* error,
                                                   std::vector<std::uint8_t>* reply = nullptr);

// One live stream of a channel on its own data connection and thread. Frames go to the sink
// on that thread. Create it with std::make_shared: its thread keeps it alive.
// After a lost connection the stream opens a new one (reconnect setting), so
// the sink sees a new format packet and a key frame first.
class LiveStream : public std::enable_shared_from_this<LiveStream> {
public:
    using FrameSink = std::function<void(const RecFrameHeader& frame, const std::uint8_t* data)>;

    LiveStream(std::shared_ptr<RecorderSession> session, int channel, int streamKind,
               FrameSink sink);
    ~LiveStream();
    LiveStream(const LiveStream&) = delete;
    LiveStream& operator=(const LiveStream&) = delete;

    // Opens the first connection; a CORVANE_ERR_* code.
    int Start();
    // Ends the stream and joins its thread; from the stream's own thread (inside the sink)
    // it only marks the stream, and no further frame is delivered.
    void Stop();

    int Channel() const { return channel_; }
    int StreamKind() const { return streamKind_; }
    const std::shared_ptr<RecorderSession>& Session() const { return session_; }
    int ReopenCount() const { return reopens_.load(); }

private:
    void Run();
    int Open();

    std::shared_ptr<RecorderSession> session_;
    const int channel_;
    const int streamKind_;
    FrameSink sink_;
    std::mutex lock_;  // channel_ connection
    std::shared_ptr<MessageChannel> connection_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> reopens_{0};
    // Bound to the stream's thread: a stop cancels a reopen waiting for its answer.
    std::shared_ptr<CallCancel> cancel_ = std::make_shared<CallCancel>();
    std::thread thread_;
};

}  // namespace corvane
