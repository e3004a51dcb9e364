// Window DCs, custom draw and the simple controls, headless.

#include "winui/Button.h"
#include "winui/ComboBox.h"
#include "winui/DC.h"
#include "winui/Edit.h"
#include "winui/ImageList.h"
#include "winui/ListBox.h"
#include "winui/MessageMap.h"
#include "winui/ProgressCtrl.h"
#include "winui/ScrollBar.h"
#include "winui/SliderCtrl.h"
#include "winui/SpinButtonCtrl.h"
#include "winui/Static.h"
#include "winui/ToolTipCtrl.h"
#include "winui/User32.h"
#include "winui/Wnd.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/WindowState.h"
#include "winui/testkit/Paints.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace {

// Drives window DCs and controls under a QApplication and checks them three ways: by pixels of the
// grabbed widget, by the messages a parent window recorded, and by the values that getters return.
// The fixture gives each test a fresh visible 320 by 200 parent that paints itself white, and the
// tests build their controls under it or under windows of their own. Input goes in through
// SendMessage, setters or relayed messages. Repaints run later from the event loop, so a test
// either pumps the loop first or lets a grab paint at once. Paints send notifications too, so the
// recorded lists are cleared before a step that counts them.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A parent window that paints itself white and records what its children tell it.
class Parent : public CWnd {
public:
    // One shape for WM_COMMAND, the scroll messages and WM_NOTIFY, so that a test can check their
    // order in a single list. Position carries a value for the scroll messages and is 0 for the
    // others.
    struct Note {
        UINT message;
        UINT id;
        UINT code;
        int position;
    };
    std::vector<Note> notes;
    // Copies, taken before the handler runs, so a test can walk the stages after the sender's own
    // structure is gone.
    std::vector<NMCUSTOMDRAW> draws;
    // An empty function means CDRF_DODEFAULT; the notification is recorded either way.
    std::function<LRESULT(NMCUSTOMDRAW&)> onCustomDraw;
    std::function<LRESULT(NMUPDOWN&)> onDeltaPos;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_PAINT: {
                // The paint DC's lifetime is what validates the update region; without it WM_PAINT
                // would keep coming back.
                CPaintDC dc(this);
                CRect client;
                GetClientRect(&client);
                dc.FillSolidRect(&client, kWhite);
                return 0;
            }
            // Claims the erase without drawing, because WM_PAINT fills the whole client area
            // itself.
            case WM_ERASEBKGND:
                return TRUE;
            case WM_COMMAND:
                // For WM_COMMAND the low word is the control's id and the high word the
                // notification code, such as EN_CHANGE.
                notes.push_back({message, LOWORD(wParam), HIWORD(wParam), 0});
                return 0;
            case WM_HSCROLL:
            case WM_VSCROLL:
                // A scroll message carries no id, so it is looked up from the control's handle in
                // lParam. The position travels in 16 bits and goes through SHORT so that a
                // negative one keeps its sign.
                notes.push_back({message,
                                 static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam))),
                                 LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))});
                return 0;
            case WM_NOTIFY: {
                // Notification structures begin with an NMHDR, so the code is read first and only
                // then decides which larger structure the pointer is cast to.
                auto* header = reinterpret_cast<NMHDR*>(lParam);
                notes.push_back({message, static_cast<UINT>(header->idFrom), header->code, 0});
                if (header->code == NM_CUSTOMDRAW) {
                    auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
                    draws.push_back(*draw);
                    return onCustomDraw ? onCustomDraw(*draw) : CDRF_DODEFAULT;
                }
                // Without a handler this falls through to 0, which lets the spin take its step; a
                // non-zero answer refuses it.
                if (header->code == UDN_DELTAPOS && onDeltaPos) {
                    return onDeltaPos(*reinterpret_cast<NMUPDOWN*>(lParam));
                }
                return 0;
            }
            default:
                return CWnd::WindowProc(message, wParam, lParam);
        }
    }

    // Keeps the order of arrival, so that the result can be compared with an expected sequence.
    std::vector<UINT> Codes(UINT message) const {
        std::vector<UINT> codes;
        for (const Note& note : notes) {
            if (note.message == message) {
                codes.push_back(note.code);
            }
        }
        return codes;
    }
};

class ControlsTest : public ::testing::Test {
protected:
    // QApplication holds references to argc and argv for its whole life, hence the statics. Only
    // one application object may exist in a process, so it is made just when there is none and
    // then kept until the process ends.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "controls";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) {
            new QApplication(argc, argv);
        }
    }
    // A failed ASSERT here keeps the test body from running on a parent without a window. The pump
    // gets the first paint over with before a test starts to draw.
    void SetUp() override {
        ASSERT_TRUE(parent_.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200,
                                     nullptr, nullptr));
        Pump();
    }
    // Runs after the test body has returned, so the controls declared in it are already destructed
    // when their parent goes.
    void TearDown() override { parent_.DestroyWindow(); }

    // Several turns, because handling one event may post another, as an invalidation leads to a
    // paint. It does not wait for timers that are not yet due.
    static void Pump() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }
    // Renders the widget with its child widgets into an image whose origin is the widget's own
    // corner. The grab paints synchronously, so a test can read pixels without pumping first. A
    // handle with no window state gives a null image.
    static QImage Grab(HWND hwnd) {
        winui::detail::WindowState* state = winui::detail::FindWindowState(hwnd);
        return state != nullptr ? state->widget->grab().toImage() : QImage();
    }
    // QRgb holds red in the high colour byte and COLORREF in the low one, so the channels are
    // taken apart and packed again: 0xFFFF0000 becomes 0x000000FF. Alpha is dropped.
    static COLORREF At(const QImage& image, int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
    }
    // Packs x into the low word and y into the high word, as mouse messages carry them; the WORD
    // casts keep a negative coordinate from spilling into the other half.
    static LPARAM Point(int x, int y) {
        return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
    }

    Parent parent_;
};

}  // namespace

TEST_F(ControlsTest, OverlayDrawingLastsUntilTheNextInvalidation) {
    {
        // The block ends the DC before the pump, so what the grabs show has outlived the DC that
        // drew it.
        CClientDC dc(&parent_);
        // Position and size, not corners: red covers 10 to 29 both ways, so the probe at 15 is
        // inside and the one at 50 outside.
        dc.FillSolidRect(10, 10, 20, 20, kRed);
    }
    Pump();
    EXPECT_EQ(At(Grab(parent_.m_hWnd), 15, 15), kRed);
    EXPECT_EQ(At(Grab(parent_.m_hWnd), 50, 50), kWhite);

    // A flush-only repaint (no invalidation) keeps what was drawn.
    winui::detail::FindWindowState(parent_.m_hWnd)->widget->update();
    Pump();
    EXPECT_EQ(At(Grab(parent_.m_hWnd), 15, 15), kRed);

    // An invalidation of another area keeps it; one over it takes it back.
    CRect elsewhere(100, 100, 120, 120);
    parent_.InvalidateRect(&elsewhere);
    Pump();
    EXPECT_EQ(At(Grab(parent_.m_hWnd), 15, 15), kRed);
    // Now the whole client area is invalid, so the parent's white fill takes the place of the red
    // square.
    parent_.Invalidate();
    Pump();
    EXPECT_EQ(At(Grab(parent_.m_hWnd), 15, 15), kWhite);
}

