// Image buttons: what they post and in which order, the setters, the look by state (border,
// hot image, disabled images, a see-through background), check-box buttons, the dialog codes,
// and the tab button's hot corner.

#include "controls/MyButton.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace winui::test;

constexpr int kPush = 1001;
constexpr int kDefault = 1002;
constexpr int kCheck = 1003;
constexpr int kTab = 1004;
// Two clear colours, neither of them black, so that one pixel tells which image was drawn.
constexpr QRgb kHot = qRgb(230, 40, 40);
constexpr QRgb kNormal = qRgb(40, 200, 60);

// Columns of the host's background: a gradient, so a copied background shows where it is from.
QColor GradientAt(int x) {
    // Red rises and blue falls with the column: column 30 gives (30, 100, 225). Within the first
    // 256 columns no two are alike, so a background copied from the wrong place is noticed.
    return QColor(x % 256, 100, 255 - x % 256);
}

// A host dialog for the buttons, logging what they tell it.
class Host : public CDialog {
public:
    Host() {
        layout.inPixels = true;
        layout.style = WS_POPUP | WS_VISIBLE;
        layout.cx = 480;
        layout.cy = 200;
        // All buttons share one size and the tab stop style. Only the id, the kind and the place
        // differ.
        auto add = [&](int id, DWORD style, int x, int y) {
            winui::DialogItemTemplate item;
            item.className = "Button";
            item.text = "Go";
            item.id = static_cast<UINT>(id);
            item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | style;
            item.x = x;
            item.y = y;
            item.cx = 60;
            item.cy = 25;
            layout.items.push_back(item);
        };
        add(kPush, BS_PUSHBUTTON, 20, 20);
        add(kDefault, BS_DEFPUSHBUTTON, 100, 20);
        add(kCheck, BS_AUTOCHECKBOX, 180, 20);
        add(kTab, BS_PUSHBUTTON, 260, 20);
        // Changes the item added last, so the tab button has to stay the last one added.
        layout.items.back().cx = 160;
        layout.items.back().cy = 38;
    }

