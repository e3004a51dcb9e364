// The whole program live, as the operator runs it: the main dialog, its video area, the tree
// sheet, the live worker, the decode pool and the display library, in this process; devsim in
// a process of its own (its encoding does not count) at 25 frames a second of its camera look.
// 16 and 64 windows of CIF sub streams, opened by double clicks in the device tree.
//
// Reported for each: the program's CPU per displayed frame against libavcodec alone, one
// single-threaded decoder per stream, decoding the same streams received in the same run
// (the per-frame figure of a bare SDK session on the same devsim); frames dropped; paints a
// second of the main dialog and of the video area; the memory the program grows by per window
// against one bare decoder's. Medians of the rounds; the rounds alternate
// the reference and the program.
//
//   BENCH_ROUNDS=N bench_program_live     (5 rounds unless told; devsim is found beside it)

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <malloc.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DevsimProcess.h"
#include "Measure.h"
#include "ProgramFixture.h"
#include "ReceivedStreams.h"
#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "corvane/Corvane.h"
#include "winui/testkit/UiTest.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMeasureSeconds = 5.0;
int g_rounds = 5;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Counts the paint events of a widget while it lives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(HWND hwnd) : widget_(winui::test::WidgetOf(hwnd)) {
        if (widget_ != nullptr) {
            widget_->installEventFilter(this);
        }
    }
    ~PaintCounter() override {
        if (widget_ != nullptr) {
            widget_->removeEventFilter(this);
        }
    }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }

private:
    QPointer<QWidget> widget_;
};

using bench::ReceivedStreams;

// Resident bytes with the heap's free memory handed back, so that what an earlier round
// freed does not hide what the next one allocates.
double TrimmedResidentBytes() {
    malloc_trim(0);
    return static_cast<double>(bench::ResidentBytes());
}

struct BareFigures {
    double msPerFrame = 0;
    double residentPerStream = 0;  // bytes a decoder holds once it has decoded its stream
};

// CPU milliseconds per frame of libavcodec alone (one thread per stream) over the sub
// streams of `streams` channels received for a few seconds through the SDK, and the memory
// of those decoders, all open at once as the program keeps them.
BareFigures BareDecode(int port, int streams) {
    ReceivedStreams received;
    received.frames.resize(static_cast<std::size_t>(streams));
    received.handles.assign(static_cast<std::size_t>(streams), -1);
    const int handle = CORVANE::CORVANE_CreateDeviceHandle(0);
    const int loginId = CORVANE::CORVANE_Login(
        handle, "127.0.0.1", static_cast<std::uint16_t>(port), "admin", "admin", nullptr);
    for (int s = 0; s < streams && loginId > 0; ++s) {
        const int play = CORVANE::CORVANE_LivePlay(handle, loginId, {s, 1, 0},
                                                   &ReceivedStreams::OnFrame, &received);
        std::lock_guard guard(received.lock);
        received.handles[static_cast<std::size_t>(s)] = play;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    for (int s = 0; s < streams; ++s) {
        CORVANE::CORVANE_StopLivePlay(handle, received.handles[static_cast<std::size_t>(s)]);
    }
    CORVANE::CORVANE_Logout(handle, loginId);
    double cpu = 0;
    long frames = 0;
    std::vector<AVCodecContext*> contexts;
    std::vector<AVFrame*> pictures;
    const double residentBefore = TrimmedResidentBytes();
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
                    ++frames;
                }
            }
        }
        cpu += ThreadCpuSeconds() - start;
        packet->data = nullptr;
        av_packet_free(&packet);
        // The last picture stays held, as a live decoder holds its latest one.
        contexts.push_back(context);
        pictures.push_back(frame);
    }
    BareFigures figures;
    figures.residentPerStream =
        streams > 0 ? (static_cast<double>(bench::ResidentBytes()) - residentBefore) / streams : 0;
    for (std::size_t s = 0; s < contexts.size(); ++s) {
        av_frame_free(&pictures[s]);
        avcodec_free_context(&contexts[s]);
    }
    figures.msPerFrame = frames > 0 ? cpu * 1000.0 / static_cast<double>(frames) : 0;
    return figures;
}

