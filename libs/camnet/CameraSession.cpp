/*
 * Carries framed messages between a client and a camera over TCP, from socket helpers up to
 * blocking requests, login and logout. A request takes its slot's turn, arms the slot, sends, and
 * sleeps until the receiver thread has read a message and routed it to that slot. Alarm and
 * transparent messages go to callbacks on that same thread. Login arms its slots before it starts
 * the receiver, and puts the session into the record only when the camera has accepted. Requests
 * hold the session by shared pointer, so Logout can take it away from under them.
 */
#include "camnet/CameraSession.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "byteorder/LittleEndian.h"
#include "camnet/HalvoSettings.h"

namespace halvo {

using camproto::CameraMsgHeader;
using camproto::kHeaderBytes;
using camproto::kMaxPayloadBytes;

// ---- sockets ---------------------------------------------------------------------------

int SendAll(int fd, const void* data, std::size_t length) {
    // One send may take only part of the data, hence the loop. The result is the full length or
    // -1; after -1 some of the bytes may already be on their way.
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t sent = 0;
    while (sent < length) {
        // Without MSG_NOSIGNAL a connection closed by the camera would raise SIGPIPE, which by
        // default ends the process; with it the call just fails.
        ssize_t n = ::send(fd, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        // A signal is no failure and the send is repeated. A send timeout shows up as EAGAIN and
        // ends in -1.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return -1;
    }
    return static_cast<int>(sent);
}

int ReceiveAll(int fd, void* data, std::size_t length) {
    // Gives the full length, a smaller count if the peer closed first, or -1 on an error or
    // timeout. Callers therefore have to compare the result with the length they asked for.
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t received = 0;
    while (received < length) {
        ssize_t n = ::recv(fd, bytes + received, length - received, 0);
        if (n > 0) {
            received += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return static_cast<int>(received);
}

std::chrono::steady_clock::time_point DeadlineIn(int waitMs) {
    // The steady clock is used because a change of the system time must not stretch or shorten a
    // wait.
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
}

int ReceiveAllBy(int fd, void* data, std::size_t length,
                 std::chrono::steady_clock::time_point deadline) {
    // Works like ReceiveAll, but one deadline covers all the pieces, so a peer that sends byte by
    // byte cannot extend it. With 5000 ms given and 4200 used up, the next poll waits at most 800.
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t received = 0;
    while (received < length) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // Also keeps a negative time away from poll, which would take it as a wait without end.
        // Less than a whole millisecond left counts as expired.
        if (left <= 0) {
            return -1;
        }
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return -1;
        }
        // Poll may report data that recv then does not find. MSG_DONTWAIT keeps such a call from
        // blocking past the deadline; EAGAIN simply goes round the loop again.
        ssize_t n = ::recv(fd, bytes + received, length - received, MSG_DONTWAIT);
        if (n > 0) {
            received += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return -1;
        }
    }
    return static_cast<int>(received);
}

static bool WaitWritable(int fd, int waitMs) {
    pollfd p{fd, POLLOUT, 0};
    for (;;) {
        int n = ::poll(&p, 1, waitMs);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A connect that failed can report the socket as writable along with an error or hang-up,
        // so POLLOUT alone is not enough.
        return n > 0 && (p.revents & POLLOUT) != 0 && (p.revents & (POLLERR | POLLHUP)) == 0;
    }
}

int SendCameraMessage(int fd, std::uint32_t command, std::uint32_t subId, const void* payload,
                      std::size_t length) {
    // The length is checked before the buffer is allocated. A null payload is accepted only with
    // length 0.
    if (length > kMaxPayloadBytes || fd < 0 || (length != 0 && payload == nullptr)) {
        return -1;
    }
    // Header and payload go out from one buffer through a single SendAll. Callers that share a
    // descriptor still need a lock around this, as CameraSession::Send has.
    std::vector<std::uint8_t> buffer(kHeaderBytes + length);
    CameraMsgHeader header;
    header.command = static_cast<std::uint16_t>(command);
    header.subId = static_cast<std::uint16_t>(subId);
    header.payloadLength = static_cast<std::uint32_t>(length);
    camproto::EncodeHeader(header, buffer.data());
    if (length != 0) {
        std::memcpy(buffer.data() + kHeaderBytes, payload, length);
    }
    // Waiting for room in the socket is bounded by the same setting as the connect.
    if (!WaitWritable(fd, GetSettings().connectWaitMs.load())) {
        return -1;
    }
    return SendAll(fd, buffer.data(), buffer.size()) == static_cast<int>(buffer.size()) ? 0 : -1;
}

int ConnectTcp(const char* address, int port, int waitMs, int ioTimeoutMs) {
    // Takes a dotted IPv4 address only, no host names. The result is a blocking descriptor that
    // the caller has to close, or -1.
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    // The port is checked as an int because the cast above keeps just 16 bits: 65616 would become
    // port 80.
    if (port <= 0 || port > 65535 || ::inet_pton(AF_INET, address, &target.sin_addr) != 1) {
        return -1;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    int on = 1;
    // Splits milliseconds into seconds and microseconds: 2500 becomes 2 and 500000.
    timeval tv{ioTimeoutMs / 1000, (ioTimeoutMs % 1000) * 1000};
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv)) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) != 0) {
        ::close(fd);
        return -1;
    }
    // The socket is non-blocking only while it connects, so that waitMs bounds the attempt and not
    // the system's own, longer timeout. The old flags are kept to be put back.
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target));
    bool ok = rc == 0;
    // EINPROGRESS means the connect is still running. Once the socket is writable the attempt is
    // over, and SO_ERROR tells whether it succeeded.
    if (!ok && errno == EINPROGRESS && WaitWritable(fd, waitMs)) {
        int error = 0;
        socklen_t size = sizeof(error);
        ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    // Blocking mode has to come back, since SendAll treats EAGAIN as a failure.
    if (!ok || ::fcntl(fd, F_SETFL, flags) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::uint32_t Message::U32At(std::size_t offset) const {
    // Bytes beyond the payload read as zero: a payload of 01 02 gives 0x0201 at offset 0, and an
    // offset past the end gives 0. A caller that must tell a missing value from a zero has to
    // check the size itself.
    std::uint8_t raw[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        if (offset + i < payload.size()) {
            raw[i] = payload[offset + i];
        }
    }
    return le::LoadU32(raw);
}

void Message::CopyPayload(void* out, std::size_t count) const {
    auto* bytes = static_cast<std::uint8_t*>(out);
    // Fills exactly count bytes: a 10-byte payload copied to 16 leaves six zeros at the end, and a
    // longer one is cut.
    std::size_t have = payload.size() < count ? payload.size() : count;
    if (have != 0) {
        std::memcpy(bytes, payload.data(), have);
    }
    if (count > have) {
        std::memset(bytes + have, 0, count - have);
    }
}

std::int64_t PayloadToRead(const CameraMsgHeader& header) {
    // Gives -1 for a length above the limit, which callers treat as the end of the stream. A
    // negative length counts as a message without payload.
    std::int32_t length = camproto::SignedLength(header);
    if (length > static_cast<std::int32_t>(kMaxPayloadBytes)) {
        return -1;
    }
    return length > 0 ? length : 0;
}

std::size_t SplitMessages(const std::uint8_t* data, std::size_t size,
                          const std::function<void(Message&&)>& sink) {
    // Passes on whole messages from the front and stops at the first one that is cut short or too
    // long. The result counts only those handed to the sink.
    std::size_t position = 0;
    std::size_t count = 0;
    while (size - position >= kHeaderBytes) {
        Message message;
        message.header = camproto::DecodeHeader(data + position);
        std::int64_t length = PayloadToRead(message.header);
        // The negative length is tested first, as the cast would turn -1 into a huge number. The
        // check also keeps position from passing size, so the subtraction in the loop condition
        // cannot wrap.
        if (length < 0 || size - position - kHeaderBytes < static_cast<std::size_t>(length)) {
            break;
        }
        position += kHeaderBytes;
        message.payload.assign(data + position, data + position + length);
        position += static_cast<std::size_t>(length);
        sink(std::move(message));
        ++count;
    }
    return count;
}

int CopyList(const Message& reply, std::size_t entryBytes, void* out, std::size_t capacity) {
    // A list reply is a four-byte count followed by the entries; without a whole count there is
    // nothing to copy.
    if (reply.payload.size() < 4 || entryBytes == 0) {
        return 0;
    }
    std::size_t count = reply.U32At(0);
    // The count in the reply is held to the entries that really arrived: 64 bytes with entries of
    // 20 hold (64 - 4) / 20 = 3, even if the count says 10.
    std::size_t present = (reply.payload.size() - 4) / entryBytes;
    if (count > present) {
        count = present;
    }
    // A capacity of 0 means no limit, so out then needs room for all the entries present.
    if (capacity != 0 && count > capacity) {
        count = capacity;
    }
    if (count != 0) {
        std::memcpy(out, reply.payload.data() + 4, count * entryBytes);
    }
    return static_cast<int>(count);
}

// ---- session ---------------------------------------------------------------------------

CameraSession::~CameraSession() {
    // A thread that is still joinable when destroyed ends the program, so the receiver has to be
    // joined first.
    Stop();
}

void CameraSession::Start(int fd) {
    // The session owns the descriptor from here on and closes it in Stop. running_ is set before
    // the thread exists because the loop tests it at once.
    fd_ = fd;
    running_ = true;
    receiver_ = std::thread([this] { ReceiveLoop(); });
}

void CameraSession::Stop() {
    // May run twice, as after a logout followed by the destructor: the second time there is no
    // thread to join and fd_ is -1. It joins the receiver, so it must not be called from a
    // callback, which runs on that thread.
    running_ = false;
    stopped_ = true;
    {
        // The shutdown wakes the receiver out of its poll or read. The descriptor is closed only
        // after the join, otherwise the thread could go on reading a number the system has already
        // given to another file.
        std::lock_guard<std::mutex> hold(sendLock_);
        if (fd_ >= 0) {
            ::shutdown(fd_, SHUT_RDWR);
        }
    }
    if (receiver_.joinable()) {
        receiver_.join();
    }
    {
        std::lock_guard<std::mutex> hold(sendLock_);
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    for (ReplySlot& slot : slots_) {
        // Taking the slot's lock before the notify keeps a waiter from missing it between its
        // check of stopped_ and going to sleep.
        std::lock_guard<std::mutex> hold(slot.lock);
        slot.arrived.notify_all();
    }
}

int CameraSession::Send(std::uint32_t command, std::uint32_t subId, const void* payload,
                        std::size_t length) {
    // The lock keeps messages of different threads from mixing on the wire, and keeps Stop from
    // closing the descriptor during a send.
    std::lock_guard<std::mutex> hold(sendLock_);
    if (fd_ < 0 || stopped_) {
        return -1;
    }
    return SendCameraMessage(fd_, command, subId, payload, length);
}

// Sends the bytes as they are, without adding a header. Success is the byte count here, not 0 as
// in Send.
int CameraSession::SendRaw(const void* data, std::size_t length) {
    std::lock_guard<std::mutex> hold(sendLock_);
    if (fd_ < 0 || stopped_) {
        return -1;
    }
    return SendAll(fd_, data, length);
}

std::unique_lock<std::mutex> CameraSession::TakeTurn(int slot) {
    // Allows one request at a time on a slot; the caller keeps the returned lock until its answer
    // is handled. A slot number out of range makes at() throw.
    return std::unique_lock<std::mutex>(slots_.at(static_cast<std::size_t>(slot)).turn);
}

void CameraSession::Arm(int slot) {
    ReplySlot& s = slots_.at(static_cast<std::size_t>(slot));
    std::lock_guard<std::mutex> hold(s.lock);
    // Clears what an earlier request left behind, so that a late answer to it is not taken for the
    // new one. Arming has to come before the send, since PushReply drops messages for a slot that
    // is not waiting.
    s.queue.clear();
    s.signalled = false;
    s.waiting = true;
}

void CameraSession::Disarm(int slot) {
    ReplySlot& s = slots_.at(static_cast<std::size_t>(slot));
    std::lock_guard<std::mutex> hold(s.lock);
    // From here on late replies are dropped instead of piling up.
    s.waiting = false;
    s.queue.clear();
    s.signalled = false;
}

CameraSession::WaitResult CameraSession::PopLatestReply(int slot, int waitMs, Message* out,
                                                        int subId) {
    ReplySlot& s = slots_.at(static_cast<std::size_t>(slot));
    // One deadline for the whole call: messages with other sub-ids wake the wait but do not extend
    // it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::unique_lock<std::mutex> hold(s.lock);
    for (;;) {
        // A connection that ended answers nothing more: its waits end at once.
        if (!s.arrived.wait_until(hold, deadline,
                                  [&] { return s.signalled || stopped_ || ended_; })) {
            return WaitResult::TimedOut;
        }
        // The signal is looked at before the end of the session, so a reply that came in just
        // before the connection ended is still delivered.
        if (!s.signalled) {
            return WaitResult::TimedOut;  // session ended
        }
        s.signalled = false;
        // The newest message of the wanted sub-id; the others are discarded.
        while (!s.queue.empty()) {
            // Taken from the back: with sub-ids 5, 7, 5, 9 queued and 7 wanted, 9 and 5 are
            // dropped, 7 is returned and the older 5 is cleared.
            Message message = std::move(s.queue.back());
            s.queue.pop_back();
            if (subId < 0 || message.header.subId == subId) {
                s.queue.clear();
                *out = std::move(message);
                return WaitResult::Got;
            }
        }
        // A negative subId matches any message, so getting here with one means the queue was empty
        // despite the signal. With a given sub-id the wait goes on until the deadline.
        if (subId < 0) {
            return WaitResult::Empty;
        }
    }
}

void CameraSession::PushReply(int slot, Message message) {
    ReplySlot& s = slots_.at(static_cast<std::size_t>(slot));
    std::lock_guard<std::mutex> hold(s.lock);
    // Nobody has asked for this message, so it is dropped.
    if (!s.waiting) {
        return;
    }
    // A full queue loses its oldest entry, because the reader wants the newest.
    if (s.queue.size() >= kSlotMaxMessages) {
        s.queue.erase(s.queue.begin());
    }
    s.queue.push_back(std::move(message));
    s.signalled = true;
    s.arrived.notify_all();
}

std::size_t CameraSession::Queued(int slot) {
    ReplySlot& s = slots_.at(static_cast<std::size_t>(slot));
    std::lock_guard<std::mutex> hold(s.lock);
    return s.queue.size();
}

void CameraSession::BeginRequest() {
    std::lock_guard<std::mutex> hold(idleLock_);
    // Counts the requests in progress, which WaitIdle waits to see fall to zero; each call needs
    // its EndRequest.
    ++runningRequests_;
}

void CameraSession::EndRequest() {
    std::lock_guard<std::mutex> hold(idleLock_);
    --runningRequests_;
    idleChanged_.notify_all();
}

bool CameraSession::WaitIdle(int waitMs) {
    std::unique_lock<std::mutex> hold(idleLock_);
    // False means that requests were still running when the time was up.
    return idleChanged_.wait_for(hold, std::chrono::milliseconds(waitMs),
                                 [&] { return runningRequests_ <= 0; });
}

void CameraSession::SetAlarmCallback(CameraAlarmCallback callback, void* user) {
    // Function and user pointer change under one lock, so Route cannot pair a new callback with an
    // old pointer. A null callback turns the reports off.
    std::lock_guard<std::mutex> hold(alarmLock_);
    alarmCallback_ = callback;
    alarmUser_ = user;
}

void CameraSession::SetTransparentCallback(CameraTransparentCallback callback, void* user) {
    std::lock_guard<std::mutex> hold(alarmLock_);
    transparentCallback_ = callback;
    transparentUser_ = user;
}

static CameraAlarmInfo DecodeAlarm(const Message& message) {
    std::uint8_t raw[camproto::kAlarmInfoBytes];
    // The copy is padded with zeros, so a short message gives zero fields at its end. The reads
    // below follow the order of the fields on the wire and must keep it.
    message.CopyPayload(raw, sizeof(raw));
    le::Reader r(raw, sizeof(raw));
    CameraAlarmInfo info{};
    info.kind = r.U32();
    info.channel = r.U32();
    info.state = r.U32();
    info.time.year = r.I32();
    info.time.month = r.I32();
    info.time.day = r.I32();
    info.time.hour = r.I32();
    info.time.minute = r.I32();
    info.time.second = r.I32();
    r.Bytes(info.text);
    return info;
}

static CameraTransparentBlock DecodeTransparent(const Message& message) {
    std::uint8_t raw[camproto::kTransparentBlockBytes];
    // Padded with zeros in the same way, so missing data bytes read as 0.
    message.CopyPayload(raw, sizeof(raw));
    le::Reader r(raw, sizeof(raw));
    CameraTransparentBlock block{};
    block.length = r.U32();
    r.Bytes(block.data);
    return block;
}

void CameraSession::Route(Message message) {
    // Runs on the receiver thread. A route of 0 or more is the slot to fill, negative ones are
    // special cases; parameter commands share one route and find their slot through the sub-id.
    // What matches nothing is dropped.
    int route = camproto::CommandRoute(message.header.command);
    if (route == camproto::kRouteByParameter) {
        route = camproto::ParameterSlot(message.header.subId, false);
    }
    if (route >= 0) {
        PushReply(route, std::move(message));
        return;
    }
    std::unique_lock<std::mutex> hold(alarmLock_);
    if (route == camproto::kRouteAlarm && alarmCallback_) {
        // Callback and pointer are copied and the lock released before the call, so the callback
        // may itself set a new one without a deadlock. Until it returns no further message is
        // read, so it must not wait for a reply on this session.
        CameraAlarmCallback callback = alarmCallback_;
        void* user = alarmUser_;
        hold.unlock();
        callback(DecodeAlarm(message), user);
    } else if (route == camproto::kRouteTransparent && transparentCallback_) {
        CameraTransparentCallback callback = transparentCallback_;
        void* user = transparentUser_;
        hold.unlock();
        callback(0, DecodeTransparent(message), user);
    }
}

void CameraSession::ReceiveLoop() {
    while (running_) {
        pollfd p{fd_, POLLIN, 0};
        // The silence limit: if no message begins within this time, the connection counts as lost.
        // Each message starts the wait afresh.
        int n = ::poll(&p, 1, GetSettings().silenceMs.load());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // The shutdown in Stop also makes poll return, so running_ is checked again before
        // anything is read.
        if (n <= 0 || !running_) {
            break;
        }
        // A begun message is whole within its deadline; the silence rule holds between them.
        const auto deadline = DeadlineIn(GetSettings().messageWaitMs.load());
        std::uint8_t raw[kHeaderBytes];
        // A header cut short ends the connection, because the start of the next message could no
        // longer be found.
        if (ReceiveAllBy(fd_, raw, sizeof(raw), deadline) != static_cast<int>(sizeof(raw))) {
            break;
        }
        Message message;
        message.header = camproto::DecodeHeader(raw);
        std::int64_t length = PayloadToRead(message.header);
        // A length over the limit ends the loop before any memory is reserved for it.
        if (length < 0) {
            break;
        }
        if (length > 0) {
            message.payload.resize(static_cast<std::size_t>(length));
            // The payload shares the header's deadline and gets only the time the header left
            // over.
            if (ReceiveAllBy(fd_, message.payload.data(), message.payload.size(), deadline) !=
                length) {
                break;
            }
        }
        Route(std::move(message));
    }
    // ended_ is set before the slots are woken, so waiting requests see it and return at once. The
    // descriptor stays open until Stop closes it.
    running_ = false;
    ended_ = true;
    for (ReplySlot& slot : slots_) {
        std::lock_guard<std::mutex> hold(slot.lock);
        slot.arrived.notify_all();
    }
}

// ---- handles ---------------------------------------------------------------------------

std::shared_ptr<CameraSession> CameraServerInfo::Session() {
    // Hands out a shared pointer, so a request keeps its session alive even if Logout empties the
    // record meanwhile.
    std::lock_guard<std::mutex> hold(lock);
    return session;
}

HandleTable& HandleTable::Instance() {
    static HandleTable table;
    return table;
}

HalvoHandle HandleTable::Add(std::shared_ptr<CameraServerInfo> record) {
    std::lock_guard<std::mutex> hold(lock_);
    // Handles only count up and are not used again after Remove, so an old handle cannot reach a
    // newer record. When the numbers run out, 0 is returned and the record is not stored.
    if (next_ == INT32_MAX) {
        return 0;
    }
    HalvoHandle handle = next_++;
    records_[handle] = std::move(record);
    return handle;
}

std::shared_ptr<CameraServerInfo> HandleTable::Find(HalvoHandle handle) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = records_.find(handle);
    // An unknown handle gives null. A found record stays alive for the caller even if another
    // thread removes it.
    return it == records_.end() ? nullptr : it->second;
}

std::shared_ptr<CameraServerInfo> HandleTable::Remove(HalvoHandle handle) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = records_.find(handle);
    if (it == records_.end()) {
        return nullptr;
    }
    // The record is moved out before the erase, so it is the caller who lets go of it, after the
    // table's lock is released.
    auto record = std::move(it->second);
    records_.erase(it);
    return record;
}

// ---- requests --------------------------------------------------------------------------

int Exchange(CameraServerInfo* record, int slot, std::uint16_t command, std::uint32_t subId,
             const void* payload, std::size_t length, int waitMs, Message* reply) {
    // Results: 0 for an answer, -1 if the send failed, -2 if no answer came in time or the session
    // ended, -3 without a session, -4 if the wait ended with an empty queue. The camera's own
    // result code stays in the reply for the caller to check.
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -3;
    }
    // Opened before the turn is taken, so it also spans the time spent queueing behind another
    // request, and it ends after the turn is given back.
    RequestScope scope(session);
    auto turn = session->TakeTurn(slot);
    // Armed before the send, as the answer may arrive before Send has even returned.
    session->Arm(slot);
    if (session->Send(command, subId, payload, length) != 0) {
        session->Disarm(slot);
        return -1;
    }
    switch (session->PopLatestReply(slot, waitMs, reply, -1)) {
        case CameraSession::WaitResult::Got:
            return 0;
        case CameraSession::WaitResult::Empty:
            return -4;
        default:
            session->Disarm(slot);
            return -2;
    }
}

