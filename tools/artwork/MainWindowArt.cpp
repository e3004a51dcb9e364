// The main window's pictures: the title buttons, the bands, the bottom bar, the function tabs,
// the home tiles, the window marks, the user page and login buttons, the application icon, the
// caption icons and the drag cursor.

#include "Art.h"
#include "Glyphs.h"
#include "Palette.h"
#include "Shapes.h"

#include <string>

namespace artwork {

namespace {

using namespace palette;

// Top and bottom of the tab row's gradient. Band 235 is drawn from them and the matte of the tab
// buttons is derived from them, so a change here moves both together.
const QColor kTabRowTop(44, 49, 68);
const QColor kTabRowBottom(26, 28, 38);
// The halfway colour, (35, 39, 53) with the present values: red is 44 - 9 + 0.5 = 35.5, cut to 35.
// It must stay below the two colours it reads, because constants in one file are initialised from
// top to bottom.
const QColor kTabRowMiddle = Mix(kTabRowTop, kTabRowBottom, 0.5);
const QColor kCloseMarkGrey(168, 176, 196);
const QColor kTitleTint(10, 60, 150);

// Rebuilds the caption band row by row and tints it, so the hovered button keeps the gradient of
// the caption around it. The 26 rows passed to CaptionBandRow must match the image height.
QImage TitleButtonHot() {
    QImage image(100, 26, QImage::Format_RGB32);
    for (int y = 0; y < 26; ++y) {
        // At 0.75 three quarters of the result is the tint. A row of (165, 202, 254) becomes (49,
        // 96, 176). The colour is worked out once per row, since it does not vary along x.
        const QRgb row = Mix(CaptionBandRow(y, 26), kTitleTint, 0.75).rgb();
        for (int x = 0; x < 100; ++x) {
            image.setPixel(x, y, row);
        }
    }
    return image;
}

// The picture carries no text or glyph. All the buttons listed in captionButtons get this same
// pair of pictures under different ids.
QImage CaptionButton(bool hot) {
    return hot ? RoundedPanel(60, 25, 5, QColor(30, 112, 226), QColor(14, 80, 182),
                              QColor(96, 170, 255))
               : RoundedPanel(60, 25, 5, QColor(82, 96, 138), QColor(60, 70, 104),
                              QColor(124, 140, 184));
}

// Glyph is read only when withGlyph is true; the text buttons pass Glyph::List merely to fill the
// parameter.
QImage BottomButton(int width, bool hot, bool withGlyph, Glyph glyph) {
    QImage canvas = hot ? RoundedPanel(width, 24, 4, QColor(30, 112, 226), QColor(14, 80, 182),
                                       QColor(96, 170, 255))
                        : RoundedPanel(width, 24, 4, QColor(62, 70, 98), QColor(40, 45, 64),
                                       QColor(86, 98, 136));
    if (withGlyph) {
        QPainter painter;
        BeginPainter(painter, canvas);
        // Centres an 18-pixel glyph for any width: x is 27 on the 72-pixel button and 5 on the
        // 28-pixel one. Dividing by 2.0 keeps the half pixel an odd width would need. The fixed 3
        // centres it in the height of 24.
        DrawGlyph(painter, glyph, QRectF((width - 18) / 2.0, 3, 18, 18), kWhite);
        painter.end();
    }
    return canvas;
}

// As high as a function tab, 38 pixels, since it is registered against the same tab row colour.
// The 14-pixel chevron is centred: (19 - 14) / 2 = 2.5 and (38 - 14) / 2 = 12.
QImage MoreTabs(bool hot) {
    QImage canvas = RoundedPanel(19, 38, 3, hot ? QColor(30, 112, 226) : QColor(58, 64, 88),
                                 hot ? QColor(14, 80, 182) : QColor(36, 40, 56),
                                 hot ? QColor(96, 170, 255) : QColor(80, 90, 124));
    QPainter painter;
    BeginPainter(painter, canvas);
    DrawGlyph(painter, Glyph::Chevron, QRectF(2.5, 12, 14, 14), kWhite);
    painter.end();
    return canvas;
}

// A function tab: the glyph at (8, 7), the close mark in the top-right 15 x 15 corner.
QImage Tab(Glyph glyph, bool active, bool hot) {
    // The two flags are independent: active changes the body and the glyph colour, while hot
    // changes only the close mark. That is why each tab needs four pictures.
    QImage canvas = Canvas(160, 38);
    QPainter painter;
    BeginPainter(painter, canvas);
    const QRectF body(0, 0, 160, 38);
    if (active) {
        DrawRoundedPanel(painter, body, 4, QColor(64, 76, 110), kDialog, QColor(92, 108, 150));
        // The accent strip runs from x = 4 to 156, keeping clear of the 4-pixel rounded corners at
        // both ends. It has to follow the panel, which would otherwise paint over it.
        painter.fillRect(QRectF(4, 1, 152, 2), kAccent);
    } else {
        DrawRoundedPanel(painter, body, 4, QColor(46, 50, 66), kDark, QColor(68, 74, 96));
    }
    DrawGlyph(painter, glyph, QRectF(8, 7, 24, 24), active ? kWhite : kGlyph);
    // Ends flush with the tab's right edge, 145 + 15 = 160. Both states of the close mark are
    // placed relative to this square, so moving it moves them together.
    const QRectF corner(145, 0, 15, 15);
    if (hot) {
        DrawRoundedPanel(painter, corner.adjusted(1, 1, -1, -1), 3, QColor(236, 72, 72), kAlarm,
                         QColor(250, 140, 140));
        // The cross also grows when hot: insets of 2.5 leave 10 pixels of the 15, against 8 pixels
        // with the insets of 3.5 used otherwise.
        DrawGlyph(painter, Glyph::Cross, corner.adjusted(2.5, 2.5, -2.5, -2.5), kWhite);
    } else {
        DrawGlyph(painter, Glyph::Cross, corner.adjusted(3.5, 3.5, -3.5, -3.5), kCloseMarkGrey);
    }
    painter.end();
    return canvas;
}

// A home tile: a rounded panel with a 56-pixel glyph; the caption goes below it.
QImage HomeTile(Glyph glyph, bool hot) {
    QImage canvas = hot ? RoundedPanel(80, 90, 8, QColor(30, 112, 226), QColor(14, 80, 182),
                                       QColor(96, 170, 255))
                        : RoundedPanel(80, 90, 8, QColor(70, 82, 118), QColor(54, 63, 92),
                                       QColor(96, 110, 152));
    QPainter painter;
    BeginPainter(painter, canvas);
    // Centred in the 80 x 90 panel: (80 - 56) / 2 = 12 and (90 - 56) / 2 = 17. These offsets are
    // fixed, so a new tile size needs new ones.
    DrawGlyph(painter, glyph, QRectF(12, 17, 56, 56), kWhite);
    painter.end();
    return canvas;
}

// The 16 x 16 glyph is flattened onto kMarkBackground, so its smooth edges are blended for that
// one background. Showing the marks on another colour means changing the colour here too.
QImage Mark(Glyph glyph, QColor colour) {
    QImage canvas = Canvas(16, 16);
    QPainter painter;
    BeginPainter(painter, canvas);
    DrawGlyph(painter, glyph, QRectF(0, 0, 16, 16), colour);
    painter.end();
    return Flatten(canvas, kMarkBackground, QColor());
}

// Combines the users glyph with a small action glyph at the lower right. Their boxes overlap from
// (22, 20) to (30, 32), so the action is drawn second to stay on top.
QImage UserButton(Glyph action, bool hot) {
    QImage canvas = hot ? RoundedPanel(40, 40, 6, QColor(30, 112, 226), QColor(14, 80, 182),
                                       QColor(96, 170, 255))
                        : RoundedPanel(40, 40, 6, QColor(70, 82, 118), QColor(54, 63, 92),
                                       QColor(96, 110, 152));
    QPainter painter;
    BeginPainter(painter, canvas);
    DrawGlyph(painter, Glyph::Users, QRectF(4, 6, 26, 26), kWhite);
    DrawGlyph(painter, action, QRectF(22, 20, 16, 16), hot ? kWhite : kGlyph);
    painter.end();
    return canvas;
}

// Only the hot state gets a red panel. Otherwise the white cross stands alone and whatever lies
// behind the picture shows around it, which makes the matte given at registration matter.
QImage LoginClose(bool hot) {
    QImage canvas = Canvas(20, 20);
    QPainter painter;
    BeginPainter(painter, canvas);
    if (hot) {
        DrawRoundedPanel(painter, QRectF(1, 1, 18, 18), 3, QColor(236, 72, 72), kAlarm,
                         QColor(250, 140, 140));
    }
    DrawGlyph(painter, Glyph::Cross, QRectF(2, 2, 16, 16), kWhite);
    painter.end();
    return canvas;
}

// The red flag chooses the panel colours and therefore has an effect only together with hot. A
// normal icon is just the white glyph, whichever value red has.
QImage CaptionIcon(Glyph glyph, bool hot, bool red) {
    QImage canvas = Canvas(24, 24);
    QPainter painter;
    BeginPainter(painter, canvas);
    if (hot) {
        DrawRoundedPanel(painter, QRectF(1, 1, 22, 22), 4, red ? QColor(236, 72, 72) : kAccent,
                         red ? kAlarm : kAccentDeep, red ? QColor(250, 140, 140) : kAccent);
    }
    DrawGlyph(painter, glyph, QRectF(3, 3, 18, 18), kWhite);
    painter.end();
    return canvas;
}

// Draws the icon afresh for the requested size instead of scaling one picture, with every measure
// a fraction of the size. For 48 pixels the corner radius is 8 and the camera takes 38.4 pixels,
// starting at 4.8.
QImage AppIcon(int size) {
    QImage canvas = Canvas(size, size);
    QPainter painter;
    BeginPainter(painter, canvas);
    // The conversion to double keeps the fractions: 16 / 6 in integers would give a radius of 2
    // instead of about 2.67.
    const double s = size;
    DrawRoundedPanel(painter, QRectF(0, 0, s, s), s / 6, QColor(40, 150, 255), kAccentDeep,
                     kAccentDeep);
    DrawGlyph(painter, Glyph::Camera, QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8), kWhite);
    painter.end();
    return canvas;
}

QImage DragCursor() {
    QImage canvas = Canvas(32, 32);
    QPainter painter;
    BeginPainter(painter, canvas);
    // Dark under white, so the cursor shows on light and dark video alike.
    DrawGlyph(painter, Glyph::Drag, QRectF(1, 1, 32, 32), QColor(20, 22, 30));
    // The white glyph must come second. It covers the dark one except where that is shifted by one
    // pixel to the right and down, which leaves a dark edge.
    DrawGlyph(painter, Glyph::Drag, QRectF(0, 0, 32, 32), kWhite);
    painter.end();
    return canvas;
}

// The resource ids of one function tab, in the order plain, close mark hot, active, and active
// with the close mark hot. The rows are filled by position, so swapping two ids still compiles and
// merely exchanges the pictures.
struct TabEntry {
    const char* name;
    Glyph glyph;
    unsigned normal, normalHot, active, activeHot;
};

// The ids follow no formula that code could rely on. Most rows hold two neighbouring pairs, but
// manage-tools uses 748, 751, 749, 750, so all four are written out.
const TabEntry kTabs[] = {
    {"control-panel", Glyph::Grid, 581, 582, 609, 610},
    {"live", Glyph::Camera, 589, 590, 617, 618},
    {"time-search", Glyph::Clock, 585, 586, 613, 614},
    {"file-manage", Glyph::Folder, 576, 577, 605, 606},
    {"event-search", Glyph::Bell, 591, 592, 603, 604},
    {"remote-backup", Glyph::Archive, 574, 575, 599, 600},
    {"log-search", Glyph::List, 646, 647, 648, 649},
    {"device-manage", Glyph::Recorder, 593, 594, 601, 602},
    {"local-config", Glyph::Gear, 579, 580, 607, 608},
    {"remote-config", Glyph::Network, 583, 584, 611, 612},
    {"user-manage", Glyph::Users, 587, 588, 615, 616},
    {"manage-tools", Glyph::Wrench, 748, 751, 749, 750},
};

// Here the hot id comes before the normal one, the reverse of TabEntry. Keep that in mind when
// copying a row between the tables.
struct TileEntry {
    const char* name;
    Glyph glyph;
    unsigned hot, normal;
};

// A page that has both a tab and a tile uses the same glyph and name in both tables. The control
// panel has only a tab and help has only a tile.
const TileEntry kTiles[] = {
    {"live", Glyph::Camera, 639, 638},           {"device-manage", Glyph::Recorder, 625, 624},
    {"user-manage", Glyph::Users, 637, 636},     {"local-config", Glyph::Gear, 631, 630},
    {"remote-config", Glyph::Network, 633, 632}, {"time-search", Glyph::Clock, 635, 634},
    {"file-manage", Glyph::Folder, 629, 628},    {"event-search", Glyph::Bell, 627, 626},
    {"remote-backup", Glyph::Archive, 623, 622}, {"log-search", Glyph::List, 651, 650},
    {"manage-tools", Glyph::Wrench, 747, 746},   {"help", Glyph::Info, 621, 620},
};

// Draws each picture in memory and passes it to the art set with its resource id, a short name and
// a description. Pictures with rounded corners also pass a matte that matches the surface they sit
// on, so a change to a band's colours has to be followed by the mattes for it.
void DrawMainWindow(ArtSet& art) {
    art.Bitmap(529, "title-button-hot", "title button, hovered or pressed: the caption tinted",
               TitleButtonHot());
    // Both ids are spelled out, hot first, because their order varies: the hot picture of clear is
    // 710, below its normal 711, while that of login is 708, above 707.
    const struct {
        unsigned hot, normal;
        const char* name;
        const char* use;
    } captionButtons[] = {
        {710, 711, "clear", "alarm and event lists, clear"},
        {708, 707, "login", "login and exit"},
        {670, 669, "log-search", "log page, search"},
        {668, 665, "log-export", "log page, export"},
    };
    for (const auto& b : captionButtons) {
        art.ButtonBitmap(b.normal, std::string(b.name) + "-button",
                         std::string("caption button, ") + b.use, CaptionButton(false), kDialog);
        art.ButtonBitmap(b.hot, std::string(b.name) + "-button-hot",
                         std::string("caption button, ") + b.use + ", hovered or pressed",
                         CaptionButton(true), kDialog);
    }

    // The bands are only 2 pixels wide because their colour changes from row to row and not along
    // x. The height carries the gradient.
    art.Bitmap(235, "tab-row", "band of the tab row and the clock panel",
               VerticalBand(2, 40, kTabRowTop, kTabRowBottom));
    art.Bitmap(573, "bottom-bar", "band of the bottom bar",
               VerticalBand(2, 24, QColor(40, 45, 62), QColor(24, 26, 34)));
    art.Bitmap(640, "home-band", "band of the home panel's description",
               VerticalBand(2, 202, kDialog, QColor(30, 34, 48)));
    art.Bitmap(704, "login-band", "caption band of the login window",
               VerticalBand(2, 26, QColor(72, 84, 122), QColor(40, 46, 66)));

    // About halfway through the gradient of band 573 above: red (40 + 24) / 2 = 32, green 35.5
    // taken as 35, blue (62 + 34) / 2 = 48. It does not follow by itself when that band's colours
    // change.
    const QColor bottomMatte(32, 35, 48);
    art.ButtonBitmap(571, "bottom-text", "bottom bar text button (alarm, event)",
                     BottomButton(72, false, false, Glyph::List), bottomMatte);
    art.ButtonBitmap(572, "bottom-text-hot", "bottom bar text button, hovered",
                     BottomButton(72, true, false, Glyph::List), bottomMatte);
    art.ButtonBitmap(567, "bottom-volume", "bottom bar volume button",
                     BottomButton(72, false, true, Glyph::Speaker), bottomMatte);
    art.ButtonBitmap(568, "bottom-volume-hot", "bottom bar volume button, hovered",
                     BottomButton(72, true, true, Glyph::Speaker), bottomMatte);
    art.ButtonBitmap(565, "bottom-large", "bottom bar large view button",
                     BottomButton(28, false, true, Glyph::Restore), bottomMatte);
    art.ButtonBitmap(566, "bottom-large-hot", "bottom bar large view button, hovered",
                     BottomButton(28, true, true, Glyph::Restore), bottomMatte);
    art.ButtonBitmap(569, "bottom-panel", "bottom bar strip panel button",
                     BottomButton(28, false, true, Glyph::Chevron), bottomMatte);
    art.ButtonBitmap(570, "bottom-panel-hot", "bottom bar strip panel button, hovered",
                     BottomButton(28, true, true, Glyph::Chevron), bottomMatte);
    art.ButtonBitmap(597, "more-tabs", "more-tabs button", MoreTabs(false), kTabRowMiddle);
    art.ButtonBitmap(598, "more-tabs-hot", "more-tabs button, hovered", MoreTabs(true),
                     kTabRowMiddle);

    // Every row yields four pictures. For live these are tab-live as 589, tab-live-hot as 590,
    // tab-live-active as 617 and tab-live-active-hot as 618.
    for (const TabEntry& tab : kTabs) {
        const std::string name = std::string("tab-") + tab.name;
        art.ButtonBitmap(tab.normal, name, "function tab " + std::string(tab.name),
                         Tab(tab.glyph, false, false), kTabRowMiddle);
        art.ButtonBitmap(tab.normalHot, name + "-hot",
                         "function tab " + std::string(tab.name) + ", close mark hot",
                         Tab(tab.glyph, false, true), kTabRowMiddle);
        art.ButtonBitmap(tab.active, name + "-active",
                         "function tab " + std::string(tab.name) + ", active",
                         Tab(tab.glyph, true, false), kTabRowMiddle);
        art.ButtonBitmap(tab.activeHot, name + "-active-hot",
                         "function tab " + std::string(tab.name) + ", active, close mark hot",
                         Tab(tab.glyph, true, true), kTabRowMiddle);
    }
    for (const TileEntry& tile : kTiles) {
        const std::string name = std::string("home-") + tile.name;
        art.ButtonBitmap(tile.normal, name, "home tile " + std::string(tile.name),
                         HomeTile(tile.glyph, false), kDialog);
        art.ButtonBitmap(tile.hot, name + "-hot", "home tile " + std::string(tile.name) + ", hot",
                         HomeTile(tile.glyph, true), kDialog);
    }

    // Shape gives the cause and colour the kind: the runner and the target appear in red for an
    // alarm and in green for a recording. Changing one colour alone could make two marks look the
    // same.
    art.Bitmap(258, "mark-motion-alarm", "window mark: motion alarm", Mark(Glyph::Runner, kAlarm));
    art.Bitmap(260, "mark-sensor-alarm", "window mark: sensor alarm", Mark(Glyph::Target, kAlarm));
    art.Bitmap(261, "mark-video-loss", "window mark: video loss",
               Mark(Glyph::CrossedCircle, kAlarm));
    art.Bitmap(738, "mark-pir-alarm", "window mark: PIR alarm", Mark(Glyph::Beacon, kAlarm));
    art.Bitmap(471, "mark-audio", "window mark: live audio", Mark(Glyph::Speaker, kGo));
    art.Bitmap(473, "mark-motion-record", "window mark: motion recording",
               Mark(Glyph::Runner, kGo));
    art.Bitmap(474, "mark-sensor-record", "window mark: sensor recording",
               Mark(Glyph::Target, kGo));
    art.Bitmap(671, "mark-schedule-record", "window mark: schedule recording",
               Mark(Glyph::Clock, kGo));
    art.Bitmap(472, "mark-manual-record", "window mark: manual recording", Mark(Glyph::Thumb, kGo));

    art.ButtonBitmap(557, "user-add", "user page: add", UserButton(Glyph::Plus, false), kDialog);
    art.ButtonBitmap(558, "user-add-hot", "user page: add, hot", UserButton(Glyph::Plus, true),
                     kDialog);
    art.ButtonBitmap(559, "user-delete", "user page: delete", UserButton(Glyph::Minus, false),
                     kDialog);
    art.ButtonBitmap(560, "user-delete-hot", "user page: delete, hot",
                     UserButton(Glyph::Minus, true), kDialog);
    art.ButtonBitmap(561, "user-edit", "user page: edit", UserButton(Glyph::Pencil, false),
                     kDialog);
    art.ButtonBitmap(562, "user-edit-hot", "user page: edit, hot", UserButton(Glyph::Pencil, true),
                     kDialog);
    // Close to the middle of the login band 704, whose gradient runs from (72, 84, 122) to (40,
    // 46, 66). It is a separate literal and must be adjusted by hand with that band.
    const QColor loginMatte(56, 66, 94);
    art.ButtonBitmap(709, "login-close", "login window close", LoginClose(false), loginMatte);
    art.ButtonBitmap(700, "login-close-hot", "login window close, hot", LoginClose(true),
                     loginMatte);

    // Collects seven separately drawn sizes for a single icon resource, while the title bar icons
    // below hold one 24 x 24 picture each.
    std::vector<QImage> appSizes;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        appSizes.push_back(AppIcon(size));
    }
    art.Icon(128, "application", "application icon", appSizes);
    // The red flag changes nothing in this normal picture; it shows only in the hot one that
    // follows.
    art.Icon(141, "close", "title bar close", {CaptionIcon(Glyph::Cross, false, true)});
    art.Icon(142, "close-hot", "title bar close, hot", {CaptionIcon(Glyph::Cross, true, true)});
    art.Icon(143, "restore", "title bar maximise or restore",
             {CaptionIcon(Glyph::Restore, false, false)});
    art.Icon(144, "restore-hot", "title bar maximise or restore, hot",
             {CaptionIcon(Glyph::Restore, true, false)});
    art.Icon(145, "minimise", "title bar minimise", {CaptionIcon(Glyph::Minus, false, false)});
    art.Icon(146, "minimise-hot", "title bar minimise, hot",
             {CaptionIcon(Glyph::Minus, true, false)});
    // The point (13, 13) is the cursor's hot spot in the 32 x 32 picture, a little above and left
    // of its centre. It has to be checked again if the glyph's box in DragCursor moves.
    art.Cursor(426, "drag", "dragging a video between windows", DragCursor(), QPoint(13, 13));
}

}  // namespace

ART_OWNER("mainwnd", DrawMainWindow);

}  // namespace artwork
