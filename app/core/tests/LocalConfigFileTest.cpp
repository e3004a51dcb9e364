/*
 * Checks the local configuration store against the bytes of its file. A first Open writes a
 * default file, ReadBlocks returns chosen blocks as a block list, and WriteBlocks takes such a
 * list and saves the file. The helpers decode the file independently of the store, so an error
 * shared by its reading and writing still shows. The fixture gives each test its own folder and a
 * fixed HOME, on which the default folders depend. Later tests damage the file, block the save or
 * read during writes, and expect an error result with the previous content intact.
 */
#include "core/LocalConfigFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/LittleEndian.h"
#include "core/Utilities.h"

using namespace config_block;
namespace fs = std::filesystem;

namespace {

// The sum of 520 bytes before the first block, 58 block headers of 12 bytes (696) and 558524 bytes
// of items. Any change to an item size or a count changes it.
constexpr std::size_t kDefaultFileSize = 559740;

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers that
// need content check the size.
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Truncates first, so a shortened image leaves no tail of the longer file behind. The folder must
// already exist.
void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

// These three helpers do no range check; the offset must lie inside the image, which is why the
// tests check its size first.
std::uint16_t U16At(const std::vector<std::uint8_t>& data, std::size_t offset) {
    return le::LoadU16(data.data() + offset);
}
std::uint32_t U32At(const std::vector<std::uint8_t>& data, std::size_t offset) {
    return le::LoadU32(data.data() + offset);
}
// Reads up to the first zero byte, so it suits just fields that are terminated.
std::string TextAt(const std::vector<std::uint8_t>& data, std::size_t offset) {
    return std::string(reinterpret_cast<const char*>(data.data() + offset));
}

struct FileBlock {
    ConfigBlockHeader header;
    std::size_t offset;  // of the header
    // Items follow their header without gaps. For the first block, at 520, item 0 starts at 532;
    // with 136-byte items, item 1 starts 136 bytes after item 0.
    std::size_t Item(std::size_t index) const {
        return offset + sizeof(ConfigBlockHeader) + index * header.itemSize;
    }
};

// Walks the blocks of a file image the way a reader of the format would.
std::vector<FileBlock> WalkBlocks(const std::vector<std::uint8_t>& file) {
    std::vector<FileBlock> blocks;
    std::size_t offset = kConfigBlocksOffset;
    // Fewer than 12 bytes at the end cannot hold a header and end the walk without a word; the
    // store itself refuses such a file.
    while (offset + sizeof(ConfigBlockHeader) <= file.size()) {
        le::Reader in(file.data() + offset, file.size() - offset);
        FileBlock block{};
        block.offset = offset;
        ReadRecord(in, &block.header);
        blocks.push_back(block);
        // The length is used as it stands, so the walk is meant for well-formed images. It steps
        // by the stored length, not by count times item size, so that the two can be compared
        // separately.
        offset += sizeof(ConfigBlockHeader) + static_cast<std::size_t>(block.header.length);
    }
    return blocks;
}

// Returns the first block with the id, or null. The pointer goes into the vector passed in and is
// valid while that vector lives unchanged.
const FileBlock* FindFileBlock(const std::vector<FileBlock>& blocks, std::uint16_t id) {
    for (const FileBlock& block : blocks) {
        if (block.header.id == id) {
            return &block;
        }
    }
    return nullptr;
}

// The 460-byte list the local settings page writes: both local blocks.
std::vector<std::uint8_t> LocalBlockList(const LocalFoldersItem& folders,
                                         const LocalLogKeepItem& keep) {
    // All headers come first and then the items in the same order: list header at 0, block headers
    // at 12 and 24, folders at 36, log keep at 448, end at 460. The malformed list test patches
    // these offsets.
    std::vector<std::uint8_t> list;
    le::Writer out(&list);
    WriteRecord(out, ConfigBlockListHeader{12, 2, kConfigFileMagic});
    WriteRecord(out, ConfigBlockHeader{CFG_LOCAL_FOLDERS, 1, 412, 0, 412});
    WriteRecord(out, ConfigBlockHeader{CFG_LOCAL_LOG_KEEP, 1, 12, 0, 12});
    WriteRecord(out, folders);
    WriteRecord(out, keep);
    return list;
}

LocalFoldersItem MakeFolders(const std::string& root, int packMinutes) {
    LocalFoldersItem folders{};
    // The item carries its own size, equal to the length in its block header. Fields not set here
    // stay zero, which a later test uses to tell a written item from a default one.
    folders.size = 412;
    std::snprintf(folders.snapshotFolder, sizeof(folders.snapshotFolder), "%s/pic/", root.c_str());
    std::snprintf(folders.downloadFolder, sizeof(folders.downloadFolder), "%s/backup/",
                  root.c_str());
    std::snprintf(folders.recordFolder, sizeof(folders.recordFolder), "%s/record/", root.c_str());
    folders.packMinutes = packMinutes;
    return folders;
}

// Returns false unless both blocks are present in full; the size of 460 also rules out a list in
// which one id was skipped.
bool ReadLocalBlocks(CLocalConfigFile& store, LocalFoldersItem* folders, LocalLogKeepItem* keep) {
    std::vector<std::uint8_t> buffer;
    if (!store.ReadBlocks({CFG_LOCAL_FOLDERS, CFG_LOCAL_LOG_KEEP}, &buffer) ||
        buffer.size() != 460) {
        return false;
    }
    le::Reader in(buffer);
    // Skips the list header and two block headers, 12 + 2 * 12 = 36, to the first item.
    in.Seek(36);
    return ReadRecord(in, folders) && ReadRecord(in, keep);
}

// Gives each test a temporary program folder and a known HOME, and puts both back afterwards. No
// store is opened here, since several tests have to prepare the folder first.
class LocalConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/config-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        if (const char* home = std::getenv("HOME")) {
            // Copied at once, because the setenv below may invalidate the pointer from getenv. The
            // flag tells an unset HOME from an empty one.
            savedHome_ = home;
            hadHome_ = true;
        }
        setenv("HOME", "/home/op", 1);
    }
    void TearDown() override {
        std::error_code ignored;
        // A test that stopped early can leave the folder without write permission, and then its
        // files could not be removed. The error code keeps a folder that was never created from
        // throwing.
        fs::permissions(ConfigFolder(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
        if (hadHome_) {
            setenv("HOME", savedHome_.c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }

    fs::path ConfigFolder() const { return root_ / "config"; }
    fs::path ConfigPath() const { return ConfigFolder() / "config.dat"; }

    // The root stands in for the program folder; the store puts "config/config.dat" beneath it.
    bool OpenStore(CLocalConfigFile& store, LocalConfigResult* result = nullptr) {
        return store.Open(DefaultLocalDeviceInfo(), root_.c_str(), result);
    }

    // A default file written by one store, then closed.
    std::vector<std::uint8_t> DefaultFile() {
        // Opening is enough to write the file, and the store is closed before it is read. When a
        // file exists already, that one is opened and returned instead.
        CLocalConfigFile store;
        EXPECT_TRUE(OpenStore(store));
        store.Close();
        return ReadFile(ConfigPath());
    }

    fs::path root_;
    std::string savedHome_;
    bool hadHome_ = false;
};

// ---------------------------------------------------------------------------------------

struct ExpectedBlock {
    // The id's high byte is the group that BuildDefaultConfigGroup is asked for, 0x1 to 0xF, and
    // the low byte the place within the group.
    std::uint16_t id;
    std::uint16_t itemCount;
    std::uint16_t itemSize;
};

// Every block of the default file for A 8, C 16, E 16, S 20, O 4, in file order.
const ExpectedBlock kDefaultBlocks[] = {
    {0x101, 1, 468},   {0x102, 1, 52},    {0x103, 1, 272},   {0x104, 1, 28},    {0x201, 32, 136},
    {0x202, 32, 136},  {0x203, 8, 4},     {0x204, 1, 292},   {0x301, 32, 140},  {0x302, 32, 44},
    {0x303, 32, 200},  {0x304, 32, 68},   {0x401, 1, 16},    {0x402, 32, 16},   {0x403, 32, 16},
    {0x404, 32, 16},   {0x405, 32, 16},   {0x501, 1, 20},    {0x502, 32, 16},   {0x503, 32, 1344},
    {0x504, 32, 1344}, {0x505, 32, 1344}, {0x601, 1, 296},   {0x602, 1, 32},    {0x603, 1, 540},
    {0x604, 1, 68},    {0x605, 1, 1444},  {0x701, 64, 472},  {0x801, 20, 140},  {0x802, 20, 1344},
    {0x803, 20, 8},    {0x804, 20, 32},   {0x805, 20, 128},  {0x901, 16, 2056}, {0x902, 16, 1344},
    {0x903, 16, 8},    {0x904, 16, 32},   {0x905, 16, 64},   {0xA01, 16, 2056}, {0xA02, 16, 1344},
    {0xA03, 16, 8},    {0xA04, 16, 32},   {0xB01, 16, 1344}, {0xB02, 16, 8},    {0xB03, 16, 32},
    {0xB04, 16, 64},   {0xC01, 4, 136},   {0xC02, 4, 1344},  {0xC03, 1, 4},     {0xC04, 1, 1344},
    {0xD01, 16, 32},   {0xD02, 16, 5136}, {0xD03, 16, 6928}, {0xD04, 16, 72},   {0xE01, 1, 276},
    {0xE02, 1, 36},    {0xF01, 1, 412},   {0xF02, 1, 12},
};
// The count of 58 appears again in the file header check, so a row lost from the table fails at
// compile time rather than as a confusing mismatch.
static_assert(std::size(kDefaultBlocks) == 58);

TEST_F(LocalConfigFileTest, FirstOpenCreatesTheDefaultFile) {
    CLocalConfigFile store;
    // Starts with a failure value, so that the check below proves Open really set the result.
    LocalConfigResult result = LocalConfigResult::kNotOpen;
    ASSERT_TRUE(OpenStore(store, &result));
    EXPECT_EQ(result, LocalConfigResult::kOk);
    EXPECT_TRUE(store.IsOpen());

    std::vector<std::uint8_t> file = ReadFile(ConfigPath());
    ASSERT_EQ(file.size(), kDefaultFileSize);
    EXPECT_EQ(fs::status(ConfigPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Saving goes through this temporary name, and nothing of it may remain after a successful
    // save.
    EXPECT_FALSE(fs::exists(ConfigFolder() / "config.dat.tmp"));

    le::Reader in(file);
    ConfigFileHeader header{};
    ASSERT_TRUE(ReadRecord(in, &header));
    EXPECT_EQ(header.headerSize, 488);
    EXPECT_EQ(header.magic, 0x0132B803u);
    EXPECT_EQ(header.endOffset, static_cast<std::int32_t>(kDefaultFileSize));
    EXPECT_EQ(header.blockCount, 58);
    EXPECT_EQ(header.version, 0);
    LocalDeviceInfo expectedInfo = DefaultLocalDeviceInfo();
    // The device description is stored byte for byte behind the first 20 bytes of the header.
    EXPECT_EQ(std::memcmp(file.data() + 20, &expectedInfo, sizeof(expectedInfo)), 0);
    // The description's last 12 bytes, from 20 + 456 = 476 up to the header's end at 488. The
    // first five are the counts 8, 16, 16, 20 and 4, from which the number of items in many blocks
    // follows.
    const std::uint8_t expectedTail[] = {8, 16, 16, 20, 4, 0, 0, 1, 1, 1, 0, 0};
    EXPECT_EQ(std::memcmp(file.data() + 20 + 456, expectedTail, sizeof(expectedTail)), 0);
    // The 32 bytes between the header's end and the first block at 520 are a gap and must be zero.
    for (std::size_t i = 488; i < 520; ++i) {
        ASSERT_EQ(file[i], 0) << i;
    }

    std::vector<FileBlock> blocks = WalkBlocks(file);
    ASSERT_EQ(blocks.size(), 58u);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blocks[i].header.id, kDefaultBlocks[i].id);
        EXPECT_EQ(blocks[i].header.itemCount, kDefaultBlocks[i].itemCount);
        EXPECT_EQ(blocks[i].header.itemSize, kDefaultBlocks[i].itemSize);
        EXPECT_EQ(blocks[i].header.reserved, 0);
        // The length covers the items without the 12-byte header; block 0x201, for example, has 32
        // * 136 = 4352.
        EXPECT_EQ(blocks[i].header.length,
                  kDefaultBlocks[i].itemCount * kDefaultBlocks[i].itemSize);
    }
    // The last block has a 12-byte header and one 12-byte item, and must end exactly at the end of
    // the file.
    EXPECT_EQ(blocks.back().offset + 12 + 12, kDefaultFileSize);
}

TEST_F(LocalConfigFileTest, DefaultBlocksHoldTheirValues) {
    std::vector<std::uint8_t> file = DefaultFile();
    ASSERT_EQ(file.size(), kDefaultFileSize);
    std::vector<FileBlock> blocks = WalkBlocks(file);
    // A missing block is recorded as a failure and gives offset 0, so the remaining checks still
    // read inside the file.
    auto item = [&](std::uint16_t id, std::size_t index) {
        const FileBlock* block = FindFileBlock(blocks, id);
        EXPECT_NE(block, nullptr) << std::hex << id;
        return block ? block->Item(index) : 0;
    };
    // The range is relative to the item's start and leaves out its end, so 40 to 136 covers 96
    // bytes.
    auto allBytes = [&](std::uint16_t id, std::size_t index, std::size_t from, std::size_t to,
                        std::uint8_t value) {
        std::size_t base = item(id, index);
        for (std::size_t i = from; i < to; ++i) {
            if (file[base + i] != value) {
                return false;
            }
        }
        return true;
    };

    // Identity and time.
    std::size_t device = item(DVR_CFG_DEVICE, 0);
    EXPECT_EQ(U32At(file, device), 468u);
    EXPECT_EQ(TextAt(file, device + 72), "QOLT");
    EXPECT_EQ(file[device + 457], 16);
    EXPECT_EQ(file[device + 465], 1);
    EXPECT_EQ(U32At(file, item(DVR_CFG_SYSTEM, 0) + 44), 89u);
    std::size_t clock = item(DVR_CFG_DATE_TIME, 0);
    EXPECT_EQ(file[clock + 4], 3);
    EXPECT_EQ(file[clock + 6], 14);
    EXPECT_EQ(U16At(file, clock + 8), 50);
    EXPECT_FALSE(TextAt(file, clock + 12).empty());
    EXPECT_TRUE(allBytes(DVR_CFG_DST, 0, 0, 8, 1));
    EXPECT_EQ(U16At(file, item(DVR_CFG_DST, 0) + 10), 2008);
    EXPECT_EQ(U32At(file, item(DVR_CFG_DST, 0) + 24), 3600u);

    // Outputs: the main output lists channels 0..31 and then 96 empty slots.
    std::size_t mainOutput = item(DVR_CFG_MAIN_OUTPUT, 0);
    EXPECT_EQ(U16At(file, mainOutput), 55);
    EXPECT_EQ(U16At(file, mainOutput + 2), 32);
    EXPECT_EQ(U32At(file, mainOutput + 4), 0x00800003u);
    for (std::size_t k = 0; k < 32; ++k) {
        EXPECT_EQ(file[mainOutput + 8 + k], k);
    }
    EXPECT_TRUE(allBytes(DVR_CFG_MAIN_OUTPUT, 0, 40, 136, 255));
    EXPECT_TRUE(allBytes(DVR_CFG_MAIN_OUTPUT, 1, 0, 136, 0));
    // Spot output 5 has one filled slot, number 5, at 8 + 5 = 13. The value 255 marks the other
    // 127 slots as empty, which keeps them apart from channel 0.
    std::size_t spot = item(DVR_CFG_SPOT_OUTPUT, 5);
    EXPECT_EQ(file[spot + 13], 0);
    EXPECT_TRUE(allBytes(DVR_CFG_SPOT_OUTPUT, 5, 8, 13, 255));
    EXPECT_TRUE(allBytes(DVR_CFG_SPOT_OUTPUT, 5, 14, 136, 255));
    // The value here is the item's index plus one: item 7 holds 8.
    EXPECT_EQ(file[item(DVR_CFG_LIVE_AUDIO, 7) + 3], 8);
    std::size_t display = item(DVR_CFG_LIVE_DISPLAY, 0);
    EXPECT_EQ(U16At(file, display + 20), 20);
    EXPECT_EQ(U16At(file, display + 22), 4);
    EXPECT_EQ(U32At(file, display + 32), 32u);
    // Each array has room for 128 channels and its first 32 entries set, so the second one starts
    // at 36 + 128 = 164. The zero right behind each run shows that filling stopped at channel 32.
    EXPECT_TRUE(allBytes(DVR_CFG_LIVE_DISPLAY, 0, 36, 68, 1));
    EXPECT_EQ(file[display + 68], 0);
    EXPECT_TRUE(allBytes(DVR_CFG_LIVE_DISPLAY, 0, 164, 196, 1));
    EXPECT_EQ(file[display + 196], 0);

    // Channels and encoding.
    EXPECT_EQ(TextAt(file, item(DVR_CFG_CHANNEL, 0) + 8), "CAMERA 01");
    EXPECT_EQ(TextAt(file, item(DVR_CFG_CHANNEL, 31) + 8), "CAMERA 32");
    EXPECT_TRUE(allBytes(DVR_CFG_VIDEO_COLOR, 3, 12, 16, 128));
    EXPECT_EQ(U32At(file, item(DVR_CFG_PRIVACY_MASK, 31)), 68u);
    // Six 16-bit values in a row from offset 4 of the item. The second, 50, is the stored frame
    // rate that ReadBlocks converts.
    const std::uint16_t scheduleValues[] = {2, 50, 1, 4, 128, 2048};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(U16At(file, item(DVR_CFG_ENCODE_SCHEDULE, 31) + 4 + 2 * i), scheduleValues[i]);
    }
    EXPECT_EQ(U16At(file, item(DVR_CFG_ENCODE_ALARM, 0) + 6), 100);
    EXPECT_EQ(U16At(file, item(DVR_CFG_NET_ENCODE_CAPS, 0) + 14), 1024);
    EXPECT_TRUE(allBytes(DVR_CFG_NET_ENCODE_CAPS, 1, 0, 16, 0));

    // Recording.
    EXPECT_EQ(U16At(file, item(DVR_CFG_RECORD, 0) + 14), 300);
    EXPECT_EQ(file[item(DVR_CFG_RECORD_CHANNEL, 9) + 6], 9);
    // Timed recording is on for the whole plan by default, motion recording off, so the two plans
    // must not be swapped.
    EXPECT_TRUE(allBytes(DVR_CFG_RECORD_PLAN_TIMED, 31, 0, 1344, 0xFF));
    EXPECT_TRUE(allBytes(DVR_CFG_RECORD_PLAN_MOTION, 0, 0, 1344, 0));

    // Network.
    std::size_t network = item(DVR_CFG_NETWORK, 0);
    EXPECT_EQ(U32At(file, network + 8), 0xC0A80111u);
    EXPECT_EQ(U32At(file, network + 12), 0xFFFFFF00u);
    EXPECT_EQ(TextAt(file, network + 32), "username");
    EXPECT_EQ(U16At(file, item(DVR_CFG_NETWORK_PORTS, 0) + 10), 6036);
    EXPECT_EQ(U32At(file, item(DVR_CFG_NETWORK_PORTS, 0) + 28), 1500u);
    // The default service is taken from the first entry of the server list, so the two are
    // compared with each other and not with a fixed text.
    EXPECT_EQ(TextAt(file, item(DVR_CFG_DDNS, 0) + 280),
              TextAt(file, item(DVR_CFG_DDNS_SERVERS, 0) + 4));
    EXPECT_EQ(U32At(file, item(DVR_CFG_SMTP, 0) + 660), 2u);

    // Users: only the administrator is filled in.
    std::size_t admin = item(DVR_CFG_USERS, 0);
    EXPECT_EQ(TextAt(file, admin + 24), "admin");
    EXPECT_TRUE(allBytes(DVR_CFG_USERS, 0, 288, 300, 1));
    EXPECT_TRUE(allBytes(DVR_CFG_USERS, 0, 328, 472, 0xFF));
    // An unused user has its size and nothing else. The last item is checked, so the fill is known
    // to reach the end of the block.
    EXPECT_EQ(U32At(file, item(DVR_CFG_USERS, 63)), 472u);
    EXPECT_TRUE(allBytes(DVR_CFG_USERS, 63, 4, 472, 0));

    // Alarms.
    for (std::size_t j = 0; j < 20; ++j) {
        char name[16];
        // Names count from 1 while items count from 0: item 0 is "SENSOR 01".
        std::snprintf(name, sizeof(name), "SENSOR %02d", static_cast<int>(j + 1));
        EXPECT_EQ(TextAt(file, item(DVR_CFG_SENSOR, j) + 8), name);
    }
    for (std::size_t j = 0; j < 4; ++j) {
        char name[16];
        std::snprintf(name, sizeof(name), "ALARMOUT %02d", static_cast<int>(j + 1));
        EXPECT_EQ(TextAt(file, item(DVR_CFG_ALARM_OUT, j) + 4), name);
    }
    EXPECT_EQ(file[item(DVR_CFG_SENSOR_TRIGGER, 19) + 1], 255);
    EXPECT_EQ(U32At(file, item(DVR_CFG_MOTION, 15) + 8), 6u);
    EXPECT_TRUE(allBytes(DVR_CFG_MOTION, 15, 16, 2056, 0xFF));
    EXPECT_TRUE(allBytes(DVR_CFG_AREA_ALARM, 0, 16, 2056, 0xFF));
    EXPECT_TRUE(allBytes(DVR_CFG_VIDEO_LOSS_SCHEDULE, 15, 0, 1344, 0xFF));
    EXPECT_EQ(U16At(file, item(DVR_CFG_BUZZER, 0) + 2), 10);

    // PTZ and decoder.
    EXPECT_EQ(U32At(file, item(DVR_CFG_PTZ_SERIAL, 2) + 12), 9600u);
    EXPECT_EQ(U32At(file, item(DVR_CFG_PTZ_PRESETS, 3) + 8), 3u);
    EXPECT_EQ(U32At(file, item(DVR_CFG_PTZ_CRUISES, 15) + 8), 15u);
    EXPECT_EQ(U32At(file, item(DVR_CFG_PTZ_PROTOCOLS, 5)), 5u);
    EXPECT_EQ(U32At(file, item(DEC_CFG_DEVICE_INFO, 0) + 68), 32u);
    std::size_t decoder = item(DEC_CFG_NETWORK, 0);
    EXPECT_EQ(U32At(file, decoder + 4), 0xC0C00164u);
    // This field is 8 bytes long with the next one directly behind it at 20 + 8 = 28, so it is
    // read by length and not up to a zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + decoder + 20), 8),
              "48193067");
    EXPECT_EQ(U32At(file, decoder + 28), 0xC0C001FFu);

    // Local blocks: the default folders sit under the home folder.
    le::Reader in(file.data() + item(CFG_LOCAL_FOLDERS, 0), 412);
    LocalFoldersItem folders{};
    ASSERT_TRUE(ReadRecord(in, &folders));
    EXPECT_EQ(folders.size, 412);
    EXPECT_STREQ(folders.snapshotFolder, "/home/op/Tamok/Pic/");
    EXPECT_EQ(folders.snapshotValue, 1);
    EXPECT_STREQ(folders.downloadFolder, "/home/op/Tamok/Backup/");
    EXPECT_EQ(folders.downloadValue, 5);
    EXPECT_STREQ(folders.recordFolder, "/home/op/Tamok/Record/");
    EXPECT_EQ(folders.packMinutes, 60);
    std::size_t keep = item(CFG_LOCAL_LOG_KEEP, 0);
    EXPECT_EQ(U32At(file, keep), 12u);
    EXPECT_EQ(U32At(file, keep + 4), 1u);
    EXPECT_EQ(U32At(file, keep + 8), 1u);
}

TEST(LocalConfigDefaults, GroupLengthsAddUpToTheFile) {
    LocalDeviceInfo info = DefaultLocalDeviceInfo();
    std::size_t total = kConfigBlocksOffset;
    int blocks = 0;
    for (int group = 1; group <= 15; ++group) {
        std::size_t length = 0;
        std::uint16_t count = 0;
        // With no buffer the call just measures. The second call fills one, and both must agree,
        // since the sum of the measured lengths has to match the size of the file.
        ASSERT_TRUE(BuildDefaultConfigGroup(group, info, nullptr, &length, &count));
        std::vector<std::uint8_t> buffer;
        ASSERT_TRUE(BuildDefaultConfigGroup(group, info, &buffer, nullptr, nullptr));
        EXPECT_EQ(buffer.size(), length) << group;
        total += length;
        blocks += count;
    }
    EXPECT_EQ(total, kDefaultFileSize);
    EXPECT_EQ(blocks, 58);

    std::size_t length = 0;
    EXPECT_FALSE(BuildDefaultConfigGroup(0, info, nullptr, &length, nullptr));
    EXPECT_FALSE(BuildDefaultConfigGroup(16, info, nullptr, &length, nullptr));
    // 200 + 100 = 300 channels do not fit the limit of 255, and the group is refused rather than
    // built with a shortened count.
    info.channelCount = 200;
    info.extraChannelCount = 100;  // C + E above 255
    EXPECT_FALSE(BuildDefaultConfigGroup(2, info, nullptr, &length, nullptr));
}

TEST(LocalConfigDefaults, WideDeviceStaysInsideTheOutputSlots) {
    // 255 channels: the 128 channel slots of an output item are all that gets filled.
    LocalDeviceInfo info = DefaultLocalDeviceInfo();
    info.channelCount = 200;
    info.extraChannelCount = 55;
    std::vector<std::uint8_t> group;
    ASSERT_TRUE(BuildDefaultConfigGroup(2, info, &group, nullptr, nullptr));
    // A group buffer has no file header, so the first item comes right after the 12-byte block
    // header.
    std::size_t mainItem = 12;
    // The item reports all 255 channels although it has slots for 128. Slot 127 is the last one
    // filled, with channel 127.
    EXPECT_EQ(U16At(group, mainItem + 2), 255);
    EXPECT_EQ(group[mainItem + 8 + 127], 127);
    std::size_t spotBlock = 12 + 255 * 136;
    // The spot block starts at 12 + 255 * 136 = 34692, and its item 254 at 34692 + 12 + 254 * 136
    // = 69248. That output's own slot would be number 254, which does not exist, so its last slot
    // stays empty at 255.
    std::size_t lastSpotItem = spotBlock + 12 + 254 * 136;
    EXPECT_EQ(group[lastSpotItem + 8 + 127], 255);
}

TEST(LocalConfigDefaults, FoldersFallBackWhenHomeIsTooLong) {
    const char* previous = std::getenv("HOME");
    // The text is copied before HOME is changed, because setenv may invalidate the pointer from
    // getenv.
    std::string saved = previous ? previous : "";
    // A slash and 200 letters make a path of 201 characters, which is too long for the default
    // folder, so the one under /tmp is used.
    setenv("HOME", std::string(200, 'h').insert(0, "/").c_str(), 1);
    EXPECT_EQ(DefaultLocalFolder("Pic"), "/tmp/Tamok/Pic/");
    // A HOME that ends in a slash must not give a doubled slash in the result.
    setenv("HOME", "/home/op/", 1);
    EXPECT_EQ(DefaultLocalFolder("Record"), "/home/op/Tamok/Record/");
    if (previous) {
        setenv("HOME", saved.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

// ---------------------------------------------------------------------------------------

TEST_F(LocalConfigFileTest, ReadBlocksBuildsTheBlockList) {
    CLocalConfigFile store;
    ASSERT_TRUE(OpenStore(store));
    store.SetMode(0);

    std::vector<std::uint8_t> buffer;
    ASSERT_TRUE(store.ReadBlocks({CFG_LOCAL_FOLDERS}, &buffer));
    // List header, one block header and the one item of 412 bytes.
    ASSERT_EQ(buffer.size(), 12u + 12u + 412u);
    EXPECT_EQ(U32At(buffer, 0), 12u);
    EXPECT_EQ(U32At(buffer, 4), 1u);
    EXPECT_EQ(U32At(buffer, 8), kConfigFileMagic);
    EXPECT_EQ(U16At(buffer, 12), CFG_LOCAL_FOLDERS);
    EXPECT_EQ(U32At(buffer, 20), 412u);
    EXPECT_EQ(U32At(buffer, 24), 412u);
    EXPECT_EQ(TextAt(buffer, 28), "/home/op/Tamok/Pic/");

    LocalConfigResult result = LocalConfigResult::kOk;
    // The buffer holds old bytes on purpose: a failed read has to empty it, so that a caller
    // cannot take them for a block list.
    buffer.assign(5, 0xAA);
    EXPECT_FALSE(store.ReadBlocks({0x123}, &buffer, &result));
    EXPECT_EQ(result, LocalConfigResult::kNoBlocks);
    EXPECT_TRUE(buffer.empty());

    // An unknown id beside a known one is skipped and the call succeeds. The count at offset 4
    // tells how many blocks were found, not how many were asked for.
    ASSERT_TRUE(store.ReadBlocks({0x123, CFG_LOCAL_LOG_KEEP}, &buffer));
    ASSERT_EQ(buffer.size(), 12u + 12u + 12u);
    EXPECT_EQ(U32At(buffer, 4), 1u);
    EXPECT_EQ(U16At(buffer, 12), CFG_LOCAL_LOG_KEEP);
    EXPECT_EQ(U32At(buffer, 24), 12u);

    // Several blocks: headers first, then the items in the same order.
    ASSERT_TRUE(store.ReadBlocks({DVR_CFG_BUZZER, CFG_LOCAL_LOG_KEEP, DVR_CFG_DST}, &buffer));
    // The items start behind four 12-byte headers at 48. The buzzer's 4 bytes put the log keep
    // item at 52, and its 12 bytes put the daylight saving item at 64.
    ASSERT_EQ(buffer.size(), 12u + 36u + 4u + 12u + 28u);
    EXPECT_EQ(U16At(buffer, 12), DVR_CFG_BUZZER);
    EXPECT_EQ(U16At(buffer, 24), CFG_LOCAL_LOG_KEEP);
    EXPECT_EQ(U16At(buffer, 36), DVR_CFG_DST);
    EXPECT_EQ(buffer[48], 1);                // buzzer on
    EXPECT_EQ(U32At(buffer, 52), 12u);       // log keep size
    EXPECT_EQ(U16At(buffer, 64 + 8), 2008);  // daylight saving year
}

TEST_F(LocalConfigFileTest, EncodingFrameRatesAreConvertedBothWays) {
    CLocalConfigFile store;
    ASSERT_TRUE(OpenStore(store));
    for (std::uint16_t id :
         {DVR_CFG_ENCODE_SCHEDULE, DVR_CFG_ENCODE_ALARM, DVR_CFG_ENCODE_NETWORK}) {
        SCOPED_TRACE(id);
        std::vector<std::uint8_t> buffer;
        ASSERT_TRUE(store.ReadBlocks({id}, &buffer));
        ASSERT_EQ(buffer.size(), 24u + 32u * 16u);
        // The value each block has in the default file. Reading divides by 6 with rounding: (50 +
        // 3) / 6 = 8, (100 + 3) / 6 = 17 and (150 + 3) / 6 = 25.
        std::uint16_t stored = id == DVR_CFG_ENCODE_SCHEDULE ? 50
                               : id == DVR_CFG_ENCODE_ALARM  ? 100
                                                             : 150;
        for (std::size_t j = 0; j < 32; ++j) {
            // The items start at 24, behind the list header and one block header, and the frame
            // rate is at offset 6 of each 16-byte item.
            ASSERT_EQ(U16At(buffer, 24 + 16 * j + 6), (stored + 3) / 6) << j;
            ASSERT_EQ(U16At(buffer, 24 + 16 * j + 4), id == DVR_CFG_ENCODE_ALARM ? 8 : 2);
        }
        // Writing the buffer back unchanged sends the values through the opposite conversion,
        // whose effect on the file is checked at the end.
        ASSERT_TRUE(store.WriteBlocks(buffer));
    }
    // Capability blocks are left alone.
    std::vector<std::uint8_t> caps;
    ASSERT_TRUE(store.ReadBlocks({DVR_CFG_ENCODE_CAPS}, &caps));
    // This block has a value at the same offset, but it comes back as the stored 150 and not as
    // 25.
    EXPECT_EQ(U16At(caps, 24 + 6), 150);

    // Written back unchanged, 50 comes back to the file as 48 (8 x 6).
    std::vector<FileBlock> blocks;
    std::vector<std::uint8_t> file = ReadFile(ConfigPath());
    blocks = WalkBlocks(file);
    const FileBlock* schedule = FindFileBlock(blocks, DVR_CFG_ENCODE_SCHEDULE);
    ASSERT_NE(schedule, nullptr);
    for (std::size_t j = 0; j < 32; ++j) {
        EXPECT_EQ(U16At(file, schedule->Item(j) + 6), 48) << j;
    }
    // 100 was read as 17 and is saved as 17 * 6 = 102, so one round trip may change a value in
    // either direction.
    EXPECT_EQ(U16At(file, FindFileBlock(blocks, DVR_CFG_ENCODE_ALARM)->Item(0) + 6), 102);
}

TEST(LocalConfigFrameRate, ConversionTable) {
    struct Case {
        int standard;
        std::uint16_t stored;
        std::uint16_t working;
        std::uint16_t storedAgain;
    };
    // Standard 0 counts in steps of 6 and standard 1 in steps of 5, rounded to the nearest step
    // and never below 1. So 126 gives 25 and returns as 125, while 2 rounds to 0 and is raised to
    // 1. The value 65535 gives 10923, and 10923 * 6 = 65538 no longer fits 16 bits, so it is held
    // at 65535.
    const Case cases[] = {
        {0, 50, 8, 48},
        {0, 150, 25, 150},
        {0, 0, 1, 6},
        {0, 2, 1, 6},
        {0, 3, 1, 6},
        {1, 50, 10, 50},
        {1, 0, 1, 5},
        {1, 2, 1, 5},
        {1, 3, 1, 5},
        {1, 126, 25, 125},
        // The largest stored values stay the largest after a write-back (they wrapped to 2).
        {0, 65535, 10923, 65535},
        {1, 65535, 13107, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.standard << " " << c.stored);
        std::uint16_t working = CLocalConfigFile::FrameRateToWorking(c.stored, c.standard);
        EXPECT_EQ(working, c.working);
        EXPECT_EQ(CLocalConfigFile::FrameRateToStored(working, c.standard), c.storedAgain);
    }
}

TEST_F(LocalConfigFileTest, WrittenBlocksReadBackAfterReopen) {
    std::vector<std::uint8_t> before = DefaultFile();
    {
        // The block ends this store without a Close. WriteBlocks has saved the file by then, so
        // the next store must find the new values on disk.
        CLocalConfigFile store;
        ASSERT_TRUE(OpenStore(store));
        LocalFoldersItem folders = MakeFolders("/data/cameras", 45);
        ASSERT_TRUE(store.WriteBlocks(LocalBlockList(folders, LocalLogKeepItem{12, 2, 0})));
        EXPECT_EQ(fs::status(ConfigPath()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_FALSE(fs::exists(ConfigFolder() / "config.dat.tmp"));
    }
    CLocalConfigFile store;
    ASSERT_TRUE(OpenStore(store));
    LocalFoldersItem folders{};
    LocalLogKeepItem keep{};
    ASSERT_TRUE(ReadLocalBlocks(store, &folders, &keep));
    EXPECT_STREQ(folders.snapshotFolder, "/data/cameras/pic/");
    EXPECT_STREQ(folders.downloadFolder, "/data/cameras/backup/");
    EXPECT_STREQ(folders.recordFolder, "/data/cameras/record/");
    // The default is 1, so a zero proves that the whole item was replaced and not just its folder
    // texts.
    EXPECT_EQ(folders.snapshotValue, 0);
    EXPECT_EQ(folders.packMinutes, 45);
    EXPECT_EQ(keep.alarmKeep, 2);
    EXPECT_EQ(keep.operationKeep, 0);

    // Only the two items changed: same size, same bytes elsewhere.
    std::vector<std::uint8_t> after = ReadFile(ConfigPath());
    ASSERT_EQ(after.size(), before.size());
    std::vector<FileBlock> blocks = WalkBlocks(after);
    std::size_t firstChanged = FindFileBlock(blocks, CFG_LOCAL_FOLDERS)->Item(0);
    // Compares all bytes before the folders item, so the file header and the blocks of the
    // recorder settings have to be untouched by the save.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<long>(firstChanged),
                           after.begin()));
}

TEST_F(LocalConfigFileTest, BlocksMissingFromTheFileAreSkippedOnWrite) {
    CLocalConfigFile store;
    ASSERT_TRUE(OpenStore(store));
    std::vector<std::uint8_t> list;
    le::Writer out(&list);
    WriteRecord(out, ConfigBlockListHeader{12, 2, kConfigFileMagic});
    WriteRecord(out, ConfigBlockHeader{0x123, 1, 4, 0, 4});
    WriteRecord(out, ConfigBlockHeader{CFG_LOCAL_LOG_KEEP, 1, 12, 0, 12});
    // The item of the unknown block is part of the list. Its 4 bytes have to be stepped over, or
    // the log keep item would be read from the wrong place.
    out.U32(0xDEADBEEF);
    WriteRecord(out, LocalLogKeepItem{12, 0, 2});
    ASSERT_TRUE(store.WriteBlocks(list));
    std::vector<std::uint8_t> buffer;
    ASSERT_TRUE(store.ReadBlocks({CFG_LOCAL_LOG_KEEP}, &buffer));
    // The item starts at 24 with its size, so its two values are at 28 and 32. They differ from
    // the defaults of 1, which shows that the known block was written.
    EXPECT_EQ(U32At(buffer, 28), 0u);
    EXPECT_EQ(U32At(buffer, 32), 2u);
    EXPECT_EQ(ReadFile(ConfigPath()).size(), kDefaultFileSize);
}

TEST_F(LocalConfigFileTest, SecondOpenKeepsTheOpenFile) {
    CLocalConfigFile store;
    ASSERT_TRUE(OpenStore(store));
    std::vector<std::uint8_t> file = ReadFile(ConfigPath());
    // Even another device description and another folder leave the open store as it is.
    LocalDeviceInfo other{};
    // Open on an open store succeeds without looking at its arguments, so success does not mean
    // that the folder given is the one in use; Path tells which one is.
    EXPECT_TRUE(store.Open(other, (root_ / "elsewhere").c_str()));
    EXPECT_EQ(ReadFile(ConfigPath()), file);
    EXPECT_FALSE(fs::exists(root_ / "elsewhere"));
    EXPECT_EQ(store.Path(), ConfigPath().string());

    store.Close();
    EXPECT_FALSE(store.IsOpen());
    // After Close, reads and writes report kNotOpen and do not open the file again by themselves.
    std::vector<std::uint8_t> buffer;
    LocalConfigResult result = LocalConfigResult::kOk;
    EXPECT_FALSE(store.ReadBlocks({CFG_LOCAL_FOLDERS}, &buffer, &result));
    EXPECT_EQ(result, LocalConfigResult::kNotOpen);
    EXPECT_FALSE(store.WriteBlocks(LocalBlockList(MakeFolders("/x", 15), {12, 0, 0}), &result));
    EXPECT_EQ(result, LocalConfigResult::kNotOpen);
    EXPECT_EQ(ReadFile(ConfigPath()), file);
}

TEST_F(LocalConfigFileTest, ProgramFolderComesFromTheOverride) {
    // The override holds for the whole process. Open is checked with EXPECT, because an ASSERT
    // would leave the test before the override is cleared.
    SetProgramFolderOverride(root_.string());
    CLocalConfigFile store;
    EXPECT_TRUE(store.Open(DefaultLocalDeviceInfo()));
    SetProgramFolderOverride("");
    EXPECT_EQ(store.Path(), (root_ / "config/config.dat").string());
    EXPECT_EQ(fs::file_size(ConfigPath()), kDefaultFileSize);
    EXPECT_EQ(&GetLocalConfigFile(), &GetLocalConfigFile());
}

// ---------------------------------------------------------------------------------------
// Bad files are refused and left exactly as they are.

struct DamagedFile {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // one changes a fresh copy of a good file.
    void (*damage)(std::vector<std::uint8_t>& file);
    LocalConfigResult expected;
};

void SetI32(std::vector<std::uint8_t>& file, std::size_t offset, std::int32_t value) {
    // Stores the value low byte first as the file does, with negative numbers in two's complement.
    le::StoreU32(file.data() + offset, static_cast<std::uint32_t>(value));
}

// Offset 8 is the file's end offset, 16 its version, and 520 + 8 the length of the first block.
// The last block starts 24 bytes before the end, so its length is at size - 16; 13 is one byte
// more than follows. Five extra bytes are too few for a block header, so they count as a damaged
// block and not as the end of the file.
const DamagedFile kDamagedFiles[] = {
    {"empty", [](std::vector<std::uint8_t>& file) { file.clear(); }, LocalConfigResult::kTruncated},
    {"shorter_than_header", [](std::vector<std::uint8_t>& file) { file.resize(300); },
     LocalConfigResult::kTruncated},
    {"version_changed", [](std::vector<std::uint8_t>& file) { file[16] = 1; },
     LocalConfigResult::kBadVersion},
    {"cut_inside_blocks", [](std::vector<std::uint8_t>& file) { file.resize(300000); },
     LocalConfigResult::kTruncated},
    {"end_offset_past_end",
     [](std::vector<std::uint8_t>& file) {
         // One byte beyond the real size is the smallest excess that must be refused.
         SetI32(file, 8, static_cast<std::int32_t>(file.size() + 1));
     },
     LocalConfigResult::kTruncated},
    {"block_length_past_end",
     [](std::vector<std::uint8_t>& file) { SetI32(file, 520 + 8, 0x7FFFFFF0); },
     LocalConfigResult::kCorruptBlock},
    {"last_block_one_byte_long",
     [](std::vector<std::uint8_t>& file) { SetI32(file, file.size() - 12 - 4, 13); },
     LocalConfigResult::kCorruptBlock},
    {"block_length_negative", [](std::vector<std::uint8_t>& file) { SetI32(file, 520 + 8, -12); },
     LocalConfigResult::kCorruptBlock},
    {"partial_block_header_at_end",
     [](std::vector<std::uint8_t>& file) {
         file.insert(file.end(), {1, 2, 3, 4, 5});
     },
     LocalConfigResult::kCorruptBlock},
};

TEST_F(LocalConfigFileTest, DamagedFilesAreRefusedAndKept) {
    std::vector<std::uint8_t> good = DefaultFile();
    ASSERT_EQ(good.size(), kDefaultFileSize);
    for (const DamagedFile& damaged : kDamagedFiles) {
        SCOPED_TRACE(damaged.name);
        // A new copy for each case, so that one kind of damage cannot hide or cause the next.
        std::vector<std::uint8_t> file = good;
        damaged.damage(file);
        WriteFile(ConfigPath(), file);

        CLocalConfigFile store;
        LocalConfigResult result = LocalConfigResult::kOk;
        EXPECT_FALSE(OpenStore(store, &result));
        EXPECT_EQ(result, damaged.expected) << LocalConfigResultText(result);
        EXPECT_FALSE(store.IsOpen());
        // The refused file is neither repaired nor replaced by defaults, so its settings can still
        // be recovered.
        EXPECT_EQ(ReadFile(ConfigPath()), file);
        std::vector<std::uint8_t> buffer;
        EXPECT_FALSE(store.ReadBlocks({CFG_LOCAL_FOLDERS}, &buffer));
    }
}

TEST_F(LocalConfigFileTest, TrailingBytesAfterLastBlockStillIndex) {
    // A file longer than its end offset is read to its real end; a trailing empty block is
    // a block like any other.
    std::vector<std::uint8_t> file = DefaultFile();
    le::Writer out(&file);
    // Moves the write position to the end, so the header is added behind the last block and does
    // not overwrite the start of the file.
    out.Seek(file.size());
    // The end offset in the file header is left as it was, so this block lies beyond it.
    WriteRecord(out, ConfigBlockHeader{0x123, 0, 0, 0, 0});
    WriteFile(ConfigPath(), file);
    CLocalConfigFile store;
    ASSERT_TRUE(OpenStore(store));
    std::vector<std::uint8_t> buffer;
    ASSERT_TRUE(store.ReadBlocks({0x123}, &buffer));
    // List header and block header without items: a block that exists but is empty is a success,
    // unlike an unknown id, which gives kNoBlocks.
    EXPECT_EQ(buffer.size(), 24u);
}

TEST_F(LocalConfigFileTest, MalformedBlockListsWriteNothing) {
    CLocalConfigFile store;
    ASSERT_TRUE(OpenStore(store));
    std::vector<std::uint8_t> file = ReadFile(ConfigPath());
    // This list is valid and differs from the stored values, so each case fails through its one
    // change, and a write that slipped through would alter the file.
    std::vector<std::uint8_t> good = LocalBlockList(MakeFolders("/new", 30), {12, 2, 2});

    struct Case {
        const char* name;
        std::vector<std::uint8_t> list;
        LocalConfigResult expected;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"shorter_than_list_header", {12, 0, 0, 0, 1}, LocalConfigResult::kBadBlockList});
    std::vector<std::uint8_t> list = good;
    SetI32(list, 4, -1);
    cases.push_back({"negative_count", list, LocalConfigResult::kBadBlockList});
    list = good;
    // 40 headers would take 12 + 40 * 12 = 492 bytes, more than the 460 in the list.
    SetI32(list, 4, 40);
    cases.push_back({"more_headers_than_bytes", list, LocalConfigResult::kBadBlockList});
    list = good;
    list.resize(good.size() - 1);
    cases.push_back({"items_cut_short", list, LocalConfigResult::kBadBlockList});
    list = good;
    // The second block header starts at 24 and has its length at offset 8.
    SetI32(list, 24 + 8, -4);
    cases.push_back({"negative_block_length", list, LocalConfigResult::kBadBlockList});
    list = good;
    // The list says 400 where the file has 412. Blocks are overwritten in place, so a different
    // length is refused rather than moving the blocks behind it.
    SetI32(list, 12 + 8, 400);  // folders item shorter than the stored one
    cases.push_back({"length_differs_from_stored", list, LocalConfigResult::kBlockSizeMismatch});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalConfigResult result = LocalConfigResult::kOk;
        EXPECT_FALSE(store.WriteBlocks(c.list, &result));
        EXPECT_EQ(result, c.expected) << LocalConfigResultText(result);
    }
    LocalConfigResult result = LocalConfigResult::kOk;
    // The length is right for a real list, so it is the null pointer that must be caught.
    EXPECT_FALSE(store.WriteBlocks(nullptr, 460, &result));
    EXPECT_EQ(result, LocalConfigResult::kBadBlockList);
    // Checked once after all cases: the first block of some lists is valid, so a write that began
    // before the whole list was checked would show here.
    EXPECT_EQ(ReadFile(ConfigPath()), file);

    LocalFoldersItem folders{};
    LocalLogKeepItem keep{};
    ASSERT_TRUE(ReadLocalBlocks(store, &folders, &keep));
    EXPECT_STREQ(folders.recordFolder, "/home/op/Tamok/Record/");
}

// ---------------------------------------------------------------------------------------
// Failures of the file system are reported, never fatal.

TEST_F(LocalConfigFileTest, FailedSaveKeepsThePreviousFile) {
    CLocalConfigFile store;
    ASSERT_TRUE(OpenStore(store));
    ASSERT_TRUE(store.WriteBlocks(LocalBlockList(MakeFolders("/first", 15), {12, 0, 0})));
    std::vector<std::uint8_t> file = ReadFile(ConfigPath());

    // A directory where the temporary file goes makes the save fail, also for root.
    fs::create_directory(ConfigFolder() / "config.dat.tmp");
    LocalConfigResult result = LocalConfigResult::kOk;
    EXPECT_FALSE(
        store.WriteBlocks(LocalBlockList(MakeFolders("/second", 60), {12, 2, 2}), &result));
    EXPECT_EQ(result, LocalConfigResult::kSaveFailed);
    // The save fails at the temporary file, before config.dat is touched.
    EXPECT_EQ(ReadFile(ConfigPath()), file);
    EXPECT_TRUE(fs::is_directory(ConfigFolder() / "config.dat.tmp"));

    // The store still answers with what the file holds.
    LocalFoldersItem folders{};
    LocalLogKeepItem keep{};
    // The new values must not stay in memory after the failed save, or the store would answer with
    // settings that are gone at the next start.
    ASSERT_TRUE(ReadLocalBlocks(store, &folders, &keep));
    EXPECT_STREQ(folders.snapshotFolder, "/first/pic/");
    EXPECT_EQ(folders.packMinutes, 15);

    // Once the obstacle is gone the next save goes through.
    fs::remove(ConfigFolder() / "config.dat.tmp");
    ASSERT_TRUE(store.WriteBlocks(LocalBlockList(MakeFolders("/second", 60), {12, 2, 2})));
    // A second store reads from the disk, so this shows what was saved and not what the first one
    // holds in memory.
    CLocalConfigFile reopened;
    ASSERT_TRUE(OpenStore(reopened));
    ASSERT_TRUE(ReadLocalBlocks(reopened, &folders, &keep));
    EXPECT_STREQ(folders.snapshotFolder, "/second/pic/");
}

TEST_F(LocalConfigFileTest, FailedSaveInReadOnlyFolderKeepsThePreviousFile) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders; covered by the test above";
    }
    CLocalConfigFile store;
    ASSERT_TRUE(OpenStore(store));
    std::vector<std::uint8_t> file = ReadFile(ConfigPath());
    // Without write permission on the folder no temporary file can be created, although config.dat
    // itself stays writable.
    fs::permissions(ConfigFolder(), fs::perms::owner_read | fs::perms::owner_exec);
    LocalConfigResult result = LocalConfigResult::kOk;
    EXPECT_FALSE(
        store.WriteBlocks(LocalBlockList(MakeFolders("/second", 60), {12, 2, 2}), &result));
    EXPECT_EQ(result, LocalConfigResult::kSaveFailed);
    // Write permission is given back as soon as the failure is seen, so later steps and the
    // clean-up are not hindered by it.
    fs::permissions(ConfigFolder(), fs::perms::owner_all);
    EXPECT_EQ(ReadFile(ConfigPath()), file);
}

