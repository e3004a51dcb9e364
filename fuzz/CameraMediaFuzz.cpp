// Bytes of a camera's media connection (playback, AVI download, picture and raw download) as
// the camera library reads them: media blocks, dropped when too long, joined into frames; then
// the same bytes as the datagrams of a multicast stream.

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "camnet/media/Download.h"
#include "camnet/media/FrameAssembler.h"
#include "camproto/CameraProtocol.h"

namespace {

// The input is sent in full before the same thread starts reading, so one that did not fit would
// block the send for good.
constexpr std::size_t kMaxInput = 65536;  // fits a socket pair's buffer

// The payload length comes from the payload itself, but the frame length is the caller's, since a
// frame may span several blocks.
std::vector<std::uint8_t> Block(std::uint32_t frameId, std::uint32_t frameLength,
                                const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> out(camproto::kPacketHeaderBytes);
    camproto::CameraPacketHeader header;
    header.frameId = frameId;
    header.frameLength = frameLength;
    header.payloadLength = static_cast<std::uint32_t>(payload.size());
    camproto::EncodePacketHeader(header, out.data());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int pair[2];
    if (size > kMaxInput || ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
        return 0;
    }
    // Empty input skips the send and goes straight to the end of the stream. A failed or partial
    // send abandons the input, as the reader would see something other than the given bytes.
    if (size > 0 && ::send(pair[1], data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        ::close(pair[0]);
        ::close(pair[1]);
        return 0;
    }
    ::shutdown(pair[1], SHUT_WR);
    // The writing end is already shut down, so the loop below meets the end of the stream instead
    // of waiting for more data.
    halvo::FrameAssembler assembler;
    std::uint8_t payload[camproto::kMaxPacketPayloadBytes];
    for (;;) {
        camproto::CameraPacketHeader header;
        halvo::BlockRead read = halvo::ReadBlock(
            pair[0], 0, [] { return false; }, &header, payload);
        if (read == halvo::BlockRead::Ended) {
            break;
        }
        if (read == halvo::BlockRead::Dropped) {
            continue;
        }
        // The payload buffer holds exactly this maximum, so a larger length would mean the read
        // went past it. The trap turns a broken rule into a crash the fuzzer records.
        if (header.payloadLength > camproto::kMaxPacketPayloadBytes) {
            __builtin_trap();
        }
        if (assembler.AddPacket(header, payload, header.payloadLength) ==
            halvo::FrameAssembler::Outcome::Complete) {
            // A complete frame counts its own header, so it can be neither shorter than that
            // header nor longer than the frame limit.
            if (assembler.FrameSize() > camproto::kMaxFrameBytes ||
                assembler.FrameSize() < camproto::kFrameHeaderBytes) {
                __builtin_trap();
            }
            // Empties the assembler so that the next block starts a new frame.
            assembler.Clear();
        }
    }
    ::close(pair[0]);
    ::close(pair[1]);

    // The same bytes as multicast datagrams (each behind a u16 length), put in order by their
    // sequence field and joined.
    halvo::DatagramOrder order;
    halvo::FrameAssembler joined;
    for (std::size_t at = 0; at + 2 <= size;) {
        // The length is little-endian and cut to what is left: in a 5-byte input starting 10 00,
        // the stated 16 becomes 3. The loop condition keeps the subtraction from wrapping.
        const std::size_t length =
            std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
        const std::uint8_t* datagram = data + at + 2;
        // Moves on before the size check, so a skipped datagram is still passed over and each turn
        // consumes at least two bytes.
        at += 2 + length;
        // The sequence is decoded from the header just below, so anything shorter than a header
        // has to be dropped first.
        if (length < camproto::kPacketHeaderBytes || length > camproto::kMaxDatagramBytes) {
            continue;
        }
        order.Add(
            camproto::DecodePacketHeader(datagram).sequence, datagram, length,
            [&](const std::uint8_t* bytes, std::size_t n) {
                // Only lengths within these bounds went in, so whatever the ordering hands back
                // must still be within them.
                if (n < camproto::kPacketHeaderBytes || n > camproto::kMaxDatagramBytes) {
                    __builtin_trap();
                }
                if (joined.AddDatagram(bytes, n) == halvo::FrameAssembler::Outcome::Complete) {
                    joined.Clear();
                }
            });
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> FuzzSeeds() {
    // A frame of two blocks, a single-block frame and an oversize block between them, as
    // devsim's playback sends them.
    std::vector<std::uint8_t> frame(camproto::kFrameHeaderBytes + 1500, 0x41);
    camproto::CameraFrameHeader header;
    header.width = 352;
    header.height = 288;
    header.frameType = camproto::FRAME_TYPE_KEY;
    camproto::EncodeFrameHeader(header, frame.data());
    // The frame length leaves out the frame header and is 1500 here. The first block carries 1400
    // bytes and the second the remaining 100 plus the header's size; both state frame 0 and length
    // 1500.
    const auto frameLength = static_cast<std::uint32_t>(frame.size() - camproto::kFrameHeaderBytes);
    std::vector<std::uint8_t> stream = Block(0, frameLength, {frame.begin(), frame.begin() + 1400});
    auto second = Block(0, frameLength, {frame.begin() + 1400, frame.end()});
    stream.insert(stream.end(), second.begin(), second.end());
    // One byte longer than the first block's 1400, under a frame number of its own.
    auto oversize = Block(7, 0, std::vector<std::uint8_t>(1401, 0xEE));
    stream.insert(stream.end(), oversize.begin(), oversize.end());
    std::vector<std::uint8_t> small(camproto::kFrameHeaderBytes + 10, 0x42);
    header.frameType = camproto::FRAME_TYPE_DELTA;
    camproto::EncodeFrameHeader(header, small.data());
    auto third = Block(1, 10, small);
    stream.insert(stream.end(), third.begin(), third.end());
    // The second seed is a lone header with no payload and a frame length of 0.
    return {stream, Block(2, 0, {})};
}
