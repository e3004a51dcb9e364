// The whole program live, as the operator runs it: the main dialog, its video area, the tree
// sheet, the live worker, the decode pool and the display library, in this process; devsim in
// a process of its own (its encoding does not count) at 25 frames a second, of its camera look
// or of a clip that decodes as a real camera's (CameraLikeClip.h, made at the start).
// 16 and 64 windows of CIF sub streams, opened by double clicks in the device tree.
//
// Reported for each: the program's CPU per displayed frame against libavcodec alone, one
// single-threaded decoder per stream, decoding the same streams received in the same run
// (the per-frame figure of a bare SDK session on the same devsim), once stream after stream
// (each decoder cache-hot) and once in the order the
// frames came, interleaved across the streams as any live client must; frames dropped; paints a
// second of the main dialog and of the video area; the memory the program grows by per window
// against one bare decoder's (heap in use and resident, each read after a warm-up set was
// opened and freed, the same way for both). Medians of the rounds; the rounds alternate
// the references and the program, and the two references between themselves.
//
// The program idle on each function page, logged in to 1, 64 and 256 recorders of 16
// channels, no video: its CPU as a share of a core (the median of 2 s windows and their
// mean), and how long the page took to open (its trees filled). BENCH_THREADS=1 adds the
// threads that ran most, and for the live figures each kind of thread's CPU, waits,
// preemptions and moves between processors per frame; BENCH_PACED=1 adds libavcodec decoding
// the frames at the pace they came, on one thread and on a thread per stream.
//
//   BENCH_ROUNDS=N bench_program_live     (5 rounds unless told; devsim is found beside it)

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <malloc.h>
#include <pthread.h>
#include <sched.h>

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
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CameraLikeClip.h"
#include "DevsimProcess.h"
#include "Measure.h"
#include "ProgramFixture.h"
#include "ReceivedStreams.h"
#include "core/AutoLogin.h"
#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "corvane/Corvane.h"
#include "decode/H264Decode.h"
#include "mainwnd/services/MainWndServices.h"
#include "winui/testkit/Paints.h"
#include "winui/testkit/UiTest.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMeasureSeconds = 5.0;
int g_rounds = 5;

using bench::ReceivedStreams;

// Memory in use, read the same way for the program and the reference: the heap's bytes in
// use over all arenas (mmapped blocks included) and the resident bytes, both with the heap's
// free memory handed back first.
struct MemoryReading {
    double heap = 0;
    double resident = 0;
};

MemoryReading ReadMemory() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return {static_cast<double>(info.uordblks + info.hblkhd),
            static_cast<double>(bench::ResidentBytes())};
}

// What `count` things hold each: the growth from `before` to `after` shared out.
MemoryReading PerItem(const MemoryReading& before, const MemoryReading& after, int count) {
    if (count <= 0) {
        return {};
    }
    return {(after.heap - before.heap) / count, (after.resident - before.resident) / count};
}

// CPU nanoseconds of every thread of this process so far, by thread id, with its name.
struct ThreadTimes {
    std::map<int, std::pair<std::string, double>> byThread;

    static ThreadTimes Now() {
        ThreadTimes times;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
            const std::string folder = entry.path().string();
            std::ifstream stat(folder + "/schedstat");
            std::ifstream comm(folder + "/comm");
            double ns = 0;
            std::string name;
            if (stat >> ns && std::getline(comm, name)) {
                times.byThread[std::atoi(entry.path().filename().c_str())] = {name, ns};
            }
        }
        return times;
    }
    // The `most` threads that ran longest since `before`, as "name share%" text (the GUI
    // thread named "gui"), then what threads that ended meanwhile used: the process's CPU
    // over the same span, `processSeconds`, less that of the threads still there.
    std::string Busiest(const ThreadTimes& before, double wallSeconds, double processSeconds,
                        int most) const {
        std::vector<std::pair<double, std::string>> used;
        double live = 0;
        for (const auto& [tid, entry] : byThread) {
            const auto earlier = before.byThread.find(tid);
            const double ns =
                entry.second - (earlier != before.byThread.end() ? earlier->second.second : 0);
            live += ns;
            if (ns > 0) {
                used.emplace_back(ns, tid == getpid() ? std::string("gui") : entry.first);
            }
        }
        double others = 0;
        int busy = 0;
        for (const auto& [ns, name] : used) {
            if (name != "gui") {
                others += ns;
                ++busy;
            }
        }
        used.emplace_back(others, "all " + std::to_string(busy) + " others");
        used.emplace_back(std::max(0.0, processSeconds * 1e9 - live), "ended");
        std::sort(used.rbegin(), used.rend());
        std::string text;
        for (int i = 0; i < most && i < static_cast<int>(used.size()); ++i) {
            char part[96];
            std::snprintf(part, sizeof(part), "  %s %.2f",
                          used[static_cast<std::size_t>(i)].second.c_str(),
                          100 * used[static_cast<std::size_t>(i)].first / 1e9 / wallSeconds);
            text += part;
        }
        return text;
    }
};

