/*
 * Wraps a window handle in an object: most methods pass m_hWnd to the global function of the same
 * name, and handles that come back become object pointers through FromHandle. Messages enter at
 * WindowProc, go to OnWndMsg for the message map lookup, and fall to DefWindowProc when no handler
 * takes them. Commands, notifications, colour requests, owner-draw and scroll messages are first
 * offered to the child control they concern, which reads the parent's message from TopMessage().
 * Lookups of the WindowState record for a handle run inside OnGui. UpdateData and the modal loop
 * keep shared state that other methods test, so they must put it back on leaving.
 */
#include "Wnd.h"

#include "CmdUI.h"
#include "DC.h"
#include "DataExchange.h"
#include "Font.h"
#include "MessageBox.h"
#include "User32.h"
#include "WinApp.h"
#include "detail/Dispatch.h"
#include "detail/Windows.h"

#include <QApplication>
#include <QEventLoop>

#include <string>
#include <vector>

using namespace winui::detail;

namespace winui::detail {
// A compiler may assume that this is never null and drop a direct comparison; passing the pointer
// to a separate function is what keeps the test in GetSafeHwnd.
bool NotNull(const void* pointer);
}

// The base map lists just the messages whose base handlers can offer them to a child control
// before taking the default. A message without an entry in the object's map chain makes OnWndMsg
// return FALSE.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_WM_CTLCOLOR()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

const CWnd CWnd::wndTop(HWND_TOP);
// These constants carry the special HWND_* values instead of real windows, so that SetWindowPos
// can read m_hWnd from them as it does from an ordinary object.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::CWnd() = default;

// The handle is tested with IsWindow because the window may have gone before the object. By now
// the derived part is already destroyed, so virtual calls made on this object while the window
// closes end in CWnd's own versions; a class that needs its overrides to run must destroy the
// window earlier.
CWnd::~CWnd() {
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
}

HWND CWnd::GetSafeHwnd() const {
    return winui::detail::NotNull(this) ? m_hWnd : nullptr;
}

// No temporary wrapper is made for a foreign window: a handle that is not bound to an object gives
// null. Each method here that returns the result of FromHandle can therefore give null even though
// the window exists.
CWnd* CWnd::FromHandle(HWND hWnd) {
    return FromHandlePermanent(hWnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    return OnGui([&]() -> CWnd* {
        WindowState* state = FindWindowState(hWnd);
        return state ? state->wnd : nullptr;
    });
}

CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}
CWnd* CWnd::GetCapture() {
    return FromHandle(::GetCapture());
}
CWnd* CWnd::GetActiveWindow() {
    return FromHandle(::GetActiveWindow());
}
CWnd* CWnd::GetForegroundWindow() {
    return FromHandle(::GetForegroundWindow());
}
CWnd* CWnd::GetDesktopWindow() {
    return nullptr;
}
CWnd* CWnd::WindowFromPoint(POINT point) {
    return FromHandle(::WindowFromPoint(point));
}

// WS_CHILD is added whatever the caller passed, so top-level windows have to be made through
// CreateEx. The context pointer travels as the creation parameter.
BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID,
                    pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam) {
    // An object holds one window at a time. This refusal leaves the existing window untouched and
    // does not call PostNcDestroy.
    if (m_hWnd != nullptr) {
        return FALSE;
    }
    CREATESTRUCT cs =
        CreateStructOf(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight,
                       hWndParent, nIDorHMenu, AfxGetInstanceHandle(), lpParam);
    // The structure is passed by reference, so an override can change class, style or position and
    // CreateWindowFor then sees the changed values. On refusal PostNcDestroy still runs, giving an
    // object that deletes itself there its chance to do so; no member may be touched after that
    // call.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    return CreateWindowFor(this, cs) != nullptr;
}

// Turns edges into a size and hands over to the other overload: a rect of (10, 20, 110, 70)
// becomes x 10, y 20, width 100, height 50. The control ID is carried in the menu argument, which
// for a child window means its ID.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

BOOL CWnd::Attach(HWND hWndNew) {
    return OnGui([&]() -> BOOL { return BindWindow(hWndNew, this) ? TRUE : FALSE; });
}

