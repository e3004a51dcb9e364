// Figures of the decode library, each against a reference measured in the same run:
// - pool throughput, CPU and context switches per frame on camera-like clips (moving, noisy
//   pictures at 384 kbit/s CIF, 1.5 Mbit/s D1, 4 Mbit/s 1080p) for N sources against N
//   threads that each decode and pack their own source with the library's decoder, the same
//   work; medians of five interleaved rounds;
// - pool throughput of N sources against raw single-threaded libavcodec decoding of the same
//   frames times the workers N sources can keep busy (ratio_to_ideal; the raw decoding packs
//   nothing, so this is a ceiling, not the same work: BM_PoolAgainstOwnThreads is the fair
//   comparison); the median of five rounds that alternate which of the two runs first;
// - YUY2 packing and RGB conversion time per megapixel against memcpy of the bytes written;
// - peak resident memory per decoding source.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Measure.h"
#include "TestStream.h"
#include "decode/Decode.h"
#include "decode/DecodePool.h"
#include "decode/H264Decode.h"
#include "devsim/VideoClip.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// Encoded test streams are fed to the decode library by several sources at once, and its speed,
// CPU time, context switches and memory are set against references run in the same process. The
// pool's results arrive through one callback that counts pictures in a global, so runs follow one
// another and never overlap. A run starts the library, then its sources, sets the number of
// pictures to expect, feeds the frames, waits for that number and only then stops the library.
// Packing and colour conversion are timed on their own over random planes. Clips are encoded once
// per size and kept, which keeps encoding out of the timed parts.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A returned reference holds until a new size is added, since the outer vector may then move its
// elements; a benchmark run here asks for one size only. There is no lock, so call it from the
// main thread before any feeder starts.
const std::vector<teststream::EncodedFrame>& StreamOf(int width, int height) {
    static std::vector<std::pair<std::pair<int, int>, std::vector<teststream::EncodedFrame>>> cache;
    for (const auto& [size, frames] : cache) {
        if (size == std::pair{width, height}) {
            return frames;
        }
    }
    cache.emplace_back(std::pair{width, height},
                       teststream::EncodeMovingPattern(width, height, 50));
    return cache.back().second;
}

