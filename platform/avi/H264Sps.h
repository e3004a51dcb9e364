#pragma once

#include <cstddef>
#include <cstdint>

namespace avi {

// The picture size that the first sequence parameter set of an Annex B access unit
// declares (cropping applied). False when the unit has no SPS or it is cut short.
bool ReadH264PictureSize(const std::uint8_t* data, std::size_t size, int* width, int* height);

}  // namespace avi
