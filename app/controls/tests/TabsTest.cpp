// The tab sheet and the dark tab control: pages added and shown, switching on a press only,
// owner-drawn tabs and backgrounds.

#include "controls/MyTabCtrl.h"
#include "controls/TabSheet.h"

#include "winui/Dialog.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

using winui::test::UiTest;

constexpr UINT kFirstPage = 9601;
constexpr UINT kSecondPage = 9602;

// Goes through the channel macros because a COLORREF keeps red in its lowest byte, unlike Qt's
// packed colours.
QColor Colour(COLORREF colour) {
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Reads the window's own style bit, so a hidden parent makes no difference.
bool Visible(CWnd& window) {
    return (window.GetStyle() & WS_VISIBLE) != 0;
}

// Counts bright pixels, which shows that light text was drawn without depending on the font's
// exact shapes. The right and bottom edges are left out, as usual for a CRect.
int CountLight(const QImage& image, const CRect& rect) {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            count += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
        }
    }
    return count;
}

// Supplies only the visible parent; each test makes its own tab control as a child of it.
class TabsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                    nullptr, nullptr));
    }
    void TearDown() override {
        parent.DestroyWindow();
        UiTest::TearDown();
    }
    CWnd parent;
};

TEST_F(TabsTest, ASheetHoldsSixteenPages) {
    CTabSheet sheet;
    CDialog pages[17];
    for (int i = 0; i < 16; ++i) {
        // Pages can be added before the sheet has a window, and the same template id may repeat.
        // AddPage returns 1 when it takes a page and 0 when it is full.
        EXPECT_EQ(sheet.AddPage("page", &pages[i], kFirstPage), 1);
    }
    EXPECT_EQ(sheet.AddPage("one too many", &pages[16], kFirstPage), 0);
    EXPECT_EQ(sheet.GetPageCount(), 16);
}

TEST_F(TabsTest, APressOnAnotherTabShowsItsPage) {
    CTabSheet sheet;
    ASSERT_TRUE(sheet.Create(WS_CHILD | WS_VISIBLE | TCS_BOTTOM | TCS_BUTTONS,
                             CRect(10, 10, 310, 210), &parent, 200));
    // Creation drops the requested bottom placement and forces owner drawing.
    EXPECT_EQ(sheet.GetStyle() & (TCS_BOTTOM | TCS_OWNERDRAWFIXED), TCS_OWNERDRAWFIXED);
    CDialog device;
    CDialog group;
    ASSERT_EQ(sheet.AddPage("device", &device, kFirstPage), 1);
    ASSERT_EQ(sheet.AddPage("group", &group, kSecondPage), 1);
    sheet.Show();
    winui::test::Pump();
    // Checked after Show, by which time both dialogs must have windows, the hidden one included.
    ASSERT_NE(device.m_hWnd, nullptr);
    ASSERT_NE(group.m_hWnd, nullptr);
    EXPECT_EQ(device.GetParent(), &sheet);
    EXPECT_EQ(sheet.GetItemCount(), 2);
    EXPECT_TRUE(Visible(device));
    EXPECT_FALSE(Visible(group));

    // Tabs 90 x 20; every page under them, inside the sheet.
    CRect tab;
    sheet.GetItemRect(0, &tab);
    EXPECT_EQ(tab.Size(), CSize(90, 20));
    CRect client;
    sheet.GetClientRect(&client);
    for (CDialog* page : {&device, &group}) {
        CRect placed;
        page->GetWindowRect(&placed);
        // GetWindowRect gives screen coordinates, while the tab and client rectangles are relative
        // to the sheet.
        sheet.ScreenToClient(&placed);
        EXPECT_EQ(placed, CRect(tab.left, tab.bottom + 1, client.right - 2, client.bottom - 2));
    }

    CRect second;
    sheet.GetItemRect(1, &second);
    winui::test::ClickAt(sheet.m_hWnd, second.CenterPoint());
    winui::test::Pump();
    EXPECT_FALSE(Visible(device));
    EXPECT_TRUE(Visible(group));
    EXPECT_EQ(sheet.GetCurrentPage(), 1);
    // A second press on the current tab must not hide or swap its page.
    winui::test::ClickAt(sheet.m_hWnd, second.CenterPoint());
    winui::test::Pump();
    EXPECT_FALSE(Visible(device));
    EXPECT_TRUE(Visible(group));

    // The keyboard moves the selection but not the page.
    sheet.SetFocus();
    // Leaves the control's selection on tab 0 while page 1 stays shown. The click that follows
    // therefore lands on a tab that is already selected and must still switch the page, so
    // switching can't rely on a selection change alone.
    winui::test::PressKey(sheet.m_hWnd, VK_LEFT);
    winui::test::Pump();
    EXPECT_EQ(sheet.GetCurrentPage(), 1);
    EXPECT_TRUE(Visible(group));
    sheet.GetItemRect(0, &tab);
    winui::test::ClickAt(sheet.m_hWnd, tab.CenterPoint());
    winui::test::Pump();
    EXPECT_TRUE(Visible(device));
    EXPECT_FALSE(Visible(group));
}

