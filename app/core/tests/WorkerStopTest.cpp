// Stopping and deleting a worker while its request waits on a recorder that stopped
// answering: the stop cancels the recorder call in flight and joins, so nothing of the worker
// runs once it is gone.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "TcpRelay.h"
#include "WorkerFixture.h"
#include "core/BusTypes.h"
#include "core/DownloadWorker.h"
#include "core/PtzWorker.h"
#include "core/RecordSearchWorker.h"
#include "corvane/CorvaneSettings.h"

namespace {

// Room for one worker whose bytes are scribbled over once it is destroyed, so that a thread
// still using it crashes at once instead of reading what happens to be left there.
template <typename Worker>
class ScribbledWorker {
public:
    ScribbledWorker() : storage_(new Storage) { worker_ = new (storage_->bytes) Worker; }
    ~ScribbledWorker() { Destroy(); }
    Worker& operator*() { return *worker_; }
    Worker* operator->() { return worker_; }
    void Destroy() {
        if (worker_ != nullptr) {
            worker_->~Worker();
            worker_ = nullptr;
            std::memset(storage_->bytes, 0xA5, sizeof(storage_->bytes));
        }
    }

private:
    struct Storage {
        alignas(Worker) unsigned char bytes[sizeof(Worker)];
    };
    std::unique_ptr<Storage> storage_;
    Worker* worker_ = nullptr;
};

class WorkerStop : public WorkerFixture {
protected:
    void SetUp() override {
        WorkerFixture::SetUp();
        savedStopWaitMs_ = WorkerThreadStopWaitMs();
        SetWorkerThreadStopWaitMs(100);
        // Without a cancel, a stalled request would hold its worker for a minute.
        corvane::SetRequestTimeoutMs(60000);
        corvane::SetHeartbeatIntervalMs(60000);
    }
    void TearDown() override {
        SetWorkerThreadStopWaitMs(savedStopWaitMs_);
        WorkerFixture::TearDown();
    }

    // Posts `request` to a worker of type Worker, waits until the worker has taken it (and
    // until `inFlight`, when given), then deletes the worker. Returns how long the delete
    // took.
    template <typename Worker>
    static std::chrono::milliseconds DeleteDuringStalledRequest(
        CMessageBus& bus, CDeviceManager& manager, std::int32_t mailbox, std::int32_t type,
        const std::vector<std::uint8_t>& request, const std::function<void()>& afterDelete,
        const std::function<bool()>& inFlight = {}) {
        ScribbledWorker<Worker> worker;
        EXPECT_TRUE(worker->Init(&bus, &manager));
        EXPECT_TRUE(worker->Start());
        bus.PostMessageRecord(MAILBOX_UI, mailbox, 0, 0, type, request.data(),
                              static_cast<std::int32_t>(request.size()));
        EXPECT_TRUE(WaitFor([&] { return bus.QueuedCount(mailbox) == 0; }));
        if (inFlight) {
            EXPECT_TRUE(WaitFor(inFlight));
        }
        const auto start = std::chrono::steady_clock::now();
        worker.Destroy();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        afterDelete();
        return took;
    }

