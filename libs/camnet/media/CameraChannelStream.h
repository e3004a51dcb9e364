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
struct CameraServerInfo;

class CameraChannelStream {
public:
    CameraChannelStream(int channel, std::atomic<int>* openFlag);
    ~CameraChannelStream();
    CameraChannelStream(const CameraChannelStream&) = delete;
    CameraChannelStream& operator=(const CameraChannelStream&) = delete;

    // 0 opened, -1 failed (nothing left open). A running stream is stopped first. Takes
    // `lock` itself and never holds it across a wait on the camera: a stop meanwhile
    // abandons the open, which then fails.
    int Open(CameraServerInfo* record, std::uint32_t transport, std::uint32_t stream,
             std::uint32_t option);
    // Ends the receive thread (its socket shut down first, so a read in flight returns) and
    // closes the socket; an open in progress is abandoned. Nothing is sent. With `lock` held.
    void Stop();
    std::int32_t BitRate() const { return bitRate_.load(); }
    // Local recording of the complete frames from the next key frame on: mode 0 a raw file of
    // the frames back to back, mode 1 an AVI file of the video and audio. A file already open stays
    // in use. 0 armed, -1 no file.
    int StartRecord(const char* path, int mode);
    void StopRecord();

    std::mutex lock;  // the thread, its socket and the open in progress

private:
    // The open's steps on the camera, run without `lock` on a socket of their own (`fd`,
    // closed by the caller); `generation` names the open, which a stop abandons.
    int OpenTcp(CameraServerInfo* record, const std::shared_ptr<CameraSession>& session,
                std::uint32_t stream, std::uint32_t option, std::uint64_t generation, int* fd);
    int OpenUdp(CameraServerInfo* record, const std::shared_ptr<CameraSession>& session,
                std::uint32_t stream, std::uint32_t option, std::uint64_t generation, int* fd);
    int OpenMulticast(CameraServerInfo* record, const std::shared_ptr<CameraSession>& session,
                      std::uint32_t stream, std::uint32_t option, std::uint64_t generation,
                      int* fd);
    // Makes `fd` the socket a stop shuts down; false when the open was abandoned.
    bool Adopt(std::uint64_t generation, int fd);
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
    std::mutex socketLock_;  // fd_ between the thread's close and a stop's shutdown
    int fd_ = -1;
    std::uint64_t generation_ = 0;  // under `lock`: counts opens and stops
    int pendingFd_ = -1;            // under `lock`: the socket of the open in progress
    int wake_ = -1;                 // eventfd that wakes the thread for a stop
    std::thread thread_;
    FrameAssembler assembler_;
    DatagramOrder order_;  // multicast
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
