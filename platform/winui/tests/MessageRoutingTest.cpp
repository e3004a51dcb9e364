// Messages: message maps, Default, notifications to the parent and their reflection, and Qt input
// arriving as WM_* messages.

#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

namespace {

using namespace winui::test;

// kAsk has an entry in both Base and Parent, kBaseOnly in Base alone. Together they show that
// lookup starts at the derived map and goes on to the base map.
constexpr UINT kAsk = WM_USER + 1;
constexpr UINT kBaseOnly = WM_USER + 2;
// It must stay outside the 200 to 210 range that Parent also maps, so that a log entry tells which
// of the two entries ran.
constexpr UINT kCommand = 0x8100;  // a menu command
// Several tests reuse this id under the same parent, and Click finds a button by id, so a test
// destroys one such button before it creates the next.
constexpr UINT kButton = 10;
constexpr UINT kSource = 11;

// Gives "x,y" without a space, the form the expected log entries are written in.
std::string Point(CPoint p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

class Base : public CWnd {
public:
    // Handlers append to it in the order they run, so comparing the whole vector checks both what
    // arrived and in which order.
    std::vector<std::string> log;

protected:
    afx_msg LRESULT OnAsk(WPARAM, LPARAM) { return 1; }
    // Weighting wParam by 100 keeps the two parameters apart: 4 and 2 give 402, while swapped they
    // would give 204.
    afx_msg LRESULT OnBaseOnly(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w) * 100 + l; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Base, CWnd)
ON_MESSAGE(kAsk, &Base::OnAsk)
ON_MESSAGE(kBaseOnly, &Base::OnBaseOnly)
END_MESSAGE_MAP()

// The parent: what reaches its map.
class Parent : public Base {
public:
    // Read by OnUpdateCommandItem, which is consulted before a command is routed. Setting it to
    // false makes the next WM_COMMAND for kCommand stop short of OnCommandItem.
    bool commandEnabled = true;

protected:
    // Returns the sum so that the answer differs from Base::OnAsk, which returns 1 whatever it is
    // sent.
    afx_msg LRESULT OnAskDerived(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + l); }
    afx_msg void OnCommandItem() { log.push_back("command"); }
    afx_msg void OnUpdateCommandItem(CCmdUI* ui) { ui->Enable(commandEnabled); }
    afx_msg void OnRange(UINT id) { log.push_back("range " + std::to_string(id)); }
    afx_msg void OnButton() { log.push_back("clicked"); }
    // The value stored through `result` becomes the return value of the SendMessage that carried
    // the notification, so Source::Notify returns 7 when this handler ran.
    afx_msg void OnSourceClick(NMHDR* header, LRESULT* result) {
        log.push_back("notify " + std::to_string(header->idFrom));
        *result = 7;
    }
    afx_msg void OnEditKillFocus() { log.push_back("edit killfocus"); }
    afx_msg void OnComboChange() { log.push_back("combo selchange"); }
    afx_msg void OnStaticClick() { log.push_back("static clicked"); }
    afx_msg void OnStaticDoubleClick() { log.push_back("static dblclk"); }
    // Shows presses that land on the parent itself, including those that pass through a static
    // without SS_NOTIFY. The point is in the parent's client coordinates.
    afx_msg void OnLButtonDown(UINT, CPoint p) { log.push_back("parent down " + Point(p)); }
    // The delta is signed: turning the wheel towards the user gives -120. TRUE marks the message
    // as handled, so it travels no further up.
    afx_msg BOOL OnMouseWheel(UINT, short delta, CPoint) {
        log.push_back("wheel " + std::to_string(delta));
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

// The ids here must match those the tests give their controls. The range includes both ends, so
// 210 is routed and 211 is not. Id 23 has two entries, told apart by notification code.
BEGIN_MESSAGE_MAP(Parent, Base)
ON_MESSAGE(kAsk, &Parent::OnAskDerived)
ON_COMMAND(kCommand, &Parent::OnCommandItem)
ON_UPDATE_COMMAND_UI(kCommand, &Parent::OnUpdateCommandItem)
ON_COMMAND_RANGE(200, 210, &Parent::OnRange)
ON_BN_CLICKED(kButton, &Parent::OnButton)
ON_NOTIFY(NM_CLICK, kSource, &Parent::OnSourceClick)
ON_EN_KILLFOCUS(21, &Parent::OnEditKillFocus)
ON_CBN_SELCHANGE(22, &Parent::OnComboChange)
ON_STN_CLICKED(23, &Parent::OnStaticClick)
ON_STN_DBLCLK(23, &Parent::OnStaticDoubleClick)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

// A button that takes its own clicks (ON_CONTROL_REFLECT) or looks at them and lets the parent
// have them too (ON_CONTROL_REFLECT_EX returning FALSE).
class SelfishButton : public CButton {
public:
    int reflected = 0;
    // Decides what the reflected handler answers: false keeps the click in the button, true passes
    // it on to the parent.
    bool share = false;

protected:
    // The count goes up in either case, which proves that the click was reflected first; the
    // return value alone decides whether the parent's ON_BN_CLICKED entry runs afterwards.
    afx_msg BOOL OnReflectedClick() {
        ++reflected;
        return share ? FALSE : TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SelfishButton, CButton)
ON_CONTROL_REFLECT_EX(BN_CLICKED, &SelfishButton::OnReflectedClick)
END_MESSAGE_MAP()

// A control that answers its own NM_CLICK.
class Source : public CWnd {
public:
    // Sends a WM_NOTIFY as a common control would and returns what the handler answered. The
    // header may live on the stack because SendMessage does not return before the message has been
    // handled. The window needs a parent, and its control id is what the parent's map matches.
    LRESULT Notify(UINT code) {
        NMHDR header{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), code};
        return GetParent()->SendMessage(WM_NOTIFY, header.idFrom,
                                        reinterpret_cast<LPARAM>(&header));
    }
};

class ReflectingSource : public Source {
public:
    int seen = 0;

protected:
    // Answers 9 where Parent answers 7, so the number that Notify returns tells which of the two
    // handled the click.
    afx_msg void OnClickReflect(NMHDR*, LRESULT* result) {
        ++seen;
        *result = 9;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectingSource, Source)
ON_NOTIFY_REFLECT(NM_CLICK, &ReflectingSource::OnClickReflect)
END_MESSAGE_MAP()

// An edit that takes digits only: other characters never reach Default.
class DigitEdit : public CEdit {
protected:
    // A character takes effect only if it is passed on to CEdit::OnChar. Codes below the space
    // pass as well, because Backspace arrives as character 8 and would otherwise stop working.
    // Typing "a1b2c3" leaves "123".
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags) {
        if ((ch >= '0' && ch <= '9') || ch < ' ') {
            CEdit::OnChar(ch, repeat, flags);
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DigitEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

// A button whose left-button press does not reach the button.
class DeadButton : public CButton {
protected:
    // The empty body is the point: without a call to the base handler the button does not learn of
    // the press, so no click follows. BM_CLICK is a different message and still clicks it.
    afx_msg void OnLButtonDown(UINT, CPoint) {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DeadButton, CButton)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// A plain window that logs its input.
class InputLog : public CWnd {
public:
    std::vector<std::string> log;
    // Makes OnMouseMove ask for a WM_MOUSELEAVE. Off by default so that other tests see no "leave"
    // entries.
    bool trackLeave = false;
    bool swallowReturn = false;

    // Runs before the message is dispatched. Returning TRUE ends a Return key-down here, so
    // OnKeyDown does not see it and no WM_CHAR is made from it; the key-up is not filtered and
    // still arrives.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (swallowReturn && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
            log.push_back("swallowed return");
            return TRUE;
        }
        return CWnd::PreTranslateMessage(msg);
    }

protected:
    // The " L" suffix is added when the flags report the left button as held, so the log checks
    // the flags along with the position.
    afx_msg void OnLButtonDown(UINT flags, CPoint p) {
        log.push_back("down " + Point(p) + ((flags & MK_LBUTTON) ? " L" : ""));
    }
    afx_msg void OnLButtonUp(UINT, CPoint p) { log.push_back("up " + Point(p)); }
    afx_msg void OnLButtonDblClk(UINT, CPoint p) { log.push_back("dblclk " + Point(p)); }
    afx_msg void OnRButtonUp(UINT, CPoint p) { log.push_back("rup " + Point(p)); }
    afx_msg void OnMouseMove(UINT, CPoint p) {
        log.push_back("move " + Point(p));
        // A TME_LEAVE request is used up by the leave it reports, so it is made again on each
        // move.
        if (trackLeave) {
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&track);
        }
    }
    afx_msg void OnMouseLeave() { log.push_back("leave"); }
    afx_msg void OnMouseHover(UINT, CPoint p) { log.push_back("hover " + Point(p)); }
    // Sets the hand cursor and returns TRUE to stop further processing, but just for the client
    // area; for borders and other parts it declines.
    afx_msg BOOL OnSetCursor(CWnd*, UINT hit, UINT) {
        if (hit == HTCLIENT) {
            ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
            return TRUE;
        }
        return FALSE;
    }
    // Records whether a window was named on the other side of the change, not which one, which is
    // enough to check that the pointer was filled in.
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL) {
        log.push_back(std::string(state == WA_INACTIVE ? "inactive" : "active") +
                      (other ? " other" : ""));
    }
    afx_msg void OnKeyDown(UINT ch, UINT, UINT) { log.push_back("keydown " + std::to_string(ch)); }
    afx_msg void OnKeyUp(UINT ch, UINT, UINT) { log.push_back("keyup " + std::to_string(ch)); }
    afx_msg void OnChar(UINT ch, UINT, UINT) { log.push_back("char " + std::to_string(ch)); }
    // As with activation, the entry tells whether the previous window was passed, so "none" would
    // mean that the focus came from outside the framework's windows.
    afx_msg void OnSetFocus(CWnd* old) {
        log.push_back(std::string("setfocus from ") + (old ? "window" : "none"));
    }
    afx_msg void OnKillFocus(CWnd* next) {
        log.push_back(std::string("killfocus to ") + (next ? "window" : "none"));
    }
    afx_msg void OnCaptureChanged(CWnd*) { log.push_back("capture changed"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(InputLog, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_MOUSEHOVER()
ON_WM_SETCURSOR()
ON_WM_ACTIVATE()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

// A button class a template control is subclassed into (as DDX_Control and SubclassDlgItem do).
class OwnerDrawnButton : public CButton {
public:
    bool preSubclassed = false;
    int presses = 0;

protected:
    // Runs while SubclassDlgItem attaches the object, when the window already exists and its style
    // can be changed. Button types are values within BS_TYPEMASK rather than separate flags, so
    // the whole field is cleared before BS_OWNERDRAW is set.
    void PreSubclassWindow() override {
        preSubclassed = true;
        ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
        CButton::PreSubclassWindow();
    }
    // Fills the whole item in one colour, so a single pixel in the button's middle proves that
    // this method painted it: 50,25 in the parent, for an 80 by 30 button at 10,10.
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        CDC::FromHandle(item->hDC)->FillSolidRect(&item->rcItem, RGB(0, 200, 0));
    }
    // Counts the press and then passes it on. Without the base call the button would not report
    // BN_CLICKED to the parent.
    afx_msg void OnLButtonDown(UINT flags, CPoint point) {
        ++presses;
        CButton::OnLButtonDown(flags, point);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OwnerDrawnButton, CButton)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// A button that destroys itself when its click arrives.
class SelfDestroyingParent : public CWnd {
public:
    CButton button;

protected:
    // This runs while the button is still in the middle of handling its own click. The window goes
    // away here, but the CButton object is a member of the parent and lives on.
    afx_msg void OnClicked() { button.DestroyWindow(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SelfDestroyingParent, CWnd)
ON_BN_CLICKED(kButton, &SelfDestroyingParent::OnClicked)
END_MESSAGE_MAP()

class MessageRoutingTest : public UiTest {
protected:
    // The base fixture is set up before a window is created. The ASSERT matters: a fatal failure
    // in SetUp keeps the test body from running without a parent window.
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_POPUP | WS_VISIBLE,
                                    CRect(50, 50, 450, 350), nullptr, 0));
    }
    // Belongs to the fixture, so it outlives the child controls that the tests declare as locals.
    Parent parent;
};

TEST_F(MessageRoutingTest, MapsDispatchByMessageWithDerivedEntriesFirst) {
    EXPECT_EQ(parent.SendMessage(kAsk, 2, 3), 5) << "the derived entry wins";
    EXPECT_EQ(parent.SendMessage(kBaseOnly, 4, 2), 402) << "the base map is searched next";
    EXPECT_EQ(parent.SendMessage(WM_USER + 99, 1, 1), 0) << "unmapped: DefWindowProc";
    // 205 lies inside the mapped range and 211 just past its end, so one entry is expected.
    parent.SendMessage(WM_COMMAND, 205, 0);
    parent.SendMessage(WM_COMMAND, 211, 0);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"range 205"}));
}

TEST_F(MessageRoutingTest, DisabledCommandsAreNotRouted) {
    parent.SendMessage(WM_COMMAND, kCommand, 0);
    parent.commandEnabled = false;
    parent.SendMessage(WM_COMMAND, kCommand, 0);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"command"}));
}

