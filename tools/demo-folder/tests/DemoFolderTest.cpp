/*
 * Tests MakeDemoFolder on real registry files in a temporary folder made for each test. A test
 * sets options, runs Make and reads the result back through Devices, which opens the registry with
 * a device manager of its own; some also compare the raw bytes of the file. EditRegistry plays the
 * user who changes the registry between two runs. The program folder is state of the whole
 * process, so the helpers set it for their own work and clear it afterwards.
 */
#include "DemoFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/DeviceManager.h"
#include "core/Utilities.h"

namespace {

// One device with its region and channels gathered in plain values, so that it can be compared
// after the manager it came from is gone. `channels` and `keys` run in parallel: entry n of both
// belongs to the same channel.
struct Device {
    std::int32_t id;
    std::int32_t parentId;
    std::string region;
    std::string name;
    std::string host;
    int port;
    std::string user;
    std::string password;
    int type;
    std::vector<std::string> channels;  // names by channel number
    std::vector<int> keys;
};

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class DemoFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into its argument, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/demo-folder-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Not created here: making the missing folder is part of what is tested.
        options.folder = root_ + "/demo";
        options.port = 7100;
        options.recorders = 2;
        options.channels = 3;
    }
    void TearDown() override {
        // A failed ASSERT inside EditRegistry returns before its own reset, so the override is
        // cleared here as well.
        SetProgramFolderOverride("");
        // With an error code, a failed clean-up is not thrown out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::string Registry() const { return options.folder + "/config/rgn_dev.bin"; }

    // Holds for both outcomes: a run that fails must also say why, whichever test called it.
    bool Make(DemoFolderReport* report = nullptr) {
        DemoFolderReport own;
        DemoFolderReport& out = report ? *report : own;
        bool made = MakeDemoFolder(options, &out);
        EXPECT_TRUE(made || !out.error.empty());
        return made;
    }

    // Runs `edit` on a device manager of the folder, as the program's editor would.
    template <class Edit>
    void EditRegistry(Edit edit) {
        // Set before the manager exists, so that it works on the test's registry. ASSERT_TRUE
        // leaves just this helper, and the calling test goes on.
        SetProgramFolderOverride(options.folder);
        CDeviceManager manager;
        ASSERT_TRUE(manager.Load());
        edit(manager);
        SetProgramFolderOverride("");
    }

    // Every device of the folder's registry, in tree order.
    std::vector<Device> Devices() {
        // Stays empty when the registry does not load, so callers check the size before they
        // index.
        std::vector<Device> devices;
        EditRegistry([&](CDeviceManager& manager) {
            std::vector<DeviceTreeEntry> tree;
            manager.EnumDeviceTree(tree);
            for (const DeviceTreeEntry& entry : tree) {
                DeviceRecord record{};
                if (entry.nodeType != TREE_NODE_DEVICE ||
                    !manager.GetDeviceRecord(entry.id, record)) {
                    continue;
                }
                Device device{record.id,
                              record.parentId,
                              "",
                              record.name,
                              record.host,
                              record.port,
                              record.user,
                              record.password,
                              record.deviceType,
                              {},
                              {}};
                // The record knows its parent by id alone, so the name is looked up in the same
                // tree. It stays empty when no entry has that id.
                for (const DeviceTreeEntry& region : tree) {
                    if (region.id == record.parentId) {
                        device.region = region.name;
                    }
                }
                std::vector<ChannelRecord> channels(kMaxDeviceChannels);
                int count =
                    manager.GetDeviceChannels(record.id, channels.data(), kMaxDeviceChannels);
                for (int n = 0; n < count; ++n) {
                    if (channels[n].deviceId == record.id) {
                        device.channels.push_back(channels[n].name);
                        device.keys.push_back(channels[n].key);
                    }
                }
                devices.push_back(device);
            }
        });
        return devices;
    }

    DemoFolderOptions options;
    std::string root_;
};

