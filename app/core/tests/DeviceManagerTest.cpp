/*
 * Exercises the device manager through its public calls: editing a tree of regions and devices,
 * handing out channel entries from a fixed table, filling groups and tying login sessions to
 * devices. A fixture test starts with its own folder and a manager that is already loaded. Edits
 * reach the registry file without a separate save call, so some tests load a second manager, or
 * reload a cleared one, to see what was stored. Expected ids and keys follow from the exact order
 * of calls, so inserting or moving an add in a test shifts the numbers after it.
 */
#include "core/DeviceManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RegistryTestFolder.h"

namespace {

class DeviceManagerTest : public ::testing::Test {
protected:
    // A fatal assertion here makes the framework skip the test body, so no test runs its edits on
    // a manager that failed to load.
    void SetUp() override { ASSERT_TRUE(manager.Load()); }

    // Drops the result of the enumeration, so a refused call and an empty tree look the same here.
    // Tests that care about the difference call EnumDeviceTree themselves.
    std::vector<DeviceTreeEntry> Tree() {
        std::vector<DeviceTreeEntry> entries;
        manager.EnumDeviceTree(entries);
        return entries;
    }
    std::vector<int> TreeIds() {
        std::vector<int> ids;
        for (const DeviceTreeEntry& entry : Tree()) {
            ids.push_back(entry.id);
        }
        return ids;
    }
    // Returns the table keys a device owns, in the order the manager reports them. The count alone
    // can't be trusted for an id without channels, so the owner stored in each record decides; a
    // deleted device therefore yields an empty list.
    std::vector<int> Keys(std::int32_t deviceId) {
        std::vector<ChannelRecord> channels(kMaxDeviceChannels);
        int count = manager.GetDeviceChannels(deviceId, channels.data(), kMaxDeviceChannels);
        std::vector<int> keys;
        for (int i = 0; i < count; ++i) {
            if (channels[i].deviceId == deviceId) {  // an id without entries answers 1
                keys.push_back(channels[i].key);
            }
        }
        return keys;
    }
    // Returns a group's keys in slot order, without the empty slots. No owner check is needed as
    // in Keys, because an unknown group answers 0 and the loop then doesn't run.
    std::vector<int> GroupKeys(std::int32_t groupId) {
        std::vector<ChannelRecord> channels(kGroupSlotCount);
        int count = manager.GetGroupChannels(groupId, channels.data(), kGroupSlotCount);
        std::vector<int> keys;
        for (int i = 0; i < count; ++i) {
            keys.push_back(channels[i].key);
        }
        return keys;
    }
    // Both the name and the host come from n, while the port stays 80, so n must not repeat within
    // a test or the add is refused with 0. For n = 3 the device is "dev3" at 10.9.0.3.
    std::int32_t AddOneChannelDevice(std::int32_t region, int n) {
        std::string host = "10.9.0." + std::to_string(n);
        return manager.AddDevice(region, ("dev" + std::to_string(n)).c_str(), host.c_str(), 80, "",
                                 "", 1, 0);
    }

