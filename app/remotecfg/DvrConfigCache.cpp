/*
 * Keeps two maps of configuration blocks, one with current values and one with defaults, and does
 * its device traffic through callbacks the caller passes in. Fill replaces both maps, after which
 * lookups lend pointers into them. Apply compares a page's block with the current one, writes it
 * if it differs and then updates the cached bytes, while StoreItem patches cached bytes without
 * writing. The defaults change only through Fill and Clear.
 */
#include "remotecfg/DvrConfigCache.h"

#include <cstring>

#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "rcframe/IRemoteConfigFrame.h"

namespace {

// The system block's fields that a saving page marks with +10000 when it changed them.
constexpr std::size_t kSystemMarkedOffsets[] = {20, 28, 12, 4, 32};
constexpr std::uint32_t kChangeMark = 10000;

}  // namespace

// The array has exactly kSessionIdCount places. Adding an id means raising that count too: a
// longer list does not compile, and a count set too high leaves zero ids at the end, which Fill
// would request.
const std::array<std::uint32_t, DvrConfigCache::kSessionIdCount>& DvrConfigCache::SessionIds() {
    using namespace corvane;
    // DVR_CFG_PTZ_CRUISES is left out: its users read and write it themselves.
    static const std::array<std::uint32_t, kSessionIdCount> ids = {
        DVR_CFG_DEVICE,
        DVR_CFG_SYSTEM,
        DVR_CFG_DATE_TIME,
        DVR_CFG_DST,
        DVR_CFG_MAIN_OUTPUT,
        DVR_CFG_SPOT_OUTPUT,
        DVR_CFG_LIVE_AUDIO,
        DVR_CFG_LIVE_DISPLAY,
        DVR_CFG_CHANNEL,
        DVR_CFG_VIDEO_COLOR,
        DVR_CFG_OSD,
        DVR_CFG_PRIVACY_MASK,
        DVR_CFG_ENCODE_CAPS,
        DVR_CFG_NET_ENCODE_CAPS,
        DVR_CFG_ENCODE_SCHEDULE,
        DVR_CFG_ENCODE_ALARM,
        DVR_CFG_ENCODE_NETWORK,
        DVR_CFG_RECORD,
        DVR_CFG_RECORD_CHANNEL,
        DVR_CFG_RECORD_PLAN_TIMED,
        DVR_CFG_RECORD_PLAN_MOTION,
        DVR_CFG_RECORD_PLAN_SENSOR,
        DVR_CFG_NETWORK,
        DVR_CFG_NETWORK_PORTS,
        DVR_CFG_DDNS,
        DVR_CFG_DDNS_SERVERS,
        DVR_CFG_SMTP,
        DVR_CFG_USERS,
        DVR_CFG_SENSOR,
        DVR_CFG_SENSOR_SCHEDULE,
        DVR_CFG_SENSOR_TRIGGER,
        DVR_CFG_SENSOR_CHANNELS,
        DVR_CFG_SENSOR_PTZ,
        DVR_CFG_MOTION,
        DVR_CFG_MOTION_SCHEDULE,
        DVR_CFG_MOTION_TRIGGER,
        DVR_CFG_MOTION_CHANNELS,
        DVR_CFG_MOTION_PTZ,
        DVR_CFG_AREA_ALARM,
        DVR_CFG_AREA_ALARM_SCHEDULE,
        DVR_CFG_AREA_ALARM_TRIGGER,
        DVR_CFG_AREA_ALARM_CHANNELS,
        DVR_CFG_VIDEO_LOSS_SCHEDULE,
        DVR_CFG_VIDEO_LOSS_TRIGGER,
        DVR_CFG_VIDEO_LOSS_CHANNELS,
        DVR_CFG_VIDEO_LOSS_PTZ,
        DVR_CFG_ALARM_OUT,
        DVR_CFG_ALARM_OUT_SCHEDULE,
        DVR_CFG_BUZZER,
        DVR_CFG_EXTRA_SCHEDULE,
        DVR_CFG_PTZ_SERIAL,
        DVR_CFG_PTZ_PRESETS,
        DVR_CFG_PTZ_PROTOCOLS,
        DVR_CFG_SNAPSHOT_CAPS,
        DVR_CFG_SNAPSHOT,
        DVR_CFG_EXCEPTION_DISK_FULL,
        DVR_CFG_EXCEPTION_IP_CONFLICT,
        DVR_CFG_EXCEPTION_NET_DOWN,
    };
    return ids;
}