// Scheduler counts of one thread of this process, from /proc (0 where the kernel keeps none).
struct SchedCounts {
    double cpuNs = 0;
    double voluntary = 0;
    double forced = 0;
    double migrations = 0;

    static SchedCounts Of(const std::string& taskFolder) {
        SchedCounts counts;
        std::ifstream stat(taskFolder + "/schedstat");
        stat >> counts.cpuNs;
        std::ifstream sched(taskFolder + "/sched");
        std::string line;
        while (std::getline(sched, line)) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) {
                continue;
            }
            const std::string name = line.substr(0, line.find_first_of(" \t"));
            const double value = std::atof(line.c_str() + colon + 1);
            if (name == "nr_voluntary_switches") {
                counts.voluntary = value;
            } else if (name == "nr_involuntary_switches") {
                counts.forced = value;
            } else if (name == "se.nr_migrations") {
                counts.migrations = value;
            }
        }
        return counts;
    }
    static SchedCounts OfThisThread() { return Of("/proc/thread-self"); }
    SchedCounts operator-(const SchedCounts& before) const {
        return {cpuNs - before.cpuNs, voluntary - before.voluntary, forced - before.forced,
                migrations - before.migrations};
    }
    SchedCounts& operator+=(const SchedCounts& other) {
        cpuNs += other.cpuNs;
        voluntary += other.voluntary;
        forced += other.forced;
        migrations += other.migrations;
        return *this;
    }
};

// The threads of this process by kind (their names without the digits that number them).
using ThreadKinds = std::map<std::string, std::pair<int, SchedCounts>>;

std::map<int, std::pair<std::string, SchedCounts>> ThreadCounts() {
    std::map<int, std::pair<std::string, SchedCounts>> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(entry.path().string() + "/comm");
        std::string name;
        if (!std::getline(comm, name)) {
            continue;
        }
        const int tid = std::atoi(entry.path().filename().c_str());
        if (tid == getpid()) {
            name = "gui";
        }
        name.erase(
            std::remove_if(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }),
            name.end());
        while (!name.empty() && name.back() == ' ') {
            name.pop_back();
        }
        threads[tid] = {name, SchedCounts::Of(entry.path().string())};
    }
    return threads;
}

// What each kind of thread did from `before` to now (threads that ended meanwhile are lost).
ThreadKinds ThreadKindsSince(const std::map<int, std::pair<std::string, SchedCounts>>& before) {
    ThreadKinds kinds;
    for (const auto& [tid, entry] : ThreadCounts()) {
        const auto earlier = before.find(tid);
        const SchedCounts used =
            earlier != before.end() ? entry.second - earlier->second.second : entry.second;
        auto& kind = kinds[entry.first];
        ++kind.first;
        kind.second += used;
    }
    return kinds;
}

std::string DescribeKinds(const ThreadKinds& kinds, double frames) {
    std::string text;
    for (const auto& [name, entry] : kinds) {
        const SchedCounts& c = entry.second;
        if (c.cpuNs < 1e6) {
            continue;  // under a millisecond in all
        }
        char line[200];
        std::snprintf(line, sizeof(line),
                      "    %-16s x%-3d %7.3f ms  %5.2f waits  %5.2f preempted  %5.2f moves"
                      "  per frame\n",
                      name.c_str(), entry.first, c.cpuNs / 1e6 / frames, c.voluntary / frames,
                      c.forced / frames, c.migrations / frames);
        text += line;
    }
    return text;
}

struct BareFigures {
    double msPerFrame = 0;
    // The same frames decoded in the order they came, one frame of one stream after another.
    double interleavedMsPerFrame = 0;
    MemoryReading perStream;  // what a decoder holds once it has decoded its stream
    std::string threads;      // the decoding thread's counts, with BENCH_THREADS
};

