#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "corvane/DataTask.h"
#include "corvane/MessageChannel.h"
#include "corvane/RecorderProtocol.h"
#include "corvane/RecorderSession.h"

namespace corvane {

// One playback of recorded channels on its own data connection and thread. Frames go to the
// sink on that thread, once a sink is set (until then nothing is read, so nothing is lost).
// Control commands travel on the same connection; the frames after the answer follow the
// command. A lost connection ends the playback (Status -1); it does not reconnect. Create
// it with std::make_shared: its thread keeps it alive.
class PlaybackStream : public DataTask, public std::enable_shared_from_this<PlaybackStream> {
public:
    using FrameSink = std::function<void(const RecFrameHeader& frame, const std::uint8_t* data)>;

    PlaybackStream(std::shared_ptr<RecorderSession> session, std::vector<int> channels,
                   std::uint32_t start, std::uint32_t end);
    ~PlaybackStream() override;
    PlaybackStream(const PlaybackStream&) = delete;
    PlaybackStream& operator=(const PlaybackStream&) = delete;

    // Opens the connection and starts the thread; a CORVANE_ERR_* code.
    int Start();
    void SetSink(FrameSink sink);
    // Sends a REC_PLAY_* command and waits for the recorder's answer; a CORVANE_ERR_* code.
    int Control(std::uint32_t command, std::uint32_t value);
    // Recorder seconds of the last video frame delivered; false before the first one.
    bool OsdTime(std::uint32_t* seconds) const;

    DataTaskKind Kind() const override { return DataTaskKind::Playback; }
    const std::shared_ptr<RecorderSession>& Session() const override { return session_; }
    void Stop() override;
    int Status() override;

private:
    struct Pending {
        bool done = false;
        int error = 0;
    };

    void Run();
    void Fail(const std::string& why);

    std::shared_ptr<RecorderSession> session_;
    const std::vector<int> channels_;
    const std::uint32_t start_;
    const std::uint32_t end_;

    mutable std::mutex lock_;  // everything below but the atomics
    std::condition_variable changed_;
    std::shared_ptr<MessageChannel> connection_;
    bool haveSink_ = false;
    FrameSink sink_;
    std::map<std::uint32_t, std::shared_ptr<Pending>> pending_;
    std::uint32_t nextSequence_ = 0;

    std::atomic<bool> stopping_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> haveTime_{false};
    std::atomic<std::uint32_t> osdSeconds_{0};
    std::thread thread_;
    std::thread::id threadId_;  // set by Start before the handle is handed out
};

}  // namespace corvane
