/*
 * Writes the video and audio frames of one live channel into a series of AVI files. Start picks
 * the source: a tap on a camera play that already runs, a camera play of its own, or a recorder
 * stream; each feeds OnFrame through the same sink. OnFrame opens, splits and closes files under
 * lock_, which also guards what Files and VideoFramesWritten return. Stop silences the source
 * first and closes the file last.
 */
#include "corvane/LiveRecorder.h"

#include <ctime>
#include <filesystem>

#include "corvane/ByteOrder.h"
#include "corvane/Corvane.h"

namespace corvane {

namespace {

constexpr int kMaxNumberTries = 1000;

}  // namespace

std::string SafeFileName(const std::string& name) {
    std::string out;
    // Unsigned bytes let UTF-8 sequences compare as 0x80 and above, so they are kept. "Front
    // Door/1" becomes "Front_Door_1". The cap of 64 bytes keeps the name well inside the buffer in
    // which OnFrame builds the file name.
    for (unsigned char c : name) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c >= 0x80;
        out += safe ? static_cast<char>(c) : '_';
        if (out.size() >= 64) {
            break;
        }
    }
    return out.empty() ? "recorder" : out;
}

LiveRecorder::LiveRecorder(std::shared_ptr<RecorderSession> session, int channel, int streamKind,
                           unsigned int packSeconds, std::string folder, std::string name)
    : session_(std::move(session)),
      channel_(channel),
      streamKind_(streamKind),
      packSeconds_(packSeconds),
      folder_(std::move(folder)),
      name_(SafeFileName(name)) {}

LiveRecorder::LiveRecorder(CameraSource camera, int channel, int streamKind,
                           unsigned int packSeconds, std::string folder, std::string name)
    : channel_(channel),
      streamKind_(streamKind),
      packSeconds_(packSeconds),
      folder_(std::move(folder)),
      name_(SafeFileName(name)),
      camera_(camera) {}

LiveRecorder::~LiveRecorder() {
    Stop();
}

int LiveRecorder::Start() {
    std::error_code failure;
    std::filesystem::create_directories(folder_, failure);
    // The folder's presence decides, not the error code of the creation, so a folder that already
    // exists is fine.
    if (!std::filesystem::is_directory(folder_)) {
        CorvaneLog("local recording: no folder %s", folder_.c_str());
        return CORVANE::CORVANE_ERR_FILE;
    }
    // The sink holds a plain `this`, so no frame may arrive once the recorder is gone; the
    // destructor calls Stop for that reason.
    auto sink = [this](const RecFrameHeader& frame, const std::uint8_t* data) {
        OnFrame(frame, data);
    };
    // A nonzero login id selects the camera path. The session constructor leaves camera_ at its
    // zero defaults and so ends up at the LiveStream below.
    if (camera_.loginId != 0) {
        cameraLive_ = FindCameraLive(camera_.loginId, channel_);
        if (cameraLive_) {
            // The play belongs to someone else: ownCameraLive_ stays false, and Stop only removes
            // the tap.
            cameraLive_->SetTap(sink);
            return CORVANE::CORVANE_ERR_NONE;
        }
        auto own = std::make_shared<CameraLive>(camera_.loginId, channel_, streamKind_, sink);
        // The play is registered before it starts, so a failed start has to take the registration
        // back.
        if (!AddCameraLive(camera_.playHandle, camera_.deviceHandle, own)) {
            return CORVANE::CORVANE_ERR_BUSY;
        }
        int error = own->Start();
        if (error != CORVANE::CORVANE_ERR_NONE) {
            RemoveCameraLive(camera_.deviceHandle, camera_.playHandle);
            own->Stop();
            return error;
        }
        cameraLive_ = std::move(own);
        ownCameraLive_ = true;
        return CORVANE::CORVANE_ERR_NONE;
    }
    stream_ = std::make_shared<LiveStream>(session_, channel_, streamKind_, sink);
    int error = stream_->Start();
    if (error != CORVANE::CORVANE_ERR_NONE) {
        stream_->Stop();
        stream_.reset();
    }
    return error;
}

// The sources are stopped before lock_ is taken: OnFrame needs that lock, and waiting for a frame
// under way while holding it would deadlock. Once they are silent, nothing can reopen the file
// closed here. A second call finds the pointers empty and the writer closed.
void LiveRecorder::Stop() {
    if (cameraLive_) {
        if (ownCameraLive_) {
            RemoveCameraLive(camera_.deviceHandle, camera_.playHandle);
            cameraLive_->Stop();  // no frame after it
        } else {
            cameraLive_->SetTap(nullptr);  // waits for a frame under way
        }
        cameraLive_.reset();
    }
    if (stream_) {
        stream_->Stop();
        stream_.reset();
    }
    std::lock_guard<std::mutex> guard(lock_);
    CloseFile();
}

