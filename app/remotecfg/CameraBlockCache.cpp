/*
 * Keeps camera configuration blocks by id, each as its own copy of the bytes, and separately a run
 * of fixed-size user records with its count.
 */
#include "remotecfg/CameraBlockCache.h"

#include <algorithm>

#include "ipcpages/IpcIds.h"

void CameraBlockCache::Clear() {
    blocks_.clear();
    users_.clear();
    userCount_ = 0;
}

void CameraBlockCache::Put(std::uint32_t id, const std::uint8_t* block, std::size_t bytes) {
    blocks_[id].assign(block, block + bytes);
}

// A longer block keeps its tail: 4 bytes put over a held 10 leave bytes 4 to 9 as they were.
void CameraBlockCache::PutPrefix(std::uint32_t id, const std::uint8_t* block, std::size_t bytes) {
    std::vector<std::uint8_t>& slot = blocks_[id];
    if (slot.size() < bytes) {
        slot.resize(bytes);
    }
    std::copy(block, block + bytes, slot.begin());
}

const std::vector<std::uint8_t>* CameraBlockCache::Find(std::uint32_t id) const {
    auto found = blocks_.find(id);
    return found != blocks_.end() ? &found->second : nullptr;
}

void CameraBlockCache::SetUsers(const std::uint8_t* records, int count) {
    // Null records or a negative count give an empty list.
    userCount_ = records != nullptr ? std::max(count, 0) : 0;
    const std::size_t bytes = static_cast<std::size_t>(userCount_) * ipcpages::kUserInfoBytes;
    users_.assign(records, records + bytes);
}