// One single-threaded libavcodec decoder per stream of `frames`, all open at once as the
// program keeps them, each holding its last picture as a live decoder does.
class BareDecoders {
public:
    explicit BareDecoders(const std::vector<std::vector<std::vector<std::uint8_t>>>& frames)
        : frames_(frames) {
        for (std::size_t s = 0; s < frames.size(); ++s) {
            const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
            AVCodecContext* context = avcodec_alloc_context3(codec);
            context->thread_count = 1;
            avcodec_open2(context, codec, nullptr);
            contexts_.push_back(context);
            pictures_.push_back(av_frame_alloc());
            packets_.push_back(av_packet_alloc());
        }
    }
    ~BareDecoders() {
        for (std::size_t s = 0; s < contexts_.size(); ++s) {
            packets_[s]->data = nullptr;
            av_packet_free(&packets_[s]);
            av_frame_free(&pictures_[s]);
            avcodec_free_context(&contexts_[s]);
        }
    }
    BareDecoders(const BareDecoders&) = delete;
    BareDecoders& operator=(const BareDecoders&) = delete;

    // Each stream's frames back to back, stream after stream.
    void StreamAfterStream() {
        const SchedCounts before = SchedCounts::OfThisThread();
        for (std::size_t s = 0; s < frames_.size(); ++s) {
            for (const auto& unit : frames_[s]) {
                decoded += Decode(s, unit);
            }
        }
        counts = SchedCounts::OfThisThread() - before;
    }
    // Every frame in the order the streams delivered them, as a live client decodes.
    void InArrivalOrder(const std::vector<ReceivedStreams::Arrival>& arrivals) {
        const SchedCounts before = SchedCounts::OfThisThread();
        for (const ReceivedStreams::Arrival& arrival : arrivals) {
            decoded += Decode(arrival.stream, frames_[arrival.stream][arrival.index]);
        }
        counts = SchedCounts::OfThisThread() - before;
    }
    // How Paced runs: on this thread or on a thread per stream (each bound to one processor
    // when `pinned`); without `decode` the threads only sleep and wake at that pace.
    struct Pace {
        bool threadPerStream = false;
        bool pinned = false;
        bool decode = true;
    };
    // The same, each frame at the time it came: between frames the thread sleeps and the
    // decoders' data leaves the caches, as live.
    void Paced(const std::vector<ReceivedStreams::Arrival>& arrivals, Pace pace) {
        const bool threadPerStream = pace.threadPerStream;
        const bool decode = pace.decode;
        const auto start = Clock::now() + std::chrono::milliseconds(20);
        const auto decodeAll = [&](std::uint32_t stream, bool all, SchedCounts* used) {
            if (pace.pinned) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(static_cast<int>(stream % std::thread::hardware_concurrency()), &one);
                pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
            }
            const SchedCounts before = SchedCounts::OfThisThread();
            long pictures = 0;
            for (const ReceivedStreams::Arrival& arrival : arrivals) {
                if (all || arrival.stream == stream) {
                    std::this_thread::sleep_until(
                        start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(arrival.seconds)));
                    pictures +=
                        decode ? Decode(arrival.stream, frames_[arrival.stream][arrival.index]) : 1;
                }
            }
            *used = SchedCounts::OfThisThread() - before;
            return pictures;
        };
        if (!threadPerStream) {
            decoded += decodeAll(0, true, &counts);
            return;
        }
        std::vector<SchedCounts> used(frames_.size());
        std::vector<long> pictures(frames_.size());
        std::vector<std::thread> threads;
        for (std::uint32_t s = 0; s < frames_.size(); ++s) {
            threads.emplace_back([&, s] { pictures[s] = decodeAll(s, false, &used[s]); });
        }
        for (std::uint32_t s = 0; s < frames_.size(); ++s) {
            threads[s].join();
            counts += used[s];
            decoded += pictures[s];
        }
    }
    double MsPerFrame() const { return decoded > 0 ? counts.cpuNs / 1e6 / decoded : 0; }

    long decoded = 0;
    SchedCounts counts;

