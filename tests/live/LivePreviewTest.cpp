// The area editors' channel preview against the live worker and a simulated recorder: a
// channel that is not shown gets a stream of its own that no window shows, a shown channel
// keeps its window and stream.

#include <gtest/gtest.h>

#include <vector>

#include "LiveViewFixture.h"
#include "core/ChannelPreview.h"
#include "decode/Decode.h"

using namespace live_test;

namespace {

// Runs a channel preview beside the operator's live view and checks who owns the stream. Each test
// adds a simulated recorder, opens streams through the fixture or the preview, then compares the
// worker's stream list with the layout's ports and, in places, the recorder's own connection
// count. The fixture's bus, manager and worker are shared by both sides, so a preview that closed
// or moved the operator's stream would show up there. The environment is registered during static
// initialisation because googletest needs it before the tests run, and googletest then owns the
// object.
[[maybe_unused]] auto* const gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

constexpr std::uint32_t kSplit16 = 0x100002;

// Adds two independent questions to the live fixture: whether a layout port is bound to a channel,
// and whether a picture can be captured from it. A preview on no window must answer no to the
// first and yes to the second.
class LivePreview : public LiveViewFixture {
protected:
    // Whether any port of the layout is bound to the channel's live stream.
    bool AnyPortBound(std::int32_t deviceId, int channel) {
        std::vector<_display_port> ports(132);
        // The capacity passed here must match the vector's size; only the first `count` entries
        // are then read.
        const int count = LAYOUT_GetLayoutInfo(ports.data(), 132);
        for (int i = 0; i < count; ++i) {
            // The port record holds the device id unsigned, hence the cast. Device, channel and
            // stream kind must all match, so a port that has the channel but another stream value
            // does not count.
            if (ports[static_cast<std::size_t>(i)].deviceId ==
                    static_cast<std::uint32_t>(deviceId) &&
                ports[static_cast<std::size_t>(i)].channel == channel &&
                ports[static_cast<std::size_t>(i)].stream == kLiveVideoStream) {
                return true;
            }
        }
        return false;
    }

    bool CapturesPicture(std::int32_t deviceId, int channel) {
        std::vector<unsigned char> buffer(4 * 1024 * 1024);
        unsigned long size = 0;
        // Success takes both a return of 1 and a reported size above 54, so a call that succeeds
        // with next to no data still fails the check.
        return DECODE_CapturePictureJPEG(size, deviceId, static_cast<unsigned long>(channel),
                                         buffer.data(), buffer.size()) == 1 &&
               size > 54;
    }
};

TEST_F(LivePreview, ChannelNotShownGetsItsOwnStreamOnNoWindowAndStopClosesItOnce) {
    const std::int32_t device = AddLoggedInRecorder("porch");
    devsim::RecorderServer& recorder = *recorders_.back();
    CChannelPreview preview(&bus_, manager_.get());

    ASSERT_TRUE(preview.Start(device, 2));
    EXPECT_TRUE(preview.OwnsStream());
    const std::vector<LiveStream> streams = worker_.GetStreams();
    // Has to be an assertion, since the next lines index element 0 and an expectation would carry
    // on with an empty list.
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].window, kLiveNoWindow);
    EXPECT_EQ(streams[0].streamKind, 1);
    EXPECT_FALSE(AnyPortBound(device, 2)) << "the preview takes no window";
    EXPECT_EQ(ChannelShown(device, 2), 0);
    EXPECT_TRUE(CapturesPicture(device, 2)) << "decoded though shown nowhere";

    preview.Stop();
    EXPECT_FALSE(preview.Running());
    EXPECT_TRUE(worker_.GetStreams().empty());
    // Polled, because the recorder notices the closed connection on its own side, possibly after
    // the worker's list is already empty.
    EXPECT_TRUE(
        WaitFor([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Live) == 0; }));

    // The operator's stream of the same channel survives a second Stop: it sends nothing.
    ASSERT_EQ(Open(KeyOf(device, 2), 1, 1), LIVE_OPEN_OK);
    preview.Stop();
    ASSERT_EQ(worker_.GetStreams().size(), 1u);
    EXPECT_TRUE(WaitForChannelInPort(1, 2));
}

