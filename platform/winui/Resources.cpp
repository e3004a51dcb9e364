#include "Resources.h"

#include <QByteArray>
#include <QResource>
#include <QString>

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace winui {

namespace {

struct ResourceCache {
    std::mutex lock;  // guards entries
    std::map<std::pair<std::string, unsigned>, QByteArray> entries;
};

ResourceCache& Cache() {
    static ResourceCache cache;
    return cache;
}

}  // namespace

std::optional<ResourceData> FindResourceData(std::string_view type, unsigned id) {
    ResourceCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    auto key = std::make_pair(std::string(type), id);
    auto found = cache.entries.find(key);
    if (found == cache.entries.end()) {
        QString path =
            QStringLiteral(":/%1/%2").arg(QString::fromUtf8(type.data(), type.size())).arg(id);
        QResource resource(path);
        if (!resource.isValid()) {
            return std::nullopt;
        }
        found = cache.entries.emplace(key, resource.uncompressedData()).first;
    }
    const QByteArray& bytes = found->second;
    return ResourceData{reinterpret_cast<const unsigned char*>(bytes.constData()),
                        static_cast<std::size_t>(bytes.size())};
}

}  // namespace winui
