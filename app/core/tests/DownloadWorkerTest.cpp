#include "core/DownloadWorker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "WorkerFixture.h"
#include "core/BusTypes.h"

namespace {

// 2013-01-05 00:00:00 on the recorder's clock.
constexpr std::uint32_t kDay = 1357344000;
constexpr std::uint32_t kHour = 3600;

// Frame count and duration in seconds of the video stream of an AVI file; empty when
// ffprobe cannot read it.
std::string Probe(const std::string& path) {
    std::string command =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,nb_read_frames -of csv=p=0 '" +
        path + "' 2>&1";
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    while (pipe != nullptr && std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        out += buffer;
    }
    if (pipe != nullptr) {
        pclose(pipe);
    }
    return out;
}

// The frames of an AVI file that ffprobe reads as H.264; -1 when it does not.
long H264Frames(const std::string& path) {
    std::string probe = Probe(path);
    if (probe.rfind("h264,", 0) != 0) {
        ADD_FAILURE() << path << ": " << probe;
        return -1;
    }
    return std::atol(probe.c_str() + 5);
}

class DownloadWorker : public WorkerFixture {
protected:
    void SetUp() override {
        WorkerFixture::SetUp();
        folder_ = std::filesystem::temp_directory_path() /
                  ("download-worker-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);

        devsim::RecorderOptions options;
        options.channels = 2;
        options.recordWidth = 352;
        options.recordHeight = 288;
        options.recordings.now = kDay + 12 * kHour;
        options.recordings.days = 0;
        hall_ = AddLoggedInRecorder("Hall", options);
        recorder_ = recorders_.back().get();
        devsim::RecordingModel& disks = recorder_->Model().Recordings();
        ASSERT_TRUE(
            disks.AddRecording(0, kDay + 8 * kHour, kDay + 9 * kHour, devsim::kRecordTypeSchedule));
        ASSERT_TRUE(
            disks.AddRecording(1, kDay + 8 * kHour, kDay + 9 * kHour, devsim::kRecordTypeSchedule));

        ASSERT_TRUE(worker_.Init(&bus_, manager_.get()));
        ASSERT_TRUE(worker_.Start());
    }
    void TearDown() override {
        worker_.Stop();
        worker_.Release();
        WorkerFixture::TearDown();
        std::filesystem::remove_all(folder_);
    }

    DownloadTask Task(std::int32_t index, std::int32_t channel, std::uint32_t start,
                      std::uint32_t end, std::int32_t deviceId = 0) {
        DownloadTask task{};
        std::string folder = folder_.string() + "/";
        std::snprintf(task.targetFolder, sizeof(task.targetFolder), "%s", folder.c_str());
        task.taskIndex = index;
        task.start = start;
        task.end = end;
        task.deviceId = deviceId != 0 ? deviceId : hall_;
        task.channel = channel;
        return task;
    }

    std::string PathOf(const DownloadTask& task, const char* deviceName = "Hall") {
        return CDownloadWorker::MakeDownloadFileName(folder_.string() + "/", deviceName,
                                                     task.channel, task.start, task.end);
    }

    std::int32_t Queue(const std::vector<DownloadTask>& tasks) {
        return SendForResult(MAILBOX_DOWNLOAD, BUS_DOWNLOAD_QUEUE, tasks.data(),
                             tasks.size() * sizeof(DownloadTask));
    }

    DownloadProgress Progress() {
        std::vector<DownloadProgress> reply =
            ItemsOf<DownloadProgress>(Send(MAILBOX_DOWNLOAD, BUS_DOWNLOAD_PROGRESS, nullptr, 0));
        EXPECT_EQ(reply.size(), 1u);
        return reply.empty() ? DownloadProgress{-99, -99, -99} : reply[0];
    }

    void Cancel() { EXPECT_TRUE(Send(MAILBOX_DOWNLOAD, BUS_DOWNLOAD_CANCEL, nullptr, 0).empty()); }

    // Polls the progress every 20 ms (the backup window polls every second) until `done`
    // holds for an answer; every answer is kept.
    std::vector<DownloadProgress> PollUntil(
        const std::function<bool(const DownloadProgress&)>& done, int timeoutMs = 60000) {
        std::vector<DownloadProgress> seen;
        WaitFor(
            [&] {
                seen.push_back(Progress());
                if (done(seen.back())) {
                    return true;
                }
                SleepMs(20);
                return false;
            },
            timeoutMs);
        return seen;
    }
    std::vector<DownloadProgress> PollUntilDone() {
        return PollUntil([](const DownloadProgress& p) { return p.overallPercent > 99; });
    }

    CDownloadWorker worker_;
    std::filesystem::path folder_;
    std::int32_t hall_ = 0;
    devsim::RecorderServer* recorder_ = nullptr;
};

TEST_F(DownloadWorker, QueueOfThreeSpansRunsToOneHundredIntoValidFiles) {
    std::vector<DownloadTask> tasks = {
        Task(0, 0, kDay + 8 * kHour, kDay + 8 * kHour + 4),
        Task(1, 1, kDay + 8 * kHour + 600, kDay + 8 * kHour + 602),
        Task(2, 0, kDay + 8 * kHour + 1795, kDay + 8 * kHour + 1805),  // across two files
    };
    EXPECT_EQ(Queue(tasks), 0);
    std::vector<DownloadProgress> seen = PollUntilDone();
    ASSERT_FALSE(seen.empty());
    EXPECT_GT(seen.back().overallPercent, 99);

    // Task after task, each percent and the overall percent never going back.
    std::int32_t lastTask = 0;
    std::int32_t lastPercent = 0;
    std::int32_t lastOverall = 0;
    std::vector<bool> reachedHundred(3, false);
    for (const DownloadProgress& p : seen) {
        ASSERT_GE(p.taskIndex, lastTask);
        ASSERT_LE(p.taskIndex, 2);
        if (p.taskIndex != lastTask) {
            lastPercent = 0;
            lastTask = p.taskIndex;
        }
        EXPECT_GE(p.percent, lastPercent);
        EXPECT_LE(p.percent, 100);
        EXPECT_GE(p.overallPercent, lastOverall);
        lastPercent = p.percent;
        lastOverall = p.overallPercent;
        if (p.percent == 100) {
            reachedHundred[static_cast<std::size_t>(p.taskIndex)] = true;
        }
    }
    EXPECT_TRUE(reachedHundred[2]);

    const long expectedFrames[] = {4 * 25, 2 * 25, 10 * 25};
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        std::string path = PathOf(tasks[i]);
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(H264Frames(path), expectedFrames[i]) << path;
    }
    EXPECT_EQ(std::filesystem::path(PathOf(tasks[0])).filename(),
              "Hall_CAM01_20130105080000_080004.avi");
    Cancel();
    EXPECT_EQ(Progress().taskIndex, -1);
}

// A span without recordings fails: it is reported once as -1 and the queue goes on. The
// whole queue never counts as complete.
TEST_F(DownloadWorker, FailedItemIsReportedAndTheQueueGoesOn) {
    std::vector<DownloadTask> tasks = {
        Task(0, 0, kDay + 8 * kHour, kDay + 8 * kHour + 2),
        Task(1, 0, kDay + 20 * kHour, kDay + 20 * kHour + 60),  // nothing recorded
        Task(2, 1, kDay + 8 * kHour, kDay + 8 * kHour + 2),
    };
    EXPECT_EQ(Queue(tasks), 0);
    std::vector<DownloadProgress> seen =
        PollUntil([](const DownloadProgress& p) { return p.taskIndex == 2 && p.percent == 100; });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().taskIndex, 2);
    EXPECT_EQ(seen.back().percent, 100);
    EXPECT_EQ(seen.back().overallPercent, 6);  // 4 s of 64 s were copied
    int failures = 0;
    for (const DownloadProgress& p : seen) {
        EXPECT_LE(p.overallPercent, 6);
        if (p.percent == -1) {
            ++failures;
            EXPECT_EQ(p.taskIndex, 1);
        }
    }
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(std::filesystem::exists(PathOf(tasks[1])));
    EXPECT_EQ(H264Frames(PathOf(tasks[0])), 50);
    EXPECT_EQ(H264Frames(PathOf(tasks[2])), 50);
}

