#include "winui/DC.h"

#include "winui/detail/DeviceContext.h"

#include "winui/Dib.h"
#include "winui/Raster.h"
#include "winui/TextLayout.h"
#include "winui/User32.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

using winui::AsBitmap;
using winui::AsBrush;
using winui::AsPen;
using winui::AsRegion;
using winui::BitmapObject;
using winui::BrushObject;
using winui::PenObject;
using winui::RegionObject;
using winui::detail::DcTarget;

using winui::detail::DcState;

namespace {

struct DcTable {
    std::mutex lock;  // guards live
    std::unordered_set<const HDC__*> live;
};

DcTable& Table() {
    static DcTable* table = new DcTable;
    return *table;
}

HDC__* Live(HDC dc) {
    return winui::detail::IsLiveDC(dc) ? dc : nullptr;
}

HDC__* NewDc(DcTarget* target, bool memory) {
    auto* dc = new HDC__;
    dc->target = target;
    dc->memory = memory;
    return dc;
}

// The 1 x 1 monochrome bitmap a new memory DC holds.
HGDIOBJ DefaultBitmap() {
    static HGDIOBJ bitmap = [] {
        HGDIOBJ made = CreateBitmap(1, 1, 1, 1, nullptr);
        made->MarkStock();
        return made;
    }();
    return bitmap;
}

class BitmapTarget final : public DcTarget {
public:
    explicit BitmapTarget(HDC__* dc) : dc_(dc) {}
    QImage* Pixels() override {
        auto* bitmap = AsBitmap(dc_->state.bitmap);
        return bitmap != nullptr ? &bitmap->image : nullptr;
    }
    // A DIB section's pixels are the caller's bytes: read them first, write them back after.
    void Begin() override {
        if (BitmapObject* bitmap = AsBitmap(dc_->state.bitmap)) {
            bitmap->ReadDibBits();
        }
        touched_ = false;
    }
    void Touched(const QRect&) override { touched_ = true; }
    void End() override {
        BitmapObject* bitmap = AsBitmap(dc_->state.bitmap);
        if (bitmap != nullptr && touched_) {
            bitmap->WriteDibBits();
        }
    }

private:
    HDC__* dc_;
    bool touched_ = false;
};

class ImageTarget final : public DcTarget {
public:
    ImageTarget(QImage* image, std::function<void(const QRect&)> touched)
        : image_(image), touched_(std::move(touched)) {}
    QImage* Pixels() override { return image_; }
    void Touched(const QRect& rect) override {
        if (touched_) {
            touched_(rect);
        }
    }

private:
    QImage* image_;
    std::function<void(const QRect&)> touched_;
};

QRgb Rgb(COLORREF colour) {
    return winui::raster::RgbFromColorRef(colour);
}
std::uint32_t Rgb24(COLORREF colour) {
    return Rgb(colour) & 0xffffffu;
}

QPoint Offset(const HDC__* dc) {
    return dc->imageOrigin + QPoint(dc->state.viewportOrg.x - dc->state.windowOrg.x,
                                    dc->state.viewportOrg.y - dc->state.windowOrg.y);
}
QPoint ToDevice(const HDC__* dc, int x, int y) {
    return QPoint(x, y) + Offset(dc);
}
// A Win32 rectangle (exclusive right and bottom, either order) in device coordinates.
QRect ToDevice(const HDC__* dc, int left, int top, int right, int bottom) {
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    return QRect(left, top, right - left, bottom - top).translated(Offset(dc));
}
QRect ToDevice(const HDC__* dc, const RECT& rect) {
    return ToDevice(dc, rect.left, rect.top, rect.right, rect.bottom);
}

QRegion EffectiveClip(HDC__* dc) {
    QRegion bounds = dc->target != nullptr ? dc->target->Bounds() : QRegion();
    if (dc->state.hasClip) {
        bounds &= dc->state.clip;
    }
    return bounds;
}

// The clip region as the DC's own clip, or the whole surface when none is selected.
QRegion ClipOrBounds(HDC__* dc) {
    if (dc->state.hasClip) {
        return dc->state.clip;
    }
    return dc->target != nullptr ? dc->target->Bounds() : QRegion();
}

int RegionKind(const QRegion& region) {
    if (region.isEmpty()) {
        return NULLREGION;
    }
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Runs a raw pixel operation on the target with the effective clip.
template <typename Op>
bool WithPixels(HDC__* dc, Op op) {
    if (dc == nullptr || dc->target == nullptr) {
        return false;
    }
    dc->target->Begin();
    QImage* image = dc->target->Pixels();
    bool ok = false;
    if (image != nullptr && !image->isNull()) {
        const QRegion clip = EffectiveClip(dc);
        QRect touched;
        ok = op(*image, clip, touched);
        if (!touched.isEmpty()) {
            dc->target->Touched(touched & clip.boundingRect());
        }
    }
    dc->target->End();
    return ok;
}

// Runs QPainter drawing in device coordinates with the effective clip. Monochrome targets
// are drawn on a colour copy and brought back to black and white.
template <typename Draw>
bool WithPainter(HDC__* dc, const QRect& area, Draw draw) {
    return WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        const QRect affected = area.isNull() ? image.rect() : (area & image.rect());
        if (winui::raster::IsMono(image)) {
            const QRect box = affected & clip.boundingRect();
            if (box.isEmpty()) {
                return true;
            }
            QImage colour(box.size(), QImage::Format_RGB32);
            for (int y = 0; y < box.height(); ++y) {
                for (int x = 0; x < box.width(); ++x) {
                    colour.setPixel(
                        x, y,
                        0xff000000u | winui::raster::ReadRgb(image, box.left() + x, box.top() + y));
                }
            }
            {
                QPainter painter(&colour);
                painter.setClipRegion(clip.translated(-box.topLeft()));
                painter.translate(-box.topLeft());
                draw(painter);
            }
            for (int y = 0; y < box.height(); ++y) {
                for (int x = 0; x < box.width(); ++x) {
                    if (clip.contains(QPoint(box.left() + x, box.top() + y))) {
                        winui::raster::WriteRgb(image, box.left() + x, box.top() + y,
                                                colour.pixel(x, y) & 0xffffffu);
                    }
                }
            }
            touched = box;
            return true;
        }
        QPainter painter(&image);
        painter.setClipRegion(clip);
        draw(painter);
        touched = affected;
        return true;
    });
}

std::uint8_t Rop3FromRop2(int rop2) {
    const int table = std::clamp(rop2, 1, 16) - 1;  // 4-bit truth table over pen and dest
    std::uint8_t rop3 = 0;
    for (int i = 0; i < 8; ++i) {
        const int pen = (0xF0 >> i) & 1;
        const int dest = (0xAA >> i) & 1;
        if (((table >> (pen * 2 + dest)) & 1) != 0) {
            rop3 = static_cast<std::uint8_t>(rop3 | (1 << i));
        }
    }
    return rop3;
}

PenObject* CurrentPen(HDC__* dc) {
    auto* pen = AsPen(dc->state.pen);
    return pen != nullptr ? pen : AsPen(GetStockObject(BLACK_PEN));
}
BrushObject* CurrentBrush(HDC__* dc) {
    auto* brush = AsBrush(dc->state.brush);
    return brush != nullptr ? brush : AsBrush(GetStockObject(WHITE_BRUSH));
}
QFont CurrentFont(HDC__* dc) {
    HGDIOBJ font =
        winui::IsLiveGdiObject(dc->state.font) ? dc->state.font : GetStockObject(SYSTEM_FONT);
    return winui::QtFontOf(font);
}
bool CurrentLogFont(HDC__* dc, LOGFONT* out) {
    return winui::IsLiveGdiObject(dc->state.font) &&
           dc->state.font->kind() == winui::GdiObject::Kind::Font &&
           ::GetObject(dc->state.font, sizeof(LOGFONT), out) == static_cast<int>(sizeof(LOGFONT));
}

bool Hollow(const BrushObject* brush) {
    return brush == nullptr || brush->hollow || brush->brush.style() == Qt::NoBrush;
}
bool Solid(const BrushObject* brush) {
    return !Hollow(brush) && brush->brush.style() == Qt::SolidPattern;
}

// The QBrush of a GDI brush, with pattern brushes aligned to the DC's brush origin.
QBrush QtBrush(const BrushObject* brush, const HDC__* dc) {
    if (Hollow(brush)) {
        return Qt::NoBrush;
    }
    QBrush out = brush->brush;
    if (out.style() == Qt::TexturePattern) {
        out.setTransform(QTransform::fromTranslate(dc->state.brushOrg.x, dc->state.brushOrg.y));
    }
    return out;
}

std::uint32_t BrushRgb(const BrushObject* brush) {
    return Hollow(brush) ? 0u : (brush->brush.color().rgb() & 0xffffffu);
}

// Fills a device rectangle with a brush through PATCOPY (FillRect) or the DC's ROP2.
void FillWithBrush(HDC__* dc, const QRect& rect, const BrushObject* brush, bool useRop2) {
    if (Hollow(brush) || rect.isEmpty()) {
        return;
    }
    const std::uint8_t rop3 = useRop2 ? Rop3FromRop2(dc->state.rop2) : 0xF0;
    if (Solid(brush) || rop3 != 0xF0) {
        const std::uint32_t rop = static_cast<std::uint32_t>(rop3) << 16;
        WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
            touched = rect;
            return winui::raster::PatBlt(image, rect, rop, BrushRgb(brush), &clip);
        });
        return;
    }
    const bool hatched = brush->brush.style() != Qt::TexturePattern;
    WithPainter(dc, rect, [&](QPainter& painter) {
        if (hatched && dc->state.bkMode == OPAQUE) {
            painter.fillRect(rect, QColor::fromRgb(Rgb(dc->state.bkColour)));
        }
        painter.fillRect(rect, QtBrush(brush, dc));
    });
}

