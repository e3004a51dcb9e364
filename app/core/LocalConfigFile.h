#pragma once

// The store of "config/config.dat": this computer's own settings, kept as typed blocks in
// the recorder's block format (a block header followed by its items). A missing file is
// created with a full default configuration; the program itself reads and writes only the
// local folders and the log keep periods.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/LittleEndian.h"

constexpr std::uint32_t kConfigFileMagic = 0x0132B803;  // 20101123
constexpr std::int32_t kConfigFileHeaderSize = 488;
constexpr std::size_t kConfigBlocksOffset = 520;  // 32 never-written bytes follow the header
constexpr std::size_t kConfigBlockListHeaderSize = 12;

// Local blocks of this program.
constexpr std::uint16_t CFG_LOCAL_FOLDERS = 0xF01;
constexpr std::uint16_t CFG_LOCAL_LOG_KEEP = 0xF02;

// Recorder and decoder block ids of the default file (0xGGII: group, index). They live in
// a namespace of their own so that the recorder SDK may define the same names.
namespace config_block {
constexpr std::uint16_t DVR_CFG_DEVICE = 0x101;
constexpr std::uint16_t DVR_CFG_SYSTEM = 0x102;
constexpr std::uint16_t DVR_CFG_DATE_TIME = 0x103;
constexpr std::uint16_t DVR_CFG_DST = 0x104;
constexpr std::uint16_t DVR_CFG_MAIN_OUTPUT = 0x201;
constexpr std::uint16_t DVR_CFG_SPOT_OUTPUT = 0x202;
constexpr std::uint16_t DVR_CFG_LIVE_AUDIO = 0x203;
constexpr std::uint16_t DVR_CFG_LIVE_DISPLAY = 0x204;
constexpr std::uint16_t DVR_CFG_CHANNEL = 0x301;
constexpr std::uint16_t DVR_CFG_VIDEO_COLOR = 0x302;
constexpr std::uint16_t DVR_CFG_OSD = 0x303;
constexpr std::uint16_t DVR_CFG_PRIVACY_MASK = 0x304;
constexpr std::uint16_t DVR_CFG_ENCODE_CAPS = 0x401;
constexpr std::uint16_t DVR_CFG_NET_ENCODE_CAPS = 0x402;
constexpr std::uint16_t DVR_CFG_ENCODE_SCHEDULE = 0x403;
constexpr std::uint16_t DVR_CFG_ENCODE_ALARM = 0x404;
constexpr std::uint16_t DVR_CFG_ENCODE_NETWORK = 0x405;
constexpr std::uint16_t DVR_CFG_RECORD = 0x501;
constexpr std::uint16_t DVR_CFG_RECORD_CHANNEL = 0x502;
constexpr std::uint16_t DVR_CFG_RECORD_PLAN_TIMED = 0x503;
constexpr std::uint16_t DVR_CFG_RECORD_PLAN_MOTION = 0x504;
constexpr std::uint16_t DVR_CFG_RECORD_PLAN_SENSOR = 0x505;
constexpr std::uint16_t DVR_CFG_NETWORK = 0x601;
constexpr std::uint16_t DVR_CFG_NETWORK_PORTS = 0x602;
constexpr std::uint16_t DVR_CFG_DDNS = 0x603;
constexpr std::uint16_t DVR_CFG_DDNS_SERVERS = 0x604;
constexpr std::uint16_t DVR_CFG_SMTP = 0x605;
constexpr std::uint16_t DVR_CFG_USERS = 0x701;
constexpr std::uint16_t DVR_CFG_SENSOR = 0x801;
constexpr std::uint16_t DVR_CFG_SENSOR_SCHEDULE = 0x802;
constexpr std::uint16_t DVR_CFG_SENSOR_TRIGGER = 0x803;
constexpr std::uint16_t DVR_CFG_SENSOR_CHANNELS = 0x804;
constexpr std::uint16_t DVR_CFG_SENSOR_PTZ = 0x805;
constexpr std::uint16_t DVR_CFG_MOTION = 0x901;
constexpr std::uint16_t DVR_CFG_MOTION_SCHEDULE = 0x902;
constexpr std::uint16_t DVR_CFG_MOTION_TRIGGER = 0x903;
constexpr std::uint16_t DVR_CFG_MOTION_CHANNELS = 0x904;
constexpr std::uint16_t DVR_CFG_MOTION_PTZ = 0x905;
constexpr std::uint16_t DVR_CFG_AREA_ALARM = 0xA01;
constexpr std::uint16_t DVR_CFG_AREA_ALARM_SCHEDULE = 0xA02;
constexpr std::uint16_t DVR_CFG_AREA_ALARM_TRIGGER = 0xA03;
constexpr std::uint16_t DVR_CFG_AREA_ALARM_CHANNELS = 0xA04;
constexpr std::uint16_t DVR_CFG_VIDEO_LOSS_SCHEDULE = 0xB01;
constexpr std::uint16_t DVR_CFG_VIDEO_LOSS_TRIGGER = 0xB02;
constexpr std::uint16_t DVR_CFG_VIDEO_LOSS_CHANNELS = 0xB03;
constexpr std::uint16_t DVR_CFG_VIDEO_LOSS_PTZ = 0xB04;
constexpr std::uint16_t DVR_CFG_ALARM_OUT = 0xC01;
constexpr std::uint16_t DVR_CFG_ALARM_OUT_SCHEDULE = 0xC02;
constexpr std::uint16_t DVR_CFG_BUZZER = 0xC03;
constexpr std::uint16_t DVR_CFG_EXTRA_SCHEDULE = 0xC04;
constexpr std::uint16_t DVR_CFG_PTZ_SERIAL = 0xD01;
constexpr std::uint16_t DVR_CFG_PTZ_PRESETS = 0xD02;
constexpr std::uint16_t DVR_CFG_PTZ_CRUISES = 0xD03;
constexpr std::uint16_t DVR_CFG_PTZ_PROTOCOLS = 0xD04;
constexpr std::uint16_t DEC_CFG_DEVICE_INFO = 0xE01;
constexpr std::uint16_t DEC_CFG_NETWORK = 0xE02;
}  // namespace config_block

