// Cost of DISPLAY_VideoOut per picture, as a ratio against memcpy of the picture's bytes
// measured in the same run, and of the stand-in's YUY2 stretch against libswscale doing
// the same conversion and scaling; the memory a started port holds against its picture's.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Measure.h"
#include "ddraw/DirectDraw.h"
#include "ddraw/PixelConvert.h"
#include "ddraw/Window.h"
#include "display/Display.h"
#include "tessel/Layout.h"

namespace {

// Feeds made-up YUY2 pictures through the display and layout calls, or through one surface
// stretch, and times plain references on the same sizes beside them. The benchmarks are registered
// by name at static initialisation. main runs them through a reporter that keeps times by name,
// then looks those names up to print ratios, so a renamed benchmark needs the same change in main.
// Display, layout and the active row converter are shared by the whole process, so a benchmark
// that changes them sets up what it needs and clears or restores it afterwards.
constexpr unsigned long kDevice = 1;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Only the address matters: it gives a distinct, non-null window handle, and the int itself is not
// read here.
int windowObject = 0;
void* const kWindow = &windowObject;

// The same size and seed give the same bytes, so a subject and its reference work on equal
// content, while another seed shifts the pattern for another window.
std::vector<unsigned char> Picture(int width, int height, int seed) {
    std::vector<unsigned char> picture(static_cast<std::size_t>(width) * height * 2);
    for (std::size_t i = 0; i < picture.size(); ++i) {
        // The cast keeps the low 8 bits. For i = 8 and seed = 1: (248 + 17) >> 3 = 33.
        picture[i] =
            static_cast<unsigned char>((i * 31 + static_cast<std::size_t>(seed) * 17) >> 3);
    }
    return picture;
}

BITMAPINFOHEADER Yuy2Format(int width, int height) {
    BITMAPINFOHEADER format{};
    format.biSize = 40;
    format.biWidth = width;
    format.biHeight = height;
    format.biPlanes = 1;
    // YUY2 packs two pixels into four bytes, hence 16 bits a pixel and width * height * 2 bytes in
    // all, the same size Picture allocates.
    format.biBitCount = 16;
    format.biCompression = ddraw::FOURCC_YUY2;
    format.biSizeImage = static_cast<std::uint32_t>(width * height * 2);
    return format;
}

// A video area of the given split with every shown window playing a source of its own.
std::vector<_display_port> SetUpDisplay(SplitModeCode split, int windows, int width, int height) {
    // Drops the display state an earlier benchmark may have left before building a new one.
    DISPLAY_Quit();
    // The desktop is larger than the 1024 x 768 window placed at its corner, so the window fits on
    // it whole.
    ddraw::SetDisplayMode(1920, 1080);
    ddraw::SetWindowGeometry(kWindow, 0, 0, kScreenWidth, kScreenHeight);
    DISPLAY_Init(kWindow, 132);
    LAYOUT_Init(128);
    LAYOUT_SetDisplayArea(0, 0, kScreenWidth, kScreenHeight);
    LAYOUT_SetSplitMode(split, true, 0);
    // Window i is bound to channel i, stream 1 of kDevice. The start, format and picture calls use
    // the same three values, which is how picture i reaches window i.
    for (int i = 0; i < windows; ++i) {
        LAYOUT_BindPortVideoStream(static_cast<std::uint16_t>(i), kDevice,
                                   static_cast<std::int16_t>(i), 1);
    }
    std::vector<_display_port> ports(132);
    // The inner call runs first, on the array of 132 ports, and its result is passed on together
    // with that array.
    DISPLAY_SetDisplayPort(ports.data(), LAYOUT_GetLayoutInfo(ports.data(), 132));
    for (int i = 0; i < windows; ++i) {
        DISPLAY_Start(kDevice, i, 1);
        // The format is given once here; DISPLAY_VideoOut later passes only the bytes and their
        // length.
        DISPLAY_SetVideoInfo(kDevice, static_cast<unsigned short>(i), 1, Yuy2Format(width, height));
    }
    DISPLAY_Refresh();
    return ports;
}

// Decoded pictures come from the decoders' memory, not from the cache: each window has
// its own picture, and the reference copies the same pictures.
struct Workload {
    SplitModeCode split;
    // Also the number of separate pictures and the modulus of the round robin, so it must be at
    // least 1.
    int windows;
    int width;
    int height;
};

// A picture is 352 * 288 * 2 = 202752 bytes, so the 64 sources together take about 12.4 MiB. main
// prints the picture sizes as fixed text, so a change here needs one there.
constexpr Workload kSmallIn64{0x2000000, 64, 352, 288};
// 1920 * 1080 * 2 = 4147200 bytes. With a single window the index stays 0 and the same buffer is
// used in every iteration.
constexpr Workload kFullHdInOne{0x10000, 1, 1920, 1080};

// One iteration copies one picture. Allocation and filling happen before the loop and are not
// timed.
void MemcpyReference(benchmark::State& state, Workload load) {
    std::vector<std::vector<unsigned char>> pictures, targets;
    for (int i = 0; i < load.windows; ++i) {
        pictures.push_back(Picture(load.width, load.height, i));
        targets.emplace_back(pictures.back().size());
    }
    int next = 0;
    for (auto _ : state) {
        std::memcpy(targets[static_cast<std::size_t>(next)].data(),
                    pictures[static_cast<std::size_t>(next)].data(),
                    pictures[static_cast<std::size_t>(next)].size());
        // Makes the compiler treat the copied bytes as observed, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
        next = (next + 1) % load.windows;
    }
}

// One iteration hands one picture to one window, in the same rotation as MemcpyReference, so the
// two times divide directly into a cost per picture.
void VideoOut(benchmark::State& state, Workload load) {
    SetUpDisplay(load.split, load.windows, load.width, load.height);
    std::vector<std::vector<unsigned char>> pictures;
    for (int i = 0; i < load.windows; ++i) {
        pictures.push_back(Picture(load.width, load.height, i));
    }
    int next = 0;
    for (auto _ : state) {
        auto& picture = pictures[static_cast<std::size_t>(next)];
        DISPLAY_VideoOut(kDevice, static_cast<unsigned short>(next), 1, picture.data(),
                         static_cast<long>(picture.size()));
        next = (next + 1) % load.windows;
    }
    DISPLAY_Quit();
    // SetUpDisplay quits only the display before it starts, so the layout has to be cleaned up
    // here.
    LAYOUT_Cleanup();
}

// Resident bytes a started port of a CIF source holds once its first picture is shown, as
// a ratio to the YUY2 picture itself (the least a port can keep).
void MemoryPerPort(benchmark::State& state) {
    constexpr int kWindows = 64;
    constexpr int kWidth = 352;
    constexpr int kHeight = 288;
    std::vector<unsigned char> picture = Picture(kWidth, kHeight, 1);
    double perPort = 0;
    for (auto _ : state) {
        DISPLAY_Quit();
        // Gives free heap pages back to the system before the baseline is read. Otherwise the
        // ports could reuse pages already counted as resident, and the growth would look too
        // small.
        malloc_trim(0);
        const long before = bench::ResidentBytes();
        SetUpDisplay(0x2000000, kWindows, kWidth, kHeight);
        // Memory becomes resident only when touched, so each port gets a picture before the second
        // reading.
        for (int i = 0; i < kWindows; ++i) {
            DISPLAY_VideoOut(kDevice, static_cast<unsigned short>(i), 1, picture.data(),
                             static_cast<long>(picture.size()));
        }
        // The growth includes whatever the setup allocated for all ports together, spread over the
        // 64. A growth of 25952256 bytes gives 405504 a port, which is 396 KiB and a ratio of 2.0.
        perPort = static_cast<double>(bench::ResidentBytes() - before) / kWindows;
        DISPLAY_Quit();
        LAYOUT_Cleanup();
    }
    state.counters["KiB_per_port"] = perPort / 1024;
    state.counters["ratio_to_picture"] = perPort / static_cast<double>(picture.size());
}
// The result is a counter rather than a time, and each pass overwrites it, so one pass is enough.
// Being registered first, it runs by default before the other benchmarks have grown the heap.
BENCHMARK(MemoryPerPort)->Iterations(1)->Unit(benchmark::kMillisecond);

// The stretch alone: a YUY2 surface onto a display-format surface of the port's size.
struct Stretch {
    int srcWidth, srcHeight, dstWidth, dstHeight;
};
constexpr Stretch kSmallStretch{352, 288, 125, 77};       // a window of the 64 at 1024 x 768
constexpr Stretch kFullHdStretch{1920, 1080, 1021, 749};  // one window at 1024 x 768

void StretchByStandIn(benchmark::State& state, Stretch s) {
    using namespace ddraw;
    ComPtr<IDirectDraw7> directDraw;
    DirectDrawCreateEx(nullptr, directDraw.ReleaseAndGetAddressOf());
    DDSURFACEDESC2 description;
    description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    description.dwWidth = static_cast<DWORD>(s.srcWidth);
    description.dwHeight = static_cast<DWORD>(s.srcHeight);
    description.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    description.ddpfPixelFormat.dwFourCC = FOURCC_YUY2;
    ComPtr<IDirectDrawSurface7> picture, target;
    directDraw->CreateSurface(&description, picture.ReleaseAndGetAddressOf(), nullptr);
    // The description is reused without DDSD_PIXELFORMAT, so the YUY2 format still stored in it
    // does not count and the target takes the display's format.
    description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    description.dwWidth = static_cast<DWORD>(s.dstWidth);
    description.dwHeight = static_cast<DWORD>(s.dstHeight);
    directDraw->CreateSurface(&description, target.ReleaseAndGetAddressOf(), nullptr);
    const std::vector<unsigned char> bytes = Picture(s.srcWidth, s.srcHeight, 0);
    DDSURFACEDESC2 locked;
    picture->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr);
    // A single copy relies on surface rows being srcWidth * 2 bytes apart, 704 for a width of 352.
    // The pointer from Lock may be used only until Unlock.
    std::memcpy(locked.lpSurface, bytes.data(), bytes.size());
    picture->Unlock(nullptr);
    for (auto _ : state) {
        // Null rectangles mean the whole of both surfaces, so their different sizes and formats
        // make this one call scale and convert.
        target->Blt(nullptr, picture.Get(), nullptr, DDBLT_WAIT, nullptr);
    }
}

