/*
 * Takes a firmware file over a message channel. The opening request is checked for its form, then
 * for the login's right, the refuse switch and the busy flag; only then is it acknowledged and the
 * chunks collected until the announced size is reached. Each stored chunk is answered with the
 * running total. Logins and uploads are guarded by one mutex, while the stall, fail and delay
 * controls are atomics read again for each chunk, so a test can change them during an upload.
 */
#include "devsim/UpgradeReceiver.h"

#include <poll.h>

#include <chrono>
#include <thread>

#include "corvane/ByteOrder.h"
#include "corvane/RecorderProtocol.h"

namespace devsim {

using namespace corvane;

namespace {

constexpr int kSliceMs = 50;
constexpr int kMessageWaitMs = 5000;
// A client that sends nothing for this long inside an upload has gone.
constexpr int kChunkWaitMs = 30000;

// The client closed its end (bytes it sent before may still wait unread).
bool PeerClosed(const MessageChannel& channel) {
    // A zero timeout makes this a mere look at the socket: nothing is read and the caller does not
    // wait.
    pollfd waiter{channel.fd(), POLLRDHUP, 0};
    return ::poll(&waiter, 1, 0) > 0 && (waiter.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace

void UpgradeReceiver::NoteLogin(std::uint32_t linkId, bool mayConfigure) {
    std::lock_guard<std::mutex> guard(lock_);
    logins_[linkId] = mayConfigure;
}

void UpgradeReceiver::ForgetLogin(std::uint32_t linkId) {
    std::lock_guard<std::mutex> guard(lock_);
    logins_.erase(linkId);
}

std::vector<RecorderUpload> UpgradeReceiver::Uploads() {
    std::lock_guard<std::mutex> guard(lock_);
    return uploads_;
}

// Sleeps in 10 ms steps so that a stop or a shutdown is noticed soon. 25 ms becomes three steps,
// and 0 only checks the two conditions.
bool UpgradeReceiver::Pause(MessageChannel& channel, const std::atomic<bool>& running,
                            int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (!running || channel.IsShutDown()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return running && !channel.IsShutDown();
}

bool UpgradeReceiver::Serve(MessageChannel& channel, const RecMessage& request,
                            std::uint32_t linkId, const std::atomic<bool>& running) {
    const std::uint32_t sequence = request.header.sequence;
    WireReader r(request.payload.data(), request.payload.size());
    const std::uint32_t size = r.U32();
    const std::string name = r.Text(kRecUpgradeNameBytes);
    if (!r.ok() || r.remaining() != 0 || size == 0 || size > kRecMaxFirmwareBytes) {
        channel.Send(REC_DATA_UPGRADE, sequence, REC_ERR_BAD_PARAMETER, {});
        return false;
    }
    // The right is copied out under the lock, so the lock is not held while a reply is sent. A
    // link without a noted login counts as having no right.
    bool mayConfigure = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = logins_.find(linkId);
        mayConfigure = found != logins_.end() && found->second;
    }
    if (!mayConfigure) {
        channel.Send(REC_DATA_UPGRADE, sequence, REC_ERR_NO_RIGHT, {});
        return false;
    }
    if (refuse_) {
        channel.Send(REC_DATA_UPGRADE, sequence, REC_ERR_REFUSED, {});
        return false;
    }
    // Testing and setting in one step lets just one of two simultaneous requests through.
    if (busy_.exchange(true)) {
        channel.Send(REC_DATA_UPGRADE, sequence, REC_ERR_BUSY, {});
        return false;
    }
    // Clears the busy flag on each return below. It must come after the flag was won, or a request
    // turned away as busy would free the place of the running upload.
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = false; }
    } release{busy_};

    std::size_t index = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        RecorderUpload upload;
        upload.name = name;
        upload.announced = size;
        uploads_.push_back(std::move(upload));
        // The entry exists before the first chunk, so an upload that breaks off is still listed
        // with `complete` false. Entries are not removed, which keeps the index good.
        index = uploads_.size() - 1;
    }
    if (!channel.Send(REC_DATA_UPGRADE, sequence, REC_OK, {})) {
        return false;
    }
    std::uint32_t stored = 0;
    int idleMs = 0;
    while (running && stored < size) {
        // The limits are compared between chunks: with chunks of 400 bytes a limit of 1000 takes
        // effect at 1200, and a limit of 0 before the first chunk.
        const std::int64_t stallAt = stallAfter_.load();
        if (stallAt >= 0 && stored >= stallAt) {
            ++stalled_;
            // Setting the limit to -1, or above what is stored, ends the stall and the upload goes
            // on.
            while (running && !channel.IsShutDown() && !PeerClosed(channel) &&
                   stallAfter_.load() >= 0 && stored >= stallAfter_.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            --stalled_;
            if (!running || channel.IsShutDown() || PeerClosed(channel)) {
                return false;
            }
        }
        const std::int64_t failAt = failAfter_.load();
        if (failAt >= 0 && stored >= failAt) {
            channel.Shutdown();
            return false;
        }
        RecMessage chunk;
        std::string error;
        IoStatus status =
            channel.Receive(chunk, kSliceMs, kRecMaxPayloadBytes, &error, kMessageWaitMs);
        if (status == IoStatus::Timeout) {
            // Short slices let the loop see `running` change; 600 silent ones in a row reach the
            // 30 second limit.
            idleMs += kSliceMs;
            if (idleMs >= kChunkWaitMs) {
                return false;
            }
            continue;
        }
        idleMs = 0;
        // Anything but a fitting chunk ends the upload, incomplete.
        if (status != IoStatus::Ok || chunk.header.command != REC_DATA_UPGRADE_CHUNK ||
            chunk.payload.empty() || chunk.payload.size() > kRecUpgradeChunkBytes ||
            chunk.payload.size() > size - stored) {
            return false;
        }
        // The pause comes before the chunk is counted, so a stop during it leaves the chunk out of
        // the record.
        if (!Pause(channel, running, chunkDelayMs_.load())) {
            return false;
        }
        stored += static_cast<std::uint32_t>(chunk.payload.size());
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto& upload = uploads_[index];
            upload.bytes.insert(upload.bytes.end(), chunk.payload.begin(), chunk.payload.end());
            upload.complete = stored == size;
        }
        std::vector<std::uint8_t> body;
        WireWriter(body).U32(stored);
        if (!channel.Send(REC_DATA_UPGRADE_CHUNK, chunk.header.sequence, REC_OK, body)) {
            return false;
        }
    }
    return stored == size;
}

}  // namespace devsim
