/*
 * Converts between Windows device-independent bitmaps and QImage. The reading functions each
 * locate a header, its colour table or masks, and its pixel bytes, gather them in a DibDescription
 * and pass that to Decode, which does the checking and unpacks the pixels. Picture bytes that
 * don't start with "BM" go to Qt's own image loaders instead. Writing goes one way only, to an
 * uncompressed 24-bit BMP file. Reading failures come back as a null QImage, so callers test
 * isNull(). There is no shared state, and the input buffers are only read during the call.
 */
#include "winui/Dib.h"

#include <bit>
#include <cstring>

namespace winui {

namespace {

// Bitmaps larger than this are refused rather than allocated (bad files, bad headers).
constexpr std::int64_t kMaxDimension = 32768;
// Applies together with the side limit: 32768 x 2048 is exactly this many pixels and passes, 32768
// x 2049 is refused.
constexpr std::int64_t kMaxPixels = 64LL * 1024 * 1024;

std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void WriteLe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void WriteLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// What a DIB header says, with the bytes that follow it (colour table or masks).
struct DibDescription {
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    // Negative means the rows are stored top to bottom; positive means the bottom row comes first.
    std::int32_t height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    const std::uint8_t* afterHeader = nullptr;  // the header's first byte
    // Decode reads masks and colour table only within this count, so it must not exceed what is
    // readable from afterHeader.
    std::size_t infoBytes = 0;                  // header plus table bytes available
};

// One colour channel of a BI_BITFIELDS mask, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0;

    // For mask 0x7C00 the shift is 10 and the maximum 31. A zero mask leaves maximum at 0, which
    // Extract tests before dividing.
    explicit Channel(std::uint32_t m) : mask(m) {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            maximum = mask >> shift;
        }
    }
    std::uint32_t Extract(std::uint32_t pixel) const {
        if (maximum == 0) {
            return 0;
        }
        // 64 bits because a wide mask times 255 would overflow 32. Adding half the maximum rounds
        // to nearest: pixel 0x4000 under mask 0x7C00 gives 16, then (16 * 255 + 15) / 31 = 132.
        const std::uint64_t value = (pixel & mask) >> shift;
        return static_cast<std::uint32_t>((value * 255 + maximum / 2) / maximum);
    }
};

// Number of colour table entries. Zero in coloursUsed stands for the full table, so 4 bits per
// pixel gives 16; above 8 bits pixels hold colours directly and the count is 0.
std::size_t TableEntries(std::uint16_t bitCount, std::uint32_t coloursUsed) {
    if (bitCount > 8) {
        return 0;
    }
    return coloursUsed != 0 ? coloursUsed : (std::size_t{1} << bitCount);
}

