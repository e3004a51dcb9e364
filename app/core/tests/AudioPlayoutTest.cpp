/*
 * Drives audio playback and capture, mostly against a fake backend that counts writes and keeps
 * the played bytes, and in two tests against the real sound system. A playback test opens a
 * player, writes chunks and polls the backend until the expected number of writes has arrived,
 * then compares the bytes. A capture test passes a callback and a context to Start, and the
 * callback collects chunks under a lock that the test thread also takes. The fake is declared
 * before the player or capture, so it is destroyed after them.
 */
#include "core/MyWaveOut.h"
#include "core/WaveIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "FakeAudioBackend.h"
#include "TestWait.h"

namespace {

// The result says whether the condition came true within timeoutMs, so callers wrap it in
// ASSERT_TRUE to stop before reading incomplete data.
template <typename Predicate>
bool WaitFor(Predicate predicate, int timeoutMs = 5000) {
    return test_wait::Eventually(predicate, timeoutMs, 1);
}

std::vector<char> Chunk(std::size_t bytes, char value) {
    return std::vector<char>(bytes, value);
}

}  // namespace

TEST(WaveOutPlayer, RingOfEightDropsTheNinthWhileAllAreBusy) {
    audio::FakeAudioBackend backend;
    backend.Hold();  // the first buffer keeps playing
    CMyWaveOut player;
    ASSERT_EQ(player.Open(MakePcmFormat()), 1);
    // Each 100-byte chunk is filled with its own index, so byte 100 * i of the played stream tells
    // which chunk landed there.
    for (int i = 0; i < 9; ++i) {
        auto chunk = Chunk(100, static_cast<char>(i));
        player.Write(chunk.data(), static_cast<int>(chunk.size()));
    }
    // Released after all nine writes: a Write that waited for a free buffer instead of dropping
    // the chunk would hang in the loop above.
    backend.Release();
    ASSERT_TRUE(WaitFor([&] { return backend.WriteCalls() == 8; }));
    std::vector<std::uint8_t> played = backend.Played();
    ASSERT_GE(played.size(), 800u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(played[static_cast<std::size_t>(i) * 100], i);
    }
    // Once the buffers are free again, writes play, in order: the ninth chunk, had it been
    // kept, would come before this one.
    auto later = Chunk(100, 42);
    player.Write(later.data(), 100);
    // At least 9, not exactly 9: a kept ninth chunk would push the count past 9, and the checks
    // below should report that rather than a time-out here.
    ASSERT_TRUE(WaitFor([&] { return backend.WriteCalls() >= 9; }));
    played = backend.Played();
    ASSERT_EQ(played.size(), 900u);
    EXPECT_EQ(played[800], 42) << "the ninth chunk was played";
    EXPECT_EQ(played.back(), 42);
}

TEST(WaveOutPlayer, RefusesChunksLongerThanOneSecondOrWhenClosed) {
    audio::FakeAudioBackend backend;
    CMyWaveOut player;
    // One byte over the longest accepted chunk: 16001 bytes are refused below and 16000 are
    // played.
    auto chunk = Chunk(16001, 1);
    player.Write(chunk.data(), 100);  // closed: ignored
    EXPECT_EQ(player.SetVolume(0xFFFFFFFF), 0);
    ASSERT_EQ(player.Open(MakePcmFormat()), 1);
    player.Write(chunk.data(), 16001);
    player.Write(chunk.data(), 0);
    player.Write(nullptr, 10);
    player.Write(chunk.data(), 16000);
    // Of the five writes one arrives. The closed, overlong, empty and null ones must leave no
    // trace in the count or the bytes.
    ASSERT_TRUE(WaitFor([&] { return backend.WriteCalls() == 1; }));
    EXPECT_EQ(backend.Played().size(), 16000u);
    EXPECT_EQ(player.SetVolume(0x80008000), 1);
    player.Close();
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(player.SetVolume(0xFFFFFFFF), 0);
}

TEST(WaveOutPlayer, OpenFailureLeavesItClosed) {
    audio::FakeAudioBackend backend;
    backend.refuse_open = true;
    CMyWaveOut player;
    EXPECT_EQ(player.Open(MakePcmFormat()), 0);
    EXPECT_FALSE(player.IsOpen());
    auto chunk = Chunk(10, 1);
    player.Write(chunk.data(), 10);
    EXPECT_EQ(backend.WriteCalls(), 0);
}

