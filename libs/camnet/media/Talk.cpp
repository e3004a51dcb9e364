/*
 * Opens a talk connection with one exchange of headers, then uses it both ways: the thread in Run
 * reads the camera's packets while Send writes the caller's bytes to the same socket. The two
 * sides share fd_, which is published and closed under lock_, and running_, which ends both loops
 * when cleared. Stop also signals wake_, an eventfd that gets the thread out of its poll at once.
 * A talk that ends from the camera's side closes its own socket, but its thread stays to be joined
 * by the next Start or Stop.
 */
#include "camnet/media/Talk.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "camnet/CameraSession.h"
#include "camnet/Halvo.h"
#include "camnet/HalvoSettings.h"

namespace halvo {

using namespace camproto;

namespace {

// Longest sleep of the thread's poll before it looks at running_ again.
constexpr int kCycleMs = 500;
constexpr int kRefused = 1;

}  // namespace

// Destroying a thread object that is still joinable would terminate the program, so the stop has
// to come first.
TalkLink::~TalkLink() {
    Stop();
}

void TalkLink::CloseSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Both the thread's end and Stop come here. The -1 keeps the second from closing a
        // descriptor number that may already belong to something else.
        fd_ = -1;
    }
}

// The exchange runs on a local descriptor that reaches fd_ once the camera has accepted, so until
// then Send finds no talk and returns 0. serial_ is held throughout, connect wait included: a Stop
// called meanwhile waits for the start to finish.
int TalkLink::Start(CameraSession& session) {
    std::lock_guard<std::mutex> serial(serial_);
    if (running_) {
        return -1;  // one talk a session
    }
    // Assigning a new thread to a joinable thread object would terminate the program.
    if (thread_.joinable()) {
        thread_.join();  // a talk the camera ended
    }
    const Settings& s = GetSettings();
    int fd = ConnectTcp(session.address.c_str(), session.port, s.dataConnectWaitMs.load(),
                        s.dataReadWaitMs.load());
    if (fd < 0) {
        return -1;
    }
    std::uint8_t raw[kHeaderBytes];
    CameraMsgHeader request;
    request.command = CAM_DATA_TALK;
    EncodeHeader(request, raw);
    if (SendAll(fd, raw, sizeof(raw)) != static_cast<int>(sizeof(raw))) {
        ::close(fd);
        return -2;
    }
    if (ReceiveAll(fd, raw, sizeof(raw)) != static_cast<int>(sizeof(raw))) {
        ::close(fd);
        return -3;
    }
    const std::uint8_t result = DecodeHeader(raw).result;
    if (result != 0) {
        ::close(fd);
        return result == kRefused ? -5 : -4;
    }
    {
        // Drops the callback of an earlier talk. The caller registers its own after the start;
        // packets that arrive before that are read and discarded.
        std::lock_guard<std::mutex> hold(session.callbackLock);
        session.talkCallback = nullptr;
        session.talkUser = nullptr;
    }
    // Still open after a talk the camera ended, and reusable then: only Stop writes to it, and
    // Stop closes it afterwards, so its count is zero here.
    if (wake_ < 0) {
        wake_ = ::eventfd(0, EFD_CLOEXEC);
    }
    if (wake_ < 0) {
        ::close(fd);
        return -1;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        fd_ = fd;
    }
    // Set before the thread exists, or Run could find it false and end at once.
    running_ = true;
    // The thread holds a plain reference, so the session must outlive it until the join.
    thread_ = std::thread([this, &session] { Run(&session); });
    return 0;
}