// Frames per second of one libavcodec decoder on the calling thread, nothing else done.
double RawDecodeFramesPerSecond(const std::vector<teststream::EncodedFrame>& frames,
                                double minimumSeconds) {
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* decoder = avcodec_alloc_context3(h264);
    // Keeps libavcodec to one thread, so that the rate can be multiplied by a number of workers.
    decoder->thread_count = 1;
    avcodec_open2(decoder, h264, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    int64_t decoded = 0;
    const Clock::time_point start = Clock::now();
    // The time is checked between whole passes only, and at least one is made. With 0.3 s asked
    // and 0.12 s a pass, three passes run and the rate is taken over 0.36 s.
    do {
        for (const auto& frame : frames) {
            // libavcodec may read a little past the end of its input. av_new_packet allocates that
            // padding, which the plain vector does not have.
            av_new_packet(packet, static_cast<int>(frame.data.size()));
            std::memcpy(packet->data, frame.data.data(), frame.data.size());
            avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            // Taking out all finished pictures after each packet leaves the decoder ready to
            // accept the next one.
            while (avcodec_receive_frame(decoder, picture) == 0) {
                ++decoded;
                av_frame_unref(picture);
            }
        }
    } while (SecondsSince(start) < minimumSeconds);
    const double seconds = SecondsSince(start);
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    return static_cast<double>(decoded) / seconds;
}

// Queues a frame, retrying after `retry` while every slot is busy.
void QueueFrame(long deviceId, long channel, const encode_frame_info& info,
                std::chrono::microseconds retry) {
    // Only a lack of slots is retried; any other result, success or error, ends the loop.
    while (DECODE_DecodeOneFrame(deviceId, channel, 1, info) == DECODE_FRAME_NO_SLOT) {
        std::this_thread::sleep_for(retry);
    }
}

// Shared by all the pool benchmarks, which set it back to zero before feeding.
std::atomic<int64_t> g_pictures{0};
// The count a run waits for: the picture that reaches it wakes the waiter once, so the wait
// adds no wake-ups of its own to the pool's figures.
std::atomic<int64_t> g_expectedPictures{0};
std::mutex g_allPicturesLock;
std::condition_variable g_allPictures;

void CountPicture(long, unsigned short, long, decode_frameInfo frame, void*) {
    benchmark::DoNotOptimize(frame.data[0]);
    // fetch_add returns the count before the addition, so with 200 expected only the thread that
    // gets 199 goes on to notify.
    if (g_pictures.fetch_add(1, std::memory_order_relaxed) + 1 == g_expectedPictures.load()) {
        // Without the lock the notification could fall between the waiter's check of the count and
        // its going to sleep, and be lost.
        std::lock_guard lock(g_allPicturesLock);
        g_allPictures.notify_all();
    }
}

// Counts from zero towards `expected` pictures (set before the first frame is fed).
void ExpectPictures(int64_t expected) {
    g_pictures = 0;
    g_expectedPictures = expected;
}

// Waits until the expected pictures have come, at most two minutes.
void WaitForExpectedPictures() {
    std::unique_lock lock(g_allPicturesLock);
    // The condition is checked before sleeping, so pictures that all came earlier cause no wait.
    // After the time limit the function simply returns, and callers work with the count reached so
    // far.
    g_allPictures.wait_for(lock, std::chrono::minutes(2),
                           [] { return g_pictures.load() >= g_expectedPictures.load(); });
}

// Decodes `loops` passes of the stream on each of `sources` sources through the exports and
// returns pictures per second.
double PoolFramesPerSecond(int width, int height, int sources, int loops,
                           std::chrono::microseconds retry) {
    const auto& frames = StreamOf(width, height);
    // The library is set up first, then each source is started and given its format, all before
    // the clock starts and the first frame is queued.
    DECODE_Initial();
    DECODE_SetDecDataCallback(&CountPicture, nullptr);
    DECODE_Start();
    BITMAPINFOHEADER format{};
    format.biSize = 40;
    format.biWidth = width;
    format.biHeight = height;
    format.biPlanes = 1;
    format.biBitCount = 16;
    format.biCompression = DECODE_COMPRESSION_H264;
    for (long s = 0; s < sources; ++s) {
        DECODE_Start(1, s, 1);
        DECODE_SetVideoFormat(1, s, 1, format);
    }
    // Counts on one picture per frame: 4 sources with 3 loops of 50 frames make 600.
    const int64_t expected = static_cast<int64_t>(sources) * loops * frames.size();
    ExpectPictures(expected);
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> feeders;
    for (long s = 0; s < sources; ++s) {
        // The source number is captured by value because the loop goes on changing it. The rest
        // can be captured by reference, as the threads are joined before it goes out of scope.
        feeders.emplace_back([&, s] {
            for (int loop = 0; loop < loops; ++loop) {
                for (const auto& frame : frames) {
                    encode_frame_info info{frame.keyFrame ? 1 : 0,
                                           width,
                                           height,
                                           0,
                                           0,
                                           static_cast<int32_t>(frame.data.size()),
                                           frame.data.data()};
                    QueueFrame(1, s, info, retry);
                }
            }
        });
    }
    for (auto& feeder : feeders) {
        feeder.join();
    }
    // The joined feeders have only queued their frames; the last ones may still be waiting or
    // decoding.
    WaitForExpectedPictures();
    const double seconds = SecondsSince(start);
    // Read before the library stops. If the wait ran out of time, the rate rests on the pictures
    // that really came.
    const int64_t pictures = g_pictures.load();
    DECODE_Stop();
    DECODE_Quit();
    return static_cast<double>(pictures) / seconds;
}

void BM_PoolThroughput(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int sources = static_cast<int>(state.range(2));
    const int workers = CDecodePool::ActiveProcessorCount();
    // One source is taken to occupy one worker at most: with 8 processors, 4 sources give 4 and 64
    // sources give 8.
    const int busyWorkers = std::min(sources, workers);
    const auto& frames = StreamOf(width, height);
    // The first raw rate only sizes the pool's runs and its retry.
    const double estimate = RawDecodeFramesPerSecond(frames, 0.3);
    // About two seconds at the rate of the busy workers; retries after half a frame's decode.
    const double seconds = sources * static_cast<double>(frames.size()) / (estimate * busyWorkers);
    // At an estimated 1000 frames a second, 4 sources of 50 frames on 4 busy workers need 0.05 s a
    // loop, so 40 loops are run. A slow machine still gets one.
    const int loops = std::max(1, static_cast<int>(2.0 / seconds));
    // The same 1000 frames a second give a retry of 500 microseconds; the floor of 20 keeps a very
    // fast decoder from turning the retry into a spin.
    const auto retry =
        std::chrono::microseconds(std::max<int64_t>(20, static_cast<int64_t>(0.5e6 / estimate)));
    std::vector<double> raw, pool, toIdeal;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            double rawRate = 0;
            double poolRate = 0;
            // With the order swapped every other round, warming up or slowing down does not always
            // fall on the same side.
            if (round % 2 == 0) {
                rawRate = RawDecodeFramesPerSecond(frames, 0.3);
                poolRate = PoolFramesPerSecond(width, height, sources, loops, retry);
            } else {
                poolRate = PoolFramesPerSecond(width, height, sources, loops, retry);
                rawRate = RawDecodeFramesPerSecond(frames, 0.3);
            }
            raw.push_back(rawRate);
            pool.push_back(poolRate);
            // Fewer sources than workers keep only as many workers busy.
            toIdeal.push_back(poolRate / (rawRate * busyWorkers));
        }
    }
    state.counters["workers"] = workers;
    state.counters["busy_workers"] = busyWorkers;
    state.counters["raw_fps_one_core"] = bench::Median(raw);
    state.counters["pool_fps"] = bench::Median(pool);
    state.counters["ratio_to_ideal"] = bench::Median(toIdeal);
}

