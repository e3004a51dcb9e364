/*
 * Makes pens, bitmaps, hatch and pattern brushes and polygon regions, and describes pens and
 * bitmaps for GetObject. A bitmap's pixels live in a QImage, which drawing code reaches through
 * BitmapImage. A DIB section also has a byte buffer whose address the caller holds: ReadDibBits
 * brings the caller's writes into the image, and WriteDibBits carries drawing back to the buffer.
 * CPen and CBitmap attach the handles that the free functions return, so a null handle becomes
 * FALSE.
 */
#include "winui/Gdi.h"

#include "winui/Dib.h"
#include "winui/Raster.h"
#include "winui/Resources.h"

#include <QPolygon>

#include <algorithm>
#include <cstring>

namespace winui {

namespace {

// Follows GetObject's convention: a null buffer asks for the size needed, and a short buffer
// receives the leading bytes. With bytes at 4, a LOGPEN yields just its style and the result is 4.
// Zero or negative bytes copy nothing.
template <class Record>
int CopyOut(const Record& record, int bytes, void* out) {
    if (out == nullptr) {
        return static_cast<int>(sizeof(Record));
    }
    const int n = std::min(bytes, static_cast<int>(sizeof(Record)));
    if (n <= 0) {
        return 0;
    }
    std::memcpy(out, &record, static_cast<std::size_t>(n));
    return n;
}

// Takes exclusive right and bottom edges in either order: (30, 5, 10, 25) becomes x 10, y 5, width
// 20, height 20. Equal edges give an empty rectangle.
QRect NormalRect(int left, int top, int right, int bottom) {
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace

// The pen width travels in lopnWidth.x; y stays 0.
int PenObject::Describe(int bytes, void* out) const {
    LOGPEN record{};
    record.lopnStyle = static_cast<UINT>(style);
    record.lopnWidth.x = width;
    record.lopnColor = colour;
    return CopyOut(record, bytes, out);
}

int BitmapObject::Describe(int bytes, void* out) const {
    BITMAP record{};
    record.bmWidth = image.width();
    record.bmHeight = image.height();
    record.bmPlanes = 1;
    record.bmBitsPixel = static_cast<std::uint16_t>(bitsPixel);
    // Device-dependent rows are padded to 16 bits, DIB section rows to 32.
    record.bmWidthBytes = ((record.bmWidth * bitsPixel + 15) / 16) * 2;
    if (IsDibSection()) {
        record.bmWidthBytes =
            static_cast<std::int32_t>(DibStride(record.bmWidth, dibHeader.biBitCount));
        // Callers write pixels through this pointer, hence the cast away from const. For other
        // bitmaps bmBits stays null.
        record.bmBits = const_cast<std::uint8_t*>(dibBits.data());
    }
    return CopyOut(record, bytes, out);
}

void BitmapObject::ReadDibBits() {
    if (!IsDibSection()) {
        return;
    }
    // A bare header is enough, as CreateDIBSection admits just 24 and 32 bits without compression
    // and sets biSize to this structure's size.
    BITMAPINFO info{};
    info.bmiHeader = dibHeader;
    QImage decoded = ImageFromDib(&info, sizeof(BITMAPINFOHEADER), dibBits.data(), dibBits.size());
    // If decoding fails, the previous picture stays.
    if (!decoded.isNull()) {
        image = decoded;
    }
}

// Writes into the existing buffer without resizing it, since the caller holds its address. Both
// loops stop at the smaller of the image and the header's size, and padding at the row ends is
// left untouched.
void BitmapObject::WriteDibBits() {
    if (!IsDibSection() || image.isNull()) {
        return;
    }
    const int width = dibHeader.biWidth;
    const int height = dibHeader.biHeight < 0 ? -dibHeader.biHeight : dibHeader.biHeight;
    const std::size_t stride = DibStride(width, dibHeader.biBitCount);
    const int bytesPerPixel = dibHeader.biBitCount / 8;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < height && y < rgb.height(); ++y) {
        // A positive biHeight means the bottom row is stored first: with height 4, image row 0
        // goes to buffer row 3. With biHeight -4 it goes to row 0.
        const int row = dibHeader.biHeight < 0 ? y : height - 1 - y;
        std::uint8_t* out = dibBits.data() + static_cast<std::size_t>(row) * stride;
        const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < width && x < rgb.width(); ++x) {
            // DIB pixels are stored blue, green, red. At 32 bits the fourth byte is written as 0,
            // so a value the caller put there is lost after drawing.
            out[x * bytesPerPixel] = static_cast<std::uint8_t>(qBlue(in[x]));
            out[x * bytesPerPixel + 1] = static_cast<std::uint8_t>(qGreen(in[x]));
            out[x * bytesPerPixel + 2] = static_cast<std::uint8_t>(qRed(in[x]));
            if (bytesPerPixel == 4) {
                out[x * 4 + 3] = 0;
            }
        }
    }
}

// Refreshes a DIB section from its bytes first, so the caller's latest writes are seen. The
// pointer leads into the bitmap object and ends with it.
const QImage* BitmapImage(HBITMAP bitmap) {
    BitmapObject* object = AsBitmap(bitmap);
    if (object == nullptr) {
        return nullptr;
    }
    object->ReadDibBits();
    return &object->image;
}

// The conversion drops any alpha channel. A null image gives a null handle, which lets LoadBitmap
// pass on a picture that came back null.
HBITMAP NewBitmapFromImage(const QImage& image) {
    if (image.isNull()) {
        return nullptr;
    }
    auto* bitmap = new BitmapObject;
    bitmap->image = image.convertToFormat(QImage::Format_RGB32);
    bitmap->bitsPixel = 32;
    return bitmap;
}

}  // namespace winui

