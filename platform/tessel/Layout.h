#pragma once

// The display layout library: the ports of the split video area, their split modes,
// hit test and the binding of ports to video sources. Coordinates are screen pixels.

#include <cstdint>

#include "tessel/DisplayPort.h"
#include "tessel/SplitGeometry.h"

// Up to 128 ports; false for none or more.
bool LAYOUT_Init(std::uint16_t portCount);
void LAYOUT_Cleanup();
void LAYOUT_SetDisplayArea(std::uint16_t left, std::uint16_t top, std::uint16_t width,
                           std::uint16_t height);
// flag true: the first window is taken back to the first window of its page.
void LAYOUT_SetSplitMode(SplitModeCode splitMode, bool flag, std::uint32_t firstWindow);
// One record per port, record n describing port n; ports the split mode does not show
// have an empty rectangle. Returns the number of records filled.
std::int32_t LAYOUT_GetLayoutInfo(_display_port* ports, std::int32_t capacity);
// The port under the point with its record filled, or -1.
std::int32_t LAYOUT_GetHitPort(std::uint16_t x, std::uint16_t y, _display_port* port);
// 0 bound, -1 no such port.
std::int32_t LAYOUT_BindPortVideoStream(std::uint16_t port, std::int32_t deviceId,
                                        std::int16_t channel, std::int16_t stream);
void LAYOUT_UnbindVideoStream(std::int32_t deviceId, std::int16_t channel, std::int16_t stream);
void LAYOUT_UnbindPort(std::uint16_t port);
