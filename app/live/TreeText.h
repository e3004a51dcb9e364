#pragma once

// Texts copied into fixed byte fields of records: cut at a UTF-8 character boundary, always
// ending in a zero.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

inline void CopyTextField(char* field, std::size_t size, const std::string& text) {
    if (field == nullptr || size == 0) {
        return;
    }
    std::size_t length = std::min(text.size(), size - 1);
    // Back off continuation bytes so that no character is cut in half.
    if (length < text.size()) {
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, size - length);
}

// A zero-ended text of a fixed field that may fill it to the last byte.
inline std::string FieldText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}
