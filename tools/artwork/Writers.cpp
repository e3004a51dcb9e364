/*
 * Turns images into complete BMP, ICO and CUR files in memory, appending one little-endian field
 * after another to a byte array. WriteBmp lays out its own header and padded rows, while WriteIco
 * and WriteCur share IconFile, which encodes each image with IconDib before it writes the
 * directory, since the directory needs their sizes. Both paths use PutInfoHeader and write the
 * bottom row first.
 */
#include "Writers.h"

#include <cstdint>

namespace artwork {

namespace {

// Low byte first, whatever the host's byte order: 0x1234 becomes 34 12. Bits above the sixteenth
// are dropped.
void Put16(QByteArray& out, std::uint32_t value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(QByteArray& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutInfoHeader(QByteArray& out, int width, int height, int bits, std::uint32_t imageBytes) {
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    // A positive height tells readers that the rows run bottom-up, which is why the callers loop
    // from height - 1 down to 0.
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(bits));
    Put32(out, 0);  // BI_RGB
    Put32(out, imageBytes);
    Put32(out, 2835);  // 72 dpi
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
}

// The DIB of one icon or cursor image: header with doubled height, BGRA rows bottom-up, then the
// AND mask (1 where transparent) in rows padded to 32 bits.
QByteArray IconDib(const QImage& source) {
    // ARGB32 holds colours not multiplied by alpha, so a premultiplied canvas is converted back
    // before its channels are written.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    // One bit a pixel, rounded up to whole 32-bit words: width 20 gives 4 bytes, width 48 gives 8.
    const int maskStride = ((width + 31) / 32) * 4;
    const auto imageBytes = static_cast<std::uint32_t>(width * height * 4 + maskStride * height);
    QByteArray out;
    PutInfoHeader(out, width, height * 2, 32, imageBytes);
    for (int y = height - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            out.append(static_cast<char>(qBlue(line[x])));
            out.append(static_cast<char>(qGreen(line[x])));
            out.append(static_cast<char>(qRed(line[x])));
            out.append(static_cast<char>(qAlpha(line[x])));
        }
    }
    // The mask needs a second pass because it follows all the colour rows. Partly transparent
    // pixels keep a 0 bit and rely on their alpha.
    for (int y = height - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < width; ++x) {
            if (qAlpha(line[x]) == 0) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            }
        }
        out.append(row);
    }
    return out;
}

QByteArray IconFile(const std::vector<QImage>& images, int type, QPoint hotSpot) {
    QByteArray out;
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(type));
    Put16(out, static_cast<std::uint32_t>(images.size()));
    std::vector<QByteArray> dibs;
    for (const QImage& image : images) {
        dibs.push_back(IconDib(image));
    }
    // Image data starts after the 6-byte header and one 16-byte entry for each image. With two
    // images the first lies at 38 and the second at 38 plus the first one's size.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int width = images[i].width();
        const int height = images[i].height();
        // The field is one byte, so the format writes 256 as 0.
        out.append(static_cast<char>(width >= 256 ? 0 : width));
        out.append(static_cast<char>(height >= 256 ? 0 : height));
        out.append('\0');  // colours
        out.append('\0');
        // In a cursor these two fields hold the hot spot; in an icon they hold the planes and the
        // bits per pixel.
        if (type == 2) {
            Put16(out, static_cast<std::uint32_t>(hotSpot.x()));
            Put16(out, static_cast<std::uint32_t>(hotSpot.y()));
        } else {
            Put16(out, 1);
            Put16(out, 32);
        }
        Put32(out, static_cast<std::uint32_t>(dibs[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(dibs[i].size());
    }
    for (const QByteArray& dib : dibs) {
        out.append(dib);
    }
    return out;
}

}  // namespace

QByteArray WriteBmp(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    // Rows are padded to a multiple of 4 bytes: 50 pixels take 150 bytes and are stored in 152.
    const int stride = ((width * 3 + 3) / 4) * 4;
    const auto imageBytes = static_cast<std::uint32_t>(stride * height);
    QByteArray out;
    out.append("BM");
    Put32(out, 14 + 40 + imageBytes);
    Put32(out, 0);
    Put32(out, 14 + 40);
    PutInfoHeader(out, width, height, 24, imageBytes);
    for (int y = height - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<char>(qBlue(line[x]));
            row[x * 3 + 1] = static_cast<char>(qGreen(line[x]));
            row[x * 3 + 2] = static_cast<char>(qRed(line[x]));
        }
        out.append(row);
    }
    return out;
}

QByteArray WriteIco(const std::vector<QImage>& images) {
    return IconFile(images, 1, QPoint());
}

QByteArray WriteCur(const QImage& image, QPoint hotSpot) {
    return IconFile({image}, 2, hotSpot);
}

}  // namespace artwork