TEST_F(LocalConfigFileTest, MissingFolderOrUnreadableFileIsReported) {
    LocalConfigResult result = LocalConfigResult::kOk;

    // The program folder is a plain file: "config" cannot be made beneath it.
    WriteFile(root_ / "plain", {1, 2, 3});
    CLocalConfigFile store;
    EXPECT_FALSE(store.Open(DefaultLocalDeviceInfo(), (root_ / "plain").c_str(), &result));
    EXPECT_EQ(result, LocalConfigResult::kFolderNotCreated);
    EXPECT_FALSE(store.IsOpen());

    // Just the "config" folder is created; missing folders above it are an error and are not made.
    EXPECT_FALSE(store.Open(DefaultLocalDeviceInfo(), (root_ / "no/such/folder").c_str(), &result));
    EXPECT_EQ(result, LocalConfigResult::kFolderNotCreated);

    // config.dat is a folder: not readable as a file, and not replaced by defaults.
    fs::create_directories(ConfigPath());
    // Something that exists but cannot be read as a file is kept apart from a missing file, which
    // is the case that gets defaults.
    EXPECT_FALSE(OpenStore(store, &result));
    EXPECT_EQ(result, LocalConfigResult::kCannotOpen);
    EXPECT_TRUE(fs::is_directory(ConfigPath()));

    // A save that cannot happen leaves no file and no store.
    fs::remove(ConfigPath());
    // The same obstacle as in the failed save test, but during the first creation: neither
    // config.dat nor an open store may result.
    fs::create_directory(ConfigFolder() / "config.dat.tmp");
    EXPECT_FALSE(OpenStore(store, &result));
    EXPECT_EQ(result, LocalConfigResult::kSaveFailed);
    EXPECT_FALSE(fs::exists(ConfigPath()));
    fs::remove(ConfigFolder() / "config.dat.tmp");

    // Device information the default blocks cannot hold creates nothing.
    LocalDeviceInfo wide = DefaultLocalDeviceInfo();
    // 255 + 1 = 256 is the first sum above the limit of 255.
    wide.channelCount = 255;
    wide.extraChannelCount = 1;
    EXPECT_FALSE(store.Open(wide, root_.c_str(), &result));
    EXPECT_EQ(result, LocalConfigResult::kBadDeviceInfo);
    EXPECT_FALSE(fs::exists(ConfigPath()));

    // The same store object has failed several times by now and must still open once the causes
    // are gone.
    EXPECT_TRUE(OpenStore(store, &result));
    EXPECT_EQ(result, LocalConfigResult::kOk);
}

