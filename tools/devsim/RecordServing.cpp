// The recorder's data connections for recordings and talk: playback, downloads, talk.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <set>

#include "corvane/AudioCodec.h"
#include "corvane/ByteOrder.h"
#include "devsim/PlaybackSchedule.h"
#include "devsim/RecorderServer.h"
#include "devsim/VideoClip.h"

namespace devsim {

using namespace corvane;

namespace {

// The longest single wait in the loops below, so that a stop, a stall or a fault is noticed soon.
constexpr int kSliceMs = 50;
constexpr int kRequestWaitMs = 2000;
constexpr std::size_t kMaxCaptureBytes = 60 * 16000;  // 60 s of 8 kHz 16-bit PCM
constexpr std::size_t kMaxEchoBytes = 4 * 16000;      // 4 s of it
// 1600 samples at 8000 a second last 0.2 s.
constexpr std::int64_t kTalkFrameUs = 200000;         // 1600 samples

// A steady clock, so setting the system time does not disturb the pacing. Its values mean
// something only when compared with each other.
std::int64_t ClockUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The frames of one recorded channel as the recorder replays them: its pictures of each
// recorded second, and audio.
struct RecordedChannel {
    int number = 0;
    bool audio = false;
    std::unique_ptr<VideoTimeline> timeline;
};

bool LoadChannel(int number, const RecorderOptions& options, RecordedChannel* channel,
                 std::string* error) {
    channel->number = number;
    // The channels with audio are the first ones: with audioChannels at 2, the indexes 0 and 1
    // have it.
    channel->audio = number < options.audioChannels;
    channel->timeline =
        std::make_unique<VideoTimeline>(options.recordWidth, options.recordHeight, number, true);
    // Made now so that a missing encoder refuses the request instead of ending it later.
    return GetVideoSecond(options.recordWidth, options.recordHeight, number, true, 0, 0, true,
                          error) != nullptr;
}

// Sends frames of recorded channels on a data connection.
class FrameSender {
public:
    // Keeps references only, so the channel and the options must outlive the sender. All the
    // messages it sends share one run of sequence numbers, beginning at 1.
    FrameSender(MessageChannel& channel, const RecorderOptions& options)
        : channel_(channel), options_(options) {}

    // Has to come before the first frame of the channel, so that the client knows how to decode
    // it. The audio format follows only where the channel has audio.
    bool Formats(const RecordedChannel& recorded) {
        return Send(recorded.number, REC_FRAME_VIDEO_FORMAT,
                    VideoFormatPacket(options_.recordWidth, options_.recordHeight), false, 0) &&
               (!recorded.audio ||
                Send(recorded.number, REC_FRAME_AUDIO_FORMAT, AudioFormatPacket(), false, 0));
    }

    // The picture recorded at `timeUs`; key frames only at high speeds and backwards.
    bool Video(const RecordedChannel& recorded, bool keyFramesOnly, std::int64_t timeUs) {
        std::string error;
        // A picture that cannot be made gives false just as a failed send does, so the callers end
        // the connection in both cases.
        const EncodedFrame* frame = recorded.timeline->FrameAt(timeUs, keyFramesOnly, &error);
        return frame != nullptr &&
               Send(recorded.number, REC_FRAME_VIDEO, frame->data, frame->key, timeUs);
    }

    bool Audio(const RecordedChannel& recorded, std::int64_t timeUs) {
        return Send(recorded.number, REC_FRAME_AUDIO, AudioToneFrame(), false, timeUs);
    }

