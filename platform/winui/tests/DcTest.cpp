/*
 * Checks the drawing layer by painting small bitmaps and comparing single pixels with the results
 * GDI's rules give. Most tests build a Canvas, a memory DC with its own bitmap, draw through the
 * DC wrapper and read back with At; the line and Latin text tests also use a QImage, as the target
 * or as the expected picture. Pens, brushes, fonts, clip and origin are state of the DC, so tests
 * put back what they selected before the objects go away, and clear clip or origin before reading
 * pixels outside them. Text results are measured against the DC's own extents or Qt's font
 * metrics, with a few fixed sizes.
 */
#include "winui/DC.h"

#include "winui/Font.h"
#include "winui/TextLayout.h"
#include "winui/User32.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class DcTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static because QGuiApplication keeps a reference to argc, which must live as long as the
        // application object.
        static int argc = 0;
        // Qt allows one application object per process, so one that already exists is kept. The
        // one made here is not deleted and serves the tests that follow.
        if (QCoreApplication::instance() == nullptr) {
            static QGuiApplication* app = new QGuiApplication(argc, nullptr);
            (void)app;
        }
    }

    // A memory DC holding a colour bitmap of the given size filled with one colour.
    struct Canvas {
        // Members are destroyed in reverse order, the bitmap before the DC, so the destructor has
        // to take the bitmap out of the DC first.
        CDC dc;
        CBitmap bitmap;
        CBitmap* old = nullptr;
        Canvas(int width, int height, COLORREF fill) {
            dc.CreateCompatibleDC(nullptr);
            bitmap.Attach(CreateBitmap(width, height, 1, 32, nullptr));
            old = dc.SelectObject(&bitmap);
            // This also leaves the fill colour as the DC's background colour, which later drawing
            // on the canvas can pick up.
            dc.FillSolidRect(0, 0, width, height, fill);
        }
        ~Canvas() { dc.SelectObject(old); }
        // The read goes through the DC's current clip and window origin, so a test that changes
        // them resets them before looking at raw pixel positions.
        COLORREF At(int x, int y) { return dc.GetPixel(x, y); }
    };
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

}  // namespace

TEST_F(DcTest, SelectObjectReturnsThePreviousObjectForRestore) {
    Canvas canvas(4, 4, kWhite);
    CPen red(PS_SOLID, 1, kRed);
    CPen blue(PS_SOLID, 1, kBlue);
    CPen* original = canvas.dc.SelectObject(&red);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->m_hObject, GetStockObject(BLACK_PEN));
    // Each call hands back the object that was current until then, so the chain runs black, red,
    // blue and ends at the stock pen again.
    EXPECT_EQ(canvas.dc.SelectObject(&blue)->m_hObject, red.m_hObject);
    EXPECT_EQ(canvas.dc.SelectObject(original)->m_hObject, blue.m_hObject);
    EXPECT_EQ(canvas.dc.GetCurrentPen()->m_hObject, GetStockObject(BLACK_PEN));

    CBrush brush(kBlue);
    CBrush* oldBrush = canvas.dc.SelectObject(&brush);
    EXPECT_EQ(oldBrush->m_hObject, GetStockObject(WHITE_BRUSH));
    canvas.dc.SelectObject(oldBrush);

    // A bitmap sits in one memory DC at a time.
    CDC other;
    other.CreateCompatibleDC(&canvas.dc);
    // The canvas still holds the bitmap, so selecting it into a second DC fails and returns null.
    EXPECT_EQ(other.SelectObject(&canvas.bitmap), nullptr);
}

TEST_F(DcTest, LinesLeaveOutTheirEndPointAndRectanglesTheirRightAndBottomEdges) {
    Canvas canvas(8, 8, kWhite);
    CPen red(PS_SOLID, 1, kRed);
    CPen* old = canvas.dc.SelectObject(&red);
    canvas.dc.MoveTo(1, 1);
    canvas.dc.LineTo(5, 1);
    EXPECT_EQ(canvas.At(1, 1), kRed);
    EXPECT_EQ(canvas.At(4, 1), kRed);
    EXPECT_EQ(canvas.At(5, 1), kWhite);  // the end point is not drawn
    // The current position moves to the end point although that pixel is not painted, so a
    // following LineTo would start there and fill it.
    EXPECT_EQ(canvas.dc.GetCurrentPosition(), CPoint(5, 1));
    canvas.dc.SelectObject(old);

    Canvas box(8, 8, kWhite);
    CPen pen(PS_SOLID, 1, kRed);
    CBrush brush(kBlue);
    box.dc.SelectObject(&pen);
    box.dc.SelectObject(&brush);
    box.dc.Rectangle(1, 1, 5, 4);
    EXPECT_EQ(box.At(1, 1), kRed);
    EXPECT_EQ(box.At(4, 1), kRed);  // right outline at right - 1
    EXPECT_EQ(box.At(4, 3), kRed);  // bottom outline at bottom - 1
    EXPECT_EQ(box.At(5, 2), kWhite);
    EXPECT_EQ(box.At(2, 4), kWhite);
    EXPECT_EQ(box.At(2, 2), kBlue);  // interior
    EXPECT_EQ(box.At(3, 2), kBlue);
    // Stock objects replace the pen and brush because those are destroyed before the canvas, and
    // must not be selected when they are deleted.
    box.dc.SelectStockObject(BLACK_PEN);
    box.dc.SelectStockObject(WHITE_BRUSH);

    // Without a pen the filled area is one pixel smaller.
    Canvas bare(8, 8, kWhite);
    bare.dc.SelectStockObject(NULL_PEN);
    CBrush fill(kRed);
    CBrush* oldFill = bare.dc.SelectObject(&fill);
    // With a pen the rectangle would reach pixel 3; with the null pen the fill stops at 2 in both
    // directions.
    bare.dc.Rectangle(0, 0, 4, 4);
    EXPECT_EQ(bare.At(2, 2), kRed);
    EXPECT_EQ(bare.At(3, 2), kWhite);
    bare.dc.SelectObject(oldFill);
    bare.dc.SelectStockObject(BLACK_PEN);
}