    RegistryTestFolder folder;  // before the manager: the manager saves into it
    // Members are destroyed in reverse order, so the manager is gone before its folder is.
    CDeviceManager manager;
};

TEST_F(DeviceManagerTest, EditsReportTheirResults) {
    // The steps capture these by reference and fill them while running. They are still 0 when the
    // table is built, so a step that uses one relies on the step that assigns it coming earlier.
    std::int32_t a = 0, b = 0, a1 = 0, d1 = 0, d2 = 0, d3 = 0, g = 0;
    struct Step {
        const char* what;
        // Widened to long long so that ids, success flags and node types can share one table.
        std::function<long long()> run;
        long long expected;
    };
    // The literal ids show which refusals cost a number. The second A takes 1000003, the unknown
    // parent 1000005 and the region under a device 1000007, which is why D in B gets 1000008.
    // Devices refused for their name, address, parent or channel count take none, nor does the
    // second group G, so region C follows group G directly with 1000011.
    const Step steps[] = {
        // Regions: names are unique per parent; a failed add still uses up an id.
        {"region A", [&] { return a = manager.AddRegion(0, "A"); }, 1000001},
        {"region B", [&] { return b = manager.AddRegion(0, "B"); }, 1000002},
        {"second A under the root", [&] { return manager.AddRegion(0, "A"); }, 0},
        {"A inside A", [&] { return a1 = manager.AddRegion(a, "A"); }, 1000004},
        {"region under an unknown parent", [&] { return manager.AddRegion(999, "X"); }, 0},
        // Devices: names unique per region, host text + port unique everywhere.
        {"device D in A",
         [&] { return d1 = manager.AddDevice(a, "D", "10.0.0.1", 6036, "u", "p", 4, 0); }, 1000006},
        {"region under a device", [&] { return manager.AddRegion(d1, "X"); }, 0},
        {"second D in A", [&] { return manager.AddDevice(a, "D", "10.0.0.2", 6036, "", "", 1, 0); },
         0},
        {"same host and port in another region",
         [&] { return manager.AddDevice(b, "E", "10.0.0.1", 6036, "", "", 1, 0); }, 0},
        {"device under the root",
         [&] { return manager.AddDevice(0, "E", "10.0.0.4", 1, "", "", 1, 0); }, 0},
        {"device under a device",
         [&] { return manager.AddDevice(d1, "E", "10.0.0.4", 1, "", "", 1, 0); }, 0},
        {"device of 256 channels",
         [&] { return manager.AddDevice(b, "E", "10.0.0.4", 1, "", "", 256, 0); }, 0},
        {"device of no channel",
         [&] { return manager.AddDevice(b, "E", "10.0.0.4", 1, "", "", 0, 0); }, 0},
        {"D in B, same host on another port",
         [&] { return d2 = manager.AddDevice(b, "D", "10.0.0.1", 6037, "u", "p", 2, 1); }, 1000008},
        {"G in B", [&] { return d3 = manager.AddDevice(b, "G", "10.0.0.3", 7000, "u", "p", 1, 0); },
         1000009},
        // Modifying: a changed host or port is checked against the other devices.
        {"port alone changed onto D's address",
         [&] { return manager.ModifyDevice(d2, "D", "10.0.0.1", 6036, "u", "p"); }, 0},
        {"the address keeps its one device",
         [&] { return manager.FindDeviceByAddress("10.0.0.1", 6036); }, 1000006},
        {"port alone changed onto a free address",
         [&] { return manager.ModifyDevice(d2, "D", "10.0.0.1", 6038, "u", "p"); }, 1},
        {"host changed onto a used address",
         [&] { return manager.ModifyDevice(d3, "G", "10.0.0.1", 6036, "u", "p"); }, 0},
        {"name of a sibling device",
         [&] { return manager.ModifyDevice(d3, "D", "10.0.0.3", 7000, "u", "p"); }, 0},
        {"new name and host",
         [&] { return manager.ModifyDevice(d3, "G2", "10.0.0.5", 7000, "", ""); }, 1},
        {"unknown device", [&] { return manager.ModifyDevice(999, "x", "x", 1, "", ""); }, 0},
        {"old address is free", [&] { return manager.HostPortExists("10.0.0.3", 7000); }, 0},
        {"new address is taken", [&] { return manager.HostPortExists("10.0.0.5", 7000); }, 1},
        // Renaming regions and channels.
        {"region to a sibling's name", [&] { return manager.RenameRegion(b, "A"); }, 0},
        {"region to its own name", [&] { return manager.RenameRegion(b, "B"); }, 1},
        {"inner region to an outer name", [&] { return manager.RenameRegion(a1, "B"); }, 1},
        {"a device as region", [&] { return manager.RenameRegion(d1, "Z"); }, 0},
        {"the root as region", [&] { return manager.RenameRegion(0, "Z"); }, 0},
        {"channel 0", [&] { return manager.RenameChannel(0, "Door"); }, 1},
        {"channel 4096", [&] { return manager.RenameChannel(4096, "x"); }, 0},
        {"channel -1", [&] { return manager.RenameChannel(-1, "x"); }, 0},
        {"never claimed entry 100", [&] { return manager.RenameChannel(100, "x"); }, 0},
        // Groups.
        {"group G", [&] { return g = manager.AddGroup("G"); }, 1000010},
        {"second group G", [&] { return manager.AddGroup("G"); }, 0},
        {"group to its own name", [&] { return manager.RenameGroup(g, "G"); }, 0},
        {"unknown group renamed", [&] { return manager.RenameGroup(999, "H"); }, 0},
        {"group to H", [&] { return manager.RenameGroup(g, "H"); }, 1},
        {"channel 0 into H", [&] { return manager.AddChannelToGroup(0, g); }, 1},
        {"channel 0 into H again", [&] { return manager.AddChannelToGroup(0, g); }, 0},
        {"a key no entry has", [&] { return manager.AddChannelToGroup(500, g); }, 0},
        {"into an unknown group", [&] { return manager.AddChannelToGroup(1, 999); }, 0},
        {"channel 0 out of H", [&] { return manager.RemoveChannelFromGroup(0, g); }, 1},
        {"channel 0 out of H again", [&] { return manager.RemoveChannelFromGroup(0, g); }, 1},
        // Deleting.
        {"a region as device", [&] { return manager.DeleteDevice(a); }, 0},
        {"a device as region", [&] { return manager.DeleteRegion(d1); }, 0},
        {"the root", [&] { return manager.DeleteRegion(0); }, 0},
        {"unknown device", [&] { return manager.DeleteDevice(999); }, 0},
        {"unknown group", [&] { return manager.DeleteGroup(999); }, 1},
        {"region C in A", [&] { return manager.AddRegion(a, "C"); }, 1000011},
        {"region A with all below it", [&] { return manager.DeleteRegion(a); }, 1},
        {"deleted device", [&] { return manager.GetNodeType(d1); }, TREE_NODE_ROOT},
        {"deleted inner region", [&] { return manager.GetNodeType(a1); }, TREE_NODE_ROOT},
        {"region B", [&] { return manager.GetNodeType(b); }, TREE_NODE_REGION},
        {"device D in B", [&] { return manager.GetNodeType(d2); }, TREE_NODE_DEVICE},
        {"the root's type", [&] { return manager.GetNodeType(0); }, TREE_NODE_ROOT},
        {"a group is no node", [&] { return manager.GetNodeType(g); }, TREE_NODE_ROOT},
        {"B has a device D", [&] { return manager.DeviceNameExists(b, "D"); }, 1},
        {"the root has none", [&] { return manager.DeviceNameExists(0, "D"); }, 0},
        {"unknown region", [&] { return manager.DeviceNameExists(999, "D"); }, 0},
        {"root has region B", [&] { return manager.RegionNameExists(0, "B"); }, 1},
        {"B has no region B", [&] { return manager.RegionNameExists(b, "B"); }, 0},
        {"group H", [&] { return manager.DeleteGroup(g); }, 1},
        {"H is gone", [&] { return manager.GroupNameExists("H"); }, 0},
        {"ids go on", [&] { return manager.AddGroup("Z"); }, 1000012},
    };
    // Table order matters, since each step works on the state left by the ones before. A mismatch
    // is reported without stopping the loop, so one wrong add can bring further failures below it;
    // the first one reported is the one to look at.
    for (const Step& step : steps) {
        EXPECT_EQ(step.run(), step.expected) << step.what;
    }
    EXPECT_EQ(Keys(d1), std::vector<int>{});  // released by the region's deletion
    // D in A had claimed 0 to 3, so this device got 4 and 5. Deleting region A leaves the keys of
    // the surviving devices as they were.
    EXPECT_EQ(Keys(d2), (std::vector<int>{4, 5}));
}

TEST_F(DeviceManagerTest, RegionsListBeforeDevicesAndParentsBeforeChildren) {
    std::int32_t top = manager.AddRegion(0, "top");
    std::int32_t device = manager.AddDevice(top, "cam", "10.0.0.1", 1, "", "", 1, 0);
    std::int32_t later = manager.AddRegion(top, "later");  // goes before the device
    std::int32_t inner = manager.AddRegion(later, "inner");
    std::int32_t second = manager.AddRegion(0, "second");
    // Listing order isn't id order. The device was created second but comes fourth, because the
    // region "later" and everything inside it are listed ahead of the devices of "top".
    EXPECT_EQ(TreeIds(), (std::vector<int>{top, later, inner, device, second}));

    std::vector<DeviceTreeEntry> tree = Tree();
    EXPECT_EQ(tree[0].parentId, 0);
    EXPECT_EQ(tree[2].parentId, later);
    EXPECT_EQ(tree[3].parentId, top);
    EXPECT_EQ(tree[3].nodeType, TREE_NODE_DEVICE);
    EXPECT_EQ(tree[1].nodeType, TREE_NODE_REGION);
    EXPECT_STREQ(tree[3].name, "cam");

    // The same arrangement comes back from the file.
    CDeviceManager reloaded;
    // Nothing was saved explicitly, so this load also proves that the adds above had already
    // written the file.
    ASSERT_TRUE(reloaded.Load());
    std::vector<DeviceTreeEntry> entries;
    ASSERT_TRUE(reloaded.EnumDeviceTree(entries));
    ASSERT_EQ(entries.size(), 5u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].id, tree[i].id);
    }
}

