// The small GDI+ over QImage: pictures are drawn through the device context's image drawing.

#include "GdiPlus.h"

#include "winui/DC.h"
#include "winui/Resources.h"

#include <algorithm>
#include <atomic>

namespace Gdiplus {

namespace {

// Counting starts at 1, so the first token handed out is not zero, and the atomic increment gives
// concurrent startups different values.
std::atomic<ULONG_PTR> nextToken{1};

}  // namespace

// Only checks its arguments and hands out a number; the output record is left untouched, and
// GdiplusShutdown has nothing to release.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*) {
    if (token == nullptr || input == nullptr || input->GdiplusVersion != 1) {
        return InvalidParameter;
    }
    *token = nextToken++;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR) {}

Status ImageAttributes::SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags,
                                       ColorAdjustType) {
    if (matrix == nullptr) {
        return InvalidParameter;
    }
    // The matrix is copied, so the caller's one may go out of scope before the drawing.
    matrix_ = *matrix;
    hasMatrix_ = true;
    return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType) {
    // Only the flag is dropped: Matrix() then returns null and DrawImage leaves the colours alone.
    hasMatrix_ = false;
    return Ok;
}

// A null image leaves pixels_ null, which GetLastStatus reports as InvalidParameter; anything else
// becomes non-premultiplied ARGB.
Bitmap::Bitmap(const QImage& image) {
    if (!image.isNull()) {
        pixels_ = image.convertToFormat(QImage::Format_ARGB32);
    }
}

// The returned pointer is not null even when decoding fails, so callers must test GetLastStatus
// instead.
std::unique_ptr<Bitmap> Bitmap::FromBytes(const unsigned char* bytes, size_t size) {
    QImage image;
    if (bytes != nullptr && size > 0) {
        image.loadFromData(bytes, static_cast<int>(size));
    }
    return std::make_unique<Bitmap>(image);
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
    if (image == nullptr) {
        return InvalidParameter;
    }
    return DrawImage(image, x, y, static_cast<INT>(image->GetWidth()),
                     static_cast<INT>(image->GetHeight()));
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
    if (image == nullptr) {
        return InvalidParameter;
    }
    return DrawImage(image, Rect(x, y, width, height), 0, 0, static_cast<INT>(image->GetWidth()),
                     static_cast<INT>(image->GetHeight()), UnitPixel, nullptr);
}

Status Graphics::DrawImage(Image* image, const Rect& destination, INT srcX, INT srcY, INT srcWidth,
                           INT srcHeight, Unit srcUnit, const ImageAttributes* attributes) {
    if (image == nullptr || image->Pixels().isNull() || srcUnit != UnitPixel) {
        return InvalidParameter;
    }
    CDC* dc = CDC::FromHandle(dc_);
    if (dc == nullptr) {
        return InvalidParameter;
    }
    // An empty source or destination counts as drawn, but only after the image, unit and device
    // context have passed their checks.
    if (destination.Width <= 0 || destination.Height <= 0 || srcWidth <= 0 || srcHeight <= 0) {
        return Ok;
    }
    // The copy leaves the image itself unchanged; any part of the rectangle outside the image
    // comes out transparent.
    QImage source = image->Pixels().copy(srcX, srcY, srcWidth, srcHeight);
    if (attributes != nullptr && attributes->Matrix() != nullptr) {
        source = winui::ApplyColorMatrix(source, *attributes->Matrix());
    }
    // RECT holds exclusive far edges: X 10 with Width 30 gives right 40.
    const RECT to{destination.X, destination.Y, destination.X + destination.Width,
                  destination.Y + destination.Height};
    return dc->DrawImage(source, &to) ? Ok : GenericError;
}

}  // namespace Gdiplus

namespace winui {

// Works on a converted copy and rounds to the nearest step. Red 128 with m[0][0] = 0.5 and m[4][0]
// = 0.2 gives 0.251 + 0.2 = 0.451, stored as 115. The constant fifth input makes row 4 an offset;
// the fifth column is not read.
QImage ApplyColorMatrix(const QImage& image, const Gdiplus::ColorMatrix& matrix) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = row[x];
            const float in[5] = {qRed(pixel) / 255.0f, qGreen(pixel) / 255.0f,
                                 qBlue(pixel) / 255.0f, qAlpha(pixel) / 255.0f, 1.0f};
            int component[4] = {};
            for (int column = 0; column < 4; ++column) {
                float sum = 0;
                for (int k = 0; k < 5; ++k) {
                    sum += in[k] * matrix.m[k][column];
                }
                sum = std::clamp(sum, 0.0f, 1.0f);
                component[column] = static_cast<int>(sum * 255.0f + 0.5f);
            }
            row[x] = qRgba(component[0], component[1], component[2], component[3]);
        }
    }
    return out;
}

}  // namespace winui

BOOL CGdiPlusBitmapResource::Load(UINT id, LPCTSTR type) {
    // The old bitmap goes first, so a failed load leaves the holder empty and pointers taken from
    // it earlier are dead.
    Empty();
    if (type == nullptr) {
        return FALSE;
    }
    std::optional<winui::ResourceData> data = winui::FindResourceData(type, id);
    if (!data) {
        return FALSE;
    }
    m_pBitmap = Gdiplus::Bitmap::FromBytes(data->bytes, data->size);
    if (m_pBitmap->GetLastStatus() != Gdiplus::Ok) {
        m_pBitmap.reset();
        return FALSE;
    }
    return TRUE;
}
