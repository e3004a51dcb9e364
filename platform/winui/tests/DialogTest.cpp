// Dialogs: templates in dialog units, DoModal and its nested loop, the dialog manager's keys,
// modeless pages and the modal runs tests answer.

#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace winui::test;

// Ids of the dialog templates. The tests also pass kSettings and kOuter to modal.OnDialog to say
// which dialog a set of steps is for, so a class and its steps must use the same id.
constexpr UINT kSettings = 9101;
constexpr UINT kPage = 9102;
constexpr UINT kBroken = 9103;
constexpr UINT kOuter = 9104;
constexpr UINT kGroupPage = 9105;

// Gives a control's rectangle in the client coordinates of its dialog. A RECT is laid out as left,
// top, right, bottom, so its two corners can be converted in place as two POINTs.
CRect ChildRect(HWND dialog, int id) {
    CRect rect;
    ::GetWindowRect(::GetDlgItem(dialog, id), &rect);
    ::ScreenToClient(dialog, reinterpret_cast<LPPOINT>(&rect.left));
    ::ScreenToClient(dialog, reinterpret_cast<LPPOINT>(&rect.right));
    return rect;
}

class SettingsDlg : public CDialog {
public:
    explicit SettingsDlg(CWnd* parent = nullptr) : CDialog(kSettings, parent) {}
    int applied = 0;
    int oks = 0;
    // A result to end the dialog with from inside OnInitDialog; zero means it runs as usual.
    int endInInit = 0;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The cast is not checked at run time, so control 1002 of the template has to stay a combo
        // box.
        auto* colours = static_cast<CComboBox*>(GetDlgItem(1002));
        colours->AddString("Red");
        colours->AddString("Green");
        if (endInInit != 0) {
            EndDialog(endInInit);
        }
        // TRUE leaves it to the dialog manager to focus the first tab stop. The tab order test
        // counts on that when it expects 1001 at the start.
        return TRUE;
    }
    void OnOK() override {
        ++oks;
        CDialog::OnOK();
    }
    // Does not end the dialog, so steps that press Apply need a further click before DoModal can
    // return.
    afx_msg void OnApply() { ++applied; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SettingsDlg, CDialog)
ON_BN_CLICKED(1007, &SettingsDlg::OnApply)
END_MESSAGE_MAP()

class OuterDlg : public CDialog {
public:
    OuterDlg() : CDialog(kOuter) {}
    INT_PTR inner = 0;

protected:
    afx_msg void OnMore() {
        SettingsDlg settings(this);
        // Blocks inside the button's handler until the inner dialog ends, so the click that led
        // here does not return before then and the result is set by that time.
        inner = settings.DoModal();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OuterDlg, CDialog)
ON_BN_CLICKED(1301, &OuterDlg::OnMore)
END_MESSAGE_MAP()

// A dialog that runs steps of a test from its button while its own modal loop runs, as a route
// editor shows "saved" boxes and further dialogs.
class NestingDlg : public CDialog {
public:
    NestingDlg() : CDialog(kOuter) {}
    std::function<void()> more;

protected:
    afx_msg void OnMore() {
        // Calling an empty std::function throws, so a dialog without steps ignores the button.
        if (more) {
            more();
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NestingDlg, CDialog)
ON_BN_CLICKED(1301, &NestingDlg::OnMore)
END_MESSAGE_MAP()

// An edit that counts the presses it receives.
class CountingEdit : public CEdit {
public:
    int presses = 0;
    // Sees the control's messages once SubclassDlgItem has attached this object. The press is
    // counted and then passed on, so the edit still acts on it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_LBUTTONDOWN) {
            ++presses;
        }
        return CEdit::WindowProc(message, wParam, lParam);
    }
};

// A page on a solid brush of its own for itself and its statics, as the camera pages are, with
// group boxes listed before the controls they frame.
class GroupPage : public CDialog {
public:
    static constexpr COLORREF kPageColour = RGB(50, 58, 81);
    GroupPage() : CDialog(kGroupPage) {}
    // This runs before the CDialog base is destroyed, while the page and its statics paint with
    // the brush. The window should therefore be gone first, which is why the test calls
    // DestroyWindow itself.
    ~GroupPage() override { ::DeleteObject(brush_); }
    CountingEdit edit;
    int applied = 0;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The controls exist by the time OnInitDialog runs, so 1502 can be attached here; its
        // messages then go through edit.
        edit.SubclassDlgItem(1502, this);
        return TRUE;
    }
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type) {
        // A group box asks for its colours as a static does, so it gets the page's brush too.
        // Other types, edits among them, go to the base class, and the test relies on this to tell
        // the edit from the page by colour.
        if (type == CTLCOLOR_DLG || type == CTLCOLOR_STATIC) {
            dc->SetBkMode(TRANSPARENT);
            return brush_;
        }
        return CDialog::OnCtlColor(dc, wnd, type);
    }
    afx_msg void OnApply() { ++applied; }
    DECLARE_MESSAGE_MAP()

