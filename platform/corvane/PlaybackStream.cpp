/*
 * Requests playback of a set of channels on its own data connection, reads it on one thread and
 * passes the frames to a sink. Start opens the connection and the thread, but nothing is read
 * until SetSink has been called, and Control is refused before that. Control sends on the caller's
 * thread and sleeps until Run matches an answer to it by sequence number. lock_ guards the
 * connection pointer, the sink and the pending requests, and changed_ wakes whoever waits on them.
 * Stop and Fail both shut the connection down and release the waiting callers.
 */
#include "corvane/PlaybackStream.h"

#include <chrono>

#include "corvane/ByteOrder.h"
#include "corvane/CallCancel.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneSettings.h"
#include "corvane/LiveStream.h"
#include "threads/ThreadReaper.h"

namespace corvane {

using namespace CORVANE;

PlaybackStream::PlaybackStream(std::shared_ptr<RecorderSession> session, std::vector<int> channels,
                               std::uint32_t start, std::uint32_t end)
    : session_(std::move(session)), channels_(std::move(channels)), start_(start), end_(end) {}

PlaybackStream::~PlaybackStream() {
    // Needed even when Run has ended by itself, since destroying a joinable std::thread terminates
    // the process.
    Stop();
}

int PlaybackStream::Start() {
    std::vector<std::uint8_t> request;
    WireWriter w(request);
    // The request is start, end, channel count, then the channels: two channels make five values.
    w.U32(start_);
    w.U32(end_);
    w.U32(static_cast<std::uint32_t>(channels_.size()));
    for (int channel : channels_) {
        w.I32(channel);
    }
    int error = CORVANE_ERR_NONE;
    auto connection = OpenDataConnection(*session_, REC_DATA_PLAYBACK, request, &error);
    if (!connection) {
        return error;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        connection_ = connection;
    }
    // The thread owns a reference, so the object outlives Run. That needs an object already held
    // by a shared_ptr.
    thread_ = std::thread([self = shared_from_this()] { self->Run(); });
    threadId_ = thread_.get_id();
    return CORVANE_ERR_NONE;
}

// An empty sink also starts the reading; its frames are dropped. A replacement takes effect from
// the next frame, while a call in progress finishes on its own copy.
void PlaybackStream::SetSink(FrameSink sink) {
    std::lock_guard<std::mutex> guard(lock_);
    sink_ = std::move(sink);
    haveSink_ = true;
    changed_.notify_all();
}

int PlaybackStream::Control(std::uint32_t command, std::uint32_t value) {
    if (std::this_thread::get_id() == threadId_) {
        return CORVANE_ERR_BUSY;  // the answer would have to be read by this very thread
    }
    // Takes the lock before notifying, so a cancel can't fall unnoticed between the waiter's check
    // and its sleep.
    CancelHook cancel([this] {
        std::lock_guard<std::mutex> wake(lock_);
        changed_.notify_all();
    });
    if (cancel.Cancelled()) {
        return CORVANE_ERR_TIMEOUT;
    }
    auto pending = std::make_shared<Pending>();
    std::shared_ptr<MessageChannel> connection;
    std::uint32_t sequence = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Stop and Fail set their flag before they take lock_. A request is therefore either
        // turned away here or already in pending_ when they release the waiters.
        if (failed_ || stopping_ || !connection_) {
            return CORVANE_ERR_NOT_CONNECTED;
        }
        if (!haveSink_) {
            return CORVANE_ERR_REFUSED;  // nothing is read before a callback is set
        }
        connection = connection_;
        sequence = ++nextSequence_;
        // Registered before sending, as the answer may arrive before Send returns and would
        // otherwise find no entry.
        pending_[sequence] = pending;
    }
    std::vector<std::uint8_t> request;
    WireWriter w(request);
    w.U32(command);
    w.U32(value);
    // Sent without lock_: a full socket can hold Send up, and Run needs the lock to deliver frames
    // meanwhile.
    if (!connection->Send(REC_DATA_PLAYBACK_CONTROL, sequence, 0, request)) {
        std::lock_guard<std::mutex> guard(lock_);
        pending_.erase(sequence);
        return CORVANE_ERR_NOT_CONNECTED;
    }
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait_for(guard, std::chrono::milliseconds(RequestTimeoutMs()),
                      [&] { return pending->done || cancel.Cancelled(); });
    // An answer that came in together with a cancel still counts. On a timeout the entry is
    // removed, so a late answer is ignored by Run.
    if (!pending->done) {
        pending_.erase(sequence);
        return CORVANE_ERR_TIMEOUT;
    }
    return pending->error;
}

