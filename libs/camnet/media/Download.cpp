// Pictures and recording downloads: each over a data connection of its own, the data in
// media packets whose payloads are written to the local file as they arrive.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "byteorder/LittleEndian.h"
#include "camnet/CameraSession.h"
#include "camnet/Halvo.h"
#include "camnet/HalvoSettings.h"
#include "camnet/media/DataConnection.h"
#include "camnet/media/Download.h"

using namespace halvo;
using namespace camproto;

namespace {

constexpr int kReceiveBuffer = 307200;
// Upper bound for the length a camera may announce for a picture; 1048577 is refused before any
// file is opened.
constexpr std::uint32_t kMaxPictureBytes = 1048576;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

namespace halvo {

// Sends one command and reads its answer on the same socket. A reply without payload is a success
// with an empty vector, so callers check the size before they load fields from it.
int RequestOnData(int fd, std::uint16_t command, const void* payload, std::size_t length,
                  std::vector<std::uint8_t>* reply) {
    std::uint8_t raw[kHeaderBytes];
    if (SendCameraMessage(fd, command, 0, payload, length) != 0) {
        return -1;
    }
    // One deadline covers header and payload together, so a camera that trickles bytes cannot
    // restart the wait with each read.
    const auto deadline = DeadlineIn(GetSettings().dataReadWaitMs.load());
    if (ReceiveAllBy(fd, raw, sizeof(raw), deadline) != static_cast<int>(sizeof(raw))) {
        return -1;
    }
    CameraMsgHeader header = DecodeHeader(raw);
    // The length comes from the camera and is checked before it sizes the buffer. A value with the
    // top bit set, such as 0xFFFFFFFF, reads as negative and is refused.
    if (header.result != 0 || SignedLength(header) < 0 || header.payloadLength > kMaxPayloadBytes) {
        return -1;
    }
    reply->assign(header.payloadLength, 0);
    if (!reply->empty() && ReceiveAllBy(fd, reply->data(), reply->size(), deadline) !=
                               static_cast<int>(reply->size())) {
        return -1;
    }
    return 0;
}

// Reads one media packet. Block means header and payload are filled in; Dropped means an oversized
// packet was consumed and the stream stands at the next header; Ended covers silence, cancellation
// and a failed read, after which the position within the stream is unknown and the caller has to
// give up.
BlockRead ReadBlock(int fd, int waitMs, const std::function<bool()>& cancelled,
                    CameraPacketHeader* header, std::uint8_t payload[kMaxPacketPayloadBytes],
                    std::chrono::steady_clock::time_point until) {
    std::uint8_t raw[kPacketHeaderBytes];
    if (WaitReadableUnless(fd, waitMs, cancelled) != 1) {
        return BlockRead::Ended;
    }
    // Begun, the block is whole by its deadline; a stop shuts the socket, ending the reads.
    const auto deadline = std::min(DeadlineIn(GetSettings().messageWaitMs.load()), until);
    if (ReceiveAllBy(fd, raw, sizeof(raw), deadline) != static_cast<int>(sizeof(raw))) {
        return BlockRead::Ended;
    }
    *header = DecodePacketHeader(raw);
    std::uint32_t length = header->payloadLength;
    if (length <= kMaxPacketPayloadBytes) {
        if (length > 0 && ReceiveAllBy(fd, payload, length, deadline) != static_cast<int>(length)) {
            return BlockRead::Ended;
        }
        return BlockRead::Block;
    }
    // Longer than any block may be: read past it, keep nothing.
    while (length > 0) {
        // Reads the excess in pieces that fit the payload buffer: a length of two and a half times
        // the limit takes two full reads and one half read. Each piece gets a fresh message
        // deadline, still capped by `until`.
        std::uint32_t part = length < kMaxPacketPayloadBytes ? length : kMaxPacketPayloadBytes;
        if (WaitReadableUnless(fd, waitMs, cancelled) != 1 ||
            ReceiveAllBy(fd, payload, part,
                         std::min(DeadlineIn(GetSettings().messageWaitMs.load()), until)) !=
                static_cast<int>(part)) {
            return BlockRead::Ended;
        }
        length -= part;
    }
    return BlockRead::Dropped;
}

void CountReceived(CameraDownloadStatus* status, std::uint32_t bytes) {
    // The sum is formed in 64 bits and stops at the field's maximum: 2147483600 plus 100 stores
    // 2147483647 instead of wrapping to a negative count.
    const std::int64_t sum = std::int64_t{status->received} + bytes;
    status->received = sum > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(sum);
}

static int CreateNewFile(const char* path, std::FILE** file) {
    // An existing file is never replaced: it may be an earlier download.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    *file = ::fdopen(fd, "wb");
    // The file was created just above, so it is removed again; left behind, it would make the next
    // attempt at this path fail on O_EXCL.
    if (!*file) {
        ::close(fd);
        std::remove(path);
        return -1;
    }
    return 0;
}

}  // namespace halvo

namespace {

// Fetches one picture into `path`. It uses its own connection and none of the session's download
// record, so it neither blocks a recording download nor is ended by the stop call.
int DownloadPicture(CameraSession& session, std::int32_t first, std::int32_t second,
                    const char* path) {
    SocketGuard connection(OpenDataConnection(session, kReceiveBuffer));
    if (connection.Get() < 0) {
        return -1;
    }
    std::uint8_t request[8];
    le::StoreU32(request, static_cast<std::uint32_t>(first));
    le::StoreU32(request + 4, static_cast<std::uint32_t>(second));
    std::vector<std::uint8_t> reply;
    if (RequestOnData(connection.Get(), CAM_DATA_PICTURE, request, sizeof(request), &reply) != 0 ||
        reply.size() < 8) {
        return -1;
    }
    // The picture's length is the second little-endian word of the reply, hence the minimum of
    // eight bytes above.
    const std::uint32_t length = le::LoadU32(reply.data() + 4);
    if (length == 0 || length > kMaxPictureBytes) {
        return -1;
    }
    // Opened only after the camera announced an acceptable length, so a refused request leaves a
    // file already at `path` untouched. From here on, unlike a recording download, the old content
    // is replaced.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
    if (!file) {
        return -1;
    }
    const int waitMs = GetSettings().downloadWaitMs.load();
    // The whole picture has a deadline: a camera that sends slowly cannot hold the caller.
    const auto deadline = DeadlineIn(GetSettings().pictureWaitMs.load());
    // Serves as the cancel test inside ReadBlock too, so the deadline also ends a wait for the
    // next packet.
    const auto late = [deadline] { return std::chrono::steady_clock::now() >= deadline; };
    std::uint8_t payload[kMaxPacketPayloadBytes];
    for (std::uint32_t remaining = length; remaining > 0;) {
        if (late()) {
            return -1;
        }
        CameraPacketHeader header;
        BlockRead read = ReadBlock(connection.Get(), waitMs, late, &header, payload, deadline);
        // An empty block would leave `remaining` unchanged, so it ends the picture as a failure.
        if (read == BlockRead::Ended || (read == BlockRead::Block && header.payloadLength == 0)) {
            return -1;
        }
        if (read == BlockRead::Dropped) {
            continue;
        }
        // More than announced: the length or the data is wrong, either way not the picture.
        if (header.payloadLength > remaining) {
            return -1;
        }
        if (std::fwrite(payload, 1, header.payloadLength, file.get()) != header.payloadLength) {
            return -1;
        }
        remaining -= header.payloadLength;
    }
    // Buffered bytes may reach the disk only at the close, so its result decides success. The
    // pointer is released first because its deleter would discard that result and close the file a
    // second time.
    return std::fclose(file.release()) == 0 ? 0 : -1;
}

// Closes what the download still holds; a stop may have closed the file already.
void EndDownload(DownloadRecord& record) {
    std::lock_guard<std::mutex> hold(record.lock);
    if (record.socket >= 0) {
        ::close(record.socket);
        record.socket = -1;
    }
    if (record.file) {
        std::fclose(record.file);
        record.file = nullptr;
    }
    EndAviDownload(record);
}

// Writes the payloads back to back until the announced total is used up. The lock is taken for
// each block after the network read, so a stop never waits for the camera.
int RawDownload(DownloadRecord& record, const char* path, CameraDownloadStatus* status) {
    {
        std::lock_guard<std::mutex> hold(record.lock);
        if (CreateNewFile(path, &record.file) != 0) {
            return -1;
        }
    }
    const int waitMs = GetSettings().downloadWaitMs.load();
    // A stop only shuts this socket down and leaves the closing to EndDownload on this thread, so
    // the descriptor number cannot be reused while the loop reads from it.
    const int fd = record.socket;
    std::uint8_t payload[kMaxPacketPayloadBytes];
    while (record.remaining.load() > 0) {
        CameraPacketHeader header;
        BlockRead read = ReadBlock(
            fd, waitMs, [&] { return record.stopped.load(); }, &header, payload);
        if (read == BlockRead::Ended) {
            return -1;
        }
        if (read == BlockRead::Dropped) {
            continue;
        }
        std::lock_guard<std::mutex> hold(record.lock);
        // A stop may have closed the file during the read; the test and the write share one hold
        // of the lock, so the file cannot vanish between them.
        if (!record.file) {
            return -1;  // stopped
        }
        if (std::fwrite(payload, 1, header.payloadLength, record.file) != header.payloadLength) {
            return -1;
        }
        record.remaining -= header.payloadLength;
        CountReceived(status, header.payloadLength);
    }
    std::lock_guard<std::mutex> hold(record.lock);
    // A stop sets `remaining` to 0, which ends the loop just as a finished download does. The
    // missing file tells the two apart, and a stopped download returns -1.
    if (!record.file) {
        return -1;
    }
    int closed = std::fclose(record.file);
    record.file = nullptr;
    return closed == 0 ? 0 : -1;
}

// Common path of both recording downloads: connect, claim the session's single download slot, send
// the request, then run the raw or AVI writer. `request` is passed on as opaque bytes, and
// `byTime` matters only to the AVI writer.
int DownloadRecording(HalvoHandle handle, const void* request, std::size_t requestBytes,
                      bool byTime, const char* path, CameraDownloadStatus* status,
                      std::int32_t mode) {
    auto record = handle == 0 ? nullptr : HandleTable::Instance().Find(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    RequestScope scope(session);
    DownloadRecord& download = session->download;
    download.mode = mode;
    if (!path || !status) {
        return -1;
    }
    *status = CameraDownloadStatus{0, 0, 0};
    int fd = OpenDataConnection(*session, kReceiveBuffer);
    if (fd < 0) {
        return -1;
    }
    {
        std::lock_guard<std::mutex> hold(download.lock);
        // The stored socket doubles as the busy mark. The refused call closes just its own
        // connection and returns without EndDownload, which would tear down the running one.
        if (download.socket >= 0) {
            ::close(fd);
            return -1;  // another download of this session runs
        }
        download.socket = fd;
        // Cleared under the same lock that publishes the socket: a stop that comes later finds the
        // socket and its flag stays set, while one left from before cannot end this download.
        download.stopped = false;
    }
    status->socket = static_cast<std::uint32_t>(fd);
    std::vector<std::uint8_t> reply;
    int result = -1;
    if (RequestOnData(fd, CAM_DATA_DOWNLOAD, request, requestBytes, &reply) == 0 &&
        reply.size() >= 4) {
        // The camera's u32 total is counted in 64 bits; the status field keeps its 32.
        const std::uint32_t total = le::LoadU32(reply.data());
        download.remaining = download.stopped.load() ? 0 : std::int64_t{total};
        // A total above 2147483647 shows as negative here: 3000000000 becomes -1294967296. The
        // loop counts with the 64-bit `remaining` instead.
        status->total = static_cast<std::int32_t>(total);
        result = mode == 1 ? AviDownload(*session, download, request, byTime, path, status)
                           : RawDownload(download, path, status);
    }
    // Runs on success and failure alike once the slot is claimed; resetting the socket to -1 is
    // what lets the next download start.
    EndDownload(download);
    return result;
}

}  // namespace

extern "C" {

int32_t kx_net_downloadPicture(HalvoHandle handle, int32_t first, int32_t second,
                               const char* path) {
    auto record = handle == 0 ? nullptr : HandleTable::Instance().Find(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    RequestScope scope(session);
    if (!path) {
        return -1;
    }
    return DownloadPicture(*session, first, second, path);
}

int32_t kx_net_downloadFile(HalvoHandle handle, CameraFileRecord file, const char* path,
                            CameraDownloadStatus* status, int32_t mode) {
    return DownloadRecording(handle, file.bytes, sizeof(file.bytes), false, path, status, mode);
}

int32_t kx_net_downloadFileByTime(HalvoHandle handle, CameraTimeSegment segment, const char* path,
                                  CameraDownloadStatus* status, int32_t mode) {
    return DownloadRecording(handle, segment.bytes, sizeof(segment.bytes), true, path, status,
                             mode);
}

// Ends the session's recording download from another thread. With none running it still returns 0,
// and the flag it sets is cleared when the next download claims the slot.
int32_t kx_net_stopDownloadFile(HalvoHandle handle) {
    auto record = handle == 0 ? nullptr : HandleTable::Instance().Find(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    RequestScope scope(session);
    DownloadRecord& download = session->download;
    std::lock_guard<std::mutex> hold(download.lock);
    // Both values are set before the shutdown, so the reader it wakes already sees the stop.
    download.remaining = 0;
    download.stopped = true;
    if (download.socket >= 0) {
        ::shutdown(download.socket, SHUT_RDWR);  // wakes the download, which closes it
    }
    // The file is closed here, so nothing more is written once this call returns. The socket
    // number stays in the record until the download thread ends, and a new download is refused
    // until then.
    if (download.file) {
        std::fclose(download.file);
        download.file = nullptr;
    }
    EndAviDownload(download);
    return 0;
}

int32_t kx_net_stopDownloadFileByTime(HalvoHandle handle) {
    // Both kinds of recording download share the session's one record, so one stop serves both.
    return kx_net_stopDownloadFile(handle);
}

}  // extern "C"
