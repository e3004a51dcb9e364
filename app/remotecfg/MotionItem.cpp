/*
 * Converts a recorder's raw motion item to row masks and a slider position, and packs them back
 * into a zero-filled item; UnpackRows and Pack must agree on the row bytes.
 */
#include "remotecfg/MotionItem.h"

#include <algorithm>

#include "core/LittleEndian.h"

namespace motion_item {

AreaRows UnpackRows(const std::uint8_t* item) {
    AreaRows rows{};
    for (int r = 0; r < kRows; ++r) {
        const std::uint8_t* bytes = item + kAreaOffset + 3 * r;
        // Bytes 01 80 20 give 0x208001, which is columns 0, 15 and 21; the mask drops the two
        // spare bits of the third byte.
        rows[static_cast<std::size_t>(r)] =
            bytes[0] | (bytes[1] << 8u) | ((bytes[2] & 0x3Fu) << 16u);
    }
    return rows;
}

Item Pack(const AreaRows& rows, int sliderPosition, std::uint8_t enable, std::uint16_t delay) {
    Item item{};
    le::StoreU32(item.data(), static_cast<std::uint32_t>(kItemBytes));
    item[4] = enable;
    item[5] = 0;
    le::StoreU16(item.data() + 6, delay);
    // Stored zero-based: 8 is stored as 7. Clamping first turns 0 into 1, so the subtraction
    // cannot go below zero.
    le::StoreU32(item.data() + 8, static_cast<std::uint32_t>(
                                      std::clamp(sliderPosition, kSliderMin, kSliderMax) - 1));
    le::StoreU16(item.data() + 12, kColumns);
    le::StoreU16(item.data() + 14, kRows);
    for (int r = 0; r < kRows; ++r) {
        const std::uint32_t row = rows[static_cast<std::size_t>(r)];
        std::uint8_t* bytes = item.data() + kAreaOffset + 3 * r;
        bytes[0] = static_cast<std::uint8_t>(row & 0xFFu);
        bytes[1] = static_cast<std::uint8_t>((row >> 8) & 0xFFu);
        bytes[2] = static_cast<std::uint8_t>((row >> 16) & 0x3Fu);
    }
    return item;
}

int SliderPosition(const std::uint8_t* item) {
    // Compared while still unsigned, so a value such as 0xFFFFFFFF cannot turn negative or
    // overflow on the increment.
    const std::uint32_t stored = le::LoadU32(item + 8);
    // A recorder's value past the slider's range sits at its end.
    return stored >= static_cast<std::uint32_t>(kSliderMax) ? kSliderMax
                                                            : static_cast<int>(stored) + 1;
}

}  // namespace motion_item
