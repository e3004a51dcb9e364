// Bitmaps: packed DIBs (clipboard-style and resource bitmaps) and BMP files.
#include <cstddef>
#include <cstdint>

#include <QImage>

#include "winui/Dib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QImage packed = winui::ImageFromPackedDib(data, size);
    if (!packed.isNull() && (packed.width() <= 0 || packed.height() <= 0)) {
        __builtin_trap();
    }
    // Only BMP files: the other picture formats are Qt's own decoders.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        QImage file = winui::ImageFromPictureBytes(data, size);
        (void)file;
    }
    return 0;
}
