// Recording downloads as AVI: the frames come over a playback connection, asked for with
// continue packets, and each whole frame goes to the AVI writer.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "byteorder/LittleEndian.h"
#include "camnet/CameraSession.h"
#include "camnet/HalvoSettings.h"
#include "camnet/media/CameraAvi.h"
#include "camnet/media/DataConnection.h"
#include "camnet/media/Download.h"
#include "camnet/media/FrameAssembler.h"

namespace halvo {

using namespace camproto;

namespace {

// Length of one wait in the download loop, and so roughly how soon an idle download notices
// `stopped`.
constexpr int kCycleMs = 100;

// Gives poll's own result: 1 ready, 0 timed out, negative on an error. A signal restarts the full
// wait. An error or hang-up also counts as ready, and the following send or read then reports it.
int Wait(int fd, short events, int waitMs) {
    pollfd waiter{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&waiter, 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    return ready;
}

bool SendContinue(int fd) {
    std::uint8_t payload[8] = {};
    return SendCameraMessage(fd, CAM_DATA_PLAY_CONTROL, 0, payload, sizeof(payload)) == 0;
}

// Writes a whole frame, video or audio.
void WriteFrame(DownloadRecord& record, const FrameAssembler& assembler) {
    // The writer is looked up anew for each frame under the record's lock; without one the frame
    // is dropped.
    std::lock_guard<std::mutex> hold(record.lock);
    if (auto* writer = static_cast<CameraAviFile*>(record.writer)) {
        writer->Write(assembler.Frame(), assembler.FrameSize());
    }
}

}  // namespace

// Gives -1 when the download could not begin and 0 once the receive loop was entered, however that
// ended, so 0 does not mean the recording is complete. The socket and writer stay in the record on
// return; EndAviDownload frees the writer.
int AviDownload(CameraSession& session, DownloadRecord& record, const void* request, bool byTime,
                const char* path, CameraDownloadStatus* status) {
    {
        std::lock_guard<std::mutex> hold(record.lock);
        if (record.socket >= 0) {
            ::close(record.socket);
            record.socket = -1;
        }
    }
    int fd = OpenDataConnection(session, byTime ? 819200 : 307200);
    if (fd < 0) {
        return -1;
    }
    {
        // The socket is stored and the flag tested under one lock, so a stop taking that lock is
        // either seen here or finds the socket.
        std::lock_guard<std::mutex> hold(record.lock);
        record.socket = fd;
        if (record.stopped) {
            return -1;
        }
    }
    std::uint8_t start[116] = {};
    std::size_t startBytes = byTime ? 116 : 48;
    if (byTime) {
        std::memcpy(start, request, 116);
    } else {
        const auto* name = static_cast<const std::uint8_t*>(request);
        const void* end = std::memchr(name, 0, 48);
        if (!end) {
            return -1;  // a record without a zero byte has no name to ask for
        }
        // Copies the name with its zero byte and leaves the rest zero: a name of 5 characters
        // copies 6 bytes, and the other 42 of the 48 sent stay zero.
        std::memcpy(start, name,
                    static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - name) + 1);
    }
    std::vector<std::uint8_t> reply;
    // The reply's first four bytes, read as a signed number, must be positive: 0 and 0xFFFFFFFF
    // (-1) both count as a refusal.
    if (RequestOnData(fd, CAM_DATA_PLAY_CONTROL, start, startBytes, &reply) != 0 ||
        reply.size() < 4 || static_cast<std::int32_t>(le::LoadU32(reply.data())) <= 0) {
        return -1;
    }
    {
        std::lock_guard<std::mutex> hold(record.lock);
        if (record.stopped) {
            return -1;
        }
        // Made only after the camera has accepted, so a refused request leaves no file behind. The
        // unique_ptr frees the writer if Open fails.
        auto writer = std::make_unique<CameraAviFile>();
        if (!writer->Open(path, /*createNew=*/true)) {
            return -1;
        }
        record.writer = writer.release();
    }
    const int silenceMs = GetSettings().aviDownloadSilenceMs.load();
    FrameAssembler assembler;
    std::uint8_t payload[kMaxPacketPayloadBytes];
    bool continuePending = true;
    int silent = 0;
    while (record.remaining.load() > 0 && !record.stopped.load()) {
        if (continuePending) {
            int writable = Wait(fd, POLLOUT, kCycleMs);
            if (writable < 0) {
                break;
            }
            // Stays pending when the socket was not writable or the send failed, so the next turn
            // tries again.
            continuePending = !(writable == 1 && SendContinue(fd));
        }
        int ready = Wait(fd, POLLIN, kCycleMs);
        if (ready < 0) {
            break;
        }
        if (ready == 0) {
            // The camera keeps still until asked again; given up after the silence time.
            silent += kCycleMs;
            // With the default of 15000 ms, 150 empty waits of 100 ms in a row end the download.
            if (silent >= silenceMs) {
                break;
            }
            continuePending = true;
            continue;
        }
        silent = 0;
        CameraPacketHeader header;
        BlockRead read = ReadBlock(
            fd, kCycleMs * 50, [&] { return record.stopped.load(); }, &header, payload);
        if (read == BlockRead::Ended) {
            break;
        }
        if (read == BlockRead::Dropped) {
            continue;
        }
        if (assembler.AddPacket(header, payload, header.payloadLength) ==
            FrameAssembler::Outcome::Complete) {
            WriteFrame(record, assembler);
            assembler.Clear();
        }
        // Counts payload bytes of packets, whether or not they completed a frame. Dropped blocks
        // are not subtracted.
        record.remaining -= header.payloadLength;
        CountReceived(status, header.payloadLength);
    }
    return 0;
}

// Takes no lock itself, so no frame may be written meanwhile. Clearing the pointer makes a second
// call harmless.
void EndAviDownload(DownloadRecord& record) {
    if (auto* writer = static_cast<CameraAviFile*>(record.writer)) {
        writer->Close();
        delete writer;
        record.writer = nullptr;
    }
}

}  // namespace halvo