TEST_F(DemoFolderTest, NewFolderListsTheRunsRecordersInDemo) {
    // Neither "two" nor "two/levels" exists yet, so the run has to make more than one level. The
    // password has a quote and a space to show that it is stored as given.
    options.folder = root_ + "/two/levels";
    options.user = "watch";
    options.password = "it's secret";
    DemoFolderReport report;
    ASSERT_TRUE(Make(&report)) << report.error;
    EXPECT_EQ(report.added, 2);
    EXPECT_FALSE(report.registryWasDamaged);

    std::vector<Device> devices = Devices();
    ASSERT_EQ(devices.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(devices[i].region, "Demo");
        EXPECT_EQ(devices[i].name, "devsim recorder " + std::to_string(i + 1));
        EXPECT_EQ(devices[i].host, "127.0.0.1");
        EXPECT_EQ(devices[i].port, 7100 + i);  // devsim's recorder i + 1 listens on port + i
        EXPECT_EQ(devices[i].user, "watch");
        EXPECT_EQ(devices[i].password, "it's secret");
        EXPECT_EQ(devices[i].type, 0);
        EXPECT_EQ(devices[i].channels,
                  (std::vector<std::string>{"Camera 1", "Camera 2", "Camera 3"}));
    }
    // Written as the registry writes: private, and no temporary file left.
    struct stat info {};
    ASSERT_EQ(::stat(Registry().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(Registry() + ".tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(options.folder + "/config"));
    // The process's program folder is what it was.
    EXPECT_NE(GetProgramFolder(), options.folder + "/");
}

TEST_F(DemoFolderTest, AnotherPortChangesOnlyThePorts) {
    ASSERT_TRUE(Make());
    std::vector<std::uint8_t> first = ReadBytes(Registry());
    std::vector<Device> before = Devices();

    // The same run again leaves the file as it was.
    DemoFolderReport report;
    ASSERT_TRUE(Make(&report)) << report.error;
    // One sum covers the three counts, as none of them goes below 0.
    EXPECT_EQ(report.added + report.updated + report.removed, 0);
    EXPECT_EQ(ReadBytes(Registry()), first);

    // One port up: recorder 1 moves onto recorder 2's old port.
    options.port = 7101;
    ASSERT_TRUE(Make(&report)) << report.error;
    EXPECT_EQ(report.updated, 2);
    std::vector<std::uint8_t> second = ReadBytes(Registry());
    ASSERT_EQ(second.size(), first.size());
    // Devices follow the header, the channel table and the one region; a device's port is
    // at offset 8 of its record.
    const std::size_t devicesOffset = 28 + 4096 * 76 + 72;
    int differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i] != second[i]) {
            ++differing;
            ASSERT_GE(i, devicesOffset);
            std::size_t field = (i - devicesOffset) % 272;
            // The port takes two bytes, 8 and 9. Any other field that differs means the run
            // changed more than the address.
            EXPECT_TRUE(field == 8 || field == 9) << "byte " << i << " changed";
        }
    }
    // Without this the loop would also pass if the second run had written nothing.
    EXPECT_GT(differing, 0);
    std::vector<Device> after = Devices();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // The same ids and channel keys show that the recorders were changed in place and not
        // deleted and added again.
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].keys, before[i].keys);
        EXPECT_EQ(after[i].port, 7101 + static_cast<int>(i));
    }
}

// Runs with other options: every device of the run before is updated or removed, every
// other one of this run added, and the counts add up to the registry's devices.
TEST_F(DemoFolderTest, TheCountsOfARunWithOtherOptionsAddUp) {
    ASSERT_TRUE(Make());
    struct Run {
        const char* what;
        int recorders, channels, port;
        int added, updated, removed;
    };
    // The rows build on each other, each starting from the registry the row before it left, so
    // their order matters. In the fourth, recorder 1 goes from 5 channels to 4 and is made again,
    // which counts as updated, and recorder 2 is new: 1 added, 1 updated, 0 removed.
    const Run runs[] = {
        {"one more recorder", 3, 3, 7100, 1, 0, 0},
        {"more channels", 3, 5, 7100, 0, 3, 0},
        {"fewer recorders", 1, 5, 7100, 0, 0, 2},
        {"more, other channels and ports", 2, 4, 7110, 1, 1, 0},
        {"the same again", 2, 4, 7110, 0, 0, 0},
    };
    int devices = 2;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        options.recorders = run.recorders;
        options.channels = run.channels;
        options.port = run.port;
        DemoFolderReport report;
        ASSERT_TRUE(Make(&report)) << report.error;
        EXPECT_EQ(report.added, run.added);
        EXPECT_EQ(report.updated, run.updated);
        EXPECT_EQ(report.removed, run.removed);
        // Updated devices do not change the total, remade ones included. The running count must
        // match both the registry and the number of recorders asked for.
        devices += report.added - report.removed;
        EXPECT_EQ(static_cast<int>(Devices().size()), devices);
        EXPECT_EQ(devices, run.recorders);
    }
}

