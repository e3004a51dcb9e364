/*
 * Checks how a PTZ command number and a device type are turned into the kind of SDK call to make
 * and the code it carries. One test compares whole plans from TranslatePtzCommand with a table,
 * another walks the start and stop pairs of OldPtzMovementCode directly, and the last feeds in
 * numbers beside or between the served ones and expects PtzSdkCall::None. The tests share no state
 * and can run in any order.
 */
#include "core/PtzCommands.h"

#include <gtest/gtest.h>

namespace {

// One table row: command and deviceType go in, call and code are expected out. For example, 0xC014
// must give Control with 12 for type 0 but stay 0xC014 for type 1.
struct PtzCase {
    std::int32_t command;
    std::int32_t deviceType;
    PtzSdkCall call;
    std::int32_t code;
};

TEST(PtzCommands, TranslatesEveryKindOfCommand) {
    const PtzCase cases[] = {
        {0, 0, PtzSdkCall::Control, 0},
        {0, 1, PtzSdkCall::Control, 0},
        {15, 1, PtzSdkCall::Preset, 15},
        {16, 0, PtzSdkCall::Preset, 16},
        {17, 1, PtzSdkCall::Preset, 17},
        {22, 1, PtzSdkCall::Cruise, 22},
        {23, 0, PtzSdkCall::Cruise, 23},
        {25, 1, PtzSdkCall::Track, 25},
        {26, 0, PtzSdkCall::Track, 26},
        {27, 1, PtzSdkCall::Track, 27},
        {29, 1, PtzSdkCall::AutoScan, 29},
        {30, 0, PtzSdkCall::AutoScan, 30},
        // Newer devices get the movement codes unchanged, stop codes included.
        {0xC001, 1, PtzSdkCall::Control, 0xC001},
        {0xC002, 1, PtzSdkCall::Control, 0xC002},
        {0xC010, 1, PtzSdkCall::Control, 0xC010},
        {0xC014, 1, PtzSdkCall::Control, 0xC014},
        {0xC01F, 1, PtzSdkCall::Control, 0xC01F},
        // Device type 0: start codes become the old codes, stop codes become 0.
        {0xC001, 0, PtzSdkCall::Control, 3},
        {0xC002, 0, PtzSdkCall::Control, 0},
        {0xC003, 0, PtzSdkCall::Control, 4},
        {0xC005, 0, PtzSdkCall::Control, 1},
        {0xC007, 0, PtzSdkCall::Control, 2},
        {0xC009, 0, PtzSdkCall::Control, 5},
        {0xC00B, 0, PtzSdkCall::Control, 7},
        {0xC00D, 0, PtzSdkCall::Control, 6},
        {0xC00F, 0, PtzSdkCall::Control, 8},
        {0xC010, 0, PtzSdkCall::Control, 0},
        {0xC014, 0, PtzSdkCall::Control, 12},
        {0xC015, 0, PtzSdkCall::Control, 0},
        {0xC016, 0, PtzSdkCall::Control, 11},
        {0xC018, 0, PtzSdkCall::Control, 10},
        {0xC01A, 0, PtzSdkCall::Control, 9},
        {0xC01C, 0, PtzSdkCall::Control, 14},
        {0xC01E, 0, PtzSdkCall::Control, 13},
        {0xC01F, 0, PtzSdkCall::Control, 0},
    };
    for (const PtzCase& c : cases) {
        PtzCommandPlan plan = TranslatePtzCommand(c.command, c.deviceType);
        EXPECT_EQ(plan.call, c.call) << std::hex << c.command << " type " << c.deviceType;
        EXPECT_EQ(plan.code, c.code) << std::hex << c.command << " type " << c.deviceType;
    }
}

TEST(PtzCommands, EveryStopCodeOfTypeZeroIsZero) {
    // Start codes here are odd and the stop code is the next number, so steps of 2 visit eight
    // pairs, from 0xC001/0xC002 to 0xC00F/0xC010.
    for (std::int32_t start = 0xC001; start <= 0xC00F; start += 2) {
        EXPECT_NE(OldPtzMovementCode(start), 0) << std::hex << start;
        EXPECT_EQ(OldPtzMovementCode(start + 1), 0) << std::hex << start + 1;
    }
    // From here the start codes are even: six pairs, from 0xC014/0xC015 to 0xC01E/0xC01F. The gap
    // 0xC011 to 0xC013 belongs to neither loop.
    for (std::int32_t start = 0xC014; start <= 0xC01E; start += 2) {
        EXPECT_NE(OldPtzMovementCode(start), 0) << std::hex << start;
        EXPECT_EQ(OldPtzMovementCode(start + 1), 0) << std::hex << start + 1;
    }
}

TEST(PtzCommands, OtherCommandsSendNothing) {
    // Several values sit right beside a served one, such as 0xC000 before 0xC001 and 0xC020 after
    // 0xC01F, so a range check that is off by one fails here.
    const std::int32_t unsent[] = {1,  7,  14,     18,     19,     20,     21,     24,     28,
                                   31, -1, 0xC000, 0xC011, 0xC012, 0xC013, 0xC020, 0xFFFF, 0x10000};
    for (std::int32_t command : unsent) {
        for (std::int32_t type : {0, 1}) {
            EXPECT_EQ(TranslatePtzCommand(command, type).call, PtzSdkCall::None)
                << std::hex << command << " type " << type;
        }
    }
}

}  // namespace
