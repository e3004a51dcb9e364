// The camera library's live frame assembly from devsim, TCP and UDP, main and sub stream,
// against a raw read of the same packet bytes over a plain loopback socket in the same run
// (ratio_to_raw_read: frame bytes a second assembled and delivered over packet bytes a second
// read raw). devsim sends unpaced, so that the receiving side is what is measured; UDP has
// no flow control, so both of its sides count only what arrived.
// And the resident memory an open stream adds, for 1, 16 and 64 streams of one session,
// against the stream's own buffers and the process before them; the camera then runs in a
// child process so that its memory is not counted.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Measure.h"
#include "camnet/Halvo.h"
#include "camproto/CameraProtocol.h"
#include "devsim/CameraServer.h"
#include "devsim/VideoClip.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr auto kWindow = std::chrono::milliseconds(400);

struct Size {
    int width;
    int height;
};
Size StreamSize(int stream) {
    devsim::LiveOptions live;
    return stream == 0 ? Size{live.mainWidth, live.mainHeight}
                       : Size{live.subWidth, live.subHeight};
}

// The packets devsim sends for channel 0's clip of a stream: each frame behind its frame
// header, cut into packets of at most 1400 payload bytes.
std::vector<Bytes> ClipPackets(int stream, double* frameBytes) {
    const Size size = StreamSize(stream);
    std::string error;
    auto clip = devsim::GetVideoClip(size.width, size.height, 0, &error);
    std::vector<Bytes> packets;
    double total = 0;
    std::uint32_t id = 0;
    for (const auto& encoded : clip->frames) {
        Bytes frame(camproto::kFrameHeaderBytes + encoded.data.size());
        camproto::CameraFrameHeader header;
        header.frameType = encoded.key ? camproto::FRAME_TYPE_KEY : camproto::FRAME_TYPE_DELTA;
        camproto::EncodeFrameHeader(header, frame.data());
        std::memcpy(frame.data() + camproto::kFrameHeaderBytes, encoded.data.data(),
                    encoded.data.size());
        total += static_cast<double>(frame.size());
        for (std::size_t at = 0; at < frame.size(); at += camproto::kMaxPacketPayloadBytes) {
            const std::size_t part = std::min(camproto::kMaxPacketPayloadBytes, frame.size() - at);
            Bytes packet(camproto::kPacketHeaderBytes + part);
            camproto::CameraPacketHeader packetHeader;
            packetHeader.frameId = id;
            packetHeader.frameLength = static_cast<std::uint32_t>(encoded.data.size());
            packetHeader.payloadLength = static_cast<std::uint32_t>(part);
            camproto::EncodePacketHeader(packetHeader, packet.data());
            std::memcpy(packet.data() + camproto::kPacketHeaderBytes, frame.data() + at, part);
            packets.push_back(std::move(packet));
        }
        ++id;
    }
    *frameBytes = total / static_cast<double>(clip->frames.size());
    return packets;
}

