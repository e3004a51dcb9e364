// What the probe reports a window's text needs: combo boxes, texts a window paints itself, and
// labels given their font and text after creation.

#include "winui/Button.h"
#include "winui/ComboBox.h"
#include "winui/DC.h"
#include "winui/Font.h"
#include "winui/Gdi.h"
#include "winui/ListBox.h"
#include "winui/Static.h"
#include "winui/TextLayout.h"
#include "winui/UiProbe.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using winui::test::UiTest;

// Creates real controls under one popup parent, lets them paint, and checks the text size that
// winui::ProbeTextNeed reports for them. The fixture keeps the noting of drawn texts switched on
// while a test runs, and Cut turns the reported need into a yes or no against the control's size.
// The tests share one order: create and fill a control, pump or force a paint, measure, then
// destroy it before the parent goes. The font tests also grab the Qt widget's pixels and hold the
// painted ink against the measure or the Qt font's metrics.
class UiProbeTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Switched on before the parent exists, so nothing a window paints from its creation on is
        // missed. The switch does not belong to the fixture object, so TearDown has to turn it off
        // again.
        winui::detail::NoteDrawnTexts(true);
        // A failure here skips the test's body, but TearDown still runs.
        ASSERT_TRUE(parent.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400,
                                    nullptr, nullptr));
    }
    void TearDown() override {
        parent.DestroyWindow();
        winui::detail::NoteDrawnTexts(false);
        UiTest::TearDown();
    }
    // Whether the probe finds the window's text larger than the window, as the census does.
    static bool Cut(HWND hwnd) {
        // A window with no text reports a width of -1, which is never above the window's width, so
        // it doesn't count as cut on that account.
        const SIZE need = winui::ProbeTextNeed(hwnd);
        CRect rect;
        ::GetWindowRect(hwnd, &rect);
        const QWidget* widget = winui::test::WidgetOf(hwnd);
        // The widget's own size decides where there is a widget; the window rectangle only stands
        // in when there is none.
        const int width = widget != nullptr ? widget->width() : rect.Width();
        const int height = widget != nullptr ? widget->height() : rect.Height();
        // The width has no slack, the height one pixel: in a window 20 high a need of 21 still
        // fits and 22 is cut.
        return need.cx > width || need.cy > height + 1;
    }
    CWnd parent;
};

// A window that paints one text itself, as custom-painted and owner-drawn controls do.
class Painter : public CWnd {
public:
    // Can be swapped between two paints to change what the window shows. While it is empty the
    // window draws nothing.
    std::function<void(CDC&)> paint;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT) {
            // Made even when there is nothing to draw: beginning the paint validates the update
            // region, without which WM_PAINT would keep coming.
            CPaintDC dc(this);
            dc.SetBkMode(TRANSPARENT);
            if (paint) {
                paint(dc);
            }
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Draws through a memory DC of the given size and copies it onto the window, as windows that
// paint without flicker do.
void Buffered(CDC& dc, CSize size, const CRect& client, const std::function<void(CDC&)>& draw) {
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    // Made from the window's DC, not the memory DC: a fresh memory DC holds a monochrome bitmap,
    // and a bitmap compatible with it would be monochrome too.
    bitmap.CreateCompatibleBitmap(&dc, size.cx, size.cy);
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    // A new memory DC does not take over the font selected into the window's DC, so the same stock
    // font is selected here again.
    CGdiObject* oldFont = memory.SelectStockObject(DEFAULT_GUI_FONT);
    memory.SetBkMode(TRANSPARENT);
    draw(memory);
    // The copied area is the client's whatever size the bitmap has, so a buffer of another size
    // differs from the window only in its bitmap.
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // Both old objects go back before the function ends. The bitmap is declared last and so
    // destroyed first, and GDI does not delete a bitmap that is still selected into a DC.
    memory.SelectObject(oldFont);
    memory.SelectObject(oldBitmap);
}

}  // namespace

