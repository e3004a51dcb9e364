// A font file's character maps as the manuals' tool rewrites them.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FontCmap.h"

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value);
}

// A cmap with a format 4 subtable (a delta segment, a radical alone, radicals through the
// glyph array) and a format 12 one (Latin, a group inside the radicals, one across their
// start).
std::vector<std::uint8_t> Cmap() {
    std::vector<std::uint8_t> format4;
    const std::uint32_t starts[] = {0x41, 0x2E80, 0x2F00, 0xFFFF};
    const std::uint32_t ends[] = {0x5A, 0x2E80, 0x2F02, 0xFFFF};
    const std::uint32_t deltas[] = {0x10000 - 0x40, 0x10000 - 0x2E80 + 50, 0, 1};
    Put16(format4, 4);
    Put16(format4, 0);  // length, set below
    Put16(format4, 0);
    Put16(format4, 2 * 4);
    Put16(format4, 4);
    Put16(format4, 1);
    Put16(format4, 0);
    for (std::uint32_t end : ends) {
        Put16(format4, end);
    }
    Put16(format4, 0);
    for (std::uint32_t start : starts) {
        Put16(format4, start);
    }
    for (std::uint32_t delta : deltas) {
        Put16(format4, delta);
    }
    // Only the third segment reads the glyph array, which follows the offsets.
    const std::uint32_t rangeOffsets[] = {0, 0, 4, 0};
    for (std::uint32_t offset : rangeOffsets) {
        Put16(format4, offset);
    }
    for (std::uint32_t glyph : {60, 61, 62}) {
        Put16(format4, glyph);
    }
    format4[2] = static_cast<std::uint8_t>(format4.size() >> 8);
    format4[3] = static_cast<std::uint8_t>(format4.size());

    std::vector<std::uint8_t> format12;
    const std::uint32_t groups[][3] = {{0x41, 0x5A, 1}, {0x2EF0, 0x2F05, 30}, {0x2F10, 0x2F20, 70}};
    Put16(format12, 12);
    Put16(format12, 0);
    Put32(format12, 16 + 12 * 3);
    Put32(format12, 0);
    Put32(format12, 3);
    for (const auto& group : groups) {
        for (std::uint32_t field : group) {
            Put32(format12, field);
        }
    }

    std::vector<std::uint8_t> cmap;
    Put16(cmap, 0);
    Put16(cmap, 2);
    Put16(cmap, 3);
    Put16(cmap, 1);
    Put32(cmap, 4 + 2 * 8);
    Put16(cmap, 3);
    Put16(cmap, 10);
    Put32(cmap, static_cast<std::uint32_t>(4 + 2 * 8 + format4.size()));
    cmap.insert(cmap.end(), format4.begin(), format4.end());
    cmap.insert(cmap.end(), format12.begin(), format12.end());
    return cmap;
}

// An OpenType font holding only that cmap, at `base` bytes into its file.
std::vector<std::uint8_t> Font(std::uint32_t base) {
    const std::vector<std::uint8_t> cmap = Cmap();
    std::vector<std::uint8_t> font;
    Put32(font, 0x00010000);
    Put16(font, 1);
    Put16(font, 16);
    Put16(font, 0);
    Put16(font, 0);
    font.insert(font.end(), {'c', 'm', 'a', 'p'});
    Put32(font, 0);
    Put32(font, base + 12 + 16);
    Put32(font, static_cast<std::uint32_t>(cmap.size()));
    font.insert(font.end(), cmap.begin(), cmap.end());
    return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray font(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The rewrite changes bytes in place; a second one reads what the first wrote.
    DropRadicalMappings(font);
    DropRadicalMappings(font);
    if (font.size() != static_cast<qsizetype>(size)) {
        __builtin_trap();
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> FuzzSeeds() {
    std::vector<std::vector<std::uint8_t>> seeds{Font(0)};
    // The same font in a collection of two faces sharing it.
    std::vector<std::uint8_t> collection;
    collection.insert(collection.end(), {'t', 't', 'c', 'f'});
    Put32(collection, 0x00010000);
    Put32(collection, 2);
    Put32(collection, 20);
    Put32(collection, 20);
    const std::vector<std::uint8_t> face = Font(20);
    collection.insert(collection.end(), face.begin(), face.end());
    seeds.push_back(collection);
    return seeds;
}
