#pragma once

// The one palette of the program's skin.

#include <QColor>

namespace artwork::palette {

inline const QColor kDialog(50, 58, 81);
inline const QColor kDark(33, 33, 41);
inline const QColor kSoft(115, 130, 171);
inline const QColor kVideo(34, 39, 59);
inline const QColor kLine(30, 30, 30);
inline const QColor kAccent(24, 128, 245);
// The accent dark enough for white labels on it.
inline const QColor kAccentDeep(16, 88, 196);
inline const QColor kAlarm(220, 38, 38);
inline const QColor kGo(46, 184, 92);
inline const QColor kWhite(255, 255, 255);
inline const QColor kGlyph(226, 232, 245);
inline const QColor kScrollTrack(82, 82, 90);
inline const QColor kMarkBackground(31, 32, 34);
// The caption band's gradient: top row, middle row, last row.
inline const QColor kCaptionTop(165, 202, 254);
inline const QColor kCaptionMiddle(74, 97, 155);
inline const QColor kCaptionBottom(35, 40, 57);

// Mixes a and b: 0 gives a, 1 gives b.
inline QColor Mix(const QColor& a, const QColor& b, double t) {
    auto channel = [t](int x, int y) { return static_cast<int>(x + (y - x) * t + 0.5); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

}  // namespace artwork::palette
