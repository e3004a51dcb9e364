// The tab control, date-time picker, IP address control and grid, headless.

#include "winui/Button.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/DateTimeCtrl.h"
#include "winui/GridCtrl.h"
#include "winui/IPAddressCtrl.h"
#include "winui/Static.h"
#include "winui/TabCtrl.h"
#include "winui/User32.h"
#include "winui/detail/WindowState.h"
#include "winui/testkit/Paints.h"
#include "winui/testkit/UiTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using winui::test::UiTest;

// Records what controls tell their parent by overriding WindowProc, so messages are seen before
// the framework's own handling. Notifications and control commands go to `notes`, draw requests to
// `draws`, and a test can reply to a notification through `answer`. The notes pile up until a test
// clears them, which is why tests pump and clear before the step they check.
class Parent : public CWnd {
public:
    struct Note {
        UINT message;
        UINT code;
        UINT id;
    };
    std::vector<Note> notes;
    // Copies of the structures. Their hDC belongs to a paint that is over by the time a test
    // looks, so the tests read ids, types and states from them.
    std::vector<DRAWITEMSTRUCT> draws;
    // When empty, notifications are answered with 0. Lambdas stored here capture locals by
    // reference, so they must not be called after those locals are gone.
    std::function<LRESULT(NMHDR&)> answer;

    // Returns the codes in arrival order for one kind of message, so that a test can compare a
    // whole sequence at once.
    std::vector<UINT> Codes(UINT message) const {
        std::vector<UINT> codes;
        for (const Note& note : notes) {
            if (note.message == message) {
                codes.push_back(note.code);
            }
        }
        return codes;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            // Custom draw and focus notifications depend on when painting and focus changes happen
            // and would upset the exact sequences. They are left out of `notes` but still reach
            // `answer`.
            if (header->code != NM_CUSTOMDRAW && header->code != NM_SETFOCUS &&
                header->code != NM_KILLFOCUS) {
                notes.push_back({message, header->code, static_cast<UINT>(header->idFrom)});
            }
            // WM_NOTIFY ends here and does not go on to CWnd::WindowProc; what `answer` returns is
            // what the control gets back.
            return answer ? answer(*header) : 0;
        }
        // A nonzero lParam is the handle of the control that sent the command. Commands from menus
        // have none and take the normal route below.
        if (message == WM_COMMAND && lParam != 0) {
            // For a control's WM_COMMAND the high word of wParam is the notification code and the
            // low word the control id.
            notes.push_back({message, HIWORD(wParam), LOWORD(wParam)});
            return 0;
        }
        // Recorded, but not answered here: it has to go on to CWnd::WindowProc, which reflects it
        // to the control's own DrawItem.
        if (message == WM_DRAWITEM) {
            draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class MoreControlsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400,
                                    nullptr, nullptr));
    }
    // The window goes before the base fixture cleans up, the reverse of the order in SetUp.
    void TearDown() override {
        parent.DestroyWindow();
        UiTest::TearDown();
    }
    Parent parent;
};

// A tab control painted by its own class, as the program's dark tabs are.
class DarkTabs : public CTabCtrl {
public:
    // The item ids that DrawItem was called for, which proves that the reflected message arrived
    // at the control.
    std::vector<UINT> drawn;
    void DrawItem(LPDRAWITEMSTRUCT draw) override {
        drawn.push_back(draw->itemID);
        CDC* dc = CDC::FromHandle(draw->hDC);
        // The two fills differ strongly, so one pixel tells whether a tab was painted as selected.
        dc->FillSolidRect(&draw->rcItem,
                          (draw->itemState & ODS_SELECTED) ? RGB(200, 0, 0) : RGB(33, 33, 41));
    }
};

}  // namespace

TEST_F(MoreControlsTest, TabsSelectByPressAndNotifyOnlyTheUser) {
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 2208));
    EXPECT_EQ(tabs.GetCurSel(), -1);
    tabs.InsertItem(0, "device");
    tabs.InsertItem(1, "group");
    tabs.InsertItem(2, "other");
    EXPECT_EQ(tabs.GetItemCount(), 3);
    EXPECT_EQ(tabs.GetCurSel(), 0) << "the first tab is selected";
    CRect first;
    CRect second;
    ASSERT_TRUE(tabs.GetItemRect(0, &first));
    ASSERT_TRUE(tabs.GetItemRect(1, &second));
    EXPECT_EQ(first.left, 2);
    EXPECT_EQ(first.top, 2);
    EXPECT_EQ(second.left, first.right);
    // Lets messages from creating and filling the control arrive, so that clearing the notes
    // leaves just what the click causes.
    winui::test::Pump();
    parent.notes.clear();

    winui::test::ClickAt(tabs.m_hWnd, second.CenterPoint());
    winui::test::Pump();
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(tabs.GetCurFocus(), 1);
    // The order is the contract: the parent is asked, then told of the change, and the click
    // itself is reported last.
    EXPECT_EQ(parent.Codes(WM_NOTIFY),
              (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, static_cast<UINT>(NM_CLICK)}));

    // TCN_SELCHANGING can refuse; the selection and the focus stay.
    parent.notes.clear();
    // For TCN_SELCHANGING a TRUE answer means "do not change".
    parent.answer = [](NMHDR& header) -> LRESULT {
        return header.code == TCN_SELCHANGING ? TRUE : 0;
    };
    CRect third;
    tabs.GetItemRect(2, &third);
    winui::test::ClickAt(tabs.m_hWnd, third.CenterPoint());
    winui::test::Pump();
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(tabs.GetCurFocus(), 1);
    // Has to be reset, or the key press below would be refused as well.
    parent.answer = nullptr;

    // Keys move the selection with notifications; TCM_SETCURSEL tells nothing.
    parent.notes.clear();
    winui::test::PressKey(tabs.m_hWnd, VK_RIGHT);
    winui::test::Pump();
    EXPECT_EQ(tabs.GetCurSel(), 2);
    // SetCurSel returns the tab that was selected before, here 2. It adds no notes, so the
    // sequence checked below comes from the key alone.
    EXPECT_EQ(tabs.SetCurSel(0), 2);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(parent.Codes(WM_NOTIFY),
              (std::vector<UINT>{TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE}));

    // Deleting the selected tab leaves none selected; deleting before it shifts it.
    tabs.SetCurSel(2);
    // With tab 2 selected, removing tab 0 moves the same tab to index 1. Removing index 1 then
    // takes away the selected tab itself, and the control does not pick another.
    tabs.DeleteItem(0);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    tabs.DeleteItem(1);
    EXPECT_EQ(tabs.GetCurSel(), -1);
}

