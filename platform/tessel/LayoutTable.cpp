/*
 * Keeps the list of ports and works out where each one appears. Changes to the area, the split
 * mode or the port count end in RebuildLocked, which recomputes every rectangle, while queries
 * just read the stored results. Binding touches only the source fields of a record, so bindings
 * survive a change of layout. Each public method takes tableLock_ for its whole run.
 */
#include "tessel/LayoutTable.h"

#include <algorithm>

namespace tessel {
namespace {

// A port sits inside its tile with a frame for its border: one pixel on the left and
// top, two on the right and bottom, which is where the display draws the outline.
constexpr int kFrameBefore = 1;
constexpr int kFrameTotal = 3;

// Values outside the record's 16 bits stop at the nearest end: -5 becomes 0 and 70000 becomes
// 65535.
std::uint16_t ToU16(int value) {
    return static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF));
}

}  // namespace

bool LayoutTable::Init(int portCount) {
    std::lock_guard lock(tableLock_);
    // A refused count leaves the existing ports and layout as they were.
    if (portCount <= 0 || portCount > kMaxPorts) {
        return false;
    }
    // Bindings from an earlier Init are dropped here. The display area is kept, so it may be set
    // before Init, whereas the split mode and first window are reset below.
    ports_.assign(static_cast<std::size_t>(portCount), PortEntry{});
    for (int i = 0; i < portCount; ++i) {
        ports_[static_cast<std::size_t>(i)].record.portIndex = static_cast<std::uint16_t>(i);
    }
    splitMode_ = kSplit1;
    firstWindow_ = 0;
    RebuildLocked();
    return true;
}

void LayoutTable::Cleanup() {
    std::lock_guard lock(tableLock_);
    ports_.clear();
}

void LayoutTable::SetDisplayArea(int left, int top, int width, int height) {
    std::lock_guard lock(tableLock_);
    areaLeft_ = left;
    areaTop_ = top;
    areaWidth_ = std::max(width, 0);
    areaHeight_ = std::max(height, 0);
    RebuildLocked();
}

void LayoutTable::SetSplitMode(SplitModeCode code, bool alignToPage, std::uint32_t firstWindow) {
    std::lock_guard lock(tableLock_);
    splitMode_ = code;
    // A first window beyond the last port falls back to 0.
    int first = firstWindow < ports_.size() ? static_cast<int>(firstWindow) : 0;
    if (alignToPage) {
        const int windowsPerPage = static_cast<int>(GeometryOfSplitMode(code).tiles.size());
        // With 4 tiles per page, window 6 becomes 6 - 2 = 4 and the page shows ports 4 to 7;
        // without alignment it would show 6 to 9.
        first -= first % windowsPerPage;
    }
    firstWindow_ = first;
    RebuildLocked();
}

// The caller must already hold tableLock_, which is not recursive. Clearing all ports first is
// what hides those the new mode does not show.
void LayoutTable::RebuildLocked() {
    for (PortEntry& entry : ports_) {
        entry.tile = Tile{};
        entry.record.layer = 0;
        entry.record.left = entry.record.top = entry.record.width = entry.record.height = 0;
    }
    const SplitGeometry geometry = GeometryOfSplitMode(splitMode_);
    // Multiplying before dividing spreads the remainder, and neighbours share an edge, so no gap
    // or overlap appears. A width of 100 in 3 columns gives edges 0, 33, 66 and 100.
    auto columnEdge = [&](int column) {
        return areaLeft_ + column * areaWidth_ / geometry.columns;
    };
    auto rowEdge = [&](int row) { return areaTop_ + row * areaHeight_ / geometry.rows; };
    for (std::size_t k = 0; k < geometry.tiles.size(); ++k) {
        const std::size_t port = static_cast<std::size_t>(firstWindow_) + k;
        if (port >= ports_.size()) {
            break;  // the last page may have fewer windows than tiles
        }
        const GridTile& cells = geometry.tiles[k];
        Tile tile{columnEdge(cells.column), rowEdge(cells.row),
                  columnEdge(cells.column + cells.columnSpan), rowEdge(cells.row + cells.rowSpan)};
        PortEntry& entry = ports_[port];
        entry.tile = tile;
        const int width = tile.right - tile.left - kFrameTotal;
        const int height = tile.bottom - tile.top - kFrameTotal;
        // A tile of 3 pixels or less in either direction has no room inside its frame, so its
        // rectangle stays empty though the tile can still be hit. A tile from 33 to 66 gives left
        // 34 and width 30.
        if (width > 0 && height > 0) {
            entry.record.left = ToU16(tile.left + kFrameBefore);
            entry.record.top = ToU16(tile.top + kFrameBefore);
            entry.record.width = ToU16(width);
            entry.record.height = ToU16(height);
        }
    }
}

int LayoutTable::GetLayoutInfo(_display_port* ports, int capacity) const {
    std::lock_guard lock(tableLock_);
    if (ports == nullptr || capacity <= 0) {
        return 0;
    }
    const int count = std::min(capacity, static_cast<int>(ports_.size()));
    for (int i = 0; i < count; ++i) {
        ports[i] = ports_[static_cast<std::size_t>(i)].record;
    }
    return count;
}

int LayoutTable::GetHitPort(int x, int y, _display_port* port) const {
    std::lock_guard lock(tableLock_);
    for (const PortEntry& entry : ports_) {
        const Tile& tile = entry.tile;
        // Right and bottom are exclusive, so a point on a shared edge belongs to one port only.
        // Hidden ports have a zero tile, which no point can satisfy.
        if (x >= tile.left && x < tile.right && y >= tile.top && y < tile.bottom) {
            if (port != nullptr) {
                *port = entry.record;
            }
            return entry.record.portIndex;
        }
    }
    return -1;
}

int LayoutTable::BindPort(int port, std::int32_t deviceId, std::int16_t channel,
                          std::int16_t stream) {
    std::lock_guard lock(tableLock_);
    if (port < 0 || port >= static_cast<int>(ports_.size())) {
        return -1;
    }
    _display_port& record = ports_[static_cast<std::size_t>(port)].record;
    record.deviceId = static_cast<std::uint32_t>(deviceId);
    record.channel = static_cast<std::uint16_t>(channel);
    record.stream = static_cast<std::uint16_t>(stream);
    return 0;
}

void LayoutTable::UnbindSource(std::int32_t deviceId, std::int16_t channel, std::int16_t stream) {
    std::lock_guard lock(tableLock_);
    for (PortEntry& entry : ports_) {
        _display_port& record = entry.record;
        // The casts match those in BindPort, so a channel of -1, stored as 65535, is found again.
        // The loop goes on after a match because several ports may show the same source.
        if (record.deviceId == static_cast<std::uint32_t>(deviceId) &&
            record.channel == static_cast<std::uint16_t>(channel) &&
            record.stream == static_cast<std::uint16_t>(stream)) {
            record.deviceId = 0;
            record.channel = 0;
            record.stream = 0;
        }
    }
}

void LayoutTable::UnbindPort(int port) {
    std::lock_guard lock(tableLock_);
    if (port < 0 || port >= static_cast<int>(ports_.size())) {
        return;
    }
    _display_port& record = ports_[static_cast<std::size_t>(port)].record;
    record.deviceId = 0;
    record.channel = 0;
    record.stream = 0;
}

}  // namespace tessel
