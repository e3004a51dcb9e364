/*
 * Turns a text, a rectangle and DT_* flags into positioned lines that can be painted or only
 * measured. LayoutDrawText splits the text into paragraphs, strips the '&' prefixes, expands tabs,
 * wraps, shortens with an ellipsis and then aligns. The underline index is carried through the
 * steps up to wrapping, each of which shifts or drops it, so their order matters. Widths come from
 * TextFace::Advance, which splits a text into the same runs that Draw paints.
 */
#include "winui/TextLayout.h"

#include "winui/GdiTypes.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace winui {

// Half-width forms from U+FF61 on are left out and stay with the ordinary font. The last range
// lies above U+FFFF, so callers must join surrogate pairs before asking.
bool IsIdeograph(char32_t ch) {
    return (ch >= 0x2E80 && ch <= 0x2FDF) ||  // radicals
           (ch >= 0x3000 && ch <= 0x33FF) ||  // punctuation, kana, bopomofo, enclosed forms
           (ch >= 0x3400 && ch <= 0x4DBF) || (ch >= 0x4E00 && ch <= 0x9FFF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F) ||
           (ch >= 0xFF01 && ch <= 0xFF60) || (ch >= 0xFFE0 && ch <= 0xFFE6) ||
           (ch >= 0x20000 && ch <= 0x3FFFF);
}

// QFontMetrics has no default constructor, so the ideograph members take the same font. With
// mixed_ false they are not consulted.
TextFace::TextFace(const QFont& font)
    : font_(font), ideographs_(font), metrics_(font), ideographMetrics_(font) {}

TextFace::TextFace(const QFont& font, const QFont& ideographs, int ideographBaseline)
    : font_(font),
      ideographs_(ideographs),
      metrics_(font),
      ideographMetrics_(ideographs),
      mixed_(true),
      ideographBaseline_(ideographBaseline) {}

// Splits a text into maximal stretches that share a font. "ab" followed by two ideographs gives
// {0, 2, false} and {2, 2, true}. An unmixed face gives one run even for an empty text; a mixed
// one then gives none.
std::vector<TextFace::Run> TextFace::Runs(const QString& text) const {
    std::vector<Run> runs;
    if (!mixed_) {
        runs.push_back(Run{0, text.size(), false});
        return runs;
    }
    qsizetype i = 0;
    while (i < text.size()) {
        char32_t ch = text[i].unicode();
        qsizetype length = 1;
        // Both halves of a pair go into one run, since from and length count UTF-16 units. A lone
        // surrogate is tested by its own value and falls outside the ideograph ranges.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        const bool ideograph = IsIdeograph(ch);
        if (runs.empty() || runs.back().ideographs != ideograph) {
            runs.push_back(Run{i, 0, ideograph});
        }
        runs.back().length += length;
        i += length;
    }
    return runs;
}

int TextFace::RunAdvance(const QString& text, const Run& run, int charExtra) const {
    const QFontMetrics& metrics = run.ideographs ? ideographMetrics_ : metrics_;
    return metrics.horizontalAdvance(text.mid(run.from, run.length)) +
           charExtra * static_cast<int>(run.length);
}

int TextFace::Advance(const QString& text, int charExtra) const {
    if (!mixed_) {
        return metrics_.horizontalAdvance(text) + charExtra * static_cast<int>(text.size());
    }
    int width = 0;
    for (const Run& run : Runs(text)) {
        width += RunAdvance(text, run, charExtra);
    }
    return width;
}

// Measures everything before index, including the charExtra after each of those characters: index
// 3 with charExtra 2 adds 6 pixels to the plain advance.
int TextFace::OffsetOf(const QString& text, qsizetype index, int charExtra) const {
    return Advance(text.left(index), charExtra);
}

void TextFace::Draw(QPainter& painter, QPoint topLeft, const QString& text, int charExtra) const {
    int x = topLeft.x();
    for (const Run& run : Runs(text)) {
        const QFont& font = run.ideographs ? ideographs_ : font_;
        const QFontMetrics& metrics = run.ideographs ? ideographMetrics_ : metrics_;
        // Each font has its own baseline below the same cell top; using Ascent() for both would
        // shift the ideographs vertically.
        const int baseline = topLeft.y() + (run.ideographs ? ideographBaseline_ : Ascent());
        const QString part = text.mid(run.from, run.length);
        painter.setFont(font);
        if (charExtra == 0) {
            painter.drawText(QPoint(x, baseline), part);
            // Must advance as RunAdvance does, or the next run would start away from its measured
            // place.
            x += metrics.horizontalAdvance(part);
            continue;
        }
        for (const QChar ch : part) {
            painter.drawText(QPoint(x, baseline), QString(ch));
            x += metrics.horizontalAdvance(ch) + charExtra;
        }
    }
}

