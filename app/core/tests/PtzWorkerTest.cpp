/*
 * Drives CPtzWorker through the message bus against a simulated recorder and checks both the
 * answer to the sender and the PTZ events the recorder noted. SetUp logs a recorder in and starts
 * the worker; a test then packs a request, sends it to MAILBOX_PTZ and reads the events back from
 * the recorder's model. Events pile up during a test, so checks look at the last entry or compare
 * with an earlier count. A waited request returns once the worker has answered, so the events can
 * be read straight after it.
 */
#include "core/PtzWorker.h"

#include <gtest/gtest.h>

#include <vector>

#include "WorkerFixture.h"
#include "core/BusTypes.h"
#include "core/PtzCommands.h"
#include "corvane/DvrConfig.h"
#include "corvane/RecorderProtocol.h"

namespace {

using corvane::REC_CMD_PTZ_AUTO_SCAN;
using corvane::REC_CMD_PTZ_CONTROL;
using corvane::REC_CMD_PTZ_CRUISE;
using corvane::REC_CMD_PTZ_PRESET;
using corvane::REC_CMD_PTZ_SET_CRUISE;
using corvane::REC_CMD_PTZ_TRACK;

TEST(PtzWorkerResult, MapsTheDeviceManagersResult) {
    // Results 0, -3, -4 and -1 have replies of their own (0, 1, 2 and 3). The rows 5, -2 and 1
    // show that other values pass through unchanged, so a reply of 1 can come from -3 as well as
    // from 1.
    struct Case {
        int result;
        std::int32_t reply;
    } cases[] = {{0, 0}, {-3, 1}, {-4, 2}, {-1, 3}, {5, 5}, {-2, -2}, {1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(CPtzWorker::MapPtzResult(c.result), c.reply) << c.result;
    }
}

class PtzWorker : public WorkerFixture {
protected:
    // The base fixture comes first because it provides the bus and the manager that Init receives.
    // The recorder is logged in before the worker starts, so a test's first command already finds
    // a session.
    void SetUp() override {
        WorkerFixture::SetUp();
        deviceId_ = AddLoggedInRecorder("dome");
        // A borrowed pointer: recorders_ keeps ownership, and the server object stays at its
        // address when later recorders are added.
        recorder_ = recorders_.back().get();
        ASSERT_TRUE(worker_.Init(&bus_, manager_.get()));
        ASSERT_TRUE(worker_.Start());
    }
    void TearDown() override {
        // The worker was given pointers to bus_ and manager_, so it has to stop before the base
        // fixture takes them down.
        worker_.Stop();
        WorkerFixture::TearDown();
    }

    // Sends one waited command and returns the worker's reply code. Posting without waiting is
    // done by hand in the tests that need it.
    std::int32_t Control(std::int32_t deviceId, std::int32_t channel, std::int32_t command,
                         std::int32_t number, std::int32_t speed) {
        PtzRequest request{deviceId, channel, command, number, speed};
        return SendForResult(MAILBOX_PTZ, BUS_PTZ_CONTROL, &request, sizeof(request));
    }

    // Builds a cruise request: the header, then the points packed directly behind it. pointCount
    // is written as given and not taken from points.size(), which lets a test announce more points
    // than it sends, or a negative number. The channel is fixed at 1.
    std::vector<std::uint8_t> CruiseRequestBytes(
        std::int32_t deviceId, std::uint8_t cruise, std::int32_t pointCount,
        const std::vector<CORVANE::_qv_cruise_point_info>& points) {
        CruiseRequest header{deviceId, 1, cruise, {}, pointCount};
        // sizeof(points[0]) is not evaluated, so this line works for an empty vector too and then
        // yields the header alone.
        std::vector<std::uint8_t> bytes(sizeof(header) + points.size() * sizeof(points[0]));
        std::memcpy(bytes.data(), &header, sizeof(header));
        if (!points.empty()) {
            std::memcpy(bytes.data() + sizeof(header), points.data(),
                        points.size() * sizeof(points[0]));
        }
        return bytes;
    }

    CPtzWorker worker_;
    std::int32_t deviceId_ = 0;
    devsim::RecorderServer* recorder_ = nullptr;
};

// Each command of the windows, the answer it gets and what reaches the recorder (a type 0
// recorder, which knows the old movement codes).
TEST_F(PtzWorker, CommandsReachTheRecorderWithTheirCodes) {
    struct Case {
        const char* name;
        std::int32_t command;
        std::int32_t number;
        std::int32_t speed;
        std::int32_t reply;
        bool reaches;
        std::uint16_t sdkCommand;
        std::uint32_t code;
        std::uint32_t value;
        std::uint32_t sdkSpeed;
    } cases[] = {
        {"up start", 0xC001, 0, 5, 0, true, REC_CMD_PTZ_CONTROL, 3, 0, 5},
        {"up stop", 0xC002, 0, 5, 0, true, REC_CMD_PTZ_CONTROL, 0, 0, 5},
        {"zoom in", 0xC014, 0, 3, 0, true, REC_CMD_PTZ_CONTROL, 12, 0, 3},
        {"stop", PTZ_CMD_STOP, 0, 4, 0, true, REC_CMD_PTZ_CONTROL, 0, 0, 4},
        {"set preset 5", PTZ_CMD_PRESET_SET, 5, 0, 0, true, REC_CMD_PTZ_PRESET, 15, 5, 0},
        {"go to preset 5", PTZ_CMD_PRESET_GOTO, 5, 0, 0, true, REC_CMD_PTZ_PRESET, 16, 5, 0},
        {"go to unset preset 9", PTZ_CMD_PRESET_GOTO, 9, 0, 3, false, 0, 0, 0, 0},
        {"clear preset 5", PTZ_CMD_PRESET_CLEAR, 5, 0, 0, true, REC_CMD_PTZ_PRESET, 17, 5, 0},
        {"preset out of range", PTZ_CMD_PRESET_SET, 200, 0, 2, false, 0, 0, 0, 0},
        {"cruise 2 start", PTZ_CMD_CRUISE_START, 2, 0, 0, true, REC_CMD_PTZ_CRUISE, 22, 2, 0},
        {"cruise 2 stop", PTZ_CMD_CRUISE_STOP, 2, 0, 0, true, REC_CMD_PTZ_CRUISE, 23, 2, 0},
        {"track", 26, 0, 6, 0, true, REC_CMD_PTZ_TRACK, 26, 0, 6},
        {"auto scan", PTZ_CMD_AUTO_SCAN_START, 0, 7, 0, true, REC_CMD_PTZ_AUTO_SCAN, 29, 0, 7},
        {"not sent", 5, 0, 0, 2, false, 0, 0, 0, 0},
    };
    // The order of the rows matters, since the recorder keeps its presets between them: preset 5
    // is set, then visited, then cleared. Preset 9 is not set by any row, so going to it is
    // answered with 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rows have left events behind, so a row is judged by the growth of the list:
        // exactly one more if it reaches the recorder, none if it is refused.
        const std::size_t before = recorder_->Model().PtzEvents().size();
        EXPECT_EQ(Control(deviceId_, 1, c.command, c.number, c.speed), c.reply);
        std::vector<devsim::PtzEvent> events = recorder_->Model().PtzEvents();
        if (!c.reaches) {
            EXPECT_EQ(events.size(), before);
            continue;
        }
        // Stops the test on a wrong count, because events.back() below would otherwise show the
        // event of an earlier row or read an empty list.
        ASSERT_EQ(events.size(), before + 1);
        const devsim::PtzEvent& event = events.back();
        EXPECT_EQ(event.command, c.sdkCommand);
        EXPECT_EQ(event.channel, 1);
        EXPECT_EQ(event.code, c.code);
        EXPECT_EQ(event.value, c.value);
        EXPECT_EQ(event.speed, c.sdkSpeed);
    }
}

// Two ways of having no session, a registered device whose login cannot succeed and an id that is
// not in the registry, must give the same reply. A cruise request has its own failure code.
TEST_F(PtzWorker, DeviceThatIsNotLoggedInAnswersOne) {
    std::int32_t offline = AddRecorder("offline", "127.0.0.1", 1);
    EXPECT_EQ(Control(offline, 0, 0xC001, 0, 5), PTZ_REPLY_NOT_CONNECTED);
    EXPECT_EQ(Control(424242, 0, 0xC001, 0, 5), PTZ_REPLY_NOT_CONNECTED);
    std::vector<std::uint8_t> cruise = CruiseRequestBytes(offline, 1, 0, {});
    EXPECT_EQ(SendForResult(MAILBOX_PTZ, BUS_PTZ_SET_CRUISE, cruise.data(), cruise.size()),
              CRUISE_REPLY_FAILED);
}

TEST_F(PtzWorker, CruiseIsStoredWithItsPoints) {
    // Each point is preset, speed and dwell seconds, in the order in which the stored block is
    // read back below.
    std::vector<CORVANE::_qv_cruise_point_info> points = {{0, 4, 10}, {3, 2, 5}, {7, 8, 30}};
    std::vector<std::uint8_t> request = CruiseRequestBytes(deviceId_, 4, 3, points);
    EXPECT_EQ(SendForResult(MAILBOX_PTZ, BUS_PTZ_SET_CRUISE, request.data(), request.size()),
              CRUISE_REPLY_STORED);
    std::vector<devsim::PtzEvent> events = recorder_->Model().PtzEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().command, REC_CMD_PTZ_SET_CRUISE);
    EXPECT_EQ(events.back().channel, 1);
    EXPECT_EQ(events.back().value, 4u);  // cruise number
    EXPECT_EQ(events.back().code, 3u);   // point count

