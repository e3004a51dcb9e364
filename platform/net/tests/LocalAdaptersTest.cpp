/*
 * Checks how the local hardware address is picked from a list of adapters. The tests put their own
 * lists in place through net::SetAdapterSource, so most results do not depend on the machine, and
 * the last test goes back to the system's list.
 */
#include "net/LocalAdapters.h"

#include <gtest/gtest.h>

namespace {

using net::Adapter;
using net::MacAddress;
using net::MacLookup;

class LocalAdapters : public ::testing::Test {
protected:
    // The source outlives a single test, so it is reset here even when an assertion has ended the
    // test early.
    void TearDown() override { net::SetAdapterSource({}); }

    static void Use(std::optional<std::vector<Adapter>> list) {
        // The lambda holds its own copy of the list, because it is called after Use has returned.
        net::SetAdapterSource([list] { return list; });
    }
};

TEST_F(LocalAdapters, TheFirstAdapterWithAnAddressOtherThanLoopbackIsChosen) {
    const MacAddress loopbackMac{0x02, 0, 0, 0, 0, 0x01};
    const MacAddress first{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const MacAddress second{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    const MacAddress zero{};
    const struct {
        const char* what;
        std::vector<Adapter> adapters;
        MacLookup lookup;
        MacAddress mac;
    } cases[] = {
        {"loopback first",
         {{"lo", true, loopbackMac}, {"eth0", false, first}},
         MacLookup::kFound,
         first},
        {"zero address first",
         {{"tun0", false, zero}, {"eth0", false, first}},
         MacLookup::kFound,
         first},
        {"two with addresses",
         {{"eth0", false, first}, {"eth1", false, second}},
         MacLookup::kFound,
         first},
        {"the order of the list counts",
         {{"eth1", false, second}, {"eth0", false, first}},
         MacLookup::kFound,
         second},
        {"only loopback and zero",
         {{"lo", true, loopbackMac}, {"tun0", false, zero}},
         MacLookup::kNoAdapter,
         zero},
        {"empty list", {}, MacLookup::kNoAdapter, zero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Use(c.adapters);
        // Starting from nines shows that a lookup without a result overwrites the output with
        // zeros rather than leaving it alone.
        MacAddress mac{9, 9, 9, 9, 9, 9};
        EXPECT_EQ(net::LocalAdapterMac(mac), c.lookup);
        EXPECT_EQ(mac, c.mac);
    }
}

TEST_F(LocalAdapters, AListThatCannotBeReadIsAFailureOfItsOwn) {
    Use(std::nullopt);
    MacAddress mac{9, 9, 9, 9, 9, 9};
    // An unreadable list is told apart from an empty one, which gives kNoAdapter in the table
    // above.
    EXPECT_EQ(net::LocalAdapterMac(mac), MacLookup::kListUnreadable);
    EXPECT_EQ(mac, MacAddress{});
    EXPECT_FALSE(net::ListAdapters().has_value());
}

TEST_F(LocalAdapters, AnEmptySourceRestoresTheSystemList) {
    Use(std::vector<Adapter>{{"injected0", false, {1, 2, 3, 4, 5, 6}}});
    // This proves the injected list was in effect, so its absence below really comes from the
    // reset.
    ASSERT_EQ(net::ListAdapters()->front().name, "injected0");
    net::SetAdapterSource({});
    const auto system = net::ListAdapters();
    ASSERT_TRUE(system.has_value());
    // No adapter is required to exist; an empty system list passes too.
    for (const auto& adapter : *system) {
        EXPECT_NE(adapter.name, "injected0");
        // The system's loopback adapter is flagged, whatever its link address.
        if (adapter.name == "lo") {
            EXPECT_TRUE(adapter.loopback);
            EXPECT_FALSE(net::HasLocalMac(adapter));
        }
    }
}

}  // namespace
