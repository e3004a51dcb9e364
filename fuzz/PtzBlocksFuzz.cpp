// A recorder's preset and patrol blocks and a camera's patrol block as the PTZ pages read them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "live/PtzBlocks.h"

namespace {

// Offers the same bytes to three block formats through RoundTrip, which takes each block type with
// its own parser and serialiser. The entry point then parses the cruise block once more, checks
// that each slot reported as listed really is, and asks for points to be removed from every line.
// The image settings and range parsers also get the input, but their results are not checked.
template <typename Block, typename Parse, typename Serialise>
void RoundTrip(const std::uint8_t* data, std::size_t size, Parse parse, Serialise serialise) {
    Block block{};
    if (!parse(data, size, block)) {
        return;
    }
    // Once written, a block reads back to the same bytes.
    const std::vector<std::uint8_t> once = serialise(block);
    Block again{};
    // The two serialised forms are compared with each other, not with the input, so bytes that the
    // writer normalises or drops do not count as a difference.
    if (!parse(once.data(), once.size(), again) || serialise(again) != once) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RoundTrip<PtzPresetBlock>(data, size, ParsePresetBlock, SerialisePresetBlock);
    RoundTrip<PtzCruiseBlock>(data, size, ParseCruiseBlock, SerialiseCruiseBlock);
    RoundTrip<IpcCruiseBlock>(data, size, ParseIpcCruiseBlock, SerialiseIpcCruiseBlock);
    PtzCruiseBlock cruise;
    if (ParseCruiseBlock(data, size, cruise)) {
        for (std::size_t slot : ListedCruiseSlots(cruise, kCruiseLineSlots)) {
            if (!cruise.lines[slot].IsListed()) {
                __builtin_trap();
            }
        }
        for (PtzCruiseLine& line : cruise.lines) {
            RemoveCruisePoint(line, 0);
            // pointCount is read after the removal above, so this uses whatever count that call
            // left. With points counted from 0, that index is just past the last one.
            RemoveCruisePoint(line, line.pointCount);
        }
    }
    ListedPresets(PtzPresetBlock{});
    ParseImageSettings(data, size);
    CameraImageRanges ranges;
    ParseImageRanges(data, size, ranges);
    return 0;
}

std::vector<std::vector<std::uint8_t>> FuzzSeeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    PtzPresetBlock presets;
    presets.enabledCount = 2;
    presets.items[3] = {3, 1, "gate"};
    presets.items[9] = {9, 1, "yard 门"};
    seeds.push_back(SerialisePresetBlock(presets));
    PtzCruiseBlock cruise;
    cruise.lineCount = 1;
    // The one line sits in slot 2 while slots 0 and 1 are left alone, so the line count and the
    // slot position differ in this seed.
    cruise.lines[2].inUse = 1;
    cruise.lines[2].index = 2;
    cruise.lines[2].pointCount = 2;
    cruise.lines[2].name = "round";
    cruise.lines[2].points[0] = {4, 3, 30};
    cruise.lines[2].points[1] = {7, 8, 60};
    seeds.push_back(SerialiseCruiseBlock(cruise));
    IpcCruiseBlock camera{};
    camera[1].preset[0] = 5;
    camera[1].time[0] = 20;
    seeds.push_back(SerialiseIpcCruiseBlock(camera));
    return seeds;
}