// The device information handed to CLocalConfigFile::Open; only used to size the default
// blocks of a new file. Every byte before 456 is opaque to the store.
struct LocalDeviceInfo {
    std::uint8_t leading[456];
    std::uint8_t audioChannelCount;  // live-audio items
    std::uint8_t channelCount;
    std::uint8_t extraChannelCount;
    std::uint8_t alarmInputCount;
    std::uint8_t alarmOutputCount;
    std::uint8_t trailing[7];
};
static_assert(sizeof(LocalDeviceInfo) == 468);
static_assert(offsetof(LocalDeviceInfo, audioChannelCount) == 456);
static_assert(offsetof(LocalDeviceInfo, channelCount) == 457);
static_assert(offsetof(LocalDeviceInfo, extraChannelCount) == 458);
static_assert(offsetof(LocalDeviceInfo, alarmInputCount) == 459);
static_assert(offsetof(LocalDeviceInfo, alarmOutputCount) == 460);
static_assert(offsetof(LocalDeviceInfo, trailing) == 461);

// The block every caller passes: zero except bytes 456..465 = 8, 16, 16, 20, 4, 0, 0, 1, 1, 1.
LocalDeviceInfo DefaultLocalDeviceInfo();

struct ConfigFileHeader {
    std::int32_t headerSize;  // 488
    std::uint32_t magic;      // kConfigFileMagic
    std::int32_t endOffset;   // just behind the last block
    std::int32_t blockCount;
    std::int32_t version;  // 0
    LocalDeviceInfo deviceInfo;
};
static_assert(sizeof(ConfigFileHeader) == 488);
static_assert(offsetof(ConfigFileHeader, magic) == 4);
static_assert(offsetof(ConfigFileHeader, endOffset) == 8);
static_assert(offsetof(ConfigFileHeader, blockCount) == 12);
static_assert(offsetof(ConfigFileHeader, version) == 16);
static_assert(offsetof(ConfigFileHeader, deviceInfo) == 20);

struct ConfigBlockHeader {
    std::uint16_t id;
    std::uint16_t itemCount;
    std::uint16_t itemSize;
    std::uint16_t reserved;  // 0
    std::int32_t length;     // itemCount * itemSize bytes of items follow
};
static_assert(sizeof(ConfigBlockHeader) == 12);
static_assert(offsetof(ConfigBlockHeader, itemCount) == 2);
static_assert(offsetof(ConfigBlockHeader, itemSize) == 4);
static_assert(offsetof(ConfigBlockHeader, reserved) == 6);
static_assert(offsetof(ConfigBlockHeader, length) == 8);

