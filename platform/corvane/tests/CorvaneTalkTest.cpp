/*
 * Sends synthesised sine tones through the SDK's audio codecs and a talk with a simulated
 * recorder, and checks what comes out by level and frequency rather than byte by byte. The
 * recorder delivers its audio format as the first thing a test needs: encoder and decoder are
 * built from that block, so the talk tests that use one wait for it in TalkLog before they go on.
 * Tone chunks are then encoded and sent, the recorder's capture is measured, and the frames it
 * sends back are decoded and measured the same way. A second fixture runs the codec calls with a
 * device handle and no login.
 */
#include <cmath>
#include <numbers>

#include "RecordTestSupport.h"
#include "corvane/ByteOrder.h"

using namespace CORVANE;

namespace {

// Makes 16-bit mono samples at 8000 Hz, two bytes each. `first` is the position of the first
// sample in a longer tone, so chunks made one after another join without a jump in phase: with
// 1600 samples a chunk, the second starts at first = 1600, which is t = 0.2 s. The amplitude has
// to stay within 32767 for the samples to fit.
std::vector<char> TonePcm(double hertz, double amplitude, std::size_t samples,
                          std::size_t first = 0) {
    std::vector<char> pcm(samples * 2);
    for (std::size_t i = 0; i < samples; ++i) {
        double t = static_cast<double>(first + i) / 8000.0;
        auto value = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * hertz * t)));
        corvane::StoreU16(reinterpret_cast<std::uint8_t*>(pcm.data()) + 2 * i,
                          static_cast<std::uint16_t>(value));
    }
    return pcm;
}

// Root mean square and frequency (from the zero crossings) of 16-bit PCM.
struct Signal {
    double rms = 0;
    double hertz = 0;
};

// Works on whole samples, so an odd last byte is ignored. With fewer than two samples there is
// nothing to compare, and both results stay 0.
Signal Measure(const std::uint8_t* pcm, std::size_t bytes) {
    Signal signal;
    std::size_t samples = bytes / 2;
    if (samples < 2) {
        return signal;
    }
    double sum = 0;
    int crossings = 0;
    int previous = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        int value = static_cast<std::int16_t>(corvane::LoadU16(pcm + 2 * i));
        sum += double(value) * value;
        // Zero counts as positive here, so a sample of exactly 0 between a negative and a positive
        // one gives one crossing, not two. The first sample has no predecessor and is left out.
        if (i > 0 && ((previous < 0) != (value < 0))) {
            ++crossings;
        }
        previous = value;
    }
    signal.rms = std::sqrt(sum / static_cast<double>(samples));
    // A sine changes sign twice a cycle, hence the division by 2. One second of a clean 500 Hz
    // tone starting at 0 gives 999 changes in 8000 samples, which comes out as 499.5 Hz; the
    // tolerances in the tests have to cover such an edge effect as well as the codec's noise.
    signal.hertz = crossings / 2.0 / (static_cast<double>(samples) / 8000.0);
    return signal;
}

// The recorder's side of a talk as the talk callback delivers it.
struct TalkLog {
    // Guards `format` and `frames`, which the callback fills while the test thread reads them. The
    // two counters are atomic so that a test can poll them without the lock.
    std::mutex lock;
    std::vector<std::uint8_t> format;
    std::vector<std::vector<std::uint8_t>> frames;
    // Counts callbacks of every frame type, also those whose data is not kept, so a comparison of
    // two readings shows whether anything at all arrived in between.
    std::atomic<int> calls{0};
    std::atomic<int> formatCalls{0};