void TalkLink::Run(CameraSession* session) {
    std::uint8_t audio[kMaxPacketPayloadBytes];
    const int fd = fd_;
    // Gives -1 for a stop or a failed poll, 0 for a time-out and 1 for a readable socket. The wake
    // descriptor is tested first, so a stop wins over audio that is already waiting.
    auto wait = [&] {
        pollfd waiters[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
        int ready;
        do {
            ready = ::poll(waiters, 2, kCycleMs);
        } while (ready < 0 && errno == EINTR);
        if (ready < 0 || waiters[1].revents != 0 || !running_) {
            return -1;
        }
        return ready;
    };
    while (running_) {
        int ready = wait();
        if (ready < 0) {
            break;
        }
        if (ready == 0) {
            continue;
        }
        std::uint8_t raw[kPacketHeaderBytes];
        // The camera closing the connection ends the talk, as does a packet longer than
        // any the camera sends.
        if (ReceiveAll(fd, raw, sizeof(raw)) != static_cast<int>(sizeof(raw))) {
            break;
        }
        const std::uint32_t length = DecodePacketHeader(raw).payloadLength;
        // Checked before the read, as `audio` holds no more than the largest payload. A packet
        // without payload ends the talk too.
        if (length == 0 || length > kMaxPacketPayloadBytes) {
            break;
        }
        if (ReceiveAll(fd, audio, length) != static_cast<int>(length)) {
            break;
        }
        CameraTalkCallback callback;
        void* user;
        {
            // Copied under the lock but called outside it, so the callback may itself take
            // callbackLock. The audio pointer is good just for the call: the next packet
            // overwrites the buffer.
            std::lock_guard<std::mutex> hold(session->callbackLock);
            callback = session->talkCallback;
            user = session->talkUser;
        }
        if (callback) {
            callback(0, audio, static_cast<std::int32_t>(length), user);
        }
    }
    // Send holds lock_ for its whole run, so the socket cannot be closed in the middle of a send.
    std::lock_guard<std::mutex> hold(lock_);
    running_ = false;
    CloseSocket();
}

// The flag is cleared before the join because a Send in progress may hold lock_, which the thread
// needs to finish; the cleared flag ends that Send within a slice. lock_ is not taken until after
// the join for the same reason. A talk callback must not call this, as it would join its own
// thread.
void TalkLink::Stop() {
    std::lock_guard<std::mutex> serial(serial_);
    running_ = false;
    if (wake_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof(one));
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        CloseSocket();
    }
    // Closed after the join, since the thread polls this descriptor until it ends.
    if (wake_ >= 0) {
        ::close(wake_);
        wake_ = -1;
    }
}

int TalkLink::Send(const std::uint8_t* data, std::size_t size) {
    std::lock_guard<std::mutex> hold(lock_);
    if (fd_ < 0 || !data) {
        return 0;
    }
    // A camera that takes nothing more gets the talk send's wait, not the caller's life; the
    // wait is sliced so that a stop ends it too.
    constexpr int kSliceMs = 20;
    const auto deadline = DeadlineIn(GetSettings().talkSendWaitMs.load());
    std::size_t sent = 0;
    while (sent < size && running_) {
        ssize_t n = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A real socket error ends the send at once; a full buffer is retried until the deadline.
        // The deadline is looked at only when the socket takes nothing, so a slow send that keeps
        // moving may outlast it. If 1500 of 4000 bytes went out by then, the caller gets 1500.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) ||
            std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        pollfd writable{fd_, POLLOUT, 0};
        ::poll(&writable, 1, kSliceMs);
    }
    return static_cast<int>(sent);
}

}  // namespace halvo

using namespace halvo;

namespace {

std::shared_ptr<CameraSession> SessionOf(HalvoHandle handle) {
    auto record = handle == 0 ? nullptr : HandleTable::Instance().Find(handle);
    return record ? record->Session() : nullptr;
}

}  // namespace

extern "C" {

int32_t kx_net_startDualTalk(HalvoHandle handle) {
    auto session = SessionOf(handle);
    if (!session) {
        return -1;
    }
    RequestScope scope(session);
    return session->talk.Start(*session);
}

int32_t kx_net_stopDualTalk(HalvoHandle handle) {
    auto session = SessionOf(handle);
    if (!session) {
        return -1;
    }
    RequestScope scope(session);
    session->talk.Stop();
    return 0;
}

int32_t kx_net_sendAudioData(HalvoHandle handle, const uint8_t* data, int32_t length) {
    auto session = SessionOf(handle);
    if (!session) {
        return -1;
    }
    // Lengths of zero or less stop here, because a negative one would become a huge size in the
    // cast.
    return length <= 0 ? 0 : session->talk.Send(data, static_cast<std::size_t>(length));
}

}  // extern "C"
