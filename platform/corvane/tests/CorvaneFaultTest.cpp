#include <atomic>
#include <mutex>

#include "CorvaneTestSupport.h"

using namespace CORVANE;

namespace {

struct StreamWatch {
    std::atomic<int> formats{0};
    std::atomic<int> videoFrames{0};
    std::atomic<int> keyAfterFormat{-1};  // 1 when every format was followed by a key frame
    std::atomic<bool> expectKey{false};

    static void OnFrame(int, _corvane_frame_info info, const char*, void* user) {
        auto* self = static_cast<StreamWatch*>(user);
        if (info.frameType == 5) {
            ++self->formats;
            self->expectKey = true;
        } else if (info.frameType == 1) {
            if (self->expectKey.exchange(false)) {
                if (info.keyFrame != 1) {
                    self->keyAfterFormat = 0;
                } else if (self->keyAfterFormat != 0) {
                    self->keyAfterFormat = 1;
                }
            }
            ++self->videoFrames;
        }
    }
};

class FaultTest : public RecorderFixture {
protected:
    void SetUp() override {
        RecorderFixture::SetUp();
        CORVANE_SetReconnect(100, 1);
        corvane::SetHeartbeatIntervalMs(100);
        corvane::SetStreamStallTimeoutMs(600);
        corvane::SetRequestTimeoutMs(2000);
    }

    // A login with a sub stream of channel 0 that has delivered a few frames.
    void StartStream() {
        login = Login(&handle);
        ASSERT_GE(login, 1);
        play = CORVANE_LivePlay(handle, login, {0, 1, 0}, StreamWatch::OnFrame, &watch);
        ASSERT_GE(play, 1);
        ASSERT_TRUE(WaitFor([&] { return watch.videoFrames >= 5; }));
    }

    // The stream came back: a new format packet, then frames again.
    void ExpectResumed() {
        EXPECT_TRUE(WaitFor([&] { return watch.formats >= 2; }));
        int seen = watch.videoFrames;
        EXPECT_TRUE(WaitFor([&] { return watch.videoFrames >= seen + 5; }));
        EXPECT_EQ(watch.keyAfterFormat.load(), 1);
        EXPECT_TRUE(WaitFor([&] { return CORVANE_GetDeviceStatus(handle, login) == 1; }));
        _corvane_deviceinfo fetched{};
        EXPECT_EQ(CORVANE_GetDeviceInfo(handle, login, &fetched), 1);
    }

    int handle = 0;
    int login = 0;
    int play = 0;
    StreamWatch watch;
};

}  // namespace

TEST_F(FaultTest, LostConnectionsReconnectAndTheStreamResumes) {
    struct Case {
        const char* name;
        devsim::Fault fault;
        devsim::ConnectionKind target;
    };
    const Case cases[] = {
        {"drop everything", devsim::Fault::Drop, devsim::ConnectionKind::Any},
        {"reset everything", devsim::Fault::Reset, devsim::ConnectionKind::Any},
        {"drop the control connection", devsim::Fault::Drop, devsim::ConnectionKind::Control},
        {"malformed on control", devsim::Fault::Malformed, devsim::ConnectionKind::Control},
        {"oversized on control", devsim::Fault::Oversized, devsim::ConnectionKind::Control},
        {"malformed on live", devsim::Fault::Malformed, devsim::ConnectionKind::Live},
        {"oversized on live", devsim::Fault::Oversized, devsim::ConnectionKind::Live},
        // A byte at a time, each inside every wait, the message never whole.
        {"trickle on control", devsim::Fault::Trickle, devsim::ConnectionKind::Control},
        {"trickle on live", devsim::Fault::Trickle, devsim::ConnectionKind::Live},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        watch.formats = 0;
        watch.videoFrames = 0;
        StartStream();
        int logins = server->LoginCount();
        server->Inject(test.fault, test.target);
        ExpectResumed();
        if (test.target != devsim::ConnectionKind::Live) {
            EXPECT_GT(server->LoginCount(), logins);
        }
        EXPECT_EQ(CORVANE_StopLivePlay(handle, play), 0);
        EXPECT_EQ(CORVANE_Logout(handle, login), 1);
    }
}

TEST_F(FaultTest, StalledRecorderCountsAsLostUntilItAnswersAgain) {
    StartStream();
    server->SetStalled(true);
    EXPECT_TRUE(WaitFor([&] { return CORVANE_GetDeviceStatus(handle, login) == 0; }));
    EXPECT_EQ(CORVANE_EnterDVRConfig(handle, login), -3);
    server->SetStalled(false);
    ExpectResumed();
}

// A stream whose connection went silent opens a new one, and a stalled recorder leaves that
// unanswered: stopping the stream must not wait out the reply time (here longer than any
// test), or closing a window or the program hangs on one stalled recorder.
TEST_F(FaultTest, StoppingAStreamReopeningOnAStalledRecorderDoesNotWaitForTheAnswer) {
    StartStream();
    // The session takes the recorder for alive; only the stream finds it silent.
    corvane::SetHeartbeatIntervalMs(600000);
    corvane::SetRequestTimeoutMs(600000);
    server->SetStalled(true);
    // The held control connection and the stream's new one.
    ASSERT_TRUE(WaitFor([&] { return server->StalledControls() >= 2; }));
    EXPECT_EQ(CORVANE_StopLivePlay(handle, play), 0);
    server->SetStalled(false);
    EXPECT_EQ(CORVANE_Logout(handle, login), 1);
}

TEST_F(FaultTest, WithoutReconnectALostSessionStaysDown) {
    CORVANE_SetReconnect(100, 0);
    StartStream();
    server->Inject(devsim::Fault::Drop, devsim::ConnectionKind::Any);
    EXPECT_TRUE(WaitFor([&] { return CORVANE_GetDeviceStatus(handle, login) == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(CORVANE_GetDeviceStatus(handle, login), 0);
    _corvane_deviceinfo fetched{};
    EXPECT_EQ(CORVANE_GetDeviceInfo(handle, login, &fetched), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_NOT_CONNECTED);
    EXPECT_EQ(watch.formats.load(), 1);
    EXPECT_EQ(CORVANE_StopLivePlay(handle, play), 0);
    EXPECT_EQ(CORVANE_Logout(handle, login), 1);
}

TEST_F(FaultTest, SlowStreamKeepsFlowingWithoutReopening) {
    server->SetFrameDelayMs(150);
    StartStream();
    int seen = watch.videoFrames;
    EXPECT_TRUE(WaitFor([&] { return watch.videoFrames >= seen + 5; }));
    EXPECT_EQ(watch.formats.load(), 1);
}

TEST_F(FaultTest, RefusedReloginKeepsTryingUntilAccepted) {
    StartStream();
    server->SetRefuseLogins(true);
    int logins = server->LoginCount();
    const int refused = server->RefusedLoginCount();
    server->Inject(devsim::Fault::Drop, devsim::ConnectionKind::Any);
    EXPECT_TRUE(WaitFor([&] { return CORVANE_GetDeviceStatus(handle, login) == 0; }));
    // It keeps trying: two refusals, and no login in between.
    EXPECT_TRUE(WaitFor([&] { return server->RefusedLoginCount() >= refused + 2; }));
    EXPECT_EQ(server->LoginCount(), logins);
    EXPECT_EQ(CORVANE_GetDeviceStatus(handle, login), 0);
    server->SetRefuseLogins(false);
    ExpectResumed();
}
