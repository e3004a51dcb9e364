// Draws the launcher's pictures into its resources folder (scripts/make-setup-artwork runs it):
// the background (bitmap 130), the button pictures (PNG 132 standard, 133 alternate) and the
// icon (128). The output is committed.
//   setup-artwork <setup/resources>

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <string>

namespace {

constexpr int kWidth = 561;
constexpr int kHeight = 364;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 32;

QImage Background() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(16, 42, 86));
    sky.setColorAt(1, QColor(6, 16, 36));
    painter.fillRect(image.rect(), sky);
    // A lens seen from the front, large and faint, right of the texts.
    const QPointF centre(kWidth - 150, 150);
    // The five radii are 190, 156, 122, 88 and 54. Each ring is drawn over the larger ones and is
    // more opaque, so the middle comes out brightest. The centre is (411, 150), so the largest
    // ring would reach x = 601 and is cut by the picture's right edge at 561.
    for (int ring = 0; ring < 5; ++ring) {
        const qreal radius = 190 - ring * 34;
        QRadialGradient glass(centre, radius);
        glass.setColorAt(0, QColor(60, 120, 200, 18 + ring * 8));
        glass.setColorAt(1, QColor(20, 50, 110, 6));
        painter.setBrush(glass);
        painter.setPen(QPen(QColor(90, 150, 230, 40 + ring * 10), 1.5));
        painter.drawEllipse(centre, radius, radius);
    }
    // A band under the title and one above the status line.
    painter.fillRect(QRect(36, 104, 330, 2), QColor(70, 140, 230, 160));
    // Translucent black, 48 pixels high from y = 316, so the gradient still shows through it.
    painter.fillRect(QRect(0, kHeight - 48, kWidth, 48), QColor(0, 0, 0, 70));
    painter.fillRect(QRect(0, kHeight - 48, kWidth, 1), QColor(70, 140, 230, 120));
    // The painter has to let go of the image before it is handed out.
    painter.end();
    return image;
}

// A rounded panel with a small arrow at its left; the caption is drawn over it at (30, 6).
QImage ButtonPicture(bool alternate) {
    QImage image(kButtonWidth, kButtonHeight, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; without this fill the corners outside the rounded panel
    // would hold garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 1.5 so that the 1.2 wide outline stays inside the picture: the box ends at x =
    // 118.5 and the pen reaches 119.1 of 120.
    const QRectF box(1.5, 1.5, kButtonWidth - 3, kButtonHeight - 3);
    QLinearGradient fill(0, 0, 0, kButtonHeight);
    if (alternate) {
        fill.setColorAt(0, QColor(46, 132, 236, 235));
        fill.setColorAt(1, QColor(16, 78, 170, 235));
    } else {
        fill.setColorAt(0, QColor(40, 56, 92, 200));
        fill.setColorAt(1, QColor(20, 30, 56, 200));
    }
    painter.setBrush(fill);
    painter.setPen(QPen(alternate ? QColor(130, 190, 255) : QColor(90, 110, 150), 1.2));
    painter.drawRoundedRect(box, 6, 6);
    QPainterPath arrow;
    arrow.moveTo(11, 10);
    arrow.lineTo(20, 16);
    arrow.lineTo(11, 22);
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(alternate ? QColor(255, 255, 255) : QColor(150, 170, 210));
    painter.drawPath(arrow);
    painter.end();
    return image;
}

QImage Icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes below are placed on a 32 by 32 grid and scaled to size. 32.0 keeps the division
    // from being an integer one, which would give 0 for a size of 16.
    painter.scale(size / 32.0, size / 32.0);
    // A box with a disc on it: the installer.
    painter.setPen(QPen(QColor(10, 30, 70), 1));
    painter.setBrush(QColor(36, 110, 210));
    painter.drawRoundedRect(QRectF(3.5, 8.5, 25, 20), 3, 3);
    painter.setBrush(QColor(230, 236, 246));
    painter.drawEllipse(QPointF(16, 14), 9, 9);
    painter.setBrush(QColor(36, 110, 210));
    painter.drawEllipse(QPointF(16, 14), 3, 3);
    painter.end();
    return image;
}

// The format is passed in, not taken from the file name. A failure is reported on stderr with the
// path, and the caller goes on.
bool Save(const QImage& image, const std::string& path, const char* format) {
    QImageWriter writer(QString::fromStdString(path), format);
    if (!writer.write(image)) {
        std::fprintf(stderr, "setup-artwork: %s: %s\n", path.c_str(),
                     writer.errorString().toUtf8().constData());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Counted after QGuiApplication is built, which removes Qt's own options, such as -platform,
    // from argc.
    if (argc != 2) {
        std::fprintf(stderr, "usage: setup-artwork <setup/resources>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // RGB888 drops the unused fourth byte of RGB32, so the bitmap has 24 bits per pixel.
    bool ok = Save(Background().convertToFormat(QImage::Format_RGB888),
                   folder + "/130-background.bmp", "bmp");
    // Save stands left of && so that it runs even after an earlier failure: one run tries all four
    // pictures, and a single failure still makes the exit code 1.
    ok = Save(ButtonPicture(false), folder + "/132-button.png", "png") && ok;
    ok = Save(ButtonPicture(true), folder + "/133-button-alternate.png", "png") && ok;
    ok = Save(Icon(32), folder + "/128-setup.ico", "ico") && ok;
    return ok ? 0 : 1;
}
