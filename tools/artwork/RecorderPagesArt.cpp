// The recorder configuration pages' own buttons. The pages sit on RGB(34,39,59).

#include "Art.h"
#include "Shapes.h"

namespace artwork {
namespace {

const QColor kPageMatte(34, 39, 59);

// A wider command button for the clock buttons of the date and time page.
QImage ClockButton(bool hot) {
    return hot ? RoundedPanel(90, 25, 5, QColor(30, 112, 226), QColor(14, 80, 182),
                              QColor(96, 170, 255))
               : RoundedPanel(90, 25, 5, QColor(70, 112, 150), QColor(48, 80, 112),
                              QColor(110, 150, 190));
}

// The week editor's add button: lit while hovered.
QImage ModeButton(bool chosen) {
    return chosen ? RoundedPanel(60, 25, 5, QColor(30, 112, 226), QColor(14, 80, 182),
                                 QColor(96, 170, 255))
                  : RoundedPanel(60, 25, 5, QColor(82, 96, 138), QColor(60, 70, 104),
                                 QColor(124, 140, 184));
}

void DrawRecorderPages(ArtSet& art) {
    art.ButtonBitmap(387, "add-segment-button", "week editor, add a segment", ModeButton(false),
                     kPageMatte);
    art.ButtonBitmap(389, "add-segment-button-hot", "week editor, add a segment, hovered",
                     ModeButton(true), kPageMatte);
    art.ButtonBitmap(666, "clock-button", "recorder pages, clock buttons (Update Now, Save Now)",
                     ClockButton(false), kPageMatte);
    art.ButtonBitmap(667, "clock-button-hot", "recorder pages, clock buttons, hovered or pressed",
                     ClockButton(true), kPageMatte);
}

}  // namespace

ART_OWNER("recorderpages", DrawRecorderPages);

}  // namespace artwork
