#include "winui/detail/CommonControls.h"

#include "winui/Gdi.h"
#include "winui/GdiObject.h"
#include "winui/User32.h"

#include <mutex>

namespace winui::detail {

void RegisterCommonControls() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterHeaderClass();
        RegisterListViewClass();
        RegisterTreeViewClass();
        RegisterTabClass();
        RegisterDateTimeClass();
        RegisterIpAddressClass();
        RegisterGridClass();
    });
}

ControlPaint::ControlPaint(HWND hwnd, WPARAM wParam) : hwnd_(hwnd) {
    if (wParam != 0) {
        dc_ = reinterpret_cast<HDC>(wParam);
        if (::GetClipBox(dc_, &update_) == 0 /* ERROR */) {
            ::GetClientRect(hwnd, &update_);
        }
        return;
    }
    dc_ = ::BeginPaint(hwnd, &paint_);
    own_ = true;
    update_ = paint_.rcPaint;
}

ControlPaint::~ControlPaint() {
    if (own_) {
        ::EndPaint(hwnd_, &paint_);
    }
}

namespace {

// A memory DC with the font selected, for measuring.
class MeasureDc {
public:
    explicit MeasureDc(HFONT font) : dc_(::CreateCompatibleDC(nullptr)) {
        if (dc_ != nullptr && font != nullptr) {
            old_ = ::SelectObject(dc_, font);
        }
    }
    ~MeasureDc() {
        if (dc_ != nullptr) {
            if (old_ != nullptr) {
                ::SelectObject(dc_, old_);
            }
            ::DeleteDC(dc_);
        }
    }
    MeasureDc(const MeasureDc&) = delete;
    MeasureDc& operator=(const MeasureDc&) = delete;
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

}  // namespace

int FontHeight(HFONT font) {
    MeasureDc measure(font);
    TEXTMETRIC metrics{};
    if (measure.dc() == nullptr || !::GetTextMetrics(measure.dc(), &metrics)) {
        return 13;
    }
    return metrics.tmHeight;
}

int TextWidth(HFONT font, const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    MeasureDc measure(font);
    SIZE size{0, 0};
    if (measure.dc() == nullptr ||
        !::GetTextExtentPoint32(measure.dc(), text.c_str(), static_cast<int>(text.size()), &size)) {
        return 0;
    }
    return size.cx;
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        return;
    }
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

COLORREF ResolveColour(COLORREF colour, int sysColourIndex) {
    if (colour == 0xFF000000u /* CLR_DEFAULT */ || colour == 0xFFFFFFFFu /* CLR_NONE */) {
        return ::GetSysColor(sysColourIndex);
    }
    return colour;
}

bool PointInRect(const RECT& rect, int x, int y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

bool RectsIntersect(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace winui::detail
