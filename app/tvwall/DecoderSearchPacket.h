#pragma once

// DecoderSearchPacket: the 140-byte datagram of the decoder search (probe and reply), and the
// texts of a reply as the search list shows them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "corvane/DecoderProtocol.h"

struct DecoderSearchPacket {
    std::array<std::uint8_t, corvane::kDecSearchBytes> bytes{};

    static DecoderSearchPacket Probe();
    // A datagram of exactly 140 bytes; nothing for any other length.
    static std::optional<DecoderSearchPacket> FromDatagram(const void* data, std::size_t size);

    bool operator==(const DecoderSearchPacket&) const = default;

    // Magic "MHED" and type 2.
    bool IsReply() const;
    std::uint32_t Type() const;
    // The name, read only within its 20 bytes.
    std::string Name() const;
    std::array<std::uint8_t, 6> Mac() const;
    // "AA:BB:CC:DD:EE:FF".
    std::string MacText() const;
    std::uint16_t Port() const;
    // IPv4 addresses in network order, as the datagram carries them.
    std::uint32_t Address() const;
    std::uint32_t Mask() const;
    std::uint32_t Gateway() const;
};

inline constexpr int kDecoderColumnCount = 13;
inline constexpr int kDecoderMacColumn = 6;

// The 13 column texts of a reply: hidden name, name, IP, mask, gateway, port, MAC, device type,
// server version, build, kernel, device version, collision.
std::array<std::string, kDecoderColumnCount> DecoderColumns(const DecoderSearchPacket& packet);

// "a.b.c.d" of an address in network order.
std::string DottedAddress(std::uint32_t networkOrder);
