/*
 * Receives one camera channel live over TCP, UDP or multicast, joins the packets into frames and
 * hands each frame to the recording, then to the session's callback. Open ends the previous
 * stream, negotiates without holding `lock`, then takes it again to install the socket and start
 * the receive thread. generation_ tells it whether a Stop came in between. `lock` guards opening
 * and stopping, socketLock_ the descriptor, recordLock_ the recording. Callbacks run on the
 * receive thread, so one must not stop its own stream: Stop would join the thread it runs on.
 */
#include "camnet/media/CameraChannelStream.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "byteorder/LittleEndian.h"
#include "camnet/CameraSession.h"
#include "camnet/HalvoSettings.h"
#include "net/UdpSocket.h"

namespace halvo {

using namespace camproto;

namespace {

constexpr int kTcpReceiveBuffer = 307200;
constexpr int kUdpReceiveBuffer = 819200;
constexpr int kMulticastReceiveBuffer = 622080;
constexpr std::size_t kMulticastNetworkBytes = 92;

// The channel is at byte 0, the transport at 4, the stream at 24 and the option at 25, the last
// two cut to one byte. All other bytes are zero.
void OpenRequest(std::uint8_t out[kOpenStreamRequestBytes], std::uint32_t channel,
                 std::uint32_t transport, std::uint32_t stream, std::uint32_t option) {
    std::memset(out, 0, kOpenStreamRequestBytes);
    le::StoreU32(out, channel);
    le::StoreU32(out + 4, transport);
    out[24] = static_cast<std::uint8_t>(stream);
    out[25] = static_cast<std::uint8_t>(option);
}

// A hang-up or error without data to read counts as not readable. A signal restarts the full wait.
bool Readable(int fd, int waitMs) {
    pollfd waiter{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiter, 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    return ready == 1 && (waiter.revents & POLLIN) != 0;
}

// Every answer to an open names the open command, so only the result byte tells a refusal.
bool OpenAccepted(const CameraMsgHeader& header) {
    return header.result == 0 && header.command == CAM_CMD_OPEN_STREAM;
}

}  // namespace

CameraChannelStream::CameraChannelStream(int channel, std::atomic<int>* openFlag)
    : channel_(channel), openFlag_(openFlag) {}

// The recording is closed after Stop, when the receive thread has been joined and can no longer
// write to it.
CameraChannelStream::~CameraChannelStream() {
    Stop();
    StopRecord();
}

// Closing and clearing happen under one lock, so Stop cannot shut down a descriptor number that
// was closed here and has since been given to another socket.
void CameraChannelStream::CloseSocket() {
    std::lock_guard<std::mutex> hold(socketLock_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Makes the socket of an open in progress known to Stop, which can then break its waits. False
// when a Stop came first; the socket then still belongs to the open, which closes it.
bool CameraChannelStream::Adopt(std::uint64_t generation, int fd) {
    std::lock_guard<std::mutex> hold(lock);
    if (generation != generation_) {
        return false;
    }
    pendingFd_ = fd;
    return true;
}

// Expects the caller to hold `lock`, as Open and StopStreams do. Raising the generation first
// marks an open still in progress as abandoned. Each later step tests its own state, so stopping
// an idle stream does no harm.
void CameraChannelStream::Stop() {
    ++generation_;
    if (pendingFd_ >= 0) {
        ::shutdown(pendingFd_, SHUT_RDWR);  // the open owns and closes it
        pendingFd_ = -1;
    }
    // Cleared before the thread is woken, so that its loop ends instead of waiting again.
    running_ = false;
    {
        // A read in flight returns at once, however slowly the camera sends.
        std::lock_guard<std::mutex> hold(socketLock_);
        if (fd_ >= 0) {
            ::shutdown(fd_, SHUT_RDWR);
        }
    }
    if (wake_ >= 0) {
        // An eventfd takes exactly eight bytes; the write makes the poll in WaitReadable return.
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof(one));
    }
    // The join comes before the rest of the cleanup because the thread still polls wake_ and
    // delivers through session_.
    if (thread_.joinable()) {
        thread_.join();
    }
    CloseSocket();
    if (wake_ >= 0) {
        ::close(wake_);
        wake_ = -1;
    }
    session_.reset();
}

// Gives 0 when the stream runs and -1 when it does not. An unknown transport also gives 0, after
// the previous stream has been stopped.
int CameraChannelStream::Open(CameraServerInfo* record, std::uint32_t transport,
                              std::uint32_t stream, std::uint32_t option) {
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> hold(lock);
        // Stop raises the generation, and the new value is this open's ticket. If it is 5 and
        // another Stop or Open makes it 6 during the negotiation, the comparison further down
        // finds 5 against 6 and gives this open up.
        Stop();
        generation = generation_;
        bitRate_ = 0;
    }
    if (transport != STREAM_TRANSPORT_TCP && transport != STREAM_TRANSPORT_UDP &&
        transport != STREAM_TRANSPORT_MULTICAST) {
        return 0;  // an unknown transport opens nothing
    }
    // From here until the result is in, `lock` is free, so a Stop need not wait out the camera's
    // answers.
    RequestScope scope(session);
    int fd = -1;
    int result = -1;
    if (transport == STREAM_TRANSPORT_TCP) {
        result = OpenTcp(record, session, stream, option, generation, &fd);
    } else if (transport == STREAM_TRANSPORT_UDP) {
        result = OpenUdp(record, session, stream, option, generation, &fd);
    } else {
        result = OpenMulticast(record, session, stream, option, generation, &fd);
    }
    std::lock_guard<std::mutex> hold(lock);
    const bool abandoned = generation != generation_;
    // An abandoned open leaves pendingFd_ alone, since it may already hold the socket of a newer
    // open.
    if (!abandoned) {
        pendingFd_ = -1;
    }
    if (result != 0 || abandoned) {
        // The three open methods leave their socket in `fd` when they fail, and it is closed here
        // for all of them.
        if (fd >= 0) {
            ::close(fd);
        }
        if (result == 0) {
            // The camera took the open after the close had gone out: tell it again.
            std::uint8_t close[8] = {};
            le::StoreU32(close, static_cast<std::uint32_t>(channel_));
            session->Send(CAM_CMD_CLOSE_STREAM, static_cast<std::uint32_t>(channel_), close,
                          sizeof(close));
        }
        return -1;
    }
    {
        // A recording file left open from the previous stream stays open but paused: StartRecord
        // resumes it, and writing then waits for a key frame.
        std::lock_guard<std::mutex> recording(recordLock_);
        recording_ = false;
        keySeen_ = false;
        multicast_ = transport == STREAM_TRANSPORT_MULTICAST;
    }
    // The receive state needs no lock here: the unchanged generation means no thread was started
    // since Stop joined the last one.
    assembler_.Clear();
    order_.Clear();
    counter_.Reset();
    session_ = session;  // before the thread starts: it delivers through the session
    {
        std::lock_guard<std::mutex> socket(socketLock_);
        fd_ = fd;
    }
    Start(transport == STREAM_TRANSPORT_TCP);
    return 0;
}

// Uses two connections: the open request goes over the session's control link, and the frames come
// over a new one. That one first names the session by its link id and then asks for the live data,
// so the steps cannot be swapped.
int CameraChannelStream::OpenTcp(CameraServerInfo* record,
                                 const std::shared_ptr<CameraSession>& session,
                                 std::uint32_t stream, std::uint32_t option,
                                 std::uint64_t generation, int* fd) {
    Settings& settings = GetSettings();
    *fd = ConnectTcp(session->address.c_str(), session->port, settings.dataConnectWaitMs.load(),
                     settings.dataReadWaitMs.load());
    if (*fd < 0 || !Adopt(generation, *fd)) {
        return -1;
    }
    int size = kTcpReceiveBuffer;
    ::setsockopt(*fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));