TEST_F(ControlsTest, OverlayReadsBackWhatTheWindowShows) {
    // XOR drawing on a window DC works against the pixels on the screen.
    {
        CClientDC dc(&parent_);
        // Inverting turns each channel from 255 to 0 and the second call turns it back. Both
        // results depend on the DC starting from the white the parent painted and not from an
        // empty surface.
        dc.PatBlt(0, 0, 4, 4, DSTINVERT);
        EXPECT_EQ(dc.GetPixel(1, 1), RGB(0, 0, 0));
        dc.PatBlt(0, 0, 4, 4, DSTINVERT);
        EXPECT_EQ(dc.GetPixel(1, 1), kWhite);
    }
}

TEST_F(ControlsTest, SliderCustomDrawStagesAndSkipDefault) {
    CSliderCtrl slider;
    // 200 by 40 pixels, the size the handler below fills and the probes rely on.
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, CRect(10, 10, 210, 50),
                              &parent_, 1001));
    slider.SetRange(0, 100);
    slider.SetPos(50);
    // The answer at the pre-paint stage is what asks for the item stages; answering CDRF_DODEFAULT
    // there would bring none. Every item is then skipped, so the tics, which the handler does not
    // draw, stay absent.
    parent_.onCustomDraw = [](NMCUSTOMDRAW& draw) -> LRESULT {
        CDC* dc = CDC::FromHandle(draw.hdc);
        if (draw.dwDrawStage == CDDS_PREPAINT) {
            return CDRF_NOTIFYITEMDRAW;
        }
        if (draw.dwDrawStage == CDDS_ITEMPREPAINT) {
            // The channel comes before the thumb, so filling the whole client here makes a red
            // ground that the blue thumb is painted over. In the other order the thumb would be
            // lost.
            if (draw.dwItemSpec == TBCD_CHANNEL) {
                CRect all(0, 0, 200, 40);
                dc->FillSolidRect(&all, kRed);
            } else if (draw.dwItemSpec == TBCD_THUMB) {
                dc->FillSolidRect(&draw.rc, kBlue);
            }
            return CDRF_SKIPDEFAULT;
        }
        return CDRF_DODEFAULT;
    };
    slider.RedrawWindow();
    Pump();
    // Post-paint stages, if they come, are left out so that one paint gives a fixed run of four
    // entries.
    std::vector<std::pair<DWORD, DWORD_PTR>> order;
    for (const NMCUSTOMDRAW& draw : parent_.draws) {
        EXPECT_EQ(draw.hdr.idFrom, 1001u);
        if (draw.dwDrawStage == CDDS_PREPAINT || draw.dwDrawStage == CDDS_ITEMPREPAINT) {
            order.emplace_back(draw.dwDrawStage, draw.dwItemSpec);
        }
    }
    // The slider may have painted more than once, so only the last four entries are compared; this
    // check also keeps end() - 4 inside the vector.
    ASSERT_GE(order.size(), 4u);
    const std::vector<std::pair<DWORD, DWORD_PTR>> expected = {{CDDS_PREPAINT, 0},
                                                               {CDDS_ITEMPREPAINT, TBCD_CHANNEL},
                                                               {CDDS_ITEMPREPAINT, TBCD_TICS},
                                                               {CDDS_ITEMPREPAINT, TBCD_THUMB}};
    EXPECT_EQ(std::vector(order.end() - 4, order.end()), expected);

    // Skipped tics and default parts leave only what the parent drew.
    const QImage image = Grab(slider.m_hWnd);
    CRect thumb;
    // At position 50 of 100 the thumb stands near the middle, well away from the two red probes at
    // x 3 and x 190.
    slider.GetThumbRect(&thumb);
    EXPECT_EQ(At(image, thumb.CenterPoint().x, thumb.CenterPoint().y), kBlue);
    EXPECT_EQ(At(image, 3, 38), kRed);  // where a tic would be
    EXPECT_EQ(At(image, 190, 20), kRed);

    // CDRF_SKIPDEFAULT at the pre-paint stage: no item stage, nothing drawn.
    parent_.draws.clear();
    // The list was emptied first because the earlier paints, the grab's included, had recorded
    // item stages that would fail the loop below.
    parent_.onCustomDraw = [](NMCUSTOMDRAW&) -> LRESULT { return CDRF_SKIPDEFAULT; };
    slider.RedrawWindow();
    Pump();
    for (const NMCUSTOMDRAW& draw : parent_.draws) {
        EXPECT_EQ(draw.dwDrawStage, CDDS_PREPAINT);
    }
}

TEST_F(ControlsTest, SliderChannelPressPagesTowardThePointerAndReportsTheMove) {
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 30), &parent_, 1002));
    slider.SetRange(0, 100);
    slider.SetPos(20);
    EXPECT_EQ(slider.GetPageSize(), 20);  // a fifth of the range
    slider.SetPageSize(55);
    // The press lands on the channel to the right of the thumb, so the slider pages up by 55: 20 +
    // 55 = 75.
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(150, 15));
    EXPECT_EQ(slider.GetPos(), 75);
    slider.SendMessage(WM_LBUTTONUP, 0, Point(150, 15));
    const std::vector<UINT> scrolls = parent_.Codes(WM_HSCROLL);
    // The press reports the page step, and the release adds the end of tracking and then
    // NM_RELEASEDCAPTURE as a separate WM_NOTIFY.
    EXPECT_EQ(scrolls, (std::vector<UINT>{TB_PAGEDOWN, TB_ENDTRACK}));
    EXPECT_EQ(parent_.Codes(WM_NOTIFY).back(), NM_RELEASEDCAPTURE);

    // Dragging the thumb reports every position, then the final one and the end.
    parent_.notes.clear();
    CRect thumb;
    // Read again here, as the page step has moved the thumb to 75.
    slider.GetThumbRect(&thumb);
    const CPoint centre = thumb.CenterPoint();
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(centre.x, centre.y));
    // 93 pixels to the left take the position from 75 down to 25. Fifty steps in 93 pixels is
    // about 1.86 pixels a step, so the full range covers about 186 of the 200 pixels.
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(centre.x - 93, centre.y));
    EXPECT_EQ(slider.GetPos(), 25);
    slider.SendMessage(WM_LBUTTONUP, 0, Point(centre.x - 93, centre.y));
    // The press on the thumb reports nothing by itself. The loop is not pumped between the clear
    // and this count, since a paint would add NM_CUSTOMDRAW notes to the same list.
    ASSERT_EQ(parent_.notes.size(), 4u);
    EXPECT_EQ(parent_.notes[0].code, TB_THUMBTRACK);
    EXPECT_EQ(parent_.notes[0].position, 25);
    EXPECT_EQ(parent_.notes[1].code, TB_THUMBPOSITION);
    EXPECT_EQ(parent_.notes[1].position, 25);
    EXPECT_EQ(parent_.notes[2].code, TB_ENDTRACK);
    EXPECT_EQ(parent_.notes[3].code, NM_RELEASEDCAPTURE);

    // Positions are clamped to the range.
    slider.SetPos(500);
    EXPECT_EQ(slider.GetPos(), 100);
    // Changing the range clamps the position already held: 100 lies above the new upper end and
    // becomes 60.
    slider.SetRange(10, 60);
    EXPECT_EQ(slider.GetPos(), 60);
}

