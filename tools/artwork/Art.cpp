/*
 * Collects the drawing functions that register themselves at program start, runs them on one
 * ArtSet and returns the resulting pieces sorted for output. Drawings start on a transparent
 * canvas; bitmaps end opaque, with Flatten blending them over a matte and, where a key colour is
 * used, keeping that colour for fully transparent pixels. Icons and cursors keep their alpha
 * channel instead.
 */
#include "Art.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace artwork {

namespace {

std::map<std::string, DrawOwner>& Owners() {
    // A static inside the function is built on first use, so it exists even when another source
    // file's registration runs before this file's statics. The map sorts by name, which sets the
    // drawing order; registering a name twice replaces the earlier function.
    static std::map<std::string, DrawOwner> owners;
    return owners;
}

// A colour one step away from the key, so that a drawn pixel never reads as transparent.
QRgb AwayFromKey(QRgb colour, QRgb key) {
    if ((colour | 0xFF000000u) != (key | 0xFF000000u)) {
        return colour;
    }
    // Steps towards the middle, so red cannot leave 0 to 255: black becomes (1, 0, 0), and a key
    // with red 255 gives 254.
    const int red = qRed(colour) > 127 ? qRed(colour) - 1 : qRed(colour) + 1;
    return qRgb(red, qGreen(colour), qBlue(colour));
}

}  // namespace

OwnerRegistration::OwnerRegistration(const char* name, DrawOwner draw) {
    Owners()[name] = draw;
}

QImage Canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it has to be cleared before anything is drawn.
    image.fill(Qt::transparent);
    return image;
}

QImage Flatten(const QImage& canvas, QColor matte, QColor key) {
    // Undoes the premultiplication of the canvas; otherwise the blend would apply alpha twice and
    // darken soft edges.
    const QImage source = canvas.convertToFormat(QImage::Format_ARGB32);
    QImage out(source.size(), QImage::Format_RGB32);
    const QRgb keyRgb = key.isValid() ? key.rgb() : qRgb(0, 0, 0);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int alpha = qAlpha(in[x]);
            // Without a key, a transparent pixel goes through the blend and becomes the plain
            // matte.
            if (alpha == 0 && key.isValid()) {
                line[x] = keyRgb;
                continue;
            }
            auto blend = [alpha](int over, int under) {
                // Adding 127 rounds to nearest: white at alpha 128 over 34 gives (32640 + 4318 +
                // 127) / 255 = 145.
                return (over * alpha + under * (255 - alpha) + 127) / 255;
            };
            const QRgb blended =
                qRgb(blend(qRed(in[x]), matte.red()), blend(qGreen(in[x]), matte.green()),
                     blend(qBlue(in[x]), matte.blue()));
            line[x] = key.isValid() ? AwayFromKey(blended, keyRgb) : blended;
        }
    }
    return out;
}

void ArtSet::Bitmap(unsigned id, std::string name, std::string meaning, QImage image) {
    Piece piece;
    piece.id = id;
    piece.name = std::move(name);
    piece.meaning = std::move(meaning);
    piece.images.push_back(image.convertToFormat(QImage::Format_RGB32));
    pieces_.push_back(std::move(piece));
}

void ArtSet::ButtonBitmap(unsigned id, std::string name, std::string meaning, QImage image,
                          QColor matte) {
    Bitmap(id, std::move(name), std::move(meaning), Flatten(image, matte, QColor(0, 0, 0)));
    // Bitmap has just appended the piece, so back() is this one.
    pieces_.back().blackIsTransparent = true;
    pieces_.back().keyColour = QColor(0, 0, 0);
}

void ArtSet::KeyedBitmap(unsigned id, std::string name, std::string meaning, QImage image,
                         QColor key, QColor matte) {
    Bitmap(id, std::move(name), std::move(meaning), Flatten(image, matte, key));
    pieces_.back().keyColour = key;
}

void ArtSet::Icon(unsigned id, std::string name, std::string meaning, std::vector<QImage> images) {
    Piece piece;
    piece.kind = Kind::Icon;
    piece.id = id;
    piece.name = std::move(name);
    piece.meaning = std::move(meaning);
    for (QImage& image : images) {
        piece.images.push_back(image.convertToFormat(QImage::Format_ARGB32));
    }
    pieces_.push_back(std::move(piece));
}

void ArtSet::Cursor(unsigned id, std::string name, std::string meaning, QImage image,
                    QPoint hotSpot) {
    Piece piece;
    piece.kind = Kind::Cursor;
    piece.id = id;
    piece.name = std::move(name);
    piece.meaning = std::move(meaning);
    piece.images.push_back(image.convertToFormat(QImage::Format_ARGB32));
    piece.hotSpot = hotSpot;
    pieces_.push_back(std::move(piece));
}

std::vector<Piece> DrawAll() {
    ArtSet art;
    for (const auto& [name, draw] : Owners()) {
        draw(art);
    }
    std::vector<Piece> pieces = art.Pieces();
    // Within a kind, pieces with equal ids keep the order in which they were drawn.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.id < b.id;
    });
    return pieces;
}

}  // namespace artwork