TEST_F(MessageRoutingTest, AClickReachesTheParentAsBnClickedUnlessTheButtonTakesIt) {
    CButton plain;
    ASSERT_TRUE(plain.Create("OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 90, 40),
                             &parent, kButton));
    ASSERT_TRUE(Click(parent.m_hWnd, kButton));
    EXPECT_EQ(parent.log, (std::vector<std::string>{"clicked"}));
    // Frees id 10 for the next button; with both alive Click could find the wrong one.
    plain.DestroyWindow();

    SelfishButton selfish;
    ASSERT_TRUE(selfish.Create("Mine", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 90, 40),
                               &parent, kButton));
    parent.log.clear();
    Click(parent.m_hWnd, kButton);
    EXPECT_EQ(selfish.reflected, 1);
    EXPECT_TRUE(parent.log.empty()) << "reflected and eaten";
    // The same button now shares its click: its own count still rises to 2, and the parent logs
    // one too.
    selfish.share = true;
    Click(parent.m_hWnd, kButton);
    EXPECT_EQ(selfish.reflected, 2);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"clicked"}));
}

TEST_F(MessageRoutingTest, NotificationsCarryTheirResultAndReflectToTheSender) {
    Source source;
    ASSERT_TRUE(source.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 10, 10), &parent, kSource));
    EXPECT_EQ(source.Notify(NM_CLICK), 7);
    EXPECT_EQ(source.Notify(NM_DBLCLK), 0) << "no entry: DefWindowProc";
    // The second source takes over the same id, so this one has to go first.
    source.DestroyWindow();

    ReflectingSource reflecting;
    ASSERT_TRUE(reflecting.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 10, 10), &parent, kSource));
    parent.log.clear();
    // 9 comes from the reflected handler; 7 would mean that the parent had answered. The empty log
    // confirms that the parent's entry was skipped.
    EXPECT_EQ(reflecting.Notify(NM_CLICK), 9);
    EXPECT_EQ(reflecting.seen, 1);
    EXPECT_TRUE(parent.log.empty());
}

