// The account list's change-password button. The pages sit on RGB(34,39,59).

#include "Art.h"
#include "Glyphs.h"
#include "Shapes.h"

namespace artwork {
namespace {

const QColor kPageMatte(34, 39, 59);

// A rounded 60 x 25 button with a pencil over a user: change the password.
QImage PasswordButton(bool hot) {
    QImage image = hot ? RoundedPanel(60, 25, 5, QColor(30, 112, 226), QColor(14, 80, 182),
                                      QColor(96, 170, 255))
                       : RoundedPanel(60, 25, 5, QColor(82, 96, 138), QColor(60, 70, 104),
                                      QColor(124, 140, 184));
    QPainter painter;
    BeginPainter(painter, image);
    DrawGlyph(painter, Glyph::Users, QRectF(12, 3, 19, 19), QColor(255, 255, 255));
    DrawGlyph(painter, Glyph::Pencil, QRectF(31, 5, 16, 16), QColor(255, 214, 90));
    painter.end();
    return image;
}

void DrawAlarmPages(ArtSet& art) {
    art.ButtonBitmap(672, "change-password-button", "account list, change password",
                     PasswordButton(false), kPageMatte);
    art.ButtonBitmap(673, "change-password-button-hot",
                     "account list, change password, hovered or pressed", PasswordButton(true),
                     kPageMatte);
}

}  // namespace

ART_OWNER("alarmpages", DrawAlarmPages);

}  // namespace artwork