TEST_F(ControlsTest, ComboSelectStringSearchesPrefixesAfterTheStartAndWraps) {
    struct Case {
        // The search begins at the item after this one, so -1 begins at item 0.
        int startAfter;
        const char* text;
        bool exact;
        // The index found, or -1 for no match, which is also the value of CB_ERR.
        int expected;
    };
    const QStringList items = {"Apple", "apricot", "Banana", "apple pie"};
    // From 1, "ap" tries Banana and then finds "apple pie" at 3; from 3 it wraps round to 0. "BAN"
    // from 2 finds item 2 itself, because the starting item is tried last. An exact "apple" from 0
    // passes over "apple pie" and comes back to "Apple". Case is ignored in both modes, and the
    // start of 17, beyond the list, still finds item 3.
    const Case cases[] = {
        {-1, "ap", false, 0}, {0, "ap", false, 1},       {1, "ap", false, 3},
        {3, "ap", false, 0},  {2, "BAN", false, 2},      {0, "zz", false, -1},
        {-1, "", false, 0},   {-1, "APPLE", true, 0},    {0, "apple", true, 0},
        {0, "app", true, -1}, {17, "apple p", false, 3},
    };
    for (const Case& c : cases) {
        // The search rule is checked as a plain function first, so a failure further down points
        // to the combo box and not to the matching.
        EXPECT_EQ(winui::FindListString(items, c.startAfter, QString::fromUtf8(c.text), c.exact),
                  c.expected)
            << c.startAfter << " " << c.text;
    }

    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 150, 200),
                             &parent_, 1003));
    // The combo has no sort style, so the items keep the indices used in the table above.
    for (const QString& item : items) {
        combo.AddString(item.toUtf8().constData());
    }
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);  // adding selects nothing
    // Starting after item 0, the first match is "apricot" at 1, as in the table's second case.
    EXPECT_EQ(combo.SelectString(0, "ap"), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.SelectString(0, "zz"), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), 1);  // a failed search keeps the selection
    CString text;
    combo.GetLBText(3, text);
    EXPECT_EQ(text, "apple pie");
    // Index 9 is beyond the four items: the call fails and also clears the selection, unlike a
    // failed SelectString, which keeps it.
    EXPECT_EQ(combo.SetCurSel(9), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    // Selection by code is silent; a user's choice tells the parent.
    EXPECT_TRUE(parent_.Codes(WM_COMMAND).empty());
    // Takes the path of a choice made in the list, with the item's index in wParam; unlike
    // SetCurSel it notifies the parent.
    combo.SendMessage(winui::kComboUserChoice, 2, 0);
    EXPECT_EQ(combo.GetCurSel(), 2);
    ASSERT_FALSE(parent_.notes.empty());
    EXPECT_EQ(parent_.notes.front().id, 1003u);
    EXPECT_EQ(parent_.notes.front().code, static_cast<UINT>(CBN_SELCHANGE));
    // Dropping the list down and closing it are told too.
    parent_.notes.clear();
    combo.ShowDropDown(TRUE);
    EXPECT_TRUE(combo.GetDroppedState());
    combo.ShowDropDown(FALSE);
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(parent_.Codes(WM_COMMAND),
              (std::vector<UINT>{static_cast<UINT>(CBN_DROPDOWN), static_cast<UINT>(CBN_CLOSEUP)}));
}

namespace {

// An edit that takes only digits, as a subclass filters WM_CHAR.
class DigitsEdit : public CEdit {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Codes below 0x20 pass, so that Backspace and other control characters still reach the
        // edit. Returning 0 without calling the base class drops the character before the edit
        // sees it.
        if (message == WM_CHAR && wParam >= 0x20 && (wParam < '0' || wParam > '9')) {
            return 0;
        }
        return CEdit::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

TEST_F(ControlsTest, EditFiltersCharactersByWmCharAndKeepsItsByteLimit) {
    DigitsEdit edit;
    ASSERT_TRUE(
        edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 100, 24), &parent_, 1004));
    edit.LimitText(3);
    // 'a' and '-' stop at the subclass. '1', '2' and '3' fill the limit of three, so '4' reaches
    // the edit and is refused there, which gives EN_MAXTEXT.
    for (char ch : {'1', 'a', '2', '-', '3', '4'}) {
        edit.SendMessage(WM_CHAR, static_cast<WPARAM>(ch), 1);
    }
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, "123");
    // The limit holds for typing, not for a text the program sets.
    edit.SetWindowText("12345");
    edit.GetWindowText(text);
    EXPECT_EQ(text, "12345");
    edit.SetWindowText("123");
    const std::vector<UINT> codes = parent_.Codes(WM_COMMAND);
    // Three typed digits and two SetWindowText calls make five changes; the refused characters add
    // none.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<UINT>(EN_CHANGE)), 5);
    EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<UINT>(EN_MAXTEXT)), codes.end());
    for (const Parent::Note& note : parent_.notes) {
        EXPECT_EQ(note.id, 1004u);
    }

    // ES_NUMBER refuses letters by itself; SetWindowText is reported as a change.
    parent_.notes.clear();
    CEdit number;
    ASSERT_TRUE(
        number.Create(WS_CHILD | WS_VISIBLE | ES_NUMBER, CRect(0, 30, 100, 54), &parent_, 1005));
    // The letter is refused by the style alone, as this is a plain CEdit without the filtering
    // subclass.
    number.SendMessage(WM_CHAR, 'x', 1);
    number.SendMessage(WM_CHAR, '7', 1);
    number.GetWindowText(text);
    EXPECT_EQ(text, "7");
    number.SetWindowText("42");
    EXPECT_EQ(parent_.Codes(WM_COMMAND).back(), static_cast<UINT>(EN_CHANGE));
    // The caret goes to the end with SetSel(-1) as the framework passes it.
    number.SetSel(static_cast<DWORD>(-1));
    int start = 0;
    int end = 0;
    // The text is "42", so a caret at the end reads as an empty selection from 2 to 2.
    number.GetSel(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
}