TEST_F(MessageRoutingTest, DefaultHandsTheMessageToTheWidgetsOwnBehaviour) {
    DigitEdit edit;
    ASSERT_TRUE(
        edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 34), &parent, 20));
    TypeText(edit.m_hWnd, "a1b2c3");
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, "123");

    DeadButton dead;
    ASSERT_TRUE(dead.Create("Dead", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 50, 90, 80),
                            &parent, kButton));
    Click(parent.m_hWnd, kButton);
    EXPECT_TRUE(parent.log.empty()) << "the press never reached the button";
    // Clicks without a mouse press, so it gets round the handler that swallows presses and shows
    // that the button itself still works.
    dead.SendMessage(BM_CLICK);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"clicked"}));
}

TEST_F(MessageRoutingTest, MouseInputArrivesInClientCoordinates) {
    InputLog child;
    // The border sets the client area's origin apart from the window's corner, so a handler that
    // was given window coordinates would log numbers that are off by the border.
    ASSERT_TRUE(child.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER,
                               CRect(20, 30, 220, 230), &parent, 30));
    ClickAt(child.m_hWnd, POINT{10, 20});
    DoubleClickAt(child.m_hWnd, POINT{11, 21});
    ClickAt(child.m_hWnd, POINT{5, 6}, Qt::RightButton);
    // Each press comes after a move to its point. A double click is a full click whose second
    // press arrives as "dblclk" in place of "down". The right click leaves just "rup" because
    // InputLog maps no right-button press.
    std::vector<std::string> expected = {
        "move 10,20", "down 10,20 L", "up 10,20", "move 11,21", "down 11,21 L",
        "up 11,21",   "dblclk 11,21", "up 11,21", "move 5,6",   "rup 5,6"};
    EXPECT_EQ(child.log, expected);

    // A wheel nobody in the child handles goes up to the parent.
    Wheel(child.m_hWnd, POINT{50, 50}, -120);
    // InputLog has no wheel entry, so the default handling passes the message to its parent.
    EXPECT_EQ(parent.log, (std::vector<std::string>{"wheel -120"}));
}

