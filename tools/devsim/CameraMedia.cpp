// The media side of a simulated camera on data connections: the firmware upgrade
// receiver, pictures, recording downloads, playback and talk.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "devsim/CameraServer.h"
#include "devsim/CameraWire.h"
#include "devsim/VideoClip.h"
#include "net/UdpSocket.h"

namespace devsim {

using namespace camproto;

namespace {

// Result byte for a refused upgrade, picture, download or playback; accepted requests are answered
// with 0. Talk uses its own values.
constexpr std::uint8_t kRefused = 3;

// Skips bytes 8 to 11, the payload length, and 16 to 19, the block index. A firmware block with
// anything else set in its header is refused by ServeUpgrade.
bool ZeroExceptLengthAndIndex(const std::uint8_t* header) {
    for (std::size_t i = 0; i < kPacketHeaderBytes; ++i) {
        bool field = (i >= 8 && i < 12) || (i >= 16 && i < 20);
        if (!field && header[i] != 0) {
            return false;
        }
    }
    return true;
}

// Media blocks of `bytes`, at most 1400 payload bytes each.
std::vector<Bytes> Blocks(const Bytes& bytes, std::uint32_t frameId, std::uint32_t frameLength) {
    std::vector<Bytes> blocks;
    // 2900 bytes give blocks of 1400, 1400 and 100, each with the same frame id and length; empty
    // input gives no block.
    for (std::size_t at = 0; at < bytes.size(); at += kMaxPacketPayloadBytes) {
        std::size_t part = std::min(kMaxPacketPayloadBytes, bytes.size() - at);
        Bytes block(kPacketHeaderBytes + part);
        CameraPacketHeader header;
        header.frameId = frameId;
        header.frameLength = frameLength;
        header.payloadLength = static_cast<std::uint32_t>(part);
        EncodePacketHeader(header, block.data());
        std::memcpy(block.data() + kPacketHeaderBytes, bytes.data() + at, part);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

}  // namespace

// True only when the full time passed quietly and the server still runs; a poll error counts as an
// end, like a close.
bool CameraServer::Pause(int fd, int ms) {
    pollfd waiter{fd, POLLIN, 0};
    // Readable here means the client closed (or sent what the camera does not expect).
    return ::poll(&waiter, 1, ms) == 0 && running_.load();
}

// A running upgrade keeps the copy it took at its start. mediaLock_ guards this and the picture,
// recording, playback and talk state below.
void CameraServer::SetUpgradeOptions(const UpgradeOptions& options) {
    std::lock_guard<std::mutex> guard(mediaLock_);
    upgrade_ = options;
}

// Holds one entry for each accepted upgrade, broken-off ones included, added when its transfer
// ends. Refused requests leave none.
std::vector<ReceivedUpgrade> CameraServer::Upgrades() {
    std::lock_guard<std::mutex> guard(mediaLock_);
    return upgrades_;
}

// The request's first four bytes announce the image size. After an accepting reply the client
// sends numbered blocks until that many bytes are in, then the camera sends its progress reports
// and waits for the client to close.
void CameraServer::ServeUpgrade(Connection& connection, const Bytes& request) {
    UpgradeOptions options;
    {
        std::lock_guard<std::mutex> guard(mediaLock_);
        options = upgrade_;
    }
    // sendLock is held for the whole write, so a frame cannot be mixed with that of another thread
    // using the same lock.
    auto reply = [&](std::uint16_t command, std::uint8_t result, const Bytes& payload) {
        Bytes frame = Frame(command, 0, result, payload);
        std::lock_guard<std::mutex> guard(connection.sendLock);
        return WriteAll(connection.fd, frame.data(), frame.size());
    };
    if (request.size() < 4 || options.refuse) {
        reply(CAM_DATA_UPGRADE, kRefused, {});
        return;
    }
    ReceivedUpgrade received;
    received.announced = le::LoadU32(request.data());
    // Called exactly once on each way out after acceptance, so that tests can also inspect a
    // partial transfer.
    auto keep = [&] {
        std::lock_guard<std::mutex> guard(mediaLock_);
        upgrades_.push_back(received);
    };
    if (!reply(CAM_DATA_UPGRADE, 0, {})) {
        keep();
        return;
    }
    std::uint8_t header[kPacketHeaderBytes];
    std::uint8_t block[kMaxPacketPayloadBytes];
    // An announced size of 0 skips the loop and counts as a complete upgrade.
    while (received.bytes.size() < received.announced) {
        // 0 stalls before the first block and a negative value never stalls. The record is stored
        // before the wait, so it can be read while the client still hangs.
        if (options.stallAfterBlocks >= 0 &&
            received.blockSizes.size() == static_cast<std::size_t>(options.stallAfterBlocks)) {
            keep();
            // Unread blocks keep the socket readable: only the client's close ends the wait.
            for (;;) {
                pollfd waiter{connection.fd, POLLRDHUP, 0};
                if (::poll(&waiter, 1, 100) != 0 || !running_.load()) {
                    return;
                }
            }
        }
        if (!ReadExactly(connection.fd, header, sizeof(header))) {
            keep();
            return;
        }
        CameraPacketHeader packet = DecodePacketHeader(header);
        // At least 1 here because of the loop condition, so the subtraction cannot wrap.
        std::size_t left = received.announced - received.bytes.size();
        // The length is checked before the payload is read because `block` holds only
        // kMaxPacketPayloadBytes. Indexes must rise from 0 without gaps: after two blocks, only
        // index 2 is taken.
        if (packet.payloadLength == 0 || packet.payloadLength > kMaxPacketPayloadBytes ||
            packet.payloadLength > left || packet.blockIndex != received.blockSizes.size() ||
            !ZeroExceptLengthAndIndex(header) ||
            !ReadExactly(connection.fd, block, packet.payloadLength)) {
            Trace("camera: firmware block %zu refused", received.blockSizes.size());
            keep();
            return;  // the connection closes: the client sees a short read
        }
        // Also advances the index expected next and the count that the stall option watches.
        received.blockSizes.push_back(packet.payloadLength);
        received.bytes.insert(received.bytes.end(), block, block + packet.payloadLength);
    }
    received.valid = true;
    keep();
    // With wrongCommand the reports arrive under the command of the first reply instead of the
    // status command.
    const std::uint16_t command = options.wrongCommand ? CAM_DATA_UPGRADE : CAM_DATA_UPGRADE_STATUS;
    for (std::size_t index = 0; index < options.reports.size(); ++index) {
        const std::int32_t percent = options.reports[index];
        // Runs with no lock held, so the callback may call the setters and getters that take
        // mediaLock_.
        if (options.beforeReport) {
            options.beforeReport(index);
        }
        if (options.reportIntervalMs > 0 && !Pause(connection.fd, options.reportIntervalMs)) {
            return;
        }
        Bytes payload(4);
        // The cast keeps the bits, so a report of -1 travels as 0xFFFFFFFF.
        le::StoreU32(payload.data(), static_cast<std::uint32_t>(percent));
        if (!reply(command, 0, payload)) {
            return;
        }
    }
    // Until the client has read the reports and closes.
    while (Pause(connection.fd, 100)) {
    }
}

void CameraServer::SetPictureOptions(const PictureOptions& options) {
    std::lock_guard<std::mutex> guard(mediaLock_);
    picture_ = options;
}

// Renders from a copy of the options, so the lock is not held during the work. An empty result
// means failure, which ServePicture answers as a refusal.
Bytes CameraServer::Picture() {
    PictureOptions options;
    {
        std::lock_guard<std::mutex> guard(mediaLock_);
        options = picture_;
    }
    std::string error;
    Bytes picture = PatternPicture(options.width, options.height, 0, &error);
    if (picture.empty()) {
        Trace("camera: no picture: %s", error.c_str());
    }
    return picture;
}

// Replies with the picture's size, sends the picture in blocks and then holds the connection until
// the client closes.
void CameraServer::ServePicture(Connection& connection) {
    PictureOptions options;
    {
        std::lock_guard<std::mutex> guard(mediaLock_);
        options = picture_;
    }
    auto send = [&](const Bytes& bytes) {
        std::lock_guard<std::mutex> guard(connection.sendLock);
        return WriteAll(connection.fd, bytes.data(), bytes.size());
    };
    Bytes picture = options.refuse ? Bytes{} : Picture();
    if (picture.empty()) {
        send(Frame(CAM_DATA_PICTURE, 0, kRefused, {}));
        return;
    }
    // A non-negative `announced` replaces the real size in the reply; the body is fitted to it
    // below.
    std::size_t named =
        options.announced >= 0 ? static_cast<std::size_t>(options.announced) : picture.size();
    // The size stands at offset 4; the first four bytes stay zero.
    Bytes reply(8, 0);
    le::StoreU32(reply.data() + 4, static_cast<std::uint32_t>(named));
    if (!send(Frame(CAM_DATA_PICTURE, 0, 0, reply))) {
        return;
    }
    // Cuts or zero-fills the picture: 5000 real bytes with 6000 announced and 100 extra become
    // 6100, the last 1100 of them zero.
    picture.resize(named + options.extraBytes, 0);
    for (const Bytes& block : Blocks(picture, 0, 0)) {
        if (!SendPaced(connection, block, TrickleTarget::Picture)) {
            return;
        }
    }
    // Keeps the connection open until the client closes, sends something or the server stops.
    while (Pause(connection.fd, 100)) {
    }
}

void CameraServer::SetRecordingOptions(const CameraRecordingOptions& options) {
    std::lock_guard<std::mutex> guard(mediaLock_);
    recording_ = options;
}

// Builds one pass of channel 0's main clip as a recording, each frame with its header in front.
// The two locks are taken one after the other, never together. The result is empty when there is
// no clip.
std::vector<Bytes> CameraServer::RecordingFrames(std::uint32_t startSeconds) {
    LiveOptions live;
    {
        std::lock_guard<std::mutex> guard(lock_);
        live = live_;
    }
    bool audio = false;
    {
        std::lock_guard<std::mutex> guard(mediaLock_);
        audio = recording_.audio;
    }
    std::string error;
    auto clip = GetVideoClip(live.mainWidth, live.mainHeight, 0, &error);
    std::vector<Bytes> frames;
    if (!clip) {
        Trace("camera: no recording: %s", error.c_str());
        return frames;
    }
    // 0 selects a fixed default time. The 64-bit factor is needed because seconds times a million
    // do not fit in 32 bits.
    const std::uint64_t startUs = (startSeconds ? startSeconds : 1714979289ull) * 1000000ull;
    for (std::size_t i = 0; i < clip->frames.size(); ++i) {
        const EncodedFrame& encoded = clip->frames[i];
        CameraFrameHeader header;
        header.width = static_cast<std::uint16_t>(clip->width);
        header.height = static_cast<std::uint16_t>(clip->height);
        header.framesPerSecond = static_cast<std::uint8_t>(clip->framesPerSecond);
        header.frameType = encoded.key ? FRAME_TYPE_KEY : FRAME_TYPE_DELTA;
        // Multiplying before dividing keeps rounding from adding up: at 25 frames a second, frame
        // 30 lies 1200000 us after the start.
        header.timeUs = startUs + i * 1000000ull / static_cast<unsigned>(clip->framesPerSecond);
        header.sequence = static_cast<std::uint32_t>(i);
        Bytes frame(kFrameHeaderBytes + encoded.data.size());
        EncodeFrameHeader(header, frame.data());
        std::memcpy(frame.data() + kFrameHeaderBytes, encoded.data.data(), encoded.data.size());
        frames.push_back(std::move(frame));
        // Each sound frame follows its video frame with the same time and sequence, so positions
        // in the list then count both kinds: video frame 3 is at index 6.
        if (audio) {
            frames.push_back(AudioMediaFrame(0, 0, header.timeUs, header.sequence));
        }
    }
    return frames;
}

// Announces a total length and then sends the whole recording unasked, unlike ServePlayback, which
// waits for control messages.
void CameraServer::ServeDownload(Connection& connection) {
    CameraRecordingOptions options;
    {
        std::lock_guard<std::mutex> guard(mediaLock_);
        options = recording_;
    }
    auto send = [&](const Bytes& bytes) {
        std::lock_guard<std::mutex> guard(connection.sendLock);
        return WriteAll(connection.fd, bytes.data(), bytes.size());
    };
    std::vector<Bytes> frames = options.refuse ? std::vector<Bytes>{} : RecordingFrames();
    if (frames.empty()) {
        send(Frame(CAM_DATA_DOWNLOAD, 0, kRefused, {}));
        return;
    }
    std::vector<Bytes> blocks;
    std::size_t length = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Counts frame headers and data but not packet headers: the bytes a client holds after
        // unpacking the blocks.
        length += frames[i].size();
        // The frame id is the position in the list, and the frame length leaves out the frame
        // header, as in StreamLive.
        auto more = Blocks(frames[i], static_cast<std::uint32_t>(i),
                           static_cast<std::uint32_t>(frames[i].size() - kFrameHeaderBytes));
        blocks.insert(blocks.end(), more.begin(), more.end());
    }
    // A non-negative option replaces the announced total without changing the blocks, except that
    // 0 sends none.
    std::uint32_t total = options.total >= 0 ? static_cast<std::uint32_t>(options.total)
                                             : static_cast<std::uint32_t>(length);
    Bytes reply(4);
    le::StoreU32(reply.data(), total);
    if (!send(Frame(CAM_DATA_DOWNLOAD, 0, 0, reply))) {
        return;
    }
    if (total == 0) {
        blocks.clear();
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Leaving the loop leads to the wait at the end, so the client sees silence on an open
        // connection rather than a close.
        if (options.stallAfterBlocks >= 0 && static_cast<int>(i) >= options.stallAfterBlocks) {
            break;
        }
        // The junk goes in front of the real block, which still follows: with 4, ahead of blocks
        // 3, 7 and 11. Its header announces one byte over the maximum, and that many bytes are
        // sent.
        if (options.oversizeEveryBlocks > 0 &&
            i % static_cast<std::size_t>(options.oversizeEveryBlocks) ==
                static_cast<std::size_t>(options.oversizeEveryBlocks - 1)) {
            Bytes junk(kPacketHeaderBytes + kMaxPacketPayloadBytes + 1, 0xEE);
            CameraPacketHeader header;
            header.payloadLength = kMaxPacketPayloadBytes + 1;
            EncodePacketHeader(header, junk.data());
            if (!send(junk)) {
                return;
            }
        }
        if (!send(blocks[i])) {
            return;
        }
    }
    while (Pause(connection.fd, 100)) {
    }
}

void CameraServer::SetPlaybackOptions(const PlaybackOptions& options) {
    std::lock_guard<std::mutex> guard(mediaLock_);
    playback_ = options;
}

std::vector<std::pair<std::int32_t, std::int32_t>> CameraServer::PlayControls() {
    std::lock_guard<std::mutex> guard(mediaLock_);
    return playControls_;
}

std::vector<Bytes> CameraServer::PlayStarts() {
    std::lock_guard<std::mutex> guard(mediaLock_);
    return playStarts_;
}

// The client drives playback: after the accepting reply no frame goes out until a control message
// asks for it. Each message can move the position, change the pause state or request frames.
void CameraServer::ServePlayback(Connection& connection, const Bytes& request) {
    PlaybackOptions options;
    {
        std::lock_guard<std::mutex> guard(mediaLock_);
        options = playback_;
        // Recorded before the refusal is decided, so refused requests are listed too.
        playStarts_.push_back(request);
    }
    auto send = [&](const Bytes& bytes) {
        std::lock_guard<std::mutex> guard(connection.sendLock);
        return WriteAll(connection.fd, bytes.data(), bytes.size());
    };
    // Only a request of exactly this size is read as a time segment; otherwise 0 lets
    // RecordingFrames use its default time.
    std::uint32_t start =
        request.size() == kTimeSegmentBytes ? DecodeTimeSegment(request.data()).start : 0;
    std::vector<Bytes> frames = options.refuse ? std::vector<Bytes>{} : RecordingFrames(start);
    if (frames.empty()) {
        send(Frame(CAM_DATA_PLAY_CONTROL, 0, kRefused, {}));
        return;
    }
    Bytes reply(12);
    for (int i = 0; i < 3; ++i) {
        le::StoreU32(reply.data() + 4 * i, static_cast<std::uint32_t>(options.startValues[i]));
    }
    if (!send(Frame(CAM_DATA_PLAY_CONTROL, 0, 0, reply))) {
        return;
    }
    // Index of the next frame to send; it equals frames.size() once the last one has gone.
    std::size_t next = 0;
    bool paused = false;
    const bool byTime = request.size() == kTimeSegmentBytes;
    // Sends up to `count` whole frames. Reaching the end of the recording is no failure; false
    // means that a write failed.
    auto sendFrames = [&](int count) {
        for (int sent = 0; sent < count && next < frames.size(); ++sent) {
            const Bytes& frame = frames[next];
            for (const Bytes& block :
                 Blocks(frame, static_cast<std::uint32_t>(next),
                        static_cast<std::uint32_t>(frame.size() - kFrameHeaderBytes))) {
                if (!send(block)) {
                    return false;
                }
            }
            ++next;
        }
        return true;
    };
    CameraMsgHeader header;
    Bytes body;
    while (running_ && ReadMessage(connection.fd, &header, &body)) {
        // Other commands and short bodies are skipped without being recorded.
        if (header.command != CAM_DATA_PLAY_CONTROL || body.size() < 8) {
            continue;
        }
        auto code = static_cast<std::int32_t>(le::LoadU32(body.data()));
        auto value = static_cast<std::int32_t>(le::LoadU32(body.data() + 4));
        {
            std::lock_guard<std::mutex> guard(mediaLock_);
            playControls_.emplace_back(code, value);
        }
        int count = 0;
        // A position only moves `next`; `count` stays 0, so nothing is sent until a step or
        // continue.
        if (code == PLAY_CODE_POSITION) {
            std::int64_t index = value;
            if (byTime) {
                const std::int64_t first =
                    static_cast<std::int64_t>(DecodeFrameHeader(frames[0].data()).timeUs / 1000000);
                // Here the value is a time in seconds, each counted as 25 frames: with the first
                // frame at 1000, a value of 1004 gives index 100. The unsigned cast keeps times
                // above 2147483647 positive.
                index = (static_cast<std::uint32_t>(value) - first) * 25;
            }
            // A position before the start goes to frame 0 and one past the end wraps: index 100 of
            // 60 frames becomes 40. So `next` stays in range and a position never ends the
            // playback.
            next = index < 0 ? 0 : static_cast<std::size_t>(index) % frames.size();
        } else if (code == PLAY_CODE_PAUSE) {
            // Pausing only holds back continue messages; a step still sends its one frame.
            paused = true;
        } else if (code == PLAY_CODE_RESUME) {
            paused = false;
        } else if (code == PLAY_CODE_STEP) {
            count = 1;
        } else if (code == PLAY_CODE_CONTINUE && !paused) {
            // Each continue message releases one batch, so the client sets the pace by how often
            // it asks.
            count = options.framesPerContinue;
        }
        if (!sendFrames(count)) {
            return;
        }
        if (next >= frames.size()) {
            return;  // the end of the recording closes the connection
        }
    }
}

void CameraServer::SetTalkOptions(const TalkOptions& options) {
    std::lock_guard<std::mutex> guard(mediaLock_);
    talk_ = options;
}

// The bytes as received, with packet boundaries not marked. Sessions append to one buffer, which
// ServeTalk does not clear.
Bytes CameraServer::TalkHeard() {
    std::lock_guard<std::mutex> guard(mediaLock_);
    return talkHeard_;
}

// One thread serves both directions: it sends a tone packet, then listens until the next one is
// due.
void CameraServer::ServeTalk(Connection& connection) {
    TalkOptions options;
    {
        std::lock_guard<std::mutex> guard(mediaLock_);
        options = talk_;
    }
    auto send = [&](const Bytes& bytes) {
        std::lock_guard<std::mutex> guard(connection.sendLock);
        return WriteAll(connection.fd, bytes.data(), bytes.size());
    };
    // With no control connection open, talk is refused with 1 whatever result the options name.
    std::uint8_t result = ControlConnections() > 0 ? options.result : 1;
    if (!send(Frame(CAM_DATA_TALK, 0, result, {})) || result != 0) {
        return;
    }
    // No return follows, so the decrement at the end is reached however the talk ends.
    ++runningTalks_;
    const Bytes& tone = AudioToneFrame();
    // Built once; the same packet is sent each time.
    Bytes packet(kPacketHeaderBytes + tone.size());
    CameraPacketHeader header;
    header.payloadLength = static_cast<std::uint32_t>(tone.size());
    EncodePacketHeader(header, packet.data());
    std::memcpy(packet.data() + kPacketHeaderBytes, tone.data(), tone.size());
    // Keeps what the client says for up to `ms`; false once it closed.
    auto hear = [&](int ms) {
        // Leaves the client's data unread. Polling only for its close keeps that data from ending
        // the wait at once.
        if (options.deaf) {
            pollfd closed{connection.fd, POLLRDHUP, 0};
            return ::poll(&closed, 1, ms) == 0;
        }
        pollfd waiter{connection.fd, POLLIN, 0};
        // A timeout or a poll error counts as still open; only a receive that yields no data
        // reports the end.
        if (::poll(&waiter, 1, ms) != 1) {
            return true;
        }
        std::uint8_t heard[2048];
        ssize_t got = ::recv(connection.fd, heard, sizeof(heard), 0);
        if (got <= 0) {
            return false;
        }
        std::lock_guard<std::mutex> guard(mediaLock_);
        talkHeard_.insert(talkHeard_.end(), heard, heard + got);
        return true;
    };
    bool open = true;
    // A negative packet count goes on until the client closes or the server stops; 0 sends no tone
    // at all.
    for (int sent = 0; open && running_ && (options.packets < 0 || sent < options.packets);
         ++sent) {
        open = send(packet);
        if (open) {
            ++talkPacketsSent_;
        }
        // The steady clock keeps a change of system time from stretching the gap.
        auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(options.intervalMs);
        // Listens in slices of up to 5 ms, so the gap may run over by about that much. The next
        // deadline starts from the next send, so such delays are not made up.
        while (open && std::chrono::steady_clock::now() < until) {
            open = hear(5);
        }
    }
    // The end is signalled by a header with no payload behind it, after which the client is still
    // heard until it closes.
    if (open && options.end == TalkOptions::End::EmptyPacket) {
        CameraPacketHeader empty;
        Bytes end(kPacketHeaderBytes);
        EncodePacketHeader(empty, end.data());
        send(end);
    }
    // Until the client closes, unless the camera closes first.
    while (open && running_ && options.end != TalkOptions::End::Close) {
        open = hear(100);
    }
    --runningTalks_;
}

// Sends a stream to a multicast group from a socket of its own. The stream joins the same list as
// the unicast ones, so StopUdpStreams ends both kinds. The request must hold at least 25 bytes,
// since offset 24 is read here.
void CameraServer::StartMulticastStream(const Bytes& request) {
    const int channel = static_cast<int>(le::LoadU32(request.data()));
    const int stream = request[24];
    Bytes network = Parameter(IPC_PARAM_NETWORK);
    // Pads a shorter parameter with zeros to 92 bytes and never cuts a longer one.
    network.resize(std::max<std::size_t>(network.size(), 92), 0);
    std::uint32_t group = 0;
    const std::uint16_t port = MulticastPort(port_, static_cast<std::uint32_t>(stream),
                                             static_cast<std::uint32_t>(channel));
    if (!MulticastGroup(network.data(), address_.c_str(), static_cast<std::uint32_t>(stream),
                        static_cast<std::uint32_t>(channel), &group) ||
        port == 0) {
        Trace("camera: no multicast group for channel %d", channel);
        return;
    }
    net::UdpSocket socket;
    // The loopback interface and a TTL of 0 keep the datagrams on this host, while multicast
    // loopback lets receivers on it get them.
    if (!socket.Open() || !net::SetMulticastInterface(socket.Fd(), net::kLoopbackAddress) ||
        !net::SetMulticastTtl(socket.Fd(), 0) || !net::SetMulticastLoopback(socket.Fd(), true)) {
        Trace("camera: multicast socket refused");
        return;
    }
    const net::Endpoint target{group, port};
    auto udp = std::make_unique<UdpStream>();
    UdpStream* raw = udp.get();
    raw->channel = channel;
    // Held until the stream is listed, as in StartUdpStream.
    std::lock_guard<std::mutex> guard(udpLock_);
    // The socket moves into the thread's closure and so lives as long as the streaming. `send` may
    // refer to it because StreamLive runs inside that closure.
    raw->thread = std::thread([this, raw, channel, stream, target, socket = std::move(socket)] {
        auto send = [&socket, target](const Bytes& packet) {
            net::SendTo(socket.Fd(), packet.data(), packet.size(), target);
            return true;
        };
        // Ends the pause early when StopUdpStreams sets the flag and notifies.
        auto wait = [this, raw](int ms) {
            std::unique_lock<std::mutex> hold(udpLock_);
            udpWake_.wait_for(hold, std::chrono::milliseconds(ms),
                              [&] { return raw->stop.load() || !running_; });
            return !raw->stop.load() && running_.load();
        };
        StreamLive(channel, stream, send, wait, true);
    });
    udpStreams_.push_back(std::move(udp));
}

}  // namespace devsim