// The same with a given row converter (skipped when the processor lacks it).
void StretchWithConverter(benchmark::State& state, Stretch s, ddraw::RowConverter converter) {
    // The converter is a process-wide choice. It is put back after the run so that later
    // benchmarks, such as StretchByStandIn/full_hd, measure the usual one.
    const ddraw::RowConverter saved = ddraw::ActiveRowConverter();
    if (!ddraw::UseRowConverter(converter)) {
        state.SkipWithError("this processor lacks the converter");
        return;
    }
    StretchByStandIn(state, s);
    ddraw::UseRowConverter(saved);
}

// The flags choose the scaling method. The context is built before the loop, so its setup is not
// part of the time.
void StretchBySwscale(benchmark::State& state, Stretch s, int flags) {
    SwsContext* context =
        sws_getContext(s.srcWidth, s.srcHeight, AV_PIX_FMT_YUYV422, s.dstWidth, s.dstHeight,
                       AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
    const std::vector<unsigned char> picture = Picture(s.srcWidth, s.srcHeight, 0);
    std::vector<unsigned char> target(static_cast<std::size_t>(s.dstWidth) * s.dstHeight * 4);
    const std::uint8_t* sourcePlanes[1] = {picture.data()};
    // Strides are bytes per row: 2 a pixel for YUYV422 and 4 for BGRA, so 704 in and 500 out for
    // 352 to 125 pixels.
    const int sourceStrides[1] = {s.srcWidth * 2};
    std::uint8_t* targetPlanes[1] = {target.data()};
    const int targetStrides[1] = {s.dstWidth * 4};
    for (auto _ : state) {
        sws_scale(context, sourcePlanes, sourceStrides, 0, s.srcHeight, targetPlanes,
                  targetStrides);
        benchmark::ClobberMemory();
    }
    sws_freeContext(context);
}

// The function and case name join into the key main looks up, here MemcpyReference/small_picture.
// The unit matters too: the reporter stores times in the unit set here, and main takes them as
// microseconds.
BENCHMARK_CAPTURE(MemcpyReference, small_picture, kSmallIn64)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(VideoOut, small_picture_in_64_windows, kSmallIn64)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MemcpyReference, full_hd_picture, kFullHdInOne)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(VideoOut, full_hd_picture_in_1_window, kFullHdInOne)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StretchByStandIn, small, kSmallStretch)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StretchBySwscale, small_point, kSmallStretch, SWS_POINT)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StretchBySwscale, small_fast_bilinear, kSmallStretch, SWS_FAST_BILINEAR)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StretchWithConverter, small_sse2, kSmallStretch, ddraw::RowConverter::kSse2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StretchWithConverter, small_avx2, kSmallStretch, ddraw::RowConverter::kAvx2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StretchByStandIn, full_hd, kFullHdStretch)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StretchWithConverter, full_hd_sse2, kFullHdStretch, ddraw::RowConverter::kSse2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StretchWithConverter, full_hd_avx2, kFullHdStretch, ddraw::RowConverter::kAvx2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StretchBySwscale, full_hd_point, kFullHdStretch, SWS_POINT)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StretchBySwscale, full_hd_fast_bilinear, kFullHdStretch, SWS_FAST_BILINEAR)
    ->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration (microseconds) for the ratios.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Leaves out aggregates such as mean and median. When a benchmark is repeated, the
            // last repetition's time replaces the earlier ones.
            if (run.run_type == Run::RT_Iteration) {
                microseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        // The base class still prints the usual console table.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> microseconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // A benchmark that did not run, for instance because of a filter on the command line, yields
    // 0.
    auto time = [&](const std::string& name) {
        const auto found = collector.microseconds.find(name);
        return found == collector.microseconds.end() ? 0.0 : found->second;
    };
    auto ratio = [&](const std::string& subject, const std::string& reference) {
        const double base = time(reference);
        // Avoids dividing by a missing reference; a printed 0.00 then means no result. Times of 30
        // and 12 us give 2.50.
        return base > 0 ? time(subject) / base : 0.0;
    };
    const double small = time("VideoOut/small_picture_in_64_windows");
    std::printf(
        "\nDISPLAY_VideoOut 352x288 into a 64-window layout at 1024x768: %.1f us, "
        "%.2f x memcpy of 202752 bytes\n",
        small, ratio("VideoOut/small_picture_in_64_windows", "MemcpyReference/small_picture"));
    std::printf("  64 windows at 25 pictures per second: %.1f %% of one core\n",
                small * 64 * 25 / 1e4);
    std::printf(
        "DISPLAY_VideoOut 1920x1080 into one window at 1024x768: %.1f us, "
        "%.2f x memcpy of 4147200 bytes\n",
        time("VideoOut/full_hd_picture_in_1_window"),
        ratio("VideoOut/full_hd_picture_in_1_window", "MemcpyReference/full_hd_picture"));
    std::printf(
        "Stand-in YUY2 stretch against libswscale (below 1 is faster): "
        "352x288 to 125x77 %.2f (point) %.2f (fast bilinear); "
        "1920x1080 to 1021x749 %.2f (point) %.2f (fast bilinear)\n",
        ratio("StretchByStandIn/small", "StretchBySwscale/small_point"),
        ratio("StretchByStandIn/small", "StretchBySwscale/small_fast_bilinear"),
        ratio("StretchByStandIn/full_hd", "StretchBySwscale/full_hd_point"),
        ratio("StretchByStandIn/full_hd", "StretchBySwscale/full_hd_fast_bilinear"));
    // These are time ratios as well, so a value below 1 means the AVX2 rows took less time.
    std::printf("AVX2 rows against SSE2 rows: 352x288 to 125x77 %.2f, 1920x1080 to 1021x749 %.2f\n",
                ratio("StretchWithConverter/small_avx2", "StretchWithConverter/small_sse2"),
                ratio("StretchWithConverter/full_hd_avx2", "StretchWithConverter/full_hd_sse2"));
    benchmark::Shutdown();
    return 0;
}