// GDI's 1-pixel line: Bresenham from the start, leaving out the end point, through the ROP2
// and the pen's dash pattern (gaps take the background colour in opaque mode).
void DrawThinLine(HDC__* dc, QPoint from, QPoint to, const PenObject* pen) {
    if (pen == nullptr || pen->style == PS_NULL || from == to) {
        return;
    }
    static const std::vector<int> kDash = {18, 6};
    static const std::vector<int> kDot = {3, 3};
    static const std::vector<int> kDashDot = {9, 6, 3, 6};
    static const std::vector<int> kDashDotDot = {9, 3, 3, 3, 3, 3};
    const std::vector<int>* pattern = nullptr;
    switch (pen->style) {
        case PS_DASH:
            pattern = &kDash;
            break;
        case PS_DOT:
            pattern = &kDot;
            break;
        case PS_DASHDOT:
            pattern = &kDashDot;
            break;
        case PS_DASHDOTDOT:
            pattern = &kDashDotDot;
            break;
        default:
            break;
    }
    const std::uint8_t rop3 = Rop3FromRop2(dc->state.rop2);
    const std::uint32_t penRgb = Rgb24(pen->colour);
    const std::uint32_t gapRgb = Rgb24(dc->state.bkColour);
    const bool opaqueGaps = dc->state.bkMode == OPAQUE;
    WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        const bool mono = winui::raster::IsMono(image);
        int x = from.x();
        int y = from.y();
        const int dx = std::abs(to.x() - x);
        const int dy = -std::abs(to.y() - y);
        const int sx = x < to.x() ? 1 : -1;
        const int sy = y < to.y() ? 1 : -1;
        int error = dx + dy;
        int step = 0;
        const QRect box = QRect(from, to).normalized();
        touched = box;
        while (x != to.x() || y != to.y()) {
            bool on = true;
            if (pattern != nullptr) {
                int total = 0;
                for (int length : *pattern) {
                    total += length;
                }
                int phase = step % total;
                for (std::size_t i = 0; i < pattern->size(); ++i) {
                    if (phase < (*pattern)[i]) {
                        on = i % 2 == 0;
                        break;
                    }
                    phase -= (*pattern)[i];
                }
            }
            if ((on || opaqueGaps) && clip.contains(QPoint(x, y))) {
                std::uint32_t colour = on ? penRgb : gapRgb;
                if (mono) {
                    colour = (colour & 0xffffff) == 0 ? 0u : colour;
                }
                const std::uint32_t dest = winui::raster::ReadRgb(image, x, y);
                const std::uint32_t out =
                    on ? winui::raster::ApplyRop3(rop3, colour, 0, dest) : colour;
                winui::raster::WriteRgb(image, x, y, out & 0xffffffu);
            }
            ++step;
            const int doubled = 2 * error;
            if (doubled >= dy) {
                error += dy;
                x += sx;
            }
            if (doubled <= dx) {
                error += dx;
                y += sy;
            }
        }
        return true;
    });
}

// The DC's ROP2 for QPainter drawing of shapes; modes Qt has no counterpart for copy.
void ApplyRop2(QPainter& painter, const HDC__* dc) {
    switch (dc->state.rop2) {
        case R2_XORPEN:
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break;
        case R2_NOT:
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            break;
        case R2_MASKPEN:
            painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            break;
        case R2_MERGEPEN:
            painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            break;
        case R2_NOTCOPYPEN:
            painter.setCompositionMode(QPainter::RasterOp_NotSource);
            break;
        case R2_NOTXORPEN:
            painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
            break;
        default:
            break;
    }
}

QPen QtPen(const PenObject* pen) {
    if (pen == nullptr || pen->style == PS_NULL) {
        return Qt::NoPen;
    }
    QPen out(QColor::fromRgb(Rgb(pen->colour)));
    out.setWidth(std::max(pen->width, 1));
    out.setCapStyle(Qt::RoundCap);
    out.setJoinStyle(Qt::RoundJoin);
    return out;
}

bool ThinPen(const PenObject* pen) {
    return pen != nullptr && pen->width <= 1;
}

void DrawLine(HDC__* dc, QPoint from, QPoint to) {
    PenObject* pen = CurrentPen(dc);
    if (ThinPen(pen)) {
        DrawThinLine(dc, from, to, pen);
        return;
    }
    const int grow = pen->width;
    WithPainter(dc, QRect(from, to).normalized().adjusted(-grow, -grow, grow, grow),
                [&](QPainter& painter) {
                    ApplyRop2(painter, dc);
                    painter.setPen(QtPen(pen));
                    painter.drawLine(from, to);
                });
}

QString ToQString(LPCTSTR text, int length) {
    if (text == nullptr) {
        return QString();
    }
    if (length < 0) {
        length = static_cast<int>(std::strlen(text));
    }
    return QString::fromUtf8(text, length);
}

// Draws one line of text with its top-left corner at a device point.
void PaintTextLine(QPainter& painter, HDC__* dc, const QFont& font, const QString& text,
                   QPoint topLeft, int underlineFrom) {
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(Rgb(dc->state.textColour)));
    const int baseline = topLeft.y() + metrics.ascent();
    if (dc->state.charExtra == 0) {
        painter.drawText(QPoint(topLeft.x(), baseline), text);
    } else {
        int x = topLeft.x();
        for (const QChar ch : text) {
            painter.drawText(QPoint(x, baseline), QString(ch));
            x += metrics.horizontalAdvance(ch) + dc->state.charExtra;
        }
    }
    if (underlineFrom >= 0 && underlineFrom < text.size()) {
        const int start = topLeft.x() + metrics.horizontalAdvance(text.left(underlineFrom));
        const int width = metrics.horizontalAdvance(text.at(underlineFrom));
        painter.fillRect(QRect(start, baseline + 1, width, 1),
                         QColor::fromRgb(Rgb(dc->state.textColour)));
    }
}

int TextWidth(HDC__* dc, const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text) +
           dc->state.charExtra * static_cast<int>(text.size());
}

// The image behind a source DC, copied when it is the destination's image too.
const QImage* SourceImage(HDC__* source, QImage* dest, QImage& copy) {
    if (source == nullptr || source->target == nullptr) {
        return nullptr;
    }
    QImage* image = source->target->Pixels();
    if (image == nullptr) {
        return nullptr;
    }
    if (image == dest) {
        copy = image->copy();
        return &copy;
    }
    return image;
}

bool Blit(HDC__* dc, int x, int y, int width, int height, HDC__* source, int xSrc, int ySrc,
          int srcWidth, int srcHeight, DWORD rop) {
    if (dc == nullptr) {
        return false;
    }
    const QPoint to = ToDevice(dc, x, y);
    const bool usesSource = winui::raster::RopUsesSource(rop);
    if (usesSource && source == nullptr) {
        return false;
    }
    QPoint from;
    winui::raster::BlitColours colours;
    colours.destText = Rgb(dc->state.textColour);
    colours.destBack = Rgb(dc->state.bkColour);
    if (usesSource) {
        from = ToDevice(source, xSrc, ySrc);
        colours.sourceBack = Rgb(source->state.bkColour);
        source->target->Begin();
    }
    const std::uint32_t pattern = BrushRgb(CurrentBrush(dc));
    const bool ok = WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        QImage copy;
        const QImage* src = usesSource ? SourceImage(source, &image, copy) : nullptr;
        if (usesSource && src == nullptr) {
            return false;
        }
        touched = QRect(to, QSize(std::abs(width), std::abs(height)));
        if (width < 0) {
            touched.moveLeft(to.x() + width);
        }
        if (height < 0) {
            touched.moveTop(to.y() + height);
        }
        return winui::raster::StretchBlt(image, {to.x(), to.y(), width, height}, src,
                                         {from.x(), from.y(), srcWidth, srcHeight}, rop, pattern,
                                         colours, &clip);
    });
    if (usesSource) {
        source->target->End();
    }
    return ok;
}

QImage ImageOfDib(const void* bits, const BITMAPINFO* info) {
    if (info == nullptr || bits == nullptr) {
        return {};
    }
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const std::size_t infoBytes = header.biSize + winui::DibColourTableBytes(header);
    const std::int64_t rows =
        header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
    // The caller promises the rows the header describes, as on Win32.
    const std::size_t bitsBytes =
        winui::DibStride(header.biWidth, header.biBitCount) * static_cast<std::size_t>(rows);
    return winui::ImageFromDib(info, infoBytes, bits, bitsBytes);
}

}  // namespace

HDC__::HDC__() {
    state.pen = GetStockObject(BLACK_PEN);
    state.brush = GetStockObject(WHITE_BRUSH);
    state.font = GetStockObject(SYSTEM_FONT);
    DcTable& table = Table();
    std::lock_guard guard(table.lock);
    table.live.insert(this);
}

HDC__::~HDC__() {
    {
        DcTable& table = Table();
        std::lock_guard guard(table.lock);
        table.live.erase(this);
    }
    if (BitmapObject* bitmap = AsBitmap(state.bitmap); bitmap && bitmap->selectedInto == this) {
        bitmap->selectedInto = nullptr;
    }
    if (ownsTarget) {
        delete target;
    }
    if (owner != nullptr) {
        owner->m_hDC = nullptr;
        owner->m_hAttribDC = nullptr;
    }
    if (temporary != nullptr) {
        temporary->m_hDC = nullptr;
        delete temporary;
    }
}

