#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "avi/AviWriter.h"
#include "corvane/CameraLive.h"
#include "corvane/LiveStream.h"
#include "corvane/RecorderSession.h"

namespace corvane {

// Local recording of one channel's live stream into AVI files in a folder: a file begins at
// a key frame, and a new one begins at the first key frame after `packSeconds` of stream
// time (0: one file). Files are named <name>_CH<nn>_<start time>_<n>.avi, the name reduced
// to characters that are safe in a file name.
class LiveRecorder {
public:
    LiveRecorder(std::shared_ptr<RecorderSession> session, int channel, int streamKind,
                 unsigned int packSeconds, std::string folder, std::string name);
    // An IP camera's channel: the frames of the channel's play when one runs, else of a
    // play of the recording's own under `playHandle` (which holds the channel meanwhile).
    struct CameraSource {
        int deviceHandle = 0;
        int loginId = 0;
        int playHandle = 0;
    };
    LiveRecorder(CameraSource camera, int channel, int streamKind, unsigned int packSeconds,
                 std::string folder, std::string name);
    ~LiveRecorder();
    LiveRecorder(const LiveRecorder&) = delete;
    LiveRecorder& operator=(const LiveRecorder&) = delete;

    // A CORVANE_ERR_* code.
    int Start();
    // Stops the stream (joining its thread) and closes the current file.
    void Stop();
    std::vector<std::string> Files() const;
    // Video frames written to the files so far.
    std::uint64_t VideoFramesWritten() const;

private:
    void OnFrame(const RecFrameHeader& frame, const std::uint8_t* data);
    void CloseFile();

    std::shared_ptr<RecorderSession> session_;
    const int channel_;
    const int streamKind_;
    const unsigned int packSeconds_;
    const std::string folder_;
    const std::string name_;
    std::shared_ptr<LiveStream> stream_;
    const CameraSource camera_{};
    std::shared_ptr<CameraLive> cameraLive_;
    bool ownCameraLive_ = false;

    mutable std::mutex lock_;  // everything below
    avi::AviWriter writer_;
    bool haveAudio_ = false;
    avi::AviAudioFormat audio_;
    std::uint64_t fileStartUs_ = 0;
    int fileNumber_ = 0;
    std::vector<std::string> files_;
    std::uint64_t videoFramesWritten_ = 0;
};

// A device name reduced to letters, digits, '-', '_' and UTF-8 sequences; everything else
// (path separators, dots, controls) becomes '_'. Never empty.
std::string SafeFileName(const std::string& name);

}  // namespace corvane
