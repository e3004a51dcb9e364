// The search datagram's bytes and texts, and the found list's rules, without sockets.

#include <gtest/gtest.h>

#include <cstring>

#include "byteorder/LittleEndian.h"
#include "tvwall/DecoderSearchList.h"

namespace {

using namespace corvane;

// Checks the 140-byte search datagram and the list built from it directly in memory, without a
// dialog or network. Reply builds a complete answer whose last MAC byte tells decoders apart, and
// the tests then overwrite single fields to reach one rule at a time. Packets are checked in two
// stages: FromDatagram looks at pointer and length, while the list turns away whatever is not a
// reply.
DecoderSearchPacket Reply(std::uint8_t macLast, const char* name = "wall-1") {
    DecoderSearchPacket reply;
    auto* bytes = reply.bytes.data();
    le::StoreU32(bytes, kDecSearchMagic);
    le::StoreU32(bytes + kDecSearchTypeOffset, kDecSearchReply);
    std::memcpy(bytes + kDecSearchNameOffset, name, std::strlen(name));
    const std::uint8_t mac[6] = {0x0a, 0xbc, 0x01, 0xde, 0xf0, macLast};
    std::memcpy(bytes + kDecSearchMacOffset, mac, 6);
    le::StoreU16(bytes + kDecSearchPortOffset, 8080);
    const std::uint8_t address[4] = {192, 168, 3, 7};
    std::memcpy(bytes + kDecSearchAddressOffset, address, 4);
    const std::uint8_t mask[4] = {255, 255, 255, 0};
    std::memcpy(bytes + kDecSearchMaskOffset, mask, 4);
    const std::uint8_t gateway[4] = {192, 168, 3, 1};
    std::memcpy(bytes + kDecSearchGatewayOffset, gateway, 4);
    return reply;
}

TEST(DecoderSearchPacketTest, ProbeBytes) {
    const DecoderSearchPacket probe = DecoderSearchPacket::Probe();
    // The type is the little-endian number at offset 8, here 1, which marks a probe and makes
    // IsReply false.
    const std::uint8_t head[12] = {'M', 'H', 'E', 'D', 0x01, 0x00, 0x01, 0x00, 0x01, 0, 0, 0};
    EXPECT_EQ(std::memcmp(probe.bytes.data(), head, sizeof(head)), 0);
    for (std::size_t i = sizeof(head); i < probe.bytes.size(); ++i) {
        ASSERT_EQ(probe.bytes[i], 0) << i;
    }
    EXPECT_FALSE(probe.IsReply());
}

TEST(DecoderSearchPacketTest, OnlyExactly140BytesAreTaken) {
    // The buffer has 141 bytes so that the oversized length still lies within it.
    std::uint8_t datagram[141] = {};
    EXPECT_FALSE(DecoderSearchPacket::FromDatagram(datagram, 139));
    EXPECT_FALSE(DecoderSearchPacket::FromDatagram(datagram, 141));
    EXPECT_FALSE(DecoderSearchPacket::FromDatagram(nullptr, 140));
    // An all-zero datagram of the right length is accepted: magic and type play no part at this
    // stage.
    EXPECT_TRUE(DecoderSearchPacket::FromDatagram(datagram, 140));
}

TEST(DecoderSearchPacketTest, ReplyColumns) {
    DecoderSearchPacket reply = Reply(0x5a);
    auto columns = DecoderColumns(reply);
    EXPECT_EQ(columns[0], "wall-1");
    EXPECT_EQ(columns[1], "wall-1");
    EXPECT_EQ(columns[2], "192.168.3.7");
    EXPECT_EQ(columns[3], "255.255.255.0");
    EXPECT_EQ(columns[4], "192.168.3.1");
    EXPECT_EQ(columns[5], "8080");
    EXPECT_EQ(columns[6], "0A:BC:01:DE:F0:5A");
    // Reply leaves the fields behind these columns at zero, and a zero shows as empty text, not as
    // 0.
    for (int empty : {7, 8, 9, 10, 11, 12}) {
        EXPECT_EQ(columns[static_cast<std::size_t>(empty)], "") << empty;
    }

    struct Case {
        std::uint32_t server;
        const char* text;
    };
    // The bytes read major, minor, revision and suffix from the top. 0x02010307 gives 2, 1, 3 and
    // then beta7, while a last byte of 0 adds nothing and 0xFF adds m.
    const Case versions[] = {
        {0x02010300, "2.1.3"},
        {0x020103FF, "2.1.3.m"},
        {0x02010307, "2.1.3.beta7"},
        {0x00FFFFFF, ""},  // major 0: nothing shown
    };
    for (const auto& test : versions) {
        le::StoreU32(reply.bytes.data() + kDecSearchServerVersionOffset, test.server);
        EXPECT_EQ(DecoderColumns(reply)[8], test.text) << std::hex << test.server;
    }
    le::StoreU32(reply.bytes.data() + kDecSearchBuildOffset, 1024);
    le::StoreU32(reply.bytes.data() + kDecSearchKernelOffset, 0x30a01);
    le::StoreU32(reply.bytes.data() + kDecSearchDeviceVersionOffset, 0x010203FF);
    // The texts are built anew, since the earlier columns don't follow later changes to the
    // packet.
    columns = DecoderColumns(reply);
    EXPECT_EQ(columns[9], "1024");
    // Build is shown in decimal, kernel in hexadecimal without prefix or padding, and the device
    // version by its two top bytes only: 0x010203FF becomes 1.2.
    EXPECT_EQ(columns[10], "30a01");
    EXPECT_EQ(columns[11], "1.2");
}

TEST(DecoderSearchPacketTest, NameIsReadWithinItsField) {
    DecoderSearchPacket reply = Reply(1);
    // Fills the whole name field. A read past its end would add the MAC's first byte, 0x0a, as a
    // 21st character.
    std::memset(reply.bytes.data() + kDecSearchNameOffset, 'x', kDecSearchNameBytes);
    // The MAC's first byte follows the name; no terminator in between.
    EXPECT_EQ(reply.Name(), std::string(20, 'x'));
}

TEST(DecoderSearchListTest, RepliesAgeingAndChanges) {
    DecoderSearchList list;
    EXPECT_EQ(list.OnReply(DecoderSearchPacket::Probe()), DecoderSearchList::Outcome::Ignored);
    DecoderSearchPacket other = Reply(1);
    // Stored little-endian, this gives the bytes A, H, E, D where a real packet starts with M, H,
    // E, D.
    le::StoreU32(other.bytes.data(), 0x44454841);  // another magic
    EXPECT_EQ(list.OnReply(other), DecoderSearchList::Outcome::Ignored);

    EXPECT_EQ(list.OnReply(Reply(1)), DecoderSearchList::Outcome::Added);
    EXPECT_EQ(list.OnReply(Reply(2)), DecoderSearchList::Outcome::Added);
    EXPECT_EQ(list.OnReply(Reply(1)), DecoderSearchList::Outcome::Unchanged);
    // Same MAC with another name, so the entry is updated in place and its age starts again.
    EXPECT_EQ(list.OnReply(Reply(1, "renamed")), DecoderSearchList::Outcome::Changed);
    EXPECT_EQ(list.Size(), 2u);  // one MAC, one entry

    // Decoder 2 keeps answering; decoder 1 falls silent and goes on the sixth round.
    for (int round = 1; round <= 5; ++round) {
        // Each round ages both entries and the reply then resets decoder 2, so it never gets
        // beyond one missed round while decoder 1 reaches five.
        EXPECT_TRUE(list.AgeOneRound().empty()) << round;
        list.OnReply(Reply(2));
    }
    const auto dropped = list.AgeOneRound();
    ASSERT_EQ(dropped.size(), 1u);
    // Dropped decoders are named by their MAC in the same text form as column 6, which lets a
    // caller find the row.
    EXPECT_EQ(dropped[0], "0A:BC:01:DE:F0:01");
    EXPECT_EQ(list.Size(), 1u);
}

}  // namespace
