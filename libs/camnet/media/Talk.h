#pragma once

// Two-way talk of a camera session: a connection of its own that carries the camera's audio
// packets to the talk callback on a thread, and the caller's audio bytes back unframed. The
// thread is never killed: stop wakes it and joins it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace halvo {

class CameraSession;

class TalkLink {
public:
    TalkLink() = default;
    ~TalkLink();
    TalkLink(const TalkLink&) = delete;
    TalkLink& operator=(const TalkLink&) = delete;

    // 0 running; -1 no connection (or talk runs already), -2 request not sent, -3 no reply,
    // -5 refused, -4 another result.
    int Start(CameraSession& session);
    void Stop();
    // Bytes sent; 0 without a running talk.
    int Send(const std::uint8_t* data, std::size_t size);

private:
    void Run(CameraSession* session);
    // Closes the socket (with lock_ held).
    void CloseSocket();

    std::mutex serial_;  // one start or stop at a time
    std::mutex lock_;    // fd_: sends and the close
    int fd_ = -1;
    int wake_ = -1;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace halvo
