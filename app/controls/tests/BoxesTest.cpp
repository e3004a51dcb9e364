// The program's boxes: the warning box with and without Cancel, the question box, the
// please-wait box, the free functions in both languages and from a worker thread, and the test
// support that answers them.

#include "controls/MessageBoxes.h"
#include "controls/testing/BoxAnswers.h"
#include "core/LangTable.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

#include <atomic>
#include <string>
#include <thread>

namespace {

using namespace winui::test;

// The control's rectangle in the dialog's client coordinates. GetWindowRect answers in screen
// coordinates, so both corners are converted, each read as a POINT because left and top, like
// right and bottom, lie next to each other in a RECT.
CRect ChildRect(HWND dialog, int id) {
    CRect rect;
    ::GetWindowRect(::GetDlgItem(dialog, id), &rect);
    ::ScreenToClient(dialog, reinterpret_cast<LPPOINT>(&rect.left));
    ::ScreenToClient(dialog, reinterpret_cast<LPPOINT>(&rect.right));
    return rect;
}

// Reads a window's own text, used here for box titles. Texts beyond 255 bytes are cut.
std::string WindowText(HWND hwnd) {
    char text[256] = {};
    ::GetWindowText(hwnd, text, sizeof(text));
    return text;
}

// Starts each test in English and restores it afterwards, since the table is global and some tests
// load Chinese.
class BoxesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(GetLangTable().Load(CLangTable::kEnglishLanguageId));
    }
    void TearDown() override {
        GetLangTable().Load(CLangTable::kEnglishLanguageId);
        UiTest::TearDown();
    }
};

TEST_F(BoxesTest, WarningWithoutCancelShowsOneOkCentred) {
    CRect ok;
    CRect whole;
    // Starts as true so that the test fails if the handler never runs.
    bool cancelVisible = true;
    // The handler is registered first because ShowWarningMsg returns only after the box has ended.
    // It runs during that call, so it may capture locals by reference.
    modal.OnDialog(441, [&](HWND box) {
        ok = ChildRect(box, IDOK);
        ::GetWindowRect(box, &whole);
        cancelVisible = ::IsWindowVisible(::GetDlgItem(box, IDCANCEL)) != FALSE;
        PressKey(box, VK_ESCAPE);
    });
    // Esc gives IDCANCEL even though no Cancel button is visible.
    EXPECT_EQ(ShowWarningMsg(100, FALSE), IDCANCEL);
    EXPECT_FALSE(cancelVisible);
    // The left edge is half of the width that OK leaves free: a box 300 wide with a button 60 wide
    // would put it at 120.
    EXPECT_EQ(ok.left, (whole.Width() - ok.Width()) / 2);
    EXPECT_EQ(ok.Width(), winui::DialogUnitsToPixelsX(40));
    EXPECT_EQ(ok.top, winui::DialogUnitsToPixelsY(59));
}

TEST_F(BoxesTest, WarningWithCancelKeepsTheTemplatePlaces) {
    CRect ok;
    CRect cancel;
    modal.OnDialog(441, [&](HWND box) {
        ok = ChildRect(box, IDOK);
        cancel = ChildRect(box, IDCANCEL);
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(box, IDCANCEL)));
        Click(box, IDOK);
    });
    EXPECT_EQ(ShowWarningMsg(100, TRUE), IDOK);
    // With both buttons shown, OK stays at 39 dialog units and is not centred. The units are
    // converted to pixels because their size depends on the dialog font.
    EXPECT_EQ(ok.left, winui::DialogUnitsToPixelsX(39));
    EXPECT_EQ(cancel.left, winui::DialogUnitsToPixelsX(100));
    EXPECT_EQ(cancel.top, winui::DialogUnitsToPixelsY(59));
}

