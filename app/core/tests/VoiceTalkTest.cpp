// Voice talk against simulated recorders, with a sound system that records a tone and keeps
// what is played.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "RecorderFixture.h"
#include "audio/WaveAudio.h"
#include "core/VoiceTalk.h"
#include "corvane/AudioCodec.h"

namespace {

constexpr double kMicrophoneHz = 440;
constexpr double kRecorderToneHz = 1000;  // what a simulated recorder plays back

// Capture delivers a continuous 440 Hz tone (ten times faster than real time); playback keeps
// every byte written and the format it was opened with.
class ToneAudio : public audio::AudioBackend {
public:
    ToneAudio() { audio::SetAudioBackend(this); }
    ~ToneAudio() override { audio::SetAudioBackend(nullptr); }

    std::unique_ptr<audio::PcmStream> OpenPlayback(const WAVEFORMATEX& format) override {
        std::lock_guard guard(lock_);
        playerFormat_ = format;
        ++playerOpens_;
        return std::make_unique<Stream>(*this);
    }
    std::unique_ptr<audio::PcmStream> OpenCapture(const WAVEFORMATEX& format) override {
        std::lock_guard guard(lock_);
        ++captureOpens_;
        if (refuseCapture_ || format.wFormatTag != WAVE_FORMAT_PCM) {
            return nullptr;
        }
        return std::make_unique<Stream>(*this);
    }

    // While held, capture delivers nothing.
    void HoldCapture(bool held) {
        {
            std::lock_guard guard(lock_);
            captureHeld_ = held;
        }
        changed_.notify_all();
    }
    void RefuseCapture(bool refuse) {
        std::lock_guard guard(lock_);
        refuseCapture_ = refuse;
    }
    std::vector<std::int16_t> Played() {
        std::lock_guard guard(lock_);
        std::vector<std::int16_t> samples(played_.size() / 2);
        std::memcpy(samples.data(), played_.data(), samples.size() * 2);
        return samples;
    }
    std::size_t PlayedBytes() {
        std::lock_guard guard(lock_);
        return played_.size();
    }
    WAVEFORMATEX PlayerFormat() {
        std::lock_guard guard(lock_);
        return playerFormat_;
    }
    int PlayerOpens() {
        std::lock_guard guard(lock_);
        return playerOpens_;
    }
    int CaptureOpens() {
        std::lock_guard guard(lock_);
        return captureOpens_;
    }
    // Capture waits, held, for its next chunk.
    bool CaptureParked() {
        std::lock_guard guard(lock_);
        return captureParked_;
    }

private:
    class Stream : public audio::PcmStream {
    public:
        explicit Stream(ToneAudio& audio) : audio_(audio) {}
        bool Write(const std::uint8_t* bytes, std::size_t count) override {
            std::lock_guard guard(audio_.lock_);
            audio_.played_.insert(audio_.played_.end(), bytes, bytes + count);
            return true;
        }
        bool Read(std::uint8_t* bytes, std::size_t count) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::unique_lock guard(audio_.lock_);
            audio_.changed_.wait(guard, [&] {
                const bool go = !audio_.captureHeld_ || aborted_;
                audio_.captureParked_ = !go;
                return go;
            });
            if (aborted_) {
                aborted_ = false;
                return false;
            }
            for (std::size_t i = 0; i + 1 < count; i += 2, ++audio_.toneSample_) {
                auto sample = static_cast<std::int16_t>(
                    8000 * std::sin(2 * std::numbers::pi * kMicrophoneHz *
                                    static_cast<double>(audio_.toneSample_) / 8000.0));
                std::memcpy(bytes + i, &sample, 2);
            }
            return true;
        }
        void Abort() override {
            {
                std::lock_guard guard(audio_.lock_);
                aborted_ = true;
            }
            audio_.changed_.notify_all();
        }

    private:
        ToneAudio& audio_;
        bool aborted_ = false;  // guarded by audio_.lock_
    };

    std::mutex lock_;  // guards everything below
    std::condition_variable changed_;
    std::vector<std::uint8_t> played_;
    WAVEFORMATEX playerFormat_{};
    int playerOpens_ = 0;
    int captureOpens_ = 0;
    bool captureHeld_ = false;
    bool captureParked_ = false;
    bool refuseCapture_ = false;
    std::uint64_t toneSample_ = 0;
};

// Share of the signal's power at `hz` (Goertzel), 0-1; about 1 for a clean tone.
double ToneShare(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count,
                 double hz) {
    if (from + count > samples.size() || count == 0) {
        return 0;
    }
    double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / 8000.0);
    double previous = 0;
    double beforePrevious = 0;
    double energy = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        double value = samples[i];
        double current = value + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
        energy += value * value;
    }
    double power = previous * previous + beforePrevious * beforePrevious -
                   coefficient * previous * beforePrevious;
    return energy > 0 ? 2 * power / (static_cast<double>(count) * energy) : 0;
}

