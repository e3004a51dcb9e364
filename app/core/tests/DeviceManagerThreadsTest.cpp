#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "RegistryTestFolder.h"
#include "TestWait.h"
#include "core/DeviceManager.h"

namespace {

// Readers see only whole edits: every snapshot lists parents before children, and every
// channel a lookup hands out belongs to the device it was asked for.
void ReadConsistently(CDeviceManager& manager, std::atomic<bool>& running, std::atomic<int>& faults,
                      std::atomic<long>& reads) {
    std::vector<ChannelRecord> channels(kMaxDeviceChannels);
    std::vector<ChannelRecord> groupChannels(kGroupSlotCount);
    while (running) {
        std::vector<DeviceTreeEntry> tree;
        manager.EnumDeviceTree(tree);
        std::unordered_set<int> seen{0};
        for (const DeviceTreeEntry& entry : tree) {
            if (seen.count(entry.parentId) == 0) {
                ++faults;
            }
            seen.insert(entry.id);
            if (entry.nodeType != TREE_NODE_DEVICE) {
                continue;
            }
            DeviceRecord record{};
            if (!manager.GetDeviceRecord(entry.id, record)) {
                continue;  // deleted since the snapshot
            }
            std::memset(channels.data(), 0, channels.size() * sizeof(ChannelRecord));
            int count = manager.GetDeviceChannels(entry.id, channels.data(), record.channelCount);
            for (int n = 0; n < count; ++n) {
                if (channels[n].deviceId != 0 &&
                    (channels[n].deviceId != entry.id || channels[n].channelNumber != n)) {
                    ++faults;
                }
            }
            manager.FindDeviceByAddress(record.host, record.port);
        }
        std::vector<GroupRecord> groups;
        manager.GetGroups(groups);
        for (const GroupRecord& group : groups) {
            int count = manager.GetGroupChannels(group.id, groupChannels.data(), kGroupSlotCount);
            for (int i = 0; i < count; ++i) {
                if (groupChannels[i].deviceId == 0) {
                    ++faults;  // a group slot left behind by a deletion
                }
            }
        }
        ++reads;
    }
}

// Attaches sessions the way the auto-login thread does: by id, to whatever still exists.
void AttachSessions(CDeviceManager& manager, std::atomic<bool>& running) {
    while (running) {
        std::vector<DeviceTreeEntry> tree;
        manager.EnumDeviceTree(tree);
        for (const DeviceTreeEntry& entry : tree) {
            if (entry.nodeType == TREE_NODE_DEVICE && manager.FindDeviceByLoginId(entry.id) == 0) {
                DeviceSession session;
                session.loginId = entry.id;
                manager.AttachSession(entry.id, session);
            }
        }
        std::this_thread::yield();
    }
}

// Calls the gateway the way workers do, for whatever device exists: each takes a use of its
// session while edits retire sessions beside it.
void CallGateway(CDeviceManager& manager, std::atomic<bool>& running, std::atomic<long>& calls) {
    while (running) {
        std::vector<DeviceTreeEntry> tree;
        manager.EnumDeviceTree(tree);
        for (const DeviceTreeEntry& entry : tree) {
            if (entry.nodeType == TREE_NODE_DEVICE) {
                manager.GetDeviceStatus(entry.id);
                manager.StopLivePlay(entry.id, 1);
                ++calls;
            }
        }
        std::this_thread::yield();
    }
}

// Counts the notices of retired and attached sessions.
class CountingListener : public IDeviceSessionListener {
public:
    void OnSessionRetired(std::int32_t, std::int32_t) override { ++retired; }
    void OnSessionAttached(std::int32_t) override { ++attached; }
    std::atomic<int> retired{0};
    std::atomic<int> attached{0};
};

TEST(DeviceManagerThreads, ReadersAndSessionsRunBesideAnEditor) {
    RegistryTestFolder folder;
    CDeviceManager manager;
    ASSERT_TRUE(manager.Load());

    std::atomic<bool> running{true};
    std::atomic<int> faults{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back(ReadConsistently, std::ref(manager), std::ref(running),
                             std::ref(faults), std::ref(reads));
    }
    threads.emplace_back(AttachSessions, std::ref(manager), std::ref(running));
    std::atomic<long> calls{0};
    threads.emplace_back(CallGateway, std::ref(manager), std::ref(running), std::ref(calls));
    CountingListener listener;
    manager.AddSessionListener(&listener);
    // An assertion that ends the test early still stops the threads and the notices first.
    const test_wait::AtScopeEnd stopThreads([&] {
        running = false;
        for (std::thread& thread : threads) {
            if (thread.joinable()) {
                thread.join();
            }
        }
        manager.RemoveSessionListener(&listener);
    });

    std::int32_t group = manager.AddGroup("all");
    for (int round = 0; round < 30; ++round) {
        std::string name = "area " + std::to_string(round);
        std::int32_t region = manager.AddRegion(0, name.c_str());
        std::int32_t inner = manager.AddRegion(region, "inner");
        ASSERT_NE(inner, 0);
        std::vector<std::int32_t> devices;
        for (int n = 0; n < 3; ++n) {
            std::string host = "10.0." + std::to_string(round) + "." + std::to_string(n);
            std::int32_t device = manager.AddDevice(n == 0 ? region : inner, host.c_str(),
                                                    host.c_str(), 80, "u", "p", 1 + n * 7, 0);
            ASSERT_NE(device, 0);
            devices.push_back(device);
            std::vector<ChannelRecord> channels(kMaxDeviceChannels);
            manager.GetDeviceChannels(device, channels.data(), kMaxDeviceChannels);
            manager.AddChannelToGroup(channels[0].key, group);
        }
        // The edits below retire sessions: wait until the attaching thread has given these
        // devices theirs, whatever the machine's load.
        ASSERT_TRUE(test_wait::Eventually([&] {
            for (std::int32_t device : devices) {
                if (manager.FindDeviceByLoginId(device) == 0) {
                    return false;
                }
            }
            return true;
        }));
        ASSERT_TRUE(manager.ModifyDevice(devices[1], "moved", "10.9.9.9", 81 + round, "u", "q"));
        ASSERT_TRUE(manager.DeleteDevice(devices[0]));
        if (round % 2 == 1) {
            ASSERT_TRUE(manager.DeleteRegion(region));  // with inner and its devices
        }
    }
    running = false;
    for (std::thread& thread : threads) {
        thread.join();
    }
    manager.RemoveSessionListener(&listener);
    EXPECT_EQ(faults, 0);
    EXPECT_GT(reads, 0);
    EXPECT_GT(calls, 0);
    EXPECT_GT(listener.attached, 0);
    EXPECT_GT(listener.retired, 0) << "edits and deletions retire sessions";

    // What the editor left is what the file holds.
    CDeviceManager reloaded;
    ASSERT_TRUE(reloaded.Load());
    std::vector<DeviceTreeEntry> expected, actual;
    manager.EnumDeviceTree(expected);
    reloaded.EnumDeviceTree(actual);
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_EQ(actual.size(), 15u * 4);  // 15 kept areas: area, inner and two devices in it
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(std::memcmp(&actual[i], &expected[i], sizeof(DeviceTreeEntry)), 0) << i;
    }
}

}  // namespace
