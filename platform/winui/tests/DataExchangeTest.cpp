// Dialog data exchange: UpdateData both ways, the checks that fail it with the framework's own
// message, and notifications held back while it runs.

#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace winui::test;

constexpr UINT kSettings = 9101;

// One DoDataExchange describes both directions, so a control and its member are paired in one
// place. The combo box is bound by index or by text, as byName says at the time of the call.
class DataDlg : public CDialog {
public:
    explicit DataDlg(CWnd* parent) : CDialog(kSettings, parent) {}
    CString name;
    int colour = -1;
    int enabled = 0;
    int choice = -1;
    int count = 1;
    CString colourName;
    bool byName = false;
    CEdit nameEdit;
    int nameChanges = 0;

protected:
    BOOL OnInitDialog() override {
        // The items must be in the list before the base class call, which loads the members: an
        // index or a text can select only what the list already holds.
        auto* colours = static_cast<CComboBox*>(GetDlgItem(1002));
        for (const char* c : {"Red", "Green", "Grey"}) {
            colours->AddString(c);
        }
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, 1001, nameEdit);
        DDX_Text(pDX, 1001, name);
        // A DDV check comes right after the DDX call for its field, because it tests the value
        // just exchanged and a failure goes to the control handled last.
        DDV_MaxChars(pDX, name, 8);
        if (byName) {
            DDX_CBString(pDX, 1002, colourName);
        } else {
            DDX_CBIndex(pDX, 1002, colour);
        }
        DDX_Check(pDX, 1003, enabled);
        // The member is the zero-based place in the group that begins at 1004, so 0 is 1004, 1 is
        // 1005 and 2 is 1006.
        DDX_Radio(pDX, 1004, choice);
        DDX_Text(pDX, 1008, count);
        DDV_MinMaxInt(pDX, count, 1, 99);
    }
    afx_msg void OnNameChange() { ++nameChanges; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DataDlg, CDialog)
ON_EN_CHANGE(1001, &DataDlg::OnNameChange)
END_MESSAGE_MAP()

class DataExchangeTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(main.CreateEx(0, nullptr, "Main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480),
                                  nullptr, 0));
        ASSERT_TRUE(dlg.Create(kSettings, &main));  // OnInitDialog loads the members once
        dlg.ShowWindow(SW_SHOW);
        hwnd = dlg.m_hWnd;
    }
    // Declared before dlg, which takes its address and is destroyed first, so the parent outlives
    // the dialog.
    CWnd main;
    DataDlg dlg{&main};
    HWND hwnd = nullptr;
};

TEST_F(DataExchangeTest, LoadingFillsTheControlsWithoutNotifyingThePage) {
    dlg.name = "camera 1";
    dlg.colour = 2;
    dlg.enabled = 1;
    dlg.choice = 1;
    dlg.count = 42;
    // Cleared just before the load, so the count covers this one UpdateData and nothing from
    // setup.
    dlg.nameChanges = 0;
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(Text(hwnd, 1001), "camera 1");
    EXPECT_EQ(Text(hwnd, 1002), "Grey");
    EXPECT_EQ(::IsDlgButtonChecked(hwnd, 1003), BST_CHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(hwnd, 1005), BST_CHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(hwnd, 1004), BST_UNCHECKED);
    EXPECT_EQ(Text(hwnd, 1008), "42");
    EXPECT_EQ(dlg.nameChanges, 0) << "EN_CHANGE is held back during UpdateData";
    SetText(hwnd, 1001, "camera 2");
    EXPECT_EQ(dlg.nameChanges, 1) << "and delivered outside it";
    EXPECT_EQ(dlg.nameEdit.m_hWnd, ::GetDlgItem(hwnd, 1001)) << "DDX_Control bound the member";
    EXPECT_EQ(dlg.nameEdit.GetLimitText(), 8u) << "DDV_MaxChars limits the edit when loading";
}

