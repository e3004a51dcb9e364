// Frames per second that one login delivers through the live callback for 1, 16 and 64 sub
// streams, with devsim in a process of its own sending unpaced (two seconds of pictures over
// and over), against the same streams of the same devsim read by a minimal reader of the wire
// format: one recv of up to 256 KiB per wake-up on a blocking socket, frames counted where
// they lie in the buffer. Rounds alternate between the two; the counters are medians.
//
//   bench_corvane_live [--benchmark_filter=...]     (devsim is found beside this program)

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "DevsimProcess.h"
#include "Measure.h"
#include "corvane/ByteOrder.h"
#include "corvane/Corvane.h"
#include "corvane/MessageChannel.h"
#include "corvane/RecorderProtocol.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each round measures a plain socket reader and then the SDK's live callback on the same number of
// sub streams of one devsim process, and the medians over the rounds are reported. Shared starts
// that process and logs the SDK in once for the whole program, while the plain reader makes a
// fresh login in each round and runs one thread per stream. Both sides only add to an atomic frame
// count, and Measure reads it twice while the streams run. Each side closes its streams before the
// other opens its own, so the two do not compete for devsim.
constexpr int kRounds = 5;
// Passes after the streams are opened and before the first reading, so that connecting and
// starting up do not count.
constexpr auto kSettle = std::chrono::milliseconds(200);
constexpr auto kWindow = std::chrono::milliseconds(1000);

// The process is a member, so devsim stays up for as long as the handle and the login that depend
// on it. A login of zero or less means there is none.
struct Devsim {
    bench::DevsimProcess process{64, {"--unpaced"}};
    int handle = 0;
    int login = 0;
};

