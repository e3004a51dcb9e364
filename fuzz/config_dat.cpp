// The local configuration file config.dat: opened as the program opens it, every block read,
// and what was read written back (the frame rates convert both ways) reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzFile.h"
#include "core/LocalConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzFolder folder;
    folder.Write("config/config.dat", data, size);
    CLocalConfigFile store;
    if (!store.Open(DefaultLocalDeviceInfo(), folder.Path().c_str())) {
        return 0;
    }
    std::vector<std::uint16_t> ids;
    for (std::uint16_t id = 0x100; id < 0x1000; ++id) {
        ids.push_back(id);
    }
    std::vector<std::uint8_t> blocks;
    if (store.ReadBlocks(ids, &blocks) && store.WriteBlocks(blocks)) {
        // What was written back reads back the same.
        std::vector<std::uint8_t> again;
        if (!store.ReadBlocks(ids, &again) || again != blocks) {
            __builtin_trap();
        }
    }
    store.Close();
    return 0;
}
