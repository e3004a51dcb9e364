/*
 * Turns camera frames into the streams of an AVI file: Write decodes a frame's header, strips it
 * and passes the rest to the writer as video or audio. The video rate and the audio format are
 * unknown when Open creates the file, so Write settles them from the first frames that carry them.
 * Open clears what an earlier file had settled.
 */
#include "camnet/media/CameraAvi.h"

#include <string>

#include "camproto/CameraProtocol.h"

namespace halvo {

using namespace camproto;

namespace {

constexpr std::uint16_t kWaveFormatAlaw = 6;
constexpr int kDefaultFramesPerSecond = 25;  // until a video frame names its rate

}  // namespace

bool CameraAviFile::Open(const char* path, bool createNew) {
    if (!path || !*path) {
        return false;
    }
    rateSet_ = false;
    audioRate_ = 0;
    audioChannels_ = 0;
    std::string error;
    // Whether the stream carries audio shows only in its frames: the file keeps room for it.
    return writer_.Open(
        path, kDefaultFramesPerSecond, nullptr, &error,
        createNew ? avi::AviWriter::OpenMode::CreateNew : avi::AviWriter::OpenMode::Overwrite,
        /*audioMayFollow=*/true);
}

void CameraAviFile::Write(const std::uint8_t* frame, std::size_t size) {
    // A frame that is nothing but its header is dropped too, so the length below is at least 1.
    if (!writer_.IsOpen() || size <= kFrameHeaderBytes) {
        return;
    }
    const CameraFrameHeader header = DecodeFrameHeader(frame);
    const std::uint8_t* data = frame + kFrameHeaderBytes;
    const std::size_t length = size - kFrameHeaderBytes;
    switch (header.frameType) {
        case FRAME_TYPE_KEY:
        case FRAME_TYPE_KEY_REFRESH:
        case FRAME_TYPE_DELTA:
            // When the writer refuses the rate, rateSet_ stays false and the next video frame
            // tries again.
            if (!rateSet_ && header.framesPerSecond > 0) {
                rateSet_ = writer_.SetFramesPerSecond(header.framesPerSecond);
            }
            writer_.WriteVideo(data, length, header.frameType != FRAME_TYPE_DELTA);
            return;
        case FRAME_TYPE_AUDIO:
            if (header.codec != kCodecAlaw || header.audioRate == 0 || header.audioChannels == 0) {
                return;
            }
            if (!writer_.HasAudio()) {
                avi::AviAudioFormat format;
                format.formatTag = kWaveFormatAlaw;
                format.channels = header.audioChannels;
                format.samplesPerSecond = header.audioRate;
                // A-law takes one byte per sample: 8000 samples per second on 2 channels give
                // 16000 bytes per second and a block of 2.
                format.averageBytesPerSecond =
                    std::uint32_t{header.audioRate} * header.audioChannels;
                format.blockAlign = header.audioChannels;
                format.bitsPerSample = 8;
                if (!writer_.SetAudioFormat(format)) {
                    return;
                }
                audioRate_ = header.audioRate;
                audioChannels_ = header.audioChannels;
            }
            // The file's audio stream has one format, so samples of another would play back
            // wrongly.
            if (header.audioRate == audioRate_ && header.audioChannels == audioChannels_) {
                writer_.WriteAudio(data, length);
            }
            return;
        default:
            return;
    }
}

void CameraAviFile::Close() {
    if (writer_.IsOpen()) {
        writer_.Close();
    }
}

}  // namespace halvo