// Straight and diagonal lines, either way, through a clip with a hole and past the image's
// edges: every pixel from the start up to the end point (left out) inside both, and no other;
// the area the DC reports as drawn holds every pixel drawn (a window shows only that area).
TEST_F(DcTest, LinesCoverTheirPixelsInsideTheClipAndReportThemDrawn) {
    struct Case {
        CPoint from;
        CPoint to;
    };
    // The clip keeps pixels 1 to 8 less a hole at 4 and 5. For (0,5)-(10,5) that leaves x = 1, 2,
    // 3, 6, 7 and 8 on row 5. Several lines start or end outside the 10 x 10 image.
    const Case cases[] = {
        {{0, 5}, {10, 5}},  {{9, 5}, {-1, 5}}, {{5, 0}, {5, 10}},  {{5, 9}, {5, -1}},
        {{2, 2}, {12, 2}},  {{3, 1}, {3, 4}},  {{-3, 7}, {14, 7}}, {{0, 0}, {10, 10}},
        {{9, 0}, {-1, 10}}, {{8, 8}, {2, 8}},  {{7, 7}, {7, 2}},   {{8, 8}, {2, 2}},
    };
    const CRect kept(1, 1, 9, 9);
    const CRect hole(4, 4, 6, 6);
    // The sign of the movement along one axis: 1, -1, or 0 when the line does not move on it.
    const auto toward = [](int from, int to) { return to > from ? 1 : to < from ? -1 : 0; };
    for (const Case& line : cases) {
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::white);
        QRegion reported;
        // The callback adds up the areas the DC reports while drawing, and the union is compared
        // with the changed pixels below.
        HDC dc = winui::CreateDcForImage(&image, [&](const QRect& area) { reported += area; });
        ::IntersectClipRect(dc, kept.left, kept.top, kept.right, kept.bottom);
        ::ExcludeClipRect(dc, hole.left, hole.top, hole.right, hole.bottom);
        HPEN red = ::CreatePen(PS_SOLID, 1, kRed);
        HGDIOBJ old = ::SelectObject(dc, red);
        ::MoveToEx(dc, line.from.x, line.from.y, nullptr);
        ::LineTo(dc, line.to.x, line.to.y);
        ::SelectObject(dc, old);
        ::DeleteObject(red);
        ::DeleteDC(dc);
        bool drawn[10][10] = {};
        // The lines are horizontal, vertical or at 45 degrees, so the longer axis gives the number
        // of pixels: (9,0)-(-1,10) has 10 steps, each moving x by -1 and y by 1.
        const int steps =
            std::max(std::abs(line.to.x - line.from.x), std::abs(line.to.y - line.from.y));
        for (int step = 0; step < steps; ++step) {
            const CPoint at(line.from.x + step * toward(line.from.x, line.to.x),
                            line.from.y + step * toward(line.from.y, line.to.y));
            // Being inside the kept rectangle also keeps the array indexes in range, since some
            // lines pass through negative coordinates or beyond 9.
            if (kept.PtInRect(at) && !hole.PtInRect(at)) {
                drawn[at.y][at.x] = true;
            }
        }
        const std::string name = "line (" + std::to_string(line.from.x) + "," +
                                 std::to_string(line.from.y) + ")-(" + std::to_string(line.to.x) +
                                 "," + std::to_string(line.to.y) + ")";
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                // The mask drops the top byte, which is not part of the colour in this image
                // format.
                const bool red = (image.pixel(x, y) & 0xffffffu) == 0xff0000u;
                EXPECT_EQ(red, drawn[y][x]) << name << " at " << x << "," << y;
                if (red) {
                    // The reported area may be larger than the drawing but not smaller: a pixel
                    // outside it would not reach the screen.
                    EXPECT_TRUE(reported.contains(QPoint(x, y)))
                        << name << " drew " << x << "," << y << " outside the area it reported";
                }
            }
        }
    }
}

