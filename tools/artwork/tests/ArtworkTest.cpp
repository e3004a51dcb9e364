// The artwork: the committed files (and the build's list of them) are what the generator
// draws, byte for byte; every piece loads through the window framework at its size; the
// caption band, the close button's key colours and the transparency rules hold.

#include "Art.h"
#include "Generate.h"

#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>

#include <set>
#include <string>

namespace {

using winui::test::UiTest;

// The tests read the source tree's files through a path fixed at compile time, so they do not
// depend on the working directory.
const QString kResources = QString(TAMOK_SOURCE_DIR) + "/resources/";

// A file that is missing or cannot be opened reads as empty, so the caller's comparison fails for
// that path and the test goes on to the next.
QByteArray Committed(const std::string& path) {
    QFile file(kResources + QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ArtworkTest : public UiTest {};

// Compares in both directions: each drawn piece must match its committed file, and each picture
// file in the folders must have been drawn. The second half catches a file left behind when a
// piece is renamed or removed.
TEST_F(ArtworkTest, CommittedFilesAreWhatTheGeneratorDraws) {
    const std::vector<artwork::Piece> pieces = artwork::DrawAll();
    std::set<std::string> drawn;
    for (const artwork::Piece& piece : pieces) {
        const std::string path = artwork::FilePath(piece);
        drawn.insert(path);
        // Comparing inside EXPECT_TRUE keeps a failure to the path and the hint; EXPECT_EQ would
        // print both files' bytes.
        EXPECT_TRUE(Committed(path) == artwork::FileBytes(piece))
            << path << " differs from the generator's; run scripts/make-artwork";
    }
    EXPECT_TRUE(Committed("bitmaps/README.md") == artwork::Readme(pieces));
    EXPECT_TRUE(Committed("artwork-files.cmake") == artwork::FileList(pieces))
        << "the build's artwork list differs from the generator's; run scripts/make-artwork";
    // Nothing else lies in the folders: every file there is drawn.
    for (const char* folder : {"bitmaps", "icons", "cursors"}) {
        // The name filters leave out bitmaps/README.md, which is checked above and is not in the
        // drawn set. Subfolders are not searched.
        for (const QString& name :
             QDir(kResources + folder).entryList({"*.bmp", "*.ico", "*.cur"}, QDir::Files)) {
            const std::string path = std::string(folder) + "/" + name.toStdString();
            EXPECT_TRUE(drawn.count(path) != 0) << path << " is not drawn by the generator";
        }
    }
}

// Ids are grouped by the size they must have, so a new bitmap joins the group of its size or gets
// a new row. Ids that appear in no group are not checked here.
TEST_F(ArtworkTest, EveryBitmapLoadsAtItsSize) {
    struct Size {
        int width;
        int height;
    };
    std::vector<std::pair<std::vector<unsigned>, Size>> table = {
        {{132, 529}, {100, 26}},
        {{656}, {38, 3}},
        {{657, 658}, {3, 38}},
        {{451}, {50, 20}},
        {{315, 316, 710, 711, 707, 708, 669, 670, 665, 668}, {60, 25}},
        {{235}, {2, 40}},
        {{573}, {2, 24}},
        {{640}, {2, 202}},
        {{704}, {2, 26}},
        {{571, 572, 567, 568}, {72, 24}},
        {{565, 566, 569, 570}, {28, 24}},
        {{597, 598}, {19, 38}},
        {{258, 260, 261, 738, 471, 473, 474, 671, 472}, {16, 16}},
        {{206, 207, 210, 211, 487, 488, 489, 490}, {16, 16}},
        {{208, 209}, {16, 34}},
        {{485, 486}, {34, 16}},
        {{232, 234}, {11, 20}},
        {{233}, {30, 6}},
        {{306}, {100, 30}},
        {{388}, {52, 13}},
        {{535}, {144, 48}},
        {{557, 558, 559, 560, 561, 562}, {40, 40}},
        {{700, 709}, {20, 20}},
    };
    std::vector<unsigned> tabs = {581, 582, 609, 610, 589, 590, 617, 618, 585, 586, 613, 614,
                                  576, 577, 605, 606, 591, 592, 603, 604, 574, 575, 599, 600,
                                  646, 647, 648, 649, 593, 594, 601, 602, 579, 580, 607, 608,
                                  583, 584, 611, 612, 587, 588, 615, 616, 748, 751, 749, 750};
    // The tab and tile ids are too many for one row of the table, so they are collected first and
    // added as two more groups.
    table.push_back({tabs, {160, 38}});
    std::vector<unsigned> tiles;
    for (unsigned id = 620; id <= 639; ++id) {
        tiles.push_back(id);
    }
    tiles.insert(tiles.end(), {650, 651, 746, 747});
    table.push_back({tiles, {80, 90}});
    for (const auto& [ids, size] : table) {
        for (unsigned id : ids) {
            const QImage image = winui::LoadBitmapResource(id);
            // A null image ends the whole test here, because the size and byte checks after it
            // would have nothing to examine.
            ASSERT_FALSE(image.isNull()) << id;
            EXPECT_EQ(image.size(), QSize(size.width, size.height)) << id;
            const std::optional<winui::ResourceData> data = winui::FindResourceData("BITMAP", id);
            ASSERT_TRUE(data.has_value());
            // The bit count is 14 bytes into the info header, which follows the 14-byte file
            // header, so its low byte is at 28. This counts on the resource data still having the
            // file header.
            EXPECT_EQ(data->bytes[28], 24) << id << " is not 24-bit";
        }
    }
}

TEST_F(ArtworkTest, IconsAndTheCursorLoadWithTheirHotSpots) {
    const QIcon application = winui::LoadIconResource(128);
    // Each listed size must be present in the icon; further sizes would not fail the test.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(application.availableSizes().contains(QSize(size, size))) << size;
    }
    for (unsigned id = 141; id <= 146; ++id) {
        HICON icon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(id));
        ASSERT_NE(icon, nullptr) << id;
        ICONINFO info{};
        // GetIconInfo hands over two bitmaps that the caller owns, hence the DeleteObject calls at
        // the end of each round. For an icon the hot spot is its centre, so 12, 12 fits a 24 x 24
        // image.
        ASSERT_TRUE(::GetIconInfo(icon, &info));
        EXPECT_EQ(info.xHotspot, 12u) << id;
        EXPECT_EQ(info.yHotspot, 12u) << id;
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
    }
    const std::optional<winui::CursorResource> cursor = winui::LoadCursorResource(426);
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->image.size(), QSize(32, 32));
    EXPECT_EQ(cursor->hotSpot, QPoint(13, 13));
    // A hot spot on a fully transparent pixel would make the cursor point with a spot the user
    // cannot see.
    EXPECT_GT(qAlpha(cursor->image.pixel(13, 13)), 0) << "the hot spot is on the arrow";
}

