/*
 * Keeps the local configuration file: a header followed by blocks, each a short block header and a
 * flat run of equal-sized items. Opening the store writes fifteen groups of default blocks if the
 * file is missing, then loads the whole file into memory and indexes its blocks by id. Reads are
 * answered from that memory image; writes patch a copy of it, save the copy and only then replace
 * the image. Image, index, file header and open flag change together under one lock, which the
 * methods ending in "Locked" expect to be held already. The frame rates of three encoding blocks
 * are scaled on the way in and out.
 */
#include "core/LocalConfigFile.h"

#include "fileio/SafeSave.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Utilities.h"

using namespace config_block;

// The counts a new store can start from. 16 channels and 16 extra ones make 32 in all, which stays
// under the limit of 255 that BuildDefaultConfigGroup sets; the bytes not named here stay zero.
LocalDeviceInfo DefaultLocalDeviceInfo() {
    LocalDeviceInfo info{};
    info.audioChannelCount = 8;
    info.channelCount = 16;
    info.extraChannelCount = 16;
    info.alarmInputCount = 20;
    info.alarmOutputCount = 4;
    info.trailing[2] = 1;  // bytes 463, 464, 465
    info.trailing[3] = 1;
    info.trailing[4] = 1;
    return info;
}

// ---------------------------------------------------------------------------------------
// Records
// One writer and one reader a record: they look alike, but each follows its own record's
// fields in the file's order.

void WriteRecord(le::Writer& out, const LocalDeviceInfo& record) {
    out.Bytes(record.leading);
    // As trailing[2] is byte 463, the trailing bytes begin at 461 and these five counts are bytes
    // 456 to 460. Moving or adding one shifts everything behind it.
    out.U8(record.audioChannelCount);
    out.U8(record.channelCount);
    out.U8(record.extraChannelCount);
    out.U8(record.alarmInputCount);
    out.U8(record.alarmOutputCount);
    out.Bytes(record.trailing);
}

// Five 32-bit values come first, so the device information starts at byte 20 of the file. A writer
// that runs out of room is not reported from here.
void WriteRecord(le::Writer& out, const ConfigFileHeader& record) {
    out.I32(record.headerSize);
    out.U32(record.magic);
    out.I32(record.endOffset);
    out.I32(record.blockCount);
    out.I32(record.version);
    WriteRecord(out, record.deviceInfo);
}

// Writes 12 bytes: four 16-bit values and one 32-bit length. The rest of the code steps over block
// headers with sizeof(ConfigBlockHeader), so the struct and the bytes written here must stay the
// same size.
void WriteRecord(le::Writer& out, const ConfigBlockHeader& record) {
    out.U16(record.id);
    out.U16(record.itemCount);
    out.U16(record.itemSize);
    out.U16(record.reserved);
    out.I32(record.length);
}

// The order differs from the file header: here the magic number comes last, after the block count.
void WriteRecord(le::Writer& out, const ConfigBlockListHeader& record) {
    out.I32(record.headerSize);
    out.I32(record.blockCount);
    out.U32(record.magic);
}

// The default block takes its item size from sizeof(LocalFoldersItem), so the fields written here
// must add up to exactly the size of the struct. A field added to one needs adding to the other
// and to the reader.
void WriteRecord(le::Writer& out, const LocalFoldersItem& record) {
    out.I32(record.size);
    out.Bytes(record.snapshotFolder);
    out.I32(record.snapshotValue);
    out.Bytes(record.downloadFolder);
    out.I32(record.downloadValue);
    out.Bytes(record.recordFolder);
    out.I32(record.packMinutes);
}

void WriteRecord(le::Writer& out, const LocalLogKeepItem& record) {
    out.I32(record.size);
    out.I32(record.alarmKeep);
    out.I32(record.operationKeep);
}

// The fields are read without a check in between and the reader is asked once at the end. After
// false some fields may hold nothing useful, so callers drop the record.
bool ReadRecord(le::Reader& in, LocalDeviceInfo* record) {
    in.Bytes(record->leading);
    record->audioChannelCount = in.U8();
    record->channelCount = in.U8();
    record->extraChannelCount = in.U8();
    record->alarmInputCount = in.U8();
    record->alarmOutputCount = in.U8();
    in.Bytes(record->trailing);
    return in.Ok();
}

// The nested call ends by asking the same reader for its state, so its answer covers the five
// values read here as well.
bool ReadRecord(le::Reader& in, ConfigFileHeader* record) {
    record->headerSize = in.I32();
    record->magic = in.U32();
    record->endOffset = in.I32();
    record->blockCount = in.I32();
    record->version = in.I32();
    return ReadRecord(in, &record->deviceInfo);
}

// Leaves the reader just behind the block header, at the first item. BuildIndexLocked depends on
// that when it compares the length with the bytes remaining.
bool ReadRecord(le::Reader& in, ConfigBlockHeader* record) {
    record->id = in.U16();
    record->itemCount = in.U16();
    record->itemSize = in.U16();
    record->reserved = in.U16();
    record->length = in.I32();
    return in.Ok();
}

bool ReadRecord(le::Reader& in, ConfigBlockListHeader* record) {
    record->headerSize = in.I32();
    record->blockCount = in.I32();
    record->magic = in.U32();
    return in.Ok();
}

bool ReadRecord(le::Reader& in, LocalFoldersItem* record) {
    record->size = in.I32();
    in.Bytes(record->snapshotFolder);
    record->snapshotValue = in.I32();
    in.Bytes(record->downloadFolder);
    record->downloadValue = in.I32();
    in.Bytes(record->recordFolder);
    record->packMinutes = in.I32();
    return in.Ok();
}

bool ReadRecord(le::Reader& in, LocalLogKeepItem* record) {
    record->size = in.I32();
    record->alarmKeep = in.I32();
    record->operationKeep = in.I32();
    return in.Ok();
}

// The switch has no default branch, so a compiler can warn when a new result has no text. The
// answers are string literals and are not to be freed.
const char* LocalConfigResultText(LocalConfigResult result) {
    switch (result) {
        case LocalConfigResult::kOk:
            return "ok";
        case LocalConfigResult::kNotOpen:
            return "the configuration store is not open";
        case LocalConfigResult::kFolderNotCreated:
            return "the configuration folder cannot be created";
        case LocalConfigResult::kCannotOpen:
            return "the configuration file cannot be opened";
        case LocalConfigResult::kSaveFailed:
            return "the configuration file cannot be saved; the previous file is kept";
        case LocalConfigResult::kBadDeviceInfo:
            return "the device information holds more channels than the blocks can hold";
        case LocalConfigResult::kTruncated:
            return "the configuration file is shorter than its header says";
        case LocalConfigResult::kBadVersion:
            return "the configuration file has an unknown version";
        case LocalConfigResult::kCorruptBlock:
            return "a block of the configuration file runs past its end";
        case LocalConfigResult::kNoBlocks:
            return "none of the requested blocks is in the configuration file";
        case LocalConfigResult::kBadBlockList:
            return "the block list is malformed";
        case LocalConfigResult::kBlockSizeMismatch:
            return "a block to write differs in length from the stored block";
    }
    // Reached only with a value outside the enumeration, such as one made by a cast.
    return "unknown result";
}