TEST_F(DcTest, XorPenDrawnTwiceRestoresThePixels) {
    Canvas canvas(6, 3, RGB(0x12, 0x34, 0x56));
    CPen pen(PS_SOLID, 1, RGB(0xFF, 0x00, 0xFF));
    CPen* old = canvas.dc.SelectObject(&pen);
    canvas.dc.SetROP2(R2_XORPEN);
    canvas.dc.MoveTo(0, 1);
    canvas.dc.LineTo(6, 1);
    // Red and blue are inverted by the 0xFF parts of the pen, 0x12 to 0xED and 0x56 to 0xA9, while
    // the zero green part leaves 0x34. The second pass inverts them back.
    EXPECT_EQ(canvas.At(2, 1), RGB(0x12 ^ 0xFF, 0x34, 0x56 ^ 0xFF));
    canvas.dc.MoveTo(0, 1);
    canvas.dc.LineTo(6, 1);
    EXPECT_EQ(canvas.At(2, 1), RGB(0x12, 0x34, 0x56));
    canvas.dc.SelectObject(old);
}

TEST_F(DcTest, FillSolidRectSetsTheBackgroundAndDraw3dRectPaintsItsFourStrips) {
    Canvas canvas(6, 6, kWhite);
    canvas.dc.FillSolidRect(CRect(1, 1, 3, 3), kBlue);
    // The fill colour stays behind as the background colour, a side effect that callers of
    // FillSolidRect see in later opaque drawing.
    EXPECT_EQ(canvas.dc.GetBkColor(), kBlue);
    EXPECT_EQ(canvas.At(2, 2), kBlue);
    EXPECT_EQ(canvas.At(3, 3), kWhite);

    Canvas frame(6, 6, kWhite);
    frame.dc.Draw3dRect(0, 0, 4, 4, kRed, kBlue);
    EXPECT_EQ(frame.At(0, 0), kRed);
    EXPECT_EQ(frame.At(2, 0), kRed);
    EXPECT_EQ(frame.At(0, 2), kRed);
    EXPECT_EQ(frame.At(3, 0), kBlue);  // the right strip covers the top-right corner
    EXPECT_EQ(frame.At(0, 3), kBlue);  // the bottom strip covers the bottom-left corner
    EXPECT_EQ(frame.At(3, 3), kBlue);
    EXPECT_EQ(frame.At(1, 1), kWhite);
    // The strips are painted as solid fills too, so the colour of the last one remains as the
    // background.
    EXPECT_EQ(frame.dc.GetBkColor(), kBlue);
}

TEST_F(DcTest, ClippingBoundsDrawingAndGetClipBoxReportsIt) {
    Canvas canvas(10, 10, kWhite);
    CRect box;
    EXPECT_EQ(canvas.dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, CRect(0, 0, 10, 10));

    canvas.dc.IntersectClipRect(2, 2, 8, 8);
    // Cutting the hole turns the clip from one rectangle into a ring, hence the complex result,
    // yet the clip box is still the outer 2 to 8 rectangle.
    EXPECT_EQ(canvas.dc.ExcludeClipRect(4, 4, 6, 6), COMPLEXREGION);
    canvas.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(2, 2, 8, 8));
    // GetPixel is clipped too: read through a second DC over the same pixels afterwards.
    canvas.dc.FillSolidRect(0, 0, 10, 10, kRed);
    // The clip must go before the reads: GetPixel outside it would give CLR_INVALID instead of the
    // colour of the untouched pixel.
    canvas.dc.SelectClipRgn(nullptr);
    EXPECT_EQ(canvas.At(1, 1), kWhite);
    EXPECT_EQ(canvas.At(2, 2), kRed);
    EXPECT_EQ(canvas.At(4, 4), kWhite);
    EXPECT_EQ(canvas.At(7, 7), kRed);
    EXPECT_EQ(canvas.At(8, 8), kWhite);
    // Column 10 lies outside the 10 pixel wide bitmap, so this fails even with no clip set.
    EXPECT_EQ(canvas.At(10, 0), CLR_INVALID);

    // Clip rectangles are given in logical coordinates.
    Canvas moved(10, 10, kWhite);
    // Logical (5,5) now falls on pixel (0,0), so the clip from 5 to 7 covers pixels 0 and 1. The
    // box is reported back in logical units as well.
    moved.dc.SetWindowOrg(5, 5);
    moved.dc.IntersectClipRect(5, 5, 7, 7);
    moved.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(5, 5, 7, 7));
    moved.dc.FillSolidRect(0, 0, 20, 20, kBlue);
    moved.dc.SetWindowOrg(0, 0);
    moved.dc.SelectClipRgn(nullptr);
    EXPECT_EQ(moved.At(1, 1), kBlue);
    EXPECT_EQ(moved.At(2, 2), kWhite);
}

