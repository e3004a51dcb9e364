/*
 * Packs and unpacks on/off states in groups of four bits, held in a 32-bit output mask or in
 * channel bytes with two groups each, and locates entries in a source-by-target table.
 */
#include "recorderpages/alarm/AlarmLinkage.h"

#include <algorithm>

unsigned LinkageGroups(int count) {
    if (count <= 0) {
        return 0;
    }
    // Rounds up, so 5 items need (5 + 3) / 4 = 2 groups.
    return std::min((static_cast<unsigned>(count) + 3) / 4, kAlarmGridMaxGroups);
}

std::uint8_t OutputGroup(std::uint32_t mask, unsigned group) {
    // Group 1 of 0xA5 is 0xA. From group 8 on, the shift would reach 32 bits, which is undefined.
    return group < 8 ? static_cast<std::uint8_t>(mask >> (4 * group) & 0x0F) : 0;
}

std::uint32_t MergeOutputGroups(std::uint32_t mask, const std::uint8_t* states, unsigned groups) {
    for (unsigned g = 0; g < groups && g < 8; ++g) {
        const std::uint32_t shift = 4 * g;
        // Replaces just this group's bits: mask 0xFF with state 0x3 in group 0 becomes 0xF3.
        mask = (mask & ~(0x0Fu << shift)) | (static_cast<std::uint32_t>(states[g] & 0x0F) << shift);
    }
    return mask;
}

std::uint8_t ChannelGroup(const std::uint8_t* half, unsigned group) {
    if (group >= 2 * kAlarmChannelHalfBytes) {
        return 0;
    }
    const std::uint8_t byte = half[group / 2];
    return static_cast<std::uint8_t>(group % 2 == 0 ? byte & 0x0F : byte >> 4);
}

void StoreChannelGroups(std::uint8_t* half, const std::uint8_t* states, unsigned groups) {
    for (unsigned g = 0; g < groups && g < 2 * kAlarmChannelHalfBytes; ++g) {
        std::uint8_t& byte = half[g / 2];
        const std::uint8_t state = states[g] & 0x0F;
        // Even groups use the low half of the byte, odd ones the high half; the other half is
        // kept.
        byte = g % 2 == 0 ? static_cast<std::uint8_t>((byte & 0xF0) | state)
                          : static_cast<std::uint8_t>((byte & 0x0F) | state << 4);
    }
}

std::size_t PtzEntryOffset(int source, int target, int channels) {
    return (static_cast<std::size_t>(source) * static_cast<std::size_t>(channels) +
            static_cast<std::size_t>(target)) *
           kAlarmPtzLinkBytes;
}