TEST_F(MessageRoutingTest, KeysArriveAsKeyDownCharKeyUp) {
    InputLog child;
    ASSERT_TRUE(
        child.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &parent, 31));
    child.SetFocus();
    // Lets the focus change finish before the log is cleared, so that "setfocus" does not end up
    // among the key entries.
    Pump();
    child.log.clear();
    PressKey(child.m_hWnd, 'A');
    PressKey(child.m_hWnd, VK_RETURN);
    // Key messages carry the virtual key, 65 for A, while the character message carries what was
    // typed, 97 for a lower-case a without Shift. Return gives 13 in both.
    EXPECT_EQ(child.log, (std::vector<std::string>{"keydown 65", "char 97", "keyup 65",
                                                   "keydown 13", "char 13", "keyup 13"}));
    child.log.clear();
    child.swallowReturn = true;
    PressKey(child.m_hWnd, VK_RETURN);
    EXPECT_EQ(child.log, (std::vector<std::string>{"swallowed return", "keyup 13"}))
        << "a swallowed key-down gives no WM_CHAR either";
}

TEST_F(MessageRoutingTest, FocusMessagesNameTheOtherWindow) {
    InputLog a;
    InputLog b;
    ASSERT_TRUE(a.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &parent, 1));
    ASSERT_TRUE(
        b.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(60, 0, 110, 50), &parent, 2));
    // Window a takes the focus first, so that b has a previous window to name when it takes over.
    a.SetFocus();
    Pump();
    EXPECT_EQ(CWnd::GetFocus(), &a);
    a.log.clear();
    // SetFocus returns the window that had the focus before, here a.
    EXPECT_EQ(b.SetFocus(), &a);
    Pump();
    EXPECT_EQ(CWnd::GetFocus(), &b);
    EXPECT_EQ(a.log, (std::vector<std::string>{"killfocus to window"}));
    EXPECT_EQ(b.log, (std::vector<std::string>{"setfocus from window"}));
}

