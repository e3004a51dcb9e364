// Labels on the artwork stay readable: each function tab, hot title button and home tile is drawn
// through a real image button dressed as the main window dresses it, with its caption in English
// and in Chinese; the caption's ink lies inside the button, clear of the glyph and the close
// corner, over pixels against which white has a contrast of at least 4.5:1.

#include "controls/MyButton.h"
#include "core/LangTable.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace winui::test;

constexpr int kButton = 1001;

// Turns an sRGB channel from 0 to 255 into linear light from 0 to 1, with the straight piece for
// dark values and the power curve for the rest. Luminance may only be summed from linear values.
double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The WCAG contrast ratio with white as the lighter colour: white has luminance 1, which gives the
// 1.05 on top. Black yields 21 and white yields 1. A grey of 118 gives about 4.54 and so just
// passes the 4.5 limit that CheckLabels sets.
double ContrastWithWhite(const QColor& colour) {
    const double luminance = 0.2126 * Linear(colour.red()) + 0.7152 * Linear(colour.green()) +
                             0.0722 * Linear(colour.blue());
    return 1.05 / (luminance + 0.05);
}

// A host whose background is the tab row's band, holding one button of the given size.
class Host : public CDialog {
public:
    explicit Host(CSize size) {
        // Sizes and places below are pixels, so the button has exactly the size asked for, with a
        // margin of 10 on every side.
        layout.inPixels = true;
        layout.style = WS_POPUP | WS_VISIBLE;
        layout.cx = size.cx + 20;
        layout.cy = size.cy + 20;
        winui::DialogItemTemplate item;
        item.className = "Button";
        item.id = kButton;
        item.style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
        item.x = 10;
        item.y = 10;
        item.cx = size.cx;
        item.cy = size.cy;
        layout.items.push_back(item);
    }
    winui::DialogTemplate layout;
    CMyButton button;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc) {
        CRect client;
        GetClientRect(&client);
        CBitmap band;
        if (band.LoadBitmap(235)) {
            CDC memory;
            memory.CreateCompatibleDC(dc);
            CBitmap* previous = memory.SelectObject(&band);
            // A strip 2 pixels wide and 40 high is stretched over the whole client area, so the
            // band's vertical shading shows behind a transparent button.
            dc->StretchBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, 2, 40, SRCCOPY);
            // A bitmap cannot be deleted while it is selected into a device context, so the old
            // one goes back before band is destroyed.
            memory.SelectObject(previous);
        }
        // TRUE tells Windows that the background is done, which keeps the default erase from
        // painting over the band.
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Host, CDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

struct Dress {
    CSize size;
    // With 3 the image starts at the button's origin and the caption is drawn over it. With 1 the
    // image is centred near the top and the caption goes below.
    BYTE align = 3;
    bool transparent = true;
    std::vector<CRect> keepClear;  // button coordinates the ink must stay out of
};

struct Ink {
    int pixels = 0;
    // Starts above 21, the highest possible ratio, so the first ink pixel replaces it. Without ink
    // it stays at 100 and would pass the contrast check, which is why the pixels are counted as
    // well.
    double lowestContrast = 100;
    bool outside = false;  // ink beyond the button's image
    bool onKeepClear = false;
};

// Creates the font in the caller's object, which must outlive the buttons that use it. Chinese
// needs the GB2312 character set and its own face.
void MakeFont(CFont& font, std::uint16_t language) {
    if (language == CLangTable::kEnglishLanguageId) {
        font.CreateFont(16, 0, 0, 0, 560, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "Arial");
    } else {
        font.CreateFont(14, 0, 0, 0, 560, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "宋体");
    }
}

