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

class SkinnedDlg : public CMyDialog {
public:
    SkinnedDlg() : CMyDialog(CWarringDlg::IDD) {}
    int closes = 0;

protected:
    afx_msg void OnClose() {
        ++closes;
        CMyDialog::OnClose();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SkinnedDlg, CMyDialog)
ON_WM_CLOSE()
END_MESSAGE_MAP()

// The close button's centre in window coordinates.
POINT CloseCentre(HWND dialog, const CMyDialog& skinned) {
    CRect whole;
    ::GetWindowRect(dialog, &whole);
    const CRect button = skinned.GetCloseButton().GetRect();
    return POINT{button.CenterPoint().x - whole.left, button.CenterPoint().y - whole.top};
}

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
        modal.OnDialog(CWarringDlg::IDD, [&, steps](HWND hwnd) {
            Pump();
            steps(hwnd);
            PumpFor(20);
            if (::IsWindowVisible(hwnd)) {
                dialog.EndDialog(IDOK);  // still open: the steps did not close it
            }
        });
        return dialog.DoModal();
    }
};

TEST_F(MyDialogTest, CaptionRowsAreTheBandAcrossTheWidth) {
    SkinnedDlg dialog;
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
        const int buttonLeft = button.left - whole.left;
        std::vector<QRgb> rows;
        for (int y = 0; y < band.height(); ++y) {
            rows.push_back(band.pixel(0, y));
        }
        for (int y = 0; y < caption; ++y) {
            const QRgb row = image.pixel(0, y);
            EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << "row " << y;
            for (int x = 0; x < buttonLeft; ++x) {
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

TEST_F(MyDialogTest, CloseButtonLightsUnderThePointer) {
    SkinnedDlg dialog;
    int normalRed = -1;
    int hotRed = -1;
    int awayRed = -1;
    bool arrow = false;
    Run(dialog, [&](HWND hwnd) {
        normalRed = RedPixels(hwnd, dialog);
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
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

TEST_F(MyDialogTest, StaticsShowWhiteOnTheDialogColour) {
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
                EXPECT_GE(pixel.blue(), 81) << "only the background and light ink";
                light += pixel.lightness() > 200 ? 1 : 0;
            }
        }
        EXPECT_GT(light, 10);
        PressKey(box, VK_ESCAPE);
    });
    ShowWarningMsg(832, FALSE);
}

}  // namespace