TEST_F(MessageRoutingTest, MouseLeaveAndCaptureFollowTheWin32Rules) {
    InputLog a;
    InputLog b;
    ASSERT_TRUE(
        a.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &parent, 1));
    ASSERT_TRUE(
        b.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(150, 0, 250, 100), &parent, 2));
    a.trackLeave = true;
    // This move arms the tracking in a; the next one, over b, is what makes a report its leave.
    MouseMove(a.m_hWnd, POINT{50, 50});
    MouseMove(b.m_hWnd, POINT{10, 10});
    Pump();
    EXPECT_EQ(a.log, (std::vector<std::string>{"move 50,50", "leave"}));

    // While a captures the mouse, moves over b are a's, in a's coordinates.
    a.log.clear();
    // Switched off so that the move during capture does not ask for another leave.
    a.trackLeave = false;
    a.SetCapture();
    EXPECT_EQ(CWnd::GetCapture(), &a);
    MouseMove(b.m_hWnd, POINT{10, 10});
    // Window b begins at x = 150 and a at 0 in the same parent, so 10,10 in b is 160,10 in a.
    EXPECT_EQ(a.log, (std::vector<std::string>{"move 160,10"}));
    ::ReleaseCapture();
    // The window that loses the capture is told so, even when it was released by a plain API call.
    EXPECT_EQ(a.log.back(), "capture changed");
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(MessageRoutingTest, ASubclassedControlRunsItsNewClassesMap) {
    // Made by the API rather than through a control class, which is how a dialog template's
    // control exists before it is subclassed.
    HWND control =
        ::CreateWindowEx(0, "BUTTON", "Drawn", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80,
                         30, parent.m_hWnd, reinterpret_cast<HMENU>(kButton), nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    CWnd* before = parent.GetDlgItem(kButton);
    OwnerDrawnButton drawn;
    // From here on the handle belongs to `drawn`: GetDlgItem returns this very object, and
    // messages go through OwnerDrawnButton's map first.
    ASSERT_TRUE(drawn.SubclassDlgItem(kButton, &parent));
    EXPECT_NE(before, &drawn);
    EXPECT_EQ(parent.GetDlgItem(kButton), &drawn);
    EXPECT_TRUE(drawn.preSubclassed);
    EXPECT_EQ(drawn.GetButtonStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    Click(parent.m_hWnd, kButton);
    // Both halves count: the new class saw the press, and the click still reached the parent.
    EXPECT_EQ(drawn.presses, 1);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"clicked"}));
    // WM_DRAWITEM goes to the parent, which reflects it to the button's DrawItem.
    EXPECT_EQ(PixelAt(parent.m_hWnd, 50, 25), QColor(0, 200, 0));
}