TEST_F(UiProbeTest, ComboBoxesNeedRoomForTheSelectedItemAndTheWidestItem) {
    const std::string wide(400, 'W');  // wider than any screen the list could widen to
    struct Case {
        const char* what;
        DWORD kind;
        // The width of the whole box, arrow included, not of the room for the text.
        int width;
        std::vector<std::string> items;
        // An index into items, or -1 for no selection.
        int selected;
        bool cut;
    };
    // In a CBS_DROPDOWNLIST box an item that isn't selected counts only when it is too wide for
    // the screen: "None" is cut at 40 pixels when selected, but not while "1" is. With
    // CBS_DROPDOWN the edit's own text never counts, but the list's items are held to the width of
    // the box.
    const Case cases[] = {
        {"a short item in a wide box", CBS_DROPDOWNLIST, 120, {"None", "1"}, 0, false},
        {"the selected item wider than the box", CBS_DROPDOWNLIST, 40, {"None", "1"}, 0, true},
        {"a narrow box showing a short item", CBS_DROPDOWNLIST, 40, {"None", "1"}, 1, false},
        {"two Chinese glyphs in a box as narrow as Win32 holds them",
         CBS_DROPDOWNLIST,
         45,
         {"周日"},
         0,
         false},
        {"nothing selected", CBS_DROPDOWNLIST, 30, {"Channel 12"}, -1, false},
        {"an edit scrolls its text", CBS_DROPDOWN, 40, {"1", "2"}, -1, false},
        {"the list of an edit box is as narrow as the box",
         CBS_DROPDOWN,
         40,
         {"Channel 12"},
         0,
         true},
        {"a list item wider than the screen", CBS_DROPDOWNLIST, 120, {"1", wide}, 0, true},
        {"the same in a drop-down with an edit", CBS_DROPDOWN, 120, {"1", wide}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CComboBox combo;
        // The height of 200 is room for the dropped list; the closed box takes its height from its
        // font.
        ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | c.kind,
                                 CRect(10, 10, 10 + c.width, 210), &parent, 1001));
        for (const std::string& item : c.items) {
            combo.AddString(item.c_str());
        }
        combo.SetCurSel(c.selected);
        // True for the scrolling edit alone. The text put in is far wider than 40 pixels while the
        // items "1" and "2" are short, so a cut could only come from the edit.
        if (c.kind == CBS_DROPDOWN && c.selected < 0) {
            combo.SetWindowText("Channel 12 of 16");
        }
        winui::test::Pump();
        EXPECT_EQ(Cut(combo.m_hWnd), c.cut);
        // The need is what the framework's own style asks: a box as wide as the need shows
        // the selected item whole.
        if (c.cut && c.kind == CBS_DROPDOWNLIST && c.items.size() == 2 && c.width < 100) {
            // Only the 40-pixel box showing "None" gets here; the other cut cases have an edit, or
            // are 120 wide with an item no box could hold.
            const SIZE need = winui::ProbeTextNeed(combo.m_hWnd);
            combo.MoveWindow(10, 10, need.cx, 200);
            winui::test::Pump();
            EXPECT_FALSE(Cut(combo.m_hWnd));
            // Cut measures afresh after each move, so the pair shows that the need neither grows
            // when the box takes it as its width nor shrinks with the box when one pixel is
            // missing.
            combo.MoveWindow(10, 10, need.cx - 1, 200);
            winui::test::Pump();
            EXPECT_TRUE(Cut(combo.m_hWnd));
        }
        combo.DestroyWindow();
    }
}

