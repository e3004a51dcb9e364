#pragma once

// The registry's regions, devices and channels in the order and nesting a tree shows them, for
// the tree benchmarks' reference fills.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/DeviceManager.h"
#include "winui/WinUI.h"

namespace bench {

struct RegistryItem {
    std::string text;
    int parent = -1;  // index of the parent item, -1 at the root
    DWORD_PTR data = 0;
};

template <int ChannelsEach>
std::vector<RegistryItem> RegistryItems() {
    std::vector<DeviceTreeEntry> entries;
    GetDeviceManager().EnumDeviceTree(entries);
    std::vector<RegistryItem> items;
    std::map<std::int32_t, int> index;
    for (const DeviceTreeEntry& entry : entries) {
        const auto parent = index.find(entry.parentId);
        index[entry.id] = static_cast<int>(items.size());
        items.push_back({entry.name, parent == index.end() ? -1 : parent->second,
                         static_cast<DWORD_PTR>(entry.id)});
        if (entry.nodeType != TREE_NODE_DEVICE) {
            continue;
        }
        const int device = static_cast<int>(items.size()) - 1;
        ChannelRecord channels[ChannelsEach] = {};
        const int n = GetDeviceManager().GetDeviceChannels(entry.id, channels, ChannelsEach);
        for (int i = 0; i < n; ++i) {
            items.push_back({channels[i].name, device, static_cast<DWORD_PTR>(channels[i].key)});
        }
    }
    return items;
}

}  // namespace bench