namespace winui::detail {

bool IsLiveDC(HDC hdc) {
    if (hdc == nullptr) {
        return false;
    }
    DcTable& table = Table();
    std::lock_guard guard(table.lock);
    return table.live.count(hdc) != 0;
}

HDC CreateDcForTarget(DcTarget* target, QPoint imageOrigin) {
    HDC__* dc = NewDc(target, false);
    dc->imageOrigin = imageOrigin;
    return dc;
}

}  // namespace winui::detail

namespace winui {

HDC CreateDcForImage(QImage* image, std::function<void(const QRect&)> touched) {
    return NewDc(new ImageTarget(image, std::move(touched)), false);
}

}  // namespace winui

// ---- Win32 DC lifetime -------------------------------------------------------------------

HDC CreateCompatibleDC(HDC) {
    HDC__* dc = NewDc(nullptr, true);
    dc->target = new BitmapTarget(dc);
    dc->state.bitmap = DefaultBitmap();
    return dc;
}

BOOL DeleteDC(HDC handle) {
    HDC__* dc = Live(handle);
    if (dc == nullptr) {
        return FALSE;
    }
    delete dc;
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
    // As on Win32, a memory DC that still holds its monochrome default bitmap makes
    // monochrome bitmaps.
    HDC__* dc = Live(handle);
    if (dc != nullptr && dc->memory) {
        auto* current = AsBitmap(dc->state.bitmap);
        if (current != nullptr && current->bitsPixel == 1) {
            return CreateBitmap(width, height, 1, 1, nullptr);
        }
    }
    return CreateBitmap(width, height, 1, 32, nullptr);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc != nullptr ? dc->m_hDC : nullptr, width, height));
}

// ---- CDC ---------------------------------------------------------------------------------

CDC::~CDC() {
    if (m_hDC != nullptr) {
        HDC__* dc = Live(m_hDC);
        if (dc != nullptr && dc->temporary == this) {
            dc->temporary = nullptr;
        } else if (dc != nullptr) {
            dc->owner = nullptr;
            ::DeleteDC(m_hDC);
        }
        m_hDC = nullptr;
    }
}

BOOL CDC::Attach(HDC handle) {
    HDC__* dc = Live(handle);
    if (dc == nullptr) {
        return FALSE;
    }
    m_hDC = handle;
    m_hAttribDC = handle;
    dc->owner = this;
    return TRUE;
}

HDC CDC::Detach() {
    HDC handle = m_hDC;
    if (HDC__* dc = Live(handle); dc != nullptr && dc->owner == this) {
        dc->owner = nullptr;
    }
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return handle;
}

CDC* CDC::FromHandle(HDC handle) {
    HDC__* dc = Live(handle);
    if (dc == nullptr) {
        return nullptr;
    }
    if (dc->owner != nullptr) {
        return dc->owner;
    }
    if (dc->temporary == nullptr) {
        dc->temporary = new CDC;
        dc->temporary->m_hDC = handle;
        dc->temporary->m_hAttribDC = handle;
    }
    return dc->temporary;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    return Attach(::CreateCompatibleDC(dc != nullptr ? dc->m_hDC : nullptr));
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) {
        return FALSE;
    }
    HDC handle = m_hDC;
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    if (HDC__* dc = Live(handle); dc != nullptr && dc->owner == this) {
        dc->owner = nullptr;
    }
    return ::DeleteDC(handle);
}

int CDC::SaveDC() {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return 0;
    }
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL CDC::RestoreDC(int saved) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || dc->saved.empty()) {
        return FALSE;
    }
    const int count = static_cast<int>(dc->saved.size());
    const int index = saved < 0 ? count + saved : saved - 1;
    if (index < 0 || index >= count) {
        return FALSE;
    }
    const HGDIOBJ oldBitmap = dc->state.bitmap;
    dc->state = dc->saved[static_cast<std::size_t>(index)];
    dc->saved.resize(static_cast<std::size_t>(index));
    if (dc->memory && dc->state.bitmap != oldBitmap) {
        if (auto* old = AsBitmap(oldBitmap); old && old->selectedInto == dc) {
            old->selectedInto = nullptr;
        }
        if (auto* now = AsBitmap(dc->state.bitmap); now && !now->IsStock()) {
            now->selectedInto = dc;
        }
    }
    return TRUE;
}

int CDC::GetDeviceCaps(int index) const {
    HDC__* dc = Live(m_hDC);
    QImage* image = dc != nullptr && dc->target != nullptr ? dc->target->Pixels() : nullptr;
    switch (index) {
        case HORZRES:
            return image != nullptr ? image->width() : 0;
        case VERTRES:
            return image != nullptr ? image->height() : 0;
        case BITSPIXEL:
            return image != nullptr && winui::raster::IsMono(*image) ? 1 : 32;
        case PLANES:
            return 1;
        case NUMCOLORS:
            return -1;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        default:
            return 0;
    }
}

// ---- objects -----------------------------------------------------------------------------

HGDIOBJ CDC::SelectObject(HGDIOBJ handle) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || !winui::IsLiveGdiObject(handle)) {
        return nullptr;
    }
    HGDIOBJ old = nullptr;
    switch (handle->kind()) {
        case winui::GdiObject::Kind::Pen:
            old = dc->state.pen;
            dc->state.pen = handle;
            return old;
        case winui::GdiObject::Kind::Brush:
            old = dc->state.brush;
            dc->state.brush = handle;
            return old;
        case winui::GdiObject::Kind::Font:
            old = dc->state.font;
            dc->state.font = handle;
            return old;
        case winui::GdiObject::Kind::Bitmap: {
            if (!dc->memory) {
                return nullptr;
            }
            auto* bitmap = static_cast<BitmapObject*>(handle);
            if (bitmap->selectedInto != nullptr && bitmap->selectedInto != dc) {
                return nullptr;  // a bitmap is in one memory DC at a time
            }
            old = dc->state.bitmap;
            if (BitmapObject* previous = AsBitmap(old);
                previous != nullptr && previous->selectedInto == dc) {
                previous->selectedInto = nullptr;
            }
            if (!bitmap->IsStock()) {
                bitmap->selectedInto = dc;
            }
            dc->state.bitmap = handle;
            return old;
        }
        case winui::GdiObject::Kind::Region:
            ::SelectClipRgn(m_hDC, handle);
            return nullptr;
        default:
            return nullptr;
    }
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
    if (object == nullptr) {
        return nullptr;
    }
    return CGdiObject::FromHandle(SelectObject(object->m_hObject));
}

CPen* CDC::SelectObject(CPen* pen) {
    return pen != nullptr ? CPen::FromHandle(SelectObject(pen->m_hObject)) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    return brush != nullptr ? CBrush::FromHandle(SelectObject(brush->m_hObject)) : nullptr;
}

CFont* CDC::SelectObject(CFont* font) {
    return font != nullptr ? CFont::FromHandle(SelectObject(font->m_hObject)) : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return bitmap != nullptr ? CBitmap::FromHandle(SelectObject(bitmap->m_hObject)) : nullptr;
}

int CDC::SelectObject(CRgn* region) {
    return SelectClipRgn(region);
}

CGdiObject* CDC::SelectStockObject(int index) {
    return CGdiObject::FromHandle(SelectObject(GetStockObject(index)));
}

CPen* CDC::GetCurrentPen() const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr ? CPen::FromHandle(dc->state.pen) : nullptr;
}

CBrush* CDC::GetCurrentBrush() const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr ? CBrush::FromHandle(dc->state.brush) : nullptr;
}

CFont* CDC::GetCurrentFont() const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr ? CFont::FromHandle(dc->state.font) : nullptr;
}

CBitmap* CDC::GetCurrentBitmap() const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr && dc->memory ? CBitmap::FromHandle(dc->state.bitmap) : nullptr;
}

// ---- attributes --------------------------------------------------------------------------

#define WINUI_DC_SETTER(Name, Field, Type, Bad)       \
    Type CDC::Set##Name(Type value) {                 \
        HDC__* dc = Live(m_hDC);                      \
        if (dc == nullptr) {                          \
            return Bad;                               \
        }                                             \
        Type old = dc->state.Field;                   \
        dc->state.Field = value;                      \
        return old;                                   \
    }                                                 \
    Type CDC::Get##Name() const {                     \
        HDC__* dc = Live(m_hDC);                      \
        return dc != nullptr ? dc->state.Field : Bad; \
    }

WINUI_DC_SETTER(TextColor, textColour, COLORREF, CLR_INVALID)
WINUI_DC_SETTER(BkColor, bkColour, COLORREF, CLR_INVALID)
WINUI_DC_SETTER(BkMode, bkMode, int, 0)
WINUI_DC_SETTER(ROP2, rop2, int, 0)
WINUI_DC_SETTER(StretchBltMode, stretchMode, int, 0)
WINUI_DC_SETTER(TextAlign, textAlign, UINT, 0)
WINUI_DC_SETTER(TextCharacterExtra, charExtra, int, 0)
#undef WINUI_DC_SETTER

int CDC::SetMapMode(int) {
    return MM_TEXT;
}

int CDC::GetMapMode() const {
    return MM_TEXT;
}

CPoint CDC::SetViewportOrg(int x, int y) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return CPoint();
    }
    const CPoint old(dc->state.viewportOrg);
    dc->state.viewportOrg = POINT{x, y};
    return old;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    const CPoint old = GetViewportOrg();
    SetViewportOrg(old.x + dx, old.y + dy);
    return old;
}