// ---------------------------------------------------------------------------------------
// Default blocks

std::string DefaultLocalFolder(const char* leaf) {
    // HOME goes first; the account database is asked only when HOME is unset or empty. With HOME
    // set to /home/u/ and the leaf Pic, the result is /home/u/Tamok/Pic/, with a slash at the end.
    // Nothing is created on disk.
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable != nullptr) {
        home = variable;
    }
    if (home.empty()) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        char text[4096];
        // A return of 0 does not mean an entry was found: a user without one gives 0 and a null
        // result, hence the second test. The folder name points into the local text buffer, so it
        // is copied before that buffer goes out of scope.
        if (getpwuid_r(getuid(), &entry, text, sizeof(text), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr) {
            home = found->pw_dir;
        }
    }
    // Strips slashes from the end but keeps a lone one, so that the root folder can still be
    // recognised by the test below.
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    // The length test that follows leaves room for the terminator: a path of 131 characters just
    // fits the 132-byte field, one of 132 falls back to the temporary folder.
    std::string folder = home + "/Tamok/" + leaf + "/";
    // The block keeps 131 bytes and a terminator; a home folder that does not leave room
    // (or none at all) falls back to a shared temporary one.
    if (home.empty() || home == "/" || folder.size() >= sizeof(LocalFoldersItem::recordFolder)) {
        folder = std::string("/tmp/Tamok/") + leaf + "/";
    }
    return folder;
}

