/*
 * Plays recordings from a camera, each over a data connection and receive thread of its own. A
 * start call sends the request, reads three values from the answer, launches the thread and enters
 * the object in a table whose id the other calls use. The thread joins blocks into frames and
 * hands them to the registered callback, while control messages from callers go out on the same
 * socket under sendLock_. callbackLock_ guards the callbacks, and running_ with an eventfd tells
 * the thread to end. Stopping joins the thread before the descriptors are closed.
 */
#include "camnet/media/Playback.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "camnet/CameraSession.h"
#include "camnet/media/DataConnection.h"
#include "camnet/media/Download.h"

namespace halvo {

using namespace camproto;

namespace {

constexpr int kReceiveBuffer = 307200;
// Longest quiet spell before the status callback is asked, and longest wait for the socket to take
// a continue message.
constexpr int kCycleMs = 100;
constexpr std::int32_t kCodeContinue = PLAY_CODE_CONTINUE;
constexpr auto kRegisterWaitMs = std::chrono::milliseconds(1000);

}  // namespace

PlayObject::PlayObject(HalvoHandle serverHandle, const std::uint8_t record[48])
    : server(serverHandle) {
    if (record) {
        std::memcpy(file, record, sizeof(file));
    }
}

// Destroying a std::thread that is still joinable would terminate the process.
PlayObject::~PlayObject() {
    Stop();
}

// On failure, Stop() releases whatever was already opened. `values` may have been written even
// when the result is false, as the first value is judged after all three are stored.
bool PlayObject::Start(const void* request, std::size_t requestBytes, std::int32_t values[3]) {
    auto record = HandleTable::Instance().Find(server);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return false;
    }
    fd_ = OpenDataConnection(*session, kReceiveBuffer);
    if (fd_ < 0) {
        return false;
    }
    std::vector<std::uint8_t> reply;
    if (RequestOnData(fd_, CAM_DATA_PLAY_CONTROL, request, requestBytes, &reply) != 0) {
        Stop();
        return false;
    }
    // A short answer is padded with zeros so that three values can be read: 4 bytes give
    // values[0], and the other two are 0. An empty answer gives a start value of 0, which is
    // refused below.
    reply.resize(reply.size() < 12 ? 12 : reply.size(), 0);
    for (int i = 0; i < 3; ++i) {
        values[i] = static_cast<std::int32_t>(le::LoadU32(reply.data() + 4 * i));
    }
    startValue = values[0];
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (startValue <= 0 || wake_ < 0) {
        Stop();
        return false;
    }
    // Set before the thread exists, since Run() would otherwise find it false and return at once.
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
}

