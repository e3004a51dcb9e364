/*
 * These tests drive the waveOut and waveIn calls, some against the machine's sound system and some
 * against a FakeAudioBackend that is installed for as long as the local object lives. Finished
 * playback buffers arrive through the CountDone callback and captured ones through a
 * WaveMessageQueue, so the tests poll with a time limit instead of assuming completion. The
 * playback counter is shared between tests, and each test that counts sets it to zero before its
 * first buffer is queued.
 */
#include "audio/WaveAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "FakeAudioBackend.h"
#include "TestWait.h"

namespace {

// Atomic because the callback may run on a thread other than the one polling the count.
std::atomic<int> g_done_count{0};

void CountDone(HWAVEOUT, unsigned message, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
    // Other messages are ignored, so the count equals the number of buffers handed back.
    if (message == WOM_DONE) {
        ++g_done_count;
    }
}

template <typename Predicate>
bool WaitFor(Predicate predicate, int timeoutMs = 5000) {
    return test_wait::Eventually(predicate, timeoutMs, 1);
}

}  // namespace

TEST(WaveOut, SoundSystemPlaysInRealTimeAndReportsEveryBuffer) {
    // The real ALSA path: "default" where a sound device exists, else "null".
    WAVEFORMATEX format = MakePcmFormat();
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, CountDone, 0), MMSYSERR_NOERROR);
    g_done_count = 0;
    // 1600 bytes in 50 ms means 32000 bytes a second. Both headers share this one buffer, since
    // playback only reads it.
    std::vector<char> samples(1600, 0);  // 50 ms
    WAVEHDR headers[2];
    for (WAVEHDR& header : headers) {
        header.lpData = samples.data();
        header.dwBufferLength = static_cast<std::uint32_t>(samples.size());
        ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    }
    auto start = std::chrono::steady_clock::now();
    for (WAVEHDR& header : headers) {
        ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    }
    ASSERT_TRUE(WaitFor([] { return g_done_count == 2; }));
    // The two buffers last 100 ms. The bound of 60 ms leaves slack for buffering in the device,
    // yet exceeds one buffer's length, so swallowing the data at once would fail here.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
    for (WAVEHDR& header : headers) {
        EXPECT_TRUE(header.dwFlags & WHDR_DONE);
        EXPECT_FALSE(header.dwFlags & WHDR_INQUEUE);
        EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST(WaveOut, ResetReturnsQueuedBuffersAndCloseRefusesWhilePlaying) {
    audio::FakeAudioBackend backend;
    // Holding before anything is queued makes the first write block, which keeps the other two
    // headers waiting behind it.
    backend.Hold();
    WAVEFORMATEX format = MakePcmFormat();
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, CountDone, 0), MMSYSERR_NOERROR);
    g_done_count = 0;
    std::vector<char> samples(320, 1);
    WAVEHDR headers[3];
    for (WAVEHDR& header : headers) {
        header.lpData = samples.data();
        header.dwBufferLength = static_cast<std::uint32_t>(samples.size());
        // An unprepared header must be turned away without being queued; the exact count of three
        // after the reset would show an extra one.
        EXPECT_EQ(waveOutWrite(device, &header, sizeof(header)), WAVERR_UNPREPARED);
        waveOutPrepareHeader(device, &header, sizeof(header));
        ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    }
    // The reset must not come before the first buffer has reached the backend, or the later check
    // for exactly one write call would depend on timing.
    ASSERT_TRUE(WaitFor([&] { return backend.WriteCalls() == 1; }));
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(device, &headers[2], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    // The backend is still held, so only an abort can free the blocked write.
    EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    // There is no polling here: all three buffers must have been reported by the time the reset
    // returns.
    EXPECT_EQ(g_done_count, 3);
    // Still one call, so the two waiting buffers came back without being played.
    EXPECT_EQ(backend.WriteCalls(), 1);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST(WaveOut, VolumeScalesEachChannel) {
    audio::FakeAudioBackend backend;
    WAVEFORMATEX format = MakePcmFormat(8000, 2);
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, CountDone, 0), MMSYSERR_NOERROR);
    // Left at half, right silent.
    ASSERT_EQ(waveOutSetVolume(device, 0x00007FFF), MMSYSERR_NOERROR);
    std::uint32_t volume = 0;
    waveOutGetVolume(device, &volume);
    // The low word is the left channel and the high word the right, so 0x00007FFF means left
    // 0x7FFF and right 0.
    EXPECT_EQ(volume, 0x00007FFFu);
    // One stereo frame: left 1000, right -1000.
    std::vector<char> frame = {static_cast<char>(0xE8), 0x03, 0x18, static_cast<char>(0xFC)};
    WAVEHDR header;
    header.lpData = frame.data();
    header.dwBufferLength = 4;
    waveOutPrepareHeader(device, &header, sizeof(header));
    g_done_count = 0;
    waveOutWrite(device, &header, sizeof(header));
    ASSERT_TRUE(WaitFor([] { return g_done_count == 1; }));
    std::vector<std::uint8_t> played = backend.Played();
    ASSERT_EQ(played.size(), 4u);
    // Samples are stored low byte first. 1000 scaled by 0x7FFF out of a full 0xFFFF is just under
    // 500, and the fraction is dropped, giving 499.
    EXPECT_EQ(static_cast<std::int16_t>(played[0] | (played[1] << 8)), 499);
    EXPECT_EQ(static_cast<std::int16_t>(played[2] | (played[3] << 8)), 0);
    // The caller's buffer is never rewritten.
    EXPECT_EQ(static_cast<std::uint8_t>(frame[0]), 0xE8);
    waveOutClose(device);
}

