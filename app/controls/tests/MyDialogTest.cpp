// The skinned dialog base: the caption band and frame it paints, its colours, and the caption
// close button's hover, press and release, also after a move and with tracking off.

#include "controls/MyDialog.h"
#include "controls/WarringDlg.h"
#include "core/LangTable.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

using namespace winui::test;

// Opens the warning box's template as a skinned dialog and checks its painted pixels and how it
// reacts to the mouse. Run shows the dialog modally and calls a test's steps from inside DoModal,
// so window checks happen there, while the result and the count of closes are read after it
// returns. The button's rectangle is in screen coordinates but images and mouse helpers use window
// coordinates, so helpers subtract the window's origin. The last test opens the real warning box
// instead. The language table is shared, so English is loaded before each test.
class SkinnedDlg : public CMyDialog {
public:
    SkinnedDlg() : CMyDialog(CWarringDlg::IDD) {}
    int closes = 0;

protected:
    afx_msg void OnClose() {
        // Counted before the base handler, which still does the normal closing; without that call
        // the click tests would not see the dialog end by itself.
        ++closes;
        CMyDialog::OnClose();
    }
    DECLARE_MESSAGE_MAP()
};

// OnClose is reached through this map entry. Without it closes would stay 0 and the tests that
// expect no close would pass for nothing.
BEGIN_MESSAGE_MAP(SkinnedDlg, CMyDialog)
ON_WM_CLOSE()
END_MESSAGE_MAP()

// The close button's centre in window coordinates.
POINT CloseCentre(HWND dialog, const CMyDialog& skinned) {
    CRect whole;
    ::GetWindowRect(dialog, &whole);
    // With the window at (200, 100) and the button's centre at (500, 112) on the screen, the
    // result is (300, 12).
    const CRect button = skinned.GetCloseButton().GetRect();
    return POINT{button.CenterPoint().x - whole.left, button.CenterPoint().y - whole.top};
}

// Needs strong red and weak green and blue: (200, 60, 60) counts, a light grey (200, 200, 200)
// does not.
bool IsRed(const QColor& colour) {
    return colour.red() > 180 && colour.green() < 110 && colour.blue() < 110;
}