// Can be called again, as each step checks whether there is something left to release. It waits
// for a running callback to return, so it must not be called from the receive thread, which would
// be joining itself.
void PlayObject::Stop() {
    running_ = false;
    {
        // Deliver() holds this lock from testing its condition until it sleeps. Taking it here
        // keeps the notification from falling in between and being missed.
        std::lock_guard<std::mutex> hold(callbackLock_);
        registered_.notify_all();  // a first frame waiting for its callback gives up
    }
    if (wake_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof(one));
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    // Taken only after the join, because the thread takes it in SendControl() and would otherwise
    // never finish. It also keeps a caller's control message from using the descriptor while it is
    // closed.
    std::lock_guard<std::mutex> hold(sendLock_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (wake_ >= 0) {
        ::close(wake_);
        wake_ = -1;
    }
}

// The payload is the code, then the value, each as four little-endian bytes: 300 goes out as 2C 01
// 00 00. The lock covers the whole send, so messages from callers and the receive thread do not
// mix on the socket.
int PlayObject::SendControl(std::int32_t code, std::int32_t value) {
    std::uint8_t payload[8];
    le::StoreU32(payload, static_cast<std::uint32_t>(code));
    le::StoreU32(payload + 4, static_cast<std::uint32_t>(value));
    std::lock_guard<std::mutex> hold(sendLock_);
    if (fd_ < 0) {
        return -1;
    }
    return SendCameraMessage(fd_, CAM_DATA_PLAY_CONTROL, 0, payload, sizeof(payload)) == 0 ? 0 : -1;
}

void PlayObject::SetDataCallback(CameraPlaybackDataCallback callback, void* user) {
    std::lock_guard<std::mutex> hold(callbackLock_);
    dataCallback_ = callback;
    dataUser_ = user;
    registered_.notify_all();
}

void PlayObject::SetStatusCallback(CameraPlaybackStatusCallback callback, void* user) {
    std::lock_guard<std::mutex> hold(callbackLock_);
    statusCallback_ = callback;
    statusUser_ = user;
}

// The callback is copied under the lock but called outside it, so it can register callbacks itself
// without a deadlock. `data` points into the assembler's buffer and is good only during the call.
void PlayObject::Deliver(const std::uint8_t* data, std::size_t size) {
    CameraPlaybackDataCallback callback;
    void* user;
    {
        std::unique_lock<std::mutex> hold(callbackLock_);
        if (!registrationAwaited_) {
            // The caller registers right after the start: frames the camera sent meanwhile
            // wait for it rather than being lost. Without a callback by then, frames are
            // dropped from here on.
            registered_.wait_for(hold, kRegisterWaitMs,
                                 [this] { return dataCallback_ != nullptr || !running_; });
            // The wait happens once per object; without this, each frame would be held up for a
            // second while no callback is set.
            registrationAwaited_ = true;
        }
        callback = dataCallback_;
        user = dataUser_;
    }
    if (callback) {
        callback(data, static_cast<std::int32_t>(size), user);
    }
}

// Returns 1 when the socket has something to report, 0 on time-out, and -1 on a poll error or once
// the object is stopping. The eventfd is not read back, so after Stop() has written to it, later
// waits end at once too.
int PlayObject::WaitFor(short events, int waitMs) {
    pollfd waiters[2] = {{fd_, events, 0}, {wake_, POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(waiters, 2, waitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0 || waiters[1].revents != 0 || !running_) {
        return -1;
    }
    if (ready == 0) {
        return 0;
    }
    // A hang-up or error still reads: the read then tells the end.
    return 1;
}

// Sends a continue message first, and again whenever the status callback returns 1. `failed` takes
// the value of running_ when the loop breaks off, so an end caused by Stop() is not reported as a
// failure.
void PlayObject::Run() {
    bool continuePending = true;
    bool failed = false;
    std::uint8_t payload[kMaxPacketPayloadBytes];
    while (running_) {
        if (continuePending) {
            if (WaitFor(POLLOUT, kCycleMs) != 1 || SendControl(kCodeContinue, 0) != 0) {
                failed = running_.load();
                break;
            }
            continuePending = false;
        }
        int ready = WaitFor(POLLIN, kCycleMs);
        if (ready < 0 && !running_) {
            break;
        }
        // Nothing arrived for a cycle: the status callback, run on this thread, may ask for
        // another continue message.
        if (ready != 1) {
            CameraPlaybackStatusCallback callback;
            void* user;
            {
                std::lock_guard<std::mutex> hold(callbackLock_);
                callback = statusCallback_;
                user = statusUser_;
            }
            if (callback && callback(user) == 1) {
                continuePending = true;
            }
            continue;
        }
        CameraPacketHeader header;
        // Up to 100 * 50 = 5000 ms for the first byte, though Stop() can end the wait through the
        // cancel check.
        BlockRead read = ReadBlock(
            fd_, kCycleMs * 50, [this] { return !running_.load(); }, &header, payload);
        if (read == BlockRead::Ended) {
            failed = running_.load();
            break;
        }
        if (read == BlockRead::Dropped) {
            continue;
        }
        // A block reported as Block was read whole, so its announced length is also the received
        // one.
        if (assembler_.AddPacket(header, payload, header.payloadLength) ==
            FrameAssembler::Outcome::Complete) {
            Deliver(assembler_.Frame(), assembler_.FrameSize());
            // Only after the delivery, since clearing sets the frame size to 0.
            assembler_.Clear();
        }
    }
    // A null frame of size 0 tells the data callback that playback ended without being stopped.
    // The object stays in the table and its socket open until the caller stops it.
    if (failed) {
        Deliver(nullptr, 0);
    }
    running_ = false;
}

PlayTable& PlayTable::Instance() {
    static PlayTable table;
    return table;
}

// Ids count upwards and are not reused, so an old id cannot reach a newer object. When they run
// out the result is -1.
CameraPlayObject PlayTable::Add(std::shared_ptr<PlayObject> object) {
    std::lock_guard<std::mutex> hold(lock_);
    if (next_ == INT32_MAX) {
        return -1;
    }
    CameraPlayObject id = next_++;
    objects_[id] = std::move(object);
    return id;
}

// The returned pointer shares ownership: the object outlives a Remove() on another thread until
// the caller is done with it.
std::shared_ptr<PlayObject> PlayTable::Find(CameraPlayObject id) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
}

// The object is handed back rather than stopped here, so the lock is not held while its thread is
// joined. A second call with the same id gets null.
std::shared_ptr<PlayObject> PlayTable::Remove(CameraPlayObject id) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = objects_.find(id);
    if (it == objects_.end()) {
        return nullptr;
    }
    auto object = std::move(it->second);
    objects_.erase(it);
    return object;
}

}  // namespace halvo

using namespace halvo;
using camproto::PLAY_CODE_POSITION;