TEST_F(MoreControlsTest, OwnerDrawnTabsHaveOneSizeAndDrawThemselves) {
    DarkTabs tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, CRect(0, 0, 300, 200),
                            &parent, 2208));
    tabs.InsertItem(0, "device");
    tabs.InsertItem(1, "a much longer title");
    // The fixed size overrides the width of the titles: both tabs are 90 wide although one title
    // is far longer, so they span 2 to 92 and 92 to 182.
    tabs.SetItemSize(CSize(90, 20));
    CRect rect;
    tabs.GetItemRect(0, &rect);
    EXPECT_EQ(rect, CRect(2, 2, 92, 22));
    tabs.GetItemRect(1, &rect);
    EXPECT_EQ(rect, CRect(92, 2, 182, 22));
    tabs.Invalidate();
    winui::test::Pump();
    ASSERT_GE(parent.draws.size(), 2u);
    EXPECT_EQ(parent.draws[0].CtlType, ODT_TAB);
    EXPECT_EQ(parent.draws[0].CtlID, 2208u);
    bool selectedSeen = false;
    for (const DRAWITEMSTRUCT& draw : parent.draws) {
        // Draws from several paints may have been recorded, so the last one for tab 0 decides.
        if (draw.itemID == 0) {
            selectedSeen = (draw.itemState & ODS_SELECTED) != 0;
        }
    }
    EXPECT_TRUE(selectedSeen);
    EXPECT_FALSE(tabs.drawn.empty()) << "the parent's default reflects WM_DRAWITEM to the tabs";
    // x = 100 lies in tab 1, which is not selected, and x = 40 in tab 0, which is.
    EXPECT_EQ(winui::test::PixelAt(tabs.m_hWnd, 100, 10), QColor(33, 33, 41));
    EXPECT_EQ(winui::test::PixelAt(tabs.m_hWnd, 40, 10), QColor(200, 0, 0));
}

// Tabs wider than the control scroll by the arrows at its right end; every tab can be reached
// with the mouse, and a selection by key brings its tab into view.
TEST_F(MoreControlsTest, ARowWiderThanTheControlScrollsByItsArrows) {
    DarkTabs tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, CRect(0, 0, 300, 200),
                            &parent, 2208));
    for (int item = 0; item < 6; ++item) {
        tabs.InsertItem(item, ("tab " + std::to_string(item)).c_str());
    }
    tabs.SetItemSize(CSize(90, 20));
    winui::test::Pump();
    // The two arrows take up the last 32 pixels of the 300, and these points fall inside the left
    // and the right one.
    const CPoint leftArrow(300 - 24, 10);
    const CPoint rightArrow(300 - 8, 10);
    CRect rect;

    // Nothing scrolls back from the first tab; the arrows themselves select nothing.
    winui::test::ClickAt(tabs.m_hWnd, leftArrow);
    winui::test::Pump();
    tabs.GetItemRect(0, &rect);
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(tabs.GetCurSel(), 0);

    // 268 pixels left of the arrows hold two whole tabs: the row scrolls until the last two.
    for (int press = 0; press < 6; ++press) {
        // Six tabs with two in view need four presses to bring tab 4 to the front. A third tab
        // would end at 272, past the 268 available. The two extra presses must change nothing.
        winui::test::ClickAt(tabs.m_hWnd, rightArrow);
        winui::test::Pump();
    }
    tabs.GetItemRect(4, &rect);
    EXPECT_EQ(rect, CRect(2, 2, 92, 22));
    EXPECT_EQ(tabs.GetCurSel(), 0) << "scrolling keeps the selection";
    parent.notes.clear();
    // The rectangle follows the scrolling, so its centre is where tab 5 is shown now, not where it
    // stood in the unscrolled row.
    tabs.GetItemRect(5, &rect);
    winui::test::ClickAt(tabs.m_hWnd, rect.CenterPoint());
    winui::test::Pump();
    EXPECT_EQ(tabs.GetCurSel(), 5);
    EXPECT_EQ(parent.Codes(WM_NOTIFY),
              (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, static_cast<UINT>(NM_CLICK)}));
    // The point 10,10 was over tab 0 before scrolling; now tab 4 lies there.
    TCHITTESTINFO hit{{10, 10}, 0};
    EXPECT_EQ(tabs.HitTest(&hit), 4) << "tabs scrolled out are not hit";

    // A selection out of view scrolls to it, by program or by key.
    tabs.SetCurSel(1);
    tabs.GetItemRect(1, &rect);
    EXPECT_EQ(rect.left, 2);
    // With tab 1 in front, tabs 1 and 2 fill the space, so selecting 3 has to scroll. The checks
    // ask that it be fully in view, without fixing its exact place.
    tabs.SetCurSel(3);
    tabs.GetItemRect(3, &rect);
    EXPECT_LE(rect.right, 300 - 32);
    EXPECT_GE(rect.left, 2);
    tabs.SetFocus();
    // Two steps to the right from tab 3 reach tab 5.
    winui::test::PressKey(tabs.m_hWnd, VK_RIGHT);
    winui::test::PressKey(tabs.m_hWnd, VK_RIGHT);
    winui::test::Pump();
    EXPECT_EQ(tabs.GetCurSel(), 5);
    tabs.GetItemRect(5, &rect);
    EXPECT_LE(rect.right, 300 - 32);

    // A control wide enough for its row shows no arrows and scrolls back to the start.
    tabs.MoveWindow(0, 0, 600, 200);
    tabs.GetItemRect(0, &rect);
    EXPECT_EQ(rect.left, 2);
    hit.pt = CPoint(600 - 8, 10);
    EXPECT_EQ(tabs.HitTest(&hit), -1);
}