TEST_F(ControlsTest, SpinAsksTheParentAndUpdatesItsBuddy) {
    CEdit buddy;
    ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 22), &parent_, 1006));
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT,
                            CRect(0, 0, 16, 22), &parent_, 1007));
    int lower = 0;
    int upper = 0;
    spin.GetRange(lower, upper);
    EXPECT_EQ(lower, 100);  // the default range runs downward
    EXPECT_EQ(upper, 0);
    // The buddy comes before the range and position, because SetPos writes its number into the
    // buddy that is set at that time.
    spin.SetBuddy(&buddy);
    spin.SetRange(0, 10);
    spin.SetPos(9);
    CString text;
    buddy.GetWindowText(text);
    EXPECT_EQ(text, "9");
    CRect buddyRect;
    buddy.GetWindowRect(&buddyRect);
    EXPECT_EQ(buddyRect.Width(), 80 - 16);  // the buddy gave up the spin's width

    // The first step goes from 9 to 10. The second would give 11, which is past the upper end, so
    // the position stays. Each press is released at once, before the loop can run any auto-repeat.
    spin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(8, 2));  // upper half: up
    spin.SendMessage(WM_LBUTTONUP, 0, Point(8, 2));
    EXPECT_EQ(spin.GetPos(), 10);
    spin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(8, 2));  // at the top: stays
    spin.SendMessage(WM_LBUTTONUP, 0, Point(8, 2));
    EXPECT_EQ(spin.GetPos(), 10);
    buddy.GetWindowText(text);
    EXPECT_EQ(text, "10");
    const std::vector<UINT> notifies = parent_.Codes(WM_NOTIFY);
    // The parent is asked both times, also for the step that the range then holds back.
    EXPECT_EQ(std::count(notifies.begin(), notifies.end(), UDN_DELTAPOS), 2);
    EXPECT_EQ(parent_.Codes(WM_VSCROLL).front(), SB_THUMBPOSITION);

    // A parent that answers UDN_DELTAPOS with non-zero refuses the step.
    parent_.onDeltaPos = [](NMUPDOWN&) -> LRESULT { return 1; };
    // y 20 in a control 22 pixels high is the lower half, so an accepted step would have given 9.
    spin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(8, 20));
    spin.SendMessage(WM_LBUTTONUP, 0, Point(8, 20));
    EXPECT_EQ(spin.GetPos(), 10);
}

TEST_F(ControlsTest, ProgressListBoxAndScrollBarKeepWin32Semantics) {
    CProgressCtrl progress;
    ASSERT_TRUE(
        progress.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CRect(0, 0, 102, 12), &parent_, 1008));
    progress.SetRange(0, 100);
    // SetPos returns the position before the call, here the initial 0, and not the clamped new
    // one.
    EXPECT_EQ(progress.SetPos(150), 0);
    EXPECT_EQ(progress.GetPos(), 100);  // clamped
    progress.SetPos(95);
    progress.SetStep(10);
    // 95 + 10 = 105 passes the upper end by 5, and that excess is counted from the lower end,
    // giving 5.
    progress.StepIt();
    EXPECT_EQ(progress.GetPos(), 5);  // past the end it starts again
    progress.SetBarColor(kRed);
    // Half of a bar 102 pixels wide ends near x 51, so the probe at 20 is filled and the one at 80
    // is not.
    progress.SetPos(50);
    progress.RedrawWindow();
    Pump();
    const QImage bar = Grab(progress.m_hWnd);
    EXPECT_EQ(At(bar, 20, 6), kRed);
    EXPECT_NE(At(bar, 80, 6), kRed);

    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_SORT, CRect(0, 20, 100, 120),
                            &parent_, 1009));
    // Sorting ignores case and gives Apple, fig, pear, so the indices below are places in that
    // order and not the order of adding.
    list.AddString("pear");
    list.AddString("Apple");
    list.AddString("fig");
    CString first;
    list.GetText(0, first);
    EXPECT_EQ(first, "Apple");
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    // Both searches ignore case as well: "PE" is a prefix of pear at 2, and "FIG" equals fig at 1.
    EXPECT_EQ(list.SelectString(-1, "PE"), 2);
    EXPECT_EQ(list.FindStringExact(-1, "FIG"), 1);
    list.SetItemData(1, 0xBEEF);
    EXPECT_EQ(list.GetItemData(1), 0xBEEFu);

    CScrollBar scroll;
    ASSERT_TRUE(
        scroll.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 130, 200, 146), &parent_, 1010));
    // The values after the mask are minimum 0, maximum 99, page 10 and position 95. The highest
    // position that still shows a full page is 99 - 10 + 1 = 90, so 95 is pulled back to 90.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95, 0};
    scroll.SetScrollInfo(&info);
    EXPECT_EQ(scroll.GetScrollPos(), 90);  // the last page starts at 90
    EXPECT_EQ(scroll.GetScrollLimit(), 90);
    // Window scroll bars keep what was set.
    SCROLLINFO window{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 500, 0, 120, 0};
    ::SetScrollInfo(parent_.m_hWnd, SB_VERT, &window, TRUE);
    EXPECT_EQ(::GetScrollPos(parent_.m_hWnd, SB_VERT), 120);
}

