// Firmware upgrade: the file goes to the camera over a data connection of its own in
// numbered blocks, then the camera's progress reports are followed until 100 percent.

#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "byteorder/LittleEndian.h"
#include "camnet/CameraSession.h"
#include "camnet/Halvo.h"
#include "camnet/HalvoSettings.h"
#include "camnet/HalvoUpgrade.h"
#include "camnet/media/DataConnection.h"

using namespace halvo;
using namespace camproto;

namespace {

constexpr int kFailed = -1;
// Kept apart from kFailed because it can arise only after the whole file was sent: the camera then
// fell silent or the session ended.
constexpr int kNoReport = 6;
constexpr std::size_t kReportBytes = kHeaderBytes + 4;

// unique_ptr does not call its deleter for null, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The request, its reply (read whole, payload unused) and the blocks.
int Upload(int fd, std::FILE* file, std::uint32_t length) {
    // The camera learns the total size first, then gets blocks numbered from 0. A file of two and
    // a half full payloads goes out as blocks 0, 1 and 2, the last half full; an empty file sends
    // no block and still succeeds.
    std::uint8_t size[4];
    le::StoreU32(size, length);
    if (SendCameraMessage(fd, CAM_DATA_UPGRADE, 0, size, sizeof(size)) != 0) {
        return kFailed;
    }
    std::uint8_t raw[kHeaderBytes];
    if (ReceiveAll(fd, raw, sizeof(raw)) != static_cast<int>(sizeof(raw))) {
        return kFailed;
    }
    CameraMsgHeader reply = DecodeHeader(raw);
    // The length is checked before it drives the loop below, so a bad reply cannot keep the upload
    // reading without end.
    if (reply.result != 0 || SignedLength(reply) < 0 || reply.payloadLength > kMaxPayloadBytes) {
        return kFailed;
    }
    std::uint8_t block[kPacketHeaderBytes + kMaxPacketPayloadBytes];
    // The reply's payload has to be taken off the stream although nobody uses it: the progress
    // reports follow on the same connection, and leftover bytes would be read as a report's
    // header. `block` serves as scratch space here.
    for (std::uint32_t left = reply.payloadLength; left > 0;) {
        std::size_t part = left < sizeof(block) ? left : sizeof(block);
        if (ReceiveAll(fd, block, part) != static_cast<int>(part)) {
            return kFailed;
        }
        left -= static_cast<std::uint32_t>(part);
    }
    std::uint32_t index = 0;
    for (std::uint32_t sent = 0; sent < length; ++index) {
        std::size_t n =
            length - sent < kMaxPacketPayloadBytes ? length - sent : kMaxPacketPayloadBytes;
        // Read in behind the room for the packet header, so that header and payload leave in one
        // send.
        if (std::fread(block + kPacketHeaderBytes, 1, n, file) != n) {
            return kFailed;  // the file changed or could not be read
        }
        CameraPacketHeader header;
        header.payloadLength = static_cast<std::uint32_t>(n);
        header.blockIndex = index;
        EncodePacketHeader(header, block);
        // A send that fails ends the upgrade now rather than at the missing report.
        if (SendAll(fd, block, kPacketHeaderBytes + n) !=
            static_cast<int>(kPacketHeaderBytes + n)) {
            return kFailed;
        }
        sent += static_cast<std::uint32_t>(n);
    }
    return 0;
}

// The upgrade's connection as a cancel sees it: registered while the upgrade runs, so a
// cancel never shuts down a socket already closed (the guard closes it after this ends).
class CancelScope {
public:
    // Publishes the socket without clearing the cancel flag. A cancel set earlier therefore still
    // counts, until halvo_setUpgradeCancelled is called with 0.
    CancelScope(CameraServerInfo& record, int fd) : record_(record) {
        std::lock_guard<std::mutex> hold(record_.upgradeLock);
        record_.upgradeSocket = fd;
    }
    ~CancelScope() {
        std::lock_guard<std::mutex> hold(record_.upgradeLock);
        // From here on a cancel sets just the flag.
        record_.upgradeSocket = -1;
    }
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;
    bool Cancelled() const { return record_.upgradeCancelled.load(); }

private:
    CameraServerInfo& record_;
};

// Follows the reports until one says 100. The wait limit applies to each report anew, so the
// upgrade as a whole has no time limit as long as the camera keeps reporting.
int Progress(CameraServerInfo* record, CameraSession* session, int fd, const CancelScope& cancel) {
    const int waitMs = GetSettings().upgradeReportWaitMs.load();
    for (;;) {
        if (cancel.Cancelled()) {
            return kFailed;
        }
        if (record->connected.load() == 0) {
            return kNoReport;
        }
        // Logout clears the flag while the wait runs: it ends the upgrade within a slice.
        int ready = WaitReadableUnless(fd, waitMs, [&] {
            return record->connected.load() == 0 || session->Stopped() || cancel.Cancelled();
        });
        // Tested before `ready`, because a wait ended by a cancel could otherwise be returned as
        // kNoReport.
        if (cancel.Cancelled()) {
            return kFailed;
        }
        if (ready != 1) {
            return kNoReport;
        }
        std::uint8_t raw[kReportBytes];
        // A report is read as a fixed header plus four bytes; the payload length in its header is
        // not consulted.
        if (ReceiveAll(fd, raw, sizeof(raw)) != static_cast<int>(sizeof(raw))) {
            return kFailed;
        }
        CameraMsgHeader header = DecodeHeader(raw);
        if (header.result != 0 || header.command != CAM_DATA_UPGRADE_STATUS) {
            return kFailed;
        }
        auto percent = static_cast<std::int32_t>(le::LoadU32(raw + kHeaderBytes));
        CameraUpgradeStatusCallback callback;
        void* user;
        {
            std::lock_guard<std::mutex> hold(session->callbackLock);
            callback = session->upgradeCallback;
            user = session->upgradeUser;
        }
        // Called before the test for 100, so the callback also sees the final report. It runs on
        // the thread that called the upgrade, without callbackLock held.
        if (callback) {
            callback(percent, user);
        }
        if (percent == 100) {
            return 0;
        }
    }
}

}  // namespace