// Return and OK give IDOK, while Esc and Cancel give IDCANCEL, and hiding Cancel changes neither
// key.
TEST_F(BoxesTest, KeysAndButtonsEndTheWarningBox) {
    struct Case {
        BOOL showCancel;
        std::function<void(HWND)> act;
        INT_PTR result;
    };
    const Case cases[] = {
        {FALSE, [](HWND box) { PressKey(box, VK_RETURN); }, IDOK},
        {FALSE, [](HWND box) { PressKey(box, VK_ESCAPE); }, IDCANCEL},
        {FALSE, [](HWND box) { Click(box, IDOK); }, IDOK},
        {TRUE, [](HWND box) { PressKey(box, VK_RETURN); }, IDOK},
        {TRUE, [](HWND box) { PressKey(box, VK_ESCAPE); }, IDCANCEL},
        {TRUE, [](HWND box) { Click(box, IDCANCEL); }, IDCANCEL},
        {TRUE, [](HWND box) { Click(box, IDOK); }, IDOK},
    };
    for (const Case& c : cases) {
        // One registration answers one box, so every round registers its own.
        modal.OnDialog(441, c.act);
        EXPECT_EQ(ShowWarningMsg(100, c.showCancel), c.result) << "cancel " << c.showCancel;
    }
}

TEST_F(BoxesTest, SystemCloseIsRefused) {
    bool stillOpen = false;
    modal.OnDialog(441, [&](HWND box) {
        ::SendMessage(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        // Pump gives a close that was only posted the time to take effect before the box is looked
        // at.
        Pump();
        stillOpen = ::IsWindowVisible(box) != FALSE;
        Click(box, IDOK);
    });
    // Had the system close ended the box, the later click on OK could not give this result.
    EXPECT_EQ(ShowWarningMsg(100, TRUE), IDOK);
    EXPECT_TRUE(stillOpen);
}

// The expected texts are read from the same table as the box's, so rewording a string does not
// break the test. What is checked is which string id goes where: 719 is the title of a warning and
// 714 that of a prompt.
TEST_F(BoxesTest, TextsComeFromTheStringTableInBothLanguages) {
    for (std::uint16_t language :
         {CLangTable::kEnglishLanguageId, CLangTable::kChineseLanguageId}) {
        ASSERT_TRUE(GetLangTable().Load(language));
        const CLangTable& table = GetLangTable();
        std::string title;
        std::string text;
        std::string ok;
        std::string cancel;
        modal.OnDialog(441, [&](HWND box) {
            title = WindowText(box);
            text = Text(box, 1495);
            ok = Text(box, IDOK);
            cancel = Text(box, IDCANCEL);
            Click(box, IDOK);
        });
        ShowWarningMsg(832, TRUE);
        EXPECT_EQ(title, table.GetLangText(719));
        EXPECT_EQ(text, table.GetLangText(832));
        EXPECT_EQ(ok, table.GetLangText(288));
        EXPECT_EQ(cancel, table.GetLangText(289));

        // The prompt uses the same template, 441, and the same text control as the warning.
        modal.OnDialog(441, [&](HWND box) {
            title = WindowText(box);
            text = Text(box, 1495);
            PressKey(box, VK_RETURN);
        });
        EXPECT_EQ(ShowPromptMsg(833), IDOK);
        EXPECT_EQ(title, table.GetLangText(714));
        EXPECT_EQ(text, table.GetLangText(833));
    }
    // The loop leaves Chinese loaded, so the title is compared with the Chinese string. The text
    // is passed in directly and has to arrive unchanged, without a lookup.
    modal.OnDialog(441, [&](HWND box) {
        EXPECT_EQ(Text(box, 1495), "磁盘已满");
        EXPECT_EQ(WindowText(box), GetLangTable().GetLangText(719));
        PressKey(box, VK_ESCAPE);
    });
    EXPECT_EQ(ShowWarningText("磁盘已满"), IDCANCEL);
}

TEST_F(BoxesTest, MissingStringShowsAnEmptyText) {
    modal.OnDialog(441, [&](HWND box) {
        EXPECT_EQ(Text(box, 1495), "");
        Click(box, IDOK);
    });
    // An id past the end of the table gives an empty text, yet the box still opens and can be
    // ended.
    EXPECT_EQ(ShowWarningMsg(CLangTable::kEntryCount + 5, FALSE), IDOK);
}

TEST_F(BoxesTest, AWorkerThreadGetsItsAnswer) {
    // String 832 reads "Processing, please wait..." in English, so "wait" is found in it.
    controls::test::AnswerWarning(modal, IDCANCEL, "wait");
    std::atomic<INT_PTR> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The answer is stored before done is set, so once the main thread sees done, the answer
        // is final.
        answer = ShowWarningMsg(832, TRUE);
        done = true;
    });
    // The main thread has to keep handling messages while the worker waits for its box. Calling
    // join straight away would block it. The limit makes a missing answer a recorded failure.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 20000));
    worker.join();
    // The start value 0 differs from IDCANCEL, so the result must have come from the box.
    EXPECT_EQ(answer.load(), IDCANCEL);
}

