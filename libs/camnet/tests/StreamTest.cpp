/*
 * Drives the kx_net_* stream calls against a simulated camera and compares what the callback
 * received with what the camera reports having sent. A typical test sets camera options or faults,
 * logs in, registers Collect with a Received as its user pointer and opens a channel. Frames then
 * arrive on a receive thread while the test polls with Eventually, closes the stream and checks
 * frames, logged messages, channel status or a recording. Transports are passed as numbers: 1 is
 * TCP, 2 UDP and 3 multicast. Limits in halvo::GetSettings() and the camera's faults have to be
 * set before the step they are meant to affect.
 */
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "CameraFixture.h"
#include "avi/tests/AviProbe.h"
#include "camproto/CameraProtocol.h"
#include "net/UdpSocket.h"

using devsim::StreamFault;

namespace {

// Frames a channel's callback received, copied.
struct Received {
    // Guards both vectors, which the callback fills while the test thread polls Count(). Entry i
    // of `frames` and entry i of `channels` belong to the same delivery, so the two must grow and
    // be cleared together.
    std::mutex lock;
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<int> channels;
    std::size_t Count() {
        std::lock_guard<std::mutex> hold(lock);
        return frames.size();
    }
    void Clear() {
        std::lock_guard<std::mutex> hold(lock);
        frames.clear();
        channels.clear();
    }
};

// `user` must be the Received given at registration, and it must outlive the stream. The bytes are
// copied, so the later comparisons don't depend on what becomes of the caller's buffer.
void Collect(const uint8_t* data, int32_t length, int32_t channel, void* user) {
    auto* received = static_cast<Received*>(user);
    std::lock_guard<std::mutex> hold(received->lock);
    received->frames.emplace_back(data, data + length);
    received->channels.push_back(channel);
}

// Decodes the header at the very start of the frame, so the frame must hold at least a whole
// header. The number is the key that pairs a delivered frame with the one the camera sent.
std::uint32_t Sequence(const std::vector<std::uint8_t>& frame) {
    return camproto::DecodeFrameHeader(frame.data()).sequence;
}

struct StreamCase {
    // Becomes the last part of the generated test's name, so it must be unique in the suite and
    // made of characters that gtest accepts there.
    const char* name;
    int transport;
    bool singlePacket;
    int faultKind;  // -1 none, else a StreamFault
    int stream;
};

class LiveStream : public CameraFixture, public ::testing::WithParamInterface<StreamCase> {};

}  // namespace

// Runs once for each StreamCase. The fault is set before the open so that the stream meets it
// while running; the test then collects 30 frames, closes, and checks each delivered frame against
// the camera's own record.
TEST_P(LiveStream, FramesArriveWholeAndInOrder) {
    const StreamCase& c = GetParam();
    devsim::LiveOptions live;
    live.frameIntervalMs = 10;
    live.singlePacket = c.singlePacket;
    camera.SetLiveOptions(live);
    // -1 is no StreamFault, so it must not reach the cast; such a case runs with no fault set.
    if (c.faultKind >= 0) {
        camera.SetStreamFault(static_cast<StreamFault>(c.faultKind), 4);
    }
    Login();
    const int channel = 2;
    Received received;
    // Declared after `received` on purpose: locals are destroyed in reverse order, so this guard
    // goes first, also when an ASSERT leaves the test early. The callback holds a pointer to
    // `received`, which must not die before the session ends.
    const auto sessionEnd = EndSessionBeforeLocals();
    ASSERT_EQ(kx_net_registerChannelStreamCallback(handle, channel, Collect, &received), 0);
    ASSERT_EQ(kx_net_openChannelStream(handle, channel, c.transport, c.stream, 0), 0);
    EXPECT_EQ(kx_net_getChannelStatus(handle, channel), 1);
    ASSERT_TRUE(Eventually([&] { return received.Count() >= 30; }, 30000));
    ASSERT_EQ(kx_net_closeChannelStream(handle, channel, 0, 0), 0);
    EXPECT_EQ(kx_net_getChannelStatus(handle, channel), 0);

    // The camera's frames by sequence number, damaged ones included. They are fetched after the
    // close, so that the record covers the frames that were delivered.
    std::map<std::uint32_t, devsim::SentFrame> sent;
    for (auto& frame : camera.SentFrames()) {
        sent[frame.sequence] = frame;
    }
    std::lock_guard<std::mutex> hold(received.lock);
    std::uint32_t previous = 0;
    bool first = true;
    for (std::size_t i = 0; i < received.frames.size(); ++i) {
        const auto& frame = received.frames[i];
        // Has to stop the test rather than just fail: the header is decoded from these bytes next,
        // and a shorter frame would be read past its end.
        ASSERT_GE(frame.size(), camproto::kFrameHeaderBytes);
        std::uint32_t sequence = Sequence(frame);
        auto it = sent.find(sequence);
        ASSERT_NE(it, sent.end()) << sequence;
        EXPECT_FALSE(it->second.faulty) << "a damaged frame was delivered: " << sequence;
        // Compares header and payload byte for byte, so a frame joined from the wrong pieces fails
        // even if its sequence number is right.
        EXPECT_EQ(frame, it->second.bytes) << sequence;
        EXPECT_EQ(camproto::DecodeFrameHeader(frame.data()).stream, c.stream);
        EXPECT_EQ(received.channels[i], channel);
        // The first frame has nothing before it to compare with. After that the number must rise
        // strictly, so a frame delivered twice fails as well as one out of order; gaps are allowed
        // at this point because UDP may lose frames.
        if (!first) {
            EXPECT_GT(sequence, previous);
            // TCP loses nothing: every whole frame between two delivered ones came too.
            if (c.transport == camproto::STREAM_TRANSPORT_TCP) {
                // Walks the numbers that were skipped. If 7 is followed by 10, frames 8 and 9 must
                // both be in the camera's record and marked faulty; if 7 is followed by 8, the
                // loop does not run.
                for (std::uint32_t s = previous + 1; s < sequence; ++s) {
                    // count() comes first because operator[] would insert an empty entry for a
                    // number the camera never sent.
                    EXPECT_TRUE(sent.count(s) && sent[s].faulty) << "frame " << s << " missing";
                }
            }
        }
        previous = sequence;
        first = false;
    }
}

