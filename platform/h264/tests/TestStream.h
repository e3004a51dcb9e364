#pragma once
// Real H.264 streams for tests and benchmarks: a moving pattern encoded with libavcodec's
// libx264 encoder, and libavcodec's own decode of a stream as the reference picture.

#include <cstdint>
#include <vector>

namespace teststream {

struct EncodedFrame {
    std::vector<uint8_t> data;  // one Annex-B access unit
    bool keyFrame = false;
};

// Tightly packed planes of one decoded 4:2:0 picture.
struct PlanarPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> luma;     // width x height
    std::vector<uint8_t> chromaU;  // (width / 2) x (height / 2)
    std::vector<uint8_t> chromaV;
};

// frameCount frames of a pattern that moves every frame; an IDR every gopLength frames; no
// B-frames, so every access unit gives its picture at once. Empty when encoding fails.
std::vector<EncodedFrame> EncodeMovingPattern(int width, int height, int frameCount,
                                              int gopLength = 25);

// The picture the encoder was fed for frame `index` (before compression).
PlanarPicture MovingPatternSource(int width, int height, int index);

// Decodes the frames one by one with a fresh single-threaded libavcodec decoder and returns
// the pictures in output order.
std::vector<PlanarPicture> ReferenceDecode(const std::vector<EncodedFrame>& frames);

// Packs a picture as YUY2 (Y0 U Y1 V per pixel pair, rows top first, chroma shared by rows
// 2c and 2c + 1), written plainly as the independent reference for the packer under test.
std::vector<uint8_t> ReferenceYuy2(const PlanarPicture& picture);

}  // namespace teststream
