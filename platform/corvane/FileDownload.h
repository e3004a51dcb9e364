#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "avi/AviWriter.h"
#include "corvane/DataTask.h"
#include "corvane/MessageChannel.h"
#include "corvane/RecorderSession.h"

namespace corvane {

// One download of a channel's recordings in [start, end) into an AVI file, on its own data
// connection and thread. The recorder says how many video frames the span holds; the
// download is complete when it has them all and its end message, and the file is closed.
// Whatever ends it earlier (stop, lost connection, bad data) closes the file as a valid,
// shorter AVI of what arrived; when no picture arrived there is no file. Create it with
// std::make_shared: its thread keeps it alive.
class FileDownload : public DataTask, public std::enable_shared_from_this<FileDownload> {
public:
    FileDownload(std::shared_ptr<RecorderSession> session, int channel, std::uint32_t start,
                 std::uint32_t end, std::string path);
    ~FileDownload() override;
    FileDownload(const FileDownload&) = delete;
    FileDownload& operator=(const FileDownload&) = delete;

    // Checks that the file can be written, opens the connection and starts the thread; a
    // CORVANE_ERR_* code.
    int Start();
    // 0-99 while running (or after it ended early), 100 once complete. Reading 100 lets
    // Status report the end.
    int Percent();
    std::uint32_t FramesReceived() const { return received_.load(); }

    DataTaskKind Kind() const override { return DataTaskKind::Download; }
    const std::shared_ptr<RecorderSession>& Session() const override { return session_; }
    void Stop() override;
    // 1 running (also complete while its 100 percent was not read yet and it was not
    // stopped), 0 complete or stopped, -1 failed.
    int Status() override;

private:
    enum class State { Running, Complete, Stopped, Failed };

    void Run();
    bool OnFrame(const RecFrameHeader& frame, const std::uint8_t* data, std::string* why);
    // Closes the file (or removes the placeholder when no picture arrived) and settles the
    // state; the first call wins.
    void Finish(State state, const std::string& why);

    std::shared_ptr<RecorderSession> session_;
    const int channel_;
    const std::uint32_t start_;
    const std::uint32_t end_;
    const std::string path_;

    std::mutex lock_;  // connection_, writer_, audio_, haveAudio_, state_
    std::shared_ptr<MessageChannel> connection_;
    avi::AviWriter writer_;
    avi::AviAudioFormat audio_;
    bool haveAudio_ = false;
    State state_ = State::Running;

    std::atomic<std::uint32_t> total_{0};
    std::atomic<std::uint32_t> received_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> done_{false};  // state_ is no longer Running
    std::atomic<bool> completionRead_{false};
    std::thread thread_;
};

}  // namespace corvane
