#pragma once

// Base64 as mail carries it: the standard alphabet with "=" padding, lines of 76 characters
// joined by CRLF, and one CRLF after the last line.

#include <cstddef>

// The buffer size Base64Encode asks for `length` input bytes: the output's size, or two
// more when the output fills whole lines.
std::size_t Base64EncodedSize(std::size_t length);

// Encodes `length` bytes of `data` into `out`; `size` holds the buffer's size and receives
// the bytes written (the final CRLF included). False, writing nothing, for missing data or
// buffer, an empty input or a buffer smaller than Base64EncodedSize(length).
bool Base64Encode(const void* data, std::size_t length, char* out, std::size_t* size);
