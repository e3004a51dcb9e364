#pragma once

// Records of the device registry: the channel table, channel groups, the flat device copy
// that windows ask for, and the records of "config/rgn_dev.bin". The file records are read
// and written field by field through core/LittleEndian.h; the layouts below are the file's.

#include <cstddef>
#include <cstdint>

// Every text field of the registry: NUL-terminated, at most 63 bytes of text.
inline constexpr int kRegistryTextBytes = 64;
// Entries of the channel table; a channel's key is its index in it.
inline constexpr int kChannelTableSize = 4096;
// Slots of a group; a slot holding this value is empty.
inline constexpr int kGroupSlotCount = 4096;
inline constexpr std::int32_t kEmptyGroupSlot = 4096;
// Most channels one device may have.
inline constexpr int kMaxDeviceChannels = 255;

// Node types as GetType and DeviceTreeEntry report them.
enum : std::int32_t {
    TREE_NODE_REGION = 0,
    TREE_NODE_DEVICE = 1,
    TREE_NODE_ROOT = 2,
};

// One entry of the channel table and of the file. Free while deviceId is 0; freeing keeps
// key, number and name until the entry is claimed again.
struct ChannelRecord {
    std::int32_t deviceId;
    std::int32_t key;            // the entry's own index, set when claimed
    std::int32_t channelNumber;  // 0-based channel of the device
    char name[kRegistryTextBytes];
};
static_assert(sizeof(ChannelRecord) == 76);
static_assert(offsetof(ChannelRecord, key) == 4);
static_assert(offsetof(ChannelRecord, channelNumber) == 8);
static_assert(offsetof(ChannelRecord, name) == 12);

// One channel group: channel keys in the order they were added.
struct GroupRecord {
    std::int32_t id;
    std::int32_t slots[kGroupSlotCount];  // kEmptyGroupSlot marks an empty slot
    char name[kRegistryTextBytes];
};
static_assert(sizeof(GroupRecord) == 16452);
static_assert(offsetof(GroupRecord, slots) == 4);
static_assert(offsetof(GroupRecord, name) == 16388);

// The flat copy of a device, and the device record of the file.
struct DeviceRecord {
    std::int32_t id;
    std::int32_t parentId;  // the region holding the device
    std::uint16_t port;
    std::uint16_t channelCount;
    char host[kRegistryTextBytes];
    char user[kRegistryTextBytes];
    char password[kRegistryTextBytes];
    char name[kRegistryTextBytes];
    std::int32_t deviceType;
};
static_assert(sizeof(DeviceRecord) == 272);
static_assert(offsetof(DeviceRecord, parentId) == 4);
static_assert(offsetof(DeviceRecord, port) == 8);
static_assert(offsetof(DeviceRecord, channelCount) == 10);
static_assert(offsetof(DeviceRecord, host) == 12);
static_assert(offsetof(DeviceRecord, user) == 76);
static_assert(offsetof(DeviceRecord, password) == 140);
static_assert(offsetof(DeviceRecord, name) == 204);
static_assert(offsetof(DeviceRecord, deviceType) == 268);

// The region record of the file; parentId is 0 for a region directly under the root.
struct RegionRecord {
    std::int32_t id;
    std::int32_t parentId;
    char name[kRegistryTextBytes];
};
static_assert(sizeof(RegionRecord) == 72);
static_assert(offsetof(RegionRecord, parentId) == 4);
static_assert(offsetof(RegionRecord, name) == 8);

// The file's header; the records follow in this order: channel table, regions, devices,
// groups.
struct RegistryFileHeader {
    char magic[4];  // "KTVQ"
    std::int32_t version;
    std::int32_t nameLength;
    std::int32_t channelRecordCount;
    std::int32_t regionCount;
    std::int32_t deviceCount;
    std::int32_t groupCount;
};
static_assert(sizeof(RegistryFileHeader) == 28);
static_assert(offsetof(RegistryFileHeader, version) == 4);
static_assert(offsetof(RegistryFileHeader, nameLength) == 8);
static_assert(offsetof(RegistryFileHeader, channelRecordCount) == 12);
static_assert(offsetof(RegistryFileHeader, regionCount) == 16);
static_assert(offsetof(RegistryFileHeader, deviceCount) == 20);
static_assert(offsetof(RegistryFileHeader, groupCount) == 24);

inline constexpr char kRegistryFileMagic[4] = {'K', 'T', 'V', 'Q'};
inline constexpr std::int32_t kRegistryFileVersion = 1;

// One line of the flattened tree (memory only).
struct DeviceTreeEntry {
    std::int32_t parentId;
    std::int32_t id;
    std::int32_t nodeType;  // TREE_NODE_REGION or TREE_NODE_DEVICE
    char name[kRegistryTextBytes];
};

// Bytes of the recorder SDK's device information returned by a login.
inline constexpr std::size_t kDeviceSessionInfoBytes = 296;

// What a logged-in device keeps: attached to its node by the auto-login thread, logged out
// and freed when the device's address or login changes or the device goes.
struct DeviceSession {
    std::int32_t sdkDeviceHandle = 0;
    std::int32_t loginId = 0;
    std::uint8_t deviceInfo[kDeviceSessionInfoBytes] = {};
};

// Copies `text` into a registry text field: cut to at most 63 bytes (never inside a UTF-8
// character), terminated, and the rest of the field zeroed. Null copies as "".
void CopyRegistryText(char (&field)[kRegistryTextBytes], const char* text);

// True when the field holds its terminator within its 64 bytes.
bool IsRegistryTextTerminated(const char (&field)[kRegistryTextBytes]);
