#pragma once

// Reading and writing camera protocol messages on a simulated camera's sockets.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "camproto/CameraProtocol.h"

namespace devsim {

using Bytes = std::vector<std::uint8_t>;

// False when the connection ended or failed first.
bool ReadExactly(int fd, void* data, std::size_t length);
bool WriteAll(int fd, const std::uint8_t* data, std::size_t length);
// A whole message: header, then the payload.
Bytes Frame(std::uint16_t command, std::uint16_t subId, std::uint8_t result, const Bytes& payload);
// A message's header and payload; false when the connection ended or broke the framing.
bool ReadMessage(int fd, camproto::CameraMsgHeader* header, Bytes* payload);
// A media frame of 40 ms of the A-law tone (8000 Hz, mono) behind its CameraFrameHeader.
Bytes AudioMediaFrame(int channel, int stream, std::uint64_t timeUs, std::uint32_t sequence);

}  // namespace devsim
