#pragma once

// An AVI file of a camera's whole frames (CameraFrameHeader first), for local recordings and
// AVI downloads: the video at the rate its frames name, and their A-law audio as the file's
// audio stream, its format taken from the first audio frame.

#include <cstddef>
#include <cstdint>

#include "avi/AviWriter.h"

namespace halvo {

class CameraAviFile {
public:
    // Creates the file; false when it cannot be made. A download (`createNew`) never replaces
    // an existing file; a local recording empties it.
    bool Open(const char* path, bool createNew = false);
    // Video and audio frames are written; frames of other types, audio of another format
    // than the first and frames too short for their header are left out.
    void Write(const std::uint8_t* frame, std::size_t size);
    // Finishes the file (its headers and index).
    void Close();

private:
    avi::AviWriter writer_;
    bool rateSet_ = false;
    std::uint16_t audioRate_ = 0;
    std::uint16_t audioChannels_ = 0;
};

}  // namespace halvo
