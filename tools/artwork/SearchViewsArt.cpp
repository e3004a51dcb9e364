// The search views' own pictures: the caption buttons under the result lists (All, Inverse,
// Lock, Unlock, Delete, Backup).

#include <string>

#include "Art.h"
#include "Palette.h"
#include "Shapes.h"

namespace artwork {
namespace {

QImage ListButton(bool hot) {
    return hot ? RoundedPanel(60, 25, 5, QColor(38, 128, 214), QColor(18, 88, 170),
                              QColor(110, 180, 250))
               : RoundedPanel(60, 25, 5, QColor(76, 90, 128), QColor(54, 64, 96),
                              QColor(118, 132, 176));
}

void DrawSearchViews(ArtSet& art) {
    art.ButtonBitmap(661, "list-button", "caption button, search result lists", ListButton(false),
                     palette::kDialog);
    art.ButtonBitmap(662, "list-button-hot", "caption button, search result lists, hovered",
                     ListButton(true), palette::kDialog);
}

}  // namespace

ART_OWNER("search-views", DrawSearchViews);

}  // namespace artwork