namespace {

constexpr std::size_t kFrameRateItemSize = 16;
// Points at the second of the six 16-bit values that FillEncoding writes, since they start at byte
// 4. ConvertFrameRates scales just this field and leaves the rest of the item alone.
constexpr std::size_t kFrameRateFieldOffset = 6;
constexpr std::size_t kOutputSlotCount = 128;  // channel slots of an output item
constexpr std::size_t kRecorderUserCount = 64;

// Placeholder values of the recorder blocks; the program never reads these back.
constexpr char kNtpServer[] = "pool.ntp.org";
constexpr char kDdnsServer[] = "ddns.example.com";
constexpr char kSmtpServer[] = "smtp.example.com";
constexpr char kMailSender[] = "sender@example.com";
constexpr char kMailReceiver1[] = "receiver1@example.com";
constexpr char kMailReceiver2[] = "receiver2@example.com";
// Default credentials of the recorder block format, kept as default settings.
constexpr char kDefaultNetworkUser[] = "username";
constexpr char kDefaultNetworkPassword[] = "morvidel";
constexpr char kDefaultAdminUser[] = "admin";
constexpr char kDefaultAdminPassword[] = "907381";
constexpr char kDecoderText[] = "48193067";  // 8 bytes, no terminator

// Puts the first part of a dotted address into the highest byte, so parts 1, 2, 3, 4 give
// 0x01020304. Each part must be at most 255, or it would run into its neighbour.
constexpr std::uint32_t Ipv4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// The counts that size the default tables, widened from single bytes so that sums and products
// such as 4 * all are computed in full. The info pointer is borrowed and must stay valid until the
// group is built.
struct DefaultCounts {
    std::size_t audio = 0;     // A
    std::size_t channels = 0;  // C
    std::size_t extra = 0;     // E
    std::size_t sensors = 0;   // S
    std::size_t outputs = 0;   // O
    std::size_t all = 0;       // N = C + E
    const LocalDeviceInfo* info = nullptr;
};

// One item of a block being built: fields are set by offset and every write is checked
// against the item, so a wrong table entry fails the build instead of spilling over.
class ItemBytes {
public:
    // Borrows the bytes of one item inside the larger buffer; that buffer must not be resized
    // while the object is in use.
    ItemBytes(std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    void U8(std::size_t offset, std::uint8_t value) { Writer(offset, 1).U8(value); }
    void U16(std::size_t offset, std::uint16_t value) { Writer(offset, 2).U16(value); }
    void U32(std::size_t offset, std::uint32_t value) { Writer(offset, 4).U32(value); }
    void Fill(std::size_t offset, std::size_t count, std::uint8_t value) {
        Writer(offset, count).Fill(value, count);
    }
    // A zero-terminated text.
    void Text(std::size_t offset, const char* text) {
        std::size_t count = std::strlen(text) + 1;
        Writer(offset, count).Bytes(text, count);
    }
    // Exactly `count` bytes of text, no terminator.
    void Chars(std::size_t offset, const char* text, std::size_t count) {
        Writer(offset, count).Bytes(text, count);
    }
    // For writing a complete record in one go. Ok() reflects only the setters that take an offset,
    // so a record written through this must be no longer than the item.
    le::Writer Whole() { return le::Writer(data_, size_); }
    std::size_t Size() const { return size_; }
    bool Ok() const { return ok_; }

private:
    // Finds room for one field. The offset is compared first and the count then against what is
    // left, because offset + count could wrap around. In a 4-byte item, two bytes at offset 3 are
    // refused: only one is left.
    le::Writer Writer(std::size_t offset, std::size_t count) {
        if (offset > size_ || count > size_ - offset) {
            ok_ = false;
            // The caller gets a writer with no room, so the refused value lands nowhere. The
            // failure is remembered and later good writes do not clear it.
            return le::Writer(nullptr, 0);
        }
        return le::Writer(data_ + offset, count);
    }

    std::uint8_t* data_;
    std::size_t size_;
    bool ok_ = true;
};

using ItemFiller = void (*)(ItemBytes& item, std::size_t index, const DefaultCounts& counts);

// One row of a default table. An item count of 0 is allowed and gives a block that is a header
// alone. Count and size both go into 16-bit header fields and must fit them.
struct DefaultBlock {
    std::uint16_t id;
    std::size_t itemCount;
    std::size_t itemSize;
    ItemFiller fill;  // null: the items stay zero
};

// Turns a 0-based index into a label counted from 1: "CAMERA %02d" gives CAMERA 01 for index 0 and
// CAMERA 100 for index 99, as the width is only a minimum. The format must take exactly one int.
std::string Numbered(const char* format, std::size_t index) {
    char text[32];
    std::snprintf(text, sizeof(text), format, static_cast<int>(index + 1));
    return text;
}

// Sets every bit of the item. Used for schedules it marks each minute, whereas a schedule with no
// filler stays zero and marks none.
void FillWithOnes(ItemBytes& item, std::size_t, const DefaultCounts&) {
    item.Fill(0, item.Size(), 0xFF);
}

// Sets the first two bytes; the other six of the 8-byte trigger item remain zero.
void FillTrigger(ItemBytes& item, std::size_t, const DefaultCounts&) {
    item.U8(0, 1);
    item.U8(1, 255);
}

// The size and six 16-bit values at offsets 4, 6, 8, 10, 12 and 14 fill the 16-byte item exactly.
// The second value is the frame rate in its stored, scaled form: 150 reads back as 30 when the
// video standard is 1 and as 25 otherwise.
void FillEncoding(ItemBytes& item, const std::uint16_t (&values)[6]) {
    item.U32(0, 16);
    for (std::size_t i = 0; i < 6; ++i) {
        item.U16(4 + 2 * i, values[i]);
    }
}

// Shared by the motion and area alarm blocks, whose items are both 2056 bytes. The final fill runs
// from byte 16 to the end, 16 + 2040 = 2056, so a change of the item size has to be made in the
// table rows and in both numbers here.
void FillAreaAlarm(ItemBytes& item, std::size_t, const DefaultCounts&) {
    item.U32(0, 2056);
    item.U8(4, 1);
    item.U16(6, 10);
    item.U32(8, 6);
    item.U16(12, 44);
    item.U16(14, 30);
    item.Fill(16, 2040, 0xFF);
}

// Seven days of 1440 minutes need 10080 bits or 1260 bytes, so the item is 84 bytes longer than
// the minutes alone require.
constexpr std::size_t kScheduleSize = 1344;  // a week of minutes, one bit each

// Returns the table of one group. The order of the rows is the order of the blocks in the file.
// The fillers are lambdas without captures, because only those convert to a plain function
// pointer; what they need from the counts is handed to them for each item.
std::vector<DefaultBlock> GroupBlocks(int group, const DefaultCounts& n) {
    switch (group) {
        case 1:
            return {
                {DVR_CFG_DEVICE, 1, 468,
                 [](ItemBytes& item, std::size_t, const DefaultCounts& counts) {
                     le::Writer whole = item.Whole();
                     WriteRecord(whole, *counts.info);
                     // These fields must come after the record is written: its leading bytes cover
                     // offsets 0, 4, 8 and 72 and would overwrite them.
                     item.U32(0, 468);
                     item.U32(4, 0);
                     item.U32(8, 0);
                     item.Text(72, "QOLT");
                 }},
                {DVR_CFG_SYSTEM, 1, 52,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     // Where an item begins with its own size, as here, the number has to agree
                     // with the item size in its table row. Nothing compares the two.
                     item.U32(0, 52);
                     item.U32(4, 1);
                     item.U32(36, 3);
                     item.U32(44, 89);
                 }},
                {DVR_CFG_DATE_TIME, 1, 272,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     item.U32(0, 272);
                     item.U8(4, 3);
                     item.U8(5, 12);
                     item.U8(6, 14);
                     item.U16(8, 50);
                     item.Text(12, kNtpServer);
                 }},
                {DVR_CFG_DST, 1, 28,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     item.Fill(0, 8, 1);
                     item.U16(8, 2008);
                     item.U16(10, 2008);
                     item.U32(24, 3600);
                 }},
            };
        case 2:
            return {
                {DVR_CFG_MAIN_OUTPUT, n.all, 136,
                 [](ItemBytes& item, std::size_t index, const DefaultCounts& counts) {
                     // Only the first item is filled in. The others stay zero throughout, their
                     // channel slots included, and do not get the 255 of an unused slot.
                     if (index != 0) {
                         return;
                     }
                     item.U16(0, 55);
                     item.U16(2, static_cast<std::uint16_t>(counts.all));
                     item.U32(4, 0x00800003);
                     // Slot k holds channel k while there are channels, then 255. With 32
                     // channels, slots 0 to 31 hold 0 to 31 and slots 32 to 127 hold 255.
                     for (std::size_t k = 0; k < kOutputSlotCount; ++k) {
                         item.U8(8 + k, k < counts.all ? static_cast<std::uint8_t>(k) : 255);
                     }
                 }},
                {DVR_CFG_SPOT_OUTPUT, n.all, 136,
                 [](ItemBytes& item, std::size_t index, const DefaultCounts& counts) {
                     item.U16(0, 5);
                     item.U16(2, static_cast<std::uint16_t>(counts.all));
                     item.U32(4, 0x00010000);
                     // All slots are first marked with 255, then the slot with the item's own
                     // number is set to 0, so the two steps cannot be swapped.
                     item.Fill(8, kOutputSlotCount, 255);
                     // There may be up to 255 items but only 128 slots. Item 128 would write at
                     // offset 136, just past the item, and the failed check would abandon the
                     // whole group.
                     if (index < kOutputSlotCount) {
                         item.U8(8 + index, 0);
                     }
                 }},
                {DVR_CFG_LIVE_AUDIO, n.audio, 4,
                 [](ItemBytes& item, std::size_t index, const DefaultCounts&) {
                     item.U16(0, 5);
                     item.U8(2, 60);
                     item.U8(3, static_cast<std::uint8_t>(index + 1));
                 }},
                {DVR_CFG_LIVE_DISPLAY, 1, 292,
                 [](ItemBytes& item, std::size_t, const DefaultCounts& counts) {
                     item.U32(0, 292);
                     item.U32(4, 1);
                     item.U32(8, 1);
                     item.U16(20, static_cast<std::uint16_t>(counts.sensors));
                     item.U16(22, static_cast<std::uint16_t>(counts.outputs));
                     item.U32(32, static_cast<std::uint32_t>(counts.all));
                     // The two tables of 128 bytes lie back to back, at 36 and at 164, and the
                     // second ends at 292 with the item. Without the limit a larger channel count
                     // would run from the first into the second and then past the end.
                     std::size_t shown = std::min(counts.all, kOutputSlotCount);
                     item.Fill(36, shown, 1);
                     item.Fill(164, shown, 1);
                 }},
            };
        case 3:
            return {
                {DVR_CFG_CHANNEL, n.all, 140,
                 [](ItemBytes& item, std::size_t index, const DefaultCounts&) {
                     item.U32(0, 140);
                     // The string made by Numbered lives until the end of this statement, long
                     // enough for its text to be copied into the item.
                     item.Text(8, Numbered("CAMERA %02d", index).c_str());
                 }},
                {DVR_CFG_VIDEO_COLOR, n.all, 44,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     item.U32(0, 44);
                     item.U32(4, 1);
                     item.Fill(12, 4, 128);
                 }},
                {DVR_CFG_OSD, n.all, 200,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     item.U32(0, 200);
                     item.Fill(4, 3, 1);
                 }},
                {DVR_CFG_PRIVACY_MASK, n.all, 68,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) { item.U32(0, 68); }},
            };
        case 4:
            return {
                {DVR_CFG_ENCODE_CAPS, 1, 16,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     FillEncoding(item, {14, 150, 3, 6, 128, 2048});
                 }},
                {DVR_CFG_NET_ENCODE_CAPS, n.all, 16,
                 [](ItemBytes& item, std::size_t index, const DefaultCounts&) {
                     // The remaining items stay zero, without even their size. ConvertFrameRates
                     // does not handle this block or the one before it, so their values are read
                     // and written unscaled.
                     if (index == 0) {
                         FillEncoding(item, {2, 150, 3, 2, 32, 1024});
                     }
                 }},
                {DVR_CFG_ENCODE_SCHEDULE, n.all, 16,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     FillEncoding(item, {2, 50, 1, 4, 128, 2048});
                 }},
                {DVR_CFG_ENCODE_ALARM, n.all, 16,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     FillEncoding(item, {8, 100, 1, 6, 128, 2048});
                 }},
                {DVR_CFG_ENCODE_NETWORK, n.all, 16,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     FillEncoding(item, {2, 150, 2, 4, 128, 1024});
                 }},
            };
        case 5:
            return {
                {DVR_CFG_RECORD, 1, 20,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     item.U32(0, 20);
                     item.U16(8, 5);
                     item.U16(10, 30);
                     item.U16(12, 10);
                     item.U16(14, 300);
                     item.U16(16, 1);
                     item.U16(18, 60);
                 }},
                {DVR_CFG_RECORD_CHANNEL, n.all, 16,
                 [](ItemBytes& item, std::size_t index, const DefaultCounts&) {
                     item.U32(0, 16);
                     item.U8(4, 1);
                     // The channel number is 0-based and fits a byte because
                     // BuildDefaultConfigGroup refuses more than 255 channels in all.
                     item.U8(6, static_cast<std::uint8_t>(index));
                     item.U16(8, 5);
                     item.U16(10, 10);
                 }},
                {DVR_CFG_RECORD_PLAN_TIMED, n.all, kScheduleSize, FillWithOnes},
                {DVR_CFG_RECORD_PLAN_MOTION, n.all, kScheduleSize, nullptr},
                {DVR_CFG_RECORD_PLAN_SENSOR, n.all, kScheduleSize, nullptr},
            };
        case 6:
            return {
                {DVR_CFG_NETWORK, 1, 296,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     item.U32(0, 296);
                     item.U32(4, 1);
                     item.U32(8, Ipv4(192, 168, 1, 17));
                     item.U32(12, Ipv4(255, 255, 255, 0));
                     item.U32(16, Ipv4(192, 168, 1, 1));
                     item.U32(20, Ipv4(192, 168, 1, 1));
                     item.U32(24, 0x01010101);
                     item.Text(32, kDefaultNetworkUser);
                     item.Text(164, kDefaultNetworkPassword);
                 }},
                {DVR_CFG_NETWORK_PORTS, 1, 32,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     item.U32(0, 32);
                     item.U8(6, 1);
                     item.U16(8, 80);
                     item.U16(10, 6036);
                     item.U16(12, 6037);
                     item.U16(14, 6038);
                     item.U16(18, 64);
                     item.U16(20, 64);
                     item.U32(24, 0x01010101);
                     item.U32(28, 1500);
                 }},
                {DVR_CFG_DDNS, 1, 540,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     item.U32(0, 540);
                     item.U16(4, 1);
                     item.Text(16, kDefaultNetworkUser);
                     item.Text(148, kDefaultNetworkPassword);
                     item.Text(280, kDdnsServer);
                 }},
                {DVR_CFG_DDNS_SERVERS, 1, 68,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     item.Text(4, kDdnsServer);
                 }},
                {DVR_CFG_SMTP, 1, 1444,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     item.U32(0, 1444);
                     item.U16(4, 25);
                     item.U16(6, 1);
                     item.Text(8, kSmtpServer);
                     item.Text(268, kMailSender);
                     item.Text(528, kDefaultNetworkPassword);
                     item.U32(660, 2);
                     item.Text(664, kMailReceiver1);
                     item.Text(924, kMailReceiver2);
                 }},
            };
        case 7:
            return {
                {DVR_CFG_USERS, kRecorderUserCount, 472,
                 [](ItemBytes& item, std::size_t index, const DefaultCounts&) {
                     item.U32(0, 472);
                     // Each of the 64 user items carries its size, but only the first gets a name
                     // and settings.
                     if (index != 0) {
                         return;
                     }
                     item.U32(4, 1);
                     item.U32(12, 1);
                     item.Text(24, kDefaultAdminUser);
                     item.Text(156, kDefaultAdminPassword);
                     item.Fill(288, 12, 1);
                     // Fills to the end of the item: 328 + 144 = 472.
                     item.Fill(328, 144, 0xFF);
                 }},
            };
        case 8:
            return {
                {DVR_CFG_SENSOR, n.sensors, 140,
                 [](ItemBytes& item, std::size_t index, const DefaultCounts&) {
                     item.U32(0, 140);
                     item.U8(4, 1);
                     item.U8(5, 1);
                     item.U16(6, 10);
                     item.Text(8, Numbered("SENSOR %02d", index).c_str());
                 }},
                {DVR_CFG_SENSOR_SCHEDULE, n.sensors, kScheduleSize, FillWithOnes},
                {DVR_CFG_SENSOR_TRIGGER, n.sensors, 8, FillTrigger},
                {DVR_CFG_SENSOR_CHANNELS, n.sensors, 32, nullptr},
                {DVR_CFG_SENSOR_PTZ, n.sensors, 4 * n.all, nullptr},
            };
        // From here to group 11 the blocks are sized by the plain channel count, without the extra
        // channels that group 8 includes. With 16 of each, a motion PTZ item takes 64 bytes while
        // a sensor PTZ item takes 128.
        case 9:
            return {
                {DVR_CFG_MOTION, n.channels, 2056, FillAreaAlarm},
                {DVR_CFG_MOTION_SCHEDULE, n.channels, kScheduleSize, FillWithOnes},
                {DVR_CFG_MOTION_TRIGGER, n.channels, 8, FillTrigger},
                {DVR_CFG_MOTION_CHANNELS, n.channels, 32, nullptr},
                {DVR_CFG_MOTION_PTZ, n.channels, 4 * n.channels, nullptr},
            };
        case 10:
            return {
                {DVR_CFG_AREA_ALARM, n.channels, 2056, FillAreaAlarm},
                {DVR_CFG_AREA_ALARM_SCHEDULE, n.channels, kScheduleSize, FillWithOnes},
                {DVR_CFG_AREA_ALARM_TRIGGER, n.channels, 8, FillTrigger},
                {DVR_CFG_AREA_ALARM_CHANNELS, n.channels, 32, nullptr},
            };
        case 11:
            return {
                {DVR_CFG_VIDEO_LOSS_SCHEDULE, n.channels, kScheduleSize, FillWithOnes},
                {DVR_CFG_VIDEO_LOSS_TRIGGER, n.channels, 8, FillTrigger},
                {DVR_CFG_VIDEO_LOSS_CHANNELS, n.channels, 32, nullptr},
                {DVR_CFG_VIDEO_LOSS_PTZ, n.channels, 4 * n.channels, nullptr},
            };
        case 12:
            return {
                {DVR_CFG_ALARM_OUT, n.outputs, 136,
                 [](ItemBytes& item, std::size_t index, const DefaultCounts&) {
                     item.U16(2, 10);
                     item.Text(4, Numbered("ALARMOUT %02d", index).c_str());
                 }},
                {DVR_CFG_ALARM_OUT_SCHEDULE, n.outputs, kScheduleSize, nullptr},
                {DVR_CFG_BUZZER, 1, 4,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     item.U8(0, 1);
                     item.U16(2, 10);
                 }},
                {DVR_CFG_EXTRA_SCHEDULE, 1, kScheduleSize, nullptr},
            };
        case 13:
            return {
                {DVR_CFG_PTZ_SERIAL, n.channels, 32,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     item.U32(0, 32);
                     item.U32(12, 9600);  // baud rate
                 }},
                {DVR_CFG_PTZ_PRESETS, n.channels, 5136,
                 [](ItemBytes& item, std::size_t index, const DefaultCounts&) {
                     item.U32(0, 5136);
                     item.U32(8, static_cast<std::uint32_t>(index));
                 }},
                {DVR_CFG_PTZ_CRUISES, n.channels, 6928,
                 [](ItemBytes& item, std::size_t index, const DefaultCounts&) {
                     item.U32(0, 6928);
                     item.U32(8, static_cast<std::uint32_t>(index));
                 }},
                {DVR_CFG_PTZ_PROTOCOLS, n.channels, 72,
                 [](ItemBytes& item, std::size_t index, const DefaultCounts&) {
                     item.U32(0, static_cast<std::uint32_t>(index));
                 }},
            };
        case 14:
            return {
                {DEC_CFG_DEVICE_INFO, 1, 276,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     item.U32(0, 276);
                     item.U32(68, 32);
                 }},
                {DEC_CFG_NETWORK, 1, 36,
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     item.U32(4, Ipv4(192, 192, 1, 100));
                     item.U32(8, Ipv4(255, 255, 255, 0));
                     item.U32(12, Ipv4(192, 192, 1, 1));
                     item.U16(16, 80);
                     // The eight characters take bytes 20 to 27 and the next field starts at 28,
                     // so there is no room for a terminator.
                     item.Chars(20, kDecoderText, 8);
                     item.U32(28, Ipv4(192, 192, 1, 255));
                 }},
            };
        case 15:
            return {
                {CFG_LOCAL_FOLDERS, 1, sizeof(LocalFoldersItem),
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     // Starts from an all-zero record so that the bytes behind each folder's
                     // terminator are zero in the file as well. The folders are worked out when
                     // the block is built and so depend on the environment of the process at that
                     // moment.
                     LocalFoldersItem folders{};
                     folders.size = sizeof(LocalFoldersItem);
                     std::snprintf(folders.snapshotFolder, sizeof(folders.snapshotFolder), "%s",
                                   DefaultLocalFolder("Pic").c_str());
                     folders.snapshotValue = 1;
                     std::snprintf(folders.downloadFolder, sizeof(folders.downloadFolder), "%s",
                                   DefaultLocalFolder("Backup").c_str());
                     folders.downloadValue = 5;
                     std::snprintf(folders.recordFolder, sizeof(folders.recordFolder), "%s",
                                   DefaultLocalFolder("Record").c_str());
                     folders.packMinutes = 60;
                     le::Writer whole = item.Whole();
                     WriteRecord(whole, folders);
                 }},
                {CFG_LOCAL_LOG_KEEP, 1, sizeof(LocalLogKeepItem),
                 [](ItemBytes& item, std::size_t, const DefaultCounts&) {
                     le::Writer whole = item.Whole();
                     WriteRecord(whole,
                                 LocalLogKeepItem{
                                     static_cast<std::int32_t>(sizeof(LocalLogKeepItem)), 1, 1});
                 }},
            };
        // BuildDefaultConfigGroup turns away other group numbers before it calls this, so it does
        // not meet the empty table.
        default:
            return {};
    }
}

}  // namespace