TEST_F(DeviceManagerTest, NewDeviceClaimsTheFirstFreeEntries) {
    std::int32_t region = manager.AddRegion(0, "r");
    std::vector<std::int32_t> devices;
    // Twelve devices of one channel take keys 0 to 11 in turn, so an index into the list is also
    // the key that device owns. The deletions below rely on this to free exactly 3, 7, 8 and 10.
    for (int n = 0; n < 12; ++n) {
        devices.push_back(AddOneChannelDevice(region, n));
    }
    for (int key : {3, 7, 8, 10}) {
        ASSERT_TRUE(manager.DeleteDevice(devices[key]));
    }
    std::int32_t four = manager.AddDevice(region, "four", "10.0.0.99", 80, "", "", 4, 0);
    ASSERT_NE(four, 0);
    // A device's keys need not be adjacent: the gaps are filled from the lowest upwards before key
    // 12 would be used.
    EXPECT_EQ(Keys(four), (std::vector<int>{3, 7, 8, 10}));

    std::vector<ChannelRecord> channels(4);
    ASSERT_EQ(manager.GetDeviceChannels(four, channels.data(), 4), 4);
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(channels[n].deviceId, four);
        // Numbers count from 0 within the device whatever the keys are, while default names count
        // from 1: key 7 is number 1 and is called "channel 02".
        EXPECT_EQ(channels[n].channelNumber, n);
        EXPECT_STREQ(channels[n].name, ("channel 0" + std::to_string(n + 1)).c_str());
    }
    // A smaller array takes only the channels that fit.
    ChannelRecord two[2] = {};
    EXPECT_EQ(manager.GetDeviceChannels(four, two, 2), 2);
    EXPECT_EQ(two[1].key, 7);
    // An id without entries copies nothing and answers 1.
    ChannelRecord untouched{};
    untouched.key = -5;
    // The first id is an existing region, the second belongs to nothing; both take the same path.
    // The -5 set beforehand shows that the record was not written, so a caller has to check it
    // before using it.
    EXPECT_EQ(manager.GetDeviceChannels(region, &untouched, 1), 1);
    EXPECT_EQ(manager.GetDeviceChannels(424242, &untouched, 1), 1);
    EXPECT_EQ(untouched.key, -5);
}

