// The day bar on a dialog offscreen: what a day plan paints, and a mouse drag's bits.

#include <gtest/gtest.h>

#include "recorderpages/schedule/StaticBar.h"
#include "winui/Dialog.h"
#include "winui/DialogTemplate.h"
#include "winui/testkit/UiTest.h"

namespace {

using namespace winui::test;

// Builds a one-control dialog offscreen, attaches the bar to that control and checks it from both
// sides: a plan put in is read back as pixels, and mouse input is read back as minute bits. Each
// hour is one 64-bit word with a bit per minute, bit 0 first, and takes 16 pixels of the bar.
// Colours are read through At, which repaints before it samples.
constexpr std::uint64_t kAllMinutes = (std::uint64_t{1} << 60) - 1;

class StaticBarTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        std::string error;
        std::optional<winui::DialogTemplate> parsed = winui::ParseDialogTemplate(
            "1 DIALOGEX 0, 0, 300, 60\nSTYLE WS_POPUP | WS_VISIBLE\nBEGIN\n"
            "    LTEXT \"\",2000,10,10,256,14,SS_NOTIFY\nEND\n",
            &error);
        ASSERT_TRUE(parsed.has_value()) << error;
        template_ = *parsed;
        ASSERT_TRUE(dialog_.CreateIndirect(&template_, nullptr));
        ASSERT_TRUE(bar_.SubclassDlgItem(2000, &dialog_));
        dialog_.ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override {
        dialog_.DestroyWindow();
        UiTest::TearDown();
    }
    DayPlan Plan() {
        DayPlan plan{};
        bar_.GetDayPlan(plan.data());
        return plan;
    }
    QColor At(int x) {
        bar_.Invalidate();
        Pump();
        return PixelAt(bar_.m_hWnd, x, 7);
    }

    winui::DialogTemplate template_;
    CDialog dialog_;
    CStaticBar bar_;
};

TEST_F(StaticBarTest, TheBarIsADayOf384PixelsPaintedFromThePlan) {
    CRect window;
    bar_.GetWindowRect(&window);
    EXPECT_EQ(window.Width(), 384);

    DayPlan plan{};
    // Clears bits 0 to 6 and leaves 7 to 59. Hour 8 starts at pixel 8 * 16 = 128, and minute 7
    // falls just before pixel 130.
    SetHourWord(plan, 8, kAllMinutes & ~((std::uint64_t{1} << 7) - 1));  // 08:07 to 09:00
    EXPECT_EQ(bar_.SetDayPlan(plan), 1);
    const QColor stretch(5, 100, 255);
    const QColor background(115, 130, 171);
    EXPECT_EQ(At(127), background);
    EXPECT_EQ(At(128), QColor(255, 255, 255)) << "the hour line";
    EXPECT_EQ(At(130), stretch);
    EXPECT_EQ(At(143), stretch);
    EXPECT_EQ(At(145), background);
    EXPECT_EQ(At(144), QColor(255, 255, 255));
}

TEST_F(StaticBarTest, AMouseDragPaintsAndErasesQuarterHours) {
    bar_.SetDayPlan(DayPlan{});
    MouseDown(bar_.m_hWnd, {161, 7});
    MouseMove(bar_.m_hWnd, {170, 7}, Qt::LeftButton);
    // From 161 to 173 the drag touches all four quarters of hour 10, 4 pixels each from 160, so
    // the whole hour is set.
    MouseUp(bar_.m_hWnd, {173, 7});
    Pump();
    EXPECT_EQ(HourWord(Plan(), 10), kAllMinutes);
    EXPECT_EQ(At(165), QColor(5, 100, 255));

    bar_.SetEraseMode(true);
    MouseDown(bar_.m_hWnd, {160, 7});
    // 168 is exactly 10:30, so the erase ends there and clears bits 0 to 29 only.
    MouseMove(bar_.m_hWnd, {168, 7}, Qt::LeftButton);
    MouseUp(bar_.m_hWnd, {168, 7});
    Pump();
    EXPECT_EQ(HourWord(Plan(), 10), kAllMinutes & ~((std::uint64_t{1} << 30) - 1));
    EXPECT_EQ(At(162), QColor(115, 130, 171));
    EXPECT_FALSE(bar_.Model().Dragging());
}

}  // namespace