// Packet bytes a second read raw from a loopback socket that a thread fills with `packets`
// in a loop.
double RawReadBytesPerSecond(bool tcp, const std::vector<Bytes>& packets) {
    int listener = ::socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    int sender = ::socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    int receiver = listener;
    if (tcp) {
        ::listen(listener, 1);
        ::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        receiver = ::accept(listener, nullptr, nullptr);
    } else {
        ::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    // The receive buffers the library gives its stream sockets.
    int buffer = tcp ? 307200 : 819200;
    ::setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    std::atomic<bool> running{true};
    std::atomic<long long> received{0};
    std::thread send([&] {
        for (std::size_t i = 0; running; ++i) {
            const Bytes& packet = packets[i % packets.size()];
            if (::send(sender, packet.data(), packet.size(), MSG_NOSIGNAL) < 0 && tcp) {
                return;
            }
        }
    });
    std::thread read([&] {
        std::vector<std::uint8_t> bytes(65536);
        for (;;) {
            ssize_t n = ::recv(receiver, bytes.data(), bytes.size(), 0);
            if (n <= 0 || !running) {
                return;
            }
            received += n;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long long before = received;
    const auto start = Clock::now();
    std::this_thread::sleep_for(kWindow);
    const double bytes = static_cast<double>(received - before);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    running = false;
    ::shutdown(sender, SHUT_RDWR);
    ::shutdown(receiver, SHUT_RDWR);
    send.join();
    read.join();
    ::close(sender);
    if (receiver != listener) {
        ::close(receiver);
    }
    ::close(listener);
    return bytes / seconds;
}

void CountFrame(const std::uint8_t*, std::int32_t length, std::int32_t, void* user) {
    *static_cast<std::atomic<long long>*>(user) += length;
}

// Frame bytes a second that the library assembles and hands to the stream callback.
double AssembledBytesPerSecond(HalvoHandle handle, std::uint32_t transport, int stream) {
    std::atomic<long long> delivered{0};
    kx_net_registerChannelStreamCallback(handle, 0, CountFrame, &delivered);
    if (kx_net_openChannelStream(handle, 0, static_cast<std::int32_t>(transport), stream, 0) != 0) {
        kx_net_registerChannelStreamCallback(handle, 0, nullptr, nullptr);
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long long before = delivered;
    const auto start = Clock::now();
    std::this_thread::sleep_for(kWindow);
    const double bytes = static_cast<double>(delivered - before);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    kx_net_closeChannelStream(handle, 0, 0, 0);
    kx_net_registerChannelStreamCallback(handle, 0, nullptr, nullptr);
    return bytes / seconds;
}

// Arguments: transport (1 TCP, 2 UDP), stream (0 main, 1 sub).
void BM_AssemblyVersusRawRead(benchmark::State& state) {
    const auto transport = static_cast<std::uint32_t>(state.range(0));
    const int stream = static_cast<int>(state.range(1));
    double frameBytes = 0;
    const std::vector<Bytes> packets = ClipPackets(stream, &frameBytes);  // before any timing
    devsim::CameraServer camera;
    camera.Start();
    camera.SetLiveOptions({.frameIntervalMs = 0});
    HalvoHandle handle = kx_net_initServerInfo("127.0.0.1", camera.Port(), "admin", "admin");
    kx_net_userLogin(handle);
    const bool tcp = transport == camproto::STREAM_TRANSPORT_TCP;
    std::vector<double> assembled;
    std::vector<double> raw;
    std::vector<double> ratio;
    for (auto _ : state) {
        raw.push_back(RawReadBytesPerSecond(tcp, packets));
        assembled.push_back(AssembledBytesPerSecond(handle, transport, stream));
        ratio.push_back(raw.back() > 0 ? assembled.back() / raw.back() : 0);
        state.SetIterationTime(std::chrono::duration<double>(kWindow).count());
    }
    state.counters["assembled_frames_per_second"] = bench::Median(assembled) / frameBytes;
    state.counters["raw_bytes_per_second"] = bench::Median(raw);
    state.counters["ratio_to_raw_read"] = bench::Median(ratio);
    kx_net_userLogout(handle);
    kx_net_deinitServerInfo(handle);
    camera.Stop();
}

// A camera in a child process; its port, or 0. Closing `*control` ends the child.
std::uint16_t StartChildCamera(pid_t* child, int* control) {
    int portPipe[2];
    int controlPipe[2];
    if (::pipe(portPipe) != 0 || ::pipe(controlPipe) != 0) {
        return 0;
    }
    *child = ::fork();
    if (*child == 0) {
        ::close(portPipe[0]);
        ::close(controlPipe[1]);
        devsim::CameraServer camera;
        std::uint16_t port = camera.Start() ? camera.Port() : 0;
        [[maybe_unused]] ssize_t written = ::write(portPipe[1], &port, sizeof(port));
        char byte;
        [[maybe_unused]] ssize_t ended = ::read(controlPipe[0], &byte, 1);  // until closed
        camera.Stop();
        ::_exit(0);
    }
    ::close(portPipe[1]);
    ::close(controlPipe[0]);
    std::uint16_t port = 0;
    if (::read(portPipe[0], &port, sizeof(port)) != sizeof(port)) {
        port = 0;
    }
    ::close(portPipe[0]);
    *control = controlPipe[1];
    return port;
}

// Argument: the number of sub streams (channels 0 up) open at once on one session.
void BM_MemoryPerOpenStream(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    pid_t child = -1;
    int control = -1;
    const std::uint16_t port = StartChildCamera(&child, &control);
    if (port == 0) {
        state.SkipWithError("no camera");
        return;
    }
    HalvoHandle handle = kx_net_initServerInfo("127.0.0.1", port, "admin", "admin");
    kx_net_userLogin(handle);
    std::vector<std::atomic<long long>> delivered(static_cast<std::size_t>(count));
    long baseline = 0;
    long perStream = 0;
    for (auto _ : state) {
        baseline = bench::ResidentBytes();
        for (int c = 0; c < count; ++c) {
            kx_net_registerChannelStreamCallback(handle, c, CountFrame,
                                                 &delivered[static_cast<std::size_t>(c)]);
            kx_net_openChannelStream(handle, c, camproto::STREAM_TRANSPORT_TCP, 1, 0);
        }
        // Every stream has carried frames, so its buffers hold what a running one holds.
        const auto until = Clock::now() + std::chrono::seconds(20);
        for (int c = 0; c < count && Clock::now() < until;) {
            if (delivered[static_cast<std::size_t>(c)].load() > 0) {
                ++c;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        perStream = (bench::ResidentBytes() - baseline) / count;
        for (int c = 0; c < count; ++c) {
            kx_net_closeChannelStream(handle, c, 0, 0);
            kx_net_registerChannelStreamCallback(handle, c, nullptr, nullptr);
        }
    }
    // The stream's own buffers: the frame buffer and the receive thread's packet buffer.
    const double buffers =
        static_cast<double>(camproto::kMaxFrameBytes + camproto::kMaxDatagramBytes);
    state.counters["bytes_per_stream"] = static_cast<double>(perStream);
    state.counters["buffer_bytes"] = buffers;
    state.counters["ratio_to_buffers"] = static_cast<double>(perStream) / buffers;
    state.counters["baseline_bytes"] = static_cast<double>(baseline);
    state.counters["ratio_to_baseline"] =
        baseline > 0 ? static_cast<double>(perStream) / static_cast<double>(baseline) : 0;
    kx_net_userLogout(handle);
    kx_net_deinitServerInfo(handle);
    ::close(control);
    ::waitpid(child, nullptr, 0);
}

}  // namespace

BENCHMARK(BM_AssemblyVersusRawRead)
    ->ArgNames({"transport", "stream"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryPerOpenStream)
    ->Arg(1)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
