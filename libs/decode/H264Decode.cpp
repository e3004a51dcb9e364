/*
 * Turns H.264 access units into YUY2 pictures and, on request, the latest of them into bottom-up
 * BGR rows. SetFormat must come before Decode, because its output size limits what is packed, and
 * Create must succeed before anything is decoded. Decode runs the outside decoder, corrects the
 * size and packs through a row function chosen once for the processor. It also keeps the picture's
 * plane pointers, from which ToRgb24 and ToBgr24Rows read, so a conversion belongs before the next
 * call to Decode or Destroy.
 */
#include "decode/H264Decode.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// The decoder reports the coded height of 1088 and 608 line pictures; the visible picture
// is 8 lines shorter.
uint32_t CorrectedSize(uint32_t size) {
    if (size == 1088) {
        return 1080;
    }
    if (size == 608) {
        return 600;
    }
    return size;
}

// The pixels x .. width - 1 of one row, one pair at a time.
void PackRowTail(const uint8_t* luma, const uint8_t* chromaU, const uint8_t* chromaV, uint32_t x,
                 uint32_t width, uint8_t* out) {
    // x has to start even, or the U and V of a pair would come from the wrong sample; the vector
    // paths stop at multiples of 16 or 32.
    for (; x + 2 <= width; x += 2) {
        out[2 * x] = luma[x];
        out[2 * x + 1] = chromaU[x / 2];
        out[2 * x + 2] = luma[x + 1];
        out[2 * x + 3] = chromaV[x / 2];
    }
    // An odd width ends on half a pair. With width 5 the last pixel fills bytes 8 and 9; a V at
    // byte 11 would fall outside the 10-byte row.
    if (x < width) {
        out[2 * x] = luma[x];
        out[2 * x + 1] = chromaU[x / 2];
    }
}

// The rows sharing one chroma row: `lumaBelow` and `outBelow` are null for an odd last row.
// Returns the pixels done; the rest is left to PackRowTail.
using PackRowsFunction = uint32_t (*)(const uint8_t* luma, const uint8_t* lumaBelow,
                                      const uint8_t* chromaU, const uint8_t* chromaV,
                                      uint32_t width, uint8_t* out, uint8_t* outBelow);

// Zero pixels done makes PackRowTail write the whole row, which is all the portable path needs.
uint32_t PackRowsPortable(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint32_t,
                          uint8_t*, uint8_t*) {
    return 0;
}

#if defined(__x86_64__) || defined(__i386__)
// 32 pixels of one row: the luma interleaves with the chroma pairs per 128-bit lane, and the
// lane permutes put the halves back in order.
__attribute__((target("avx2"))) inline void PackPixels32Avx2(const uint8_t* luma, __m256i uv,
                                                             uint8_t* out) {
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma));
    const __m256i low = _mm256_unpacklo_epi8(y, uv);
    const __m256i high = _mm256_unpackhi_epi8(y, uv);
    // Unpacking works inside each lane, so `low` holds pixels 0-7 and 16-23 and `high` 8-15 and
    // 24-31. Selector 0x20 joins the two lower lanes into pixels 0-15, and 0x31 the upper ones
    // into 16-31.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                        _mm256_permute2x128_si256(low, high, 0x31));
}

// 32 pixels a step, the chroma pairs interleaved once for both rows.
__attribute__((target("avx2"))) uint32_t PackRowsAvx2(const uint8_t* luma, const uint8_t* lumaBelow,
                                                      const uint8_t* chromaU,
                                                      const uint8_t* chromaV, uint32_t width,
                                                      uint8_t* out, uint8_t* outBelow) {
    uint32_t x = 0;
    // Stopping at the last whole step keeps the 32-byte luma and 16-byte chroma loads inside the
    // row.
    for (; x + 32 <= width; x += 32) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chromaU + x / 2));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chromaV + x / 2));
        // The low lane gets U0 V0 .. U7 V7 and the high lane U8 V8 .. U15 V15, so byte n of uv
        // stands beside luma byte n, as the per-lane unpacking expects.
        const __m256i uv = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi8(u, v)),
                                                   _mm_unpackhi_epi8(u, v), 1);
        PackPixels32Avx2(luma + x, uv, out + 2 * x);
        if (lumaBelow != nullptr) {
            PackPixels32Avx2(lumaBelow + x, uv, outBelow + 2 * x);
        }
    }
    return x;
}
#endif

