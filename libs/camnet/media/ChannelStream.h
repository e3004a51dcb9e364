#pragma once

// One channel's live stream of a camera session: the open sequence over TCP or unicast UDP,
// the receive thread that joins packets into frames and hands them on, and its stop. The
// thread is never killed: close wakes it and joins it.

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "camnet/media/CameraAvi.h"
#include "camnet/media/FrameAssembler.h"

namespace halvo {

class CameraSession;
struct ServerRecord;

class ChannelStream {
public:
    ChannelStream(int channel, std::atomic<int>* openFlag);
    ~ChannelStream();
    ChannelStream(const ChannelStream&) = delete;
    ChannelStream& operator=(const ChannelStream&) = delete;

    // 0 opened, -1 failed (nothing left open). A running stream is stopped first.
    int Open(ServerRecord* record, std::uint32_t transport, std::uint32_t stream,
             std::uint32_t option);
    // Ends the receive thread and closes the socket; nothing is sent.
    void Stop();
    std::int32_t BitRate() const { return bitRate_.load(); }
    // Local recording of the complete frames from the next key frame on: mode 0 a raw file of
    // the frames back to back, mode 1 an AVI file of the video and audio. A file already open stays
    // in use. 0 armed, -1 no file.
    int StartRecord(const char* path, int mode);
    void StopRecord();

    std::mutex lock;  // one open or close of this channel at a time

private:
    int OpenTcp(ServerRecord* record, const std::shared_ptr<CameraSession>& session,
                std::uint32_t stream, std::uint32_t option);
    int OpenUdp(ServerRecord* record, const std::shared_ptr<CameraSession>& session,
                std::uint32_t stream, std::uint32_t option);
    int OpenMulticast(ServerRecord* record, const std::shared_ptr<CameraSession>& session,
                      std::uint32_t stream, std::uint32_t option);
    void Start(bool tcp);
    void RunTcp();
    void RunUdp();
    void RunMulticast();
    // Waits for the socket; false on silence, error or a stop.
    bool WaitReadable(int waitMs);
    void Deliver();
    void CountBits(std::size_t bytes);
    void CloseSocket();
    void Record();

    const int channel_;
    std::atomic<int>* openFlag_;
    std::shared_ptr<CameraSession> session_;
    std::atomic<bool> running_{false};
    int fd_ = -1;
    int wake_ = -1;  // eventfd that wakes the thread for a stop
    std::thread thread_;
    FrameAssembler assembler_;
    BitRateCounter counter_;
    std::atomic<std::int32_t> bitRate_{0};
    // Written and closed under one lock: no write can reach a closed file.
    std::mutex recordLock_;
    std::FILE* recordFile_ = nullptr;
    std::unique_ptr<CameraAviFile> recordWriter_;
    bool recording_ = false;
    bool keySeen_ = false;
    bool multicast_ = false;
};

}  // namespace halvo
