#pragma once

// The program's artwork, drawn with QPainter: each owner (a subsystem) draws its bitmaps, icons
// and cursors in a source file of its own and registers it with ART_OWNER. The generator writes
// them into resources/ with the writers of Writers.h.

#include <QColor>
#include <QImage>
#include <QPoint>

#include <string>
#include <vector>

namespace artwork {

enum class Kind { Bitmap, Icon, Cursor };

struct Piece {
    Kind kind = Kind::Bitmap;
    unsigned id = 0;
    std::string name;            // the file name after "<id>-"
    std::string meaning;         // one line for the README
    std::vector<QImage> images;  // one for bitmaps and cursors, each size for icons
    QPoint hotSpot;              // cursors
    // Button bitmaps: black is transparent, so nothing drawn may be black.
    bool blackIsTransparent = false;
    // The colour that marks transparent pixels (none when invalid).
    QColor keyColour;
};

class ArtSet {
public:
    void Bitmap(unsigned id, std::string name, std::string meaning, QImage image);
    // A button bitmap: transparent (alpha 0) pixels become black, and no drawn pixel is black.
    void ButtonBitmap(unsigned id, std::string name, std::string meaning, QImage image,
                      QColor matte);
    // A bitmap whose transparent pixels take a key colour that no drawn pixel takes.
    void KeyedBitmap(unsigned id, std::string name, std::string meaning, QImage image, QColor key,
                     QColor matte);
    void Icon(unsigned id, std::string name, std::string meaning, std::vector<QImage> images);
    void Cursor(unsigned id, std::string name, std::string meaning, QImage image, QPoint hotSpot);

    const std::vector<Piece>& Pieces() const { return pieces_; }

private:
    std::vector<Piece> pieces_;
};

using DrawOwner = void (*)(ArtSet& art);

// Registers an owner's drawing; owners run in the order of their names.
struct OwnerRegistration {
    OwnerRegistration(const char* name, DrawOwner draw);
};
#define ART_OWNER(name, function) \
    static const ::artwork::OwnerRegistration artOwnerRegistration_##function(name, function)

// Every piece of every owner, ids in increasing order within each kind.
std::vector<Piece> DrawAll();

// A transparent ARGB canvas of the given size.
QImage Canvas(int width, int height);
// The canvas over a matte colour, opaque; alpha 0 becomes `key`, and a pixel that would be the
// key colour by blending is moved off it by one step.
QImage Flatten(const QImage& canvas, QColor matte, QColor key);

}  // namespace artwork