private:
    HBRUSH brush_ = ::CreateSolidBrush(kPageColour);
};

BEGIN_MESSAGE_MAP(GroupPage, CDialog)
ON_WM_CTLCOLOR()
ON_BN_CLICKED(1504, &GroupPage::OnApply)
END_MESSAGE_MAP()

// A page that keeps Enter and Esc to itself, or asks before it is hidden.
class Page : public CDialog {
public:
    Page() : CDialog(kPage) {}
    bool swallowEnterAndEsc = false;
    bool askOnHide = false;
    // Stays 0 until a box has been answered.
    int answer = 0;

    // Returning TRUE marks the key as handled, so the dialog manager does not turn Enter into IDOK
    // or Esc into IDCANCEL. Other messages take the normal path.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (swallowEnterAndEsc && msg->message == WM_KEYDOWN &&
            (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
            return TRUE;
        }
        return CDialog::PreTranslateMessage(msg);
    }

protected:
    afx_msg void OnShowWindow(BOOL show, UINT status) {
        CDialog::OnShowWindow(show, status);
        // The box runs its own loop in here, so the ShowWindow call that hides the page does not
        // return until the box is answered.
        if (!show && askOnHide) {
            answer = AfxMessageBox("Data of the previous page has changed, do you want to save?",
                                   MB_YESNO);
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Page, CDialog)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

class DialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can take the main
        // window as given.
        ASSERT_TRUE(main.CreateEx(0, nullptr, "Main", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                  CRect(100, 100, 700, 550), nullptr, 0));
    }
    CWnd main;
};

