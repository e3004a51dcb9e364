#pragma once

// The five dynamic DNS providers the camera pages offer, in list order (stored as index + 1):
// the name shown in the list and the domain suffix shown beside the domain edit.

#include <array>

namespace ipcpages {

struct DdnsProvider {
    const char* name;
    const char* suffix;
};

inline constexpr std::array<DdnsProvider, 5> kDdnsProviders = {{
    {"TamokDNS", ".tamokdns.net"},
    {"KestrelDNS", ".kestreldns.org"},
    {"LarchName", ".larchname.com"},
    {"OrbitHost", ".orbithost.net"},
    {"WillowDyn", ".willowdyn.org"},
}};

}  // namespace ipcpages