    bool Send(int number, std::uint32_t type, const std::vector<std::uint8_t>& data, bool key,
              std::int64_t timeUs) {
        RecFrameHeader frame{};
        frame.frameType = type;
        frame.channel = static_cast<std::uint32_t>(number);
        frame.dataLength = static_cast<std::uint32_t>(data.size());
        frame.keyFrame = key ? 1 : 0;
        frame.width = static_cast<std::uint32_t>(options_.recordWidth);
        frame.height = static_cast<std::uint32_t>(options_.recordHeight);
        frame.frameRate = kRecordFramesPerSecond;
        frame.streamFlags = kRecStreamFlagMain;
        // A negative time would turn into a huge unsigned one, so it goes out as 0, as does each
        // time when the options say the recorder does not know it.
        frame.timestampUs =
            static_cast<std::uint64_t>(timeUs < 0 || options_.playbackTimeUnknown ? 0 : timeUs);
        // Header and data travel as the payload of one message. The buffer is a member so that its
        // memory is reused from frame to frame.
        message_.clear();
        EncodeFrameHeader(frame, message_);
        message_.insert(message_.end(), data.begin(), data.end());
        lastSendUs_ = ClockUs();
        return channel_.Send(REC_DATA_FRAME, ++sequence_, 0, message_);
    }

    // REC_DATA_IDLE when nothing went out for a second.
    bool KeepAlive() {
        // True also means that nothing had to be sent yet; false comes only from a failed send.
        // Each frame sent puts the next idle message off.
        if (ClockUs() - lastSendUs_ < kRecDataIdleMs * 1000) {
            return true;
        }
        lastSendUs_ = ClockUs();
        return channel_.Send(REC_DATA_IDLE, ++sequence_, 0, {});
    }