TEST_F(DownloadWorker, QueueAnswerCarriesTheStartFailureOfTheFirstItem) {
    std::int32_t offline = AddRecorder("Offline", "127.0.0.1", 1);
    std::vector<DownloadTask> tasks = {Task(0, 0, kDay + 8 * kHour, kDay + 8 * kHour + 2, offline)};
    EXPECT_EQ(Queue(tasks), CORVANE::CORVANE_ERR_NOT_CONNECTED);
    DownloadProgress p = Progress();
    EXPECT_EQ(p.taskIndex, 0);
    EXPECT_EQ(p.percent, -1);

    // A queue without a single task is refused at once.
    EXPECT_EQ(Queue({}), CORVANE::CORVANE_ERR_INVALID_PARAMETER);
}

// Cancel in the middle of a download: the partial file is a valid, shorter AVI, and the
// queue is empty.
TEST_F(DownloadWorker, CancelInTheMiddleLeavesAValidShorterFile) {
    std::vector<DownloadTask> tasks = {Task(0, 0, kDay + 8 * kHour, kDay + 9 * kHour)};
    EXPECT_EQ(Queue(tasks), 0);
    ASSERT_TRUE(WaitFor([&] { return Progress().percent > 0; }));
    Cancel();
    long frames = H264Frames(PathOf(tasks[0]));
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 3600 * 25);
    DownloadProgress p = Progress();
    EXPECT_EQ(p.taskIndex, -1);
    EXPECT_EQ(p.overallPercent, 0);
}