std::uint32_t SplitFor(int windows) {
    return windows <= 16 ? 0x100002 : 0x100005;
}

struct ProgramFigures {
    double msPerFrame = 0;
    double framesPerSecond = 0;
    double droppedPerSecond = 0;
    double mainPaintsPerSecond = 0;
    double areaPaintsPerSecond = 0;
    double residentPerWindow = 0;  // bytes the program grew by per window opened
};

class ProgramLiveBench : public program_test::ProgramFixture {
protected:
    // Registers devsim's recorder (in a process of its own) as a device of the registry.
    std::int32_t AddDevsim(int port, int channels) {
        CDeviceManager& manager = GetDeviceManager();
        EXPECT_TRUE(manager.Load());
        const std::int32_t region = manager.AddRegion(0, "site");
        const std::int32_t id =
            manager.AddDevice(region, "devsim", "127.0.0.1", static_cast<std::uint16_t>(port),
                              "admin", "admin", channels, 0);
        manager.Clear();
        return id;
    }

    ProgramFigures RunLive(int windows) {
        ProgramFigures figures;
        RunProgram([&](CDornaUIDlg& dialog) {
            ASSERT_TRUE(winui::test::Click(dialog.HomePanel().m_hWnd, 1616));
            ASSERT_TRUE(
                winui::test::PumpUntil([&] { return dialog.ActiveTool() == dialog.Tool(1); }));
            SplitModeRequest split{SplitFor(windows), 1, 0};
            SendLive(BUS_SPLIT_MODE, &split, sizeof(split));
            dialog.PostMessage(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
            winui::test::Pump();
            const double residentBefore = TrimmedResidentBytes();
            ASSERT_TRUE(DoubleClickChannels(dialog, windows, 120000));
            // Settled: every stream past its first key frame.
            const auto settle = Clock::now() + std::chrono::seconds(2);
            winui::test::PumpUntil([&] { return Clock::now() > settle; }, 10000);
            PaintCounter main(dialog.m_hWnd);
            PaintCounter area(dialog.VideoArea().m_hWnd);
            const LiveFrameCounters before = App().m_liveWorker.GetFrameCounters();
            const double cpuStart = bench::ProcessCpuSeconds();
            const auto start = Clock::now();
            const auto end = start + std::chrono::duration<double>(kMeasureSeconds);
            winui::test::PumpUntil([&] { return Clock::now() > end; }, 60000);
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            const double cpu = bench::ProcessCpuSeconds() - cpuStart;
            const LiveFrameCounters after = App().m_liveWorker.GetFrameCounters();
            // Read after seconds of video: every decoder and port has all the pictures it keeps.
            figures.residentPerWindow =
                (static_cast<double>(bench::ResidentBytes()) - residentBefore) / windows;
            const double shown = static_cast<double>(after.queued - before.queued);
            figures.msPerFrame = shown > 0 ? cpu * 1000.0 / shown : 0;
            figures.framesPerSecond = shown / wall;
            figures.droppedPerSecond = static_cast<double>((after.dropped - before.dropped) +
                                                           (after.skipped - before.skipped)) /
                                       wall;
            figures.mainPaintsPerSecond = main.paints / wall;
            figures.areaPaintsPerSecond = area.paints / wall;
        });
        return figures;
    }

    void Measure(int windows) {
        if (const char* rounds = std::getenv("BENCH_ROUNDS")) {
            g_rounds = std::max(1, std::atoi(rounds));
        }
        bench::DevsimProcess devsim(windows);
        ASSERT_NE(devsim.Port(), 0) << "devsim did not start";
        AddDevsim(devsim.Port(), windows);
        std::vector<double> bare, program, ratio, fps, dropped, mainPaints, areaPaints;
        std::vector<double> bareMemory, programMemory, memoryRatio;
        for (int round = 0; round < g_rounds; ++round) {
            BareFigures bareFigures;
            ProgramFigures figures;
            // The reference runs before the program in even rounds, after it in odd ones.
            if (round % 2 == 0) {
                CORVANE::CORVANE_Init();
                bareFigures = BareDecode(devsim.Port(), windows);
                CORVANE::CORVANE_Cleanup();
                figures = RunLive(windows);
            } else {
                figures = RunLive(windows);
                CORVANE::CORVANE_Init();
                bareFigures = BareDecode(devsim.Port(), windows);
                CORVANE::CORVANE_Cleanup();
            }
            if (HasFatalFailure()) {
                return;
            }
            RestartApp();
            const double bareMs = bareFigures.msPerFrame;
            bare.push_back(bareMs);
            bareMemory.push_back(bareFigures.residentPerStream);
            programMemory.push_back(figures.residentPerWindow);
            memoryRatio.push_back(bareFigures.residentPerStream > 0
                                      ? figures.residentPerWindow / bareFigures.residentPerStream
                                      : 0);
            program.push_back(figures.msPerFrame);
            ratio.push_back(bareMs > 0 ? figures.msPerFrame / bareMs : 0);
            fps.push_back(figures.framesPerSecond);
            dropped.push_back(figures.droppedPerSecond);
            mainPaints.push_back(figures.mainPaintsPerSecond);
            areaPaints.push_back(figures.areaPaintsPerSecond);
        }
        std::printf(
            "\n%d CIF windows, medians of %d rounds:\n"
            "  program CPU per displayed frame  %.3f ms\n"
            "  libavcodec alone per frame       %.3f ms\n"
            "  program / libavcodec             %.2f x\n"
            "  frames displayed a second        %.1f (of %d sent)\n"
            "  frames dropped a second          %.2f\n"
            "  main dialog paints a second      %.1f\n"
            "  video area paints a second       %.1f\n"
            "  memory per window                %.0f KiB\n"
            "  memory per bare decoder          %.0f KiB\n"
            "  window / bare decoder            %.2f x\n",
            windows, g_rounds, bench::Median(program), bench::Median(bare), bench::Median(ratio),
            bench::Median(fps), 25 * windows, bench::Median(dropped), bench::Median(mainPaints),
            bench::Median(areaPaints), bench::Median(programMemory) / 1024,
            bench::Median(bareMemory) / 1024, bench::Median(memoryRatio));
        RecordProperty("program_vs_libavcodec", std::to_string(bench::Median(ratio)));
        RecordProperty("memory_vs_bare_decoder", std::to_string(bench::Median(memoryRatio)));
    }
};

// The program's CPU with nothing to show: the home panel and the Live page, logged in to one
// recorder, no video; the event loop runs undisturbed (no polling) while it is measured.
TEST_F(ProgramLiveBench, IdlePages) {
    bench::DevsimProcess devsim(16);
    ASSERT_NE(devsim.Port(), 0) << "devsim did not start";
    const std::int32_t device = AddDevsim(devsim.Port(), 16);
    const auto idleShare = [] {
        const double cpuStart = bench::ProcessCpuSeconds();
        const auto start = Clock::now();
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(kMeasureSeconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        return (bench::ProcessCpuSeconds() - cpuStart) / wall;
    };
    double home = 0;
    double live = 0;
    RunProgram([&](CDornaUIDlg& dialog) {
        ASSERT_TRUE(winui::test::PumpUntil(
            [&] { return GetDeviceManager().GetLoginId(device) > 0; }, 20000));
        winui::test::Pump();
        home = idleShare();
        ASSERT_TRUE(winui::test::Click(dialog.HomePanel().m_hWnd, 1616));
        ASSERT_TRUE(winui::test::PumpUntil([&] { return dialog.ActiveTool() == dialog.Tool(1); }));
        winui::test::Pump();
        live = idleShare();
    });
    std::printf("\nIdle, logged in, no video: home panel %.2f %% of a core, Live page %.2f %%\n",
                100 * home, 100 * live);
}

TEST_F(ProgramLiveBench, SixteenCifWindows) {
    Measure(16);
}

TEST_F(ProgramLiveBench, SixtyFourCifWindows) {
    Measure(64);
}

}  // namespace
