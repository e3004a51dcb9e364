#pragma once

// Remote playback: a play object owns a playback connection of its own and a thread that
// joins the camera's media packets into frames for the data callback, asking for more with
// a continue packet when the status callback says so. Play objects are integer handles of
// their own table; the thread is never killed: stop wakes it and joins it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "camnet/Halvo.h"
#include "camnet/media/FrameAssembler.h"

namespace halvo {

class PlayObject {
public:
    PlayObject(HalvoHandle server, const std::uint8_t file[48]);
    ~PlayObject();
    PlayObject(const PlayObject&) = delete;
    PlayObject& operator=(const PlayObject&) = delete;

    // Connects, asks the camera to start with `request` (by file or time) and copies the
    // reply's three values to `values`; starts the thread. False leaves nothing open.
    bool Start(const void* request, std::size_t requestBytes, std::int32_t values[3]);
    // Ends the thread and closes the connection.
    void Stop();
    // One 24-byte play-control packet; 0 when it went out whole.
    int SendControl(std::int32_t code, std::int32_t value);

    void SetDataCallback(CameraPlaybackDataCallback callback, void* user);
    void SetStatusCallback(CameraPlaybackStatusCallback callback, void* user);

    const HalvoHandle server;
    std::uint8_t file[48] = {};
    std::atomic<int> play{0};
    std::int32_t startValue = 0;

private:
    void Run();
    void Deliver(const std::uint8_t* data, std::size_t size);
    // 1 readable, 0 time-out, -1 failed or woken for a stop.
    int WaitFor(short events, int waitMs);

    std::atomic<bool> running_{false};
    std::thread thread_;
    int fd_ = -1;
    int wake_ = -1;
    std::mutex sendLock_;  // whole packets from the caller's and the thread's side
    std::mutex callbackLock_;
    // The callbacks are registered after the start returns, while the camera already sends:
    // the first frame waits for the data callback (up to kRegisterWaitMs, once).
    std::condition_variable registered_;
    bool registrationAwaited_ = false;
    CameraPlaybackDataCallback dataCallback_ = nullptr;
    void* dataUser_ = nullptr;
    CameraPlaybackStatusCallback statusCallback_ = nullptr;
    void* statusUser_ = nullptr;
    FrameAssembler assembler_;
};

// Play objects from kFirstPlayObject up, never reused; 0 and -1 are none.
inline constexpr CameraPlayObject kFirstPlayObject = 0x50000000;

class PlayTable {
public:
    static PlayTable& Instance();
    CameraPlayObject Add(std::shared_ptr<PlayObject> object);
    std::shared_ptr<PlayObject> Find(CameraPlayObject id);
    std::shared_ptr<PlayObject> Remove(CameraPlayObject id);

private:
    std::mutex lock_;
    CameraPlayObject next_ = kFirstPlayObject;
    std::map<CameraPlayObject, std::shared_ptr<PlayObject>> objects_;
};

}  // namespace halvo
