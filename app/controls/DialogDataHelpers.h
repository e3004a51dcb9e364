#pragma once

// Helpers the configuration pages share to move values between their controls and their
// configuration blocks: channel grids packed two groups a byte, and the boxes that report
// the result of a save.

#include "winui/WinDef.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

class CChannelCheck;
class CDataExchange;

constexpr unsigned kPackedChannelMaxGroups = 32;
constexpr std::size_t kPackedChannelBytes = 16;

// Bytes of `groups` packed groups: (groups + 1) / 2, the last group of an odd count in the
// low nibble of the last byte.
std::size_t PackedChannelBytes(unsigned groups);
// Byte i = state of group 2i + 16 x state of group 2i + 1, for the first `groups` groups
// (at most 32); the other bytes of the 16 are zero.
void PackChannelChecks(const CChannelCheck& grid, std::span<std::uint8_t, kPackedChannelBytes> out,
                       unsigned groups);
// The reverse: each of the first `groups` groups gets its nibble (bytes past the end of `in`
// count as zero).
void UnpackChannelChecks(CChannelCheck& grid, std::span<const std::uint8_t> in, unsigned groups);

// Result codes of a configuration save.
constexpr int kSaveUnchanged = 0;
constexpr int kSaveDataError = 1;
constexpr int kSaveRefused = 2;
constexpr int kSaveDone = 3;
constexpr int kSaveResultsEnd = -1;

// The box that reports a save: a UI string, shown as a warning or as a prompt.
struct SaveResultMessage {
    int textIndex = 0;
    bool warning = true;
    bool operator==(const SaveResultMessage&) const = default;
};
// The box of one result code; none for a code outside 0 to 3.
std::optional<SaveResultMessage> SaveResultMessageOf(int code);
// The box of a page that saved several blocks: the first data error or refusal, else a
// prompt that it saved (when any block was saved) or that nothing changed. A -1 ends the
// list early.
SaveResultMessage SaveResultsMessageOf(std::initializer_list<int> codes);

// Shows the box of one result code with ShowWarningMsg; nothing for another code (0).
INT_PTR ShowSaveResult(int code);
// Shows the box of several result codes (a warning, or a prompt with the title "Prompt") and
// returns its result.
INT_PTR ShowSaveResults(std::initializer_list<int> codes);

// While saving, a value outside minimum to maximum shows the warning "Please input a integer
// between <minimum> and <maximum>." and fails the exchange, so the dialog stays open.
void ValidateIntRange(CDataExchange* pDX, int value, int minimum, int maximum);

// The text of string 735 with the two bounds in place of its two "%d".
std::string IntRangeText(int minimum, int maximum);