// Builds the blocks of one group, headers included, as one run of bytes. With a null buffer it
// only answers length and block count: group 7, one block of 64 items of 472 bytes, gives 12 +
// 30208 = 30220. Length and count may each be null.
bool BuildDefaultConfigGroup(int group, const LocalDeviceInfo& info,
                             std::vector<std::uint8_t>* buffer, std::size_t* length,
                             std::uint16_t* blockCount) {
    DefaultCounts counts;
    counts.audio = info.audioChannelCount;
    counts.channels = info.channelCount;
    counts.extra = info.extraChannelCount;
    counts.sensors = info.alarmInputCount;
    counts.outputs = info.alarmOutputCount;
    counts.all = counts.channels + counts.extra;
    counts.info = &info;
    // Channel numbers are kept in single bytes and 255 marks an empty slot, so at most 255
    // channels, numbered 0 to 254, can be told apart. Each count alone fits a byte, but their sum
    // can reach 510. A refusal here leaves the outputs untouched.
    if (group < 1 || group > 15 || counts.all > 255) {
        return false;
    }
    std::vector<DefaultBlock> blocks = GroupBlocks(group, counts);
    std::size_t total = 0;
    for (const DefaultBlock& block : blocks) {
        total += sizeof(ConfigBlockHeader) + block.itemCount * block.itemSize;
    }
    if (length != nullptr) {
        *length = total;
    }
    if (blockCount != nullptr) {
        *blockCount = static_cast<std::uint16_t>(blocks.size());
    }
    if (buffer == nullptr) {
        return true;
    }

    // The zeros matter: blocks without a filler and fields that a filler skips rely on them.
    std::vector<std::uint8_t> built(total, 0);
    std::size_t offset = 0;
    for (const DefaultBlock& block : blocks) {
        std::size_t itemsLength = block.itemCount * block.itemSize;
        le::Writer header(built.data() + offset, sizeof(ConfigBlockHeader));
        WriteRecord(header, ConfigBlockHeader{block.id, static_cast<std::uint16_t>(block.itemCount),
                                              static_cast<std::uint16_t>(block.itemSize), 0,
                                              static_cast<std::int32_t>(itemsLength)});
        offset += sizeof(ConfigBlockHeader);
        // A block without a filler skips the loop, but its items still take up their room in the
        // offset below.
        for (std::size_t index = 0; index < block.itemCount && block.fill != nullptr; ++index) {
            ItemBytes item(built.data() + offset + index * block.itemSize, block.itemSize);
            block.fill(item, index, counts);
            // One field that does not fit gives up the group. The caller's buffer is left as it
            // was, as the work was done in a local one, though length and block count have already
            // been set.
            if (!item.Ok()) {
                return false;
            }
        }
        offset += itemsLength;
    }
    *buffer = std::move(built);
    return true;
}