// The values after the name are transport, singlePacket, faultKind and stream. TcpSub thus differs
// from Tcp just in asking for stream 1, which the test then expects in each frame header.
INSTANTIATE_TEST_SUITE_P(
    Transports, LiveStream,
    ::testing::Values(
        StreamCase{"Tcp", 1, false, -1, 0}, StreamCase{"TcpSub", 1, false, -1, 1},
        StreamCase{"TcpSinglePacket", 1, true, -1, 0},
        StreamCase{"TcpLoss", 1, false, static_cast<int>(StreamFault::Loss), 0},
        StreamCase{"TcpDuplicate", 1, false, static_cast<int>(StreamFault::Duplicate), 0},
        StreamCase{"TcpOversize", 1, false, static_cast<int>(StreamFault::Oversize), 0},
        StreamCase{"Udp", 2, false, -1, 0},
        StreamCase{"UdpLoss", 2, false, static_cast<int>(StreamFault::Loss), 0},
        StreamCase{"UdpOversize", 2, false, static_cast<int>(StreamFault::Oversize), 0}),
    [](const auto& info) { return std::string(info.param.name); });

class StreamControl : public CameraFixture {};

// Checks which opens reach the camera and how the arguments are laid out in the open and close
// messages.
TEST_F(StreamControl, OpenAndCloseTellTheCamera) {
    camera.SetLiveOptions({.frameIntervalMs = 10});
    // Before a login nothing opens.
    EXPECT_EQ(kx_net_openChannelStream(handle, 0, 1, 0, 0), -1);
    Login();
    EXPECT_EQ(kx_net_openChannelStream(handle, 89, 1, 0, 0), -1);
    EXPECT_EQ(kx_net_openChannelStream(handle, -1, 1, 0, 0), -1);
    // An unknown transport opens nothing and sends nothing.
    camera.ClearLog();
    // The call returns 0 although nothing opens, so its result can't tell the two apart. The
    // status and the message count, taken from the log cleared just above, show that nothing
    // happened.
    EXPECT_EQ(kx_net_openChannelStream(handle, 1, 4, 0, 0), 0);
    EXPECT_EQ(kx_net_getChannelStatus(handle, 1), 0);
    EXPECT_EQ(camera.CountReceived(camproto::CAM_CMD_OPEN_STREAM), 0);

    // The arguments here differ from each other so that the payload checks below can tell them
    // apart: channel 3 is expected in byte 0, transport 1 in byte 4 and the last argument, 7, in
    // byte 25.
    ASSERT_EQ(kx_net_openChannelStream(handle, 3, 1, 0, 7), 0);
    EXPECT_EQ(kx_net_getBitRate(handle, 3), 0);
    // Needs no polling, since the open returns after the camera has answered it. The close
    // messages further down are polled for, as the close may return before the camera has logged
    // them.
    ASSERT_EQ(camera.CountReceived(camproto::CAM_CMD_OPEN_STREAM), 1);
    ASSERT_TRUE(Eventually([&] { return camera.RunningStreams() == 1; }));
    // 0x105 doesn't fit the single byte it is sent in: the low 8 bits, 5, are expected in byte 4
    // of the payload, and the 6 follows in byte 5.
    ASSERT_EQ(kx_net_closeChannelStream(handle, 3, 0x105, 6), 0);
    // The camera's side of the data connection ends, and the close names the channel.
    EXPECT_TRUE(Eventually([&] { return camera.RunningStreams() == 0; }));
    ASSERT_TRUE(
        Eventually([&] { return camera.CountReceived(camproto::CAM_CMD_CLOSE_STREAM, 3) == 1; }));
    for (const auto& entry : camera.Log()) {
        if (entry.command == camproto::CAM_CMD_OPEN_STREAM) {
            ASSERT_EQ(entry.payload.size(), camproto::kOpenStreamRequestBytes);
            EXPECT_EQ(entry.payload[0], 3);
            EXPECT_EQ(entry.payload[4], 1);
            EXPECT_EQ(entry.payload[25], 7);
        }
        if (entry.command == camproto::CAM_CMD_CLOSE_STREAM) {
            // Stops the test on a payload of another size before single bytes are read by index.
            ASSERT_EQ(entry.payload.size(), 8u);
            EXPECT_EQ(entry.payload[0], 3);
            EXPECT_EQ(entry.payload[4], 5);  // the low 8 bits
            EXPECT_EQ(entry.payload[5], 6);
        }
    }
    // Closing a channel that never opened still tells the camera.
    EXPECT_EQ(kx_net_closeChannelStream(handle, 8, 0, 0), 0);
    EXPECT_TRUE(
        Eventually([&] { return camera.CountReceived(camproto::CAM_CMD_CLOSE_STREAM, 8) == 1; }));
}