    // Creates the dialog and then attaches the button objects to its controls, which exist only
    // from that point. Returns false, with nothing attached, when the dialog cannot be made.
    bool Open() {
        if (!CreateIndirect(&layout, nullptr)) {
            return false;
        }
        push.SubclassDlgItem(kPush, this);
        defaultButton.SubclassDlgItem(kDefault, this);
        check.SubclassDlgItem(kCheck, this);
        tab.SubclassDlgItem(kTab, this);
        SetWindowPos(nullptr, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Pump();
        return true;
    }

    winui::DialogTemplate layout;
    CButtonST push;
    CButtonST defaultButton;
    CButtonST check;
    CMyButton tab;
    // Presses, clicks and releases go into one list so that their order can be checked. Hovers are
    // only counted.
    std::vector<std::string> log;
    int hovers = 0;

protected:
    afx_msg LRESULT OnPressed(WPARAM id, LPARAM) {
        log.push_back("pressed " + std::to_string(id));
        return 0;
    }
    afx_msg LRESULT OnReleased(WPARAM id, LPARAM) {
        log.push_back("released " + std::to_string(id));
        return 0;
    }
    afx_msg LRESULT OnHover(WPARAM, LPARAM) {
        ++hovers;
        return 0;
    }
    afx_msg void OnPushClicked() { log.push_back("clicked " + std::to_string(kPush)); }
    // Paints the gradient one column at a time from GradientAt, the same function the tests take
    // their expected colours from.
    afx_msg BOOL OnEraseBkgnd(CDC* dc) {
        CRect client;
        GetClientRect(&client);
        for (int x = 0; x < client.Width(); ++x) {
            const QColor c = GradientAt(x);
            dc->FillSolidRect(x, 0, 1, client.Height(), RGB(c.red(), c.green(), c.blue()));
        }
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Host, CDialog)
ON_MESSAGE(WM_BUTTON_PRESSED, &Host::OnPressed)
ON_MESSAGE(WM_BUTTON_RELEASED, &Host::OnReleased)
ON_MESSAGE(WM_BUTTON_HOVER, &Host::OnHover)
ON_BN_CLICKED(kPush, &Host::OnPushClicked)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

// A 60 x 25 image: black (transparent) on the left half, `colour` on the right.
HBITMAP HalfBlack(QRgb colour) {
    QImage image(60, 25, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    for (int y = 0; y < image.height(); ++y) {
        // Columns 0 to 29 stay black, so a test reads x = 10 for the transparent half and x = 45
        // for the coloured one.
        for (int x = 30; x < image.width(); ++x) {
            image.setPixel(x, y, colour);
        }
    }
    return winui::NewBitmapFromImage(image);
}

// Forces a repaint and waits for it before reading, so the pixel shows the button's present state.
QColor ButtonPixel(CWnd& button, int x, int y) {
    button.Invalidate();
    Pump();
    return PixelAt(button.m_hWnd, x, y);
}

// Every test gets a host of its own, as tests change colours, images and styles that would
// otherwise leak into the next.
class ButtonsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        host = std::make_unique<Host>();
        ASSERT_TRUE(host->Open());
    }
    void TearDown() override {
        // The window goes first, while the host and its button objects still exist to receive the
        // closing messages.
        host->DestroyWindow();
        host.reset();
        UiTest::TearDown();
    }
    std::unique_ptr<Host> host;
};

TEST_F(ButtonsTest, PressClickAndReleaseReachTheParentInOrder) {
    MouseDown(host->push.m_hWnd, POINT{10, 10});
    Pump();
    MouseUp(host->push.m_hWnd, POINT{10, 10});
    Pump();
    // The click reaches the parent before the release does, so a handler for the release can rely
    // on the click having been handled.
    const std::vector<std::string> once = {"pressed 1001", "clicked 1001", "released 1001"};
    EXPECT_EQ(host->log, once);

    // A double click is a second press without a second pressed message.
    host->log.clear();
    DoubleClickAt(host->push.m_hWnd, POINT{10, 10});
    Pump();
    // Here the number of messages matters: two clicks and two releases, but only one press.
    auto count = [&](const std::string& entry) {
        return std::count(host->log.begin(), host->log.end(), entry);
    };
    EXPECT_EQ(count("pressed 1001"), 1);
    EXPECT_EQ(count("clicked 1001"), 2);
    EXPECT_EQ(count("released 1001"), 2);
}

// Setters return 0 when they accept a value and an error number when they refuse it. The pairs
// test both sides of each limit: colour index 5 is the last one taken and 6 gives 3, while align 3
// is the last one taken and 4 gives 4.
TEST_F(ButtonsTest, SettersCheckTheirArguments) {
    CButtonST& button = host->push;
    EXPECT_EQ(button.SetColor(6, RGB(1, 2, 3)), 3u);
    EXPECT_EQ(button.SetColor(5, RGB(1, 2, 3)), 0u);
    EXPECT_EQ(button.SetAlign(4), 4u);
    EXPECT_EQ(button.SetAlign(3), 0u);
    EXPECT_EQ(button.DrawBorder(FALSE), 0u);
    EXPECT_EQ(button.SetBitmaps(HalfBlack(kHot), 0, HalfBlack(kNormal), 0), 0u);
    CBrush notABitmap(RGB(1, 2, 3));
    // A brush handle cast to HBITMAP is not a bitmap object and is refused with 1. Detach takes
    // the handle from the CBrush, whose destructor then leaves it alone.
    EXPECT_EQ(button.SetBitmaps(static_cast<HBITMAP>(notABitmap.Detach()), 0), 1u);
    EXPECT_EQ(button.SetIcon(9999), 1u);
    // A bitmap that is not there leaves the button without an image, drawn all the same.
    EXPECT_EQ(button.SetBitmaps(65000, 0, 65001, 0), 0u);
    // The button may or may not have the focus, so both backgrounds get the same colour and the
    // result does not depend on it.
    button.SetColor(CButtonST::kBackgroundNormal, RGB(33, 33, 41));
    button.SetColor(CButtonST::kBackgroundFocused, RGB(33, 33, 41));
    EXPECT_EQ(ButtonPixel(button, 40, 12), QColor(33, 33, 41));
}

TEST_F(ButtonsTest, TooltipIsMadeOnceAndTakesTheLatestText) {
    CButtonST& button = host->push;
    // A null text before any tooltip exists must not create one.
    button.SetTooltipText(nullptr);
    EXPECT_EQ(button.GetToolTip(), nullptr);
    button.SetTooltipText("Add User");
    ASSERT_NE(button.GetToolTip(), nullptr);
    button.SetTooltipText("Edit User");
    // The second text replaces the first on the same tool. A second tool would make the count 2.
    EXPECT_EQ(button.GetToolTip()->GetToolCount(), 1);
    CString text;
    button.GetToolTip()->GetText(text, &button, 1);
    EXPECT_EQ(text.Str(), "Edit User");
}

TEST_F(ButtonsTest, DisablingEndsTheHoverAndMovesTheFocusOn) {
    CButtonST& button = host->push;
    // The button gets both the focus and the hover first, since otherwise the checks at the end
    // would prove nothing.
    button.SetFocus();
    MouseMove(button.m_hWnd, POINT{30, 12});
    ASSERT_TRUE(button.IsHovered());
    button.EnableWindow(FALSE);
    Pump();
    EXPECT_FALSE(button.IsHovered());
    EXPECT_NE(CWnd::GetFocus(), &button);
}

// Follows one button through normal, hovered, pressed and released. The top left (0, 0) and bottom
// right (59, 24) pixels of the 60 x 25 button show which way the border is lit.
TEST_F(ButtonsTest, BorderShowsRaisedWhenHoveredAndSunkenWhenPressed) {
    CButtonST& button = host->push;
    button.SetColor(CButtonST::kBackgroundNormal, RGB(33, 33, 41));
    button.SetColor(CButtonST::kBackgroundFocused, RGB(33, 33, 41));
    button.SetColor(CButtonST::kBackgroundHot, RGB(24, 128, 245));
    const QColor highlight(GetRValue(::GetSysColor(COLOR_BTNHIGHLIGHT)),
                           GetGValue(::GetSysColor(COLOR_BTNHIGHLIGHT)),
                           GetBValue(::GetSysColor(COLOR_BTNHIGHLIGHT)));
    const QColor shadow(GetRValue(::GetSysColor(COLOR_BTNSHADOW)),
                        GetGValue(::GetSysColor(COLOR_BTNSHADOW)),
                        GetBValue(::GetSysColor(COLOR_BTNSHADOW)));

    // At rest there is no border, so the corner shows the plain background.
    EXPECT_EQ(ButtonPixel(button, 0, 0), QColor(33, 33, 41));
    MouseMove(button.m_hWnd, POINT{30, 12});
    ASSERT_TRUE(button.IsHovered());
    // Raised means light at the top left and dark at the bottom right. Pressing swaps the two.
    EXPECT_EQ(ButtonPixel(button, 0, 0), highlight);
    EXPECT_EQ(ButtonPixel(button, 59, 24), shadow);
    EXPECT_EQ(ButtonPixel(button, 30, 12), QColor(24, 128, 245));

    MouseDown(button.m_hWnd, POINT{30, 12});
    EXPECT_EQ(ButtonPixel(button, 0, 0), shadow);
    EXPECT_EQ(ButtonPixel(button, 59, 24), highlight);
    MouseUp(button.m_hWnd, POINT{30, 12});

    button.DrawBorder(FALSE);
    // The pointer is still over the button after the release, so without a border the corner takes
    // the hot background.
    EXPECT_EQ(ButtonPixel(button, 0, 0), QColor(24, 128, 245));
    // This point lies below all four buttons, so the pointer has left every one of them.
    MouseMove(host->m_hWnd, POINT{300, 150});
    Pump();
    EXPECT_FALSE(button.IsHovered());
    EXPECT_EQ(ButtonPixel(button, 0, 0), QColor(33, 33, 41));
}

TEST_F(ButtonsTest, HotImageWhileHovered) {
    CButtonST& button = host->push;
    // The first bitmap is the hot image and the third argument is the normal one, which the two
    // pixel checks confirm.
    button.SetBitmaps(HalfBlack(kHot), 0, HalfBlack(kNormal), 0);
    button.DrawBorder(FALSE);
    EXPECT_EQ(ButtonPixel(button, 45, 12).rgb(), kNormal);
    MouseMove(button.m_hWnd, POINT{45, 12});
    EXPECT_EQ(ButtonPixel(button, 45, 12).rgb(), kHot);
}

TEST_F(ButtonsTest, CaptionOnlyWhenShown) {
    CButtonST& button = host->push;
    button.SetColor(CButtonST::kBackgroundNormal, RGB(33, 33, 41));
    button.SetColor(CButtonST::kBackgroundFocused, RGB(33, 33, 41));
    button.SetColor(CButtonST::kTextNormal, RGB(255, 255, 255));
    // The border is switched off because inkPixels counts every pixel that is not background.
    button.DrawBorder(FALSE);
    button.SetWindowText("OK OK OK");
    auto inkPixels = [&] {
        button.Invalidate();
        Pump();
        const QImage image = Grab(button.m_hWnd);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                count += image.pixelColor(x, y) != QColor(33, 33, 41) ? 1 : 0;
            }
        }
        return count;
    };
    // The caption is already set, yet it is not drawn until SetShowText turns it on.
    EXPECT_EQ(inkPixels(), 0);
    button.SetShowText(TRUE);
    EXPECT_GT(inkPixels(), 10);
}