// The handle is copied before unbinding, so it can be returned whatever happens to m_hWnd. The
// window itself stays alive and becomes the caller's concern; with m_hWnd null, the destructor no
// longer destroys it.
HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    OnGui([&] { UnbindWindow(hwnd); });
    m_hWnd = nullptr;
    return hwnd;
}

// PreSubclassWindow runs only once the binding has succeeded, so an override is not called for a
// window that could not be attached.
BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!Attach(hWnd)) {
        return FALSE;
    }
    OnGui([&] { PreSubclassWindow(); });
    return TRUE;
}

// A control that does not exist under pParent gives FALSE without any attempt to bind.
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (pParent == nullptr) {
        return FALSE;
    }
    HWND control = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    return control != nullptr && SubclassWindow(control);
}

HWND CWnd::UnsubclassWindow() {
    return Detach();
}

DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE));
}

// Bits are removed first and added second, so a bit in both masks ends up set: style 5 with remove
// 1 and add 2 gives (5 & ~1) | 2 = 6. FALSE means that nothing had to change, in which case nFlags
// is ignored too.
BOOL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD style = static_cast<DWORD>(::GetWindowLongPtr(hWnd, GWL_STYLE));
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    if (style == newStyle) {
        return FALSE;
    }
    ::SetWindowLongPtr(hWnd, GWL_STYLE, static_cast<LONG_PTR>(newStyle));
    // The zero position and size are ignored thanks to the fixed flags; the call exists to apply
    // the caller's extra flags, such as SWP_FRAMECHANGED, after the new style is in place.
    if (nFlags != 0) {
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    }
    return TRUE;
}

// Follows the same rules as ModifyStyle, but on the extended style word.
BOOL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD style = static_cast<DWORD>(::GetWindowLongPtr(hWnd, GWL_EXSTYLE));
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    if (style == newStyle) {
        return FALSE;
    }
    ::SetWindowLongPtr(hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(newStyle));
    if (nFlags != 0) {
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    }
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags);
}

int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}

// Returns the previous ID, as SetWindowLongPtr hands back the value it replaced.
int CWnd::SetDlgCtrlID(int nID) {
    return static_cast<int>(::SetWindowLongPtr(m_hWnd, GWL_ID, nID));
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}
BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}
BOOL CWnd::IsZoomed() const {
    return ::IsZoomed(m_hWnd);
}
BOOL CWnd::IsChild(const CWnd* pWnd) const {
    return pWnd != nullptr && ::IsChild(m_hWnd, pWnd->m_hWnd);
}

CWnd* CWnd::GetDlgItem(int nID) const {
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

void CWnd::GetDlgItem(int nID, HWND* phWnd) const {
    if (phWnd != nullptr) {
        *phWnd = ::GetDlgItem(m_hWnd, nID);
    }
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
    return FromHandle(::SetParent(m_hWnd, pWndNewParent ? pWndNewParent->m_hWnd : nullptr));
}

CWnd* CWnd::GetOwner() const {
    return FromHandle(::GetWindow(m_hWnd, GW_OWNER));
}

// Works on the record directly and silently ignores child windows as well as handles without a
// record. The owner is raised to its top-level window, so passing a control makes the window that
// contains it the owner; null clears the owner.
void CWnd::SetOwner(CWnd* pOwnerWnd) {
    OnGui([&] {
        WindowState* state = FindWindowState(m_hWnd);
        if (state != nullptr && !state->IsChild()) {
            state->owner = pOwnerWnd ? TopLevelOf(pOwnerWnd->m_hWnd) : nullptr;
        }
    });
}

CWnd* CWnd::GetTopLevelParent() const {
    return FromHandle(OnGui([&] { return TopLevelOf(m_hWnd); }));
}

// Climbs from the window itself to the first one without WS_CHILD, so a window that is not a child
// yields itself. The style is tested before each step because GetParent on a popup can return its
// owner, which would carry the walk too far.
CWnd* CWnd::GetParentOwner() const {
    HWND hwnd = m_hWnd;
    while (::GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) {
        HWND parent = ::GetParent(hwnd);
        if (parent == nullptr) {
            break;
        }
        hwnd = parent;
    }
    return FromHandle(hwnd);
}

CWnd* CWnd::GetWindow(UINT nCmd) const {
    return FromHandle(::GetWindow(m_hWnd, nCmd));
}
CWnd* CWnd::GetNextWindow(UINT nFlag) const {
    return FromHandle(::GetWindow(m_hWnd, nFlag));
}
CWnd* CWnd::GetTopWindow() const {
    return FromHandle(::GetTopWindow(m_hWnd));
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl ? pWndCtl->m_hWnd : nullptr, bPrevious));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const {
    return FromHandle(
        ::GetNextDlgGroupItem(m_hWnd, pWndCtl ? pWndCtl->m_hWnd : nullptr, bPrevious));
}