TEST_F(BoxesTest, MessageBoxShowsItsTextAndEndsByItsButtons) {
    struct Case {
        std::function<void(HWND)> act;
        INT_PTR result;
    };
    const Case cases[] = {
        {[](HWND box) { Click(box, IDOK); }, IDOK},
        {[](HWND box) { Click(box, IDCANCEL); }, IDCANCEL},
        {[](HWND box) { PressKey(box, VK_RETURN); }, IDOK},
        {[](HWND box) { PressKey(box, VK_ESCAPE); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that no round can pass on values left by the one before.
        std::string title;
        std::string text;
        bool readOnly = false;
        modal.OnDialog(440, [&](HWND box) {
            title = WindowText(box);
            text = Text(box, 1803);
            readOnly = (::GetWindowLongPtr(::GetDlgItem(box, 1803), GWL_STYLE) & ES_READONLY) != 0;
            EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(box, IDCANCEL)));
            // Runs last because it ends the box, after which its controls can no longer be read.
            c.act(box);
        });
        CMessageBoxDlg box("Prompt", "Delete the device?");
        EXPECT_EQ(box.DoModal(), c.result);
        EXPECT_EQ(title, "Prompt");
        EXPECT_EQ(text, "Delete the device?");
        EXPECT_TRUE(readOnly);
    }
}

// A question longer than the box's line wraps inside its text area, as a multi-line edit
// without horizontal scrolling wraps on Win32: between words, and between CJK characters.
TEST_F(BoxesTest, MessageBoxWrapsALongTextInsideTheBox) {
    ASSERT_TRUE(GetLangTable().Load(CLangTable::kChineseLanguageId));
    // Two strings are joined to make the Chinese question long enough to wrap. Both languages are
    // read before any box opens, so the boxes themselves run in English.
    const std::string chinese = GetLangTable().GetLangText(737) + GetLangTable().GetLangText(738);
    ASSERT_TRUE(GetLangTable().Load(CLangTable::kEnglishLanguageId));
    const std::string english = GetLangTable().GetLangText(738);
    for (const std::string& question : {english, chinese}) {
        // These stay 0 when the control turns out not to be a QPlainTextEdit, and the check for
        // more than one line then fails.
        int lines = 0;
        int visibleLines = 0;
        double widest = 0;
        int lineWidth = 0;
        modal.OnDialog(440, [&](HWND box) {
            // Lets the edit finish its layout, since the line counts below come from it.
            Pump();
            auto* plain = qobject_cast<QPlainTextEdit*>(WidgetOf(::GetDlgItem(box, 1803)));
            if (plain != nullptr) {
                // A block is one paragraph, and its layout holds one line for every row it was
                // wrapped into. Summing over the blocks gives the rows on screen.
                for (QTextBlock block = plain->document()->begin(); block.isValid();
                     block = block.next()) {
                    QTextLayout* layout = block.layout();
                    lines += layout->lineCount();
                    for (int i = 0; i < layout->lineCount(); ++i) {
                        widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
                    }
                }
                lineWidth = plain->viewport()->width();
                // Whole lines that fit in the view, rounded down: a height of 100 with a font
                // height of 16 gives 6.
                visibleLines = plain->viewport()->height() / QFontMetrics(plain->font()).height();
            }
            Click(box, IDOK);
        });
        EXPECT_EQ(CMessageBoxDlg("Prompt", question.c_str()).DoModal(), IDOK);
        EXPECT_GT(lines, 1) << question;
        EXPECT_LE(lines, visibleLines) << question;
        // A row wider than the view would mean that the text ran on past the edge without
        // wrapping.
        EXPECT_LE(widest, lineWidth) << question;
    }
}