namespace winui::detail {

// Indexes other than WHITE_PEN and NULL_PEN give a solid black pen, DC_PEN included.
// GetStockObject keeps the result, so this runs once for each index.
HGDIOBJ MakeStockPen(int index) {
    auto* pen = new PenObject;
    pen->colour = index == WHITE_PEN ? RGB(255, 255, 255) : RGB(0, 0, 0);
    pen->style = index == NULL_PEN ? PS_NULL : PS_SOLID;
    pen->MarkStock();
    return pen;
}

}  // namespace winui::detail

using winui::AsBitmap;
using winui::AsPen;
using winui::BitmapObject;
using winui::PenObject;

HPEN CreatePen(int style, int width, COLORREF colour) {
    auto* pen = new PenObject;
    // Only the low four bits, the line style, are kept: 0x10002 becomes 2. Negative widths become
    // 0, and the colour loses its top byte.
    pen->style = style & 0x0F;
    pen->width = std::max(width, 0);
    pen->colour = colour & 0xFFFFFF;
    return pen;
}

HPEN CreatePenIndirect(const LOGPEN* logPen) {
    if (logPen == nullptr) {
        return nullptr;
    }
    return CreatePen(static_cast<int>(logPen->lopnStyle), logPen->lopnWidth.x, logPen->lopnColor);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
    // The hatch number is the index, so this order must match the HS_ constants, from
    // HS_HORIZONTAL at 0 to HS_DIAGCROSS at 5. Numbers outside are clamped: 9 gives the diagonal
    // cross.
    static const Qt::BrushStyle styles[] = {Qt::HorPattern,   Qt::VerPattern,
                                            Qt::FDiagPattern, Qt::BDiagPattern,
                                            Qt::CrossPattern, Qt::DiagCrossPattern};
    auto* brush = new winui::BrushObject;
    brush->color = colour & 0xFFFFFF;
    brush->brush = QBrush(winui::ToQColor(colour), styles[std::clamp(hatch, 0, 5)]);
    return brush;
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    BitmapObject* source = AsBitmap(bitmap);
    if (source == nullptr) {
        return nullptr;
    }
    auto* brush = new winui::BrushObject;
    // The brush holds its own picture, so the bitmap may be deleted while the brush is in use.
    brush->brush = QBrush(source->image.convertToFormat(QImage::Format_RGB32));
    return brush;
}

// lbHatch changes meaning with the style: a hatch number for BS_HATCHED, a bitmap handle for
// BS_PATTERN. BS_NULL returns the shared stock brush, on which DeleteObject gives FALSE; the other
// styles make a new brush that the caller must delete.
HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush) {
    if (logBrush == nullptr) {
        return nullptr;
    }
    switch (logBrush->lbStyle) {
        case BS_SOLID:
            return CreateSolidBrush(logBrush->lbColor);
        case BS_NULL:
            return GetStockObject(NULL_BRUSH);
        case BS_HATCHED:
            return CreateHatchBrush(static_cast<int>(logBrush->lbHatch), logBrush->lbColor);
        case BS_PATTERN:
            return CreatePatternBrush(reinterpret_cast<HBITMAP>(logBrush->lbHatch));
        default:
            return nullptr;
    }
}