std::vector<std::string> LiveRecorder::Files() const {
    std::lock_guard<std::mutex> guard(lock_);
    return files_;
}

// The caller holds lock_. The open file is the last entry of files_, since OnFrame adds the path
// right after opening it.
void LiveRecorder::CloseFile() {
    if (writer_.IsOpen() && !writer_.Close()) {
        CorvaneLog("local recording: closing %s failed",
                   files_.empty() ? "?" : files_.back().c_str());
    }
}

void LiveRecorder::OnFrame(const RecFrameHeader& frame, const std::uint8_t* data) {
    std::lock_guard<std::mutex> guard(lock_);
    if (frame.frameType == REC_FRAME_AUDIO_FORMAT) {
        WireReader r(data, frame.dataLength);
        audio_.formatTag = r.U16();
        audio_.channels = r.U16();
        audio_.samplesPerSecond = r.U32();
        audio_.averageBytesPerSecond = r.U32();
        audio_.blockAlign = r.U16();
        audio_.bitsPerSample = r.U16();
        // A block too short for the fields turns audio off until a good one arrives. The format is
        // handed to the writer when the next file is opened.
        haveAudio_ = r.ok();
        return;
    }
    if (frame.frameType == REC_FRAME_AUDIO) {
        // Sound that arrives before the first key frame has no file yet and is dropped.
        if (writer_.IsOpen() && haveAudio_) {
            writer_.WriteAudio(data, frame.dataLength);
        }
        return;
    }
    if (frame.frameType != REC_FRAME_VIDEO) {
        return;
    }
    // A clock set back (timestamp before the file's start) starts one new file; the stream
    // goes on in that file from there.
    bool split = packSeconds_ > 0 && (frame.timestampUs < fileStartUs_ ||
                                      frame.timestampUs - fileStartUs_ >=
                                          static_cast<std::uint64_t>(packSeconds_) * 1000000);
    // A due split waits for a key frame, so that each file can be decoded from its first picture;
    // until then frames go to the old file. With packSeconds 60 and a start at 5000000 us, the
    // split is due from 65000000 us on.
    if (frame.keyFrame && (!writer_.IsOpen() || split)) {
        CloseFile();
        std::time_t now = std::time(nullptr);
        struct tm fields {};
        localtime_r(&now, &fields);
        char stamp[32];
        std::strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%S", &fields);
        // A rate outside 1 to 240 is replaced by 25.
        const int rate =
            frame.frameRate > 0 && frame.frameRate <= 240 ? static_cast<int>(frame.frameRate) : 25;
        // Another recording of this name may have taken the number in the same second (a
        // quick restart, a device of the same name): the file is created only when new, and
        // the next free number is taken.
        std::string path;
        std::string error;
        bool opened = false;
        for (int attempt = 0; attempt < kMaxNumberTries && !opened; ++attempt) {
            char file[160];
            // The number grows with each attempt and is not reset between files. Channel 2 with
            // fileNumber_ at 4 gives "_CH03_", the time stamp and "_005.avi".
            std::snprintf(file, sizeof(file), "%s_CH%02d_%s_%03d.avi", name_.c_str(), channel_ + 1,
                          stamp, ++fileNumber_);
            path = (std::filesystem::path(folder_) / file).string();
            opened = writer_.Open(path, rate, haveAudio_ ? &audio_ : nullptr, &error);
            // Only a name that is already taken is worth another number; a different error would
            // recur.
            if (!opened && !writer_.OpenFoundFile()) {
                break;
            }
        }
        // The writer stays closed, so the next key frame tries again.
        if (!opened) {
            CorvaneLog("local recording: %s", error.c_str());
            return;
        }
        files_.push_back(path);
        fileStartUs_ = frame.timestampUs;
    }
    if (!writer_.IsOpen()) {
        return;
    }
    // After a failed write, recording resumes in a new file at the next key frame.
    if (!writer_.WriteVideo(data, frame.dataLength, frame.keyFrame != 0)) {
        CorvaneLog("local recording: writing %s failed; the file is closed", files_.back().c_str());
        CloseFile();
        return;
    }
    ++videoFramesWritten_;
}

std::uint64_t LiveRecorder::VideoFramesWritten() const {
    std::lock_guard<std::mutex> guard(lock_);
    return videoFramesWritten_;
}

}  // namespace corvane