// Answers are used in the order they were queued, so the four calls below must open their boxes in
// that same order. The second answer has no text and accepts any. It also covers the Esc path,
// because its box hides Cancel.
TEST_F(BoxesTest, AnswersCheckTheTextAndEndTheBox) {
    controls::test::AnswerWarning(modal, IDOK, "please wait");
    controls::test::AnswerWarning(modal, IDCANCEL);
    controls::test::AnswerMessageBox(modal, IDCANCEL, "device");
    controls::test::AnswerMessageBox(modal, IDOK, "device");
    EXPECT_EQ(ShowWarningMsg(832, FALSE), IDOK);
    EXPECT_EQ(ShowWarningMsg(832, FALSE), IDCANCEL);
    EXPECT_EQ(CMessageBoxDlg("Prompt", "Delete the device?").DoModal(), IDCANCEL);
    EXPECT_EQ(CMessageBoxDlg("Prompt", "Delete the device?").DoModal(), IDOK);
    const auto history = modal.History();
    // An ASSERT, because the lines below index into the history.
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[0].text, "Processing, please wait...");
    EXPECT_EQ(history[0].caption, "Warning");
    EXPECT_EQ(history[2].templateId, 440u);
}

TEST_F(BoxesTest, WaitBoxIsTopMostWithWhiteTextOnItsColour) {
    // The wait box is modeless: it is made with Create and runs without a modal loop, so the test
    // drives it directly and destroys it at the end.
    CWaitDlg wait;
    ASSERT_TRUE(wait.Create(CWaitDlg::IDD, nullptr));
    wait.PlaceOver(nullptr);
    wait.ShowWindow(SW_SHOWNOACTIVATE);
    wait.SetDlgItemText(CWaitDlg::kTextId, GetLangTable().GetLangText(832).c_str());
    wait.UpdateWindow();
    Pump();
    CRect whole;
    wait.GetWindowRect(&whole);
    // Without a window to cover, the top left corner lies 100 pixels left of and above the middle
    // of the screen, whatever the box's size: 860, 440 on a 1920 x 1080 screen.
    EXPECT_EQ(whole.left, ::GetSystemMetrics(SM_CXSCREEN) / 2 - 100);
    EXPECT_EQ(whole.top, ::GetSystemMetrics(SM_CYSCREEN) / 2 - 100);
    EXPECT_EQ(whole.Width(), winui::DialogUnitsToPixelsX(242));
    EXPECT_TRUE(::GetWindowLongPtr(wait.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

    const QImage image = Grab(wait.m_hWnd);
    // A point near the corner, away from the text, shows the plain background colour.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(115, 130, 171));
    const CRect text = ChildRect(wait.m_hWnd, CWaitDlg::kTextId);
    int white = 0;
    int other = 0;
    for (int y = text.top; y < text.bottom; ++y) {
        for (int x = text.left; x < text.right; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // White letters blended over the background only make its channels brighter. A blue
            // value below the background's 171 therefore means darker ink, such as black text.
            // Soft edges between the two limits count as neither.
            if (pixel.red() > 200 && pixel.green() > 200 && pixel.blue() > 200) {
                ++white;
            } else if (pixel.blue() < 171) {
                ++other;  // a darker pixel than the background: not white ink over it
            }
        }
    }
    EXPECT_GT(white, 10);
    EXPECT_EQ(other, 0);
    wait.DestroyWindow();
}

}  // namespace