TEST_F(DialogTest, TemplatesPlaceControlsInDialogUnits) {
    SettingsDlg dlg(&main);
    // Created without DoModal, so the test can measure the dialog directly with no nested loop
    // running. It also means the test has to destroy the window itself at the end.
    ASSERT_TRUE(dlg.CreateIndirect(winui::LoadDialogTemplate(kSettings).get(), &main));
    HWND hwnd = dlg.m_hWnd;
    CRect client;
    dlg.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 300, 195)) << "200 x 120 units";
    // x and width by 1.5, y and height by 1.625, each rounded.
    EXPECT_EQ(ChildRect(hwnd, 1001), CRect(75, 11, 75 + 150, 11 + 23));
    EXPECT_EQ(ChildRect(hwnd, IDOK), CRect(134, 161, 134 + 75, 161 + 23));
    // Worked through: 50 x 1.5 = 75 and 150 x 1.5 = 225; 7 x 1.625 = 11.375, which gives 11, and
    // 21 x 1.625 = 34.125, which gives 34.
    CRect mapped(50, 7, 150, 21);
    dlg.MapDialogRect(&mapped);
    EXPECT_EQ(mapped, CRect(75, 11, 225, 34));
    // A drop-down list is one line high; its template height is the list's.
    EXPECT_LT(ChildRect(hwnd, 1002).Height(), 30);

    EXPECT_EQ(::GetDlgCtrlID(::GetWindow(hwnd, GW_CHILD)), 0xFFFF) << "IDC_STATIC comes first";
    DWORD editStyle = static_cast<DWORD>(::GetWindowLong(::GetDlgItem(hwnd, 1001), GWL_STYLE));
    // Masked on both sides, so further style bits on the edit do not matter.
    EXPECT_EQ(editStyle & (WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL),
              WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
    EXPECT_TRUE(::GetWindowLong(::GetDlgItem(hwnd, 1008), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_EQ(caption, "Settings");
    EXPECT_EQ(winui::QtFontOf(*dlg.GetDlgItem(1001)->GetFont()).pixelSize(), 11)
        << "MS Shell Dlg 8";
    // The low word holds the id of the default button and the high word the flag that there is
    // one.
    EXPECT_EQ(dlg.GetDefID(), static_cast<DWORD>(MAKELONG(IDOK, DC_HASDEFID)));
    dlg.DestroyWindow();
}

TEST_F(DialogTest, DoModalReturnsWhatEndedTheDialog) {
    struct Case {
        const char* how;
        // Runs with the dialog's window while DoModal is blocked in its loop. The steps have to
        // end the dialog, or DoModal would not return.
        std::function<void(HWND)> steps;
        INT_PTR result;
        int applied;
    };
    auto focus = [](HWND dialog, int id) { ::SetFocus(::GetDlgItem(dialog, id)); };
    const std::vector<Case> cases = {
        {"OK button", [](HWND d) { Click(d, IDOK); }, IDOK, 0},
        {"Cancel button", [](HWND d) { Click(d, IDCANCEL); }, IDCANCEL, 0},
        {"Enter in an edit presses the default button",
         [&](HWND d) {
             focus(d, 1001);
             PressKey(d, VK_RETURN);
         },
         IDOK, 0},
        {"Esc",
         [&](HWND d) {
             focus(d, 1001);
             PressKey(d, VK_ESCAPE);
         },
         IDCANCEL, 0},
        {"Enter on a focused push button presses that button",
         [&](HWND d) {
             focus(d, 1007);
             PressKey(d, VK_RETURN);
             // Apply leaves the dialog open, so Cancel has to end it. The result is therefore
             // IDCANCEL, and the count of 1 shows that Enter pressed Apply and not the default
             // button.
             Click(d, IDCANCEL);
         },
         IDCANCEL, 1},
        {"WM_CLOSE is Cancel",
         [](HWND d) {
             ::SendMessage(d, WM_CLOSE, 0, 0);
             Pump();
         },
         IDCANCEL, 0},
        {"the caption's close button",
         [](HWND d) {
             CRect window;
             ::GetWindowRect(d, &window);
             int edge = ::GetSystemMetrics(SM_CXDLGFRAME);
             // Measured from the window's own top left corner, not the client area: ten pixels in
             // from the right frame and halfway down the caption.
             POINT close{window.Width() - edge - 10, edge + ::GetSystemMetrics(SM_CYCAPTION) / 2};
             MouseDownWindow(d, close);
             MouseUpWindow(d, close);
             Pump();
         },
         IDCANCEL, 0},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so the count of Apply presses starts at zero.
        SettingsDlg dlg(&main);
        modal.OnDialog(kSettings, c.steps);
        EXPECT_EQ(dlg.DoModal(), c.result) << c.how;
        EXPECT_EQ(dlg.applied, c.applied) << c.how;
        EXPECT_EQ(dlg.m_hWnd, nullptr) << "DoModal destroys the window";
    }
}

TEST_F(DialogTest, TheOwnerIsDisabledWhileTheDialogRunsAndTheDialogIsCentredOnIt) {
    SettingsDlg dlg(&main);
    // Starts as true, so the check below fails if the steps did not run.
    bool ownerEnabled = true;
    CRect dialogRect;
    modal.OnDialog(kSettings, [&](HWND d) {
        ownerEnabled = main.IsWindowEnabled();
        ::GetWindowRect(d, &dialogRect);
        Click(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(main.IsWindowEnabled());
    CRect mainRect;
    main.GetWindowRect(&mainRect);
    // Centre points are whole pixels, so halving an odd size can put the two one pixel apart.
    EXPECT_NEAR(dialogRect.CenterPoint().x, mainRect.CenterPoint().x, 1);
    EXPECT_NEAR(dialogRect.CenterPoint().y, mainRect.CenterPoint().y, 1);
}

TEST_F(DialogTest, TabAndArrowsFollowTheTabOrderAndGroups) {
    SettingsDlg dlg(&main);
    std::vector<int> focusPath;
    bool twoChecked = false;
    modal.OnDialog(kSettings, [&](HWND d) {
        auto focused = [] { return ::GetDlgCtrlID(::GetFocus()); };
        focusPath.push_back(focused());  // the first tab stop has the focus at start
        for (int i = 0; i < 3; ++i) {
            PressKey(d, VK_TAB);
            focusPath.push_back(focused());
        }
        PressKey(d, VK_RIGHT);  // within the radio group; an automatic radio button gets checked
        focusPath.push_back(focused());
        twoChecked = ::IsDlgButtonChecked(d, 1005) == BST_CHECKED;
        // The first of these tabs leaves the radio group from 1005 for 1008, because a group
        // counts as one stop. The last wraps round from Cancel to 1001.
        for (int i = 0; i < 5; ++i) {
            PressKey(d, VK_TAB);
            focusPath.push_back(focused());
        }
        PressKey(d, VK_TAB, Qt::ShiftModifier);
        focusPath.push_back(focused());
        Click(d, IDCANCEL);
    });
    dlg.DoModal();
    // Eleven entries: the start, three tabs, one arrow, five tabs and one Shift+Tab, which goes
    // back over the wrap from 1001 to Cancel.
    EXPECT_EQ(focusPath, (std::vector<int>{1001, 1002, 1003, 1004, 1005, 1008, 1007, IDOK, IDCANCEL,
                                           1001, IDCANCEL}));
    EXPECT_TRUE(twoChecked);
}

TEST_F(DialogTest, SetDefIdChoosesWhatEnterPresses) {
    SettingsDlg dlg(&main);
    modal.OnDialog(kSettings, [&](HWND d) {
        dlg.SetDefID(1007);
        EXPECT_EQ(dlg.GetDefID(), static_cast<DWORD>(MAKELONG(1007, DC_HASDEFID)));
        ::SetFocus(::GetDlgItem(d, 1001));
        // The focus is in an edit and not on a push button, so Enter goes to the default button,
        // now 1007. That press accounts for the one Apply counted at the end.
        PressKey(d, VK_RETURN);
        EXPECT_TRUE(::IsWindowVisible(d)) << "Apply does not end the dialog";
        Click(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.applied, 1);
}

TEST_F(DialogTest, EndDialogDuringInitialisationNeverShowsTheDialog) {
    SettingsDlg dlg(&main);
    // Differs from both IDOK and IDCANCEL, so a result of 5 can be told from a dialog ended by a
    // button.
    dlg.endInInit = 5;
    EXPECT_EQ(dlg.DoModal(), 5);
    EXPECT_TRUE(modal.History().empty());
}

TEST_F(DialogTest, MissingTemplatesAndUnknownControlClassesFailDoModal) {
    CDialog missing(9999, &main);
    EXPECT_EQ(missing.DoModal(), -1);
    CDialog broken(kBroken, &main);
    EXPECT_EQ(broken.DoModal(), -1);
    EXPECT_TRUE(main.IsWindowEnabled()) << "a failed DoModal gives the owner back";
}

TEST_F(DialogTest, ADialogOpenedFromADialogRunsItsOwnNestedLoop) {
    OuterDlg outer;
    modal.OnDialog(kOuter, [](HWND d) {
        Click(d, 1301);  // returns when the inner dialog has ended
        Click(d, IDOK);
    });
    // Both sets of steps are registered before the one DoModal call, because the inner dialog
    // opens and ends within it.
    modal.OnDialog(kSettings, [](HWND d) { Click(d, IDCANCEL); });
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(outer.inner, IDCANCEL);
}

TEST_F(DialogTest, EnterAndEscEndAModelessPageUnlessItKeepsThem) {
    for (bool swallow : {false, true}) {
        Page page;
        page.swallowEnterAndEsc = swallow;
        ASSERT_TRUE(page.Create(kPage, &main));
        EXPECT_EQ(page.GetParent(), &main);
        EXPECT_TRUE(page.IsWindowVisible()) << "the template is visible";
        ::SetFocus(::GetDlgItem(page.m_hWnd, 1101));
        PressKey(page.m_hWnd, VK_RETURN);
        EXPECT_EQ(page.IsWindowVisible() != FALSE, swallow) << "Enter; swallowing " << swallow;
        // Without swallowing, Enter has just hidden the page, so it is shown again to let the Esc
        // check start from a visible one.
        page.ShowWindow(SW_SHOW);
        ::SetFocus(::GetDlgItem(page.m_hWnd, 1101));
        PressKey(page.m_hWnd, VK_ESCAPE);
        EXPECT_EQ(page.IsWindowVisible() != FALSE, swallow) << "Esc; swallowing " << swallow;
        EXPECT_TRUE(::IsWindow(page.m_hWnd)) << "ended pages are hidden, not destroyed";
        page.DestroyWindow();
    }
}

TEST_F(DialogTest, HidingAPageCanRunABoxInsideShowWindow) {
    Page page;
    page.askOnHide = true;
    ASSERT_TRUE(page.Create(kPage, &main));
    // The answer has to be queued first, as the box opens and closes inside the ShowWindow call
    // below.
    modal.AnswerBox(IDYES, "do you want to save?");
    page.ShowWindow(SW_HIDE);
    EXPECT_EQ(page.answer, IDYES);
    EXPECT_FALSE(page.IsWindowVisible());
}

// A window manager keeps an owned window above its owner only when the window names that
// owner as the window it is transient for; Qt writes that only for windows of dialog type. A
// box whose parent is a page inside the main window is owned by the main window too.
TEST_F(DialogTest, OwnedWindowsAreTransientForTheirOwner) {
    CWinApp app("Tamok");
    // Names the main window for the application. The box opened below with a null parent is
    // expected to be owned by it.
    app.m_pMainWnd = &main;
    Page page;
    ASSERT_TRUE(page.Create(kPage, &main));
    const QWindow* mainWindow = WidgetOf(main.m_hWnd)->windowHandle();
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(WidgetOf(main.m_hWnd)->windowType(), Qt::Window);
    // Checks the same owner twice, through GetWindow and through Qt's transient parent, and then
    // presses OK to close the window. It runs while the box or dialog is open, since the window is
    // gone once the call that opened it returns.
    auto owned = [&](HWND box, const char* what) {
        EXPECT_EQ(::GetWindow(box, GW_OWNER), main.m_hWnd) << what;
        const QWidget* widget = WidgetOf(box);
        ASSERT_NE(widget, nullptr) << what;
        EXPECT_EQ(widget->windowType(), Qt::Dialog) << what;
        ASSERT_NE(widget->windowHandle(), nullptr) << what;
        EXPECT_EQ(widget->windowHandle()->transientParent(), mainWindow) << what;
        Click(box, IDOK);
    };
    // Both handlers match the same text, so they are listed in the order in which the boxes open
    // below: the page's first, then the one without a parent.
    modal.OnBox([&](HWND box) { owned(box, "box of the page"); }, "Data not changed");
    modal.OnBox([&](HWND box) { owned(box, "box without a parent"); }, "Data not changed");
    modal.OnDialog(kSettings, [&](HWND d) {
        owned(d, "dialog of the page");
        Click(d, IDCANCEL);
    });
    ::MessageBox(page.m_hWnd, "Data not changed", "", MB_OK);
    ::MessageBox(nullptr, "Data not changed", "", MB_OK);
    SettingsDlg settings(&page);
    settings.DoModal();
    // The ownership checks sit inside the handlers, so a box that did not open would skip them.
    // Nothing left pending shows that the handlers were used.
    EXPECT_EQ(modal.Pending(), 0u);
}

TEST_F(DialogTest, ADialogOrBoxWithoutAParentBelongsToTheInnermostModalDialog) {
    CWinApp app("Tamok");
    app.m_pMainWnd = &main;
    NestingDlg route;
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Step> steps = {
        {"MessageBox", [] { ::MessageBox(nullptr, "Save Successfully!", "", MB_OK); }},
        {"AfxMessageBox", [] { AfxMessageBox("Save Successfully!"); }},
        {"dialog",
         [] {
             SettingsDlg inner;
             inner.DoModal();
         }},
    };
    // While the inner one runs: it belongs to the route dialog, and both windows beneath it
    // take no input.
    auto inside = [&](HWND inner, const char* what) {
        EXPECT_EQ(::GetWindow(inner, GW_OWNER), route.m_hWnd) << what;
        EXPECT_FALSE(route.IsWindowEnabled()) << what;
        EXPECT_FALSE(main.IsWindowEnabled()) << what;
    };
    // The click on 1301 runs route.more, and with it the three steps, before OK ends the route
    // dialog.
    modal.OnDialog(kOuter, [](HWND d) {
        Click(d, 1301);
        Click(d, IDOK);
    });
    modal.OnBox(
        [&](HWND box) {
            inside(box, "MessageBox");
            Click(box, IDOK);
        },
        "Save Successfully!");
    modal.OnBox(
        [&](HWND box) {
            inside(box, "AfxMessageBox");
            Click(box, IDOK);
        },
        "Save Successfully!");
    modal.OnDialog(kSettings, [&](HWND d) {
        inside(d, "dialog");
        Click(d, IDCANCEL);
    });
    // Set before DoModal, since the button that calls it is pressed inside that call. Each step
    // blocks until its own box or dialog has closed, so the checks after it see the route dialog
    // with nothing above it.
    route.more = [&] {
        for (const Step& step : steps) {
            step.run();
            // Back in the route dialog: it takes input and is the active window again; the main
            // window stays locked until the route dialog ends.
            EXPECT_TRUE(route.IsWindowEnabled()) << step.what;
            EXPECT_FALSE(main.IsWindowEnabled()) << step.what;
            // Activation may arrive only with later events, so the test pumps until it does
            // instead of reading it once.
            EXPECT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == route.m_hWnd; }))
                << step.what;
        }
    };
    EXPECT_EQ(route.DoModal(), IDOK);
    EXPECT_TRUE(main.IsWindowEnabled());
    EXPECT_EQ(modal.Pending(), 0u);
}

TEST_F(DialogTest, FocusGivenInAnInactiveWindowNeitherActivatesNorRaisesIt) {
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 110, 30), &main, 77));
    HWND active = nullptr;
    modal.OnDialog(kSettings, [&](HWND d) {
        ::SetFocus(edit.m_hWnd);  // as a page of the main window does when it paints
        // Gives any activation set off by SetFocus the chance to take effect before the active
        // window is read.
        Pump();
        active = ::GetActiveWindow();
        Click(d, IDOK);
    });
    SettingsDlg dlg(&main);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_NE(active, main.m_hWnd) << "the main window came up over the running dialog";
    // The focus given while main was inactive has to be remembered. It takes effect when the
    // dialog has ended and main is active again, which may need some pumping.
    EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == edit.m_hWnd; }))
        << "the edit has the focus once its window is active again";
}