TEST_F(DataExchangeTest, SavingReadsTheControlsBack) {
    SetText(hwnd, 1001, "lobby");
    Choose(hwnd, 1002, "Green");
    SetChecked(hwnd, 1003, true);
    Click(hwnd, 1006);
    // The blanks around the number are dropped in the conversion, so this reads as 17.
    SetText(hwnd, 1008, " 17 ");
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.name, "lobby");
    EXPECT_EQ(dlg.colour, 1);
    EXPECT_EQ(dlg.enabled, 1);
    EXPECT_EQ(dlg.choice, 2);
    EXPECT_EQ(dlg.count, 17);
}

TEST_F(DataExchangeTest, ABadFieldShowsTheFrameworksMessageAndGetsTheFocus) {
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {1008, "150", "Please enter an integer between 1 and 99."},
        {1008, "0", "Please enter an integer between 1 and 99."},
        {1008, "12a", "Please enter an integer."},
        {1008, "", "Please enter an integer."},
        {1001, "much too long", "Please enter no more than 8 characters."},
    };
    for (const Case& c : cases) {
        // Both edits get good text first, so the field named by the case is the one that fails and
        // no bad text is left from the case before.
        SetText(hwnd, 1001, "ok");
        SetText(hwnd, 1008, "5");
        SetText(hwnd, c.id, c.text);  // WM_SETTEXT is not held to the limit
        // A value that neither edit holds: if it survives, the exchange did not reach the count.
        // The name is checked earlier in DoDataExchange, so its failure leaves -7 here.
        dlg.count = -7;
        // The answer is set up beforehand because UpdateData does not return until the message box
        // is closed.
        modal.AnswerBox(IDOK, c.message);
        EXPECT_FALSE(dlg.UpdateData(TRUE)) << c.text;
        EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), c.id) << c.text;
        DWORD start = 0;
        DWORD end = 0;
        ::SendMessage(::GetDlgItem(hwnd, c.id), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                      reinterpret_cast<LPARAM>(&end));
        // For the empty text this expects an empty selection, 0 == 0.
        EXPECT_EQ(end - start, std::string(c.text).size()) << "the bad text is selected";
        if (c.id == 1001) {
            EXPECT_EQ(dlg.count, -7) << "the exchange stopped at the failure";
        }
    }
    EXPECT_EQ(modal.History().size(), std::size(cases));
    for (const ModalScript::Shown& shown : modal.History()) {
        EXPECT_EQ(shown.boxType & MB_ICONMASK, MB_ICONEXCLAMATION);
    }
}

TEST_F(DataExchangeTest, OkStaysOpenUntilTheDataIsGood) {
    dlg.DestroyWindow();
    DataDlg modalDlg(&main);
    modalDlg.count = 0;  // out of range when loaded: no complaint while loading
    // The script runs inside DoModal, so it is registered first. The first OK reads 0, fails the
    // range check and leaves the dialog open; the second reads 5 and closes it.
    modal.OnDialog(kSettings, [](HWND d) {
        Click(d, IDOK);
        EXPECT_TRUE(::IsWindowVisible(d)) << "the range check kept it open";
        SetText(d, 1008, "5");
        Click(d, IDOK);
    });
    modal.AnswerBox(IDOK, "between 1 and 99");
    EXPECT_EQ(modalDlg.DoModal(), IDOK);
    EXPECT_EQ(modalDlg.count, 5);
}

TEST_F(DataExchangeTest, ComboTextSelectsTheFirstItemWithThatBeginning) {
    dlg.byName = true;
    struct Case {
        const char* value;
        int selected;
    };
    // The cases share one dialog and their order matters. "gr" fits Green and Grey and takes the
    // first, 1; "GREY" ignores case and fits item 2; "blue" fits nothing and keeps the 0 that
    // "red" selected.
    const Case cases[] = {{"gr", 1}, {"GREY", 2}, {"red", 0}, {"blue", 0}};
    for (const Case& c : cases) {
        dlg.colourName = c.value;
        dlg.UpdateData(FALSE);
        EXPECT_EQ(::SendMessage(::GetDlgItem(hwnd, 1002), CB_GETCURSEL, 0, 0), c.selected)
            << c.value << " (no match keeps the selection)";
    }
    Choose(hwnd, 1002, 2);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.colourName, "Grey");
}

}  // namespace