// A group box or a plain static lies on top of the controls created after it, as a dialog
// template stacks them; the mouse goes through it to the control beneath.
TEST_F(MoreControlsTest, ClicksPassThroughGroupBoxesAndPlainStatics) {
    CButton group;
    CStatic frame;
    CButton check;
    CButton push;
    ASSERT_TRUE(group.Create("Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(10, 10, 240, 120),
                             &parent, 2301));
    ASSERT_TRUE(frame.Create("", WS_CHILD | WS_VISIBLE | SS_ETCHEDFRAME, CRect(250, 10, 450, 120),
                             &parent, 2302));
    ASSERT_TRUE(check.Create("Inside", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX,
                             CRect(20, 40, 200, 60), &parent, 2303));
    ASSERT_TRUE(push.Create("Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(260, 40, 400, 70),
                            &parent, 2304));
    // Each below the ones before it, in creation order, as a dialog template stacks them.
    for (CWnd* control : std::initializer_list<CWnd*>{&group, &frame, &check, &push}) {
        // Sending each control to the bottom in turn leaves the group box on top and the push
        // button lowest. The zeros are ignored because of the no-move and no-size flags.
        control->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0,
                              SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    winui::test::Pump();
    parent.notes.clear();

    // The point is inside both the group box and the check box, and the group box is the upper
    // one. It is sent to the parent's window, so finding the control at that point is part of what
    // is tested.
    winui::test::ClickAt(parent.m_hWnd, CPoint(60, 50));
    winui::test::Pump();
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    // Here the etched frame covers the push button in the same way.
    winui::test::ClickAt(parent.m_hWnd, CPoint(300, 55));
    winui::test::Pump();
    std::vector<UINT> pressed;
    for (const Parent::Note& note : parent.notes) {
        if (note.message == WM_COMMAND && note.code == BN_CLICKED) {
            pressed.push_back(note.id);
        }
    }
    // The ids come in the order of the two clicks. An entry for 2301 or 2302 would mean that a
    // covering control had taken a press.
    EXPECT_EQ(pressed, (std::vector<UINT>{2303, 2304}));

    // Where nothing lies beneath, the press stays the group box's parent's.
    winui::test::ClickAt(parent.m_hWnd, CPoint(60, 100));
    winui::test::Pump();
    // 60,100 is inside the group box but below the check box, which ends at 60, so its state must
    // not change.
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
}

// Needs no window, because the conversion is a plain function from one format string to another;
// hence TEST and not the fixture.
TEST(DateTimeFormat, Win32FormatsBecomeQtFormats) {
    struct Case {
        const char* win32;
        const char* qt;
    };
    // Most letters mean the same on both sides. The rows that differ are the AM/PM marks, the
    // three-letter year, which becomes four, and a letter that is no field, such as X, which has
    // to be quoted so that Qt shows it as text.
    const Case cases[] = {
        {"yyyy-MM-dd   HH:mm:ss", "yyyy-MM-dd   HH:mm:ss"},
        {"HH:mm", "HH:mm"},
        {"h:mm tt", "h:mm AP"},
        {"h:mm t", "h:mm A"},
        {"yyy/M/d", "yyyy/M/d"},
        {"yy", "yy"},
        {"dddd, MMMM dd", "dddd, MMMM dd"},
        {"'Day' d", "'Day' d"},
        {"X d", "'X' d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(winui::QtDateTimeFormat(c.win32), c.qt) << c.win32;
    }
}

TEST_F(MoreControlsTest, DateTimePickerKeepsWholeValidTimes) {
    CDateTimeCtrl picker;
    ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 24), &parent, 1063));
    ASSERT_TRUE(picker.SetFormat("yyyy-MM-dd   HH:mm:ss"));
    // SYSTEMTIME puts the day of the week between month and day, so the 0 here is the weekday and
    // 29 the day. The weekday is passed wrongly on purpose; the picker works it out and returns 4.
    SYSTEMTIME time{2024, 2, 0, 29, 23, 59, 58, 0};
    ASSERT_TRUE(picker.SetTime(&time));
    SYSTEMTIME back{};
    ASSERT_EQ(picker.GetTime(&back), static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wMonth, 2);
    EXPECT_EQ(back.wDay, 29);
    EXPECT_EQ(back.wDayOfWeek, 4) << "29 February 2024 was a Thursday";
    EXPECT_EQ(back.wHour, 23);
    EXPECT_EQ(back.wSecond, 58);

    // Times that are not real are refused and the value stays.
    const SYSTEMTIME bad[] = {{2023, 2, 0, 29, 0, 0, 0, 0},
                              {2024, 13, 0, 1, 0, 0, 0, 0},
                              {2024, 1, 0, 1, 24, 0, 0, 0},
                              {1600, 1, 0, 1, 0, 0, 0, 0},
                              {10000, 1, 0, 1, 0, 0, 0, 0}};
    // The rows are 29 February in a year that is not a leap year, month 13, hour 24, and years
    // just below and above what the picker takes.
    for (const SYSTEMTIME& wrong : bad) {
        EXPECT_FALSE(picker.SetTime(&wrong)) << wrong.wYear << "-" << wrong.wMonth;
    }
    picker.GetTime(&back);
    EXPECT_EQ(back.wDay, 29);

    // A date-only picker keeps the time of day it was given.
    picker.SetFormat("yyyy-MM-dd");
    // The format shows no time, yet hour and minute must come back as they were set: the format
    // changes the display, not the value.
    picker.GetTime(&back);
    EXPECT_EQ(back.wHour, 23);
    EXPECT_EQ(back.wMinute, 59);

    // Ranges: the limits come back; a time outside them is refused.
    SYSTEMTIME low{2020, 1, 0, 1, 0, 0, 0, 0};
    SYSTEMTIME high{2030, 12, 0, 31, 23, 59, 59, 0};
    ASSERT_TRUE(picker.SetRange(&low, &high));
    SYSTEMTIME gotLow{};
    SYSTEMTIME gotHigh{};
    // The returned flags tell which limits are set; both were given, so both bits are expected.
    EXPECT_EQ(picker.GetRange(&gotLow, &gotHigh), GDTR_MIN | GDTR_MAX);
    EXPECT_EQ(gotLow.wYear, 2020);
    EXPECT_EQ(gotHigh.wYear, 2030);
    // The first moment after the upper limit, so a comparison that is off by one at the end of the
    // range would let it in.
    SYSTEMTIME late{2031, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_FALSE(picker.SetTime(&late));
}

