#pragma once

// The frame path the live and playback workers share: from a frame the recorder SDK delivers
// to the decode and display libraries and the audio decoder. The workers keep their own
// streams, locks and counters; what a frame goes through is written here once.

#include <cstdint>
#include <mutex>
#include <vector>

#include "corvane/Corvane.h"
#include "decode/Decode.h"

class CDeviceManager;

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

// Decodes an audio frame into `buffer`; the decoded length, or 0 when there is nothing to
// play (a refusal, a failure, or a length the buffer cannot hold).
int DecodeAudioFrameInto(CDeviceManager& manager, long deviceId, int audioDecoder,
                         const CORVANE::_corvane_frame_info& info, const char* data,
                         std::vector<char>& buffer);
