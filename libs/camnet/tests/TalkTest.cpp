/*
 * Tests two-way audio between a logged-in session and the simulated camera. A test sets
 * TalkOptions where it needs them, starts the talk, and then follows the camera's packets through
 * OnTalk into a Heard, and its own audio through the camera's record of what it heard. The
 * callback counts only if registered after the start, and one session holds one talk at a time.
 * The fixture logs in before each test and stops the talk before the base class cleans up.
 */
#include <atomic>
#include <future>
#include <mutex>
#include <vector>

#include "CameraFixture.h"
#include "devsim/VideoClip.h"

namespace {

// The lock guards `bytes`; the counters are atomic so that the polling test can read them without
// it.
struct Heard {
    std::mutex lock;
    std::vector<std::uint8_t> bytes;
    std::atomic<int> packets{0};
    std::atomic<int> nonZero{0};
};

// Keeps the latest packet, not the whole sound. `packets` goes up after the bytes are stored, so a
// test that has seen the count rise finds `bytes` filled.
void OnTalk(int32_t zero, const uint8_t* data, int32_t length, void* user) {
    auto* heard = static_cast<Heard*>(user);
    if (zero != 0) {
        ++heard->nonZero;
    }
    std::lock_guard<std::mutex> hold(heard->lock);
    heard->bytes.assign(data, data + length);
    ++heard->packets;
}

class Talk : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        Login();
    }
    void TearDown() override {
        // The result is ignored, as a test may have stopped the talk already or never got one
        // started.
        kx_net_stopDualTalk(handle);
        CameraFixture::TearDown();
    }
    void Options(int packets, devsim::TalkOptions::End end, std::uint8_t result = 0) {
        devsim::TalkOptions options;
        options.packets = packets;
        options.end = end;
        options.result = result;
        options.intervalMs = 10;
        camera.SetTalkOptions(options);
    }
};

}  // namespace

TEST_F(Talk, AudioBothWaysWithTheCallbackRegisteredAfterTheStart) {
    Heard before;
    Heard after;
    const auto sessionEnd = EndSessionBeforeLocals();  // the talk goes on to the end
    ASSERT_EQ(kx_net_registerTalkStreamCallback(handle, OnTalk, &before), 0);
    ASSERT_EQ(kx_net_startDualTalk(handle), 0);
    EXPECT_EQ(kx_net_startDualTalk(handle), -1);  // one talk a session
    // Gives the first callback its chance: two packets have gone out before it is replaced, and
    // its count must still be 0.
    ASSERT_TRUE(Eventually([&] { return camera.TalkPacketsSent() >= 2; }));
    ASSERT_EQ(kx_net_registerTalkStreamCallback(handle, OnTalk, &after), 0);
    ASSERT_TRUE(Eventually([&] { return after.packets.load() >= 2; }));
    EXPECT_EQ(before.packets.load(), 0);
    EXPECT_EQ(after.nonZero.load(), 0);
    {
        std::lock_guard<std::mutex> hold(after.lock);
        EXPECT_EQ(after.bytes, devsim::AudioToneFrame());
    }
    std::vector<std::uint8_t> said(3000);
    for (std::size_t i = 0; i < said.size(); ++i) {
        // The values wrap at 256, so byte 20 is 260 - 256 = 4. The uneven pattern would show bytes
        // that were lost or moved.
        said[i] = static_cast<std::uint8_t>(i * 13);
    }
    EXPECT_EQ(kx_net_sendAudioData(handle, said.data(), static_cast<int32_t>(said.size())), 3000);
    ASSERT_TRUE(Eventually([&] { return camera.TalkHeard().size() == said.size(); }));
    EXPECT_EQ(camera.TalkHeard(), said);  // unframed
    EXPECT_EQ(kx_net_stopDualTalk(handle), 0);
    // With the handle valid but no talk running, the send reports 0 bytes; -1 is what an invalid
    // handle gives.
    EXPECT_EQ(kx_net_sendAudioData(handle, said.data(), 10), 0);
    ASSERT_TRUE(Eventually([&] { return camera.RunningTalks() == 0; }));
    EXPECT_EQ(kx_net_startDualTalk(handle), 0);  // again after a stop
}

TEST_F(Talk, TheCameraEndsTheTalk) {
    for (auto end : {devsim::TalkOptions::End::EmptyPacket, devsim::TalkOptions::End::Close}) {
        SCOPED_TRACE(static_cast<int>(end));
        Options(2, end);
        ASSERT_EQ(kx_net_startDualTalk(handle), 0);
        std::uint8_t byte = 1;
        // A send of one byte that returns 0 is the sign that the talk is over. The polling allows
        // for the time until the client notices the camera's end.
        ASSERT_TRUE(Eventually([&] { return kx_net_sendAudioData(handle, &byte, 1) == 0; }));
        EXPECT_EQ(kx_net_stopDualTalk(handle), 0);
    }
}

TEST_F(Talk, RefusalsAndArguments) {
    struct Case {
        std::uint8_t result;
        int expected;
    };
    // A camera result of 1 becomes -5, while 2 and 7 both become -4. The send after each refusal
    // must find no talk.
    for (const Case& c : std::vector<Case>{{1, -5}, {2, -4}, {7, -4}}) {
        Options(-1, devsim::TalkOptions::End::Stay, c.result);
        EXPECT_EQ(kx_net_startDualTalk(handle), c.expected);
        std::uint8_t byte = 1;
        EXPECT_EQ(kx_net_sendAudioData(handle, &byte, 1), 0);  // no talk socket left
    }
    EXPECT_EQ(kx_net_startDualTalk(0), -1);
    EXPECT_EQ(kx_net_stopDualTalk(0), -1);
    EXPECT_EQ(kx_net_sendAudioData(0, nullptr, 0), -1);
    // Comes last, since the cases before it need a camera that answers.
    camera.Stop();
    EXPECT_EQ(kx_net_startDualTalk(handle), -1);
}

TEST_F(Talk, ASendToACameraThatTakesNothingEndsByItsDeadline) {
    devsim::TalkOptions options;
    options.deaf = true;
    camera.SetTalkOptions(options);
    halvo::GetSettings().talkSendWaitMs = 300;
    ASSERT_EQ(kx_net_startDualTalk(handle), 0);
    // Far more than the socket buffers hold.
    std::vector<std::uint8_t> said(32 << 20, 0x55);
    auto send = std::async(std::launch::async, [&] {
        return kx_net_sendAudioData(handle, said.data(), static_cast<int32_t>(said.size()));
    });
    const bool ended = send.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!ended) {
        kx_net_stopDualTalk(handle);  // ends the retries
    }
    ASSERT_TRUE(ended) << "the send retried past its deadline";
    const int sent = send.get();
    // A send cut short reports the bytes that went out, so the count lies between 0 and less than
    // the whole, and is not an error code.
    EXPECT_GE(sent, 0);
    EXPECT_LT(sent, static_cast<int>(said.size()));
    EXPECT_EQ(kx_net_stopDualTalk(handle), 0);
}
