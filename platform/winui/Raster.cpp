/*
 * Draws into a QImage by walking destination pixels, cutting them to the image and clip region,
 * and mapping each one back to a source pixel. StretchBlt is the core: it tries a solid fill, a
 * straight row copy and a 32-bit scaling loop before falling back to a per-pixel path that handles
 * the other formats, and PatBlt simply forwards to it. ReadRgb and WriteRgb hide the pixel format
 * behind 0x00RRGGBB values. No state is kept between calls. An unusable image returns false, while
 * a zero-sized area counts as success with nothing drawn.
 */
#include "winui/Raster.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace winui::raster {

namespace {

// These formats hold one QRgb per pixel, which is what permits the direct scan line casts below.
bool Is32Bit(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// The weights add up to 100, so the weighted sum is compared with 12800 instead of being divided.
// Grey 128 gives exactly 12800 and turns white, grey 127 turns black; pure green (15045) is white,
// pure red (7650) black.
std::uint32_t NearestMono(std::uint32_t rgb) {
    const int red = (rgb >> 16) & 0xff;
    const int green = (rgb >> 8) & 0xff;
    const int blue = rgb & 0xff;
    return (red * 30 + green * 59 + blue * 11) >= 128 * 100 ? 0xffffffu : 0u;
}

// Normalised span of one axis of a blit: first pixel, pixel count, mirrored.
struct Span {
    int first = 0;
    int count = 0;
    bool negative = false;
};

// A start of 10 with length -4 becomes first 6, count 4, mirrored, which covers pixels 6 to 9. A
// zero length gives count 0, which callers must turn away before SourceOffset divides by it.
Span SpanOf(int start, int length) {
    if (length < 0) {
        return {start + length, -length, true};
    }
    return {start, length, false};
}

// Visits every destination pixel of bounds that lies in the image and the clip region.
template <typename Visit>
void ForEachPixel(const QImage& dst, const QRect& bounds, const QRegion* clip, Visit visit) {
    const QRect inside = bounds & dst.rect();
    if (inside.isEmpty()) {
        return;
    }
    // QRect's right and bottom are the last pixels inside, hence the <= in both loops.
    auto walk = [&](const QRect& part) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x) {
                visit(x, y);
            }
        }
    };
    // A null clip means no clipping at all, whereas an empty region draws nothing.
    if (clip == nullptr) {
        walk(inside);
        return;
    }
    const QRegion visible = clip->intersected(inside);
    // The rectangles of a QRegion do not overlap, so a pixel is visited once; a second visit would
    // undo an XOR or blend twice.
    for (const QRect& part : visible) {
        walk(part);
    }
}

// Source pixel index for destination offset i of a stretch from count to count.
int SourceOffset(int i, int dstCount, int srcCount, bool mirrored) {
    // The product is taken in 64 bits so large counts cannot overflow. Stretching 2 source pixels
    // over 4 gives 0, 0, 1, 1 for i = 0 to 3, and 1, 1, 0, 0 when mirrored. For i from 0 to
    // dstCount - 1 the result stays within 0 to srcCount - 1.
    const long long j = static_cast<long long>(i) * srcCount / dstCount;
    return mirrored ? srcCount - 1 - static_cast<int>(j) : static_cast<int>(j);
}

}  // namespace

bool IsMono(const QImage& image) {
    return image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
}

QImage NewMonoImage(int width, int height) {
    // A QImage with a zero side is null and cannot be drawn on, so each side is at least 1.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_Mono);
    image.setColorCount(2);
    image.setColor(0, qRgb(0, 0, 0));
    image.setColor(1, qRgb(255, 255, 255));
    // A new QImage has uninitialised pixels; here the fill value is a colour index, so 0 is black.
    image.fill(0);
    return image;
}

