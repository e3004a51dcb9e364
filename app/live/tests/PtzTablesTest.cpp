// The PTZ sheet's decisions: the tab row by device, the pad's press and release codes, the
// motion programmes' transitions, the preset items.

#include <gtest/gtest.h>

#include <set>

#include "live/PTZPage.h"
#include "live/SetCuriseDlg.h"
#include "live/SettingSheet.h"

namespace {

// A 228-pixel row is shared out by device kind. Kind 0 shows four tabs of 228 / 4 = 57 whatever
// the dome flag says. Kind 1 shows three of 228 / 3 = 76: patrol and colour both start at 152, and
// the dome flag picks which of the two appears.
TEST(PtzTables, TabRowByDeviceKindAndDome) {
    struct Case {
        int kind;
        bool dome;
        SheetTab ptz, preset, patrol, color;
    };
    const Case cases[] = {
        {0, false, {0, 57, true}, {57, 57, true}, {114, 57, true}, {171, 57, true}},
        {0, true, {0, 57, true}, {57, 57, true}, {114, 57, true}, {171, 57, true}},
        {1, true, {0, 76, true}, {76, 76, true}, {152, 76, true}, {152, 76, false}},
        {1, false, {0, 76, true}, {76, 76, true}, {152, 76, false}, {152, 76, true}},
    };
    for (const Case& c : cases) {
        const SheetTabLayout layout = LayoutSheetTabs(c.kind, c.dome, 0, 228);
        const SheetTab got[] = {layout.ptz, layout.preset, layout.patrol, layout.color};
        const SheetTab want[] = {c.ptz, c.preset, c.patrol, c.color};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i].left, want[i].left) << c.kind << c.dome << " tab " << i;
            EXPECT_EQ(got[i].width, want[i].width) << c.kind << c.dome << " tab " << i;
            EXPECT_EQ(got[i].shown, want[i].shown) << c.kind << c.dome << " tab " << i;
        }
    }
}

TEST(PtzTables, EveryHeldButtonStopsWithTheCodeAfterItsStart) {
    std::set<std::int32_t> codes;
    int held = 0;
    for (const PtzPadButton& button : PtzPadButtons()) {
        // A button lacking either code is not a held one and has no start and stop pair to
        // compare.
        if (!button.press.has_value() || !button.release.has_value()) {
            continue;
        }
        ++held;
        EXPECT_EQ(*button.release, *button.press + 1) << button.id;
        // Inserting a value already in the set reports false, so two buttons sharing a start code
        // fail here.
        EXPECT_TRUE(codes.insert(*button.press).second) << button.id;
        // Directions start on the odd code, lens buttons on the even one.
        EXPECT_EQ(*button.press % 2, *button.press < 0xC014 ? 1 : 0) << button.id;
    }
    // The exact count keeps the loop from passing merely because buttons lost a code and were
    // skipped.
    EXPECT_EQ(held, 14);
    const PtzPadButton* centre = FindPtzPadButton(1030);
    ASSERT_NE(centre, nullptr);
    // An optional equals 0 only when it holds a value, so this tells a press code of 0 apart from
    // no press code.
    EXPECT_TRUE(centre->press == 0);
    EXPECT_FALSE(centre->release.has_value());
    EXPECT_FALSE(FindPtzPadButton(1673)->press.has_value());
}

// The flags stand for pattern, auto scan and saving pattern, in that order. Stop codes of the
// other running programmes come first, then the pressed one's own code: with auto scan and saving
// on, pressing Pattern gives 30, 28, then 25 to start. Pressing a programme that already runs
// gives its stop code instead, such as 26 for Pattern.
TEST(PtzTables, ModeButtonsStopTheOtherProgrammesFirst) {
    struct Case {
        PtzModes modes;
        PtzMode pressed;
        std::vector<std::int32_t> codes;
    };
    const Case cases[] = {
        {{}, PtzMode::Pattern, {25}},
        {{false, true, false}, PtzMode::Pattern, {30, 25}},
        {{false, true, true}, PtzMode::Pattern, {30, 28, 25}},
        {{true, false, false}, PtzMode::Pattern, {26}},
        {{true, false, true}, PtzMode::AutoScan, {26, 28, 29}},
        {{false, true, false}, PtzMode::AutoScan, {30}},
        {{true, true, false}, PtzMode::SavingPattern, {26, 30, 27}},
        {{false, false, true}, PtzMode::SavingPattern, {28}},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> codes;
        for (const PtzModeStep& step : PtzModeSteps(c.modes, c.pressed)) {
            codes.push_back(step.code);
        }
        EXPECT_EQ(codes, c.codes);
        const std::vector<PtzModeStep> steps = PtzModeSteps(c.modes, c.pressed);
        // The last step belongs to the pressed programme and flips its state; the steps before it
        // only switch others off.
        EXPECT_TRUE(steps.back().mode == c.pressed);
        EXPECT_EQ(steps.back().on, !c.modes.Of(c.pressed));
    }
}

