#pragma once

// Conversions every camera page uses: addresses between block texts or bytes and the IP
// address control's host-order value, port texts, and fixed-size text fields.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ipcpages {

// Dotted text of a block → the control's host-order value (first number in the high byte).
// Text that is not four numbers of 0 to 255 gives 0, so a cleared field shows 0.0.0.0.
std::uint32_t AddressTextToValue(const std::string& text);
// Four bytes in dotted order → "%d.%d.%d.%d".
std::string AddressBytesToText(const std::uint8_t* bytes);
// A control's window text ("a.b.c.d") split at the dots, each part's integer value cut to a
// byte; missing parts give 0.
std::array<std::uint8_t, 4> AddressTextToBytes(const std::string& text);
// The control's host-order value as dotted text.
std::string AddressValueToText(std::uint32_t value);

// A port text read with the C library's integer conversion: trailing non-digits are ignored,
// a non-numeric text gives 0.
struct PortText {
    bool empty = true;
    long value = 0;
    bool InRange() const { return !empty && value >= 0 && value <= 65535; }
};
PortText ReadPort(const std::string& text);
// The C conversion of any number text ("abc" gives 0).
long TextToInt(const std::string& text);

// The text of a field of `size` bytes: up to its first zero or the field's end.
std::string ReadTextField(const std::uint8_t* block, std::size_t size);
// Writes `text` into a field of `size` bytes: at most size - 1 bytes, cut where a UTF-8
// character starts, then zeros to the field's end (or, with `pad` false, one zero and the
// field's other bytes as they were).
void WriteTextField(std::uint8_t* block, std::size_t size, const std::string& text,
                    bool pad = true);
// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count);
// The number of UTF-8 characters.
std::size_t CharacterCount(const std::string& text);

}  // namespace ipcpages