TEST_F(UiProbeTest, TextsAWindowPaintsItselfAreMeasuredWhereTheyMayShow) {
    const char* caption = "Sample Rate";
    struct Case {
        const char* what;
        std::function<void(CDC&, const CRect&)> paint;
        bool cut;
    };
    // The window is 120 by 40 with no border, so client.right is 120 and client.bottom 40 in the
    // cases below.
    const Case cases[] = {
        {"centred in its client area",
         [&](CDC& dc, const CRect& client) {
             CRect box = client;
             dc.DrawText(caption, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
         },
         false},
        {"in a box narrower than the text",
         [&](CDC& dc, const CRect&) {
             // 20 pixels wide and 26 high: the height is ample, so only the width can cut the
             // text.
             CRect box(4, 4, 24, 30);
             dc.DrawText(caption, -1, &box, DT_LEFT | DT_SINGLELINE);
         },
         true},
        {"in a box lower than a line",
         [&](CDC& dc, const CRect&) {
             // 96 pixels wide but only 5 high, so here it is the height that cuts.
             CRect box(4, 4, 100, 9);
             dc.DrawText(caption, -1, &box, DT_LEFT | DT_SINGLELINE);
         },
         true},
        {"unclipped, running out of the window",
         [&](CDC& dc, const CRect& client) {
             // The box runs from 110 to 120. DT_NOCLIP lets the text leave it, so what cuts the
             // text is the window's edge.
             CRect box(client.right - 10, 4, client.right, 30);
             dc.DrawText(caption, -1, &box, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
         },
         true},
        {"written out past the right edge",
         [&](CDC& dc, const CRect& client) {
             dc.TextOut(client.right - 10, 4, caption, static_cast<int>(std::strlen(caption)));
         },
         true},
        {"written out inside",
         [&](CDC& dc, const CRect&) {
             dc.TextOut(4, 4, caption, static_cast<int>(std::strlen(caption)));
         },
         false},
        {"in a box reaching out of the window, as a tab past the last one shown",
         [&](CDC& dc, const CRect& client) {
             // The box runs from 90 to 160, past the edge at 120. It is wide enough for the text
             // itself, and a box placed partly outside is not taken as a text that lacks room.
             CRect box(client.right - 30, 4, client.right + 40, 30);
             dc.DrawText(caption, -1, &box, DT_CENTER | DT_SINGLELINE);
         },
         false},
        {"starting outside the clip, as a tab scrolled under a row's arrows",
         [&](CDC& dc, const CRect& client) {
             // The clip ends at 88 and the text starts at 90, so none of it shows. Without the
             // clip it would run past 120 and count as cut, as in the case above that writes past
             // the edge.
             dc.IntersectClipRect(0, 0, client.right - 32, client.bottom);
             dc.TextOut(client.right - 30, 4, caption, static_cast<int>(std::strlen(caption)));
         },
         false},
        {"into a buffer of the client's size",
         [&](CDC& dc, const CRect& client) {
             // The bitmap matches the client, so positions in it are positions in the window and
             // the narrow box is found as if drawn directly.
             Buffered(dc, client.Size(), client, [&](CDC& memory) {
                 CRect box(4, 4, 24, 30);
                 memory.DrawText(caption, -1, &box, DT_LEFT | DT_SINGLELINE);
             });
         },
         true},
        {"into a buffer of another size",
         [&](CDC& dc, const CRect& client) {
             // The same narrow box in a bitmap 60 wide instead of 120. Such a buffer can't be
             // matched to the client area, so its texts are not held against the window.
             Buffered(dc, CSize(client.Width() / 2, client.Height()), client, [&](CDC& memory) {
                 CRect box(4, 4, 24, 30);
                 memory.DrawText(caption, -1, &box, DT_LEFT | DT_SINGLELINE);
             });
         },
         false},
        {"scrolled above the view, as a list's rows are",
         [&](CDC& dc, const CRect& client) {
             // The row lies from -40 to -20, wholly above the client area, so nothing of it can be
             // seen.
             CRect box(0, -40, client.right, -20);
             dc.DrawText(caption, -1, &box, DT_LEFT | DT_SINGLELINE);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Painter painter;
        ASSERT_TRUE(painter.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(20, 20, 140, 60),
                                   &parent, 1002));
        // Set only after creation, so a paint before this draws nothing. It refers to painter and
        // the case by reference; both outlive the window, which is destroyed at the end of the
        // round.
        painter.paint = [&](CDC& dc) {
            CRect client;
            painter.GetClientRect(&client);
            CGdiObject* old = dc.SelectStockObject(DEFAULT_GUI_FONT);
            c.paint(dc, client);
            dc.SelectObject(old);
        };
        // RDW_UPDATENOW paints within the call, so the texts are noted before Cut asks for them.
        painter.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        winui::test::Pump();
        EXPECT_EQ(Cut(painter.m_hWnd), c.cut);
        // A paint of a part of the window keeps what the rest showed.
        CRect corner(0, 0, 2, 2);
        // The paint function draws everything again, but the DC is clipped to 2 by 2 pixels and
        // each text starts outside that. A result taken from this paint alone would lose the cut
        // ones.
        painter.RedrawWindow(&corner, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        winui::test::Pump();
        EXPECT_EQ(Cut(painter.m_hWnd), c.cut) << "after a paint of a corner";
        // A later paint that draws the text whole takes the finding back.
        painter.paint = [&](CDC& dc) { dc.TextOut(2, 2, "A", 1); };
        // The whole window is invalid this time, so the short "A" replaces all that was noted
        // before.
        painter.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        winui::test::Pump();
        EXPECT_FALSE(Cut(painter.m_hWnd)) << "what an earlier paint drew is gone";
        painter.DestroyWindow();
    }
}

TEST_F(UiProbeTest, LabelsAreMeasuredInTheFontAndTextTheyWereGivenLater) {
    CStatic label;
    ASSERT_TRUE(
        label.Create("", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 10, 130, 30), &parent, 1003));
    EXPECT_EQ(winui::ProbeTextNeed(label.m_hWnd).cx, -1) << "no text, nothing to measure";
    label.SetWindowText("Channel");
    winui::test::Pump();
    EXPECT_FALSE(Cut(label.m_hWnd));

    CFont big;
    // A negative height asks for characters 30 pixels high; a positive one would give the height
    // of the whole cell.
    ASSERT_TRUE(big.CreateFont(-30, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0,
                               0, "MS Shell Dlg"));
    // The label uses the font without owning it. big is declared later and so destroyed first,
    // which is why the label's window is destroyed explicitly before the test ends.
    label.SetFont(&big);
    label.SetWindowText("Channel 16 of 16");
    label.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    winui::test::Pump();
    const SIZE need = winui::ProbeTextNeed(label.m_hWnd);
    const QFontMetrics metrics(winui::QtFontOf(static_cast<HFONT>(big.GetSafeHandle())));
    // An SS_LEFT label may break its lines at spaces, so the longest word, not the whole text, is
    // the least width the need can have.
    EXPECT_GE(need.cx, metrics.horizontalAdvance(QStringLiteral("Channel")))
        << "measured in the font it paints with";
    // The label is 20 high, so characters of 30 pixels are cut by the height alone, however the
    // lines break.
    EXPECT_TRUE(Cut(label.m_hWnd));
    label.DestroyWindow();
}

TEST_F(UiProbeTest, MixedChineseCaptionsAreMeasuredAsTheyArePainted) {
    // A Hei face draws its ideographs apart from its Latin: labels, check boxes and radio
    // buttons paint the caption as wide as the probe measures it.
    CFont font;
    ASSERT_TRUE(font.CreateFont(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, GB2312_CHARSET, 0, 0, 0,
                                FF_SWISS, "幼圆"));
    struct Case {
        const char* what;
        // Each function casts the window back to its own class unchecked, so the object passed in
        // must be of that class.
        std::function<bool(CWnd&, UINT)> create;
    };
    const char* const text = "码流大小(kbps)";
    // At 300 pixels wide it leaves the caption room to spare, so the ink ends where the text does
    // and not at the control's edge.
    const CRect where(10, 10, 310, 40);
    const Case cases[] = {
        {"label",
         [&](CWnd& w, UINT id) {
             return static_cast<CStatic&>(w).Create(text, WS_CHILD | WS_VISIBLE | SS_LEFT, where,
                                                    &parent, id);
         }},
        {"check box",
         [&](CWnd& w, UINT id) {
             return static_cast<CButton&>(w).Create(text, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX,
                                                    where, &parent, id);
         }},
        {"radio button",
         [&](CWnd& w, UINT id) {
             return static_cast<CButton&>(w).Create(
                 text, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, where, &parent, id);
         }},
    };
    UINT id = 1100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStatic label;
        CButton button;
        // Chosen by the case's name: renaming "label" here or in the table would hand a CButton to
        // the cast to CStatic.
        CWnd& window = std::strcmp(c.what, "label") == 0 ? static_cast<CWnd&>(label) : button;
        ASSERT_TRUE(c.create(window, ++id));
        window.SetFont(&font);
        winui::test::Pump();
        const SIZE need = winui::ProbeTextNeed(window.m_hWnd);
        const QImage shot = winui::test::WidgetOf(window.m_hWnd)->grab().toImage();
        // The bottom right corner stands for the background, which works only while the caption
        // ends short of it and the background is one flat colour.
        const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
        // The bounds start out inverted, so a control that painted nothing fails below: with a
        // picture 30 high, bottom - top + 1 gives -30.
        int right = -1;
        int top = shot.height();
        int bottom = -1;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixel(x, y) != background) {
                    // Counted from the widget's left edge, so the mark of a check box or radio
                    // button is part of the width, as it must be part of the need.
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        // right is the index of the last inked column: ink in columns 0 to 99 gives 99 and needs
        // at least 100.
        EXPECT_LT(right, need.cx) << "painted past the measure";
        // Allows a few blank columns after the last glyph: a need of 100 accepts a last column
        // from 96 to 99.
        EXPECT_GE(right, need.cx - 4) << "measured wider than painted";
        EXPECT_GE(bottom - top + 1, 14) << "ideographs of the original's size";
        EXPECT_LE(need.cy, 15);
        window.DestroyWindow();
    }
}

namespace {

// The box of the pixels that differ between two pictures of one place.
QRect InkBetween(const QImage& shot, const QImage& empty) {
    // Starts as a null rectangle, which adds nothing when united with a pixel's, so two equal
    // pictures give an empty result.
    QRect ink;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // Both pictures are read at the same coordinates, so empty must be at least as large
            // as shot.
            if (shot.pixel(x, y) != empty.pixel(x, y)) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// The ink of a view's first item's text: its row as shown, against the row with no text.
QRect RowTextInk(QAbstractItemView* view) {
    const QModelIndex first = view->model()->index(0, 0);
    // Taken once and used for both pictures, so they cover the same pixels even if the row changes
    // with its text.
    const QRect row = view->visualRect(first);
    const QImage shot = view->viewport()->grab(row).toImage();
    const QVariant text = first.data();
    // The text is emptied rather than the item removed: the row and its selection shading stay and
    // cancel out in the comparison.
    view->model()->setData(first, QString());
    const QImage empty = view->viewport()->grab(row).toImage();
    // Puts the text back, so the control is left as it was found.
    view->model()->setData(first, text);
    return InkBetween(shot, empty);
}

}  // namespace

TEST_F(UiProbeTest, ComboAndListItemsDrawIdeographsAtTheLabelsSize) {
    // A Hei face given by its cell draws ideographs as large as the labels beside them do, in a
    // closed combo box, its dropped list and a list box; the Latin keeps the Qt font's pixels.
    CFont font;
    ASSERT_TRUE(font.CreateFont(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, GB2312_CHARSET, 0, 0, 0,
                                FF_SWISS, "幼圆"));
    const QFontMetrics qt(winui::QtFontOf(font));
    struct Case {
        const char* text;
        bool ideographs;
    };
    const Case cases[] = {{"主码流", true}, {"Sub Stream", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // The box of the inked pixels, without the blank space around the glyphs, so it compares
        // directly with ink found in a picture. Only the Latin case uses it.
        const QRect latin = qt.tightBoundingRect(text);
        // A failed ASSERT leaves only this lambda; the test goes on with the next control.
        const auto check = [&](const QRect& ink) {
            ASSERT_FALSE(ink.isEmpty());
            if (c.ideographs) {
                EXPECT_GE(ink.height(), 14)
                    << "ideographs of the labels' size, not the Qt font's 12";
            } else {
                EXPECT_EQ(ink.width(), latin.width()) << "Latin as the Qt font draws it";
                EXPECT_EQ(ink.height(), latin.height());
            }
        };

        // An edit's text keeps the Qt font; the list of a box with an edit draws its items
        // apart from the style.
        for (const DWORD kind : {DWORD{CBS_DROPDOWNLIST}, DWORD{CBS_DROPDOWN}}) {
            SCOPED_TRACE(kind == CBS_DROPDOWN ? "with an edit" : "a list only");
            CComboBox combo;
            ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | kind,
                                     CRect(10, 10, 210, 210), &parent, 1201));
            combo.SetFont(&font);
            combo.AddString(c.text);
            combo.SetCurSel(0);
            winui::test::Pump();
            auto* box = qobject_cast<QComboBox*>(winui::test::WidgetOf(combo.m_hWnd));
            ASSERT_NE(box, nullptr);
            if (kind == CBS_DROPDOWNLIST) {
                SCOPED_TRACE("closed box");
                QStyleOptionComboBox option;
                option.initFrom(box);
                // The part of the box the style gives to the text, in the box's coordinates,
                // without the frame and arrow.
                const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                 QStyle::SC_ComboBoxEditField, box);
                // The box's face is shaded: the text is what differs from the box showing nothing.
                const QImage shot = box->grab(field).toImage();
                // No pump is needed between the pictures, as grab renders the widget anew when
                // called.
                combo.SetCurSel(-1);
                const QImage empty = box->grab(field).toImage();
                // Selected again because the need below, and the row shown in the dropped list,
                // depend on the choice.
                combo.SetCurSel(0);
                const QRect ink = InkBetween(shot, empty);
                check(ink);
                const SIZE need = winui::ProbeTextNeed(combo.m_hWnd);
                // The ink is relative to the field, so field.left() moves it into the box and 1
                // turns an index into a width. The other side takes from the need what lies right
                // of the field. With a field from 3 to 180 in a box of 200 that is 19: a need of
                // 60 lets the text reach 41, and ink ending at 30 reaches 34.
                EXPECT_LE(field.left() + ink.right() + 1,
                          need.cx - (box->width() - field.right() - 1))
                    << "painted past the measure";
            }
            {
                SCOPED_TRACE("dropped list");
                // The list has to be open and laid out before its row has a place and pixels to
                // grab.
                combo.ShowDropDown(TRUE);
                winui::test::Pump();
                QAbstractItemView* view = box->view();
                ASSERT_TRUE(view->isVisible());
                check(RowTextInk(view));
                combo.ShowDropDown(FALSE);
            }
            combo.DestroyWindow();
        }

        CListBox list;
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY,
                                CRect(10, 10, 210, 110), &parent, 1202));
        list.SetFont(&font);
        list.AddString(c.text);
        winui::test::Pump();
        {
            SCOPED_TRACE("list box");
            // The list box's widget is itself the item view, whereas a combo box hands out its
            // list through view().
            auto* view = qobject_cast<QAbstractItemView*>(winui::test::WidgetOf(list.m_hWnd));
            ASSERT_NE(view, nullptr);
            check(RowTextInk(view));
        }
        list.DestroyWindow();
    }
}