    std::uint8_t request[kOpenStreamRequestBytes];
    OpenRequest(request, static_cast<std::uint32_t>(channel_), STREAM_TRANSPORT_TCP, stream,
                option);
    Message reply;
    if (Exchange(record, 3, CAM_CMD_OPEN_STREAM, 0, request, sizeof(request),
                 settings.streamReplyWaitMs.load(), &reply) != 0 ||
        reply.header.result != 0) {
        return -1;
    }
    std::uint8_t link[4];
    le::StoreU32(link, session->linkId);
    if (SendCameraMessage(*fd, CAM_CMD_SESSION_ID, 0, link, sizeof(link)) != 0 ||
        !Readable(*fd, settings.streamAnswerWaitMs.load())) {
        return -1;
    }
    std::uint8_t raw[kHeaderBytes];
    // The camera refuses an unknown link id; its answer is checked like every data
    // connection's.
    if (ReceiveAll(*fd, raw, sizeof(raw)) != static_cast<int>(sizeof(raw)) ||
        DecodeHeader(raw).result != 0 || DecodeHeader(raw).payloadLength != 0) {
        return -1;
    }
    // Shorter than the open request: the channel is at byte 0, the stream at 4 and the option at
    // 5.
    std::uint8_t live[kLiveRequestBytes] = {};
    le::StoreU32(live, static_cast<std::uint32_t>(channel_));
    live[4] = static_cast<std::uint8_t>(stream);
    live[5] = static_cast<std::uint8_t>(option);
    if (SendCameraMessage(*fd, CAM_DATA_LIVE, 0, live, sizeof(live)) != 0 ||
        ReceiveAll(*fd, raw, sizeof(raw)) != static_cast<int>(sizeof(raw))) {
        return -1;
    }
    // The answer's payload is read and thrown away, as RunTcp would otherwise take it for the
    // first packet header. 2500 announced bytes go in parts of 1024, 1024 and 452.
    std::uint32_t announced = DecodeHeader(raw).payloadLength;
    if (announced > kMaxPayloadBytes) {
        return -1;
    }
    std::uint8_t discard[1024];
    while (announced > 0) {
        std::size_t part = announced < sizeof(discard) ? announced : sizeof(discard);
        if (ReceiveAll(*fd, discard, part) != static_cast<int>(part)) {
            return -1;
        }
        announced -= static_cast<std::uint32_t>(part);
    }
    return 0;
}

// First sends the open request as a datagram from the socket that will receive the stream and
// waits for its echo, then repeats it over the control link. One lost datagram fails the open, as
// nothing is sent again.
int CameraChannelStream::OpenUdp(CameraServerInfo* record,
                                 const std::shared_ptr<CameraSession>& session,
                                 std::uint32_t stream, std::uint32_t option,
                                 std::uint64_t generation, int* fd) {
    Settings& settings = GetSettings();
    const auto cameraAddress = net::ParseIpv4(session->address);
    if (!cameraAddress) {
        return -1;
    }
    net::UdpSocket socket;
    if (!socket.Open()) {
        return -1;
    }
    *fd = socket.Release();
    if (!Adopt(generation, *fd)) {
        return -1;
    }
    net::SetReceiveBufferBytes(*fd, kUdpReceiveBuffer);
    // Connected, the socket takes datagrams from the camera's address and port only.
    if (!net::SetReuseAddress(*fd, true) ||
        !net::Connect(*fd, {*cameraAddress, static_cast<std::uint16_t>(session->port)})) {
        return -1;
    }
    std::uint8_t probe[kHeaderBytes + kOpenStreamRequestBytes];
    CameraMsgHeader header;
    header.command = CAM_CMD_OPEN_STREAM;
    header.payloadLength = kOpenStreamRequestBytes;
    EncodeHeader(header, probe);
    OpenRequest(probe + kHeaderBytes, static_cast<std::uint32_t>(channel_), STREAM_TRANSPORT_UDP,
                stream, option);
    if (::send(*fd, probe, sizeof(probe), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(probe)) ||
        !Readable(*fd, settings.streamAnswerWaitMs.load())) {
        return -1;
    }
    // One byte larger than the probe: a longer datagram would otherwise be cut to exactly the
    // expected size and pass the length check.
    std::uint8_t echo[sizeof(probe) + 1];
    ssize_t got = ::recv(*fd, echo, sizeof(echo), MSG_DONTWAIT);
    if (got != static_cast<ssize_t>(sizeof(probe)) || !OpenAccepted(DecodeHeader(echo))) {
        return -1;
    }
    Message reply;
    // The request sent is the payload of the camera's echo, not the probe's own, so anything the
    // camera filled in goes back to it.
    if (Exchange(record, 3, CAM_CMD_OPEN_STREAM, 0, echo + kHeaderBytes, kOpenStreamRequestBytes,
                 settings.streamReplyWaitMs.load(), &reply) != 0 ||
        !OpenAccepted(reply.header)) {
        return -1;
    }
    return 0;
}

// The socket is bound and has joined its group before the camera is asked to send, so the first
// datagrams are already caught.
int CameraChannelStream::OpenMulticast(CameraServerInfo* record,
                                       const std::shared_ptr<CameraSession>& session,
                                       std::uint32_t stream, std::uint32_t option,
                                       std::uint64_t generation, int* fd) {
    net::UdpSocket socket;
    if (!socket.Open()) {
        return -1;
    }
    *fd = socket.Release();
    if (!Adopt(generation, *fd)) {
        return -1;
    }
    net::SetReceiveBufferBytes(*fd, kMulticastReceiveBuffer);
    // The port follows from the session's port, the stream and the channel; 0 means there is none
    // to use and fails the open.
    const std::uint16_t port =
        MulticastPort(session->port, stream, static_cast<std::uint32_t>(channel_));
    // Off: the socket takes its own group only, not every group joined on its port (two
    // cameras streaming to one port).
    if (port == 0 || !net::SetReuseAddress(*fd, true) || !net::SetMulticastAll(*fd, false) ||
        !net::Bind(*fd, {net::kAnyAddress, port})) {
        return -1;
    }
    // A network block that cannot be read counts as all zero.
    std::uint8_t network[kMulticastNetworkBytes] = {};
    int slot = ParameterSlot(IPC_PARAM_NETWORK, true);
    if (RequestData(record, slot, CAM_CMD_GET_PARAM, IPC_PARAM_NETWORK, network, sizeof(network),
                    static_cast<int>(IPC_PARAM_NETWORK)) != 0) {
        std::memset(network, 0, sizeof(network));
    }
    // The group is worked out from the network block together with the camera's address, stream
    // and channel, so an all-zero block is still passed on.
    std::uint32_t group = 0;
    if (!MulticastGroup(network, session->address.c_str(), stream,
                        static_cast<std::uint32_t>(channel_), &group)) {
        return -1;
    }
    // The interface is a setting; the host name's first address may be no interface at all.
    if (!net::JoinGroup(*fd, group, GetSettings().multicastInterface.load())) {
        return -1;
    }
    std::uint8_t request[kOpenStreamRequestBytes];
    OpenRequest(request, static_cast<std::uint32_t>(channel_), STREAM_TRANSPORT_MULTICAST, stream,
                option);
    // No reply is awaited. If the camera sends nothing, the receive loop ends after the silence
    // time.
    session->Send(CAM_CMD_OPEN_STREAM, 0, request, sizeof(request));
    return 0;
}

void CameraChannelStream::Start(bool tcp) {
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    // Both flags are set before the thread exists. Set afterwards, they could overwrite what a
    // thread that ended at once had already cleared.
    running_ = true;
    openFlag_->store(1);
    thread_ = std::thread([this, tcp] {
        if (tcp) {
            RunTcp();
        } else if (multicast_) {
            RunMulticast();
        } else {
            RunUdp();
        }
        // Runs however the loop ended, so a stream that fell silent also shows as closed. The
        // thread stays joinable and wake_ open until the next Stop.
        running_ = false;
        openFlag_->store(0);
        CloseSocket();
    });
}

// Silence, a poll error, a wake-up and a cleared running_ all end the stream: running_ is false
// whenever this returns false, so callers can just leave. A hang-up of the socket gives true and
// shows in the next read.
bool CameraChannelStream::WaitReadable(int waitMs) {
    pollfd waiters[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(waiters, 2, waitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0 || waiters[1].revents != 0 || !running_) {
        running_ = false;
        return false;
    }
    return true;
}

void CameraChannelStream::CountBits(std::size_t bytes) {
    counter_.Count(bytes);
    bitRate_ = counter_.Rate();
}

// Mode 0 writes the frames as they come, mode 1 an AVI file. While a file is already open, path
// and mode are ignored and recording simply continues into it with result 0.
int CameraChannelStream::StartRecord(const char* path, int mode) {
    std::lock_guard<std::mutex> hold(recordLock_);
    if (!recordFile_ && !recordWriter_) {
        if ((mode != 0 && mode != 1) || !path || !*path) {
            return -1;
        }
        if (mode == 0) {
            // An existing file is emptied.
            recordFile_ = std::fopen(path, "w+b");
        } else {
            auto writer = std::make_unique<CameraAviFile>();
            if (writer->Open(path)) {
                recordWriter_ = std::move(writer);
            }
        }
        if (!recordFile_ && !recordWriter_) {
            return -1;
        }
    }
    recording_ = true;
    return 0;
}

// Holding recordLock_ means no frame is half written when the file closes.
void CameraChannelStream::StopRecord() {
    std::lock_guard<std::mutex> hold(recordLock_);
    recording_ = false;
    if (recordFile_) {
        std::fclose(recordFile_);
        recordFile_ = nullptr;
    }
    if (recordWriter_) {
        recordWriter_->Close();
        recordWriter_.reset();
    }
}

void CameraChannelStream::Record() {
    std::lock_guard<std::mutex> hold(recordLock_);
    if (!recording_ || (!recordFile_ && !recordWriter_)) {
        return;
    }
    const std::uint8_t type = assembler_.FrameType();
    // A refresh key frame may begin a recording except on multicast, where a plain key frame is
    // needed.
    const bool key = type == FRAME_TYPE_KEY || (type == FRAME_TYPE_KEY_REFRESH && !multicast_);
    if (key) {
        keySeen_ = true;
    }
    // Delta frames build on earlier ones, so what comes before the first key frame could not be
    // decoded.
    if (!keySeen_) {
        return;
    }
    if (recordFile_) {
        // The raw file keeps each frame's header in front of its data; the AVI writer strips it.
        std::fwrite(assembler_.Frame(), 1, assembler_.FrameSize(), recordFile_);
    } else {
        recordWriter_->Write(assembler_.Frame(), assembler_.FrameSize());
    }
}

void CameraChannelStream::Deliver() {
    Record();
    CameraStreamCallback callback = nullptr;
    void* user = nullptr;
    {
        // The pair is copied under the lock and called without it, so a slow callback blocks
        // nobody who registers another. A callback replaced at that moment may still get this
        // frame.
        std::lock_guard<std::mutex> hold(session_->callbackLock);
        callback = session_->streamCallbacks[channel_];
        user = session_->streamUsers[channel_];
    }
    if (callback) {
        callback(assembler_.Frame(), static_cast<std::int32_t>(assembler_.FrameSize()), channel_,
                 user);
    }
    // The callback's frame pointer is good only during the call, as the buffer is reused from here
    // on.
    assembler_.Clear();
}

// Each turn reads one packet, its header and then its payload, against a shared deadline. Since
// TCP has no packet boundaries, a payload must be read to its end or the stream given up.
void CameraChannelStream::RunTcp() {
    std::uint8_t packet[kMaxDatagramBytes];
    const int silence = GetSettings().streamSilenceTcpMs.load();
    const int packetWaitMs = GetSettings().messageWaitMs.load();
    while (running_ && WaitReadable(silence)) {
        // A begun packet is whole by its deadline: a camera that trickles loses the stream.
        const auto deadline = DeadlineIn(packetWaitMs);
        std::uint8_t raw[kPacketHeaderBytes];
        if (ReceiveAllBy(fd_, raw, sizeof(raw), deadline) != static_cast<int>(sizeof(raw))) {
            break;
        }
        CameraPacketHeader header = DecodePacketHeader(raw);
        FrameAssembler::Outcome outcome;
        if (header.singlePacket == 1) {
            if (header.payloadLength > kMaxFrameBytes) {
                break;  // no frame is that long: the stream cannot be followed any further
            }
            // Read straight into the assembler's buffer, which spares a copy of the whole frame.
            // The length comes from the wire, so it has to be checked before this read.
            int got = ReceiveAllBy(fd_, assembler_.Buffer(), header.payloadLength, deadline);
            if (got < 0) {
                break;
            }
            outcome =
                assembler_.AddSingle(header, assembler_.Buffer(), static_cast<std::size_t>(got));
        } else {
            if (header.payloadLength > kMaxPacketPayloadBytes) {
                // Skipped without touching the frame being collected.
                if (header.payloadLength > kMaxFrameBytes) {
                    break;
                }
                // The bytes still have to be taken off the connection; otherwise the next header
                // would be decoded from the middle of this payload.
                std::uint32_t left = header.payloadLength;
                bool ok = true;
                while (left > 0 && ok) {
                    std::size_t part = left < sizeof(packet) ? left : sizeof(packet);
                    ok = ReceiveAllBy(fd_, packet, part, deadline) == static_cast<int>(part);
                    left -= static_cast<std::uint32_t>(part);
                }
                if (!ok) {
                    break;
                }
                continue;
            }
            if (ReceiveAllBy(fd_, packet, header.payloadLength, deadline) !=
                static_cast<int>(header.payloadLength)) {
                break;
            }
            CountBits(header.payloadLength + kPacketHeaderBytes);
            outcome = assembler_.AddPacket(header, packet, header.payloadLength);
        }
        if (outcome == FrameAssembler::Outcome::Complete) {
            Deliver();
        }
    }
    running_ = false;
}

// Collects one frame per outer turn and starts each with an empty assembler. The silence time
// applies to each datagram, not to the frame, so a slowly arriving frame does not end the stream.
void CameraChannelStream::RunUdp() {
    std::uint8_t datagram[kMaxDatagramBytes];
    const int silence = GetSettings().streamSilenceUdpMs.load();
    while (running_ && WaitReadable(silence)) {
        assembler_.Clear();
        // Datagrams until one frame is whole; each one is awaited for the silence time.
        bool more = true;
        while (more) {
            // MSG_TRUNC returns the datagram's full length even when it did not fit, which is how
            // the size check below detects a cut one. MSG_DONTWAIT leaves the waiting to
            // WaitReadable, which also watches for Stop.
            ssize_t size = ::recv(fd_, datagram, sizeof(datagram), MSG_DONTWAIT | MSG_TRUNC);
            if (size < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                    if (!WaitReadable(silence)) {
                        // running_ is already false here, cleared by WaitReadable.
                        return;
                    }
                    continue;
                }
                assembler_.Clear();  // a receive error gives up the frame, not the stream
                break;
            }
            // Counted before the length check, so a datagram that is then skipped still adds to
            // the bit rate.
            CountBits(static_cast<std::size_t>(size));
            if (static_cast<std::size_t>(size) > sizeof(datagram)) {
                continue;  // truncated: longer than any datagram of a stream
            }
            if (assembler_.AddDatagram(datagram, static_cast<std::size_t>(size)) ==
                FrameAssembler::Outcome::Complete) {
                Deliver();
                more = false;
            }
        }
    }
}

void CameraChannelStream::RunMulticast() {
    std::uint8_t datagram[kMaxDatagramBytes];
    const int silence = GetSettings().streamSilenceUdpMs.load();
    // One assembly for the whole stream: a datagram of another frame starts the next.
    while (running_ && WaitReadable(silence)) {
        ssize_t size = ::recv(fd_, datagram, sizeof(datagram), MSG_DONTWAIT | MSG_TRUNC);
        if (size < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                continue;
            }
            // Another receive error ends the stream here, whereas RunUdp gives up just the frame.
            break;
        }
        CountBits(static_cast<std::size_t>(size));
        // A datagram shorter than the packet header has no sequence number to sort by.
        if (static_cast<std::size_t>(size) > sizeof(datagram) ||
            static_cast<std::size_t>(size) < kPacketHeaderBytes) {
            continue;
        }
        // Joined in the order the camera sent them, not the order the network brought them.
        order_.Add(DecodePacketHeader(datagram).sequence, datagram, static_cast<std::size_t>(size),
                   [this](const std::uint8_t* data, std::size_t n) {
                       // Deliver clears the assembler, so the datagram after a completed frame
                       // starts a new one.
                       if (assembler_.AddDatagram(data, n) == FrameAssembler::Outcome::Complete) {
                           Deliver();
                       }
                   });
    }
    running_ = false;
}

// Streams are created on first use and then kept, so later calls for a channel get the same
// object. Each holds a plain pointer into streamOpen, so its receive thread must have ended before
// this record goes away.
std::shared_ptr<CameraChannelStream> CameraServerInfo::Stream(int channel) {
    if (channel < 0 || channel >= kChannelCount) {
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(streamsLock);
    auto& stream = streams[static_cast<std::size_t>(channel)];
    if (!stream) {
        stream = std::make_shared<CameraChannelStream>(
            channel, &streamOpen[static_cast<std::size_t>(channel)]);
    }
    return stream;
}

void CameraServerInfo::StopStreams() {
    for (int channel = 0; channel < kChannelCount; ++channel) {
        std::shared_ptr<CameraChannelStream> stream;
        {
            // streamsLock is held just for the copy. Stop joins the receive thread, and a callback
            // on that thread that calls Stream would otherwise wait for this lock forever. The
            // copied pointer keeps the stream alive meanwhile.
            std::lock_guard<std::mutex> hold(streamsLock);
            stream = streams[static_cast<std::size_t>(channel)];
        }
        if (stream) {
            std::lock_guard<std::mutex> serial(stream->lock);
            stream->Stop();
        }
    }
}

}  // namespace halvo
