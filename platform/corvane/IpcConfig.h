#pragma once

// Configuration ids of IP cameras (`IPC_CFG_*`) that the program reads and writes through
// the recorder SDK's camera configuration calls, with the sizes of their blocks. The camera
// simulator answers the same ids.

#include <cstdint>

namespace corvane {

enum IpcConfigId : std::uint32_t {
    IPC_CFG_SET_IMAGE_ITEM = 0x5153,
    IPC_CFG_GET_IMAGE = 0x5156,
    IPC_CFG_GET_IMAGE_RANGE = 0x5157,
};

inline constexpr std::uint32_t kIpcImageItemBytes = 24;
inline constexpr std::uint32_t kIpcImageBytes = 116;
inline constexpr std::uint32_t kIpcImageRangeBytes = 116;

}  // namespace corvane