TEST_F(MoreControlsTest, DateTimePickerTellsTheUsersChangesOnly) {
    CDateTimeCtrl picker;
    ASSERT_TRUE(
        picker.Create(WS_CHILD | WS_VISIBLE | DTS_UPDOWN, CRect(0, 0, 200, 24), &parent, 1063));
    picker.SetFormat("HH:mm");
    SYSTEMTIME time{2024, 5, 0, 6, 7, 8, 0, 0};
    picker.SetTime(&time);
    winui::test::Pump();
    parent.notes.clear();
    EXPECT_TRUE(parent.Codes(WM_NOTIFY).empty()) << "setting the time tells nothing";

    SYSTEMTIME seen{};
    parent.answer = [&](NMHDR& header) -> LRESULT {
        if (header.code == DTN_DATETIMECHANGE) {
            // The NMHDR is the first member of the larger structure, which makes the cast valid
            // for this code. The time is copied because the structure belongs to the sender.
            seen = reinterpret_cast<NMDATETIMECHANGE&>(header).st;
        }
        return 0;
    };
    picker.SetFocus();
    winui::test::PressKey(picker.m_hWnd, VK_UP);
    winui::test::Pump();
    ASSERT_FALSE(parent.Codes(WM_NOTIFY).empty());
    EXPECT_EQ(parent.Codes(WM_NOTIFY).back(), DTN_DATETIMECHANGE);
    SYSTEMTIME now{};
    picker.GetTime(&now);
    // Compared as minutes of the day, so it does not matter whether the key changed the hour or
    // the minute. The start was 7 * 60 + 8 = 428, and the value must have moved away from it.
    EXPECT_EQ(seen.wHour * 60 + seen.wMinute, now.wHour * 60 + now.wMinute);
    EXPECT_NE(now.wHour * 60 + now.wMinute, 7 * 60 + 8);
    EXPECT_EQ(now.wDay, 6) << "the date part stays";

    // Data exchange both ways.
    CDataExchange load(&parent, FALSE);
    SYSTEMTIME value{2010, 10, 0, 10, 10, 10, 0, 0};
    DDX_DateTimeCtrl(&load, 1063, value);
    CDataExchange save(&parent, TRUE);
    SYSTEMTIME read{};
    DDX_DateTimeCtrl(&save, 1063, read);
    EXPECT_EQ(read.wYear, 2010);
    EXPECT_EQ(read.wMinute, 10);
}

