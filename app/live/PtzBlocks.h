#pragma once

// The PTZ records the side sheet's pages exchange with devices: a recorder channel's presets and
// patrol lines, an IP camera's patrol lines, and the camera's image settings. Each is read from
// and written to the device's bytes through the little-endian reader and writer, never by
// casting a buffer; what the device sent outside the fields the pages use is written back as
// it came.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- recorder presets (DVR_CFG_PTZ_PRESETS) ----------------------------------------------

inline constexpr std::size_t kPresetCount = 128;
inline constexpr std::size_t kPresetItemBytes = 40;
inline constexpr std::size_t kPresetBlockBytes = 5136;
inline constexpr std::size_t kPtzNameBytes = 36;  // a name field, its terminator included

struct PtzPresetItem {
    std::uint16_t number = 0;   // 0-based
    std::uint16_t enabled = 0;  // non-zero when the preset exists
    std::string name;           // at most 35 bytes of UTF-8
};

struct PtzPresetBlock {
    std::uint32_t head = 0;  // kept as the device sent it
    std::uint32_t deviceReference = 0;
    std::uint32_t channel = 0;
    std::uint32_t enabledCount = 0;
    std::array<PtzPresetItem, kPresetCount> items;
};

// False (block untouched) when fewer than kPresetBlockBytes bytes are given.
bool ParsePresetBlock(const std::uint8_t* bytes, std::size_t size, PtzPresetBlock& block);
std::vector<std::uint8_t> SerialisePresetBlock(const PtzPresetBlock& block);

// The items the preset list shows: the enabled ones in item order, no more than the block's
// enabled count.
std::vector<const PtzPresetItem*> ListedPresets(const PtzPresetBlock& block);

// ---- recorder patrol lines (DVR_CFG_PTZ_CRUISES) -----------------------------------------

inline constexpr std::size_t kCruiseLineSlots = 16;
inline constexpr std::size_t kCruiseListedSlots = 8;  // the page lists and adds in these
inline constexpr std::size_t kCruisePoints = 32;
inline constexpr std::size_t kCruiseLineBytes = 432;
inline constexpr std::size_t kCruiseBlockBytes = 6928;

struct PtzCruisePoint {
    std::int32_t preset = 0;  // 0-based
    std::int32_t rate = 0;    // 1-8
    std::int32_t dwellSeconds = 0;
};

struct PtzCruiseLine {
    std::uint32_t inUse = 0;  // 1: the line exists
    std::uint32_t index = 0;  // 0-based slot number as the device keeps it
    std::uint32_t pointCount = 0;
    std::string name;
    std::array<PtzCruisePoint, kCruisePoints> points;

    // A line whose index or point count lies outside its block: never listed nor changed.
    bool IsValid() const { return index < kCruiseLineSlots && pointCount <= kCruisePoints; }
    bool IsListed() const { return inUse == 1 && IsValid(); }
};

struct PtzCruiseBlock {
    std::uint32_t head = 0;
    std::uint32_t deviceReference = 0;
    std::uint32_t channel = 0;
    std::uint32_t lineCount = 0;
    std::array<PtzCruiseLine, kCruiseLineSlots> lines;
};

bool ParseCruiseBlock(const std::uint8_t* bytes, std::size_t size, PtzCruiseBlock& block);
std::vector<std::uint8_t> SerialiseCruiseBlock(const PtzCruiseBlock& block);

// The slots of the lines the patrol page lists: in use among the first `slots`, no more than
// the block's line count.
std::vector<std::size_t> ListedCruiseSlots(const PtzCruiseBlock& block,
                                           std::size_t slots = kCruiseListedSlots);

// Removes the point at `position` from a line: the later points move up and the last place is
// cleared. False when the line is not valid or there is no such point.
bool RemoveCruisePoint(PtzCruiseLine& line, std::size_t position);

// ---- IP camera patrol lines (IPC_PARAM_CRUISE) -------------------------------------------

inline constexpr std::size_t kIpcCruiseLines = 8;
inline constexpr std::size_t kIpcCruiseBlockBytes = 512;

struct IpcCruiseLine {
    std::array<std::uint8_t, kCruisePoints> preset{};  // 0-based preset of each point
    std::array<std::uint8_t, kCruisePoints> time{};    // dwell 0-99; 0: the point is unused
};
using IpcCruiseBlock = std::array<IpcCruiseLine, kIpcCruiseLines>;

bool ParseIpcCruiseBlock(const std::uint8_t* bytes, std::size_t size, IpcCruiseBlock& block);
std::vector<std::uint8_t> SerialiseIpcCruiseBlock(const IpcCruiseBlock& block);

// ---- names --------------------------------------------------------------------------------

// The name in a fixed field of kPtzNameBytes: up to its terminator, at most 35 bytes, cut at a
// character boundary, malformed bytes replaced.
std::string ReadPtzName(const std::uint8_t* field);
// The name as stored: at most 35 bytes, cut at a character boundary.
std::string CutPtzName(const std::string& name);

// ---- camera image settings (IPC_CFG_*) ----------------------------------------------------

// One IPC_CFG_SET_IMAGE_ITEM block (24 bytes). A level slider marks it with its size and 1.
std::array<std::uint8_t, 24> ImageItemBlock(std::uint32_t code, std::uint32_t value, bool slider,
                                            bool autoIris);

struct CameraImageRanges {
    std::int32_t noiseMin = 0, noiseMax = 255;
    std::int32_t irisMin = 0, irisMax = 600;
    std::int32_t gainMin = 0, gainMax = 32;
    std::int32_t wideMin = 0, wideMax = 255;
};
// The ranges of an IPC_CFG_GET_IMAGE_RANGE block; false when it is too short.
bool ParseImageRanges(const std::uint8_t* bytes, std::size_t size, CameraImageRanges& ranges);

struct CameraImageSettings {
    std::uint32_t noiseOn = 0, noiseLevel = 0;
    std::uint32_t shutter = 0;
    std::uint32_t gainOn = 0, gainLevel = 0;
    std::uint32_t mirror = 0;
    std::uint32_t irisLevel = 0;
    std::uint32_t wideOn = 0, wideLevel = 0;
    std::uint32_t scene = 0;
    std::uint32_t autoIris = 0;
};
// The settings of an IPC_CFG_GET_IMAGE block; all 0 when it is too short.
CameraImageSettings ParseImageSettings(const std::uint8_t* bytes, std::size_t size);
