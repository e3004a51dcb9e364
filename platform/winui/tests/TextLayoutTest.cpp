/*
 * Checks how LayoutDrawText turns a font, a text, a rectangle and DT_ flags into placed lines, a
 * bounding rectangle and a return value. The expected sizes are measured with QFontMetrics on the
 * same font, so no pixel widths are written down. The fixture provides the application object that
 * Qt needs before fonts can be measured, and sets font_ anew for each test. The tests read the
 * lines for wrapping and position, the bounds for DT_CALCRECT, and the return value for the
 * height.
 */
#include "winui/TextLayout.h"

#include "winui/GdiTypes.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace winui;

namespace {

class TextLayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QGuiApplication keeps a reference to argc, so the variable must live as long as the
        // application does.
        static int argc = 0;
        // Qt allows one application object at a time. If another suite has made one already, app_
        // stays null and the teardown deletes nothing.
        if (QGuiApplication::instance() == nullptr) {
            app_ = new QGuiApplication(argc, nullptr);
        }
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    void SetUp() override {
        font_ = QFont(QStringLiteral("Liberation Sans"));
        font_.setPixelSize(16);
    }
    int Width(const QString& text) const { return QFontMetrics(font_).horizontalAdvance(text); }
    // The height of a line is ascent plus descent, without the leading that lineSpacing() would
    // add.
    int LineHeight() const {
        const QFontMetrics metrics(font_);
        return metrics.ascent() + metrics.descent();
    }

    static QGuiApplication* app_;
    QFont font_;
};

QGuiApplication* TextLayoutTest::app_ = nullptr;

}  // namespace

TEST_F(TextLayoutTest, CalcRectOfASingleLineBoundsItsText) {
    const TextRect rect{10, 20, 300, 100};
    const TextLayoutResult r =
        LayoutDrawText(font_, QStringLiteral("Hello world"), rect, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(r.bounds.left, 10);
    EXPECT_EQ(r.bounds.top, 20);
    // DT_CALCRECT pulls the right edge in from 300 to where the text ends, while left and top stay
    // as given.
    EXPECT_EQ(r.bounds.right, 10 + Width(QStringLiteral("Hello world")));
    EXPECT_EQ(r.bounds.bottom, 20 + LineHeight());
    EXPECT_EQ(r.returnValue, LineHeight());
}

TEST_F(TextLayoutTest, WordBreakWrapsAtSpacesAndCalcRectTakesTheWidestLine) {
    // The width is measured on the whole phrase, so the blank between the words is part of it.
    const int wide = Width(QStringLiteral("alpha beta"));
    const int alphaBeta = wide;
    const int gamma = Width(QStringLiteral("gamma"));
    // Room for "alpha beta" but not for "alpha beta gamma".
    const TextRect rect{0, 0, alphaBeta + 2, 0};
    const TextLayoutResult r =
        LayoutDrawText(font_, QStringLiteral("alpha beta gamma"), rect, DT_WORDBREAK | DT_CALCRECT);
    ASSERT_EQ(r.lines.size(), 2u);
    // The blank at which the line breaks belongs to neither line, so "gamma" starts without one.
    EXPECT_EQ(r.lines[0].text, QStringLiteral("alpha beta"));
    EXPECT_EQ(r.lines[1].text, QStringLiteral("gamma"));
    EXPECT_EQ(r.lines[1].y, LineHeight());
    // The width comes from the widest line, not from the two spare pixels of the rectangle.
    EXPECT_EQ(r.bounds.right, std::max(alphaBeta, gamma));
    EXPECT_EQ(r.bounds.bottom, 2 * LineHeight());
    EXPECT_EQ(r.returnValue, 2 * LineHeight());

    // A word wider than the rectangle stays whole and widens the calculated rectangle.
    const TextLayoutResult narrow =
        LayoutDrawText(font_, QStringLiteral("extraordinary a"), TextRect{0, 0, 20, 0},
                       DT_WORDBREAK | DT_CALCRECT);
    // The 20 pixels hold not even the first word, yet it is not split; only "a" moves to the next
    // line.
    ASSERT_EQ(narrow.lines.size(), 2u);
    EXPECT_EQ(narrow.lines[0].text, QStringLiteral("extraordinary"));
    EXPECT_EQ(narrow.bounds.right, Width(QStringLiteral("extraordinary")));
}

TEST_F(TextLayoutTest, ChineseTextBreaksBetweenCharacters) {
    font_ = QFont(QStringLiteral("Noto Sans CJK SC"));
    font_.setPixelSize(15);
    const QString text = QStringLiteral("网络连接失败请重试");
    // Room for three characters and one pixel more cuts the nine characters, which have no blanks,
    // into three lines of three.
    const int three = Width(text.left(3));
    const TextLayoutResult r =
        LayoutDrawText(font_, text, TextRect{0, 0, three + 1, 0}, DT_WORDBREAK | DT_CALCRECT);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0].text, text.left(3));
    EXPECT_EQ(r.lines[2].text, text.right(3));
}

