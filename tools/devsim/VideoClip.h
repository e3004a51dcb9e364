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

// The format packets of a stream: a 40-byte BITMAPINFOHEADER for H.264 of that size, and
// the WAVEFORMATEX of the channels' A-law audio (8000 Hz mono).
std::vector<std::uint8_t> VideoFormatPacket(int width, int height);
std::vector<std::uint8_t> AudioFormatPacket();

// One 320-byte A-law frame (40 ms at 8000 Hz) of a tone.
const std::vector<std::uint8_t>& AudioToneFrame();

}  // namespace devsim
