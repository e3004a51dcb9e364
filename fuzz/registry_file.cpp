// The device registry file (regions, devices, groups and the channel table).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/RegistryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::vector<ChannelRecord> table(kChannelTableSize);
    CTreeNode root(0);
    std::vector<GroupRecord> groups;
    std::int32_t highestId = 0;
    std::string reason;
    if (DecodeRegistryFile(data, size, root, groups, table.data(), kChannelTableSize, highestId,
                           reason)) {
        // What was read writes out again.
        std::vector<std::uint8_t> again =
            EncodeRegistryFile(root, groups, table.data(), kChannelTableSize);
        (void)again;
    } else if (reason.empty()) {
        __builtin_trap();  // every refusal says why
    }
    return 0;
}