int RequestResult(CameraServerInfo* record, int slot, std::uint16_t command, std::uint32_t subId,
                  const void* payload, std::size_t length, ResultMode mode, int subIdFilter) {
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    RequestScope scope(session);
    auto turn = session->TakeTurn(slot);
    session->Arm(slot);
    if (session->Send(command, subId, payload, length) != 0) {
        session->Disarm(slot);
        return -1;
    }
    Message reply;
    if (session->PopLatestReply(slot, GetSettings().requestWaitMs.load(), &reply, subIdFilter) !=
        CameraSession::WaitResult::Got) {
        session->Disarm(slot);
        return -1;
    }
    // Raw hands the camera's result code through; the other mode folds every non-zero code into
    // -1, the value also used for a failed send or wait.
    if (mode == ResultMode::Raw) {
        return reply.header.result;
    }
    return reply.header.result == 0 ? 0 : -1;
}

int RequestData(CameraServerInfo* record, int slot, std::uint16_t command, std::uint32_t subId,
                void* destination, std::size_t copyLength, int subIdFilter, bool rawResult) {
    auto session = record ? record->Session() : nullptr;
    // Checked before anything is sent, so a bad destination does not cost a round trip.
    if (!session || copyLength > kMaxPayloadBytes || (copyLength != 0 && !destination)) {
        return -1;
    }
    RequestScope scope(session);
    auto turn = session->TakeTurn(slot);
    session->Arm(slot);
    if (session->Send(command, subId, nullptr, 0) != 0) {
        session->Disarm(slot);
        return -1;
    }
    Message reply;
    const int waitMs = GetSettings().requestWaitMs.load();
    CameraSession::WaitResult got;
    // Empty comes back only with a negative filter, and each round then waits the full time anew.
    while ((got = session->PopLatestReply(slot, waitMs, &reply, subIdFilter)) ==
           CameraSession::WaitResult::Empty) {
    }
    if (got != CameraSession::WaitResult::Got) {
        session->Disarm(slot);
        return -1;
    }
    // When the camera refuses, the destination is left untouched.
    if (reply.header.result != 0) {
        return rawResult ? reply.header.result : -1;
    }
    // Fills all copyLength bytes, with zeros where the reply is shorter.
    reply.CopyPayload(destination, copyLength);
    return 0;
}

