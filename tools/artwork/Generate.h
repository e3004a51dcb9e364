#pragma once

// Writes every piece of artwork into a resources folder: bitmaps/<id>-<name>.bmp,
// icons/<id>-<name>.ico, cursors/<id>-<name>.cur, bitmaps/README.md and artwork-files.cmake.

#include "Art.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace artwork {

// The path of the piece inside the resources folder ("bitmaps/132-caption.bmp").
std::string FilePath(const Piece& piece);
QByteArray FileBytes(const Piece& piece);
// The README of the bitmaps folder: id, size and meaning of every piece.
QByteArray Readme(const std::vector<Piece>& pieces);
// artwork-files.cmake: the file names of each folder, sorted, as the build's source lists.
QByteArray FileList(const std::vector<Piece>& pieces);

// Replaces earlier files of the same ids; false with a reason when a file cannot be written.
bool WriteAll(const std::string& resourcesFolder, std::string* error);

}  // namespace artwork
