#pragma once

// The motion alarm's area: the camera stores 36 rows of 44 bytes (0 = inside the area), the
// page's grid control shows 22 x 18 cells, each cell covering 2 x 2 camera bytes.

#include <cstddef>
#include <cstdint>

#include "controls/AreaMask.h"

namespace ipcpages {

inline constexpr int kVideoAlarmColumns = 22;
inline constexpr int kVideoAlarmRows = 18;
inline constexpr int kCameraGridColumns = 44;
inline constexpr int kCameraGridRows = 36;
inline constexpr std::size_t kCameraGridBytes = 1584;

// A cell is marked when the camera byte at row 2r, column 2c + 1 is 0. The mask always has
// the control's 22 rows; rows 18-21 stay zero.
AreaMask FoldCameraGrid(const std::uint8_t* grid);
// Each cell's four camera bytes: 0 when marked, 1 when not.
void UnfoldCameraGrid(const AreaMask& mask, std::uint8_t* grid);

}  // namespace ipcpages