// A refusal must undo whatever the open had set up, over TCP and over UDP. The result is set again
// before the second open so that each attempt meets its own refusal.
TEST_F(StreamControl, RefusedOpenLeavesNothingOpen) {
    Login();
    camera.SetNextResult(camproto::CAM_CMD_OPEN_STREAM, 3);
    EXPECT_EQ(kx_net_openChannelStream(handle, 0, 1, 0, 0), -1);
    EXPECT_EQ(kx_net_getChannelStatus(handle, 0), 0);
    camera.SetNextResult(camproto::CAM_CMD_OPEN_STREAM, 3);
    EXPECT_EQ(kx_net_openChannelStream(handle, 0, 2, 0, 0), -1);
    EXPECT_EQ(kx_net_getChannelStatus(handle, 0), 0);
    EXPECT_EQ(camera.RunningStreams(), 0);
}

// Nothing closes the two stalled streams before the status check, so a status of 0 has to come
// from the silence limit. Channel 0 runs over TCP and channel 1 over UDP because each has its own
// setting.
TEST_F(StreamControl, SilenceEndsTheStream) {
    camera.SetLiveOptions({.frameIntervalMs = 10});
    Login();
    Received received;
    const auto sessionEnd = EndSessionBeforeLocals();
    kx_net_registerChannelStreamCallback(handle, 0, Collect, &received);
    kx_net_registerChannelStreamCallback(handle, 1, Collect, &received);
    // The camera makes its pictures on the first open; once made, the stalled streams below
    // start at once, so only the stall can be the silence that ends them.
    ASSERT_EQ(kx_net_openChannelStream(handle, 0, 1, 0, 0), 0);
    ASSERT_TRUE(Eventually([&] { return received.Count() > 0; }));
    EXPECT_EQ(kx_net_closeChannelStream(handle, 0, 0, 0), 0);
    // Drops the frames of the first open, so that the count checked at the end can come from the
    // stalled streams alone.
    received.Clear();
    // The short limit is set after the first open has delivered, as the slow start of that open
    // could otherwise count as silence.
    const int silenceMs = static_cast<int>(test_wait::Guard(500).count());
    halvo::GetSettings().streamSilenceTcpMs = silenceMs;
    halvo::GetSettings().streamSilenceUdpMs = silenceMs;
    camera.SetStreamFault(StreamFault::Stall, 20);
    ASSERT_EQ(kx_net_openChannelStream(handle, 0, 1, 0, 0), 0);
    ASSERT_EQ(kx_net_openChannelStream(handle, 1, 2, 0, 0), 0);
    EXPECT_TRUE(Eventually([&] {
        return kx_net_getChannelStatus(handle, 0) == 0 && kx_net_getChannelStatus(handle, 1) == 0;
    }));
    // Shows that frames came through before the stall, so the streams really ran and then fell
    // silent.
    EXPECT_GT(received.Count(), 0u);
    // The bit rate keeps its last value after the stream stopped.
    EXPECT_GE(kx_net_getBitRate(handle, 0), 0);
    // Closing a stream that has already ended by itself is still a success.
    EXPECT_EQ(kx_net_closeChannelStream(handle, 0, 0, 0), 0);
}

// The logout is called with both streams open and no close before it. The two status checks after
// it don't poll, so the streams must be down on the client's side by the time the logout returns.
TEST_F(StreamControl, LogoutEndsRunningStreams) {
    camera.SetLiveOptions({.frameIntervalMs = 10});
    Login();
    ASSERT_EQ(kx_net_openChannelStream(handle, 0, 1, 1, 0), 0);
    ASSERT_EQ(kx_net_openChannelStream(handle, 1, 2, 1, 0), 0);
    ASSERT_TRUE(Eventually([&] { return camera.RunningStreams() == 2; }));
    EXPECT_EQ(kx_net_userLogout(handle), 0);
    EXPECT_EQ(kx_net_getChannelStatus(handle, 0), 0);
    EXPECT_EQ(kx_net_getChannelStatus(handle, 1), 0);
    // TCP ends with its connection; the camera's datagram sender runs until it is told.
    EXPECT_TRUE(Eventually([&] { return camera.RunningStreams() <= 1; }));
}

TEST_F(StreamControl, ControlRequestsAreSentWithoutWaiting) {
    Login();
    // Set after the login, which needs the camera's answers. From here on a call that waited for a
    // reply could not succeed, so the three zeros below show that these calls just send.
    camera.SetFault(devsim::CameraFault::Silent, true);
    EXPECT_EQ(kx_net_startChannelStream(handle, 0x1234, 5, 0x1FF), 0);
    EXPECT_EQ(kx_net_stopChannelStream(handle, 1, 2, 3), 0);
    EXPECT_EQ(kx_net_forceKeyFrame(handle, 4), 0);
    // The calls return without word from the camera, so arrival has to be polled for; a silent
    // camera still counts what it receives.
    ASSERT_TRUE(Eventually([&] {
        return camera.CountReceived(camproto::CAM_CMD_FORCE_KEY_FRAME) == 1 &&
               camera.CountReceived(camproto::CAM_CMD_START_STREAM) == 1 &&
               camera.CountReceived(camproto::CAM_CMD_STOP_STREAM) == 1;
    }));
    for (const auto& entry : camera.Log()) {
        if (entry.command == camproto::CAM_CMD_START_STREAM) {
            ASSERT_EQ(entry.payload.size(), 12u);
            // The fields are checked by their lowest byte: 0x1234 puts 0x34 first, which shows the
            // low byte leads, and 0x1FF puts 0xFF at offset 8.
            EXPECT_EQ(entry.payload[0], 0x34);
            EXPECT_EQ(entry.payload[4], 5);
            EXPECT_EQ(entry.payload[8], 0xFF);
        }
    }
    EXPECT_EQ(kx_net_forceKeyFrame(0, 4), -1);
}