// A new queue stops the running download first: its file is closed as a valid AVI, and the
// new queue's first item starts.
TEST_F(DownloadWorker, NewQueueStopsTheRunningDownload) {
    DownloadTask first = Task(0, 0, kDay + 8 * kHour, kDay + 9 * kHour);
    EXPECT_EQ(Queue({first}), 0);
    ASSERT_TRUE(WaitFor([&] { return Progress().percent > 0; }));
    DownloadTask second = Task(0, 1, kDay + 8 * kHour, kDay + 8 * kHour + 2);
    EXPECT_EQ(Queue({second}), 0);
    long stoppedFrames = H264Frames(PathOf(first));
    EXPECT_GT(stoppedFrames, 0);
    EXPECT_LT(stoppedFrames, 3600 * 25);
    std::vector<DownloadProgress> seen = PollUntilDone();
    ASSERT_FALSE(seen.empty());
    EXPECT_GT(seen.back().overallPercent, 99);
    EXPECT_EQ(H264Frames(PathOf(second)), 50);
    // The first file did not grow after its download was stopped.
    EXPECT_EQ(H264Frames(PathOf(first)), stoppedFrames);
}

// At shutdown the worker's thread is stopped and the list released: a download still
// running is stopped with its file closed.
TEST_F(DownloadWorker, ReleaseAtShutdownClosesTheRunningDownload) {
    DownloadTask task = Task(0, 0, kDay + 8 * kHour, kDay + 9 * kHour);
    EXPECT_EQ(Queue({task}), 0);
    ASSERT_TRUE(WaitFor([&] { return Progress().percent > 0; }));
    worker_.Stop();
    worker_.Release();
    long frames = H264Frames(PathOf(task));
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 3600 * 25);
}

// The same span downloaded again, beside a file of that name from before: nothing is
// replaced, each download takes the next free number and is a valid AVI.
TEST_F(DownloadWorker, SameSpanAgainTakesTheNextFreeNameAndKeepsEarlierFiles) {
    DownloadTask task = Task(0, 0, kDay + 8 * kHour, kDay + 8 * kHour + 2);
    const std::string first = PathOf(task);
    {
        std::FILE* earlier = std::fopen(first.c_str(), "wb");
        ASSERT_NE(earlier, nullptr);
        std::fputs("an earlier download", earlier);
        std::fclose(earlier);
    }
    DownloadTask again = task;
    again.taskIndex = 1;
    EXPECT_EQ(Queue({task, again}), 0);
    std::vector<DownloadProgress> seen = PollUntilDone();
    ASSERT_FALSE(seen.empty());
    EXPECT_GT(seen.back().overallPercent, 99);
    EXPECT_EQ(std::filesystem::file_size(first), std::strlen("an earlier download"));
    const std::string stem = first.substr(0, first.size() - 4);
    EXPECT_EQ(H264Frames(stem + "_2.avi"), 50);
    EXPECT_EQ(H264Frames(stem + "_3.avi"), 50);
    EXPECT_EQ(CDownloadWorker::FreeDownloadFileName(first), stem + "_4.avi");
}

TEST_F(DownloadWorker, CancelAndProgressWithNothingQueuedAnswerAtOnce) {
    Cancel();
    DownloadProgress p = Progress();
    EXPECT_EQ(p.taskIndex, -1);
    EXPECT_EQ(p.percent, 0);
    EXPECT_EQ(p.overallPercent, 0);
}

}  // namespace