TEST_F(MoreControlsTest, DigitsTypedIntoADateOrTimePickerAreKept) {
    struct Case {
        const char* format;
        DWORD style;
        bool clicked;  // the user clicks into the first field, else tabs to the picker
        const char* typed;
        SYSTEMTIME expected;
        bool echo;  // the parent sets the value it was told back, as the search pages do
    };
    // Each row types just the fields that its format shows; the others must keep their start
    // values. So the date rows expect 7:08:09 back, and the time rows expect 6 May 2024.
    const Case cases[] = {
        {"yyyy-MM-dd", 0, false, "20190315", {2019, 3, 0, 15, 7, 8, 9, 0}, false},
        {"yyyy-MM-dd", 0, false, "20190315", {2019, 3, 0, 15, 7, 8, 9, 0}, true},
        {"yyyy-MM-dd", 0, true, "20190315", {2019, 3, 0, 15, 7, 8, 9, 0}, true},
        {"HH:mm:ss", DTS_UPDOWN, false, "123456", {2024, 5, 0, 6, 12, 34, 56, 0}, false},
        {"HH:mm:ss", DTS_UPDOWN, true, "123456", {2024, 5, 0, 6, 12, 34, 56, 0}, true},
    };
    for (const Case& c : cases) {
        CDateTimeCtrl picker;
        ASSERT_TRUE(
            picker.Create(WS_CHILD | WS_VISIBLE | c.style, CRect(0, 0, 200, 24), &parent, 1063));
        picker.SetFormat(c.format);
        SYSTEMTIME start{2024, 5, 0, 6, 7, 8, 9, 0};
        SYSTEMTIME low{2000, 1, 0, 1, 0, 0, 0, 0};
        SYSTEMTIME high{2037, 12, 0, 31, 23, 59, 59, 0};
        // The range makes typing harder: on the way to 2019 the year reads 2, 20 and 201, all
        // below the lower limit, and those steps must not spoil the result.
        picker.SetRange(&low, &high);
        picker.SetTime(&start);
        parent.answer = [&](NMHDR& header) -> LRESULT {
            if (header.code == DTN_DATETIMECHANGE && c.echo) {
                SYSTEMTIME told = reinterpret_cast<NMDATETIMECHANGE&>(header).st;
                // Sets the value from inside the picker's own notification, in the middle of the
                // user's typing. The digits typed so far, and the place in the field, must survive
                // that.
                picker.SetTime(&told);
            }
            return 0;
        };
        if (c.clicked) {
            // A click into the first field: the window system gives the focus for the mouse,
            // then the press lands in the text.
            winui::test::WidgetOf(picker.m_hWnd)->setFocus(Qt::MouseFocusReason);
            winui::test::ClickAt(picker.m_hWnd, POINT{8, 12});
        }
        winui::test::TypeText(picker.m_hWnd, c.typed);
        winui::test::Pump();
        ::SetFocus(parent.m_hWnd);  // typing ends where the user moves on
        // Moving the focus away ends the typing, so the value is read after the picker has taken
        // over the last field.
        winui::test::Pump();
        SYSTEMTIME got{};
        picker.GetTime(&got);
        const std::string where = std::string(c.format) + (c.clicked ? " clicked" : " tabbed") +
                                  (c.echo ? " echoed" : "");
        EXPECT_EQ(got.wYear, c.expected.wYear) << where;
        EXPECT_EQ(got.wMonth, c.expected.wMonth) << where;
        EXPECT_EQ(got.wDay, c.expected.wDay) << where;
        EXPECT_EQ(got.wHour, c.expected.wHour) << where;
        EXPECT_EQ(got.wMinute, c.expected.wMinute) << where;
        EXPECT_EQ(got.wSecond, c.expected.wSecond) << where;
        // The lambda refers to `picker` and `c`, which do not outlive this round of the loop, so
        // it is removed before the picker is destroyed.
        parent.answer = nullptr;
        picker.DestroyWindow();
    }
}

// A repaint of part of a picker's text, as its caret's blink makes, repaints the text alone:
// not the picker's frame nor the window beneath.
TEST_F(MoreControlsTest, APickersTextRepaintsAlone) {
    // The braces give both elements the type DWORD, which a list in a range-based for needs. The
    // two styles are tested in turn, since either may be built differently inside.
    for (DWORD style : {DWORD{0}, DWORD{DTS_UPDOWN}}) {
        SCOPED_TRACE(style);
        CDateTimeCtrl picker;
        ASSERT_TRUE(
            picker.Create(WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 210, 34), &parent, 1063));
        // The first full paint has to be over before counting starts, or it would be counted
        // against the frame and the parent.
        winui::test::Pump();
        QWidget* frame = winui::test::WidgetOf(picker.m_hWnd);
        auto* text = frame->findChild<QLineEdit*>();
        ASSERT_NE(text, nullptr);
        winui::test::PaintsByWidget counter;
        std::map<QObject*, int>& paints = counter.paints;
        // A strip 2 pixels wide and 14 high, about the size of a caret.
        text->update(QRect(10, 2, 2, 14));
        winui::test::Pump();
        EXPECT_GT(paints[text], 0);
        // operator[] adds a zero for a widget that was not painted, so a missing entry reads as no
        // paints.
        EXPECT_EQ(paints[frame], 0);
        EXPECT_EQ(paints[winui::test::WidgetOf(parent.m_hWnd)], 0);
        picker.DestroyWindow();
    }
}

