#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace avi {

struct AviAudioFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSecond = 8000;
    std::uint32_t averageBytesPerSecond = 8000;
    std::uint16_t blockAlign = 1;
    std::uint16_t bitsPerSample = 8;
};

// Writes a RIFF AVI file: one H.264 video stream (FourCC H264, picture size taken from the
// first SPS), an optional audio stream, and an index. The headers are written last, by
// Close; a file that was never closed has no index.
class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    enum class OpenMode {
        CreateNew,  // fails when the file exists, so an earlier recording is never lost
        Overwrite,  // only for a file the caller has just created for this
    };
    // Opened without an audio format but with `audioMayFollow`, the file keeps room for an
    // audio stream whose format SetAudioFormat gives later, once the stream shows it (a
    // JUNK chunk fills the room when none comes).
    bool Open(const std::string& path, int framesPerSecond, const AviAudioFormat* audio,
              std::string* error, OpenMode mode = OpenMode::CreateNew, bool audioMayFollow = false);
    // False when the file has a format already or kept no room for one.
    bool SetAudioFormat(const AviAudioFormat& format);
    bool HasAudio() const { return haveAudio_; }
    // The video rate the headers give (Close writes them); false outside 1 to 240.
    bool SetFramesPerSecond(int framesPerSecond);
    // After a failed Open: the file existed already.
    bool OpenFoundFile() const { return openFoundFile_; }
    // One Annex B access unit. Frames before the first key frame are skipped, since a
    // player could not decode them.
    bool WriteVideo(const std::uint8_t* data, std::size_t size, bool keyFrame);
    bool WriteAudio(const std::uint8_t* data, std::size_t size);
    // Writes the index and the final headers. False when anything failed on the way.
    bool Close();

    bool IsOpen() const { return file_ != nullptr; }
    std::uint32_t VideoFrames() const { return videoFrames_; }
    std::uint64_t BytesWritten() const { return moviBytes_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    struct IndexEntry {
        std::uint32_t chunkId;
        std::uint32_t flags;
        std::uint32_t offset;
        std::uint32_t size;
    };

    bool WriteChunk(std::uint32_t chunkId, const std::uint8_t* data, std::size_t size,
                    std::uint32_t flags);
    std::vector<std::uint8_t> Headers() const;
    std::size_t HeaderBytes() const;

    std::FILE* file_ = nullptr;
    bool failed_ = false;
    bool openFoundFile_ = false;
    bool haveAudio_ = false;
    bool audioRoom_ = false;  // the headers hold an audio stream or room for one
    AviAudioFormat audio_;
    int framesPerSecond_ = 25;
    int width_ = 0;
    int height_ = 0;
    std::uint32_t videoFrames_ = 0;
    std::uint64_t audioBytes_ = 0;
    std::uint32_t largestVideo_ = 0;
    std::uint32_t largestChunk_ = 0;
    std::uint64_t moviBytes_ = 0;  // bytes after the 'movi' FourCC
    std::vector<IndexEntry> index_;
};

}  // namespace avi
