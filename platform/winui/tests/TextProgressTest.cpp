// The progress bar with a text over it: the text follows the position, one colour over the
// filled and the empty part, smooth and stepped filling.

#include <gtest/gtest.h>

#include "winui/TextProgressCtrl.h"
#include "winui/testkit/UiTest.h"

namespace {

using winui::test::PixelAt;
using winui::test::Pump;
using winui::test::UiTest;

// A bar of 200 by 20 pixels with the range 0 to 100, so one step of the position is two pixels of
// filling.
class TextProgressTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100,
                                    nullptr, nullptr));
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 20), &parent, 1485));
        bar.SetRange32(0, 100);
    }
    void TearDown() override {
        // The bar is a child window and goes with its parent, which must be gone before the base
        // class takes the test environment down.
        parent.DestroyWindow();
        UiTest::TearDown();
    }
    CWnd parent;
    CTextProgressCtrl bar;
};

TEST_F(TextProgressTest, TextFollowsThePositionInItsFormat) {
    struct Case {
        int lower;
        int upper;
        int position;
        const char* format;
        const char* text;
    };
    // The percentage is taken of the range, so 50 of 200 gives 25%; a format without a percent
    // sign shows the position itself.
    const Case cases[] = {
        {0, 100, 0, nullptr, "0%"},
        {0, 100, 37, nullptr, "37%"},
        {0, 100, 100, nullptr, "100%"},
        {0, 200, 50, nullptr, "25%"},
        {0, 100, 40, "%d of 100", "40 of 100"},
    };
    for (const Case& c : cases) {
        bar.SetRange32(c.lower, c.upper);
        bar.SetPos(c.position);
        // The same bar serves all the cases, so the default format is written out for those that
        // name none, or the one before would stay.
        bar.SetTextFormat(c.format != nullptr ? c.format : "%d%%");
        EXPECT_EQ(bar.Text(), c.text) << c.position;
    }
}

TEST_F(TextProgressTest, BarsFillSmoothlyOrInWholeSteps) {
    bar.SetPos(43);
    // 43 percent of 200 pixels is 86.
    EXPECT_EQ(bar.FilledWidth(200), 86);
    bar.SetSmooth(false);
    // Stepped filling draws only whole steps that fit into these 86 pixels, which leaves 80.
    EXPECT_EQ(bar.FilledWidth(200), 80);
    bar.SetPos(0);
    EXPECT_EQ(bar.FilledWidth(200), 0);
}

TEST_F(TextProgressTest, PaintsTheFilledPartTheRestAndTheText) {
    bar.SetBarColour(RGB(0, 0, 255));
    bar.SetBackgroundColour(RGB(255, 255, 255));
    bar.SetTextColour(RGB(255, 0, 0));
    // An empty format draws no text, so the two sampled pixels show only the bar and the
    // background.
    bar.SetTextFormat("");
    bar.SetPos(50);
    bar.Invalidate();
    Pump();
    EXPECT_EQ(PixelAt(bar.m_hWnd, 10, 10), QColor(0, 0, 255));
    EXPECT_EQ(PixelAt(bar.m_hWnd, 190, 10), QColor(255, 255, 255));
    // The text in one colour wherever it stands.
    bar.SetTextFormat("%d%%%d%%%d%%%d%%%d%%%d%%%d%%%d%%");
    bar.Invalidate();
    Pump();
    const QImage picture = winui::test::Grab(bar.m_hWnd);
    // At position 50 the filling ends at x = 100, so red on both sides of it shows that the text
    // keeps its colour over either part.
    bool redLeft = false;
    bool redRight = false;
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            // Red where the text is (its edges blend into what lies beneath).
            const QColor colour = picture.pixelColor(x, y);
            // Neither ground passes this check: the blue has no red in it, and the white has too
            // much green.
            if (colour.red() > 150 && colour.green() < 100) {
                (x < 100 ? redLeft : redRight) = true;
            }
        }
    }
    EXPECT_TRUE(redLeft);
    EXPECT_TRUE(redRight);
}

}  // namespace