TEST_F(DeviceManagerTest, NearlyFullTableGivesFewerChannelsThenRefuses) {
    std::int32_t region = manager.AddRegion(0, "r");
    for (int n = 0; n < 16; ++n) {  // 16 x 255 = 4080 entries
        // The host doubles as the device name, which keeps both unique. These addresses also
        // differ from the 10.9.0.x ones of the one-channel devices added next.
        std::string host = "10.1.0." + std::to_string(n);
        ASSERT_NE(manager.AddDevice(region, host.c_str(), host.c_str(), 80, "", "", 255, 0), 0);
    }
    for (int n = 0; n < 14; ++n) {  // 4094 in use
        ASSERT_NE(AddOneChannelDevice(region, n), 0);
    }
    std::int32_t partial = manager.AddDevice(region, "partial", "10.2.0.1", 80, "", "", 4, 0);
    ASSERT_NE(partial, 0);
    // With keys 0 to 4093 taken, only the last two of the 4096 entries are left. The add still
    // succeeds with those two, so a nonzero id doesn't promise the full number of channels.
    EXPECT_EQ(Keys(partial), (std::vector<int>{4094, 4095}));
    DeviceRecord record{};
    ASSERT_TRUE(manager.GetDeviceRecord(partial, record));
    EXPECT_EQ(record.channelCount, 4);  // the count as entered

    EXPECT_EQ(manager.AddDevice(region, "none", "10.2.0.2", 80, "", "", 1, 0), 0);
    // An id that names no node answers with the root type, so this confirms that the refused add
    // left no device behind.
    EXPECT_EQ(manager.GetNodeType(partial + 1), TREE_NODE_ROOT);
    EXPECT_EQ(manager.AddGroup("g"), partial + 2);  // the refused add used up an id
}