    // The payload is empty at the end of a playback and holds the number of frames sent at the end
    // of a download.
    bool End(std::vector<std::uint8_t> payload) {
        lastSendUs_ = ClockUs();
        return channel_.Send(REC_DATA_END, ++sequence_, 0, payload);
    }

private:
    MessageChannel& channel_;
    const RecorderOptions& options_;
    std::vector<std::uint8_t> message_;
    std::uint32_t sequence_ = 0;
    std::int64_t lastSendUs_ = ClockUs();
};

// Builds the format block announced at the start of a talk. The buffer is first made large enough
// for the ADPCM block and then cut to the bytes written.
std::vector<std::uint8_t> TalkWaveFormat(std::uint16_t tag) {
    std::vector<std::uint8_t> out(kImaAdpcmFormatBytes);
    std::size_t bytes = 0;
    if (tag == kWaveFormatALaw) {
        bytes = WriteWaveFormat(MakeALawFormat(), out.data(), out.size());
    } else if (tag == kWaveFormatImaAdpcm) {
        bytes = WriteWaveFormat(MakeImaAdpcmFormat(), out.data(), out.size());
    } else {
        // Plain PCM, which the client's codecs do not take.
        out.clear();
        WireWriter w(out);
        w.U16(kWaveFormatPcm);
        w.U16(1);
        w.U32(8000);
        // Bytes per second: 8000 samples of 2 bytes each. The last field says that no extra format
        // bytes follow.
        w.U32(16000);
        w.U16(2);
        w.U16(16);
        w.U16(0);
        return out;
    }
    out.resize(bytes);
    return out;
}

}  // namespace

// Returns at once when there is no stall, and otherwise looks again every 10 ms. False means that
// the server stops or the connection was shut down, so the serving loops use it as their
// condition.
bool RecorderServer::WaitWhileStalled(Connection& connection) {
    while (stalled_ && running_ && !connection.channel->IsShutDown()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return running_ && !connection.channel->IsShutDown();
}

// Serves one playback connection on the calling thread. Everything that can be refused is checked
// before the REC_OK answer; after it come the formats, and then a loop that takes turns between
// control messages and frames. The loop ends when the client closes, a send fails or an unexpected
// message arrives, but not at the end of the recordings, since the client may still seek.
void RecorderServer::ServePlayback(Connection& connection, const RecMessage& request) {
    MessageChannel& channel = *connection.channel;
    WireReader r(request.payload.data(), request.payload.size());
    std::uint32_t start = r.U32();
    std::uint32_t end = r.U32();
    std::uint32_t count = r.U32();
    std::vector<int> numbers;
    std::set<int> distinct;
    // The count is limited before it is multiplied, so count * 4 cannot overflow. Three channels
    // need exactly 12 more bytes; both missing and surplus bytes refuse the request.
    bool valid = r.ok() && count >= 1 && count <= kMaxPlaybackChannels && start < end &&
                 r.remaining() == count * 4;
    for (std::uint32_t i = 0; valid && i < count; ++i) {
        std::int32_t number = r.I32();
        // The insert fails for a number already seen, so naming a channel twice refuses the whole
        // request.
        valid = number >= 0 && number < model_.TotalChannels() && distinct.insert(number).second;
        numbers.push_back(number);
    }
    if (!valid) {
        channel.Send(REC_DATA_PLAYBACK, request.header.sequence, REC_ERR_BAD_PARAMETER, {});
        Log("playback request refused: bad channels or times");
        return;
    }
    int channels = static_cast<int>(numbers.size());
    // Adds first and checks after, in one atomic step, so two connections cannot both take the
    // last free channels. With 14 in use and a limit of 16, a request for 4 makes 18, is refused
    // and puts the count back to 14.
    if ((playbackChannels_ += channels) > model_.Options().maxPlaybackChannels) {
        playbackChannels_ -= channels;
        channel.Send(REC_DATA_PLAYBACK, request.header.sequence, REC_ERR_BUSY, {});
        Log("playback request refused: no free playback channel");
        return;
    }
    // Gives the channels back on each way out from here on. It is created after the check because
    // the refusal above has already returned its own share.
    struct ChannelCount {
        std::atomic<int>& count;
        int taken;
        ~ChannelCount() { count -= taken; }
    } channelCount{playbackChannels_, channels};
    std::vector<RecordedChannel> recorded(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        std::string error;
        // Done for all channels before the answer, because a refusal can no longer be sent once
        // REC_OK is out.
        if (!LoadChannel(numbers[i], model_.Options(), &recorded[i], &error)) {
            channel.Send(REC_DATA_PLAYBACK, request.header.sequence, REC_ERR_REFUSED, {});
            Log("playback request refused: %s", error.c_str());
            return;
        }
    }
    // A scripted answer has already shut the connection down, so there is nothing left to serve.
    if (!channel.Send(REC_DATA_PLAYBACK, request.header.sequence, REC_OK, {}) ||
        SendScripted(channel)) {
        return;
    }
    Log("playback of %d channel(s) from %u to %u started", channels, start, end);
    FrameSender sender(channel, model_.Options());
    for (const RecordedChannel& one : recorded) {
        if (!sender.Formats(one)) {
            return;
        }
    }
    PlaybackSchedule schedule(model_.Recordings(), numbers, start, end, ClockUs());
    bool endSent = false;
    while (WaitWhileStalled(connection)) {
        // Going round again lets the loop condition notice if the fault ended the connection.
        if (ApplyPendingFault(connection)) {
            continue;
        }
        ScheduledFrame frame;
        // Asked anew in each round, since a control message may have changed which frame is next
        // or when it is due.
        bool have = schedule.Peek(ClockUs(), &frame);
        // Control messages are read between frames, also when frames are overdue.
        int waitMs = have ? static_cast<int>(std::clamp<std::int64_t>(
                                (frame.dueUs - ClockUs() + 999) / 1000, 0, kSliceMs))
                          : kSliceMs;
        // The wait is rounded up to whole milliseconds, so that a frame due in 1200 us waits 2 ms
        // instead of waking early. An overdue frame gives 0, which only looks whether a message is
        // there, and one due in 120 ms is waited for in slices of 50.
        if (channel.WaitReadable(waitMs)) {
            RecMessage control;
            std::string error;
            IoStatus status = channel.Receive(control, kRequestWaitMs, 64, &error);
            if (status != IoStatus::Ok) {
                if (status != IoStatus::Closed) {
                    Log("playback connection: %s %s", IoStatusName(status), error.c_str());
                }
                break;
            }
            WireReader c(control.payload.data(), control.payload.size());
            std::uint32_t command = c.U32();
            std::uint32_t value = c.U32();
            // Exactly two 32-bit values are expected. A malformed or foreign message closes the
            // connection, while a well-formed command the schedule refuses is only answered with
            // an error.
            if (control.header.command != REC_DATA_PLAYBACK_CONTROL || !c.ok() ||
                c.remaining() != 0) {
                Log("playback connection: unexpected %s closes it",
                    CommandName(control.header.command));
                break;
            }
            std::uint8_t result = schedule.Control(command, value);
            {
                // Refused commands are noted too, and before the answer goes out, so a test that
                // has the answer finds the command in the list.
                std::lock_guard<std::mutex> guard(playControlsLock_);
                playControls_.emplace_back(command, value);
            }
            Log("playback control %u %u: %s", command, value,
                result == REC_OK ? "done" : "refused");
            if (!channel.Send(REC_DATA_PLAYBACK_CONTROL, control.header.sequence, result, {})) {
                break;
            }
            // A seek or a change of direction can bring frames back, and their end then has to be
            // announced again.
            endSent = false;
            // Back to the top without sending: the frame peeked before the command is no longer
            // valid, and further commands already waiting are taken first.
            continue;
        }
        if (!have) {
            ++playbackIdleRounds_;
            // Having no frame means either a pause or the end, and only the end is announced,
            // once. A paused playback with frames left gets idle messages instead, as does one
            // that stays open after its end.
            if (!endSent && schedule.AtEnd()) {
                endSent = true;
                if (!sender.End({})) {
                    break;
                }
            } else if (!sender.KeepAlive()) {
                break;
            }
            continue;
        }
        // The wait was cut to one slice, so the frame may still lie in the future; the next round
        // waits on.
        if (frame.dueUs > ClockUs()) {
            continue;
        }
        if (frameDelayMs_ > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(frameDelayMs_));
        }
        // The schedule was built from the same numbers as this list, so the search finds its
        // channel.
        auto one = std::find_if(recorded.begin(), recorded.end(), [&](const RecordedChannel& c) {
            return c.number == frame.channel;
        });
        // Audio goes along only forward at normal speed. Each picture takes one audio frame with
        // it, bearing the same time.
        if (!sender.Video(*one, frame.keyFramesOnly, frame.timeUs) ||
            (one->audio && frame.normalSpeed && !sender.Audio(*one, frame.timeUs))) {
            break;
        }
        // Only after the sends have succeeded: Pop advances the channel and picks the frame that
        // follows.
        schedule.Pop();
        ++recordedFramesSent_;
        endSent = false;
    }
    Log("playback ended");
}

// Sends a whole time range of one channel as fast as the client takes it, with no schedule and no
// control messages. The answer announces the number of frames and the end message repeats the
// number sent, so the client can compare the two.
void RecorderServer::ServeDownload(Connection& connection, const RecMessage& request) {
    MessageChannel& channel = *connection.channel;
    WireReader r(request.payload.data(), request.payload.size());
    std::int32_t number = r.I32();
    std::uint32_t start = r.U32();
    std::uint32_t end = r.U32();
    if (!r.ok() || r.remaining() != 0 || number < 0 || number >= model_.TotalChannels() ||
        start >= end) {
        channel.Send(REC_DATA_DOWNLOAD, request.header.sequence, REC_ERR_BAD_PARAMETER, {});
        Log("download request refused: channel index %d, %u-%u", number, start, end);
        return;
    }
    FrameCursor cursor = model_.Recordings().Frames(number, start, end);
    std::uint64_t total = cursor.TotalFrames();
    // The answer holds the total in 32 bits, so a larger one is refused in the same way as an
    // empty range.
    if (total == 0 || total > 0xFFFFFFFFu) {
        channel.Send(REC_DATA_DOWNLOAD, request.header.sequence, REC_ERR_NOT_FOUND, {});
        Log("download request refused: nothing recorded on CH%02d in %u-%u", number + 1, start,
            end);
        return;
    }
    RecordedChannel recorded;
    std::string error;
    if (!LoadChannel(number, model_.Options(), &recorded, &error)) {
        channel.Send(REC_DATA_DOWNLOAD, request.header.sequence, REC_ERR_REFUSED, {});
        Log("download request refused: %s", error.c_str());
        return;
    }
    std::vector<std::uint8_t> reply;
    WireWriter(reply).U32(static_cast<std::uint32_t>(total));
    if (!channel.Send(REC_DATA_DOWNLOAD, request.header.sequence, REC_OK, reply) ||
        SendScripted(channel)) {
        return;
    }
    Log("download of CH%02d, %u-%u (%llu frames) started", number + 1, start, end,
        static_cast<unsigned long long>(total));
    FrameSender sender(channel, model_.Options());
    if (!sender.Formats(recorded)) {
        return;
    }
    std::uint64_t sent = 0;
    std::int64_t timeUs = 0;
    // Stall and fault are looked at before each frame, so both also take effect in the middle of a
    // download.
    while (cursor.Next(&timeUs)) {
        if (!WaitWhileStalled(connection)) {
            return;
        }
        if (ApplyPendingFault(connection)) {
            return;  // the client closes on it
        }
        if (frameDelayMs_ > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(frameDelayMs_));
        }
        // When a send fails the function returns without an end message, so the end message stands
        // only for a complete download. The count in the log is of pictures; audio frames are not
        // counted.
        if (!sender.Video(recorded, false, timeUs) ||
            (recorded.audio && !sender.Audio(recorded, timeUs))) {
            Log("download of CH%02d ended after %llu frames", number + 1,
                static_cast<unsigned long long>(sent));
            return;
        }
        ++sent;
        ++recordedFramesSent_;
    }
    std::vector<std::uint8_t> done;
    WireWriter(done).U32(static_cast<std::uint32_t>(sent));
    sender.End(done);
    Log("download of CH%02d complete", number + 1);
    // The client closes once it has the end; anything else it sends ends the connection too.
    RecMessage ignored;
    std::string why;
    // At most 200 slices of 50 ms, about 10 s. Only a timeout keeps waiting; a close, an error or
    // a message ends it.
    for (int waited = 0; running_ && waited < 10000; waited += kSliceMs) {
        if (channel.Receive(ignored, kSliceMs, 64, &why, kRequestWaitMs) != IoStatus::Timeout) {
            break;
        }
    }
}