CPoint CDC::GetViewportOrg() const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr ? CPoint(dc->state.viewportOrg) : CPoint();
}

CPoint CDC::SetWindowOrg(int x, int y) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return CPoint();
    }
    const CPoint old(dc->state.windowOrg);
    dc->state.windowOrg = POINT{x, y};
    return old;
}

CPoint CDC::OffsetWindowOrg(int dx, int dy) {
    const CPoint old = GetWindowOrg();
    SetWindowOrg(old.x + dx, old.y + dy);
    return old;
}

CPoint CDC::GetWindowOrg() const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr ? CPoint(dc->state.windowOrg) : CPoint();
}

CPoint CDC::SetBrushOrg(int x, int y) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return CPoint();
    }
    const CPoint old(dc->state.brushOrg);
    dc->state.brushOrg = POINT{x, y};
    return old;
}

void CDC::LPtoDP(LPPOINT points, int count) const {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || points == nullptr) {
        return;
    }
    const QPoint offset = Offset(dc);
    for (int i = 0; i < count; ++i) {
        points[i].x += offset.x();
        points[i].y += offset.y();
    }
}

void CDC::LPtoDP(LPRECT rect) const {
    LPtoDP(reinterpret_cast<LPPOINT>(rect), 2);
}

void CDC::DPtoLP(LPPOINT points, int count) const {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || points == nullptr) {
        return;
    }
    const QPoint offset = Offset(dc);
    for (int i = 0; i < count; ++i) {
        points[i].x -= offset.x();
        points[i].y -= offset.y();
    }
}

void CDC::DPtoLP(LPRECT rect) const {
    DPtoLP(reinterpret_cast<LPPOINT>(rect), 2);
}

// ---- clipping ----------------------------------------------------------------------------

int CDC::SelectClipRgn(CRgn* region) {
    return SelectClipRgn(region, RGN_COPY);
}

int CDC::SelectClipRgn(CRgn* region, int mode) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return RGN_ERROR;
    }
    RegionObject* object = region != nullptr ? AsRegion(region->m_hObject) : nullptr;
    if (object == nullptr) {
        if (mode != RGN_COPY) {
            return RGN_ERROR;
        }
        dc->state.hasClip = false;  // no region: drawing reaches the whole surface again
        dc->state.clip = QRegion();
        return RegionKind(EffectiveClip(dc));
    }
    // Clip regions are in device coordinates, as on Win32.
    const QRegion given = object->region;
    const QRegion current = ClipOrBounds(dc);
    switch (mode) {
        case RGN_COPY:
            dc->state.clip = given;
            break;
        case RGN_AND:
            dc->state.clip = current & given;
            break;
        case RGN_OR:
            dc->state.clip = current | given;
            break;
        case RGN_XOR:
            dc->state.clip = current ^ given;
            break;
        case RGN_DIFF:
            dc->state.clip = current - given;
            break;
        default:
            return RGN_ERROR;
    }
    dc->state.hasClip = true;
    return RegionKind(EffectiveClip(dc));
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return RGN_ERROR;
    }
    dc->state.clip = ClipOrBounds(dc) - QRegion(ToDevice(dc, left, top, right, bottom));
    dc->state.hasClip = true;
    return RegionKind(EffectiveClip(dc));
}

int CDC::ExcludeClipRect(LPCRECT rect) {
    return rect != nullptr ? ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom)
                           : RGN_ERROR;
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return RGN_ERROR;
    }
    dc->state.clip = ClipOrBounds(dc) & QRegion(ToDevice(dc, left, top, right, bottom));
    dc->state.hasClip = true;
    return RegionKind(EffectiveClip(dc));
}

int CDC::IntersectClipRect(LPCRECT rect) {
    return rect != nullptr ? IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom)
                           : RGN_ERROR;
}

int CDC::OffsetClipRgn(int dx, int dy) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return RGN_ERROR;
    }
    if (dc->state.hasClip) {
        dc->state.clip.translate(dx, dy);
    }
    return RegionKind(EffectiveClip(dc));
}

int CDC::GetClipBox(LPRECT rect) const {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr) {
        return RGN_ERROR;
    }
    const QRegion clip = EffectiveClip(dc);
    const QRect box = clip.boundingRect().translated(-Offset(dc));
    *rect = clip.isEmpty()
                ? RECT{0, 0, 0, 0}
                : RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    return RegionKind(clip);
}

BOOL CDC::PtVisible(int x, int y) const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr && EffectiveClip(dc).contains(ToDevice(dc, x, y)) ? TRUE : FALSE;
}

BOOL CDC::RectVisible(LPCRECT rect) const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr && rect != nullptr && EffectiveClip(dc).intersects(ToDevice(dc, *rect))
               ? TRUE
               : FALSE;
}

// ---- lines and shapes --------------------------------------------------------------------

CPoint CDC::MoveTo(int x, int y) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return CPoint();
    }
    const CPoint old(dc->state.position);
    dc->state.position = POINT{x, y};
    return old;
}

BOOL CDC::LineTo(int x, int y) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return FALSE;
    }
    DrawLine(dc, ToDevice(dc, dc->state.position.x, dc->state.position.y), ToDevice(dc, x, y));
    dc->state.position = POINT{x, y};
    return TRUE;
}

CPoint CDC::GetCurrentPosition() const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr ? CPoint(dc->state.position) : CPoint();
}

BOOL CDC::Polyline(const POINT* points, int count) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || points == nullptr || count < 2) {
        return FALSE;
    }
    for (int i = 1; i < count; ++i) {
        DrawLine(dc, ToDevice(dc, points[i - 1].x, points[i - 1].y),
                 ToDevice(dc, points[i].x, points[i].y));
    }
    return TRUE;
}

BOOL CDC::PolylineTo(const POINT* points, int count) {
    if (points == nullptr || count < 1) {
        return FALSE;
    }
    for (int i = 0; i < count; ++i) {
        LineTo(points[i].x, points[i].y);
    }
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || points == nullptr || count < 2) {
        return FALSE;
    }
    QPolygon polygon;
    for (int i = 0; i < count; ++i) {
        polygon << ToDevice(dc, points[i].x, points[i].y);
    }
    BrushObject* brush = CurrentBrush(dc);
    WithPainter(dc, polygon.boundingRect().adjusted(-1, -1, 1, 1), [&](QPainter& painter) {
        ApplyRop2(painter, dc);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QtBrush(brush, dc));
        painter.drawPolygon(polygon);
    });
    for (int i = 0; i < count; ++i) {
        const int next = (i + 1) % count;
        DrawLine(dc, polygon[i], polygon[next]);
    }
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return FALSE;
    }
    const QRect rect = ToDevice(dc, left, top, right, bottom);
    if (rect.width() < 1 || rect.height() < 1) {
        return TRUE;
    }
    PenObject* pen = CurrentPen(dc);
    BrushObject* brush = CurrentBrush(dc);
    const bool noPen = pen == nullptr || pen->style == PS_NULL;
    if (noPen) {
        // Without a pen the rectangle is one pixel smaller on the right and bottom.
        FillWithBrush(dc, rect.adjusted(0, 0, -1, -1), brush, true);
        return TRUE;
    }
    if (ThinPen(pen)) {
        FillWithBrush(dc, rect.adjusted(1, 1, -1, -1), brush, true);
        const QPoint tl = rect.topLeft();
        const QPoint tr(rect.right(), rect.top());
        const QPoint br = rect.bottomRight();
        const QPoint bl(rect.left(), rect.bottom());
        DrawThinLine(dc, tl, tr, pen);
        DrawThinLine(dc, tr, br, pen);
        DrawThinLine(dc, br, bl, pen);
        DrawThinLine(dc, bl, tl, pen);
        return TRUE;
    }
    const int inset = pen->width / 2;
    FillWithBrush(dc, rect.adjusted(inset, inset, -inset, -inset), brush, true);
    WithPainter(dc, rect.adjusted(-pen->width, -pen->width, pen->width, pen->width),
                [&](QPainter& painter) {
                    QPen qtPen = QtPen(pen);
                    qtPen.setJoinStyle(Qt::MiterJoin);
                    painter.setPen(qtPen);
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
                });
    return TRUE;
}

BOOL CDC::Rectangle(LPCRECT rect) {
    return rect != nullptr && Rectangle(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int width, int height) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return FALSE;
    }
    const QRect rect = ToDevice(dc, left, top, right, bottom);
    PenObject* pen = CurrentPen(dc);
    BrushObject* brush = CurrentBrush(dc);
    WithPainter(dc, rect.adjusted(-2, -2, 2, 2), [&](QPainter& painter) {
        ApplyRop2(painter, dc);
        painter.setPen(QtPen(pen));
        painter.setBrush(QtBrush(brush, dc));
        painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), width / 2.0,
                                height / 2.0);
    });
    return TRUE;
}

BOOL CDC::RoundRect(LPCRECT rect, POINT corner) {
    return rect != nullptr &&
           RoundRect(rect->left, rect->top, rect->right, rect->bottom, corner.x, corner.y);
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return FALSE;
    }
    const QRect rect = ToDevice(dc, left, top, right, bottom);
    PenObject* pen = CurrentPen(dc);
    BrushObject* brush = CurrentBrush(dc);
    WithPainter(dc, rect.adjusted(-2, -2, 2, 2), [&](QPainter& painter) {
        ApplyRop2(painter, dc);
        painter.setPen(QtPen(pen));
        painter.setBrush(QtBrush(brush, dc));
        painter.drawEllipse(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    });
    return TRUE;
}