TEST_F(MoreControlsTest, IpAddressTextAndValueInHostOrder) {
    CIPAddressCtrl ip;
    ASSERT_TRUE(ip.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 24), &parent, 1302));
    EXPECT_TRUE(ip.IsBlank());
    CString text;
    ip.GetWindowText(text);
    EXPECT_EQ(text, CString("0.0.0.0")) << "an empty control reads 0.0.0.0";
    // Starts at 1 to show that GetAddress writes the value even when no field is filled. Its
    // return value is the number of filled fields, not a success flag.
    DWORD address = 1;
    EXPECT_EQ(ip.GetAddress(address), 0);
    EXPECT_EQ(address, 0u);

    parent.notes.clear();
    // The first field is the highest byte: C0, A8, 01, 64 are 192, 168, 1 and 100.
    ip.SetAddress(0xC0A80164);
    ip.GetWindowText(text);
    EXPECT_EQ(text, CString("192.168.1.100"));
    EXPECT_EQ(ip.GetAddress(address), 4);
    EXPECT_EQ(address, 0xC0A80164u);
    BYTE a = 0;
    BYTE b = 0;
    BYTE c = 0;
    BYTE d = 0;
    ip.GetAddress(a, b, c, d);
    EXPECT_EQ(a, 192);
    EXPECT_EQ(d, 100);
    // Four fields change but the parent hears of it once, because setting the address counts as
    // one change.
    EXPECT_EQ(parent.Codes(WM_COMMAND), std::vector<UINT>{EN_CHANGE});

    // Dotted text; too big parts become the field's highest value, parts that are no number
    // leave the field blank.
    struct Case {
        const char* in;
        const char* out;
        int filled;
    };
    const Case cases[] = {{"10.0.0.1", "10.0.0.1", 4},
                          {"300.1.2.3", "255.1.2.3", 4},
                          {"1.x.3", "1.0.3.0", 2},
                          {"", "0.0.0.0", 0}};
    for (const Case& cs : cases) {
        ip.SetWindowText(cs.in);
        ip.GetWindowText(text);
        EXPECT_EQ(text, CString(cs.out)) << cs.in;
        EXPECT_EQ(ip.GetAddress(address), cs.filled) << cs.in;
    }

    // Field ranges hold on setting.
    ip.SetFieldRange(0, 1, 223);
    ip.SetAddress(0xFF000001);
    ip.GetAddress(address);
    EXPECT_EQ(address, 0xDF000001u);
    ip.ClearAddress();
    EXPECT_TRUE(ip.IsBlank());

    // Data exchange in host order.
    DWORD value = 0x0A000102;
    CDataExchange load(&parent, FALSE);
    DDX_IPAddress(&load, 1302, value);
    ip.GetWindowText(text);
    EXPECT_EQ(text, CString("10.0.1.2"));
    // Zeroed so that the value checked at the end can come from the control alone.
    value = 0;
    CDataExchange save(&parent, TRUE);
    DDX_IPAddress(&save, 1302, value);
    EXPECT_EQ(value, 0x0A000102u);
}

namespace {

// Keys to whichever part of the window's top-level window has the focus, as typing does.
void TypeIntoFocus(HWND hwnd, const std::string& text) {
    // The fields are separate widgets within the control, so keys must go to the one that has the
    // focus. The search begins at the top-level window, which knows that widget.
    QWidget* top = winui::detail::FindWindowState(hwnd)->widget->window();
    for (char ch : text) {
        // Asked again for each character, because a full field or a dot may have moved the focus
        // to the next one.
        QWidget* target = top->focusWidget();
        ASSERT_NE(target, nullptr);
        // Knows digits and the dot; for other characters the arithmetic would not give a sensible
        // key.
        int key = ch == '.' ? Qt::Key_Period : Qt::Key_0 + (ch - '0');
        QString one(QChar::fromLatin1(ch));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, one);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, one);
        QApplication::sendEvent(target, &release);
        // A focus change caused by this key takes effect before the next one is sent.
        winui::test::Pump();
    }
}

}  // namespace

TEST_F(MoreControlsTest, IpAddressTypingMovesOnClampsAndTellsTheParent) {
    CIPAddressCtrl ip;
    ASSERT_TRUE(ip.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 24), &parent, 1304));
    std::vector<std::pair<int, int>> fields;
    parent.answer = [&](NMHDR& header) -> LRESULT {
        if (header.code == IPN_FIELDCHANGED) {
            auto& info = reinterpret_cast<NMIPADDRESS&>(header);
            // Recorded before the value is changed below, so the list shows what the user's typing
            // came to after clamping.
            fields.emplace_back(info.iField, info.iValue);
            if (info.iField == 2) {
                // `info` refers to the sender's structure, so the control reads the new value from
                // it after the call.
                info.iValue = 7;  // the parent may change what the user typed
            }
        }
        return 0;
    };
    ip.SetFocus();
    winui::test::Pump();
    // The third digit of 192 moves on without a dot. 168 does the same, and the dot after it must
    // not skip the empty third field. 300 is clamped to 255, and the parent then replaces that
    // with 7, which gives 192.168.7.9.
    TypeIntoFocus(ip.m_hWnd, "192168.300.9");
    winui::test::Pump();
    // Takes the focus away from the last field, so that its 9 is finished before the address is
    // read.
    ip.SetFieldFocus(0);
    winui::test::Pump();
    DWORD address = 0;
    EXPECT_EQ(ip.GetAddress(address), 4);
    EXPECT_EQ(address, static_cast<DWORD>(MAKEIPADDRESS(192, 168, 7, 9)));
    // A lower bound, because leaving the last field may add an entry; it also guards the three
    // index accesses below.
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(fields[0], std::make_pair(0, 192));
    EXPECT_EQ(fields[1], std::make_pair(1, 168));
    EXPECT_EQ(fields[2], std::make_pair(2, 255)) << "300 became 255";
    std::vector<UINT> commands = parent.Codes(WM_COMMAND);
    EXPECT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), static_cast<UINT>(EN_CHANGE));
}