// Two seconds of camera-like video at that size (each second its own group of pictures).
const std::vector<teststream::EncodedFrame>& CameraClipOf(int width, int height) {
    // The same rules as for StreamOf: the reference holds until another size is added, and only
    // the main thread may call it.
    static std::vector<std::pair<std::pair<int, int>, std::vector<teststream::EncodedFrame>>> cache;
    for (const auto& [size, frames] : cache) {
        if (size == std::pair{width, height}) {
            return frames;
        }
    }
    std::vector<teststream::EncodedFrame> frames;
    for (int second = 0; second < 2; ++second) {
        std::string error;
        auto clip = devsim::GetVideoSecond(width, height, 0, true, 1700000000 + second, 0, false,
                                           &error, devsim::VideoLook::kCamera);
        // Without a clip there is nothing to measure, so the whole program ends here with the
        // reason on stderr.
        if (!clip) {
            std::fprintf(stderr, "no camera clip: %s\n", error.c_str());
            std::abort();
        }
        for (const auto& frame : clip->frames) {
            // Copied into the type the test stream uses, so the feeding code can treat both kinds
            // of clip alike.
            frames.push_back(teststream::EncodedFrame{frame.data, frame.key});
        }
    }
    cache.emplace_back(std::pair{width, height}, std::move(frames));
    return cache.back().second;
}

// The per-frame values are totals of the whole process divided by the pictures decoded, so they
// include the feeding threads too.
struct RunFigures {
    double framesPerSecond = 0;
    double cpuMicrosecondsPerFrame = 0;
    double switchesPerFrame = 0;  // context switches of the process, all its threads
};

