/*
 * Downloads recorded spans from the simulated recorder into AVI files and probes the files for
 * codec, size, frame count and duration. The fixture lays down known recordings, logs in and gives
 * each test process its own folder. A download runs in the background: tests start it by time
 * span, poll its position and status, stop it, and then probe the file. Expected frame counts
 * follow from 25 frames per second. The status belongs to the handle rather than to one download,
 * so it reflects the latest attempt, including a refused one.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "RecordTestSupport.h"

using namespace CORVANE;

namespace {

// The start of the recordings; the other times are offsets from it in seconds.
const std::uint32_t kT0 = RecorderTime(2013, 1, 5, 8);

// Channel 0 (with audio) recorded 08:00-08:10, channel 1 08:00-08:01 and 08:02-08:03,
// channel 2 nothing.
class DownloadTest : public RecorderFixture {
protected:
    devsim::RecorderOptions Options() override {
        devsim::RecorderOptions options = RecorderFixture::Options();
        // Gives sound to channel 0 alone, so the other channels serve as the case without an audio
        // track.
        options.audioChannels = 1;
        // Puts the recorder's clock a day after kT0, so the spans added in SetUp lie in its past.
        options.recordings.now = kT0 + 86400;
        options.recordings.days = 0;
        options.recordWidth = 352;
        options.recordHeight = 288;
        return options;
    }

    void SetUp() override {
        RecorderFixture::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("corvane-download-" + std::to_string(getpid()));
        // Process ids are reused, so a folder left by an earlier run is removed before a new one
        // is made.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        auto& disks = server->Model().Recordings();
        ASSERT_TRUE(disks.AddRecording(0, kT0, kT0 + 600, CORVANE_RECORD_SCHEDULE));
        ASSERT_TRUE(disks.AddRecording(1, kT0, kT0 + 60, CORVANE_RECORD_MOTION));
        ASSERT_TRUE(disks.AddRecording(1, kT0 + 120, kT0 + 180, CORVANE_RECORD_MOTION));
        login = Login(&handle);
        ASSERT_GE(login, 1);
    }

    void TearDown() override {
        RecorderFixture::TearDown();
        // Goes after the base teardown, since a test that ended early may have left a download
        // writing into the folder.
        std::filesystem::remove_all(folder);
    }

    // Returns the download's number, 1 or more, or -1 when the download is refused.
    int Download(int channel, std::uint32_t start, std::uint32_t end, const std::string& path) {
        _qv_time_ from = QvOf(start);
        _qv_time_ to = QvOf(end);
        return CORVANE_GetFileByTime(handle, login, channel, &from, &to, path.c_str());
    }

    // Polls the position as the download worker does, until 100 or a failure; the positions
    // seen, in order.
    std::vector<int> PollToTheEnd(int download) {
        std::vector<int> seen;
        auto until = std::chrono::steady_clock::now() + test_wait::Guard(30000);
        while (std::chrono::steady_clock::now() < until) {
            // The position is read before the status because reading 100 is what lets the status
            // turn to 0. It is stored before the loop can break, so the last entry is the value
            // that ended the polling.
            int percent = CORVANE_GetDownloadPos(handle, download);
            int status = CORVANE_GetDownLoadStatus(handle);
            seen.push_back(percent);
            if (percent == 100 || status != 1) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return seen;
    }

    std::filesystem::path folder;
    int handle = 0;
    int login = 0;
};

}  // namespace

TEST_F(DownloadTest, FileHoldsExactlyTheRecordedPartOfTheSpan) {
    struct Case {
        int channel;
        std::uint32_t start;
        std::uint32_t end;
        int frames;
        bool audio;
    };
    // Frames are recorded seconds times 25. From 590 to 700 just the 10 s up to 600 exist, giving
    // 250. From 50 to 130 there are 50-60 and 120-130, giving 500.
    const Case cases[] = {
        {0, kT0 + 60, kT0 + 80, 500, true},    // 20 s inside one recording
        {0, kT0 + 590, kT0 + 700, 250, true},  // runs past the recording's end
        {1, kT0 + 50, kT0 + 130, 500, false},  // across a gap: 10 s + 10 s
    };
    int index = 0;
    for (const Case& c : cases) {
        std::string path = (folder / ("case" + std::to_string(index++) + ".avi")).string();
        int download = Download(c.channel, c.start, c.end, path);
        ASSERT_GE(download, 1) << path;
        std::vector<int> seen = PollToTheEnd(download);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 100) << path;
        // The position may stand still between two polls but must not go back.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << path;
        // The end is told once the position reported it.
        EXPECT_EQ(CORVANE_GetDownLoadStatus(handle), 0);
        EXPECT_EQ(CORVANE_GetDownloadPos(handle, download), 100);
        // The first stop releases the download even though it has finished. After that its number
        // is unknown, so a second stop and the position both give 0.
        EXPECT_EQ(CORVANE_StopGetFile(handle, download), 1);
        EXPECT_EQ(CORVANE_StopGetFile(handle, download), 0);
        EXPECT_EQ(CORVANE_GetDownloadPos(handle, download), 0);

        ProbedAvi probed = ProbeAvi(path);
        ASSERT_TRUE(probed.ok) << path << ": " << probed.errors;
        EXPECT_EQ(probed.videoCodec, "h264");
        EXPECT_EQ(probed.width, 352);
        EXPECT_EQ(probed.height, 288);
        EXPECT_EQ(probed.videoFrames, c.frames) << path;
        // The gap takes no time in the file: the third case spans 80 s but plays for 500 / 25 = 20
        // s.
        EXPECT_NEAR(probed.durationSeconds, c.frames / 25.0, 0.1) << path;
        EXPECT_EQ(probed.audioCodec, c.audio ? "pcm_alaw" : "") << path;
    }
}

TEST_F(DownloadTest, StopMidwayLeavesAValidShorterFile) {
    // A delay of 4 ms for each of the 1000 frames leaves time to stop the download in the middle.
    server->SetFrameDelayMs(4);
    std::string path = (folder / "stopped.avi").string();
    int download = Download(0, kT0, kT0 + 40, path);  // 1000 frames, about 4 s
    ASSERT_GE(download, 1);
    EXPECT_EQ(CORVANE_GetDownLoadStatus(handle), 1);
    ASSERT_TRUE(WaitFor([&] { return CORVANE_GetDownloadPos(handle, download) >= 20; }));
    int percent = CORVANE_GetDownloadPos(handle, download);
    EXPECT_LT(percent, 100);
    EXPECT_EQ(CORVANE_StopGetFile(handle, download), 1);
    EXPECT_EQ(CORVANE_GetDownLoadStatus(handle), 0);
    ProbedAvi probed = ProbeAvi(path);
    ASSERT_TRUE(probed.ok) << probed.errors;
    // The stop came at 20 percent or later, and 20 percent of 1000 frames is 200.
    EXPECT_GE(probed.videoFrames, 200);
    EXPECT_LT(probed.videoFrames, 1000);
    // The duration has to match the frames really written, not the 40 s asked for.
    EXPECT_NEAR(probed.durationSeconds, probed.videoFrames / 25.0, 0.1);
}

TEST_F(DownloadTest, ADownloadThatEndedUnreadReportsTheStopOnceStopped) {
    std::string path = (folder / "ended.avi").string();
    int download = Download(0, kT0 + 60, kT0 + 62, path);  // 50 frames
    ASSERT_GE(download, 1);
    // The writer puts the headers in place as it closes the file: once they are there the
    // download has ended, and its position was never read.
    ASSERT_TRUE(WaitFor([&] {
        char riff[4] = {};
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            return false;
        }
        // The file may exist with fewer than four bytes so far; a short read counts as not ready
        // and the wait goes on.
        const std::size_t read = std::fread(riff, 1, sizeof(riff), file);
        std::fclose(file);
        return read == sizeof(riff) && std::memcmp(riff, "RIFF", 4) == 0;
    }));
    EXPECT_EQ(CORVANE_GetDownLoadStatus(handle), 1) << "the end is told once 100 was read";
    EXPECT_EQ(CORVANE_StopGetFile(handle, download), 1);
    EXPECT_EQ(CORVANE_GetDownLoadStatus(handle), 0) << "a stopped download is not running";
    ProbedAvi probed = ProbeAvi(path);
    ASSERT_TRUE(probed.ok) << probed.errors;
    EXPECT_EQ(probed.videoFrames, 50);
}

TEST_F(DownloadTest, RefusedDownloadsSayWhyAndLeaveNoFile) {
    std::string path = (folder / "refused.avi").string();
    EXPECT_EQ(Download(2, kT0, kT0 + 60, path), -1);  // nothing recorded
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_NOT_FOUND);
    // A refused start leaves -1, apart from 1 for running and 0 for ended.
    EXPECT_EQ(CORVANE_GetDownLoadStatus(handle), -1);
    EXPECT_FALSE(std::filesystem::exists(path));
    // This span is recorded, so the missing folder is the reason for the failure and the error
    // differs from the one above.
    EXPECT_EQ(Download(0, kT0, kT0 + 60, (folder / "no" / "such" / "x.avi").string()), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_FILE);
    // A span that starts and ends at the same second is refused, as are channel 9 and, further
    // down, a missing end time.
    EXPECT_EQ(Download(0, kT0 + 60, kT0 + 60, path), -1);
    EXPECT_EQ(Download(9, kT0, kT0 + 60, path), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_PARAMETER);
    _qv_time_ from = QvOf(kT0);
    EXPECT_EQ(CORVANE_GetFileByTime(handle, login, 0, &from, nullptr, path.c_str()), -1);
    EXPECT_FALSE(std::filesystem::exists(path));

    // A download that starts clears the failure; logging out ends it with its file.
    server->SetFrameDelayMs(4);
    int download = Download(0, kT0, kT0 + 60, path);
    ASSERT_GE(download, 1);
    EXPECT_EQ(CORVANE_GetDownLoadStatus(handle), 1);
    ASSERT_TRUE(WaitFor([&] { return CORVANE_GetDownloadPos(handle, download) >= 5; }));
    ASSERT_EQ(CORVANE_Logout(handle, login), 1);
    // The logout has released the download, so its number is unknown, yet the file must be closed
    // as a valid AVI with the frames so far.
    EXPECT_EQ(CORVANE_GetDownloadPos(handle, download), 0);
    ProbedAvi probed = ProbeAvi(path);
    EXPECT_TRUE(probed.ok) << probed.errors;
    EXPECT_GT(probed.videoFrames, 0);
}
