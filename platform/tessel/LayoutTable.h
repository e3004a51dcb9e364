#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "tessel/DisplayPort.h"
#include "tessel/SplitGeometry.h"

namespace tessel {

// The ports of the split video area: which windows the current split mode shows and
// where, and which video source each port is bound to. Safe to call from any thread.
class LayoutTable {
public:
    static constexpr int kMaxPorts = 128;

    bool Init(int portCount);
    void Cleanup();
    void SetDisplayArea(int left, int top, int width, int height);
    // With alignToPage the first window is taken back to the start of its page.
    void SetSplitMode(SplitModeCode code, bool alignToPage, std::uint32_t firstWindow);
    // Record i describes port i; returns the number of records written.
    int GetLayoutInfo(_display_port* ports, int capacity) const;
    // The port whose tile holds the point (a port's frame belongs to it), or -1.
    int GetHitPort(int x, int y, _display_port* port) const;
    int BindPort(int port, std::int32_t deviceId, std::int16_t channel, std::int16_t stream);
    void UnbindSource(std::int32_t deviceId, std::int16_t channel, std::int16_t stream);
    void UnbindPort(int port);

private:
    struct Tile {
        int left = 0;
        int top = 0;
        int right = 0;  // exclusive
        int bottom = 0;
    };
    struct PortEntry {
        Tile tile;  // empty when the port is not shown
        _display_port record;
    };

    void RebuildLocked();

    mutable std::mutex tableLock_;
    std::vector<PortEntry> ports_;
    int areaLeft_ = 0;
    int areaTop_ = 0;
    int areaWidth_ = 0;
    int areaHeight_ = 0;
    SplitModeCode splitMode_ = kSplit1;
    int firstWindow_ = 0;
};

}  // namespace tessel
