/*
 * Gives the controls common access to their window state, their parent and the colours the parent
 * chooses. Lookups go through FindWindowState on each call and fall back to a neutral value when
 * the handle has no state. AskControlColours sends the parent a colour message with a short-lived
 * DC, and ApplyControlColours turns the answer into a Qt palette. Owner drawing and WM_NOTIFY also
 * go to the parent by SendMessage, so its work is done when the call returns.
 */
#include "winui/detail/ControlSupport.h"

#include "winui/Font.h"
#include "winui/User32.h"
#include "winui/detail/DeviceContext.h"
#include "winui/detail/Dispatch.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace winui::detail {

LRESULT DefaultCtlColor(HDC dc, UINT message);  // DefWindowProc.cpp

void RegisterCommonControlClasses() {
    RegisterListBoxClass();
    RegisterScrollBarClass();
    RegisterTrackbarClass();
    RegisterUpDownClass();
    RegisterProgressClass();
}

WindowState* ControlState(HWND control) {
    return FindWindowState(control);
}

DWORD ControlStyle(HWND control) {
    WindowState* state = FindWindowState(control);
    return state != nullptr ? state->style : 0;
}

HWND ControlParent(HWND control) {
    WindowState* state = FindWindowState(control);
    return state != nullptr ? state->parent : nullptr;
}

QString WindowQText(HWND control) {
    WindowState* state = FindWindowState(control);
    return state != nullptr ? QString::fromUtf8(state->text.c_str()) : QString();
}

HFONT ControlFont(HWND control) {
    WindowState* state = FindWindowState(control);
    // The state keeps just a handle, and the font behind it may have been deleted since; a dead
    // one gives way to the stock GUI font.
    if (state != nullptr && winui::IsLiveGdiObject(state->font)) {
        return state->font;
    }
    return ::GetStockObject(DEFAULT_GUI_FONT);
}

std::optional<TextFace> IdeographFaceFor(const QWidget* widget, const QString& text) {
    const auto* host = dynamic_cast<const WidgetHost*>(widget);
    WindowState* state = host != nullptr ? FindWindowState(host->hwnd) : nullptr;
    // Any surrogate counts as a candidate, because the test looks at one UTF-16 unit at a time and
    // half a pair cannot be classified. No value also comes back when the widget has no window
    // state or no font set.
    if (state == nullptr || state->font == nullptr ||
        std::none_of(text.begin(), text.end(),
                     [](QChar ch) { return ch.isSurrogate() || IsIdeograph(ch.unicode()); })) {
        return std::nullopt;
    }
    TextFace face = TextFaceOf(state->font);
    if (face.Ideographs() == nullptr) {
        return std::nullopt;
    }
    return face;
}

QPoint LineTopLeft(const TextFace& face, const QRect& area, int x) {
    // Centres the line: in an area 20 high, a face 14 high starts 3 below the top. A face taller
    // than the area starts above it.
    return QPoint(x, area.top() + (area.height() - face.Height()) / 2);
}

RECT ClientRectOf(HWND control) {
    RECT rect{0, 0, 0, 0};
    ::GetClientRect(control, &rect);
    return rect;
}

