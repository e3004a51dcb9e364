#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "corvane/DataTask.h"
#include "corvane/MessageChannel.h"
#include "corvane/RecorderProtocol.h"
#include "corvane/RecorderSession.h"

namespace corvane {

// A two-way talk with the recorder on its own data connection: the recorder's talk format
// and audio frames go to the sink on the talk's thread; Send carries the client's encoded
// audio the other way. A lost connection ends the talk. Create it with std::make_shared:
// its thread keeps it alive.
class TalkSession : public DataTask, public std::enable_shared_from_this<TalkSession> {
public:
    using FrameSink = std::function<void(const RecFrameHeader& frame, const std::uint8_t* data)>;

    // `sink` may be empty: the recorder's audio is then read and dropped.
    TalkSession(std::shared_ptr<RecorderSession> session, FrameSink sink);
    ~TalkSession() override;
    TalkSession(const TalkSession&) = delete;
    TalkSession& operator=(const TalkSession&) = delete;

    // A CORVANE_ERR_* code.
    int Start();
    int Send(const std::uint8_t* data, std::size_t size);

    DataTaskKind Kind() const override { return DataTaskKind::Talk; }
    const std::shared_ptr<RecorderSession>& Session() const override { return session_; }
    void Stop() override;
    int Status() override;

private:
    void Run();

    std::shared_ptr<RecorderSession> session_;
    FrameSink sink_;
    std::mutex lock_;  // connection_
    std::shared_ptr<MessageChannel> connection_;
    std::atomic<std::uint32_t> sequence_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

}  // namespace corvane