// Collects into local maps and swaps them in at the end, so lookups made while the reads run still
// see the old cache. An id whose read fails has no entry afterwards, even if it had one before.
void DvrConfigCache::Fill(const Reader& read, const Progress& progress) {
    Map current;
    Map defaults;
    std::vector<std::uint8_t> reply(kReplyBufferBytes);
    const auto& ids = SessionIds();
    auto readInto = [&](Map& map, std::uint32_t id, int flag) {
        // One buffer serves every read, so only the n bytes of this reply may be used. A reply of
        // 16 bytes gives a block of 4.
        int n = read(id, reply.data(), kReplyBufferBytes, flag);
        // A reply that is only a header, or not even that, holds no block.
        if (n <= kReplyHeaderBytes || n > static_cast<int>(kReplyBufferBytes)) {
            return;
        }
        map[id].assign(reply.begin() + kReplyHeaderBytes, reply.begin() + n);
    };
    for (int i = 0; i < kSessionIdCount; ++i) {
        if (progress) {
            // Integer percentage before the read: 0 for the first id, 50 at index 29 and 98 at the
            // last, so 100 is not reported.
            progress(i * 100 / kSessionIdCount);
        }
        readInto(current, ids[i], 0);
        readInto(defaults, ids[i], 1);
    }
    current_ = std::move(current);
    default_ = std::move(defaults);
}

void DvrConfigCache::Clear() {
    current_.clear();
    default_.clear();
}

// The returned pointer belongs to the map and is valid until Fill or Clear. Apply and StoreItem
// overwrite the bytes in place, so a borrowed pointer then shows the new values.
const std::uint8_t* DvrConfigCache::Find(const Map& map, std::uint32_t configId, int* size) {
    auto it = map.find(configId);
    if (it == map.end()) {
        if (size != nullptr) {
            *size = 0;
        }
        return nullptr;
    }
    if (size != nullptr) {
        *size = static_cast<int>(it->second.size());
    }
    return it->second.data();
}

const std::uint8_t* DvrConfigCache::Current(std::uint32_t configId, int* size) const {
    return Find(current_, configId, size);
}

const std::uint8_t* DvrConfigCache::Default(std::uint32_t configId, int* size) const {
    return Find(default_, configId, size);
}

// Compares only the first `length` bytes, so a shorter block can match the start of a longer one.
// Length 0 matches any cached id.
bool DvrConfigCache::IsUnchanged(std::uint32_t configId, const void* data, int length) const {
    auto it = current_.find(configId);
    if (data == nullptr || it == current_.end() || length < 0 ||
        static_cast<std::size_t>(length) > it->second.size()) {
        return false;
    }
    return std::memcmp(it->second.data(), data, static_cast<std::size_t>(length)) == 0;
}

int DvrConfigCache::Apply(std::uint32_t configId, void* data, int length, const Writer& write) {
    auto it = current_.find(configId);
    // A block longer than the cached one cannot be compared or cached: refuse it whole.
    if (it == current_.end() || data == nullptr || length < 0 ||
        static_cast<std::size_t>(length) > it->second.size()) {
        return kApplyNoEntry;
    }
    auto* bytes = static_cast<std::uint8_t*>(data);
    auto size = static_cast<std::size_t>(length);
    // A change mark also counts as a difference: 10025 against a cached 25 leads to a write.
    if (std::memcmp(it->second.data(), bytes, size) == 0) {
        return kApplyUnchanged;
    }
    // On refusal both the cache and the caller's block stay as they were, marks included.
    if (write(configId, bytes, static_cast<std::uint32_t>(length)) == 0) {
        return kApplyRefused;
    }
    // The write may have waited with the window usable: the cache is looked up again.
    it = current_.find(configId);
    // If the entry has gone or shrunk meanwhile, the write still counts as saved, but nothing is
    // cached and the marks stay in the caller's block.
    if (it == current_.end() || size > it->second.size()) {
        return kApplySaved;
    }
    if (configId == corvane::DVR_CFG_SYSTEM) {
        // The recorder has seen the change marks; page and cache keep the plain values.
        for (std::size_t offset : kSystemMarkedOffsets) {
            // Skips fields the block does not fully hold: with 32 bytes the field at 28 is handled
            // and the one at 32 is not.
            if (offset + 4 > size) {
                continue;
            }
            std::uint32_t value = le::LoadU32(bytes + offset);
            // A marked 25 arrives as 10025 and is stored as 25; values below 10000 are left alone.
            if (value >= kChangeMark) {
                le::StoreU32(bytes + offset, value - kChangeMark);
            }
        }
    }
    // Cached bytes beyond `size` keep their old values.
    std::memcpy(it->second.data(), bytes, size);
    return kApplySaved;
}

bool DvrConfigCache::StoreItem(std::uint32_t configId, std::size_t offset, const void* item,
                               std::size_t bytes) {
    auto it = current_.find(configId);
    // The offset is checked first so that the subtraction cannot wrap. In a block of 100 bytes,
    // offset 90 takes 10 bytes but not 11.
    if (it == current_.end() || item == nullptr || offset > it->second.size() ||
        bytes > it->second.size() - offset) {
        return false;
    }
    std::memcpy(it->second.data() + offset, item, bytes);
    return true;
}