namespace {

QColor ColourOf(COLORREF colour) {
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

}  // namespace

HBRUSH PrepareControlDc(HWND control, HDC dc, UINT message) {
    HWND parent = ControlParent(control);
    ::SelectObject(dc, ControlFont(control));
    if (parent == nullptr) {
        return reinterpret_cast<HBRUSH>(DefaultCtlColor(dc, message));
    }
    // The parent answers in two ways: by the brush it returns and by the colours and mode it sets
    // on the DC, which the caller uses after this returns.
    auto result = ::SendMessage(parent, message, reinterpret_cast<WPARAM>(dc),
                                reinterpret_cast<LPARAM>(control));
    HBRUSH brush = reinterpret_cast<HBRUSH>(result);
    if (!winui::IsLiveGdiObject(brush)) {
        // A parent that handled nothing gets the system's choice.
        brush = reinterpret_cast<HBRUSH>(DefaultCtlColor(dc, message));
    }
    return brush;
}

ControlColours AskControlColours(HWND control, UINT message) {
    // One pixel is enough: the image just backs a DC whose colour settings are read; nothing drawn
    // on it is used.
    static QImage scratch(1, 1, QImage::Format_RGB32);
    ControlColours colours;
    HDC dc = winui::CreateDcForImage(&scratch);
    colours.brush = PrepareControlDc(control, dc, message);
    CDC* cdc = CDC::FromHandle(dc);
    colours.text = ColourOf(cdc->GetTextColor());
    colours.textBackground = ColourOf(cdc->GetBkColor());
    colours.transparentText = cdc->GetBkMode() == TRANSPARENT;
    ::DeleteDC(dc);
    if (winui::BrushObject* brush = winui::AsBrush(colours.brush)) {
        colours.hollow = brush->hollow || brush->brush.style() == Qt::NoBrush;
        colours.background = brush->brush.color();
    } else {
        colours.hollow = true;
    }
    return colours;
}

void ApplyControlColours(QWidget* widget, const ControlColours& colours,
                         QPalette::ColorRole backgroundRole, QPalette::ColorRole textRole) {
    QPalette palette = widget->palette();
    palette.setColor(textRole, colours.text);
    if (textRole == QPalette::Text) {
        palette.setColor(QPalette::WindowText, colours.text);
        palette.setColor(QPalette::ButtonText, colours.text);
    }
    if (colours.hollow) {
        palette.setColor(backgroundRole, Qt::transparent);
        widget->setAutoFillBackground(false);
    } else {
        palette.setColor(backgroundRole, colours.background);
        if (backgroundRole == QPalette::Base) {
            palette.setColor(QPalette::Window, colours.background);
        }
        if (backgroundRole == QPalette::Window) {
            widget->setAutoFillBackground(true);
        }
    }
    // setPalette makes Qt send a palette change event and can cause a repaint, so an unchanged
    // palette is left alone.
    if (palette != widget->palette()) {
        widget->setPalette(palette);
    }
}

bool PaintOwnerDrawn(QWidget* widget, HWND control, UINT ctlType, UINT itemId, UINT itemAction,
                     UINT itemState, ULONG_PTR itemData) {
    WindowState* state = FindWindowState(control);
    if (state == nullptr) {
        return false;
    }
    // The parent draws into this image, which is then copied to the widget. Starting transparent
    // means that pixels the parent leaves untouched keep what the widget already shows.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    HDC dc = winui::CreateDcForImage(&image);
    ::SelectObject(dc, ControlFont(control));
    DRAWITEMSTRUCT item{};
    item.CtlType = ctlType;
    item.CtlID = state->id;
    item.itemID = itemId;
    item.itemAction = itemAction;
    item.itemState = itemState;
    item.hwndItem = control;
    item.hDC = dc;
    item.rcItem = ClientRectOf(control);
    item.itemData = itemData;
    HWND parent = state->parent;
    if (parent != nullptr) {
        ::SendMessage(parent, WM_DRAWITEM, state->id, reinterpret_cast<LPARAM>(&item));
    }
    ::DeleteDC(dc);
    QPainter painter(widget);
    painter.drawImage(0, 0, image);
    return true;
}

LRESULT NotifyParentOf(HWND control, UINT code, NMHDR* header) {
    WindowState* state = FindWindowState(control);
    if (state == nullptr || state->parent == nullptr || header == nullptr) {
        return 0;
    }
    // Fills in just the NMHDR part. A caller with a larger notification structure passes the
    // address of its leading NMHDR, and the parent receives that same pointer.
    header->hwndFrom = control;
    header->idFrom = state->id;
    header->code = code;
    return ::SendMessage(state->parent, WM_NOTIFY, state->id, reinterpret_cast<LPARAM>(header));
}

LRESULT CommandToParent(HWND control, UINT code) {
    return NotifyParent(control, code);
}

void ScrollToParent(HWND control, bool vertical, UINT code, int position) {
    // The message has 16 bits for the position: 70000 would arrive as 4464. The control's handle
    // in lParam tells the parent that the bar is a child control, not its own.
    HWND parent = ControlParent(control);
    if (parent == nullptr) {
        return;
    }
    ::SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL,
                  MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)),
                  reinterpret_cast<LPARAM>(control));
}

}  // namespace winui::detail
