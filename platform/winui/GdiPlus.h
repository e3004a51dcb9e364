#pragma once

// A small GDI+: what the installer launcher draws with. Bitmaps come from PNG resources
// (CGdiPlusBitmapResource) or images; Graphics draws them on a device context at a point, at a
// size, or through a colour matrix. Nothing else of GDI+ is here.

#include "winui/WinDef.h"

#include <QImage>

#include <memory>

namespace Gdiplus {

using REAL = float;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    NotImplemented = 6,
    Win32Error = 7,
};

enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2 };
enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0 };
enum ColorAdjustType { ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1 };

struct GdiplusStartupInput {
    UINT GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

struct Rect {
    Rect() = default;
    Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
    INT X = 0;
    INT Y = 0;
    INT Width = 0;
    INT Height = 0;
};

// A row vector (R, G, B, A, 1) of non-premultiplied components in 0..1 times this matrix gives
// the new colour; each result is clamped to 0..1.
struct ColorMatrix {
    REAL m[5][5];
};

class ImageAttributes {
public:
    Status SetColorMatrix(const ColorMatrix* matrix,
                          ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                          ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
    const ColorMatrix* Matrix() const { return hasMatrix_ ? &matrix_ : nullptr; }

private:
    bool hasMatrix_ = false;
    ColorMatrix matrix_{};
};

class Image {
public:
    virtual ~Image() = default;
    UINT GetWidth() const { return static_cast<UINT>(pixels_.width()); }
    UINT GetHeight() const { return static_cast<UINT>(pixels_.height()); }
    Status GetLastStatus() const { return pixels_.isNull() ? InvalidParameter : Ok; }
    // The pixels, ARGB (non-premultiplied).
    const QImage& Pixels() const { return pixels_; }

protected:
    QImage pixels_;
};

class Bitmap : public Image {
public:
    explicit Bitmap(const QImage& image);
    // An encoded picture (PNG, BMP ...); a bitmap whose status is not Ok when it does not decode.
    static std::unique_ptr<Bitmap> FromBytes(const unsigned char* bytes, size_t size);
};

class Graphics {
public:
    explicit Graphics(HDC dc) : dc_(dc) {}
    Status GetLastStatus() const { return dc_ != nullptr ? Ok : InvalidParameter; }

    // At the image's own size, its top-left corner at (x, y).
    Status DrawImage(Image* image, INT x, INT y);
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    // The source rectangle of the image over the destination, through the attributes' colour
    // matrix when one is set.
    Status DrawImage(Image* image, const Rect& destination, INT srcX, INT srcY, INT srcWidth,
                     INT srcHeight, Unit srcUnit, const ImageAttributes* attributes = nullptr);

private:
    HDC dc_ = nullptr;
};

}  // namespace Gdiplus

namespace winui {
// The image through the colour matrix (alpha as the matrix makes it); ARGB.
QImage ApplyColorMatrix(const QImage& image, const Gdiplus::ColorMatrix& matrix);
}  // namespace winui

// Loads a bitmap from a resource of the given type ("PNG") and id.
class CGdiPlusBitmap {
public:
    CGdiPlusBitmap() = default;
    virtual ~CGdiPlusBitmap() = default;
    CGdiPlusBitmap(const CGdiPlusBitmap&) = delete;
    CGdiPlusBitmap& operator=(const CGdiPlusBitmap&) = delete;

    void Empty() { m_pBitmap.reset(); }
    operator Gdiplus::Bitmap*() const { return m_pBitmap.get(); }  // NOLINT: as the kit has it

    std::unique_ptr<Gdiplus::Bitmap> m_pBitmap;
};

class CGdiPlusBitmapResource : public CGdiPlusBitmap {
public:
    // FALSE when there is no such resource or it does not decode.
    BOOL Load(UINT id, LPCTSTR type = "PNG");
};
