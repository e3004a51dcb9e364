// Frames per second that one login delivers from devsim through the live callback, for 1, 16
// and 64 sub streams, against the same bytes through plain loopback sockets in the same run.
// devsim runs unpaced, repeating two seconds of pictures, so that the client's side is what
// is measured.

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "corvane/Corvane.h"
#include "corvane/MessageChannel.h"
#include "devsim/RecorderServer.h"
#include "devsim/VideoClip.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Bench {
    std::unique_ptr<devsim::RecorderServer> server;
    int handle = 0;
    int login = 0;
};

Bench& Shared() {
    static Bench bench = [] {
        Bench b;
        devsim::RecorderOptions options;
        options.channels = 64;
        b.server = std::make_unique<devsim::RecorderServer>(options);
        b.server->SetPaced(false);
        b.server->SetRepeatPictures(true);
        b.server->Start("127.0.0.1", 0, nullptr);
        CORVANE::CORVANE_Init();
        b.handle = CORVANE::CORVANE_CreateDeviceHandle(0);
        b.login = CORVANE::CORVANE_Login(b.handle, "127.0.0.1", b.server->Port(), "admin", "admin",
                                         nullptr);
        return b;
    }();
    return bench;
}

struct Counter {
    std::atomic<long> frames{0};
    static void OnFrame(int, CORVANE::_corvane_frame_info info, const char*, void* user) {
        if (info.frameType == 1) {
            ++static_cast<Counter*>(user)->frames;
        }
    }
};

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr auto kWindow = std::chrono::milliseconds(300);

// The frames an unpaced devsim sub stream repeats: two seconds of its pictures.
std::vector<std::vector<std::uint8_t>> RepeatedFrames(int channel) {
    const auto second = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    std::vector<std::vector<std::uint8_t>> frames;
    for (int s = 0; s < 2; ++s) {
        auto clip = devsim::GetVideoSecond(352, 288, channel, false, second + s, 0, false, nullptr);
        for (const auto& frame : clip->frames) {
            frames.push_back(frame.data);
        }
    }
    return frames;
}

// The clips' bytes looped through one plain TCP loopback connection per channel: frames a
// second in a steady window, counted as bytes over the clips' mean frame size.
double LoopbackFramesPerSecond(int channels) {
    std::uint16_t port = 0;
    int listener = corvane::ListenTcp("127.0.0.1", 0, &port, nullptr);
    std::atomic<bool> running{true};
    std::atomic<long long> received{0};
    std::vector<std::thread> threads;
    double frameBytes = 0;
    long frameCount = 0;
    for (int c = 0; c < channels; ++c) {
        int sender = corvane::ConnectTcp("127.0.0.1", port, 2000, nullptr);
        int receiver = accept(listener, nullptr, nullptr);
        auto clip = std::make_shared<std::vector<std::vector<std::uint8_t>>>(RepeatedFrames(c));
        for (const auto& frame : *clip) {
            frameBytes += static_cast<double>(frame.size());
            ++frameCount;
        }
        threads.emplace_back([sender, clip, &running] {
            for (std::size_t i = 0; running; ++i) {
                const auto& data = (*clip)[i % clip->size()];
                std::size_t done = 0;
                while (done < data.size()) {
                    ssize_t sent =
                        send(sender, data.data() + done, data.size() - done, MSG_NOSIGNAL);
                    if (sent <= 0) {
                        return;
                    }
                    done += static_cast<std::size_t>(sent);
                }
            }
        });
        threads.emplace_back([receiver, &received] {
            std::vector<char> buffer(65536);
            for (;;) {
                ssize_t n = recv(receiver, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    return;
                }
                received += n;
            }
        });
        // Both ends are shut down below to end the threads.
        threads.emplace_back([sender, receiver, &running] {
            while (running) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            shutdown(sender, SHUT_RDWR);
            shutdown(receiver, SHUT_RDWR);
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    long long before = received;
    auto start = Clock::now();
    std::this_thread::sleep_for(kWindow);
    double bytes = static_cast<double>(received - before);
    double elapsed = Seconds(start);
    running = false;
    for (auto& thread : threads) {
        thread.join();
    }
    close(listener);
    return bytes / (frameBytes / static_cast<double>(frameCount)) / elapsed;
}

void BM_LiveCallbackVersusLoopback(benchmark::State& state) {
    Bench& bench = Shared();
    const int channels = static_cast<int>(state.range(0));
    for (int c = 0; c < channels; ++c) {
        RepeatedFrames(c);  // made before any timing
    }
    double live = 0;
    double loopback = 0;
    for (auto _ : state) {
        loopback = LoopbackFramesPerSecond(channels);
        Counter counter;
        std::vector<int> plays;
        for (int c = 0; c < channels; ++c) {
            plays.push_back(CORVANE::CORVANE_LivePlay(bench.handle, bench.login, {c, 1, 0},
                                                      Counter::OnFrame, &counter));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        long before = counter.frames;
        auto start = Clock::now();
        std::this_thread::sleep_for(kWindow);
        long delivered = counter.frames - before;
        double elapsed = Seconds(start);
        live = static_cast<double>(delivered) / elapsed;
        for (int play : plays) {
            CORVANE::CORVANE_StopLivePlay(bench.handle, play);
        }
        state.SetIterationTime(elapsed);
    }
    state.counters["live_fps"] = live;
    state.counters["loopback_fps"] = loopback;
    state.counters["ratio_vs_loopback"] = loopback > 0 ? live / loopback : 0;
}

BENCHMARK(BM_LiveCallbackVersusLoopback)
    ->Arg(1)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
