#pragma once

// GDI objects: every HGDIOBJ points at a winui::GdiObject of one kind. CGdiObject is the
// framework's owner of such a handle.

#include "winui/WinDef.h"
#include "winui/WinUser.h"

#include <QBrush>
#include <QFont>
#include <QRegion>

class CGdiObject;

namespace winui {

class GdiObject {
public:
    enum class Kind { Font, Brush, Region, Pen, Bitmap, Palette };
    explicit GdiObject(Kind kind);
    virtual ~GdiObject();
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Kind kind() const { return kind_; }
    // GetObject: writes the object's description (LOGFONT, BITMAP, ...) and returns its size.
    virtual int Describe(int bytes, void* out) const;
    bool IsStock() const { return stock_; }
    void MarkStock() { stock_ = true; }
    // The CGdiObject that owns this handle, or a wrapper the object keeps for FromHandle.
    CGdiObject* owner = nullptr;
    CGdiObject* wrapper = nullptr;

private:
    Kind kind_;
    bool stock_ = false;
};

class BrushObject : public GdiObject {
public:
    BrushObject() : GdiObject(Kind::Brush) {}
    bool hollow = false;  // NULL_BRUSH: draws nothing
    COLORREF color = 0;
    QBrush brush;
};

class RegionObject : public GdiObject {
public:
    RegionObject() : GdiObject(Kind::Region) {}
    QRegion region;
};

// Checks that a handle is a live GDI object (of the given kind when kind is set).
bool IsLiveGdiObject(HGDIOBJ handle);
template <class T>
T* GdiCast(HGDIOBJ handle, GdiObject::Kind kind) {
    if (!IsLiveGdiObject(handle) || handle->kind() != kind) {
        return nullptr;
    }
    return static_cast<T*>(handle);
}
inline BrushObject* AsBrush(HGDIOBJ h) {
    return GdiCast<BrushObject>(h, GdiObject::Kind::Brush);
}
inline RegionObject* AsRegion(HGDIOBJ h) {
    return GdiCast<RegionObject>(h, GdiObject::Kind::Region);
}

QColor ToQColor(COLORREF color);
COLORREF FromQColor(const QColor& color);

}  // namespace winui

class CGdiObject {
public:
    HGDIOBJ m_hObject = nullptr;

    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    operator HGDIOBJ() const { return m_hObject; }  // NOLINT
    HGDIOBJ GetSafeHandle() const;                  // null for a null object, as in MFC
    static CGdiObject* FromHandle(HGDIOBJ hObject);
    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    BOOL CreateStockObject(int nIndex);
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    operator HBRUSH() const { return m_hObject; }  // NOLINT
    static CBrush* FromHandle(HBRUSH hBrush);
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateSysColorBrush(int nIndex);
};

class CRgn : public CGdiObject {
public:
    operator HRGN() const { return m_hObject; }  // NOLINT
    static CRgn* FromHandle(HRGN hRgn);
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(LPCRECT lpRect);
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3);
    int CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode);
    int CopyRgn(CRgn* pRgnSrc);
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT point) const { return PtInRegion(point.x, point.y); }
    int GetRgnBox(LPRECT lpRect) const;
    void SetRectRgn(int x1, int y1, int x2, int y2);
    int OffsetRgn(int x, int y);
};

HGDIOBJ GetStockObject(int fnObject);
int GetObject(HGDIOBJ hgdiobj, int cbBuffer, LPVOID lpvObject);
BOOL DeleteObject(HGDIOBJ hObject);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH GetSysColorBrush(int nIndex);
HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN CreateRectRgnIndirect(const RECT* lprect);
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2);
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
int CombineRgn(HRGN hrgnDest, HRGN hrgnSrc1, HRGN hrgnSrc2, int fnCombineMode);
BOOL PtInRegion(HRGN hrgn, int x, int y);
int GetRgnBox(HRGN hrgn, LPRECT lprc);
int OffsetRgn(HRGN hrgn, int x, int y);