CWnd* CWnd::ChildWindowFromPoint(POINT point) const {
    return FromHandle(::ChildWindowFromPoint(m_hWnd, point));
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}
BOOL CWnd::EnableWindow(BOOL bEnable) {
    return ::EnableWindow(m_hWnd, bEnable);
}
BOOL CWnd::BringWindowToTop() {
    return ::BringWindowToTop(m_hWnd);
}
CWnd* CWnd::SetActiveWindow() {
    return FromHandle(::SetActiveWindow(m_hWnd));
}
BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}

// Children are centred in the parent's client area, other windows over their owner or the screen.
// Only the position changes, and a window without a record is left alone.
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    OnGui([&] {
        WindowState* state = FindWindowState(m_hWnd);
        if (state == nullptr) {
            return;
        }
        CRect area;
        if (state->IsChild()) {
            ::GetClientRect(state->parent, &area);
        } else {
            // An alternate owner takes precedence over the recorded one. Either may be null or
            // have no record, which leads to the screen branch below.
            HWND centerOn = pAlternateOwner ? pAlternateOwner->m_hWnd : state->owner;
            WindowState* owner = FindWindowState(centerOn);
            // A hidden or minimized owner gives no useful place to centre on, so the screen area
            // is used instead.
            if (owner != nullptr && (owner->style & WS_VISIBLE) && !owner->iconic) {
                ::GetWindowRect(centerOn, &area);
            } else {
                area = CRect(0, 0, ::GetSystemMetrics(SM_CXFULLSCREEN),
                             ::GetSystemMetrics(SM_CYFULLSCREEN));
            }
        }
        int width = state->rect.width();
        int height = state->rect.height();
        // Half of the spare space goes on each side: an area from 0 to 1000 and a width of 400
        // give x = 0 + 600 / 2 = 300. For a child the area starts at 0, so the result is in parent
        // client coordinates, as SetWindowPos expects.
        int x = area.left + (area.Width() - width) / 2;
        int y = area.top + (area.Height() - height) / 2;
        if (!state->IsChild()) {
            // Keep the window on the screen.
            int screenWidth = ::GetSystemMetrics(SM_CXFULLSCREEN);
            int screenHeight = ::GetSystemMetrics(SM_CYFULLSCREEN);
            // The outer max must win over the min: on a screen 800 wide a window of 1000 gives
            // min(x, -200), at most -200, which max raises to 0. An oversized window thus keeps
            // its left and top edges visible.
            x = std::max(0, std::min(x, screenWidth - width));
            y = std::max(0, std::min(y, screenHeight - height));
        }
        ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

// A null rectangle is ignored; otherwise the edges are turned into a width and a height.
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    if (lpRect != nullptr) {
        ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                     lpRect->bottom - lpRect->top, bRepaint);
    }
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    // The special places come as &CWnd::wndTop and friends, or as HWND_* values cast to CWnd*.
    auto value = reinterpret_cast<INT_PTR>(pWndInsertAfter);
    // The range -2 to 1 covers HWND_NOTOPMOST, HWND_TOPMOST, HWND_TOP and HWND_BOTTOM. Those
    // values are not addresses of objects, so they must be passed on without reading m_hWnd
    // through them. A null pointer is 0 and thus means HWND_TOP.
    HWND after =
        (value >= -2 && value <= 1) ? reinterpret_cast<HWND>(value) : pWndInsertAfter->m_hWnd;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
    ::GetWindowRect(m_hWnd, lpRect);
}
void CWnd::GetClientRect(LPRECT lpRect) const {
    ::GetClientRect(m_hWnd, lpRect);
}
void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    ::ClientToScreen(m_hWnd, lpPoint);
}
void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    ::ScreenToClient(m_hWnd, lpPoint);
}