TEST_F(ControlsTest, ImageListMasksByColourAndDrawsTransparently) {
    CBitmap strip;
    strip.CreateBitmap(4, 2, 1, 32, nullptr);
    {
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        CBitmap* old = memory.SelectObject(&strip);
        // A bitmap created without bits has undefined contents, so every pixel is set to the mask
        // colour before the two visible ones are placed.
        memory.FillSolidRect(0, 0, 4, 2, RGB(0xCD, 0xCD, 0xCD));  // the mask colour
        memory.SetPixel(0, 0, kRed);
        memory.SetPixel(3, 1, kBlue);
        // The strip is taken out of the DC before the image list reads it, as a bitmap may be
        // selected into only one DC at a time.
        memory.SelectObject(old);
    }
    CImageList images;
    ASSERT_TRUE(images.Create(2, 2, ILC_COLOR24 | ILC_MASK, 2, 2));
    // Add returns the index of the first new image. The strip is 4 pixels wide and a cell is 2, so
    // this one call adds two images.
    EXPECT_EQ(images.Add(&strip, RGB(0xCD, 0xCD, 0xCD)), 0);
    EXPECT_EQ(images.GetImageCount(), 2);
    EXPECT_EQ(CImageList::FromHandle(images.m_hImageList)->GetImageCount(), 2);

    CBitmap target;
    target.CreateBitmap(4, 2, 1, 32, nullptr);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&target);
    dc.FillSolidRect(0, 0, 4, 2, kWhite);
    // Image 0 is the strip's left half: red at its (0, 0), and the mask colour elsewhere, which
    // lets the white show.
    images.Draw(&dc, 0, CPoint(0, 0), ILD_TRANSPARENT);
    // Image 1 is the right half drawn at x 2, so the strip's blue pixel at (3, 1) lands on the
    // same coordinates. With no background colour set, ILD_NORMAL leaves masked pixels alone just
    // as ILD_TRANSPARENT does.
    images.Draw(&dc, 1, CPoint(2, 0), ILD_NORMAL);
    EXPECT_EQ(dc.GetPixel(0, 0), kRed);
    EXPECT_EQ(dc.GetPixel(1, 0), kWhite);  // masked
    EXPECT_EQ(dc.GetPixel(3, 1), kBlue);
    EXPECT_EQ(dc.GetPixel(2, 0), kWhite);
    // With a background colour, ILD_NORMAL fills the masked pixels.
    images.SetBkColor(kBlue);
    // Drawn over the earlier result: pixel (1, 0) was white because it is masked, and the
    // background colour now covers it.
    images.Draw(&dc, 0, CPoint(0, 0), ILD_NORMAL);
    EXPECT_EQ(dc.GetPixel(1, 0), kBlue);
    // Puts the original bitmap back, so the target is no longer selected when the DC and the
    // bitmap are destroyed.
    dc.SelectObject(old);
}

namespace {

class PaintedButton : public CButton {
public:
    // One entry for each paint, so the last one tells the state of the latest drawing.
    std::vector<UINT> states;
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        states.push_back(item->itemState);
        CDC* dc = CDC::FromHandle(item->hDC);
        // The fill colour stands for ODS_SELECTED, so a grab alone shows which state was drawn.
        dc->FillSolidRect(&item->rcItem, (item->itemState & ODS_SELECTED) != 0 ? kBlue : kRed);
    }
};

}  // namespace

TEST_F(ControlsTest, OwnerDrawnButtonPaintsThroughItsDrawItem) {
    PaintedButton button;
    ASSERT_TRUE(button.Create("x", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(20, 20, 80, 50),
                              &parent_, 1011));
    button.RedrawWindow();
    Pump();
    ASSERT_FALSE(button.states.empty());
    // The button is 60 by 30, so this probes its centre.
    EXPECT_EQ(At(Grab(button.m_hWnd), 30, 15), kRed);
    // Sets the pressed look without a click, so the parent is not told of one.
    button.SetState(TRUE);
    button.RedrawWindow();
    Pump();
    EXPECT_NE(button.states.back() & ODS_SELECTED, 0u);
    EXPECT_EQ(At(Grab(button.m_hWnd), 30, 15), kBlue);
}

TEST_F(ControlsTest, ToolTipShowsTheToolsTextAfterTheDelayAndHidesOnPress) {
    CButton target;
    ASSERT_TRUE(target.Create("tool", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 24), &parent_, 1012));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&parent_, TTS_ALWAYSTIP));
    ASSERT_TRUE(tip.AddTool(&target, "first text"));
    // A short delay keeps the wait below brief; it has to be set before the mouse move that starts
    // the tip.
    tip.SetDelayTime(TTDT_INITIAL, 10);
    tip.SetTipTextColor(RGB(0, 128, 255));
    // Replaces the text given to AddTool, so the count stays at one and the tip must show the new
    // text.
    tip.UpdateTipText("second text", &target);
    EXPECT_EQ(tip.GetToolCount(), 1);

    MSG move{target.m_hWnd, WM_MOUSEMOVE, 0, Point(5, 5), 0, {5, 5}};
    tip.RelayEvent(&move);
    // Leaves as soon as the text appears. The 200 turns sleep 2 ms each, so a tip that does not
    // come fails the test after at least 400 ms instead of hanging it.
    for (int i = 0; i < 200 && tip.GetShownText().IsEmpty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    EXPECT_EQ(tip.GetShownText(), "second text");
    MSG press{target.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5), 0, {5, 5}};
    tip.RelayEvent(&press);
    EXPECT_TRUE(tip.GetShownText().IsEmpty());
    // An inactive tip never shows.
    tip.Activate(FALSE);
    tip.RelayEvent(&move);
    // Twenty turns sleep at least 40 ms, four times the 10 ms delay, so an active tip would have
    // appeared by now.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    EXPECT_TRUE(tip.GetShownText().IsEmpty());
}

