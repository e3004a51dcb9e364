/*
 * Formats the six address bytes as text, emptying the output first so a failed lookup leaves no
 * old address behind.
 */
#include "ipcpages/LocalMac.h"

#include <cstdio>

#include "net/LocalAdapters.h"

namespace ipcpages {

bool GetLocalMacText(std::string& text) {
    text.clear();
    net::MacAddress mac{};
    if (net::LocalAdapterMac(mac) != net::MacLookup::kFound) {
        return false;
    }
    // Six digit pairs and five colons make 17 characters, plus the terminating zero.
    char buffer[18];
    std::snprintf(buffer, sizeof buffer, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    text = buffer;
    return true;
}

}  // namespace ipcpages