std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& pcm) {
    std::vector<std::int16_t> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
    return samples;
}

class VoiceTalkTest : public RecorderFixture {
protected:
    devsim::RecorderServer& StartTalkRecorder(std::uint16_t formatTag, bool echo) {
        devsim::RecorderOptions options;
        options.talkFormatTag = formatTag;
        options.talkEcho = echo;
        options.recordings.days = 0;
        return StartRecorder(options);
    }

    ToneAudio audio_;
};

// One talk object, two talks: first with an A-law recorder that plays its tone, then with an
// IMA-ADPCM recorder that echoes. Each talk codes with its own recorder's codec, which its
// stop releases.
TEST_F(VoiceTalkTest, TalksWithTwoRecordersEachInItsOwnCodec) {
    devsim::RecorderServer& hall = StartTalkRecorder(corvane::kWaveFormatALaw, false);
    devsim::RecorderServer& yard = StartTalkRecorder(corvane::kWaveFormatImaAdpcm, true);
    std::int32_t hallId = LoggedIn(hall, "hall");
    std::int32_t yardId = LoggedIn(yard, "yard");
    CVoiceTalk talk(manager_.get());

    ASSERT_TRUE(talk.Start(hallId));
    EXPECT_FALSE(talk.Start(yardId)) << "one talk at a time";
    // The recorder hears the microphone's tone, decoded with its codec...
    ASSERT_TRUE(WaitFor([&] { return hall.TalkCapture().size() >= 3 * 3200; }));
    std::vector<std::int16_t> heard = Samples(hall.TalkCapture());
    EXPECT_GT(ToneShare(heard, heard.size() - 3200, 3200, kMicrophoneHz), 0.8);
    // ...and the player plays its tone, decoded to 16-bit PCM.
    ASSERT_TRUE(WaitFor([&] { return audio_.PlayedBytes() >= 3 * 3200; }));
    std::vector<std::int16_t> played = audio_.Played();
    EXPECT_GT(ToneShare(played, played.size() - 3200, 3200, kRecorderToneHz), 0.8);
    WAVEFORMATEX player = audio_.PlayerFormat();
    EXPECT_EQ(player.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(player.nSamplesPerSec, 8000u);
    EXPECT_EQ(player.wBitsPerSample, 16);
    EXPECT_EQ(player.nBlockAlign, 2);
    EXPECT_EQ(player.nAvgBytesPerSec, 16000u);
    const int hallDecoder = talk.GetDecoderHandle();
    const int hallEncoder = talk.GetEncoderHandle();
    ASSERT_GT(hallDecoder, 0);
    ASSERT_GT(hallEncoder, 0);

    ASSERT_TRUE(talk.Stop());
    EXPECT_FALSE(talk.IsRunning());
    EXPECT_EQ(talk.GetDecoderHandle(), -1);
    EXPECT_EQ(talk.GetEncoderHandle(), -1);
    char out[3200];
    int outBytes = 0;
    EXPECT_EQ(manager_->DecodeAudioFrame(hallId, hallDecoder, "\xD5\xD5", 2, out, &outBytes), 0)
        << "the stop left the decoder behind";
    EXPECT_EQ(manager_->EncodeAudioFrame(hallId, hallEncoder, out, 3200, out, &outBytes), 0)
        << "the stop left the encoder behind";
    ASSERT_TRUE(WaitFor([&] { return hall.ConnectionCount(devsim::ConnectionKind::Talk) == 0; }));
    const int hallMessages = hall.TalkMessagesReceived();
    const std::size_t playedAfterHall = audio_.PlayedBytes();

    ASSERT_TRUE(talk.Start(yardId));
    ASSERT_TRUE(WaitFor([&] { return yard.TalkCapture().size() >= 3 * 3200; }));
    heard = Samples(yard.TalkCapture());
    EXPECT_GT(ToneShare(heard, heard.size() - 3200, 3200, kMicrophoneHz), 0.8)
        << "not coded as IMA-ADPCM";
    // The echo comes back through the IMA-ADPCM decoder.
    ASSERT_TRUE(WaitFor([&] { return audio_.PlayedBytes() >= playedAfterHall + 3 * 3200; }));
    played = audio_.Played();
    EXPECT_GT(ToneShare(played, played.size() - 3200, 3200, kMicrophoneHz), 0.8);
    EXPECT_NE(talk.GetDecoderHandle(), hallDecoder);
    EXPECT_EQ(audio_.PlayerOpens(), 1) << "a player of the same PCM format stays open";
    ASSERT_TRUE(talk.Stop());
    EXPECT_EQ(hall.TalkMessagesReceived(), hallMessages) << "the first recorder heard more";
}

TEST_F(VoiceTalkTest, PlainPcmRecorderGetsNoCodecAndHearsNothing) {
    devsim::RecorderServer& recorder = StartTalkRecorder(corvane::kWaveFormatPcm, false);
    std::int32_t device = LoggedIn(recorder, "dvr");
    CVoiceTalk talk(manager_.get());

    ASSERT_TRUE(talk.Start(device));
    ASSERT_TRUE(
        WaitFor([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Talk) == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // several frames each way
    EXPECT_EQ(recorder.TalkMessagesReceived(), 0);
    EXPECT_EQ(audio_.PlayedBytes(), 0u);
    EXPECT_EQ(talk.GetDecoderHandle(), -1);
    EXPECT_TRUE(talk.Stop());
}

TEST_F(VoiceTalkTest, OnlyWholeChunksAreSentAndMutingKeepsTheMicrophoneSending) {
    devsim::RecorderServer& recorder = StartTalkRecorder(corvane::kWaveFormatALaw, false);
    std::int32_t device = LoggedIn(recorder, "dvr");
    CVoiceTalk talk(manager_.get());

    ASSERT_TRUE(talk.Start(device));
    ASSERT_TRUE(WaitFor([&] { return recorder.TalkMessagesReceived() >= 2; }));
    audio_.HoldCapture(true);
    // Chunks already recorded reach the recorder; then the microphone is silent.
    ASSERT_TRUE(WaitFor([&] { return audio_.CaptureParked(); }));
    const int before = test_wait::Settled([&] { return recorder.TalkMessagesReceived(); });
    std::vector<char> chunk(3200, 0x11);
    CVoiceTalk::OnCaptured(&talk, chunk.data(), 3199);
    CVoiceTalk::OnCaptured(&talk, chunk.data(), 1600);
    CVoiceTalk::OnCaptured(&talk, chunk.data(), 3200);
    // A louder whole chunk behind them on the same connection (the held tone stays below
    // 8000): once it arrived, so did anything sent before it.
    std::vector<char> loud(3200, 0x55);
    CVoiceTalk::OnCaptured(&talk, loud.data(), 3200);
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<std::int16_t> heard = Samples(recorder.TalkCapture());
        return !heard.empty() && heard.back() > 15000;
    }));
    EXPECT_EQ(recorder.TalkMessagesReceived(), before + 2) << "a short chunk was sent";
    audio_.HoldCapture(false);

    // Muted: nothing more is played, the recorder keeps hearing the microphone.
    talk.SetMute(true);
    // A frame being played lands first.
    const std::size_t played = test_wait::Settled([&] { return audio_.PlayedBytes(); });
    const int heard = recorder.TalkMessagesReceived();
    ASSERT_TRUE(WaitFor([&] { return recorder.TalkMessagesReceived() >= heard + 5; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // two of the recorder's frames
    EXPECT_EQ(audio_.PlayedBytes(), played) << "played while muted";
    talk.SetMute(false);
    EXPECT_TRUE(WaitFor([&] { return audio_.PlayedBytes() > played; }));
    EXPECT_TRUE(talk.Stop());
}

TEST_F(VoiceTalkTest, FailedStartsLeaveNothingRunningAndIdleStopsCallNothing) {
    devsim::RecorderServer& recorder = StartTalkRecorder(corvane::kWaveFormatALaw, false);
    CVoiceTalk talk(manager_.get());

    // Idle: true, and neither the microphone nor the recorder is asked.
    EXPECT_TRUE(talk.Stop());
    EXPECT_TRUE(talk.Stop());
    EXPECT_EQ(audio_.CaptureOpens(), 0);

    // Not logged in: the recorder cannot be asked; the microphone is closed again.
    std::int32_t device = AddRecorder("dvr", "127.0.0.1", recorder.Port());
    EXPECT_FALSE(talk.Start(device));
    EXPECT_FALSE(talk.IsRunning());
    EXPECT_EQ(audio_.CaptureOpens(), 1);

    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitForLogin(device));
    // No microphone: nothing reaches the recorder.
    audio_.RefuseCapture(true);
    EXPECT_FALSE(talk.Start(device));
    EXPECT_EQ(recorder.ConnectionCount(devsim::ConnectionKind::Talk), 0);
    audio_.RefuseCapture(false);

    // The recorder already talks with another client: refused, microphone stopped again.
    ASSERT_GT(manager_->StartVoiceCom(device, nullptr, nullptr), 0);
    EXPECT_FALSE(talk.Start(device));
    EXPECT_EQ(manager_->StopVoiceCom(device), 1);
    // The recorder frees its talk once it sees the connection closed, a moment later.
    ASSERT_TRUE(
        WaitFor([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Talk) == 0; }));

    // The microphone was left free: a talk starts now.
    ASSERT_TRUE(talk.Start(device));
    EXPECT_TRUE(WaitFor([&] { return recorder.TalkMessagesReceived() >= 1; }));
    EXPECT_TRUE(talk.Stop());
}

}  // namespace