namespace {

CameraPlayObject StartPlay(HalvoHandle handle, const std::uint8_t* file, const void* request,
                           std::size_t requestBytes, int32_t* values) {
    auto record = handle == 0 ? nullptr : HandleTable::Instance().Find(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    RequestScope scope(session);
    if (!values) {
        return -1;
    }
    auto object = std::make_shared<PlayObject>(handle, file);
    if (!object->Start(request, requestBytes, values)) {
        return -1;
    }
    CameraPlayObject id = PlayTable::Instance().Add(object);
    // Without an id no caller could stop the object, so its thread and connection end here.
    if (id == -1) {
        object->Stop();
    }
    return id;
}

std::shared_ptr<PlayObject> Find(CameraPlayObject id) {
    return id == 0 || id == -1 ? nullptr : PlayTable::Instance().Find(id);
}

// The message travels on the object's own connection, but the session of its handle must still
// exist, or the result is -1.
int Control(CameraPlayObject id, std::int32_t code, std::int32_t value) {
    auto object = Find(id);
    auto record = object ? HandleTable::Instance().Find(object->server) : nullptr;
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    RequestScope scope(session);
    return object->SendControl(code, value);
}

}  // namespace

extern "C" {

CameraPlayObject kx_net_startRemotePlay(HalvoHandle handle, CameraFileRecord file,
                                        int32_t* values) {
    // The camera takes the name up to its zero byte; a record without one has no name.
    const void* end = std::memchr(file.bytes, 0, sizeof(file.bytes));
    if (!end) {
        return -1;
    }
    std::uint8_t request[48] = {};
    // Bytes behind the name are not sent: a 10-character name copies 11 bytes and leaves the other
    // 37 of the request zero. The object itself is given the whole record.
    std::memcpy(request, file.bytes,
                static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - file.bytes) + 1);
    return StartPlay(handle, file.bytes, request, sizeof(request), values);
}

// The time segment is sent as it stands, and the object gets no file record.
CameraPlayObject kx_net_startRemotePlayByTime(HalvoHandle handle, CameraTimeSegment segment,
                                              int32_t* values) {
    return StartPlay(handle, nullptr, segment.bytes, sizeof(segment.bytes), values);
}

// The id leaves the table before the stop begins, so later lookups fail at once and a second stop
// returns -1.
int32_t kx_net_stopRemotePlay(CameraPlayObject id) {
    auto object = id == 0 || id == -1 ? nullptr : PlayTable::Instance().Remove(id);
    if (!object) {
        return -1;
    }
    object->Stop();
    return 0;
}

int32_t kx_net_stopRemotePlayByTime(CameraPlayObject id) {
    return kx_net_stopRemotePlay(id);
}

// Here the value comes before the code; Control() takes them the other way round.
int32_t kx_net_RemotePlayMode(CameraPlayObject id, int32_t value, int32_t code) {
    return Control(id, code, value);
}

int32_t kx_net_RemotePlayPosition(CameraPlayObject id, int32_t position) {
    return Control(id, PLAY_CODE_POSITION, position);
}

int32_t kx_net_RemotePlayPositionByTime(CameraPlayObject id, int32_t time) {
    return Control(id, PLAY_CODE_POSITION, time);
}

// Only enters an object in the table: no request is sent, no thread starts, and the handle is not
// looked up here.
CameraPlayObject kx_net_openRemotePlay(HalvoHandle handle, CameraFileRecord file) {
    return PlayTable::Instance().Add(std::make_shared<PlayObject>(handle, file.bytes));
}

int32_t kx_net_closeRemotePlay(CameraPlayObject id) {
    return kx_net_stopRemotePlay(id);
}

// Sets a flag on the object; no message goes to the camera.
int32_t kx_net_startPlayStream(CameraPlayObject id) {
    auto object = Find(id);
    if (!object) {
        return -1;
    }
    object->play = 1;
    return 0;
}

int32_t kx_net_stopPlayStream(CameraPlayObject id) {
    auto object = Find(id);
    if (!object) {
        return -1;
    }
    object->play = 0;
    return 0;
}

// Register within a second of the first complete frame, as later frames do not wait for a
// callback. It runs on the receive thread, and a null callback turns delivery off.
int32_t kx_net_registerServerPlayrecordDecodeCallback(CameraPlayObject id,
                                                      CameraPlaybackDataCallback callback,
                                                      void* user) {
    auto object = Find(id);
    if (!object) {
        return -1;
    }
    object->SetDataCallback(callback, user);
    return 0;
}

int32_t kx_net_registerServerPlayrecordStatusCallback(CameraPlayObject id,
                                                      CameraPlaybackStatusCallback callback,
                                                      void* user) {
    auto object = Find(id);
    if (!object) {
        return -1;
    }
    object->SetStatusCallback(callback, user);
    return 0;
}

}  // extern "C"
