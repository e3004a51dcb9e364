// What the operator's machine pays for live video: the client's CPU time per second of N live
// streams shown in a layout of N windows (recorder SDK, live worker, decode pool, display
// library into the video area's frame buffer), with devsim in its own process so that its
// encoding does not count; against decoding exactly the same received streams with libavcodec
// alone, one single-threaded decoder per stream, measured in the same run. Content is devsim's
// camera look (noise over the whole picture at a camera's bit rates).
//
//   bench_operator_cost [--benchmark_filter=...]     (devsim is found beside this program)

#include <benchmark/benchmark.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DevsimProcess.h"
#include "Measure.h"
#include "ReceivedStreams.h"
#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/LiveWorker.h"
#include "core/MessageBus.h"
#include "core/Utilities.h"
#include "corvane/Corvane.h"
#include "ddraw/DirectDraw.h"
#include "ddraw/Window.h"
#include "decode/Decode.h"
#include "display/Display.h"
#include "mainwnd/DecodedPictureSink.h"
#include "tessel/Layout.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMeasureSeconds = 5.0;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

QGuiApplication& Gui() {
    static int argc = 1;
    static char name[] = "bench_operator_cost";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QGuiApplication app(argc, argv);
    return app;
}

using bench::ReceivedStreams;

// One second's worth of the streams' frames decoded by libavcodec alone: CPU seconds.
double BareDecodeCpuPerSecond(const ReceivedStreams& received, double seconds) {
    double cpu = 0;
    for (const auto& stream : received.frames) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        context->thread_count = 1;
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        const double start = ThreadCpuSeconds();
        for (const auto& unit : stream) {
            packet->data = const_cast<std::uint8_t*>(unit.data());
            packet->size = static_cast<int>(unit.size());
            if (avcodec_send_packet(context, packet) == 0) {
                while (avcodec_receive_frame(context, frame) == 0) {
                }
            }
        }
        cpu += ThreadCpuSeconds() - start;
        packet->data = nullptr;
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
    return seconds > 0 ? cpu / seconds : 0;
}

std::string MakeFolder() {
    char pattern[] = "/tmp/operator-cost-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made != nullptr ? made : "/tmp") + "/";
}

// The split code of a layout with at least `windows` windows.
std::uint32_t SplitFor(int windows) {
    return windows <= 1 ? 0x10000 : windows <= 16 ? 0x100002 : 0x100005;
}