TEST_F(DcTest, BlitsBetweenDcsUseRasterOperationsKeysAndAlpha) {
    Canvas source(2, 1, RGB(0x0F, 0xF0, 0x3C));
    source.dc.SetPixel(1, 0, RGB(0, 255, 255));
    Canvas dest(4, 1, RGB(0xFF, 0xFF, 0x00));

    ASSERT_TRUE(dest.dc.BitBlt(0, 0, 2, 1, &source.dc, 0, 0, SRCAND));
    // The AND works on each channel: 0x3C & 0x00 clears blue, while red and green meet 0xFF and
    // pass unchanged.
    EXPECT_EQ(dest.At(0, 0), RGB(0x0F, 0xF0, 0x00));
    EXPECT_EQ(dest.At(1, 0), RGB(0, 255, 0));
    EXPECT_EQ(dest.At(2, 0), RGB(0xFF, 0xFF, 0x00));

    Canvas keyed(4, 1, kWhite);
    // The two source pixels are stretched to four, so source pixel 0 lands on 0 and 1, and the key
    // coloured one on 2 and 3.
    ASSERT_TRUE(keyed.dc.TransparentBlt(0, 0, 4, 1, &source.dc, 0, 0, 2, 1, RGB(0, 255, 255)));
    EXPECT_EQ(keyed.At(1, 0), RGB(0x0F, 0xF0, 0x3C));
    EXPECT_EQ(keyed.At(2, 0), kWhite);  // key pixels stretched to 2 and 3 stay white

    Canvas blended(1, 1, RGB(0, 0, 255));
    Canvas red(1, 1, kRed);
    // The constant alpha is 80 of 255 and the last 0 turns off per-pixel alpha. Red becomes 255 *
    // 80 / 255 = 80 (0x50), blue 255 * 175 / 255 = 175 (0xAF).
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 80, 0};
    ASSERT_TRUE(blended.dc.AlphaBlend(0, 0, 1, 1, &red.dc, 0, 0, 1, 1, blend));
    EXPECT_EQ(blended.At(0, 0), RGB(0x50, 0, 0xAF));

    // Destination coordinates go through the window origin.
    Canvas offset(4, 4, kWhite);
    // An origin of (-1,-2) moves logical (0,0) to pixel (1,2), which is where the blit must land.
    offset.dc.SetWindowOrg(-1, -2);
    ASSERT_TRUE(offset.dc.BitBlt(0, 0, 1, 1, &red.dc, 0, 0, SRCCOPY));
    offset.dc.SetWindowOrg(0, 0);
    EXPECT_EQ(offset.At(1, 2), kRed);
}