TEST_F(DeviceManagerTest, DeletingFreesEntriesAndTheirGroupSlots) {
    std::int32_t outer = manager.AddRegion(0, "outer");
    std::int32_t inner = manager.AddRegion(outer, "inner");
    std::int32_t keep = manager.AddRegion(0, "keep");
    std::int32_t a = manager.AddDevice(inner, "a", "10.0.0.1", 80, "", "", 3, 0);  // 0-2
    std::int32_t b = manager.AddDevice(keep, "b", "10.0.0.2", 80, "", "", 2, 0);   // 3-4
    std::int32_t c = manager.AddDevice(outer, "c", "10.0.0.3", 80, "", "", 1, 0);  // 5
    std::int32_t g1 = manager.AddGroup("g1");
    std::int32_t g2 = manager.AddGroup("g2");
    // Added out of key order, and mixing channels of three devices, so that the later checks show
    // slot order being kept and only the deleted device's keys leaving.
    for (int key : {1, 3, 2, 5}) {
        ASSERT_TRUE(manager.AddChannelToGroup(key, g1));
    }
    ASSERT_TRUE(manager.AddChannelToGroup(2, g2));
    // Renamed before the deletion so that a kept name can be told from a default one afterwards.
    ASSERT_TRUE(manager.RenameChannel(1, "Porch"));

    ASSERT_TRUE(manager.DeleteDevice(a));
    EXPECT_EQ(GroupKeys(g1), (std::vector<int>{3, 5}));
    EXPECT_EQ(GroupKeys(g2), std::vector<int>{});
    ChannelRecord freed{};
    ASSERT_TRUE(manager.GetChannelRecord(1, freed));  // freeing keeps key, number and name
    EXPECT_EQ(freed.deviceId, 0);
    EXPECT_EQ(freed.channelNumber, 1);
    EXPECT_STREQ(freed.name, "Porch");
    // The entry still has its key, but with owner 0 it counts as free and can't join a group.
    EXPECT_FALSE(manager.AddChannelToGroup(1, g1));

    DeviceSession session;
    session.loginId = 9;
    ASSERT_TRUE(manager.AttachSession(c, session));
    ASSERT_TRUE(manager.DeleteRegion(outer));  // c below it goes too, with its session
    // Key 5 belonged to c, so deleting the region clears group slots just as deleting the device
    // directly does. Key 3 stays because b lies under another region.
    EXPECT_EQ(GroupKeys(g1), std::vector<int>{3});
    EXPECT_EQ(manager.FindDeviceByLoginId(9), 0);
    EXPECT_EQ(TreeIds(), (std::vector<int>{keep, b}));
    EXPECT_EQ(manager.AddDevice(keep, "d", "10.0.0.4", 80, "", "", 4, 0) != 0, true);
    // Device b still holds 3 and 4, so the four channels take 0 to 2 from the first deletion and 5
    // from the second.
    EXPECT_EQ(Keys(manager.FindDeviceByAddress("10.0.0.4", 80)), (std::vector<int>{0, 1, 2, 5}));
}

