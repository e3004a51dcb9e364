// The live worker's talk requests across a second Init of the worker.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "FakeAudioBackend.h"
#include "WorkerFixture.h"
#include "core/BusTypes.h"
#include "core/LiveWorker.h"

namespace {

class LiveWorkerTalk : public WorkerFixture {
protected:
    std::int32_t Talk(std::int32_t type, std::int32_t deviceId) {
        std::uint8_t request[kTalkRequestSize] = {};
        std::memcpy(request, &deviceId, sizeof(deviceId));
        return SendForResult(MAILBOX_LIVE, type, request, sizeof(request));
    }
    // Posted as the talk popup sends it; a waited request behind it shows it was served.
    void TalkVolume(std::int32_t deviceId, std::int32_t percent) {
        AudioControl control{AUDIO_CONTROL_VOLUME, deviceId, 0, percent, 0};
        bus_.PostMessageRecord(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_TALK_AUDIO, &control,
                               sizeof(control));
        std::int32_t query[2] = {0, 0};
        EXPECT_EQ(Send(MAILBOX_LIVE, BUS_LIVE_QUERY, query, sizeof(query)).size(),
                  sizeof(LiveQueryReply));
    }

    audio::FakeAudioBackend audio_;
};

// Init makes a new talk object when no talk runs; the far-end player of an earlier talk lived
// in the old one and must not be used after it (an AddressSanitizer build sees the use).
TEST_F(LiveWorkerTalk, InitAgainAfterATalkKeepsNoPlayerOfTheOldTalk) {
    devsim::RecorderOptions options;
    options.talkFormatTag = 6;
    const std::int32_t device = AddLoggedInRecorder("intercom", options);
    devsim::RecorderServer& recorder = *recorders_.back();
    CLiveWorker worker;
    ASSERT_TRUE(worker.Init(&bus_, manager_.get()));
    ASSERT_TRUE(worker.Start());
    ASSERT_EQ(Talk(BUS_TALK_START, device), TALK_REPLY_DONE);
    TalkVolume(device, 80);
    ASSERT_EQ(Talk(BUS_TALK_STOP, device), TALK_REPLY_DONE);

    worker.Stop();
    ASSERT_TRUE(worker.Init(&bus_, manager_.get()));
    ASSERT_TRUE(worker.Start());
    TalkVolume(device, 50);  // no talk since the Init: no player to set

    // A talk after the Init works as before.
    ASSERT_TRUE(
        WaitFor([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Talk) == 0; }));
    EXPECT_EQ(Talk(BUS_TALK_START, device), TALK_REPLY_DONE);
    TalkVolume(device, 60);
    EXPECT_EQ(Talk(BUS_TALK_STOP, device), TALK_REPLY_DONE);
    worker.Stop();
    worker.Release();
}

}  // namespace
