#pragma once

// The privacy-mask block: up to four rectangles in whole percents of the picture, 68 bytes,
// little-endian, the same layout in and out.

#include <array>
#include <cstddef>
#include <cstdint>

struct CoverArea {
    std::uint16_t left = 0;    // percent of the picture width
    std::uint16_t top = 0;     // percent of the picture height
    std::uint16_t width = 0;   // percent
    std::uint16_t height = 0;  // percent
    std::uint32_t reserved = 0;
    std::uint32_t enabled = 0;  // 1: the area is in use
};

constexpr int kCoverAreaCount = 4;

struct CoverAreaBlock {
    std::uint32_t size = 0;  // not read; 0 in the blocks the editor makes
    std::array<CoverArea, kCoverAreaCount> areas{};
};

static_assert(sizeof(CoverArea) == 16, "a cover area is 16 bytes");
static_assert(offsetof(CoverArea, width) == 4 && offsetof(CoverArea, enabled) == 12,
              "cover area fields");
static_assert(sizeof(CoverAreaBlock) == 68, "the cover area block is 68 bytes");
static_assert(offsetof(CoverAreaBlock, areas) == 4, "areas follow the size field");

constexpr std::size_t kCoverAreaBlockBytes = 68;

// Reads a block from `size` bytes; false (and an empty block) when fewer than 68.
bool ReadCoverAreaBlock(const void* bytes, std::size_t size, CoverAreaBlock* block);
std::array<std::uint8_t, kCoverAreaBlockBytes> WriteCoverAreaBlock(const CoverAreaBlock& block);

// Percents and pixels of a picture side of `side` pixels, in integers: storing truncates,
// loading rounds up, so a stored percent loads and stores back unchanged for sides of 100
// pixels or more.
int CoverPercentOfPixels(int pixels, int side);
int CoverPixelsOfPercent(int percent, int side);