// Sizes are limited to 32768 a side and 64 Mi pixels in all, so 8192 by 8192 just passes. Depth 1
// makes a monochrome image; other depths make a 32-bit one, whose source bits are read only if
// they are 32-bit too.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768 ||
        static_cast<long long>(width) * height > 64LL * 1024 * 1024 || planes != 1) {
        return nullptr;
    }
    auto* bitmap = new BitmapObject;
    if (bitsPerPixel == 1) {
        bitmap->image = winui::raster::NewMonoImage(width, height);
        bitmap->bitsPixel = 1;
        if (bits != nullptr) {
            // Device-dependent monochrome rows are padded to 16 bits; 1 is white.
            const auto* p = static_cast<const std::uint8_t*>(bits);
            // Width 10 takes 2 bytes a row and width 17 takes 4.
            const int stride = ((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // The leftmost pixel is the highest bit: x 10 is found in byte 1, bit 5.
                    const bool white = ((p[y * stride + x / 8] >> (7 - x % 8)) & 1) != 0;
                    bitmap->image.setPixel(x, y, white ? 1 : 0);
                }
            }
        }
        return bitmap;
    }
    bitmap->image = QImage(width, height, QImage::Format_RGB32);
    // A new QImage has undefined contents, so it is set to opaque black for callers that pass no
    // bits.
    bitmap->image.fill(0xff000000u);
    bitmap->bitsPixel = 32;
    if (bits != nullptr && bitsPerPixel == 32) {
        const auto* p = static_cast<const std::uint8_t*>(bits);
        for (int y = 0; y < height; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(bitmap->image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                // Rows of 32-bit pixels need no padding, so the offset follows from the pixel
                // count alone. The bytes are blue, green, red and one that is ignored.
                const std::uint8_t* q = p + (static_cast<std::size_t>(y) * width + x) * 4;
                row[x] = qRgb(q[2], q[1], q[0]);
            }
        }
    }
    return bitmap;
}

// header sizes the bitmap, while info describes the layout of bits. The byte count combines info's
// stride with header's height, so the two must agree. Without CBM_INIT or info the bitmap stays
// black, and so it does when decoding gives no image.
HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT) {
    if (header == nullptr) {
        return nullptr;
    }
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    HBITMAP handle = CreateBitmap(header->biWidth, height, 1, 32, nullptr);
    BitmapObject* bitmap = AsBitmap(handle);
    if (bitmap == nullptr || (init & CBM_INIT) == 0 || info == nullptr) {
        return handle;
    }
    const std::size_t infoBytes =
        info->bmiHeader.biSize + winui::DibColourTableBytes(info->bmiHeader);
    const std::size_t bitsBytes =
        winui::DibStride(info->bmiHeader.biWidth, info->bmiHeader.biBitCount) *
        static_cast<std::size_t>(height);
    QImage image = winui::ImageFromDib(info, infoBytes, bits, bitsBytes);
    if (!image.isNull()) {
        bitmap->image = image;
    }
    return handle;
}

// *bits is cleared before any check, so a failed call leaves the caller with null. CreateBitmap
// then enforces the size limits, and its black image serves until the first ReadDibBits.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    if (bits != nullptr) {
        *bits = nullptr;
    }
    if (info == nullptr || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
        info->bmiHeader.biCompression != BI_RGB ||
        (info->bmiHeader.biBitCount != 24 && info->bmiHeader.biBitCount != 32)) {
        return nullptr;
    }
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    HBITMAP handle = CreateBitmap(header.biWidth, height, 1, 32, nullptr);
    BitmapObject* bitmap = AsBitmap(handle);
    if (bitmap == nullptr) {
        return nullptr;
    }
    bitmap->dibHeader = header;
    // A caller may pass a longer header, of which only the BITMAPINFOHEADER part is copied. The
    // size is set to match, because ReadDibBits decodes with this header alone.
    bitmap->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
    // A filled buffer is what marks the bitmap as a DIB section. It must not be resized later:
    // *bits and bmBits point into its storage.
    bitmap->dibBits.assign(
        winui::DibStride(header.biWidth, header.biBitCount) * static_cast<std::size_t>(height), 0);
    bitmap->bitsPixel = header.biBitCount;
    if (bits != nullptr) {
        *bits = bitmap->dibBits.data();
    }
    return handle;
}

