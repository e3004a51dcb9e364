// The simulated recorder's firmware upgrade receiver: what a client sends on an upgrade data
// connection from its request on (the connection's opening is the devsim_server target's).

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "corvane/ByteOrder.h"
#include "corvane/MessageChannel.h"
#include "corvane/RecorderProtocol.h"
#include "devsim/UpgradeReceiver.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A message as the SDK's writer puts it on the wire.
Bytes Wire(std::uint16_t command, std::uint32_t sequence, const Bytes& payload) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        return {};
    }
    {
        // The channel lives in its own scope because the loop below reads until end of stream,
        // which comes only once fds[0] is closed. Nothing else here closes fds[0]; that is left to
        // the channel's destructor.
        corvane::MessageChannel sender(fds[0]);
        // Nothing reads fds[1] until Send returns, so the message has to fit in the socket buffer.
        // The chunks made here carry only 60 and 40 bytes.
        sender.Send(command, 0, sequence, 0, payload.data(), payload.size());
    }
    Bytes out;
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = recv(fds[1], buffer, sizeof(buffer), 0)) > 0;) {
        out.insert(out.end(), buffer, buffer + n);
    }
    close(fds[1]);
    return out;
}

// The payload is the size followed by the name in a field of kRecUpgradeNameBytes. It goes out as
// sequence 2, so chunks that follow start at 3.
Bytes Request(std::uint32_t size, const std::string& name) {
    Bytes payload;
    corvane::WireWriter writer(payload);
    writer.U32(size);
    writer.Text(name, corvane::kRecUpgradeNameBytes);
    return Wire(corvane::REC_DATA_UPGRADE, 2, payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        __builtin_trap();
    }
    // The whole input is sent before the other end is read, so a full buffer would block the send.
    // 4 << 20 asks for 4,194,304 bytes.
    int big = 4 << 20;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &big, sizeof(big));
    std::size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(fds[1], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    // Only the writing side is closed: the receiver meets end of stream after the last byte, yet
    // can still send its answers.
    shutdown(fds[1], SHUT_WR);
    {
        corvane::MessageChannel channel(fds[0]);
        corvane::RecMessage request;
        std::string error;
        if (channel.Receive(request, 100, corvane::kRecMaxPayloadBytes, &error) ==
                corvane::IoStatus::Ok &&
            request.header.command == corvane::REC_DATA_UPGRADE) {
            devsim::UpgradeReceiver receiver;
            receiver.NoteLogin(1, true);
            // Nothing here clears this flag, so Serve gets no outside signal to stop and has to
            // return by itself.
            std::atomic<bool> running{true};
            receiver.Serve(channel, request, 1, running);
        }
    }
    close(fds[1]);
    return 0;
}

std::vector<std::vector<std::uint8_t>> FuzzSeeds() {
    Bytes upload = Request(100, "firmware.tar");
    // The chunks hold 60 + 40 = 100 bytes, the size announced in the request, and their sequences
    // 3 and 4 continue from its 2.
    for (auto [sequence, fill, bytes] : {std::tuple{3u, 0x5A, 60}, std::tuple{4u, 0xA5, 40}}) {
        Bytes chunk = Wire(corvane::REC_DATA_UPGRADE_CHUNK, sequence,
                           Bytes(static_cast<std::size_t>(bytes), static_cast<std::uint8_t>(fill)));
        upload.insert(upload.end(), chunk.begin(), chunk.end());
    }
    // The second seed announces zero bytes and has no chunks.
    return {upload, Request(0, "empty.tar")};
}
