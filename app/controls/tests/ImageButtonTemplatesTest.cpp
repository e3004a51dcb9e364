// Image buttons that draw their caption over their bitmap: the bitmap sits at the button's
// top-left corner and the caption is centred on the whole button, so a template button larger
// than its bitmap shows the caption off the image, partly past its right edge. Each such button
// of the dialog templates is its bitmap's size.

#include <gtest/gtest.h>

#include <string>

#include "winui/DialogTemplate.h"
#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

namespace {

using namespace winui::test;

class ImageButtonTemplatesTest : public UiTest {};

struct ImageButton {
    UINT dialog;
    UINT control;
    UINT bitmap;  // the normal image; the hot one has the same size
    const char* what;
};

// The buttons the program dresses with an image and its caption over it (alignment 3).
constexpr ImageButton kButtons[] = {
    {313, 1073, 707, "login: Login"},
    {313, 1074, 707, "login: Exit"},
    {345, 1118, 315, "device form: OK"},
    {345, 1119, 315, "device form: Cancel"},
    {351, 1134, 315, "local settings: snapshot folder Browse"},
    {351, 1617, 315, "local settings: backup folder Browse"},
    {351, 1614, 315, "local settings: record folder Browse"},
    {440, IDOK, 315, "question box: OK"},
    {440, IDCANCEL, 315, "question box: Cancel"},
    {441, IDOK, 315, "warning box: OK"},
    {441, IDCANCEL, 315, "warning box: Cancel"},
    {538, 1602, 315, "upgrade page: Browse"},
    {538, 1604, 315, "upgrade page: Upgrade"},
    {554, IDOK, 315, "account form: OK"},
    {554, IDCANCEL, 315, "account form: Cancel"},
    {563, 1055, 669, "log search: Search"},
    {563, 1101, 665, "log search: Export"},
    {678, 1668, 711, "import and export: export Browse"},
    {678, 1669, 711, "import and export: Export"},
    {678, 1670, 711, "import and export: import Browse"},
    {678, 1671, 711, "import and export: Import"},
    {679, 1685, 315, "camera encoding: Save"},
    {680, 1685, 315, "camera network: Save"},
    {682, 1685, 315, "camera PTZ: Save"},
    {712, 1656, 315, "camera OSD: Save"},
    {712, 2215, 315, "camera OSD: Block"},
    {719, 1656, 315, "camera PPPoE: Save"},
    {719, 2217, 315, "camera DDNS: Save"},
    {721, 1656, 315, "camera mail: Save"},
    {729, 1049, 315, "camera FTP: Setting"},
    {743, IDOK, 315, "OSD position: OK"},
    {743, IDCANCEL, 315, "OSD position: Cancel"},
    {754, 2228, 315, "camera UPnP: Save"},
    {755, 2243, 315, "camera day and night: Save"},
    {756, 2282, 315, "camera sensor alarm: Save"},
    {759, 2314, 315, "camera video alarm: Save"},
    {759, 2318, 315, "camera video alarm: Add"},
    {759, 2319, 315, "camera video alarm: Delete"},
    {759, 2320, 315, "camera video alarm: Clear"},
    {760, 2326, 711, "camera alarm output: Save"},
    {763, 2344, 315, "camera storage: Save"},
    {765, 2397, 315, "camera user authentication: Save"},
    {766, 2409, 315, "camera system: Save"},
    {766, 2345, 315, "camera system: clock Save"},
    {766, 2346, 315, "camera system: Browse"},
    {766, 2347, 315, "camera system: Upgrade"},
    {766, 2348, 666, "camera system: restart"},
    {766, 2350, 666, "camera system: factory settings"},
};

TEST_F(ImageButtonTemplatesTest, CaptionedImageButtonsAreTheSizeOfTheirBitmaps) {
    for (const ImageButton& button : kButtons) {
        SCOPED_TRACE(std::string(button.what) + " (dialog " + std::to_string(button.dialog) +
                     ", control " + std::to_string(button.control) + ")");
        std::string error;
        auto layout = winui::LoadDialogTemplate(button.dialog, &error);
        ASSERT_NE(layout, nullptr) << error;
        const winui::DialogItemTemplate* item = nullptr;
        for (const auto& candidate : layout->items) {
            if (candidate.id == button.control) {
                item = &candidate;
            }
        }
        ASSERT_NE(item, nullptr);
        CBitmap image;
        ASSERT_TRUE(image.LoadBitmap(button.bitmap));
        BITMAP size{};
        ASSERT_NE(image.GetBitmap(&size), 0);
        const int width = layout->inPixels ? item->cx : winui::DialogUnitsToPixelsX(item->cx);
        const int height = layout->inPixels ? item->cy : winui::DialogUnitsToPixelsY(item->cy);
        EXPECT_EQ(width, size.bmWidth);
        // Dialog units come in steps of 1.625 pixels down: one spare row under the image.
        EXPECT_GE(height, size.bmHeight);
        EXPECT_LE(height, size.bmHeight + 1);
    }
}

}  // namespace
