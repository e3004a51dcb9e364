// Dialog controls labelled from the string table: the control of the id gets the entry's
// text in the loaded language; a missing control, or one that is not the dialog's own
// child, is left alone.

#include "core/LangTable.h"

#include <gtest/gtest.h>

#include <string>

#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

namespace {

using namespace winui::test;

// These ids are the lookup keys for the dialog's controls and must stay distinct. The second test
// also relies on 4321 not being among them.
constexpr int kLanguageLabel = 1079;
constexpr int kLoginButton = 1070;
constexpr int kTitleEdit = 1075;
constexpr int kPanel = 1200;
constexpr int kLabelInPanel = 1201;

// Each test starts with the English table loaded and a new dialog whose control texts differ from
// the table entries used here, so a relabelled control shows at once. GetLangTable() is shared by
// the whole process and the first test leaves it Chinese, so the Load in SetUp is what keeps the
// tests independent of their order.
class LangTableDialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(GetLangTable().Load(CLangTable::kEnglishLanguageId));
        template_.inPixels = true;
        template_.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        template_.cx = 300;
        template_.cy = 200;
        template_.caption = "Login";
        template_.items = {
            {"Static", "label", static_cast<UINT>(kLanguageLabel), WS_CHILD | WS_VISIBLE, 0, 10, 10,
             120, 20},
            {"Button", "button", static_cast<UINT>(kLoginButton),
             WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 10, 40, 80, 24},
            {"Edit", "edit", static_cast<UINT>(kTitleEdit), WS_CHILD | WS_VISIBLE | WS_BORDER, 0,
             10, 70, 200, 22},
        };
        ASSERT_TRUE(dialog_.CreateIndirect(&template_));
    }

    // Looks the id up in the window passed in, so the same helper reads the dialog's controls and
    // those of a panel inside it.
    std::string TextOf(HWND window, int id) {
        CString text;
        CWnd::FromHandle(window)->GetDlgItemText(id, text);
        return std::string(static_cast<LPCTSTR>(text));
    }

    winui::DialogTemplate template_;
    CDialog dialog_;
};

TEST_F(LangTableDialogTest, ControlsTakeTheEntriesOfTheLoadedLanguage) {
    struct Case {
        int control;
        int index;
        const char* english;
        // A null means that no exact Chinese text is expected for the row; the second loop then
        // checks just that the text is no longer the English one.
        const char* chinese;
    } cases[] = {
        {kLanguageLabel, 372, "Language", nullptr},
        {kLoginButton, 288, "OK", "确定"},
        {kTitleEdit, 950, "Video Surveillance System", "视频监控系统"},
    };
    for (const Case& c : cases) {
        SetDlgItemLangText(&dialog_, c.control, c.index);
        EXPECT_EQ(TextOf(dialog_.m_hWnd, c.control), c.english) << c.control;
    }
    // The login dialog relabels itself when the language changes.
    ASSERT_TRUE(GetLangTable().Load(CLangTable::kChineseLanguageId));
    for (const Case& c : cases) {
        // The first loop passes the CWnd pointer and this one the window handle, so both overloads
        // are exercised with the same rows.
        SetDlgItemLangText(dialog_.m_hWnd, c.control, c.index);
        // The guard is needed because comparing a std::string with a null char pointer is
        // undefined.
        if (c.chinese != nullptr) {
            EXPECT_EQ(TextOf(dialog_.m_hWnd, c.control), c.chinese) << c.control;
        }
        EXPECT_NE(TextOf(dialog_.m_hWnd, c.control), c.english) << c.control;
    }
}

TEST_F(LangTableDialogTest, WhatIsNotTheDialogsControlIsLeftAlone) {
    // The label sits in a panel that is itself a child of the dialog, which makes it a grandchild
    // with an id of its own.
    CWnd panel;
    ASSERT_TRUE(panel.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 100, 200, 150),
                               &dialog_, kPanel));
    CStatic inner;
    ASSERT_TRUE(
        inner.Create("inner", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &panel, kLabelInPanel));

    SetDlgItemLangText(&dialog_, 4321, 288);           // no such control
    SetDlgItemLangText(&dialog_, kLabelInPanel, 288);  // a grandchild, not the dialog's own
    // The casts choose the overload; a bare nullptr would fit both the handle and the pointer
    // version.
    SetDlgItemLangText(static_cast<HWND>(nullptr), kLanguageLabel, 288);
    SetDlgItemLangText(static_cast<CWnd*>(nullptr), kLanguageLabel, 288);

    // Every call above asks for entry 288, which is "OK" in English, so a control that was hit by
    // mistake would read "OK" instead of its first text.
    EXPECT_EQ(TextOf(dialog_.m_hWnd, kLanguageLabel), "label");
    EXPECT_EQ(TextOf(dialog_.m_hWnd, kLoginButton), "button");
    EXPECT_EQ(TextOf(panel.m_hWnd, kLabelInPanel), "inner");
    CString caption;
    dialog_.GetWindowText(caption);
    EXPECT_EQ(std::string(static_cast<LPCTSTR>(caption)), "Login");

    // The panel's own control is reached through the panel.
    SetDlgItemLangText(&panel, kLabelInPanel, 288);
    EXPECT_EQ(TextOf(panel.m_hWnd, kLabelInPanel), "OK");
}

}  // namespace