    int savedStopWaitMs_ = 5000;
};

TEST_F(WorkerStop, DeletingAWorkerDuringAStalledRequestNeitherCrashesNorHangs) {
    const std::int32_t deviceId = AddLoggedInRecorder("stalled");
    devsim::RecorderServer& recorder = *recorders_.back();

    PtzRequest ptz{deviceId, 0, 0xC001, 0, 5};
    std::vector<std::uint8_t> ptzBytes(sizeof(ptz));
    std::memcpy(ptzBytes.data(), &ptz, sizeof(ptz));

    // A search over four channels: a chain of calls, each of which would wait in the stall.
    RecordSearchRequest search{0, 0xFFFFFFF0u, 0, 4};
    std::vector<std::uint8_t> searchBytes(sizeof(search) + 4 * sizeof(ChannelRef));
    std::memcpy(searchBytes.data(), &search, sizeof(search));
    for (std::int32_t channel = 0; channel < 4; ++channel) {
        ChannelRef ref{deviceId, channel};
        std::memcpy(searchBytes.data() + sizeof(search) + channel * sizeof(ref), &ref, sizeof(ref));
    }

    // Once the recorder answers again, a thread left in the deleted worker would wake up in
    // its scribbled bytes. A call made after the stall is answered after the stalled one, and
    // then that thread gets a moment to run.
    auto unstall = [&] {
        recorder.SetStalled(false);
        EXPECT_EQ(manager_->PtzControl(deviceId, 0, 0xC002, 0, 5), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    struct Case {
        const char* name;
        std::function<std::chrono::milliseconds()> run;
    } cases[] = {
        {"ptz",
         [&] {
             return DeleteDuringStalledRequest<CPtzWorker>(bus_, *manager_, MAILBOX_PTZ,
                                                           BUS_PTZ_CONTROL, ptzBytes, unstall);
         }},
        {"search",
         [&] {
             return DeleteDuringStalledRequest<CRecordSearchWorker>(
                 bus_, *manager_, MAILBOX_SEARCH, BUS_SEARCH_FILES, searchBytes, unstall);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.SetStalled(true);
        ASSERT_TRUE(WaitFor([&] { return recorder.ControlStalled(); }));
        const std::chrono::milliseconds took = c.run();
        // Far below the minute the stalled call would have waited.
        EXPECT_LT(took, std::chrono::seconds(20));
        EXPECT_EQ(bus_.QueuedCount(MAILBOX_UI), 0u);  // posted: nobody gets an answer
    }

    // The recorder still serves a fresh worker.
    CPtzWorker fresh;
    ASSERT_TRUE(fresh.Init(&bus_, manager_.get()));
    ASSERT_TRUE(fresh.Start());
    EXPECT_EQ(SendForResult(MAILBOX_PTZ, BUS_PTZ_CONTROL, &ptz, sizeof(ptz)), PTZ_REPLY_DONE);
}

// A waited request whose worker is stopped during the stall is answered as failed, and the
// sender learns it without waiting out the recorder.
TEST_F(WorkerStop, StopDuringAStalledWaitedRequestAnswersItAsFailed) {
    const std::int32_t deviceId = AddLoggedInRecorder("stalled");
    devsim::RecorderServer& recorder = *recorders_.back();
    CPtzWorker worker;
    ASSERT_TRUE(worker.Init(&bus_, manager_.get()));
    ASSERT_TRUE(worker.Start());
    recorder.SetStalled(true);
    ASSERT_TRUE(WaitFor([&] { return recorder.ControlStalled(); }));
    std::int32_t result = -999;
    bool answered = false;
    // The hook runs on the sender once its request is in the mailbox.
    std::atomic<bool> sent{false};
    bus_.SetWaitHook([&](const std::function<bool()>&, int) {
        sent = true;
        return CMessageBus::WaitOutcome::NotServed;
    });
    std::thread sender([&] {
        PtzRequest ptz{deviceId, 0, 0xC001, 0, 5};
        BusMessage answer;
        answered = bus_.SendAndWait(MAILBOX_UI, MAILBOX_PTZ, 0, 0, BUS_PTZ_CONTROL, &ptz,
                                    sizeof(ptz), answer);
        if (answered && answer.DataLength() == 4) {
            std::memcpy(&result, answer.Data(), sizeof(result));
        }
        bus_.FreeMessage(answer);
    });
    ASSERT_TRUE(WaitFor([&] { return sent && bus_.QueuedCount(MAILBOX_PTZ) == 0; }));
    worker.Stop();
    sender.join();
    EXPECT_TRUE(answered);
    EXPECT_NE(result, PTZ_REPLY_DONE);
    EXPECT_NE(result, -999);
    recorder.SetStalled(false);
}

// A download start that waits on a recorder which holds its data connection: deleting the
// worker shuts that connection instead of waiting out the reply time-out.
TEST_F(WorkerStop, DeletingTheDownloadWorkerDuringAHeldDownloadStart) {
    devsim::RecorderServer& recorder = StartRecorder();
    TcpRelay relay(recorder.Port());
    const std::int32_t deviceId = AddRecorder("held", "127.0.0.1", relay.Port());
    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitForLogin(deviceId));
    relay.SetHeld(true);

    DownloadTask task{};
    std::snprintf(task.targetFolder, sizeof(task.targetFolder), "%s/", folder_.Folder().c_str());
    task.start = 1000;
    task.end = 2000;
    task.deviceId = deviceId;
    std::vector<std::uint8_t> taskBytes(sizeof(task));
    std::memcpy(taskBytes.data(), &task, sizeof(task));

    const int accepted = relay.Accepted();
    const std::chrono::milliseconds took = DeleteDuringStalledRequest<CDownloadWorker>(
        bus_, *manager_, MAILBOX_DOWNLOAD, BUS_DOWNLOAD_QUEUE, taskBytes,
        [&] {
            relay.SetHeld(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        },
        [&] { return relay.Accepted() > accepted; });  // the data connection is open
    EXPECT_LT(took, std::chrono::seconds(20));
}

}  // namespace