// Starts the buffer of CLocalConfigFile::ReadBlocks and WriteBlocks: the list header, then
// `blockCount` block headers, then the items of those blocks in the same order.
struct ConfigBlockListHeader {
    std::int32_t headerSize;  // 12
    std::int32_t blockCount;
    std::uint32_t magic;  // kConfigFileMagic
};
static_assert(sizeof(ConfigBlockListHeader) == 12);
static_assert(offsetof(ConfigBlockListHeader, blockCount) == 4);
static_assert(offsetof(ConfigBlockListHeader, magic) == 8);

// The one item of CFG_LOCAL_FOLDERS. Folders are NUL-terminated UTF-8 and end with '/'.
struct LocalFoldersItem {
    std::int32_t size;  // 412
    char snapshotFolder[132];
    std::int32_t snapshotValue;
    char downloadFolder[132];
    std::int32_t downloadValue;
    char recordFolder[132];
    std::int32_t packMinutes;  // length of one local recording file
};
static_assert(sizeof(LocalFoldersItem) == 412);
static_assert(offsetof(LocalFoldersItem, snapshotFolder) == 4);
static_assert(offsetof(LocalFoldersItem, snapshotValue) == 136);
static_assert(offsetof(LocalFoldersItem, downloadFolder) == 140);
static_assert(offsetof(LocalFoldersItem, downloadValue) == 272);
static_assert(offsetof(LocalFoldersItem, recordFolder) == 276);
static_assert(offsetof(LocalFoldersItem, packMinutes) == 408);

// The one item of CFG_LOCAL_LOG_KEEP. Keep codes: 0 = 1 day, 1 = 15 days, 2 = 30 days,
// anything else = never purged.
struct LocalLogKeepItem {
    std::int32_t size;  // 12
    std::int32_t alarmKeep;
    std::int32_t operationKeep;
};
static_assert(sizeof(LocalLogKeepItem) == 12);
static_assert(offsetof(LocalLogKeepItem, alarmKeep) == 4);
static_assert(offsetof(LocalLogKeepItem, operationKeep) == 8);

// The records as little-endian bytes. A read that runs out of data returns false.
void WriteRecord(le::Writer& out, const LocalDeviceInfo& record);
void WriteRecord(le::Writer& out, const ConfigFileHeader& record);
void WriteRecord(le::Writer& out, const ConfigBlockHeader& record);
void WriteRecord(le::Writer& out, const ConfigBlockListHeader& record);
void WriteRecord(le::Writer& out, const LocalFoldersItem& record);
void WriteRecord(le::Writer& out, const LocalLogKeepItem& record);
bool ReadRecord(le::Reader& in, LocalDeviceInfo* record);
bool ReadRecord(le::Reader& in, ConfigFileHeader* record);
bool ReadRecord(le::Reader& in, ConfigBlockHeader* record);
bool ReadRecord(le::Reader& in, ConfigBlockListHeader* record);
bool ReadRecord(le::Reader& in, LocalFoldersItem* record);
bool ReadRecord(le::Reader& in, LocalLogKeepItem* record);

// Why an operation of the store failed.
enum class LocalConfigResult {
    kOk,
    kNotOpen,            // the store has not been opened (or was closed)
    kFolderNotCreated,   // the "config" folder neither exists nor could be made
    kCannotOpen,         // the file exists but cannot be read
    kSaveFailed,         // the file could not be written; the previous file is kept
    kBadDeviceInfo,      // channel counts beyond what the default blocks can hold
    kTruncated,          // the file is shorter than its header or its header says
    kBadVersion,         // the header carries a version the store does not know
    kCorruptBlock,       // a block's header or its items run past the end of the file
    kNoBlocks,           // none of the requested blocks is in the file
    kBadBlockList,       // a block list buffer whose sizes do not add up
    kBlockSizeMismatch,  // a block to write differs in length from the stored block
};
const char* LocalConfigResultText(LocalConfigResult result);

// The default blocks of group 1..15 (ids 0x1xx .. 0xFxx) for `info`: always reports the
// group's length and block count; builds the blocks only when `buffer` is given. False
// for a group number outside 1..15 or counts the blocks cannot hold (C + E above 255).
bool BuildDefaultConfigGroup(int group, const LocalDeviceInfo& info,
                             std::vector<std::uint8_t>* buffer, std::size_t* length,
                             std::uint16_t* blockCount);