TEST_F(DialogTest, AHiddenControlTakesTheFocusAsInWin32) {
    CEdit shown;
    CEdit hidden;
    ASSERT_TRUE(
        shown.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 110, 30), &main, 77));
    // Created without WS_VISIBLE, unlike the other edit.
    ASSERT_TRUE(hidden.Create(WS_CHILD | WS_TABSTOP, CRect(10, 40, 110, 60), &main, 78));
    // Focus given in an inactive window takes effect later, so main is made active before the
    // focus checks begin.
    main.SetActiveWindow();
    ::SetFocus(shown.m_hWnd);
    Pump();
    ASSERT_EQ(::GetFocus(), shown.m_hWnd);
    // SetFocus returns the window that had the focus before. The return value thus checks the old
    // holder and GetFocus the new one.
    EXPECT_EQ(::SetFocus(hidden.m_hWnd), shown.m_hWnd);
    Pump();
    EXPECT_EQ(::GetFocus(), hidden.m_hWnd) << "the focus stayed on the control that had it";
    EXPECT_EQ(::SetFocus(hidden.m_hWnd), hidden.m_hWnd);
    EXPECT_EQ(::GetFocus(), hidden.m_hWnd) << "given again, it keeps the focus";
    hidden.ShowWindow(SW_SHOW);
    Pump();
    EXPECT_EQ(::GetFocus(), hidden.m_hWnd) << "shown, it keeps the focus";
    // Hides the control while it has the focus and then gives it the focus again. The return value
    // of the next SetFocus shows that the hidden edit held it.
    hidden.ShowWindow(SW_HIDE);
    ::SetFocus(hidden.m_hWnd);
    EXPECT_EQ(::SetFocus(shown.m_hWnd), hidden.m_hWnd) << "the focus moves on from it";
    EXPECT_EQ(::GetFocus(), shown.m_hWnd);
}