    // `user` is the TalkLog given to CORVANE_StartVoiceCom, which therefore has to outlive the
    // talk. The bytes are copied into the log so that the test can look at them after the callback
    // has returned.
    static void OnTalk(_corvane_frame_info info, const char* data, void* user) {
        auto* self = static_cast<TalkLog*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        // Type 7 carries the format block and type 3 carries audio. The counter goes up after the
        // format is stored, so a test that has seen formatCalls reach 1 gets the complete block
        // from Format().
        if (info.frameType == 7) {
            self->format.assign(data, data + info.dataLength);
            ++self->formatCalls;
        } else if (info.frameType == 3) {
            self->frames.emplace_back(data, data + info.dataLength);
        }
        ++self->calls;
    }
    // Hands out a copy, so a test can decode the frames at leisure while the callback goes on
    // appending.
    std::vector<std::vector<std::uint8_t>> Frames() {
        std::lock_guard<std::mutex> guard(lock);
        return frames;
    }
    std::vector<std::uint8_t> Format() {
        std::lock_guard<std::mutex> guard(lock);
        return format;
    }
};

// One recorder setup: the tag of the format it announces (6 A-law, 17 IMA ADPCM, 1 plain PCM), and
// whether it returns the client's own audio or sends a tone of its own.
struct TalkCase {
    std::uint16_t formatTag;
    bool echo;
};

class TalkTest : public RecorderFixture, public ::testing::WithParamInterface<TalkCase> {
protected:
    // RecorderFixture::SetUp calls this while it builds the server, so the test parameter is in
    // effect before the recorder accepts its first connection. The base options are kept because
    // they hold the extra account.
    devsim::RecorderOptions Options() override {
        devsim::RecorderOptions options = RecorderFixture::Options();
        options.talkFormatTag = GetParam().formatTag;
        options.talkEcho = GetParam().echo;
        return options;
    }
    void SetUp() override {
        // Has to come before Login, which needs the server's port and an initialised SDK.
        RecorderFixture::SetUp();
        login = Login(&handle);
        ASSERT_GE(login, 1);
    }

    // Decodes every frame with one SDK decoder; all the PCM.
    std::vector<std::uint8_t> DecodeAll(int decoder,
                                        const std::vector<std::vector<std::uint8_t>>& frames) {
        std::vector<std::uint8_t> pcm;
        for (const auto& frame : frames) {
            // Room for 1600 samples of two bytes, 200 ms at 8000 Hz, which is the size of frame
            // the check below demands.
            char out[3200];
            int outBytes = 0;
            // EXPECT and not ASSERT: this function returns a value, and a fatal assertion can
            // stand only in a function returning void.
            EXPECT_EQ(CORVANE_DecodeAudioFrame(handle, decoder,
                                               reinterpret_cast<const char*>(frame.data()),
                                               static_cast<int>(frame.size()), out, &outBytes),
                      1);
            EXPECT_EQ(outBytes, 3200);  // frames of 1600 samples
            pcm.insert(pcm.end(), out, out + outBytes);
        }
        return pcm;
    }

    // Encodes `chunks` 200-ms chunks of a 500 Hz tone as the talk does and sends them.
    void SendTone(int encoder, int chunks) {
        for (int chunk = 0; chunk < chunks; ++chunk) {
            // The start position moves on by 1600 samples a chunk, so the recorder hears one
            // unbroken tone; a restart in mid-cycle would add false crossings to the frequency
            // measurement.
            std::vector<char> pcm =
                TonePcm(500, 8000, 1600, static_cast<std::size_t>(chunk) * 1600);
            char encoded[1620];
            int encodedBytes = 0;
            ASSERT_EQ(
                CORVANE_EncodeAudioFrame(handle, encoder, pcm.data(), 3200, encoded, &encodedBytes),
                1);
            // A-law takes one byte a sample, 1600 for a chunk. IMA ADPCM takes half a byte, 800
            // for a chunk, plus the headers of its blocks, which the limit of 840 leaves room for.
            ASSERT_LE(encodedBytes, GetParam().formatTag == 17 ? 840 : 1620);
            ASSERT_EQ(CORVANE_VoiceComSendData(handle, login, encoded,
                                               static_cast<unsigned int>(encodedBytes)),
                      1);
        }
    }

    int handle = 0;
    int login = 0;
};

}  // namespace