#if defined(__SSE2__)
// 16 pixels a step, the chroma pairs interleaved once for both rows.
uint32_t PackRowsSse2(const uint8_t* luma, const uint8_t* lumaBelow, const uint8_t* chromaU,
                      const uint8_t* chromaV, uint32_t width, uint8_t* out, uint8_t* outBelow) {
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        // Sixteen pixels share 8 samples of each chroma plane, so only 8 bytes are loaded; a
        // 16-byte load could run past the end of the plane.
        const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chromaU + x / 2));
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chromaV + x / 2));
        const __m128i uv = _mm_unpacklo_epi8(u, v);
        auto packRow = [&](const uint8_t* rowLuma, uint8_t* rowOut) {
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowLuma + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rowOut + 2 * x), _mm_unpacklo_epi8(y, uv));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rowOut + 2 * x + 16),
                             _mm_unpackhi_epi8(y, uv));
        };
        packRow(luma, out);
        if (lumaBelow != nullptr) {
            packRow(lumaBelow, outBelow);
        }
    }
    return x;
}
#endif

PackRowsFunction ChosenPackRows() {
#if defined(__x86_64__) || defined(__i386__)
    // Asked at run time because only the AVX2 functions are compiled for that instruction set;
    // calling them on a processor without it would be an illegal instruction.
    if (__builtin_cpu_supports("avx2")) {
        return &PackRowsAvx2;
    }
#endif
#if defined(__SSE2__)
    return &PackRowsSse2;
#else
    return &PackRowsPortable;
#endif
}

// Takes two rows a step, since 4:2:0 rows 2k and 2k + 1 share chroma row k, and finishes each with
// PackRowTail from where the row function stopped. At width 360 both vector paths do 352 pixels
// and leave 8.
void PackPicture(const Hi264DecPicture& picture, uint8_t* out, PackRowsFunction packRows) {
    const size_t chromaStride = picture.lumaStride / 2;
    const size_t outStride = 2 * static_cast<size_t>(picture.width);
    for (uint32_t y = 0; y < picture.height; y += 2) {
        const uint8_t* luma = picture.luma + y * static_cast<size_t>(picture.lumaStride);
        const uint8_t* chromaU = picture.chromaU + (y / 2) * chromaStride;
        const uint8_t* chromaV = picture.chromaV + (y / 2) * chromaStride;
        uint8_t* rowOut = out + outStride * y;
        // False only for the last row of an odd height: with height 5, y = 4 has no row below to
        // read or write.
        const bool pair = y + 1 < picture.height;
        const uint8_t* lumaBelow = pair ? luma + picture.lumaStride : nullptr;
        uint8_t* outBelow = pair ? rowOut + outStride : nullptr;
        const uint32_t done =
            packRows(luma, lumaBelow, chromaU, chromaV, picture.width, rowOut, outBelow);
        PackRowTail(luma, chromaU, chromaV, done, picture.width, rowOut);
        if (pair) {
            PackRowTail(lumaBelow, chromaU, chromaV, done, picture.width, outBelow);
        }
    }
}

// Fixed-point BT.601 products by sample value, and a clamp over -384 .. 639.
struct RgbTables {
    std::array<int32_t, 256> luma;
    std::array<int32_t, 256> redFromV;
    std::array<int32_t, 256> greenFromU;
    std::array<int32_t, 256> greenFromV;
    std::array<int32_t, 256> blueFromU;
    // Sized for the extremes of the sums: blue runs from -277 (Y 0, U 0) to 534 (Y 255, U 255),
    // which are indexes 107 and 918, so no sample values can leave the table.
    std::array<uint8_t, 1024> clamp;

    RgbTables() {
        for (int i = 0; i < 256; ++i) {
            luma[i] = 76309 * (i - 16);
            redFromV[i] = 104597 * (i - 128);
            greenFromU[i] = 25675 * (i - 128);
            greenFromV[i] = 53279 * (i - 128);
            blueFromU[i] = 132201 * (i - 128);
        }
        for (int i = 0; i < 1024; ++i) {
            clamp[i] = static_cast<uint8_t>(std::clamp(i - 384, 0, 255));
        }
    }