TEST_F(DemoFolderTest, DevicesTheUserAddedStay) {
    options.recorders = 3;
    ASSERT_TRUE(Make());
    std::int32_t groupId = 0;
    EditRegistry([&](CDeviceManager& manager) {
        std::vector<DeviceTreeEntry> tree;
        manager.EnumDeviceTree(tree);
        // The first run made "Demo" in an empty registry, so it is the first entry of the tree.
        std::int32_t demo = tree.at(0).id;
        // In "Demo" but without a simulated name, so it must survive.
        ASSERT_NE(manager.AddDevice(demo, "Gate", "10.1.2.3", 6036, "admin", "x", 2, 0), 0);
        std::int32_t office = manager.AddRegion(0, "Office");
        // The opposite case: a simulated name outside "Demo". Its port 7200 is not one the runs of
        // this test need.
        ASSERT_NE(manager.AddDevice(office, "devsim recorder 9", "127.0.0.1", 7200, "a", "b", 1, 0),
                  0);
        // A user's group holding a channel of a simulated recorder.
        groupId = manager.AddGroup("Entrance");
        ASSERT_TRUE(manager.AddChannelToGroup(0, groupId));
        // The user renames a channel of a simulated recorder.
        ASSERT_TRUE(manager.RenameChannel(1, "Door"));
    });

    // Fewer recorders, more channels: recorder 1 is made again, 2 and 3 go.
    options.recorders = 1;
    options.channels = 4;
    DemoFolderReport report;
    ASSERT_TRUE(Make(&report)) << report.error;
    EXPECT_EQ(report.removed, 2);
    EXPECT_EQ(report.added, 0);
    EXPECT_EQ(report.updated, 1) << "made again with its new channels";
    std::vector<Device> devices = Devices();
    // Recorder 1 is listed after "Gate" because it was deleted and added again, while "Gate"
    // stayed in place.
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, "Gate");
    EXPECT_EQ(devices[0].host, "10.1.2.3");
    EXPECT_EQ(devices[0].region, "Demo");
    EXPECT_EQ(devices[1].name, "devsim recorder 1");
    EXPECT_EQ(devices[1].channels.size(), 4u);
    EXPECT_EQ(devices[2].name, "devsim recorder 9");
    EXPECT_EQ(devices[2].region, "Office");
    EXPECT_EQ(devices[2].port, 7200);

    // A channel the user renamed on a kept recorder keeps its name when the port changes.
    options.port = 7300;
    EditRegistry([&](CDeviceManager& manager) {
        // The key is taken from the list just read, since recorder 1 was made again and its
        // channels with it.
        ASSERT_TRUE(manager.RenameChannel(devices[1].keys[1], "Yard"));
    });
    ASSERT_TRUE(Make(&report)) << report.error;
    devices = Devices();
    ASSERT_EQ(devices.size(), 3u);
    // A changed port goes through ModifyDevice, which leaves the channels alone; NameChannels runs
    // just for devices that are added.
    EXPECT_EQ(devices[1].channels[1], "Yard");
    EXPECT_EQ(devices[1].port, 7300);
}

TEST_F(DemoFolderTest, AnotherDeviceOnANeededAddressIsRefusedWithItsName) {
    ASSERT_TRUE(Make());
    EditRegistry([&](CDeviceManager& manager) {
        std::int32_t office = manager.AddRegion(0, "Office");
        // 7103 is free for the first run, which uses 7100 and 7101, and is the last port of the
        // four-recorder run below: 7100 + 4 - 1.
        ASSERT_NE(manager.AddDevice(office, "Lab box", "127.0.0.1", 7103, "a", "b", 1, 0), 0);
    });
    // Read after the user's edit, so that the comparison at the end covers just the refused run.
    std::vector<std::uint8_t> before = ReadBytes(Registry());
    options.recorders = 4;  // needs 7100-7103
    DemoFolderReport report;
    EXPECT_FALSE(Make(&report));
    EXPECT_NE(report.error.find("127.0.0.1:7103"), std::string::npos) << report.error;
    EXPECT_NE(report.error.find("\"Lab box\""), std::string::npos) << report.error;
    // Recorder 3 could have had its port 7102, yet it is not added: the conflict is found before
    // the first addition.
    EXPECT_EQ(ReadBytes(Registry()), before);
}

