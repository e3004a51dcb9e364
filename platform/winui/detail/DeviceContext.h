#pragma once

// What an HDC points at: the drawing state of one device context and the target it draws on
// (a memory DC's bitmap, a window's paint buffer or overlay, an outside image). Handles and
// their state are in DeviceContext.cpp, the drawing in the Drawing*.cpp files; window targets
// are in DC.cpp.

#include "winui/GdiObject.h"

#include <QImage>
#include <QPoint>
#include <QRegion>

#include <vector>

class CDC;

namespace winui::detail {

// What a DC draws on. Pixels() stays valid from Begin() to End(); Touched() reports each
// changed rectangle of the image.
class DcTarget {
public:
    virtual ~DcTarget() = default;
    virtual QImage* Pixels() = 0;
    // Image area drawing may reach (window DCs: the client area or the paint region).
    virtual QRegion Bounds() {
        QImage* image = Pixels();
        return image != nullptr ? QRegion(image->rect()) : QRegion();
    }
    virtual void Begin() {}
    virtual void End() {}
    virtual void Touched(const QRect&) {}
};

// The attributes SaveDC keeps and RestoreDC brings back.
struct DcState {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr;
    bool hasClip = false;
    QRegion clip;  // image coordinates
    COLORREF textColour = 0;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = 2;  // OPAQUE
    int rop2 = 13;   // R2_COPYPEN
    int stretchMode = 1;
    UINT textAlign = 0;
    POINT position{0, 0};
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    POINT brushOrg{0, 0};
    int charExtra = 0;
};

bool IsLiveDC(HDC hdc);
// A DC over a target it owns (deleted with the DC).
HDC CreateDcForTarget(DcTarget* target, QPoint imageOrigin = QPoint());

}  // namespace winui::detail

struct HDC__ {
    HDC__();
    ~HDC__();
    HDC__(const HDC__&) = delete;
    HDC__& operator=(const HDC__&) = delete;

    winui::detail::DcTarget* target = nullptr;
    bool ownsTarget = true;
    bool memory = false;  // a memory DC: its target is the selected bitmap
    HWND hwnd = nullptr;  // window DCs
    QPoint imageOrigin;   // where the DC's device (0, 0) lies in the target image
    winui::detail::DcState state;
    std::vector<winui::detail::DcState> saved;
    CDC* owner = nullptr;      // the CDC that created or attached the handle
    CDC* temporary = nullptr;  // what CDC::FromHandle gave out; dies with the handle
};
