/*
 * Converts between the devices' fixed-size byte blocks and the structs that the PTZ pages edit.
 * Parsers check the length before they read a field, and serialisers start from zeroed bytes, so
 * gaps between fields go out as zero. Multi-byte numbers are little-endian and names pass through
 * shared helpers that keep them terminated and whole. The remaining functions select or remove
 * entries in the parsed structs without touching bytes.
 */
#include "live/PtzBlocks.h"

#include <algorithm>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "core/CodePage.h"

namespace {

using le::LoadU16;
using le::LoadU32;
using le::StoreU16;
using le::StoreU32;

// Gives the longest length within limit that does not split a UTF-8 character, stepping back while
// the first byte left out is a continuation byte. For "a" followed by a three-byte character and
// limit 3, it steps from 3 to 2 to 1 and keeps just "a". Text that fits is returned at full
// length.
std::size_t CharacterBoundary(const std::string& text, std::size_t limit) {
    std::size_t length = std::min(limit, text.size());
    while (length > 0 && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return length;
}

// Clearing the whole field first removes any longer old name, and the cut to one byte less than
// the field leaves room for the closing zero.
void StoreName(std::uint8_t* field, const std::string& name) {
    std::memset(field, 0, kPtzNameBytes);
    const std::string stored = CutPtzName(name);
    std::memcpy(field, stored.data(), stored.size());
}

std::int32_t LoadI32(const std::uint8_t* in) {
    return static_cast<std::int32_t>(LoadU32(in));
}

void StoreI32(std::uint8_t* out, std::int32_t value) {
    StoreU32(out, static_cast<std::uint32_t>(value));
}

}  // namespace

std::string CutPtzName(const std::string& name) {
    return name.substr(0, CharacterBoundary(name, kPtzNameBytes - 1));
}

// The scan is bounded because a full field may have no closing zero. Such a name then loses its
// last character to CutPtzName, so what is read here also fits when StoreName writes it back.
std::string ReadPtzName(const std::uint8_t* field) {
    std::size_t length = 0;
    while (length < kPtzNameBytes && field[length] != 0) {
        ++length;
    }
    const std::string raw(reinterpret_cast<const char*>(field), length);
    return ValidUtf8Copy(CutPtzName(raw));
}

// ---- presets --------------------------------------------------------------------------------

bool ParsePresetBlock(const std::uint8_t* bytes, std::size_t size, PtzPresetBlock& block) {
    // The length is checked once for the whole block, so the loop below needs no checks of its
    // own. On failure the caller's block is left untouched.
    if (bytes == nullptr || size < kPresetBlockBytes) {
        return false;
    }
    block.head = LoadU32(bytes);
    block.deviceReference = LoadU32(bytes + 4);
    block.channel = LoadU32(bytes + 8);
    block.enabledCount = LoadU32(bytes + 12);
    for (std::size_t i = 0; i < kPresetCount; ++i) {
        // Items follow a header of four 32-bit values, hence the 16. Each holds a 16-bit number, a
        // 16-bit enabled flag and then the name; SerialisePresetBlock must keep the same offsets.
        const std::uint8_t* item = bytes + 16 + i * kPresetItemBytes;
        block.items[i].number = LoadU16(item);
        block.items[i].enabled = LoadU16(item + 2);
        block.items[i].name = ReadPtzName(item + 4);
    }
    return true;
}

std::vector<std::uint8_t> SerialisePresetBlock(const PtzPresetBlock& block) {
    std::vector<std::uint8_t> bytes(kPresetBlockBytes, 0);
    StoreU32(bytes.data(), block.head);
    StoreU32(bytes.data() + 4, block.deviceReference);
    StoreU32(bytes.data() + 8, block.channel);
    StoreU32(bytes.data() + 12, block.enabledCount);
    for (std::size_t i = 0; i < kPresetCount; ++i) {
        std::uint8_t* item = bytes.data() + 16 + i * kPresetItemBytes;
        StoreU16(item, block.items[i].number);
        StoreU16(item + 2, block.items[i].enabled);
        StoreName(item + 4, block.items[i].name);
    }
    return bytes;
}

// Takes enabled items in slot order until enabledCount is reached: with a count of 2 and slots 0,
// 3 and 5 enabled, it lists 0 and 3. A count that is too large just yields all the enabled ones.
// The pointers lead into the block and are valid only while it lives.
std::vector<const PtzPresetItem*> ListedPresets(const PtzPresetBlock& block) {
    std::vector<const PtzPresetItem*> listed;
    for (const PtzPresetItem& item : block.items) {
        if (listed.size() >= block.enabledCount) {
            break;
        }
        if (item.enabled != 0) {
            listed.push_back(&item);
        }
    }
    return listed;
}

// ---- recorder patrol lines --------------------------------------------------------------------

bool ParseCruiseBlock(const std::uint8_t* bytes, std::size_t size, PtzCruiseBlock& block) {
    if (bytes == nullptr || size < kCruiseBlockBytes) {
        return false;
    }
    block.head = LoadU32(bytes);
    block.deviceReference = LoadU32(bytes + 4);
    block.channel = LoadU32(bytes + 8);
    block.lineCount = LoadU32(bytes + 12);
    for (std::size_t slot = 0; slot < kCruiseLineSlots; ++slot) {
        const std::uint8_t* in = bytes + 16 + slot * kCruiseLineBytes;
        PtzCruiseLine& line = block.lines[slot];
        line.inUse = LoadU32(in);
        line.index = LoadU32(in + 4);
        line.pointCount = LoadU32(in + 8);
        line.name = ReadPtzName(in + 12);
        for (std::size_t p = 0; p < kCruisePoints; ++p) {
            // Points start 48 bytes into the line and take 12 bytes each, as signed preset, rate
            // and dwell. Point 2 is therefore at 48 + 24 = 72.
            const std::uint8_t* point = in + 48 + p * 12;
            line.points[p] = {LoadI32(point), LoadI32(point + 4), LoadI32(point + 8)};
        }
    }
    return true;
}

std::vector<std::uint8_t> SerialiseCruiseBlock(const PtzCruiseBlock& block) {
    std::vector<std::uint8_t> bytes(kCruiseBlockBytes, 0);
    StoreU32(bytes.data(), block.head);
    StoreU32(bytes.data() + 4, block.deviceReference);
    StoreU32(bytes.data() + 8, block.channel);
    StoreU32(bytes.data() + 12, block.lineCount);
    for (std::size_t slot = 0; slot < kCruiseLineSlots; ++slot) {
        std::uint8_t* out = bytes.data() + 16 + slot * kCruiseLineBytes;
        const PtzCruiseLine& line = block.lines[slot];
        StoreU32(out, line.inUse);
        StoreU32(out + 4, line.index);
        StoreU32(out + 8, line.pointCount);
        StoreName(out + 12, line.name);
        for (std::size_t p = 0; p < kCruisePoints; ++p) {
            std::uint8_t* point = out + 48 + p * 12;
            StoreI32(point, line.points[p].preset);
            StoreI32(point + 4, line.points[p].rate);
            StoreI32(point + 8, line.points[p].dwellSeconds);
        }
    }
    return bytes;
}

// Closes the gap so the used points stay contiguous. Removing position 1 of 4 moves points 2 and 3
// down, clears index 3 and leaves a count of 3. The position check also rejects an empty line,
// which keeps pointCount - 1 from wrapping.
bool RemoveCruisePoint(PtzCruiseLine& line, std::size_t position) {
    if (!line.IsValid() || position >= line.pointCount) {
        return false;
    }
    for (std::size_t p = position; p + 1 < line.pointCount; ++p) {
        line.points[p] = line.points[p + 1];
    }
    line.points[line.pointCount - 1] = PtzCruisePoint{};
    line.pointCount -= 1;
    return true;
}

// Returns slot indexes rather than pointers, so a caller can find the line to edit again in its
// block. The search ends at the smaller of slots and kCruiseLineSlots, or sooner once lineCount
// lines are found.
std::vector<std::size_t> ListedCruiseSlots(const PtzCruiseBlock& block, std::size_t slots) {
    std::vector<std::size_t> listed;
    for (std::size_t slot = 0; slot < slots && slot < kCruiseLineSlots; ++slot) {
        if (listed.size() >= block.lineCount) {
            break;
        }
        if (block.lines[slot].IsListed()) {
            listed.push_back(slot);
        }
    }
    return listed;
}

// ---- camera patrol lines -------------------------------------------------------------------

bool ParseIpcCruiseBlock(const std::uint8_t* bytes, std::size_t size, IpcCruiseBlock& block) {
    if (bytes == nullptr || size < kIpcCruiseBlockBytes) {
        return false;
    }
    for (std::size_t line = 0; line < kIpcCruiseLines; ++line) {
        // A line takes 64 bytes: first the presets of all its points, then all their times. The
        // time of point p thus lies kCruisePoints bytes after its preset, and single bytes need no
        // byte-order conversion.
        const std::uint8_t* in = bytes + line * 64;
        std::memcpy(block[line].preset.data(), in, kCruisePoints);
        std::memcpy(block[line].time.data(), in + kCruisePoints, kCruisePoints);
    }
    return true;
}

std::vector<std::uint8_t> SerialiseIpcCruiseBlock(const IpcCruiseBlock& block) {
    std::vector<std::uint8_t> bytes(kIpcCruiseBlockBytes, 0);
    for (std::size_t line = 0; line < kIpcCruiseLines; ++line) {
        std::uint8_t* out = bytes.data() + line * 64;
        std::memcpy(out, block[line].preset.data(), kCruisePoints);
        std::memcpy(out + kCruisePoints, block[line].time.data(), kCruisePoints);
    }
    return bytes;
}

// ---- camera image settings ------------------------------------------------------------------

std::array<std::uint8_t, 24> ImageItemBlock(std::uint32_t code, std::uint32_t value, bool slider,
                                            bool autoIris) {
    std::array<std::uint8_t, 24> block{};
    // The first field depends on slider alone, while the one at offset 12 is 1 for a slider or for
    // auto iris. An auto iris item that is no slider therefore carries 0 and 1, and a plain item 0
    // and 0.
    StoreU32(block.data(), slider ? 24u : 0u);
    StoreU32(block.data() + 8, code);
    StoreU32(block.data() + 12, slider || autoIris ? 1u : 0u);
    StoreU32(block.data() + 16, value);
    return block;
}

bool ParseImageRanges(const std::uint8_t* bytes, std::size_t size, CameraImageRanges& ranges) {
    // The last field read starts at offset 76 and ends at 80, so this is the least size that
    // covers them all. Raise it when adding a later field.
    if (bytes == nullptr || size < 80) {
        return false;
    }
    ranges.noiseMin = LoadI32(bytes + 8);
    ranges.noiseMax = LoadI32(bytes + 12);
    ranges.irisMin = LoadI32(bytes + 16);
    ranges.irisMax = LoadI32(bytes + 20);
    ranges.gainMin = LoadI32(bytes + 64);
    ranges.gainMax = LoadI32(bytes + 68);
    ranges.wideMin = LoadI32(bytes + 72);
    ranges.wideMax = LoadI32(bytes + 76);
    return true;
}

CameraImageSettings ParseImageSettings(const std::uint8_t* bytes, std::size_t size) {
    CameraImageSettings settings;
    // A short or null block gives default settings, with no sign of failure in the result. The 84
    // bytes cover the last field, at offset 80.
    if (bytes == nullptr || size < 84) {
        return settings;
    }
    settings.noiseOn = LoadU32(bytes + 12);
    settings.noiseLevel = LoadU32(bytes + 16);
    settings.shutter = LoadU32(bytes + 40);
    settings.gainOn = LoadU32(bytes + 44);
    settings.gainLevel = LoadU32(bytes + 48);
    settings.mirror = LoadU32(bytes + 52);
    settings.irisLevel = LoadU32(bytes + 60);
    settings.wideOn = LoadU32(bytes + 68);
    settings.wideLevel = LoadU32(bytes + 72);
    settings.scene = LoadU32(bytes + 76);
    settings.autoIris = LoadU32(bytes + 80);
    return settings;
}
