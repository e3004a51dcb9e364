#pragma once

// The checks of the camera OSD page's save: the text position's limits (percent on domes,
// pixels otherwise) and the text's length.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ipcpages {

inline constexpr std::size_t kOsdTextCharacters = 40;
// The format list's entries; a stored code beyond them selects nothing, no selection saves 255.
inline constexpr int kOsdTimeFormats = 6;
inline constexpr std::uint8_t kOsdNoFormat = 255;

struct OsdLimits {
    long x;
    long y;
};
OsdLimits OsdPositionLimits(std::uint32_t modelCode);

// Which check refuses the position: none, X (checked first, so only its box shows) or Y.
enum class OsdPositionFault { kNone, kX, kY };
OsdPositionFault CheckOsdPosition(long x, long y, std::uint32_t modelCode);

// The format list's index for a stored code (-1: nothing selected), and the code a list
// selection saves.
int OsdFormatIndex(std::uint8_t code);
std::uint8_t OsdFormatCode(int selected);

}  // namespace ipcpages