namespace {

// Builds a grid of five rows and three columns for the tests below. Row 0 is the fixed header,
// rows 1 to 4 hold a read-only number, an editable name and a check cell. The notes are cleared at
// the end of SetUp, so a test sees just what it causes itself.
class GridTest : public MoreControlsTest {
protected:
    void SetUp() override {
        MoreControlsTest::SetUp();
        ASSERT_TRUE(grid.Create(CRect(0, 0, 400, 200), &parent, 1276));
        // The channel page's grid: three columns, one header row, a check column.
        grid.DeleteAllItems();
        grid.EnableDragAndDrop(TRUE);
        grid.SetColumnCount(3);
        // Row 0 becomes the header, which gives its cells the GVIS_FIXED state that the title loop
        // below has to preserve.
        grid.SetFixedRowCount(1);
        grid.SetRowCount(5);
        grid.SetGridBkColor(RGB(50, 58, 81));
        grid.SetTextBkColor(RGB(50, 58, 81));
        grid.SetGridLineColor(RGB(255, 255, 255));
        grid.SetTextColor(RGB(255, 255, 255));
        grid.SetFixedBkColor(RGB(33, 33, 41));
        grid.SetFixedTextColor(RGB(254, 128, 24));
        grid.SetColumnWidth(0, 100);
        grid.SetColumnWidth(1, 200);
        grid.SetColumnWidth(2, 100);
        const char* titles[] = {"Channel", "Channel Name", "Show Name"};
        for (int col = 0; col < 3; ++col) {
            grid.SetItemText(0, col, titles[col]);
            // Adds the read-only bit to the state already there, since assigning it alone would
            // drop the fixed bit. The data rows further down are not fixed, so a plain assignment
            // is enough for them.
            grid.SetItemState(0, col, grid.GetItemState(0, col) | GVIS_READONLY);
        }
        for (int row = 1; row < 5; ++row) {
            grid.SetItemText(row, 0, std::to_string(row).c_str());
            grid.SetItemState(row, 0, GVIS_READONLY);
            grid.SetItemText(row, 1, ("camera " + std::to_string(row)).c_str());
            // Replaces the plain cell by one of the check class, which is what makes the cast in
            // Check() valid for these rows.
            grid.SetCellType(row, 2, RUNTIME_CLASS(CGridCellCheck));
        }
        winui::test::Pump();
        parent.notes.clear();
    }
    // The middle of a cell in the grid's client coordinates, ready for ClickAt. A cell without a
    // rectangle is reported as a failure here.
    POINT Centre(int row, int col) {
        CRect rect;
        EXPECT_TRUE(grid.GetCellRect(row, col, &rect));
        return POINT{rect.CenterPoint().x, rect.CenterPoint().y};
    }
    // The cast is not checked. It holds for rows 1 to 4, whose third cell SetUp turned into a
    // check cell; the header's third cell is a plain one.
    CGridCellCheck* Check(int row) { return static_cast<CGridCellCheck*>(grid.GetCell(row, 2)); }

    // A fixture member, so the object still exists when TearDown destroys the parent window and
    // the grid's window with it.
    CGridCtrl grid;
};

}  // namespace

TEST_F(GridTest, CellsHoldTextStatesAndChecks) {
    EXPECT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(grid.GetColumnCount(), 3);
    EXPECT_EQ(grid.GetItemText(2, 1), CString("camera 2"));
    // Both bits must be set: the fixed one came from the header row and the read-only one was
    // added to it.
    EXPECT_EQ(grid.GetItemState(0, 1) & (GVIS_READONLY | GVIS_FIXED), GVIS_READONLY | GVIS_FIXED);
    EXPECT_FALSE(grid.IsCellEditable(2, 0)) << "read-only";
    EXPECT_TRUE(grid.IsCellEditable(2, 1));
    EXPECT_FALSE(grid.IsCellEditable(0, 1)) << "fixed";
    ASSERT_NE(Check(3), nullptr);
    EXPECT_FALSE(Check(3)->GetCheck());
    Check(3)->SetCheck(TRUE);
    EXPECT_TRUE(Check(3)->GetCheck());
    EXPECT_EQ(grid.GetCell(9, 9), nullptr);

    CRect rect;
    ASSERT_TRUE(grid.GetCellRect(2, 1, &rect));
    // Row 2 starts at 2 * 25 = 50, and column 1 at 100, the width of column 0. The rectangle is in
    // client coordinates and does not count the border.
    EXPECT_EQ(rect, CRect(100, 50, 300, 75)) << "rows are 25 pixels high";

    // Colours: the header in its colour, cells in theirs.
    grid.Invalidate();
    winui::test::Pump();
    EXPECT_EQ(winui::test::PixelAt(grid.m_hWnd, 190, 12), QColor(33, 33, 41));
    EXPECT_EQ(winui::test::PixelAt(grid.m_hWnd, 290, 60), QColor(50, 58, 81));
    // PixelAt counts from the window's corner, one pixel outside the client area, so y = 50 is
    // client row 49, the last row of the cells that end at 50.
    EXPECT_EQ(winui::test::PixelAt(grid.m_hWnd, 151, 50), QColor(255, 255, 255))
        << "the line under row 1 (the window has a 1-pixel border)";

    // Rows can grow and shrink; the cells of the rest stay.
    grid.SetRowCount(7);
    EXPECT_EQ(grid.GetItemText(4, 1), CString("camera 4"));
    EXPECT_EQ(grid.GetItemText(6, 1), CString(""));
    // Shrinking drops the rows past the new count, including some that hold text and check cells.
    grid.SetRowCount(3);
    EXPECT_EQ(grid.GetRowCount(), 3);
}