TEST_F(DcTest, MonochromeMasksFollowTheBackgroundAndTextColours) {
    Canvas sprite(2, 1, RGB(0, 255, 255));
    sprite.dc.SetPixel(1, 0, kRed);
    // A memory DC starts with a monochrome bitmap, so its compatible bitmaps are monochrome.
    CDC maskDc;
    maskDc.CreateCompatibleDC(&sprite.dc);
    CBitmap mask;
    // The bitmap takes its depth from what the DC holds now, so maskDc has to be given still with
    // its initial one-bit bitmap.
    mask.CreateCompatibleBitmap(&maskDc, 2, 1);
    BITMAP info{};
    mask.GetBitmap(&info);
    EXPECT_EQ(info.bmBitsPixel, 1);
    CBitmap colour;
    colour.CreateCompatibleBitmap(&sprite.dc, 2, 1);
    colour.GetBitmap(&info);
    EXPECT_EQ(info.bmBitsPixel, 32);

    CBitmap* old = maskDc.SelectObject(&mask);
    // Set before the blit because the conversion to one bit asks the source DC for its background
    // colour: pixels equal to it become white, others black. So cyan at 0 turns white and red at 1
    // black.
    sprite.dc.SetBkColor(RGB(0, 255, 255));
    maskDc.BitBlt(0, 0, 2, 1, &sprite.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(maskDc.GetPixel(0, 0), kWhite);
    EXPECT_EQ(maskDc.GetPixel(1, 0), kBlack);

    Canvas dest(2, 1, kBlue);
    // Going from one bit to colour, the destination DC's text colour stands for black bits and its
    // background colour for white bits. Black and white here make the mask work as plain AND
    // values.
    dest.dc.SetTextColor(kBlack);
    dest.dc.SetBkColor(kWhite);
    dest.dc.BitBlt(0, 0, 2, 1, &maskDc, 0, 0, SRCAND);
    EXPECT_EQ(dest.At(0, 0), kBlue);   // white bit keeps the background
    EXPECT_EQ(dest.At(1, 0), kBlack);  // black bit clears it for the OR pass
    maskDc.SelectObject(old);
}

TEST_F(DcTest, StretchDibitsReadsBottomUpBitfieldsFromTheBottomRow) {
    struct {
        BITMAPINFOHEADER header;
        // The three masks must follow the header directly, since the bitmap info is read as one
        // block of memory; biSize counts the header alone.
        DWORD masks[3];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = 1;
    info.header.biHeight = 2;  // bottom-up
    info.header.biPlanes = 1;
    info.header.biBitCount = 32;
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = 0x00FF0000;
    info.masks[1] = 0x0000FF00;
    info.masks[2] = 0x000000FF;
    const DWORD pixels[2] = {0x000000FF, 0x00FF0000};  // bottom row blue, top row red
    Canvas canvas(1, 2, kWhite);
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(&info);
    // The return value is the number of scan lines, here both rows.
    EXPECT_EQ(canvas.dc.StretchDIBits(0, 0, 1, 2, 0, 0, 1, 2, pixels, bmi, DIB_RGB_COLORS, SRCCOPY),
              2);
    EXPECT_EQ(canvas.At(0, 0), kRed);
    EXPECT_EQ(canvas.At(0, 1), kBlue);
    // ySrc 0 with a height of 1 is the bottom row.
    Canvas one(1, 1, kWhite);
    one.dc.StretchDIBits(0, 0, 1, 1, 0, 0, 1, 1, pixels, bmi, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(one.At(0, 0), kBlue);
}

TEST_F(DcTest, DrawTextCalcRectMatchesTheLayoutAndDrawingStaysInTheRectangle) {
    Canvas canvas(120, 40, kWhite);
    CFont font;
    // A negative height asks for a character height of 16 without the internal leading; a positive
    // one would be the height of the whole cell.
    font.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    CFont* old = canvas.dc.SelectObject(&font);
    // An empty rectangle with its corner at (10,5): measuring keeps the corner and moves the right
    // and bottom edges out to the text size, without drawing.
    CRect calc(10, 5, 10, 5);
    const int height = canvas.dc.DrawText("Status", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    const CSize extent = canvas.dc.GetTextExtent("Status");
    EXPECT_EQ(height, extent.cy);
    EXPECT_EQ(calc, CRect(10, 5, 10 + extent.cx, 5 + extent.cy));

    canvas.dc.SetTextColor(kBlack);
    canvas.dc.SetBkMode(TRANSPARENT);
    CRect cell(20, 10, 60, 30);
    // Twelve wide letters do not fit in 40 pixels, so the centred text would spill over both sides
    // if DrawText did not clip to the rectangle.
    canvas.dc.DrawText("WWWWWWWWWWWW", -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    int inked = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            if (canvas.At(x, y) != kWhite) {
                EXPECT_TRUE(cell.PtInRect(CPoint(x, y))) << x << "," << y;
                ++inked;
            }
        }
    }
    // Guards against a pass where nothing was drawn at all, which would satisfy the check inside
    // the loop.
    EXPECT_GT(inked, 20);
    canvas.dc.SelectObject(old);
}

TEST_F(DcTest, OpaqueTextFillsItsCellWithTheBackgroundColour) {
    Canvas canvas(80, 30, kWhite);
    canvas.dc.SetBkMode(OPAQUE);
    canvas.dc.SetBkColor(kBlue);
    canvas.dc.SetTextColor(kWhite);
    // With centred alignment x = 40 is the middle of the text, so the filled cell begins at 40 -
    // cx / 2 and the pixel to the left of that stays white.
    canvas.dc.SetTextAlign(TA_CENTER);
    canvas.dc.TextOut(40, 2, CString("ab"));
    const CSize extent = canvas.dc.GetTextExtent("ab");
    EXPECT_EQ(canvas.At(40 - extent.cx / 2, 2), kBlue);
    EXPECT_EQ(canvas.At(40 - extent.cx / 2 - 1, 2), kWhite);
    EXPECT_EQ(canvas.At(40, 2 + extent.cy), kWhite);
}

TEST_F(DcTest, MemDcCopiesItsRectangleBackInOneBlit) {
    Canvas screen(10, 10, kWhite);
    {
        CRect area(2, 2, 6, 6);
        // The copy back happens when this object is destroyed, so the inner scope decides when the
        // red pixels appear on the screen canvas.
        CMemDC mem(&screen.dc, &area);
        ASSERT_TRUE(mem.IsMemDC());
        mem->FillSolidRect(3, 3, 2, 2, kRed);  // logical coordinates of the original
        EXPECT_EQ(screen.At(3, 3), kWhite);    // nothing shows before the copy
    }
    EXPECT_EQ(screen.At(3, 3), kRed);
    EXPECT_EQ(screen.At(4, 4), kRed);
    EXPECT_EQ(screen.At(2, 2), kWhite);  // filled with the background colour of the screen DC
    EXPECT_EQ(screen.At(6, 6), kWhite);
}

TEST_F(DcTest, SaveAndRestoreBringBackAttributesAndObjects) {
    Canvas canvas(2, 2, kWhite);
    const int saved = canvas.dc.SaveDC();
    CPen pen(PS_SOLID, 1, kRed);
    canvas.dc.SelectObject(&pen);
    canvas.dc.SetTextColor(kRed);
    canvas.dc.SetBkMode(TRANSPARENT);
    canvas.dc.IntersectClipRect(0, 0, 1, 1);
    // Restoring also deselects the local pen, which has to happen before it is destroyed ahead of
    // the canvas.
    ASSERT_TRUE(canvas.dc.RestoreDC(saved));
    EXPECT_EQ(canvas.dc.GetTextColor(), kBlack);
    EXPECT_EQ(canvas.dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(canvas.dc.GetCurrentPen()->m_hObject, GetStockObject(BLACK_PEN));
    CRect box;
    canvas.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 2, 2));
    // The one saved state was used up by the restore above, so there is nothing left to go back
    // to.
    EXPECT_FALSE(canvas.dc.RestoreDC(-1));
}

TEST_F(DcTest, DrawFrameControlDrawsACheckMarkOnlyWhenChecked) {
    // Counts the pixels that are not white in the middle 7 x 7 of the box, leaving out its border.
    // The odd fill colour counts as well, so a result of 0 also shows that the inside was painted
    // white.
    auto inkOf = [](UINT state) {
        Canvas canvas(13, 13, RGB(1, 2, 3));
        CRect rect(0, 0, 13, 13);
        canvas.dc.DrawFrameControl(&rect, DFC_BUTTON, DFCS_BUTTONCHECK | state);
        int dark = 0;
        for (int y = 3; y < 10; ++y) {
            for (int x = 3; x < 10; ++x) {
                dark += canvas.At(x, y) == kWhite ? 0 : 1;
            }
        }
        return dark;
    };
    EXPECT_EQ(inkOf(0), 0);  // an empty white box
    EXPECT_GT(inkOf(DFCS_CHECKED), 6);
}

TEST_F(DcTest, FillRectTakesSystemColourIndexesAsWindowClassesGiveThem) {
    Canvas canvas(4, 4, kBlack);
    const RECT rect{0, 0, 2, 2};
    // A brush handle may be a system colour index plus one. The one is added because index 0 would
    // otherwise look like a null handle.
    EXPECT_EQ(::FillRect(canvas.dc.m_hDC, &rect,
                         reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1))),
              1);
    EXPECT_EQ(canvas.At(1, 1), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(canvas.At(2, 2), kBlack);
}

TEST_F(DcTest, DibSectionPixelsAreTheCallersBytesBothWays) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;  // bottom-up: the first row in memory is the bottom one
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* raw = nullptr;
    CBitmap section;
    ASSERT_TRUE(section.Attach(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0)));
    ASSERT_NE(raw, nullptr);
    auto* bits = static_cast<std::uint8_t*>(raw);
    // Rows are stored bottom first and pixels as B, G, R, so byte 2 is the red part of the lower
    // left pixel, seen at (0,1) through the DC.
    bits[2] = 0xFF;  // bottom-left pixel red (B, G, R)
    BITMAP described{};
    section.GetBitmap(&described);
    EXPECT_EQ(described.bmWidthBytes, 8);  // 2 x 3 bytes padded to 4
    EXPECT_EQ(described.bmBits, raw);

    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&section);
    EXPECT_EQ(dc.GetPixel(0, 1), kRed);
    EXPECT_EQ(dc.GetPixel(0, 0), kBlack);
    dc.FillSolidRect(0, 0, 2, 1, kBlue);  // the top row is the second in memory
    // With 8 bytes to a row the top row starts at byte 8: that is the blue part of its first pixel
    // and byte 10 the red part.
    EXPECT_EQ(bits[8], 0xFF);
    EXPECT_EQ(bits[10], 0x00);
    EXPECT_EQ(bits[2], 0xFF);  // the bottom row stays
    dc.SelectObject(old);
    info.bmiHeader.biBitCount = 8;
    // Eight bits per pixel is refused, and the caller's pointer is cleared with it. The first
    // section keeps its memory, still owned by the bitmap object.
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0), nullptr);
    EXPECT_EQ(raw, nullptr);
}