BOOL CDC::Ellipse(LPCRECT rect) {
    return rect != nullptr && Ellipse(rect->left, rect->top, rect->right, rect->bottom);
}

// ---- fills -------------------------------------------------------------------------------

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr || brush == nullptr) {
        return;
    }
    FillWithBrush(dc, ToDevice(dc, *rect), AsBrush(brush->m_hObject), false);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF colour) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr) {
        return;
    }
    // As the framework does it: the colour becomes the background colour, then the
    // rectangle is filled with it.
    dc->state.bkColour = colour;
    const QRect device = ToDevice(dc, *rect);
    WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        touched = device;
        return winui::raster::PatBlt(image, device, PATCOPY, Rgb24(colour), &clip);
    });
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) {
    const RECT rect{x, y, x + cx, y + cy};
    FillSolidRect(&rect, colour);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr || brush == nullptr) {
        return;
    }
    const QRect r = ToDevice(dc, *rect);
    auto* object = AsBrush(brush->m_hObject);
    if (r.isEmpty()) {
        return;
    }
    FillWithBrush(dc, QRect(r.left(), r.top(), r.width(), 1), object, false);
    FillWithBrush(dc, QRect(r.left(), r.bottom(), r.width(), 1), object, false);
    FillWithBrush(dc, QRect(r.left(), r.top(), 1, r.height()), object, false);
    FillWithBrush(dc, QRect(r.right(), r.top(), 1, r.height()), object, false);
}

void CDC::InvertRect(LPCRECT rect) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr) {
        return;
    }
    const QRect device = ToDevice(dc, *rect);
    WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        touched = device;
        return winui::raster::PatBlt(image, device, DSTINVERT, 0, &clip);
    });
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
    if (rect != nullptr) {
        Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                   topLeft, bottomRight);
    }
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    // The framework's four strips, in its order (the last colour stays the background).
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

void CDC::DrawFocusRect(LPCRECT rect) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr) {
        return;
    }
    const QRect r = ToDevice(dc, *rect);
    WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        touched = r;
        auto invert = [&](int x, int y) {
            if (((x + y) & 1) == 0 && clip.contains(QPoint(x, y))) {
                winui::raster::WriteRgb(image, x, y, ~winui::raster::ReadRgb(image, x, y));
            }
        };
        for (int x = r.left(); x <= r.right(); ++x) {
            invert(x, r.top());
            if (r.bottom() != r.top()) {
                invert(x, r.bottom());
            }
        }
        for (int y = r.top() + 1; y < r.bottom(); ++y) {
            invert(r.left(), y);
            if (r.right() != r.left()) {
                invert(r.right(), y);
            }
        }
        return true;
    });
}

BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags) {
    if (rect == nullptr) {
        return FALSE;
    }
    constexpr UINT kAdjust = 0x2000;
    constexpr UINT kMiddle = 0x0800;
    CRect r(*rect);
    struct Line {
        UINT bit;
        int topLeft;
        int bottomRight;
    };
    // Outer line first, then the inner line, each with its two colours.
    const Line lines[] = {
        {BDR_RAISEDOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW},
        {BDR_SUNKENOUTER, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
        {BDR_RAISEDINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
        {BDR_SUNKENINNER, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
    };
    for (int pass = 0; pass < 2; ++pass) {
        const Line* line = nullptr;
        for (int i = pass * 2; i < pass * 2 + 2; ++i) {
            if ((edge & lines[i].bit) != 0) {
                line = &lines[i];
                break;
            }
        }
        if (line == nullptr) {
            continue;
        }
        const COLORREF tl = ::GetSysColor(line->topLeft);
        const COLORREF br = ::GetSysColor(line->bottomRight);
        if ((flags & BF_TOP) != 0) {
            FillSolidRect(r.left, r.top, r.Width(), 1, tl);
        }
        if ((flags & BF_LEFT) != 0) {
            FillSolidRect(r.left, r.top, 1, r.Height(), tl);
        }
        if ((flags & BF_BOTTOM) != 0) {
            FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, br);
        }
        if ((flags & BF_RIGHT) != 0) {
            FillSolidRect(r.right - 1, r.top, 1, r.Height(), br);
        }
        r.DeflateRect((flags & BF_LEFT) != 0 ? 1 : 0, (flags & BF_TOP) != 0 ? 1 : 0,
                      (flags & BF_RIGHT) != 0 ? 1 : 0, (flags & BF_BOTTOM) != 0 ? 1 : 0);
    }
    if ((flags & kMiddle) != 0) {
        FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
    }
    if ((flags & kAdjust) != 0) {
        *rect = r;
    }
    return TRUE;
}

BOOL CDC::DrawFrameControl(LPRECT rect, UINT type, UINT state) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr) {
        return FALSE;
    }
    const CRect r(*rect);
    const bool inactive = (state & DFCS_INACTIVE) != 0;
    const bool pushed = (state & DFCS_PUSHED) != 0;
    const bool checked = (state & DFCS_CHECKED) != 0;
    const bool flat = (state & (DFCS_FLAT | DFCS_MONO)) != 0;
    if (type == DFC_BUTTON && (state & 0x1F) == DFCS_BUTTONPUSH) {
        CRect edge = r;
        DrawEdge(&edge, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | 0x0800);
        return TRUE;
    }
    if (type == DFC_BUTTON) {
        // Check box, three-state box or radio button: a square as large as the rectangle's
        // shorter side, centred in it.
        const int side = std::min(r.Width(), r.Height());
        const CRect box(r.left + (r.Width() - side) / 2, r.top + (r.Height() - side) / 2,
                        r.left + (r.Width() - side) / 2 + side,
                        r.top + (r.Height() - side) / 2 + side);
        const COLORREF face =
            inactive || pushed ? ::GetSysColor(COLOR_BTNFACE) : ::GetSysColor(COLOR_WINDOW);
        const COLORREF mark =
            inactive ? ::GetSysColor(COLOR_GRAYTEXT) : ::GetSysColor(COLOR_WINDOWTEXT);
        const bool radio = (state & DFCS_BUTTONRADIO) != 0;
        if (radio) {
            const QRect device = ToDevice(dc, box);
            WithPainter(dc, device, [&](QPainter& painter) {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QColor::fromRgb(Rgb(::GetSysColor(COLOR_BTNSHADOW))));
                painter.setBrush(QColor::fromRgb(Rgb(face)));
                painter.drawEllipse(QRectF(device).adjusted(0.5, 0.5, -0.5, -0.5));
                if (checked) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(QColor::fromRgb(Rgb(mark)));
                    const qreal inset = device.width() * 0.3;
                    painter.drawEllipse(QRectF(device).adjusted(inset, inset, -inset, -inset));
                }
            });
            return TRUE;
        }
        CRect inner = box;
        if (flat) {
            const COLORREF frame = ::GetSysColor(COLOR_WINDOWFRAME);
            Draw3dRect(&inner, frame, frame);
            inner.DeflateRect(1, 1);
        } else {
            DrawEdge(&inner, EDGE_SUNKEN, BF_RECT | 0x2000);
        }
        FillSolidRect(&inner, face);
        if (checked || (state & DFCS_BUTTON3STATE) != 0) {
            // A check mark made of three-pixel-thick strokes, scaled to the box.
            const QRect device = ToDevice(dc, inner);
            const COLORREF colour =
                (state & DFCS_BUTTON3STATE) != 0 ? ::GetSysColor(COLOR_BTNSHADOW) : mark;
            WithPainter(dc, device, [&](QPainter& painter) {
                QPen pen(QColor::fromRgb(Rgb(colour)));
                pen.setWidthF(std::max(1.5, device.width() / 6.0));
                painter.setPen(pen);
                const qreal w = device.width();
                const qreal h = device.height();
                const QPointF a(device.left() + w * 0.2, device.top() + h * 0.5);
                const QPointF b(device.left() + w * 0.42, device.top() + h * 0.72);
                const QPointF c(device.left() + w * 0.8, device.top() + h * 0.28);
                painter.drawLine(a, b);
                painter.drawLine(b, c);
            });
        }
        return TRUE;
    }
    if (type == DFC_CAPTION || type == DFC_SCROLL) {
        CRect edge = r;
        DrawEdge(&edge, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | 0x0800);
        const QRect device = ToDevice(dc, r);
        const UINT kind = state & 0xFF;
        const COLORREF colour =
            inactive ? ::GetSysColor(COLOR_GRAYTEXT) : ::GetSysColor(COLOR_BTNTEXT);
        WithPainter(dc, device, [&](QPainter& painter) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgb(Rgb(colour)));
            const QPointF c = QRectF(device).center();
            const qreal s = std::min(device.width(), device.height()) / 4.0;
            if (type == DFC_CAPTION && kind == DFCS_CAPTIONCLOSE) {
                QPen pen(QColor::fromRgb(Rgb(colour)));
                pen.setWidthF(std::max(1.0, s / 2));
                painter.setPen(pen);
                painter.drawLine(c + QPointF(-s, -s), c + QPointF(s, s));
                painter.drawLine(c + QPointF(-s, s), c + QPointF(s, -s));
                return;
            }
            QPolygonF arrow;
            switch (kind) {
                case DFCS_SCROLLUP:
                    arrow << c + QPointF(-s, s / 2) << c + QPointF(s, s / 2)
                          << c + QPointF(0, -s / 2);
                    break;
                case DFCS_SCROLLDOWN:
                    arrow << c + QPointF(-s, -s / 2) << c + QPointF(s, -s / 2)
                          << c + QPointF(0, s / 2);
                    break;
                case DFCS_SCROLLLEFT:
                    arrow << c + QPointF(s / 2, -s) << c + QPointF(s / 2, s)
                          << c + QPointF(-s / 2, 0);
                    break;
                default:
                    arrow << c + QPointF(-s / 2, -s) << c + QPointF(-s / 2, s)
                          << c + QPointF(s / 2, 0);
                    break;
            }
            painter.drawPolygon(arrow);
        });
        return TRUE;
    }
    return FALSE;
}