TEST_F(DeviceManagerTest, GroupsCompareFullKeys) {
    std::int32_t region = manager.AddRegion(0, "r");
    ASSERT_NE(manager.AddDevice(region, "big", "10.0.0.1", 80, "", "", 255, 0), 0);
    // Brings the claimed keys to 0 through 299, so the next device gets 300, the first key here
    // whose low byte equals another key in use: 300 is 0x12C, and 0x2C is 44.
    ASSERT_NE(manager.AddDevice(region, "more", "10.0.0.2", 80, "", "", 45, 0), 0);  // 255-299
    std::int32_t late = manager.AddDevice(region, "late", "10.0.0.3", 80, "", "", 1, 0);
    ASSERT_EQ(Keys(late), std::vector<int>{300});
    std::int32_t group = manager.AddGroup("g");
    ASSERT_TRUE(manager.AddChannelToGroup(300, group));
    EXPECT_FALSE(manager.AddChannelToGroup(300 + 0x10000, group));  // not the same key
    EXPECT_TRUE(manager.AddChannelToGroup(44, group));              // 300's low byte
    EXPECT_EQ(GroupKeys(group), (std::vector<int>{300, 44}));
    // Removing a key the group doesn't hold still answers true, so the result can't show whether a
    // slot was emptied. The list below does: 65836 shares its low 16 bits with 300, yet 300 stays.
    EXPECT_TRUE(manager.RemoveChannelFromGroup(300 + 0x10000, group));
    EXPECT_EQ(GroupKeys(group), (std::vector<int>{300, 44}));
    EXPECT_TRUE(manager.RemoveChannelFromGroup(300, group));
    EXPECT_EQ(GroupKeys(group), std::vector<int>{44});
    ChannelRecord one{};
    EXPECT_EQ(manager.GetGroupChannels(group, &one, 1), 1);
    // An unknown group answers 0, unlike GetDeviceChannels, which answers 1 for an unknown device.
    EXPECT_EQ(manager.GetGroupChannels(424242, &one, 1), 0);
}

TEST_F(DeviceManagerTest, FullGroupRefusesAnotherChannel) {
    std::int32_t region = manager.AddRegion(0, "r");
    ASSERT_NE(manager.AddDevice(region, "d", "10.0.0.1", 80, "", "", 3, 0), 0);
    std::int32_t group = manager.AddGroup("g");
    // Distinct keys never fill a group, but a file may: every slot holds key 0 or 1.
    std::vector<std::uint8_t> bytes = ReadBytes(folder.RegistryFile());
    // The sum makes room for exactly one region and one device, matching the two adds above.
    // Another region or device in this test would move the group's slots and need a new offset.
    const std::size_t slots = kRegionsOffset + kRegionBytes + kDeviceBytes + 4;
    for (int slot = 0; slot < kGroupSlotCount; ++slot) {
        // Even slots get key 0 and odd slots key 1. Both are claimed by the device, and key 2 is
        // left out so that it can be tried below.
        PutI32(bytes, slots + 4 * slot, slot % 2);
    }
    WriteBytes(folder.RegistryFile(), bytes);
    CDeviceManager reloaded;
    // A second manager is needed because the first still holds the group as it was before the
    // bytes were changed. The load must come after the write.
    ASSERT_TRUE(reloaded.Load());

    // Key 2 is claimed and not yet in the group, so the lack of an empty slot is what refuses it.
    EXPECT_FALSE(reloaded.AddChannelToGroup(2, group));
    ASSERT_TRUE(reloaded.RemoveChannelFromGroup(1, group));  // empties slot 1
    EXPECT_TRUE(reloaded.AddChannelToGroup(2, group));
    std::vector<GroupRecord> groups;
    reloaded.GetGroups(groups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].slots[1], 2);
    // Removal empties just the first slot that matches, so the duplicate in slot 3 survives, and
    // the new key goes into the gap at slot 1.
    EXPECT_EQ(groups[0].slots[3], 1);
}

