/*
 * Removes a font's mappings from radical and compatibility characters to glyphs by patching its
 * cmap tables in place. DropRadicalMappings walks the font's faces, finds the cmap subtables and
 * hands those of format 4 or 12 to a patch function. The patches overwrite fields and neither
 * insert nor remove bytes, so the offsets elsewhere in the font stay valid. The result is the
 * number of mappings dropped, or -1 when a header does not fit the data or no cmap is found.
 */
#include "FontCmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Both ends are included.
struct Range {
    std::uint32_t first;
    std::uint32_t last;
};

// CJK Radicals Supplement, Kangxi Radicals, CJK Compatibility Ideographs and their
// supplement.
constexpr Range kDropped[] = {
    {0x2E80, 0x2EFF}, {0x2F00, 0x2FDF}, {0xF900, 0xFAFF}, {0x2F800, 0x2FA1F}};

// Big-endian fields, every access checked against the data's end.
class Bytes {
public:
    // Calling data() on a non-const QByteArray detaches it, so writes land in the caller's array
    // alone. The pointer holds as long as that array is not resized or reassigned.
    explicit Bytes(QByteArray& data)
        : data_(reinterpret_cast<std::uint8_t*>(data.data())),
          size_(static_cast<std::size_t>(data.size())) {}
    // Subtracting after the first comparison avoids the overflow that offset + count could have.
    // The accessors below do no checks of their own, so callers ask Has first.
    bool Has(std::size_t offset, std::size_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(data_[at] << 8 | data_[at + 1]);
    }
    std::uint32_t U32(std::size_t at) const {
        return static_cast<std::uint32_t>(U16(at)) << 16 | U16(at + 2);
    }
    void Put16(std::size_t at, std::uint16_t value) {
        data_[at] = static_cast<std::uint8_t>(value >> 8);
        data_[at + 1] = static_cast<std::uint8_t>(value);
    }
    void Put32(std::size_t at, std::uint32_t value) {
        Put16(at, static_cast<std::uint16_t>(value >> 16));
        Put16(at + 2, static_cast<std::uint16_t>(value));
    }
    const std::uint8_t* At(std::size_t at) const { return data_ + at; }

private:
    std::uint8_t* data_;
    std::size_t size_;
};

// Format 12: groups of consecutive characters mapped to consecutive glyphs.
int PatchFormat12(Bytes& b, std::size_t sub) {
    if (!b.Has(sub, 16)) {
        return 0;
    }
    std::uint32_t groups = b.U32(sub + 12);
    // Groups take 12 bytes each: first character, last character, first glyph. This one check
    // covers all reads and writes in the loop.
    if (!b.Has(sub + 16, static_cast<std::size_t>(groups) * 12)) {
        return 0;
    }
    int dropped = 0;
    for (std::uint32_t g = 0; g < groups; ++g) {
        std::size_t at = sub + 16 + static_cast<std::size_t>(g) * 12;
        std::uint32_t start = b.U32(at), end = b.U32(at + 4), glyph = b.U32(at + 8);
        // Trimming a group at one block can bring it inside another: repeat until it rests.
        for (bool changed = true; changed;) {
            changed = false;
            for (const Range& range : kDropped) {
                if (end < range.first || start > range.last || start > end) {
                    continue;
                }
                if (start >= range.first && end <= range.last) {
                    // Wholly inside: one character left, mapped to no glyph.
                    if (end != start || glyph != 0) {
                        dropped += static_cast<int>(end - start + 1);
                        end = start;
                        glyph = 0;
                        changed = true;
                    }
                } else if (start < range.first && end <= range.last) {
                    dropped += static_cast<int>(end - range.first + 1);
                    end = range.first - 1;
                    changed = true;
                } else if (start >= range.first) {
                    dropped += static_cast<int>(range.last - start + 1);
                    // The first glyph moves along with the first character, so the rest keep their
                    // glyphs. For 0x2FD0 - 0x2FFF from glyph 50, 16 characters go and the group
                    // becomes 0x2FE0 from glyph 66.
                    glyph += range.last + 1 - start;
                    start = range.last + 1;
                    changed = true;
                }
                // A group reaching past both ends of a block is left: fonts do not have one.
            }
        }
        // Groups can only shrink within their old bounds, so their ascending order and their
        // number stay as they were.
        b.Put32(at, start);
        b.Put32(at + 4, end);
        b.Put32(at + 8, glyph);
    }
    return dropped;
}

