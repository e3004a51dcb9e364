/*
 * Opens data connections to a recorder and keeps one live channel's frames flowing into a sink.
 * OpenDataConnection does the handshake; LiveStream::Open uses it and publishes the result in
 * connection_, which lock_ guards. Start opens once on the caller's thread, then Run receives
 * frames, drops a connection that fails and reopens it if reconnecting is enabled. Stop may come
 * from another thread or from the sink itself, and works by flag, cancellation and shutdown.
 */
#include "corvane/LiveStream.h"

#include <pthread.h>

#include <chrono>

#include "corvane/ByteOrder.h"
#include "corvane/CallCancel.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneSettings.h"
#include "threads/ThreadReaper.h"

namespace corvane {

using namespace CORVANE;

// Returns a connection that is ready for data, or null with the reason in `error`. The session
// must be connected and have a nonzero link id, because that id is what ties the new connection to
// the login.
std::shared_ptr<MessageChannel> OpenDataConnection(const RecorderSession& session,
                                                   std::uint16_t kind,
                                                   const std::vector<std::uint8_t>& request,
                                                   int* error, std::vector<std::uint8_t>* answer) {
    *error = CORVANE_ERR_NONE;
    std::uint32_t link = session.LinkId();
    if (!session.IsConnected() || link == 0) {
        *error = CORVANE_ERR_NOT_CONNECTED;
        return nullptr;
    }
    std::string why;
    int fd = ConnectTcp(session.Target().address, session.Target().port, ConnectWaitMs(), &why);
    if (fd < 0) {
        *error = CORVANE_ERR_CONNECT_FAILED;
        return nullptr;
    }
    auto channel = std::make_shared<MessageChannel>(fd);
    std::vector<std::uint8_t> open;
    WireWriter(open).U32(link);
    RecMessage reply;
    int wait = RequestTimeoutMs();
    // Shutting the channel down wakes a send or receive that is blocked in the handshake, so a
    // cancelled call need not sit out its timeout.
    CancelHook cancel([channel] { channel->Shutdown(); });
    // Two exchanges in strict order: REC_DATA_OPEN with the link id, then `kind` with the caller's
    // request. The second is sent only after the first was answered with REC_OK.
    for (int step = 0; step < 2; ++step) {
        if (cancel.Cancelled()) {
            *error = CORVANE_ERR_TIMEOUT;
            return nullptr;
        }
        std::uint16_t command = step == 0 ? static_cast<std::uint16_t>(REC_DATA_OPEN) : kind;
        const auto& payload = step == 0 ? open : request;
        if (!channel->Send(command, static_cast<std::uint32_t>(step + 1), 0, payload)) {
            *error = CORVANE_ERR_NOT_CONNECTED;
            return nullptr;
        }
        IoStatus status = channel->Receive(reply, wait, kRecMaxPayloadBytes, &why);
        // A cancelled call usually fails as a closed connection, since the hook shut it; it is
        // reported as a timeout all the same.
        if (status != IoStatus::Ok) {
            *error = status == IoStatus::Timeout || cancel.Cancelled() ? CORVANE_ERR_TIMEOUT
                     : status == IoStatus::Malformed                   ? CORVANE_ERR_PROTOCOL
                                                                       : CORVANE_ERR_NOT_CONNECTED;
            CorvaneLog("login %d: data connection: %s%s%s", session.LoginId(), IoStatusName(status),
                       why.empty() ? "" : ": ", why.c_str());
            return nullptr;
        }
        if (reply.header.command != command) {
            *error = CORVANE_ERR_PROTOCOL;
            return nullptr;
        }
        if (reply.header.result != REC_OK) {
            *error = ErrorFromResult(reply.header.result);
            return nullptr;
        }
    }
    // The reply buffer is reused, so at this point it holds the answer to the second exchange.
    if (answer) {
        *answer = std::move(reply.payload);
    }
    return channel;
}

LiveStream::LiveStream(std::shared_ptr<RecorderSession> session, int channel, int streamKind,
                       FrameSink sink)
    : session_(std::move(session)),
      channel_(channel),
      streamKind_(streamKind),
      sink_(std::move(sink)) {}

LiveStream::~LiveStream() {
    Stop();
}

int LiveStream::Open() {
    std::vector<std::uint8_t> request;
    WireWriter w(request);
    w.I32(channel_);
    w.I32(streamKind_);
    w.U32(0);
    int error = CORVANE_ERR_NONE;
    auto connection = OpenDataConnection(*session_, REC_DATA_LIVE, request, &error);
    if (!connection) {
        return error;
    }
    std::lock_guard<std::mutex> guard(lock_);
    // Stop may have run while the handshake was under way, when connection_ gave it nothing to
    // shut. It sets the flag before it takes lock_, so either this check sees the flag or Stop
    // sees the new connection.
    if (stopping_) {
        connection->Shutdown();
        return CORVANE_ERR_INVALID_HANDLE;
    }
    connection_ = connection;
    return CORVANE_ERR_NONE;
}

// The first connection is made here, not on the thread, so the caller gets its error code and a
// failed start leaves no thread behind. The thread's lambda holds a reference, which requires the
// object to be owned by a shared_ptr.
int LiveStream::Start() {
    int error = Open();
    if (error != CORVANE_ERR_NONE) {
        return error;
    }
    thread_ = std::thread([self = shared_from_this()] { self->Run(); });
    return CORVANE_ERR_NONE;
}

void LiveStream::Stop() {
    // The flag comes first, so that Run does not take the broken connection for a loss and reopen
    // it. Cancelling ends a reopening under way, the shutdown ends a blocked receive, and only
    // then can the join return soon.
    stopping_ = true;
    cancel_->Cancel();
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

void LiveStream::Run() {
    pthread_setname_np(pthread_self(), "live stream");  // for profiles and per-thread counts
    CallCancelBinding cancelBinding(cancel_);
    while (!stopping_) {
        // The copy keeps the channel alive while Run blocks on it without holding lock_; Stop
        // needs that lock to shut the connection down.
        std::shared_ptr<MessageChannel> connection;
        {
            std::lock_guard<std::mutex> guard(lock_);
            connection = connection_;
        }
        if (!connection) {
            // Without reconnecting, the first lost connection ends the thread.
            if (!ReconnectEnabled() || session_->IsStopping()) {
                return;
            }
            // Waits for the session to be back, in short steps so that Stop is quick.
            auto until = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(
                             ReconnectIntervalMs() < 200 ? ReconnectIntervalMs() : 200);
            // An interval of 3000 ms waits 200 ms per round and one of 50 ms waits 50, with the
            // flag checked about every 10 ms.
            while (!stopping_ && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // A failed attempt leaves connection_ empty, so the next round waits and tries again.
            if (!stopping_ && Open() == CORVANE_ERR_NONE) {
                ++reopens_;
            }
            continue;
        }
        RecMessageView message;
        std::string why;
        IoStatus status =
            connection->ReceiveView(message, StreamStallTimeoutMs(), kRecMaxMessageBytes, &why);
        RecFrameHeader frame{};
        if (status == IoStatus::Ok && message.header.command == REC_DATA_FRAME &&
            DecodeFrameHeader(message.payload, message.size, frame)) {
            // A frame received after Stop began is discarded. The sink runs on this thread, so a
            // slow one delays the next receive.
            if (!stopping_) {
                sink_(frame, message.payload + kRecFrameHeaderBytes);
            }
            continue;
        }
        if (!stopping_) {
            if (status == IoStatus::Ok) {
                why = "unexpected " + std::string(CommandName(message.header.command)) +
                      " or bad frame header";
            } else if (status == IoStatus::Timeout) {
                why = "no frame within the stall wait";
            }
            CorvaneLog("login %d: live channel %d: %s%s%s", session_->LoginId(), channel_,
                       IoStatusName(status), why.empty() ? "" : ": ", why.c_str());
        }
        // Whatever was not a good frame ends up here, including an intact message of another
        // command: the connection is given up, and the next round sees it missing and goes to the
        // reconnect branch.
        connection->Shutdown();
        std::lock_guard<std::mutex> guard(lock_);
        if (connection_ == connection) {
            connection_.reset();
        }
    }
}

}  // namespace corvane