// Draws the bitmap on a dressed button without and with the caption and measures the ink.
Ink MeasureLabel(UINT bitmap, const std::string& caption, const Dress& dress, CFont& font) {
    // Each measurement gets a new dialog and button, so no image or colour carries over from the
    // one before.
    Host host(dress.size);
    EXPECT_TRUE(host.CreateIndirect(&host.layout, nullptr));
    CMyButton& button = host.button;
    // The button window exists only after CreateIndirect, so it can be attached only now, and the
    // setters below follow.
    button.SubclassDlgItem(kButton, &host);
    button.SetBitmaps(bitmap, 0);
    button.SetFont(&font);
    button.SetAlign(dress.align);
    // Normal and hot text are both white, because the contrast is computed against white whatever
    // state the button is in.
    button.SetColor(CButtonST::kTextNormal, RGB(255, 255, 255));
    button.SetColor(CButtonST::kTextHot, RGB(255, 255, 255));
    for (BYTE index :
         {CButtonST::kBackgroundHot, CButtonST::kBackgroundNormal, CButtonST::kBackgroundFocused}) {
        button.SetColor(index, RGB(50, 58, 81));
    }
    if (dress.transparent) {
        button.DrawTransparent();
    }
    button.DrawBorder(FALSE);
    button.SetShowText(TRUE);
    // A blank caption places the image as the real one does, without ink.
    auto draw = [&](const std::string& text) {
        // Pump lets the repaint happen before the grab. Both pictures are converted to one format
        // so that their pixels can be compared directly.
        button.SetWindowText(text.c_str());
        button.Invalidate();
        Pump();
        return Grab(button.m_hWnd).convertToFormat(QImage::Format_RGB32);
    };
    const QImage plain = draw(" ");
    const QImage labelled = draw(caption);
    const QImage picture = winui::LoadBitmapResource(bitmap);
    // Where the button places its image: centred and 3 pixels from the top for align 1, otherwise
    // at the origin.
    const QRect image = dress.align == 1 ? QRect((dress.size.cx - picture.width()) / 2, 3,
                                                 picture.width(), picture.height())
                                         : QRect(QPoint(0, 0), picture.size());
    Ink ink;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            // The two pictures differ only by the caption, so a changed pixel is ink, including
            // the soft edges of the letters.
            if (plain.pixel(x, y) == labelled.pixel(x, y)) {
                continue;
            }
            ++ink.pixels;
            // The colour is taken from the plain picture, which shows what lies under the letter,
            // and the worst pixel decides.
            ink.lowestContrast = std::min(ink.lowestContrast, ContrastWithWhite(plain.pixel(x, y)));
            // Only a caption drawn over its image has to stay inside it. With align 1 the caption
            // belongs below the image.
            if (dress.align == 3 && !image.contains(x, y)) {
                ink.outside = true;
            }
            for (const CRect& clear : dress.keepClear) {
                // PtInRect leaves out the right and bottom edges, so CRect(8, 7, 32, 31) covers
                // columns 8 to 31 and rows 7 to 30.
                if (clear.PtInRect(CPoint(x, y))) {
                    ink.onKeepClear = true;
                }
            }
        }
    }
    host.DestroyWindow();
    return ink;
}

// One caption and the bitmaps it is drawn on. englishBlanks is the number of spaces put before the
// English caption to push it to the right, clear of the glyph.
struct Label {
    std::vector<UINT> bitmaps;
    int text;
    int englishBlanks;
};

class ArtworkLabelsTest : public UiTest {
protected:
    void TearDown() override {
        // The language table is shared by the whole process, so it is set back to English for the
        // tests that follow.
        GetLangTable().Load(CLangTable::kEnglishLanguageId);
        UiTest::TearDown();
    }

    // Measures every caption on each of its bitmaps in both languages. The checks are EXPECTs, so
    // one bad label does not hide the others, and `what` names the bitmap and caption that failed.
    void CheckLabels(const std::vector<Label>& labels, const Dress& dress) {
        for (std::uint16_t language :
             {CLangTable::kEnglishLanguageId, CLangTable::kChineseLanguageId}) {
            // The captions are read from the table, so the language must be loaded before the loop
            // over the labels.
            ASSERT_TRUE(GetLangTable().Load(language));
            CFont font;
            MakeFont(font, language);
            for (const Label& label : labels) {
                std::string caption = GetLangTable().GetLangText(label.text);
                if (language == CLangTable::kEnglishLanguageId) {
                    caption = std::string(static_cast<size_t>(label.englishBlanks), ' ') + caption;
                }
                for (UINT bitmap : label.bitmaps) {
                    const Ink ink = MeasureLabel(bitmap, caption, dress, font);
                    const std::string what =
                        "bitmap " + std::to_string(bitmap) + " \"" + caption + "\"";
                    // Guards the other three checks, which would all pass if no caption were
                    // drawn.
                    EXPECT_GT(ink.pixels, 20) << what;
                    EXPECT_GE(ink.lowestContrast, 4.5) << what;
                    EXPECT_FALSE(ink.outside) << what;
                    EXPECT_FALSE(ink.onKeepClear) << what;
                }
            }
        }
    }
};

