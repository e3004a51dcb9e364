// The gateway's playback, download and talk operations against simulated recorders.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RecorderFixture.h"
#include "corvane/AudioCodec.h"
#include "corvane/RecorderProtocol.h"

namespace {

using namespace CORVANE;

// Start of the recorded hour in seconds; the spans below are offsets from it, so kT0 + 600 is
// 08:10.
const std::uint32_t kT0 = At(2013, 1, 5, 8);

// Joins the two 32-bit halves. The high half is widened before the shift, since shifting a 32-bit
// value by 32 is undefined.
std::uint64_t TimestampOf(const _corvane_frame_info& info) {
    return (static_cast<std::uint64_t>(info.timestampHigh) << 32) | info.timestampLow;
}

// Video frames of a playback, on the SDK's thread.
struct PlaybackLog {
    // Guards video, which the callback fills while the test counts; calls is atomic and is read
    // without it.
    std::mutex lock;
    std::vector<std::pair<int, std::uint64_t>> video;  // channel, time stamp
    std::atomic<int> calls{0};

    static void OnFrame(int, _corvane_frame_info info, const char*, void* user) {
        auto* log = static_cast<PlaybackLog*>(user);
        // Counted before the type check, so a late frame of any type is noticed after a stop.
        ++log->calls;
        if (info.frameType == corvane::REC_FRAME_VIDEO) {
            std::lock_guard guard(log->lock);
            log->video.emplace_back(static_cast<int>(info.channel), TimestampOf(info));
        }
    }
    int Count(int channel) {
        std::lock_guard guard(lock);
        int count = 0;
        for (const auto& frame : video) {
            // The comparison adds 1 for a matching frame and 0 otherwise.
            count += frame.first == channel;
        }
        return count;
    }
    // Time stamp of the channel's earliest received frame, or 0 when none has arrived.
    std::uint64_t First(int channel) {
        std::lock_guard guard(lock);
        for (const auto& frame : video) {
            if (frame.first == channel) {
                return frame.second;
            }
        }
        return 0;
    }
};

class GatewayMedia : public RecorderFixture {
protected:
    // Channels 0 and 1 recorded 08:00-09:00 on 2013-01-05, channel 2 nothing.
    devsim::RecorderServer& StartRecordingRecorder(std::uint16_t talkFormatTag = 6,
                                                   bool talkEcho = false) {
        devsim::RecorderOptions options;
        options.recordings.now = At(2013, 3, 1);
        options.recordings.days = 0;
        options.recordWidth = 352;
        options.recordHeight = 288;
        options.talkFormatTag = talkFormatTag;
        options.talkEcho = talkEcho;
        devsim::RecorderServer& recorder = StartRecorder(options);
        devsim::RecordingModel& disks = recorder.Model().Recordings();
        // EXPECT is used because the ASSERT macros return without a value, which a function
        // returning a reference can't do.
        EXPECT_TRUE(disks.AddRecording(0, kT0, kT0 + 3600, CORVANE_RECORD_SCHEDULE));
        EXPECT_TRUE(disks.AddRecording(1, kT0, kT0 + 3600, CORVANE_RECORD_MOTION));
        return recorder;
    }
};

TEST_F(GatewayMedia, PlaybackOfTwoChannelsFollowsItsControlsUntilStopped) {
    devsim::RecorderServer& recorder = StartRecordingRecorder();
    std::int32_t device = LoggedIn(recorder, "dvr");

    const int channels[2] = {0, 1};
    int play = manager_->PlayBackByTime(device, channels, 2, kT0 + 600, kT0 + 1200);
    ASSERT_GT(play, 0);
    std::uint32_t osd = 0;
    EXPECT_EQ(manager_->GetPlayBackOsdTime(device, play, &osd), 0) << "no frame yet";
    PlaybackLog log;
    // Declared after the log, so on an early exit the playback is stopped before the log its
    // callback writes to is destroyed.
    const test_wait::AtScopeEnd stopPlay([&] { manager_->StopPlayBack(device, play); });
    ASSERT_EQ(CORVANE_SetPlayDataCallBack(manager_->GetDeviceHandle(device), play,
                                          &PlaybackLog::OnFrame, &log),
              1);
    ASSERT_TRUE(WaitFor([&] { return log.Count(0) >= 10 && log.Count(1) >= 10; }));
    // The recorder's own time stamps, from the requested start on.
    EXPECT_EQ(log.First(0), std::uint64_t{kT0 + 600} * 1000000);
    EXPECT_EQ(log.First(1), std::uint64_t{kT0 + 600} * 1000000);
    ASSERT_EQ(manager_->GetPlayBackOsdTime(device, play, &osd), 1);
    EXPECT_GE(osd, kT0 + 600);
    EXPECT_LT(osd, kT0 + 1200);

    // Seek: the shown time moves there; it is converted without any zone shift.
    ASSERT_EQ(manager_->PlayBackControl(device, play, CORVANE_PLAY_SEEK, kT0 + 900), 1);
    EXPECT_TRUE(WaitFor([&] {
        // The lower bound rules out the old position and the 60-second window a shift by whole
        // hours.
        return manager_->GetPlayBackOsdTime(device, play, &osd) == 1 && osd >= kT0 + 900 &&
               osd < kT0 + 960;
    })) << osd;
    ASSERT_EQ(manager_->PlayBackControl(device, play, CORVANE_PLAY_PAUSE, 0), 1);
    EXPECT_EQ(manager_->PlayBackControl(device, play, 9999, 0), 0) << "an unknown command";
    // A wrong command and a wrong handle are refused without harming the playback, which is
    // resumed next.
    EXPECT_EQ(manager_->PlayBackControl(device, play + 1000, CORVANE_PLAY_RESUME, 0), 0);

    // Stopped while it plays, beside a second playback of the recorder at the same pace: what
    // the stopped one still had on its way would come before the other brings ten more frames.
    ASSERT_EQ(manager_->PlayBackControl(device, play, CORVANE_PLAY_RESUME, 0), 1);
    const int resumed = log.Count(0);
    // Five new frames prove that the playback is running again, so the stop below hits it in full
    // flow.
    ASSERT_TRUE(WaitFor([&] { return log.Count(0) >= resumed + 5; }));
    PlaybackLog pacer;
    const int paced = manager_->PlayBackByTime(device, channels, 1, kT0 + 600, kT0 + 1200);
    ASSERT_GT(paced, 0);
    const test_wait::AtScopeEnd stopPaced([&] { manager_->StopPlayBack(device, paced); });
    ASSERT_EQ(CORVANE_SetPlayDataCallBack(manager_->GetDeviceHandle(device), paced,
                                          &PlaybackLog::OnFrame, &pacer),
              1);
    ASSERT_TRUE(WaitFor([&] { return pacer.Count(0) >= 1; }));
    EXPECT_EQ(manager_->StopPlayBack(device, play), 1);
    // Read once the stop has returned: from here on the count must stay the same.
    int calls = log.calls.load();
    ASSERT_TRUE(WaitFor([&] { return pacer.Count(0) >= 11; }));
    EXPECT_EQ(log.calls.load(), calls) << "frames after the stop returned";
    EXPECT_EQ(manager_->StopPlayBack(device, play), 0) << "the playback is gone";
    EXPECT_EQ(manager_->StopPlayBack(device, paced), 1);
    EXPECT_EQ(manager_->PlayBackByTime(device, channels, 0, kT0, kT0 + 60), -1) << "no channels";
}

TEST_F(GatewayMedia, DownloadWritesTheSpanAndReportsItsProgress) {
    devsim::RecorderServer& recorder = StartRecordingRecorder();
    std::int32_t device = LoggedIn(recorder, "dvr");
    std::string path = folder_.Folder() + "/dvr_CAM01.avi";

    int download = manager_->GetFileByTime(device, 0, kT0 + 60, kT0 + 70, path.c_str());
    ASSERT_GT(download, 0);
    // Asked before the first position query; the status is expected to drop to 0 after position
    // 100 has been reported.
    EXPECT_EQ(manager_->GetDownloadStatus(device), 1) << "running";
    ASSERT_TRUE(WaitFor([&] { return manager_->GetDownloadPos(device, download) == 100; }));
    EXPECT_EQ(manager_->GetDownloadStatus(device), 0) << "ended once 100 was reported";
    EXPECT_EQ(manager_->StopGetFile(device, download), 1);
    EXPECT_EQ(manager_->StopGetFile(device, download), 0) << "the handle is freed";
    // A freed handle reads as 0, no longer as 100.
    EXPECT_EQ(manager_->GetDownloadPos(device, download), 0);

    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The header checks need 12 bytes: "RIFF" at 0, a four-byte size, then the form type at 8.
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "AVI ");