BITMAPINFOHEADER H264FormatOf(int width, int height) {
    BITMAPINFOHEADER format{};
    // The size in bytes of a BITMAPINFOHEADER, which the format expects in its first field.
    format.biSize = 40;
    format.biWidth = width;
    format.biHeight = height;
    format.biPlanes = 1;
    format.biBitCount = 16;
    format.biCompression = DECODE_COMPRESSION_H264;
    return format;
}

// `sources` threads, each decoding and packing its own source `loops` times over.
RunFigures OwnThreadsRun(int width, int height, int sources, int loops) {
    // Fetched before the counters are read, because the first call for a size encodes the clip.
    const auto& frames = CameraClipOf(width, height);
    const BITMAPINFOHEADER input = H264FormatOf(width, height);
    const double cpuStart = bench::ProcessCpuSeconds();
    const double switchesStart = bench::ProcessContextSwitches();
    const Clock::time_point start = Clock::now();
    std::atomic<int64_t> pictures{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < sources; ++s) {
        // Each thread has its own decoder and output buffer, so the threads share nothing but the
        // encoded frames and the final total.
        threads.emplace_back([&] {
            CH264Decode decoder;
            BITMAPINFOHEADER output{};
            decoder.SetFormat(&input, &output);
            decoder.Create(&input, &output);
            // The picture size comes from the output format, which SetFormat and Create are given
            // to fill in; at 704x576 and 16 bits it is 811,008 bytes.
            const int pictureSize = output.biWidth * output.biHeight * output.biBitCount / 8;
            std::vector<uint8_t> picture(static_cast<size_t>(pictureSize));
            // Counted locally and added to the shared total once at the end, so the threads do not
            // contend for it on every frame.
            int64_t mine = 0;
            for (int loop = 0; loop < loops; ++loop) {
                for (const auto& frame : frames) {
                    // Passed by pointer, so it is set to the full buffer size again before each
                    // call.
                    int length = pictureSize;
                    if (decoder.Decode(frame.data.data(), static_cast<int>(frame.data.size()),
                                       picture.data(), &length, 0) == 0) {
                        benchmark::DoNotOptimize(picture[0]);
                        ++mine;
                    }
                }
            }
            decoder.Destroy();
            pictures += mine;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const double seconds = SecondsSince(start);
    const double cpu = bench::ProcessCpuSeconds() - cpuStart;
    const double switches = bench::ProcessContextSwitches() - switchesStart;
    // At least 1, so that a run without pictures does not divide by zero.
    const auto count = static_cast<double>(std::max<int64_t>(pictures.load(), 1));
    return RunFigures{count / seconds, 1e6 * cpu / count, switches / count};
}

// The same frames through the library's exports, each source fed by its own thread the way
// the program's live worker feeds it (waiting inside the library for a slot).
RunFigures PoolRun(int width, int height, int sources, int loops) {
    const auto& frames = CameraClipOf(width, height);
    DECODE_Initial();
    DECODE_SetDecDataCallback(&CountPicture, nullptr);
    DECODE_Start();
    for (long s = 0; s < sources; ++s) {
        // Device 3 belongs to this run; the other pool benchmarks use 1 and 2.
        DECODE_Start(3, s, 1);
        DECODE_SetVideoFormat(3, s, 1, H264FormatOf(width, height));
    }
    const int64_t expected = static_cast<int64_t>(sources) * loops * frames.size();
    ExpectPictures(expected);
    // Unlike in OwnThreadsRun, where each thread creates its decoder inside the measured span, the
    // sources here are set up before the counters are read.
    const double cpuStart = bench::ProcessCpuSeconds();
    const double switchesStart = bench::ProcessContextSwitches();
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> feeders;
    for (long s = 0; s < sources; ++s) {
        feeders.emplace_back([&, s] {
            for (int loop = 0; loop < loops; ++loop) {
                for (const auto& frame : frames) {
                    encode_frame_info info{frame.keyFrame ? 1 : 0,
                                           width,
                                           height,
                                           0,
                                           0,
                                           static_cast<int32_t>(frame.data.size()),
                                           frame.data.data()};
                    // The body is empty because the waiting happens inside the call; a result of
                    // no slot just asks again, and any other result moves on to the next frame.
                    while (Marlo_QueueFrameWaiting(3, s, 1, info, 5000) == DECODE_FRAME_NO_SLOT) {
                    }
                }
            }
        });
    }
    for (auto& feeder : feeders) {
        feeder.join();
    }
    WaitForExpectedPictures();
    // The figures are taken before the library is stopped, so its shutdown is not charged to the
    // frames.
    const double seconds = SecondsSince(start);
    const double cpu = bench::ProcessCpuSeconds() - cpuStart;
    const double switches = bench::ProcessContextSwitches() - switchesStart;
    const auto count = static_cast<double>(std::max<int64_t>(g_pictures.load(), 1));
    DECODE_Stop();
    DECODE_Quit();
    return RunFigures{count / seconds, 1e6 * cpu / count, switches / count};
}

void BM_PoolAgainstOwnThreads(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int sources = static_cast<int>(state.range(2));
    // This first call also encodes the clip, so that neither the probe nor the rounds pay for it.
    const auto& frames = CameraClipOf(width, height);
    // About a second of work per run at the machine's rate.
    const RunFigures probe = OwnThreadsRun(width, height, sources, 1);
    const double runFrames = std::max(probe.framesPerSecond, 1.0);
    // If the probe shows 2000 frames a second and the clip has 50 frames, 4 sources run 10 loops.
    // The probe is floored at 1 and the loops at 1, so a very slow machine still does one pass.
    const int loops =
        std::max(1, static_cast<int>(runFrames / (static_cast<double>(sources) * frames.size())));
    std::vector<double> ratio, cpuRatio, own, pool, ownCpu, poolCpu, ownSwitches, poolSwitches;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            // Which of the two runs first alternates between rounds.
            RunFigures reference;
            RunFigures pooled;
            if (round % 2 == 0) {
                reference = OwnThreadsRun(width, height, sources, loops);
                pooled = PoolRun(width, height, sources, loops);
            } else {
                pooled = PoolRun(width, height, sources, loops);
                reference = OwnThreadsRun(width, height, sources, loops);
            }
            own.push_back(reference.framesPerSecond);
            pool.push_back(pooled.framesPerSecond);
            ownCpu.push_back(reference.cpuMicrosecondsPerFrame);
            poolCpu.push_back(pooled.cpuMicrosecondsPerFrame);
            ownSwitches.push_back(reference.switchesPerFrame);
            poolSwitches.push_back(pooled.switchesPerFrame);
            // Above 1 the pool is faster than the separate threads; for the CPU ratio below, above
            // 1 means it spends more time per frame.
            ratio.push_back(pooled.framesPerSecond / reference.framesPerSecond);
            cpuRatio.push_back(pooled.cpuMicrosecondsPerFrame / reference.cpuMicrosecondsPerFrame);
        }
    }
    state.counters["workers"] = CDecodePool::ActiveProcessorCount();
    state.counters["own_threads_fps"] = bench::Median(own);
    state.counters["pool_fps"] = bench::Median(pool);
    // The median of the per-round ratios, which need not equal the ratio of the two medians
    // reported beside it.
    state.counters["ratio_to_own_threads"] = bench::Median(ratio);
    state.counters["own_cpu_us_per_frame"] = bench::Median(ownCpu);
    state.counters["pool_cpu_us_per_frame"] = bench::Median(poolCpu);
    state.counters["cpu_ratio"] = bench::Median(cpuRatio);
    state.counters["own_switches_per_frame"] = bench::Median(ownSwitches);
    state.counters["pool_switches_per_frame"] = bench::Median(poolSwitches);
}

// A picture of random samples in the layout the converters take. Its pointers lead into its own
// vectors, so a copied object would still point to the buffers of the first one.
struct Planes {
    Planes(int width, int height) {
        // Rounded up to a multiple of 64: a width of 720 gives 768, while 704 and 1920 stay as
        // they are.
        const uint32_t stride = (width + 63) / 64 * 64;
        // A fixed seed gives the same samples in every run.
        std::mt19937 random(5);
        luma.resize(static_cast<size_t>(stride) * height);
        // Half the width and half the height of the luma plane, as 4:2:0 video has it.
        chromaU.resize(static_cast<size_t>(stride / 2) * (height / 2));
        chromaV.resize(chromaU.size());
        for (auto* plane : {&luma, &chromaU, &chromaV}) {
            for (auto& sample : *plane) {
                sample = static_cast<uint8_t>(random());
            }
        }
        picture = Hi264DecPicture{luma.data(),
                                  chromaU.data(),
                                  chromaV.data(),
                                  static_cast<uint32_t>(width),
                                  static_cast<uint32_t>(height),
                                  stride,
                                  stride / 2,
                                  {}};
    }
    std::vector<uint8_t> luma, chromaU, chromaV;
    Hi264DecPicture picture{};
};

// Seconds per call of `work`, the best of several rounds.
template <typename Work>
double BestSeconds(int repetitions, Work work) {
    // Starts above any real time, so the first round always replaces it. Taking the smallest of
    // the rounds drops those that other work on the machine slowed down.
    double best = 1e9;
    for (int round = 0; round < 7; ++round) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < repetitions; ++i) {
            work();
        }
        // The round is divided by its repetitions, so a call too short for the clock is still
        // measured well.
        best = std::min(best, SecondsSince(start) / repetitions);
    }
    return best;
}