TEST_F(MessageRoutingTest, ControlNotificationsOfEditsCombosAndStatics) {
    CEdit edit;
    ASSERT_TRUE(
        edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 100, 30), &parent, 21));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 40, 100, 200),
                             &parent, 22));
    combo.AddString("one");
    combo.AddString("two");
    EXPECT_EQ(combo.GetCurSel(), -1) << "nothing is selected until someone selects";
    // The edit has to hold the focus before the combo takes it, or there would be no EN_KILLFOCUS
    // to log.
    edit.SetFocus();
    combo.SetFocus();
    combo.SetCurSel(1);            // programs do not get CBN_SELCHANGE
    // Item 1 was selected by the program just before, so choosing 0 is a real change of selection.
    Choose(parent.m_hWnd, 22, 0);  // users do
    EXPECT_EQ(parent.log, (std::vector<std::string>{"edit killfocus", "combo selchange"}));

    parent.log.clear();
    CStatic label;
    ASSERT_TRUE(label.Create("Menu", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 220, 100, 240),
                             &parent, 23));
    ClickAt(label.m_hWnd, POINT{5, 5});
    DoubleClickAt(label.m_hWnd, POINT{5, 5});
    // The first entry is the single click. The double click adds the other two: its first press
    // counts as a click of its own and its second as the double click.
    EXPECT_EQ(parent.log,
              (std::vector<std::string>{"static clicked", "static clicked", "static dblclk"}));

    // Without SS_NOTIFY a static is transparent to the mouse: the click is the parent's.
    parent.log.clear();
    CStatic plain;
    ASSERT_TRUE(
        plain.Create("Plain", WS_CHILD | WS_VISIBLE, CRect(200, 220, 300, 240), &parent, 24));
    ClickAt(plain.m_hWnd, POINT{5, 5});
    // The static starts at 200,220 in the parent, so its point 5,5 is logged as 205,225.
    EXPECT_EQ(parent.log, (std::vector<std::string>{"parent down 205,225"}));
}

TEST_F(MessageRoutingTest, ADialogSendsMenuCommandsItDoesNotHandleToItsOwner) {
    // The template is built in memory, with its size given in pixels. The dialog becomes a child
    // of the fixture's window, the one expected to receive the forwarded command.
    winui::DialogTemplate page;
    page.inPixels = true;
    page.style = WS_CHILD | WS_VISIBLE;
    page.cx = 100;
    page.cy = 100;
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&page, &parent));
    dialog.SendMessage(WM_COMMAND, kCommand, 0);
    // Parent maps 205 in its range, so forwarding it would show up as "range 205" in the log.
    dialog.SendMessage(WM_COMMAND, 205, 0);  // not a menu command id: stays with the dialog
    EXPECT_EQ(parent.log, (std::vector<std::string>{"command"}));
}