// Resources are found by number only, so a text name gives null. The number arrives packed in the
// pointer by MAKEINTRESOURCE.
HBITMAP LoadBitmap(HINSTANCE, LPCTSTR name) {
    if (!IS_INTRESOURCE(name)) {
        return nullptr;
    }
    const auto id = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(name));
    const auto data = winui::FindResourceData("BITMAP", id);
    if (!data) {
        return nullptr;
    }
    return winui::NewBitmapFromImage(winui::ImageFromPictureBytes(data->bytes, data->size));
}

// A palette gives 0, as a dead handle does.
DWORD GetObjectType(HGDIOBJ object) {
    if (!winui::IsLiveGdiObject(object)) {
        return 0;
    }
    switch (object->kind()) {
        case winui::GdiObject::Kind::Pen:
            return OBJ_PEN;
        case winui::GdiObject::Kind::Brush:
            return OBJ_BRUSH;
        case winui::GdiObject::Kind::Font:
            return OBJ_FONT;
        case winui::GdiObject::Kind::Bitmap:
            return OBJ_BITMAP;
        case winui::GdiObject::Kind::Region:
            return OBJ_REGION;
        default:
            return 0;
    }
}

// Fewer than three points give a handle to an empty region rather than null. The fill mode matters
// where outlines cross: a five-pointed star drawn in one stroke keeps its centre with WINDING and
// has a hole there with ALTERNATE.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    auto* region = new winui::RegionObject;
    if (points != nullptr && count >= 3) {
        QPolygon polygon;
        for (int i = 0; i < count; ++i) {
            polygon << QPoint(points[i].x, points[i].y);
        }
        region->region = QRegion(polygon, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    }
    return region;
}

BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
    winui::RegionObject* region = winui::AsRegion(handle);
    if (region == nullptr) {
        return FALSE;
    }
    // Replaces the shape under the same handle; equal edges leave the region empty.
    region->region = QRegion(winui::NormalRect(left, top, right, bottom));
    return TRUE;
}

// True if at least one pixel is shared. Touching edges do not count: a region ending at right 10
// misses a rectangle starting at left 10.
BOOL RectInRegion(HRGN handle, const RECT* rect) {
    winui::RegionObject* region = winui::AsRegion(handle);
    if (region == nullptr || rect == nullptr) {
        return FALSE;
    }
    return region->region.intersects(
               winui::NormalRect(rect->left, rect->top, rect->right, rect->bottom))
               ? TRUE
               : FALSE;
}

// Compares the areas covered, not the handles, so two separate regions can be equal. A bad handle
// makes the answer FALSE, even when both are null.
BOOL EqualRgn(HRGN first, HRGN second) {
    winui::RegionObject* a = winui::AsRegion(first);
    winui::RegionObject* b = winui::AsRegion(second);
    return a != nullptr && b != nullptr && a->region == b->region ? TRUE : FALSE;
}

// ---- CPen, CBitmap -----------------------------------------------------------------------

BOOL CPen::CreatePen(int style, int width, COLORREF colour) {
    return Attach(::CreatePen(style, width, colour));
}

BOOL CPen::CreatePenIndirect(LPLOGPEN logPen) {
    return Attach(::CreatePenIndirect(logPen));
}

// Returns the bytes copied, 0 for a dead handle, or the size of LOGPEN when logPen is null.
int CPen::GetLogPen(LOGPEN* logPen) const {
    return ::GetObject(m_hObject, sizeof(LOGPEN), logPen);
}

CPen* CPen::FromHandle(HPEN pen) {
    return static_cast<CPen*>(CGdiObject::FromHandle(pen));
}

BOOL CBitmap::LoadBitmap(UINT id) {
    // The number is packed into a name pointer so that both overloads share one lookup.
    return Attach(::LoadBitmap(nullptr, MAKEINTRESOURCE(id)));
}

BOOL CBitmap::LoadBitmap(LPCTSTR name) {
    return Attach(::LoadBitmap(nullptr, name));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                           const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

// For a DIB section, bmBits gives direct access to the pixel bytes.
int CBitmap::GetBitmap(BITMAP* bitmap) const {
    return ::GetObject(m_hObject, sizeof(BITMAP), bitmap);
}

CBitmap* CBitmap::FromHandle(HBITMAP bitmap) {
    return static_cast<CBitmap*>(CGdiObject::FromHandle(bitmap));
}
