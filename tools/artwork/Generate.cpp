#include "Generate.h"

#include "Writers.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>

namespace artwork {

namespace {

const char* FolderOf(Kind kind) {
    switch (kind) {
        case Kind::Icon:
            return "icons";
        case Kind::Cursor:
            return "cursors";
        default:
            return "bitmaps";
    }
}

const char* ExtensionOf(Kind kind) {
    switch (kind) {
        case Kind::Icon:
            return "ico";
        case Kind::Cursor:
            return "cur";
        default:
            return "bmp";
    }
}

std::string SizeText(const Piece& piece) {
    std::string text;
    for (const QImage& image : piece.images) {
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(image.width()) + "x" + std::to_string(image.height());
    }
    return text;
}

bool WriteFile(const QString& path, const QByteArray& bytes, std::string* error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        *error = "cannot write " + path.toStdString();
        return false;
    }
    return true;
}

}  // namespace

std::string FilePath(const Piece& piece) {
    return std::string(FolderOf(piece.kind)) + "/" + std::to_string(piece.id) + "-" + piece.name +
           "." + ExtensionOf(piece.kind);
}

QByteArray FileBytes(const Piece& piece) {
    switch (piece.kind) {
        case Kind::Icon:
            return WriteIco(piece.images);
        case Kind::Cursor:
            return WriteCur(piece.images.front(), piece.hotSpot);
        default:
            return WriteBmp(piece.images.front());
    }
}

QByteArray Readme(const std::vector<Piece>& pieces) {
    std::string text =
        "# Bitmaps, icons and cursors\n\n"
        "Drawn by tools/artwork (rebuild and rerun it with scripts/make-artwork; do not edit the\n"
        "files by hand). Bitmaps are 24-bit uncompressed; button bitmaps are transparent where\n"
        "black. No bitmap holds text: labels come from the string table.\n\n"
        "| id | file | size | meaning |\n|---|---|---|---|\n";
    for (const Piece& piece : pieces) {
        text += "| " + std::to_string(piece.id) + " | " + FilePath(piece) + " | " +
                SizeText(piece) + " | " + piece.meaning + " |\n";
    }
    return QByteArray::fromStdString(text);
}

QByteArray FileList(const std::vector<Piece>& pieces) {
    std::string text =
        "# The artwork files resources/CMakeLists.txt builds in, one list a folder. Written by\n"
        "# tools/artwork (scripts/make-artwork) beside the files; do not edit by hand.\n";
    for (const Kind kind : {Kind::Bitmap, Kind::Icon, Kind::Cursor}) {
        std::vector<std::string> names;
        for (const Piece& piece : pieces) {
            if (piece.kind == kind) {
                const std::string path = FilePath(piece);
                names.push_back(path.substr(path.find('/') + 1));
            }
        }
        std::sort(names.begin(), names.end());
        text += std::string("set(artwork_") + FolderOf(kind) + "\n";
        for (const std::string& name : names) {
            text += "  " + name + "\n";
        }
        text += ")\n";
    }
    return QByteArray::fromStdString(text);
}

bool WriteAll(const std::string& resourcesFolder, std::string* error) {
    const std::vector<Piece> pieces = DrawAll();
    const QDir root(QString::fromStdString(resourcesFolder));
    for (const char* folder : {"bitmaps", "icons", "cursors"}) {
        if (!root.mkpath(folder)) {
            *error = std::string("cannot make ") + folder;
            return false;
        }
    }
    for (const Piece& piece : pieces) {
        // An earlier file of the same id under another name would define the id twice.
        QDir folder(root.filePath(FolderOf(piece.kind)));
        const QString pattern = QString("%1-*.%2").arg(piece.id).arg(ExtensionOf(piece.kind));
        for (const QString& old : folder.entryList({pattern}, QDir::Files)) {
            folder.remove(old);
        }
        if (!WriteFile(root.filePath(QString::fromStdString(FilePath(piece))), FileBytes(piece),
                       error)) {
            return false;
        }
    }
    return WriteFile(root.filePath("bitmaps/README.md"), Readme(pieces), error) &&
           WriteFile(root.filePath("artwork-files.cmake"), FileList(pieces), error);
}

}  // namespace artwork