// ---------------------------------------------------------------------------------------
// Files

namespace {

// A missing file and an unreadable one are kept apart because OpenLocked writes defaults only for
// the first; treating a failed read as missing would replace an existing configuration.
enum class FileRead { kOk, kMissing, kFailed };

FileRead ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* data) {
    data->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means that a part of the path is not a folder, so the file cannot exist there
        // either. If "config" is a plain file, OpenLocked goes on to EnsureFolder, which then
        // reports the trouble.
        return (errno == ENOENT || errno == ENOTDIR) ? FileRead::kMissing : FileRead::kFailed;
    }
    struct stat info {};
    // A folder can be opened for reading too, so the type is tested before any read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return FileRead::kFailed;
    }
    std::uint8_t chunk[65536];
    for (;;) {
        // Reads until a count of 0 instead of relying on the size from fstat, as one call may
        // return less than was asked for. An interrupted call is simply repeated.
        ssize_t count = read(fd, chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            close(fd);
            // Drops what was read so far, so a caller cannot take a partial file for a whole one.
            data->clear();
            return FileRead::kFailed;
        }
        if (count == 0) {
            break;
        }
        data->insert(data->end(), chunk, chunk + count);
    }
    close(fd);
    return FileRead::kOk;
}

// Creates one level only: the parent must exist. A folder that is already there counts as success.
bool EnsureFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0755) == 0) {
        return true;
    }
    struct stat info {};
    // errno is looked at before stat runs, because stat may overwrite it. The type test rejects a
    // plain file of the same name.
    return errno == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Hands the detailed outcome to the caller, if one is wanted, and reduces it to true or false for