TEST_F(DemoFolderTest, DamagedRegistryIsKeptAsideAndBegunAgain) {
    // The file has to be there before the run, so the test makes the folders itself.
    std::filesystem::create_directories(options.folder + "/config");
    const std::string junk = "KTVQ but nothing a registry would hold";
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before Make reads it.
    std::ofstream(Registry(), std::ios::binary) << junk;
    DemoFolderReport report;
    ASSERT_TRUE(Make(&report)) << report.error;
    EXPECT_TRUE(report.registryWasDamaged);
    std::vector<std::uint8_t> kept = ReadBytes(Registry() + ".damaged");
    // The old content must be kept byte for byte, as it is all the user has left of the old
    // registry.
    EXPECT_EQ(std::string(kept.begin(), kept.end()), junk);
    std::vector<Device> devices = Devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1].name, "devsim recorder 2");
}

TEST_F(DemoFolderTest, UnreadableRegistryFailsAndTouchesNothing) {
    // Also makes "config", so the registry path is the one thing in the way.
    std::filesystem::create_directories(Registry());  // a folder where the file should be
    DemoFolderReport report;
    EXPECT_FALSE(Make(&report));
    EXPECT_NE(report.error.find("rgn_dev.bin"), std::string::npos) << report.error;
    EXPECT_TRUE(std::filesystem::is_directory(Registry()));
    // Being set aside is for a file that was read and found damaged; here the run must stop and
    // leave the path as it is.
    EXPECT_FALSE(std::filesystem::exists(Registry() + ".damaged"));
}

TEST_F(DemoFolderTest, CamerasAreIpCamerasOnTheirOwnPorts) {
    options.cameras = 2;
    options.cameraPort = 7200;
    ASSERT_TRUE(Make());
    std::vector<Device> devices = Devices();
    ASSERT_EQ(devices.size(), 4u);
    // The cameras follow the recorders in the list, so they start at index 2.
    EXPECT_EQ(devices[2].name, "devsim camera 1");
    EXPECT_EQ(devices[2].port, 7200);
    EXPECT_EQ(devices[2].type, 1);
    EXPECT_EQ(devices[3].name, "devsim camera 2");
    EXPECT_EQ(devices[3].port, 7201);
    // One channel each, although the fixture asks for 3 channels per recorder.
    EXPECT_EQ(devices[3].channels, std::vector<std::string>{"Camera 1"});

    // The camera port stays at 7200, which does no harm as it is ignored without cameras. Both
    // cameras still have simulated names in "Demo", so they are removed.
    options.cameras = 0;
    DemoFolderReport report;
    ASSERT_TRUE(Make(&report)) << report.error;
    EXPECT_EQ(report.removed, 2);
    EXPECT_EQ(Devices().size(), 2u);
}

TEST_F(DemoFolderTest, UnusableOptionsAreRefusedBeforeAnythingIsMade) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(DemoFolderOptions&);
    };
    // Each case spoils one thing in the fixture's options of 2 recorders from port 7100. That is
    // why port 65535 fails: the second recorder would need 65536.
    const Case cases[] = {
        {"no folder", [](DemoFolderOptions& o) { o.folder.clear(); }},
        {"port 0", [](DemoFolderOptions& o) { o.port = 0; }},
        {"ports past 65535", [](DemoFolderOptions& o) { o.port = 65535; }},
        {"no recorder", [](DemoFolderOptions& o) { o.recorders = 0; }},
        {"65 recorders", [](DemoFolderOptions& o) { o.recorders = 65; }},
        {"no channel", [](DemoFolderOptions& o) { o.channels = 0; }},
        {"129 channels", [](DemoFolderOptions& o) { o.channels = 129; }},
        {"cameras without a port",
         [](DemoFolderOptions& o) {
             o.cameras = 1;
             // 0 is also the default, so this is what a run with cameras and no camera port looks
             // like.
             o.cameraPort = 0;
         }},
        {"cameras on the recorders' ports",
         [](DemoFolderOptions& o) {
             o.cameras = 2;
             // The cameras would take 7099 and 7100, and recorder 1 is on 7100. The ranges share
             // just one port, at the edge.
             o.cameraPort = 7099;
         }},
        {"a 32-byte user", [](DemoFolderOptions& o) { o.user = std::string(32, 'u'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy each time, so that no case inherits the fault of another.
        DemoFolderOptions changed = options;
        c.change(changed);
        EXPECT_FALSE(CheckDemoFolderOptions(changed).empty());
        DemoFolderReport report;
        EXPECT_FALSE(MakeDemoFolder(changed, &report));
        EXPECT_FALSE(report.error.empty());
        // Looks at the fixture's folder, not the changed one, which is empty in the first case.
        EXPECT_FALSE(std::filesystem::exists(options.folder));
    }
    // The unchanged options pass, so each refusal above comes from its one change.
    EXPECT_EQ(CheckDemoFolderOptions(options), "");
}

}  // namespace
