#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "devsim/RecorderOptions.h"

namespace devsim {

// The factory default of every block of kDvrConfigTable, items only (no block header), with
// plausible values: device name, channel counts, supported standards, channel names, users.
std::map<std::uint32_t, std::vector<std::uint8_t>> BuildDefaultBlocks(
    const RecorderOptions& options);

}  // namespace devsim
