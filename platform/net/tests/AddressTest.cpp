/*
 * Checks reading and writing of dotted IPv4 text, with one table run through ParseIpv4, InetAddr
 * and FormatIpv4, and a separate look at the byte order InetAddr returns.
 */
#include "net/Address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(Address, DottedTextsAndTheTextsThatAreNoAddress) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> address;
    } cases[] = {
        {"127.0.0.1", 0x7F000001u},     {"0.0.0.0", 0u},
        {"192.168.1.200", 0xC0A801C8u}, {"255.255.255.255", 0xFFFFFFFFu},
        {nullptr, std::nullopt},        {"", std::nullopt},
        {"1.2.3", std::nullopt},        {"1.2.3.4.5", std::nullopt},
        {"256.0.0.1", std::nullopt},    {"1.2.3.-4", std::nullopt},
        {"1..2.3", std::nullopt},       {"a.b.c.d", std::nullopt},
        {"camera.local", std::nullopt}, {" 1.2.3.4", std::nullopt},
        {"1.2.3.4 ", std::nullopt},     {"0x7f.0.0.1", std::nullopt},
        {"127.1", std::nullopt},        {"4294967295", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        EXPECT_EQ(net::ParseIpv4(c.text), c.address);
        // The same text must give the parsed value in network order, or kAddressNone where parsing
        // refuses it.
        EXPECT_EQ(net::InetAddr(c.text), c.address ? htonl(*c.address) : net::kAddressNone);
        // Formatting can be compared with the input because each accepted text in the table is
        // already in plain decimal form.
        if (c.address) {
            EXPECT_EQ(net::FormatIpv4(*c.address), c.text);
        }
    }
}

TEST(Address, InetAddrIsInNetworkByteOrder) {
    const std::uint32_t value = net::InetAddr("10.20.30.40");
    // Looking at the bytes in memory makes the check independent of the host's own byte order.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[1], 20);
    EXPECT_EQ(bytes[2], 30);
    EXPECT_EQ(bytes[3], 40);
}

}  // namespace