TEST_F(ArtworkLabelsTest, TabCaptionsClearTheGlyphAndTheCloseCorner) {
    const std::vector<Label> tabs = {
        {{581, 582, 609, 610}, 933, 4}, {{589, 590, 617, 618}, 346, 0},
        {{585, 586, 613, 614}, 401, 2}, {{576, 577, 605, 606}, 409, 2},
        {{591, 592, 603, 604}, 779, 2}, {{574, 575, 599, 600}, 677, 6},
        {{646, 647, 648, 649}, 659, 0}, {{593, 594, 601, 602}, 419, 6},
        {{579, 580, 607, 608}, 418, 2}, {{583, 584, 611, 612}, 447, 6},
        {{587, 588, 615, 616}, 442, 2}, {{589, 590, 617, 618}, 352, 0},
        {{589, 590, 617, 618}, 860, 0}, {{748, 751, 749, 750}, 1123, 2},
    };
    Dress dress;
    dress.size = CSize(160, 38);
    // The glyph takes 24 x 24 pixels on the left. The close corner is the top right 15 x 15 of the
    // 160 pixel wide button.
    dress.keepClear = {CRect(8, 7, 32, 31), CRect(145, 0, 160, 15)};
    CheckLabels(tabs, dress);
}

TEST_F(ArtworkLabelsTest, HotTitleButtonCaptionsAreReadable) {
    const std::vector<Label> titles = {
        {{529}, 448, 0}, {{529}, 1121, 0}, {{529}, 934, 0}, {{529}, 1122, 0}, {{529}, 355, 0}};
    // No area is kept clear here, so only the contrast and the image's edges limit the caption.
    Dress dress;
    dress.size = CSize(100, 26);
    CheckLabels(titles, dress);
}

TEST_F(ArtworkLabelsTest, BoxAndBottomBarCaptionsAreReadable) {
    // The two groups differ in button size and so need a Dress each: a caption that fits 72 pixels
    // may not fit 60.
    Dress box;
    box.size = CSize(60, 25);
    CheckLabels(
        {{{315, 316, 707, 708, 710, 711, 669, 670, 665, 668}, 288, 0}, {{315, 316}, 289, 0}}, box);
    Dress bottom;
    bottom.size = CSize(72, 24);
    CheckLabels({{{571, 572}, 425, 0}, {{571, 572}, 941, 0}}, bottom);
}

TEST_F(ArtworkLabelsTest, HomeTileCaptionsAreReadableBelowTheTile) {
    const std::vector<Label> tiles = {
        {{639, 638}, 346, 0}, {{625, 624}, 419, 0}, {{637, 636}, 442, 0},  {{631, 630}, 418, 0},
        {{633, 632}, 447, 0}, {{635, 634}, 401, 0}, {{629, 628}, 409, 0},  {{627, 626}, 779, 0},
        {{623, 622}, 677, 0}, {{651, 650}, 659, 0}, {{747, 746}, 1123, 0}, {{621, 620}, 355, 0},
    };
    Dress dress;
    dress.size = CSize(winui::DialogUnitsToPixelsX(73), winui::DialogUnitsToPixelsY(73));
    dress.align = 1;
    dress.transparent = false;
    // The glyph's rectangle within the picture, moved by the picture's place on the button: 15
    // across, and the 3 down that MeasureLabel also uses. The result spans columns 27 to 82 and
    // rows 20 to 75.
    dress.keepClear = {CRect(15 + 12, 3 + 17, 15 + 68, 3 + 73)};  // the tile's glyph
    CheckLabels(tiles, dress);
}

}  // namespace
