// kx_net_getParam round trips against devsim, against the same bytes echoed over a plain
// loopback socket pair in the same run; and the resident memory that 1 and 64 logged-in
// sessions add to the process.

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "Measure.h"
#include "camnet/CameraSession.h"
#include "camnet/Halvo.h"
#include "devsim/CameraServer.h"

namespace {

// One kx_net_getParam call on a logged-in session is timed against a bare exchange of equally many
// bytes, and a third benchmark divides the growth in resident memory by the number of sessions
// opened. The two that need a camera start their own devsim server inside this process and log in
// through the kx_net calls. Login, logout and server start stay outside the round-trip loop, so
// only the exchange itself is timed.
void GetParamRoundTrip(benchmark::State& state) {
    devsim::CameraServer camera;
    camera.Start();
    HalvoHandle handle = kx_net_initServerInfo("127.0.0.1", camera.Port(), "admin", "admin");
    kx_net_userLogin(handle);
    std::uint8_t block[76];
    for (auto _ : state) {
        benchmark::DoNotOptimize(kx_net_getParam(handle, 0xB090, block, sizeof(block)));
    }
    kx_net_userLogout(handle);
    kx_net_deinitServerInfo(handle);
    camera.Stop();
}

// The reference: a 16-byte request answered with 16 + 76 bytes by a thread over loopback.
void LoopbackEcho(benchmark::State& state) {
    int fd[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fd);
    std::thread echo([peer = fd[1]] {
        std::uint8_t request[16];
        std::uint8_t reply[16 + 76] = {};
        // The thread needs no stop flag: once the other end is shut down, ReceiveAll returns
        // something other than 16 and the loop ends.
        while (halvo::ReceiveAll(peer, request, sizeof(request)) == 16) {
            halvo::SendAll(peer, reply, sizeof(reply));
        }
    });
    std::uint8_t request[16] = {};
    std::uint8_t reply[16 + 76];
    for (auto _ : state) {
        halvo::SendAll(fd[0], request, sizeof(request));
        benchmark::DoNotOptimize(halvo::ReceiveAll(fd[0], reply, sizeof(reply)));
    }
    ::shutdown(fd[0], SHUT_RDWR);
    // The thread has left before either descriptor is closed, so it cannot read from a closed or
    // reused number.
    echo.join();
    ::close(fd[0]);
    ::close(fd[1]);
}

void SessionMemory(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    devsim::CameraServer camera;
    camera.Start();
    long perSession = 0;
    for (auto _ : state) {
        // Taken after the camera has started, so its start-up memory is already in the baseline.
        long before = bench::ResidentBytes();
        std::vector<HalvoHandle> handles;
        for (int i = 0; i < count; ++i) {
            handles.push_back(kx_net_initServerInfo("127.0.0.1", camera.Port(), "admin", "admin"));
            kx_net_userLogin(handles.back());
        }
        // Read while all the sessions are still open; 64 sessions that add 6,400,000 bytes give
        // 100,000 each.
        perSession = (bench::ResidentBytes() - before) / count;
        for (HalvoHandle handle : handles) {
            kx_net_userLogout(handle);
            kx_net_deinitServerInfo(handle);
        }
    }
    state.counters["bytes_per_session"] = static_cast<double>(perSession);
    state.counters["baseline_bytes"] = static_cast<double>(bench::ResidentBytes());
    camera.Stop();
}

}  // namespace

BENCHMARK(LoopbackEcho)->UseRealTime();
BENCHMARK(GetParamRoundTrip)->UseRealTime();
// One iteration, since a second would start with memory the first had already touched.
BENCHMARK(SessionMemory)->Arg(1)->Arg(64)->Iterations(1)->UseRealTime();
BENCHMARK_MAIN();