TEST_F(ButtonsTest, DisabledButtonShowsWhiteWhereTransparent) {
    CButtonST& button = host->push;
    button.DrawBorder(FALSE);
    button.SetBitmaps(HalfBlack(kHot), 0, HalfBlack(kNormal), 0);
    button.EnableWindow(FALSE);
    // Column 10 lies in the black half, which a disabled button fills with white. Column 45 shows
    // that the normal image is used when there are two.
    EXPECT_EQ(ButtonPixel(button, 10, 12), QColor(255, 255, 255));
    EXPECT_EQ(ButtonPixel(button, 45, 12).rgb(), kNormal);

    // With one bitmap the disabled button shows it in grey.
    button.SetBitmaps(HalfBlack(kHot), 0);
    // Brightness weighted by channel and cut to a whole number: 230, 40 and 40 give 68.77 + 23.48
    // + 4.56 = 96.81, so 96.
    const int grey =
        static_cast<int>(0.299 * qRed(kHot) + 0.587 * qGreen(kHot) + 0.114 * qBlue(kHot));
    EXPECT_EQ(ButtonPixel(button, 10, 12), QColor(255, 255, 255));
    EXPECT_EQ(ButtonPixel(button, 45, 12), QColor(grey, grey, grey));
}

TEST_F(ButtonsTest, TransparentButtonShowsTheParentThroughItsBlackPixels) {
    CButtonST& button = host->push;
    button.DrawBorder(FALSE);
    button.SetBitmaps(HalfBlack(kHot), 0, HalfBlack(kNormal), 0);
    button.DrawTransparent(TRUE);
    CRect onHost;
    button.GetWindowRect(&onHost);
    // The button's place on the host is needed to know which column lies behind a pixel. The
    // button starts at column 20, so its pixel 10 must show column 30 of the gradient.
    host->ScreenToClient(&onHost);
    // Both ends and the inside of the black half, 29 being its last column.
    for (int x : {0, 10, 29}) {
        EXPECT_EQ(ButtonPixel(button, x, 12), GradientAt(onHost.left + x)) << x;
    }
    EXPECT_EQ(ButtonPixel(button, 45, 12).rgb(), kNormal);
    // What the host shows there is the button, not a copy of an earlier copy.
    EXPECT_EQ(PixelAt(host->m_hWnd, onHost.left + 10, onHost.top + 12),
              GradientAt(onHost.left + 10));
}