private:
    int Decode(std::size_t s, const std::vector<std::uint8_t>& unit) {
        int pictures = 0;
        AVPacket* packet = packets_[s];
        packet->data = const_cast<std::uint8_t*>(unit.data());
        packet->size = static_cast<int>(unit.size());
        if (avcodec_send_packet(contexts_[s], packet) == 0) {
            while (avcodec_receive_frame(contexts_[s], pictures_[s]) == 0) {
                ++pictures;
            }
        }
        return pictures;
    }

    const std::vector<std::vector<std::vector<std::uint8_t>>>& frames_;
    std::vector<AVCodecContext*> contexts_;
    std::vector<AVFrame*> pictures_;
    std::vector<AVPacket*> packets_;  // a stream's own: Paced may decode on a thread per stream
};

// The program's own decoder of each stream (libavcodec behind CH264Decode, which also packs
// the picture to YUY2), in arrival order on one thread: what the program's decode path costs
// without its threads.
SchedCounts ProgramDecoderInArrivalOrder(const ReceivedStreams& received, long* decoded) {
    BITMAPINFOHEADER format{};
    format.biSize = sizeof(format);
    format.biWidth = 352;
    format.biHeight = 288;
    format.biPlanes = 1;
    format.biBitCount = 16;
    format.biCompression = DECODE_COMPRESSION_H264;
    std::vector<std::unique_ptr<CH264Decode>> decoders;
    for (std::size_t s = 0; s < received.frames.size(); ++s) {
        BITMAPINFOHEADER output{};
        decoders.push_back(std::make_unique<CH264Decode>());
        decoders.back()->SetFormat(&format, &output);
        decoders.back()->Create(&format, &output);
    }
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(format.biWidth) *
                                      static_cast<std::size_t>(format.biHeight) * 2);
    const SchedCounts before = SchedCounts::OfThisThread();
    for (const ReceivedStreams::Arrival& arrival : received.arrivals) {
        const auto& unit = received.frames[arrival.stream][arrival.index];
        int length = static_cast<int>(picture.size());
        *decoded += decoders[arrival.stream]->Decode(unit.data(), static_cast<int>(unit.size()),
                                                     picture.data(), &length, 0) == 0;
    }
    return SchedCounts::OfThisThread() - before;
}

// CPU milliseconds per frame of libavcodec alone over the sub streams of `streams` channels
// received for a few seconds through the SDK, decoded stream after stream and in the order
// they came (which of the two first alternates with `round`), and the memory of those
// decoders: a first set is opened and freed (what the first use of the decoder leaves in the
// process does not count), then the memory is read before and after opening the measured set.
BareFigures BareDecode(int port, int streams, int round) {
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
    {
        BareDecoders warmUp(received.frames);
        warmUp.StreamAfterStream();
    }
    BareFigures figures;
    const auto interleaved = [&] {
        BareDecoders decoders(received.frames);
        decoders.InArrivalOrder(received.arrivals);
        figures.interleavedMsPerFrame = decoders.MsPerFrame();
        if (std::getenv("BENCH_THREADS") != nullptr) {
            figures.threads += "  libavcodec in arrival order:\n" +
                               DescribeKinds({{"decoding", {1, decoders.counts}}},
                                             static_cast<double>(decoders.decoded));
        }
    };
    if (round % 2 != 0) {
        interleaved();
    }
    const MemoryReading before = ReadMemory();
    {
        BareDecoders measured(received.frames);
        measured.StreamAfterStream();
        figures.perStream = PerItem(before, ReadMemory(), streams);
        figures.msPerFrame = measured.MsPerFrame();
        if (std::getenv("BENCH_THREADS") != nullptr) {
            figures.threads += "  libavcodec stream after stream:\n" +
                               DescribeKinds({{"decoding", {1, measured.counts}}},
                                             static_cast<double>(measured.decoded));
        }
    }
    if (round % 2 == 0) {
        interleaved();
    }
    if (std::getenv("BENCH_THREADS") != nullptr) {
        long decoded = 0;
        const SchedCounts used = ProgramDecoderInArrivalOrder(received, &decoded);
        figures.threads += "  the program's decoder in arrival order:\n" +
                           DescribeKinds({{"decoding", {1, used}}}, static_cast<double>(decoded));
    }
    // BENCH_PACED=1: the frames also at the pace they came, which shows what sleeping
    // between frames costs libavcodec itself.
    if (std::getenv("BENCH_PACED") != nullptr) {
        struct Run {
            const char* name;
            BareDecoders::Pace pace;
        };
        const Run runs[] = {
            {"libavcodec paced, on one thread", {false, false, true}},
            {"libavcodec paced, a thread per stream", {true, false, true}},
            {"libavcodec paced, a thread per stream bound to a processor", {true, true, true}},
            {"sleeping and waking alone at that pace", {false, false, false}},
        };
        for (const Run& run : runs) {
            BareDecoders decoders(received.frames);
            decoders.Paced(received.arrivals, run.pace);
            figures.threads +=
                std::string("  ") + run.name + ":\n" +
                DescribeKinds(
                    {{"decoding", {run.pace.threadPerStream ? streams : 1, decoders.counts}}},
                    static_cast<double>(decoders.decoded));
        }
    }
    return figures;
}

