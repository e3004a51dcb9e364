// The simulated camera's SD card: its disk information, and formats whose progress follows
// a script.

#include <algorithm>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "devsim/CameraServer.h"

namespace devsim {

using namespace camproto;

namespace {

// These two values repeat those of the enum in CameraServer.cpp; each set is private to its file,
// so a change has to be made in both.
constexpr std::uint8_t kResultRefused = 3;
constexpr std::uint8_t kResultBadParameter = 5;
constexpr std::size_t kFormatBlockBytes = 16;
constexpr std::size_t kDeviceNameOffset = 12;
constexpr std::size_t kDeviceNameBytes = 12;  // up to the size at 24, terminator included
constexpr std::size_t kSlotsOffset = 32;
constexpr std::size_t kSlotBytes = 24;

}  // namespace

// Takes no lock: SdCardReply runs with lock_ held by Answer, and SdCardInfo takes it first. lock_
// is a plain mutex, so locking here would deadlock.
Bytes CameraServer::StoredSdCardInfo() const {
    Bytes info(kDiskInfoBytes, 0);
    le::StoreU32(info.data(), static_cast<std::uint32_t>(sdCard_.disks));
    info[10] = sdCard_.fileSystem;
    info[11] = sdCard_.partitioned;
    // At most 11 bytes are copied, so the zero fill leaves a terminator before the size at 24.
    const std::size_t name = std::min(sdCard_.device.size(), kDeviceNameBytes - 1);
    std::memcpy(info.data() + kDeviceNameOffset, sdCard_.device.data(), name);
    le::StoreU64(info.data() + 24, sdCard_.size);
    // Slots start at 32, 56, 80 and 104, so the block must hold at least 128 bytes.
    for (std::size_t i = 0; i < 4; ++i) {
        const SdPartition& slot = sdCard_.slots[i];
        std::uint8_t* at = info.data() + kSlotsOffset + kSlotBytes * i;
        at[0] = slot.id;
        at[1] = slot.type;
        at[2] = slot.state;
        le::StoreU64(at + 8, slot.total);
        le::StoreU64(at + 16, slot.free);
    }
    return info;
}

Bytes CameraServer::SdCardReply(std::uint16_t command, const Bytes& body, std::uint8_t* result) {
    switch (command) {
        case CAM_CMD_GET_DISK_INFO:
            return StoredSdCardInfo();
        case CAM_CMD_DISK_FORMAT:
            // Recorded before the checks, so SdFormats also shows malformed and refused requests.
            sdFormats_.push_back(body);
            if (body.size() != kFormatBlockBytes) {
                *result = kResultBadParameter;
            } else if (sdCard_.refuseFormat || sdCard_.disks < 1) {
                *result = kResultRefused;
            } else if (nextResult_.count(command) == 0) {  // a result armed refuses it
                sdFormatStep_ = 0;
            }
            return {};
        case CAM_CMD_DISK_FORMAT_STATUS: {
            // u32 at 4: the progress in percent.
            Bytes reply(8, 0);
            std::int32_t progress = 100;
            // Each poll moves one step along the script: with {0, 40, 100}, three polls answer 0,
            // 40 and 100, and the step goes 0, 1, 2, then -1. A script that ends at 40 keeps
            // answering 40 and never empties the card. With no format running the answer is 100.
            if (sdFormatStep_ >= 0 && !sdCard_.formatProgress.empty()) {
                const std::size_t last = sdCard_.formatProgress.size() - 1;
                const std::size_t step = std::min(static_cast<std::size_t>(sdFormatStep_), last);
                progress = sdCard_.formatProgress[step];
                if (step < last) {
                    ++sdFormatStep_;
                } else if (progress == 100) {
                    sdFormatStep_ = -1;  // done: the card is empty again
                    for (SdPartition& slot : sdCard_.slots) {
                        slot.free = slot.total;
                    }
                }
            }
            le::StoreU32(reply.data() + 4, static_cast<std::uint32_t>(progress));
            return reply;
        }
        default:
            return {};
    }
}

void CameraServer::SetSdCard(SdCardOptions card) {
    std::lock_guard<std::mutex> guard(lock_);
    sdCard_ = std::move(card);
    // A format under way ends with the old card; the recorded requests stay.
    sdFormatStep_ = -1;
}

Bytes CameraServer::SdCardInfo() {
    std::lock_guard<std::mutex> guard(lock_);
    return StoredSdCardInfo();
}

std::vector<Bytes> CameraServer::SdFormats() {
    std::lock_guard<std::mutex> guard(lock_);
    return sdFormats_;
}

}  // namespace devsim