TEST_F(ArtworkTest, CaptionBandIsTheGradientRowByRow) {
    const QImage band = winui::LoadBitmapResource(132);
    for (int y = 0; y < band.height(); ++y) {
        // Each pixel is compared with the first of its row, so x starts at 1. The checks below can
        // then read column 0 alone.
        for (int x = 1; x < band.width(); ++x) {
            ASSERT_EQ(band.pixel(x, y), band.pixel(0, y)) << "row " << y;
        }
    }
    // The band has 26 rows, so 0, 13 and 25 are the first, middle and last rows of CaptionBandRow,
    // where the colours are unmixed.
    EXPECT_EQ(band.pixelColor(0, 0), QColor(165, 202, 254));
    EXPECT_EQ(band.pixelColor(0, 13), QColor(74, 97, 155));
    EXPECT_EQ(band.pixelColor(0, 25), QColor(35, 40, 57));
    for (int y = 1; y < band.height(); ++y) {
        // Less than the previous blue plus one means not greater: after 97, another 97 passes and
        // 98 fails. Neighbouring rows may round to the same value.
        EXPECT_LT(band.pixelColor(0, y).blue(), band.pixelColor(0, y - 1).blue() + 1) << y;
    }
}

TEST_F(ArtworkTest, CloseButtonKeepsClearOfItsKeyColours) {
    const QImage close = winui::LoadBitmapResource(451);
    int red = 0;
    for (int y = 0; y < close.height(); ++y) {
        for (int x = 0; x < close.width(); ++x) {
            const QColor pixel = close.pixelColor(x, y);
            EXPECT_NE(pixel, QColor(192, 192, 192)) << x << "," << y;
            // A range is tested instead of pure cyan because a blended edge pixel would differ
            // from the exact key and slip past a plain comparison.
            EXPECT_FALSE(pixel.red() < 60 && pixel.green() > 200 && pixel.blue() > 200)
                << "cyan or a blend of it at " << x << "," << y;
            const bool reddish = pixel.red() > 180 && pixel.green() < 120;
            if (reddish) {
                // The 50 x 20 bitmap holds two images of 25 columns side by side, so the hot one
                // starts at column 25.
                EXPECT_GE(x, 25) << "only the hot image is red";
                ++red;
            }
        }
    }
    // The count proves that the hot image really is red: without it, a bitmap with no red at all
    // would pass the loop. The hot half has 500 pixels.
    EXPECT_GT(red, 150);
    // The white cross shows in both images.
    for (int x : {12, 37}) {
        // Columns 12 and 37 are the middles of the two halves, 37 being 25 + 12, and row 10 is at
        // mid-height, where the cross's strokes meet.
        EXPECT_GT(close.pixelColor(x, 10).lightness(), 240) << x;
    }
}

// Needs no window framework, so it is a plain TEST. One disc is black and the other cyan, and each
// colour serves once as the key, so in both rounds one disc is drawn in exactly the colour that
// Flatten must keep out of drawn pixels.
TEST(ArtworkFlatten, DrawnPixelsNeverTakeTheKeyColour) {
    QImage canvas = artwork::Canvas(20, 10);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0));
    // Antialiasing gives the disc partly covered edge pixels, which count as drawn although their
    // alpha is low.
    painter.drawEllipse(QRectF(1.5, 1.5, 7, 7));
    painter.setBrush(QColor(0, 255, 255));
    painter.drawEllipse(QRectF(11.5, 1.5, 7, 7));
    painter.end();
    for (const QColor& key : {QColor(0, 0, 0), QColor(0, 255, 255)}) {
        const QImage flat = artwork::Flatten(canvas, QColor(50, 58, 81), key);
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const bool clear = qAlpha(canvas.pixel(x, y)) == 0;
                // The equality checks both ways at once: a fully transparent pixel must become the
                // key, and a pixel with any alpha must not.
                EXPECT_EQ(flat.pixelColor(x, y) == key, clear) << x << "," << y;
            }
        }
    }
}

}  // namespace
