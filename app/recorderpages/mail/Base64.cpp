/*
 * Encodes three input bytes at a time into four characters, in a buffer the caller owns.
 * Base64EncodedSize comes first: Base64Encode refuses a smaller buffer, then reports the count
 * really written. No terminating zero is added.
 */
#include "recorderpages/mail/Base64.h"

#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineChars = 76;

}  // namespace

std::size_t Base64EncodedSize(std::size_t length) {
    const std::size_t n = length * 4 / 3 + length % 3;
    // For 58 bytes n is 77 + 1 = 78; one full line adds 2, the final CRLF 2 and the padding 2,
    // giving 84.
    std::size_t size = n + 2 * (n / kLineChars) + 2;
    if (n % kLineChars != 0) {
        if (const std::size_t r = n % kLineChars % 4; r != 0) {
            size += 4 - r;
        }
    }
    return size;
}

bool Base64Encode(const void* data, std::size_t length, char* out, std::size_t* size) {
    if (data == nullptr || out == nullptr || size == nullptr || length == 0 || *size == 0 ||
        *size < Base64EncodedSize(length)) {
        return false;
    }
    const auto* in = static_cast<const std::uint8_t*>(data);
    std::size_t written = 0;
    std::size_t lineChars = 0;
    // Breaks before the 77th character, not after the 76th, so a full last line gets just the CRLF
    // written after the loop.
    auto put = [&](char c) {
        if (lineChars == kLineChars) {
            out[written++] = '\r';
            out[written++] = '\n';
            lineChars = 0;
        }
        out[written++] = c;
        ++lineChars;
    };
    for (std::size_t i = 0; i < length; i += 3) {
        const std::size_t left = length - i;
        // Absent bytes count as zero bits: the single byte 77 gives the indices 19 and 16, so
        // "TQ==".
        const std::uint32_t group = (std::uint32_t{in[i]} << 16) |
                                    (left > 1 ? std::uint32_t{in[i + 1]} << 8 : 0) |
                                    (left > 2 ? std::uint32_t{in[i + 2]} : 0);
        put(kAlphabet[(group >> 18) & 63]);
        put(kAlphabet[(group >> 12) & 63]);
        put(left > 1 ? kAlphabet[(group >> 6) & 63] : '=');
        put(left > 2 ? kAlphabet[group & 63] : '=');
    }
    out[written++] = '\r';
    out[written++] = '\n';
    *size = written;
    return true;
}
