/*
 * Converts the motion area between the camera's byte grid and the control's mask, in which column
 * c is bit c of its row's word.
 */
#include "ipcpages/VideoAlarmGrid.h"

namespace ipcpages {

AreaMask FoldCameraGrid(const std::uint8_t* grid) {
    AreaMask mask;
    for (int r = 0; r < kVideoAlarmRows; ++r) {
        const std::uint8_t* row = grid + static_cast<std::size_t>(2 * r * kCameraGridColumns);
        for (int c = 0; c < kVideoAlarmColumns; ++c) {
            if (row[2 * c + 1] == 0) {
                mask.rows[static_cast<std::size_t>(r)] |= 1u << c;
            }
        }
    }
    return mask;
}

void UnfoldCameraGrid(const AreaMask& mask, std::uint8_t* grid) {
    for (int r = 0; r < kCameraGridRows; ++r) {
        std::uint32_t cells = mask.rows[static_cast<std::size_t>(r / 2)];
        std::uint8_t* row = grid + static_cast<std::size_t>(r * kCameraGridColumns);
        for (int column = 0; column < kCameraGridColumns; ++column) {
            // Halving the indices spreads one bit over a 2 x 2 square: camera columns 6 and 7 both
            // take bit 3.
            row[column] = (cells >> (column / 2)) & 1u ? 0 : 1;
        }
    }
}

}  // namespace ipcpages