namespace {

// A stretch of text on its way to becoming a line: first a whole paragraph, and after wrapping one
// line of it.
struct Piece {
    QString text;
    int underline = -1;  // index within text
};

QString TrimTrailingSpaces(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\t')) {
        --end;
    }
    return text.left(end);
}

QString ExpandTabs(const QString& text, bool expand, int tabChars, int* underline) {
    if (!text.contains(u'\t')) {
        return text;
    }
    QString out;
    int column = 0;
    // Keeps the modulo below from dividing by zero when the tab width is 0.
    const int stop = std::max(tabChars, 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\t') {
            // A tab fills up to the next multiple of stop: in "ab\tc" with stop 8, column is 2 and
            // the tab becomes 6 spaces. Without expansion it becomes one space.
            const int spaces = expand ? stop - column % stop : 1;
            // The index already counts the earlier tabs' growth, so it compares directly with out.
            // For "a\tb" marked at 2 with stop 8, the tab adds 7 spaces in place of one character
            // and the mark moves to 8, where 'b' lands.
            if (*underline > out.size()) {
                *underline += spaces - 1;
            }
            out += QString(spaces, u' ');
            column += spaces;
        } else {
            out += text[i];
            ++column;
        }
    }
    return out;
}

// Cuts text so that it and "..." fit width; text that fits stays.
QString WithEllipsis(const TextFace& face, const QString& text, int width) {
    if (face.Advance(text) <= width) {
        return text;
    }
    const QString dots = QStringLiteral("...");
    qsizetype keep = text.size();
    // When not even one character fits beside the dots, keep reaches 0 and the bare dots are
    // returned, though they may be wider than width.
    while (keep > 0 && face.Advance(text.left(keep) + dots) > width) {
        --keep;
    }
    return text.left(keep) + dots;
}

// Greedy word wrap over the line-break opportunities of the text (spaces, and between CJK
// characters). A unit wider than the line stands alone on its line.
std::vector<Piece> Wrap(const TextFace& face, const Piece& paragraph, int width) {
    std::vector<Piece> lines;
    const QString& text = paragraph.text;
    if (text.isEmpty()) {
        // An empty paragraph still gives one line, so a blank line keeps its height.
        lines.push_back(paragraph);
        return lines;
    }
    std::vector<qsizetype> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        breaks.push_back(at);
    }
    // The last break must be the end of the text, so that the final unit is measured too.
    if (breaks.empty() || breaks.back() != text.size()) {
        breaks.push_back(text.size());
    }
    qsizetype lineStart = 0;
    qsizetype lastFit = -1;  // last break that still fits on the current line
    auto finishLine = [&](qsizetype end) {
        Piece line;
        line.text = TrimTrailingSpaces(text.mid(lineStart, end - lineStart));
        if (paragraph.underline >= lineStart && paragraph.underline < end) {
            line.underline = static_cast<int>(paragraph.underline - lineStart);
            // The marked character may have been a trailing space that was trimmed away.
            if (line.underline >= line.text.size()) {
                line.underline = -1;
            }
        }
        lines.push_back(line);
        lineStart = end;
    };
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        const qsizetype end = breaks[i];
        // Trailing spaces are not measured, so a space after the last word that fits does not push
        // that word down. With 10-pixel characters and width 50, "aa bb cc" breaks at 3, 6 and 8:
        // "aa bb " measures 50 and fits, the third unit does not, and the lines are "aa bb" and
        // "cc".
        const QString candidate = TrimTrailingSpaces(text.mid(lineStart, end - lineStart));
        if (face.Advance(candidate) <= width) {
            lastFit = end;
            continue;
        }
        if (lastFit > lineStart) {
            finishLine(lastFit);
            lastFit = -1;
            // Cannot step below zero: lastFit is set only by an earlier break. As it is now -1,
            // the same unit either fits or takes the other branch, so the loop moves on.
            --i;  // measure this unit again on the new line
        } else {
            finishLine(end);  // a single unit wider than the line
            lastFit = -1;
        }
    }
    // The loop ends a line only on overflow, so the tail that fitted is still pending here.
    if (lineStart < text.size()) {
        finishLine(text.size());
    }
    return lines;
}

}  // namespace

