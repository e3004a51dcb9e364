// The skinned slider: the value a press aims at, the bitmaps of its parts, no tic marks, and
// the trackbar's own notifications still reaching the parent.

#include "controls/MySliderCtrl.h"

#include "winui/DC.h"
#include "winui/Gdi.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QImage>

#include <map>

namespace {

using winui::test::UiTest;

// Tests the slider at two levels: its press arithmetic and its custom-draw handler are called
// directly, while clicks, keys and painting go through a live trackbar inside a popup parent.
// TestSlider hands out solid-colour bitmaps, so one pixel read back tells which bitmap was drawn,
// and Parent counts the release notifications that reach it. The fixture builds both windows anew
// for each test, the parent first, and pumps messages before the body runs. The slider is 200 by
// 30 pixels, and the click positions and painted pixels below are worked out from that size.
constexpr UINT kSliderId = 1201;

// Solid bitmaps in place of the skin's, one colour each.
const std::map<UINT, QColor>& PartColours() {
    static const std::map<UINT, QColor> colours{
        {CMySliderCtrl::kThumbBitmap, QColor(200, 0, 0)},
        {CMySliderCtrl::kThumbActiveBitmap, QColor(0, 200, 0)},
        {CMySliderCtrl::kChannelBitmap, QColor(0, 0, 200)},
    };
    return colours;
}

// Opens the custom-draw handler to direct calls, and lets a test take the skin away at run time by
// clearing `skinned`, since LoadSkin reads the flag on each call.
class TestSlider : public CMySliderCtrl {
public:
    using CMySliderCtrl::OnCustomDraw;
    bool skinned = true;

protected:
    HBITMAP LoadSkin(UINT id) override {
        if (!skinned) {
            return nullptr;
        }
        // Bitmaps are made once per id and kept for the whole run, so the handles stay valid
        // across tests and must not be deleted by a caller. The channel is 30 by 6 and the thumb
        // 10 by 20; the pixel checks below depend on those sizes. An id without an entry in
        // PartColours makes at() throw.
        static std::map<UINT, HBITMAP> made;
        auto found = made.find(id);
        if (found == made.end()) {
            QImage image(id == kChannelBitmap ? 30 : 10, id == kChannelBitmap ? 6 : 20,
                         QImage::Format_RGB32);
            image.fill(PartColours().at(id));
            found = made.emplace(id, winui::NewBitmapFromImage(image)).first;
        }
        return found->second;
    }
};

class Parent : public CWnd {
public:
    int releasedCaptures = 0;

protected:
    // Counts the notification and still passes it to CWnd, so the count doesn't change how the
    // parent answers, custom-draw requests included.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (reinterpret_cast<NMHDR*>(lParam)->code == NM_RELEASEDCAPTURE) {
            ++releasedCaptures;
        }
        return CWnd::OnNotify(wParam, lParam, result);
    }
};

class MySliderCtrlTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100,
                                    nullptr, nullptr));
        // TBS_AUTOTICKS is set on purpose: without tic marks asked for, the check that none are
        // painted would prove nothing.
        ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_AUTOTICKS,
                                  CRect(0, 0, 200, 30), &parent, kSliderId));
        winui::test::Pump();
    }
    void TearDown() override {
        // Destroying the parent takes the child slider's window with it, so the slider needs no
        // call of its own.
        parent.DestroyWindow();
        UiTest::TearDown();
    }

    Parent parent;
    TestSlider slider;
};

TEST_F(MySliderCtrlTest, TargetIsTheMinimumPlusThePressShareOfTheRange) {
    struct Case {
        int x, width, minimum, maximum, expected;
    };
    // For instance, 150 of 200 in 10..110 is 10 + 150 * 100 / 200 = 85. A width of 0 gives the
    // minimum instead of a division by zero.
    const Case cases[] = {
        {150, 200, 0, 100, 75},   {150, 200, 10, 110, 85}, {0, 200, 10, 110, 10},
        {200, 200, 10, 110, 110}, {50, 0, 10, 110, 10},    {100, 200, -50, 50, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CMySliderCtrl::TargetAt(c.x, c.width, c.minimum, c.maximum), c.expected)
            << c.x << " of " << c.width << " in " << c.minimum << ".." << c.maximum;
    }
}

