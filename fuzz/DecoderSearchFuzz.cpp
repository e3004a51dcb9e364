// Datagrams of the decoder search as the search list takes them: any bytes, any length.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tvwall/DecoderSearchList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A datagram that does not make a packet gives an empty result and ends the run early.
    auto packet = DecoderSearchPacket::FromDatagram(data, size);
    if (!packet) {
        return 0;
    }
    DecoderSearchList list;
    const auto outcome = list.OnReply(*packet);
    const auto columns = DecoderColumns(*packet);
    // A name is read only within its 20 bytes.
    if (columns[1].size() > 20 ||
        (outcome == DecoderSearchList::Outcome::Added) != packet->IsReply()) {
        __builtin_trap();
    }
    // Nothing answers again between rounds, so six of them must be enough to drop the entry.
    for (int round = 0; round < 6; ++round) {
        list.AgeOneRound();
    }
    if (list.Size() != 0) {
        __builtin_trap();
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> FuzzSeeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    const DecoderSearchPacket probe = DecoderSearchPacket::Probe();
    seeds.emplace_back(probe.bytes.begin(), probe.bytes.end());
    DecoderSearchPacket reply = probe;
    reply.bytes[corvane::kDecSearchTypeOffset] = corvane::kDecSearchReply;
    // Fills everything from the name to the end of the packet with letters, leaving no terminating
    // zero there, so the reader has to stop at the field's size.
    for (std::size_t i = corvane::kDecSearchNameOffset; i < corvane::kDecSearchBytes; ++i) {
        reply.bytes[i] = static_cast<std::uint8_t>('A' + i % 26);
    }
    seeds.emplace_back(reply.bytes.begin(), reply.bytes.end());
    return seeds;
}