// the return value.
bool Report(LocalConfigResult outcome, LocalConfigResult* result) {
    if (result != nullptr) {
        *result = outcome;
    }
    return outcome == LocalConfigResult::kOk;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The store

std::uint16_t CLocalConfigFile::FrameRateToStored(std::uint16_t working, int videoStandard) {
    // A rate of 25 is stored as 125 when the video standard is 1 and as 150 for any other value.
    // The product is computed in a wider type, so a large rate is capped at 65535 and does not
    // wrap: with factor 5 this starts at 13108.
    unsigned factor = videoStandard == 1 ? 5 : 6;
    const unsigned stored = working * factor;
    return static_cast<std::uint16_t>(stored > 0xFFFFu ? 0xFFFFu : stored);  // saturates
}

std::uint16_t CLocalConfigFile::FrameRateToWorking(std::uint16_t stored, int videoStandard) {
    // Adding half the factor rounds to the nearest rate: with standard 1, 127 gives 25 and 128
    // gives 26. The result is at least 1, so a stored 0 reads as 1. Rates from 1 up that were not
    // capped survive storing and reading back unchanged.
    unsigned value = videoStandard == 1 ? (stored + 2u) / 5u : (stored + 3u) / 6u;
    return static_cast<std::uint16_t>(value < 1 ? 1 : value);
}

bool CLocalConfigFile::Open(const LocalDeviceInfo& info, const char* programFolder,
                            LocalConfigResult* result) {
    std::lock_guard guard(storeLock_);
    return Report(OpenLocked(info, programFolder), result);
}

LocalConfigResult CLocalConfigFile::OpenLocked(const LocalDeviceInfo& info,
                                               const char* programFolder) {
    // An open store ignores new arguments; call Close first to move to another folder or device
    // information.
    if (open_) {
        return LocalConfigResult::kOk;
    }
    std::string folder = (programFolder != nullptr && programFolder[0] != '\0')
                             ? std::string(programFolder)
                             : GetProgramFolder();
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    // Path and device information are set before the file is touched, so even after a failed open
    // WriteDefaults and CheckHeader know where to work and can be called to recover.
    path_ = folder + "config/config.dat";
    deviceInfo_ = info;

    std::vector<std::uint8_t> existing;
    // Only the outcome of this read is used. CheckHeaderLocked reads the file again, so defaults
    // written just now pass the same checks as a file found on disk.
    FileRead read = ReadWholeFile(path_, &existing);
    if (read == FileRead::kFailed) {
        return LocalConfigResult::kCannotOpen;
    }
    if (read == FileRead::kMissing) {
        // Only the "config" level is made here; the program folder itself has to exist.
        if (!EnsureFolder(folder + "config")) {
            return LocalConfigResult::kFolderNotCreated;
        }
        LocalConfigResult written = WriteDefaultsLocked();
        if (written != LocalConfigResult::kOk) {
            return written;
        }
    }
    return CheckHeaderLocked();
}

// Image and index go together because the index holds offsets into the image. Path, device
// information and mode are kept, so CheckHeader can load the store again without a new Open.
void CLocalConfigFile::Close() {
    std::lock_guard guard(storeLock_);
    open_ = false;
    index_.clear();
    image_.clear();
}

bool CLocalConfigFile::IsOpen() const {
    std::lock_guard guard(storeLock_);
    return open_;
}

std::string CLocalConfigFile::Path() const {
    std::lock_guard guard(storeLock_);
    return path_;
}

void CLocalConfigFile::SetMode(int mode) {
    std::lock_guard guard(storeLock_);
    mode_ = mode;
}

int CLocalConfigFile::Mode() const {
    std::lock_guard guard(storeLock_);
    return mode_;
}

bool CLocalConfigFile::WriteDefaults(LocalConfigResult* result) {
    std::lock_guard guard(storeLock_);
    // The path is empty until the first Open, even one that failed, has set it.
    if (path_.empty()) {
        return Report(LocalConfigResult::kNotOpen, result);
    }
    // Changes the file alone. Image and index still describe the earlier contents until
    // CheckHeader loads the file again.
    return Report(WriteDefaultsLocked(), result);
}

LocalConfigResult CLocalConfigFile::WriteDefaultsLocked() {
    ConfigFileHeader header{};
    header.headerSize = kConfigFileHeaderSize;
    header.magic = kConfigFileMagic;
    header.endOffset = kConfigFileHeaderSize;
    header.blockCount = 0;
    // CheckHeaderLocked compares this number with expectedVersion_; if the two disagree, a file
    // just created is refused.
    header.version = 0;
    header.deviceInfo = deviceInfo_;

    // Reserves room for the header, which is filled in last because its end offset and block count
    // are known only after the groups are built. The blocks begin at kConfigBlocksOffset, the same
    // place where BuildIndexLocked starts to look.
    std::vector<std::uint8_t> image(kConfigBlocksOffset, 0);
    for (int group = 1; group <= 15; ++group) {
        std::vector<std::uint8_t> blocks;
        std::size_t length = 0;
        std::uint16_t count = 0;
        // Fails when the device information counts more than 255 channels in all. The file has not
        // been touched at this point.
        if (!BuildDefaultConfigGroup(group, deviceInfo_, &blocks, &length, &count)) {
            return LocalConfigResult::kBadDeviceInfo;
        }
        image.insert(image.end(), blocks.begin(), blocks.end());
        header.blockCount += count;
    }
    header.endOffset = static_cast<std::int32_t>(image.size());
    le::Writer out(image.data(), kConfigFileHeaderSize);
    WriteRecord(out, header);
    if (!fileio::SaveFileReplacing(path_, image)) {
        return LocalConfigResult::kSaveFailed;
    }
    return LocalConfigResult::kOk;
}

// A check that passes also loads the file and opens the store, so this serves to reopen after
// Close and to pick up defaults written by WriteDefaults.
bool CLocalConfigFile::CheckHeader(LocalConfigResult* result) {
    std::lock_guard guard(storeLock_);
    if (path_.empty()) {
        return Report(LocalConfigResult::kNotOpen, result);
    }
    return Report(CheckHeaderLocked(), result);
}

// Works on local copies and replaces the members only after all the checks have passed. When one
// fails, a store that was open stays open with its earlier contents.
LocalConfigResult CLocalConfigFile::CheckHeaderLocked() {
    std::vector<std::uint8_t> image;
    if (ReadWholeFile(path_, &image) != FileRead::kOk) {
        return LocalConfigResult::kCannotOpen;
    }
    ConfigFileHeader header{};
    le::Reader in(image);
    if (!ReadRecord(in, &header)) {
        return LocalConfigResult::kTruncated;
    }
    if (header.version != expectedVersion_) {
        return LocalConfigResult::kBadVersion;
    }
    // A negative offset must not reach the cast, where it would become a huge number, so only
    // positive ones are compared. A file longer than its end offset is accepted, and the index
    // follows the real length of the file.
    if (header.endOffset > 0 && static_cast<std::size_t>(header.endOffset) > image.size()) {
        return LocalConfigResult::kTruncated;
    }
    std::vector<IndexEntry> index;
    LocalConfigResult indexed = BuildIndexLocked(image, &index);
    if (indexed != LocalConfigResult::kOk) {
        return indexed;
    }
    header_ = header;
    // The index stores offsets and not addresses, so it stays valid when the image is moved.
    image_ = std::move(image);
    index_ = std::move(index);
    open_ = true;
    return LocalConfigResult::kOk;
}

// Builds the index anew from the image in memory, without reading the disk. If that fails, the
// previous index stays in use.
bool CLocalConfigFile::BuildIndex(LocalConfigResult* result) {
    std::lock_guard guard(storeLock_);
    if (!open_) {
        return Report(LocalConfigResult::kNotOpen, result);
    }
    std::vector<IndexEntry> index;
    LocalConfigResult indexed = BuildIndexLocked(image_, &index);
    if (indexed == LocalConfigResult::kOk) {
        index_ = std::move(index);
    }
    return Report(indexed, result);
}

// Walks from block to block, each time moving on by 12 bytes of header plus the item length: a
// block of 468 bytes is followed by the next one 480 bytes later. The entries come out sorted by
// id, as FindBlock needs for its binary search.
LocalConfigResult CLocalConfigFile::BuildIndexLocked(const std::vector<std::uint8_t>& image,
                                                     std::vector<IndexEntry>* index) const {
    index->clear();
    std::size_t offset = kConfigBlocksOffset;
    while (offset < image.size()) {
        le::Reader in(image.data() + offset, image.size() - offset);
        IndexEntry entry{};
        entry.offset = offset;
        // The last block must end exactly at the end of the image; a remainder of 1 to 11 bytes is
        // too short for a header and makes the file corrupt.
        if (!ReadRecord(in, &entry.header)) {
            return LocalConfigResult::kCorruptBlock;
        }
        // The sign is tested before the cast. Comparing with the bytes behind the header keeps the
        // next offset inside the image or right at its end, and even an empty block moves the walk
        // forward by its header, so the loop ends.
        if (entry.header.length < 0 ||
            static_cast<std::size_t>(entry.header.length) > in.Remaining()) {
            return LocalConfigResult::kCorruptBlock;
        }
        // The upper bound puts a repeated id behind the earlier ones, so FindBlock, which takes
        // the first match, answers with the block that comes first in the file.
        auto after = std::upper_bound(
            index->begin(), index->end(), entry.header.id,
            [](std::uint16_t id, const IndexEntry& other) { return id < other.header.id; });
        index->insert(after, entry);
        offset += sizeof(ConfigBlockHeader) + static_cast<std::size_t>(entry.header.length);
    }
    return LocalConfigResult::kOk;
}

// The pointer leads into the index and is good only until the index is replaced, so the lock must
// be held while it is used. An unknown id gives null.
const CLocalConfigFile::IndexEntry* CLocalConfigFile::FindBlock(std::uint16_t id) const {
    auto found = std::lower_bound(
        index_.begin(), index_.end(), id,
        [](const IndexEntry& entry, std::uint16_t wanted) { return entry.header.id < wanted; });
    // The search stops at the first id that is not smaller, which may be a larger one, so equality
    // still has to be tested.
    return (found != index_.end() && found->header.id == id) ? &*found : nullptr;
}

// Scales the rates in place, towards the file or towards the caller. Blocks other than the three
// named here pass through unchanged.
void CLocalConfigFile::ConvertFrameRates(std::uint16_t id, std::uint8_t* items, std::size_t length,
                                         bool toStored) const {
    if (id != DVR_CFG_ENCODE_SCHEDULE && id != DVR_CFG_ENCODE_ALARM &&
        id != DVR_CFG_ENCODE_NETWORK) {
        return;
    }
    // The number of channels comes from the header of the loaded file, not from the device
    // information given to Open, because the file's blocks were sized by its own counts.
    std::size_t count = static_cast<std::size_t>(header_.deviceInfo.channelCount) +
                        header_.deviceInfo.extraChannelCount;
    // Limits the loop to whole items that are present: 32 channels but only 160 bytes of items
    // give 10 rounds.
    count = std::min(count, length / kFrameRateItemSize);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* field = items + i * kFrameRateItemSize + kFrameRateFieldOffset;
        std::uint16_t value = le::LoadU16(field);
        le::StoreU16(field, toStored ? FrameRateToStored(value, videoStandard_)
                                     : FrameRateToWorking(value, videoStandard_));
    }
}