std::uint32_t ReadRgb(const QImage& image, int x, int y) {
    if (!image.valid(x, y)) {
        return 0;
    }
    // The bounds test above is what makes the raw row access valid. Premultiplied pixels come back
    // as stored, with the alpha dropped and the colour not divided by it.
    if (Is32Bit(image.format())) {
        return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] & 0xffffffu;
    }
    if (IsMono(image)) {
        // Monochrome bitmaps are black and white whatever their colour table says.
        const int index = image.pixelIndex(x, y);
        // With two table entries the index is looked up and reduced to black or white, so a bitmap
        // whose entry 0 is white reads index 0 as 0xffffff. With any other table size a set bit is
        // white.
        if (image.colorCount() == 2) {
            return NearestMono(image.color(index) & 0xffffffu);
        }
        return index != 0 ? 0xffffffu : 0u;
    }
    return image.pixel(x, y) & 0xffffffu;
}

void WriteRgb(QImage& image, int x, int y, std::uint32_t rgb) {
    if (!image.valid(x, y)) {
        return;
    }
    rgb &= 0xffffffu;
    if (Is32Bit(image.format())) {
        // Alpha becomes opaque in the ARGB formats too; a written pixel does not keep its former
        // alpha.
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = 0xff000000u | rgb;
        return;
    }
    if (IsMono(image)) {
        const bool white = NearestMono(rgb) != 0;
        int index = white ? 1 : 0;
        // Mirrors the table lookup in ReadRgb: if entry 0 is the light one, white is stored as
        // index 0 and black as index 1, so that an inverted table reads back the colour written.
        if (image.colorCount() == 2 && NearestMono(image.color(0) & 0xffffffu) != 0) {
            index = white ? 0 : 1;
        }
        image.setPixel(x, y, static_cast<uint>(index));
        return;
    }
    image.setPixel(x, y, 0xff000000u | rgb);
}

// Works on all 32 bits, so inverting codes may set the top byte; callers mask the result to 24
// bits.
std::uint32_t ApplyRop3(std::uint8_t rop3, std::uint32_t pattern, std::uint32_t source,
                        std::uint32_t dest) {
    switch (rop3) {
        case 0xCC:
            return source;
        case 0x88:
            return source & dest;
        case 0xEE:
            return source | dest;
        case 0x66:
            return source ^ dest;
        case 0x33:
            return ~source;
        case 0xF0:
            return pattern;
        case 0x00:
            return 0;
        case 0xFF:
            return 0xffffffffu;
        default:
            break;
    }
    // General case: the code is the truth table of f(P, S, D) at P = 0xF0, S = 0xCC,
    // D = 0xAA, so bit i holds the result for the inputs that bit i of those masks names.
    std::uint32_t result = 0;
    // Each set bit adds one combination of inputs. For 0x5A, bits 1 and 3 contribute ~P & D and
    // bits 4 and 6 contribute P & ~D, for either value of S, which together make P ^ D.
    for (int i = 0; i < 8; ++i) {
        if (((rop3 >> i) & 1) == 0) {
            continue;
        }
        const std::uint32_t p = ((0xF0 >> i) & 1) != 0 ? pattern : ~pattern;
        const std::uint32_t s = ((0xCC >> i) & 1) != 0 ? source : ~source;
        const std::uint32_t d = ((0xAA >> i) & 1) != 0 ? dest : ~dest;
        result |= p & s & d;
    }
    return result;
}

// Table entries two bits apart differ only in S, and 0x33 picks the entries with S = 0. If each
// pair agrees, the source has no influence: 0xF0 gives (0x3C ^ 0xF0) & 0x33 = 0, while 0xCC gives
// 0x33.
bool RopUsesSource(std::uint32_t rop) {
    const std::uint32_t rop3 = (rop >> 16) & 0xff;
    return (((rop3 >> 2) ^ rop3) & 0x33) != 0;
}

