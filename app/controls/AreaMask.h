#pragma once

// The selection of the area-selection grid as owners exchange it: 22 row masks of 32 bits,
// row 0 first, bit c = the cell of column c (88 bytes, little-endian).

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int kAreaMaskRows = 22;
constexpr int kAreaMaskColumns = 32;

struct AreaMask {
    std::array<std::uint32_t, kAreaMaskRows> rows{};
};
static_assert(sizeof(AreaMask) == 88, "the area mask is 88 bytes");

constexpr std::size_t kAreaMaskBytes = 88;

// Reads the first `rowCount` row masks (0 to 22) from rowCount x 4 bytes; the others are 0.
AreaMask ReadAreaMask(const void* bytes, int rowCount = kAreaMaskRows);
// Writes the first `rowCount` row masks (0 to 22) as rowCount x 4 bytes.
void WriteAreaMask(const AreaMask& mask, void* out, int rowCount = kAreaMaskRows);
