/*
 * Runs request and reply traffic and pushed messages over one recorder connection. A caller's
 * thread registers a waiting entry and sends; the receive thread matches the answer by sequence
 * number, fills the entry and wakes the caller through the shared condition variable. Pushed
 * messages are queued instead and handed to the sink by a second thread, so a slow sink does not
 * hold up replies. After a loss the receive thread itself logs in again. lock_ guards what the
 * threads exchange, and stopping_, once set, ends both loops.
 */
#include "corvane/RecorderSession.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "corvane/ByteOrder.h"
#include "corvane/CallCancel.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneSettings.h"
#include "threads/ThreadReaper.h"

namespace corvane {

using namespace CORVANE;

// Text longer than 511 characters is cut, because vsnprintf counts the terminating zero in the
// buffer size. Formatting first lets prefix, text and newline go out in a single fprintf call.
void CorvaneLog(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::fprintf(stderr, "corvane: %s\n", line);
}

// A result byte without a case of its own still reads as a failure, CORVANE_ERR_REFUSED.
// REC_ERR_NOT_LOGGED_IN shares its code with a lost connection, so callers cannot tell those two
// apart.
int ErrorFromResult(std::uint8_t result) {
    switch (result) {
        case REC_OK:
            return CORVANE_ERR_NONE;
        case REC_ERR_BAD_LOGIN:
            return CORVANE_ERR_BAD_LOGIN;
        case REC_ERR_NO_RIGHT:
            return CORVANE_ERR_NO_RIGHT;
        case REC_ERR_BUSY:
            return CORVANE_ERR_BUSY;
        case REC_ERR_BAD_PARAMETER:
            return CORVANE_ERR_INVALID_PARAMETER;
        case REC_ERR_NOT_FOUND:
            return CORVANE_ERR_NOT_FOUND;
        case REC_ERR_NOT_LOGGED_IN:
            return CORVANE_ERR_NOT_CONNECTED;
        case REC_ERR_OLD_PASSWORD:
            return CORVANE_ERR_OLD_PASSWORD;
        case REC_ERR_UNKNOWN_COMMAND:
            return CORVANE_ERR_PROTOCOL;
        default:
            return CORVANE_ERR_REFUSED;
    }
}

RecorderSession::RecorderSession(int loginId, int deviceHandle, SessionTarget target)
    : loginId_(loginId), deviceHandle_(deviceHandle), target_(std::move(target)) {}

RecorderSession::~RecorderSession() {
    Stop();
}

// Zero is skipped because ReceiveLoop takes an alarm push with sequence 0 as unsolicited. After
// 0xFFFFFFFF the first increment wraps to 0 and the second yields 1. The counter is atomic, so
// callers, the receive thread and Stop draw numbers without lock_.
std::uint32_t RecorderSession::NextSequence() {
    std::uint32_t value = ++sequence_;
    if (value == 0) {
        value = ++sequence_;
    }
    return value;
}

// Returns a copy taken under the lock, since a reconnect replaces info_ on the receive thread.
RecDeviceInfo RecorderSession::DeviceInfo() const {
    std::lock_guard<std::mutex> guard(lock_);
    return info_;
}

// Used by both Login and the reconnect path, at a time when no loop reads the new channel, so the
// answer is read directly instead of through pending_. Storing the channel and device info in the
// session is left to the caller. `channel` is filled once TCP is up, so it can be set even when an
// error is returned.
int RecorderSession::Connect(std::shared_ptr<MessageChannel>& channel, RecDeviceInfo& info) {
    int fd = -1;
    std::string error;
    int tries = ConnectTries();
    // stopping_ is tested before each try so that a Stop cuts the remaining ones short. A try
    // count of zero leaves fd at -1 and ends as a failed connect.
    for (int attempt = 0; attempt < tries && fd < 0 && !stopping_; ++attempt) {
        fd = ConnectTcp(target_.address, target_.port, ConnectWaitMs(), &error);
    }
    if (fd < 0) {
        CorvaneLog("login %d: cannot reach %s:%u: %s", loginId_, target_.address.c_str(),
                   target_.port, error.c_str());
        return CORVANE_ERR_CONNECT_FAILED;
    }
    channel = std::make_shared<MessageChannel>(fd);

    std::vector<std::uint8_t> request;
    WireWriter w(request);
    w.Text(target_.user, kRecUserBytes);
    w.Text(target_.password, kRecPasswordBytes);
    w.U32(kRecProtocolVersion);
    w.U32(0);
    std::uint32_t sequence = NextSequence();
    if (!channel->Send(REC_CMD_LOGIN, sequence, 0, request)) {
        CorvaneLog("login %d: sending the login failed", loginId_);
        return CORVANE_ERR_CONNECT_FAILED;
    }
    RecMessage reply;
    // Cancelling shuts the channel down to break off the wait for the answer. The flag is tested
    // before the read, for a cancel that came earlier, and again after it, because a broken-off
    // read may report a status other than Timeout.
    CancelHook cancel([channel] { channel->Shutdown(); });
    // The longer of the two configured waits applies: with 3000 for connecting and 5000 for
    // requests, the login answer gets 5000 ms.
    IoStatus status = cancel.Cancelled() ? IoStatus::Timeout
                                         : channel->Receive(reply,
                                                            ConnectWaitMs() > RequestTimeoutMs()
                                                                ? ConnectWaitMs()
                                                                : RequestTimeoutMs(),
                                                            kRecMaxPayloadBytes, &error);
    if (status == IoStatus::Timeout || cancel.Cancelled()) {
        CorvaneLog("login %d: no answer to the login", loginId_);
        return CORVANE_ERR_TIMEOUT;
    }
    if (status != IoStatus::Ok) {
        CorvaneLog("login %d: login failed: %s%s%s", loginId_, IoStatusName(status),
                   error.empty() ? "" : ": ", error.c_str());
        return status == IoStatus::Malformed ? CORVANE_ERR_PROTOCOL : CORVANE_ERR_CONNECT_FAILED;
    }
    // Nothing else has been asked on this new connection, so the first message has to be the
    // answer to this very login.
    if (reply.header.command != REC_CMD_LOGIN || reply.header.sequence != sequence) {
        CorvaneLog("login %d: unexpected answer %s to the login", loginId_,
                   CommandName(reply.header.command));
        return CORVANE_ERR_PROTOCOL;
    }
    if (reply.header.result != REC_OK) {
        CorvaneLog("login %d: recorder refused the login (result %u)", loginId_,
                   reply.header.result);
        return ErrorFromResult(reply.header.result);
    }
    // The fixed offsets below depend on this exact length: three 32-bit words fill bytes 0 to 11,
    // and the device info starts at byte 12.
    if (reply.payload.size() != kRecLoginReplyBytes) {
        CorvaneLog("login %d: login reply of %zu bytes, expected %zu", loginId_,
                   reply.payload.size(), kRecLoginReplyBytes);
        return CORVANE_ERR_PROTOCOL;
    }
    WireReader r(reply.payload.data(), reply.payload.size());
    std::uint32_t link = r.U32();
    r.U32();  // protocol version
    r.U32();  // heartbeat suggestion
    if (!DecodeDeviceInfo(reply.payload.data() + 12, kDeviceInfoBytes, info) || link == 0) {
        return CORVANE_ERR_PROTOCOL;
    }
    // Stored only after every check has passed, so a failed reconnect leaves the previous link id
    // in place.
    linkId_ = link;
    return CORVANE_ERR_NONE;
}

// Call it once per object: assigning to a std::thread that is still joinable terminates the
// process. When Connect fails, no thread is started and channel_ stays empty. `info` may be null.
int RecorderSession::Login(RecDeviceInfo* info) {
    std::shared_ptr<MessageChannel> channel;
    RecDeviceInfo received{};
    int error = Connect(channel, received);
    if (error != CORVANE_ERR_NONE) {
        return error;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        channel_ = channel;
        info_ = received;
    }
    // Set before the receive thread starts; otherwise its first pass would find the session
    // disconnected and head for a reconnect.
    connected_ = true;
    if (info) {
        *info = received;
    }
    // Each thread holds its own shared_ptr, so the object outlives both loops. shared_from_this
    // throws std::bad_weak_ptr if no shared_ptr owns the session.
    auto self = shared_from_this();
    receiver_ = std::thread([self] { self->ReceiveLoop(); });
    eventThread_ = std::thread([self] { self->EventLoop(); });
    return CORVANE_ERR_NONE;
}

// The flag is raised first so that the loops treat the closing channel as an ending and not as a
// loss to recover from. A second caller waits on stopLock_ while the first is still at work, then
// returns at the flag.
void RecorderSession::Stop() {
    std::lock_guard<std::mutex> stopGuard(stopLock_);
    if (stopping_.exchange(true)) {
        return;
    }
    std::shared_ptr<MessageChannel> channel;
    {
        std::lock_guard<std::mutex> guard(lock_);
        channel = channel_;
    }
    if (channel && connected_) {
        // Best effort: the recorder drops the login with the connection anyway.
        channel->Send(REC_CMD_LOGOUT, NextSequence(), 0, {});
    }
    // Breaks off a Receive in progress; without it the join below could last until the heartbeat
    // wait runs out.
    if (channel) {
        channel->Shutdown();
    }
    changed_.notify_all();
    if (receiver_.joinable()) {
        receiver_.join();
    }
    if (eventThread_.joinable()) {
        if (eventThread_.get_id() == std::this_thread::get_id()) {
            // Logged out from inside the message callback: joined once it returns.
            threads::ThreadReaper::Instance().Adopt(std::move(eventThread_));
        } else {
            eventThread_.join();
        }
    }
    connected_ = false;
    // Requests still waiting are failed now instead of sitting out their timeout. They share
    // ownership of their entries, so clearing the map does not destroy what they are about to
    // read.
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& entry : pending_) {
        entry.second->done = true;
        entry.second->error = CORVANE_ERR_NOT_CONNECTED;
    }
    pending_.clear();
    changed_.notify_all();
}