bool StretchBlt(QImage& dst, const Area& dstArea, const QImage* src, const Area& srcArea,
                std::uint32_t rop, std::uint32_t patternRgb, const BlitColours& colours,
                const QRegion* clip) {
    if (dst.isNull()) {
        return false;
    }
    const bool usesSource = RopUsesSource(rop);
    // The source is required only when the operation reads it, so pattern fills may pass null.
    if (usesSource && (src == nullptr || src->isNull())) {
        return false;
    }
    const std::uint8_t rop3 = static_cast<std::uint8_t>((rop >> 16) & 0xff);
    const Span dx = SpanOf(dstArea.x, dstArea.width);
    const Span dy = SpanOf(dstArea.y, dstArea.height);
    // Besides ending early, this keeps a zero count away from the division in SourceOffset.
    if (dx.count == 0 || dy.count == 0) {
        return true;
    }
    Span sx;
    Span sy;
    if (usesSource) {
        sx = SpanOf(srcArea.x, srcArea.width);
        sy = SpanOf(srcArea.y, srcArea.height);
        if (sx.count == 0 || sy.count == 0) {
            return true;
        }
    }
    const bool dstMono = IsMono(dst);
    const bool srcMono = usesSource && IsMono(*src);
    const std::uint32_t destText = colours.destText & 0xffffffu;
    const std::uint32_t destBack = colours.destBack & 0xffffffu;
    const std::uint32_t sourceBack = colours.sourceBack & 0xffffffu;
    // On a monochrome destination the pattern is reduced to black or white before the bitwise
    // step, to match the other operands there.
    const std::uint32_t pattern = dstMono ? NearestMono(patternRgb) : (patternRgb & 0xffffffu);
    // Two negative extents on the same axis cancel out, so only a difference in sign mirrors.
    const bool mirrorX = dx.negative != sx.negative;
    const bool mirrorY = dy.negative != sy.negative;
    const QRect bounds(dx.first, dy.first, dx.count, dy.count);

    // Fast paths for the common cases: fills that ignore the destination, and unscaled copies
    // between 32-bit images.
    const bool usesDest = (((rop3 >> 1) ^ rop3) & 0x55) != 0;
    if (!usesSource && !usesDest && Is32Bit(dst.format())) {
        // Neither source nor destination affects the result here, so zeros stand in for both and
        // one value serves the whole area.
        const QRgb value = 0xff000000u | (ApplyRop3(rop3, pattern, 0, 0) & 0xffffffu);
        const QRegion area =
            clip != nullptr ? clip->intersected(bounds & dst.rect()) : QRegion(bounds & dst.rect());
        for (const QRect& part : area) {
            for (int y = part.top(); y <= part.bottom(); ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(dst.scanLine(y)) + part.left();
                std::fill(row, row + part.width(), value);
            }
        }
        return true;
    }
    // Whole words are copied with their top byte, so the source must be Format_RGB32; ARGB sources
    // take the next path, which sets alpha to opaque.
    if (rop3 == 0xCC && !mirrorX && !mirrorY && dx.count == sx.count && dy.count == sy.count &&
        src->format() == QImage::Format_RGB32 && Is32Bit(dst.format()) && src != &dst) {
        // Destination pixels whose source pixel lies in the source image.
        const QRect reachable =
            src->rect().translated(dx.first - sx.first, dy.first - sy.first) & bounds & dst.rect();
        const QRegion area = clip != nullptr ? clip->intersected(reachable) : QRegion(reachable);
        for (const QRect& part : area) {
            for (int y = part.top(); y <= part.bottom(); ++y) {
                const QRgb* from =
                    reinterpret_cast<const QRgb*>(src->constScanLine(y - dy.first + sy.first)) +
                    (part.left() - dx.first + sx.first);
                QRgb* to = reinterpret_cast<QRgb*>(dst.scanLine(y)) + part.left();
                std::copy(from, from + part.width(), to);
            }
        }
        return true;
    }

    if (usesSource && Is32Bit(src->format()) && Is32Bit(dst.format()) && src != &dst) {
        // A scaled or mirrored blit between 32-bit pictures (skin bitmaps stretched over frames
        // and captions, masks put on through AND and OR): the source column of each
        // destination column worked out once, rows gone through with it.
        const QRect inside = bounds & dst.rect();
        if (inside.isEmpty()) {
            return true;
        }
        std::vector<int> columns(static_cast<std::size_t>(inside.width()));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // An entry may lie outside the source when the source area does; the inner loop tests
            // for that before reading.
            columns[static_cast<std::size_t>(x - inside.left())] =
                sx.first + SourceOffset(x - dx.first, dx.count, sx.count, mirrorX);
        }
        // Cutting the clip to inside also keeps x - inside.left() within the columns table.
        const QRegion area = clip != nullptr ? clip->intersected(inside) : QRegion(inside);
        for (const QRect& part : area) {
            for (int y = part.top(); y <= part.bottom(); ++y) {
                const int py = sy.first + SourceOffset(y - dy.first, dy.count, sy.count, mirrorY);
                // A row with no source pixels leaves the destination as it was, matching the
                // per-pixel path.
                if (py < 0 || py >= src->height()) {
                    continue;
                }
                const QRgb* from = reinterpret_cast<const QRgb*>(src->constScanLine(py));
                QRgb* to = reinterpret_cast<QRgb*>(dst.scanLine(y));
                for (int x = part.left(); x <= part.right(); ++x) {
                    const int px = columns[static_cast<std::size_t>(x - inside.left())];
                    if (px < 0 || px >= src->width()) {
                        continue;
                    }
                    const std::uint32_t s = from[px] & 0xffffffu;
                    to[x] =
                        0xff000000u |
                        (rop3 == 0xCC ? s
                                      : ApplyRop3(rop3, pattern, s, to[x] & 0xffffffu) & 0xffffffu);
                }
            }
        }
        return true;
    }

    // Handles what the paths above decline: monochrome and other non-32-bit formats, fills that
    // read the destination, and blits where source and destination are the same image.
    ForEachPixel(dst, bounds, clip, [&](int x, int y) {
        std::uint32_t s = 0;
        if (usesSource) {
            const int px = sx.first + SourceOffset(x - dx.first, dx.count, sx.count, mirrorX);
            const int py = sy.first + SourceOffset(y - dy.first, dy.count, sy.count, mirrorY);
            if (!src->valid(px, py)) {
                return;
            }
            s = ReadRgb(*src, px, py);
            // Conversion happens only when exactly one side is monochrome. Between two monochrome
            // images black and white pass through unchanged, without regard to the text and
            // background colours.
            if (srcMono && !dstMono) {
                s = s != 0 ? destBack : destText;
            } else if (!srcMono && dstMono) {
                // Only an exact match of all 24 bits becomes white; a near shade of the background
                // becomes black.
                s = s == sourceBack ? 0xffffffu : 0u;
            }
        }
        // On a monochrome destination pattern, source and destination are each 0 or 0xffffff by
        // now, so the bitwise result is too and WriteRgb has nothing to round.
        const std::uint32_t d = ReadRgb(dst, x, y);
        WriteRgb(dst, x, y, ApplyRop3(rop3, pattern, s, d) & 0xffffffu);
    });
    return true;
}

