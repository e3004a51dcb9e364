/*
 * Breaks downloads, playbacks and talks against a simulated recorder while they run, then checks
 * that the failure is reported and that earlier results survive. The fixture puts ten minutes of
 * recording on channel 0 and logs in; handle and login are shared by its helpers and the tests.
 * The download and playback tests wait for data before injecting a fault, since their checks on
 * the partial file and the last shown time need something to have arrived.
 */
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "RecordTestSupport.h"

using namespace CORVANE;

namespace {

const std::uint32_t kT0 = RecorderTime(2013, 1, 5, 8);

// Faults on the data connections of recordings: every failure is told as one, and what
// arrived before it stays usable.
class RecordFaultTest : public RecorderFixture {
protected:
    devsim::RecorderOptions Options() override {
        devsim::RecorderOptions options = RecorderFixture::Options();
        options.audioChannels = 1;
        options.recordings.now = kT0 + 86400;
        options.recordings.days = 0;
        options.recordWidth = 352;
        options.recordHeight = 288;
        return options;
    }

    void SetUp() override {
        RecorderFixture::SetUp();
        // A silent server gives no closed connection to notice, so the stalled case relies on this
        // limit to end its download.
        corvane::SetStreamStallTimeoutMs(1500);
        // The process id keeps test processes running at the same time apart; a leftover folder
        // with the same id is cleared first.
        folder = std::filesystem::temp_directory_path() /
                 ("corvane-record-fault-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(
            server->Model().Recordings().AddRecording(0, kT0, kT0 + 600, CORVANE_RECORD_SCHEDULE));
        login = Login(&handle);
        ASSERT_GE(login, 1);
    }

    void TearDown() override {
        // A failed assertion can leave a download running, so the folder it writes to is deleted
        // last.
        RecorderFixture::TearDown();
        std::filesystem::remove_all(folder);
    }

    int Download(const std::string& path) {
        _qv_time_ from = QvOf(kT0);
        _qv_time_ to = QvOf(kT0 + 40);  // 1000 frames
        return CORVANE_GetFileByTime(handle, login, 0, &from, &to, path.c_str());
    }

    // Polls as the download worker does until the status leaves 1; the last position.
    int PollUntilEnded(int download) {
        int percent = 0;
        // The wait's result is dropped: after a timeout the last position is still returned, and
        // the caller's check for status -1 shows the failure.
        WaitFor([&] {
            percent = CORVANE_GetDownloadPos(handle, download);
            return CORVANE_GetDownLoadStatus(handle) != 1;
        });
        return percent;
    }

    std::filesystem::path folder;
    int handle = 0;
    int login = 0;
};

}  // namespace

TEST_F(RecordFaultTest, InterruptedDownloadsFailAndLeaveAValidFileOfWhatArrived) {
    struct Case {
        const char* name;
        std::function<void()> fault;
    };
    // The last two cases leave the download's own connection alone: one stalls the server, the
    // other drops the control connection, and both must still fail the download.
    const Case cases[] = {
        {"dropped", [&] { server->Inject(devsim::Fault::Drop, devsim::ConnectionKind::Download); }},
        {"reset", [&] { server->Inject(devsim::Fault::Reset, devsim::ConnectionKind::Download); }},
        {"malformed",
         [&] { server->Inject(devsim::Fault::Malformed, devsim::ConnectionKind::Download); }},
        {"oversized",
         [&] { server->Inject(devsim::Fault::Oversized, devsim::ConnectionKind::Download); }},
        {"trickled",
         [&] { server->Inject(devsim::Fault::Trickle, devsim::ConnectionKind::Download); }},
        {"stalled", [&] { server->SetStalled(true); }},
        {"login lost",
         [&] { server->Inject(devsim::Fault::Drop, devsim::ConnectionKind::Control); }},
    };
    // At 4 ms a frame the 1000 frames need about 4 seconds, which leaves time to inject the fault
    // after 10 percent.
    server->SetFrameDelayMs(4);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fault can cost the login too, so each round makes sure of a working one.
        if (CORVANE_GetDeviceStatus(handle, login) == 0) {
            CORVANE_Logout(handle, login);
            login = Login(&handle);
            ASSERT_GE(login, 1);
        }
        std::string path = (folder / ("fault" + std::to_string(index++) + ".avi")).string();
        int download = Download(path);
        ASSERT_GE(download, 1);
        ASSERT_TRUE(WaitFor([&] { return CORVANE_GetDownloadPos(handle, download) >= 10; }));
        c.fault();
        int percent = PollUntilEnded(download);
        server->SetStalled(false);
        EXPECT_EQ(CORVANE_GetDownLoadStatus(handle), -1);
        EXPECT_GE(percent, 10);
        EXPECT_LT(percent, 100);
        EXPECT_LT(CORVANE_GetDownloadPos(handle, download), 100);
        EXPECT_EQ(CORVANE_StopGetFile(handle, download), 1);
        ProbedAvi probed = ProbeAvi(path);
        ASSERT_TRUE(probed.ok) << probed.errors;
        // Ten percent of 1000 frames is 100; the bound of 90 leaves some slack.
        EXPECT_GE(probed.videoFrames, 90);
        EXPECT_LT(probed.videoFrames, 1000);
        // The file's duration must match the frames that arrived, not the 40 seconds requested:
        // 250 frames give 10 seconds.
        EXPECT_NEAR(probed.durationSeconds, probed.videoFrames / 25.0, 0.1);
    }
}

