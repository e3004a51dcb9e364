/*
 * Tests how the device registry is stored: the exact bytes of its file, reading it back, refusing
 * damaged files and undoing edits that cannot be saved. Tests work through CDeviceManager, whose
 * Load reads or creates the file and whose edits write it at once, and look at the bytes on disk
 * directly. A registry made by BuildSample or MakeSmallFile serves as the starting point for the
 * larger tests. Tests that use a RegistryTestFolder create their own and find the file through it,
 * and Load must come before an edit.
 */
#include "core/RegistryFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RegistryTestFolder.h"
#include "core/DeviceManager.h"

namespace {

// Ids of the regions, devices and groups made by BuildSample. A 0 means that the add failed, as
// the manager returns 0 then.
struct Sample {
    std::int32_t north = 0, northEast = 0, south = 0;
    std::int32_t camera = 0, recorder = 0, yard = 0, big = 0;
    std::int32_t entrances = 0, empty = 0;
};

// Nested regions, devices of 4, 16, 1 and 255 channels, two groups.
Sample BuildSample(CDeviceManager& manager) {
    // Channel keys are handed out in the order the devices are added: the camera gets 0 to 3, the
    // recorder 4 to 19, the yard 20 and Big the 255 keys from 21 to 275. The keys used below
    // depend on this order.
    Sample s;
    s.north = manager.AddRegion(0, "North");
    s.northEast = manager.AddRegion(s.north, "North-East");
    s.south = manager.AddRegion(0, "South");
    s.camera = manager.AddDevice(s.northEast, "Gate camera", "192.168.1.20", 6036, "admin",
                                 "gate-pw", 4, 1);
    s.recorder =
        manager.AddDevice(s.north, "Recorder", "nvr.example.test", 8000, "root", "rec-pw", 16, 0);
    s.yard = manager.AddDevice(s.south, "Yard", "10.0.0.5", 6036, "", "", 1, 1);
    s.big = manager.AddDevice(s.south, "Big", "10.0.0.6", 6036, "u", "p", 255, 0);
    s.entrances = manager.AddGroup("Entrances");
    s.empty = manager.AddGroup("Empty");
    EXPECT_TRUE(manager.AddChannelToGroup(2, s.entrances));   // camera channel 3
    EXPECT_TRUE(manager.AddChannelToGroup(20, s.entrances));  // yard
    EXPECT_TRUE(manager.AddChannelToGroup(4, s.entrances));   // recorder channel 1
    EXPECT_TRUE(manager.RenameChannel(4, "Lobby"));
    return s;
}

// The tree as a flat list, regions and devices together; the sample gives 3 + 4 = 7 entries. The
// result of the call is dropped, so tests about a failed load call EnumDeviceTree themselves.
std::vector<DeviceTreeEntry> Tree(CDeviceManager& manager) {
    std::vector<DeviceTreeEntry> entries;
    manager.EnumDeviceTree(entries);
    return entries;
}

std::vector<GroupRecord> Groups(CDeviceManager& manager) {
    std::vector<GroupRecord> groups;
    manager.GetGroups(groups);
    return groups;
}

TEST(RegistryFile, MissingFileCreatesTheExactDefaultFile) {
    RegistryTestFolder folder;
    CDeviceManager manager;
    ASSERT_TRUE(manager.Load());

    std::vector<std::uint8_t> bytes = ReadBytes(folder.RegistryFile());
    // The size is a 28-byte header plus 4096 channel entries of 76 bytes: 28 + 311296 = 311324. It
    // is written out as a number so that a changed constant cannot alter the file format
    // unnoticed.
    ASSERT_EQ(bytes.size(), 311324u);
    ASSERT_EQ(bytes.size(), kDefaultRegistryFileBytes);
    // Numbers are stored low byte first, so 0, 0x10 at offset 12 reads as 0x1000 = 4096, the
    // channel record count. The elements not listed are zero, which covers the region, device and
    // group counts at 16, 20 and 24.
    const std::uint8_t header[28] = {'K', 'T', 'V', 'Q', 1, 0, 0, 0, 64, 0, 0, 0, 0, 0x10};
    EXPECT_EQ(std::memcmp(bytes.data(), header, sizeof(header)), 0);
    EXPECT_TRUE(std::all_of(bytes.begin() + 28, bytes.end(), [](std::uint8_t b) { return !b; }));
    // Readable and writable by the owner only; the device records in this file hold user names and
    // passwords.
    EXPECT_EQ(FileMode(folder.RegistryFile()), 0600u);

    ChannelRecord record{};
    EXPECT_TRUE(manager.GetChannelRecord(0, record));  // every zeroed entry carries key 0
    EXPECT_EQ(record.deviceId, 0);
    // Entry 1 is zeroed too, so the key stored in it is 0 and does not match its index.
    EXPECT_FALSE(manager.GetChannelRecord(1, record));
    // Ids start at 1000001 when Load has just created the file, but at 100001 when it has read an
    // existing empty one, as the second half of the test shows.
    EXPECT_EQ(manager.AddRegion(0, "first"), 1000001);  // right after a default file

    CDeviceManager later;  // the next start reads an empty registry
    // The region added above has already been saved, so the empty default file is put together
    // again by hand.
    std::vector<std::uint8_t> empty(kDefaultRegistryFileBytes, 0);
    std::memcpy(empty.data(), header, sizeof(header));
    WriteBytes(folder.RegistryFile(), empty);
    ASSERT_TRUE(later.Load());
    EXPECT_TRUE(Tree(later).empty());
    // Regions, groups and devices draw their ids from one counter: 100001, 100002, 100003.
    EXPECT_EQ(later.AddRegion(0, "r"), 100001);
    EXPECT_EQ(later.AddGroup("g"), 100002);
    EXPECT_EQ(later.AddDevice(100001, "d", "h", 1, "", "", 1, 0), 100003);
}

// Pins the position of the stored fields, since files written earlier must stay readable. Moving
// or resizing a field has to fail here.
TEST(RegistryFile, RecordsSitAtTheirOffsets) {
    RegistryTestFolder folder;
    CDeviceManager manager;
    ASSERT_TRUE(manager.Load());
    std::int32_t region = manager.AddRegion(0, "Area");
    std::int32_t sub = manager.AddRegion(region, "Sub");
    std::int32_t device = manager.AddDevice(sub, "Dvr", "192.168.1.20", 6036, "admin", "pw", 4, 1);
    std::int32_t group = manager.AddGroup("G");
    ASSERT_TRUE(manager.AddChannelToGroup(2, group));

    std::vector<std::uint8_t> bytes = ReadBytes(folder.RegistryFile());
    // The channel table has a fixed size, so only the region, device and group records make the
    // file grow.
    ASSERT_EQ(bytes.size(), 311324u + 2 * kRegionBytes + kDeviceBytes + kGroupBytes);
    // The four counts in a row: channel entries, regions, devices and groups. The first is the
    // table size and not the number of channels in use, which is 4 here.
    EXPECT_EQ(GetI32(bytes, 12), 4096);
    EXPECT_EQ(GetI32(bytes, 16), 2);
    EXPECT_EQ(GetI32(bytes, 20), 1);
    EXPECT_EQ(GetI32(bytes, 24), 1);

    // Four entries in use and the first free one. An entry holds the device id, its key, the
    // channel number within the device and a name; a free entry is all zeros. Index 3 is named
    // "channel 04".
    for (int index = 0; index < 5; ++index) {
        std::size_t at = kHeaderBytes + index * kChannelBytes;
        EXPECT_EQ(GetI32(bytes, at), index < 4 ? device : 0) << index;
        EXPECT_EQ(GetI32(bytes, at + 4), index < 4 ? index : 0);
        EXPECT_EQ(GetI32(bytes, at + 8), index < 4 ? index : 0);
        EXPECT_TRUE(
            TextFieldIs(bytes, at + 12, index < 4 ? "channel 0" + std::to_string(index + 1) : ""));
    }
    // Records follow the channel table without gaps, so `at` moves on by the size of the record
    // just checked. A parent region is written before its child, an order the reader insists on.
    std::size_t at = kRegionsOffset;
    EXPECT_EQ(GetI32(bytes, at), region);
    EXPECT_EQ(GetI32(bytes, at + 4), 0);
    EXPECT_TRUE(TextFieldIs(bytes, at + 8, "Area"));
    at += kRegionBytes;
    EXPECT_EQ(GetI32(bytes, at), sub);
    EXPECT_EQ(GetI32(bytes, at + 4), region);
    EXPECT_TRUE(TextFieldIs(bytes, at + 8, "Sub"));
    at += kRegionBytes;
    EXPECT_EQ(GetI32(bytes, at), device);
    EXPECT_EQ(GetI32(bytes, at + 4), sub);
    // Port and channel count are 16-bit fields. Four texts of 64 bytes follow at 12, 76, 140 and
    // 204, which puts the last number at 204 + 64 = 268.
    EXPECT_EQ(GetU16(bytes, at + 8), 6036);
    EXPECT_EQ(GetU16(bytes, at + 10), 4);
    EXPECT_TRUE(TextFieldIs(bytes, at + 12, "192.168.1.20"));
    EXPECT_TRUE(TextFieldIs(bytes, at + 76, "admin"));
    EXPECT_TRUE(TextFieldIs(bytes, at + 140, "pw"));
    EXPECT_TRUE(TextFieldIs(bytes, at + 204, "Dvr"));
    EXPECT_EQ(GetI32(bytes, at + 268), 1);
    at += kDeviceBytes;
    EXPECT_EQ(GetI32(bytes, at), group);
    EXPECT_EQ(GetI32(bytes, at + 4), 2);
    // A group has 4096 slots of 4 bytes behind its id, so its name begins at 4 + 4096 * 4 = 16388.
    // Keys run from 0 to 4095, which leaves 4096 free to mark an empty slot; 0 could not, as it is
    // a real key.
    for (int slot = 1; slot < 4096; ++slot) {
        ASSERT_EQ(GetI32(bytes, at + 4 + 4 * slot), 4096) << slot;
    }
    EXPECT_TRUE(TextFieldIs(bytes, at + 16388, "G"));
}

TEST(RegistryFile, RoundTripKeepsTheWholeRegistry) {
    RegistryTestFolder folder;
    std::vector<DeviceTreeEntry> tree;
    std::vector<GroupRecord> groups;
    std::vector<DeviceRecord> devices;
    // The elements start out zeroed, just like the record used in the comparison further down, so
    // a key without a channel compares equal as well.
    std::vector<ChannelRecord> channels(kChannelTableSize);
    Sample s;
    {
        // This manager is gone before the file is read again, so what the second one knows can
        // come only from the disk.
        CDeviceManager manager;
        ASSERT_TRUE(manager.Load());
        s = BuildSample(manager);
        // A live login that must not find its way into the file; it is looked up by its id after
        // the reload.
        DeviceSession session;
        session.loginId = 55;
        ASSERT_TRUE(manager.AttachSession(s.camera, session));
        tree = Tree(manager);
        groups = Groups(manager);
        for (const DeviceTreeEntry& entry : tree) {
            DeviceRecord record{};
            // Tree entries can be regions as well, and for those the call fails and nothing is
            // collected.
            if (manager.GetDeviceRecord(entry.id, record)) {
                devices.push_back(record);
            }
        }
        for (int key = 0; key < kChannelTableSize; ++key) {
            manager.GetChannelRecord(key, channels[key]);
        }
    }
    // Shows that the comparisons below have something to work on: three regions and four devices.
    ASSERT_EQ(tree.size(), 7u);
    std::vector<std::uint8_t> saved = ReadBytes(folder.RegistryFile());

    CDeviceManager reloaded;
    ASSERT_TRUE(reloaded.Load());
    std::vector<DeviceTreeEntry> reloadedTree = Tree(reloaded);
    ASSERT_EQ(reloadedTree.size(), tree.size());
    for (std::size_t i = 0; i < tree.size(); ++i) {
        // Whole structures are compared byte by byte, including what follows the end of a text, so
        // a reader that leaves stray bytes in a record fails too.
        EXPECT_EQ(std::memcmp(&reloadedTree[i], &tree[i], sizeof(DeviceTreeEntry)), 0) << i;
    }
    for (const DeviceRecord& device : devices) {
        DeviceRecord record{};
        ASSERT_TRUE(reloaded.GetDeviceRecord(device.id, record));
        EXPECT_EQ(std::memcmp(&record, &device, sizeof(DeviceRecord)), 0) << device.name;
    }
    std::vector<GroupRecord> reloadedGroups = Groups(reloaded);
    ASSERT_EQ(reloadedGroups.size(), 2u);
    EXPECT_EQ(std::memcmp(reloadedGroups.data(), groups.data(), 2 * sizeof(GroupRecord)), 0);
    for (int key = 0; key < kChannelTableSize; ++key) {
        ChannelRecord record{};
        reloaded.GetChannelRecord(key, record);
        ASSERT_EQ(std::memcmp(&record, &channels[key], sizeof(ChannelRecord)), 0) << key;
    }

    // Sessions and SDK handles are not part of the file.
    EXPECT_EQ(reloaded.FindDeviceByLoginId(55), 0);
    // New ids continue above the highest id of the file.
    EXPECT_EQ(reloaded.AddGroup("next"), s.empty + 1);
    ASSERT_TRUE(reloaded.DeleteGroup(s.empty + 1));
    // Saving what was read writes the same bytes.
    ASSERT_TRUE(reloaded.RenameRegion(s.north, "North"));
    // Renaming a region to the name it already has changes nothing but makes the manager save. The
    // extra group had to be deleted first, or the files would differ.
    EXPECT_EQ(ReadBytes(folder.RegistryFile()), saved);
}

// A registry of two regions (the second inside the first), a device of 4 channels in the
// second and one group holding key 1.
struct SmallFile {
    // The file's contents, which a damage function edits in place. The offsets below describe the
    // undamaged layout and do not move when bytes are cut off.
    std::vector<std::uint8_t> bytes;
    std::size_t region0 = kRegionsOffset;
    std::size_t region1 = kRegionsOffset + kRegionBytes;
    std::size_t device0 = kRegionsOffset + 2 * kRegionBytes;
    std::size_t group0 = kRegionsOffset + 2 * kRegionBytes + kDeviceBytes;
};

// Builds the file with a real manager, so that it is valid until a case damages it. The size check
// protects the fixed offsets of SmallFile, which hold only for exactly two regions, one device and
// one group.
SmallFile MakeSmallFile(const RegistryTestFolder& folder) {
    SmallFile file;
    CDeviceManager manager;
    EXPECT_TRUE(manager.Load());
    std::int32_t area = manager.AddRegion(0, "Area");
    std::int32_t sub = manager.AddRegion(area, "Sub");
    manager.AddDevice(sub, "Dvr", "192.168.1.20", 6036, "admin", "pw", 4, 0);
    manager.AddChannelToGroup(1, manager.AddGroup("G"));
    file.bytes = ReadBytes(folder.RegistryFile());
    EXPECT_EQ(file.bytes.size(), 311324u + 2 * kRegionBytes + kDeviceBytes + kGroupBytes);
    return file;
}

// Fills a whole 64-byte text field with letters, leaving no room for the ending zero.
void FillText(std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::fill(bytes.begin() + offset, bytes.begin() + offset + 64, 'a');
}

TEST(RegistryFile, DamagedFilesAreKeptAsideAndTheRegistryStartsEmpty) {
    // One kind of damage. reasonPart is a piece of the expected message, so a file refused for
    // another reason than the intended one still fails the case.
    struct Case {
        const char* name;
        std::function<void(SmallFile&)> damage;
        const char* reasonPart;
    };
    // Most rows change one thing in a valid file. A count can fail in two ways: 3 regions is an
    // allowed number but needs a record more than the file has, so "truncated" is reported, while
    // 5000 devices is refused as a count, although the file is too short for that too.
    const Case cases[] = {
        {"wrong magic", [](SmallFile& f) { f.bytes[0] = 'X'; }, "magic"},
        {"empty file", [](SmallFile& f) { f.bytes.clear(); }, "truncated"},
        {"truncated header", [](SmallFile& f) { f.bytes.resize(20); }, "truncated"},
        {"truncated channel table", [](SmallFile& f) { f.bytes.resize(28 + 1000); }, "truncated"},
        {"truncated group", [](SmallFile& f) { f.bytes.pop_back(); }, "truncated"},
        {"negative region count", [](SmallFile& f) { PutI32(f.bytes, 16, -1); }, "region count"},
        {"region count past the end", [](SmallFile& f) { PutI32(f.bytes, 16, 3); }, "truncated"},
        {"device count above 4096", [](SmallFile& f) { PutI32(f.bytes, 20, 5000); },
         "device count"},
        {"channel record count above 4096", [](SmallFile& f) { PutI32(f.bytes, 12, 4097); },
         "channel record count"},
        {"negative group count", [](SmallFile& f) { PutI32(f.bytes, 24, -2); }, "group count"},
        {"unterminated region name", [](SmallFile& f) { FillText(f.bytes, f.region1 + 8); },
         "not terminated"},
        {"unterminated device password", [](SmallFile& f) { FillText(f.bytes, f.device0 + 140); },
         "not terminated"},
        {"unterminated free channel name",
         [](SmallFile& f) { FillText(f.bytes, kHeaderBytes + 4000 * kChannelBytes + 12); },
         "not terminated"},
        {"unterminated group name", [](SmallFile& f) { FillText(f.bytes, f.group0 + 16388); },
         "not terminated"},
        {"device of 256 channels", [](SmallFile& f) { PutU16(f.bytes, f.device0 + 10, 256); },
         "channel count"},
        {"device of no channel", [](SmallFile& f) { PutU16(f.bytes, f.device0 + 10, 0); },
         "channel count"},
        {"key that is not its index",
         [](SmallFile& f) { PutI32(f.bytes, kHeaderBytes + 1 * kChannelBytes + 4, 7); }, "key"},
        {"channel of a missing device",
         [](SmallFile& f) {
             // Entry 3000 is free, so its key is set to 3000 as well. Otherwise the entry would be
             // wrong in two ways, and the key could be reported instead of the missing device.
             PutI32(f.bytes, kHeaderBytes + 3000 * kChannelBytes, 4242);
             PutI32(f.bytes, kHeaderBytes + 3000 * kChannelBytes + 4, 3000);
         },
         "does not exist"},
        {"channel number past the device's channels",
         [](SmallFile& f) { PutI32(f.bytes, kHeaderBytes + 2 * kChannelBytes + 8, 4); },
         "channel number"},
        {"group slot past 4096", [](SmallFile& f) { PutI32(f.bytes, f.group0 + 4 + 4 * 9, 4097); },
         "slot"},
        {"negative group slot", [](SmallFile& f) { PutI32(f.bytes, f.group0 + 4, -1); }, "slot"},
        {"region under a missing parent",
         [](SmallFile& f) { PutI32(f.bytes, f.region1 + 4, 424242); }, "parent"},
        {"region before its parent",
         [](SmallFile& f) {
             // Exchanges the two region records. Both remain in the file, but the child now stands
             // before the parent it names.
             std::swap_ranges(f.bytes.begin() + f.region0, f.bytes.begin() + f.region1,
                              f.bytes.begin() + f.region1);
         },
         "parent"},
        {"device under the root", [](SmallFile& f) { PutI32(f.bytes, f.device0 + 4, 0); },
         "parent"},
        {"device under a group",
         [](SmallFile& f) { PutI32(f.bytes, f.device0 + 4, GetI32(f.bytes, f.group0)); }, "parent"},
        {"id used twice",
         [](SmallFile& f) { PutI32(f.bytes, f.group0, GetI32(f.bytes, f.device0)); }, "twice"},
        {"region id 0", [](SmallFile& f) { PutI32(f.bytes, f.region0, 0); }, "not usable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryTestFolder folder;
        // A fresh folder and file for each case, so neither the damage nor the ".damaged" copy of
        // one case reaches the next.
        SmallFile file = MakeSmallFile(folder);
        c.damage(file);

        // The decoder is tried alone first, because the manager's Load returns only true or false
        // and would not show the reason.
        CTreeNode root(0);
        std::vector<GroupRecord> groups;
        std::vector<ChannelRecord> table(kChannelTableSize);
        std::int32_t highest = 0;
        std::string reason;
        EXPECT_FALSE(DecodeRegistryFile(file.bytes.data(), file.bytes.size(), root, groups,
                                        table.data(), kChannelTableSize, highest, reason));
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
        // A refused file must leave nothing half-read behind, even when the fault lies in the last
        // record and the regions before it were fine.
        EXPECT_EQ(root.GetFirstChild(), nullptr);
        EXPECT_TRUE(groups.empty());

        WriteBytes(folder.RegistryFile(), file.bytes);
        CDeviceManager manager;
        EXPECT_FALSE(manager.Load());
        // The damaged file is kept byte for byte under a new name, and a default file takes its
        // place.
        EXPECT_EQ(ReadBytes(folder.RegistryFile() + ".damaged"), file.bytes);
        EXPECT_EQ(ReadBytes(folder.RegistryFile()).size(), kDefaultRegistryFileBytes);
        std::vector<DeviceTreeEntry> entries;
        // Load returned false, yet the registry is open and empty. An unreadable file differs:
        // there the tree cannot be listed either.
        EXPECT_TRUE(manager.EnumDeviceTree(entries));
        EXPECT_TRUE(entries.empty());
        EXPECT_TRUE(Groups(manager).empty());
        ChannelRecord channel{};
        // Passes if the key is unknown or its entry belongs to no device; both mean that no
        // channel was taken over.
        EXPECT_FALSE(manager.GetChannelRecord(1, channel) && channel.deviceId != 0);
        // The same first id as after a missing file, since a default file has just been created
        // here too.
        EXPECT_EQ(manager.AddRegion(0, "fresh"), 1000001);  // usable again
    }
}

// Two damaged files in the same folder: the second must not overwrite the copy of the first, so it
// gets the next free name, ".damaged.1".
TEST(RegistryFile, EveryDamagedFileIsKeptUnderItsOwnName) {
    RegistryTestFolder folder;
    for (char first : {'A', 'B'}) {
        std::vector<std::uint8_t> bad(100, static_cast<std::uint8_t>(first));
        WriteBytes(folder.RegistryFile(), bad);
        CDeviceManager manager;
        EXPECT_FALSE(manager.Load());
    }
    EXPECT_EQ(ReadBytes(folder.RegistryFile() + ".damaged"), std::vector<std::uint8_t>(100, 'A'));
    EXPECT_EQ(ReadBytes(folder.RegistryFile() + ".damaged.1"), std::vector<std::uint8_t>(100, 'B'));
}

TEST(RegistryFile, UnreadableFileIsLeftAloneAndNothingLoads) {
    RegistryTestFolder folder;
    // A directory cannot be read as a file, whatever rights the test runs with. It stands for a
    // registry that may be intact but cannot be opened, which must not be moved aside or replaced.
    std::filesystem::create_directories(folder.RegistryFile());  // a folder in its place
    CDeviceManager manager;
    EXPECT_FALSE(manager.Load());
    EXPECT_TRUE(std::filesystem::is_directory(folder.RegistryFile()));
    EXPECT_FALSE(std::filesystem::exists(folder.RegistryFile() + ".damaged"));
    std::vector<DeviceTreeEntry> entries;
    EXPECT_FALSE(manager.EnumDeviceTree(entries));
    // Without a loaded registry an edit is refused with id 0, so nothing can be saved over the
    // file that could not be read.
    EXPECT_EQ(manager.AddRegion(0, "r"), 0);
}

// Runs each kind of edit while saving is impossible. Memory and disk must then agree as if the
// edit had not been made, and the attached login must survive.
TEST(RegistryFile, FailedSaveKeepsThePreviousFileAndUndoesTheEdit) {
    RegistryTestFolder folder;
    CDeviceManager manager;
    ASSERT_TRUE(manager.Load());
    Sample s = BuildSample(manager);
    DeviceSession session;
    session.loginId = 77;
    ASSERT_TRUE(manager.AttachSession(s.camera, session));

    struct Edit {
        const char* name;
        std::function<bool()> run;
    };
    // The edits run one after another on the same manager, and the ids in them stay valid only
    // because each failed edit is undone. An edit that stuck, such as deleting the camera, would
    // upset the rows after it.
    const Edit edits[] = {
        {"add region", [&] { return manager.AddRegion(s.north, "New") != 0; }},
        {"add device",
         [&] { return manager.AddDevice(s.south, "New", "10.1.1.1", 80, "", "", 8, 0) != 0; }},
        {"modify device",
         [&] {
             return manager.ModifyDevice(s.camera, "Gate", "192.168.1.21", 6036, "admin", "x");
         }},
        {"rename region", [&] { return manager.RenameRegion(s.south, "Renamed"); }},
        {"rename channel", [&] { return manager.RenameChannel(0, "Renamed"); }},
        {"delete device", [&] { return manager.DeleteDevice(s.camera); }},
        {"delete region", [&] { return manager.DeleteRegion(s.north); }},
        {"add group", [&] { return manager.AddGroup("New") != 0; }},
        {"rename group", [&] { return manager.RenameGroup(s.empty, "Renamed"); }},
        {"delete group", [&] { return manager.DeleteGroup(s.entrances); }},
        {"add channel to group", [&] { return manager.AddChannelToGroup(0, s.empty); }},
        {"remove channel from group",
         [&] { return manager.RemoveChannelFromGroup(2, s.entrances); }},
    };
    // The path of the temporary file that a save writes before it replaces the registry. A
    // directory of that name makes the write fail even for root.
    const std::string blocker = folder.RegistryFile() + ".tmp";
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        std::vector<std::uint8_t> before = ReadBytes(folder.RegistryFile());
        ASSERT_TRUE(std::filesystem::create_directory(blocker));  // the save cannot write
        EXPECT_FALSE(edit.run());
        EXPECT_EQ(ReadBytes(folder.RegistryFile()), before);
        // Matters most for the rows that delete the camera or the region it lies in: undoing them
        // has to bring back the session along with the device.
        EXPECT_EQ(manager.FindDeviceByLoginId(77), s.camera);  // the session stays
        ASSERT_TRUE(std::filesystem::remove(blocker));
        // What is in memory is still what the file holds.
        ASSERT_TRUE(manager.RenameRegion(s.north, "North"));
        // The rename to the same name has written the registry from memory again. Equal bytes
        // therefore prove that the failed edit left no trace there.
        EXPECT_EQ(ReadBytes(folder.RegistryFile()), before);
    }

    // A left-over temporary file and a file of another mode do not carry over.
    WriteBytes(blocker, {1, 2, 3});
    ::chmod(blocker.c_str(), 0644);
    ::chmod(folder.RegistryFile().c_str(), 0644);
    // Now the blocker is a plain file of three bytes, which a save can overwrite. Both it and the
    // registry have mode 0644, so the 0600 below must come from the save itself.
    EXPECT_TRUE(manager.DeleteDevice(s.camera));
    EXPECT_EQ(FileMode(folder.RegistryFile()), 0600u);
    EXPECT_FALSE(std::filesystem::exists(blocker));
    // This time the delete was saved, so the session goes with the device.
    EXPECT_EQ(manager.FindDeviceByLoginId(77), 0);
}

TEST(RegistryFile, ConfigFolderThatCannotBeMadeFailsTheLoad) {
    // A program folder that does not exist: "config" cannot be made in it, even by root.
    SetProgramFolderOverride("/proc/registry-test-missing/");
    CDeviceManager manager;
    // The message goes to standard output, so it is captured around Load to compare its exact
    // text, line end included.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(manager.Load());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not create new directory.\n");
    std::vector<DeviceTreeEntry> entries;
    // As with an unreadable file, the manager stays without a registry and does not offer an empty
    // one.
    EXPECT_FALSE(manager.EnumDeviceTree(entries));
    EXPECT_FALSE(std::filesystem::exists("/proc/registry-test-missing"));
    SetProgramFolderOverride("");
}

}  // namespace