extern "C" {

// Blocks its caller for the whole upgrade. Returns 0 after the report of 100 percent, -1 for a
// failure or a cancel, and 6 when the reports stop coming.
int32_t kx_net_upgradeSystem(HalvoHandle handle, const char* path) {
    auto record = handle == 0 ? nullptr : HandleTable::Instance().Find(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return kFailed;
    }
    RequestScope scope(session);
    if (!path) {
        return kFailed;
    }
    SocketGuard connection(OpenDataConnection(*session, 0));
    if (connection.Get() < 0) {
        return kFailed;
    }
    // Declared after `connection` and so destroyed before it: the socket is unregistered first and
    // closed second.
    CancelScope cancel(*record, connection.Get());
    // A cancel that came before the registration found no socket to shut down and left just the
    // flag; this test catches it.
    if (cancel.Cancelled()) {
        return kFailed;
    }
    File file(std::fopen(path, "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return kFailed;
    }
    // The offset at the end is the file's size. It travels as 32 bits, hence the upper limit, and
    // the position must return to the start before the upload reads.
    long length = std::ftell(file.get());
    if (length < 0 || static_cast<unsigned long>(length) > UINT32_MAX ||
        std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return kFailed;
    }
    // The flag is tested even after a complete upload, as a cancel may arrive once the last block
    // has been handed to the socket.
    if (Upload(connection.Get(), file.get(), static_cast<std::uint32_t>(length)) != 0 ||
        cancel.Cancelled()) {
        return kFailed;
    }
    file.reset();
    return Progress(record.get(), session.get(), connection.Get(), cancel);
}

// Needs a record but no session. The flag and the socket are handled under one lock, so a cancel
// either finds the socket registered or leaves a flag that the upgrade tests right after
// registering. Zero clears the flag for the next upgrade.
int32_t halvo_setUpgradeCancelled(HalvoHandle handle, int32_t cancelled) {
    auto record = handle == 0 ? nullptr : HandleTable::Instance().Find(handle);
    if (!record) {
        return kFailed;
    }
    std::lock_guard<std::mutex> hold(record->upgradeLock);
    record->upgradeCancelled = cancelled != 0;
    // Shutting down wakes a send or receive that is blocked on the socket, while the descriptor
    // stays open and owned by the upgrade's guard.
    if (cancelled != 0 && record->upgradeSocket >= 0) {
        ::shutdown(record->upgradeSocket, SHUT_RDWR);
    }
    return 0;
}

}  // extern "C"