TEST_F(MySliderCtrlTest, APressOnTheChannelMovesTheThumbToTheClickedValue) {
    struct Case {
        int minimum, maximum, position, x, page, end;
    };
    // The page size becomes the distance from the old position to the target, so one page step
    // lands on the click: from 20 to 75 it is 55, and from 90 down to 10 it is 80, a distance
    // without sign. Keep the 80 case last, as the Page key check after the loop relies on its page
    // and range.
    const Case cases[] = {
        {0, 100, 20, 150, 55, 75},
        {10, 110, 20, 150, 65, 85},
        {0, 100, 90, 20, 80, 10},
    };
    for (const Case& c : cases) {
        slider.SetRange(c.minimum, c.maximum, TRUE);
        slider.SetPos(c.position);
        winui::test::Pump();
        const int released = parent.releasedCaptures;
        winui::test::ClickAt(slider.m_hWnd, POINT{c.x, 15});
        winui::test::Pump();
        EXPECT_EQ(slider.GetPageSize(), c.page) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(slider.GetPos(), c.end) << c.minimum << ".." << c.maximum;
        // The playback bar seeks on this.
        EXPECT_EQ(parent.releasedCaptures, released + 1);
    }
    // The last click's page stays for the Page keys.
    slider.SetPos(0);
    winui::test::PressKey(slider.m_hWnd, VK_NEXT);
    EXPECT_EQ(slider.GetPos(), 80);
}

TEST_F(MySliderCtrlTest, ThumbBitmapFollowsTheExactItemState) {
    struct Case {
        UINT state;
        UINT bitmap;
    };
    // Selected or hot alone picks the active bitmap, but both together pick the normal one, so the
    // state is compared as a whole value and not tested bit by bit.
    const Case cases[] = {
        {0, CMySliderCtrl::kThumbBitmap},
        {CDIS_SELECTED, CMySliderCtrl::kThumbActiveBitmap},
        {CDIS_HOT, CMySliderCtrl::kThumbActiveBitmap},
        {CDIS_SELECTED | CDIS_HOT, CMySliderCtrl::kThumbBitmap},
        {CDIS_DISABLED, CMySliderCtrl::kThumbBitmap},
    };
    CClientDC window(&slider);
    for (const Case& c : cases) {
        CDC memory;
        memory.CreateCompatibleDC(&window);
        CBitmap canvas;
        canvas.CreateCompatibleBitmap(&window, 40, 40);
        CBitmap* old = memory.SelectObject(&canvas);
        memory.FillSolidRect(0, 0, 40, 40, RGB(255, 255, 255));
        // The item is taller than the bitmap: the thumb is centred on its middle, 20 high.
        NMCUSTOMDRAW draw{};
        draw.hdr.hwndFrom = slider.m_hWnd;
        draw.hdr.code = NM_CUSTOMDRAW;
        draw.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.dwItemSpec = TBCD_THUMB;
        draw.uItemState = c.state;
        draw.hdc = memory.m_hDC;
        draw.rc = RECT{5, 0, 15, 40};
        LRESULT result = 0;
        slider.OnCustomDraw(&draw.hdr, &result);
        EXPECT_EQ(result, CDRF_SKIPDEFAULT);
        const QColor expected = PartColours().at(c.bitmap);
        EXPECT_EQ(memory.GetPixel(10, 20), RGB(expected.red(), expected.green(), expected.blue()))
            << "state " << c.state;
        // A 20-pixel bitmap centred in a 40-pixel item covers rows 10 to 29, so rows 5 and 35 must
        // keep the white fill.
        EXPECT_EQ(memory.GetPixel(10, 5), RGB(255, 255, 255)) << "state " << c.state;
        EXPECT_EQ(memory.GetPixel(10, 35), RGB(255, 255, 255)) << "state " << c.state;
        // GDI can't delete a bitmap that is still selected into a DC, and `canvas` is destroyed
        // before `memory`, so the old bitmap goes back first.
        memory.SelectObject(old);
    }
}