// A RECT is laid out as two points, left/top followed by right/bottom, so the address of left or
// right can be passed as a POINT and each corner is converted by itself.
void CWnd::ClientToScreen(LPRECT lpRect) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

// The rectangle is mapped as an array of two points, hence the count of 2. A null target passes a
// null handle, which stands for screen coordinates.
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(lpRect),
                      2);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, lpPoint, nCount);
}

int CWnd::SetWindowRgn(HRGN hRgn, BOOL bRedraw) {
    return ::SetWindowRgn(m_hWnd, hRgn, bRedraw);
}
int CWnd::GetWindowRgn(HRGN hRgn) const {
    return ::GetWindowRgn(m_hWnd, hRgn);
}

void CWnd::Invalidate(BOOL bErase) {
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}
void CWnd::ValidateRect(LPCRECT lpRect) {
    ::ValidateRect(m_hWnd, lpRect);
}
void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}

// A null region object becomes a null handle, leaving lpRectUpdate to describe the area.
BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate, prgnUpdate ? prgnUpdate->m_hObject : nullptr,
                          flags);
}

void CWnd::SetRedraw(BOOL bRedraw) {
    ::SendMessage(m_hWnd, WM_SETREDRAW, bRedraw, 0);
}

// A device context obtained here or from GetWindowDC has to be given back through ReleaseDC on the
// same window.
CDC* CWnd::GetDC() {
    return CDC::FromHandle(::GetDC(m_hWnd));
}
CDC* CWnd::GetWindowDC() {
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}
int CWnd::ReleaseDC(CDC* pDC) {
    return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0;
}

void CWnd::SetWindowText(LPCTSTR lpszString) {
    ::SetWindowText(m_hWnd, lpszString);
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
    return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}

// The count passed includes the terminator while the buffer length does not: a text of 5
// characters asks for a buffer of 5 and copies up to 6. ReleaseBuffer then sets the string length
// from the terminator, so a shorter copy leaves no tail.
void CWnd::GetWindowText(CString& rString) const {
    int length = ::GetWindowTextLength(m_hWnd);
    ::GetWindowText(m_hWnd, rString.GetBufferSetLength(length), length + 1);
    rString.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLength(m_hWnd);
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) {
    ::SetDlgItemText(m_hWnd, nID, lpszString);
}

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const {
    return static_cast<int>(::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount));
}

// The string is emptied first, so a missing control yields an empty string and a length of 0
// instead of the caller's old text.
int CWnd::GetDlgItemText(int nID, CString& rString) const {
    rString.Empty();
    HWND item = ::GetDlgItem(m_hWnd, nID);
    if (item != nullptr) {
        int length = ::GetWindowTextLength(item);
        ::GetWindowText(item, rString.GetBufferSetLength(length), length + 1);
        rString.ReleaseBuffer();
    }
    return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
    ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
    ::CheckDlgButton(m_hWnd, nIDButton, nCheck);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
    return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

// Both ends of the range are included and the lowest checked ID wins. The result 0 means that none
// is checked, so 0 is not usable as a button ID here.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const {
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id) {
        if (::IsDlgButtonChecked(m_hWnd, id)) {
            return id;
        }
    }
    return 0;
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr),
                  bRedraw);
}

CFont* CWnd::GetFont() const {
    return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0)));
}

