// Live view from the simulated recorder to the video area's frame buffer, through the recorder
// SDK, the live worker, the decode library, the main window's decoded-picture callback and the
// display library.
//
// BM_LiveLatency: from the simulator sending a video frame to its picture being drawn into the
// window's frame buffer, median and 99th percentile, for 1 and 16 sub streams; against one
// frame period plus the time to decode one picture of the same clip, measured in this run.
//
// BM_LiveCpu: process CPU time per second of 16 sub streams shown in a 16-window layout,
// against the CPU time that only decoding the same frames takes, measured in this run. The
// simulated recorder runs in a process of its own (found beside this program), so that its
// encoding and sending are not counted.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DevsimProcess.h"
#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/LiveWorker.h"
#include "core/MessageBus.h"
#include "core/Utilities.h"
#include "corvane/Corvane.h"
#include "ddraw/DirectDraw.h"
#include "ddraw/Window.h"
#include "decode/Decode.h"
#include "devsim/RecorderServer.h"
#include "devsim/VideoClip.h"
#include "display/Display.h"
#include "h264/Hi264Dec.h"
#include "mainwnd/DecodedPictureSink.h"
#include "tessel/Layout.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAreaWidth = 1024;
constexpr int kAreaHeight = 768;
constexpr int kFramePeriodUs = 40000;  // the simulator's 25 frames a second

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// When each stream's pictures reached the frame buffer: the real decoded-picture callback,
// timed once it has returned (the display library draws before it returns).
struct PictureTimes {
    std::mutex lock;                                    // guards everything below
    std::vector<std::int32_t> devices;                  // stream s = devices[s]
    std::vector<std::vector<Clock::time_point>> drawn;  // per stream, every picture

    static void OnPicture(long deviceId, unsigned short channel, long stream,
                          decode_frameInfo frame, void* user) {
        OnDecodedPicture(deviceId, channel, stream, frame, nullptr);
        const Clock::time_point now = Clock::now();
        auto* self = static_cast<PictureTimes*>(user);
        std::lock_guard guard(self->lock);
        for (std::size_t s = 0; s < self->devices.size(); ++s) {
            if (self->devices[s] == deviceId) {
                self->drawn[s].push_back(now);
            }
        }
    }
};