namespace {

// Erases blue through its DC, then paints a red corner: both land, erase first.
class ErasingWindow : public CWnd {
public:
    std::vector<UINT> order;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The erase message carries its DC in wParam, and drawing goes to that one; returning TRUE
        // tells the window that the background is done.
        if (message == WM_ERASEBKGND) {
            order.push_back(message);
            CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
            CRect client;
            GetClientRect(&client);
            dc->FillSolidRect(&client, kBlue);
            return TRUE;
        }
        if (message == WM_PAINT) {
            order.push_back(message);
            CPaintDC dc(this);
            // Only the corner is painted, so the rest of the client area shows whether the erase
            // survived.
            dc.FillSolidRect(0, 0, 10, 10, kRed);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

TEST_F(ControlsTest, EraseThenPaintBothReachTheWindow) {
    ErasingWindow window;
    ASSERT_TRUE(window.CreateEx(0, "AfxWnd", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 40, 40,
                                parent_.m_hWnd, nullptr));
    Pump();
    // Forgets the first paint, so that the order checked below belongs to the invalidation that
    // follows.
    window.order.clear();
    // TRUE asks for the background to be erased as well; without it only WM_PAINT would be due.
    window.Invalidate(TRUE);
    const QImage image = Grab(window.m_hWnd);  // paints now: erase, then paint
    EXPECT_EQ(At(image, 5, 5), kRed);
    EXPECT_EQ(At(image, 30, 30), kBlue);
    // Later paints may add entries, so just the first pair is compared.
    ASSERT_GE(window.order.size(), 2u);
    EXPECT_EQ(window.order[0], WM_ERASEBKGND);
    EXPECT_EQ(window.order[1], WM_PAINT);
}

TEST_F(ControlsTest, AWorkerThreadDrawsOnAWindowDc) {
    std::atomic<bool> done{false};
    // The worker gets the bare handle, so it does not touch the CWnd object from its own thread.
    const HWND hwnd = parent_.m_hWnd;
    // The lambda captures locals by reference, so the thread must be joined before this function
    // returns by any path.
    std::thread worker([&] {
        HDC dc = ::GetDC(hwnd);
        HBRUSH brush = ::CreateSolidBrush(kRed);
        const RECT rect{40, 40, 60, 60};
        ::FillRect(dc, &rect, brush);
        ::ReleaseDC(hwnd, dc);
        ::DeleteObject(brush);
        // Set last, after the DC is released, so the loops below go on serving events until all
        // the worker's calls have returned.
        done = true;
    });
    // The worker's window calls run here, on the GUI thread, while it waits for them.
    QElapsedTimer waited;
    waited.start();
    // Joining here at once would deadlock: the worker waits for this thread to handle its calls.
    // The limit only decides whether the test passes.
    while (!done && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    // Read before the second loop, which would otherwise hide a worker that finished too late.
    const bool served = done;
    // A worker still waiting is served until it ends, then joined: it never outlives the test.
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Comes before the ASSERT, because ASSERT returns from the function on failure, and destroying
    // a thread that is still joinable ends the process.
    worker.join();
    ASSERT_TRUE(served) << "the worker's window calls did not complete within 20 s";
    Pump();
    // The rectangle runs from 40 up to but not including 60, so 50 is inside it and 70 outside.
    EXPECT_EQ(At(Grab(hwnd), 50, 50), kRed);
    EXPECT_EQ(At(Grab(hwnd), 70, 70), kWhite);
}

TEST_F(ControlsTest, DrawingAfterARepaintReadsTheRepaintedWindow) {
    {
        CClientDC dc(&parent_);
        dc.FillSolidRect(0, 0, 10, 10, kRed);
    }
    parent_.Invalidate();
    Pump();
    // The red square is gone from the screen; XOR now works on the white that is there.
    CClientDC dc(&parent_);
    // Red left over from the first DC would invert to cyan, RGB(0, 255, 255); black shows that the
    // DC read the repainted white.
    dc.PatBlt(0, 0, 10, 10, DSTINVERT);
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(0, 0, 0));
}

TEST_F(ControlsTest, AutoBuddySpinTakesTheWindowCreatedBeforeIt) {
    CEdit buddy;
    ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 22), &parent_, 1013));
    CSpinButtonCtrl spin;
    // UDS_AUTOBUDDY picks the window just before the spin in the stacking order, so the edit must
    // be created right before it. SetBuddy is not called here.
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT,
                            CRect(80, 0, 96, 22), &parent_, 1014));
    ASSERT_NE(spin.GetBuddy(), nullptr);
    EXPECT_EQ(spin.GetBuddy()->m_hWnd, buddy.m_hWnd);
    spin.SetRange(0, 99);
    // The text goes into the edit directly and not through SetPos, so the spin can learn of 41
    // only by reading its buddy.
    buddy.SetWindowText("41");
    EXPECT_EQ(spin.GetPos(), 41);  // the position follows what the buddy holds
}

namespace {

// A scrolling form: its vertical bar reports to it; it moves the bar itself.
class ScrollingForm : public CWnd {
public:
    std::vector<UINT> codes;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_VSCROLL) {
            codes.push_back(LOWORD(wParam));
            EXPECT_EQ(lParam, 0);  // a window's own bar, not a control
            // A window's bar does not move by itself on a line step; the owner has to set the new
            // position. The other codes are recorded without moving it.
            if (LOWORD(wParam) == SB_LINEDOWN) {
                SetScrollPos(SB_VERT, GetScrollPos(SB_VERT) + 1);
            }
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int GetScrollPos(int bar) { return ::GetScrollPos(m_hWnd, bar); }
    void SetScrollPos(int bar, int position) { ::SetScrollPos(m_hWnd, bar, position, TRUE); }
};

}  // namespace