// Returns the icon that was set before, which WM_SETICON gives as its result.
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(::SendMessage(
        m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
    return reinterpret_cast<HICON>(
        ::SendMessage(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}
CWnd* CWnd::SetCapture() {
    return FromHandle(::SetCapture(m_hWnd));
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    return ::KillTimer(m_hWnd, nIDEvent);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep,
                                    BOOL bOnlyPerm) {
    // The direct children are collected before anything is sent, because a handler may destroy or
    // reorder windows and so break a walk that follows GW_HWNDNEXT.
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    for (HWND child : children) {
        if (!::IsWindow(child)) {
            continue;  // gone while an earlier one handled the message
        }
        ::SendMessage(child, message, wParam, lParam);
        // The object is looked up after the message was handled, so a child unbound by its handler
        // is not descended into. Direct children get the message with or without an object, but
        // recursion needs one, so windows below an unbound child are not reached.
        if (CWnd* wnd = FromHandle(child); bDeep && wnd != nullptr) {
            wnd->SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
        }
    }
}

// A null caption is replaced by the application name.
int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    return ::MessageBox(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

// Passes TRUE to read the controls into the members and FALSE to fill the controls, with
// DoDataExchange doing the transfer. The result is FALSE only when the exchange object reports a
// failure.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    return OnGui([&]() -> BOOL {
        CDataExchange dx(this, bSaveAndValidate);
        // Control notifications sent while the exchange sets texts are not delivered.
        HWND oldLockout = LockoutNotifyWindow();
        // OnCommand and OnNotify compare this value with their own m_hWnd and report the message
        // as handled on a match. The former value is put back afterwards, so an exchange started
        // while another is running does not lift the outer lock.
        LockoutNotifyWindow() = m_hWnd;
        DoDataExchange(&dx);
        LockoutNotifyWindow() = oldLockout;
        return dx.Failed() ? FALSE : TRUE;
    });
}

void CWnd::DoDataExchange(CDataExchange*) {}

// Blocks until EndModalLoop clears WF_CONTINUEMODAL, a quit is requested or the window goes away,
// while Qt keeps delivering events. Members are read and written after the loop, so the object
// must outlive this call even if its window does not.
int CWnd::RunModalLoop(DWORD) {
    return OnGui([&]() -> int {
        m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
        // The handle is kept in a local because m_hWnd may no longer name this window once it is
        // destroyed inside the loop.
        HWND hwnd = m_hWnd;
        if (WindowState* state = FindWindowState(hwnd)) {
            state->inModalLoop = true;
        }
        // Restored after each exec, so that modalLoop_ does not keep pointing at a local
        // QEventLoop that has gone out of scope.
        QEventLoop* outer = modalLoop_;
        while (ContinueModal()) {
            // Tested before each new loop starts, so a quit requested earlier ends this call
            // without blocking. The result is then -1.
            if (QuitRequested()) {
                // WM_QUIT ends every modal loop; it stays set for the loops outside.
                m_nFlags &= ~WF_CONTINUEMODAL;
                m_nModalResult = -1;
                break;
            }
            QEventLoop loop;
            modalLoop_ = &loop;
            loop.exec();  // EndModalLoop and WM_QUIT end it; ContinueModal decides
            modalLoop_ = outer;
            // A window destroyed without EndModalLoop leaves the continue flag set; without this
            // exit a new loop would start with no window left to end it.
            if (!::IsWindow(hwnd)) {
                break;
            }
        }
        // The record is looked up again, since the one found before the loop may have been removed
        // while events ran.
        if (WindowState* state = FindWindowState(hwnd)) {
            state->inModalLoop = false;
        }
        m_nFlags &= ~WF_MODALLOOP;
        return m_nModalResult;
    });
}

BOOL CWnd::ContinueModal() {
    return (m_nFlags & WF_CONTINUEMODAL) ? TRUE : FALSE;
}

// The result is stored before the loop is told to stop, so RunModalLoop finds it on return. The
// flag makes a second call change only the result. quit() merely asks the loop to end: the
// caller's code after this call still runs first. With no loop active, the cleared flag alone
// stops the while.
void CWnd::EndModalLoop(int nResult) {
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        if (modalLoop_ != nullptr) {
            modalLoop_->quit();
        }
    }
}

// The result from OnWndMsg counts only when it returns TRUE; otherwise the default procedure
// supplies it.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        result = DefWindowProc(message, wParam, lParam);
    }
    return result;
}