bool TransparentBlt(QImage& dst, const Area& dstArea, const QImage& src, const Area& srcArea,
                    std::uint32_t keyRgb, const QRegion* clip) {
    // Negative sizes fail here instead of mirroring as they do in StretchBlt.
    if (dst.isNull() || src.isNull() || dstArea.width < 0 || dstArea.height < 0 ||
        srcArea.width < 0 || srcArea.height < 0) {
        return false;
    }
    if (dstArea.width == 0 || dstArea.height == 0 || srcArea.width == 0 || srcArea.height == 0) {
        return true;
    }
    // Drops any alpha byte so the key can equal what ReadRgb returns.
    keyRgb &= 0xffffffu;
    const QRect bounds(dstArea.x, dstArea.y, dstArea.width, dstArea.height);
    ForEachPixel(dst, bounds, clip, [&](int x, int y) {
        const int px = srcArea.x + SourceOffset(x - dstArea.x, dstArea.width, srcArea.width, false);
        const int py =
            srcArea.y + SourceOffset(y - dstArea.y, dstArea.height, srcArea.height, false);
        if (!src.valid(px, py)) {
            return;
        }
        const std::uint32_t s = ReadRgb(src, px, py);
        // The comparison is made after scaling has picked a source pixel, so no blended edge
        // colours arise that would miss the key.
        if (s != keyRgb) {
            WriteRgb(dst, x, y, s);
        }
    });
    return true;
}