TEST_F(LivePreview, ChannelShownInWindowFiveOpensNothingAndKeepsPlayingAfterStop) {
    Split(kSplit16);
    const std::int32_t device = AddLoggedInRecorder("hall");
    devsim::RecorderServer& recorder = *recorders_.back();
    const std::int32_t key = KeyOf(device, 1);
    ASSERT_EQ(Open(key, 1, 5), LIVE_OPEN_OK);
    ASSERT_TRUE(WaitForChannelInPort(5, 1));
    CChannelPreview preview(&bus_, manager_.get());

    ASSERT_TRUE(preview.Start(device, 1));
    EXPECT_FALSE(preview.OwnsStream());
    EXPECT_TRUE(CapturesPicture(device, 1));
    // The preview owns no stream here, so neither the first Stop nor a repeated one may close the
    // operator's.
    preview.Stop();
    preview.Stop();

    const std::vector<LiveStream> streams = worker_.GetStreams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].window, 5);
    // Still one connection at the recorder: Start added no second one and Stop did not drop the
    // first.
    EXPECT_EQ(recorder.ConnectionCount(devsim::ConnectionKind::Live), 1);
    EXPECT_EQ(PortRecord(5).stream, kLiveVideoStream);
    EXPECT_TRUE(WaitForChannelInPort(5, 1));
}

TEST_F(LivePreview, OpenOnNoWindowOfAStreamingChannelLeavesItsWindow) {
    const std::int32_t device = AddLoggedInRecorder("twice");
    const std::int32_t key = KeyOf(device, 3);
    ASSERT_EQ(Open(key, 1, 2), LIVE_OPEN_OK);
    ASSERT_TRUE(WaitForChannelInPort(2, 3));

    // Answers OK as for a new stream, yet must neither add a stream nor replace window 2 with
    // kLiveNoWindow.
    EXPECT_EQ(Open(key, 1, kLiveNoWindow), LIVE_OPEN_OK);
    ASSERT_EQ(worker_.GetStreams().size(), 1u);
    EXPECT_EQ(worker_.GetStreams()[0].window, 2);
    EXPECT_EQ(PortRecord(2).stream, kLiveVideoStream);
    EXPECT_TRUE(WaitForChannelInPort(2, 3));
}

TEST_F(LivePreview, StreamOpenedOnNoWindowShowsOnceAWindowOpensIt) {
    const std::int32_t device = AddLoggedInRecorder("late");
    const std::int32_t key = KeyOf(device, 0);
    ASSERT_EQ(Open(key, 1, kLiveNoWindow), LIVE_OPEN_OK);
    // The second open hands window 3 to the stream that already runs, so the count stays at one.
    ASSERT_EQ(Open(key, 1, 3), LIVE_OPEN_OK);
    EXPECT_EQ(worker_.GetStreams().size(), 1u);
    EXPECT_TRUE(WaitForChannelInPort(3, 0));
    EXPECT_EQ(ChannelShown(device, 0), 1);
}

TEST_F(LivePreview, OpenAnswersDecideWhetherThePreviewRuns) {
    devsim::RecorderOptions oneStream;
    oneStream.maxStreams = 1;
    const std::int32_t device = AddLoggedInRecorder("narrow", oneStream);
    const std::int32_t offline = AddRecorder("offline", "127.0.0.1", 1, 2);
    // Uses up the recorder's single stream, so the first case below, on channel 1, finds none
    // free.
    ASSERT_EQ(Open(KeyOf(device, 0), 1, 0), LIVE_OPEN_OK);
    CChannelPreview preview(&bus_, manager_.get());

    struct Case {
        const char* name;
        std::int32_t device;
        int channel;
        bool runs;
    } cases[] = {
        // The recorder's answer -2 (no free stream) is taken as opened, as the live view does.
        {"answer 4", device, 1, true},
        {"answer 1, not logged in", offline, 0, false},
        {"channel past the count", device, 4, false},
        {"negative channel", device, -1, false},
        {"no such device", 9999, 0, false},
    };
    for (const Case& c : cases) {
        // Start's result and Running must agree in each case, including the refused ones.
        EXPECT_EQ(preview.Start(c.device, c.channel), c.runs) << c.name;
        EXPECT_EQ(preview.Running(), c.runs) << c.name;
        // Also called after a refused Start, where it must do nothing; after the accepted case it
        // keeps that run from leaking into the next.
        preview.Stop();
    }
    // The operator's stream was never touched.
    ASSERT_EQ(worker_.GetStreams().size(), 1u);
    EXPECT_EQ(worker_.GetStreams()[0].window, 0);
}

}  // namespace