TEST_F(DcTest, XorModeShapesDrawnTwiceLeaveNoTrace) {
    Canvas canvas(20, 20, RGB(0x10, 0x80, 0x40));
    CBrush brush(RGB(0xFF, 0xFF, 0xFF));
    CBrush* oldBrush = canvas.dc.SelectObject(&brush);
    // The null pen leaves the filled area as the one thing combined with the canvas, without an
    // outline.
    canvas.dc.SelectStockObject(NULL_PEN);
    canvas.dc.SetROP2(R2_XORPEN);
    canvas.dc.Ellipse(2, 2, 18, 18);
    // Every channel is inverted by the white brush: 0x10 to 0xEF, 0x80 to 0x7F, 0x40 to 0xBF.
    EXPECT_EQ(canvas.At(10, 10), RGB(0xEF, 0x7F, 0xBF));
    canvas.dc.Ellipse(2, 2, 18, 18);
    // The whole canvas is compared, as the curved edge is where a blended or uneven second pass
    // would leave marks.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(canvas.At(x, y), RGB(0x10, 0x80, 0x40)) << x << "," << y;
        }
    }
    canvas.dc.SelectObject(oldBrush);
    canvas.dc.SelectStockObject(BLACK_PEN);
}

TEST_F(DcTest, FillRgnCoversTheRegionAndFrameRgnOnlyItsBorder) {
    Canvas canvas(12, 12, kWhite);
    CRgn region;
    ASSERT_TRUE(region.CreateRectRgn(2, 2, 10, 10));
    CBrush red(kRed);
    CBrush blue(kBlue);
    EXPECT_TRUE(canvas.dc.FillRgn(&region, &red));
    // Two pixels wide at the sides, one high at the top and bottom.
    EXPECT_TRUE(canvas.dc.FrameRgn(&region, &blue, 2, 1));
    // The region covers pixels 2 to 9. On row 5 the frame takes columns 2, 3, 8 and 9; down column
    // 5 it takes just rows 2 and 9. The remaining inside stays red from the fill.
    const struct {
        int x;
        int y;
        COLORREF colour;
    } cases[] = {
        {1, 5, kWhite}, {2, 5, kBlue}, {3, 5, kBlue},   {4, 5, kRed},    {7, 5, kRed},
        {8, 5, kBlue},  {9, 5, kBlue}, {10, 5, kWhite}, {5, 1, kWhite},  {5, 2, kBlue},
        {5, 3, kRed},   {5, 8, kRed},  {5, 9, kBlue},   {5, 10, kWhite},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canvas.At(c.x, c.y), c.colour) << c.x << "," << c.y;
    }
    // A missing region or brush makes the call fail and return false.
    EXPECT_FALSE(canvas.dc.FillRgn(nullptr, &red));
    EXPECT_FALSE(canvas.dc.FrameRgn(&region, nullptr, 1, 1));
}