TEST_F(ControlsTest, WindowScrollBarShowsWhenItsRangeScrollsAndReportsToTheWindow) {
    ScrollingForm form;
    ASSERT_TRUE(form.CreateEx(0, "AfxWnd", nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 120,
                              100, parent_.m_hWnd, nullptr));
    // Looked up afresh at each use, since the Qt scroll bar may not exist until the range calls
    // for one; the result is null until then.
    auto bar = [&]() -> QScrollBar* {
        QWidget* widget = winui::detail::FindWindowState(form.m_hWnd)->widget;
        return widget->findChild<QScrollBar*>();
    };
    // The range 0 to 99 holds 100 units and the page shows all 100 of them.
    SCROLLINFO fits{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 99, 100, 0, 0};
    ::SetScrollInfo(form.m_hWnd, SB_VERT, &fits, TRUE);
    EXPECT_TRUE(bar() == nullptr || bar()->isHidden());  // nothing to scroll: no bar

    // 300 units with a page of 100, so the position can run from 0 to 200; it starts at 10.
    SCROLLINFO tall{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 299, 100, 10, 0};
    ::SetScrollInfo(form.m_hWnd, SB_VERT, &tall, TRUE);
    ASSERT_NE(bar(), nullptr);
    EXPECT_FALSE(bar()->isHidden());
    // The form is 120 pixels wide and QRect::right() gives the last pixel inside the rectangle,
    // hence 119.
    EXPECT_EQ(bar()->geometry().right(), 119);  // along the client area's right edge
    // Acts as a click on the down arrow: the form hears SB_LINEDOWN, moves from 10 to 11, then
    // hears SB_ENDSCROLL.
    bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(form.codes, (std::vector<UINT>{SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(form.GetScrollPos(SB_VERT), 11);
    // The form set the position through Win32, so this checks that the Qt bar follows it.
    EXPECT_EQ(bar()->value(), 11);

    ::ShowScrollBar(form.m_hWnd, SB_VERT, FALSE);
    EXPECT_TRUE(bar()->isHidden());
    // Hiding the bar must not lose its data: the range and page are read back while it is hidden.
    SCROLLINFO read{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(form.m_hWnd, SB_VERT, &read);
    EXPECT_EQ(read.nMax, 299);
    EXPECT_EQ(read.nPage, 100u);
}

namespace {

// A skinned slider: it paints channel and thumb itself through the reflected NM_CUSTOMDRAW.
class SkinnedSlider : public CSliderCtrl {
public:
    // The item state at each paint of the thumb, the latest last.
    std::vector<UINT> thumbStates;

protected:
    // Runs when the parent hands NM_CUSTOMDRAW back to the slider. The value left in result
    // becomes the answer to the notification, so it is set on every path.
    void OnCustomDraw(NMHDR* header, LRESULT* result) {
        auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(header);
        *result = CDRF_DODEFAULT;
        if (draw->dwDrawStage == CDDS_PREPAINT) {
            *result = CDRF_NOTIFYITEMDRAW;
        } else if (draw->dwDrawStage == CDDS_ITEMPREPAINT) {
            CDC* dc = CDC::FromHandle(draw->hdc);
            // Fills the whole client and not just the channel's rectangle; the thumb comes later
            // in the same paint and goes on top.
            if (draw->dwItemSpec == TBCD_CHANNEL) {
                CRect client;
                GetClientRect(&client);
                dc->FillSolidRect(&client, kRed);
            } else if (draw->dwItemSpec == TBCD_THUMB) {
                thumbStates.push_back(draw->uItemState);
                dc->FillSolidRect(&draw->rc, kBlue);
            }
            *result = CDRF_SKIPDEFAULT;
        }
    }
    DECLARE_MESSAGE_MAP()
};

// The reflected entry routes the slider's own notification to its handler; an ordinary ON_NOTIFY
// entry would belong in the parent's map.
BEGIN_MESSAGE_MAP(SkinnedSlider, CSliderCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &SkinnedSlider::OnCustomDraw)
END_MESSAGE_MAP()

}  // namespace

TEST_F(ControlsTest, ReflectedCustomDrawLetsTheSliderSkinItself) {
    CWnd host;  // a parent with no handler of its own: the notification is reflected
    ASSERT_TRUE(host.CreateEx(0, "AfxWnd", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 300, 100,
                              parent_.m_hWnd, nullptr));
    SkinnedSlider slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 30), &host, 1015));
    slider.SetRange(0, 100);
    slider.SetPos(50);
    // The grab paints at once, so the skin has already run when the thumb is probed and its states
    // are read.
    const QImage idle = Grab(slider.m_hWnd);
    CRect thumb;
    slider.GetThumbRect(&thumb);
    EXPECT_EQ(At(idle, thumb.CenterPoint().x, thumb.CenterPoint().y), kBlue);
    EXPECT_EQ(At(idle, 2, 2), kRed);
    ASSERT_FALSE(slider.thumbStates.empty());
    EXPECT_EQ(slider.thumbStates.back() & CDIS_SELECTED, 0u);
    // While the thumb is held it is drawn selected.
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                       Point(thumb.CenterPoint().x, thumb.CenterPoint().y));
    // The image is not used: the grab is there to force a paint while the button is still down.
    Grab(slider.m_hWnd);
    EXPECT_NE(slider.thumbStates.back() & CDIS_SELECTED, 0u);
    slider.SendMessage(WM_LBUTTONUP, 0, Point(thumb.CenterPoint().x, thumb.CenterPoint().y));
}

TEST_F(ControlsTest, SliderSelectionRangeShowsInTheChannel) {
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_ENABLESELRANGE | TBS_NOTICKS,
                              CRect(0, 0, 200, 30), &parent_, 1016));
    slider.SetRange(0, 100);
    // Keeps the thumb at the left end, away from both points probed below.
    slider.SetPos(0);
    slider.SetSelection(40, 80);
    CRect channel;
    slider.GetChannelRect(&channel);
    const int middle = channel.CenterPoint().y;
    // Position 60 lies within the selection of 40 to 80, and 20 outside it. Multiplying before
    // dividing keeps the integer result exact to a pixel: a channel 180 wide gives 108.
    const int inside = channel.left + (channel.Width() * 60) / 100;
    const int outside = channel.left + (channel.Width() * 20) / 100;
    const QImage image = Grab(slider.m_hWnd);
    EXPECT_EQ(At(image, inside, middle), ::GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(At(image, outside, middle), ::GetSysColor(COLOR_WINDOW));
}