TEST_F(DialogTest, GroupBoxesListedFirstLeaveTheControlsTheyFrameVisibleAndClickable) {
    GroupPage page;
    ASSERT_TRUE(page.Create(kGroupPage, &main));
    page.ShowWindow(SW_SHOW);
    Pump();
    CRect editRect = ChildRect(page.m_hWnd, 1502);
    CRect groupRect = ChildRect(page.m_hWnd, 1501);
    const QImage image = Grab(page.m_hWnd);
    // QRgb keeps red in the higher byte and COLORREF in the lowest, so the channels are taken
    // apart and rebuilt before they are compared with the page colour.
    auto colour = [&](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
    };
    // Six pixels in from the bottom right corner of the box, which is inside its frame, where a
    // box that filled its own background would hide the page's brush.
    EXPECT_EQ(colour(groupRect.right - 6, groupRect.bottom - 6), GroupPage::kPageColour)
        << "the page shows through the box";
    EXPECT_NE(colour(editRect.right - 5, editRect.CenterPoint().y), GroupPage::kPageColour)
        << "the edit inside the box is painted over";
    ::SetFocus(nullptr);
    EXPECT_TRUE(Click(page.m_hWnd, 1502));
    // One press counted by the edit shows that the click reached it and was not taken by the group
    // box around it.
    EXPECT_EQ(page.edit.presses, 1);
    EXPECT_TRUE(Click(page.m_hWnd, 1504));
    EXPECT_EQ(page.applied, 1);
    page.DestroyWindow();
}

}  // namespace
