#pragma once

// A clip that decodes as a real camera's stream does, made for the benchmarks at run time:
// a textured scene (value noise of several scales, buildings with lit windows, a road) seen
// by a camera that sways slightly, with textured things moving through it and sensor noise
// over all; encoded as cameras encode (main profile, CABAC, deblocking, P frames only, one
// key frame every two seconds, a constant 512 kbit/s at CIF, scaled by area for others).

#include <string>

namespace bench {

// Writes `frames` pictures of `width` x `height` at 25 a second to `path` as a raw H.264
// stream (Annex B). False with `error` set when the encoder is missing or fails.
bool WriteCameraLikeClip(const std::string& path, int width, int height, int frames,
                         std::string* error);

}  // namespace bench