// The program's live view set up headless: recorders, device manager, worker, libraries.
class LiveRig {
public:
    // `recorders` simulated recorders of `channelsEach` channels; in this process (their
    // servers reachable through Server), or each in a devsim process of its own.
    LiveRig(int recorders, int channelsEach, bool ownProcesses = false) {
        SetProgramFolderOverride(MakeFolder());
        CORVANE::CORVANE_Init();
        manager_ = std::make_unique<CDeviceManager>();
        manager_->Load();
        const std::int32_t region = manager_->AddRegion(0, "bench");
        for (int r = 0; r < recorders; ++r) {
            std::uint16_t port = 0;
            if (ownProcesses) {
                auto process = std::make_unique<bench::DevsimProcess>(channelsEach);
                port = static_cast<std::uint16_t>(process->Port());
                processes_.push_back(std::move(process));
            } else {
                devsim::RecorderOptions options;
                options.channels = channelsEach;
                auto server = std::make_unique<devsim::RecorderServer>(options);
                server->Start("127.0.0.1", 0, nullptr);
                port = server->Port();
                servers_.push_back(std::move(server));
            }
            const std::string name = "recorder " + std::to_string(r);
            devices_.push_back(manager_->AddDevice(region, name.c_str(), "127.0.0.1", port, "admin",
                                                   "admin", channelsEach, 0));
        }
        manager_->StartAutoLogin();
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        for (std::int32_t device : devices_) {
            while (manager_->GetLoginId(device) <= 0 && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ddraw::SetDisplayMode(1920, 1080);
        ddraw::SetWindowGeometry(window_, 0, 0, kAreaWidth, kAreaHeight);
        DECODE_Initial();
        DECODE_Start();
        RegisterDecodedPictureSink(nullptr);
        LAYOUT_Init(128);
        DISPLAY_Init(window_, 132);
        LAYOUT_SetDisplayArea(0, 0, kAreaWidth, kAreaHeight);
        worker_.Init(&bus_, manager_.get());
        worker_.Start();
    }

    ~LiveRig() {
        for (std::int32_t key : open_) {
            LiveOpenRequest request{key, 0, 0, {}};
            Send(BUS_LIVE_CLOSE, &request, sizeof(request));
        }
        worker_.Stop();
        worker_.Release();
        DECODE_Stop();
        DECODE_Quit();
        DISPLAY_Quit();
        LAYOUT_Cleanup();
        ddraw::ForgetWindow(window_);
        manager_->StopAutoLogin();
        manager_.reset();
        CORVANE::CORVANE_Cleanup();
        for (auto& server : servers_) {
            server->Stop();
        }
        processes_.clear();
        SetProgramFolderOverride("");
        std::filesystem::remove_all(folder_);
    }

    void Split(std::uint32_t code) {
        SplitModeRequest request{code, 1, 0};
        Send(BUS_SPLIT_MODE, &request, sizeof(request));
    }

    // Opens the sub stream of a device's channel in a window.
    bool Open(std::int32_t device, int channel, int window) {
        ChannelRecord records[256] = {};
        manager_->GetDeviceChannels(device, records, 256);
        LiveOpenRequest request{records[channel].key, 1, static_cast<std::uint16_t>(window), {}};
        std::int32_t result = -1;
        const std::vector<std::uint8_t> reply = Send(BUS_LIVE_OPEN, &request, sizeof(request));
        if (reply.size() == sizeof(result)) {
            std::memcpy(&result, reply.data(), sizeof(result));
        }
        if (result == LIVE_OPEN_OK) {
            open_.push_back(records[channel].key);
        }
        return result == LIVE_OPEN_OK;
    }

    const std::vector<std::int32_t>& Devices() const { return devices_; }
    devsim::RecorderServer& Server(std::size_t index) { return *servers_[index]; }
    CLiveWorker& Worker() { return worker_; }

private:
    std::string MakeFolder() {
        char pattern[] = "/tmp/live-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        folder_ = made != nullptr ? made : "/tmp";
        return folder_ + "/";
    }

    std::vector<std::uint8_t> Send(std::int32_t type, const void* data, std::size_t length) {
        BusMessage answer;
        bus_.SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, type, data,
                         static_cast<std::int32_t>(length), answer);
        std::vector<std::uint8_t> reply(answer.Data(), answer.Data() + answer.DataLength());
        bus_.FreeMessage(answer);
        return reply;
    }

    std::string folder_;
    std::vector<std::unique_ptr<devsim::RecorderServer>> servers_;
    std::vector<std::unique_ptr<bench::DevsimProcess>> processes_;
    std::vector<std::int32_t> devices_;
    std::unique_ptr<CDeviceManager> manager_;
    int windowObject_ = 0;
    void* const window_ = &windowObject_;
    CMessageBus bus_;
    CLiveWorker worker_;
    std::vector<std::int32_t> open_;  // keys of the open streams
};

QGuiApplication& Gui() {
    static int argc = 1;
    static char name[] = "bench_live_view";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// Milliseconds to decode one picture of a channel's sub-stream clip, one decoder on this
// thread, over every frame of the clip several times.
double DecodeMsPerPicture(int channels) {
    double cpu = 0;
    long pictures = 0;
    for (int channel = 0; channel < channels; ++channel) {
        auto clip = devsim::GetVideoClip(352, 288, channel, nullptr);
        Hi264DecAttributes attributes{};
        attributes.maxWidthInBlocks = 22;
        attributes.maxHeightInBlocks = 18;
        Hi264DecHandle decoder = Hi264DecCreate(&attributes);
        const double start = ThreadCpuSeconds();
        for (int loop = 0; loop < 4; ++loop) {
            for (const devsim::EncodedFrame& frame : clip->frames) {
                Hi264DecPicture picture{};
                if (Hi264DecAU(decoder, frame.data.data(), static_cast<int32_t>(frame.data.size()),
                               0, &picture, 0) == HI264DEC_OK) {
                    ++pictures;
                }
            }
        }
        cpu += ThreadCpuSeconds() - start;
        Hi264DecDestroy(decoder);
    }
    return pictures > 0 ? cpu * 1000.0 / static_cast<double>(pictures) : 0;
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(
        values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())));
    return values[index];
}

