// The round trip of a waited request to an idle worker (the PTZ worker, answering at once
// for a device that is not there) through CMessageBus::SendAndWait, against two references
// measured in the same run:
// - a plain condition-variable hand-off of one request and one answer between two threads;
// - the same request answered by the same worker but waited for by polling mailbox 0 with a
//   40 ms sleep between polls.
// It also reports what an idle worker costs: the process's CPU time while nothing is sent.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/MessageBus.h"
#include "core/PtzWorker.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Mean microseconds of one request and answer between two threads through a mutex and two
// condition variables.
double CondVarHandOffUs(int rounds) {
    std::mutex lock;
    std::condition_variable requested;
    std::condition_variable answered;
    int request = 0;
    int answer = 0;
    bool quit = false;
    std::thread peer([&] {
        std::unique_lock guard(lock);
        for (;;) {
            requested.wait(guard, [&] { return request != answer || quit; });
            if (quit) {
                return;
            }
            answer = request;
            answered.notify_one();
        }
    });
    auto start = Clock::now();
    for (int i = 1; i <= rounds; ++i) {
        std::unique_lock guard(lock);
        request = i;
        requested.notify_one();
        answered.wait(guard, [&] { return answer == i; });
    }
    double us = MicrosecondsSince(start) / rounds;
    {
        std::lock_guard guard(lock);
        quit = true;
    }
    requested.notify_one();
    peer.join();
    return us;
}

struct Worker {
    Worker() {
        worker.Init(&bus, &manager);
        worker.Start();
    }
    ~Worker() { worker.Stop(); }
    CMessageBus bus;
    CDeviceManager manager;  // no registry: every command answers "not connected" at once
    CPtzWorker worker;
};

const PtzRequest kRequest{4242, 0, 0xC001, 0, 5};

double BusRoundTripUs(Worker& w, int rounds) {
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        BusMessage answer;
        w.bus.SendAndWait(MAILBOX_UI, MAILBOX_PTZ, 0, 0, BUS_PTZ_CONTROL, &kRequest,
                          sizeof(kRequest), answer);
        w.bus.FreeMessage(answer);
    }
    return MicrosecondsSince(start) / rounds;
}

// The wait of a sender that looks into mailbox 0 and sleeps 40 ms whenever its answer is
// not there yet.
double FortyMsPollRoundTripUs(Worker& w, int rounds) {
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        BusMessage request;
        request.source = MAILBOX_UI;
        request.target = MAILBOX_PTZ;
        request.correlation = 7;
        request.length = BUS_PAYLOAD_HEADER_SIZE + static_cast<std::int32_t>(sizeof(kRequest));
        request.payload = new std::uint8_t[static_cast<std::size_t>(request.length)];
        BusPayloadHeader header{BUS_PTZ_CONTROL, sizeof(kRequest), BUS_PAYLOAD_MARKER};
        std::memcpy(request.payload, &header, sizeof(header));
        std::memcpy(request.payload + sizeof(header), &kRequest, sizeof(kRequest));
        w.bus.Push(request);
        for (;;) {
            BusMessage answer;
            answer.target = MAILBOX_UI;
            if (w.bus.Pop(answer)) {
                w.bus.FreeMessage(answer);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(CMessageBus::kAnswerPollMs));
        }
    }
    return MicrosecondsSince(start) / rounds;
}

// CPU time of the whole process, in microseconds.
double ProcessCpuUs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Percent of one core that the idle worker costs while nothing is sent.
double IdleWorkerCpuPercent(int milliseconds) {
    Worker worker;
    const double cpuBefore = ProcessCpuUs();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    const double wallUs = MicrosecondsSince(start);
    return wallUs > 0 ? (ProcessCpuUs() - cpuBefore) * 100.0 / wallUs : 0;
}

void BM_WaitedRequestRoundTrip(benchmark::State& state) {
    Worker worker;
    double handOff = 0;
    double bus = 0;
    double poll = 0;
    for (auto _ : state) {
        handOff = CondVarHandOffUs(2000);
        bus = BusRoundTripUs(worker, 200);
        poll = FortyMsPollRoundTripUs(worker, 5);
        state.SetIterationTime(bus / 1e6);
    }
    state.counters["condvar_us"] = handOff;
    state.counters["bus_us"] = bus;
    state.counters["poll40_us"] = poll;
    state.counters["bus_vs_condvar"] = handOff > 0 ? bus / handOff : 0;
    state.counters["poll40_vs_condvar"] = handOff > 0 ? poll / handOff : 0;
    state.counters["poll40_vs_bus"] = bus > 0 ? poll / bus : 0;
    state.counters["idle_worker_cpu_pct"] = IdleWorkerCpuPercent(500);
}

BENCHMARK(BM_WaitedRequestRoundTrip)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
