/*
 * Runs the recorder and decoder servers inside the test process and talks to them over loopback
 * TCP, mostly with messages assembled byte by byte so that lengths and flags can be wrong. A
 * recorder client logs in on a control connection and gets a link id; a further connection
 * presents that id with REC_DATA_OPEN before it asks for playback, download, talk or live video.
 * The tests check which bad input is answered and which ends the connection, and that other
 * connections are still served afterwards. Others compare live video with the clip it replays and
 * hold requests back while a device is stalled.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "TestWait.h"
#include "corvane/ByteOrder.h"
#include "corvane/DecoderProtocol.h"
#include "corvane/MessageChannel.h"
#include "devsim/DecoderServer.h"
#include "devsim/RecorderServer.h"
#include "devsim/VideoClip.h"

using namespace corvane;

namespace {

// Starts a recorder with default options for each test. Connect opens a raw channel to it, Message
// and LoginPayload build the bytes, and Exchange sends them and takes one reply.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<devsim::RecorderServer>(devsim::RecorderOptions{});
        std::string error;
        // Port 0 lets the system pick a free port, which Connect then asks for through Port(), so
        // parallel runs do not collide. A failure here skips the test body, but TearDown still
        // runs.
        ASSERT_TRUE(server->Start("127.0.0.1", 0, &error)) << error;
    }
    void TearDown() override { server->Stop(); }

    std::unique_ptr<MessageChannel> Connect() {
        std::string error;
        int fd = ConnectTcp("127.0.0.1", server->Port(), 2000, &error);
        // Fatal assertions work only in functions returning void, so a failed connect is recorded
        // as a non-fatal failure here.
        EXPECT_GE(fd, 0) << error;
        return std::make_unique<MessageChannel>(fd);
    }

    // What the server answers to `bytes`, then whether it closed the connection.
    IoStatus Exchange(MessageChannel& channel, const std::vector<std::uint8_t>& bytes,
                      RecMessage* reply) {
        EXPECT_TRUE(channel.SendRaw(bytes.data(), bytes.size()));
        std::string error;
        return channel.Receive(*reply, 3000, kRecMaxMessageBytes, &error);
    }

    // The length in the header is passed separately from the payload so that the two can disagree,
    // as in a header that announces 12 bytes with none behind it. Callers who want a correct
    // message must pass the payload's real size.
    static std::vector<std::uint8_t> Message(std::uint16_t command, std::uint32_t length,
                                             const std::vector<std::uint8_t>& payload,
                                             std::uint8_t flags = 0) {
        RecMsgHeader header{};
        header.command = command;
        header.payloadLength = length;
        header.flags = flags;
        header.sequence = 1;
        std::vector<std::uint8_t> out(kRecHeaderBytes);
        EncodeHeader(header, out.data());
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }

    // Two 32-byte texts and two 32-bit words make 32 + 32 + 4 + 4 = 72 bytes, the length the login
    // messages announce.
    static std::vector<std::uint8_t> LoginPayload(const char* user, const char* password) {
        std::vector<std::uint8_t> payload;
        WireWriter w(payload);
        w.Text(user, 32);
        w.Text(password, 32);
        w.U32(kRecProtocolVersion);
        w.U32(0);
        return payload;
    }

    // Held by pointer so that a test can stop this server and put one with other options in its
    // place; TearDown then stops the replacement.
    std::unique_ptr<devsim::RecorderServer> server;
};

}  // namespace

TEST_F(ServerTest, BadClientsAreAnsweredOrClosedAndTheServerGoesOn) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int expectedResult;  // -1: the connection is closed without an answer
    };
    std::vector<std::uint8_t> junk(64, 0xEE);
    // Input that breaks the framing (garbage, a length one above the limit, an unknown flag) gets
    // no answer. A well-framed request that cannot be accepted before login gets an error code
    // first. The oversized case sends its header alone, so the announced length by itself has to
    // be enough for the refusal.
    const Case cases[] = {
        {"garbage", junk, -1},
        {"oversized header", Message(REC_CMD_LOGIN, kRecMaxPayloadBytes + 1, {}), -1},
        {"unknown flags", Message(REC_CMD_LOGIN, 0, {}, 0x40), -1},
        {"short login", Message(REC_CMD_LOGIN, 10, std::vector<std::uint8_t>(10)),
         REC_ERR_BAD_PARAMETER},
        {"command before login", Message(REC_CMD_GET_DEVICE_INFO, 0, {}), REC_ERR_NOT_LOGGED_IN},
        {"unknown link id", Message(REC_DATA_OPEN, 4, {1, 2, 3, 4}), REC_ERR_NOT_LOGGED_IN},
        {"wrong password", Message(REC_CMD_LOGIN, 72, LoginPayload("admin", "x")),
         REC_ERR_BAD_LOGIN},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto channel = Connect();
        RecMessage reply;
        IoStatus status = Exchange(*channel, test.bytes, &reply);
        if (test.expectedResult < 0) {
            EXPECT_NE(status, IoStatus::Ok);
        } else {
            ASSERT_EQ(status, IoStatus::Ok);
            EXPECT_EQ(reply.header.result, test.expectedResult);
            EXPECT_TRUE(reply.payload.empty());
            std::string error;
            // The refusal is the last message on this connection: a second receive must not bring
            // another.
            EXPECT_NE(channel->Receive(reply, 3000, kRecMaxMessageBytes, &error), IoStatus::Ok);
        }
    }
    // A valid login on a new connection shows that the server outlived all the cases above.
    auto channel = Connect();
    RecMessage reply;
    ASSERT_EQ(
        Exchange(*channel, Message(REC_CMD_LOGIN, 72, LoginPayload("admin", "admin")), &reply),
        IoStatus::Ok);
    EXPECT_EQ(reply.header.result, REC_OK);
    EXPECT_EQ(reply.payload.size(), kRecLoginReplyBytes);
}

TEST_F(ServerTest, LoggedInConnectionClosesOnABadMessageButKeepsOthers) {
    auto first = Connect();
    auto second = Connect();
    RecMessage reply;
    auto login = Message(REC_CMD_LOGIN, 72, LoginPayload("admin", "admin"));
    ASSERT_EQ(Exchange(*first, login, &reply), IoStatus::Ok);
    ASSERT_EQ(Exchange(*second, login, &reply), IoStatus::Ok);
    // A config write announcing more data than it carries, and a fragment chain past the
    // limit, both leave the recorder intact.
    std::vector<std::uint8_t> lying;
    // The message itself is framed correctly at 12 + 52 = 64 bytes; only the inner length of
    // 100000 is false. That is why it is answered with an error and does not end the connection.
    WireWriter w(lying);
    w.U32(0x102);
    w.I32(-1);
    w.U32(100000);
    w.Zeros(52);
    ASSERT_EQ(Exchange(*first,
                       Message(REC_CMD_SET_CONFIG, static_cast<std::uint32_t>(lying.size()), lying),
                       &reply),
              IoStatus::Ok);
    EXPECT_EQ(reply.header.result, REC_ERR_BAD_PARAMETER);
    EXPECT_NE(Exchange(*first, Message(REC_CMD_GET_CONFIG, 12, {}, 0x80), &reply), IoStatus::Ok);
    // The second session uses the same account but must not notice what happened on the first.
    ASSERT_EQ(Exchange(*second, Message(REC_CMD_GET_DEVICE_INFO, 0, {}), &reply), IoStatus::Ok);
    EXPECT_EQ(reply.payload.size(), kDeviceInfoBytes);
}

TEST_F(ServerTest, RecordingRequestsWithBadLengthsAreRefused) {
    auto control = Connect();
    RecMessage reply;
    ASSERT_EQ(
        Exchange(*control, Message(REC_CMD_LOGIN, 72, LoginPayload("admin", "admin")), &reply),
        IoStatus::Ok);
    ASSERT_EQ(reply.header.result, REC_OK);
    // The link id is the first four bytes of the login reply. It is copied out because the next
    // Exchange overwrites reply.
    std::vector<std::uint8_t> link(reply.payload.begin(), reply.payload.begin() + 4);

    auto words = [](std::initializer_list<std::uint32_t> values) {
        std::vector<std::uint8_t> out;
        WireWriter w(out);
        for (std::uint32_t value : values) {
            w.U32(value);
        }
        return out;
    };
    // Takes the length from the payload, so the framing is right and a refusal concerns the
    // contents alone.
    auto message = [](std::uint16_t command, const std::vector<std::uint8_t>& payload) {
        return Message(command, static_cast<std::uint32_t>(payload.size()), payload);
    };
    // Searches and file operations on the control connection.
    struct Request {
        const char* name;
        std::uint16_t command;
        std::vector<std::uint8_t> payload;
    };
    // Each payload is wrong in its size, a count or the channel. The delete request, for example,
    // counts 2 files but has just three words after the count, too few for two.
    const Request searches[] = {
        {"dates with a payload", REC_CMD_FIND_DATES, words({1})},
        {"short file search", REC_CMD_FIND_FILES, words({0, 1})},
        {"long time search", REC_CMD_FIND_TIMES, words({0, 1, 2, 3})},
        {"event search of an unknown channel", REC_CMD_FIND_EVENTS, words({99, 1, 0, 10})},
        {"lock without files", REC_CMD_LOCK_FILES, words({0})},
        {"delete counting more files than it names", REC_CMD_DELETE_FILES, words({2, 0, 1, 2})},
        {"unlock of too many files", REC_CMD_UNLOCK_FILES, words({5000})},
    };
    for (const Request& request : searches) {
        SCOPED_TRACE(request.name);
        // All of these share one control connection, so each refusal must leave it usable for the
        // next request.
        ASSERT_EQ(Exchange(*control, message(request.command, request.payload), &reply),
                  IoStatus::Ok);
        EXPECT_EQ(reply.header.result, REC_ERR_BAD_PARAMETER);
        EXPECT_TRUE(reply.payload.empty());
    }

    // Data connections: each request is answered, and a bad one ends only its connection.
    const Request opens[] = {
        {"playback counting more channels than it names", REC_DATA_PLAYBACK,
         words({100, 200, 2, 0})},
        {"playback of no channel", REC_DATA_PLAYBACK, words({100, 200, 0})},
        {"playback ending before it starts", REC_DATA_PLAYBACK, words({200, 100, 1, 0})},
        {"playback of 65 channels", REC_DATA_PLAYBACK, words({100, 200, 65})},
        {"short download", REC_DATA_DOWNLOAD, words({0, 100})},
        {"download of an unknown channel", REC_DATA_DOWNLOAD, words({77, 100, 200})},
        {"talk of an unknown mode", REC_DATA_TALK, words({2})},
    };
    for (const Request& request : opens) {
        SCOPED_TRACE(request.name);
        // Each case needs its own connection because the refusal closes it, while the link id from
        // the login can be presented again and again.
        auto data = Connect();
        ASSERT_EQ(Exchange(*data, message(REC_DATA_OPEN, link), &reply), IoStatus::Ok);
        ASSERT_EQ(reply.header.result, REC_OK);
        ASSERT_EQ(Exchange(*data, message(request.command, request.payload), &reply), IoStatus::Ok);
        EXPECT_EQ(reply.header.result, REC_ERR_BAD_PARAMETER);
        std::string error;
        EXPECT_NE(data->Receive(reply, 3000, kRecMaxMessageBytes, &error), IoStatus::Ok);
    }
    // A playback that gets a control message of the wrong size closes.
    auto playback = Connect();
    ASSERT_EQ(Exchange(*playback, message(REC_DATA_OPEN, link), &reply), IoStatus::Ok);
    ASSERT_EQ(Exchange(*playback, message(REC_DATA_PLAYBACK, words({100, 200, 1, 0})), &reply),
              IoStatus::Ok);
    ASSERT_EQ(reply.header.result, REC_OK);
    // The literal 20 must equal the size of the whole message, header plus one word. The temporary
    // vector lives until the end of the statement, so its data stays valid during the send.
    ASSERT_TRUE(playback->SendRaw(message(REC_DATA_PLAYBACK_CONTROL, words({0})).data(), 20));
    std::string error;
    IoStatus status = IoStatus::Ok;
    // Playback messages may already be on their way when the bad control message arrives, so up to
    // 100 of them are read past until the connection ends.
    for (int i = 0; i < 100 && status == IoStatus::Ok; ++i) {
        status = playback->Receive(reply, 3000, kRecMaxMessageBytes, &error);
    }
    EXPECT_NE(status, IoStatus::Ok);
    // A timeout would mean that the connection is still open but silent, which does not count as
    // closed.
    EXPECT_NE(status, IoStatus::Timeout);
    ASSERT_EQ(Exchange(*control, Message(REC_CMD_GET_DEVICE_INFO, 0, {}), &reply), IoStatus::Ok);
    EXPECT_EQ(reply.payload.size(), kDeviceInfoBytes);
}

TEST(VideoClip, LoopStartsWithKeyFramesCarryingParameterSets) {
    std::string error;
    auto clip = devsim::GetVideoClip(352, 288, 5, &error);
    ASSERT_NE(clip, nullptr) << error;
    // The same arguments give the same object and not a second copy. The first pointer is still
    // held here, so equal addresses cannot come from reused memory.
    EXPECT_EQ(clip.get(), devsim::GetVideoClip(352, 288, 5, &error).get());
    ASSERT_EQ(clip->frames.size(), 50u);
    for (std::size_t i = 0; i < clip->frames.size(); ++i) {
        const auto& frame = clip->frames[i];
        // Four bytes of start code and the NAL header byte after them, which data[4] reads below.
        ASSERT_GE(frame.data.size(), 5u);
        EXPECT_EQ(std::memcmp(frame.data.data(), "\0\0\0\1", 4), 0);
        EXPECT_EQ(frame.key, i % 25 == 0) << i;
        if (frame.key) {
            // The low five bits of an H.264 NAL header are the unit type, and 7 is a sequence
            // parameter set: 0x67 & 0x1F = 7.
            EXPECT_EQ(frame.data[4] & 0x1F, 7);  // SPS first
        }
    }
}

// Live streams of a recorder given a clip replay it, main and sub alike, at the clip's size.
TEST_F(ServerTest, LiveStreamsReplayAGivenClipInALoop) {
    std::string error;
    auto clip = devsim::GetVideoClip(320, 240, 3, &error);
    ASSERT_NE(clip, nullptr) << error;
    // The clip is part of the options given at construction, so the server from SetUp is stopped
    // and replaced by a new one.
    server->Stop();
    devsim::RecorderOptions options;
    options.liveClip = clip;
    server = std::make_unique<devsim::RecorderServer>(options);
    server->SetPaced(false);
    ASSERT_TRUE(server->Start("127.0.0.1", 0, &error)) << error;
    auto control = Connect();
    RecMessage reply;
    ASSERT_EQ(
        Exchange(*control, Message(REC_CMD_LOGIN, 72, LoginPayload("admin", "admin")), &reply),
        IoStatus::Ok);
    ASSERT_EQ(reply.header.result, REC_OK);
    const std::vector<std::uint8_t> link(reply.payload.begin(), reply.payload.begin() + 4);
    for (const std::int32_t kind : {0, 1}) {
        SCOPED_TRACE(kind);
        auto data = Connect();
        ASSERT_EQ(Exchange(*data, Message(REC_DATA_OPEN, 4, link), &reply), IoStatus::Ok);
        ASSERT_EQ(reply.header.result, REC_OK);
        std::vector<std::uint8_t> request;
        WireWriter w(request);
        w.I32(2);
        w.I32(kind);
        w.U32(0);
        ASSERT_EQ(Exchange(*data, Message(REC_DATA_LIVE, 12, request), &reply), IoStatus::Ok);
        ASSERT_EQ(reply.header.result, REC_OK);
        // The format first, then the clip's frames in order and once more from its start.
        const std::size_t wanted = clip->frames.size() + 5;
        std::size_t videoFrames = 0;
        bool format = false;
        while (videoFrames < wanted) {
            ASSERT_EQ(data->Receive(reply, 5000, kRecMaxMessageBytes, &error), IoStatus::Ok)
                << error;
            RecFrameHeader frame{};
            // Has to succeed before the body is cut out below, since that copy starts
            // kRecFrameHeaderBytes into the payload and relies on it being long enough.
            ASSERT_TRUE(DecodeFrameHeader(reply.payload.data(), reply.payload.size(), frame));
            const std::vector<std::uint8_t> body(reply.payload.begin() + kRecFrameHeaderBytes,
                                                 reply.payload.end());
            if (frame.frameType == REC_FRAME_VIDEO_FORMAT) {
                // The format message may come only before the first video frame; it is not counted
                // as one.
                ASSERT_EQ(videoFrames, 0u);
                ASSERT_GE(body.size(), 12u);
                WireReader r(body.data(), body.size());
                // The first word is skipped; width and height follow it, which is why at least 12
                // bytes are required.
                r.U32();
                EXPECT_EQ(r.I32(), 320);
                EXPECT_EQ(r.I32(), 240);
                format = true;
                continue;
            }
            ASSERT_EQ(frame.frameType, REC_FRAME_VIDEO);
            ASSERT_TRUE(format);
            // The counter starts at 0 for each connection, so both stream kinds must begin with
            // the clip's first frame wherever the other one stopped.
            const auto& expected = clip->frames[videoFrames % clip->frames.size()];
            EXPECT_EQ(frame.width, 320u);
            EXPECT_EQ(frame.height, 240u);
            EXPECT_EQ(frame.keyFrame != 0, expected.key) << videoFrames;
            EXPECT_EQ(body, expected.data) << videoFrames;
            ++videoFrames;
        }
    }
}

// A stalled device accepts connections and leaves the login unanswered until the stall is
// switched off; the same connection is then served.
TEST(DeviceStall, LoginsWaitUntilTheStallEnds) {
    devsim::RecorderServer recorder{devsim::RecorderOptions{}};
    devsim::DecoderServer decoder;
    std::string error;
    ASSERT_TRUE(recorder.Start("127.0.0.1", 0, &error)) << error;
    ASSERT_TRUE(decoder.Start(0, &error)) << error;
    // The two servers have different types, so the functions hide them behind one table and the
    // same steps run for both.
    struct Case {
        const char* name;
        std::uint16_t port;
        std::uint16_t command;
        std::vector<std::uint8_t> payload;
        std::function<void(bool)> stall;
        std::function<bool()> stalling;
    };
    std::vector<std::uint8_t> recorderLogin;
    {
        WireWriter w(recorderLogin);
        w.Text("admin", 32);
        w.Text("", 32);
        w.U32(kRecProtocolVersion);
        w.U32(0);
    }
    const Case cases[] = {
        {"recorder", recorder.Port(), REC_CMD_LOGIN, recorderLogin,
         [&](bool on) { recorder.SetStalled(on); }, [&] { return recorder.ControlStalled(); }},
        {"decoder", decoder.Port(), DEC_CMD_LOGIN,
         std::vector<std::uint8_t>(kDecLoginRequestBytes, 0),
         [&](bool on) { decoder.SetStalled(on); }, [&] { return decoder.Stalling(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stall begins before the connection is made, so the login is the first thing it
        // holds.
        c.stall(true);
        int fd = ConnectTcp("127.0.0.1", c.port, 2000, &error);
        ASSERT_GE(fd, 0) << error;
        MessageChannel channel(fd);
        ASSERT_TRUE(channel.Send(c.command, 1, 0, c.payload));
        // Waits up to 2000 * 5 ms = 10 s for the server to report that it is holding a request.
        // Without this, silence could simply mean that the login had not arrived yet.
        for (int i = 0; i < 2000 && !c.stalling(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(c.stalling());
        // A wait of 0 looks without blocking, which is enough once the server is known to be
        // holding the login.
        EXPECT_FALSE(channel.WaitReadable(0));
        RecMessage reply;
        c.stall(false);
        ASSERT_EQ(channel.Receive(reply, 20000, kRecMaxMessageBytes, &error), IoStatus::Ok)
            << error;
        // Only the echoed command is compared and not the result, so any answer to the login shows
        // that the connection is served again.
        EXPECT_EQ(reply.header.command, c.command);
    }
    decoder.Stop();
    recorder.Stop();
}

// A request that reaches a logged-in decoder as its stall begins (its session already
// waiting for the next request) is held too: neither carried out nor answered until the
// stall ends.
TEST(DeviceStall, ARequestArrivingAsTheDecodersStallBeginsWaitsForItsEnd) {
    devsim::DecoderServer decoder;
    std::string error;
    ASSERT_TRUE(decoder.Start(0, &error)) << error;
    int fd = ConnectTcp("127.0.0.1", decoder.Port(), 2000, &error);
    ASSERT_GE(fd, 0) << error;
    MessageChannel channel(fd);
    std::vector<std::uint8_t> login(kDecLoginRequestBytes, 0);
    // Copies the five letters without a terminator; the zero-filled buffer provides it. The
    // password field starts kDecTextBytes in.
    std::memcpy(login.data(), "admin", 5);
    std::memcpy(login.data() + kDecTextBytes, "admin", 5);
    ASSERT_TRUE(channel.Send(DEC_CMD_LOGIN, 1, 0, login));
    RecMessage reply;
    // The login must be answered before the stall begins, or the stall would hold the login and
    // not the request sent after it.
    ASSERT_EQ(channel.Receive(reply, 20000, kRecMaxMessageBytes, &error), IoStatus::Ok) << error;
    ASSERT_EQ(reply.header.result, REC_OK);

    decoder.SetStalled(true);
    ASSERT_TRUE(channel.Send(DEC_CMD_STOP, 2, 0, std::vector<std::uint8_t>(kDecSwitchBytes, 0)));
    // The two checks below mean something only once the decoder reports that it is holding the
    // request.
    ASSERT_TRUE(test_wait::Eventually([&] { return decoder.Stalling(); }));
    EXPECT_TRUE(decoder.Switches().empty()) << "carried out during the stall";
    EXPECT_FALSE(channel.WaitReadable(0)) << "answered during the stall";
    decoder.SetStalled(false);
    ASSERT_EQ(channel.Receive(reply, 20000, kRecMaxMessageBytes, &error), IoStatus::Ok) << error;
    EXPECT_EQ(reply.header.command, DEC_CMD_STOP);
    // Exactly one switch: the held request is carried out once the stall ends, neither dropped nor
    // repeated.
    EXPECT_EQ(decoder.Switches().size(), 1u);
    decoder.Stop();
}