// The window's recorded procedure takes precedence over the general one. It is fetched inside
// OnGui but called outside it, in the context of the caller.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC procedure = OnGui([&]() -> WNDPROC {
        WindowState* state = FindWindowState(m_hWnd);
        return state ? state->procedure : nullptr;
    });
    if (procedure != nullptr) {
        return procedure(m_hWnd, message, wParam, lParam);
    }
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Returns TRUE when the message was handled, with its result in pResult. WM_COMMAND and WM_NOTIFY
// branch off first because they are routed by control ID and notification code, not by message
// number alone.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT result = 0;
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // OnNotify reads the header without testing it, so a null header or sender must be turned
        // away here.
        if (header != nullptr && header->hwndFrom != nullptr && OnNotify(wParam, lParam, &result)) {
            *pResult = result;
            return TRUE;
        }
        return FALSE;
    }
    UINT lookup = message;
    UINT code = 0;
    // The colour messages share a single map entry, WM_CTLCOLOR, and the offset tells the handler
    // which kind of control is meant: WM_CTLCOLORSTATIC, 0x138, less WM_CTLCOLORMSGBOX, 0x132,
    // gives 6. Reflected ones follow the same rule once the reflect base is subtracted.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        lookup = WM_CTLCOLOR;
        code = message - WM_CTLCOLORMSGBOX;
    } else if (message >= WM_REFLECT_BASE + WM_CTLCOLORMSGBOX &&
               message <= WM_REFLECT_BASE + WM_CTLCOLORSTATIC) {
        lookup = WM_REFLECT_BASE + WM_CTLCOLOR;
        code = message - WM_REFLECT_BASE - WM_CTLCOLORMSGBOX;
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), lookup, 0, 0);
    if (entry == nullptr) {
        return FALSE;
    }
    // The handler gets the original message number, not the folded one used for the lookup.
    winui::MessageCall call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    call.code = code;
    // Finding an entry is not enough: a handler may decline, and the message then goes on to the
    // default procedure.
    if (!entry->pfn(this, call)) {
        return FALSE;
    }
    if (lookup == WM_REFLECT_BASE + WM_CTLCOLOR && call.result == 0) {
        return FALSE;  // a reflected handler that gives no brush leaves the colour to the parent
    }
    *pResult = call.result;
    return TRUE;
}

