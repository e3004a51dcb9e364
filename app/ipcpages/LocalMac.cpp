#include "ipcpages/LocalMac.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace ipcpages {

namespace {

std::optional<std::array<std::uint8_t, 6>> SystemMac() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return std::nullopt;
    }
    std::optional<std::array<std::uint8_t, 6>> mac;
    for (ifaddrs* entry = list; entry != nullptr && !mac; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen == 6) {
            mac.emplace();
            std::memcpy(mac->data(), link->sll_addr, 6);
        }
    }
    freeifaddrs(list);
    return mac;
}

std::mutex sourceLock;
MacSource& Source() {
    static MacSource source;
    return source;
}

}  // namespace

bool GetLocalMacText(std::string& text) {
    text.clear();
    MacSource source;
    {
        std::lock_guard<std::mutex> guard(sourceLock);
        source = Source();
    }
    const auto mac = source ? source() : SystemMac();
    if (!mac) {
        return false;
    }
    char buffer[18];
    std::snprintf(buffer, sizeof buffer, "%02X:%02X:%02X:%02X:%02X:%02X", (*mac)[0], (*mac)[1],
                  (*mac)[2], (*mac)[3], (*mac)[4], (*mac)[5]);
    text = buffer;
    return true;
}

void SetLocalMacSource(MacSource source) {
    std::lock_guard<std::mutex> guard(sourceLock);
    Source() = std::move(source);
}

}  // namespace ipcpages
