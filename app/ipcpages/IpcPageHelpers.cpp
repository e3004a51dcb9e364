/*
 * Translates between the fixed byte layouts of camera blocks and the texts or 32-bit values that
 * controls hold. Every function works only on its arguments and keeps no state, so they can be
 * called in any order. Two readings of a dotted address exist side by side: AddressTextToValue
 * rejects a malformed text as a whole, while AddressTextToBytes takes what it can from each part.
 * The text functions count in UTF-8 characters or cut at their borders, though field sizes are in
 * bytes.
 */
#include "ipcpages/IpcPageHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ipcpages {

namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx, so masking the top two bits
// tells them from bytes that start one.
bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::uint32_t AddressTextToValue(const std::string& text) {
    std::uint32_t value = 0;
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') {
                return 0;
            }
            ++at;
        }
        std::size_t digits = 0;
        unsigned number = 0;
        // A fourth digit is still consumed so that the length check below can refuse it; the bound
        // also keeps the number from overflowing on long input.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
            number = number * 10 + static_cast<unsigned>(text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || number > 255) {
            return 0;
        }
        value = (value << 8) | number;
    }
    return at == text.size() ? value : 0;
}

std::string AddressBytesToText(const std::uint8_t* bytes) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

std::array<std::uint8_t, 4> AddressTextToBytes(const std::string& text) {
    std::array<std::uint8_t, 4> bytes{};
    std::size_t start = 0;
    // After a trailing dot, start equals the size, which substr still accepts; that part is then
    // empty and gives 0.
    for (std::size_t i = 0; i < 4 && start <= text.size(); ++i) {
        std::size_t dot = text.find('.', start);
        std::string part =
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // The cast keeps the low eight bits, so a part of "300" is stored as 44.
        bytes[i] = static_cast<std::uint8_t>(std::atoi(part.c_str()));
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    return bytes;
}

std::string AddressValueToText(std::uint32_t value) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    return AddressBytesToText(bytes);
}

long TextToInt(const std::string& text) {
    // strtol saturates where atoi is undefined; texts of more digits than a port has are
    // out of range either way.
    return std::strtol(text.c_str(), nullptr, 10);
}

PortText ReadPort(const std::string& text) {
    PortText port;
    port.empty = text.empty();
    // An empty text and "0" both have the value 0; only the empty flag tells them apart.
    port.value = port.empty ? 0 : TextToInt(text);
    return port;
}

std::string ReadTextField(const std::uint8_t* block, std::size_t size) {
    const char* start = reinterpret_cast<const char*>(block);
    // A field filled to its last byte has no closing zero, so the search must stop at size.
    return std::string(start, strnlen(start, size));
}

void WriteTextField(std::uint8_t* block, std::size_t size, const std::string& text, bool pad) {
    if (size == 0) {
        return;
    }
    std::size_t used = std::min(text.size(), size - 1);
    // Never leave half a character behind.
    while (used > 0 && used < text.size() &&
           IsContinuation(static_cast<unsigned char>(text[used]))) {
        // With "ab" and a three-byte character in a field of 5, used goes from 4 back to 2 and the
        // whole character is dropped.
        --used;
    }
    std::memcpy(block, text.data(), used);
    // At most size - 1 bytes were copied, so there is room for at least one zero.
    std::memset(block + used, 0, pad ? size - used : 1);
}

std::string FirstCharacters(const std::string& text, std::size_t count) {
    std::size_t at = 0;
    std::size_t seen = 0;
    while (at < text.size()) {
        if (!IsContinuation(static_cast<unsigned char>(text[at]))) {
            // Stopping at the first byte of the next character, not right after counting the last
            // one, keeps that last character's remaining bytes.
            if (seen == count) {
                break;
            }
            ++seen;
        }
        ++at;
    }
    return text.substr(0, at);
}

std::size_t CharacterCount(const std::string& text) {
    std::size_t count = 0;
    for (char c : text) {
        if (!IsContinuation(static_cast<unsigned char>(c))) {
            ++count;
        }
    }
    return count;
}

}  // namespace ipcpages