// Checks run from header to size to format to pixel bytes, and the image is allocated only after
// all of them pass. The result is always opaque Format_RGB32.
QImage Decode(const DibDescription& d, const std::uint8_t* bits, std::size_t bitsBytes) {
    if (d.headerSize < 40 || d.infoBytes < d.headerSize || bits == nullptr) {
        return {};
    }
    const std::int64_t width = d.width;
    // Widened before negating, since the lowest 32-bit value has no positive 32-bit counterpart.
    const std::int64_t height = d.height < 0 ? -static_cast<std::int64_t>(d.height) : d.height;
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension ||
        width * height > kMaxPixels) {
        return {};
    }
    const std::uint16_t bpp = d.bitCount;
    std::uint32_t masks[3] = {0, 0, 0};
    const std::uint8_t* table = nullptr;
    std::size_t tableEntries = 0;
    if (d.compression == BI_BITFIELDS) {
        // The masks follow a 40-byte header; later header versions hold them at the same place.
        if (d.infoBytes < 52 || (bpp != 16 && bpp != 32 && bpp != 24)) {
            return {};
        }
        for (int i = 0; i < 3; ++i) {
            masks[i] = ReadLe32(d.afterHeader + 40 + 4 * i);
        }
        // The 24-bit loop below reads fixed blue, green, red bytes and ignores the masks, so only
        // masks that describe that same layout are accepted.
        if (bpp == 24 && (masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF)) {
            return {};
        }
    } else if (d.compression == BI_RGB) {
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
            return {};
        }
        tableEntries = TableEntries(bpp, d.coloursUsed);
        if (bpp <= 8) {
            // Table entries take 4 bytes each. The subtraction can't wrap, because infoBytes was
            // checked against headerSize at the top.
            if (tableEntries > (std::size_t{1} << bpp) ||
                d.infoBytes - d.headerSize < tableEntries * 4) {
                return {};
            }
            table = d.afterHeader + d.headerSize;
        } else if (bpp == 16) {
            // Uncompressed 16-bit pixels carry no masks; the layout is five bits per channel with
            // red highest.
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        }
    } else {
        return {};
    }
    const std::size_t stride = DibStride(d.width, bpp);
    // Dividing instead of multiplying keeps the test free of overflow. The last row must also be
    // present with its padding.
    if (stride == 0 || bitsBytes / stride < static_cast<std::size_t>(height)) {
        return {};
    }
    const Channel red(masks[0]);
    const Channel green(masks[1]);
    const Channel blue(masks[2]);
    auto tableColour = [&](std::uint32_t index) -> QRgb {
        // A short table is legal: with 16 entries in an 8-bit image, pixel value 20 is drawn
        // opaque black instead of reading past the table.
        if (index >= tableEntries) {
            return 0xff000000u;
        }
        const std::uint8_t* q = table + index * 4;
        return qRgb(q[2], q[1], q[0]);
    };

    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    const bool topDown = d.height < 0;
    for (std::int64_t row = 0; row < height; ++row) {
        const std::uint8_t* src = bits + static_cast<std::size_t>(row) * stride;
        const int y = static_cast<int>(topDown ? row : height - 1 - row);
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::int64_t x = 0; x < width; ++x) {
            QRgb colour = 0;
            switch (bpp) {
                case 1:
                    // The leftmost pixel is the highest bit of the byte; likewise the 4-bit case
                    // takes the high half first.
                    colour = tableColour((src[x / 8] >> (7 - x % 8)) & 1);
                    break;
                case 4:
                    colour = tableColour((src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0f);
                    break;
                case 8:
                    colour = tableColour(src[x]);
                    break;
                case 16: {
                    const std::uint32_t pixel = ReadLe16(src + 2 * x);
                    colour = qRgb(red.Extract(pixel), green.Extract(pixel), blue.Extract(pixel));
                    break;
                }
                case 24:
                    colour = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                    break;
                case 32: {
                    const std::uint32_t pixel = ReadLe32(src + 4 * x);
                    if (d.compression == BI_BITFIELDS) {
                        colour =
                            qRgb(red.Extract(pixel), green.Extract(pixel), blue.Extract(pixel));
                    } else {
                        // The fourth byte is not used as alpha here; it is replaced by full
                        // opacity.
                        colour = 0xff000000u | (pixel & 0xffffffu);
                    }
                    break;
                }
                default:
                    break;
            }
            out[x] = colour;
        }
    }
    return image;
}

// With fewer than 40 bytes the description stays empty, and its headerSize of 0 makes the callers
// give up.
DibDescription DescribeBytes(const std::uint8_t* p, std::size_t size) {
    DibDescription d;
    if (size < 40) {
        return d;
    }
    d.headerSize = ReadLe32(p);
    d.width = static_cast<std::int32_t>(ReadLe32(p + 4));
    d.height = static_cast<std::int32_t>(ReadLe32(p + 8));
    d.bitCount = ReadLe16(p + 14);
    d.compression = ReadLe32(p + 16);
    d.coloursUsed = ReadLe32(p + 32);
    d.afterHeader = p;
    d.infoBytes = size;
    return d;
}

}  // namespace

// Bytes per row, rounded up to a multiple of 4. Width 3 at 24 bits is 72 bits: (72 + 31) / 32 = 3,
// times 4 = 12 bytes. Zero signals unusable input.
std::size_t DibStride(std::int32_t width, std::uint16_t bitCount) {
    if (width <= 0 || bitCount == 0) {
        return 0;
    }
    return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
}

std::size_t DibColourTableBytes(const BITMAPINFOHEADER& header) {
    if (header.biCompression == BI_BITFIELDS) {
        return 12;
    }
    return TableEntries(header.biBitCount, header.biClrUsed) * 4;
}