TEST_F(DcTest, DrawStateCutsABitmapToTheSizeAndEmbossesItWhenDisabled) {
    Canvas source(4, 4, kBlack);
    Canvas canvas(10, 10, kWhite);
    // The source is 4 x 4 but the size given is 2 x 2, so pixels 2 and 3 are covered and (4,4) is
    // untouched.
    EXPECT_TRUE(canvas.dc.DrawState(CPoint(2, 2), CSize(2, 2), &source.bitmap, DSS_NORMAL));
    EXPECT_EQ(canvas.At(2, 2), kBlack);
    EXPECT_EQ(canvas.At(3, 3), kBlack);
    EXPECT_EQ(canvas.At(4, 4), kWhite);
    EXPECT_EQ(canvas.At(1, 1), kWhite);

    // Disabled: the dark pixels in the shadow colour, and in the highlight colour one pixel down
    // and right where the shadow does not cover them.
    Canvas disabled(10, 10, kWhite);
    EXPECT_TRUE(disabled.dc.DrawState(CPoint(2, 2), CSize(2, 2), &source.bitmap, DSS_DISABLED));
    EXPECT_EQ(disabled.At(2, 2), ::GetSysColor(COLOR_BTNSHADOW));
    // The highlight copy covers 3 to 4 and overlaps the shadow here, where the shadow wins; at
    // (4,4) the highlight stands alone.
    EXPECT_EQ(disabled.At(3, 3), ::GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(disabled.At(4, 4), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(disabled.At(5, 5), kWhite);
}

namespace {

// The box of the pixels of a canvas that are not its fill colour.
QRect InkOf(CDC& dc, int width, int height, COLORREF fill) {
    // Starts as a null rectangle, and joining with that gives the other rectangle, so the first
    // pixel found sets the box. A canvas without ink returns it still null.
    QRect ink;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (dc.GetPixel(x, y) != fill) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

}  // namespace

TEST_F(DcTest, MixedChineseTextIsDrawnWithinTheExtentItIsMeasuredWith) {
    // The Hei faces draw ideographs apart from Latin: every text path measures and paints the
    // runs alike, and the ideographs fill the cell as the original's do.
    struct Case {
        const char* face;
        // Passed as a positive height, which asks for the height of the whole cell rather than of
        // the characters.
        int cell;
        int minIdeographInk;  // rows the ideographs' pixels span
    };
    const Case cases[] = {{"幼圆", 15, 14}, {"黑体", 18, 16}};
    // Mixes four ideographs with Latin letters and brackets, so one string crosses from one kind
    // of run to the other.
    const char* const text = "码流大小(kbps)";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.cell));
        CFont font;
        ASSERT_TRUE(font.CreateFont(c.cell, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0,
                                    FF_SWISS, c.face));
        for (int extra : {0, 2}) {
            SCOPED_TRACE(extra);
            Canvas canvas(300, 60, kWhite);
            CFont* old = canvas.dc.SelectObject(&font);
            canvas.dc.SetTextCharacterExtra(extra);
            canvas.dc.SetTextColor(kBlack);
            canvas.dc.SetBkMode(TRANSPARENT);
            const CSize extent = canvas.dc.GetTextExtent(text);
            EXPECT_LE(extent.cy, c.cell) << "a line stays within the cell";
            if (extra == 0) {
                CRect calc(0, 0, 0, 0);
                canvas.dc.DrawText(text, -1, &calc, DT_SINGLELINE | DT_CALCRECT);
                EXPECT_EQ(calc.Size(), extent) << "DrawText measures as GetTextExtent";
            }

            canvas.dc.TextOut(10, 20, text);
            const QRect ink = InkOf(canvas.dc, 300, 60, kWhite);
            EXPECT_GE(ink.left(), 10);
            // QRect::right() is the last pixel itself, not one past it, so it must be below the
            // end of the measured width; bottom() is compared the same way.
            EXPECT_LT(ink.right(), 10 + extent.cx);
            // Up to 3 empty columns are allowed at the end, plus the extra spacing, which follows
            // the last character too. With an extra of 2 the ink may end 5 pixels before the
            // measured end.
            EXPECT_GE(ink.right(), 10 + extent.cx - 3 - extra) << "the measure is not too wide";
            EXPECT_GE(ink.top(), 20);
            EXPECT_LT(ink.bottom(), 20 + extent.cy);

            // The ideographs get a canvas of their own, since brackets and letters could stretch
            // the box of inked rows and hide ideographs that are too small.
            Canvas ideographs(300, 60, kWhite);
            CFont* oldIdeographs = ideographs.dc.SelectObject(&font);
            ideographs.dc.SetTextColor(kBlack);
            CRect box(10, 20, 290, 20 + extent.cy);
            ideographs.dc.DrawText("码流大小", -1, &box, DT_SINGLELINE);
            const QRect ideographInk = InkOf(ideographs.dc, 300, 60, kWhite);
            EXPECT_GE(ideographInk.height(), c.minIdeographInk);
            EXPECT_GE(ideographInk.top(), 20);
            EXPECT_LT(ideographInk.bottom(), 20 + extent.cy);
            ideographs.dc.SelectObject(oldIdeographs);
            canvas.dc.SelectObject(old);
        }
    }
}