// Follows audio in both directions within one talk: format first, then codecs, then the client's
// tone to the recorder, then the recorder's frames back, and last the stop. The expected signal in
// the return direction depends on the echo parameter.
TEST_P(TalkTest, AudioTravelsBothWaysThroughTheCodecs) {
    TalkLog log;
    const auto sdkEnd = EndSdkBeforeLocals();
    int talk = CORVANE_StartVoiceCom(handle, login, 1, TalkLog::OnTalk, &log);
    ASSERT_GE(talk, 1);
    ASSERT_TRUE(WaitFor([&] { return log.formatCalls == 1; }));
    std::vector<std::uint8_t> format = log.Format();
    // Stops the test on a short block, because the next check reads the tag from its first two
    // bytes and both codecs are built from it.
    ASSERT_GE(format.size(), 18u);
    EXPECT_EQ(corvane::LoadU16(format.data()), GetParam().formatTag);
    int decoder = CORVANE_InitAudioDecoder(handle, reinterpret_cast<const char*>(format.data()),
                                           static_cast<int>(format.size()));
    int encoder = CORVANE_InitAudioEncoder(handle, reinterpret_cast<const char*>(format.data()),
                                           static_cast<int>(format.size()));
    ASSERT_GE(decoder, 1);
    ASSERT_GE(encoder, 1);
    // Encoders and decoders share one table of handles, so equal numbers would make one of them
    // unreachable.
    EXPECT_NE(decoder, encoder);

    // Five chunks of 200 ms make one second of audio, which is 16000 bytes once decoded.
    SendTone(encoder, 5);
    // The recorder heard a 500 Hz tone. It counts a message before it has decoded it: wait
    // for the decoded audio itself.
    std::vector<std::uint8_t> heard;
    ASSERT_TRUE(WaitFor([&] {
        heard = server->TalkCapture();
        return heard.size() >= 5u * 3200;
    }));
    // The wait above ends at this size or beyond; the exact comparison shows that the codecs
    // neither pad a chunk nor lose samples at its edges.
    EXPECT_EQ(heard.size(), 5u * 3200);
    EXPECT_EQ(server->TalkMessagesReceived(), 5);
    Signal signal = Measure(heard.data(), heard.size());
    EXPECT_NEAR(signal.hertz, 500, 10);
    // The RMS of a sine is its amplitude divided by the square root of 2: 8000 gives about 5657,
    // so 5057 to 6257 passes.
    EXPECT_NEAR(signal.rms, 8000 / std::sqrt(2.0), 600);

    // The client hears the recorder's 1 kHz tone, or its own 500 Hz tone echoed.
    ASSERT_TRUE(WaitFor([&] { return log.Frames().size() >= 5; }));
    // The log may have grown since the wait, so more than five frames can be decoded here. That
    // does no harm, as both measurements are relative to the length.
    std::vector<std::uint8_t> pcm = DecodeAll(decoder, log.Frames());
    signal = Measure(pcm.data(), pcm.size());
    EXPECT_NEAR(signal.hertz, GetParam().echo ? 500 : 1000, 20);
    // The recorder's own tone has amplitude 6000, an RMS of about 4243; the echo keeps the
    // client's 8000, about 5657.
    EXPECT_NEAR(signal.rms, (GetParam().echo ? 8000 : 6000) / std::sqrt(2.0), 700);

    EXPECT_EQ(CORVANE_StopVoiceCom(handle, login), 1);
    // Read after the stop has returned, so a callback that comes later shows up as a difference.
    // Waiting for the talk connection to disappear gives late frames time to arrive before the
    // second reading.
    int calls = log.calls;
    // Once the recorder has seen the talk end it sends nothing more: no callback after that.
    ASSERT_TRUE(
        WaitFor([&] { return server->ConnectionCount(devsim::ConnectionKind::Talk) == 0; }));
    EXPECT_EQ(log.calls, calls);
    EXPECT_EQ(CORVANE_ReleaseAudioDecoder(handle, decoder), 1);
    EXPECT_EQ(CORVANE_ReleaseAudioDecoder(handle, encoder), 1);  // one table for both
    // The handle is gone after the first release, so a second one reports 0.
    EXPECT_EQ(CORVANE_ReleaseAudioDecoder(handle, encoder), 0);
}