// ---------------------------------------------------------------------------------------

TEST_F(LocalConfigFileTest, ConcurrentReadersSeeWholeWrites) {
    CLocalConfigFile store;
    ASSERT_TRUE(OpenStore(store));
    // The starting content follows the pattern the readers check, since they may read before the
    // first write of the loop.
    ASSERT_TRUE(store.WriteBlocks(LocalBlockList(MakeFolders("/v0", 0), {12, 0, 0})));

    constexpr int kWrites = 40;
    std::atomic<bool> writing{true};
    std::atomic<int> badReads{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            // The count of 100 good reads, shared by all four threads, keeps the test meaningful
            // when the writer finishes early. Bad reads are not counted here.
            while (writing || reads < 100) {
                // The store is already open, so this call should change nothing. It is repeated to
                // run Open against the writes as well.
                EXPECT_TRUE(store.Open(DefaultLocalDeviceInfo(), root_.c_str()));
                LocalFoldersItem folders{};
                LocalLogKeepItem keep{};
                if (!ReadLocalBlocks(store, &folders, &keep)) {
                    ++badReads;
                    continue;
                }
                // Every field of one read comes from the same write.
                char expected[32];
                // Write k sets the minutes to k, the folder to "/vk/record/" and the log keep
                // value to k % 3. For k = 20 that is "/v20/record/" and 2, so a read that mixed
                // two writes would show within the folders item or between the two items.
                std::snprintf(expected, sizeof(expected), "/v%d/record/", folders.packMinutes);
                if (std::strcmp(folders.recordFolder, expected) != 0 ||
                    keep.alarmKeep != folders.packMinutes % 3) {
                    ++badReads;
                }
                ++reads;
            }
        });
    }
    for (int k = 1; k <= kWrites; ++k) {
        LocalFoldersItem folders = MakeFolders("/v" + std::to_string(k), k);
        EXPECT_TRUE(store.WriteBlocks(LocalBlockList(folders, {12, k % 3, 0})));
    }
    // Must come before the joins, because the readers run for as long as this flag is set.
    writing = false;
    for (std::thread& reader : readers) {
        reader.join();
    }
    // Read after the joins, when no thread can still add to it.
    EXPECT_EQ(badReads, 0);

    CLocalConfigFile reopened;
    ASSERT_TRUE(OpenStore(reopened));
    LocalFoldersItem folders{};
    LocalLogKeepItem keep{};
    ASSERT_TRUE(ReadLocalBlocks(reopened, &folders, &keep));
    // The last write is the one on disk, read through a store that took no part in the writing.
    EXPECT_EQ(folders.packMinutes, kWrites);
}

}  // namespace