// The index counts characters of the stripped text: "Save && E&xit" becomes "Save & Exit" with
// index 8, the 'x'. A lone '&' at the very end is dropped and marks nothing.
QString StripPrefix(const QString& text, int* underlineIndex) {
    QString out;
    out.reserve(text.size());
    int underline = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u'&';
                ++i;
                continue;
            }
            if (i + 1 < text.size()) {
                underline = static_cast<int>(out.size());
            }
            continue;
        }
        out += text[i];
    }
    if (underlineIndex != nullptr) {
        *underlineIndex = underline;
    }
    return out;
}

TextLayoutResult LayoutDrawText(const TextFace& face, const QString& text, const TextRect& rect,
                                unsigned format, int tabChars) {
    TextLayoutResult result;
    result.ascent = face.Ascent();
    result.lineHeight = face.Height() + ((format & DT_EXTERNALLEADING) != 0 ? face.Leading() : 0);
    result.clip = (format & DT_NOCLIP) == 0;
    const bool single = (format & DT_SINGLELINE) != 0;
    const bool prefix = (format & DT_NOPREFIX) == 0;
    const bool ellipsis = (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;
    const int width = rect.right - rect.left;

    // No lines, an empty rectangle at the top left and a result of 0; ascent, line height and clip
    // are already set.
    if (text.isEmpty()) {
        result.bounds = {rect.left, rect.top, rect.left, rect.top};
        return result;
    }

    // Paragraphs: the whole text on one line, or split at CR LF, CR and LF.
    std::vector<QString> paragraphs;
    if (single) {
        QString joined = text;
        joined.remove(u'\r');
        joined.remove(u'\n');
        paragraphs.push_back(joined);
    } else {
        QString normalised = text;
        // CR LF has to go first, or the pair would turn into two line ends with a blank line
        // between.
        normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        normalised.replace(u'\r', u'\n');
        for (const QString& part : normalised.split(u'\n')) {
            paragraphs.push_back(part);
        }
    }

    std::vector<Piece> lines;
    for (const QString& paragraph : paragraphs) {
        Piece piece;
        piece.text = prefix ? StripPrefix(paragraph, &piece.underline) : paragraph;
        // Runs after the prefixes are gone, so that '&' takes up no column. With DT_TABSTOP the
        // tab width sits in bits 8 to 15 of format.
        piece.text = ExpandTabs(
            piece.text, (format & DT_EXPANDTABS) != 0,
            (format & DT_TABSTOP) != 0 ? static_cast<int>((format >> 8) & 0xff) : tabChars,
            &piece.underline);
        if ((format & DT_HIDEPREFIX) != 0) {
            piece.underline = -1;
        }
        if (!single && (format & DT_WORDBREAK) != 0) {
            for (Piece& wrapped : Wrap(face, piece, width)) {
                lines.push_back(std::move(wrapped));
            }
        } else {
            lines.push_back(std::move(piece));
        }
    }

    const int textHeight = static_cast<int>(lines.size()) * result.lineHeight;
    int top = rect.top;
    if (single && (format & DT_VCENTER) != 0) {
        // A text taller than the rectangle starts above it: height 20 and text 30 give an offset
        // of -5.
        top = rect.top + (rect.bottom - rect.top - textHeight) / 2;
    } else if (single && (format & DT_BOTTOM) != 0) {
        top = rect.bottom - textHeight;
    }

    int widest = 0;
    int y = top;
    for (Piece& piece : lines) {
        TextLine line;
        line.text = ellipsis ? WithEllipsis(face, piece.text, width) : piece.text;
        // Shortening may leave the marked index beyond the end of the line; it is then dropped.
        line.underlineFrom = piece.underline < line.text.size() ? piece.underline : -1;
        line.width = face.Advance(line.text);
        if ((format & DT_CENTER) != 0) {
            line.x = rect.left + (width - line.width) / 2;
        } else if ((format & DT_RIGHT) != 0) {
            line.x = rect.right - line.width;
        } else {
            line.x = rect.left;
        }
        line.y = y;
        y += result.lineHeight;
        widest = std::max(widest, line.width);
        result.lines.push_back(std::move(line));
    }

    // Anchored at the rectangle's top left whatever the alignment; only the size comes from the
    // text.
    result.bounds = {rect.left, rect.top, rect.left + widest, rect.top + textHeight};
    if (single && (format & (DT_VCENTER | DT_BOTTOM)) != 0) {
        // For top 10, bottom 40 and one centred line of 16, the line starts at 17 and the result
        // is 23.
        result.returnValue = top + textHeight - rect.top;
    } else {
        result.returnValue = textHeight;
    }
    return result;
}

}  // namespace winui