TEST_F(UiProbeTest, AComboTooNarrowForTheFaceShowsItsChoiceInTheQtFont) {
    // Two ideographs at the face's 13 pixels need 26 of a 45-pixel box's 22: the choice keeps
    // the Qt font's smaller ideographs, painted and measured alike, rather than being cut.
    CFont font;
    ASSERT_TRUE(font.CreateFont(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, GB2312_CHARSET, 0, 0, 0,
                                FF_SWISS, "幼圆"));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST,
                             CRect(10, 10, 55, 210), &parent, 1203));
    combo.SetFont(&font);
    combo.AddString("周日");
    combo.SetCurSel(0);
    winui::test::Pump();
    QWidget* box = winui::test::WidgetOf(combo.m_hWnd);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(Cut(combo.m_hWnd));
    const QImage shot = box->grab().toImage();
    // Clearing the choice leaves the frame and arrow in place, so the whole box can be compared
    // and only the text differs.
    combo.SetCurSel(-1);
    const QImage empty = box->grab().toImage();
    const QRect ink = InkBetween(shot, empty);
    // Needed for the checks below to mean anything: an empty rectangle has height 0 and right edge
    // -1 and would pass both.
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LE(ink.height(), 12) << "the Qt font's ideographs";
    // With the box 45 wide the last inked column must be below 28, so ink running under the arrow
    // fails even though the measure found no cut.
    EXPECT_LT(ink.right(), box->width() - 17) << "left of the arrow";
    combo.DestroyWindow();
}