bool AlphaBlend(QImage& dst, const Area& dstArea, const QImage& src, const Area& srcArea,
                std::uint8_t constantAlpha, bool sourceAlpha, const QRegion* clip) {
    if (dst.isNull() || src.isNull() || dstArea.width < 0 || dstArea.height < 0 ||
        srcArea.width < 0 || srcArea.height < 0) {
        return false;
    }
    // As on Win32, a source rectangle outside the source bitmap fails the call.
    if (!src.rect().contains(QRect(srcArea.x, srcArea.y, srcArea.width, srcArea.height))) {
        return false;
    }
    if (dstArea.width == 0 || dstArea.height == 0 || srcArea.width == 0 || srcArea.height == 0) {
        return true;
    }
    // Per-pixel alpha needs a 32-bit source; for other formats the flag is ignored and the
    // constant alpha alone applies.
    const bool perPixel = sourceAlpha && Is32Bit(src.format());
    const std::uint32_t ca = constantAlpha;
    const QRect bounds(dstArea.x, dstArea.y, dstArea.width, dstArea.height);
    ForEachPixel(dst, bounds, clip, [&](int x, int y) {
        const int px = srcArea.x + SourceOffset(x - dstArea.x, dstArea.width, srcArea.width, false);
        const int py =
            srcArea.y + SourceOffset(y - dstArea.y, dstArea.height, srcArea.height, false);
        const std::uint32_t d = ReadRgb(dst, x, y);
        std::uint32_t out = 0;
        if (perPixel) {
            // The source is premultiplied: scale it by the constant alpha, then let the
            // scaled alpha weigh the destination.
            const QRgb raw = reinterpret_cast<const QRgb*>(src.constScanLine(py))[px];
            // Adding 127 before dividing by 255 rounds to the nearest value: alpha 128 with
            // constant alpha 128 gives 16511 / 255 = 64.
            const std::uint32_t sa = ((raw >> 24) * ca + 127) / 255;
            for (int shift = 0; shift <= 16; shift += 8) {
                const std::uint32_t sc = (((raw >> shift) & 0xff) * ca + 127) / 255;
                const std::uint32_t dc = (d >> shift) & 0xff;
                // With source 100, alpha 128 and destination 200 the result is 100 + 25527 / 255 =
                // 200. The cap matters when a colour exceeds its alpha, as the overflow would
                // otherwise spill into the next channel.
                const std::uint32_t value =
                    std::min<std::uint32_t>(255, sc + (dc * (255 - sa) + 127) / 255);
                out |= value << shift;
            }
        } else {
            const std::uint32_t s = ReadRgb(src, px, py);
            for (int shift = 0; shift <= 16; shift += 8) {
                const std::uint32_t sc = (s >> shift) & 0xff;
                const std::uint32_t dc = (d >> shift) & 0xff;
                // The two weights add up to 255, so no cap is needed: 200 over 100 at alpha 64
                // gives 32027 / 255 = 125.
                out |= ((sc * ca + dc * (255 - ca) + 127) / 255) << shift;
            }
        }
        WriteRgb(dst, x, y, out);
    });
    return true;
}

namespace {

std::uint32_t Mix16(std::uint16_t from, std::uint16_t to, long long step, long long steps) {
    if (steps <= 0) {
        return from >> 8;
    }
    // Signed 64-bit arithmetic lets the component fall as well as rise, and the shift keeps the
    // high byte. From 0 to 0xff00 in 4 steps, step 1 gives 16320 >> 8 = 63 and step 3 gives 191;
    // the end colour itself is not reached, as step stays below steps.
    const long long value = from + (static_cast<long long>(to) - from) * step / steps;
    return static_cast<std::uint32_t>(value) >> 8;
}

}  // namespace

