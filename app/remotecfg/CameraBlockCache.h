#pragma once

// The frame's copies of camera blocks its own camera pages read or wrote, keyed by parameter
// id (and kCameraClockKey for the camera clock of the time request). A block is there only
// when it was read or written in the current camera session: the cache is cleared at every
// camera session entry, so a page is never handed another camera's bytes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "ipcpages/IpcRecords.h"

class CameraBlockCache {
public:
    static constexpr std::uint32_t kCameraClockKey = ipcpages::kIpcCameraClockKey;

    void Clear();
    void Put(std::uint32_t id, const std::uint8_t* block, std::size_t bytes);
    // Writes `bytes` at the start of the slot, keeping what a longer slot holds behind them.
    void PutPrefix(std::uint32_t id, const std::uint8_t* block, std::size_t bytes);
    // The block; null when it was not read or written in this session.
    const std::vector<std::uint8_t>* Find(std::uint32_t id) const;
    bool Has(std::uint32_t id) const { return Find(id) != nullptr; }

    // The user list handed over by the user page: count records of 56 bytes.
    void SetUsers(const std::uint8_t* records, int count);
    const std::vector<std::uint8_t>& Users() const { return users_; }
    int UserCount() const { return userCount_; }

private:
    std::map<std::uint32_t, std::vector<std::uint8_t>> blocks_;
    std::vector<std::uint8_t> users_;
    int userCount_ = 0;
};
