/*
 * Lists the network adapters and picks the MAC address of the first suitable one. ListAdapters
 * asks the replacement source if one is set and the system otherwise, and LocalAdapterMac searches
 * whichever list comes back. The replacement is shared by all threads and is read and written
 * under one mutex.
 */
#include "net/LocalAdapters.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace net {

namespace {

std::optional<std::vector<Adapter>> SystemAdapters() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return std::nullopt;
    }
    // Each adapter has one link-layer (AF_PACKET) entry; its other entries are addresses.
    std::vector<Adapter> adapters;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) {
            continue;
        }
        Adapter adapter;
        adapter.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        adapter.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // A link address of another length is not copied, so the MAC stays all zero and
        // HasLocalMac turns the adapter down.
        if (link->sll_halen == adapter.mac.size()) {
            std::memcpy(adapter.mac.data(), link->sll_addr, adapter.mac.size());
        }
        adapters.push_back(std::move(adapter));
    }
    ::freeifaddrs(list);
    return adapters;
}

std::mutex sourceLock;  // guards Source()
AdapterSource& Source() {
    static AdapterSource source;
    return source;
}

}  // namespace

std::optional<std::vector<Adapter>> ListAdapters() {
    AdapterSource source;
    {
        std::lock_guard<std::mutex> guard(sourceLock);
        // The source is copied under the lock but called after its release, so a slow source
        // blocks nobody and one that calls SetAdapterSource does not deadlock.
        source = Source();
    }
    return source ? source() : SystemAdapters();
}

void SetAdapterSource(AdapterSource source) {
    std::lock_guard<std::mutex> guard(sourceLock);
    Source() = std::move(source);
}

bool HasLocalMac(const Adapter& adapter) {
    return !adapter.loopback && std::any_of(adapter.mac.begin(), adapter.mac.end(),
                                            [](std::uint8_t byte) { return byte != 0; });
}

MacLookup LocalAdapterMac(MacAddress& mac) {
    // Cleared first, so both failure returns leave zeros and not the caller's old value.
    mac = {};
    const auto adapters = ListAdapters();
    if (!adapters) {
        return MacLookup::kListUnreadable;
    }
    const auto found = std::find_if(adapters->begin(), adapters->end(), HasLocalMac);
    if (found == adapters->end()) {
        return MacLookup::kNoAdapter;
    }
    mac = found->mac;
    return MacLookup::kFound;
}

}  // namespace net