TEST_F(DeviceManagerTest, SessionIsDroppedOnlyWhenAddressOrLoginChanges) {
    std::int32_t region = manager.AddRegion(0, "r");
    std::int32_t device = manager.AddDevice(region, "d", "10.0.0.1", 80, "u", "p", 1, 0);
    struct Change {
        const char* what;
        const char* name;
        const char* host;
        std::uint16_t port;
        const char* user;
        const char* password;
        bool keepsSession;
    };
    // Rows build on each other: each starts from the values the row before left, so it differs in
    // the one field it names. Reordering them would change several fields at once and blur which
    // one drops the session.
    const Change changes[] = {
        {"name only", "renamed", "10.0.0.1", 80, "u", "p", true},
        {"host", "renamed", "10.0.0.2", 80, "u", "p", false},
        {"port", "renamed", "10.0.0.2", 81, "u", "p", false},
        {"user", "renamed", "10.0.0.2", 81, "v", "p", false},
        {"password", "renamed", "10.0.0.2", 81, "v", "q", false},
        {"nothing", "renamed", "10.0.0.2", 81, "v", "q", true},
    };
    for (const Change& change : changes) {
        // Attached anew in each round, because a row that drops the session would leave the next
        // one with nothing to test.
        DeviceSession session;
        session.loginId = 31;
        ASSERT_TRUE(manager.AttachSession(device, session));
        ASSERT_TRUE(manager.ModifyDevice(device, change.name, change.host, change.port, change.user,
                                         change.password))
            << change.what;
        EXPECT_EQ(manager.FindDeviceByLoginId(31), change.keepsSession ? device : 0) << change.what;
    }
    DeviceRecord record{};
    ASSERT_TRUE(manager.GetDeviceRecord(device, record));
    EXPECT_STREQ(record.name, "renamed");
    EXPECT_STREQ(record.host, "10.0.0.2");
    EXPECT_EQ(record.port, 81);
    EXPECT_STREQ(record.user, "v");
    EXPECT_STREQ(record.password, "q");
    EXPECT_EQ(record.parentId, region);
    EXPECT_EQ(record.channelCount, 1);
    // Sessions attach to devices only; a region's id is refused just like an unknown one.
    EXPECT_FALSE(manager.AttachSession(region, DeviceSession{}));
    EXPECT_FALSE(manager.AttachSession(424242, DeviceSession{}));
}

TEST_F(DeviceManagerTest, ClearLeavesNothingAndLoadReadsTheFileAgain) {
    std::int32_t region = manager.AddRegion(0, "r");
    std::int32_t device = manager.AddDevice(region, "d", "10.0.0.1", 80, "", "", 2, 0);
    std::int32_t group = manager.AddGroup("g");
    ASSERT_TRUE(manager.AddChannelToGroup(1, group));
    ASSERT_TRUE(manager.AttachSession(device, DeviceSession{1, 5, {}}));

    manager.Clear();
    std::vector<DeviceTreeEntry> entries;
    // After clearing, the tree call reports failure while the group call below succeeds with an
    // empty list, so callers can't treat the two results alike.
    EXPECT_FALSE(manager.EnumDeviceTree(entries));
    std::vector<GroupRecord> groups;
    EXPECT_TRUE(manager.GetGroups(groups));
    EXPECT_TRUE(groups.empty());
    DeviceRecord record{};
    EXPECT_FALSE(manager.GetDeviceRecord(device, record));
    EXPECT_EQ(manager.GetNodeType(region), TREE_NODE_ROOT);
    EXPECT_EQ(manager.FindDeviceByAddress("10.0.0.1", 80), 0);
    EXPECT_EQ(manager.FindDeviceByLoginId(5), 0);
    EXPECT_FALSE(manager.HostPortExists("10.0.0.1", 80));
    EXPECT_FALSE(manager.RegionNameExists(0, "r"));
    // Adds are refused with 0 until the next load, even under the root. The id check after the
    // reload shows that these refusals, unlike those on a loaded manager, used up no number.
    EXPECT_EQ(manager.AddRegion(0, "x"), 0);
    EXPECT_EQ(manager.AddDevice(region, "x", "x", 1, "", "", 1, 0), 0);
    EXPECT_EQ(manager.AddGroup("x"), 0);
    EXPECT_FALSE(manager.RenameChannel(0, "x"));
    EXPECT_FALSE(manager.AttachSession(device, DeviceSession{}));

    ASSERT_TRUE(manager.Load());
    // Clearing emptied memory but not the file, so the tree, the group and its one key return with
    // their former ids.
    EXPECT_EQ(TreeIds(), (std::vector<int>{region, device}));
    EXPECT_EQ(GroupKeys(group), std::vector<int>{1});
    EXPECT_EQ(manager.FindDeviceByLoginId(5), 0);  // sessions are not kept
    EXPECT_EQ(manager.AddRegion(0, "next"), group + 1);

    manager.SetCurrentDeviceId(device);
    EXPECT_EQ(manager.GetCurrentDeviceId(), device);
}

TEST(DeviceManager, IsOneInstance) {
    EXPECT_EQ(&GetDeviceManager(), &GetDeviceManager());
}

}  // namespace
