/*
 * Turns a socket's byte stream into whole camera messages and back. ReadMessage uses ReadExactly
 * to take a fixed-size header and then the payload it announces; Frame lays out the same form in
 * memory, ready for WriteAll. AudioMediaFrame builds a media frame, which has a header of its own
 * and no message header around it.
 */
#include "devsim/CameraWire.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "devsim/VideoClip.h"

namespace devsim {

using namespace camproto;

// A close by the peer (recv gives 0) ends the read as an error does; only EINTR is retried. How
// many bytes arrived before a failure is not reported. A length of 0 succeeds without touching the
// socket.
bool ReadExactly(int fd, void* data, std::size_t length) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t got = 0;
    while (got < length) {
        ssize_t n = ::recv(fd, bytes + got, length - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t length) {
    std::size_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL makes a send to a closed peer fail here instead of raising SIGPIPE, which
        // by default ends the process.
        ssize_t n = ::send(fd, data + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

Bytes Frame(std::uint16_t command, std::uint16_t subId, std::uint8_t result, const Bytes& payload) {
    Bytes out(kHeaderBytes + payload.size());
    CameraMsgHeader header;
    header.command = command;
    header.subId = subId;
    header.payloadLength = static_cast<std::uint32_t>(payload.size());
    header.result = result;
    EncodeHeader(header, out.data());
    if (!payload.empty()) {
        std::memcpy(out.data() + kHeaderBytes, payload.data(), payload.size());
    }
    return out;
}

bool ReadMessage(int fd, CameraMsgHeader* header, Bytes* payload) {
    std::uint8_t raw[kHeaderBytes];
    if (!ReadExactly(fd, raw, sizeof(raw))) {
        return false;
    }
    *header = DecodeHeader(raw);
    // The length is checked as a signed number before the buffer is sized, so a broken header
    // cannot ask for a huge allocation.
    std::int32_t length = SignedLength(*header);
    if (length < 0 || length > static_cast<std::int32_t>(kMaxPayloadBytes)) {
        return false;
    }
    payload->assign(static_cast<std::size_t>(length), 0);
    return length == 0 || ReadExactly(fd, payload->data(), payload->size());
}

Bytes AudioMediaFrame(int channel, int stream, std::uint64_t timeUs, std::uint32_t sequence) {
    const Bytes& tone = AudioToneFrame();
    CameraFrameHeader header;
    header.codec = kCodecAlaw;
    header.stream = static_cast<std::uint8_t>(stream);
    header.channel = static_cast<std::uint8_t>(channel);
    header.frameType = FRAME_TYPE_AUDIO;
    header.timeUs = timeUs;
    header.sequence = sequence;
    header.audioRate = 8000;
    header.audioChannels = 1;
    Bytes frame(kFrameHeaderBytes + tone.size());
    EncodeFrameHeader(header, frame.data());
    std::memcpy(frame.data() + kFrameHeaderBytes, tone.data(), tone.size());
    return frame;
}

}  // namespace devsim