    // The shift drops the fraction instead of rounding: Y 235 with neutral chroma 128 gives
    // 16711671 >> 16 = 254.
    uint8_t Clamp(int32_t fixedPoint) const { return clamp[(fixedPoint >> 16) + 384]; }
};

// Built on the first call; C++ makes the initialisation of a local static thread-safe, so several
// threads may convert at once.
const RgbTables& Tables() {
    static const RgbTables tables;
    return tables;
}

}  // namespace

void PackPictureToYuy2(const Hi264DecPicture& picture, uint8_t* out) {
    static const PackRowsFunction packRows = ChosenPackRows();
    PackPicture(picture, out, packRows);
}

void PackPictureToYuy2Portable(const Hi264DecPicture& picture, uint8_t* out) {
    PackPicture(picture, out, &PackRowsPortable);
}

void ConvertPictureToBgr24(const Hi264DecPicture& picture, int width, int height, uint8_t* out,
                           size_t rowBytes) {
    const RgbTables& tables = Tables();
    const int pictureWidth = std::min(width, static_cast<int>(picture.width));
    const int pictureHeight = std::min(height, static_cast<int>(picture.height));
    const size_t chromaStride = picture.lumaStride / 2;
    for (int y = 0; y < height; ++y) {
        // Counted from the requested height, not the picture's. For a 600 line picture in 608
        // lines, y = 600 .. 607 land in output rows 7 .. 0 and become the black bottom lines.
        uint8_t* row = out + static_cast<size_t>(height - 1 - y) * rowBytes;
        int x = 0;
        if (y < pictureHeight) {
            const uint8_t* luma = picture.luma + static_cast<size_t>(y) * picture.lumaStride;
            const uint8_t* chromaU = picture.chromaU + (y / 2) * chromaStride;
            const uint8_t* chromaV = picture.chromaV + (y / 2) * chromaStride;
            for (; x < pictureWidth; ++x) {
                int32_t scaled = tables.luma[luma[x]];
                uint8_t u = chromaU[x / 2];
                uint8_t v = chromaV[x / 2];
                row[3 * x] = tables.Clamp(scaled + tables.blueFromU[u]);
                row[3 * x + 1] = tables.Clamp(scaled - tables.greenFromU[u] - tables.greenFromV[v]);
                row[3 * x + 2] = tables.Clamp(scaled + tables.redFromV[v]);
            }
        }
        // Clears what lies right of the picture plus the row padding, or the whole row when x is
        // still 0. rowBytes below 3 * x would wrap the unsigned length to a huge value.
        std::memset(row + 3 * x, 0, rowBytes - 3 * static_cast<size_t>(x));
    }
}

CH264Decode::CH264Decode() = default;

CH264Decode::~CH264Decode() {
    Destroy();
}

int CH264Decode::SetFormat(const BITMAPINFOHEADER* input, BITMAPINFOHEADER* output) {
    inputFormat_ = *input;
    outputFormat_ = *input;
    // Any other compression passes through unchanged, its biSizeImage included.
    if (outputFormat_.biCompression == DECODE_COMPRESSION_H264) {
        outputFormat_.biCompression = DECODE_COMPRESSION_YUY2;
        // Multiplied in 64 bits so that large sizes do not overflow before the division; 352 x 288
        // at 16 bits gives 202752 bytes.
        outputFormat_.biSizeImage =
            static_cast<uint32_t>(static_cast<int64_t>(outputFormat_.biWidth) *
                                  outputFormat_.biHeight * outputFormat_.biBitCount / 8);
    }
    *output = outputFormat_;
    return 0;
}

int CH264Decode::Configure(const void*, void*) {
    return 0;
}

