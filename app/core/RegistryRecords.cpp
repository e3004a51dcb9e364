#include "core/RegistryRecords.h"

#include <cstring>

void CopyRegistryText(char (&field)[kRegistryTextBytes], const char* text) {
    std::memset(field, 0, sizeof(field));
    if (text == nullptr) {
        return;
    }
    std::size_t length = strnlen(text, kRegistryTextBytes);
    if (length > kRegistryTextBytes - 1) {
        length = kRegistryTextBytes - 1;
        // Back off to the start of a character that would be cut in two.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(field, text, length);
}

bool IsRegistryTextTerminated(const char (&field)[kRegistryTextBytes]) {
    return std::memchr(field, '\0', sizeof(field)) != nullptr;
}