// Default folders of a new file: `$HOME/Tamok/<leaf>/` ("Pic", "Backup", "Record").
std::string DefaultLocalFolder(const char* leaf);

// Safe to call from any thread: one lock guards the whole store. The file is read whole
// when the store opens; reads are served from that copy, and every write saves a complete
// new file through a temporary file and a rename, so a failed save keeps the old one.
class CLocalConfigFile {
public:
    CLocalConfigFile() = default;
    CLocalConfigFile(const CLocalConfigFile&) = delete;
    CLocalConfigFile& operator=(const CLocalConfigFile&) = delete;

    // Opens `programFolder`/config/config.dat (GetProgramFolder() when null or empty),
    // creating the "config" folder and a default file when the file is missing. `info`
    // only sizes a new file. True also when the store is open already.
    bool Open(const LocalDeviceInfo& info, const char* programFolder = nullptr,
              LocalConfigResult* result = nullptr);
    void Close();
    bool IsOpen() const;
    std::string Path() const;

    // Recorded only; callers pass 0 after Open.
    void SetMode(int mode);
    int Mode() const;

    // A new block list buffer with the first stored block of each listed id (missing ids
    // are skipped; false when none exists). Frame rates of the encoding blocks come back
    // in working form. On failure `buffer` is left empty.
    bool ReadBlocks(const std::vector<std::uint16_t>& ids, std::vector<std::uint8_t>* buffer,
                    LocalConfigResult* result = nullptr);

    // Writes the items of every listed block over the first stored block of its id (ids
    // not in the file are skipped) and saves the file. Nothing is written when the buffer
    // is malformed or a block's length differs from the stored one.
    bool WriteBlocks(const std::uint8_t* buffer, std::size_t length,
                     LocalConfigResult* result = nullptr);
    bool WriteBlocks(const std::vector<std::uint8_t>& buffer, LocalConfigResult* result = nullptr) {
        return WriteBlocks(buffer.data(), buffer.size(), result);
    }

    // The steps of Open, for a store whose path Open has set: saves a new default file
    // for the kept device information; reads the file and checks its header, then builds
    // the index (the store is open after it succeeds); re-indexes the file as read.
    bool WriteDefaults(LocalConfigResult* result = nullptr);
    bool CheckHeader(LocalConfigResult* result = nullptr);
    bool BuildIndex(LocalConfigResult* result = nullptr);

    // The u16 at +6 of each 16-byte item of blocks 0x403..0x405 is stored as frames per
    // five (standard 1) or six (otherwise) fields.
    static std::uint16_t FrameRateToStored(std::uint16_t working, int videoStandard);
    static std::uint16_t FrameRateToWorking(std::uint16_t stored, int videoStandard);

private:
    struct IndexEntry {
        ConfigBlockHeader header;
        std::size_t offset;  // of the block header in the file
    };

    LocalConfigResult OpenLocked(const LocalDeviceInfo& info, const char* programFolder);
    LocalConfigResult WriteDefaultsLocked();
    LocalConfigResult CheckHeaderLocked();
    LocalConfigResult BuildIndexLocked(const std::vector<std::uint8_t>& image,
                                       std::vector<IndexEntry>* index) const;
    LocalConfigResult ReadBlocksLocked(const std::vector<std::uint16_t>& ids,
                                       std::vector<std::uint8_t>* buffer) const;
    LocalConfigResult WriteBlocksLocked(const std::uint8_t* buffer, std::size_t length);
    const IndexEntry* FindBlock(std::uint16_t id) const;
    void ConvertFrameRates(std::uint16_t id, std::uint8_t* items, std::size_t length,
                           bool toStored) const;

    mutable std::mutex storeLock_;  // guards every member below
    bool open_ = false;
    int mode_ = 0;
    int videoStandard_ = 0;    // nothing in the program changes it
    int expectedVersion_ = 0;  // of the file header
    std::string path_;
    LocalDeviceInfo deviceInfo_{};
    ConfigFileHeader header_{};
    std::vector<std::uint8_t> image_;  // the whole file as last read or saved
    std::vector<IndexEntry> index_;    // by id ascending; equal ids in file order
};

// The single store of the program, created closed on first use.
CLocalConfigFile& GetLocalConfigFile();
