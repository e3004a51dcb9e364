/*
 * Exports the layout library as plain functions that forward to one LayoutTable shared by the
 * whole process. Table creates it on first use, so even a call made before LAYOUT_Init has an
 * object to work on, though one with no ports.
 */
#include "tessel/Layout.h"

#include "tessel/LayoutTable.h"

namespace {

// Never destroyed: threads may still ask for the layout while the process ends.
tessel::LayoutTable& Table() {
    // C++ runs this initialization once, even when several threads arrive together.
    static auto* table = new tessel::LayoutTable;
    return *table;
}

}  // namespace

bool LAYOUT_Init(std::uint16_t portCount) {
    return Table().Init(portCount);
}

// This empties the table but keeps the object, so LAYOUT_Init can be called again afterwards.
void LAYOUT_Cleanup() {
    Table().Cleanup();
}

void LAYOUT_SetDisplayArea(std::uint16_t left, std::uint16_t top, std::uint16_t width,
                           std::uint16_t height) {
    Table().SetDisplayArea(left, top, width, height);
}

void LAYOUT_SetSplitMode(SplitModeCode splitMode, bool flag, std::uint32_t firstWindow) {
    Table().SetSplitMode(splitMode, flag, firstWindow);
}

std::int32_t LAYOUT_GetLayoutInfo(_display_port* ports, std::int32_t capacity) {
    return Table().GetLayoutInfo(ports, capacity);
}

std::int32_t LAYOUT_GetHitPort(std::uint16_t x, std::uint16_t y, _display_port* port) {
    return Table().GetHitPort(x, y, port);
}

std::int32_t LAYOUT_BindPortVideoStream(std::uint16_t port, std::int32_t deviceId,
                                        std::int16_t channel, std::int16_t stream) {
    return Table().BindPort(port, deviceId, channel, stream);
}

void LAYOUT_UnbindVideoStream(std::int32_t deviceId, std::int16_t channel, std::int16_t stream) {
    Table().UnbindSource(deviceId, channel, stream);
}

void LAYOUT_UnbindPort(std::uint16_t port) {
    Table().UnbindPort(port);
}