TEST_F(RecordFaultTest, BrokenPlaybackConnectionEndsThePlaybackButKeepsItsTime) {
    for (devsim::Fault fault : {devsim::Fault::Drop, devsim::Fault::Malformed,
                                devsim::Fault::Oversized, devsim::Fault::Trickle}) {
        FrameLog log;
        int channel = 0;
        _qv_time_ from = QvOf(kT0 + 10);
        _qv_time_ to = QvOf(kT0 + 600);
        int play = CORVANE_PlayBackByTime(handle, login, &channel, 1, &from, &to, nullptr);
        // Declared after log, so it is destroyed first: a failed assertion still stops the
        // playback before its callback target goes.
        const test_wait::AtScopeEnd stopPlay([&] { CORVANE_StopPlayBack(handle, play); });
        ASSERT_GE(play, 1);
        ASSERT_EQ(CORVANE_SetPlayDataCallBack(handle, play, FrameLog::OnFrame, &log), 1);
        ASSERT_TRUE(WaitFor([&] { return log.videoFrames >= 5; }));
        server->Inject(fault, devsim::ConnectionKind::Playback);
        // Resume serves as a probe here: it is repeated until the broken connection makes it
        // return 0.
        ASSERT_TRUE(WaitFor([&] {
            return CORVANE_PlayBackControl(handle, play, CORVANE_PLAY_RESUME, 0, nullptr) == 0;
        }));
        EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_NOT_CONNECTED);
        int calls = log.calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(log.calls, calls);
        _qv_time_ osd{};
        ASSERT_EQ(CORVANE_GetPlayBackOsdTime(handle, play, &osd), 1);
        EXPECT_GE(SecondsOf(osd), kT0 + 10);
        EXPECT_EQ(CORVANE_StopPlayBack(handle, play), 1);
    }
}

TEST_F(RecordFaultTest, BrokenTalkStopsSending) {
    int talk = CORVANE_StartVoiceCom(handle, login, 1, nullptr, nullptr);
    ASSERT_GE(talk, 1);
    char frame[160] = {};
    EXPECT_EQ(CORVANE_VoiceComSendData(handle, login, frame, sizeof frame), 1);
    server->Inject(devsim::Fault::Reset, devsim::ConnectionKind::Talk);
    // A send just after the reset may still succeed, so sending is repeated until one is refused.
    EXPECT_TRUE(
        WaitFor([&] { return CORVANE_VoiceComSendData(handle, login, frame, sizeof frame) == 0; }));
    EXPECT_EQ(CORVANE_StopVoiceCom(handle, login), 1);
    // The recorder is free for the next talk.
    EXPECT_TRUE(WaitFor([&] {
        // The recorder may notice the broken talk late, so starting is retried; a talk that starts
        // is stopped at once.
        if (CORVANE_StartVoiceCom(handle, login, 1, nullptr, nullptr) < 1) {
            return false;
        }
        return CORVANE_StopVoiceCom(handle, login) == 1;
    }));
}
