/*
 * Finds compiled-in resources by type and numeric id and decodes them into Qt images, icons and
 * cursors. Every lookup goes through FindResourceData, which keeps what it finds in one cache
 * behind a lock; the loaders view those cached bytes without copying and decode them after the
 * lock is released. The module name steers later lookups only, so it has to be set before the
 * first resource that should come from the module. A missing resource ends as a null or empty
 * result.
 */
#include "Resources.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPixmap>
#include <QResource>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace winui {

namespace {

struct ResourceCache {
    std::mutex lock;  // guards entries and module
    // By resource path: the bytes handed out stay valid when the module changes.
    std::map<QString, QByteArray> entries;
    QString module;
};

ResourceCache& Cache() {
    static ResourceCache cache;
    return cache;
}

// Wraps the cached bytes without copying them, which holds because cache entries are not erased or
// replaced. A resource of size zero looks the same to the callers as a missing one.
QByteArray Bytes(std::string_view type, unsigned id) {
    std::optional<ResourceData> data = FindResourceData(type, id);
    if (!data) {
        return {};
    }
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data->bytes),
                                   static_cast<qsizetype>(data->size));
}

// Little-endian: bytes 0x20 0x01 give 0x0120, that is 288. The caller makes sure that at + 1 lies
// inside the array.
unsigned ReadU16(const QByteArray& bytes, qsizetype at) {
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace

void SetResourceModule(std::string_view module) {
    ResourceCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    cache.module = QString::fromUtf8(module.data(), static_cast<qsizetype>(module.size()));
}

std::optional<ResourceData> FindResourceData(std::string_view type, unsigned id) {
    ResourceCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    const QString name =
        QStringLiteral("%1/%2")
            .arg(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())))
            .arg(id);
    QStringList paths;
    if (!cache.module.isEmpty()) {
        paths << QStringLiteral(":/%1/%2").arg(cache.module, name);
    }
    paths << QStringLiteral(":/%1").arg(name);
    // With module "Setup", bitmap 5 is tried as ":/Setup/BITMAP/5" and then as ":/BITMAP/5".
    // Misses are not cached.
    for (const QString& path : paths) {
        auto found = cache.entries.find(path);
        if (found == cache.entries.end()) {
            QResource resource(path);
            if (!resource.isValid()) {
                continue;
            }
            found = cache.entries.emplace(path, resource.uncompressedData()).first;
        }
        const QByteArray& bytes = found->second;
        return ResourceData{reinterpret_cast<const unsigned char*>(bytes.constData()),
                            static_cast<std::size_t>(bytes.size())};
    }
    return std::nullopt;
}

QImage LoadBitmapResource(unsigned id) {
    QByteArray bytes = Bytes("BITMAP", id);
    if (bytes.isEmpty()) {
        return {};
    }
    QImage image;
    image.loadFromData(bytes, "BMP");
    return image;
}

QIcon LoadIconResource(unsigned id) {
    QByteArray bytes = Bytes("ICON", id);
    if (bytes.isEmpty()) {
        return {};
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    QIcon icon;
    // A reader that cannot tell its count reports 0; one read is still tried then.
    for (int i = 0; i < std::max(reader.imageCount(), 1); ++i) {
        if (i > 0 && !reader.jumpToImage(i)) {
            break;
        }
        QImage image = reader.read();
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

std::optional<CursorResource> LoadCursorResource(unsigned id) {
    QByteArray bytes = Bytes("CURSOR", id);
    // ICONDIR (6 bytes) then one 16-byte entry whose planes/bit-count words hold the hot spot.
    if (bytes.size() < 22 || ReadU16(bytes, 2) != 2 || ReadU16(bytes, 4) == 0) {
        return std::nullopt;
    }
    CursorResource cursor;
    cursor.hotSpot =
        QPoint(static_cast<int>(ReadU16(bytes, 10)), static_cast<int>(ReadU16(bytes, 12)));
    // The images of a .cur are those of a .ico: read it as one.
    QByteArray asIcon(bytes.constData(), bytes.size());
    // The word at 2 is the type: 2 for a cursor, 1 for an icon. The hot spot words at 10 and 12
    // become 1 plane and 32 bits, as in an icon entry. The array is a deep copy, so the cached
    // bytes stay as they are.
    asIcon[2] = 1;
    asIcon[3] = 0;
    asIcon[10] = 1;
    asIcon[11] = 0;
    asIcon[12] = 32;
    asIcon[13] = 0;
    QBuffer buffer(&asIcon);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    cursor.image = reader.read();
    if (cursor.image.isNull()) {
        return std::nullopt;
    }
    return cursor;
}

}  // namespace winui
