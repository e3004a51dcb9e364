#pragma once

// One channel's DVR_CFG_MOTION item as the motion area editor reads and writes it: size,
// enable flag, alarm delay, sensitivity, the grid's 22 columns and 15 rows, and the area as
// three bytes a row (columns 0-7, 8-15, then 16-21 in the low six bits).

#include <array>
#include <cstddef>
#include <cstdint>

namespace motion_item {

inline constexpr std::size_t kItemBytes = 2056;
inline constexpr int kColumns = 22;
inline constexpr int kRows = 15;
inline constexpr std::size_t kAreaOffset = 16;
inline constexpr std::uint16_t kDelayAlways = 0xFFFF;
inline constexpr int kSliderMin = 1;
inline constexpr int kSliderMax = 8;

using AreaRows = std::array<std::uint32_t, kRows>;
using Item = std::array<std::uint8_t, kItemBytes>;

// The 15 row masks of an item of kItemBytes; columns past 21 are never set.
AreaRows UnpackRows(const std::uint8_t* item);
// A whole item: every byte past the 15th row is zero, whatever the rows held past column 21.
Item Pack(const AreaRows& rows, int sliderPosition, std::uint8_t enable, std::uint16_t delay);
// The slider position of an item's stored sensitivity: one more, kept within the slider.
int SliderPosition(const std::uint8_t* item);

}  // namespace motion_item