// ---- login and logout ------------------------------------------------------------------

static bool FamilyAccepted(std::uint32_t deviceType) {
    const Settings& s = GetSettings();
    // A setting of 0 stands for the built-in family; any other value replaces it.
    std::uint32_t first = s.familyFirst.load() ? s.familyFirst.load() : camproto::kFamilyFirst;
    std::uint32_t second = s.familySecond.load() ? s.familySecond.load() : camproto::kFamilySecond;
    std::uint16_t family = camproto::FamilyOf(deviceType);
    return family == first || family == second;
}

int Login(CameraServerInfo* record) {
    if (!record) {
        return -1;
    }
    // Held for the whole login, so logins and logouts of one record run one after another.
    // record->lock is taken only briefly, so Session() does not have to wait for the network.
    std::lock_guard<std::mutex> serial(record->loginLock);
    std::string address, user, password;
    int port = 0;
    {
        std::lock_guard<std::mutex> hold(record->lock);
        if (record->session) {
            return -1;  // already logged in
        }
        address = record->address;
        port = record->port;
        user = record->user;
        password = record->password;
    }
    const Settings& s = GetSettings();
    int fd = ConnectTcp(address.c_str(), port, s.connectWaitMs.load(), s.socketTimeoutMs.load());
    if (fd < 0) {
        return -1;
    }
    auto session = std::make_shared<CameraSession>();
    session->address = address;
    session->port = port;

    std::uint8_t request[camproto::kLoginRequestBytes] = {};
    {
        le::Writer w(request, sizeof(request));
        w.Text(user, camproto::kLoginUserBytes);
        w.Text(password, camproto::kLoginPasswordBytes);
        // Fills the gap after the password so that the time starts at its fixed offset.
        w.Fill(0, camproto::kLoginTimeOffset - w.Position());
        std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        // tm_year counts from 1900 and tm_mon from 0, so 113 and 0 go out as 2013 and 1.
        w.I32(local.tm_year + 1900);
        w.I32(local.tm_mon + 1);
        w.I32(local.tm_mday);
        w.I32(local.tm_hour);
        w.I32(local.tm_min);
        w.I32(local.tm_sec);
    }
    // Both slots are armed before the receiver starts, since the session id may arrive at any
    // moment and would otherwise be dropped.
    session->Arm(camproto::kSlotLogin);
    session->Arm(camproto::kSlotSessionId);
    session->Start(fd);
    // A send that fails shows up as a missing login reply, which the wait below turns into -1.
    session->Send(camproto::CAM_CMD_LOGIN, 0, request, sizeof(request));
    record->connected = 1;

    // Closes the connection on the way out. The session has not been put into the record yet, so
    // nobody else can be using it.
    auto fail = [&](int code) {
        session->Stop();
        return code;
    };
    // The login needs the camera's accepting reply; a link id alone is not a login.
    Message reply;
    if (session->PopLatestReply(camproto::kSlotLogin, s.loginReplyWaitMs.load(), &reply) !=
        CameraSession::WaitResult::Got) {
        return fail(-1);
    }
    // Codes 1 and 2 from the camera are passed on and other refusals become 255; -1 is kept for
    // failures without such an answer.
    switch (reply.header.result) {
        case 0:
            break;
        case 1:
            return fail(1);
        case 2:
            return fail(2);
        default:
            return fail(255);
    }
    session->userRight = reply.U32At(camproto::kLoginRightOffset);
    session->deviceType = reply.U32At(camproto::kLoginTypeOffset);
    if (!FamilyAccepted(session->deviceType)) {
        return fail(-1);
    }
    Message link;
    // The size is checked because U32At would read a missing link id as 0.
    if (session->PopLatestReply(camproto::kSlotSessionId, s.sessionIdWaitMs.load(), &link) !=
            CameraSession::WaitResult::Got ||
        link.header.result != 0 || link.payload.size() < 4) {
        return fail(-1);
    }
    session->linkId = link.U32At(0);
    // From now on stray messages for these two slots are dropped.
    session->Disarm(camproto::kSlotLogin);
    session->Disarm(camproto::kSlotSessionId);
    {
        std::lock_guard<std::mutex> hold(record->lock);
        // Published last, with rights, type and link id already filled in, so other threads see
        // either no session or a complete one.
        record->session = session;
    }
    record->loggedIn = 1;
    return 0;
}

int Logout(CameraServerInfo* record) {
    if (!record) {
        return -1;
    }
    std::lock_guard<std::mutex> serial(record->loginLock);
    std::shared_ptr<CameraSession> session;
    {
        std::lock_guard<std::mutex> hold(record->lock);
        // Once the session is out of the record, new requests find none and fail, and a second
        // logout gives -1.
        session = std::move(record->session);
        record->session = nullptr;
    }
    if (!session) {
        return -1;
    }
    record->StopStreams();
    // Has to come before Stop, after which Send refuses. No answer is awaited.
    session->Send(camproto::CAM_CMD_LOGOUT, 0, nullptr, 0);
    record->connected = 0;
    // Running requests end with the session (their waits wake) and are waited for.
    session->Stop();
    // The wait is bounded. A request that outlasts it still holds the session by its own shared
    // pointer.
    session->WaitIdle(GetSettings().logoutIdleWaitMs.load());
    record->loggedIn = 0;
    for (auto& open : record->streamOpen) {
        open = 0;
    }
    return 0;
}

}  // namespace halvo