Devsim& Shared() {
    static Devsim devsim;
    // The static exists to run the lambda exactly once, on the first call; later calls with other
    // stream counts reuse the same login. A failure is not reported here: the benchmark checks the
    // port and the login itself.
    static const bool loggedIn = [] {
        CORVANE::CORVANE_Init();
        devsim.handle = CORVANE::CORVANE_CreateDeviceHandle(0);
        devsim.login = CORVANE::CORVANE_Login(devsim.handle, "127.0.0.1",
                                              static_cast<std::uint16_t>(devsim.process.Port()),
                                              "admin", "admin", nullptr);
        return devsim.login > 0;
    }();
    (void)loggedIn;
    return devsim;
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Frames a second and this process's CPU microseconds per frame over the window.
struct Rate {
    double framesPerSecond = 0;
    double cpuMicrosecondsPerFrame = 0;
};

// The count is never reset, only read at both ends of the window: 5000 frames before and 8000
// after one second give 3000 a second. The callable must be fit to read while other threads add to
// the count.
template <typename Count>
Rate Measure(Count frames) {
    std::this_thread::sleep_for(kSettle);
    const long before = frames();
    // Covers the threads that receive the frames as well as this one, but not devsim, which runs
    // in its own process.
    const double cpuBefore = bench::ProcessCpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(kWindow);
    const long delivered = frames() - before;
    const double cpu = bench::ProcessCpuSeconds() - cpuBefore;
    // The measured time is used rather than kWindow, because a sleep can last longer than asked.
    const double elapsed = Seconds(start);
    Rate rate;
    rate.framesPerSecond = static_cast<double>(delivered) / elapsed;
    // 0.06 s of CPU over 3000 frames is 20 microseconds each; with no frames the figure is 0
    // instead of a division by zero.
    rate.cpuMicrosecondsPerFrame = delivered > 0 ? cpu * 1e6 / static_cast<double>(delivered) : 0;
    return rate;
}

// ---- the minimal reader --------------------------------------------------------------------

bool WriteMessage(int fd, std::uint16_t command, std::uint32_t sequence,
                  const std::vector<std::uint8_t>& payload) {
    corvane::RecMsgHeader header{};
    header.command = command;
    header.payloadLength = static_cast<std::uint32_t>(payload.size());
    header.sequence = sequence;
    std::vector<std::uint8_t> bytes(corvane::kRecHeaderBytes);
    corvane::EncodeHeader(header, bytes.data());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    // Header and payload go out in one send, and a partial send counts as failure. MSG_NOSIGNAL
    // turns a closed peer into an error return where SIGPIPE would end the program.
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// A stream socket may return fewer bytes than asked, hence the loop. A size of 0 succeeds without
// touching the socket, which is what lets ReadReply accept a reply with no payload.
bool ReadExactly(int fd, std::uint8_t* out, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = recv(fd, out + done, size - done, 0);
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// One reply, read to its end and no further: what follows it stays in the socket.
bool ReadReply(int fd, std::uint16_t command, std::vector<std::uint8_t>* payload) {
    std::uint8_t bytes[corvane::kRecHeaderBytes];
    if (!ReadExactly(fd, bytes, sizeof(bytes))) {
        return false;
    }
    const corvane::RecMsgHeader header = corvane::DecodeHeader(bytes);
    // The length is checked before it sizes the buffer, so a bad header cannot ask for an
    // unbounded allocation.
    if (header.command != command || header.result != corvane::REC_OK ||
        header.payloadLength > corvane::kRecMaxPayloadBytes) {
        return false;
    }
    payload->resize(header.payloadLength);
    return ReadExactly(fd, payload->data(), payload->size());
}

// A login of its own (its link opens the data connections), kept while the streams run.
class MinimalLogin {
public:
    // Any failure leaves link_ at 0, which MinimalReaderRate takes as no login.
    explicit MinimalLogin(int port) {
        fd_ = corvane::ConnectTcp("127.0.0.1", static_cast<std::uint16_t>(port), 2000, nullptr);
        std::vector<std::uint8_t> request;
        corvane::WireWriter w(request);
        w.Text("admin", corvane::kRecUserBytes);
        w.Text("admin", corvane::kRecPasswordBytes);
        w.U32(corvane::kRecProtocolVersion);
        w.U32(0);
        std::vector<std::uint8_t> reply;
        // The size check comes last and guards LoadU32, which reads four bytes.
        if (fd_ >= 0 && WriteMessage(fd_, corvane::REC_CMD_LOGIN, 1, request) &&
            ReadReply(fd_, corvane::REC_CMD_LOGIN, &reply) && reply.size() >= 4) {
            link_ = corvane::LoadU32(reply.data());
        }
    }
    ~MinimalLogin() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    MinimalLogin(const MinimalLogin&) = delete;
    MinimalLogin& operator=(const MinimalLogin&) = delete;

    std::uint32_t Link() const { return link_; }

private:
    int fd_ = -1;
    std::uint32_t link_ = 0;
};

// Opens the live data connection of `channel`'s sub stream; -1 on failure.
int OpenLive(int port, std::uint32_t link, int channel) {
    int fd = corvane::ConnectTcp("127.0.0.1", static_cast<std::uint16_t>(port), 2000, nullptr);
    if (fd < 0) {
        return -1;
    }
    std::vector<std::uint8_t> open;
    corvane::WireWriter(open).U32(link);
    std::vector<std::uint8_t> live;
    corvane::WireWriter w(live);
    // Channel, 1 and 0 are the same three values SdkRate gives to CORVANE_LivePlay, so both sides
    // ask for the same stream.
    w.I32(channel);
    w.I32(1);
    w.U32(0);
    std::vector<std::uint8_t> reply;
    // Each reply is read before the next request goes out, and the first failure skips the rest.
    // Frames that follow the last reply stay in the socket for ReadFrames.
    if (!WriteMessage(fd, corvane::REC_DATA_OPEN, 1, open) ||
        !ReadReply(fd, corvane::REC_DATA_OPEN, &reply) ||
        !WriteMessage(fd, corvane::REC_DATA_LIVE, 2, live) ||
        !ReadReply(fd, corvane::REC_DATA_LIVE, &reply)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads one stream until its socket is shut down, counting the frame messages that end in
// each read; a partial message at the buffer's end moves to its start.
void ReadFrames(int fd, std::atomic<long>* frames) {
    std::vector<std::uint8_t> buffer(256 * 1024);
    std::size_t filled = 0;
    std::size_t skip = 0;  // payload bytes of a message longer than the buffer still to come
    for (;;) {
        const ssize_t got = recv(fd, buffer.data() + filled, buffer.size() - filled, 0);
        if (got <= 0) {
            return;
        }
        filled += static_cast<std::size_t>(got);
        std::size_t at = 0;
        // Take a message of 300,000 bytes at the start of a full buffer of 262,144: 37,856 bytes
        // are still to come. If the next read brings 50,000, parsing resumes at offset 37,856; if
        // it brings less, all of it is skipped and the rest carries over.
        if (skip > 0) {
            at = std::min(skip, filled);
            skip -= at;
        }
        long counted = 0;
        while (filled - at >= corvane::kRecHeaderBytes) {
            const corvane::RecMsgHeader header = corvane::DecodeHeader(buffer.data() + at);
            const std::size_t whole = corvane::kRecHeaderBytes + header.payloadLength;
            if (whole > buffer.size()) {
                skip = whole - (filled - at);
                at = filled;
                break;
            }
            // The message fits in the buffer, so once its start has moved to the front there is
            // room for the remainder. The next recv is therefore never asked for 0 bytes, which
            // would look like a closed connection.
            if (filled - at < whole) {
                break;
            }
            // A frame may span several messages; counting only the one without the more flag
            // counts it once.
            if (header.command == corvane::REC_DATA_FRAME &&
                (header.flags & corvane::kRecFlagMore) == 0) {
                ++counted;
            }
            at += whole;
        }
        // One atomic addition per read instead of one per frame keeps the counting cheap. Relaxed
        // order is enough, as no other data depends on the count.
        if (counted > 0) {
            frames->fetch_add(counted, std::memory_order_relaxed);
        }
        // The two ranges may overlap, which memcpy does not allow.
        std::memmove(buffer.data(), buffer.data() + at, filled - at);
        filled -= at;
    }
}

Rate MinimalReaderRate(int port, int channels) {
    // Declared first and so destroyed last: the login stays open until the readers have ended and
    // their sockets are closed.
    MinimalLogin login(port);
    if (login.Link() == 0) {
        return {};
    }
    std::atomic<long> frames{0};
    std::vector<int> sockets;
    std::vector<std::thread> readers;
    for (int c = 0; c < channels; ++c) {
        const int fd = OpenLive(port, login.Link(), c);
        if (fd < 0) {
            continue;
        }
        sockets.push_back(fd);
        readers.emplace_back(ReadFrames, fd, &frames);
    }
    const Rate rate = Measure([&] { return frames.load(); });
    // Shutting down wakes the readers blocked in recv. Closing waits until they are joined, so
    // that no thread can be left reading a descriptor number that has been given to something
    // else.
    for (int fd : sockets) {
        shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    for (int fd : sockets) {
        close(fd);
    }
    return rate;
}

// ---- the recorder SDK ------------------------------------------------------------------------

struct Counter {
    std::atomic<long> frames{0};
    // The user pointer is the Counter that SdkRate passes in. All the streams of a run share it,
    // hence the atomic.
    static void OnFrame(int, CORVANE::_corvane_frame_info info, const char*, void* user) {
        if (info.frameType == 1) {
            static_cast<Counter*>(user)->frames.fetch_add(1, std::memory_order_relaxed);
        }
    }
};

Rate SdkRate(const Devsim& devsim, int channels) {
    Counter counter;
    std::vector<int> plays;
    for (int c = 0; c < channels; ++c) {
        plays.push_back(CORVANE::CORVANE_LivePlay(devsim.handle, devsim.login, {c, 1, 0},
                                                  Counter::OnFrame, &counter));
    }
    const Rate rate = Measure([&] { return counter.frames.load(); });
    // The streams must be stopped before the function returns, because the callback writes to a
    // Counter on this stack frame.
    for (int play : plays) {
        CORVANE::CORVANE_StopLivePlay(devsim.handle, play);
    }
    return rate;
}

void BM_LiveCallbackVersusMinimalReader(benchmark::State& state) {
    Devsim& devsim = Shared();
    if (devsim.process.Port() == 0 || devsim.login <= 0) {
        state.SkipWithError("devsim did not start or refused the login");
        return;
    }
    const int channels = static_cast<int>(state.range(0));
    std::vector<double> sdk, minimal, ratio, sdkCpu, minimalCpu;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int round = 0; round < kRounds; ++round) {
            const Rate reference = MinimalReaderRate(devsim.process.Port(), channels);
            const Rate live = SdkRate(devsim, channels);
            minimal.push_back(reference.framesPerSecond);
            sdk.push_back(live.framesPerSecond);
            // Taken from two runs of the same round, so a slow drift of the machine's speed
            // affects both sides of it alike.
            ratio.push_back(reference.framesPerSecond > 0
                                ? live.framesPerSecond / reference.framesPerSecond
                                : 0);
            minimalCpu.push_back(reference.cpuMicrosecondsPerFrame);
            sdkCpu.push_back(live.cpuMicrosecondsPerFrame);
        }
        // The reported time spans all the rounds with their opening and settling; the results
        // proper are the counters.
        state.SetIterationTime(Seconds(start));
    }
    state.counters["live_fps"] = bench::Median(sdk);
    state.counters["minimal_fps"] = bench::Median(minimal);
    state.counters["ratio_vs_minimal"] = bench::Median(ratio);
    state.counters["live_cpu_us_per_frame"] = bench::Median(sdkCpu);
    state.counters["minimal_cpu_us_per_frame"] = bench::Median(minimalCpu);
}

// One iteration is enough, as the repetition happens in the rounds inside it.
BENCHMARK(BM_LiveCallbackVersusMinimalReader)
    ->Arg(1)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
