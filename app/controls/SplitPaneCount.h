#pragma once

// The number of panes of a split-mode code; 1 for any code without a grid of its own.

#include <cstdint>

std::uint8_t GetSplitPaneCount(int splitModeCode);
