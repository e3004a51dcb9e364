/*
 * Writes the file in one forward pass and then goes back once. Open reserves zeroed room for the
 * headers, WriteVideo and WriteAudio append chunks through WriteChunk, which keeps the index and
 * totals in memory, and Close appends the index before overwriting the reserved room. That works
 * only while HeaderBytes and Headers agree on the size, which depends on audioRoom_ alone and is
 * fixed by Open. There is no locking, so calls from several threads must be serialised by the
 * caller.
 */
#include "avi/AviWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "avi/H264Sps.h"

namespace avi {

namespace {

// The array type admits only four-character literals. The first character lands in the lowest
// byte, so writing the value little-endian puts the text in reading order: "RIFF" is 0x46464952.
constexpr std::uint32_t FourCc(const char (&text)[5]) {
    return static_cast<std::uint32_t>(text[0]) | (static_cast<std::uint32_t>(text[1]) << 8) |
           (static_cast<std::uint32_t>(text[2]) << 16) |
           (static_cast<std::uint32_t>(text[3]) << 24);
}

// A RIFF file stays below 1 GiB here, which keeps every offset of the AVI 1.0 index valid.
constexpr std::uint64_t kMaxMoviBytes = 1ull << 30;
// The index flag AVIIF_KEYFRAME.
constexpr std::uint32_t kKeyFrameFlag = 0x10;

// Appends little-endian values byte by byte, whatever the byte order of the host.
struct Out {
    std::vector<std::uint8_t>& bytes;
    void U16(std::uint32_t value) {
        bytes.push_back(static_cast<std::uint8_t>(value));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void U32(std::uint32_t value) {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
};

}  // namespace

// The result of this Close is lost; a caller who needs to know whether the file is complete must
// call Close itself.
AviWriter::~AviWriter() {
    if (file_) {
        Close();
    }
}

std::size_t AviWriter::HeaderBytes() const {
    // A stream list is its 12-byte list header, then the strh and strf chunks with 8 bytes of id
    // and size each: 124 bytes for video, 102 for audio. The total is 224 without audio room and
    // 326 with it. Any field added in Headers must be counted here too.
    std::size_t video = 12 + 8 + 56 + 8 + 40;
    std::size_t audio = audioRoom_ ? 12 + 8 + 56 + 8 + 18 : 0;
    return 12 + 12 + 8 + 56 + video + audio + 12;  // RIFF, hdrl, avih, streams, movi
}

std::vector<std::uint8_t> AviWriter::Headers() const {
    std::vector<std::uint8_t> bytes;
    Out o{bytes};
    // A RIFF size leaves out its own id and size fields, so these are 8 less than in HeaderBytes:
    // 116 and 94.
    std::uint32_t videoList = 4 + 8 + 56 + 8 + 40;
    std::uint32_t audioList = 4 + 8 + 56 + 8 + 18;
    std::uint32_t hdrl = 4 + 8 + 56 + 8 + videoList + (audioRoom_ ? 8 + audioList : 0);
    std::uint64_t riff = 4 + 8 + hdrl + 8 + 4 + moviBytes_ + 8 + index_.size() * 16;
    o.U32(FourCc("RIFF"));
    o.U32(static_cast<std::uint32_t>(riff));
    o.U32(FourCc("AVI "));
    o.U32(FourCc("LIST"));
    o.U32(hdrl);
    o.U32(FourCc("hdrl"));

    // The added second keeps the division below valid for clips shorter than one second; 30 frames
    // at 25 count as 2.
    std::uint32_t seconds = videoFrames_ / static_cast<std::uint32_t>(framesPerSecond_) + 1;
    o.U32(FourCc("avih"));
    o.U32(56);
    o.U32(static_cast<std::uint32_t>(1000000 / framesPerSecond_));
    o.U32(static_cast<std::uint32_t>(moviBytes_ / seconds));
    o.U32(0);
    o.U32(0x10);  // AVIF_HASINDEX
    o.U32(videoFrames_);
    o.U32(0);
    // Reserved room that was never used is not a stream and is not counted.
    o.U32(haveAudio_ ? 2 : 1);
    o.U32(largestChunk_);
    o.U32(static_cast<std::uint32_t>(width_));
    o.U32(static_cast<std::uint32_t>(height_));
    for (int i = 0; i < 4; ++i) {
        o.U32(0);
    }

    o.U32(FourCc("LIST"));
    o.U32(videoList);
    o.U32(FourCc("strl"));
    o.U32(FourCc("strh"));
    o.U32(56);
    o.U32(FourCc("vids"));
    o.U32(FourCc("H264"));
    o.U32(0);
    o.U32(0);
    o.U32(0);
    // Scale 1 with the frame rate as the rate gives frames per second, and the length below is
    // then in frames.
    o.U32(1);
    o.U32(static_cast<std::uint32_t>(framesPerSecond_));
    o.U32(0);
    o.U32(videoFrames_);
    o.U32(largestVideo_);
    o.U32(0xFFFFFFFF);
    o.U32(0);
    o.U16(0);
    o.U16(0);
    o.U16(static_cast<std::uint32_t>(width_));
    o.U16(static_cast<std::uint32_t>(height_));
    o.U32(FourCc("strf"));
    o.U32(40);
    o.U32(40);
    o.U32(static_cast<std::uint32_t>(width_));
    o.U32(static_cast<std::uint32_t>(height_));
    o.U16(1);
    o.U16(24);
    o.U32(FourCc("H264"));
    o.U32(static_cast<std::uint32_t>(width_ * height_ * 3));
    for (int i = 0; i < 4; ++i) {
        o.U32(0);
    }

    if (haveAudio_) {
        // A block size of zero would divide by zero in the length; the strf chunk further down
        // still gets the value as supplied.
        std::uint32_t align = audio_.blockAlign ? audio_.blockAlign : 1;
        o.U32(FourCc("LIST"));
        o.U32(audioList);
        o.U32(FourCc("strl"));
        o.U32(FourCc("strh"));
        o.U32(56);
        o.U32(FourCc("auds"));
        o.U32(0);
        o.U32(0);
        o.U32(0);
        o.U32(0);
        // Rate over scale is blocks per second, so the stream length is counted in blocks, not
        // bytes.
        o.U32(align);
        o.U32(audio_.averageBytesPerSecond);
        o.U32(0);
        o.U32(static_cast<std::uint32_t>(audioBytes_ / align));
        o.U32(audio_.averageBytesPerSecond);
        o.U32(0xFFFFFFFF);
        o.U32(align);
        o.U32(0);
        o.U32(0);
        o.U32(FourCc("strf"));
        o.U32(18);
        o.U16(audio_.formatTag);
        o.U16(audio_.channels);
        o.U32(audio_.samplesPerSecond);
        o.U32(audio_.averageBytesPerSecond);
        o.U16(audio_.blockAlign);
        o.U16(audio_.bitsPerSample);
        o.U16(0);
    } else if (audioRoom_) {
        // The room kept for an audio stream that never came.
        o.U32(FourCc("JUNK"));
        o.U32(audioList);
        // With its 8-byte header this takes 102 bytes, exactly the size of the audio list, so the
        // movi data starts at the same place either way.
        bytes.resize(bytes.size() + audioList, 0);
    }
    o.U32(FourCc("LIST"));
    o.U32(static_cast<std::uint32_t>(4 + moviBytes_));
    o.U32(FourCc("movi"));
    return bytes;
}

bool AviWriter::Open(const std::string& path, int framesPerSecond, const AviAudioFormat* audio,
                     std::string* error, OpenMode mode, bool audioMayFollow) {
    if (file_) {
        Close();
    }
    // The lower bound also protects the divisions by the rate in Headers.
    if (framesPerSecond < 1 || framesPerSecond > 240) {
        *error = "frame rate out of range";
        return false;
    }
    failed_ = false;
    haveAudio_ = audio != nullptr;
    audioRoom_ = haveAudio_ || audioMayFollow;
    audio_ = audio ? *audio : AviAudioFormat{};
    framesPerSecond_ = framesPerSecond;
    width_ = height_ = 0;
    videoFrames_ = 0;
    audioBytes_ = 0;
    largestVideo_ = largestChunk_ = 0;
    moviBytes_ = 0;
    index_.clear();
    openFoundFile_ = false;
    const int flags =
        O_WRONLY | O_CREAT | O_CLOEXEC | (mode == OpenMode::CreateNew ? O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0666);
    // Saved at once, because later calls such as close may change errno.
    int why = errno;
    if (fd >= 0) {
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            why = errno;
            ::close(fd);
        }
    }
    if (!file_) {
        openFoundFile_ = why == EEXIST;
        *error = "cannot create " + path + ": " + std::strerror(why);
        return false;
    }
    // Room for the headers; Close writes them once the counts are known.
    std::vector<std::uint8_t> room(HeaderBytes(), 0);
    if (std::fwrite(room.data(), 1, room.size(), file_) != room.size()) {
        *error = "cannot write " + path;
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

bool AviWriter::SetAudioFormat(const AviAudioFormat& format) {
    // The format can arrive after chunks are written because the headers are still only reserved
    // room, but that room cannot be added once Open has laid out the file.
    if (!file_ || haveAudio_ || !audioRoom_) {
        return false;
    }
    audio_ = format;
    haveAudio_ = true;
    return true;
}

bool AviWriter::SetFramesPerSecond(int framesPerSecond) {
    if (!file_ || framesPerSecond < 1 || framesPerSecond > 240) {
        return false;
    }
    framesPerSecond_ = framesPerSecond;
    return true;
}

bool AviWriter::WriteChunk(std::uint32_t chunkId, const std::uint8_t* data, std::size_t size,
                           std::uint32_t flags) {
    if (!file_ || failed_) {
        return false;
    }
    // Chunks are padded to an even length, while the stored size leaves the pad out: 5 bytes of
    // data occupy 8 + 6 = 14.
    std::size_t padded = size + (size & 1);
    // Refusing an oversized chunk leaves failed_ alone, since nothing was written and the file can
    // still be closed properly.
    if (size > 0xFFFFFF || moviBytes_ + 8 + padded > kMaxMoviBytes) {
        return false;
    }
    std::uint8_t header[8];
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<std::uint8_t>(chunkId >> (8 * i));
        header[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    static const std::uint8_t pad = 0;
    bool ok = std::fwrite(header, 1, 8, file_) == 8 &&
              (size == 0 || std::fwrite(data, 1, size, file_) == size) &&
              (padded == size || std::fwrite(&pad, 1, 1, file_) == 1);
    if (!ok) {
        // After a partial write the file position no longer matches moviBytes_, so every later
        // index offset would be wrong; the flag stops further chunks.
        failed_ = true;
        return false;
    }
    // Index offsets count from the 'movi' FourCC.
    index_.push_back({chunkId, flags, static_cast<std::uint32_t>(4 + moviBytes_),
                      static_cast<std::uint32_t>(size)});
    moviBytes_ += 8 + padded;
    if (size > largestChunk_) {
        largestChunk_ = static_cast<std::uint32_t>(size);
    }
    return true;
}

bool AviWriter::WriteVideo(const std::uint8_t* data, std::size_t size, bool keyFrame) {
    if (!data || size == 0) {
        return false;
    }
    if (videoFrames_ == 0) {
        if (!keyFrame) {
            // Skipping is reported as success, so a caller joining mid-stream need not treat it as
            // an error.
            return true;
        }
        // On failure the frame count stays zero, so the next key frame is tried for a picture size
        // again.
        if (!ReadH264PictureSize(data, size, &width_, &height_)) {
            return false;
        }
    }
    if (!WriteChunk(FourCc("00dc"), data, size, keyFrame ? kKeyFrameFlag : 0)) {
        return false;
    }
    ++videoFrames_;
    if (size > largestVideo_) {
        largestVideo_ = static_cast<std::uint32_t>(size);
    }
    return true;
}

bool AviWriter::WriteAudio(const std::uint8_t* data, std::size_t size) {
    if (!haveAudio_ || !data || size == 0) {
        return false;
    }
    if (videoFrames_ == 0) {
        return true;  // the file starts with its first key frame
    }
    if (!WriteChunk(FourCc("01wb"), data, size, kKeyFrameFlag)) {
        return false;
    }
    audioBytes_ += size;
    return true;
}

bool AviWriter::Close() {
    if (!file_) {
        return false;
    }
    bool ok = !failed_;
    std::vector<std::uint8_t> index;
    Out o{index};
    o.U32(FourCc("idx1"));
    o.U32(static_cast<std::uint32_t>(index_.size() * 16));
    for (const auto& entry : index_) {
        o.U32(entry.chunkId);
        o.U32(entry.flags);
        o.U32(entry.offset);
        o.U32(entry.size);
    }
    // The index has to go out before the seek below, while the position is still just behind the
    // last chunk.
    ok = ok && std::fwrite(index.data(), 1, index.size(), file_) == index.size();
    std::vector<std::uint8_t> headers = Headers();
    // The size comparison keeps a mismatch from overwriting the first chunk or leaving a gap
    // before it.
    ok = ok && headers.size() == HeaderBytes() && std::fseek(file_, 0, SEEK_SET) == 0 &&
         std::fwrite(headers.data(), 1, headers.size(), file_) == headers.size();
    // fclose stands first so that it runs even after an earlier failure; it also flushes, and so
    // can be the first to report a full disk.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    // A file without a single video frame counts as failed even when every write succeeded.
    return ok && videoFrames_ > 0;
}

}  // namespace avi
