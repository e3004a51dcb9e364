// Messages: message maps, Default, notifications to the parent and their reflection, and Qt input
// arriving as WM_* messages.

#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace winui::test;

constexpr UINT kAsk = WM_USER + 1;
constexpr UINT kBaseOnly = WM_USER + 2;
constexpr UINT kCommand = 0x8100;  // a menu command
constexpr UINT kButton = 10;
constexpr UINT kSource = 11;

std::string Point(CPoint p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

class Base : public CWnd {
public:
    std::vector<std::string> log;

protected:
    afx_msg LRESULT OnAsk(WPARAM, LPARAM) { return 1; }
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
    bool commandEnabled = true;

protected:
    afx_msg LRESULT OnAskDerived(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + l); }
    afx_msg void OnCommandItem() { log.push_back("command"); }
    afx_msg void OnUpdateCommandItem(CCmdUI* ui) { ui->Enable(commandEnabled); }
    afx_msg void OnRange(UINT id) { log.push_back("range " + std::to_string(id)); }
    afx_msg void OnButton() { log.push_back("clicked"); }
    afx_msg void OnSourceClick(NMHDR* header, LRESULT* result) {
        log.push_back("notify " + std::to_string(header->idFrom));
        *result = 7;
    }
    afx_msg BOOL OnMouseWheel(UINT, short delta, CPoint) {
        log.push_back("wheel " + std::to_string(delta));
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Parent, Base)
ON_MESSAGE(kAsk, &Parent::OnAskDerived)
ON_COMMAND(kCommand, &Parent::OnCommandItem)
ON_UPDATE_COMMAND_UI(kCommand, &Parent::OnUpdateCommandItem)
ON_COMMAND_RANGE(200, 210, &Parent::OnRange)
ON_BN_CLICKED(kButton, &Parent::OnButton)
ON_NOTIFY(NM_CLICK, kSource, &Parent::OnSourceClick)
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

// A button that takes its own clicks (ON_CONTROL_REFLECT) or looks at them and lets the parent
// have them too (ON_CONTROL_REFLECT_EX returning FALSE).
class SelfishButton : public CButton {
public:
    int reflected = 0;
    bool share = false;

protected:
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
    bool trackLeave = false;
    bool swallowReturn = false;

    BOOL PreTranslateMessage(MSG* msg) override {
        if (swallowReturn && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
            log.push_back("swallowed return");
            return TRUE;
        }
        return CWnd::PreTranslateMessage(msg);
    }

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint p) {
        log.push_back("down " + Point(p) + ((flags & MK_LBUTTON) ? " L" : ""));
    }
    afx_msg void OnLButtonUp(UINT, CPoint p) { log.push_back("up " + Point(p)); }
    afx_msg void OnLButtonDblClk(UINT, CPoint p) { log.push_back("dblclk " + Point(p)); }
    afx_msg void OnRButtonUp(UINT, CPoint p) { log.push_back("rup " + Point(p)); }
    afx_msg void OnMouseMove(UINT, CPoint p) {
        log.push_back("move " + Point(p));
        if (trackLeave) {
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&track);
        }
    }
    afx_msg void OnMouseLeave() { log.push_back("leave"); }
    afx_msg void OnKeyDown(UINT ch, UINT, UINT) { log.push_back("keydown " + std::to_string(ch)); }
    afx_msg void OnKeyUp(UINT ch, UINT, UINT) { log.push_back("keyup " + std::to_string(ch)); }
    afx_msg void OnChar(UINT ch, UINT, UINT) { log.push_back("char " + std::to_string(ch)); }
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
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

class MessageRoutingTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_POPUP | WS_VISIBLE,
                                    CRect(50, 50, 450, 350), nullptr, 0));
    }
    Parent parent;
};

TEST_F(MessageRoutingTest, MapsDispatchByMessageWithDerivedEntriesFirst) {
    EXPECT_EQ(parent.SendMessage(kAsk, 2, 3), 5) << "the derived entry wins";
    EXPECT_EQ(parent.SendMessage(kBaseOnly, 4, 2), 402) << "the base map is searched next";
    EXPECT_EQ(parent.SendMessage(WM_USER + 99, 1, 1), 0) << "unmapped: DefWindowProc";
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
    plain.DestroyWindow();

    SelfishButton selfish;
    ASSERT_TRUE(selfish.Create("Mine", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 90, 40),
                               &parent, kButton));
    parent.log.clear();
    Click(parent.m_hWnd, kButton);
    EXPECT_EQ(selfish.reflected, 1);
    EXPECT_TRUE(parent.log.empty()) << "reflected and eaten";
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
    source.DestroyWindow();

    ReflectingSource reflecting;
    ASSERT_TRUE(reflecting.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 10, 10), &parent, kSource));
    parent.log.clear();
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
    dead.SendMessage(BM_CLICK);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"clicked"}));
}

TEST_F(MessageRoutingTest, MouseInputArrivesInClientCoordinates) {
    InputLog child;
    ASSERT_TRUE(child.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER,
                               CRect(20, 30, 220, 230), &parent, 30));
    ClickAt(child.m_hWnd, POINT{10, 20});
    DoubleClickAt(child.m_hWnd, POINT{11, 21});
    ClickAt(child.m_hWnd, POINT{5, 6}, Qt::RightButton);
    std::vector<std::string> expected = {
        "move 10,20", "down 10,20 L", "up 10,20", "move 11,21", "down 11,21 L",
        "up 11,21",   "dblclk 11,21", "up 11,21", "move 5,6",   "rup 5,6"};
    EXPECT_EQ(child.log, expected);

    // A wheel nobody in the child handles goes up to the parent.
    Wheel(child.m_hWnd, POINT{50, 50}, -120);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"wheel -120"}));
}

TEST_F(MessageRoutingTest, KeysArriveAsKeyDownCharKeyUp) {
    InputLog child;
    ASSERT_TRUE(
        child.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &parent, 31));
    child.SetFocus();
    Pump();
    child.log.clear();
    PressKey(child.m_hWnd, 'A');
    PressKey(child.m_hWnd, VK_RETURN);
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
    a.SetFocus();
    Pump();
    EXPECT_EQ(CWnd::GetFocus(), &a);
    a.log.clear();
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
    MouseMove(a.m_hWnd, POINT{50, 50});
    MouseMove(b.m_hWnd, POINT{10, 10});
    Pump();
    EXPECT_EQ(a.log, (std::vector<std::string>{"move 50,50", "leave"}));

    // While a captures the mouse, moves over b are a's, in a's coordinates.
    a.log.clear();
    a.trackLeave = false;
    a.SetCapture();
    EXPECT_EQ(CWnd::GetCapture(), &a);
    MouseMove(b.m_hWnd, POINT{10, 10});
    EXPECT_EQ(a.log, (std::vector<std::string>{"move 160,10"}));
    ::ReleaseCapture();
    EXPECT_EQ(a.log.back(), "capture changed");
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

}  // namespace