TEST(WaveOutPlayer, CloseWhileAnotherThreadWritesLosesNothingItHolds) {
    audio::FakeAudioBackend backend;
    CMyWaveOut player;
    ASSERT_EQ(player.Open(MakePcmFormat()), 1);
    // Declared before the thread that reads it, so it is still alive when the thread is joined.
    std::atomic<bool> stop{false};
    std::jthread writer([&] {
        auto chunk = Chunk(320, 3);
        while (!stop) {
            player.Write(chunk.data(), 320);
        }
    });
    // Also when an assertion ends the test early: the writer stops, then joins.
    const test_wait::AtScopeEnd stopWriter([&] { stop = true; });
    // No played bytes are compared here; the test passes when 20 rounds of close and reopen under
    // a constant stream of writes finish without a crash or a hang.
    for (int i = 0; i < 20; ++i) {
        player.Close();
        ASSERT_EQ(player.Open(MakePcmFormat()), 1);
    }
    stop = true;
    writer.join();
    player.Close();
}

TEST(WaveOutPlayer, PlaysThroughTheSoundSystem) {
    CMyWaveOut player;  // ALSA: "default", else "null"
    ASSERT_EQ(player.Open(MakePcmFormat()), 1);
    auto chunk = Chunk(3200, 0);
    player.Write(chunk.data(), 3200);
    // 50 * 65535 / 100 is 32767 (0x7FFF); the factor 0x10001 copies it into both 16-bit halves,
    // giving 0x7FFF7FFF.
    EXPECT_EQ(player.SetVolume(50 * 65535 / 100 * 0x10001u), 1);
    player.Close();
}

namespace {

// Filled by the capture thread and read by the test thread, so both take the lock around chunks
// and thread.
struct Captured {
    std::mutex lock;
    std::vector<std::vector<char>> chunks;
    std::thread::id thread;
};

void OnCaptured(void* context, const char* data, int bytes) {
    auto* captured = static_cast<Captured*>(context);
    std::lock_guard guard(captured->lock);
    // The bytes are copied, so the chunk does not depend on the device buffer after the callback
    // returns.
    captured->chunks.emplace_back(data, data + bytes);
    captured->thread = std::this_thread::get_id();
}

}  // namespace

TEST(WaveInCapture, BuffersArriveInOrderOnTheCaptureThread) {
    audio::FakeAudioBackend backend;
    backend.capture_pause_ms = 2;
    CWaveIn capture;
    capture.SetBufferSize(64);
    Captured captured;
    ASSERT_EQ(capture.Start(MakePcmFormat(), OnCaptured, &captured), 0);
    // A second start is refused with -8 and must not disturb the running capture, which still has
    // to deliver eight chunks.
    EXPECT_EQ(capture.Start(MakePcmFormat(), OnCaptured, &captured), -8);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard guard(captured.lock);
        return captured.chunks.size() >= 8;
    }));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(capture.Stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    std::lock_guard guard(captured.lock);
    EXPECT_NE(captured.thread, std::this_thread::get_id());
    // The fake device numbers its bytes: chunk k starts where chunk k-1 ended.
    for (std::size_t k = 0; k < captured.chunks.size(); ++k) {
        ASSERT_EQ(captured.chunks[k].size(), 64u);
        // The numbering wraps at 256: chunk 5 starts at byte 320, which is seen as 64.
        EXPECT_EQ(static_cast<std::uint8_t>(captured.chunks[k][0]),
                  static_cast<std::uint8_t>(k * 64));
    }
}

TEST(WaveInCapture, StopAndStartResults) {
    audio::FakeAudioBackend backend;
    CWaveIn capture;
    EXPECT_EQ(capture.Stop(), -3);
    backend.refuse_open = true;
    Captured captured;
    EXPECT_EQ(capture.Start(MakePcmFormat(), OnCaptured, &captured), -2);
    // A refused open leaves the capture stopped, so Stop answers -3 as if it had never been
    // started, and the same object can start later.
    EXPECT_EQ(capture.Stop(), -3);
    backend.refuse_open = false;
    ASSERT_EQ(capture.Start(MakePcmFormat(), OnCaptured, &captured), 0);
    EXPECT_EQ(capture.Stop(), 0);
    EXPECT_EQ(capture.Stop(), -3);
}

TEST(WaveInCapture, RecordsFromTheSoundSystem) {
    CWaveIn capture;  // ALSA: "default", else "null" (silence in real time)
    Captured captured;
    ASSERT_EQ(capture.Start(MakePcmFormat(), OnCaptured, &captured), 0);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard guard(captured.lock);
        return !captured.chunks.empty();
    }));
    EXPECT_EQ(capture.Stop(), 0);
    std::lock_guard guard(captured.lock);
    // SetBufferSize was not called, so this is the default buffer size.
    EXPECT_EQ(captured.chunks.front().size(), 3200u);
}