void BM_OperatorCost(benchmark::State& state) {
    Gui();
    const int streams = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));  // 0 main (D1), 1 sub (CIF)
    double clientCpu = 0;
    double bareCpu = 0;
    double kibPerStream = 0;
    double framesPerSecond = 0;
    double devsimCpu = 0;
    for (auto _ : state) {
        bench::DevsimProcess devsim(streams);
        if (devsim.Port() == 0) {
            state.SkipWithError("devsim did not start");
            return;
        }
        // The reference first: the same streams received through the SDK and kept.
        ReceivedStreams received;
        received.frames.resize(static_cast<std::size_t>(streams));
        CORVANE::CORVANE_Init();
        {
            const int handle = CORVANE::CORVANE_CreateDeviceHandle(0);
            const int loginId = CORVANE::CORVANE_Login(handle, "127.0.0.1",
                                                       static_cast<std::uint16_t>(devsim.Port()),
                                                       "admin", "admin", nullptr);
            {
                std::lock_guard guard(received.lock);
                received.handles.assign(static_cast<std::size_t>(streams), -1);
            }
            for (int s = 0; s < streams && loginId > 0; ++s) {
                const int play = CORVANE::CORVANE_LivePlay(handle, loginId, {s, kind, 0},
                                                           &ReceivedStreams::OnFrame, &received);
                std::lock_guard guard(received.lock);
                received.handles[static_cast<std::size_t>(s)] = play;
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureSeconds));
            for (int s = 0; s < streams; ++s) {
                CORVANE::CORVANE_StopLivePlay(handle,
                                              received.handles[static_cast<std::size_t>(s)]);
            }
            CORVANE::CORVANE_Logout(handle, loginId);
        }
        CORVANE::CORVANE_Cleanup();
        long frames = 0;
        for (const auto& stream : received.frames) {
            frames += static_cast<long>(stream.size());
        }
        // The seconds of video the frames hold (25 a second).
        const double videoSeconds = static_cast<double>(frames) / 25.0 / streams;
        bareCpu = BareDecodeCpuPerSecond(received, videoSeconds) * 1.0;

        // The client itself.
        const std::string folder = MakeFolder();
        SetProgramFolderOverride(folder);
        CORVANE::CORVANE_Init();
        auto manager = std::make_unique<CDeviceManager>();
        manager->Load();
        const std::int32_t region = manager->AddRegion(0, "bench");
        const std::int32_t device = manager->AddDevice(region, "devsim", "127.0.0.1", devsim.Port(),
                                                       "admin", "admin", streams, 0);
        manager->StartAutoLogin();
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (manager->GetLoginId(device) <= 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        int windowObject = 0;
        void* window = &windowObject;
        ddraw::SetDisplayMode(1920, 1080);
        ddraw::SetWindowGeometry(window, 0, 0, 1024, 768);
        DECODE_Initial();
        DECODE_Start();
        RegisterDecodedPictureSink(nullptr);
        LAYOUT_Init(128);
        DISPLAY_Init(window, 132);
        LAYOUT_SetDisplayArea(0, 0, 1024, 768);
        CMessageBus bus;
        CLiveWorker worker;
        worker.Init(&bus, manager.get());
        worker.Start();
        auto send = [&](std::int32_t type, const void* data, std::size_t length) {
            BusMessage answer;
            bus.SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, type, data,
                            static_cast<std::int32_t>(length), answer);
            bus.FreeMessage(answer);
        };
        SplitModeRequest split{SplitFor(streams), 1, 0};
        send(BUS_SPLIT_MODE, &split, sizeof(split));
        const long memoryBefore = ResidentKiB();
        ChannelRecord records[256] = {};
        manager->GetDeviceChannels(device, records, 256);
        for (int s = 0; s < streams; ++s) {
            LiveOpenRequest open{records[s].key, kind, static_cast<std::uint16_t>(s), {}};
            send(BUS_LIVE_OPEN, &open, sizeof(open));
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const LiveFrameCounters before = worker.GetFrameCounters();
        const double devsimStart = devsim.CpuSeconds();
        const double cpuStart = bench::ProcessCpuSeconds();
        const auto wallStart = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureSeconds));
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        clientCpu = (bench::ProcessCpuSeconds() - cpuStart) / wall;
        devsimCpu = (devsim.CpuSeconds() - devsimStart) / wall;
        const LiveFrameCounters after = worker.GetFrameCounters();
        framesPerSecond = static_cast<double>(after.videoFrames - before.videoFrames) / wall;
        kibPerStream = static_cast<double>(ResidentKiB() - memoryBefore) / streams;
        for (int s = 0; s < streams; ++s) {
            LiveOpenRequest close{records[s].key, 0, 0, {}};
            send(BUS_LIVE_CLOSE, &close, sizeof(close));
        }
        worker.Stop();
        worker.Release();
        DECODE_Stop();
        DECODE_Quit();
        DISPLAY_Quit();
        LAYOUT_Cleanup();
        ddraw::ForgetWindow(window);
        manager->StopAutoLogin();
        manager.reset();
        CORVANE::CORVANE_Cleanup();
        SetProgramFolderOverride("");
        std::filesystem::remove_all(folder);
        state.SetIterationTime(wall);
    }
    // The bare decode covers the frames of one second of every stream; the client's figure is
    // for the frames it received in its second, scaled to the same count.
    const double expectedFrames = 25.0 * streams;
    const double clientPerFullSecond =
        framesPerSecond > 0 ? clientCpu * expectedFrames / framesPerSecond : 0;
    state.counters["client_cpu_s_per_s"] = clientPerFullSecond;
    state.counters["bare_decode_cpu_s_per_s"] = bareCpu;
    state.counters["client_vs_bare_decode"] = bareCpu > 0 ? clientPerFullSecond / bareCpu : 0;
    state.counters["frames_per_s"] = framesPerSecond;
    // What the simulator spends making the same streams, for comparison with their decode.
    state.counters["devsim_cpu_s_per_s"] = devsimCpu;
    state.counters["kib_per_stream"] = kibPerStream;
}

BENCHMARK(BM_OperatorCost)
    ->ArgsProduct({{1, 16, 64}, {0, 1}})
    ->ArgNames({"streams", "sub"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
