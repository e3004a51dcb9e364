// The live side of a simulated camera: frames of the channel's H.264 clip cut into media
// packets, over a data connection or as datagrams, with the faults tests ask for.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "devsim/CameraServer.h"
#include "devsim/CameraWire.h"
#include "devsim/VideoClip.h"

namespace devsim {

using namespace camproto;

namespace {

// Bounds what SentFrames can return: StreamLive drops the oldest entries past this count. Sound
// frames count too, so with audio on about 256 video frames remain.
constexpr std::size_t kSentKept = 512;
// Where the probe echo carries the probe's source (the client sends the echo back on its
// control connection): u32 IPv4 address in network order, u16 port in network order.
constexpr std::size_t kEchoAddressOffset = 8;
constexpr std::size_t kEchoPortOffset = 12;
// Where StreamLive writes a datagram's number into a packet header that Packet has already built.
constexpr std::size_t kPacketSequenceOffset = 12;

// Builds one media packet, a header followed by `size` bytes of payload. `announced` goes into the
// header as the length and may differ from `size`: the oversize datagram announces one byte more
// than it carries.
Bytes Packet(std::uint32_t frameId, std::uint32_t frameLength, const std::uint8_t* payload,
             std::size_t size, bool single, std::uint32_t announced) {
    Bytes out(kPacketHeaderBytes + size);
    CameraPacketHeader header;
    header.frameId = frameId;
    header.frameLength = frameLength;
    header.payloadLength = announced;
    header.singlePacket = single ? 1 : 0;
    EncodePacketHeader(header, out.data());
    // With size 0 the packet is a bare header and `payload` may be null, which memcpy must not be
    // given.
    if (size > 0) {
        std::memcpy(out.data() + kPacketHeaderBytes, payload, size);
    }
    return out;
}

// Wall-clock time, so it can jump when the system clock is set; it stamps frames and paces
// nothing.
std::uint64_t NowUs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace

// StreamLive copies these once at its start, so a running stream keeps the options it began with.
void CameraServer::SetLiveOptions(const LiveOptions& options) {
    std::lock_guard<std::mutex> guard(lock_);
    live_ = options;
}

// Zero or less removes the fault, which also keeps StreamLive from taking a remainder by zero.
// Faults are looked up again for each frame, so a change reaches running streams too.
void CameraServer::SetStreamFault(StreamFault fault, int everyNth) {
    std::lock_guard<std::mutex> guard(lock_);
    if (everyNth <= 0) {
        streamFaults_.erase(fault);
    } else {
        streamFaults_[fault] = everyNth;
    }
}

// Returns a copy, oldest first, with the frames of concurrent streams mixed in the order they were
// recorded.
std::vector<SentFrame> CameraServer::SentFrames() {
    std::lock_guard<std::mutex> guard(lock_);
    return {sent_.begin(), sent_.end()};
}

// Runs one stream on the calling thread until the server stops, `send` fails or `wait` returns
// false. The caller supplies the transport through `send` and the pacing through `wait`;
// `datagrams` rules out single-packet frames and permits numbering.
void CameraServer::StreamLive(int channel, int stream,
                              const std::function<bool(const Bytes&)>& send,
                              const std::function<bool(int)>& wait, bool datagrams) {
    LiveOptions live;
    {
        std::lock_guard<std::mutex> guard(lock_);
        live = live_;
    }
    const bool main = stream == 0;
    const int width = main ? live.mainWidth : live.subWidth;
    const int height = main ? live.mainHeight : live.subHeight;
    std::string error;
    auto clip = GetVideoClip(width, height, channel, &error);
    if (!clip || clip->frames.empty()) {
        Trace("camera: no clip for channel %d: %s", channel, error.c_str());
        return;
    }
    // Counted only after the clip check, so the early return above owes no decrement. The loop
    // below leaves by its condition or a break, which both reach the decrement at the end.
    ++runningStreams_;
    bool stalled = false;
    std::uint32_t datagramSequence = 0;
    for (std::uint32_t sequence = 0; running_; ++sequence) {
        // The clip repeats while the sequence keeps rising: with 50 frames in the clip, sequence
        // 53 sends frame 3 again.
        const EncodedFrame& encoded = clip->frames[sequence % clip->frames.size()];
        CameraFrameHeader frameHeader;
        frameHeader.width = static_cast<std::uint16_t>(width);
        frameHeader.height = static_cast<std::uint16_t>(height);
        // This rate is only announced in the header; the real pace comes from frameIntervalMs.
        frameHeader.framesPerSecond = static_cast<std::uint8_t>(
            live.framesPerSecond > 0 ? live.framesPerSecond : clip->framesPerSecond);
        frameHeader.stream = static_cast<std::uint8_t>(stream);
        frameHeader.channel = static_cast<std::uint8_t>(channel);
        frameHeader.frameType = encoded.key ? FRAME_TYPE_KEY : FRAME_TYPE_DELTA;
        frameHeader.timeUs = NowUs();
        frameHeader.sequence = sequence;
        SentFrame frame;
        frame.sequence = sequence;
        frame.channel = channel;
        frame.bytes.resize(kFrameHeaderBytes + encoded.data.size());
        EncodeFrameHeader(frameHeader, frame.bytes.data());
        std::memcpy(frame.bytes.data() + kFrameHeaderBytes, encoded.data.data(),
                    encoded.data.size());
        // Counts the encoded data alone, although the packets also carry the frame header in front
        // of it.
        const auto frameLength = static_cast<std::uint32_t>(encoded.data.size());

        std::map<StreamFault, bool> fault;
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (const auto& [kind, every] : streamFaults_) {
                // A fault set to every n hits the last frame of each run of n: with 5, sequences
                // 4, 9 and 14; with 1, each frame.
                fault[kind] = sequence % static_cast<std::uint32_t>(every) ==
                              static_cast<std::uint32_t>(every - 1);
            }
        }
        // A stall lasts for the rest of the stream, even if the fault is removed later. Stalled
        // frames are not recorded as sent, and the loop goes on waiting so that a stop is still
        // noticed.
        stalled = stalled || fault[StreamFault::Stall];
        if (stalled) {
            if (!wait(live.frameIntervalMs)) {
                break;
            }
            continue;
        }
        std::vector<Bytes> packets;
        const bool single = live.singlePacket && !datagrams;
        // The junk packet goes ahead of the real ones under the same frame id. On a connection the
        // extra byte is really sent, so the byte stream agrees with the announced length; a
        // datagram stays at the maximum size.
        if (fault[StreamFault::Oversize]) {
            Bytes junk(kMaxPacketPayloadBytes + 1, 0xEE);
            packets.push_back(Packet(sequence, frameLength, junk.data(),
                                     datagrams ? kMaxPacketPayloadBytes : junk.size(), false,
                                     static_cast<std::uint32_t>(junk.size())));
        }
        if (single) {
            packets.push_back(Packet(sequence, frameLength, frame.bytes.data(), frame.bytes.size(),
                                     true, static_cast<std::uint32_t>(frame.bytes.size())));
        } else {
            // With 1400 bytes to a packet, a frame of 3000 bytes goes out as 1400, 1400 and 200.
            for (std::size_t at = 0; at < frame.bytes.size(); at += kMaxPacketPayloadBytes) {
                std::size_t part = std::min(kMaxPacketPayloadBytes, frame.bytes.size() - at);
                packets.push_back(Packet(sequence, frameLength, frame.bytes.data() + at, part,
                                         false, static_cast<std::uint32_t>(part)));
            }
        }
        bool lost = false;
        // Drops the last packet built so far; a lone packet is never dropped.
        if (fault[StreamFault::Loss] && packets.size() > 1) {
            packets.pop_back();
            lost = true;
        }
        // Comes after the loss, so when both faults hit, the last packet still left is the one
        // repeated. With numbering on, the two copies get different numbers below.
        if (fault[StreamFault::Duplicate] && packets.size() > 1) {
            packets.push_back(packets.back());
        }
        // Only a loss marks the frame: the other faults still send all of its bytes.
        frame.faulty = lost;
        SentFrame sound;
        if (live.audio) {
            // An id of its own, so that a receiver tells it from the video frames around it.
            sound.sequence = sequence;
            sound.channel = channel;
            sound.bytes = AudioMediaFrame(channel, stream, frameHeader.timeUs, sequence);
            const auto soundLength =
                static_cast<std::uint32_t>(sound.bytes.size() - kFrameHeaderBytes);
            // The top bit turns sequence 5 into id 0x80000005. Added after loss and duplication,
            // the sound packet is never the one they pick.
            packets.push_back(Packet(sequence | 0x80000000u, soundLength, sound.bytes.data(),
                                     sound.bytes.size(), single,
                                     static_cast<std::uint32_t>(sound.bytes.size())));
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Recorded before sending, so a receiver that already holds a frame can find it
            // through SentFrames until it ages out.
            sent_.push_back(std::move(frame));
            if (live.audio) {
                sent_.push_back(std::move(sound));
            }
            while (sent_.size() > kSentKept) {
                sent_.pop_front();
            }
        }
        // Numbers run on across the frames of one stream and are given before the swap, so a
        // reorder shows on the wire: 10, 11, 12 leaves as 11, 10, 12. Without numbering the
        // reorder fault does nothing.
        if (datagrams && live.numberDatagrams) {
            for (Bytes& packet : packets) {
                le::StoreU32(packet.data() + kPacketSequenceOffset, datagramSequence++);
            }
            if (fault[StreamFault::Reorder] && packets.size() > 1) {
                std::swap(packets[0], packets[1]);
            }
        }
        bool ok = true;
        for (const Bytes& packet : packets) {
            // After the first failed send the remaining packets are skipped.
            ok = ok && send(packet);
        }
        if (!ok || !wait(live.frameIntervalMs)) {
            break;
        }
    }
    --runningStreams_;
}

// Answers stream probes by sending them back with their source filled in. The 100 ms poll limit
// lets the loop notice that the server is stopping.
void CameraServer::UdpLoop() {
    std::uint8_t datagram[2048];
    while (running_) {
        pollfd waiter{udpFd_, POLLIN, 0};
        if (::poll(&waiter, 1, 100) != 1) {
            continue;
        }
        sockaddr_in source{};
        socklen_t size = sizeof(source);
        ssize_t got = ::recvfrom(udpFd_, datagram, sizeof(datagram), 0,
                                 reinterpret_cast<sockaddr*>(&source), &size);
        // A failed receive gives -1 and is dropped by the same test as a datagram of the wrong
        // length.
        if (got != static_cast<ssize_t>(kHeaderBytes + kOpenStreamRequestBytes)) {
            continue;
        }
        CameraMsgHeader header = DecodeHeader(datagram);
        Bytes payload(datagram + kHeaderBytes, datagram + got);
        Note(header, payload);
        if (header.command != CAM_CMD_OPEN_STREAM) {
            continue;
        }
        // The echo names the probe's source, so that the control request finds it.
        std::memcpy(datagram + kHeaderBytes + kEchoAddressOffset, &source.sin_addr, 4);
        // Address and port are copied in network order without swapping; StartUdpStream reads them
        // back the same way.
        std::memcpy(datagram + kHeaderBytes + kEchoPortOffset, &source.sin_port, 2);
        ::sendto(udpFd_, datagram, static_cast<std::size_t>(got), 0,
                 reinterpret_cast<sockaddr*>(&source), size);
    }
}

// Starts a thread that streams to the address the client returned from its probe echo. The size
// check must come first, as the fixed offsets below are read without another.
void CameraServer::StartUdpStream(const Bytes& request) {
    if (request.size() < kOpenStreamRequestBytes || udpFd_ < 0) {
        return;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    std::memcpy(&target.sin_addr, request.data() + kEchoAddressOffset, 4);
    std::memcpy(&target.sin_port, request.data() + kEchoPortOffset, 2);
    if (target.sin_port == 0 || ntohl(target.sin_addr.s_addr) >> 24 != 127) {
        return;  // datagrams go to loopback probes only
    }
    const int channel = static_cast<int>(le::LoadU32(request.data()));
    const int stream = request[24];
    auto udp = std::make_unique<UdpStream>();
    UdpStream* raw = udp.get();
    raw->channel = channel;
    // Held until the entry is in the list, so StopUdpStreams sees a stream either complete or not
    // at all. `raw` stays valid when the owning pointer moves, and the entry is destroyed only
    // after its thread is joined.
    std::lock_guard<std::mutex> guard(udpLock_);
    raw->thread = std::thread([this, raw, channel, stream, target] {
        auto send = [this, target](const Bytes& packet) {
            ::sendto(udpFd_, packet.data(), packet.size(), 0,
                     reinterpret_cast<const sockaddr*>(&target), sizeof(target));
            return true;  // a lost datagram is the network's business
        };
        // Sleeps on the condition variable, so a stop ends the pause early instead of after the
        // full interval.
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

// A negative channel stops all streams. Must not be called from a stream's own thread, which would
// then join itself.
void CameraServer::StopUdpStreams(int channel) {
    std::list<std::unique_ptr<UdpStream>> ending;
    {
        std::lock_guard<std::mutex> guard(udpLock_);
        for (auto it = udpStreams_.begin(); it != udpStreams_.end();) {
            if (channel < 0 || (*it)->channel == channel) {
                (*it)->stop = true;
                // Ownership moves out before the erase, because destroying a std::thread that is
                // still joinable terminates the program.
                ending.push_back(std::move(*it));
                it = udpStreams_.erase(it);
            } else {
                ++it;
            }
        }
        // Wakes the streams of other channels too; they find no stop flag and go on waiting.
        udpWake_.notify_all();
    }
    // Joined with udpLock_ released: a waking stream has to take that lock again, so joining under
    // it would deadlock.
    for (auto& stream : ending) {
        if (stream->thread.joinable()) {
            stream->thread.join();
        }
    }
}

}  // namespace devsim
