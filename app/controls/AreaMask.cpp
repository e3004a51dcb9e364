/*
 * Copies row masks between an AreaMask and little-endian bytes, 4 bytes to a row.
 */
#include "controls/AreaMask.h"

#include "core/LittleEndian.h"

#include <algorithm>

namespace {

// Clamped to the array: a count of 25 gives 22 rows, 88 bytes, and -1 gives none.
std::size_t RowBytes(int rowCount) {
    return static_cast<std::size_t>(std::clamp(rowCount, 0, kAreaMaskRows)) * 4;
}

}  // namespace

AreaMask ReadAreaMask(const void* bytes, int rowCount) {
    AreaMask mask;
    le::Reader in(bytes, RowBytes(rowCount));
    for (std::size_t row = 0; row < in.Size() / 4; ++row) {
        mask.rows[row] = in.U32();
    }
    return mask;
}

void WriteAreaMask(const AreaMask& mask, void* out, int rowCount) {
    le::Writer writer(out, RowBytes(rowCount));
    for (std::size_t row = 0; row < RowBytes(rowCount) / 4; ++row) {
        writer.U32(mask.rows[row]);
    }
}