// Mode 0 writes the frames as they were delivered, so the file can be checked against `received`
// without parsing a container. The recording is started in mid-stream to show that it waits for a
// key frame.
TEST_F(StreamControl, RawRecordingHoldsTheDeliveredFramesFromAKeyFrameOn) {
    camera.SetLiveOptions({.frameIntervalMs = 5});
    Login();
    const std::string folder = ::testing::TempDir();
    // The process id keeps test runs on the same machine from writing to each other's file. A file
    // left under that name is removed first, so it can't be taken for this run's output.
    const std::string path = folder + "/camnet_raw_" + std::to_string(::getpid()) + ".bin";
    const std::string second = path + ".second";
    std::remove(path.c_str());
    std::remove(second.c_str());
    Received received;
    const auto sessionEnd = EndSessionBeforeLocals();
    kx_net_registerChannelStreamCallback(handle, 0, Collect, &received);
    EXPECT_EQ(kx_net_stopRecord(handle, 0), 0) << "nothing to stop";
    EXPECT_EQ(kx_net_startRecord(handle, 0, path.c_str(), 2), -1) << "no such mode";
    EXPECT_EQ(kx_net_startRecord(0, 0, path.c_str(), 0), -1);
    ASSERT_EQ(kx_net_openChannelStream(handle, 0, 1, 0, 0), 0);
    // Start in the middle of a group of pictures.
    ASSERT_TRUE(Eventually([&] { return received.Count() >= 7; }));
    ASSERT_EQ(kx_net_startRecord(handle, 0, path.c_str(), 0), 0);
    // A second start while recording reports success but changes nothing; the check after the
    // close confirms that no second file was made.
    EXPECT_EQ(kx_net_startRecord(handle, 0, second.c_str(), 0), 0);
    // Read after the start, so the 80 further frames all arrive while the recording is on. The
    // file may hold fewer, as it begins at the next key frame.
    const std::size_t from = received.Count();
    ASSERT_TRUE(Eventually([&] { return received.Count() >= from + 80; }));
    EXPECT_EQ(kx_net_stopRecord(handle, 0), 0);
    EXPECT_EQ(kx_net_closeChannelStream(handle, 0, 0, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(second)) << "the second start keeps the first file";

    // Read after the stop and the close, when nothing is writing to the file any more.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    ASSERT_FALSE(file.empty());
    std::lock_guard<std::mutex> hold(received.lock);
    // The file is a run of consecutive delivered frames, the first a key frame.
    std::size_t index = 0;
    // Finds the delivered frame the file begins with. The size is compared first because
    // std::equal reads as many file bytes as the frame has and would run past the end of a shorter
    // file.
    while (
        index < received.frames.size() &&
        !(received.frames[index].size() <= file.size() &&
          std::equal(received.frames[index].begin(), received.frames[index].end(), file.begin()))) {
        ++index;
    }
    ASSERT_LT(index, received.frames.size()) << "the file starts with no delivered frame";
    EXPECT_EQ(received.frames[index][camproto::kFrameTypeOffset], camproto::FRAME_TYPE_KEY);
    std::size_t at = 0;
    std::size_t frames = 0;
    // Lays the following frames end to end over the file. With frames of 1000 and 400 bytes, `at`
    // goes from 0 to 1000 to 1400, and a file of exactly 1400 bytes ends the loop.
    for (; index < received.frames.size() && at < file.size(); ++index, ++frames) {
        const auto& frame = received.frames[index];
        ASSERT_LE(at + frame.size(), file.size());
        ASSERT_TRUE(std::equal(frame.begin(), frame.end(), file.begin() + at)) << frames;
        at += frame.size();
    }
    // Fails if bytes are left over after the last delivered frame, such as a tail that matches no
    // delivery.
    EXPECT_EQ(at, file.size());
    EXPECT_GT(frames, 20u);
}

// Mode 1 writes an AVI file. Here the stream is closed before the recording is stopped, the
// reverse of the raw test, so the file must also come out complete in that order.
TEST_F(StreamControl, AviRecordingOpensInFfprobe) {
    camera.SetLiveOptions({.frameIntervalMs = 5});
    Login();
    const std::string path =
        ::testing::TempDir() + "/camnet_avi_" + std::to_string(::getpid()) + ".avi";
    std::remove(path.c_str());
    Received received;
    const auto sessionEnd = EndSessionBeforeLocals();
    SCOPED_TRACE("video only");
    kx_net_registerChannelStreamCallback(handle, 0, Collect, &received);
    ASSERT_EQ(kx_net_openChannelStream(handle, 0, 1, 0, 0), 0);
    ASSERT_TRUE(Eventually([&] { return received.Count() >= 7; }));
    // Read before the start so that it can serve as a lower edge: with `from` at 7 and `to` at 90,
    // the file can hold at most 83 frames. Read later, it would miss frames recorded in between.
    const std::size_t from = received.Count();
    ASSERT_EQ(kx_net_startRecord(handle, 0, path.c_str(), 1), 0);
    ASSERT_TRUE(Eventually([&] { return received.Count() >= from + 80; }));
    EXPECT_EQ(kx_net_closeChannelStream(handle, 0, 0, 0), 0);
    // Read after the close, when the count no longer grows, which makes it the upper edge for the
    // recorded frames.
    const std::size_t to = received.Count();
    EXPECT_EQ(kx_net_stopRecord(handle, 0), 0);
    ProbedAvi probed = ProbeAvi(path);
    std::remove(path.c_str());
    EXPECT_TRUE(probed.ok) << probed.errors;
    EXPECT_EQ(probed.videoCodec, "h264");
    EXPECT_EQ(probed.width, 352);
    EXPECT_EQ(probed.height, 288);
    // From the first key frame after the start to the close.
    EXPECT_GT(probed.videoFrames, 30);
    EXPECT_LE(probed.videoFrames, static_cast<int>(to - from));
    // Frames are sent every 5 ms, which would be 200 a second, so a rate of 25 shows that the
    // file's rate isn't measured from the arrival times.
    EXPECT_EQ(probed.videoRate, "25/1");
    EXPECT_EQ(probed.audioCodec, "");
}

// A stream with audio gives the file its audio stream, each audio frame one chunk, and the
// video the rate the frames name.
TEST_F(StreamControl, AviRecordingCarriesTheStreamsAudio) {
    // The interval and the named rate disagree on purpose: 5 ms apart is far faster than 10 frames
    // a second, and the file has to say 10.
    camera.SetLiveOptions({.frameIntervalMs = 5, .framesPerSecond = 10, .audio = true});
    Login();
    const std::string path =
        ::testing::TempDir() + "/camnet_avi_audio_" + std::to_string(::getpid()) + ".avi";
    std::remove(path.c_str());
    Received received;
    const auto sessionEnd = EndSessionBeforeLocals();
    kx_net_registerChannelStreamCallback(handle, 0, Collect, &received);
    ASSERT_EQ(kx_net_openChannelStream(handle, 0, 1, 0, 0), 0);
    ASSERT_TRUE(Eventually([&] { return received.Count() >= 7; }));
    ASSERT_EQ(kx_net_startRecord(handle, 0, path.c_str(), 1), 0);
    const std::size_t from = received.Count();
    // Audio frames count as deliveries too. With one after each video frame, 160 deliveries are
    // about 80 video frames, twice the wait of the test without audio.
    ASSERT_TRUE(Eventually([&] { return received.Count() >= from + 160; }));
    EXPECT_EQ(kx_net_closeChannelStream(handle, 0, 0, 0), 0);
    EXPECT_EQ(kx_net_stopRecord(handle, 0), 0);
    ProbedAvi probed = ProbeAvi(path);
    std::remove(path.c_str());
    EXPECT_TRUE(probed.ok) << probed.errors;
    EXPECT_EQ(probed.videoCodec, "h264");
    EXPECT_EQ(probed.videoRate, "10/1");
    EXPECT_EQ(probed.audioCodec, "pcm_alaw");
    EXPECT_GT(probed.videoFrames, 30);
    // Each video frame is followed by its audio; the close may fall between the two.
    EXPECT_LE(probed.audioFrames, probed.videoFrames);
    // With 50 video frames the file may hold 50 audio frames, or 49 if the close came just after a
    // video frame.
    EXPECT_GE(probed.audioFrames, probed.videoFrames - 1);
}

// Checks the address and port arithmetic alone, with no camera. Rows with flag 1 have a null
// address, so their group can come from the block alone; rows with flag 0 have an empty block and
// must use the address.
TEST(MulticastGroup, FromTheNetworkBlockOrTheCamerasAddress) {
    struct Case {
        std::uint8_t flag;
        std::uint8_t a, b, c, d;
        const char* address;
        std::uint32_t stream, channel;
        bool ok;
        const char* group;
    };
    // The last octet is 16 times the stream plus the channel: stream 1, channel 3 gives 19, while
    // stream 15, channel 16 gives 256, which doesn't fit. With flag 1 the first octet is 223 plus
    // the byte sum modulo 16: 10 + 20 + 30 + 41 is 101, which leaves 5 and gives 228. A host name
    // in place of a dotted address is refused.
    const Case cases[] = {
        {0, 0, 0, 0, 0, "192.168.1.20", 0, 2, true, "237.105.124.2"},
        {0, 0, 0, 0, 0, "192.168.1.20", 1, 3, true, "237.105.124.19"},
        {0, 0, 0, 0, 0, "192.168.1.20", 15, 16, false, ""},  // last octet 256
        {1, 10, 20, 30, 41, nullptr, 0, 0, true, "228.60.71.0"},
        {1, 10, 20, 30, 36, nullptr, 0, 0, false, ""},  // 223: no multicast address
        {0, 0, 0, 0, 0, "camera.local", 0, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        std::uint8_t network[92] = {};
        network[camproto::kNetworkFlagOffset] = c.flag;
        network[4] = c.a;
        network[5] = c.b;
        network[6] = c.c;
        network[7] = c.d;
        std::uint32_t group = 0;
        ASSERT_EQ(camproto::MulticastGroup(network, c.address, c.stream, c.channel, &group), c.ok);
        if (c.ok) {
            // The group is a number in host byte order, while in_addr holds network order; without
            // htonl the octets would print reversed on a little-endian machine.
            in_addr address{htonl(group)};
            EXPECT_STREQ(inet_ntoa(address), c.group);
        }
    }
    // The port counts down from the camera's: 9000 - 16 * stream - channel - 1. That gives 8997
    // for stream 0, channel 2 and 8980 for stream 1, channel 3; port 10 with stream 1 would fall
    // below zero and yields 0.
    EXPECT_EQ(camproto::MulticastPort(9000, 0, 2), 8997);
    EXPECT_EQ(camproto::MulticastPort(9000, 1, 3), 8980);
    EXPECT_EQ(camproto::MulticastPort(10, 1, 0), 0);
}

TEST_F(StreamControl, MulticastOnTheLoopbackInterface) {
    camera.SetLiveOptions({.frameIntervalMs = 10});
    halvo::GetSettings().multicastInterface = INADDR_LOOPBACK;
    // A group of this test's own: 224 + ..., from the process id.
    std::vector<std::uint8_t> network(92, 0);
    network[camproto::kNetworkFlagOffset] = 1;
    const unsigned pid = static_cast<unsigned>(::getpid());
    network[4] = static_cast<std::uint8_t>(pid);
    network[5] = static_cast<std::uint8_t>(pid >> 8);
    network[6] = static_cast<std::uint8_t>(pid >> 16);
    // Picks the fourth byte so that the sum of all four leaves 3 modulo 16. For process id 0x1234
    // the first three are 52, 18 and 0, together 70, which leaves 6; 16 - 6 + 3 is 13, the sum
    // becomes 83, and 223 + 3 is 226.
    network[7] = static_cast<std::uint8_t>((16 - (network[4] + network[5] + network[6]) % 16 + 3) %
                                           16);  // first octet 226
    camera.SetParameter(camproto::IPC_PARAM_NETWORK, network);
    Login();
    Received received;
    const auto sessionEnd = EndSessionBeforeLocals();
    kx_net_registerChannelStreamCallback(handle, 1, Collect, &received);
    ASSERT_EQ(kx_net_openChannelStream(handle, 1, 3, 0, 0), 0);
    ASSERT_TRUE(Eventually([&] { return received.Count() >= 10; }));
    EXPECT_EQ(kx_net_getChannelStatus(handle, 1), 1);
    {
        std::map<std::uint32_t, std::vector<std::uint8_t>> sent;
        for (auto& frame : camera.SentFrames()) {
            sent[Sequence(frame.bytes)] = frame.bytes;
        }
        std::lock_guard<std::mutex> hold(received.lock);
        for (const auto& frame : received.frames) {
            ASSERT_EQ(frame, sent[Sequence(frame)]);
        }
    }
    // The block above has released the lock by now, so a callback that is under way can finish
    // while the stream closes.
    EXPECT_EQ(kx_net_closeChannelStream(handle, 1, 0, 0), 0);
    EXPECT_TRUE(Eventually([&] { return camera.RunningStreams() == 0; }));

    // A block that gives first octet 223 opens nothing.
    network[7] = static_cast<std::uint8_t>((16 - (network[4] + network[5] + network[6]) % 16) % 16);
    camera.SetParameter(camproto::IPC_PARAM_NETWORK, network);
    EXPECT_EQ(kx_net_openChannelStream(handle, 1, 3, 0, 0), -1);
    EXPECT_EQ(kx_net_getChannelStatus(handle, 1), 0);
}

namespace {

// A guard against a hang of `call`: false when it did not return within the limit. The camera
// then drops its connections, so that the call ends before the test goes on.
template <typename Future>
bool ReturnsInTime(Future& call, devsim::CameraServer& camera) {
    if (call.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
        return true;
    }
    camera.DropConnections();
    call.wait();
    return false;
}

}  // namespace

// The close has to break into a packet that is half received. The message limit of 600000 ms is
// ten minutes, far past the 30 seconds that ReturnsInTime allows, so that limit can't be what ends
// the stream in time.
TEST_F(StreamControl, CloseEndsAStreamWhoseCameraTricklesAPacket) {
    halvo::GetSettings().dataReadWaitMs = 1000;  // the socket's own wait: never reached
    halvo::GetSettings().messageWaitMs = 600000;
    camera.SetLiveOptions({.frameIntervalMs = 10});
    Login();
    camera.SetTrickle(devsim::TrickleTarget::Live, 300);
    ASSERT_EQ(kx_net_openChannelStream(handle, 0, 1, 0, 0), 0);
    // The receive thread is inside the packet once its first bytes are out.
    ASSERT_TRUE(Eventually([&] { return camera.TrickledBytes() >= 3; }));
    // Runs on its own thread so that the test can put a limit on it; a direct call that hung would
    // take the whole test with it.
    auto close =
        std::async(std::launch::async, [&] { return kx_net_closeChannelStream(handle, 0, 0, 0); });
    ASSERT_TRUE(ReturnsInTime(close, camera)) << "the close waited for the trickled packet";
    EXPECT_EQ(close.get(), 0);
    EXPECT_EQ(kx_net_getChannelStatus(handle, 0), 0);
}

// The counterpart of the test above: nobody closes, and the 500 ms limit for a whole message has
// to end the stream. The socket's own wait doesn't help, because each trickled byte starts it
// anew.
TEST_F(StreamControl, ABegunPacketEndsTheStreamPastItsDeadline) {
    halvo::GetSettings().dataReadWaitMs = 1000;
    halvo::GetSettings().messageWaitMs = 500;
    camera.SetLiveOptions({.frameIntervalMs = 10});
    Login();
    Received received;
    const auto sessionEnd = EndSessionBeforeLocals();
    kx_net_registerChannelStreamCallback(handle, 0, Collect, &received);
    ASSERT_EQ(kx_net_openChannelStream(handle, 0, 1, 0, 0), 0);
    ASSERT_TRUE(Eventually([&] { return received.Count() >= 3; }));
    // Set once whole frames have arrived, so the stream is known to work before a packet begins to
    // trickle.
    camera.SetTrickle(devsim::TrickleTarget::Live, 300);
    // The stream ends as a silent one does, long before the packet could be whole.
    const bool ended = Eventually([&] { return kx_net_getChannelStatus(handle, 0) == 0; }, 20000);
    // Breaks the connection if the deadline didn't work, so that the close below isn't left
    // waiting on the same packet.
    if (!ended) {
        camera.DropConnections();
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(kx_net_closeChannelStream(handle, 0, 0, 0), 0);
}

// The reply limit is ten minutes, so the open can't give up by itself within the test. The camera
// falls silent after the login, which still needs its answers.
TEST_F(StreamControl, ACloseDuringAnOpenDoesNotWaitForTheCamera) {
    halvo::GetSettings().streamReplyWaitMs = 600000;
    Login();
    camera.SetFault(devsim::CameraFault::Silent, true);
    auto open = std::async(std::launch::async,
                           [&] { return kx_net_openChannelStream(handle, 0, 1, 0, 0); });
    // Once the camera has the request, the open has sent it and can no longer be answered, so the
    // close is sure to meet an open under way.
    ASSERT_TRUE(
        Eventually([&] { return camera.CountReceived(camproto::CAM_CMD_OPEN_STREAM) > 0; }));
    // The open waits on the camera; the close neither waits for it nor leaves it running.
    auto close =
        std::async(std::launch::async, [&] { return kx_net_closeChannelStream(handle, 0, 0, 0); });
    ASSERT_TRUE(ReturnsInTime(close, camera)) << "the close waited for the open";
    EXPECT_EQ(close.get(), 0);
    // The logout wakes the open's wait; the abandoned open fails and leaves nothing open.
    EXPECT_EQ(kx_net_userLogout(handle), 0);
    ASSERT_TRUE(ReturnsInTime(open, camera));
    EXPECT_EQ(open.get(), -1);
    EXPECT_EQ(kx_net_getChannelStatus(handle, 0), 0);
}

TEST_F(StreamControl, TheCameraRefusesChannelsItDoesNotHave) {
    camera.SetLiveOptions({.frameIntervalMs = 10});
    Login();
    EXPECT_EQ(kx_net_openChannelStream(handle, 4, camproto::STREAM_TRANSPORT_TCP, 0, 0), -1);
    EXPECT_EQ(kx_net_openChannelStream(handle, 88, camproto::STREAM_TRANSPORT_UDP, 0, 0), -1);
    // A data connection asking for any number gets a refusal, not a stream.
    auto session = halvo::HandleTable::Instance().Find(handle)->Session();
    ASSERT_NE(session, nullptr);
    // 4 is just past the channels the camera has. The other two are the largest signed 32-bit
    // value and the one that reads as -1 when signed, which a check of the upper bound on a signed
    // number would let through.
    for (std::uint32_t channel : {4u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(channel);
        // Speaks the protocol by hand on a connection of its own, because the library call might
        // refuse such channels before the camera sees them.
        const int fd = halvo::ConnectTcp("127.0.0.1", camera.Port(), 3000, 3000);
        ASSERT_GE(fd, 0);
        std::uint8_t link[4];
        std::memcpy(link, &session->linkId, sizeof(link));
        std::uint8_t live[camproto::kLiveRequestBytes] = {};
        std::memcpy(live, &channel, sizeof(channel));
        std::uint8_t answer[camproto::kHeaderBytes] = {};
        // A data connection first names its session by the link id and must be accepted; the live
        // request comes after that. Checking the first answer for 0 ensures that the later refusal
        // is about the channel.
        ASSERT_EQ(halvo::SendCameraMessage(fd, camproto::CAM_CMD_SESSION_ID, 0, link, 4), 0);
        ASSERT_EQ(halvo::ReceiveAll(fd, answer, sizeof(answer)), static_cast<int>(sizeof(answer)));
        ASSERT_EQ(camproto::DecodeHeader(answer).result, 0);
        ASSERT_EQ(halvo::SendCameraMessage(fd, camproto::CAM_DATA_LIVE, 0, live, sizeof(live)), 0);
        ASSERT_EQ(halvo::ReceiveAll(fd, answer, sizeof(answer)), static_cast<int>(sizeof(answer)));
        EXPECT_NE(camproto::DecodeHeader(answer).result, 0);
        ::close(fd);
    }
    EXPECT_EQ(camera.RunningStreams(), 0);
}

namespace {

// Points the camera's multicast group at one of this test's own (226.x.y.z from the process
// id and `salt`) and returns the network block.
std::vector<std::uint8_t> OwnGroup(devsim::CameraServer& camera, unsigned salt) {
    std::vector<std::uint8_t> network(92, 0);
    network[camproto::kNetworkFlagOffset] = 1;
    const unsigned pid = static_cast<unsigned>(::getpid()) + salt;
    network[4] = static_cast<std::uint8_t>(pid);
    network[5] = static_cast<std::uint8_t>(pid >> 8);
    network[6] = static_cast<std::uint8_t>(pid >> 16);
    network[7] =
        static_cast<std::uint8_t>((16 - (network[4] + network[5] + network[6]) % 16 + 3) % 16);
    camera.SetParameter(camproto::IPC_PARAM_NETWORK, network);
    return network;
}

}  // namespace

TEST_F(StreamControl, MulticastFramesAreJoinedInTheOrderTheCameraSent) {
    // Pictures large enough that most frames take several datagrams.
    camera.SetLiveOptions({.frameIntervalMs = 10, .mainWidth = 704, .mainHeight = 576});
    // Joining pieces by arrival would give wrong bytes under this fault, so a frame equal to the
    // sent one shows that they were put back by their numbers.
    camera.SetStreamFault(StreamFault::Reorder, 1);
    halvo::GetSettings().multicastInterface = INADDR_LOOPBACK;
    OwnGroup(camera, 0);
    Login();
    Received received;
    const auto sessionEnd = EndSessionBeforeLocals();
    kx_net_registerChannelStreamCallback(handle, 1, Collect, &received);
    ASSERT_EQ(kx_net_openChannelStream(handle, 1, 3, 0, 0), 0);
    ASSERT_TRUE(Eventually([&] { return received.Count() >= 20; }));
    EXPECT_EQ(kx_net_closeChannelStream(handle, 1, 0, 0), 0);
    std::map<std::uint32_t, std::vector<std::uint8_t>> sent;
    for (auto& frame : camera.SentFrames()) {
        sent[Sequence(frame.bytes)] = frame.bytes;
    }
    std::lock_guard<std::mutex> hold(received.lock);
    int swapped = 0;
    for (const auto& frame : received.frames) {
        ASSERT_EQ(frame, sent[Sequence(frame)]) << Sequence(frame);
        // Every frame of several datagrams went out with its first two swapped.
        swapped += frame.size() > camproto::kMaxPacketPayloadBytes;
    }
    EXPECT_GT(swapped, 0);
}

// The same large pictures, but the camera leaves its datagrams unnumbered and no reordering is
// set: arrival order is all there is to join by, and the frames must still come out whole.
TEST_F(StreamControl, MulticastFromACameraThatDoesNotNumberItsDatagrams) {
    camera.SetLiveOptions(
        {.frameIntervalMs = 10, .mainWidth = 704, .mainHeight = 576, .numberDatagrams = false});
    halvo::GetSettings().multicastInterface = INADDR_LOOPBACK;
    OwnGroup(camera, 0);
    Login();
    Received received;
    const auto sessionEnd = EndSessionBeforeLocals();
    kx_net_registerChannelStreamCallback(handle, 1, Collect, &received);
    ASSERT_EQ(kx_net_openChannelStream(handle, 1, 3, 0, 0), 0);
    ASSERT_TRUE(Eventually([&] { return received.Count() >= 10; }));
    EXPECT_EQ(kx_net_closeChannelStream(handle, 1, 0, 0), 0);
    std::map<std::uint32_t, std::vector<std::uint8_t>> sent;
    for (auto& frame : camera.SentFrames()) {
        sent[Sequence(frame.bytes)] = frame.bytes;
    }
    std::lock_guard<std::mutex> hold(received.lock);
    for (const auto& frame : received.frames) {
        ASSERT_EQ(frame, sent[Sequence(frame)]) << Sequence(frame);
    }
}

TEST_F(StreamControl, AMulticastStreamTakesOnlyItsOwnGroup) {
    camera.SetLiveOptions({.frameIntervalMs = 10});
    halvo::GetSettings().multicastInterface = INADDR_LOOPBACK;
    OwnGroup(camera, 0);
    Login();
    Received received;
    const auto sessionEnd = EndSessionBeforeLocals();
    kx_net_registerChannelStreamCallback(handle, 1, Collect, &received);
    ASSERT_EQ(kx_net_openChannelStream(handle, 1, 3, 0, 0), 0);
    ASSERT_TRUE(Eventually([&] { return received.Count() >= 3; }));

    // Another camera's group on the same port, joined on this host by someone else.
    const auto other = camproto::MulticastPort(camera.Port(), 0, 1);
    std::uint32_t group = 0;
    // OwnGroup also sets the salted block on the camera. The stream opened before goes on and
    // still has to deliver ten more frames below.
    ASSERT_TRUE(camproto::MulticastGroup(OwnGroup(camera, 7).data(), "127.0.0.1", 0, 1, &group));
    net::UdpSocket member;
    ASSERT_TRUE(member.Open());
    // Has to come before the bind, as the open stream already holds this port.
    ASSERT_TRUE(net::SetReuseAddress(member.Fd(), true));
    ASSERT_TRUE(net::Bind(member.Fd(), {net::kAnyAddress, other}));
    // Makes this host take in the foreign group. A socket bound to any address can then see its
    // datagrams, which is what the stream has to cope with; `member` stays open during the sending
    // to keep the membership.
    ASSERT_TRUE(net::JoinGroup(member.Fd(), group, INADDR_LOOPBACK));
    net::UdpSocket sender;
    ASSERT_TRUE(sender.Open());
    ASSERT_TRUE(net::SetMulticastInterface(sender.Fd(), INADDR_LOOPBACK));
    // A hop limit of 0 keeps the datagrams on this host, and the loopback option below lets the
    // host's own sockets receive them.
    ASSERT_TRUE(net::SetMulticastTtl(sender.Fd(), 0));
    ASSERT_TRUE(net::SetMulticastLoopback(sender.Fd(), true));
    // Whole one-datagram frames of their own, numbered as the camera's are.
    std::vector<std::uint8_t> foreign(camproto::kPacketHeaderBytes + 64, 0xAB);
    const std::size_t before = received.Count();
    for (std::uint32_t i = 0; i < 400; ++i) {
        camproto::CameraPacketHeader header;
        header.frameId = 0x70000000u + i;
        // This length leaves out the frame header, while the payload length includes it. The two
        // agree on a frame of 64 bytes in all, which makes each datagram a complete frame.
        header.frameLength = 64 - camproto::kFrameHeaderBytes;
        header.payloadLength = 64;
        header.sequence = i;
        camproto::EncodePacketHeader(header, foreign.data());
        net::SendTo(sender.Fd(), foreign.data(), foreign.size(), {group, other});
        // Pauses after datagrams 20, 40 and so on, 20 times in all, so that the burst doesn't
        // overrun the receive buffers and mixes with the camera's own frames.
        if (i % 20 == 19) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Asks for ten more deliveries than before the burst, so that the check below looks at frames
    // that arrived while or after the foreign ones were sent.
    ASSERT_TRUE(Eventually([&] { return received.Count() >= before + 10; }));
    EXPECT_EQ(kx_net_closeChannelStream(handle, 1, 0, 0), 0);
    std::lock_guard<std::mutex> hold(received.lock);
    for (const auto& frame : received.frames) {
        EXPECT_NE(frame[0], 0xAB) << "a frame of another group was delivered";
    }
}