bool CLocalConfigFile::ReadBlocks(const std::vector<std::uint16_t>& ids,
                                  std::vector<std::uint8_t>* buffer, LocalConfigResult* result) {
    std::lock_guard guard(storeLock_);
    if (buffer == nullptr) {
        return Report(LocalConfigResult::kBadBlockList, result);
    }
    // Emptied before the read, so after a failure the caller finds no data left from an earlier
    // call.
    buffer->clear();
    return Report(ReadBlocksLocked(ids, buffer), result);
}

// Answers a list header, then the headers of all selected blocks, then their items in the same
// order. For two blocks of 468 and 52 bytes that is 24 bytes of headers and 520 of items behind
// the list header. WriteBlocks takes the same layout.
LocalConfigResult CLocalConfigFile::ReadBlocksLocked(const std::vector<std::uint16_t>& ids,
                                                     std::vector<std::uint8_t>* buffer) const {
    if (!open_) {
        return LocalConfigResult::kNotOpen;
    }
    std::vector<const IndexEntry*> selected;
    // Follows the order of the request and skips ids that are not in the file, so callers must
    // match blocks by the id in each header and not by position. An id asked for twice is returned
    // twice.
    for (std::uint16_t id : ids) {
        if (const IndexEntry* entry = FindBlock(id)) {
            selected.push_back(entry);
        }
    }
    if (selected.empty()) {
        return LocalConfigResult::kNoBlocks;
    }
    std::size_t total = kConfigBlockListHeaderSize;
    for (const IndexEntry* entry : selected) {
        total += sizeof(ConfigBlockHeader) + static_cast<std::size_t>(entry->header.length);
    }
    std::vector<std::uint8_t> list(total, 0);
    le::Writer headers(list.data(), total);
    WriteRecord(headers, ConfigBlockListHeader{
                             static_cast<std::int32_t>(kConfigBlockListHeaderSize),
                             static_cast<std::int32_t>(selected.size()), kConfigFileMagic});
    // Two positions advance side by side: the writer moves through the headers while this offset
    // moves through the items, starting behind the last header.
    std::size_t dataOffset =
        kConfigBlockListHeaderSize + selected.size() * sizeof(ConfigBlockHeader);
    for (const IndexEntry* entry : selected) {
        // The index was built from this image, so both ranges lie inside it.
        headers.Bytes(image_.data() + entry->offset, sizeof(ConfigBlockHeader));
        std::size_t length = static_cast<std::size_t>(entry->header.length);
        if (length != 0) {
            std::memcpy(list.data() + dataOffset,
                        image_.data() + entry->offset + sizeof(ConfigBlockHeader), length);
        }
        // Works on the copy, so the image keeps its stored form and a second read is not scaled
        // twice.
        ConvertFrameRates(entry->header.id, list.data() + dataOffset, length, false);
        dataOffset += length;
    }
    if (!headers.Ok()) {
        return LocalConfigResult::kBadBlockList;
    }
    *buffer = std::move(list);
    return LocalConfigResult::kOk;
}