    // The points as the recorder keeps them: channel 1's item, line 4, from byte 48.
    std::vector<std::uint8_t> block = recorder_->Model().Block(corvane::DVR_CFG_PTZ_CRUISES);
    const std::size_t line = 6928 + 16 + 4 * 432;
    // Guards the copies below: with three points the block must reach at least byte 8672 + 48 + 36
    // = 8756.
    ASSERT_GE(block.size(), line + 48 + points.size() * 12);
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::int32_t stored[3];
        std::memcpy(stored, block.data() + line + 48 + i * 12, sizeof(stored));
        EXPECT_EQ(stored[0], points[i].preset) << i;
        EXPECT_EQ(stored[1], points[i].speed) << i;
        EXPECT_EQ(stored[2], points[i].dwellSeconds) << i;
    }
}

// A point count beyond the data, a negative one, or a request shorter than its header is
// refused without reaching the recorder, and still answered.
TEST_F(PtzWorker, MalformedRequestsAreAnsweredAsFailures) {
    std::vector<CORVANE::_qv_cruise_point_info> points = {{0, 4, 10}};
    std::vector<std::vector<std::uint8_t>> cruises = {
        CruiseRequestBytes(deviceId_, 1, 2, points),
        CruiseRequestBytes(deviceId_, 1, -1, points),
        std::vector<std::uint8_t>(10, 0),
    };
    for (const auto& cruise : cruises) {
        EXPECT_EQ(SendForResult(MAILBOX_PTZ, BUS_PTZ_SET_CRUISE, cruise.data(), cruise.size()),
                  CRUISE_REPLY_FAILED);
    }
    // Eight bytes are too few for a PtzRequest. The worker must answer with a refusal without
    // reading the missing fields.
    std::uint8_t shortControl[8] = {};
    EXPECT_EQ(SendForResult(MAILBOX_PTZ, BUS_PTZ_CONTROL, shortControl, sizeof(shortControl)),
              PTZ_REPLY_REFUSED);
    EXPECT_TRUE(recorder_->Model().PtzEvents().empty());
}

