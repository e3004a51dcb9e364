#pragma once

#include <cstddef>
#include <cstdint>

// One port (window) of the split video area, as the layout library hands it out and the
// display library takes it. It crosses both libraries' exports by caller-owned array.
struct _display_port {
    std::uint16_t portIndex = 0;  // window number in the split area
    std::uint16_t layer = 0;      // 0 base grid; higher layers are drawn over lower ones
    std::uint16_t left = 0;       // screen pixels
    std::uint16_t top = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t channel = 0;  // bound source
    std::uint16_t stream = 0;   // 0 nothing bound, 1 live, 2 playback
    std::uint32_t deviceId = 0;
};

static_assert(sizeof(_display_port) == 20);
static_assert(offsetof(_display_port, layer) == 2);
static_assert(offsetof(_display_port, left) == 4);
static_assert(offsetof(_display_port, top) == 6);
static_assert(offsetof(_display_port, width) == 8);
static_assert(offsetof(_display_port, height) == 10);
static_assert(offsetof(_display_port, channel) == 12);
static_assert(offsetof(_display_port, stream) == 14);
static_assert(offsetof(_display_port, deviceId) == 16);