bool GradientFillRect(QImage& dst, const GradientVertex& first, const GradientVertex& second,
                      bool vertical, const QRegion* clip) {
    if (dst.isNull()) {
        return false;
    }
    // The vertices are the upper-left and lower-right corners; the colours run from the
    // first vertex's edge to the second's. Swapped corners swap the colours too.
    const GradientVertex& left = first.x <= second.x ? first : second;
    const GradientVertex& right = first.x <= second.x ? second : first;
    const GradientVertex& top = first.y <= second.y ? first : second;
    const GradientVertex& bottom = first.y <= second.y ? second : first;
    // This QRect constructor includes its second point, so 1 is taken off to leave out the right
    // and bottom edges: x from 0 to 4 covers pixels 0 to 3.
    const QRect bounds(QPoint(left.x, top.y), QPoint(right.x - 1, bottom.y - 1));
    if (bounds.isEmpty()) {
        return true;
    }
    const GradientVertex& from = vertical ? top : left;
    const GradientVertex& to = vertical ? bottom : right;
    const long long steps = vertical ? bounds.height() : bounds.width();
    ForEachPixel(dst, bounds, clip, [&](int x, int y) {
        const long long step = vertical ? y - bounds.top() : x - bounds.left();
        const std::uint32_t red = Mix16(from.red, to.red, step, steps);
        const std::uint32_t green = Mix16(from.green, to.green, step, steps);
        const std::uint32_t blue = Mix16(from.blue, to.blue, step, steps);
        WriteRgb(dst, x, y, (red << 16) | (green << 8) | blue);
    });
    return true;
}

bool GradientFillTriangle(QImage& dst, const GradientVertex& a, const GradientVertex& b,
                          const GradientVertex& c, const QRegion* clip) {
    if (dst.isNull()) {
        return false;
    }
    // Twice the signed area: the sign tells the winding direction, and zero means the corners lie
    // on one line.
    const long long area = static_cast<long long>(b.x - a.x) * (c.y - a.y) -
                           static_cast<long long>(c.x - a.x) * (b.y - a.y);
    if (area == 0) {
        return true;
    }
    const int minX = std::min({a.x, b.x, c.x});
    const int maxX = std::max({a.x, b.x, c.x});
    const int minY = std::min({a.y, b.y, c.y});
    const int maxY = std::max({a.y, b.y, c.y});
    const QRect bounds(QPoint(minX, minY), QPoint(maxX - 1, maxY - 1));
    ForEachPixel(dst, bounds, clip, [&](int x, int y) {
        // Barycentric weights at the pixel's centre, in doubled coordinates.
        const long long px = 2LL * x + 1;
        const long long py = 2LL * y + 1;
        auto edge = [&](const GradientVertex& p, const GradientVertex& q) {
            return (2LL * q.x - 2LL * p.x) * (py - 2LL * p.y) -
                   (px - 2LL * p.x) * (2LL * q.y - 2LL * p.y);
        };
        // Each weight comes from the edge opposite its vertex and grows towards that vertex, so it
        // tells how much of that vertex's colour to use.
        const long long wa = edge(b, c);
        const long long wb = edge(c, a);
        const long long wc = edge(a, b);
        const long long total = wa + wb + wc;
        // The weights take the sign of area, so both windings are accepted. A zero weight counts
        // as inside, so a pixel centre on an edge shared by two triangles is drawn by both and the
        // later one stays.
        const bool inside =
            area > 0 ? (wa >= 0 && wb >= 0 && wc >= 0) : (wa <= 0 && wb <= 0 && wc <= 0);
        if (!inside || total == 0) {
            return;
        }
        auto channel = [&](std::uint16_t ca, std::uint16_t cb, std::uint16_t cc) {
            // Weights and total share a sign, so it cancels in the division. With weights 2, 1, 1
            // and 0xff00 only at the first vertex, the value is 32640, or 127 after the shift.
            const long long value = (ca * wa + cb * wb + cc * wc) / total;
            return static_cast<std::uint32_t>(std::clamp<long long>(value, 0, 0xffff)) >> 8;
        };
        const std::uint32_t red = channel(a.red, b.red, c.red);
        const std::uint32_t green = channel(a.green, b.green, c.green);
        const std::uint32_t blue = channel(a.blue, b.blue, c.blue);
        WriteRgb(dst, x, y, (red << 16) | (green << 8) | blue);
    });
    return true;
}

bool PatBlt(QImage& dst, const QRect& rect, std::uint32_t rop, std::uint32_t patternRgb,
            const QRegion* clip) {
    // StretchBlt gets a null source below, so operations that would read one are refused here.
    if (RopUsesSource(rop)) {
        return false;
    }
    const Area area{rect.x(), rect.y(), rect.width(), rect.height()};
    return StretchBlt(dst, area, nullptr, Area{}, rop, patternRgb, BlitColours{}, clip);
}

}  // namespace winui::raster