    // Nothing recorded on channel 2: refused, and the SDK says why.
    std::string empty = folder_.Folder() + "/dvr_CAM03.avi";
    EXPECT_EQ(manager_->GetFileByTime(device, 2, kT0, kT0 + 60, empty.c_str()), -1);
    EXPECT_EQ(manager_->GetLastError(), CORVANE_ERR_NOT_FOUND);
    // The status follows the most recent start, so the refused one hides the earlier successful
    // download.
    EXPECT_EQ(manager_->GetDownloadStatus(device), -1) << "the latest start failed";
}

// What the talk callback receives, and a gateway call made from inside it.
struct TalkLog {
    // Set before the talk starts, because the callback reads both without a lock.
    CDeviceManager* manager = nullptr;
    std::int32_t deviceId = 0;
    std::mutex lock;
    std::vector<std::uint8_t> format;
    std::atomic<int> formats{0};
    std::atomic<int> audioFrames{0};
    std::atomic<int> encoder{0};
    // While set, the next frame stays in the callback a while and then asks the manager.
    std::atomic<bool> lingerNextFrame{false};
    std::atomic<bool> lingering{false};
    std::atomic<bool> askedAfterLinger{false};

    static void OnTalk(_corvane_frame_info info, const char* data, void* user) {
        auto* log = static_cast<TalkLog*>(user);
        if (info.frameType == corvane::REC_FRAME_TALK_FORMAT) {
            {
                // Held for the copy alone and released before the manager is called, so the
                // callback never waits for the manager while holding it.
                std::lock_guard guard(log->lock);
                log->format.assign(data, data + info.dataLength);
            }
            // The encoder is set up here, where the format is first known.
            log->encoder = log->manager->InitAudioEncoder(log->deviceId, data,
                                                          static_cast<int>(info.dataLength));
            // Raised last, so a test that sees the count at 1 also sees the encoder handle stored
            // above.
            ++log->formats;
        } else if (info.frameType == corvane::REC_FRAME_TALK_AUDIO) {
            ++log->audioFrames;
        }
        // The exchange clears the request as it reads it, so one request delays a single frame.
        if (log->lingerNextFrame.exchange(false)) {
            log->lingering = true;
            // Gives the stop on the other thread time to start waiting for this callback. The
            // manager call that follows would then block forever if the stop held a lock that it
            // needs.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            log->manager->GetLoginId(log->deviceId);
            log->askedAfterLinger = true;
        }
    }
};

