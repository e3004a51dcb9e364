#pragma once

// This computer's network adapters, read with getifaddrs, and the MAC address the program
// gives as its own. Tests put their own list in place of the system's.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace net {

using MacAddress = std::array<std::uint8_t, 6>;

struct Adapter {
    std::string name;
    bool loopback = false;
    MacAddress mac{};  // all zero when the adapter has no 6-byte link address
};

// The adapters in the system's order; nothing when the list cannot be read.
using AdapterSource = std::function<std::optional<std::vector<Adapter>>()>;

std::optional<std::vector<Adapter>> ListAdapters();
// Replaces the system's list; an empty function restores it.
void SetAdapterSource(AdapterSource source);

// An adapter whose MAC names this computer: not loopback, address not all zero.
bool HasLocalMac(const Adapter& adapter);

enum class MacLookup {
    kFound,
    kListUnreadable,
    kNoAdapter,  // the list holds no adapter with a local MAC
};

// The MAC of the first adapter with a local MAC; `mac` is all zero unless found.
MacLookup LocalAdapterMac(MacAddress& mac);

}  // namespace net
