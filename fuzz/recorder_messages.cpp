// The recorder protocol's framing (headers, fragments joined) and the records inside its
// messages, as both sides read them: a byte stream in, messages and records out.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "corvane/MessageChannel.h"
#include "corvane/RecorderProtocol.h"

using namespace corvane;

// Writes the input into one end of a socket pair and takes messages from the other through a
// MessageChannel, stopping after 64 or at the first failed receive. Each payload goes to the frame
// header, device information and counted list readers whatever the message's command is. No
// decoded value is compared, so the run only shows that the readers cope with the bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        return 0;
    }
    // The socket buffer holds far more than the largest input.
    std::size_t sent = 0;
    while (sent < size) {
        ssize_t n = write(fds[1], data + sent, size - sent);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    // With the writing end closed, a message cut short meets end of stream instead of waiting for
    // bytes that will not come.
    close(fds[1]);
    MessageChannel channel(fds[0]);
    for (int i = 0; i < 64; ++i) {
        RecMessage message;
        std::string error;
        if (channel.Receive(message, 100, kRecMaxMessageBytes, &error, 1000) != IoStatus::Ok) {
            break;
        }
        const std::uint8_t* payload = message.payload.data();
        const std::size_t bytes = message.payload.size();
        RecFrameHeader frame{};
        DecodeFrameHeader(payload, bytes, frame);
        RecDeviceInfo info{};
        DecodeDeviceInfo(payload, bytes, info);
        std::uint32_t count = 0;
        const std::size_t itemBytes[] = {4, 12, 16, 28};
        for (std::size_t item : itemBytes) {
            // A null result means the list was accepted. The loop relies on this check for count
            // items of this size being present in the payload.
            if (CheckCountedList(message.payload, item, 4096, &count) == nullptr) {
                for (std::uint32_t k = 0; k < count; ++k) {
                    // Items start after the first 4 bytes: with 12-byte items, k = 2 lies at 4 + 2
                    // * 12 = 28.
                    const std::uint8_t* at = payload + 4 + k * item;
                    RecDate date{};
                    RecTimeRecord time{};
                    RecEventRecord event{};
                    RecFileRecord file{};
                    if (item == 4) {
                        DecodeDate(at, item, date);
                    } else if (item == 12) {
                        DecodeTimeRecord(at, item, time);
                    } else if (item == 16) {
                        DecodeEventRecord(at, item, event);
                    } else {
                        DecodeFileRecord(at, item, file);
                    }
                }
            }
        }
        CommandName(message.header.command);
    }
    return 0;
}