TEST_F(GatewayMedia, TalkSendsToTheRecorderAndStopsWhileItsCallbackUsesTheManager) {
    devsim::RecorderServer& recorder = StartRecordingRecorder(corvane::kWaveFormatImaAdpcm);
    std::int32_t device = LoggedIn(recorder, "dvr");
    TalkLog log;
    log.manager = manager_.get();
    log.deviceId = device;
    // Declared after the log for the same reason as in the playback test: the talk ends before its
    // callback's data goes away.
    const test_wait::AtScopeEnd stopTalk([&] { manager_->StopVoiceCom(device); });

    ASSERT_GT(manager_->StartVoiceCom(device, &TalkLog::OnTalk, &log), 0);
    ASSERT_TRUE(WaitFor([&] { return log.formats.load() == 1 && log.audioFrames.load() >= 1; }));
    ASSERT_GT(log.encoder.load(), 0);
    // Refused while the first talk runs, and that talk must go on working for the sends below.
    EXPECT_EQ(manager_->StartVoiceCom(device, &TalkLog::OnTalk, &log), -1) << "one talk a login";

    char pcm[3200] = {};
    char encoded[840];
    int encodedBytes = 0;
    ASSERT_EQ(
        manager_->EncodeAudioFrame(device, log.encoder.load(), pcm, 3200, encoded, &encodedBytes),
        1);
    // Sends just the length the encoder reported, not the whole output buffer.
    EXPECT_EQ(manager_->VoiceComSendData(device, encoded, static_cast<std::uint32_t>(encodedBytes)),
              1);
    // Polled, as a successful send does not mean that the recorder has already counted the
    // message.
    EXPECT_TRUE(WaitFor([&] { return recorder.TalkMessagesReceived() >= 1; }));

    // The stop waits for the talk's callback; the callback waits for the manager.
    log.lingerNextFrame = true;
    // Waiting for this flag makes sure that the callback is already in its delay when the stop is
    // issued.
    ASSERT_TRUE(WaitFor([&] { return log.lingering.load(); }));
    // Runs on another thread so that this one can limit the wait and report a deadlock.
    auto stopped = std::async(std::launch::async, [&] { return manager_->StopVoiceCom(device); });
    if (stopped.wait_for(test_wait::Guard(20000)) != std::future_status::ready) {
        ADD_FAILURE() << "StopVoiceCom and the talk callback wait for each other";
        std::fflush(nullptr);
        // The destructor of a future from std::async waits for its task, so leaving the test
        // normally would hang too. Output is flushed first because _Exit need not do it.
        std::_Exit(1);
    }
    EXPECT_EQ(stopped.get(), 1);
    // Shows that the stop did not return before the delayed callback had finished its call to the
    // manager.
    EXPECT_TRUE(log.askedAfterLinger.load());
    EXPECT_EQ(manager_->StopVoiceCom(device), 0) << "no talk any more";
    // The encoder was created separately from the talk, so its handle is given back separately
    // after the stop.
    manager_->ReleaseAudioDecoder(device, log.encoder.load());
}

}  // namespace