// A null lParam marks a menu or accelerator command, anything else a control notification. For a
// control, wParam 0x03000064 means ID 100 with code 0x300, which is EN_CHANGE.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = LOWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    int code = HIWORD(wParam);
    if (control == nullptr) {
        // A menu or accelerator command: make sure it is not disabled before routing it.
        if (id == 0) {
            return FALSE;
        }
        // The command is first sent as an update request, so the handler that enables or greys the
        // menu item also decides whether the command may run. This also stops accelerators, which
        // can arrive without the menu ever having been opened.
        CTestCmdUI state;
        state.m_nID = id;
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.m_bEnabled) {
            return FALSE;
        }
        code = CN_COMMAND;
    } else {
        // The lockout comes before reflection, so during an exchange neither the control nor this
        // window's handlers see the notification.
        if (LockoutNotifyWindow() == m_hWnd) {
            return TRUE;  // locked out: UpdateData is running
        }
        if (ReflectLastMsg(control)) {
            return TRUE;  // the control took it
        }
        // Reflection has already been tried at this point, so a control with ID 0 can still handle
        // its own notifications; only routing by ID is impossible for it.
        if (id == 0) {
            return FALSE;
        }
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

// The ID is taken from the sending window, not from wParam. During an exchange TRUE is returned
// without setting a result, and OnWndMsg then reports the 0 it started with.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    HWND control = header->hwndFrom;
    UINT id = static_cast<UINT>(::GetDlgCtrlID(control));
    int code = static_cast<int>(header->code);
    if (LockoutNotifyWindow() == m_hWnd) {
        return TRUE;
    }
    if (ReflectLastMsg(control, pResult)) {
        return TRUE;
    }
    AFX_NOTIFY notify{pResult, header};
    // The low word holds the notification code and the high word WM_NOTIFY, which keeps these
    // apart from WM_COMMAND codes. NM_CLICK is -2, so its low word is 0xFFFE and the combined
    // value is 0x004EFFFE.
    return OnCmdMsg(id, MAKELONG(static_cast<WORD>(code), static_cast<WORD>(WM_NOTIFY)), &notify,
                    nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Runs on the control with a message its parent received. The reflect base is added so that the
// control's map can tell such a message from one sent to the control itself.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_PARENTNOTIFY:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_DELETEITEM:
        case WM_COMPAREITEM:
            // The qualified call bypasses an OnWndMsg override, while the lookup still starts from
            // the map that GetMessageMap returns for this object.
            return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
        case WM_COMMAND: {
            int code = HIWORD(wParam);
            // A control handles its own reflected notification, so the ID is 0 and only the code
            // and message select the entry. Naming CCmdTarget explicitly keeps the search in this
            // object and out of any command routing added by an OnCmdMsg override.
            if (CCmdTarget::OnCmdMsg(0,
                                     MAKELONG(static_cast<WORD>(code),
                                              static_cast<WORD>(WM_REFLECT_BASE + WM_COMMAND)),
                                     nullptr, nullptr)) {
                if (pResult != nullptr) {
                    *pResult = 1;
                }
                return TRUE;
            }
            return FALSE;
        }
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            AFX_NOTIFY notify{pResult, header};
            return CCmdTarget::OnCmdMsg(0,
                                        MAKELONG(static_cast<WORD>(header->code),
                                                 static_cast<WORD>(WM_REFLECT_BASE + WM_NOTIFY)),
                                        &notify, nullptr);
        }
        default:
            // The colour messages form a range and are therefore tested here instead of by case
            // labels. Anything else is not reflected, and FALSE leaves it to the parent.
            if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
                return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
            }
            return FALSE;
    }
}

// Called on the child while the parent is still handling its message: TopMessage() then gives the
// parent's message with its original parameters. When no message is being handled there is nothing
// to reflect and the result is FALSE.
BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
    CurrentMessage* current = TopMessage();
    if (current == nullptr) {
        return FALSE;
    }
    return OnChildNotify(current->message, current->wParam, current->lParam, pResult);
}

// A control without a bound object cannot have handlers of its own, so FALSE lets the parent go
// on.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    CWnd* child = FromHandlePermanent(hWndChild);
    if (child == nullptr) {
        return FALSE;
    }
    return child->SendChildNotifyLastMsg(pResult);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

// Only keyboard and mouse messages are offered to dialog navigation; others are turned away before
// IsDialogMessage can act on them.
BOOL CWnd::PreTranslateInput(LPMSG lpMsg) {
    bool key = lpMsg->message >= WM_KEYFIRST && lpMsg->message <= WM_KEYLAST;
    bool mouse = lpMsg->message >= WM_MOUSEFIRST && lpMsg->message <= WM_MOUSELAST;
    if (!key && !mouse) {
        return FALSE;
    }
    return IsDialogMessage(lpMsg);
}

BOOL CWnd::IsDialogMessage(LPMSG lpMsg) {
    return ::IsDialogMessage(m_hWnd, lpMsg);
}

// Goes from the target window up through its parents, so the innermost object sees the message
// first and the first TRUE ends the walk. The stop test comes after the call, so hWndStop itself
// is still asked. If it is not among the ancestors, the walk goes on to the top.
BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    for (HWND hwnd = pMsg->hwnd; hwnd != nullptr; hwnd = ::GetParent(hwnd)) {
        if (CWnd* wnd = FromHandlePermanent(hwnd)) {
            if (wnd->PreTranslateMessage(pMsg)) {
                return TRUE;
            }
        }
        if (hwnd == hWndStop) {
            break;
        }
    }
    return FALSE;
}

// TRUE lets creation go ahead; an override can edit the structure or return FALSE to cancel.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) {
    return TRUE;
}
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Repeats the message now being handled with its original parameters. Arguments that an override
// changes before calling the base handler therefore have no effect, except for data changed
// through a pointer held in lParam. Outside message handling it does nothing and returns 0.
LRESULT CWnd::Default() {
    CurrentMessage* current = TopMessage();
    if (current == nullptr) {
        return 0;
    }
    return DefWindowProc(current->message, current->wParam, current->lParam);
}