// Serves the one talk the recorder allows at a time. What the client says is decoded and captured;
// what goes back is either an echo of it or a tone, depending on the options.
void RecorderServer::ServeTalk(Connection& connection, const RecMessage& request) {
    MessageChannel& channel = *connection.channel;
    WireReader r(request.payload.data(), request.payload.size());
    std::uint32_t mode = r.U32();
    if (!r.ok() || r.remaining() != 0 || mode != kRecTalkModeTwoWay) {
        channel.Send(REC_DATA_TALK, request.header.sequence, REC_ERR_BAD_PARAMETER, {});
        Log("talk request refused: mode %u", mode);
        return;
    }
    // Tests and sets the flag in one step, so of two simultaneous requests only one gets the talk.
    if (talking_.exchange(true)) {
        channel.Send(REC_DATA_TALK, request.header.sequence, REC_ERR_BUSY, {});
        Log("talk request refused: a talk runs");
        return;
    }
    // Frees the talk on each way out. It comes after the busy check, or a refused request would
    // clear the flag of the talk that is running.
    struct TalkFlag {
        std::atomic<bool>& flag;
        ~TalkFlag() { flag = false; }
    } talkFlag{talking_};
    const RecorderOptions& options = model_.Options();
    std::vector<std::uint8_t> format = TalkWaveFormat(options.talkFormatTag);
    AudioEncoder encoder;
    AudioDecoder decoder;
    // False when either codec does not take the format, as with plain PCM. The bytes then pass
    // unchanged in both directions.
    bool coded = encoder.Init(format.data(), format.size()) == AudioCodecStatus::Ok &&
                 decoder.Init(format.data(), format.size()) == AudioCodecStatus::Ok;
    if (!channel.Send(REC_DATA_TALK, request.header.sequence, REC_OK, {}) ||
        SendScripted(channel)) {
        return;
    }
    Log("talk started (%s, format tag %u)", options.talkEcho ? "echo" : "tone",
        options.talkFormatTag);
    FrameSender sender(channel, options);
    // The client needs the format before the first audio, so it goes out ahead of everything else.
    if (!sender.Send(0, REC_FRAME_TALK_FORMAT, format, false, 0)) {
        return;
    }
    // What goes back: a 1 kHz tone, or the PCM heard and not yet sent back, at most the last
    // few seconds of it (a client sending faster than it is echoed loses the oldest).
    std::deque<std::uint8_t> outgoing;
    std::vector<std::uint8_t> echo;
    std::vector<std::uint8_t> encoded;
    std::int64_t nextToneUs = ClockUs();
    // Runs on from frame to frame, so the sine continues without a jump where two frames meet.
    std::uint64_t toneSample = 0;
    auto sendPcm = [&](const std::uint8_t* pcm, std::size_t bytes) {
        if (!coded) {
            return sender.Send(0, REC_FRAME_TALK_AUDIO, std::vector<std::uint8_t>(pcm, pcm + bytes),
                               false, 0);
        }
        // Room for the whole encoded result, cut afterwards to what the encoder really wrote. An
        // encoding error returns false and so ends the talk like a failed send.
        encoded.assign(EncodedBytes(encoder.Format(), bytes), 0);
        std::size_t written = 0;
        if (encoder.Encode(pcm, bytes, encoded.data(), encoded.size(), &written) !=
            AudioCodecStatus::Ok) {
            return false;
        }
        encoded.resize(written);
        return sender.Send(0, REC_FRAME_TALK_AUDIO, encoded, false, 0);
    };
    std::vector<std::uint8_t> pcm(kRecTalkFrameMaxSamples * 2);
    while (WaitWhileStalled(connection)) {
        // An echo has no timetable and waits a full slice for the client; a tone waits no longer
        // than until its next frame is due.
        std::int64_t waitUs = options.talkEcho ? kSliceMs * 1000 : nextToneUs - ClockUs();
        int waitMs = static_cast<int>(std::clamp<std::int64_t>(waitUs / 1000, 0, kSliceMs));
        if (channel.WaitReadable(waitMs)) {
            RecMessage audio;
            std::string error;
            IoStatus status = channel.Receive(audio, kRequestWaitMs, kRecMaxPayloadBytes, &error);
            if (status != IoStatus::Ok) {
                if (status != IoStatus::Closed) {
                    Log("talk connection: %s %s", IoStatusName(status), error.c_str());
                }
                break;
            }
            if (audio.header.command != REC_DATA_TALK_AUDIO || audio.payload.empty()) {
                Log("talk connection: unexpected %s closes it", CommandName(audio.header.command));
                break;
            }
            // Counted before decoding, so messages with undecodable audio are included.
            ++talkMessages_;
            std::vector<std::uint8_t> heard;
            if (coded) {
                heard.assign(DecodedBytes(decoder.Format(), audio.payload.size()), 0);
                std::size_t written = 0;
                // An empty buffer means the payload is too short to yield any sample. Bad audio is
                // only skipped and the talk goes on.
                if (heard.empty() ||
                    decoder.Decode(audio.payload.data(), audio.payload.size(), heard.data(),
                                   heard.size(), &written) != AudioCodecStatus::Ok) {
                    Log("talk connection: undecodable audio of %zu bytes ignored",
                        audio.payload.size());
                    continue;
                }
                heard.resize(written);
            } else {
                heard = audio.payload;
            }
            Capture(heard);
            if (options.talkEcho) {
                outgoing.insert(outgoing.end(), heard.begin(), heard.end());
                // Measured before the trimming below, so the peak can exceed the limit.
                if (outgoing.size() > talkEchoPeak_) {
                    talkEchoPeak_ = outgoing.size();
                }
                if (outgoing.size() > kMaxEchoBytes) {
                    // Drops the oldest bytes, an even number of them, so that the queue still
                    // begins on a whole 16-bit sample. With the limit of 64000, a queue of 64003
                    // bytes loses 2.
                    outgoing.erase(outgoing.begin(),
                                   outgoing.begin() +
                                       static_cast<std::ptrdiff_t>(
                                           (outgoing.size() - kMaxEchoBytes) & ~std::size_t{1}));
                }
            }
            // The echo is sent only in rounds in which nothing arrived, so the queue grows while
            // the client sends without a break.
            continue;
        }
        if (options.talkEcho) {
            bool ok = true;
            while (ok && outgoing.size() >= 2) {
                // Full frames first, then the rest, in whole samples. At 1600 samples a frame,
                // 7001 queued bytes go out as 3200, 3200 and 600, and the odd byte stays until its
                // other half arrives.
                std::size_t bytes = std::min<std::size_t>(outgoing.size() & ~std::size_t{1},
                                                          kRecTalkFrameMaxSamples * 2);
                echo.assign(outgoing.begin(),
                            outgoing.begin() + static_cast<std::ptrdiff_t>(bytes));
                outgoing.erase(outgoing.begin(),
                               outgoing.begin() + static_cast<std::ptrdiff_t>(bytes));
                ok = sendPcm(echo.data(), bytes);
            }
            // With nothing to echo, the idle message still shows the client that the connection is
            // alive.
            if (!ok || !sender.KeepAlive()) {
                break;
            }
            continue;
        }
        // The wait is at most 50 ms and rounded down, so it takes several rounds to reach a frame
        // 200 ms away.
        if (ClockUs() < nextToneUs) {
            continue;
        }
        // Counted from the last due time and not from now, so small delays do not add up. After a
        // stall of one second the five frames missed go out one right after the other.
        nextToneUs += kTalkFrameUs;
        for (std::size_t i = 0; i < kRecTalkFrameMaxSamples; ++i, ++toneSample) {
            // At 8000 samples a second a 1000 Hz wave repeats every 8 samples, so 1600 samples
            // hold 200 full waves. The peak of 6000 stays well within 16 bits.
            auto sample = static_cast<std::int16_t>(
                6000.0 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(toneSample) / 8000.0));
            StoreU16(pcm.data() + 2 * i, static_cast<std::uint16_t>(sample));
        }
        if (!sendPcm(pcm.data(), pcm.size())) {
            break;
        }
    }
    Log("talk ended");
}