// True means the session is stopping, false that the full time has passed. Notifications meant for
// other waiters do not end the wait early, because the predicate looks at stopping_ alone.
bool RecorderSession::WaitStopFor(int milliseconds) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(milliseconds),
                             [this] { return stopping_.load(); });
}

// Fails the waiting requests and marks the session disconnected, which sends ReceiveLoop into its
// reconnect branch on the next pass. channel_ keeps the dead channel until a new login replaces
// it, so connected_ is what tells whether it is usable.
void RecorderSession::LoseConnection(const std::string& why) {
    std::shared_ptr<MessageChannel> channel;
    {
        std::lock_guard<std::mutex> guard(lock_);
        channel = channel_;
        for (auto& entry : pending_) {
            entry.second->done = true;
            entry.second->error = CORVANE_ERR_NOT_CONNECTED;
        }
        pending_.clear();
    }
    // The exchange returns the earlier state, so one loss is logged once, and a loss during Stop
    // is not logged.
    bool was = connected_.exchange(false);
    if (channel) {
        channel->Shutdown();
    }
    changed_.notify_all();
    if (was && !stopping_) {
        CorvaneLog("login %d: connection to %s:%u lost: %s", loginId_, target_.address.c_str(),
                   target_.port, why.c_str());
    }
}

// Each pass either tries to restore the connection or handles one message. `missed` counts silent
// intervals in a row, and any message that arrives sets it back to zero.
void RecorderSession::ReceiveLoop() {
    int missed = 0;
    while (!stopping_) {
        std::shared_ptr<MessageChannel> channel;
        {
            std::lock_guard<std::mutex> guard(lock_);
            channel = channel_;
        }
        if (!connected_) {
            // The setting is read again every 200 ms, so switching reconnects on takes effect
            // without a new login.
            if (!ReconnectEnabled()) {
                WaitStopFor(200);
                continue;
            }
            if (WaitStopFor(ReconnectIntervalMs())) {
                break;
            }
            std::shared_ptr<MessageChannel> fresh;
            RecDeviceInfo info{};
            // A failed try leaves connected_ false, so the next pass waits the reconnect interval
            // again before trying. A channel that got as far as TCP is shut down here because it
            // never becomes channel_.
            if (Connect(fresh, info) != CORVANE_ERR_NONE) {
                if (fresh) {
                    fresh->Shutdown();
                }
                continue;
            }
            int alarms = 0;
            {
                std::lock_guard<std::mutex> guard(lock_);
                channel_ = fresh;
                info_ = info;
                alarms = alarmChannels_;
            }
            missed = 0;
            connected_ = true;
            ++reconnects_;
            CorvaneLog("login %d: logged in again to %s:%u", loginId_, target_.address.c_str(),
                       target_.port);
            // The new login starts without alarm pushes, so they are requested again if channels
            // were open. No entry is registered for the answer, since waiting here would block the
            // thread that has to read it; the answer falls through to the dropped ones below.
            if (alarms > 0) {
                fresh->Send(REC_CMD_ALARM_SETUP, NextSequence(), 0, {});
            }
            changed_.notify_all();
            continue;
        }
        RecMessage message;
        std::string error;
        // A message that has begun and is still not whole after three heartbeat intervals
        // is as good as silence: the connection is lost.
        IoStatus status = channel->Receive(message, HeartbeatIntervalMs(), kRecMaxMessageBytes,
                                           &error, 3 * HeartbeatIntervalMs());
        if (status == IoStatus::Timeout) {
            // The first and second silent intervals each send a heartbeat, and the third in a row
            // ends the connection. With an interval of 10000 ms that is about 30 seconds of
            // silence.
            if (++missed >= 3) {
                LoseConnection("recorder stopped answering");
                continue;
            }
            channel->Send(REC_CMD_HEARTBEAT, NextSequence(), 0, {});
            continue;
        }
        if (status != IoStatus::Ok) {
            LoseConnection(std::string(IoStatusName(status)) + (error.empty() ? "" : ": ") + error);
            continue;
        }
        missed = 0;
        if (message.header.command == REC_CMD_ALARM_PUSH && message.header.sequence == 0) {
            if (message.payload.size() < 4) {
                LoseConnection("alarm message shorter than its command word");
                continue;
            }
            std::int32_t command = static_cast<std::int32_t>(LoadU32(message.payload.data()));
            std::size_t entry =
                command == kRecMessageAlarm ? kAlarmEntryBytes : kRecordStatusEntryBytes;
            std::size_t bytes = message.payload.size() - 4;
            // The data after the command word must be a whole number of entries, up to
            // kMaxAlarmEntries. A payload of exactly 4 bytes passes as an empty list, which
            // replaces a waiting list like any other.
            if ((command != kRecMessageAlarm && command != kRecMessageRecordStatus) ||
                bytes % entry != 0 || bytes / entry > kMaxAlarmEntries) {
                LoseConnection("alarm message with a bad command or length");
                continue;
            }
            std::lock_guard<std::mutex> guard(lock_);
            // Each push carries the whole current list: a newer one makes a waiting one of
            // its kind stale, so a flood at a slow callback keeps at most one of each kind.
            std::erase_if(events_, [command](const auto& event) { return event.first == command; });
            events_.emplace_back(command, std::vector<std::uint8_t>(message.payload.begin() + 4,
                                                                    message.payload.end()));
            changed_.notify_all();
            continue;
        }
        std::lock_guard<std::mutex> guard(lock_);
        auto found = pending_.find(message.header.sequence);
        if (found != pending_.end()) {
            // Request put the expected command into the entry beforehand. An answer with the right
            // sequence but another command therefore fails that request alone and leaves the
            // connection up.
            if (found->second->reply.header.command != message.header.command) {
                found->second->error = CORVANE_ERR_PROTOCOL;
            } else {
                found->second->reply = std::move(message);
            }
            found->second->done = true;
            pending_.erase(found);
            changed_.notify_all();
        }
        // Answers nobody waits for (heartbeats, late replies) are dropped.
    }
}