TEST_F(MySliderCtrlTest, StagesAskForItemsAndNeverDrawTics) {
    struct Case {
        DWORD stage;
        DWORD_PTR item;
        bool skinned;
        LRESULT result;
    };
    const Case cases[] = {
        {CDDS_PREPAINT, 0, true, CDRF_NOTIFYITEMDRAW},
        {CDDS_ITEMPREPAINT, TBCD_TICS, true, CDRF_SKIPDEFAULT},
        {CDDS_ITEMPREPAINT, TBCD_TICS, false, CDRF_SKIPDEFAULT},
        {CDDS_ITEMPREPAINT, TBCD_CHANNEL, true, CDRF_SKIPDEFAULT},
        // Without the skin's bitmaps the trackbar draws the channel and thumb itself.
        {CDDS_ITEMPREPAINT, TBCD_CHANNEL, false, CDRF_DODEFAULT},
        {CDDS_ITEMPREPAINT, TBCD_THUMB, false, CDRF_DODEFAULT},
        {CDDS_POSTPAINT, 0, true, CDRF_DODEFAULT},
    };
    CClientDC window(&slider);
    for (const Case& c : cases) {
        slider.skinned = c.skinned;
        NMCUSTOMDRAW draw{};
        draw.hdr.hwndFrom = slider.m_hWnd;
        draw.hdr.code = NM_CUSTOMDRAW;
        draw.dwDrawStage = c.stage;
        draw.dwItemSpec = c.item;
        draw.hdc = window.m_hDC;
        draw.rc = RECT{0, 0, 200, 30};
        // Starts at -1 because CDRF_DODEFAULT is 0: a handler that never wrote the result would
        // otherwise pass those cases.
        LRESULT result = -1;
        slider.OnCustomDraw(&draw.hdr, &result);
        EXPECT_EQ(result, c.result) << c.stage << " " << c.item << " " << c.skinned;
    }
}

TEST_F(MySliderCtrlTest, PaintsTheChannelAcrossTheClientAndTheThumbFromBitmaps) {
    slider.SetRange(0, 100, TRUE);
    slider.SetPos(0);
    slider.Invalidate();
    winui::test::Pump();
    const QImage image = winui::test::Grab(slider.m_hWnd);
    // The channel, 6 pixels high, centred: its three parts span from 8 to the width - 8.
    EXPECT_EQ(image.pixelColor(100, 14), PartColours().at(CMySliderCtrl::kChannelBitmap));
    EXPECT_EQ(image.pixelColor(190, 14), PartColours().at(CMySliderCtrl::kChannelBitmap));
    EXPECT_NE(image.pixelColor(195, 14), PartColours().at(CMySliderCtrl::kChannelBitmap));
    CRect thumb;
    slider.GetThumbRect(&thumb);
    // No tic marks anywhere below the channel, though the style asks for them.
    for (int x = 0; x < 200; ++x) {
        // The channel fills rows 12 to 17 of the 30, so 18 is the first row below it. The corner
        // pixel (0, 29) serves as the background colour, and the thumb's rectangle is left out
        // because it reaches below the channel.
        for (int y = 18; y < 30; ++y) {
            if (!thumb.PtInRect(CPoint(x, y))) {
                ASSERT_EQ(image.pixelColor(x, y), image.pixelColor(0, 29)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(image.pixelColor(thumb.CenterPoint().x, thumb.CenterPoint().y),
              PartColours().at(CMySliderCtrl::kThumbBitmap));
}

}  // namespace