// Handlers of the window messages: the defaults give the message to Default().
int CWnd::OnCreate(LPCREATESTRUCT) {
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcDestroy() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
void CWnd::OnNcPaint() {
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnIconEraseBkgnd(CDC*) {
    Default();
}

// The control is asked for a brush before the default is used. The test against this keeps a
// window that asks for its own colour from reflecting the message to itself. A control that gives
// no brush makes the reflection fail, so the default applies.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
    LRESULT result = 0;
    if (pWnd != nullptr && pWnd != this && pWnd->SendChildNotifyLastMsg(&result)) {
        return reinterpret_cast<HBRUSH>(result);
    }
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnSizing(UINT, LPRECT) {
    Default();
}
void CWnd::OnMoving(UINT, LPRECT) {
    Default();
}
// The message's lParam points to the same structure, so limits written there before calling this
// base version are visible to the default procedure.
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) {
    Default();
}
void CWnd::OnWindowPosChanging(WINDOWPOS*) {
    Default();
}
void CWnd::OnWindowPosChanged(WINDOWPOS*) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
    Default();
}
void CWnd::OnEnable(BOOL) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
void CWnd::OnCancelMode() {
    Default();
}
void CWnd::OnCaptureChanged(CWnd*) {
    Default();
}
UINT CWnd::OnGetDlgCode() {
    return static_cast<UINT>(Default());
}
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnSysColorChange() {
    Default();
}
HCURSOR CWnd::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(Default());
}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) {
    Default();
}
void CWnd::OnContextMenu(CWnd*, CPoint) {
    Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
    return static_cast<BOOL>(Default());
}

// The control that owns the item gets the first chance to draw it. A sender without a bound
// object, or a null structure, ends in the default.
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (lpDrawItemStruct != nullptr && ReflectLastMsg(lpDrawItemStruct->hwndItem)) {
        return;
    }
    Default();
}

// The measure structure carries no window handle, so the control has to be found by its ID. If no
// such child exists, the default answers.
void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT) {
    if (HWND control = ::GetDlgItem(m_hWnd, nIDCtl);
        control != nullptr && ReflectLastMsg(control)) {
        return;
    }
    Default();
}

// A null pScrollBar means the window's own scroll bar, which has no control to reflect to. The
// reinterpret_cast does not adjust the pointer, so it relies on CWnd lying at the very start of
// CScrollBar.
void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
    auto* bar = reinterpret_cast<CWnd*>(pScrollBar);
    if (bar != nullptr && bar->SendChildNotifyLastMsg()) {
        return;
    }
    Default();
}

// Follows the same path as OnHScroll, including the reliance on the CWnd part coming first in
// CScrollBar.
void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar) {
    auto* bar = reinterpret_cast<CWnd*>(pScrollBar);
    if (bar != nullptr && bar->SendChildNotifyLastMsg()) {
        return;
    }
    Default();
}

// The mouse handlers from here on leave their parameters unnamed because Default takes flags and
// position from the original message.
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnMouseHover(UINT, CPoint) {
    Default();
}
void CWnd::OnMouseLeave() {
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnNcMouseMove(UINT, CPoint) {
    Default();
}
void CWnd::OnNcLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnNcLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnNcLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnNcRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnNcRButtonUp(UINT, CPoint) {
    Default();
}
LRESULT CWnd::OnNcHitTest(CPoint) {
    return Default();
}
// As with the size limits, changes made to the rectangles behind the pointer reach the default
// procedure, whereas a changed BOOL argument does not.
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) {
    Default();
}
BOOL CWnd::OnNcActivate(BOOL) {
    return static_cast<BOOL>(Default());
}
// The key handlers likewise ignore their arguments: an override that wants the default to see
// another key must call DefWindowProc with its own parameters instead of this base version.
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysChar(UINT, UINT, UINT) {
    Default();
}