TEST(WaveIn, BuffersComeBackFilledInOrder) {
    audio::FakeAudioBackend backend;
    WaveMessageQueue queue;
    WAVEFORMATEX format = MakePcmFormat();
    HWAVEIN device = nullptr;
    ASSERT_EQ(waveInOpen(&device, WAVE_MAPPER, &format, &queue), MMSYSERR_NOERROR);
    std::vector<char> blocks[3];
    WAVEHDR headers[3];
    for (int i = 0; i < 3; ++i) {
        blocks[i].assign(16, 0);
        headers[i].lpData = blocks[i].data();
        headers[i].dwBufferLength = 16;
        waveInPrepareHeader(device, &headers[i], sizeof(WAVEHDR));
        ASSERT_EQ(waveInAddBuffer(device, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
    std::vector<WAVEHDR*> arrived;
    ASSERT_TRUE(WaitFor([&] {
        WaveMessage message;
        // Each poll drains the queue, and what it finds stays in the list outside the lambda, so
        // the three messages may be spread over several polls.
        while (queue.Peek(message)) {
            EXPECT_EQ(message.message, MM_WIM_DATA);
            arrived.push_back(message.header);
        }
        return arrived.size() == 3;
    }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(arrived[i], &headers[i]);
        EXPECT_EQ(headers[i].dwBytesRecorded, 16u);
        // The fake's byte counter runs on from one block to the next, so the 16-byte blocks must
        // start with 0, 16 and 32. A lost or swapped read would break the sequence.
        EXPECT_EQ(static_cast<std::uint8_t>(blocks[i][0]), i * 16);
    }
    EXPECT_EQ(waveInReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST(WaveIn, SoundSystemCaptureIsPacedAndResetReturnsPendingBuffers) {
    WaveMessageQueue queue;
    WAVEFORMATEX format = MakePcmFormat();
    HWAVEIN device = nullptr;
    ASSERT_EQ(waveInOpen(&device, WAVE_MAPPER, &format, &queue), MMSYSERR_NOERROR);
    std::vector<char> blocks[2];
    WAVEHDR headers[2];
    for (int i = 0; i < 2; ++i) {
        blocks[i].assign(1600, 0);  // 50 ms each
        headers[i].lpData = blocks[i].data();
        headers[i].dwBufferLength = 1600;
        waveInPrepareHeader(device, &headers[i], sizeof(WAVEHDR));
        waveInAddBuffer(device, &headers[i], sizeof(WAVEHDR));
    }
    auto start = std::chrono::steady_clock::now();
    waveInStart(device);
    WaveMessage message;
    ASSERT_TRUE(WaitFor([&] { return queue.Peek(message); }));
    // One block holds 50 ms of sound; 40 ms allows for timer slack but still catches a capture
    // that fills buffers immediately.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    EXPECT_EQ(message.header, &headers[0]);
    // The second block needs about another 50 ms to fill, so the reset normally finds it pending
    // and has to hand it back early.
    EXPECT_EQ(waveInReset(device), MMSYSERR_NOERROR);
    EXPECT_TRUE(WaitFor([&] { return queue.Peek(message); }));
    EXPECT_EQ(message.header, &headers[1]);
    EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST(WaveAudio, RefusedFormatsAndHandles) {
    WAVEFORMATEX alaw = MakePcmFormat();
    alaw.wFormatTag = 6;
    // The handle starts as a non-null dummy, so the null check below proves that a failed open
    // clears it.
    HWAVEOUT out = reinterpret_cast<HWAVEOUT>(1);
    EXPECT_NE(waveOutOpen(&out, WAVE_MAPPER, &alaw, nullptr, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(waveOutWrite(nullptr, nullptr, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInStart(nullptr), MMSYSERR_INVALHANDLE);
    WAVEFORMATEX pcm = MakePcmFormat();
    // The format is valid here, which leaves the device number as the only reason to refuse.
    EXPECT_EQ(waveOutOpen(&out, 7, &pcm, nullptr, 0), MMSYSERR_BADDEVICEID);
}