bool PlaybackStream::OsdTime(std::uint32_t* seconds) const {
    if (!haveTime_) {
        return false;
    }
    *seconds = osdSeconds_;
    return true;
}

// A failure takes precedence and remains visible after Stop.
int PlaybackStream::Status() {
    if (failed_) {
        return -1;
    }
    return stopping_ ? 0 : 1;
}

void PlaybackStream::Stop() {
    // Set before the shutdown, so that Fail takes the receive error this causes for a normal end
    // and doesn't record a failure.
    stopping_ = true;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (connection_) {
            connection_->Shutdown();
        }
        for (auto& entry : pending_) {
            entry.second->done = true;
            entry.second->error = CORVANE_ERR_NOT_CONNECTED;
        }
        pending_.clear();
        changed_.notify_all();
    }
    // Outside the lock, because Run may need lock_ to finish and the join would then never return.
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            // Called from the sink: the loop sees the flag and ends, and is joined then.
            threads::ThreadReaper::Instance().Adopt(std::move(thread_));
        } else {
            thread_.join();
        }
    }
}

void PlaybackStream::Fail(const std::string& why) {
    if (!stopping_) {
        failed_ = true;
        CorvaneLog("login %d: playback: %s", session_->LoginId(), why.c_str());
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (connection_) {
        connection_->Shutdown();
    }
    // Callers in Control get their error now instead of sitting out the request timeout. They hold
    // their own reference to the entry, so clearing the map is harmless to them.
    for (auto& entry : pending_) {
        entry.second->done = true;
        entry.second->error = CORVANE_ERR_NOT_CONNECTED;
    }
    pending_.clear();
    changed_.notify_all();
}

void PlaybackStream::Run() {
    std::shared_ptr<MessageChannel> connection;
    {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return haveSink_ || stopping_.load(); });
        connection = connection_;
    }
    while (!stopping_) {
        RecMessageView message;
        std::string why;
        // Each message, REC_DATA_IDLE included, restarts the stall wait. The payload lies in the
        // channel's buffer, so a sink must copy what it keeps beyond its call.
        IoStatus status =
            connection->ReceiveView(message, StreamStallTimeoutMs(), kRecMaxMessageBytes, &why);
        if (status != IoStatus::Ok) {
            if (status == IoStatus::Timeout) {
                why = "nothing arrived within the stall wait";
            }
            Fail(std::string(IoStatusName(status)) + (why.empty() ? "" : ": ") + why);
            return;
        }
        switch (message.header.command) {
            case REC_DATA_FRAME: {
                RecFrameHeader frame{};
                if (!DecodeFrameHeader(message.payload, message.size, frame)) {
                    Fail("bad frame header");
                    return;
                }
                if (frame.frameType == REC_FRAME_VIDEO) {
                    // Whole seconds, cut off: 12999999 us gives 12. Set before the sink runs, so
                    // OsdTime called inside it already reflects this frame.
                    osdSeconds_ = static_cast<std::uint32_t>(frame.timestampUs / 1000000);
                    haveTime_ = true;
                }
                FrameSink sink;
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    // Copied so that the sink runs without lock_; it may then call SetSink or
                    // Stop, which take that lock.
                    sink = sink_;
                }
                if (sink && !stopping_) {
                    sink(frame, message.payload + kRecFrameHeaderBytes);
                }
                break;
            }
            case REC_DATA_PLAYBACK_CONTROL: {
                // The outcome travels in the header's result field, so a payload here counts as a
                // broken protocol.
                if (message.size != 0) {
                    Fail("control answer with a payload");
                    return;
                }
                std::lock_guard<std::mutex> guard(lock_);
                auto found = pending_.find(message.header.sequence);
                if (found != pending_.end()) {
                    found->second->done = true;
                    found->second->error = ErrorFromResult(message.header.result);
                    pending_.erase(found);
                    changed_.notify_all();
                }
                break;
            }
            case REC_DATA_IDLE:
            case REC_DATA_END:
                break;  // the recorder keeps the connection for further commands
            default:
                Fail(std::string("unexpected ") + CommandName(message.header.command));
                return;
        }
    }
}

}  // namespace corvane
