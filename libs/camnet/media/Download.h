#pragma once

// What the transfers over data connections share: one exchange on a data connection, the
// reading of media blocks, and the AVI side of recording downloads.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "camnet/Halvo.h"
#include "camproto/CameraProtocol.h"

namespace halvo {

class CameraSession;
struct DownloadRecord;

// Sends one message and reads the answer whole: 0 with its payload (at most 131072 bytes)
// when the result byte is 0, else -1.
int RequestOnData(int fd, std::uint16_t command, const void* payload, std::size_t length,
                  std::vector<std::uint8_t>* reply);

enum class BlockRead {
    Block,    // header and payload read
    Dropped,  // a payload over 1400 bytes was read past and not kept
    Ended,    // time-out, cancelled, short read or closed connection
};
// One media block: up to `waitMs` for its first byte, then the whole block within the
// message wait (and by `until`), however slowly the camera sends it.
BlockRead ReadBlock(
    int fd, int waitMs, const std::function<bool()>& cancelled,
    camproto::CameraPacketHeader* header, std::uint8_t payload[camproto::kMaxPacketPayloadBytes],
    std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());

// Adds a block's payload to the status's received count, which stops at the largest int32
// (the record's fields are 32 bits; the download itself counts in 64).
void CountReceived(CameraDownloadStatus* status, std::uint32_t bytes);

// Mode 1 of a recording download, after the camera named the total (AviDownload.cpp).
int AviDownload(CameraSession& session, DownloadRecord& record, const void* request, bool byTime,
                const char* path, CameraDownloadStatus* status);
// Closes the AVI writer if one is open; called with the record's lock held.
void EndAviDownload(DownloadRecord& record);

}  // namespace halvo
