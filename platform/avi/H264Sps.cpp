/*
 * Finds the picture size in pixels from the first SPS in an Annex B buffer. The unit's payload is
 * first copied without its escape bytes, then read field by field, because most fields vary in
 * length and the size can only be reached by stepping through those before it. Read errors collect
 * in the BitReader and are checked once, before the values are used. The outputs are written only
 * on success.
 */
#include "avi/H264Sps.h"

#include <vector>

namespace avi {

namespace {

// Exp-Golomb reader over an RBSP; reading past the end sets the failed flag.
class BitReader {
public:
    // Keeps a reference, so the vector must outlive the reader.
    explicit BitReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    void Fail() { ok_ = false; }
    std::uint32_t Bit() {
        if (position_ >= bytes_.size() * 8) {
            ok_ = false;
            return 0;
        }
        std::uint32_t bit = (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1;
        ++position_;
        return bit;
    }
    std::uint32_t Bits(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = (value << 1) | Bit();
        }
        return value;
    }
    // Counts n leading zeros, then adds the next n bits to 2^n - 1. For 00101, n is 2 and the last
    // bits are 01, giving 3 + 1 = 4.
    std::uint32_t Ue() {
        int zeros = 0;
        while (ok_ && Bit() == 0) {
            // Stops before the shift below could reach the full 32-bit width, which is undefined.
            if (++zeros > 31) {
                ok_ = false;
                return 0;
            }
        }
        return ((1u << zeros) - 1) + Bits(zeros);
    }
    std::int32_t Se() {
        std::uint32_t value = Ue();
        // Odd codes are positive and even ones negative or zero: 1, 2, 3, 4 become 1, -1, 2, -2.
        return (value & 1) ? static_cast<std::int32_t>((value + 1) / 2)
                           : -static_cast<std::int32_t>(value / 2);
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

// Keeps no values; it only moves the reader past the list, whose length depends on its contents.
void SkipScalingList(BitReader& r, int count) {
    std::int32_t last = 8;
    std::int32_t next = 8;
    for (int i = 0; i < count && r.ok(); ++i) {
        if (next != 0) {
            const std::int32_t delta = r.Se();
            if (delta < -128 || delta > 127) {
                r.Fail();  // not a valid scaling list
                return;
            }
            // Zero ends the coded part, and no more deltas are read. A first delta of -8 gives (8
            // - 8 + 256) % 256 = 0, so that list takes up a single code.
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
}

}  // namespace

bool ReadH264PictureSize(const std::uint8_t* data, std::size_t size, int* width, int* height) {
    // Find the SPS NAL unit (type 7) after a start code.
    std::size_t start = size;
    // The three-byte pattern also matches inside a four-byte start code. The mask drops the upper
    // header bits, so 0x67 gives type 7.
    for (std::size_t i = 0; i + 3 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (data[i + 3] & 0x1F) == 7) {
            start = i + 4;
            break;
        }
    }
    if (start >= size) {
        return false;
    }
    std::vector<std::uint8_t> rbsp;
    for (std::size_t i = start; i < size; ++i) {
        if (i + 2 < size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            break;  // next NAL unit
        }
        // The 3 is an escape byte and not part of the data: 00 00 03 01 is read as 00 00 01.
        if (i + 2 < size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 3) {
            rbsp.push_back(0);
            rbsp.push_back(0);
            i += 2;
            continue;
        }
        rbsp.push_back(data[i]);
    }
    BitReader r(rbsp);
    std::uint32_t profile = r.Bits(8);
    r.Bits(16);  // constraint flags, level
    r.Ue();      // sps id
    // Profiles outside the list below carry no chroma field and mean 4:2:0, which is 1.
    std::uint32_t chroma = 1;
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44 ||
        profile == 83 || profile == 86 || profile == 118 || profile == 128 || profile == 138 ||
        profile == 139 || profile == 134 || profile == 135) {
        chroma = r.Ue();
        if (chroma == 3) {
            r.Bit();
        }
        r.Ue();
        r.Ue();
        r.Bit();
        if (r.Bit()) {
            // The first six lists have 16 entries and the rest 64; 4:4:4 has twelve lists instead
            // of eight.
            for (int i = 0; i < (chroma == 3 ? 12 : 8) && r.ok(); ++i) {
                if (r.Bit()) {
                    SkipScalingList(r, i < 6 ? 16 : 64);
                }
            }
        }
    }
    r.Ue();  // log2 max frame num
    std::uint32_t pocType = r.Ue();
    if (pocType == 0) {
        r.Ue();
    } else if (pocType == 1) {
        r.Bit();
        r.Se();
        r.Se();
        std::uint32_t cycle = r.Ue();
        // The count comes from the stream, so the cap and the reader's state bound the loop on
        // damaged input.
        for (std::uint32_t i = 0; i < cycle && i < 256 && r.ok(); ++i) {
            r.Se();
        }
    }
    r.Ue();  // reference frames
    r.Bit();
    std::uint32_t widthMbs = r.Ue() + 1;
    std::uint32_t heightUnits = r.Ue() + 1;
    std::uint32_t frameMbsOnly = r.Bit();
    if (!frameMbsOnly) {
        r.Bit();
    }
    r.Bit();
    std::uint32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
    if (r.Bit()) {
        cropLeft = r.Ue();
        cropRight = r.Ue();
        cropTop = r.Ue();
        cropBottom = r.Ue();
    }
    // At most 1024 macroblocks of 16 pixels, so the width stays within 16384 and the results fit
    // an int.
    if (!r.ok() || chroma > 3 || widthMbs > 1024 || heightUnits > 1024) {
        return false;
    }
    std::uint32_t unitX = chroma == 0 ? 1 : (chroma == 3 ? 1 : 2);
    // Crop values count in chroma steps, doubled vertically when fields are allowed. For 4:2:0
    // frames with 68 units and a bottom crop of 4, the height is 1088 - 2 * 4 = 1080.
    std::uint32_t unitY = (chroma == 0 ? 1 : (chroma == 1 ? 2 : 1)) * (2 - frameMbsOnly);
    // 64-bit throughout: crop values come from outside and may be anything.
    std::int64_t w =
        static_cast<std::int64_t>(widthMbs) * 16 -
        static_cast<std::int64_t>(unitX) * (static_cast<std::int64_t>(cropLeft) + cropRight);
    std::int64_t h =
        static_cast<std::int64_t>(heightUnits) * 16 * (2 - frameMbsOnly) -
        static_cast<std::int64_t>(unitY) * (static_cast<std::int64_t>(cropTop) + cropBottom);
    // A crop as large as the picture or larger leaves nothing to show.
    if (w <= 0 || h <= 0) {
        return false;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

}  // namespace avi
