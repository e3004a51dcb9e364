// The framework's message box: buttons, results, Esc, the default button, caption and icon.

#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace winui::test;

// The fixture adds nothing of its own; the tests work through the `modal` script that UiTest
// provides. MessageBox blocks until its box is answered, so a test queues its OnBox callback or
// its answers before opening a box. What a callback sees is kept in locals captured by reference
// and checked after the call returns, when the box is gone.
class MessageBoxTest : public UiTest {};

TEST_F(MessageBoxTest, EachTypeHasItsButtonsAndItsAnswerToEsc) {
    struct Case {
        UINT type;
        std::vector<int> buttons;
        int escape;  // 0: Esc does nothing
    };
    // The last button of a row has a second use: it is the one clicked to close a box that Esc
    // leaves up. For MB_YESNO that is IDNO, so IDNO is also the expected result.
    const Case cases[] = {
        {MB_OK, {IDOK}, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDCANCEL},
        {MB_YESNO, {IDYES, IDNO}, 0},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, 0},
    };
    for (const Case& c : cases) {
        std::vector<int> present;
        bool stillUp = false;
        modal.OnBox([&](HWND box) {
            // Probing the seven ids, not just the expected ones, makes an extra button fail the
            // comparison as surely as a missing one.
            for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
                if (::GetDlgItem(box, id) != nullptr) {
                    present.push_back(id);
                }
            }
            PressKey(box, VK_ESCAPE);
            stillUp = ::IsWindowVisible(box) != FALSE;
            // A box that ignored Esc is asked to close through the system menu too, and stillUp is
            // read again, so one flag covers both refusals. The click that follows is needed to
            // let MessageBox return.
            if (stillUp) {
                ::SendMessage(box, WM_SYSCOMMAND, SC_CLOSE, 0);  // refused as well
                Pump();
                stillUp = ::IsWindowVisible(box) != FALSE;
                Click(box, c.buttons.back());
            }
        });
        int result = ::MessageBox(nullptr, "Question", "Title", c.type);
        // Buttons are compared as sorted sets because the rows are not in id order: MB_RETRYCANCEL
        // lists {4, 2}, which sorts to {2, 4}.
        std::vector<int> sorted = c.buttons;
        std::sort(sorted.begin(), sorted.end());
        std::sort(present.begin(), present.end());
        EXPECT_EQ(present, sorted) << c.type;
        if (c.escape != 0) {
            EXPECT_EQ(result, c.escape) << c.type;
        } else {
            EXPECT_TRUE(stillUp) << c.type;
            EXPECT_EQ(result, c.buttons.back()) << c.type;
        }
    }
}

TEST_F(MessageBoxTest, EnterPressesTheDefaultButton) {
    for (UINT which : {MB_DEFBUTTON1, MB_DEFBUTTON2, MB_DEFBUTTON3}) {
        modal.OnBox([](HWND box) { PressKey(box, VK_RETURN); });
        int result = ::MessageBox(nullptr, "Save?", "Title", MB_YESNOCANCEL | which);
        // The default button counts from the left in Yes, No, Cancel, so MB_DEFBUTTON2 makes Enter
        // answer IDNO.
        int expected = which == MB_DEFBUTTON1 ? IDYES : which == MB_DEFBUTTON2 ? IDNO : IDCANCEL;
        EXPECT_EQ(result, expected);
    }
}

