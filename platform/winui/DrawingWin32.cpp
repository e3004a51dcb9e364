// The Win32 drawing functions on an HDC, each through the CDC of the handle.

#include "winui/DC.h"

#include "winui/User32.h"

namespace {

// Each Win32 call taking an HDC looks up the CDC of that handle and forwards its arguments to the
// method of the same purpose, so drawing by handle and drawing by object share one DC state. When
// the handle has no CDC, a call returns a failure value suited to its type and leaves its output
// parameters untouched. Source DCs, brushes and regions given as handles are turned into their
// wrapper objects the same way. The logic that lives here is small: optional output points, system
// colour brushes and results for methods whose own result is not used.
CDC* Dc(HDC dc) {
    return CDC::FromHandle(dc);
}

}  // namespace

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SelectObject(object) : nullptr;
}
// Failure is CLR_INVALID rather than 0, because 0 is black, a valid previous colour.
COLORREF SetTextColor(HDC dc, COLORREF colour) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SetTextColor(colour) : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF colour) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SetBkColor(colour) : CLR_INVALID;
}
// 0 can stand for failure because both real modes, TRANSPARENT and OPAQUE, are non-zero.
int SetBkMode(HDC dc, int mode) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SetBkMode(mode) : 0;
}
UINT SetTextAlign(HDC dc, UINT flags) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SetTextAlign(flags) : 0;
}
// The R2_ modes start at 1, so 0 is free to mean failure.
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
    // The move happens whether or not the caller wants the old position; previous may be null.
    const CPoint old = cdc->MoveTo(x, y);
    if (previous != nullptr) {
        *previous = old;
    }
    return TRUE;
}
// Starts from the position left by MoveToEx or an earlier LineTo, and leaves it at x, y for the
// next.
BOOL LineTo(HDC dc, int x, int y) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->LineTo(x, y) : FALSE;
}
// Takes its start from the first point and does not touch the current position, so LineTo
// afterwards continues from where it was before.
BOOL Polyline(HDC dc, const POINT* points, int count) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->Polyline(points, count) : FALSE;
}
// Also returns TRUE for an empty rectangle, so the result does not tell whether anything was
// painted.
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
    // Values 1 to 31 stand for colour indexes 0 to 30: COLOR_WINDOW is 5, so 6 arrives here and
    // index 5 is looked up. The added 1 keeps index 0 apart from a null brush, and null and real
    // handles pass through unchanged.
    if (value > 0 && value <= 31) {
        return ::GetSysColorBrush(static_cast<int>(value) - 1);
    }
    return brush;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    CDC* cdc = Dc(dc);
    // The number must become a real brush before FromHandle sees it, since a value such as 6 is no
    // handle.
    CBrush* wrapper = CBrush::FromHandle(SystemColourBrush(brush));
    if (cdc == nullptr || wrapper == nullptr) {
        return 0;
    }
    cdc->FillRect(rect, wrapper);
    // The method's own result is not used: 1 says that both the DC and the brush were found.
    return 1;
}
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    CDC* cdc = Dc(dc);
    // Accepts a system colour index plus 1 as FillRect does, and paints nothing if no brush comes
    // of it.
    CBrush* wrapper = CBrush::FromHandle(SystemColourBrush(brush));
    if (cdc == nullptr || wrapper == nullptr) {
        return 0;
    }
    cdc->FrameRect(rect, wrapper);
    return 1;
}
// The brush goes to FromHandle as it is, so unlike FillRect this needs a real handle and not a
// colour index plus 1.
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->FillRgn(CRgn::FromHandle(region), CBrush::FromHandle(brush))
                          : FALSE;
}
// There is no brush parameter: the pattern is the brush selected into the DC, so select it before
// the call.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->PatBlt(x, y, width, height, rop) : FALSE;
}
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc,
            DWORD rop) {
    CDC* cdc = Dc(dc);
    // Only the destination is checked here. A source handle without a CDC reaches the method as a
    // null pointer, which suits raster operations that read no source, such as BLACKNESS.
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
    // The mesh is untyped and its element type follows from mode, triangles or rectangles, so the
    // two must be changed together.
    return cdc != nullptr ? cdc->GradientFill(vertices, vertexCount, mesh, meshCount, mode) : FALSE;
}
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    CDC* cdc = Dc(dc);
    // A failed lookup gives 0, which in this call's terms means no scan lines were copied.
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
    // Compare the result with CLR_INVALID before splitting it into channels; a return of 0 is a
    // black pixel.
    return cdc != nullptr ? cdc->GetPixel(x, y) : CLR_INVALID;
}
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SetPixel(x, y, colour) : CLR_INVALID;
}
// A negative length is not a request to measure the string: CDC::TextOut turns it into 0
// characters.
BOOL TextOut(HDC dc, int x, int y, LPCTSTR text, int length) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->TextOut(x, y, text, length) : FALSE;
}
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCTSTR text, UINT length,
                const int* widths) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->ExtTextOut(x, y, options, rect, text, length, widths) : FALSE;
}
// The rectangle is not const because DT_CALCRECT writes the measured bounds into it. A return of 0
// covers a missing DC as well as a null text or rectangle.
int DrawText(HDC dc, LPCTSTR text, int length, LPRECT rect, UINT format) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->DrawText(text, length, rect, format) : 0;
}
BOOL GetTextExtentPoint32(HDC dc, LPCTSTR text, int length, LPSIZE size) {
    CDC* cdc = Dc(dc);
    // Both pointers are tested before measuring, so on failure the caller's size keeps its old
    // value.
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
// RGN_ERROR is distinct from NULLREGION, so a caller can tell a failed call from a clip that has
// become empty.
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
    // The method's result is not used, so TRUE means only that the handle had a CDC.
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
    // The old origin is fetched by the same call that sets the new one. A caller that shifts the
    // origin for a while needs previous to put it back.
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
    // Handled like the viewport origin, but the two are separate settings, each with its own old
    // value to restore.
    const CPoint old = cdc->SetWindowOrg(x, y);
    if (previous != nullptr) {
        *previous = old;
    }
    return TRUE;
}
// 0 means nothing was saved. Any other result is the level to hand to RestoreDC.
int SaveDC(HDC dc) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->SaveDC() : 0;
}
BOOL RestoreDC(HDC dc, int saved) {
    CDC* cdc = Dc(dc);
    return cdc != nullptr ? cdc->RestoreDC(saved) : FALSE;
}
// The functions above forward each call at once and queue nothing, so there is nothing to flush
// and success is certain.
BOOL GdiFlush() {
    return TRUE;
}