TEST_F(DcTest, LatinTextOfChineseFacesKeepsItsSizeAndPixels) {
    // The Latin of a Hei face keeps the Qt font the pages' English labels were fitted with:
    // the same extent and the same pixels as that font draws them.
    struct Case {
        const char* face;
        int height;
        const char* text;
        int width;  // 0: not pinned
        int lineHeight;
    };
    // The heights differ in kind as well as in size: 15 and 18 ask for a cell height, -12 for a
    // character height. The last column is the line height expected for the face.
    const Case cases[] = {
        {"幼圆", 15, "PTZ Speed", 49, 15},         {"幼圆", 15, "Comfirm Password", 0, 15},
        {"黑体", 15, "Encode Type (kbps)", 0, 15}, {"黑体", 18, "Save", 0, 17},
        {"黑体", -12, "Sample Rate", 0, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height) + " " + c.text);
        CFont font;
        ASSERT_TRUE(font.CreateFont(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                                    FF_SWISS, c.face));
        // The font the DC itself draws with, taken from the handle, so the expected width and
        // picture come from Qt directly and not from the text path under test.
        const QFont qt = winui::QtFontOf(font);
        const QFontMetrics metrics(qt);
        Canvas canvas(300, 40, kWhite);
        CFont* old = canvas.dc.SelectObject(&font);
        const CSize extent = canvas.dc.GetTextExtent(c.text);
        EXPECT_EQ(extent.cx, metrics.horizontalAdvance(QString::fromUtf8(c.text)));
        if (c.width != 0) {
            EXPECT_EQ(extent.cx, c.width);
        }
        EXPECT_EQ(extent.cy, c.lineHeight);
        canvas.dc.SetTextColor(kBlack);
        canvas.dc.SetBkMode(TRANSPARENT);
        CRect box(4, 5, 296, 35);
        canvas.dc.DrawText(c.text, -1, &box, DT_SINGLELINE | DT_VCENTER);

        QImage expected(300, 40, QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            // The painter has its own scope so that it has finished with the image before the
            // pixels are read.
            QPainter painter(&expected);
            painter.setFont(qt);
            painter.setPen(Qt::black);
            // Qt places text by its baseline. The line is centred in the 30 pixel high box, so a
            // line height of 15 puts its top at 5 + 7 = 12 and one of 17 at 5 + 6 = 11; the ascent
            // leads from there to the baseline.
            painter.drawText(QPoint(4, 5 + (30 - c.lineHeight) / 2 + metrics.ascent()),
                             QString::fromUtf8(c.text));
        }
        int differ = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 300; ++x) {
                const QRgb want = expected.pixel(x, y);
                // The two colour types hold red and blue in opposite order, so the Qt pixel is
                // taken apart and rebuilt with RGB before comparing.
                differ += canvas.At(x, y) != RGB(qRed(want), qGreen(want), qBlue(want)) ? 1 : 0;
            }
        }
        // One total is checked instead of each of the 12000 pixels, so a wrong font gives a single
        // failure with the number of differing pixels.
        EXPECT_EQ(differ, 0);
        canvas.dc.SelectObject(old);
    }
}
