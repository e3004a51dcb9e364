/*
 * Downloads a span of one channel's recording from a recorder into an AVI file, on a thread of its
 * own. Start reserves the file name, opens the data connection and launches Run, which receives
 * messages and passes frames to OnFrame for writing. Every ending goes through Finish, where the
 * first caller decides the final state; Percent and Status report it to the owner. lock_ guards
 * the writer, the connection pointer and the state, and is not held while waiting for the network
 * or joining the thread.
 */
#include "corvane/FileDownload.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "corvane/ByteOrder.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneSettings.h"
#include "corvane/LiveStream.h"
#include "threads/ThreadReaper.h"

namespace corvane {

using namespace CORVANE;

FileDownload::FileDownload(std::shared_ptr<RecorderSession> session, int channel,
                           std::uint32_t start, std::uint32_t end, std::string path)
    : session_(std::move(session)),
      channel_(channel),
      start_(start),
      end_(end),
      path_(std::move(path)) {}

// While Run is active its thread holds a reference to this object, so dropping the owner's
// reference does not end a download; Stop has to be called for that. If the thread's reference is
// the last one, this runs on the download thread itself.
FileDownload::~FileDownload() {
    Stop();
}

int FileDownload::Start() {
    // A file that cannot be written fails the call, not the download later. The writer
    // opens it for real at the first picture, once the audio format is known. An existing
    // file is never replaced: it may be an earlier download.
    const int probe = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (probe < 0) {
        CorvaneLog("login %d: download: cannot create %s: %s", session_->LoginId(), path_.c_str(),
                   std::strerror(errno));
        return CORVANE_ERR_FILE;
    }
    ::close(probe);
    // The request is 12 bytes: i32 channel, u32 start, u32 end.
    std::vector<std::uint8_t> request;
    WireWriter w(request);
    w.I32(channel_);
    w.U32(start_);
    w.U32(end_);
    int error = CORVANE_ERR_NONE;
    std::vector<std::uint8_t> reply;
    auto connection = OpenDataConnection(*session_, REC_DATA_DOWNLOAD, request, &error, &reply);
    if (!connection) {
        // The probe left an empty file behind. Were it kept, the next try with the same path would
        // fail on O_EXCL.
        std::remove(path_.c_str());
        return error;
    }
    WireReader r(reply.data(), reply.size());
    std::uint32_t total = r.U32();
    // The reply must be exactly one u32, the number of video frames to come. Zero is refused
    // because Percent divides by it.
    if (!r.ok() || r.remaining() != 0 || total == 0) {
        connection->Shutdown();
        std::remove(path_.c_str());
        CorvaneLog("login %d: download: answer of %zu bytes without a frame count",
                   session_->LoginId(), reply.size());
        return CORVANE_ERR_PROTOCOL;
    }
    total_ = total;
    {
        std::lock_guard<std::mutex> guard(lock_);
        connection_ = connection;
    }
    // total_ and connection_ must be set before this, as Run relies on both. The captured shared
    // pointer keeps the object alive until Run returns, and it requires that the object is owned
    // by a shared_ptr.
    thread_ = std::thread([self = shared_from_this()] { self->Run(); });
    return CORVANE_ERR_NONE;
}

// Needs a Start that succeeded, since total_ is the divisor. 100 is returned only for a complete
// and closed file, and reading it is what lets Status go from 1 to 0.
int FileDownload::Percent() {
    if (done_) {
        std::lock_guard<std::mutex> guard(lock_);
        if (state_ == State::Complete) {
            completionRead_ = true;
            return 100;
        }
    }
    // Capped at 99 because all frames may be in before the end message is checked and the file
    // closed: 150 of 200 gives 75, 200 of 200 gives 99. The 64-bit product keeps large frame
    // counts from overflowing. A failed download goes on reporting how far it got.
    std::uint64_t percent = static_cast<std::uint64_t>(received_) * 100 / total_;
    return static_cast<int>(percent > 99 ? 99 : percent);
}

// Returns 1 while running, -1 after a failure and 0 when over. A completed download still counts
// as running until Percent has handed out its 100, so a caller that polls Status first does not
// miss it.
int FileDownload::Status() {
    if (!done_) {
        return 1;
    }
    std::lock_guard<std::mutex> guard(lock_);
    switch (state_) {
        case State::Failed:
            return -1;
        case State::Complete:
            return completionRead_ ? 0 : 1;
        default:
            return 0;
    }
}

void FileDownload::Stop() {
    // Set before the shutdown, so that a receive ending because of it finds the flag and Run does
    // not report a failure.
    stopping_ = true;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (connection_) {
            connection_->Shutdown();
        }
    }
    // lock_ is released by now: the thread may need it in OnFrame or Finish, and joining while
    // holding it would deadlock.
    if (thread_.joinable()) {
        // A thread cannot join itself, so when the last reference dies on the download thread the
        // handle goes to the reaper instead.
        if (thread_.get_id() == std::this_thread::get_id()) {
            threads::ThreadReaper::Instance().Adopt(std::move(thread_));
        } else {
            thread_.join();
        }
    }
    // A download that completed before its owner stopped it reports the end from now on:
    // with the handle gone, nobody can read its 100 any more.
    completionRead_ = true;
    Finish(State::Stopped, "");
}