TEST_F(ButtonsTest, CheckBoxButtonsToggleAndTakeBmSetCheck) {
    CButtonST& check = host->check;
    EXPECT_TRUE(check.IsCheckBox());
    EXPECT_FALSE(host->push.IsCheckBox());
    // The button draws itself, so its style no longer says check box. IsCheckBox must still know
    // the kind it had in the template.
    EXPECT_EQ(check.GetStyle() & 0x1F, BS_OWNERDRAW);
    ClickAt(check.m_hWnd, POINT{10, 10});
    Pump();
    EXPECT_EQ(check.GetCheckState(), 1);
    EXPECT_EQ(check.SendMessage(BM_GETCHECK), 1);
    ClickAt(check.m_hWnd, POINT{10, 10});
    Pump();
    EXPECT_EQ(check.GetCheckState(), 0);

    // Indeterminate counts as checked, and values outside the three known states clear the check.
    // State 3 comes right after a checked one, so its 0 shows a real change.
    const struct {
        WPARAM state;
        int checked;
    } cases[] = {{BST_CHECKED, 1}, {BST_UNCHECKED, 0}, {BST_INDETERMINATE, 1}, {3, 0}, {7, 0}};
    for (const auto& c : cases) {
        check.SendMessage(BM_SETCHECK, c.state);
        EXPECT_EQ(check.GetCheckState(), c.checked) << c.state;
    }
    // A push button has no check state: neither the message nor SetCheckState changes it.
    host->push.SendMessage(BM_SETCHECK, BST_CHECKED);
    EXPECT_EQ(host->push.SendMessage(BM_GETCHECK), 0);
    host->push.SetCheckState(1);
    EXPECT_EQ(host->push.GetCheckState(), 0);
}