void BM_LiveLatency(benchmark::State& state) {
    Gui();
    const int streams = static_cast<int>(state.range(0));
    devsim::GetVideoClip(352, 288, 0, nullptr);  // encoded before anything is timed
    const double decodeMs = DecodeMsPerPicture(1);
    const double referenceMs = kFramePeriodUs / 1000.0 + decodeMs;
    double medianMs = 0;
    double p99Ms = 0;
    long samples = 0;
    long unmatched = 0;
    for (auto _ : state) {
        // One recorder per stream, so that each recorder's count of frames sent names the
        // frames of one stream.
        LiveRig rig(streams, 1);
        PictureTimes times;
        times.devices = rig.Devices();
        times.drawn.resize(static_cast<std::size_t>(streams));
        DECODE_SetDecDataCallback(&PictureTimes::OnPicture, &times);
        rig.Split(streams > 4 ? 0x100002 : 0x10000);

        // Send times: a thread watches every recorder's count of frames sent; sent[s][f] is
        // when frame f of stream s had gone out.
        std::vector<std::vector<Clock::time_point>> sent(static_cast<std::size_t>(streams));
        std::atomic<bool> watching{true};
        std::thread watcher([&] {
            std::vector<std::uint64_t> last(static_cast<std::size_t>(streams), 0);
            while (watching) {
                for (std::size_t s = 0; s < last.size(); ++s) {
                    const std::uint64_t now = rig.Server(s).FramesSent();
                    if (now != last[s]) {
                        const Clock::time_point at = Clock::now();
                        sent[s].insert(sent[s].end(), now - last[s], at);
                        last[s] = now;
                    }
                }
            }
        });
        for (int s = 0; s < streams; ++s) {
            rig.Open(rig.Devices()[static_cast<std::size_t>(s)], 0, s);
        }
        const Clock::time_point settled = Clock::now() + std::chrono::seconds(1);
        std::this_thread::sleep_for(std::chrono::seconds(7));
        watching = false;
        watcher.join();
        DECODE_SetDecDataCallback(&OnDecodedPicture, nullptr);

        // Picture k of a stream is its frame k: frames arrive in order, each is decoded
        // without delay, and none was dropped (the counters below say so). The first second
        // is left out.
        std::vector<double> latenciesMs;
        {
            std::lock_guard guard(times.lock);
            for (std::size_t s = 0; s < sent.size(); ++s) {
                const auto& drawn = times.drawn[s];
                for (std::size_t k = 0; k < drawn.size() && k < sent[s].size(); ++k) {
                    if (sent[s][k] < settled) {
                        continue;
                    }
                    const double ms =
                        std::chrono::duration<double, std::milli>(drawn[k] - sent[s][k]).count();
                    if (ms < 0) {
                        ++unmatched;
                        continue;
                    }
                    latenciesMs.push_back(ms);
                }
                // Frames still on their way when the watch ended are not counted.
                if (sent[s].size() > drawn.size() + 3) {
                    unmatched += static_cast<long>(sent[s].size() - drawn.size());
                }
            }
        }
        const LiveFrameCounters counters = rig.Worker().GetFrameCounters();
        unmatched += static_cast<long>(counters.dropped + counters.skipped);
        medianMs = Percentile(latenciesMs, 0.5);
        p99Ms = Percentile(latenciesMs, 0.99);
        samples = static_cast<long>(latenciesMs.size());
        state.SetIterationTime(6.0);
    }
    state.counters["median_ms"] = medianMs;
    state.counters["p99_ms"] = p99Ms;
    state.counters["reference_ms"] = referenceMs;
    state.counters["decode_ms"] = decodeMs;
    state.counters["median_vs_reference"] = referenceMs > 0 ? medianMs / referenceMs : 0;
    state.counters["p99_vs_reference"] = referenceMs > 0 ? p99Ms / referenceMs : 0;
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["unmatched"] = static_cast<double>(unmatched);
}

BENCHMARK(BM_LiveLatency)
    ->Arg(1)
    ->Arg(16)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LiveCpu(benchmark::State& state) {
    Gui();
    constexpr int kStreams = 16;
    constexpr double kWindowSeconds = 5.0;
    for (int channel = 0; channel < kStreams; ++channel) {
        devsim::GetVideoClip(352, 288, channel, nullptr);
    }
    // Decoding alone: one second of all 16 streams is 16 x 25 pictures.
    const double decodeCpuPerSecond = DecodeMsPerPicture(kStreams) * 25.0 * kStreams / 1000.0;
    double liveCpuPerSecond = 0;
    double pictures = 0;
    for (auto _ : state) {
        LiveRig rig(1, kStreams, true);
        rig.Split(0x100002);
        for (int channel = 0; channel < kStreams; ++channel) {
            rig.Open(rig.Devices()[0], channel, channel);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const LiveFrameCounters before = rig.Worker().GetFrameCounters();
        const double cpuStart = CpuSeconds();
        const auto wallStart = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(kWindowSeconds));
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        liveCpuPerSecond = (CpuSeconds() - cpuStart) / wall;
        pictures =
            static_cast<double>(rig.Worker().GetFrameCounters().queued - before.queued) / wall;
        state.SetIterationTime(wall);
    }
    state.counters["live_cpu_s_per_s"] = liveCpuPerSecond;
    state.counters["decode_only_cpu_s_per_s"] = decodeCpuPerSecond;
    state.counters["live_vs_decode_only"] =
        decodeCpuPerSecond > 0 ? liveCpuPerSecond / decodeCpuPerSecond : 0;
    state.counters["frames_per_s"] = pictures;
}

BENCHMARK(BM_LiveCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
