/*
 * Moves talk audio both ways over one data connection. Start opens the connection and launches a
 * thread that passes incoming frames to the sink, while Send writes outgoing audio from the
 * caller's thread on the same channel. Two flags tell the endings apart: stopping_ for a requested
 * end, failed_ for a broken one. Start has to succeed before Send can, and there is no reconnect.
 */
#include "corvane/TalkSession.h"

#include "corvane/ByteOrder.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneSettings.h"
#include "corvane/LiveStream.h"
#include "threads/ThreadReaper.h"

namespace corvane {

using namespace CORVANE;

TalkSession::TalkSession(std::shared_ptr<RecorderSession> session, FrameSink sink)
    : session_(std::move(session)), sink_(std::move(sink)) {}

TalkSession::~TalkSession() {
    Stop();
}

// On failure the code from OpenDataConnection is returned and no thread exists. The connection is
// stored before the thread starts because Run copies it once at the beginning and uses it without
// a null test.
int TalkSession::Start() {
    std::vector<std::uint8_t> request;
    WireWriter(request).U32(kRecTalkModeTwoWay);
    int error = CORVANE_ERR_NONE;
    auto connection = OpenDataConnection(*session_, REC_DATA_TALK, request, &error);
    if (!connection) {
        return error;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        connection_ = connection;
    }
    thread_ = std::thread([self = shared_from_this()] { self->Run(); });
    return CORVANE_ERR_NONE;
}

// The channel is copied under the lock and used outside it, so a slow send does not keep Stop from
// shutting the connection down. Sequence numbers start at 1.
int TalkSession::Send(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<MessageChannel> connection;
    {
        std::lock_guard<std::mutex> guard(lock_);
        connection = connection_;
    }
    if (!connection || failed_ || stopping_) {
        return CORVANE_ERR_NOT_CONNECTED;
    }
    if (!connection->Send(REC_DATA_TALK_AUDIO, 0, ++sequence_, 0, data, size)) {
        return CORVANE_ERR_NOT_CONNECTED;
    }
    return CORVANE_ERR_NONE;
}

// Gives -1 after a failure, 1 while the talk is on and 0 once stopped. failed_ is tested first, so
// a broken talk still reports -1 after Stop.
int TalkSession::Status() {
    if (failed_) {
        return -1;
    }
    return stopping_ ? 0 : 1;
}

// The flag goes up before the shutdown so that Run, woken by the closed connection, sees a
// requested end and logs no failure. A later call finds the thread no longer joinable and has
// nothing to wait for.
void TalkSession::Stop() {
    stopping_ = true;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (connection_) {
            connection_->Shutdown();
        }
    }
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            // Called from the sink: the loop sees the flag and ends, and is joined then.
            threads::ThreadReaper::Instance().Adopt(std::move(thread_));
        } else {
            thread_.join();
        }
    }
}

void TalkSession::Run() {
    std::shared_ptr<MessageChannel> connection;
    {
        std::lock_guard<std::mutex> guard(lock_);
        connection = connection_;
    }
    while (!stopping_) {
        RecMessage message;
        std::string why;
        IoStatus status =
            connection->Receive(message, StreamStallTimeoutMs(), kRecMaxPayloadBytes, &why);
        if (stopping_) {
            return;
        }
        RecFrameHeader frame{};
        // Idle messages carry no audio but count as arrivals: each one starts the stall wait
        // afresh, so a quiet talk is not taken for a dead one.
        if (status == IoStatus::Ok && message.header.command == REC_DATA_IDLE) {
            continue;
        }
        if (status == IoStatus::Ok && message.header.command == REC_DATA_FRAME &&
            DecodeFrameHeader(message.payload.data(), message.payload.size(), frame) &&
            (frame.frameType == REC_FRAME_TALK_FORMAT || frame.frameType == REC_FRAME_TALK_AUDIO)) {
            if (sink_) {
                // The data pointer reaches into `message`, which is gone after this pass, so a
                // sink that needs the audio later has to copy it.
                sink_(frame, message.payload.data() + kRecFrameHeaderBytes);
            }
            continue;
        }
        // Whatever gets here ends the talk, including a well-received message of the wrong kind.
        // Such a message has status Ok and no error text, so the reason is written here.
        if (status == IoStatus::Ok) {
            why =
                "unexpected " + std::string(CommandName(message.header.command)) + " or frame type";
        } else if (status == IoStatus::Timeout) {
            why = "nothing arrived within the stall wait";
        }
        failed_ = true;
        CorvaneLog("login %d: talk: %s%s%s", session_->LoginId(), IoStatusName(status),
                   why.empty() ? "" : ": ", why.c_str());
        connection->Shutdown();
        return;
    }
}

}  // namespace corvane