// Posted commands get no answer and run in the order sent; a waited request of a type the
// worker does not serve is still answered, so its sender never blocks for ever.
TEST_F(PtzWorker, CommandsRunInOrderAndOnlyWaitedOnesAreAnswered) {
    // These are posted without waiting for an answer, so the loop may finish before the worker has
    // handled the first of them.
    for (std::int32_t preset = 0; preset < 5; ++preset) {
        PtzRequest request{deviceId_, 2, PTZ_CMD_PRESET_SET, preset, 0};
        bus_.PostMessageRecord(MAILBOX_UI, MAILBOX_PTZ, 0, 0, BUS_PTZ_CONTROL, &request,
                               sizeof(request));
    }
    // This waited request is queued behind the five posts, so its answer means they have run too
    // and no sleep is needed. It succeeds only if preset 4, set by the last post, is already
    // stored.
    EXPECT_EQ(Control(deviceId_, 2, PTZ_CMD_PRESET_GOTO, 4, 0), PTZ_REPLY_DONE);
    std::vector<devsim::PtzEvent> events = recorder_->Model().PtzEvents();
    ASSERT_EQ(events.size(), 6u);
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(events[i].code, 15u);
        EXPECT_EQ(events[i].value, i);
    }
    EXPECT_EQ(events[5].code, 16u);

    // The PTZ worker does not serve BUS_LIVE_OPEN; the empty answer is what releases the waiting
    // sender.
    EXPECT_TRUE(Send(MAILBOX_PTZ, BUS_LIVE_OPEN, nullptr, 0).empty());
    // An answer to one of the posted commands would be lying in the UI mailbox now.
    EXPECT_EQ(bus_.QueuedCount(MAILBOX_UI), 0u);
}

// A second Start and a second Stop must both be harmless, and a stopped worker must leave its
// mailbox untouched until it is started again.
TEST_F(PtzWorker, StartTwiceKeepsOneThreadAndStopEndsIt) {
    EXPECT_TRUE(worker_.Start());
    worker_.Stop();
    worker_.Stop();
    PtzRequest request{deviceId_, 0, 0xC001, 0, 1};
    bus_.PostMessageRecord(MAILBOX_UI, MAILBOX_PTZ, 0, 0, BUS_PTZ_CONTROL, &request,
                           sizeof(request));
    // Gives a thread that wrongly survived Stop the time to take the message; without the pause
    // the count below could be right by luck.
    SleepMs(50);
    EXPECT_EQ(bus_.QueuedCount(MAILBOX_PTZ), 1u);
    ASSERT_TRUE(worker_.Start());
    EXPECT_EQ(Control(deviceId_, 0, 0xC002, 0, 1), PTZ_REPLY_DONE);
    // One event is the start command posted while the worker was stopped, the other the waited
    // stop command. The message outlived the pause and ran first after the restart.
    EXPECT_EQ(recorder_->Model().PtzEvents().size(), 2u);
}

}  // namespace