TEST_F(TextLayoutTest, AlignmentFlagsPlaceTheLineInTheRectangle) {
    const QString text = QStringLiteral("OK");
    const int w = Width(text);
    const int h = LineHeight();
    // Odd sizes pin down the rounding: the halved rest is cut to a whole number, so a text 20 wide
    // would start at 81 / 2 = 40.
    const TextRect rect{0, 0, 101, 41};
    struct Case {
        unsigned format;
        int x;
        int y;
        int returnValue;
    };
    // The return value runs from the top of the rectangle to the bottom of the text. With a line
    // height of 19, vertical centring gives y = 22 / 2 = 11 and returns 30, while DT_BOTTOM
    // returns the full 41.
    const Case cases[] = {
        {DT_SINGLELINE, 0, 0, h},
        {DT_SINGLELINE | DT_CENTER, (101 - w) / 2, 0, h},
        {DT_SINGLELINE | DT_RIGHT, 101 - w, 0, h},
        {DT_SINGLELINE | DT_VCENTER | DT_CENTER, (101 - w) / 2, (41 - h) / 2, (41 - h) / 2 + h},
        {DT_SINGLELINE | DT_BOTTOM, 0, 41 - h, 41},
        {DT_VCENTER, 0, 0, h},  // vertical centring needs a single line
    };
    for (const Case& c : cases) {
        const TextLayoutResult r = LayoutDrawText(font_, text, rect, c.format);
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_EQ(r.lines[0].x, c.x) << std::hex << c.format;
        EXPECT_EQ(r.lines[0].y, c.y) << std::hex << c.format;
        EXPECT_EQ(r.returnValue, c.returnValue) << std::hex << c.format;
    }
}

TEST_F(TextLayoutTest, LineBreaksPrefixesAndEllipsis) {
    // A carriage return with its line feed is one break; counted separately they would give a
    // fourth, empty line.
    TextLayoutResult r = LayoutDrawText(font_, QStringLiteral("one\r\ntwo\nthree"),
                                        TextRect{0, 0, 500, 0}, DT_CALCRECT);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[2].text, QStringLiteral("three"));
    EXPECT_EQ(r.bounds.bottom, 3 * LineHeight());

    r = LayoutDrawText(font_, QStringLiteral("one\r\ntwo"), TextRect{0, 0, 500, 0},
                       DT_SINGLELINE | DT_CALCRECT);
    ASSERT_EQ(r.lines.size(), 1u);
    // With DT_SINGLELINE the break characters vanish and leave no blank behind.
    EXPECT_EQ(r.lines[0].text, QStringLiteral("onetwo"));

    // A single ampersand is removed and marks the character after it, here index 0 of the
    // resulting text; a double one stands for itself.
    r = LayoutDrawText(font_, QStringLiteral("&Save && quit"), TextRect{0, 0, 500, 0},
                       DT_SINGLELINE);
    EXPECT_EQ(r.lines[0].text, QStringLiteral("Save & quit"));
    EXPECT_EQ(r.lines[0].underlineFrom, 0);
    r = LayoutDrawText(font_, QStringLiteral("&Save"), TextRect{0, 0, 500, 0},
                       DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(r.lines[0].text, QStringLiteral("&Save"));
    // -1 means that no character is underlined.
    EXPECT_EQ(r.lines[0].underlineFrom, -1);

    // The room fits three letters and the dots exactly, so the text must be cut after "c" to make
    // place for them.
    const int room = Width(QStringLiteral("abc..."));
    r = LayoutDrawText(font_, QStringLiteral("abcdefghij"), TextRect{0, 0, room, 0},
                       DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_EQ(r.lines[0].text, QStringLiteral("abc..."));

    // An empty text has no lines at all, and its calculated rectangle shrinks to the upper left
    // corner at (5, 5).
    r = LayoutDrawText(font_, QString(), TextRect{5, 5, 50, 50}, DT_CALCRECT);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_EQ(r.bounds.right, 5);
    EXPECT_EQ(r.bounds.bottom, 5);
    EXPECT_EQ(r.returnValue, 0);
}