BOOL CDC::FillRgn(CRgn* region, CBrush* brush) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || region == nullptr || brush == nullptr) {
        return FALSE;
    }
    auto* rgn = AsRegion(region->m_hObject);
    auto* object = AsBrush(brush->m_hObject);
    if (rgn == nullptr || object == nullptr) {
        return FALSE;
    }
    const QRegion device = rgn->region.translated(Offset(dc));
    for (const QRect& part : device) {
        FillWithBrush(dc, part, object, false);
    }
    return TRUE;
}

BOOL CDC::FrameRgn(CRgn* region, CBrush* brush, int width, int height) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || region == nullptr || brush == nullptr) {
        return FALSE;
    }
    auto* rgn = AsRegion(region->m_hObject);
    auto* object = AsBrush(brush->m_hObject);
    if (rgn == nullptr || object == nullptr) {
        return FALSE;
    }
    const QRegion& whole = rgn->region;
    const QRegion inner = whole & whole.translated(width, 0) & whole.translated(-width, 0) &
                          whole.translated(0, height) & whole.translated(0, -height);
    for (const QRect& part : (whole - inner).translated(Offset(dc))) {
        FillWithBrush(dc, part, object, false);
    }
    return TRUE;
}

BOOL CDC::PaintRgn(CRgn* region) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return FALSE;
    }
    CBrush* brush = GetCurrentBrush();
    return brush != nullptr && FillRgn(region, brush);
}

BOOL CDC::InvertRgn(CRgn* region) {
    HDC__* dc = Live(m_hDC);
    auto* rgn = region != nullptr ? AsRegion(region->m_hObject) : nullptr;
    if (dc == nullptr || rgn == nullptr) {
        return FALSE;
    }
    for (const QRect& part : rgn->region.translated(Offset(dc))) {
        WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
            touched = part;
            return winui::raster::PatBlt(image, part, DSTINVERT, 0, &clip);
        });
    }
    return TRUE;
}

// ---- pixels and blits --------------------------------------------------------------------

COLORREF CDC::GetPixel(int x, int y) const {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || dc->target == nullptr) {
        return CLR_INVALID;
    }
    const QPoint p = ToDevice(dc, x, y);
    COLORREF result = CLR_INVALID;
    dc->target->Begin();
    QImage* image = dc->target->Pixels();
    if (image != nullptr && image->valid(p) && EffectiveClip(dc).contains(p)) {
        result = winui::raster::ColorRefFromRgb(winui::raster::ReadRgb(*image, p.x(), p.y()));
    }
    dc->target->End();
    return result;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF colour) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    const QPoint p = ToDevice(dc, x, y);
    COLORREF result = CLR_INVALID;
    WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        if (!image.valid(p) || !clip.contains(p)) {
            return false;
        }
        winui::raster::WriteRgb(image, p.x(), p.y(), Rgb24(colour));
        result = winui::raster::ColorRefFromRgb(winui::raster::ReadRgb(image, p.x(), p.y()));
        touched = QRect(p, QSize(1, 1));
        return true;
    });
    return result;
}

BOOL CDC::SetPixelV(int x, int y, COLORREF colour) {
    return SetPixel(x, y, colour) != CLR_INVALID ? TRUE : FALSE;
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
    return Blit(Live(m_hDC), x, y, width, height, nullptr, 0, 0, 0, 0, rop) ? TRUE : FALSE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop) {
    HDC__* src = source != nullptr ? Live(source->m_hDC) : nullptr;
    return Blit(Live(m_hDC), x, y, width, height, src, xSrc, ySrc, width, height, rop) ? TRUE
                                                                                       : FALSE;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc,
                     int srcWidth, int srcHeight, DWORD rop) {
    HDC__* src = source != nullptr ? Live(source->m_hDC) : nullptr;
    return Blit(Live(m_hDC), x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop)
               ? TRUE
               : FALSE;
}

BOOL CDC::TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc,
                         int srcWidth, int srcHeight, UINT transparent) {
    HDC__* dc = Live(m_hDC);
    HDC__* src = source != nullptr ? Live(source->m_hDC) : nullptr;
    if (dc == nullptr || src == nullptr || src->target == nullptr) {
        return FALSE;
    }
    const QPoint to = ToDevice(dc, x, y);
    const QPoint from = ToDevice(src, xSrc, ySrc);
    src->target->Begin();
    const bool ok = WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        QImage copy;
        const QImage* pixels = SourceImage(src, &image, copy);
        if (pixels == nullptr) {
            return false;
        }
        touched = QRect(to, QSize(std::max(width, 0), std::max(height, 0)));
        return winui::raster::TransparentBlt(image, {to.x(), to.y(), width, height}, *pixels,
                                             {from.x(), from.y(), srcWidth, srcHeight},
                                             Rgb24(transparent), &clip);
    });
    src->target->End();
    return ok ? TRUE : FALSE;
}

BOOL CDC::AlphaBlend(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc,
                     int srcWidth, int srcHeight, BLENDFUNCTION blend) {
    HDC__* dc = Live(m_hDC);
    HDC__* src = source != nullptr ? Live(source->m_hDC) : nullptr;
    if (dc == nullptr || src == nullptr || src->target == nullptr || blend.BlendOp != AC_SRC_OVER) {
        return FALSE;
    }
    const QPoint to = ToDevice(dc, x, y);
    const QPoint from = ToDevice(src, xSrc, ySrc);
    src->target->Begin();
    const bool ok = WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        QImage copy;
        const QImage* pixels = SourceImage(src, &image, copy);
        if (pixels == nullptr) {
            return false;
        }
        touched = QRect(to, QSize(std::max(width, 0), std::max(height, 0)));
        return winui::raster::AlphaBlend(image, {to.x(), to.y(), width, height}, *pixels,
                                         {from.x(), from.y(), srcWidth, srcHeight},
                                         blend.SourceConstantAlpha,
                                         (blend.AlphaFormat & AC_SRC_ALPHA) != 0, &clip);
    });
    src->target->End();
    return ok ? TRUE : FALSE;
}

BOOL CDC::GradientFill(TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount,
                       DWORD mode) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || vertices == nullptr || mesh == nullptr) {
        return FALSE;
    }
    auto vertex = [&](ULONG index, winui::raster::GradientVertex* out) {
        if (index >= vertexCount) {
            return false;
        }
        const TRIVERTEX& v = vertices[index];
        const QPoint p = ToDevice(dc, v.x, v.y);
        *out = {p.x(), p.y(), v.Red, v.Green, v.Blue, v.Alpha};
        return true;
    };
    bool ok = true;
    for (ULONG i = 0; i < meshCount && ok; ++i) {
        if (mode == GRADIENT_FILL_TRIANGLE) {
            const auto& triangle = static_cast<const GRADIENT_TRIANGLE*>(mesh)[i];
            winui::raster::GradientVertex a;
            winui::raster::GradientVertex b;
            winui::raster::GradientVertex c;
            if (!vertex(triangle.Vertex1, &a) || !vertex(triangle.Vertex2, &b) ||
                !vertex(triangle.Vertex3, &c)) {
                return FALSE;
            }
            ok = WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
                touched = image.rect();
                return winui::raster::GradientFillTriangle(image, a, b, c, &clip);
            });
        } else if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
            const auto& rect = static_cast<const GRADIENT_RECT*>(mesh)[i];
            winui::raster::GradientVertex a;
            winui::raster::GradientVertex b;
            if (!vertex(rect.UpperLeft, &a) || !vertex(rect.LowerRight, &b)) {
                return FALSE;
            }
            ok = WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
                touched = QRect(QPoint(a.x, a.y), QPoint(b.x, b.y)).normalized();
                return winui::raster::GradientFillRect(image, a, b, mode == GRADIENT_FILL_RECT_V,
                                                       &clip);
            });
        } else {
            return FALSE;
        }
    }
    return ok ? TRUE : FALSE;
}

int CDC::StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                       int srcHeight, const void* bits, const BITMAPINFO* info, UINT, DWORD rop) {
    HDC__* dc = Live(m_hDC);
    const QImage picture = ImageOfDib(bits, info);
    if (dc == nullptr || picture.isNull()) {
        return 0;
    }
    // The source rectangle of a bottom-up DIB is measured from its bottom row.
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    const int top = bottomUp ? picture.height() - ySrc - srcHeight : ySrc;
    const QPoint to = ToDevice(dc, x, y);
    winui::raster::BlitColours colours;
    const bool ok = WithPixels(dc, [&](QImage& image, const QRegion& clip, QRect& touched) {
        touched = QRect(to, QSize(std::abs(width), std::abs(height)));
        return winui::raster::StretchBlt(image, {to.x(), to.y(), width, height}, &picture,
                                         {xSrc, top, srcWidth, srcHeight}, rop, 0, colours, &clip);
    });
    return ok ? std::abs(srcHeight) : 0;
}