bool CLocalConfigFile::WriteBlocks(const std::uint8_t* buffer, std::size_t length,
                                   LocalConfigResult* result) {
    std::lock_guard guard(storeLock_);
    return Report(WriteBlocksLocked(buffer, length), result);
}

// Applies a whole list or nothing. Ids that the file does not hold are passed over without an
// error.
LocalConfigResult CLocalConfigFile::WriteBlocksLocked(const std::uint8_t* buffer,
                                                      std::size_t length) {
    if (!open_) {
        return LocalConfigResult::kNotOpen;
    }
    le::Reader in(buffer, length);
    ConfigBlockListHeader list{};
    // The null test comes first, so nothing is read through a null buffer. Dividing the remaining
    // bytes avoids an overflowing product and bounds the allocation below: 100 bytes left allow at
    // most 8 headers.
    if (buffer == nullptr || !ReadRecord(in, &list) || list.blockCount < 0 ||
        static_cast<std::size_t>(list.blockCount) > in.Remaining() / sizeof(ConfigBlockHeader)) {
        return LocalConfigResult::kBadBlockList;
    }
    std::vector<ConfigBlockHeader> headers(static_cast<std::size_t>(list.blockCount));
    for (ConfigBlockHeader& header : headers) {
        // The result needs no check, as the count was just measured against the bytes available.
        ReadRecord(in, &header);
    }
    std::size_t dataOffset = in.Position();
    std::size_t available = in.Remaining();

    // The blocks are patched into a copy, so a bad block late in the list or a failed save leaves
    // both image and file as they were.
    std::vector<std::uint8_t> image = image_;
    bool changed = false;
    for (const ConfigBlockHeader& header : headers) {
        if (header.length < 0 || static_cast<std::size_t>(header.length) > available) {
            return LocalConfigResult::kBadBlockList;
        }
        std::size_t blockLength = static_cast<std::size_t>(header.length);
        const IndexEntry* entry = FindBlock(header.id);
        if (entry != nullptr) {
            // A stored block cannot grow or shrink: the blocks behind it would move and the
            // offsets in the index would no longer fit.
            if (entry->header.length != header.length) {
                return LocalConfigResult::kBlockSizeMismatch;
            }
            std::uint8_t* items = image.data() + entry->offset + sizeof(ConfigBlockHeader);
            if (blockLength != 0) {
                std::memcpy(items, buffer + dataOffset, blockLength);
            }
            // The caller supplies working rates, and scaling happens in the image because the
            // buffer is read-only. Writing back what was read can still change an uneven stored
            // value: with standard 1, 52 reads as 10 and is saved as 50.
            ConvertFrameRates(header.id, items, blockLength, true);
            changed = true;
        }
        // Done for skipped blocks too, or the next block would be read from the wrong place.
        dataOffset += blockLength;
        available -= blockLength;
    }
    // With no known block in the list, an empty list included, the call succeeds without writing
    // the file.
    if (!changed) {
        return LocalConfigResult::kOk;
    }
    // The file is saved before the image is replaced, so memory does not get ahead of the disk
    // when saving fails.
    if (!fileio::SaveFileReplacing(path_, image)) {
        return LocalConfigResult::kSaveFailed;
    }
    // The index needs no rebuilding, because ids, lengths and offsets are the same as before.
    image_ = std::move(image);
    return LocalConfigResult::kOk;
}

// The one store shared by the process. It is created on the first call, and C++ makes that
// creation happen once even if several threads arrive together.
CLocalConfigFile& GetLocalConfigFile() {
    static CLocalConfigFile store;
    return store;
}