// Auto scan is taken back before saving a pattern, and that before a running pattern, so with all
// three flags set only auto scan is returned.
TEST(PtzTables, AMoveTakesBackTheFirstRunningProgrammeOnly) {
    EXPECT_FALSE(PtzModeToReset({}).has_value());
    EXPECT_TRUE(PtzModeToReset({true, true, true}) == PtzMode::AutoScan);
    EXPECT_TRUE(PtzModeToReset({true, false, true}) == PtzMode::SavingPattern);
    EXPECT_TRUE(PtzModeToReset({true, false, false}) == PtzMode::Pattern);
}

// Items are numbered from 1 and padded with zeros, so 42 becomes 042. The larger count, 256, still
// fits three digits.
TEST(PtzTables, PresetItemsShowThreeDigits) {
    EXPECT_EQ(PtzPresetCount(true), 256);
    EXPECT_EQ(PtzPresetCount(false), 128);
    EXPECT_EQ(PtzPresetItemName(1), "Preset001");
    EXPECT_EQ(PtzPresetItemName(42), "Preset042");
    EXPECT_EQ(PtzPresetItemName(256), "Preset256");
}

TEST(PtzTables, AddedLineTakesTheFirstFreeOfTheFirstEightSlots) {
    PtzCruiseBlock block;
    for (std::size_t slot = 0; slot < 3; ++slot) {
        block.lines[slot].inUse = 1;
    }
    block.lineCount = 3;
    // Slots 0 to 2 are taken, so slot 3 is filled and the count goes from 3 to 4.
    EXPECT_EQ(AddCruiseLine(block), 3);
    EXPECT_EQ(block.lines[3].name, "Patrol");
    EXPECT_EQ(block.lines[3].index, 3u);
    EXPECT_EQ(block.lineCount, 4u);
    for (std::size_t slot = 4; slot < 8; ++slot) {
        block.lines[slot].inUse = 1;
    }
    // Slots 4 to 7 were marked by hand and slot 3 by the first call, so all eight are taken. The
    // count still reads 4, which shows that the refusal rests on the slots' own flags.
    EXPECT_EQ(AddCruiseLine(block), -1);
}

TEST(PtzTables, RemovingAPointKeepsTheOthersInOrder) {
    PtzCruiseLine line;
    line.pointCount = 4;
    for (int i = 0; i < 4; ++i) {
        // The other two values are non-zero so that a cleared slot can be told from a leftover
        // one.
        line.points[static_cast<std::size_t>(i)] = {i, 1, 5};
    }
    // Presets 0, 1, 2, 3 become 0, 2, 3: the later points move down one place and the vacated last
    // slot is zeroed.
    ASSERT_TRUE(RemoveCruisePoint(line, 1));
    EXPECT_EQ(line.pointCount, 3u);
    EXPECT_EQ(line.points[0].preset, 0);
    EXPECT_EQ(line.points[1].preset, 2);
    EXPECT_EQ(line.points[2].preset, 3);
    EXPECT_EQ(line.points[3].preset, 0);
    EXPECT_EQ(line.points[3].rate, 0);
    // Index 3 was valid before the removal but now equals the count, so it is refused.
    EXPECT_FALSE(RemoveCruisePoint(line, 3));
    line.pointCount = 99;
    EXPECT_FALSE(RemoveCruisePoint(line, 0)) << "a count past the block is never walked";
}

}  // namespace