void FileDownload::Finish(State state, const std::string& why) {
    std::lock_guard<std::mutex> guard(lock_);
    // The first ending stands: the Stopped that Stop passes after a completion or a failure
    // changes nothing.
    if (done_) {
        return;
    }
    if (connection_) {
        connection_->Shutdown();
    }
    bool closed = true;
    // A download that stops or fails after its first picture keeps what was written so far, in a
    // closed file.
    if (writer_.IsOpen()) {
        closed = writer_.Close();
    } else {
        std::remove(path_.c_str());  // the placeholder: nothing arrived
    }
    // A file that did not close properly must not be reported as complete.
    if (!closed && state == State::Complete) {
        state = State::Failed;
        CorvaneLog("login %d: download: closing %s failed", session_->LoginId(), path_.c_str());
    }
    if (state == State::Failed && !why.empty()) {
        CorvaneLog("login %d: download of channel %d: %s", session_->LoginId(), channel_,
                   why.c_str());
    }
    state_ = state;
    done_ = true;
}

// Handles one frame under lock_. On false, why holds the reason and Run calls Finish, which is
// possible only because the lock has been released on return.
bool FileDownload::OnFrame(const RecFrameHeader& frame, const std::uint8_t* data,
                           std::string* why) {
    std::lock_guard<std::mutex> guard(lock_);
    switch (frame.frameType) {
        case REC_FRAME_VIDEO_FORMAT:
            return true;
        case REC_FRAME_AUDIO_FORMAT: {
            WireReader r(data, frame.dataLength);
            avi::AviAudioFormat audio;
            audio.formatTag = r.U16();
            audio.channels = r.U16();
            audio.samplesPerSecond = r.U32();
            audio.averageBytesPerSecond = r.U32();
            audio.blockAlign = r.U16();
            audio.bitsPerSample = r.U16();
            if (!r.ok() || audio.formatTag == 0 || audio.channels == 0 ||
                audio.averageBytesPerSecond == 0) {
                *why = "bad audio format";
                return false;
            }
            // The writer gets its audio format when it opens, so one that arrives later is
            // accepted but ignored.
            if (!writer_.IsOpen()) {
                audio_ = audio;
                haveAudio_ = true;
            }
            return true;
        }
        case REC_FRAME_VIDEO: {
            // Only video frames count towards the announced total; audio and format frames do not.
            if (received_ >= total_) {
                *why = "more frames than the recorder announced";
                return false;
            }
            ++received_;
            if (!writer_.IsOpen()) {
                std::string error;
                // The first picture sets the rate of the whole file. A value outside 1 to 240 is
                // replaced by 25.
                int rate = frame.frameRate >= 1 && frame.frameRate <= 240
                               ? static_cast<int>(frame.frameRate)
                               : 25;
                // Overwrite is needed because Start has already created the empty file under this
                // name.
                if (!writer_.Open(path_, rate, haveAudio_ ? &audio_ : nullptr, &error,
                                  avi::AviWriter::OpenMode::Overwrite)) {
                    *why = error;
                    return false;
                }
            }
            if (!writer_.WriteVideo(data, frame.dataLength, frame.keyFrame != 0)) {
                *why = "writing " + path_ + " failed";
                return false;
            }
            return true;
        }
        case REC_FRAME_AUDIO:
            // Audio that comes before the first picture, without an announced format or with no
            // bytes is dropped without failing the download.
            if (writer_.IsOpen() && haveAudio_ && frame.dataLength > 0 &&
                !writer_.WriteAudio(data, frame.dataLength)) {
                *why = "writing " + path_ + " failed";
                return false;
            }
            return true;
        default:
            *why = "unexpected frame type " + std::to_string(frame.frameType);
            return false;
    }
}

void FileDownload::Run() {
    std::shared_ptr<MessageChannel> connection;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A copy of the pointer lets the loop receive without lock_, which Stop needs in order to
        // shut the connection down.
        connection = connection_;
    }
    while (!stopping_) {
        RecMessageView message;
        std::string why;
        IoStatus status =
            connection->ReceiveView(message, StreamStallTimeoutMs(), kRecMaxMessageBytes, &why);
        // Whatever the receive returned, Stop is in charge now and records the Stopped state
        // itself.
        if (stopping_) {
            return;
        }
        if (status != IoStatus::Ok) {
            if (status == IoStatus::Timeout) {
                why = "nothing arrived within the stall wait";
            }
            Finish(State::Failed,
                   std::string(IoStatusName(status)) + (why.empty() ? "" : ": ") + why);
            return;
        }
        if (message.header.command == REC_DATA_FRAME) {
            RecFrameHeader frame{};
            if (!DecodeFrameHeader(message.payload, message.size, frame)) {
                Finish(State::Failed, "bad frame header");
                return;
            }
            if (!OnFrame(frame, message.payload + kRecFrameHeaderBytes, &why)) {
                Finish(State::Failed, why);
                return;
            }
            continue;
        }
        // Carries nothing for the file, but its arrival starts a new stall wait, so a quiet
        // recorder is not taken for a dead one.
        if (message.header.command == REC_DATA_IDLE) {
            continue;
        }
        if (message.header.command == REC_DATA_END) {
            WireReader r(message.payload, message.size);
            std::uint32_t sent = r.U32();
            // Three counts must agree: announced, received and the one in the end message. If 200
            // were announced and 199 arrived, the download fails even when the recorder says it
            // sent 199.
            if (!r.ok() || r.remaining() != 0 || sent != received_ || sent != total_) {
                Finish(State::Failed, "the recorder ended after " + std::to_string(sent) +
                                          " frames; " + std::to_string(received_.load()) + " of " +
                                          std::to_string(total_.load()) + " arrived");
                return;
            }
            Finish(State::Complete, "");
            return;
        }
        Finish(State::Failed, std::string("unexpected ") + CommandName(message.header.command));
        return;
    }
}

}  // namespace corvane