// One event is taken at a time, and the sink is copied and called after the lock is released. The
// callback can thus call Request or SetPushSink, which take lock_ themselves. Events still queued
// when stopping_ is set are not delivered.
void RecorderSession::EventLoop() {
    for (;;) {
        std::pair<std::int32_t, std::vector<std::uint8_t>> event;
        PushSink sink;
        {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [this] { return stopping_.load() || !events_.empty(); });
            if (stopping_) {
                return;
            }
            event = std::move(events_.front());
            events_.pop_front();
            sink = pushSink_;
        }
        if (sink) {
            sink(event.first, event.second);
        }
    }
}

// Applies from the next event taken; a call already under way finishes with the old sink.
void RecorderSession::SetPushSink(PushSink sink) {
    std::lock_guard<std::mutex> guard(lock_);
    pushSink_ = std::move(sink);
}

// Blocks the calling thread until the receive thread delivers the answer, so it must not be called
// from the receive thread. `reply` may be null when only the transport outcome matters.
int RecorderSession::Request(std::uint16_t command, std::uint16_t subId,
                             const std::vector<std::uint8_t>& payload, RecMessage* reply) {
    if (stopping_) {
        return CORVANE_ERR_INVALID_HANDLE;
    }
    // Taking lock_ before notifying closes the gap between the waiter testing its predicate and
    // going to sleep, where a wake-up would otherwise be lost.
    CancelHook cancel([this] {
        std::lock_guard<std::mutex> wake(lock_);
        changed_.notify_all();
    });
    if (cancel.Cancelled()) {
        return CORVANE_ERR_TIMEOUT;
    }
    auto pending = std::make_shared<Pending>();
    pending->reply.header.command = command;
    std::uint32_t sequence = NextSequence();
    std::shared_ptr<MessageChannel> channel;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!connected_ || !channel_) {
            return CORVANE_ERR_NOT_CONNECTED;
        }
        channel = channel_;
        // Registered before sending, because the answer can arrive before Send returns and would
        // then be dropped as one nobody waits for.
        pending_[sequence] = pending;
    }
    if (!channel->Send(command, subId, sequence, 0, payload.data(), payload.size())) {
        std::lock_guard<std::mutex> guard(lock_);
        pending_.erase(sequence);
        return CORVANE_ERR_NOT_CONNECTED;
    }
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait_for(guard, std::chrono::milliseconds(RequestTimeoutMs()),
                      [&] { return pending->done || cancel.Cancelled(); });
    // An answer that is already in wins over a cancel. Otherwise the entry is removed, so a late
    // reply finds nothing and is dropped; cancelling and running out of time give the same code.
    if (!pending->done) {
        pending_.erase(sequence);
        return CORVANE_ERR_TIMEOUT;
    }
    if (pending->error != CORVANE_ERR_NONE) {
        return pending->error;
    }
    if (reply) {
        *reply = std::move(pending->reply);
    }
    return CORVANE_ERR_NONE;
}

// The count goes up only after the recorder has agreed, so a refused setup is not repeated at a
// reconnect.
int RecorderSession::OpenAlarmChannel() {
    RecMessage reply;
    int error = Request(REC_CMD_ALARM_SETUP, 0, {}, &reply);
    if (error != CORVANE_ERR_NONE) {
        return error;
    }
    if (reply.header.result != REC_OK) {
        return ErrorFromResult(reply.header.result);
    }
    std::lock_guard<std::mutex> guard(lock_);
    ++alarmChannels_;
    return CORVANE_ERR_NONE;
}

// Going from 2 to 1 sends nothing; going from 1 to 0 tells the recorder to stop. A surplus close
// at 0 is ignored.
void RecorderSession::CloseAlarmChannel() {
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (alarmChannels_ > 0) {
            last = --alarmChannels_ == 0;
        }
    }
    // Sent after the lock is released, since Request takes the same non-recursive mutex. The
    // outcome is ignored: the count is already zero, so a reconnect will not ask for alarms again.
    if (last) {
        Request(REC_CMD_ALARM_CLOSE, 0, {}, nullptr);
    }
}

}  // namespace corvane