namespace {

// A dark dialog-like parent that gives its statics its own brush, as skinned pages do.
class DarkParent : public CWnd {
public:
    static constexpr COLORREF kDark = RGB(50, 58, 81);
    static constexpr COLORREF kInk = RGB(255, 255, 0);
    // Made once with the object and handed out for each colour request, so it has to outlive the
    // windows that paint with it; the destructor deletes it.
    HBRUSH brush = ::CreateSolidBrush(kDark);
    // When false, the request goes on to CWnd, so the controls take their default colours.
    bool answerCtlColor = true;
    bool hollowBrush = false;  // answers with the null brush
    ~DarkParent() override { ::DeleteObject(brush); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_ERASEBKGND: {
                CRect client;
                GetClientRect(&client);
                // Paints the ground that a control with a see-through background has to show.
                CDC::FromHandle(reinterpret_cast<HDC>(wParam))->FillSolidRect(&client, kDark);
                return TRUE;
            }
            case WM_CTLCOLORSTATIC:
                if (!answerCtlColor) {
                    break;
                }
                ::SetTextColor(reinterpret_cast<HDC>(wParam), kInk);
                ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
                // The returned brush fills the control's background, while the text colour and
                // mode were set on the DC beforehand. The null brush is a stock object, so the
                // destructor has only its own brush to delete.
                return reinterpret_cast<LRESULT>(hollowBrush ? ::GetStockObject(NULL_BRUSH)
                                                             : brush);
            default:
                break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

TEST_F(ControlsTest, CheckBoxesRadiosAndGroupCaptionsShowTheParentsBackground) {
    DarkParent dark;
    ASSERT_TRUE(dark.CreateEx(0, "AfxWnd", "dark", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, nullptr,
                              nullptr));
    CButton check, radio, group;
    CSliderCtrl slider;
    ASSERT_TRUE(
        slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, CRect(210, 10, 310, 50), &dark, 14));
    // Automatic tics over 0 to 4 give five marks.
    slider.SetRange(0, 4);
    ASSERT_TRUE(check.Create("Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX,
                             CRect(10, 10, 150, 30), &dark, 11));
    ASSERT_TRUE(radio.Create("Radio", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON,
                             CRect(10, 40, 150, 60), &dark, 12));
    ASSERT_TRUE(group.Create("Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(10, 80, 200, 180),
                             &dark, 13));
    Pump();
    // A grab of the parent includes its children, so all the probes below use the parent's
    // coordinates.
    const QImage image = Grab(dark.m_hWnd);
    // Right of each label, inside the control: nothing but background.
    EXPECT_EQ(At(image, 140, 20), DarkParent::kDark);
    EXPECT_EQ(At(image, 140, 50), DarkParent::kDark);
    // The group box caption's band, above its text.
    EXPECT_EQ(At(image, 19, 80), DarkParent::kDark);
    // Tic marks in the parent's text colour.
    int ticPixels = 0;
    // Scans the slider's whole rectangle and counts matches, so the test does not depend on where
    // exactly the tics are drawn.
    for (int y = 10; y < 50; ++y) {
        for (int x = 210; x < 310; ++x) {
            ticPixels += At(image, x, y) == DarkParent::kInk ? 1 : 0;
        }
    }
    EXPECT_GT(ticPixels, 5);
    // The controls are destructed before the parent, as they were declared after it; destroying
    // the window here takes their windows down while all the objects still exist.
    dark.DestroyWindow();
}

namespace {

// Counts the paints of one window's widgets.
class PaintCounter : public QObject {
public:
    // Installed on the application object, so the filter sees paint events of every widget on the
    // GUI thread and must sort out its own window's.
    explicit PaintCounter(QWidget* window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    // Stops the application from calling a filter whose object is going away.
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int paints = 0;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            // window() gives the top-level widget, so paints of child controls count as well as
            // those of the window itself.
            if (widget != nullptr && widget->window() == window_) {
                ++paints;
            }
        }
        // Lets the event go on to its widget; returning true would swallow the paint.
        return false;
    }

private:
    // Only compared, so it does no harm that the window is destroyed before the counter.
    QWidget* window_;
};

// Turns of the event loop, each letting a scheduled repaint happen.
void IdleTurns(int turns) {
    for (int i = 0; i < turns; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
    }
}

}  // namespace

TEST_F(ControlsTest, AnIdleWindowOfControlsDoesNotRepaint) {
    QApplication::setCursorFlashTime(0);  // a blinking caret would repaint its edit
    // Both ways are run, as answering the colour request and leaving it to the defaults give the
    // controls different colours to settle on.
    for (bool answer : {true, false}) {
        DarkParent dark;
        dark.answerCtlColor = answer;
        ASSERT_TRUE(dark.CreateEx(0, "AfxWnd", "dark", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240,
                                  nullptr, nullptr));
        CButton check, radio, group, push;
        CEdit edit, readOnly;
        CComboBox combo;
        CListBox list;
        CStatic label;
        ASSERT_TRUE(group.Create("Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX,
                                 CRect(5, 5, 315, 235), &dark, 10));
        ASSERT_TRUE(check.Create("Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX,
                                 CRect(10, 20, 150, 40), &dark, 11));
        ASSERT_TRUE(radio.Create("Radio", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON,
                                 CRect(10, 45, 150, 65), &dark, 12));
        ASSERT_TRUE(push.Create("Push", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                CRect(10, 70, 150, 95), &dark, 13));
        ASSERT_TRUE(
            edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(160, 20, 300, 40), &dark, 14));
        ASSERT_TRUE(readOnly.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY,
                                    CRect(160, 45, 300, 65), &dark, 15));
        ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(160, 70, 300, 170),
                                 &dark, 16));
        ASSERT_TRUE(
            list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 100, 150, 200), &dark, 17));
        ASSERT_TRUE(
            label.Create("Label", WS_CHILD | WS_VISIBLE, CRect(160, 180, 300, 200), &dark, 18));
        combo.AddString("One");
        combo.SetCurSel(0);
        list.AddString("Row");
        check.SetCheck(BST_CHECKED);
        // Created after the controls are filled, so that it starts with the paints which that
        // set-up left pending.
        PaintCounter counter(winui::detail::FindWindowState(dark.m_hWnd)->widget);
        IdleTurns(20);  // the first paints, and any that colours settling may cause
        // Proves that the counter sees this window; otherwise the zero expected below could mean
        // that it counted nothing at all.
        EXPECT_GT(counter.paints, 0) << "the window was painted at all";
        counter.paints = 0;
        // With the first paints done and the count reset, any further paint must come from a
        // control that keeps invalidating itself.
        IdleTurns(40);
        EXPECT_EQ(counter.paints, 0) << "an idle window repainted; parent answers " << answer;
        dark.DestroyWindow();
    }
}

// A repaint of part of an edit, as its caret's blink makes: an edit with a background of its
// own repaints alone; one on a hollow brush shows its parent, which repaints beneath it.
TEST_F(ControlsTest, AnEditRepaintsItsParentBeneathOnlyWhenItIsHollow) {
    struct Case {
        const char* name;
        DWORD style;
        bool hollowBrush;
        bool parentRepaints;
    };
    // A read-only edit asks for its colours with WM_CTLCOLORSTATIC, which DarkParent answers, so
    // its brush reaches the last two cases. An ordinary edit asks with WM_CTLCOLOREDIT, which
    // DarkParent leaves to the default.
    const Case cases[] = {
        {"edit", WS_BORDER, false, false},
        {"read-only edit on the parent's brush", WS_BORDER | ES_READONLY, false, false},
        {"read-only edit on a hollow brush", ES_READONLY, true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        DarkParent dark;
        // Set before any window exists, so the first colour request already gets the right brush.
        dark.hollowBrush = test.hollowBrush;
        ASSERT_TRUE(dark.CreateEx(0, "AfxWnd", "dark", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200,
                                  nullptr, nullptr));
        CButton group;
        CEdit edit;
        ASSERT_TRUE(group.Create("Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX,
                                 CRect(5, 5, 315, 195), &dark, 10));
        ASSERT_TRUE(
            edit.Create(WS_CHILD | WS_VISIBLE | test.style, CRect(20, 30, 200, 52), &dark, 11));
        edit.SetWindowText("text");
        IdleTurns(20);
        auto widgetOf = [](HWND hwnd) { return winui::detail::FindWindowState(hwnd)->widget; };
        // Starts counting only after the idle turns, so the first paints do not mix with those of
        // the small update.
        winui::test::PaintsByWidget counter;
        // A strip 2 pixels wide inside the edit, about the shape of a caret; only this part is
        // asked to repaint.
        widgetOf(edit.m_hWnd)->update(QRect(30, 4, 2, 14));
        IdleTurns(5);
        EXPECT_GT(counter.paints[widgetOf(edit.m_hWnd)], 0);
        // Compares yes or no and not a number, since one update may be served by more than one
        // paint.
        EXPECT_EQ(counter.paints[widgetOf(dark.m_hWnd)] > 0, test.parentRepaints);
        // The group box encloses the edit, so it too lies beneath a hollow edit and has to repaint
        // along with the parent.
        EXPECT_EQ(counter.paints[widgetOf(group.m_hWnd)] > 0, test.parentRepaints);
        dark.DestroyWindow();
    }
}
