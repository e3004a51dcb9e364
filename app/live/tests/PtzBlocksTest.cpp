// The PTZ records as the devices hold them: golden bytes read and written back, the preset and
// patrol rows a block lists, device indexes and counts that lie outside their block, names.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "byteorder/LittleEndian.h"
#include "live/PtzBlocks.h"

namespace {

// Builds a preset block by hand: a 16-byte head of four words, then items of 40 bytes. Presets 1,
// 4 and 9 are enabled while the count at byte 12 says 2, a mismatch the listing test depends on.
std::vector<std::uint8_t> PresetBytes() {
    std::vector<std::uint8_t> bytes(kPresetBlockBytes, 0);
    le::StoreU32(bytes.data(), 5136);
    le::StoreU32(bytes.data() + 4, 77);
    le::StoreU32(bytes.data() + 8, 3);
    le::StoreU32(bytes.data() + 12, 2);
    for (std::uint16_t i : {1, 4, 9}) {
        // Item 4 starts at 16 + 4 * 40 = 176, with its number at +0, the enabled mark at +2 and
        // the name from +4. The name's unused bytes stay zero from the vector, which ends the
        // text.
        std::uint8_t* item = bytes.data() + 16 + i * 40;
        le::StoreU16(item, i);
        le::StoreU16(item + 2, 1);
        const std::string name = "gate " + std::to_string(i);
        std::memcpy(item + 4, name.data(), name.size());
    }
    return bytes;
}

TEST(PtzBlocks, PresetBlockReadsAndWritesBackByteForByte) {
    const std::vector<std::uint8_t> golden = PresetBytes();
    PtzPresetBlock block;
    ASSERT_TRUE(ParsePresetBlock(golden.data(), golden.size(), block));
    EXPECT_EQ(block.head, 5136u);
    EXPECT_EQ(block.deviceReference, 77u);
    EXPECT_EQ(block.channel, 3u);
    EXPECT_EQ(block.enabledCount, 2u);
    EXPECT_EQ(block.items[4].number, 4);
    EXPECT_EQ(block.items[4].name, "gate 4");
    EXPECT_EQ(SerialisePresetBlock(block), golden);
    // A block one byte short is refused.
    EXPECT_FALSE(ParsePresetBlock(golden.data(), golden.size() - 1, block));
}

TEST(PtzBlocks, TheListShowsNoMoreEnabledPresetsThanTheCount) {
    PtzPresetBlock block;
    // The byte vector is a temporary that ends with this statement, and the block is used after
    // it.
    ASSERT_TRUE(ParsePresetBlock(PresetBytes().data(), kPresetBlockBytes, block));
    const std::vector<const PtzPresetItem*> listed = ListedPresets(block);
    ASSERT_EQ(listed.size(), 2u) << "three are enabled, the count says two";
    // Items are taken in slot order until the count is reached, so 1 and 4 are listed and 9 is
    // left out.
    EXPECT_EQ(listed[0]->number, 1);
    EXPECT_EQ(listed[1]->number, 4);
    // The enabled marks are still set here; a count of 0 alone empties the list.
    block.enabledCount = 0;
    EXPECT_TRUE(ListedPresets(block).empty());
}

TEST(PtzBlocks, NamesAreReadWithinTheirFieldAndCutAtACharacter) {
    struct Case {
        std::string stored;  // the field's bytes (up to 36)
        std::string read;
    };
    const std::string forty(40, 'n');
    const std::string wide = std::string(34, 'a') + "\xC3\xA9";  // 36 bytes, é at 34-35
    // The last case holds 0xFF, a byte that never occurs in UTF-8. It is read as U+FFFD, the bytes
    // EF BF BD, and the text on both sides of it is kept.
    const Case cases[] = {
        {"Gate", "Gate"},
        {std::string(36, 'x'), std::string(35, 'x')},  // no terminator in the field
        {wide, std::string(34, 'a')},                  // é would pass byte 35: cut before it
        {"bad\xFFname", "bad\xEF\xBF\xBDname"},
    };
    for (const Case& c : cases) {
        std::uint8_t field[kPtzNameBytes] = {};
        // The copy is clamped to the field, so the 36-byte cases fill it and leave no room for a
        // zero.
        std::memcpy(field, c.stored.data(), std::min(c.stored.size(), sizeof(field)));
        EXPECT_EQ(ReadPtzName(field), c.read) << c.stored;
    }
    // The same limit holds for a text that is not in a field yet. Forty bytes come down to 35, and
    // the 36-byte text to 34, because a cut at 35 would split its two-byte last character.
    EXPECT_EQ(CutPtzName(forty), std::string(35, 'n'));
    EXPECT_EQ(CutPtzName(wide), std::string(34, 'a'));
}

// Builds a patrol block with lines in slots 0 and 2. The empty slot 1 between them makes slot
// numbers differ from list positions. Lines are 432 bytes apart after the 16-byte head, so slot 2
// starts at 880.
std::vector<std::uint8_t> CruiseBytes() {
    std::vector<std::uint8_t> bytes(kCruiseBlockBytes, 0);
    le::StoreU32(bytes.data() + 12, 2);
    for (std::uint32_t slot : {0u, 2u}) {
        std::uint8_t* line = bytes.data() + 16 + slot * 432;
        le::StoreU32(line, 1);
        le::StoreU32(line + 4, slot);
        le::StoreU32(line + 8, 2);
        std::memcpy(line + 12, "round", 5);
        // The first point follows 48 bytes of line head as three words: preset, rate and dwell
        // time. With 32 points of 12 bytes the line comes to 48 + 384 = 432.
        le::StoreU32(line + 48, 4);
        le::StoreU32(line + 52, 3);
        le::StoreU32(line + 56, 30);
    }
    return bytes;
}

TEST(PtzBlocks, CruiseBlockListsItsLinesInUseAndWritesBack) {
    const std::vector<std::uint8_t> golden = CruiseBytes();
    PtzCruiseBlock block;
    ASSERT_TRUE(ParseCruiseBlock(golden.data(), golden.size(), block));
    EXPECT_EQ(ListedCruiseSlots(block), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(block.lines[2].points[0].preset, 4);
    EXPECT_EQ(block.lines[2].points[0].rate, 3);
    EXPECT_EQ(block.lines[2].points[0].dwellSeconds, 30);
    EXPECT_EQ(SerialiseCruiseBlock(block), golden);
}

TEST(PtzBlocks, ALineWithAnIndexOrCountOutsideTheBlockIsNeitherListedNorChanged) {
    std::vector<std::uint8_t> bytes = CruiseBytes();
    le::StoreU32(bytes.data() + 12, 3);
    // Slot 1 is marked in use, but its index 40 and its 99 points both lie outside the block.
    std::uint8_t* bad = bytes.data() + 16 + 1 * 432;
    le::StoreU32(bad, 1);
    le::StoreU32(bad + 4, 40);
    le::StoreU32(bad + 8, 99);
    // Slot 3 carries its own index and fails on the count alone: 33 is one more than the 32 points
    // a line holds.
    std::uint8_t* tooMany = bytes.data() + 16 + 3 * 432;
    le::StoreU32(tooMany, 1);
    le::StoreU32(tooMany + 4, 3);
    le::StoreU32(tooMany + 8, 33);
    PtzCruiseBlock block;
    ASSERT_TRUE(ParseCruiseBlock(bytes.data(), bytes.size(), block));
    EXPECT_FALSE(block.lines[1].IsListed());
    EXPECT_FALSE(block.lines[3].IsListed());
    EXPECT_EQ(ListedCruiseSlots(block), (std::vector<std::size_t>{0, 2}));
    // What the device sent is written back as it came.
    EXPECT_EQ(SerialiseCruiseBlock(block), bytes);
}

TEST(PtzBlocks, CameraCruiseBlockKeepsEachLinesPresetsAndTimes) {
    std::vector<std::uint8_t> bytes(kIpcCruiseBlockBytes, 0);
    bytes[64 * 2 + 5] = 17;       // line 2, point 5: preset 17
    bytes[64 * 2 + 32 + 5] = 40;  // its time
    IpcCruiseBlock block{};
    ASSERT_TRUE(ParseIpcCruiseBlock(bytes.data(), bytes.size(), block));
    EXPECT_EQ(block[2].preset[5], 17);
    EXPECT_EQ(block[2].time[5], 40);
    EXPECT_EQ(SerialiseIpcCruiseBlock(block), bytes);
}

TEST(PtzBlocks, CameraImageItemsAndReads) {
    // The first word tells the two shapes apart, 24 for the slider and 0 for the box. The item's
    // code follows at byte 8 and the slider's value at byte 16.
    const auto slider = ImageItemBlock(0x1000, 77, true, false);
    EXPECT_EQ(le::LoadU32(slider.data()), 24u);
    EXPECT_EQ(le::LoadU32(slider.data() + 8), 0x1000u);
    EXPECT_EQ(le::LoadU32(slider.data() + 12), 1u);
    EXPECT_EQ(le::LoadU32(slider.data() + 16), 77u);
    const auto box = ImageItemBlock(0x800, 0, false, false);
    EXPECT_EQ(le::LoadU32(box.data()), 0u);
    EXPECT_EQ(le::LoadU32(box.data() + 12), 0u);
    EXPECT_EQ(le::LoadU32(ImageItemBlock(0x400000, 1, false, true).data() + 12), 1u);

    std::vector<std::uint8_t> image(116, 0);
    le::StoreU32(image.data() + 12, 1);
    le::StoreU32(image.data() + 16, 90);
    le::StoreU32(image.data() + 52, 2);
    le::StoreU32(image.data() + 80, 1);
    const CameraImageSettings settings = ParseImageSettings(image.data(), image.size());
    EXPECT_EQ(settings.noiseOn, 1u);
    EXPECT_EQ(settings.noiseLevel, 90u);
    EXPECT_EQ(settings.mirror, 2u);
    EXPECT_EQ(settings.autoIris, 1u);
    // Twenty bytes do cover the noise words at 12 and 16, yet noiseOn stays 0: a short block is
    // not read in part.
    EXPECT_EQ(ParseImageSettings(image.data(), 20).noiseOn, 0u) << "a short read sets nothing";

    std::vector<std::uint8_t> range(116, 0);
    le::StoreU32(range.data() + 64, 2);
    le::StoreU32(range.data() + 68, 64);
    CameraImageRanges ranges;
    ASSERT_TRUE(ParseImageRanges(range.data(), range.size(), ranges));
    EXPECT_EQ(ranges.gainMin, 2);
    EXPECT_EQ(ranges.gainMax, 64);
}

}  // namespace