TEST_F(TabsTest, SheetTabsAreGreyOnTheDarkBackground) {
    CTabSheet sheet;
    ASSERT_TRUE(sheet.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 310, 210), &parent, 200));
    CDialog device;
    sheet.AddPage("device", &device, kFirstPage);
    sheet.Show();
    // The page covers the area under the tabs, so it is hidden to let the sheet's own background
    // show.
    device.ShowWindow(SW_HIDE);
    sheet.Invalidate();
    winui::test::Pump();
    const QImage image = winui::test::Grab(sheet.m_hWnd);
    CRect tab;
    sheet.GetItemRect(0, &tab);
    // Both samples sit close to the tab's corners, away from its label.
    EXPECT_EQ(image.pixelColor(tab.right - 3, tab.bottom - 3), Colour(CTabSheet::kTabColour));
    EXPECT_EQ(image.pixelColor(tab.left + 2, tab.top + 2), Colour(CTabSheet::kTabColour));
    EXPECT_EQ(image.pixelColor(250, 150), Colour(CTabSheet::kBackground));
}

TEST_F(TabsTest, TabControlTabsAreDarkWithWhiteText) {
    CMyTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | TCS_FLATBUTTONS, CRect(10, 10, 310, 110),
                            &parent, 201));
    // The flat button style asked for at creation is gone and owner drawing is on.
    EXPECT_EQ(tabs.GetStyle() & (TCS_FLATBUTTONS | TCS_OWNERDRAWFIXED), TCS_OWNERDRAWFIXED);
    tabs.InsertItem(0, "PTZ");
    tabs.InsertItem(1, "Preset");
    tabs.Invalidate();
    winui::test::Pump();
    const QImage image = winui::test::Grab(tabs.m_hWnd);
    for (int i = 0; i < 2; ++i) {
        CRect tab;
        tabs.GetItemRect(i, &tab);
        // Tab and background share one dark colour, so only the light text, counted next, shows
        // that the tab's label was painted.
        EXPECT_EQ(image.pixelColor(tab.right - 2, tab.top + 2), QColor(33, 33, 41)) << i;
        EXPECT_GT(CountLight(image, tab), 0) << i;
    }
    EXPECT_EQ(image.pixelColor(250, 80), QColor(33, 33, 41));
}

TEST_F(TabsTest, SubclassedTabsBecomeOwnerDrawn) {
    CTabCtrl plain;
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | TCS_BOTTOM | TCS_MULTISELECT | TCS_MULTILINE,
                             CRect(10, 10, 310, 110), &parent, 202));
    // Detach gives up the handle without destroying the window, so a second object can take over
    // the live control.
    HWND hwnd = plain.Detach();
    CMyTabCtrl tabs;
    ASSERT_TRUE(tabs.SubclassWindow(hwnd));
    // The low four style bits include TCS_BOTTOM and TCS_MULTISELECT, both set at creation. They
    // must be cleared, while TCS_MULTILINE lies higher and has to survive.
    EXPECT_EQ(tabs.GetStyle() & 0x000F, 0u);
    EXPECT_EQ(tabs.GetStyle() & (TCS_OWNERDRAWFIXED | TCS_MULTILINE),
              TCS_OWNERDRAWFIXED | TCS_MULTILINE);
    tabs.DestroyWindow();
}

}  // namespace
