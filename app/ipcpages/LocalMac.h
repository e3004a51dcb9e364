#pragma once

// This computer's MAC address as the user rights page shows it: platform/net's adapter MAC
// (the first adapter with a link address other than loopback), "%02X:%02X:..." in upper
// case. Tests put their own adapter list in place of the system's (net::SetAdapterSource).

#include <string>

namespace ipcpages {

// False, with `text` emptied, when the adapter list cannot be read or holds no such adapter.
bool GetLocalMacText(std::string& text);

}  // namespace ipcpages
