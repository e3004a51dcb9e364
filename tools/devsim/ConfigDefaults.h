#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "devsim/RecorderOptions.h"

namespace devsim {

// The split of a recorder's main output: its DVR_CFG_MAIN_OUTPUT code and panes.
struct MainOutputMode {
    std::uint32_t code;
    std::uint32_t panes;
};
// The largest split offered for this many channels (2 x 2 for four, 6 x 6 from 32 on).
MainOutputMode MainOutputModeFor(std::uint32_t channels);

// The factory default of every block of kDvrConfigTable, items only (no block header), with
// plausible values: device name, channel counts, supported standards, channel names, users.
std::map<std::uint32_t, std::vector<std::uint8_t>> BuildDefaultBlocks(
    const RecorderOptions& options);

}  // namespace devsim
