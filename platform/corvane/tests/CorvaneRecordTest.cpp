#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "CorvaneTestSupport.h"
#include "corvane/CorvaneRegistry.h"
#include "corvane/LiveRecorder.h"

using namespace CORVANE;

namespace {

std::string Probe(const std::string& path) {
    std::string command =
        "ffprobe -v error -count_frames -select_streams v -show_entries "
        "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
        path + "' 2>&1";
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof(buffer), pipe)) {
        out += buffer;
    }
    if (pipe) {
        pclose(pipe);
    }
    return out;
}

class RecordTest : public RecorderFixture {
protected:
    devsim::RecorderOptions Options() override {
        devsim::RecorderOptions options = RecorderFixture::Options();
        options.audioChannels = 1;
        return options;
    }
    void SetUp() override {
        RecorderFixture::SetUp();
        folder =
            std::filesystem::temp_directory_path() / ("corvane-record-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
    }
    void TearDown() override {
        RecorderFixture::TearDown();
        std::filesystem::remove_all(folder);
    }
    std::vector<std::string> Files() {
        std::vector<std::string> files;
        if (std::filesystem::is_directory(folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                files.push_back(entry.path().string());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    std::filesystem::path folder;
};

}  // namespace

TEST_F(RecordTest, RecordingOpensInFfprobeWithTheFramesSent) {
    server->SetStreamFrameLimit(40);
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    ASSERT_EQ(CORVANE_StartLiveRecord(handle, login, 0, 1, 0, 0, folder.c_str(), "Front/../Door"),
              1);
    EXPECT_EQ(CORVANE_StartLiveRecord(handle, login, 0, 1, 0, 0, folder.c_str(), "x"), -1);
    ASSERT_TRUE(WaitFor([&] { return server->FramesSent() >= 40; }));
    // The recorder has sent everything; wait until the client has written it too.
    auto recording = corvane::CorvaneRegistry::Instance().FindRecording(login, 0);
    ASSERT_NE(recording, nullptr);
    ASSERT_TRUE(WaitFor([&] { return recording->VideoFramesWritten() >= 40; }));
    EXPECT_EQ(CORVANE_StopLiveRecord(handle, 7, 0, login), 1);
    EXPECT_EQ(CORVANE_StopLiveRecord(handle, 7, 0, login), 0);
    auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    // The device name cannot leave the folder.
    EXPECT_EQ(std::filesystem::path(files[0]).filename().string().rfind("Front____Door_CH01_", 0),
              0u);
    EXPECT_EQ(Probe(files[0]), "h264,352,288,40\n");
}

TEST_F(RecordTest, PackTimeSplitsFilesAtKeyFrames) {
    server->SetStreamFrameLimit(75);  // three seconds, a key frame each second
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    ASSERT_EQ(CORVANE_StartLiveRecord(handle, login, 1, 0, 0, 1, folder.c_str(), "Yard"), 1);
    ASSERT_TRUE(WaitFor([&] { return server->FramesSent() >= 75; }));
    auto recording = corvane::CorvaneRegistry::Instance().FindRecording(login, 1);
    ASSERT_NE(recording, nullptr);
    ASSERT_TRUE(WaitFor([&] { return recording->VideoFramesWritten() >= 75; }));
    EXPECT_EQ(CORVANE_StopLiveRecord(handle, 7, 1, login), 1);
    auto files = Files();
    ASSERT_EQ(files.size(), 3u);
    for (const auto& file : files) {
        EXPECT_EQ(Probe(file), "h264,704,576,25\n") << file;
    }
}

// Records within the same second never share a file: quick stop and start cycles, and two
// devices of the same name, each leave a file of their own that ffprobe reads.
TEST_F(RecordTest, QuickCyclesAndSameNamedDevicesLeaveEveryFile) {
    server->SetPaced(false);
    server->SetStreamFrameLimit(10);
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    // Records ten frames of channel 0 on each (device handle, login) at once.
    auto recordTen = [&](const std::vector<std::pair<int, int>>& devices) {
        for (auto [device, l] : devices) {
            ASSERT_EQ(CORVANE_StartLiveRecord(device, l, 0, 1, 0, 0, folder.c_str(), "Gate"), 1);
        }
        for (auto [device, l] : devices) {
            auto recording = corvane::CorvaneRegistry::Instance().FindRecording(l, 0);
            ASSERT_NE(recording, nullptr);
            ASSERT_TRUE(WaitFor([&] { return recording->VideoFramesWritten() >= 10; }));
        }
        for (auto [device, l] : devices) {
            EXPECT_EQ(CORVANE_StopLiveRecord(device, 1, 0, l), 1);
        }
    };
    for (int cycle = 0; cycle < 4; ++cycle) {
        recordTen({{handle, login}});
    }
    // A second device of the same name (here a second login to the same recorder).
    int otherHandle = 0;
    int other = Login(&otherHandle);
    ASSERT_GE(other, 1);
    recordTen({{handle, login}, {otherHandle, other}});

    auto files = Files();
    ASSERT_EQ(files.size(), 6u);
    for (const auto& file : files) {
        EXPECT_EQ(Probe(file), "h264,352,288,10\n") << file;
    }
}

// A recorder whose clock is set back in the middle of a file starts one new file at the
// next key frame and goes on in it, instead of splitting at every key frame after.
TEST_F(RecordTest, ClockSetBackStartsOneNewFile) {
    server->SetPaced(false);
    server->SetStreamFrameLimit(100);  // a key frame each second
    server->SetLiveClockStepBack(30, 3600ull * 1000000);
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    ASSERT_EQ(CORVANE_StartLiveRecord(handle, login, 0, 1, 0, 3600, folder.c_str(), "Yard"), 1);
    auto recording = corvane::CorvaneRegistry::Instance().FindRecording(login, 0);
    ASSERT_NE(recording, nullptr);
    ASSERT_TRUE(WaitFor([&] { return recording->VideoFramesWritten() >= 100; }));
    EXPECT_EQ(CORVANE_StopLiveRecord(handle, 1, 0, login), 1);
    // The step enters with a key frame of its own: 30 frames before it, 70 from it on
    // (across the key frames at 50 and 75).
    auto files = recording->Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Probe(files[0]), "h264,352,288,30\n");
    EXPECT_EQ(Probe(files[1]), "h264,352,288,70\n");
}

TEST(SafeFileName, KeepsNamesInsideTheFolder) {
    EXPECT_EQ(corvane::SafeFileName("../../etc/passwd"), "______etc_passwd");
    EXPECT_EQ(corvane::SafeFileName(""), "recorder");
    EXPECT_EQ(corvane::SafeFileName("大门 1"), "大门_1");
}