// The dialog manager asks for these codes to find the button that Return presses, so an
// owner-drawn button must answer as a default or ordinary push button would.
TEST_F(ButtonsTest, DialogCodesFollowTheDefaultButton) {
    EXPECT_TRUE(host->defaultButton.IsDefaultButton());
    EXPECT_TRUE(host->defaultButton.SendMessage(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON);
    EXPECT_TRUE(host->push.SendMessage(WM_GETDLGCODE) & DLGC_UNDEFPUSHBUTTON);
    EXPECT_FALSE(host->push.SendMessage(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON);

    // Dialogs send BM_SETSTYLE to move the default mark between buttons. The button must take on
    // the new role but keep its owner-draw style, or it would lose its own look.
    host->push.SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_TRUE(host->push.SendMessage(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(host->push.GetStyle() & 0x1F, BS_OWNERDRAW);
    host->push.SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_TRUE(host->push.SendMessage(WM_GETDLGCODE) & DLGC_UNDEFPUSHBUTTON);
    EXPECT_EQ(host->push.GetStyle() & 0x1F, BS_OWNERDRAW);

    // A button made at run time is set up as a template's button is.
    CButtonST made;
    // Create sets up the window without SubclassDlgItem, and the default role must be picked up on
    // this path too.
    ASSERT_TRUE(made.Create("Made", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON,
                            CRect(20, 100, 80, 125), host.get(), 1010));
    EXPECT_TRUE(made.IsDefaultButton());
    EXPECT_EQ(made.GetStyle() & 0x1F, BS_OWNERDRAW);
    made.DestroyWindow();
}

TEST_F(ButtonsTest, TabButtonLightsOnlyInItsCloseCorner) {
    CMyButton& tab = host->tab;
    // The middle of the tab must not light up, because only the close corner reacts to the
    // pointer.
    MouseMove(tab.m_hWnd, POINT{40, 20});
    EXPECT_FALSE(tab.IsHovered());
    // Column 152 and row 7 lie in the corner at the top right of the 160 pixel wide tab. The next
    // two moves leave it on one side each: column 144 is too far left and row 16 too far down.
    MouseMove(tab.m_hWnd, POINT{160 - 8, 7});
    EXPECT_TRUE(tab.IsHovered());
    MouseMove(tab.m_hWnd, POINT{160 - 16, 7});
    EXPECT_FALSE(tab.IsHovered());
    MouseMove(tab.m_hWnd, POINT{160 - 8, 16});
    EXPECT_FALSE(tab.IsHovered());
    // Gives a hover message that was posted late the time to arrive before the count is checked to
    // be 0.
    PumpFor(10);
    EXPECT_EQ(host->hovers, 0);

    // With hover notify on the whole button is hot and every move is reported.
    tab.SetHoverNotify(TRUE);
    // The same point was not hot above. The second move goes one pixel further, so that it is a
    // move of its own and brings a second message.
    MouseMove(tab.m_hWnd, POINT{40, 20});
    MouseMove(tab.m_hWnd, POINT{41, 20});
    // The messages may arrive after the moves return, so the test waits for two and then checks
    // that there were no more.
    EXPECT_TRUE(PumpUntil([&] { return host->hovers >= 2; }));
    EXPECT_TRUE(tab.IsHovered());
    EXPECT_EQ(host->hovers, 2);
}

}  // namespace
