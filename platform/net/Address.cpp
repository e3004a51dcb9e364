/*
 * Converts IPv4 addresses between text and numbers through the socket library, swapping byte order
 * where values enter or leave its structures.
 */
#include "net/Address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace net {

std::optional<std::uint32_t> ParseIpv4(const char* text) {
    in_addr parsed{};
    if (text == nullptr || ::inet_pton(AF_INET, text, &parsed) != 1) {
        return std::nullopt;
    }
    return ntohl(parsed.s_addr);
}

std::uint32_t InetAddr(const char* text) {
    const auto address = ParseIpv4(text);
    return address ? htonl(*address) : kAddressNone;
}

std::string FormatIpv4(std::uint32_t address) {
    in_addr value{};
    value.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &value, text, sizeof(text));
    return text;
}

}  // namespace net