TEST_F(MessageRoutingTest, AControlMayBeDestroyedByTheHandlerOfItsOwnClick) {
    SelfDestroyingParent window;
    ASSERT_TRUE(
        window.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    ASSERT_TRUE(window.button.Create("Bye", WS_CHILD | WS_VISIBLE, CRect(10, 10, 90, 40), &window,
                                     kButton));
    // The handle is copied first because the CButton no longer holds it once its window is
    // destroyed.
    HWND button = window.button.m_hWnd;
    Click(window.m_hWnd, kButton);
    // Anything still queued for the destroyed button gets its turn before the checks, so a late
    // use of it would show here.
    Pump();
    EXPECT_FALSE(::IsWindow(button));
    EXPECT_EQ(window.GetDlgItem(kButton), nullptr);
}

TEST_F(MessageRoutingTest, HoverCursorAndActivation) {
    InputLog child;
    ASSERT_TRUE(
        child.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &parent, 1));
    // Puts the pointer over the child before hover tracking starts. It also ensures that the log
    // is not empty when back() is called below.
    MouseMove(child.m_hWnd, POINT{30, 40});
    // The last member is the hover time: the pointer must rest for 20 milliseconds before
    // WM_MOUSEHOVER is sent.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER, child.m_hWnd, 20};
    ASSERT_TRUE(::TrackMouseEvent(&track));
    // The hover comes from a timer, so the test waits for it. Comparing rfind at position 0 with 0
    // is a test for the prefix "hover".
    ASSERT_TRUE(PumpUntil([&] { return child.log.back().rfind("hover", 0) == 0; }));
    EXPECT_EQ(child.log.back(), "hover 30,40");
    EXPECT_EQ(WidgetOf(child.m_hWnd)->cursor().shape(), Qt::PointingHandCursor)
        << "set in WM_SETCURSOR";
    POINT cursor{};
    ::GetCursorPos(&cursor);
    CPoint expected(30, 40);
    child.ClientToScreen(&expected);
    EXPECT_EQ(CPoint(cursor), expected);

    InputLog first;
    InputLog second;
    ASSERT_TRUE(
        first.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
    ASSERT_TRUE(
        second.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(60, 0, 110, 50), nullptr, 0));
    // Activating `first` beforehand gives the next activation a window to take over from, so both
    // sides have another window to name.
    first.SetActiveWindow();
    Pump();
    first.log.clear();
    second.log.clear();
    second.SetActiveWindow();
    Pump();
    EXPECT_EQ(CWnd::GetActiveWindow(), &second);
    EXPECT_EQ(first.log, (std::vector<std::string>{"inactive other"}));
    EXPECT_EQ(second.log, (std::vector<std::string>{"active other"}));
}

TEST_F(MessageRoutingTest, ClipCursorKeepsTheMouseInsideItsRectangle) {
    InputLog child;
    ASSERT_TRUE(
        child.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 110), &parent, 1));
    // With the capture held the child receives moves wherever the pointer is, including the
    // unclipped one at the end, which lies outside it.
    child.SetCapture();
    CRect area;
    // ClipCursor works in screen coordinates, and so does this rectangle.
    child.GetWindowRect(&area);
    ::ClipCursor(&area);
    MouseMove(child.m_hWnd, POINT{250, -40});
    // The child is 100 by 100 and the right edge of a rectangle is exclusive, so x = 250 is held
    // at 99 and y = -40 at 0.
    EXPECT_EQ(child.log.back(), "move 99,0");
    POINT cursor{};
    ::GetCursorPos(&cursor);
    EXPECT_EQ(CPoint(cursor), CPoint(area.right - 1, area.top));
    ::ClipCursor(nullptr);
    // With the clip lifted the same move arrives unchanged, which shows that the clip was what had
    // held it back.
    MouseMove(child.m_hWnd, POINT{250, -40});
    EXPECT_EQ(child.log.back(), "move 250,-40");
    ::ReleaseCapture();
}

}  // namespace