// A client talking faster than the echo goes back: the recorder keeps a few seconds of
// what it heard, not all of it.
TEST_P(TalkTest, EchoOfAFloodHoldsOnlyTheLastSeconds) {
    if (!GetParam().echo) {
        GTEST_SKIP() << "no echo";
    }
    TalkLog log;
    const auto sdkEnd = EndSdkBeforeLocals();
    ASSERT_GE(CORVANE_StartVoiceCom(handle, login, 1, TalkLog::OnTalk, &log), 1);
    ASSERT_TRUE(WaitFor([&] { return log.formatCalls == 1; }));
    std::vector<std::uint8_t> format = log.Format();
    int encoder = CORVANE_InitAudioEncoder(handle, reinterpret_cast<const char*>(format.data()),
                                           static_cast<int>(format.size()));
    ASSERT_GE(encoder, 1);
    // 150 chunks decode to 480000 bytes, about seven times what the check below lets the recorder
    // hold.
    SendTone(encoder, 150);  // 30 s at once
    ASSERT_TRUE(WaitFor([&] { return server->TalkMessagesReceived() == 150; }));
    // Four seconds at 16000 bytes a second plus one chunk of 3200: 67200 bytes.
    EXPECT_LE(server->TalkEchoPeakBytes(), 4u * 16000 + 3200);
    EXPECT_EQ(CORVANE_StopVoiceCom(handle, login), 1);
    EXPECT_EQ(CORVANE_ReleaseAudioDecoder(handle, encoder), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, TalkTest,
                         ::testing::Values(TalkCase{6, false}, TalkCase{17, false},
                                           TalkCase{6, true}, TalkCase{17, true}),
                         [](const auto& info) {
                             // GoogleTest wants distinct names of plain letters and digits. The
                             // four cases become ALawTone, ImaAdpcmTone, ALawEcho and
                             // ImaAdpcmEcho; a tag other than 6 is named ImaAdpcm, so a further
                             // format needs a branch of its own.
                             return std::string(info.param.formatTag == 6 ? "ALaw" : "ImaAdpcm") +
                                    (info.param.echo ? "Echo" : "Tone");
                         });

using TalkLifecycleTest = TalkTest;

// Walks through the states of a talk in order: running, refused a second time, stopped, started by
// another client, ended by logout. Later steps depend on the state the earlier ones leave.
TEST_P(TalkLifecycleTest, OneTalkAtATimeAndStopEndsIt) {
    TalkLog log;
    const auto sdkEnd = EndSdkBeforeLocals();
    int talk = CORVANE_StartVoiceCom(handle, login, 1, TalkLog::OnTalk, &log);
    ASSERT_GE(talk, 1);
    // The refused start must leave the running talk alone: the first stop further down still has
    // to return 1.
    EXPECT_EQ(CORVANE_StartVoiceCom(handle, login, 1, TalkLog::OnTalk, &log), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_BUSY);
    int otherHandle = 0;
    int other = Login(&otherHandle);
    ASSERT_GE(other, 1);
    // The recorder talks with one client at a time.
    EXPECT_EQ(CORVANE_StartVoiceCom(otherHandle, other, 1, nullptr, nullptr), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_BUSY);
    // Sending answers 0 for a null buffer, for a length of 0, and for a login that has no talk
    // running.
    EXPECT_EQ(CORVANE_VoiceComSendData(handle, login, nullptr, 10), 0);
    char byte = 0x55;
    EXPECT_EQ(CORVANE_VoiceComSendData(handle, login, &byte, 0), 0);
    EXPECT_EQ(CORVANE_VoiceComSendData(otherHandle, other, &byte, 1), 0);

    EXPECT_EQ(CORVANE_StopVoiceCom(handle, login), 1);
    EXPECT_EQ(CORVANE_StopVoiceCom(handle, login), 0);
    EXPECT_EQ(CORVANE_VoiceComSendData(handle, login, &byte, 1), 0);
    EXPECT_EQ(CORVANE_StartVoiceCom(handle, login, 2, nullptr, nullptr), -1);  // unknown mode
    EXPECT_EQ(CORVANE_StartVoiceCom(handle, login + 1000, 1, nullptr, nullptr), -1);

    // Free again, also without a callback; logging out ends the talk.
    ASSERT_TRUE(WaitFor([&] {
        // Polled because the recorder may still be busy with the first talk for a moment after the
        // client's stop has returned. Failed attempts return -1 and are simply repeated.
        int started = CORVANE_StartVoiceCom(otherHandle, other, 1, nullptr, nullptr);
        return started >= 1;
    }));
    EXPECT_EQ(CORVANE_VoiceComSendData(otherHandle, other, &byte, 1), 1);
    // No stop comes before the logout, so the talk connection has to close through the logout
    // alone, and the stop afterwards finds nothing to end.
    ASSERT_EQ(CORVANE_Logout(otherHandle, other), 1);
    EXPECT_TRUE(
        WaitFor([&] { return server->ConnectionCount(devsim::ConnectionKind::Talk) == 0; }));
    EXPECT_EQ(CORVANE_StopVoiceCom(otherHandle, other), 0);
}

// TalkLifecycleTest is an alias of TalkTest, but its own suite name gives it its own parameters,
// so its test runs for this single case and not for the four formats above.
INSTANTIATE_TEST_SUITE_P(ALaw, TalkLifecycleTest, ::testing::Values(TalkCase{6, false}));

using PlainPcmTalkTest = TalkTest;

// The talk itself starts and delivers its format as usual; it is the two codec calls that turn
// down tag 1, with -1 and the audio error.
TEST_P(PlainPcmTalkTest, AFormatTheCodecsDoNotTakeGetsNoCodec) {
    TalkLog log;
    const auto sdkEnd = EndSdkBeforeLocals();
    ASSERT_GE(CORVANE_StartVoiceCom(handle, login, 1, TalkLog::OnTalk, &log), 1);
    ASSERT_TRUE(WaitFor([&] { return log.formatCalls == 1; }));
    std::vector<std::uint8_t> format = log.Format();
    EXPECT_EQ(corvane::LoadU16(format.data()), 1);
    EXPECT_EQ(CORVANE_InitAudioDecoder(handle, reinterpret_cast<const char*>(format.data()),
                                       static_cast<int>(format.size())),
              -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_AUDIO);
    EXPECT_EQ(CORVANE_InitAudioEncoder(handle, reinterpret_cast<const char*>(format.data()),
                                       static_cast<int>(format.size())),
              -1);
}

INSTANTIATE_TEST_SUITE_P(Pcm, PlainPcmTalkTest, ::testing::Values(TalkCase{1, false}));

// The codec calls alone, as the live and playback frame callbacks use them.
class AudioCodecCallTest : public RecorderFixture {
protected:
    // Creates a device handle and does not log in, since the codec calls below take no login.
    void SetUp() override {
        RecorderFixture::SetUp();
        handle = CORVANE_CreateDeviceHandle(CORVANE_DEVICE_RECORDER);
        ASSERT_GE(handle, 1);
    }
    // `format` ends with this call while the codec is used afterwards, so the SDK must not hold on
    // to the pointer it gets here.
    int Init(bool encoder, std::vector<std::uint8_t> format) {
        const char* bytes = reinterpret_cast<const char*>(format.data());
        int size = static_cast<int>(format.size());
        return encoder ? CORVANE_InitAudioEncoder(handle, bytes, size)
                       : CORVANE_InitAudioDecoder(handle, bytes, size);
    }
    // Byte 0 is the tag and byte 2 the channel count; the refusal test changes byte 2 to ask for
    // stereo.
    static std::vector<std::uint8_t> ALaw() {
        return {6, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 0, 0};
    }
    // The block size fits the sample count: of 84 bytes, 4 are a header that carries one sample,
    // and the other 80 hold two samples each, 160 + 1 = 161.
    static std::vector<std::uint8_t> ImaAdpcm() {
        // 8000 Hz, 4000 bytes/s, block align 84, 4 bits, 2 extra bytes: 161 samples a block.
        return {17, 0, 1, 0, 0x40, 0x1F, 0, 0, 0xA0, 0x0F, 0, 0, 84, 0, 4, 0, 2, 0, 161, 0};
    }
    int handle = 0;
};

TEST_F(AudioCodecCallTest, ToneRoundTripsAndALawMatchesKnownCodes) {
    for (const auto& format : {ALaw(), ImaAdpcm()}) {
        int encoder = Init(true, format);
        int decoder = Init(false, format);
        ASSERT_GE(encoder, 1);
        ASSERT_GE(decoder, 1);
        // Both sums run over all four chunks, so the ratio below judges the stream as a whole.
        double errorSum = 0;
        double signalSum = 0;
        for (int chunk = 0; chunk < 4; ++chunk) {
            std::vector<char> pcm =
                TonePcm(1000, 12000, 1600, static_cast<std::size_t>(chunk) * 1600);
            char encoded[1620];
            int encodedBytes = 0;
            ASSERT_EQ(
                CORVANE_EncodeAudioFrame(handle, encoder, pcm.data(), 3200, encoded, &encodedBytes),
                1);
            char decoded[3200];
            int decodedBytes = 0;
            ASSERT_EQ(CORVANE_DecodeAudioFrame(handle, decoder, encoded, encodedBytes, decoded,
                                               &decodedBytes),
                      1);
            ASSERT_EQ(decodedBytes, 3200);
            // Only the first chunk skips 40 samples, or 5 ms. Later chunks count in full, so a
            // codec that began its adaptation anew with each call would lower the ratio.
            for (int i = chunk == 0 ? 40 : 0; i < 1600; ++i) {  // past the first adaptation
                int sent = static_cast<std::int16_t>(
                    corvane::LoadU16(reinterpret_cast<const std::uint8_t*>(pcm.data()) + 2 * i));
                int got = static_cast<std::int16_t>(
                    corvane::LoadU16(reinterpret_cast<const std::uint8_t*>(decoded) + 2 * i));
                signalSum += double(sent) * sent;
                errorSum += double(sent - got) * (sent - got);
            }
        }
        // Signal energy over error energy in decibels: 30 dB allows an error of a thousandth of
        // the signal's energy, 19 dB about one part in 79.
        double snrDb = 10 * std::log10(signalSum / errorSum);
        EXPECT_GT(snrDb, format[0] == 6 ? 30.0 : 19.0) << "format tag " << int(format[0]);
        EXPECT_EQ(CORVANE_ReleaseAudioDecoder(handle, encoder), 1);
        EXPECT_EQ(CORVANE_ReleaseAudioDecoder(handle, decoder), 1);
    }

    int encoder = Init(true, ALaw());
    // The samples cover silence, a middle level and both ends of the range. Samples of opposite
    // sign differ in the top bit of their code: 1000 gives 0xFA and -1000 gives 0x7A.
    const std::int16_t samples[] = {0, 1000, -1000, 32767, -32768};
    const std::uint8_t codes[] = {0xD5, 0xFA, 0x7A, 0xAA, 0x2A};
    char pcm[10];
    for (int i = 0; i < 5; ++i) {
        corvane::StoreU16(reinterpret_cast<std::uint8_t*>(pcm) + 2 * i,
                          static_cast<std::uint16_t>(samples[i]));
    }
    char out[1620];
    int outBytes = 0;
    ASSERT_EQ(CORVANE_EncodeAudioFrame(handle, encoder, pcm, 10, out, &outBytes), 1);
    ASSERT_EQ(outBytes, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(static_cast<std::uint8_t>(out[i]), codes[i]);
    }
}

TEST_F(AudioCodecCallTest, FramesThatDoNotFitTheCallersBuffersAreRefused) {
    int encoder = Init(true, ALaw());
    int decoder = Init(false, ALaw());
    ASSERT_GE(encoder, 1);
    ASSERT_GE(decoder, 1);
    std::vector<char> big(3202, 0);
    // The fill value here and the -7 below are markers: if a refused call wrote to the caller's
    // buffer or length, the checks after the three refusals would see it.
    std::vector<char> out(8000, 0x11);
    int outBytes = -7;
    // More than 3200 bytes of PCM, an odd length, a frame that decodes past 3200 bytes.
    EXPECT_EQ(CORVANE_EncodeAudioFrame(handle, encoder, big.data(), 3202, out.data(), &outBytes),
              0);
    EXPECT_EQ(CORVANE_EncodeAudioFrame(handle, encoder, big.data(), 3199, out.data(), &outBytes),
              0);
    // A-law decodes one byte to two, so 1601 bytes would need 3202, one sample more than the
    // limit. The call with 1600 bytes further down fills the limit exactly and succeeds.
    EXPECT_EQ(CORVANE_DecodeAudioFrame(handle, decoder, big.data(), 1601, out.data(), &outBytes),
              0);
    EXPECT_EQ(outBytes, -7);
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_AUDIO);
    ASSERT_EQ(CORVANE_DecodeAudioFrame(handle, decoder, big.data(), 1600, out.data(), &outBytes),
              1);
    EXPECT_EQ(outBytes, 3200);

    // An IMA-ADPCM block whose step index no encoder writes.
    int adpcm = Init(false, ImaAdpcm());
    ASSERT_GE(adpcm, 1);
    std::vector<char> block(84, 0);
    // Byte 2 of an IMA ADPCM block header is the index into a table of 89 step sizes. Valid values
    // are 0 to 88, so 89 is the first one outside it.
    block[2] = 89;
    EXPECT_EQ(CORVANE_DecodeAudioFrame(handle, adpcm, block.data(), 84, out.data(), &outBytes), 0);

    // Handles: kinds, devices, release.
    EXPECT_EQ(CORVANE_EncodeAudioFrame(handle, decoder, big.data(), 2, out.data(), &outBytes), 0);
    EXPECT_EQ(CORVANE_DecodeAudioFrame(handle, encoder, big.data(), 2, out.data(), &outBytes), 0);
    int otherDevice = CORVANE_CreateDeviceHandle(CORVANE_DEVICE_RECORDER);
    // A codec handle belongs to the device it was made on. Another device can neither use nor
    // release it, and the failed release leaves it in place for its owner to release.
    EXPECT_EQ(CORVANE_DecodeAudioFrame(otherDevice, decoder, big.data(), 2, out.data(), &outBytes),
              0);
    EXPECT_EQ(CORVANE_ReleaseAudioDecoder(otherDevice, decoder), 0);
    EXPECT_EQ(CORVANE_ReleaseAudioDecoder(handle, decoder), 1);
    EXPECT_EQ(CORVANE_DecodeAudioFrame(handle, decoder, big.data(), 2, out.data(), &outBytes), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_HANDLE);

    // Formats the codecs do not take, and unknown devices.
    std::vector<std::uint8_t> stereo = ALaw();
    stereo[2] = 2;
    EXPECT_EQ(Init(false, stereo), -1);
    std::vector<std::uint8_t> alaw = ALaw();
    // The first 10 bytes of a valid A-law block: the tag is right, but the block is too short to
    // be accepted.
    EXPECT_EQ(Init(false, std::vector<std::uint8_t>(alaw.begin(), alaw.begin() + 10)), -1);
    EXPECT_EQ(
        CORVANE_InitAudioDecoder(handle + 1000, reinterpret_cast<const char*>(alaw.data()), 18),
        -1);
    EXPECT_EQ(CORVANE_InitAudioEncoder(handle, nullptr, 18), -1);
}
