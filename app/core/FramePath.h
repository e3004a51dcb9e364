#pragma once

// The frame path the live and playback workers share: from a frame the recorder SDK delivers
// to the decode and display libraries and the audio decoder. The workers keep their own
// streams, locks and counters; what a frame goes through is written here once.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "corvane/Corvane.h"
#include "decode/Decode.h"

class CDeviceManager;
class CMyWaveOut;
struct _display_port;

// The frame types of the SDK's stream and playback callbacks.
enum class SdkFrameType : std::uint32_t {
    kVideo = 1,
    kAudio = 2,
    kVideoFormat = 5,
    kAudioFormat = 6,
};

// The most ports of a layout of the split video area.
constexpr int kLayoutCapacity = 132;

// A worker's decoded audio: one second of 8000 Hz 16-bit mono.
constexpr std::size_t kAudioBufferBytes = 16000;

// What the frame callbacks did with the video frames of their sources.
struct VideoFrameCounters {
    std::uint64_t videoFrames = 0;  // received
    std::uint64_t queued = 0;       // handed to the decoder
    std::uint64_t dropped = 0;      // every decode slot stayed busy past the retry budget,
                                    // or the decoder refused the frame
    std::uint64_t skipped = 0;      // not decoded after a drop, until the next key frame
};

// How long a video frame may wait for a free decode slot: after the first call, `retries`
// more, `waitMs` apart. Set by tests, read by the frame callbacks.
struct DecodeRetry {
    std::atomic<int> retries;
    std::atomic<int> waitMs;

    void Set(int newRetries, int newWaitMs) {
        retries = newRetries < 0 ? 0 : newRetries;
        waitMs = newWaitMs < 0 ? 0 : newWaitMs;
    }
};

// Where a source's video frames go in the decode and display libraries.
struct DecodeSource {
    long deviceId = 0;
    long channel = 0;
    long stream = 0;
};

// Installs the layout library's current layout in the display library; the first port, or
// false when the layout is empty.
bool RefreshDisplayLayout(_display_port* firstPort = nullptr);

// The decoder's record of a video frame the recorder SDK delivered (time in whole seconds).
encode_frame_info MakeEncodeFrame(const CORVANE::_corvane_frame_info& info, const char* data);

// Hands one frame to the decoder, waiting up to `retries` x `waitMs` while the source's decode
// slots are full. The DECODE_FRAME_* result.
long QueueFrameForDecode(long deviceId, long channel, long stream, const encode_frame_info& frame,
                         int retries, int waitMs);

// A video format packet: the decoder is set up for it and the display told the picture size
// the decoder gives. A packet shorter than the format record changes nothing.
void ApplyVideoFormat(long deviceId, long channel, long stream,
                      const CORVANE::_corvane_frame_info& info, const char* data);

// What becomes of a video frame.
enum class VideoFrameOutcome {
    kNotVideo,  // no Annex B start code: not handed on
    kSkipped,   // the stream waits for a key frame and this is none
    kReady,     // to be queued (a key frame ends the stream's wait)
    kQueued,    // the decoder has it
    kDropped,   // no slot within the budget, or refused: the stream waits for a key frame
    kOther,     // the decoder answered otherwise (not started)
};

// Whether a video frame goes on to the decoder, given the stream's wait for a key frame.
VideoFrameOutcome CheckVideoFrame(bool waitingForKeyFrame, const CORVANE::_corvane_frame_info& info,
                                  const char* data);

// Queues a checked video frame. The wait for a decode slot runs with `lock` released, so the
// other streams and the worker's requests go on meanwhile; the caller finds its stream again
// afterwards (it may be gone) and sets its wait for a key frame on kDropped.
VideoFrameOutcome QueueVideoFrame(std::unique_lock<std::mutex>& lock, long deviceId, long channel,
                                  long stream, const CORVANE::_corvane_frame_info& info,
                                  const char* data, int retries, int waitMs);

// Checks a video frame against its source's wait for a key frame and queues it for the
// decoder: `waiting` is the wait now, `setWaiting(bool)` changes it (after the wait for a decode
// slot it finds the source again; it may be gone). Counts all but `videoFrames`, which each worker
// counts at its own moment.
template <typename SetWaiting>
void PassVideoFrame(std::unique_lock<std::mutex>& lock, const DecodeSource& source, bool waiting,
                    SetWaiting&& setWaiting, const CORVANE::_corvane_frame_info& info,
                    const char* data, const DecodeRetry& retry, VideoFrameCounters& counters) {
    const VideoFrameOutcome checked = CheckVideoFrame(waiting, info, data);
    if (checked == VideoFrameOutcome::kSkipped) {
        ++counters.skipped;
    }
    if (checked != VideoFrameOutcome::kReady) {
        return;
    }
    if (waiting) {
        setWaiting(false);
    }
    const VideoFrameOutcome queued =
        QueueVideoFrame(lock, source.deviceId, source.channel, source.stream, info, data,
                        retry.retries, retry.waitMs);
    if (queued == VideoFrameOutcome::kQueued) {
        ++counters.queued;
    } else if (queued == VideoFrameOutcome::kDropped) {
        ++counters.dropped;
        setWaiting(true);
    }
}

// The audio decoder for an audio format packet. A source that comes back after a lost
// connection announces its format again: its earlier decoder (`previous` > 0) is released.
int RenewAudioDecoder(CDeviceManager& manager, long deviceId, int previous,
                      const CORVANE::_corvane_frame_info& info, const char* data);

// Decodes an audio frame into `buffer`, its decoded length into `length`, and plays it on
// `player` unless `muted`; true when played. Nothing changes when there is nothing to play
// (a refusal, a failure, or a length the buffer cannot hold).
bool PlayAudioFrame(CDeviceManager& manager, long deviceId, int audioDecoder,
                    const CORVANE::_corvane_frame_info& info, const char* data,
                    std::vector<char>& buffer, int& length, CMyWaveOut& player, bool muted);
