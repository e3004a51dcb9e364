#pragma once

// The line layout of DrawText with its DT_* formats, measured with QFontMetrics. The device
// context draws the lines this returns; DT_CALCRECT uses only the rectangle.

#include <QFont>
#include <QString>

#include <vector>

namespace winui {

// A Win32 rectangle: right and bottom are exclusive.
struct TextRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct TextLine {
    QString text;            // what is drawn, prefixes removed, tabs expanded
    int x = 0;               // left of the line's first character
    int y = 0;               // top of the line's cell
    int width = 0;           // advance of the line
    int underlineFrom = -1;  // character index of the prefix underline, -1 when none
};

struct TextLayoutResult {
    std::vector<TextLine> lines;
    TextRect bounds;     // what DT_CALCRECT gives back
    int lineHeight = 0;  // ascent + descent (+ external leading with DT_EXTERNALLEADING)
    int ascent = 0;
    int returnValue = 0;  // DrawText's result: the text height, or with DT_VCENTER/DT_BOTTOM
                          // the offset from the rectangle's top to the text's bottom
    bool clip = true;     // false with DT_NOCLIP
};

TextLayoutResult LayoutDrawText(const QFont& font, const QString& text, const TextRect& rect,
                                unsigned format, int tabChars = 8);

// Text without its prefix characters ("&&" -> "&", "&x" -> "x") and the index of the
// character the last single '&' marked (-1 when none).
QString StripPrefix(const QString& text, int* underlineIndex);

}  // namespace winui
