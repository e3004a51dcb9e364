/*
 * Runs the window class behind labels, frames, icons and pictures. RegisterStaticClass ties
 * StaticProc to the class, and CStatic is a thin wrapper that creates such windows and sends them
 * messages. At WM_CREATE an icon or picture static turns its text into a resource id and loads the
 * image into a per-window entry, which the STM_ icon messages later read or replace and
 * WM_NCDESTROY erases. Messages that change the look invalidate the window, and the drawing itself
 * happens in PaintStatic.
 */
#include "Static.h"

#include "DC.h"
#include "Gdi.h"
#include "Resources.h"
#include "User32.h"
#include "WinApp.h"
#include "detail/Dispatch.h"
#include "detail/HostWidget.h"
#include "detail/Icons.h"
#include "detail/Windows.h"

#include <cstdlib>
#include <map>

namespace winui::detail {

namespace {

// Image state kept beside the WindowState. Entries appear on first use through operator[], so a
// plain label may have none.
struct StaticData {
    HICON icon = nullptr;
    QImage picture;  // SS_BITMAP from a template's bitmap id
};

// The map is allocated once and not deleted, so it stays usable for windows that are torn down
// while static objects are being destroyed.
std::map<HWND, StaticData>& Data() {
    static auto* data = new std::map<HWND, StaticData>;
    return *data;
}

// Draws the control in a fixed order: ask for a brush, draw the content by type, then add the
// sunken edge.
void PaintStatic(HWND hwnd, WindowState& state) {
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(hwnd, &paint);
    QRect clientArea = state.ClientRectInWindow();
    RECT client{0, 0, clientArea.width(), clientArea.height()};
    DWORD style = state.style;
    // The type is a number within the masked bits, not a set of flags, so it must be compared as a
    // whole.
    DWORD type = style & SS_TYPEMASK;
    HBRUSH brush = nullptr;
    // The parent may set text colour on this dc as well as return a brush, so it is asked before
    // anything is drawn. A top-level static has no parent to ask.
    if (state.IsChild()) {
        brush = reinterpret_cast<HBRUSH>(::SendMessage(state.parent, WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(hwnd)));
    }
    if (brush == nullptr) {
        brush = reinterpret_cast<HBRUSH>(DefaultCtlColor(dc, WM_CTLCOLORSTATIC));
    }
    CDC* cdc = CDC::FromHandle(dc);
    auto fill = [&](int color) { cdc->FillSolidRect(&client, ::GetSysColor(color)); };
    // Using one colour for both edge pairs turns the 3D rectangle into a flat frame one pixel
    // wide.
    auto frame = [&](int color) {
        COLORREF c = ::GetSysColor(color);
        cdc->Draw3dRect(&client, c, c);
    };
    switch (type) {
        case SS_BLACKRECT:
            fill(COLOR_WINDOWFRAME);
            break;
        case SS_GRAYRECT:
            fill(COLOR_BTNSHADOW);
            break;
        case SS_WHITERECT:
            fill(COLOR_WINDOW);
            break;
        case SS_BLACKFRAME:
            frame(COLOR_WINDOWFRAME);
            break;
        case SS_GRAYFRAME:
            frame(COLOR_BTNSHADOW);
            break;
        case SS_WHITEFRAME:
            frame(COLOR_WINDOW);
            break;
        case SS_ETCHEDFRAME:
            cdc->Draw3dRect(&client, ::GetSysColor(COLOR_BTNSHADOW),
                            ::GetSysColor(COLOR_BTNHIGHLIGHT));
            break;
        case SS_ETCHEDHORZ:
            // The etched line is two pixels thick: a shadow row at y 0 and a highlight row at y 1.
            cdc->FillSolidRect(0, 0, client.right, 1, ::GetSysColor(COLOR_BTNSHADOW));
            cdc->FillSolidRect(0, 1, client.right, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
            break;
        case SS_ETCHEDVERT:
            cdc->FillSolidRect(0, 0, 1, client.bottom, ::GetSysColor(COLOR_BTNSHADOW));
            cdc->FillSolidRect(1, 0, 1, client.bottom, ::GetSysColor(COLOR_BTNHIGHLIGHT));
            break;
        case SS_ICON:
        case SS_BITMAP: {
            ::FillRect(dc, &client, brush);
            StaticData& data = Data()[hwnd];
            QRect area(0, 0, client.right, client.bottom);
            // The handle is borrowed and its icon may have been destroyed since it was set, so it
            // is checked before data.icon is dereferenced.
            if (type == SS_ICON && IsLiveIcon(data.icon)) {
                // Icons are drawn at 32 by 32 unless SS_REALSIZEIMAGE asks for their own size.
                QSize size = (style & SS_REALSIZEIMAGE) ? data.icon->size : QSize(32, 32);
                QRect target(QPoint(0, 0), size);
                if (style & SS_CENTERIMAGE) {
                    // In a 100 by 50 client, a 32 by 32 icon lands at x 34 to 66 and y 9 to 41.
                    target.moveCenter(area.center());
                }
                // Right and bottom are built from left plus width and top plus height, because
                // QRect::right() and bottom() name the last pixel inside while RECT wants the edge
                // just past it.
                RECT where{target.left(), target.top(), target.left() + target.width(),
                           target.top() + target.height()};
                cdc->DrawImage(winui::IconImage(data.icon), &where);
            } else if (type == SS_BITMAP && !data.picture.isNull()) {
                // Pictures are drawn at their own size, whether or not SS_REALSIZEIMAGE is set.
                QRect target(QPoint(0, 0), data.picture.size());
                if (style & SS_CENTERIMAGE) {
                    target.moveCenter(area.center());
                }
                RECT where{target.left(), target.top(), target.left() + target.width(),
                           target.top() + target.height()};
                cdc->DrawImage(data.picture, &where);
            }
            break;
        }
        // The parent draws everything, on this same dc and within the whole client rectangle.
        case SS_OWNERDRAW: {
            DRAWITEMSTRUCT item{};
            item.CtlType = 5;  // ODT_STATIC
            item.CtlID = state.id;
            item.itemAction = 1;  // ODA_DRAWENTIRE
            item.hwndItem = hwnd;
            item.hDC = dc;
            item.rcItem = client;
            ::SendMessage(state.parent, WM_DRAWITEM, state.id, reinterpret_cast<LPARAM>(&item));
            break;
        }
        default: {
            ::FillRect(dc, &client, brush);
            UINT format = DT_EXPANDTABS;
            switch (type) {
                case SS_CENTER:
                    format |= DT_CENTER | DT_WORDBREAK;
                    break;
                case SS_RIGHT:
                    format |= DT_RIGHT | DT_WORDBREAK;
                    break;
                case SS_SIMPLE:
                case SS_LEFTNOWORDWRAP:
                    format |= DT_SINGLELINE;
                    break;
                // Left-aligned text and types without a case of their own wrap at the right edge.
                default:
                    format |= DT_WORDBREAK;
                    break;
            }
            if (style & SS_NOPREFIX) {
                format |= DT_NOPREFIX;
            }
            if (style & SS_CENTERIMAGE) {
                // DT_VCENTER works on single-line text, so word breaking has to go when
                // SS_CENTERIMAGE centres a label vertically.
                format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
            }
            if (style & SS_ENDELLIPSIS) {
                format |= DT_END_ELLIPSIS;
            }
            HGDIOBJ oldFont =
                ::SelectObject(dc, state.font ? state.font : ::GetStockObject(DEFAULT_GUI_FONT));
            // Set after WM_CTLCOLORSTATIC, so the grey of a disabled label overrides a colour
            // chosen by the parent.
            if (style & WS_DISABLED) {
                ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
            }
            // Transparent mode keeps the brush's background visible behind the letters.
            int oldMode = ::SetBkMode(dc, TRANSPARENT);
            // DrawText gets a copy, because client is needed unchanged for the sunken edge below.
            RECT area = client;
            ::DrawText(dc, state.text.c_str(), -1, &area, format);
            ::SetBkMode(dc, oldMode);
            ::SelectObject(dc, oldFont);
            break;
        }
    }
    // Drawn last, so that the edge lies on top of whatever the type has painted.
    if (style & SS_SUNKEN) {
        cdc->Draw3dRect(&client, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    ::EndPaint(hwnd, &paint);
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowState* state = FindWindowState(hwnd);
    // Without a window state there is no style or text to work from, so the message ends here and
    // does not reach DefWindowProc.
    if (state == nullptr) {
        return 0;
    }
    bool notify = (state->style & SS_NOTIFY) != 0;
    switch (message) {
        case WM_CREATE: {
            DWORD type = state->style & SS_TYPEMASK;
            // A template's text of an icon or picture static is the resource id.
            if ((type == SS_ICON || type == SS_BITMAP) && !state->text.empty()) {
                // Both "#101" and "101" name resource 101.
                const char* digits = state->text.c_str() + (state->text[0] == '#' ? 1 : 0);
                char* end = nullptr;
                unsigned long id = std::strtoul(digits, &end, 10);
                // The whole text has to be a number; "12abc" loads nothing.
                if (end != digits && *end == '\0') {
                    if (type == SS_ICON) {
                        Data()[hwnd].icon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(id));
                    } else {
                        Data()[hwnd].picture = winui::LoadBitmapResource(static_cast<unsigned>(id));
                    }
                }
            }
            break;
        }
        case WM_NCDESTROY:
            Data().erase(hwnd);
            break;
        case WM_NCHITTEST:
            // Without SS_NOTIFY the control is transparent to the mouse, so clicks go to the
            // window beneath it.
            return notify ? HTCLIENT : HTTRANSPARENT;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_ERASEBKGND:
            // PaintStatic fills the background for the types that need one, so erasing first would
            // just flicker.
            return TRUE;
        case WM_PAINT:
            PaintStatic(hwnd, *state);
            return 0;
        case WM_SETTEXT: {
            // The default procedure runs first so that the repaint requested below finds the new
            // text.
            LRESULT result = ::DefWindowProc(hwnd, message, wParam, lParam);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return result;
        }
        case WM_SETFONT: {
            LRESULT result = ::DefWindowProc(hwnd, message, wParam, lParam);
            // The low word of lParam is the caller's redraw flag.
            if (LOWORD(lParam)) {
                ::InvalidateRect(hwnd, nullptr, TRUE);
            }
            return result;
        }
        case WM_ENABLE:
            if (notify) {
                NotifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
            }
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
            if (notify) {
                NotifyParent(hwnd, STN_CLICKED);
            }
            return 0;
        // Double clicks arrive because the class is registered with CS_DBLCLKS.
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDBLCLK:
            if (notify) {
                NotifyParent(hwnd, STN_DBLCLK);
            }
            return 0;
        case STM_SETICON:
        case STM_SETIMAGE:
            // STM_SETICON carries the handle in wParam; STM_SETIMAGE carries the image type there
            // and the handle in lParam.
            if (message == STM_SETICON || wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) {
                HICON icon = reinterpret_cast<HICON>(message == STM_SETICON ? wParam : lParam);
                // The previous handle goes back to the caller and is not destroyed here.
                HICON old = Data()[hwnd].icon;
                Data()[hwnd].icon = icon;
                ::InvalidateRect(hwnd, nullptr, TRUE);
                return reinterpret_cast<LRESULT>(old);
            }
            return 0;
        case STM_GETICON:
            return reinterpret_cast<LRESULT>(Data()[hwnd].icon);
        case STM_GETIMAGE:
            return wParam == IMAGE_BITMAP ? 0 : reinterpret_cast<LRESULT>(Data()[hwnd].icon);
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterStaticClass() {
    WindowClass statics;
    statics.name = "Static";
    statics.classStyle = CS_DBLCLKS | CS_PARENTDC;
    statics.cursor = ::LoadCursor(nullptr, IDC_ARROW);
    statics.procedure = &StaticProc;
    statics.makeWidget = [](WindowState&, QWidget* parent) -> QWidget* {
        auto* widget = new WindowWidget(parent);
        // Keeps a label from taking keyboard focus by click or Tab.
        widget->setFocusPolicy(Qt::NoFocus);
        return widget;
    };
    statics.makeWrapper = [] { return static_cast<CWnd*>(new CStatic); };
    RegisterWindowClass(std::move(statics));
}

}  // namespace winui::detail

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                     UINT nID) {
    return CWnd::Create("STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

// Returns the icon that was shown before, or null if there was none.
HICON CStatic::SetIcon(HICON hIcon) {
    return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon)));
}

HICON CStatic::GetIcon() const {
    return reinterpret_cast<HICON>(SendMessage(STM_GETICON));
}
