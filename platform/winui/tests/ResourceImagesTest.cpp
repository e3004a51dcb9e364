// Bitmaps, icons and cursors by numeric id, the program's and the system's.

#include "winui/WinUI.h"
#include "winui/detail/Icons.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

namespace {

using winui::test::UiTest;

// Adds no state of its own; it only gives these tests their own suite name on top of the shared UI
// fixture.
class ResourceImagesTest : public UiTest {};

TEST_F(ResourceImagesTest, BitmapsKeepTheirPixels) {
    QImage bitmap = winui::LoadBitmapResource(9201);
    // A fatal check, because the size and pixel checks below mean nothing on a null image.
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_EQ(bitmap.size(), QSize(3, 2));
    EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(bitmap.pixelColor(2, 0), QColor(0, 0, 255));
    // Column 2 is read in both rows, so an image loaded upside down would swap blue and grey and
    // fail.
    EXPECT_EQ(bitmap.pixelColor(2, 1), QColor(128, 128, 128));
    EXPECT_TRUE(winui::LoadBitmapResource(9299).isNull());
}

TEST_F(ResourceImagesTest, IconsAndCursorsComeByIdAndStayTheSame) {
    HICON icon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(9202));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(9202)), icon)
        << "shared, as in Win32";
    EXPECT_EQ(icon->size, QSize(32, 32)) << "the largest image";
    EXPECT_EQ(winui::IconImage(icon).pixelColor(16, 16), QColor(0, 0, 200));
    // The call reports success and yet leaves the handle alive, since a shared icon may still be
    // in use by other holders of the same id.
    EXPECT_TRUE(::DestroyIcon(icon));
    EXPECT_TRUE(winui::detail::IsLiveIcon(icon)) << "an icon loaded by id outlives DestroyIcon";

    HCURSOR cursor = ::LoadCursor(AfxGetInstanceHandle(), MAKEINTRESOURCE(9203));
    ASSERT_NE(cursor, nullptr);
    // The hot spot is kept twice, in the cursor record and in the Qt cursor it holds, and the two
    // must agree.
    EXPECT_EQ(cursor->hotSpot, QPoint(5, 7));
    EXPECT_EQ(cursor->cursor.hotSpot(), QPoint(5, 7));

    EXPECT_EQ(::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(9298)), nullptr);
    EXPECT_EQ(::LoadCursor(AfxGetInstanceHandle(), MAKEINTRESOURCE(9298)), nullptr);
}

TEST_F(ResourceImagesTest, IconInfoGivesTheHotSpotAndCopiesOfThePictures) {
    HICON icon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(9202));
    ICONINFO info{};
    // GetIconInfo hands out two new bitmaps that belong to the caller, so the test deletes both
    // before info is filled again for the cursor.
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 16u) << "an icon's hot spot is its centre";
    EXPECT_EQ(info.yHotspot, 16u);
    BITMAP colour{};
    BITMAP mask{};
    ASSERT_NE(::GetObject(info.hbmColor, sizeof(colour), &colour), 0);
    ASSERT_NE(::GetObject(info.hbmMask, sizeof(mask), &mask), 0);
    EXPECT_EQ(colour.bmWidth, 32);
    // The mask is as tall as the picture, 32 rows. In Win32 only an icon without a colour bitmap
    // has a mask of double height.
    EXPECT_EQ(mask.bmHeight, 32);
    EXPECT_EQ(mask.bmBitsPixel, 1);
    EXPECT_EQ(winui::BitmapImage(info.hbmColor)->pixelColor(16, 16), QColor(0, 0, 200));
    EXPECT_TRUE(::DeleteObject(info.hbmColor));
    EXPECT_TRUE(::DeleteObject(info.hbmMask));

    HCURSOR cursor = ::LoadCursor(AfxGetInstanceHandle(), MAKEINTRESOURCE(9203));
    ASSERT_TRUE(::GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 7u);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    EXPECT_FALSE(::GetIconInfo(nullptr, &info));
}

TEST_F(ResourceImagesTest, SystemCursorsAndIconsExist) {
    // A null instance selects the system's own cursors and icons instead of the program's
    // resources.
    EXPECT_EQ(::LoadCursor(nullptr, IDC_ARROW)->cursor.shape(), Qt::ArrowCursor);
    EXPECT_EQ(::LoadCursor(nullptr, IDC_WAIT)->cursor.shape(), Qt::WaitCursor);
    EXPECT_EQ(::LoadCursor(nullptr, IDC_NO)->cursor.shape(), Qt::ForbiddenCursor);
    HICON warning = ::LoadIcon(nullptr, IDI_WARNING);
    ASSERT_NE(warning, nullptr);
    EXPECT_FALSE(winui::IconImage(warning).isNull());
}

TEST_F(ResourceImagesTest, AWindowShowsItsIconInItsCaption) {
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Frame", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                               CRect(0, 0, 200, 100), nullptr, 0));
    HICON icon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(9202));
    // SetIcon returns the icon it replaces, which is null the first time; FALSE selects the small
    // icon.
    EXPECT_EQ(frame.SetIcon(icon, FALSE), nullptr);
    EXPECT_EQ(frame.GetIcon(FALSE), icon);
    int frameWidth = ::GetSystemMetrics(SM_CXDLGFRAME);
    int caption = ::GetSystemMetrics(SM_CYCAPTION);
    // The image starts 2 pixels inside the frame and is 16 wide, so adding 8 reaches its middle
    // column; half the caption's height gives the middle row.
    QColor middle =
        winui::test::PixelAt(frame.m_hWnd, frameWidth + 2 + 8, frameWidth + (caption - 1) / 2);
    // The 32-pixel image is (0, 0, 200) at its centre, so green proves that the small image was
    // chosen and not the large one scaled down.
    EXPECT_EQ(middle, QColor(0, 128, 0)) << "the 16-pixel image, drawn at the caption's left";
}

}  // namespace