// Replaces the rest of a conversation with bytes set by a test. True means that the connection is
// finished and the caller must return; without a script it returns false and changes nothing.
bool RecorderServer::SendScripted(MessageChannel& channel) {
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard<std::mutex> guard(scriptLock_);
        if (!haveScript_) {
            return false;
        }
        // Copied so that the lock is not held during a send that may block.
        bytes = script_;
    }
    // An empty script sends nothing and only closes the connection.
    if (!bytes.empty()) {
        channel.SendRaw(bytes.data(), bytes.size());
    }
    // What the client says after it is not read: the connection ends here.
    channel.Shutdown();
    return true;
}

// Keeps the newest 60 s heard. The lock is needed because TalkCapture may read from another thread
// while a talk is appending.
void RecorderServer::Capture(const std::vector<std::uint8_t>& pcm) {
    std::lock_guard<std::mutex> guard(captureLock_);
    capture_.insert(capture_.end(), pcm.begin(), pcm.end());
    if (capture_.size() > kMaxCaptureBytes) {
        // Rounded down to an even number, so a sample is not cut in half and the rest stays
        // aligned.
        std::size_t drop = (capture_.size() - kMaxCaptureBytes) & ~std::size_t{1};
        capture_.erase(capture_.begin(), capture_.begin() + static_cast<std::ptrdiff_t>(drop));
    }
}

// Returns a copy of the commands and values in the order they came in, including those the
// schedule refused.
std::vector<std::pair<std::uint32_t, std::uint32_t>> RecorderServer::PlayControls() {
    std::lock_guard<std::mutex> guard(playControlsLock_);
    return playControls_;
}

// A copy made under the lock, so it stays as it is while a running talk goes on adding audio.
std::vector<std::uint8_t> RecorderServer::TalkCapture() {
    std::lock_guard<std::mutex> guard(captureLock_);
    return std::vector<std::uint8_t>(capture_.begin(), capture_.end());
}

}  // namespace devsim