int CDC::SetDIBitsToDevice(int x, int y, DWORD width, DWORD height, int xSrc, int ySrc,
                           UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                           UINT usage) {
    if (info == nullptr || startScan != 0) {
        return 0;
    }
    BITMAPINFO band = *info;
    (void)band;
    const int rows =
        info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    if (static_cast<int>(scanLines) < rows) {
        return 0;
    }
    const int drawn = StretchDIBits(x, y, static_cast<int>(width), static_cast<int>(height), xSrc,
                                    ySrc, static_cast<int>(width), static_cast<int>(height), bits,
                                    info, usage, SRCCOPY);
    return drawn != 0 ? rows : 0;
}

BOOL CDC::DrawImage(const QImage& image, LPCRECT rect) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr || image.isNull()) {
        return FALSE;
    }
    const QRect device = ToDevice(dc, *rect);
    return WithPainter(dc, device,
                       [&](QPainter& painter) {
                           painter.setRenderHint(QPainter::SmoothPixmapTransform);
                           painter.drawImage(device, image);
                       })
               ? TRUE
               : FALSE;
}

// ---- icons and state drawing -------------------------------------------------------------

namespace {

// The embossed look of a disabled image: its dark pixels in the highlight colour one pixel
// down and right, then in the shadow colour in place.
void DrawDisabled(HDC__* dc, const QImage& image, QPoint at) {
    QImage shape(image.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            if (qAlpha(p) >= 128 && qGray(p) < 192) {
                shape.setPixel(x, y, 0xff000000u);
            }
        }
    }
    auto tinted = [&](COLORREF colour) {
        QImage out = shape;
        QPainter painter(&out);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(out.rect(), QColor::fromRgb(Rgb(colour)));
        return out;
    };
    const QImage light = tinted(::GetSysColor(COLOR_BTNHIGHLIGHT));
    const QImage dark = tinted(::GetSysColor(COLOR_BTNSHADOW));
    WithPainter(dc, QRect(at, image.size() + QSize(1, 1)), [&](QPainter& painter) {
        painter.drawImage(at + QPoint(1, 1), light);
        painter.drawImage(at, dark);
    });
}

}  // namespace

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    HDC__* dc = Live(m_hDC);
    const QImage image = winui::IconImage(icon);
    if (dc == nullptr || image.isNull()) {
        return FALSE;
    }
    const QPoint at = ToDevice(dc, x, y);
    return WithPainter(dc, QRect(at, image.size()),
                       [&](QPainter& painter) { painter.drawImage(at, image); })
               ? TRUE
               : FALSE;
}

BOOL CDC::DrawState(CPoint point, CSize size, HICON icon, UINT flags, CBrush*) {
    HDC__* dc = Live(m_hDC);
    QImage image = winui::IconImage(icon);
    if (dc == nullptr || image.isNull()) {
        return FALSE;
    }
    if (size.cx > 0 && size.cy > 0 && (size.cx != image.width() || size.cy != image.height())) {
        image = image.scaled(size.cx, size.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QPoint at = ToDevice(dc, point.x, point.y);
    if ((flags & DSS_DISABLED) != 0) {
        DrawDisabled(dc, image, at);
        return TRUE;
    }
    return WithPainter(dc, QRect(at, image.size()),
                       [&](QPainter& painter) { painter.drawImage(at, image); })
               ? TRUE
               : FALSE;
}

BOOL CDC::DrawState(CPoint point, CSize size, CBitmap* bitmap, UINT flags, CBrush*) {
    HDC__* dc = Live(m_hDC);
    auto* object = bitmap != nullptr ? AsBitmap(bitmap->m_hObject) : nullptr;
    if (dc == nullptr || object == nullptr) {
        return FALSE;
    }
    const QPoint at = ToDevice(dc, point.x, point.y);
    QImage image = object->image.convertToFormat(QImage::Format_RGB32);
    if (size.cx > 0 && size.cy > 0 && (size.cx != image.width() || size.cy != image.height())) {
        image = image.copy(0, 0, size.cx, size.cy);
    }
    if ((flags & DSS_DISABLED) != 0) {
        DrawDisabled(dc, image, at);
        return TRUE;
    }
    return WithPainter(dc, QRect(at, image.size()),
                       [&](QPainter& painter) { painter.drawImage(at, image); })
               ? TRUE
               : FALSE;
}

BOOL CDC::DrawState(CPoint point, CSize, LPCTSTR text, UINT flags, BOOL prefixText, int length,
                    CBrush*) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || text == nullptr) {
        return FALSE;
    }
    const QString string = ToQString(text, length > 0 ? length : -1);
    const QFont font = CurrentFont(dc);
    int underline = -1;
    const QString shown = prefixText ? winui::StripPrefix(string, &underline) : string;
    const QPoint at = ToDevice(dc, point.x, point.y);
    const QFontMetrics metrics(font);
    const QRect area(
        at, QSize(metrics.horizontalAdvance(shown) + 1, metrics.ascent() + metrics.descent() + 1));
    const COLORREF saved = dc->state.textColour;
    WithPainter(dc, area, [&](QPainter& painter) {
        if ((flags & DSS_DISABLED) != 0) {
            dc->state.textColour = ::GetSysColor(COLOR_BTNHIGHLIGHT);
            PaintTextLine(painter, dc, font, shown, at + QPoint(1, 1), underline);
            dc->state.textColour = ::GetSysColor(COLOR_BTNSHADOW);
        }
        PaintTextLine(painter, dc, font, shown, at, underline);
    });
    dc->state.textColour = saved;
    return TRUE;
}

// ---- text --------------------------------------------------------------------------------

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int length) {
    return ExtTextOut(x, y, 0, nullptr, text, length < 0 ? 0 : static_cast<UINT>(length), nullptr);
}

BOOL CDC::TextOut(int x, int y, const CString& text) {
    return TextOut(x, y, text.GetString(), text.GetLength());
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text,
                     const int* widths) {
    return ExtTextOut(x, y, options, rect, text.GetString(), static_cast<UINT>(text.GetLength()),
                      widths);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT length,
                     const int*) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return FALSE;
    }
    const QString string = ToQString(text, static_cast<int>(length));
    const QFont font = CurrentFont(dc);
    const QFontMetrics metrics(font);
    const bool updateCp = (dc->state.textAlign & TA_UPDATECP) != 0;
    if (updateCp) {
        x = dc->state.position.x;
        y = dc->state.position.y;
    }
    const int width = TextWidth(dc, font, string);
    const int height = metrics.ascent() + metrics.descent();
    int left = x;
    switch (dc->state.textAlign & (TA_LEFT | TA_CENTER | TA_RIGHT)) {
        case TA_CENTER:
            left = x - width / 2;
            break;
        case TA_RIGHT:
            left = x - width;
            break;
        default:
            break;
    }
    int top = y;
    switch (dc->state.textAlign & TA_BASELINE) {
        case TA_BASELINE:
            top = y - metrics.ascent();
            break;
        case TA_BOTTOM:
            top = y - height;
            break;
        default:
            break;
    }
    const QPoint at = ToDevice(dc, left, top);
    const QRect cell(at, QSize(width, height));
    const QRect opaque = rect != nullptr ? ToDevice(dc, *rect) : QRect();
    LOGFONT logFont{};
    const int escapement = CurrentLogFont(dc, &logFont) ? logFont.lfEscapement : 0;
    QRect area = cell | opaque;
    if (escapement != 0) {
        area = QRect();  // rotated text may reach anywhere
    }
    WithPainter(dc, area, [&](QPainter& painter) {
        if ((options & ETO_OPAQUE) != 0 && rect != nullptr) {
            painter.fillRect(opaque, QColor::fromRgb(Rgb(dc->state.bkColour)));
        }
        if ((options & ETO_CLIPPED) != 0 && rect != nullptr) {
            painter.setClipRect(opaque, Qt::IntersectClip);
        }
        if (string.isEmpty()) {
            return;
        }
        if (escapement != 0) {
            const QPoint origin = ToDevice(dc, x, y);
            painter.translate(origin);
            painter.rotate(-escapement / 10.0);
            painter.translate(-origin);
        }
        if (dc->state.bkMode == OPAQUE) {
            painter.fillRect(cell, QColor::fromRgb(Rgb(dc->state.bkColour)));
        }
        PaintTextLine(painter, dc, font, string, at, -1);
    });
    if (updateCp) {
        dc->state.position.x = x + width;
    }
    return TRUE;
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
    return DrawText(text.GetString(), text.GetLength(), rect, format);
}

int CDC::DrawText(LPCTSTR text, int length, LPRECT rect, UINT format) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr || text == nullptr) {
        return 0;
    }
    const QString string = ToQString(text, length);
    const QFont font = CurrentFont(dc);
    const winui::TextRect box{rect->left, rect->top, rect->right, rect->bottom};
    const winui::TextLayoutResult layout = winui::LayoutDrawText(font, string, box, format);
    if ((format & DT_CALCRECT) != 0) {
        *rect =
            RECT{layout.bounds.left, layout.bounds.top, layout.bounds.right, layout.bounds.bottom};
        return layout.returnValue;
    }
    const QRect clipRect = ToDevice(dc, *rect);
    WithPainter(dc, layout.clip ? clipRect : QRect(), [&](QPainter& painter) {
        if (layout.clip) {
            painter.setClipRect(clipRect, Qt::IntersectClip);
        }
        for (const winui::TextLine& line : layout.lines) {
            const QPoint at = ToDevice(dc, line.x, line.y);
            if (dc->state.bkMode == OPAQUE) {
                painter.fillRect(QRect(at, QSize(line.width, layout.lineHeight)),
                                 QColor::fromRgb(Rgb(dc->state.bkColour)));
            }
            if ((format & DT_PREFIXONLY) != 0) {
                continue;
            }
            PaintTextLine(painter, dc, font, line.text, at, line.underlineFrom);
        }
    });
    return layout.returnValue;
}

