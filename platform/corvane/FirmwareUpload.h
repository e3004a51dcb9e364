#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "corvane/MessageChannel.h"

namespace corvane {

// Reads a firmware file whole; false when it cannot be read, is empty or holds more than
// `maxBytes`.
bool ReadFirmwareFile(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>* bytes);

// The file name a firmware upload announces: the path's last component.
std::string FirmwareName(const char* path);

// Sends a firmware file over an upload connection that the peer has accepted, on a thread
// of its own: messages of `chunkCommand` of at most `chunkBytes`, one at a time, each
// answered by the peer with the u32 count of bytes it stored so far. Recorders and decoders
// upload the same way with commands of their own. Create it with std::make_shared.
class FirmwareUpload : public std::enable_shared_from_this<FirmwareUpload> {
public:
    FirmwareUpload(std::shared_ptr<MessageChannel> channel, std::uint16_t chunkCommand,
                   std::size_t chunkBytes, std::vector<std::uint8_t> file);
    ~FirmwareUpload();
    FirmwareUpload(const FirmwareUpload&) = delete;
    FirmwareUpload& operator=(const FirmwareUpload&) = delete;

    // The first chunk's sequence follows `requestSequence`.
    void Start(std::uint32_t requestSequence);
    // Percent the peer stored, 0-100 (100 once it holds the whole file); -1 once the upload
    // failed (connection lost, no answer in time, a count that does not match).
    int Percent() const;
    // Closes the connection and joins the thread. The peer keeps an incomplete upload.
    void Stop();

private:
    void Run(std::uint32_t sequence);

    std::shared_ptr<MessageChannel> channel_;
    const std::uint16_t chunkCommand_;
    const std::size_t chunkBytes_;
    std::vector<std::uint8_t> file_;
    std::atomic<int> percent_{0};
    std::atomic<bool> failed_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace corvane
