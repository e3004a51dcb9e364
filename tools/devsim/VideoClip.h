#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace devsim {

struct EncodedFrame {
    std::vector<std::uint8_t> data;  // one Annex B access unit starting 00 00 00 01
    bool key = false;
};

// A short H.264 clip a simulated channel replays in a loop: a moving pattern with the
// channel number and a running clock, one key frame a second (SPS and PPS in front of it).
struct VideoClip {
    int width = 0;
    int height = 0;
    int framesPerSecond = 25;
    std::vector<EncodedFrame> frames;
};

// The clip of one channel at one size, made with libx264 on first use and kept for the
// process. Null with `error` set when the encoder is missing or fails.
std::shared_ptr<const VideoClip> GetVideoClip(int width, int height, int channel,
                                              std::string* error);

// Frames per clip (50, two seconds, unless set before the first clip is made).
void SetVideoClipFrames(int frames);

// An H.264 clip read from a file of Annex B access units (as an encoder writes a raw
// stream), for live streams that replay a given clip: its size is its first picture's, its
// frame rate 25. The first unit must be a key frame with its SPS and PPS. Null with `error`
// set when the file cannot be read or holds no such clip.
std::shared_ptr<const VideoClip> LoadVideoClipFile(const std::string& path, std::string* error);

// What a simulated channel shows at a given recorder time: the moving pattern, the channel
// and stream ("CH01 MAIN"), the date and time to the second, and a stripe of 48 cells of
// 8 x 8 pixels (two rows of 24 at the top left) that carries the same second, channel and
// stream for tests to read back. Each second is its own group of pictures, encoded on first
// use and kept while it is recent.
//
// The plain test pattern decodes for very little; the camera look adds noise over the whole
// picture at a camera's bit rates (384 kbit/s CIF, 1.5 Mbit/s D1, 4 Mbit/s 1080p), so that decoding
// costs what a real camera's stream costs.
enum class VideoLook { kPattern, kCamera };

// A clip of the frames `firstIndex`..24 of `second` (0-based frames of 40 ms), the first a
// key frame with SPS and PPS; `keyOnly` makes just that key frame. Null with `error` set
// when the encoder fails.
std::shared_ptr<const VideoClip> GetVideoSecond(int width, int height, int channel, bool mainStream,
                                                std::int64_t second, int firstIndex, bool keyOnly,
                                                std::string* error,
                                                VideoLook look = VideoLook::kPattern);

// The frames of one channel's stream in time order: each frame that directly follows the
// previous one continues its group of pictures; any other (a start, a seek, a jump, key
// frames only) enters with a key frame of its own. Not shared between threads.
class VideoTimeline {
public:
    VideoTimeline(int width, int height, int channel, bool mainStream,
                  VideoLook look = VideoLook::kPattern)
        : width_(width), height_(height), channel_(channel), mainStream_(mainStream), look_(look) {}

    // The frame showing recorder time `timeUs` (microseconds since 1970, as if UTC); null
    // with `error` set when the encoder fails.
    const EncodedFrame* FrameAt(std::int64_t timeUs, bool keyOnly, std::string* error);

private:
    int width_;
    int height_;
    int channel_;
    bool mainStream_;
    VideoLook look_;
    std::shared_ptr<const VideoClip> current_;
    std::int64_t second_ = -1;
    int firstIndex_ = 0;
    int lastIndex_ = -1;
};

// What the stripe of a decoded picture says. `luma(x, y)` gives the picture's luma (0-255)
// at a pixel of the picture's own size.
struct BurntInStamp {
    bool valid = false;
    std::int64_t second = 0;
    int channel = 0;
    bool mainStream = false;
};
template <class Luma>
BurntInStamp ReadBurntInStamp(Luma luma);
BurntInStamp ReadBurntInStampFromCells(const bool cells[48]);
// Decodes a key frame on its own (Annex B, with its parameter sets) and reads its stripe.
BurntInStamp ReadKeyFrameStamp(const std::vector<std::uint8_t>& unit);

// The format packets of a stream: a 40-byte BITMAPINFOHEADER for H.264 of that size, and
// the WAVEFORMATEX of the channels' A-law audio (8000 Hz mono).
std::vector<std::uint8_t> VideoFormatPacket(int width, int height);
std::vector<std::uint8_t> AudioFormatPacket();

// A JPEG picture of the channel's pattern (the loop clip's first picture), made with
// libavcodec's MJPEG encoder; empty with `error` set when it fails.
std::vector<std::uint8_t> PatternPicture(int width, int height, int channel, std::string* error);

// One 320-byte A-law frame (40 ms at 8000 Hz) of a tone.
const std::vector<std::uint8_t>& AudioToneFrame();

template <class Luma>
BurntInStamp ReadBurntInStamp(Luma luma) {
    bool cells[48];
    for (int cell = 0; cell < 48; ++cell) {
        cells[cell] = luma((cell % 24) * 8 + 4, (cell / 24) * 8 + 4) >= 128;
    }
    return ReadBurntInStampFromCells(cells);
}

}  // namespace devsim