void ReportAgainstMemcpy(benchmark::State& state, double workSeconds, double memcpySeconds,
                         double megapixels) {
    // A 1920x1080 picture has 2.0736 megapixels, so 1 ms of work for it is reported as about 0.48
    // ms.
    state.counters["ms_per_megapixel"] = 1000 * workSeconds / megapixels;
    state.counters["memcpy_ms_per_megapixel"] = 1000 * memcpySeconds / megapixels;
    state.counters["ratio_to_memcpy"] = workSeconds / memcpySeconds;
}

void BM_PackYuy2(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    Planes planes(width, height);
    // YUY2 takes two bytes a pixel, 811,008 for 704x576; the copy moves exactly what the packing
    // writes.
    const size_t bytes = static_cast<size_t>(width) * height * 2;
    std::vector<uint8_t> out(bytes), source(bytes, 1);
    double pack = 0, copy = 0;
    for (auto _ : state) {
        // ClobberMemory makes the compiler treat the output as read, so it cannot drop the writes
        // of repeated calls.
        copy = BestSeconds(40, [&] {
            std::memcpy(out.data(), source.data(), bytes);
            benchmark::ClobberMemory();
        });
        pack = BestSeconds(40, [&] {
            PackPictureToYuy2(planes.picture, out.data());
            benchmark::ClobberMemory();
        });
    }
    ReportAgainstMemcpy(state, pack, copy, width * height / 1e6);
}