// A box opened by a key press may find the keyboard still with the window beneath it, which the
// box disables: the keys typed there go to the box, as on Win32, where the box has the focus.
TEST_F(MessageBoxTest, KeysLeftWithTheDisabledOwnerGoToTheBox) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300),
                               nullptr, 0));
    bool closedByTheKey = false;
    modal.OnBox([&](HWND box) {
        // The key goes to the owner's handle on purpose, although the owner is disabled while the
        // box is up.
        PressKey(owner.m_hWnd, VK_RETURN);
        Pump();
        closedByTheKey = ::IsWindowVisible(box) == FALSE;
        // If the key got lost, Cancel still ends the box, so the test fails on its expectations
        // instead of waiting forever.
        if (!closedByTheKey) {
            Click(box, IDCANCEL);
        }
    });
    const int result = owner.MessageBox("Save?", "Title", MB_OKCANCEL);
    EXPECT_TRUE(closedByTheKey);
    EXPECT_EQ(result, IDOK) << "Enter pressed the box's default button";
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(MessageBoxTest, AfxMessageBoxUsesTheApplicationsNameAndDefaultIcons) {
    // The application object must exist before the boxes open, since its name is the caption
    // expected below.
    CWinApp app("Tamok");
    // Answers are used up in order, one for each of the three boxes.
    modal.AnswerBox(IDOK).AnswerBox(IDYES).AnswerBox(IDOK);
    AfxMessageBox("名字过长!");
    AfxMessageBox("Continue?", MB_YESNO);
    AfxMessageBox("Failed", MB_OK | MB_ICONERROR);
    std::vector<ModalScript::Shown> shown = modal.History();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, "Tamok");
    EXPECT_EQ(shown[0].text, "名字过长!");
    // The mask isolates the icon bits. The first two calls name no icon, so theirs is chosen from
    // the buttons: an exclamation mark for a plain OK box, a question mark for Yes/No. The third
    // keeps the icon it was given.
    EXPECT_EQ(shown[0].boxType & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(shown[1].boxType & MB_ICONMASK, MB_ICONQUESTION);
    EXPECT_EQ(shown[2].boxType & MB_ICONMASK, MB_ICONERROR);
}

TEST_F(MessageBoxTest, TheBoxShowsItsTextAndDisablesItsOwner) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300),
                               nullptr, 0));
    std::string text;
    bool ownerEnabled = true;
    int textWidth = 0;
    // Text, owner state and width have to be read in here: once the box is answered its window is
    // gone and the owner is enabled again.
    modal.OnBox([&](HWND box) {
        text = Text(box, 0xFFFF);
        ownerEnabled = owner.IsWindowEnabled();
        RECT rect{};
        ::GetWindowRect(::GetDlgItem(box, 0xFFFF), &rect);
        textWidth = rect.right - rect.left;
        Click(box, IDOK);
    });
    owner.MessageBox("A rather long line of text that the box must make room for", "Info");
    EXPECT_EQ(text, "A rather long line of text that the box must make room for");
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_GT(textWidth, 200);
}

// A text longer than the box's line wraps within a box no wider than a limit: between words,
// between CJK characters; every line shows whole.
TEST_F(MessageBoxTest, ALongTextWrapsInsideTheBox) {
    std::string words;
    for (int i = 0; i < 12; ++i) {
        words += "Save this config will disconnect from the device, are you sure? ";
    }
    std::string cjk;
    for (int i = 0; i < 12; ++i) {
        cjk += "保存此配置将断开与设备的连接，确定吗？";
    }
    // The first text can break at its spaces; the second has none and must break between
    // characters.
    for (const std::string& text : {words, cjk}) {
        int boxWidth = 0;
        RECT area{};
        int needed = 0;
        int neededWidth = 0;
        modal.OnBox([&](HWND box) {
            RECT frame{};
            ::GetWindowRect(box, &frame);
            boxWidth = frame.right - frame.left;
            HWND label = ::GetDlgItem(box, 0xFFFF);
            ::GetClientRect(label, &area);
            HDC dc = ::GetDC(label);
            // A new DC does not carry the label's font, so it is selected before measuring, and
            // the old one is put back before the DC is released.
            HGDIOBJ old = ::SelectObject(
                dc, reinterpret_cast<HGDIOBJ>(::SendMessage(label, WM_GETFONT, 0, 0)));
            // The copy starts with the label's width, which is where DrawText wraps. DT_CALCRECT
            // draws nothing; it returns the height needed and adjusts the copy, leaving `area` as
            // the real size to compare with.
            RECT calc = area;
            needed =
                ::DrawText(dc, text.c_str(), -1, &calc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            neededWidth = calc.right - calc.left;
            ::SelectObject(dc, old);
            ::ReleaseDC(label, dc);
            Click(box, IDOK);
        });
        ::MessageBox(nullptr, text.c_str(), "Info", MB_OK);
        EXPECT_LE(boxWidth, ::GetSystemMetrics(SM_CXSCREEN)) << text;
        EXPECT_LE(boxWidth, 640) << text;
        EXPECT_GT(area.bottom - area.top, 3 * 13) << text << ": several lines";
        EXPECT_LE(needed, area.bottom - area.top) << text;
        // DT_CALCRECT widens the rectangle when a piece of text cannot be broken to fit, so this
        // catches a line cut off at the side, which the height check would miss.
        EXPECT_LE(neededWidth, area.right - area.left) << text;
    }
}

}  // namespace