// Format 4: segments of the Basic Multilingual Plane, through a delta or a glyph array.
int PatchFormat4(Bytes& b, std::size_t sub) {
    if (!b.Has(sub, 14)) {
        return 0;
    }
    std::size_t length = b.U16(sub + 2);
    std::size_t segments = b.U16(sub + 6) / 2;
    // Four parallel arrays of 16-bit values follow the header; the extra 2 skips the padding word
    // between the end and start codes.
    std::size_t ends = sub + 14, starts = ends + 2 * segments + 2;
    std::size_t deltas = starts + 2 * segments, rangeOffsets = deltas + 2 * segments;
    if (!b.Has(sub, length) || !b.Has(rangeOffsets, 2 * segments)) {
        return 0;
    }
    int dropped = 0;
    for (std::size_t i = 0; i < segments; ++i) {
        const std::uint32_t start = b.U16(starts + 2 * i), end = b.U16(ends + 2 * i);
        const std::size_t rangeOffsetAt = rangeOffsets + 2 * i;
        const std::uint16_t rangeOffset = b.U16(rangeOffsetAt);
        for (const Range& range : kDropped) {
            // Clips the segment to the block. Without overlap first is greater than last and the
            // loop does not run, which also holds for the block beyond 0xFFFF.
            const std::uint32_t first = std::max(start, range.first);
            const std::uint32_t last = std::min({end, range.last, std::uint32_t{0xFFFE}});
            for (std::uint32_t c = first; c <= last; ++c) {
                if (rangeOffset != 0) {
                    // A range offset counts bytes from its own position in the table, so the
                    // glyph's address starts from rangeOffsetAt.
                    const std::size_t glyphAt = rangeOffsetAt + rangeOffset + 2 * (c - start);
                    if (glyphAt + 2 <= sub + length && b.U16(glyphAt) != 0) {
                        b.Put16(glyphAt, 0);
                        ++dropped;
                    }
                } else if (start == end) {
                    // The glyph is character plus delta modulo 65536, so this delta gives 0: for
                    // 0xF900 it is 0x0700. One delta serves a whole segment, hence the condition
                    // that it holds a single character.
                    const auto toNone = static_cast<std::uint16_t>(0x10000 - c);
                    if (b.U16(deltas + 2 * i) != toNone) {
                        b.Put16(deltas + 2 * i, toNone);
                        ++dropped;
                    }
                }
            }
        }
    }
    return dropped;
}

}  // namespace

int DropRadicalMappings(QByteArray& font) {
    Bytes b(font);
    std::vector<std::size_t> faces;
    // A font collection starts with "ttcf" and lists the offsets of its faces from byte 12; a
    // plain font is one face at offset 0.
    if (b.Has(0, 12) && std::memcmp(b.At(0), "ttcf", 4) == 0) {
        std::uint32_t count = b.U32(8);
        if (!b.Has(12, static_cast<std::size_t>(count) * 4)) {
            return -1;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            faces.push_back(b.U32(12 + 4 * i));
        }
    } else {
        faces.push_back(0);
    }
    // Faces of a collection and encoding records of one cmap can point to the same subtable;
    // remembering the offsets makes sure it is patched once.
    std::set<std::size_t> patched;
    int dropped = 0;
    bool foundCmap = false;
    for (std::size_t face : faces) {
        if (!b.Has(face, 12)) {
            return -1;
        }
        std::size_t tables = b.U16(face + 4);
        if (!b.Has(face + 12, tables * 16)) {
            return -1;
        }
        for (std::size_t t = 0; t < tables; ++t) {
            std::size_t record = face + 12 + 16 * t;
            if (std::memcmp(b.At(record), "cmap", 4) != 0) {
                continue;
            }
            std::size_t cmap = b.U32(record + 8);
            if (!b.Has(cmap, 4)) {
                return -1;
            }
            foundCmap = true;
            std::size_t subtables = b.U16(cmap + 2);
            if (!b.Has(cmap + 4, subtables * 8)) {
                return -1;
            }
            for (std::size_t s = 0; s < subtables; ++s) {
                // Subtable offsets count from the start of the cmap, while table offsets in the
                // face's directory count from the start of the data.
                std::size_t sub = cmap + b.U32(cmap + 4 + 8 * s + 4);
                if (!b.Has(sub, 2) || !patched.insert(sub).second) {
                    continue;
                }
                std::uint16_t format = b.U16(sub);
                dropped += format == 12  ? PatchFormat12(b, sub)
                           : format == 4 ? PatchFormat4(b, sub)
                                         : 0;
            }
        }
    }
    // Zero means a cmap was found but nothing in it had to change, which callers can tell apart
    // from -1.
    return foundCmap ? dropped : -1;
}