// Takes header and pixels from separate buffers. The header fields are copied before infoBytes is
// checked, so info must point to a complete BITMAPINFOHEADER.
QImage ImageFromDib(const BITMAPINFO* info, std::size_t infoBytes, const void* bits,
                    std::size_t bitsBytes) {
    if (info == nullptr) {
        return {};
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    DibDescription d;
    d.headerSize = h.biSize;
    d.width = h.biWidth;
    d.height = h.biHeight;
    d.bitCount = h.biBitCount;
    d.compression = h.biCompression;
    d.coloursUsed = h.biClrUsed;
    d.afterHeader = reinterpret_cast<const std::uint8_t*>(info);
    d.infoBytes = infoBytes;
    return Decode(d, static_cast<const std::uint8_t*>(bits), bitsBytes);
}

QImage ImageFromPackedDib(const void* bytes, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    if (p == nullptr) {
        return {};
    }
    DibDescription d = DescribeBytes(p, size);
    if (d.headerSize < 40 || d.headerSize > size) {
        return {};
    }
    std::size_t table = 0;
    if (d.compression == BI_BITFIELDS) {
        // Only the 40-byte header has masks after it; longer ones contain them, so nothing is
        // added before the pixels.
        table = d.headerSize == 40 ? 12 : 0;
    } else {
        table = TableEntries(d.bitCount, d.coloursUsed) * 4;
    }
    const std::size_t pixelsAt = d.headerSize + table;
    if (pixelsAt > size) {
        return {};
    }
    // Narrowed to header and table, so that pixel bytes can't be taken for table entries.
    d.infoBytes = pixelsAt;
    return Decode(d, p + pixelsAt, size - pixelsAt);
}

QImage ImageFromPictureBytes(const void* bytes, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    if (p == nullptr || size < 4) {
        return {};
    }
    if (p[0] == 'B' && p[1] == 'M') {
        if (size < 14 + 40) {
            return {};
        }
        // Counted from the start of the file, so the 14-byte file header is included. The pixels
        // are found through it, not by adding up header and table sizes, which allows a gap
        // between them.
        const std::uint32_t pixelsAt = ReadLe32(p + 10);
        DibDescription d = DescribeBytes(p + 14, size - 14);
        if (d.headerSize < 40 || pixelsAt < 14 + d.headerSize || pixelsAt > size) {
            return {};
        }
        d.infoBytes = pixelsAt - 14;
        return Decode(d, p + pixelsAt, size - pixelsAt);
    }
    QImage image;
    // The length is capped because it is passed as an int.
    if (!image.loadFromData(p, static_cast<int>(std::min<std::size_t>(size, 0x7fffffff)))) {
        return {};
    }
    // Transparency survives only on this path; DIB and BMP input comes out opaque.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// A null image gives an empty vector. Alpha is dropped by the conversion to RGB32.
std::vector<std::uint8_t> BmpFileFromImage(const QImage& image) {
    std::vector<std::uint8_t> out;
    if (image.isNull()) {
        return out;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const std::size_t stride = DibStride(rgb.width(), 24);
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(stride * rgb.height());
    out.reserve(54 + pixelBytes);
    WriteLe16(out, 0x4D42);  // "BM"
    // 54 is the 14-byte file header plus the 40-byte info header; with no colour table, the pixels
    // start right there.
    WriteLe32(out, 54 + pixelBytes);
    WriteLe16(out, 0);
    WriteLe16(out, 0);
    WriteLe32(out, 54);
    WriteLe32(out, 40);
    WriteLe32(out, static_cast<std::uint32_t>(rgb.width()));
    WriteLe32(out, static_cast<std::uint32_t>(rgb.height()));
    WriteLe16(out, 1);
    WriteLe16(out, 24);
    WriteLe32(out, BI_RGB);
    WriteLe32(out, pixelBytes);
    WriteLe32(out, 2835);
    WriteLe32(out, 2835);
    WriteLe32(out, 0);
    WriteLe32(out, 0);
    // The height was written as positive, so rows must go out from the bottom up.
    for (int y = rgb.height() - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        const std::size_t start = out.size();
        for (int x = 0; x < rgb.width(); ++x) {
            out.push_back(static_cast<std::uint8_t>(qBlue(row[x])));
            out.push_back(static_cast<std::uint8_t>(qGreen(row[x])));
            out.push_back(static_cast<std::uint8_t>(qRed(row[x])));
        }
        // Fills the row with zeros up to the stride: at width 3, 9 colour bytes become 12.
        out.resize(start + stride, 0);
    }
    return out;
}

}  // namespace winui