void BM_ToRgb24(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    Planes planes(width, height);
    // Three bytes a pixel, 6,220,800 for 1920x1080.
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    std::vector<uint8_t> out(bytes), source(bytes, 1);
    double convert = 0, copy = 0;
    for (auto _ : state) {
        copy = BestSeconds(20, [&] {
            std::memcpy(out.data(), source.data(), bytes);
            benchmark::ClobberMemory();
        });
        convert = BestSeconds(20, [&] {
            // The target has the picture's own size, so no scaling is measured, and the rows of
            // width * 3 bytes follow each other without padding.
            ConvertPictureToBgr24(planes.picture, width, height, out.data(), width * 3);
            benchmark::ClobberMemory();
        });
    }
    ReportAgainstMemcpy(state, convert, copy, width * height / 1e6);
}

// Reads the first word of each line and skips the rest until it matches, so the field must be
// given with its colon. The kernel gives these values in kB; a name that is not found gives 0.
long ProcStatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = 0;
    while (status >> name) {
        if (name == field) {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Peak resident memory while `sources` sources each decode a stream, less the running pool's.
void BM_MemoryPerSource(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int sources = 16;
    // Encoded before the baseline is taken, so the clip's memory is not charged to the sources.
    const auto& frames = StreamOf(width, height);
    double perSourceKb = 0;
    for (auto _ : state) {
        DECODE_Initial();
        DECODE_SetDecDataCallback(&CountPicture, nullptr);
        DECODE_Start();
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak restarts from here
        // The temporary stream above is closed at the end of its statement, so the reset has been
        // written by the time the peak is read.
        const long baseKb = ProcStatusKb("VmHWM:");
        BITMAPINFOHEADER format{40, width, height, 1, 16, DECODE_COMPRESSION_H264, 0, 0, 0, 0, 0};
        // Only the count is reset, as this benchmark polls it and does not use
        // WaitForExpectedPictures.
        g_pictures = 0;
        for (long s = 0; s < sources; ++s) {
            DECODE_Start(2, s, 1);
            DECODE_SetVideoFormat(2, s, 1, format);
        }
        // Each frame goes to all the sources before the next one is queued, so they advance
        // together and all their decoders hold memory at the same time.
        for (const auto& frame : frames) {
            for (long s = 0; s < sources; ++s) {
                encode_frame_info info{frame.keyFrame ? 1 : 0,
                                       width,
                                       height,
                                       0,
                                       0,
                                       static_cast<int32_t>(frame.data.size()),
                                       frame.data.data()};
                QueueFrame(2, s, info, std::chrono::microseconds(200));
            }
        }
        // Polling is good enough here, since memory is measured and not time.
        while (g_pictures.load() < static_cast<int64_t>(sources * frames.size())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Read while the sources still exist. A rise of 163,840 kB over 16 sources is 10,240 kB
        // each, reported as 10 MiB.
        perSourceKb = static_cast<double>(ProcStatusKb("VmHWM:") - baseKb) / sources;
        DECODE_Stop();
        DECODE_Quit();
    }
    state.counters["peak_MiB_per_source"] = perSourceKb / 1024;
    // Both sides are in bytes: those 10,240 kB are about 12.9 times the 811,008 bytes of a 704x576
    // YUY2 picture.
    state.counters["ratio_to_yuy2_picture"] = perSourceKb * 1024 / (width * height * 2.0);
}

}  // namespace

// Benchmarks run in the order they are registered, so this one comes before the others have grown
// the heap, where reused memory would hide what a source adds.
BENCHMARK(BM_MemoryPerSource)
    ->Args({704, 576})
    ->Args({1920, 1080})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// Each line fixes one picture size and crosses it with the four source counts, which makes twelve
// runs.
BENCHMARK(BM_PoolThroughput)
    ->ArgsProduct({{352}, {288}, {1, 4, 16, 64}})
    ->ArgsProduct({{704}, {576}, {1, 4, 16, 64}})
    ->ArgsProduct({{1920}, {1080}, {1, 4, 16, 64}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Real time is reported because the work is done on other threads, while this one mostly waits.
BENCHMARK(BM_PoolAgainstOwnThreads)
    ->ArgsProduct({{352}, {288}, {1, 4, 16, 64}})
    ->ArgsProduct({{704}, {576}, {1, 4, 16, 64}})
    ->ArgsProduct({{1920}, {1080}, {1, 4, 16, 64}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A single iteration, as BestSeconds already repeats the work in its own rounds.
BENCHMARK(BM_PackYuy2)
    ->Args({704, 576})
    ->Args({1920, 1080})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToRgb24)
    ->Args({704, 576})
    ->Args({1920, 1080})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
