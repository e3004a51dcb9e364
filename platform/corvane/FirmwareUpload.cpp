/*
 * Loads a firmware image into memory and pushes it to a peer chunk by chunk, in lock step.
 * ReadFirmwareFile produces the bytes that a FirmwareUpload takes over; Start runs Run on a thread
 * that holds its own reference to the object, and Run moves on only after the peer has confirmed
 * the current chunk. Progress and failure leave that thread through atomics that Percent reads.
 * Stop ends the exchange by shutting the channel down.
 */
#include "corvane/FirmwareUpload.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "corvane/ByteOrder.h"
#include "corvane/CorvaneSettings.h"
#include "corvane/RecorderProtocol.h"
#include "threads/ThreadReaper.h"

namespace corvane {

bool ReadFirmwareFile(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    if (path == nullptr || *path == '\0') {
        return false;
    }
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr) {
        return false;
    }
    std::uint8_t block[65536];
    std::size_t got = 0;
    bool readError = false;
    // Reading goes at most one block past the limit, enough for the size check at the end to
    // reject the file. With a limit of 100000, the second full block brings the size to 131072 and
    // the loop ends.
    while (bytes->size() <= maxBytes && (got = std::fread(block, 1, sizeof(block), in)) > 0) {
        bytes->insert(bytes->end(), block, block + got);
    }
    readError = std::ferror(in) != 0;
    std::fclose(in);
    return !readError && !bytes->empty() && bytes->size() <= maxBytes;
}

std::string FirmwareName(const char* path) {
    std::string name = path != nullptr ? path : "";
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) {
        name = name.substr(slash + 1);
    }
    return name;
}

FirmwareUpload::FirmwareUpload(std::shared_ptr<MessageChannel> channel, std::uint16_t chunkCommand,
                               std::size_t chunkBytes, std::vector<std::uint8_t> file)
    : channel_(std::move(channel)),
      chunkCommand_(chunkCommand),
      chunkBytes_(chunkBytes),
      file_(std::move(file)) {}

FirmwareUpload::~FirmwareUpload() {
    Stop();
}

void FirmwareUpload::Start(std::uint32_t requestSequence) {
    thread_ = std::thread(
        [self = shared_from_this(), requestSequence] { self->Run(requestSequence + 1); });
}

int FirmwareUpload::Percent() const {
    return failed_.load() ? -1 : percent_.load();
}

void FirmwareUpload::Stop() {
    stop_ = true;
    channel_->Shutdown();
    if (thread_.joinable()) {
        // The thread's own reference can be the last one, so the destructor may run on this very
        // thread, which cannot join itself.
        if (thread_.get_id() == std::this_thread::get_id()) {
            threads::ThreadReaper::Instance().Adopt(std::move(thread_));
        } else {
            thread_.join();
        }
    }
}

void FirmwareUpload::Run(std::uint32_t sequence) {
    std::size_t sent = 0;
    while (sent < file_.size() && !stop_.load()) {
        const std::size_t size = std::min(chunkBytes_, file_.size() - sent);
        if (!channel_->Send(chunkCommand_, 0, sequence, 0, file_.data() + sent, size)) {
            // A send that breaks because Stop shut the channel does not count as a failed upload.
            failed_ = !stop_.load();
            return;
        }
        RecMessage answer;
        for (;;) {
            std::string error;
            IoStatus status =
                channel_->Receive(answer, RequestTimeoutMs(), kRecMaxPayloadBytes, &error);
            if (status != IoStatus::Ok) {
                failed_ = !stop_.load();
                channel_->Shutdown();
                return;
            }
            // Messages with another sequence or command are skipped, and the next receive gets the
            // full timeout again.
            if (answer.header.sequence == sequence && answer.header.command == chunkCommand_) {
                break;
            }
        }
        // The count is cumulative: a 2500-byte file in chunks of 1000 needs the answers 1000, 2000
        // and 2500, which give 40, 80 and 100 percent.
        if (answer.header.result != REC_OK || answer.payload.size() != 4 ||
            LoadU32(answer.payload.data()) != sent + size) {
            failed_ = true;
            channel_->Shutdown();
            return;
        }
        sent += size;
        ++sequence;
        percent_ = static_cast<int>(static_cast<std::uint64_t>(sent) * 100 / file_.size());
    }
    channel_->Shutdown();
}

}  // namespace corvane
