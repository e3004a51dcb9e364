#pragma once

// This computer's MAC address as the user rights page shows it: the first adapter with a
// link address other than loopback, "%02X:%02X:..." in upper case. Tests put their own
// source in place of the system's adapter list.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ipcpages {

using MacSource = std::function<std::optional<std::array<std::uint8_t, 6>>()>;

// False, with `text` emptied, when no adapter list can be read.
bool GetLocalMacText(std::string& text);
// Replaces the adapter list's reader; an empty function restores the system's.
void SetLocalMacSource(MacSource source);

}  // namespace ipcpages
