#pragma once
// The outside H.264 decoder: one instance per video source, one access unit in, at most one
// picture out. Each instance is a single-threaded libavcodec context; callers get their
// parallelism by running many instances on their own threads.

#include <cstddef>
#include <cstdint>

// Creation attributes, eight words. Only the picture size in 16-pixel blocks has a meaning
// here; libavcodec takes every size from the stream itself, so the words are kept, not used.
struct Hi264DecAttributes {
    uint32_t flags;
    uint32_t reserved1;
    uint32_t maxWidthInBlocks;
    uint32_t maxHeightInBlocks;
    uint32_t maxReferenceFrames;
    uint32_t reserved5;
    uint32_t reserved6;
    uint32_t reserved7;
};
static_assert(sizeof(Hi264DecAttributes) == 32);

// A decoded 8-bit 4:2:0 picture. The chroma stride is always half the luma stride, so the
// chroma rows of a picture can be found from the luma stride alone.
struct Hi264DecPicture {
    const uint8_t* luma;
    const uint8_t* chromaU;
    const uint8_t* chromaV;
    uint32_t width;
    uint32_t height;
    uint32_t lumaStride;
    uint32_t chromaStride;
    uint32_t reserved[14];
};
static_assert(offsetof(Hi264DecPicture, luma) == 0);
static_assert(offsetof(Hi264DecPicture, width) == 3 * sizeof(void*));
static_assert(offsetof(Hi264DecPicture, chromaStride) == 3 * sizeof(void*) + 12);
static_assert(sizeof(Hi264DecPicture) == 3 * sizeof(void*) + 72);

struct Hi264DecInstance;
using Hi264DecHandle = Hi264DecInstance*;

// Results of Hi264DecAU.
constexpr int32_t HI264DEC_OK = 0;             // a picture was put into the record
constexpr int32_t HI264DEC_NO_PICTURE = 1;     // the data was taken, no picture is ready
constexpr int32_t HI264DEC_ERR_STREAM = -1;    // the data is damaged or not H.264
constexpr int32_t HI264DEC_ERR_ARGUMENT = -2;  // no handle, no record, or data missing
constexpr int32_t HI264DEC_ERR_FORMAT = -3;    // the picture is not 8-bit 4:2:0

// Hi264DecAU flag: no new data, give out the pictures still held.
constexpr uint32_t HI264DEC_FLAG_END_OF_STREAM = 1;

// Returns a new decoder, or nullptr when libavcodec cannot provide one.
Hi264DecHandle Hi264DecCreate(const Hi264DecAttributes* attributes);

// Decodes one access unit. On HI264DEC_OK the planes of `picture` stay valid until the next
// call on the same handle. A length of 0 or less with HI264DEC_FLAG_END_OF_STREAM drains the
// decoder; the next access unit after a drain starts from a clean state.
int32_t Hi264DecAU(Hi264DecHandle handle, const uint8_t* data, int32_t length, uint64_t timeStamp,
                   Hi264DecPicture* picture, uint32_t flags);

// Releases the decoder and its pictures; nullptr is ignored.
void Hi264DecDestroy(Hi264DecHandle handle);
