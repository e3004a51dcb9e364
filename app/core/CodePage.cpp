/*
 * Converts text by copying it and replacing malformed bytes. ValidUtf8Copy walks the text with
 * Utf8SequenceLength, and both conversions go through it, so their output is well-formed UTF-8
 * whatever comes in.
 */
#include "core/CodePage.h"

#include <cstring>

namespace {

// Length of the well-formed UTF-8 sequence at `text[pos]`, or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
    auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte_at(pos);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte has a narrower range after some leads. ED A0 80 would be the surrogate
        // U+D800 and is refused because A0 is above 9F; E0 80 80 is overlong and is refused
        // because 80 is below A0.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // Checked before the later bytes are read, so a sequence cut off at the end is not read past
    // the text.
    if (pos + length > text.size()) {
        return 0;
    }
    if (byte_at(pos + 1) < low || byte_at(pos + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte_at(pos + i) < 0x80 || byte_at(pos + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string ValidUtf8Copy(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t length = Utf8SequenceLength(text, pos);
        if (length == 0) {
            result += kReplacement;
            // Just one byte is skipped, so E2 82 41 gives two replacements and then the letter A.
            ++pos;
        } else {
            result.append(text.substr(pos, length));
            pos += length;
        }
    }
    return result;
}

CString Utf8ToAnsi(const char* utf8) {
    if (utf8 == nullptr) {
        return CString();
    }
    return CString(ValidUtf8Copy(utf8));
}

std::size_t AnsiToUtf8(const char* ansi, char* out, std::size_t outSize) {
    if (out == nullptr || outSize == 0) {
        return 0;
    }
    const std::string text = ansi != nullptr ? ValidUtf8Copy(ansi) : std::string();
    // The copy is well-formed, so its character boundaries are the bytes that are not
    // continuation bytes.
    std::size_t length = text.size();
    if (length > outSize - 1) {
        length = outSize - 1;
        // text[length] is the first byte cut off. For C3 A9 and outSize 2, length starts at 1, A9
        // is a continuation byte, and length drops to 0.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return length;
}
