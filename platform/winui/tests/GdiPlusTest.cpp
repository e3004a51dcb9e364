// The small GDI+: bitmaps from encoded bytes and resources, drawing at a point, at a size and
// through a colour matrix onto a memory DC.

#include "winui/DC.h"
#include "winui/GdiObject.h"
#include "winui/GdiPlus.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// Encodes in memory. PNG is lossless and keeps alpha, so decoded pixels can be compared exactly.
QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A memory DC over a grey 20 x 20 bitmap.
struct Canvas {
    Canvas() {
        static int argc = 0;
        // Created only if no application exists yet, and never deleted, so it outlives the
        // canvases. argc is static because Qt keeps a reference to it.
        if (QCoreApplication::instance() == nullptr) {
            static QGuiApplication* app = new QGuiApplication(argc, nullptr);
            (void)app;
        }
        dc.CreateCompatibleDC(nullptr);
        bitmap.Attach(CreateBitmap(20, 20, 1, 32, nullptr));
        previous = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 20, 20, RGB(100, 100, 100));
    }
    // The old bitmap goes back in first: members are destroyed in reverse order, so bitmap dies
    // before dc and must not still be selected then.
    ~Canvas() { dc.SelectObject(previous); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* previous = nullptr;
};

TEST(GdiPlus, DrawsADecodedPictureAtAPointAndAtASize) {
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    const QByteArray bytes = Png(red);
    std::unique_ptr<Gdiplus::Bitmap> bitmap = Gdiplus::Bitmap::FromBytes(
        reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    ASSERT_EQ(bitmap->GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(bitmap->GetWidth(), 4u);

    Canvas canvas;
    Gdiplus::Graphics graphics(canvas.dc.m_hDC);
    // Drawn at its own size of 4 x 4, the picture covers 2 to 5 in both directions, and 6 is the
    // first pixel outside.
    EXPECT_EQ(graphics.DrawImage(bitmap.get(), 2, 2), Gdiplus::Ok);
    EXPECT_EQ(canvas.dc.GetPixel(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(canvas.dc.GetPixel(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(canvas.dc.GetPixel(6, 6), RGB(100, 100, 100));

    // Scaled to 8 x 8 from 10, it covers 10 to 17.
    EXPECT_EQ(graphics.DrawImage(bitmap.get(), 10, 10, 8, 8), Gdiplus::Ok);
    EXPECT_EQ(canvas.dc.GetPixel(17, 17), RGB(255, 0, 0));
    EXPECT_EQ(canvas.dc.GetPixel(9, 9), RGB(100, 100, 100));

    EXPECT_EQ(graphics.DrawImage(nullptr, 0, 0), Gdiplus::InvalidParameter);
    const unsigned char junk[] = {1, 2, 3};
    // Undecodable bytes still give an object, and the failure is found in its status.
    EXPECT_NE(Gdiplus::Bitmap::FromBytes(junk, sizeof(junk))->GetLastStatus(), Gdiplus::Ok);
}

TEST(GdiPlus, ColourMatrixChangesColoursAndKeepsTransparentPixelsOut) {
    // Swap red and blue, and add 0.2 to green.
    Gdiplus::ColorMatrix swap = {{
        {0, 0, 1, 0, 0},
        {0, 1, 0, 0, 0},
        {1, 0, 0, 0, 0},
        {0, 0, 0, 1, 0},
        {0, 0.2f, 0, 0, 1},
    }};
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(200, 100, 0, 255));
    picture.setPixel(1, 0, qRgba(200, 100, 0, 0));
    Gdiplus::Bitmap bitmap(picture);
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&swap);

    Canvas canvas;
    Gdiplus::Graphics graphics(canvas.dc.m_hDC);
    EXPECT_EQ(graphics.DrawImage(&bitmap, Gdiplus::Rect(0, 0, 2, 1), 0, 0, 2, 1, Gdiplus::UnitPixel,
                                 &attributes),
              Gdiplus::Ok);
    // Rows are source channels and columns are results: red 200 moves to blue, blue 0 to red, and
    // green becomes 100 + 0.2 * 255 = 151.
    EXPECT_EQ(canvas.dc.GetPixel(0, 0), RGB(0, 151, 200));
    // The offset would raise green here as well, but alpha 0 stays 0 and the grey background
    // remains.
    EXPECT_EQ(canvas.dc.GetPixel(1, 0), RGB(100, 100, 100));
}

TEST(GdiPlus, ResourceBitmapIsMissingWhenNoSuchResource) {
    CGdiPlusBitmapResource resource;
    EXPECT_FALSE(resource.Load(65000, "PNG"));
    // After a failed Load the conversion to a bitmap pointer yields null, which a caller can test.
    EXPECT_EQ(static_cast<Gdiplus::Bitmap*>(resource), nullptr);
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    EXPECT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    EXPECT_NE(token, 0u);
    Gdiplus::GdiplusShutdown(token);
}

}  // namespace