CSize CDC::GetTextExtent(LPCTSTR text, int length) const {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return CSize();
    }
    const QFont font = CurrentFont(dc);
    const QFontMetrics metrics(font);
    return CSize(TextWidth(dc, font, ToQString(text, length)),
                 metrics.ascent() + metrics.descent());
}

CSize CDC::GetTextExtent(const CString& text) const {
    return GetTextExtent(text.GetString(), text.GetLength());
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC out) const {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || out == nullptr) {
        return FALSE;
    }
    const QFont font = CurrentFont(dc);
    const QFontMetrics metrics(font);
    TEXTMETRIC tm{};
    tm.tmAscent = metrics.ascent();
    tm.tmDescent = metrics.descent();
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - font.pixelSize());
    tm.tmExternalLeading = std::max(0, metrics.leading());
    tm.tmAveCharWidth = metrics.averageCharWidth();
    tm.tmMaxCharWidth = metrics.maxWidth();
    tm.tmWeight = font.weight();
    tm.tmItalic = font.italic() ? 1 : 0;
    tm.tmUnderlined = font.underline() ? 1 : 0;
    tm.tmStruckOut = font.strikeOut() ? 1 : 0;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = '?';
    tm.tmBreakChar = ' ';
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    if (LOGFONT logFont{}; CurrentLogFont(dc, &logFont)) {
        tm.tmCharSet = logFont.lfCharSet;
        tm.tmPitchAndFamily = logFont.lfPitchAndFamily;
    }
    *out = tm;
    return TRUE;
}

// ---- CMemDC ------------------------------------------------------------------------------

CMemDC::CMemDC(CDC* dc, const CRect* rect) {
    CRect area;
    if (rect != nullptr) {
        area = *rect;
    } else if (dc != nullptr) {
        dc->GetClipBox(&area);
    }
    Start(dc, area);
}

CMemDC::CMemDC(CDC& dc, CWnd*) {
    CRect area;
    dc.GetClipBox(&area);
    Start(&dc, area);
}

void CMemDC::Start(CDC* dc, const CRect& rect) {
    original_ = dc;
    rect_ = rect;
    if (dc == nullptr || rect.IsRectEmpty() || !CreateCompatibleDC(dc)) {
        // Nothing to buffer: draw straight into the original DC.
        if (dc != nullptr && !rect.IsRectEmpty()) {
            m_hDC = dc->m_hDC;
            m_hAttribDC = dc->m_hAttribDC;
        }
        return;
    }
    memory_ = true;
    bitmap_.CreateCompatibleBitmap(dc, rect.Width(), rect.Height());
    oldBitmap_ = SelectObject(&bitmap_);
    SetWindowOrg(rect.left, rect.top);
    FillSolidRect(&rect_, dc->GetBkColor());
}

CMemDC::~CMemDC() {
    if (memory_ && original_ != nullptr) {
        original_->BitBlt(rect_.left, rect_.top, rect_.Width(), rect_.Height(), this, rect_.left,
                          rect_.top, SRCCOPY);
        SelectObject(oldBitmap_);
        DeleteDC();
    } else {
        m_hDC = nullptr;  // borrowed from the original DC
        m_hAttribDC = nullptr;
    }
}

// ---- Win32 functions ---------------------------------------------------------------------

namespace {

CDC* Dc(HDC dc) {
    return CDC::FromHandle(dc);
}

}  // namespace

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SelectObject(object) : nullptr;
}
COLORREF SetTextColor(HDC dc, COLORREF colour) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SetTextColor(colour) : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF colour) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SetBkColor(colour) : CLR_INVALID;
}
int SetBkMode(HDC dc, int mode) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SetBkMode(mode) : 0;
}
UINT SetTextAlign(HDC dc, UINT flags) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SetTextAlign(flags) : 0;
}
int SetROP2(HDC dc, int mode) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SetROP2(mode) : 0;
}
int SetStretchBltMode(HDC dc, int mode) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SetStretchBltMode(mode) : 0;
}
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    CDC* cdc = Dc(dc);
    if (cdc == nullptr) {
        return FALSE;
    }
    const CPoint old = cdc->MoveTo(x, y);
    if (previous != nullptr) {
        *previous = old;
    }
    return TRUE;
}
BOOL LineTo(HDC dc, int x, int y) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->LineTo(x, y) : FALSE;
}
BOOL Polyline(HDC dc, const POINT* points, int count) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->Polyline(points, count) : FALSE;
}
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->Rectangle(left, top, right, bottom) : FALSE;
}
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->Ellipse(left, top, right, bottom) : FALSE;
}
// (HBRUSH)(COLOR_xxx + 1), as window classes give their background: a system colour brush.
static HBRUSH SystemColourBrush(HBRUSH brush) {
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    if (value > 0 && value <= 31) {
        return ::GetSysColorBrush(static_cast<int>(value) - 1);
    }
    return brush;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    CDC* cdc = Dc(dc);
    CBrush* wrapper = CBrush::FromHandle(SystemColourBrush(brush));
    if (cdc == nullptr || wrapper == nullptr) {
        return 0;
    }
    cdc->FillRect(rect, wrapper);
    return 1;
}
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    CDC* cdc = Dc(dc);
    CBrush* wrapper = CBrush::FromHandle(SystemColourBrush(brush));
    if (cdc == nullptr || wrapper == nullptr) {
        return 0;
    }
    cdc->FrameRect(rect, wrapper);
    return 1;
}
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->FillRgn(CRgn::FromHandle(region), CBrush::FromHandle(brush))
                          : FALSE;
}
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->PatBlt(x, y, width, height, rop) : FALSE;
}
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc,
            DWORD rop) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->BitBlt(x, y, width, height, Dc(source), xSrc, ySrc, rop) : FALSE;
}
BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->StretchBlt(x, y, width, height, Dc(source), xSrc, ySrc, srcWidth,
                                            srcHeight, rop)
                          : FALSE;
}
BOOL TransparentBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc,
                    int srcWidth, int srcHeight, UINT transparent) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->TransparentBlt(x, y, width, height, Dc(source), xSrc, ySrc,
                                                srcWidth, srcHeight, transparent)
                          : FALSE;
}
BOOL AlphaBlend(HDC dc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc,
                int srcWidth, int srcHeight, BLENDFUNCTION blend) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->AlphaBlend(x, y, width, height, Dc(source), xSrc, ySrc, srcWidth,
                                            srcHeight, blend)
                          : FALSE;
}
BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount,
                  DWORD mode) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->GradientFill(vertices, vertexCount, mesh, meshCount, mode) : FALSE;
}
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->StretchDIBits(x, y, width, height, xSrc, ySrc, srcWidth, srcHeight,
                                               bits, info, usage, rop)
                          : 0;
}
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SetDIBitsToDevice(x, y, width, height, xSrc, ySrc, startScan,
                                                   scanLines, bits, info, usage)
                          : 0;
}
COLORREF GetPixel(HDC dc, int x, int y) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->GetPixel(x, y) : CLR_INVALID;
}
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SetPixel(x, y, colour) : CLR_INVALID;
}
BOOL TextOut(HDC dc, int x, int y, LPCTSTR text, int length) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->TextOut(x, y, text, length) : FALSE;
}
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCTSTR text, UINT length,
                const int* widths) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->ExtTextOut(x, y, options, rect, text, length, widths) : FALSE;
}
int DrawText(HDC dc, LPCTSTR text, int length, LPRECT rect, UINT format) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->DrawText(text, length, rect, format) : 0;
}
BOOL GetTextExtentPoint32(HDC dc, LPCTSTR text, int length, LPSIZE size) {
    CDC* cdc = Dc(dc);
    if (cdc == nullptr || size == nullptr) {
        return FALSE;
    }
    *size = cdc->GetTextExtent(text, length);
    return TRUE;
}
BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC metrics) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->GetTextMetrics(metrics) : FALSE;
}
int SelectClipRgn(HDC dc, HRGN region) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SelectClipRgn(CRgn::FromHandle(region)) : RGN_ERROR;
}
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->ExcludeClipRect(left, top, right, bottom) : RGN_ERROR;
}
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->IntersectClipRect(left, top, right, bottom) : RGN_ERROR;
}
int GetClipBox(HDC dc, LPRECT rect) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->GetClipBox(rect) : RGN_ERROR;
}
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->DrawIcon(x, y, icon) : FALSE;
}
BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->DrawFrameControl(rect, type, state) : FALSE;
}
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->DrawEdge(rect, edge, flags) : FALSE;
}
BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    CDC* cdc = Dc(dc);
    if (cdc == nullptr) {
        return FALSE;
    }
    cdc->DrawFocusRect(rect);
    return TRUE;
}
int GetDeviceCaps(HDC dc, int index) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->GetDeviceCaps(index) : 0;
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    CDC* cdc = Dc(dc);
    if (cdc == nullptr) {
        return FALSE;
    }
    const CPoint old = cdc->SetViewportOrg(x, y);
    if (previous != nullptr) {
        *previous = old;
    }
    return TRUE;
}
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    CDC* cdc = Dc(dc);
    if (cdc == nullptr) {
        return FALSE;
    }
    const CPoint old = cdc->SetWindowOrg(x, y);
    if (previous != nullptr) {
        *previous = old;
    }
    return TRUE;
}
int SaveDC(HDC dc) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SaveDC() : 0;
}
BOOL RestoreDC(HDC dc, int saved) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->RestoreDC(saved) : FALSE;
}
BOOL GdiFlush() {
    return TRUE;
}
