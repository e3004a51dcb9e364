/*
 * Downloads pictures and recordings from a devsim camera into a temporary file, then compares the
 * file, the status counters and the camera's log with what the camera was set to serve. The
 * fixture logs in and gives each test its own path with no file there, because a recording
 * download refuses to replace one. Camera options and the global halvo settings have to be set
 * before the call, which blocks until the download ends. Tests that step in while a download runs
 * start it through std::async.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "CameraFixture.h"

namespace {

// A file that can't be opened yields an empty vector, just as an empty file does, so tests that
// care about the difference also ask whether the file exists.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Download : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        // The process id keeps test processes running side by side apart, and the test name keeps
        // the tests of one process apart.
        path = std::filesystem::temp_directory_path() /
               ("camnet-download-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove(path);
        Login();
    }
    void TearDown() override {
        std::filesystem::remove(path);
        CameraFixture::TearDown();
    }
    // A raw download is the recording's frames joined in order with nothing between them, so this
    // is the expected content of the file.
    std::vector<std::uint8_t> Recording() {
        std::vector<std::uint8_t> all;
        for (const auto& frame : camera.RecordingFrames()) {
            all.insert(all.end(), frame.begin(), frame.end());
        }
        return all;
    }
    std::filesystem::path path;
};

}  // namespace

TEST_F(Download, PictureIsTheCamerasJpeg) {
    ASSERT_EQ(kx_net_downloadPicture(handle, 1, 2, path.c_str()), 0);
    auto picture = camera.Picture();
    // A picture that fits in one block would not show whether blocks are joined correctly.
    ASSERT_GT(picture.size(), 1400u);  // more than one block
    EXPECT_EQ(ReadAll(path), picture);
    // 0xFF 0xD8 is the marker that starts every JPEG.
    EXPECT_EQ(picture[0], 0xFF);
    EXPECT_EQ(picture[1], 0xD8);
    auto log = camera.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().command, camproto::CAM_DATA_PICTURE);
    // The request carries the two numbers of the call, 1 and 2, as 32-bit little-endian words.
    EXPECT_EQ(log.back().payload, (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
}

TEST_F(Download, PictureBounds) {
    struct Case {
        std::int64_t announced;
        std::size_t extra;
        bool refuse;
        int result;
        bool fileMade;
    };
    // The limit is 1 MiB: 1048576 bytes pass and 1048577 do not. A size of 0, a size over the
    // limit and a refusal are caught before the file is made. With 3000 announced and 3001 sent,
    // the excess shows only once data is arriving, so the file already exists.
    for (const Case& c : std::vector<Case>{{1048576, 0, false, 0, true},
                                           {1048577, 0, false, -1, false},
                                           {0, 0, false, -1, false},
                                           {3000, 1, false, -1, true},  // overshoot
                                           {-1, 0, true, -1, false}}) {
        SCOPED_TRACE(c.announced);
        std::filesystem::remove(path);
        devsim::PictureOptions options;
        options.announced = c.announced;
        options.extraBytes = c.extra;
        options.refuse = c.refuse;
        camera.SetPictureOptions(options);
        EXPECT_EQ(kx_net_downloadPicture(handle, 0, 0, path.c_str()), c.result);
        EXPECT_EQ(std::filesystem::exists(path), c.fileMade);
        if (c.result == 0) {
            EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(c.announced));
        }
    }
    EXPECT_EQ(kx_net_downloadPicture(handle, 0, 0, nullptr), -1);
    EXPECT_EQ(kx_net_downloadPicture(0, 0, 0, path.c_str()), -1);
}

TEST_F(Download, RawRecordingArrivesAsStored) {
    CameraFileRecord file{};
    std::snprintf(reinterpret_cast<char*>(file.bytes), sizeof(file.bytes), "rec0001.h264");
    CameraTimeSegment segment{};
    segment.bytes[0] = 7;
    for (bool byTime : {false, true}) {
        SCOPED_TRACE(byTime);
        std::filesystem::remove(path);
        // Blocks over 1400 bytes among them are dropped.
        devsim::CameraRecordingOptions options;
        // The oversized blocks come in the second pass only. They are extra to the recording, so
        // the expected file is still the frames alone.
        options.oversizeEveryBlocks = byTime ? 7 : 0;
        camera.SetRecordingOptions(options);
        // The counters start at 1 so that values left untouched by the download would be noticed.
        CameraDownloadStatus status{1, 1, 1};
        int result = byTime ? kx_net_downloadFileByTime(handle, segment, path.c_str(), &status, 0)
                            : kx_net_downloadFile(handle, file, path.c_str(), &status, 0);
        ASSERT_EQ(result, 0);
        auto expected = Recording();
        EXPECT_EQ(ReadAll(path), expected);
        EXPECT_EQ(status.total, static_cast<std::int32_t>(expected.size()));
        EXPECT_EQ(status.received, status.total);
        auto log = camera.Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().command, camproto::CAM_DATA_DOWNLOAD);
        EXPECT_EQ(log.back().payload.size(), byTime ? 116u : 48u);
        // The request begins with the caller's record: 'r' from the file name, or the 7 put into
        // the time segment.
        EXPECT_EQ(log.back().payload[0], byTime ? 7 : 'r');
    }
}

TEST_F(Download, RawEdgeCases) {
    CameraFileRecord file{};
    CameraDownloadStatus status{};
    devsim::CameraRecordingOptions options;
    options.total = 0;
    camera.SetRecordingOptions(options);
    // A recording of no bytes is a success and still leaves a file, though an empty one.
    EXPECT_EQ(kx_net_downloadFile(handle, file, path.c_str(), &status, 0), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);

    options = {};
    options.refuse = true;
    camera.SetRecordingOptions(options);
    // With the file of the previous step in place the call would fail for that reason, and the
    // refusal would go untested.
    std::filesystem::remove(path);
    EXPECT_EQ(kx_net_downloadFile(handle, file, path.c_str(), &status, 0), -1);

    // Silence past the wait fails the download.
    std::filesystem::remove(path);
    options = {};
    options.stallAfterBlocks = 2;
    camera.SetRecordingOptions(options);
    halvo::GetSettings().downloadWaitMs = 300;
    EXPECT_EQ(kx_net_downloadFile(handle, file, path.c_str(), &status, 0), -1);
    // The counter keeps what came in before the silence: two blocks of 1400 bytes, 2800 in all.
    EXPECT_EQ(status.received, 2 * 1400);

    EXPECT_EQ(kx_net_downloadFile(handle, file, nullptr, &status, 0), -1);
    EXPECT_EQ(kx_net_downloadFile(handle, file, path.c_str(), nullptr, 0), -1);
    EXPECT_EQ(kx_net_downloadFile(0, file, path.c_str(), &status, 0), -1);
    // Stopping on a handle of 0 is an error, while stopping on a valid handle with no download
    // running is not.
    EXPECT_EQ(kx_net_stopDownloadFile(0), -1);
    EXPECT_EQ(kx_net_stopDownloadFileByTime(handle), 0);  // nothing running
}

TEST_F(Download, StopEndsAWaitingRawDownload) {
    devsim::CameraRecordingOptions options;
    options.stallAfterBlocks = 3;
    camera.SetRecordingOptions(options);
    // Ten minutes, so that the stop and not a time-out ends the download.
    halvo::GetSettings().downloadWaitMs = 600000;
    CameraDownloadStatus status{};
    auto running = std::async(std::launch::async, [&] {
        return kx_net_downloadFile(handle, CameraFileRecord{}, path.c_str(), &status, 0);
    });
    // A stop sent before the download runs would find nothing to stop and return 0, and the
    // download would then wait out its ten minutes. The request reaching the camera shows that it
    // has begun.
    ASSERT_TRUE(Eventually([&] { return camera.CountReceived(camproto::CAM_DATA_DOWNLOAD) == 1; }));
    EXPECT_EQ(kx_net_stopDownloadFile(handle), 0);
    // A stopped raw download counts as failed, whereas a stopped AVI download returns 0.
    EXPECT_EQ(running.get(), -1);
}

namespace {

// A guard against a hang: false when the call did not return within the limit; the camera
// then drops its connections so that the call ends before the test goes on.
template <typename Future>
bool ReturnsInTime(Future& call, devsim::CameraServer& camera) {
    if (call.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
        return true;
    }
    // A future from std::async also blocks in its destructor, so returning without ending the call
    // would only move the hang.
    camera.DropConnections();
    call.wait();
    return false;
}

}  // namespace

TEST_F(Download, APictureTrickledByTheCameraFailsByItsDeadline) {
    camera.SetTrickle(devsim::TrickleTarget::Picture, 100);
    halvo::GetSettings().dataReadWaitMs = 1000;  // the socket's own wait: never reached
    struct Case {
        const char* name;
        int blockWaitMs;
        int pictureWaitMs;
    };
    // Each row sets one deadline short and the other to ten minutes, so the failure can come only
    // from the short one: 300 ms for a block, then 500 ms for the whole picture. The trickle keeps
    // bytes coming, so neither depends on the socket falling silent.
    for (const Case& c : {Case{"EachBlock", 300, 600000}, Case{"TheWholePicture", 600000, 500}}) {
        SCOPED_TRACE(c.name);
        halvo::GetSettings().messageWaitMs = c.blockWaitMs;
        halvo::GetSettings().pictureWaitMs = c.pictureWaitMs;
        std::filesystem::remove(path);
        auto download = std::async(
            std::launch::async, [&] { return kx_net_downloadPicture(handle, 0, 0, path.c_str()); });
        ASSERT_TRUE(ReturnsInTime(download, camera)) << "the download waited for the trickle";
        EXPECT_EQ(download.get(), -1);
    }
}

TEST_F(Download, ARecordingNeverReplacesAnExistingFile) {
    // Mode 0 writes the raw recording and mode 1 an AVI file. Both have to leave the earlier file
    // as it was.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        {
            std::ofstream earlier(path, std::ios::binary | std::ios::trunc);
            earlier << "an earlier download";
        }
        CameraDownloadStatus status{};
        EXPECT_EQ(kx_net_downloadFile(handle, CameraFileRecord{}, path.c_str(), &status, mode), -1);
        const auto kept = ReadAll(path);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "an earlier download");
    }
}

TEST_F(Download, ATotalPastTheInt32RangeIsDownloadedNotSkipped) {
    // 2 GiB named, the recording's bytes sent: the download takes them all and then fails on
    // the silence; it never ends at once as an empty success.
    devsim::CameraRecordingOptions options;
    // This is one more than the largest int32. Narrowed to 32 bits it would be negative, and a
    // loop that runs until the total is reached would stop before the first byte.
    options.total = 0x80000000ll;
    camera.SetRecordingOptions(options);
    halvo::GetSettings().downloadWaitMs = 300;
    CameraDownloadStatus status{};
    EXPECT_EQ(kx_net_downloadFile(handle, CameraFileRecord{}, path.c_str(), &status, 0), -1);
    const auto expected = Recording();
    // All the bytes sent are counted and kept in the file, even though the call fails.
    EXPECT_EQ(status.received, static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(ReadAll(path), expected);
}
