/*
 * Checks the timing rules of automatic login and how a device's host text becomes an address. The
 * schedule tests feed each connect time-out back into the function that yields the next one and
 * compare the pause that follows.
 */
#include "core/AutoLogin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AutoLoginSchedule, ConnectTimeoutDoublesToItsCeilingAndPausesTwiceIt) {
    // Zero removes a pause set by another test, so the computed pauses apply.
    SetAutoLoginPauseMs(0);
    struct Pass {
        int connectMs;
        int pauseAfterMs;
    };
    const Pass expected[] = {{1600, 6400}, {3200, 12800}, {6400, 12800}, {6400, 12800}};
    int connectMs = kAutoLoginFirstConnectMs;
    for (const Pass& pass : expected) {
        EXPECT_EQ(connectMs, pass.connectMs);
        // The pause follows the already advanced time-out: after the 1600 ms pass the next is
        // 3200, so the pause is 6400.
        connectMs = NextAutoLoginConnectMs(connectMs);
        EXPECT_EQ(AutoLoginPauseMs(connectMs), pass.pauseAfterMs);
    }
}

TEST(AutoLoginSchedule, TestPauseSettingReplacesThePause) {
    SetAutoLoginPauseMs(50);
    EXPECT_EQ(AutoLoginPauseMs(6400), 50);
    SetAutoLoginPauseMs(0);
    EXPECT_EQ(AutoLoginPauseMs(6400), 12800);
}

TEST(AutoLoginResolve, DottedAddressesNamesAndTheAnyAddress) {
    std::string address;
    ASSERT_TRUE(ResolveDeviceAddress("127.0.0.1", address));
    EXPECT_EQ(address, "127.0.0.1");
    ASSERT_TRUE(ResolveDeviceAddress("127.3.2.1", address));
    EXPECT_EQ(address, "127.3.2.1");
    // "localhost" comes from the hosts file: no query leaves the machine.
    ASSERT_TRUE(ResolveDeviceAddress("localhost", address));
    EXPECT_EQ(address.rfind("127.", 0), 0u) << address;

    address = "unchanged";
    EXPECT_FALSE(ResolveDeviceAddress("0.0.0.0", address));
    EXPECT_FALSE(ResolveDeviceAddress("", address));
    EXPECT_FALSE(ResolveDeviceAddress(nullptr, address));
    // A failed lookup must leave the caller's string as it was.
    EXPECT_EQ(address, "unchanged");
}

}  // namespace
