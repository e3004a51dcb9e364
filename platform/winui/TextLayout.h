#pragma once

// The line layout of DrawText with its DT_* formats, measured with the font's text face. The
// device context draws the lines this returns; DT_CALCRECT uses only the rectangle.

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <vector>

class QPainter;

namespace winui {

// How a font measures and draws a line. Most fonts draw every character with their one Qt font.
// A Chinese face given by its cell height draws its runs of ideographs with a face of their
// own, as large as the original's, whose em is its cell; every other character keeps the Qt
// font, and lines keep that font's ascent and descent. Measure and paint both go through here,
// so that they never disagree.
class TextFace {
public:
    TextFace(const QFont& font);  // NOLINT(google-explicit-constructor): one face for all
    // ideographBaseline: the ideographs' baseline below the line's top.
    TextFace(const QFont& font, const QFont& ideographs, int ideographBaseline);

    const QFont& Font() const { return font_; }
    const QFont* Ideographs() const { return mixed_ ? &ideographs_ : nullptr; }
    int Ascent() const { return metrics_.ascent(); }
    int Descent() const { return metrics_.descent(); }
    int Height() const { return metrics_.ascent() + metrics_.descent(); }
    int Leading() const { return metrics_.leading(); }
    // The advance of a text, with charExtra pixels after each character.
    int Advance(const QString& text, int charExtra = 0) const;
    // Draws one line with its cell's top-left corner at topLeft, in the painter's pen.
    void Draw(QPainter& painter, QPoint topLeft, const QString& text, int charExtra = 0) const;
    // The left edge and advance of the character at index within text.
    int OffsetOf(const QString& text, qsizetype index, int charExtra = 0) const;

private:
    struct Run {
        qsizetype from = 0;
        qsizetype length = 0;
        bool ideographs = false;
    };
    std::vector<Run> Runs(const QString& text) const;
    int RunAdvance(const QString& text, const Run& run, int charExtra) const;

    QFont font_;
    QFont ideographs_;
    QFontMetrics metrics_;
    QFontMetrics ideographMetrics_;
    bool mixed_ = false;
    int ideographBaseline_ = 0;  // from the cell's top
};

// Whether a character is drawn with a Chinese face's ideographs: the CJK ideographs, their
// punctuation, kana and the full-width forms.
bool IsIdeograph(char32_t ch);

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

TextLayoutResult LayoutDrawText(const TextFace& face, const QString& text, const TextRect& rect,
                                unsigned format, int tabChars = 8);

// Text without its prefix characters ("&&" -> "&", "&x" -> "x") and the index of the
// character the last single '&' marked (-1 when none).
QString StripPrefix(const QString& text, int* underlineIndex);

}  // namespace winui