int CH264Decode::Create(const BITMAPINFOHEADER* input, BITMAPINFOHEADER*) {
    // Releases the earlier decoder first so that repeated calls do not leak it. An exception there
    // is swallowed and the handle cleared anyway, so creation goes on and nothing is destroyed
    // twice.
    if (handle_ != nullptr) {
        try {
            Hi264DecDestroy(handle_);
        } catch (...) {
        }
        handle_ = nullptr;
    }
    const int64_t blockSize = input->biBitCount;
    attributes_ = Hi264DecAttributes{};
    // A bit count of 0 would divide by zero, so the block counts then stay 0. The division rounds
    // up: 1080 lines at 16 give 68 blocks.
    if (blockSize > 0) {
        attributes_.maxWidthInBlocks =
            static_cast<uint32_t>((input->biWidth + blockSize - 1) / blockSize);
        attributes_.maxHeightInBlocks =
            static_cast<uint32_t>((input->biHeight + blockSize - 1) / blockSize);
    }
    attributes_.maxReferenceFrames = 4;
    // An exception from the outside decoder becomes return value 1, with no handle left for Decode
    // to use.
    try {
        handle_ = Hi264DecCreate(&attributes_);
    } catch (...) {
        handle_ = nullptr;
    }
    return handle_ == nullptr ? 1 : 0;
}

int CH264Decode::Decode(const unsigned char* data, int length, unsigned char* picture,
                        int* pictureLength, int) {
    if (handle_ == nullptr) {
        return 1;
    }
    // An empty or negative length is passed on as the end of the stream.
    const uint32_t flags = length <= 0 ? HI264DEC_FLAG_END_OF_STREAM : 0;
    Hi264DecPicture decoded{};
    // Forgotten before decoding, so that after a call without a usable picture a conversion
    // reports length 0 instead of showing the previous one.
    lastPicture_.width = 0;
    lastResult_ = Hi264DecAU(handle_, data, length, 0, &decoded, flags);
    if (lastResult_ != HI264DEC_OK) {
        return 1;
    }
    // Corrected before the limits are checked: a coded 1920 x 1088 picture would otherwise be
    // refused against an announced 1920 x 1080. The width goes through the same two replacements.
    decoded.height = CorrectedSize(decoded.height);
    decoded.width = CorrectedSize(decoded.width);
    // The decoder can return HI264DEC_OK without a picture, which shows as width 0.
    if (decoded.width == 0) {
        return 1;
    }
    // A stream whose pictures are larger than its announced format is not packed.
    const int64_t packedBytes = static_cast<int64_t>(decoded.width) * decoded.height * 2;
    if (static_cast<int64_t>(decoded.width) > outputFormat_.biWidth ||
        static_cast<int64_t>(decoded.height) > outputFormat_.biHeight ||
        packedBytes > *pictureLength) {
        return 1;
    }
    // Copies the plane pointers, not the pixels, and only after the size checks, so a refused
    // picture cannot be converted later.
    lastPicture_ = decoded;
    PackPictureToYuy2(decoded, picture);
    *pictureLength = static_cast<int>(decoded.width * decoded.height);
    return 0;
}

BITMAPINFOHEADER* CH264Decode::GetOutputFormat(BITMAPINFOHEADER* format) {
    *format = outputFormat_;
    return format;
}

BITMAPINFOHEADER* CH264Decode::GetInputFormat(BITMAPINFOHEADER* format) {
    *format = inputFormat_;
    return format;
}

// May be called repeatedly. The last picture is cleared too, so that no conversion follows its
// plane pointers once the decoder is gone.
int CH264Decode::Destroy() {
    if (handle_ != nullptr) {
        Hi264DecDestroy(handle_);
        handle_ = nullptr;
    }
    lastPicture_ = Hi264DecPicture{};
    return 0;
}

int CH264Decode::ToRgb24(BITMAPINFOHEADER format, const void*, int, unsigned char* out,
                         int* outLength) {
    // A negative width counts as 0 here, as the cast to size_t would make it enormous; ToBgr24Rows
    // then writes nothing.
    return ToBgr24Rows(format, out, 3 * static_cast<size_t>(std::max(format.biWidth, 0)),
                       outLength);
}

int CH264Decode::ToBgr24Rows(const BITMAPINFOHEADER& format, unsigned char* out, size_t rowBytes,
                             int* outLength) const {
    *outLength = 0;
    // Having nothing to convert also returns 0, so callers must look at *outLength to know whether
    // they got pixels.
    if (lastPicture_.width == 0 || format.biWidth <= 0 || format.biHeight <= 0) {
        return 0;
    }
    // The length reported next leaves out row padding: 353 x 2 pixels with rows of 1060 bytes
    // write 2120 bytes but report 2118.
    ConvertPictureToBgr24(lastPicture_, format.biWidth, format.biHeight, out, rowBytes);
    *outLength = format.biWidth * format.biHeight * 3;
    return 0;
}
