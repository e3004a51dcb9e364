// The SPS reader of the AVI writer: recorders' key frames reach it.
#include <cstddef>
#include <cstdint>

#include "avi/H264Sps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int width = 0;
    int height = 0;
    if (avi::ReadH264PictureSize(data, size, &width, &height) && (width <= 0 || height <= 0)) {
        __builtin_trap();  // a size is only reported when it is a picture
    }
    return 0;
}
