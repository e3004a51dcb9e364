#pragma once

// IPv4 addresses as texts and numbers. Numbers are in host order unless a name says otherwise.

#include <cstdint>
#include <optional>
#include <string>

namespace net {

inline constexpr std::uint32_t kAnyAddress = 0;
inline constexpr std::uint32_t kLoopbackAddress = 0x7F000001u;  // 127.0.0.1
// What InetAddr gives for a text that is no address (also the value of 255.255.255.255).
inline constexpr std::uint32_t kAddressNone = 0xFFFFFFFFu;

// An IPv4 address and port, both in host order.
struct Endpoint {
    std::uint32_t address = kAnyAddress;
    std::uint16_t port = 0;
};

// Dotted-decimal text ("a.b.c.d", each 0..255) to an address; nothing for a null or empty
// text, a host name, short or hexadecimal forms, or blanks around it.
std::optional<std::uint32_t> ParseIpv4(const char* text);
inline std::optional<std::uint32_t> ParseIpv4(const std::string& text) {
    return ParseIpv4(text.c_str());
}

// The socket library's inet_addr: the address in network byte order, kAddressNone for a text
// ParseIpv4 refuses.
std::uint32_t InetAddr(const char* text);

// "a.b.c.d" of an address.
std::string FormatIpv4(std::uint32_t address);

}  // namespace net