TEST_F(GridTest, AClickOnACheckBoxTogglesItUnlessReadOnly) {
    CRect rect;
    grid.GetCellRect(1, 2, &rect);
    // The box is worked out for a cell placed at 0,0, so the cell's own left and top are added to
    // get a point in the grid.
    CRect box = CGridCellCheck::CheckBoxRect(CRect(0, 0, rect.Width(), rect.Height()));
    POINT onBox{rect.left + box.CenterPoint().x, rect.top + box.CenterPoint().y};
    winui::test::ClickAt(grid.m_hWnd, onBox);
    winui::test::Pump();
    EXPECT_TRUE(Check(1)->GetCheck());
    winui::test::ClickAt(grid.m_hWnd, onBox);
    winui::test::Pump();
    EXPECT_FALSE(Check(1)->GetCheck());
    // The box is off at this point, so a click that got through would turn it on and fail the next
    // check.
    grid.SetItemState(1, 2, GVIS_READONLY);
    winui::test::ClickAt(grid.m_hWnd, onBox);
    winui::test::Pump();
    EXPECT_FALSE(Check(1)->GetCheck());
    // A click beside the box does not toggle.
    grid.SetItemState(1, 2, 0);
    winui::test::ClickAt(grid.m_hWnd, POINT{rect.right - 5, rect.CenterPoint().y});
    winui::test::Pump();
    EXPECT_FALSE(Check(1)->GetCheck());
}

TEST_F(GridTest, TextCellsAreEditedInPlace) {
    // The first click focuses the cell, the second opens the edit.
    winui::test::ClickAt(grid.m_hWnd, Centre(2, 1));
    winui::test::Pump();
    // The first click moves the focus cell and must not yet open an edit.
    EXPECT_EQ(grid.GetFocusCell(), CCellID(2, 1));
    EXPECT_EQ(grid.GetInPlaceEdit(), nullptr);
    winui::test::ClickAt(grid.m_hWnd, Centre(2, 1));
    winui::test::Pump();
    CEdit* edit = grid.GetInPlaceEdit();
    ASSERT_NE(edit, nullptr);
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ(text, CString("camera 2"));
    edit->SetWindowText("front door");
    // Return is sent to the edit, not to the grid. It ends the editing, stores the text and
    // removes the edit control, so `edit` is not used after this.
    winui::test::PressKey(edit->m_hWnd, VK_RETURN);
    winui::test::Pump();
    EXPECT_EQ(grid.GetItemText(2, 1), CString("front door"));
    EXPECT_EQ(grid.GetInPlaceEdit(), nullptr);
    std::vector<UINT> codes = parent.Codes(WM_NOTIFY);
    // Looks for the two codes anywhere in the list, since the clicks may add other notifications
    // around them.
    EXPECT_NE(std::find(codes.begin(), codes.end(), GVN_BEGINLABELEDIT), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), GVN_ENDLABELEDIT), codes.end());
    EXPECT_NE(grid.GetItemState(2, 1) & GVIS_MODIFIED, 0u);

    // Esc keeps the old text; a parent that refuses the end keeps it too.
    ASSERT_TRUE(grid.EditCell(3, 1));
    grid.GetInPlaceEdit()->SetWindowText("nope");
    // Esc goes to the edit as well, but throws the new text away.
    winui::test::PressKey(grid.GetInPlaceEdit()->m_hWnd, VK_ESCAPE);
    winui::test::Pump();
    EXPECT_EQ(grid.GetItemText(3, 1), CString("camera 3"));
    // A nonzero answer to GVN_ENDLABELEDIT rejects the new text, even though the editing itself
    // ends.
    parent.answer = [](NMHDR& header) -> LRESULT {
        return header.code == GVN_ENDLABELEDIT ? 1 : 0;
    };
    // Opens the edit by program, with no focus click needed beforehand.
    ASSERT_TRUE(grid.EditCell(3, 1));
    grid.GetInPlaceEdit()->SetWindowText("refused");
    grid.EndEditing();
    winui::test::Pump();
    EXPECT_EQ(grid.GetItemText(3, 1), CString("camera 3"));
    parent.answer = nullptr;

    // Read-only and fixed cells are not edited; a double click edits at once.
    EXPECT_FALSE(grid.EditCell(2, 0));
    EXPECT_FALSE(grid.EditCell(0, 1));
    winui::test::DoubleClickAt(grid.m_hWnd, Centre(4, 1));
    winui::test::Pump();
    EXPECT_NE(grid.GetInPlaceEdit(), nullptr);
    // Ends the edit that the double click opened, so that none is left open when the fixture is
    // torn down.
    grid.EndEditing(TRUE);
}

TEST_F(MoreControlsTest, TemplateGridsAreSubclassedByTheirClass) {
    // Creates the window by its class name, the way a dialog template does, before a CGridCtrl
    // object is attached to it.
    HWND hwnd = ::CreateWindowEx(0, GRIDCTRL_CLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100,
                                 parent.m_hWnd, reinterpret_cast<HMENU>(1276), nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    CGridCtrl grid;
    CDataExchange exchange(&parent, FALSE);
    // Attaches `grid` to the window with that id under the parent. The handle stays the same; what
    // changes is the object that handles its messages.
    DDX_GridControl(&exchange, 1276, grid);
    EXPECT_EQ(grid.m_hWnd, hwnd);
    grid.SetColumnCount(2);
    grid.SetRowCount(2);
    grid.SetItemText(1, 1, "x");
    EXPECT_EQ(grid.GetItemText(1, 1), CString("x"));
    // Detaches the object before the window is destroyed, so the two end separately and the local
    // `grid` no longer refers to a window when it goes out of scope.
    grid.UnsubclassWindow();
    ::DestroyWindow(hwnd);
}
