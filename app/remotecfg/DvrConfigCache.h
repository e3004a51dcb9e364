#pragma once

// Every configuration block of the recorder being configured, twice: the values it holds
// now and its factory defaults. Pages borrow blocks from here and write changed ones back
// through the frame, which updates the cache once the recorder has taken them.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class DvrConfigCache {
public:
    // The ids read at session start, in reading order.
    static constexpr int kSessionIdCount = 58;
    static const std::array<std::uint32_t, kSessionIdCount>& SessionIds();
    // Bytes of the header in front of every configuration reply.
    static constexpr int kReplyHeaderBytes = 12;
    // The buffer for one reply.
    static constexpr std::uint32_t kReplyBufferBytes = 0x80000;

    // One read: the reply's byte count (header included), or 0 / negative on failure.
    // `flag` 0 asks for the current values, 1 for the factory defaults.
    using Reader =
        std::function<int(std::uint32_t configId, void* buffer, std::uint32_t size, int flag)>;
    // One write of a whole block: non-zero when the recorder accepted it.
    using Writer = std::function<int(std::uint32_t configId, const void* data, std::uint32_t size)>;
    // Told the percentage done before each id is read.
    using Progress = std::function<void(int percent)>;

    // Reads both blocks of every session id and replaces the whole cache with them. A
    // reply no longer than its header makes no entry.
    void Fill(const Reader& read, const Progress& progress = {});
    void Clear();

    // The cached block and its byte size; null and 0 when the id has no entry.
    const std::uint8_t* Current(std::uint32_t configId, int* size) const;
    const std::uint8_t* Default(std::uint32_t configId, int* size) const;
    // False for null data, an id without entry and a length outside the cached block.
    bool IsUnchanged(std::uint32_t configId, const void* data, int length) const;
    // kApply* of the frame's page interface: 1 no entry or a bad length, 0 equal (nothing
    // written), 2 refused (nothing changed), 3 written and cached.
    int Apply(std::uint32_t configId, void* data, int length, const Writer& write);

    // Copies an item the recorder took on its own into the cached current block at `offset`;
    // false (nothing changed) when the block is not cached or the item does not fit in it.
    bool StoreItem(std::uint32_t configId, std::size_t offset, const void* item, std::size_t bytes);

    std::size_t CurrentCount() const { return current_.size(); }
    std::size_t DefaultCount() const { return default_.size(); }

private:
    using Map = std::map<std::uint32_t, std::vector<std::uint8_t>>;
    static const std::uint8_t* Find(const Map& map, std::uint32_t configId, int* size);

    Map current_;
    Map default_;
};
