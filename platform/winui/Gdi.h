#pragma once

// The drawing objects beside fonts, brushes and regions (winui/GdiObject.h, winui/Font.h):
// pens, bitmaps, pattern and hatch brushes, and the remaining region calls.

#include "winui/Font.h"
#include "winui/GdiObject.h"
#include "winui/GdiTypes.h"
#include "winui/Rect.h"

#include <QImage>

#include <cstdint>
#include <vector>

struct HDC__;
class CDC;

typedef struct tagLOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;
constexpr DWORD CBM_INIT = 0x04;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

namespace winui {

class PenObject : public GdiObject {
public:
    PenObject() : GdiObject(Kind::Pen) {}
    int Describe(int bytes, void* out) const override;
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

class BitmapObject : public GdiObject {
public:
    BitmapObject() : GdiObject(Kind::Bitmap) {}
    int Describe(int bytes, void* out) const override;
    QImage image;                   // Format_RGB32, or Format_Mono for monochrome bitmaps
    int bitsPixel = 32;             // what GetObject reports
    HDC__* selectedInto = nullptr;  // a bitmap is in at most one memory DC

    // DIB sections: the caller's pixel bytes in the DIB's own layout. The image is read from
    // them before each use and written back after each drawing call.
    std::vector<std::uint8_t> dibBits;
    BITMAPINFOHEADER dibHeader{};
    bool IsDibSection() const { return !dibBits.empty(); }
    void ReadDibBits();
    void WriteDibBits();
};

inline PenObject* AsPen(HGDIOBJ h) {
    return GdiCast<PenObject>(h, GdiObject::Kind::Pen);
}
inline BitmapObject* AsBitmap(HGDIOBJ h) {
    return GdiCast<BitmapObject>(h, GdiObject::Kind::Bitmap);
}

// The picture of an icon (ARGB, premultiplied), null for a bad handle. The icon table beside
// LoadIcon provides it; DrawIcon, DrawState and image lists draw through it.
QImage IconImage(HICON icon);

// The pixels of a bitmap handle, null for a bad handle.
const QImage* BitmapImage(HBITMAP bitmap);
// A bitmap handle holding a copy of an image (32-bit colour).
HBITMAP NewBitmapFromImage(const QImage& image);

}  // namespace winui

namespace winui::detail {
// The stock pens (WHITE_PEN, BLACK_PEN, NULL_PEN, DC_PEN) for GetStockObject.
HGDIOBJ MakeStockPen(int index);
}  // namespace winui::detail

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    BOOL CreatePen(int style, int width, COLORREF colour);
    BOOL CreatePenIndirect(LPLOGPEN logPen);
    int GetLogPen(LOGPEN* logPen) const;
    operator HPEN() const { return m_hObject; }  // NOLINT: as in MFC
    static CPen* FromHandle(HPEN pen);
};

class CBitmap : public CGdiObject {
public:
    // A bitmap resource by numeric id (the program's compiled-in "BITMAP" resources).
    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(LPCTSTR name);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* bitmap) const;
    operator HBITMAP() const { return m_hObject; }  // NOLINT
    static CBitmap* FromHandle(HBITMAP bitmap);
};

HPEN CreatePen(int style, int width, COLORREF colour);
HPEN CreatePenIndirect(const LOGPEN* logPen);
HBRUSH CreateHatchBrush(int hatch, COLORREF colour);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// DIB sections of 24 or 32 bits (BI_RGB), top-down or bottom-up; *bits receives the pixels.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
HBITMAP LoadBitmap(HINSTANCE instance, LPCTSTR name);
DWORD GetObjectType(HGDIOBJ object);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN first, HRGN second);
