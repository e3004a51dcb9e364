/*
 * Builds the search probe and reads a reply's fields directly from its raw bytes, at fixed offsets
 * and with little-endian loads. FromDatagram checks nothing but the length, so IsReply has to be
 * asked before the fields are relied on. DecoderColumns turns a reply into the texts of one list
 * row and leaves the text empty for versions the decoder reports as zero.
 */
#include "tvwall/DecoderSearchPacket.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "byteorder/LittleEndian.h"

using namespace corvane;

DecoderSearchPacket DecoderSearchPacket::Probe() {
    // The bytes start zeroed, so everything besides magic, version and type goes out as 0.
    DecoderSearchPacket probe;
    le::StoreU32(probe.bytes.data(), kDecSearchMagic);
    le::StoreU32(probe.bytes.data() + 4, kDecSearchVersion);
    le::StoreU32(probe.bytes.data() + kDecSearchTypeOffset, kDecSearchProbe);
    return probe;
}

std::optional<DecoderSearchPacket> DecoderSearchPacket::FromDatagram(const void* data,
                                                                     std::size_t size) {
    if (!data || size != kDecSearchBytes) {
        return std::nullopt;
    }
    DecoderSearchPacket packet;
    std::memcpy(packet.bytes.data(), data, kDecSearchBytes);
    return packet;
}

bool DecoderSearchPacket::IsReply() const {
    // The magic alone is not enough, because a probe carries it too; the type tells the two apart.
    return le::LoadU32(bytes.data()) == kDecSearchMagic && Type() == kDecSearchReply;
}

std::uint32_t DecoderSearchPacket::Type() const {
    return le::LoadU32(bytes.data() + kDecSearchTypeOffset);
}

std::string DecoderSearchPacket::Name() const {
    const auto* text = reinterpret_cast<const char*>(bytes.data() + kDecSearchNameOffset);
    return std::string(text, strnlen(text, kDecSearchNameBytes));
}

std::array<std::uint8_t, 6> DecoderSearchPacket::Mac() const {
    std::array<std::uint8_t, 6> mac{};
    std::memcpy(mac.data(), bytes.data() + kDecSearchMacOffset, mac.size());
    return mac;
}

std::string DecoderSearchPacket::MacText() const {
    const auto mac = Mac();
    // Six pairs of digits and five colons make 17 characters, plus the terminator.
    char text[18];
    std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    std::string upper = text;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

std::uint16_t DecoderSearchPacket::Port() const {
    return le::LoadU16(bytes.data() + kDecSearchPortOffset);
}

std::uint32_t DecoderSearchPacket::Address() const {
    return le::LoadU32(bytes.data() + kDecSearchAddressOffset);
}

std::uint32_t DecoderSearchPacket::Mask() const {
    return le::LoadU32(bytes.data() + kDecSearchMaskOffset);
}

std::uint32_t DecoderSearchPacket::Gateway() const {
    return le::LoadU32(bytes.data() + kDecSearchGatewayOffset);
}

std::string DottedAddress(std::uint32_t networkOrder) {
    char text[16];
    // The first octet sits in the lowest byte: the bytes C0 A8 01 02 load as 0x0201A8C0 and print
    // as 192.168.1.2.
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", networkOrder & 0xFF,
                  (networkOrder >> 8) & 0xFF, (networkOrder >> 16) & 0xFF, networkOrder >> 24);
    return text;
}

std::array<std::string, kDecoderColumnCount> DecoderColumns(const DecoderSearchPacket& packet) {
    std::array<std::string, kDecoderColumnCount> columns;
    char text[64];
    columns[0] = packet.Name();
    columns[1] = packet.Name();
    columns[2] = DottedAddress(packet.Address());
    columns[3] = DottedAddress(packet.Mask());
    columns[4] = DottedAddress(packet.Gateway());
    std::snprintf(text, sizeof(text), "%d", packet.Port());
    columns[5] = text;
    columns[kDecoderMacColumn] = packet.MacText();
    const std::uint8_t* bytes = packet.bytes.data();
    const std::uint32_t server = le::LoadU32(bytes + kDecSearchServerVersionOffset);
    // The version is packed as major, minor, revision and tag, from the highest byte down.
    // 0x03010200 gives "3.1.2", 0x03010205 gives "3.1.2.beta5" and 0x030102FF gives "3.1.2.m".
    // With a major of 0 the column stays empty, whatever the other bytes hold.
    if ((server >> 24) != 0) {
        const unsigned major = server >> 24;
        const unsigned minor = (server >> 16) & 0xFF;
        const unsigned revision = (server >> 8) & 0xFF;
        const unsigned tag = server & 0xFF;
        if (tag == 0) {
            std::snprintf(text, sizeof(text), "%u.%u.%u", major, minor, revision);
        } else if (tag == 255) {
            std::snprintf(text, sizeof(text), "%u.%u.%u.m", major, minor, revision);
        } else {
            std::snprintf(text, sizeof(text), "%u.%u.%u.beta%u", major, minor, revision, tag);
        }
        columns[8] = text;
    }
    if (const std::uint32_t build = le::LoadU32(bytes + kDecSearchBuildOffset); build != 0) {
        std::snprintf(text, sizeof(text), "%d", static_cast<std::int32_t>(build));
        columns[9] = text;
    }
    if (const std::uint32_t kernel = le::LoadU32(bytes + kDecSearchKernelOffset); kernel != 0) {
        // Printed in hexadecimal without a prefix, unlike the build, which is a signed decimal.
        std::snprintf(text, sizeof(text), "%x", kernel);
        columns[10] = text;
    }
    if (const std::uint32_t device = le::LoadU32(bytes + kDecSearchDeviceVersionOffset);
        device != 0) {
        // Just the upper two bytes are shown: 0x02050000 becomes "2.5". The lower two still count
        // in the test for zero above.
        std::snprintf(text, sizeof(text), "%u.%u", device >> 24, (device >> 16) & 0xFF);
        columns[11] = text;
    }
    // Columns 7 and 12, device type and collision, are not filled here and stay empty.
    return columns;
}
