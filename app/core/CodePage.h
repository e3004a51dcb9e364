#pragma once

// The ANSI code page of this build is UTF-8, so the conversions between UTF-8 and the ANSI code
// page are validating copies: every malformed byte becomes U+FFFD, as the system conversion
// turns it into the replacement character.

#include <cstddef>
#include <string>
#include <string_view>

#include "winui/String.h"

// A copy of `text` in which every byte that does not start a well-formed UTF-8 sequence
// (overlong forms, surrogates and values above U+10FFFF included) becomes U+FFFD.
std::string ValidUtf8Copy(std::string_view text);

// The zero-terminated UTF-8 text in the ANSI code page; null gives an empty text.
CString Utf8ToAnsi(const char* utf8);

// Writes the zero-terminated ANSI text as UTF-8 into `out`, which holds `outSize` bytes: the
// text is cut at a character boundary so that it fits with its terminator, and `out` is always
// terminated when outSize > 0. Returns the bytes written before the terminator.
std::size_t AnsiToUtf8(const char* ansi, char* out, std::size_t outSize);