// What devsim's channels show.
enum class Look { kDevsimCamera, kCameraLikeClip };

std::string g_clipFolder;

// The camera-like clip, made once for the run in a folder of its own: ten seconds of CIF.
const std::string& CameraLikeClipPath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/program-live-bench-XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (folder == nullptr) {
            return std::string();
        }
        g_clipFolder = folder;
        const std::string file = g_clipFolder + "/camera-like-cif.h264";
        std::string error;
        if (!bench::WriteCameraLikeClip(file, 352, 288, 250, &error)) {
            std::fprintf(stderr, "no camera-like clip: %s\n", error.c_str());
            return std::string();
        }
        return file;
    }();
    return path;
}

void RemoveCameraLikeClip() {
    if (!g_clipFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(g_clipFolder, ignored);
    }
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
    MemoryReading perWindow;      // what the program grew by per window opened
    MemoryReading leftPerWindow;  // what stayed per window once they were closed again
    std::string threads;          // each kind of thread's counts, with BENCH_THREADS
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

    static void SettleFor(int seconds) {
        const auto settle = Clock::now() + std::chrono::seconds(seconds);
        winui::test::PumpUntil([&] { return Clock::now() > settle; }, 10000 + seconds * 1000);
    }

    // Closes every live window and waits until the live worker has no stream left.
    bool CloseEveryWindow(CDornaUIDlg& dialog) {
        dialog.CloseAllWindows(0);
        const bool ended =
            winui::test::PumpUntil([&] { return App().m_liveWorker.GetStreams().empty(); }, 60000);
        SettleFor(1);  // the decode and display channels of the ended streams freed
        return ended;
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
            // A first set of windows, opened and closed: the first use of the live path
            // (its threads' arenas, the split's port surfaces, caches) is no window's cost.
            ASSERT_TRUE(DoubleClickChannels(dialog, windows, 120000));
            SettleFor(2);
            ASSERT_TRUE(CloseEveryWindow(dialog));
            const MemoryReading closed = ReadMemory();
            ASSERT_TRUE(DoubleClickChannels(dialog, windows, 120000));
            // Settled: every stream past its first key frame.
            SettleFor(2);
            winui::test::WindowPaints main(dialog.m_hWnd);
            winui::test::WindowPaints area(dialog.VideoArea().m_hWnd);
            const LiveFrameCounters before = App().m_liveWorker.GetFrameCounters();
            const auto threadsBefore = ThreadCounts();
            const double cpuStart = bench::ProcessCpuSeconds();
            const auto start = Clock::now();
            // The program's own event loop, as it runs: a test pump's poll would wake the GUI
            // thread every few milliseconds and count as the program's.
            QEventLoop measured;
            QTimer::singleShot(static_cast<int>(kMeasureSeconds * 1000), &measured,
                               &QEventLoop::quit);
            measured.exec();
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            const double cpu = bench::ProcessCpuSeconds() - cpuStart;
            const ThreadKinds threads = ThreadKindsSince(threadsBefore);
            const LiveFrameCounters after = App().m_liveWorker.GetFrameCounters();
            // Read after seconds of video: every decoder and port has all the pictures it keeps.
            figures.perWindow = PerItem(closed, ReadMemory(), windows);
            const double shown = static_cast<double>(after.queued - before.queued);
            figures.msPerFrame = shown > 0 ? cpu * 1000.0 / shown : 0;
            if (std::getenv("BENCH_THREADS") != nullptr && shown > 0) {
                figures.threads = "  program:\n" + DescribeKinds(threads, shown);
            }
            figures.framesPerSecond = shown / wall;
            figures.droppedPerSecond = static_cast<double>((after.dropped - before.dropped) +
                                                           (after.skipped - before.skipped)) /
                                       wall;
            figures.mainPaintsPerSecond = main.paints / wall;
            figures.areaPaintsPerSecond = area.paints / wall;
            ASSERT_TRUE(CloseEveryWindow(dialog));
            figures.leftPerWindow = PerItem(closed, ReadMemory(), windows);
        });
        return figures;
    }

    void Measure(int windows, Look look) {
        if (const char* rounds = std::getenv("BENCH_ROUNDS")) {
            g_rounds = std::max(1, std::atoi(rounds));
        }
        std::vector<std::string> options;
        if (look == Look::kCameraLikeClip) {
            ASSERT_FALSE(CameraLikeClipPath().empty());
            options = {"--clip", CameraLikeClipPath()};
        }
        bench::DevsimProcess devsim(windows, options);
        ASSERT_NE(devsim.Port(), 0) << "devsim did not start";
        AddDevsim(devsim.Port(), windows);
        std::vector<double> bare, program, ratio, fps, dropped, mainPaints, areaPaints;
        std::vector<double> interleaved, interleavedRatio;
        std::vector<double> bareHeap, programHeap, heapRatio, bareResident, programResident,
            residentRatio, leftHeap;
        for (int round = 0; round < g_rounds; ++round) {
            BareFigures bareFigures;
            ProgramFigures figures;
            // The reference runs before the program in even rounds, after it in odd ones.
            if (round % 2 == 0) {
                CORVANE::CORVANE_Init();
                bareFigures = BareDecode(devsim.Port(), windows, round);
                CORVANE::CORVANE_Cleanup();
                figures = RunLive(windows);
            } else {
                figures = RunLive(windows);
                CORVANE::CORVANE_Init();
                bareFigures = BareDecode(devsim.Port(), windows, round);
                CORVANE::CORVANE_Cleanup();
            }
            if (HasFatalFailure()) {
                return;
            }
            RestartApp();
            const double bareMs = bareFigures.msPerFrame;
            bare.push_back(bareMs);
            const auto ratioOf = [](double value, double reference) {
                return reference > 0 ? value / reference : 0;
            };
            bareHeap.push_back(bareFigures.perStream.heap);
            programHeap.push_back(figures.perWindow.heap);
            heapRatio.push_back(ratioOf(figures.perWindow.heap, bareFigures.perStream.heap));
            bareResident.push_back(bareFigures.perStream.resident);
            programResident.push_back(figures.perWindow.resident);
            residentRatio.push_back(
                ratioOf(figures.perWindow.resident, bareFigures.perStream.resident));
            leftHeap.push_back(figures.leftPerWindow.heap);
            program.push_back(figures.msPerFrame);
            ratio.push_back(bareMs > 0 ? figures.msPerFrame / bareMs : 0);
            interleaved.push_back(bareFigures.interleavedMsPerFrame);
            interleavedRatio.push_back(
                ratioOf(figures.msPerFrame, bareFigures.interleavedMsPerFrame));
            if (!bareFigures.threads.empty() || !figures.threads.empty()) {
                std::printf("round %d, per displayed or decoded frame:\n%s%s", round + 1,
                            bareFigures.threads.c_str(), figures.threads.c_str());
            }
            fps.push_back(figures.framesPerSecond);
            dropped.push_back(figures.droppedPerSecond);
            mainPaints.push_back(figures.mainPaintsPerSecond);
            areaPaints.push_back(figures.areaPaintsPerSecond);
        }
        std::printf(
            "\n%d CIF windows of %s, medians of %d rounds:\n"
            "  program CPU per displayed frame  %.3f ms\n"
            "  libavcodec alone per frame       %.3f ms\n"
            "  program / libavcodec             %.2f x\n"
            "  libavcodec in arrival order      %.3f ms\n"
            "  program / arrival-order decode   %.2f x\n"
            "  frames displayed a second        %.1f (of %d sent)\n"
            "  frames dropped a second          %.2f\n"
            "  main dialog paints a second      %.1f\n"
            "  video area paints a second       %.1f\n"
            "  heap per window                  %.0f KiB\n"
            "  heap per bare decoder            %.0f KiB\n"
            "  window / bare decoder, heap      %.2f x\n"
            "  resident per window              %.0f KiB\n"
            "  resident per bare decoder        %.0f KiB\n"
            "  window / bare decoder, resident  %.2f x\n"
            "  heap left per closed window      %.0f KiB\n",
            windows, look == Look::kCameraLikeClip ? "a camera-like clip" : "devsim's camera look",
            g_rounds, bench::Median(program), bench::Median(bare), bench::Median(ratio),
            bench::Median(interleaved), bench::Median(interleavedRatio), bench::Median(fps),
            25 * windows, bench::Median(dropped), bench::Median(mainPaints),
            bench::Median(areaPaints), bench::Median(programHeap) / 1024,
            bench::Median(bareHeap) / 1024, bench::Median(heapRatio),
            bench::Median(programResident) / 1024, bench::Median(bareResident) / 1024,
            bench::Median(residentRatio), bench::Median(leftHeap) / 1024);
        RecordProperty("program_vs_libavcodec", std::to_string(bench::Median(ratio)));
        RecordProperty("program_vs_libavcodec_in_arrival_order",
                       std::to_string(bench::Median(interleavedRatio)));
        RecordProperty("heap_vs_bare_decoder", std::to_string(bench::Median(heapRatio)));
        RecordProperty("resident_vs_bare_decoder", std::to_string(bench::Median(residentRatio)));
    }

    // The program idle on every function page, logged in to `recorders` recorders of 16
    // channels (devsim processes of up to 64 each, in regions of 32), no video.
    void MeasureIdlePages(int recorders) {
        constexpr int kChannelsEach = 16;
        // Measured windows a page: their median, and the mean over all of them, which spans
        // two periods of the SDK's 5 s heartbeat to every recorder.
        constexpr int kWindows = 5;
        constexpr double kWindowSeconds = 2.0;
        std::vector<std::unique_ptr<bench::DevsimProcess>> processes;
        for (int first = 0; first < recorders; first += 64) {
            processes.push_back(std::make_unique<bench::DevsimProcess>(
                kChannelsEach, std::vector<std::string>{}, std::min(64, recorders - first)));
            ASSERT_FALSE(processes.back()->Ports().empty()) << "devsim did not start";
        }
        CDeviceManager& manager = GetDeviceManager();
        ASSERT_TRUE(manager.Load());
        std::vector<std::int32_t> devices;
        std::int32_t region = 0;
        for (const auto& process : processes) {
            for (const int port : process->Ports()) {
                const int d = static_cast<int>(devices.size());
                if (d % 32 == 0) {
                    region = manager.AddRegion(0, ("site " + std::to_string(d / 32 + 1)).c_str());
                }
                const std::string name = "recorder " + std::to_string(d + 1);
                devices.push_back(manager.AddDevice(region, name.c_str(), "127.0.0.1",
                                                    static_cast<std::uint16_t>(port), "admin",
                                                    "admin", kChannelsEach, 0));
                ASSERT_NE(devices.back(), 0);
            }
        }
        manager.Clear();
        const auto idleShare = [] {
            const double cpuStart = bench::ProcessCpuSeconds();
            const auto start = Clock::now();
            QEventLoop loop;
            QTimer::singleShot(static_cast<int>(kWindowSeconds * 1000), &loop, &QEventLoop::quit);
            loop.exec();
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            return (bench::ProcessCpuSeconds() - cpuStart) / wall;
        };
        struct Page {
            const char* name;
            UINT command;
            int tool;
        };
        static constexpr Page kPages[] = {
            {"Home", ID_TOOL_CONTROL_PANEL, 0},         {"Live", ID_TOOL_LIVE, 1},
            {"Time Search", ID_TOOL_TIME_SEARCH, 2},    {"File Manage", ID_TOOL_FILE_MANAGE, 3},
            {"Event Search", ID_TOOL_EVENT_SEARCH, 4},  {"Remote Backup", ID_TOOL_REMOTE_BACKUP, 5},
            {"Log Search", ID_TOOL_LOG_SEARCH, 6},      {"Device Manage", ID_TOOL_DEVICE_MANAGE, 7},
            {"Local Config", ID_TOOL_LOCAL_CONFIG, 8},  {"Remote Config", ID_TOOL_REMOTE_CONFIG, 9},
            {"User Manage", ID_TOOL_USER_MANAGE, 10},   {"Video Wall", ID_TOOL_VIDEO_WALL, 12},
            {"Manage Tools", ID_TOOL_MANAGE_TOOLS, 13},
        };
        std::vector<double> share(std::size(kPages));
        std::vector<double> mean(std::size(kPages));
        std::vector<double> openMs(std::size(kPages));
        // BENCH_THREADS=1 adds the threads that ran most on each page.
        const bool showThreads = std::getenv("BENCH_THREADS") != nullptr;
        std::vector<std::string> busiest(std::size(kPages));
        RunProgram([&](CDornaUIDlg& dialog) {
            ASSERT_TRUE(winui::test::PumpUntil(
                [&] {
                    return std::all_of(devices.begin(), devices.end(), [](std::int32_t device) {
                        return GetDeviceManager().GetLoginId(device) > 0;
                    });
                },
                300000))
                << "not every recorder logged in";
            // The program's own pause between login passes, not the fixture's short one.
            SetAutoLoginPauseMs(0);
            winui::test::Pump();
            for (std::size_t p = 0; p < std::size(kPages); ++p) {
                const Page& page = kPages[p];
                const auto openStart = Clock::now();
                if (dialog.ActiveTool() != dialog.Tool(page.tool)) {
                    Command(dialog, page.command);
                    ASSERT_TRUE(winui::test::PumpUntil([&] {
                        return dialog.ActiveTool() == dialog.Tool(page.tool);
                    })) << page.name;
                }
                winui::test::Pump();
                openMs[p] =
                    std::chrono::duration<double, std::milli>(Clock::now() - openStart).count();
                std::vector<double> windows;
                const ThreadTimes threadsBefore = showThreads ? ThreadTimes::Now() : ThreadTimes{};
                const double cpuBefore = bench::ProcessCpuSeconds();
                const auto idleStart = Clock::now();
                for (int w = 0; w < kWindows; ++w) {
                    windows.push_back(idleShare());
                }
                share[p] = bench::Median(windows);
                const double cpu = bench::ProcessCpuSeconds() - cpuBefore;
                mean[p] = cpu / std::chrono::duration<double>(Clock::now() - idleStart).count();
                if (showThreads) {
                    busiest[p] = ThreadTimes::Now().Busiest(
                        threadsBefore,
                        std::chrono::duration<double>(Clock::now() - idleStart).count(), cpu, 4);
                    for (const double window : windows) {
                        busiest[p] += "  [" + std::to_string(100 * window).substr(0, 4) + "]";
                    }
                }
            }
        });
        std::printf("\nIdle, logged in to %d recorders of %d channels, no video:\n", recorders,
                    kChannelsEach);
        std::printf("  %-14s %16s %8s %12s\n", "page", "% of a core: median", "mean", "opened in");
        for (std::size_t p = 0; p < std::size(kPages); ++p) {
            std::printf("  %-14s %16.2f %8.2f %9.1f ms%s\n", kPages[p].name, 100 * share[p],
                        100 * mean[p], openMs[p], showThreads ? busiest[p].c_str() : "");
            RecordProperty(std::string("idle_percent_") + kPages[p].name,
                           std::to_string(100 * share[p]));
            RecordProperty(std::string("idle_mean_percent_") + kPages[p].name,
                           std::to_string(100 * mean[p]));
        }
    }
};

TEST_F(ProgramLiveBench, IdlePagesOneRecorder) {
    MeasureIdlePages(1);
}

TEST_F(ProgramLiveBench, IdlePages64Recorders) {
    MeasureIdlePages(64);
}

TEST_F(ProgramLiveBench, IdlePages256Recorders) {
    MeasureIdlePages(256);
}

TEST_F(ProgramLiveBench, SixteenCifWindows) {
    Measure(16, Look::kDevsimCamera);
}

TEST_F(ProgramLiveBench, SixtyFourCifWindows) {
    Measure(64, Look::kDevsimCamera);
}

TEST_F(ProgramLiveBench, SixteenCifWindowsOfACameraLikeClip) {
    Measure(16, Look::kCameraLikeClip);
}

TEST_F(ProgramLiveBench, SixtyFourCifWindowsOfACameraLikeClip) {
    Measure(64, Look::kCameraLikeClip);
}

// The clip's folder goes with the run.
class ClipCleanup : public ::testing::Environment {
public:
    void TearDown() override { RemoveCameraLikeClip(); }
};
const auto* const g_clipCleanup = ::testing::AddGlobalTestEnvironment(new ClipCleanup);

}  // namespace