// The red pixels of the close button's area as the window shows it.
int RedPixels(HWND dialog, const CMyDialog& skinned) {
    CRect whole;
    ::GetWindowRect(dialog, &whole);
    CRect button = skinned.GetCloseButton().GetRect();
    button.OffsetRect(-whole.left, -whole.top);
    const QImage image = Grab(dialog);
    int red = 0;
    for (int y = button.top; y < button.bottom; ++y) {
        for (int x = button.left; x < button.right; ++x) {
            red += IsRed(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return red;
}

class MyDialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(GetLangTable().Load(CLangTable::kEnglishLanguageId));
    }

    // Runs the dialog modally with the steps; returns DoModal's result.
    INT_PTR Run(SkinnedDlg& dialog, std::function<void(HWND)> steps) {
        // Registered before DoModal, which blocks until the dialog ends. The steps are copied into
        // the handler; the rest is captured by reference and outlives it, as Run is still waiting.
        modal.OnDialog(CWarringDlg::IDD, [&, steps](HWND hwnd) {
            Pump();
            steps(hwnd);
            // A close is posted: give it time to arrive, also on a loaded machine.
            PumpUntil([hwnd] { return !::IsWindowVisible(hwnd); }, 300);
            if (::IsWindowVisible(hwnd)) {
                dialog.EndDialog(IDOK);  // still open: the steps did not close it
            }
        });
        // IDOK therefore tells a test that the dialog had to be ended here, IDCANCEL that the
        // close button ended it.
        return dialog.DoModal();
    }
};

TEST_F(MyDialogTest, CaptionRowsAreTheBandAcrossTheWidth) {
    SkinnedDlg dialog;
    // The title is emptied and the frame redrawn first, since letters would break the check that
    // each caption row has a single colour.
    Run(dialog, [&](HWND hwnd) {
        ::SetWindowText(hwnd, "");
        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        Pump();
        const QImage band = winui::LoadBitmapResource(CMyDialog::kCaptionBitmap);
        const QImage image = Grab(hwnd);
        const int caption = ::GetSystemMetrics(SM_CYSIZE) + ::GetSystemMetrics(SM_CYDLGFRAME) + 1;
        const CRect button = dialog.GetCloseButton().GetRect();
        CRect whole;
        ::GetWindowRect(hwnd, &whole);
        // Columns from here on are left out, because the button is painted over the band.
        const int buttonLeft = button.left - whole.left;
        std::vector<QRgb> rows;
        for (int y = 0; y < band.height(); ++y) {
            rows.push_back(band.pixel(0, y));
        }
        for (int y = 0; y < caption; ++y) {
            // The caption's height comes from system metrics and need not equal the bitmap's, so a
            // row may match any row of the band.
            const QRgb row = image.pixel(0, y);
            EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << "row " << y;
            for (int x = 0; x < buttonLeft; ++x) {
                // ASSERT stops at the first wrong pixel instead of reporting thousands. It leaves
                // just the lambda, so Run still ends the dialog.
                ASSERT_EQ(image.pixel(x, y), row) << x << "," << y;
            }
        }
        EXPECT_EQ(image.pixel(0, 0), band.pixel(0, 0));
        // The frame's edges and the client area's colour.
        EXPECT_EQ(image.pixelColor(1, whole.Height() / 2), QColor(35, 40, 57));
        EXPECT_EQ(image.pixelColor(whole.Width() / 2, whole.Height() - 2), QColor(35, 40, 57));
        EXPECT_EQ(image.pixelColor(whole.Width() / 2, caption + 4), QColor(50, 58, 81));
    });
}

TEST_F(MyDialogTest, CaptionStaysSkinnedThroughActivationAndNotifications) {
    SkinnedDlg dialog;
    Run(dialog, [&](HWND hwnd) {
        // Default handling of WM_NCACTIVATE redraws the caption in the system's look, which would
        // replace this colour.
        const QRgb top = winui::LoadBitmapResource(CMyDialog::kCaptionBitmap).pixel(0, 0);
        ::SendMessage(hwnd, WM_NCACTIVATE, FALSE, 0);
        Pump();
        EXPECT_EQ(Grab(hwnd).pixel(40, 0), top);
        ::SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
        NMHDR header{::GetDlgItem(hwnd, IDOK), IDOK, NM_CLICK};
        ::SendMessage(hwnd, WM_NOTIFY, IDOK, reinterpret_cast<LPARAM>(&header));
        Pump();
        EXPECT_EQ(Grab(hwnd).pixel(40, 0), top);
    });
}

TEST_F(MyDialogTest, CloseButtonLightsUnderThePointer) {
    SkinnedDlg dialog;
    // Starting at -1 makes the checks for 0 fail if the steps never run.
    int normalRed = -1;
    int hotRed = -1;
    int awayRed = -1;
    bool arrow = false;
    Run(dialog, [&](HWND hwnd) {
        normalRed = RedPixels(hwnd, dialog);
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        // The wait cursor is set beforehand, so an arrow afterwards proves that the move changed
        // it.
        MouseMoveWindow(hwnd, CloseCentre(hwnd, dialog));
        Pump();
        hotRed = RedPixels(hwnd, dialog);
        arrow = ::GetCursor() == ::LoadCursor(nullptr, IDC_ARROW);
        MouseMoveWindow(hwnd, POINT{40, 60});
        Pump();
        awayRed = RedPixels(hwnd, dialog);
    });
    EXPECT_EQ(normalRed, 0);
    EXPECT_GT(hotRed, 100);
    EXPECT_TRUE(arrow);
    EXPECT_EQ(awayRed, 0);
}

TEST_F(MyDialogTest, PressInsideAndReleaseOutsideClosesNothing) {
    SkinnedDlg dialog;
    EXPECT_EQ(Run(dialog,
                  [&](HWND hwnd) {
                      const POINT centre = CloseCentre(hwnd, dialog);
                      MouseMoveWindow(hwnd, centre);
                      MouseDownWindow(hwnd, centre);
                      // The left button is passed as still held, which makes this a drag off the
                      // button.
                      MouseMoveWindow(hwnd, POINT{40, 60}, Qt::LeftButton);
                      MouseUpWindow(hwnd, POINT{40, 60});
                  }),
              IDOK);
    EXPECT_EQ(dialog.closes, 0);
}

TEST_F(MyDialogTest, ClickOnTheCloseButtonEndsWithCancel) {
    SkinnedDlg dialog;
    EXPECT_EQ(Run(dialog,
                  [&](HWND hwnd) {
                      const POINT centre = CloseCentre(hwnd, dialog);
                      MouseMoveWindow(hwnd, centre);
                      MouseDownWindow(hwnd, centre);
                      MouseUpWindow(hwnd, centre);
                  }),
              IDCANCEL);
    EXPECT_EQ(dialog.closes, 1);
}

TEST_F(MyDialogTest, CloseButtonFollowsTheDialogWhenItMoves) {
    SkinnedDlg dialog;
    EXPECT_EQ(Run(dialog,
                  [&](HWND hwnd) {
                      CRect whole;
                      ::GetWindowRect(hwnd, &whole);
                      ::SetWindowPos(hwnd, nullptr, whole.left + 70, whole.top + 40, 0, 0,
                                     SWP_NOSIZE | SWP_NOZORDER);
                      Pump();
                      // Read again after the move; whole still holds the old position, hence the
                      // added 70 and 40. A stale rectangle would also put the click 70 pixels left
                      // and 40 above the button.
                      CRect button = dialog.GetCloseButton().GetRect();
                      EXPECT_EQ(button.right, whole.right + 70 - CMyDialog::kCloseMargin);
                      EXPECT_EQ(button.top, whole.top + 40 + 4);
                      const POINT centre = CloseCentre(hwnd, dialog);
                      MouseMoveWindow(hwnd, centre);
                      MouseDownWindow(hwnd, centre);
                      MouseUpWindow(hwnd, centre);
                  }),
              IDCANCEL);
}

TEST_F(MyDialogTest, WithTrackingOffTheCloseButtonDoesNotClose) {
    SkinnedDlg dialog;
    EXPECT_EQ(Run(dialog,
                  [&](HWND hwnd) {
                      // Switched off before the pointer arrives, so hovering must not take the
                      // mouse capture either.
                      dialog.SetCloseTracking(FALSE);
                      const POINT centre = CloseCentre(hwnd, dialog);
                      MouseMoveWindow(hwnd, centre);
                      EXPECT_EQ(CWnd::GetCapture(), nullptr);
                      MouseDownWindow(hwnd, centre);
                      MouseUpWindow(hwnd, centre);
                  }),
              IDOK);
    EXPECT_EQ(dialog.closes, 0);
}

// The title as the caption draws it, and as the given font draws it, on black.
QImage TitleInk(CMyDialog* dialog, CFont* font) {
    CClientDC screen(nullptr);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap canvas;
    // Made from the screen's DC: a bitmap compatible with a fresh memory DC would be monochrome.
    canvas.CreateCompatibleBitmap(&screen, 200, 30);
    CBitmap* previous = memory.SelectObject(&canvas);
    memory.FillSolidRect(0, 0, 200, 30, RGB(0, 0, 0));
    if (font == nullptr) {
        dialog->DrawCaptionText(&memory, 200);
    } else {
        CFont* previousFont = memory.SelectObject(font);
        memory.SetBkMode(TRANSPARENT);
        memory.SetTextColor(RGB(255, 255, 255));
        // Position and flags have to agree with the caption's own drawing, as the images are
        // compared pixel by pixel.
        CRect where(10, 6, 170, 35);
        memory.DrawText("Warning 警告", &where, DT_LEFT | DT_TOP);
        memory.SelectObject(previousFont);
    }
    // canvas is destroyed before memory, so it must be deselected first.
    memory.SelectObject(previous);
    // The copy keeps the pixels after canvas is gone.
    return winui::BitmapImage(canvas)->copy();
}

TEST_F(MyDialogTest, TitleFontFollowsTheLanguage) {
    SkinnedDlg dialog;
    Run(dialog, [&](HWND hwnd) {
        ::SetWindowText(hwnd, "Warning 警告");
        CFont arial;
        arial.CreateFont(16, 0, 0, 0, 560, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "Arial");
        CFont song;
        song.CreateFont(14, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, GB2312_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "宋体");
        const QImage english = TitleInk(&dialog, nullptr);
        EXPECT_EQ(english, TitleInk(&dialog, &arial));
        // Shows that the two fonts really draw differently, so the equality above means something.
        EXPECT_NE(english, TitleInk(&dialog, &song));
        ASSERT_TRUE(GetLangTable().Load(CLangTable::kChineseLanguageId));
        // Same open dialog, new language: the font has to follow without the dialog being created
        // again.
        const QImage chinese = TitleInk(&dialog, nullptr);
        EXPECT_EQ(chinese, TitleInk(&dialog, &song));
        EXPECT_NE(chinese, english);
        GetLangTable().Load(CLangTable::kEnglishLanguageId);
    });
}

TEST_F(MyDialogTest, StaticsShowWhiteOnTheDialogColour) {
    // This box is opened by ShowWarningMsg, not Run, so the handler must close it itself with
    // Escape or the call would not return.
    modal.OnDialog(CWarringDlg::IDD, [&](HWND box) {
        Pump();
        CRect text;
        ::GetWindowRect(::GetDlgItem(box, CWarringDlg::kTextId), &text);
        CRect whole;
        ::GetWindowRect(box, &whole);
        text.OffsetRect(-whole.left, -whole.top);
        const QImage image = Grab(box);
        int light = 0;
        for (int y = text.top; y < text.bottom; ++y) {
            for (int x = text.left; x < text.right; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The background (50, 58, 81) has blue 81, and blending white into it only raises
                // that, so a lower value means dark ink.
                EXPECT_GE(pixel.blue(), 81) << "only the background and light ink";
                // The background's lightness is about 65, so above 200 only nearly white text
                // counts.
                light += pixel.lightness() > 200 ? 1 : 0;
            }
        }
        EXPECT_GT(light, 10);
        PressKey(box, VK_ESCAPE);
    });
    ShowWarningMsg(832, FALSE);
}

}  // namespace
