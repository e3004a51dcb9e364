/*
 * Maps each recorder configuration id to the shape of its block, so that the size of a block can
 * be worked out from a device's own counts. A caller looks an id up with FindDvrConfig, turns the
 * two ConfigCount values of the row into numbers for the device at hand, and multiplies them with
 * the fixed item size. The table is constant and has one row for each id of DvrConfigId, so a new
 * id needs a row as well or the lookup will not find it.
 */
#pragma once

// Recorder configuration ids (`DVR_CFG_*`) and the geometry of their blocks: how many items
// a block holds on a recorder and how large one item is. A block travels as a
// 12-byte ConfigBlockHeader {u16 id, u16 item count, u16 item size, u16 0, i32 length}
// followed by its items when the whole device is asked for (channel -1), and as the bare
// item when one channel is asked for.

#include <cstddef>
#include <cstdint>

namespace corvane {

// The values are wire values: they go into the header's u16 id, so they must not be renumbered and
// a new one must stay at or below 0xFFFF. The bits above the low byte group related blocks, and
// the low byte tells them apart within the group.
enum DvrConfigId : std::uint32_t {
    DVR_CFG_DEVICE = 0x101,
    DVR_CFG_SYSTEM = 0x102,
    DVR_CFG_DATE_TIME = 0x103,
    DVR_CFG_DST = 0x104,
    DVR_CFG_MAIN_OUTPUT = 0x201,
    DVR_CFG_SPOT_OUTPUT = 0x202,
    DVR_CFG_LIVE_AUDIO = 0x203,
    DVR_CFG_LIVE_DISPLAY = 0x204,
    DVR_CFG_CHANNEL = 0x301,
    DVR_CFG_VIDEO_COLOR = 0x302,
    DVR_CFG_OSD = 0x303,
    DVR_CFG_PRIVACY_MASK = 0x304,
    DVR_CFG_ENCODE_CAPS = 0x401,
    DVR_CFG_NET_ENCODE_CAPS = 0x402,
    DVR_CFG_ENCODE_SCHEDULE = 0x403,
    DVR_CFG_ENCODE_ALARM = 0x404,
    DVR_CFG_ENCODE_NETWORK = 0x405,
    DVR_CFG_RECORD = 0x501,
    DVR_CFG_RECORD_CHANNEL = 0x502,
    DVR_CFG_RECORD_PLAN_TIMED = 0x503,
    DVR_CFG_RECORD_PLAN_MOTION = 0x504,
    DVR_CFG_RECORD_PLAN_SENSOR = 0x505,
    DVR_CFG_NETWORK = 0x601,
    DVR_CFG_NETWORK_PORTS = 0x602,
    DVR_CFG_DDNS = 0x603,
    // Its block is fixed in size on every recorder: 4 slots of 68 bytes make 272 bytes of items.
    DVR_CFG_DDNS_SERVERS = 0x604,
    DVR_CFG_SMTP = 0x605,
    DVR_CFG_USERS = 0x701,
    DVR_CFG_SENSOR = 0x801,
    DVR_CFG_SENSOR_SCHEDULE = 0x802,
    DVR_CFG_SENSOR_TRIGGER = 0x803,
    DVR_CFG_SENSOR_CHANNELS = 0x804,
    // Unlike the motion and video loss PTZ blocks, an item here has 4 bytes for each of the N
    // channels, extra ones included. With 16 channels and 4 extra an item is 80 bytes, where a
    // motion PTZ item is 64.
    DVR_CFG_SENSOR_PTZ = 0x805,
    DVR_CFG_MOTION = 0x901,
    DVR_CFG_MOTION_SCHEDULE = 0x902,
    DVR_CFG_MOTION_TRIGGER = 0x903,
    DVR_CFG_MOTION_CHANNELS = 0x904,
    DVR_CFG_MOTION_PTZ = 0x905,
    DVR_CFG_AREA_ALARM = 0xA01,
    DVR_CFG_AREA_ALARM_SCHEDULE = 0xA02,
    DVR_CFG_AREA_ALARM_TRIGGER = 0xA03,
    // This group ends here without a PTZ block, so 0xA05 is not an id and FindDvrConfig returns
    // null for it.
    DVR_CFG_AREA_ALARM_CHANNELS = 0xA04,
    DVR_CFG_VIDEO_LOSS_SCHEDULE = 0xB01,
    DVR_CFG_VIDEO_LOSS_TRIGGER = 0xB02,
    DVR_CFG_VIDEO_LOSS_CHANNELS = 0xB03,
    DVR_CFG_VIDEO_LOSS_PTZ = 0xB04,
    DVR_CFG_ALARM_OUT = 0xC01,
    DVR_CFG_ALARM_OUT_SCHEDULE = 0xC02,
    DVR_CFG_BUZZER = 0xC03,
    DVR_CFG_EXTRA_SCHEDULE = 0xC04,
    DVR_CFG_PTZ_SERIAL = 0xD01,
    DVR_CFG_PTZ_PRESETS = 0xD02,
    DVR_CFG_PTZ_CRUISES = 0xD03,
    DVR_CFG_PTZ_PROTOCOLS = 0xD04,
    // The numbering skips 0xE01 and 0xE02, which are the decoders' configuration ids in
    // DecoderProtocol.h.
    DVR_CFG_SNAPSHOT_CAPS = 0x1001,
    DVR_CFG_SNAPSHOT = 0x1002,
    DVR_CFG_EXCEPTION_DISK_FULL = 0x1100,
    DVR_CFG_EXCEPTION_IP_CONFLICT = 0x1101,
    DVR_CFG_EXCEPTION_NET_DOWN = 0x1102,
};

// What a block's item count (and, for the PTZ link blocks, its item size) follows.
enum class ConfigCount : std::uint8_t {
    // Also serves as the neutral multiplier in itemTimes, where it leaves the item size as it is.
    One,            // 1
    // Never smaller than Channels: 16 channels and 4 extra give N = 20 and C = 16. Mixing the two
    // up gives a wrong block size on a device with extra channels.
    AllChannels,    // N = channels + extra channels
    Channels,       // C
    AlarmInputs,    // S
    AlarmOutputs,   // O
    AudioChannels,  // A
    // The count is the number of slots, whatever number of accounts the recorder really has.
    Users,          // kDvrUserSlots
    DdnsProviders,  // kDvrDdnsProviderSlots
};

// Items of a whole-device block take count * itemBytes * itemTimes bytes, after the 12-byte
// header. For DVR_CFG_MOTION_PTZ on 16 channels an item is 4 * 16 = 64 bytes, and 16 items make
// 1024 bytes, 1036 with the header. When one channel is asked for, only the 64 bytes of the item
// travel.
struct DvrConfigGeometry {
    std::uint32_t id;
    ConfigCount count;
    // The size after multiplying by itemTimes has to fit the header's u16 item size. The largest
    // fixed part in the table is 6928; the 4-byte PTZ link items reach the limit only beyond 16383
    // channels.
    std::uint32_t itemBytes;  // fixed part of one item
    // Resolved against the same device counts as count, but it may name a different one:
    // DVR_CFG_SENSOR_PTZ has one item for each alarm input and scales each item by N.
    ConfigCount itemTimes;    // One, or the count the item size is multiplied by
};

// With 472 bytes a slot, the items of the user block take 64 * 472 = 30208 bytes.
inline constexpr std::uint32_t kDvrUserSlots = 64;
inline constexpr std::uint32_t kDvrUserItemBytes = 472;
// The DDNS providers a recorder lists (DVR_CFG_DDNS_SERVERS), 68 bytes each.
inline constexpr std::uint32_t kDvrDdnsProviderSlots = 4;

// The ids a recorder serves, in the order a configuration session reads them.
inline constexpr DvrConfigGeometry kDvrConfigTable[] = {
    {DVR_CFG_DEVICE, ConfigCount::One, 468, ConfigCount::One},
    {DVR_CFG_SYSTEM, ConfigCount::One, 52, ConfigCount::One},
    {DVR_CFG_DATE_TIME, ConfigCount::One, 272, ConfigCount::One},
    {DVR_CFG_DST, ConfigCount::One, 28, ConfigCount::One},
    {DVR_CFG_MAIN_OUTPUT, ConfigCount::AllChannels, 136, ConfigCount::One},
    {DVR_CFG_SPOT_OUTPUT, ConfigCount::AllChannels, 136, ConfigCount::One},
    {DVR_CFG_LIVE_AUDIO, ConfigCount::AudioChannels, 4, ConfigCount::One},
    {DVR_CFG_LIVE_DISPLAY, ConfigCount::One, 292, ConfigCount::One},
    {DVR_CFG_CHANNEL, ConfigCount::AllChannels, 140, ConfigCount::One},
    {DVR_CFG_VIDEO_COLOR, ConfigCount::AllChannels, 44, ConfigCount::One},
    {DVR_CFG_OSD, ConfigCount::AllChannels, 200, ConfigCount::One},
    {DVR_CFG_PRIVACY_MASK, ConfigCount::AllChannels, 68, ConfigCount::One},
    {DVR_CFG_ENCODE_CAPS, ConfigCount::One, 16, ConfigCount::One},
    {DVR_CFG_NET_ENCODE_CAPS, ConfigCount::AllChannels, 16, ConfigCount::One},
    {DVR_CFG_ENCODE_SCHEDULE, ConfigCount::AllChannels, 16, ConfigCount::One},
    {DVR_CFG_ENCODE_ALARM, ConfigCount::AllChannels, 16, ConfigCount::One},
    {DVR_CFG_ENCODE_NETWORK, ConfigCount::AllChannels, 16, ConfigCount::One},
    {DVR_CFG_RECORD, ConfigCount::One, 20, ConfigCount::One},
    {DVR_CFG_RECORD_CHANNEL, ConfigCount::AllChannels, 16, ConfigCount::One},
    {DVR_CFG_RECORD_PLAN_TIMED, ConfigCount::AllChannels, 1344, ConfigCount::One},
    {DVR_CFG_RECORD_PLAN_MOTION, ConfigCount::AllChannels, 1344, ConfigCount::One},
    {DVR_CFG_RECORD_PLAN_SENSOR, ConfigCount::AllChannels, 1344, ConfigCount::One},
    {DVR_CFG_NETWORK, ConfigCount::One, 296, ConfigCount::One},
    {DVR_CFG_NETWORK_PORTS, ConfigCount::One, 32, ConfigCount::One},
    {DVR_CFG_DDNS, ConfigCount::One, 540, ConfigCount::One},
    {DVR_CFG_DDNS_SERVERS, ConfigCount::DdnsProviders, 68, ConfigCount::One},
    {DVR_CFG_SMTP, ConfigCount::One, 1444, ConfigCount::One},
    {DVR_CFG_USERS, ConfigCount::Users, kDvrUserItemBytes, ConfigCount::One},
    {DVR_CFG_SENSOR, ConfigCount::AlarmInputs, 140, ConfigCount::One},
    {DVR_CFG_SENSOR_SCHEDULE, ConfigCount::AlarmInputs, 1344, ConfigCount::One},
    {DVR_CFG_SENSOR_TRIGGER, ConfigCount::AlarmInputs, 8, ConfigCount::One},
    {DVR_CFG_SENSOR_CHANNELS, ConfigCount::AlarmInputs, 32, ConfigCount::One},
    {DVR_CFG_SENSOR_PTZ, ConfigCount::AlarmInputs, 4, ConfigCount::AllChannels},
    {DVR_CFG_MOTION, ConfigCount::Channels, 2056, ConfigCount::One},
    {DVR_CFG_MOTION_SCHEDULE, ConfigCount::Channels, 1344, ConfigCount::One},
    {DVR_CFG_MOTION_TRIGGER, ConfigCount::Channels, 8, ConfigCount::One},
    {DVR_CFG_MOTION_CHANNELS, ConfigCount::Channels, 32, ConfigCount::One},
    {DVR_CFG_MOTION_PTZ, ConfigCount::Channels, 4, ConfigCount::Channels},
    {DVR_CFG_AREA_ALARM, ConfigCount::Channels, 2056, ConfigCount::One},
    {DVR_CFG_AREA_ALARM_SCHEDULE, ConfigCount::Channels, 1344, ConfigCount::One},
    {DVR_CFG_AREA_ALARM_TRIGGER, ConfigCount::Channels, 8, ConfigCount::One},
    {DVR_CFG_AREA_ALARM_CHANNELS, ConfigCount::Channels, 32, ConfigCount::One},
    {DVR_CFG_VIDEO_LOSS_SCHEDULE, ConfigCount::Channels, 1344, ConfigCount::One},
    {DVR_CFG_VIDEO_LOSS_TRIGGER, ConfigCount::Channels, 8, ConfigCount::One},
    {DVR_CFG_VIDEO_LOSS_CHANNELS, ConfigCount::Channels, 32, ConfigCount::One},
    {DVR_CFG_VIDEO_LOSS_PTZ, ConfigCount::Channels, 4, ConfigCount::Channels},
    {DVR_CFG_ALARM_OUT, ConfigCount::AlarmOutputs, 136, ConfigCount::One},
    {DVR_CFG_ALARM_OUT_SCHEDULE, ConfigCount::AlarmOutputs, 1344, ConfigCount::One},
    {DVR_CFG_BUZZER, ConfigCount::One, 4, ConfigCount::One},
    {DVR_CFG_EXTRA_SCHEDULE, ConfigCount::One, 1344, ConfigCount::One},
    {DVR_CFG_PTZ_SERIAL, ConfigCount::Channels, 32, ConfigCount::One},
    {DVR_CFG_PTZ_PRESETS, ConfigCount::Channels, 5136, ConfigCount::One},
    {DVR_CFG_PTZ_CRUISES, ConfigCount::Channels, 6928, ConfigCount::One},
    {DVR_CFG_PTZ_PROTOCOLS, ConfigCount::Channels, 72, ConfigCount::One},
    {DVR_CFG_SNAPSHOT_CAPS, ConfigCount::One, 112, ConfigCount::One},
    {DVR_CFG_SNAPSHOT, ConfigCount::One, 16, ConfigCount::One},
    {DVR_CFG_EXCEPTION_DISK_FULL, ConfigCount::One, 20, ConfigCount::One},
    {DVR_CFG_EXCEPTION_IP_CONFLICT, ConfigCount::One, 20, ConfigCount::One},
    {DVR_CFG_EXCEPTION_NET_DOWN, ConfigCount::One, 20, ConfigCount::One},
};

// Scans the table from the front and returns the first match, which is the only one because the
// ids are distinct. The pointer leads into the constant table, so it stays valid for the whole run
// and must not be freed.
inline const DvrConfigGeometry* FindDvrConfig(std::uint32_t id) {
    for (const auto& entry : kDvrConfigTable) {
        if (entry.id == id) {
            return &entry;
        }
    }
    // An id without a row gives null, so callers must test the result before they use the
    // geometry.
    return nullptr;
}

}  // namespace corvane
