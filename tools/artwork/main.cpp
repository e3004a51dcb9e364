// Draws the program's artwork into a resources folder (scripts/make-artwork runs it), or lays it
// out on one contact sheet for a look at it.
//   artwork <resources folder>
//   artwork --sheet <file.png>

#include "Generate.h"

#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool WriteSheet(const char* path) {
    const std::vector<artwork::Piece> pieces = artwork::DrawAll();
    constexpr int kWidth = 1400;
    constexpr int kScale = 2;
    QImage sheet(kWidth, 2400, QImage::Format_RGB32);
    sheet.fill(QColor(128, 128, 128));
    QPainter painter(&sheet);
    int x = 4;
    int y = 4;
    int rowHeight = 0;
    for (const artwork::Piece& piece : pieces) {
        const QImage& image = piece.images.back();
        const int width = image.width() * kScale;
        const int height = image.height() * kScale;
        if (x + width > kWidth) {
            x = 4;
            y += rowHeight + 4;
            rowHeight = 0;
        }
        painter.drawImage(QRect(x, y, width, height), image);
        x += width + 4;
        rowHeight = std::max(rowHeight, height);
    }
    painter.end();
    return sheet.copy(0, 0, kWidth, y + rowHeight + 4).save(path);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--sheet") == 0) {
        return WriteSheet(argv[2]) ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: artwork <resources folder> | --sheet <file.png>\n");
        return 2;
    }
    std::string error;
    if (!artwork::WriteAll(argv[1], &error)) {
        std::fprintf(stderr, "artwork: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
