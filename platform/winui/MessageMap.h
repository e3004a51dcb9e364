/*
 * Builds one static table per class that turns a message into a call of a member function.
 * BEGIN_MESSAGE_MAP opens the getter and its array, each ON_* macro adds one row with a trailing
 * comma, and END_MESSAGE_MAP closes both, so the three have to appear in that order outside the
 * class body. A row holds the message, a code and an id range to match, plus a captureless lambda
 * that unpacks a MessageCall. The lambda's BOOL says whether the message was handled; the value
 * for the sender goes separately through c.result or, for notifications, through pResult.
 */
#pragma once

// Message maps: BEGIN_MESSAGE_MAP / END_MESSAGE_MAP and the ON_* entries. Each entry carries a
// small handler that cracks the message parameters and calls the member by name, so a handler
// with the wrong signature does not compile and virtual handlers dispatch as usual.

#include "winui/CmdTarget.h"
#include "winui/Rect.h"
#include "winui/WinUser.h"

// Names suffice here because the macros expand where they are used. A source file whose map uses
// an entry that calls FromHandle needs the full definition of CDC, CMenu or CWnd at that point.
class CCmdUI;
class CDC;
class CMenu;
class CScrollBar;
class CWnd;

namespace winui::msgmap {
// The GET_ macros sign-extend each 16-bit half, which matters on a monitor left of or above the
// primary one: 0x0014FFF6 gives x = -10 and y = 20, where LOWORD would give 65526.
inline CPoint PointOf(LPARAM lParam) {
    return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}
}  // namespace winui::msgmap

// Defines both getters of the class: GetMessageMap answers for the object at hand, and
// GetThisMessageMap can be called without an object, which lets a derived map name it. The
// typedefs ThisClass and TheBaseClass exist only inside this function and are what the entries and
// END_MESSAGE_MAP refer to.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                     \
    }                                                   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
        typedef theClass ThisClass;                     \
        typedef baseClass TheBaseClass;                 \
        static const AFX_MSGMAP_ENTRY winuiEntries[] = {
// The zero row with its null handler ends the table, so no length is stored. The map keeps the
// address of the base class's getter instead of the base map itself, so building this table does
// not run the base's code or depend on initialisation order.
#define END_MESSAGE_MAP()                                                                    \
    { 0, 0, 0, 0, nullptr }                                                                  \
    }                                                                                        \
    ;                                                                                        \
    static const AFX_MSGMAP winuiMap = {&TheBaseClass::GetThisMessageMap, &winuiEntries[0]}; \
    return &winuiMap;                                                                        \
    }

// One entry; the handler body sees `self` (ThisClass*) and `c` (winui::MessageCall&).
#define WINUI_MSG_ENTRY(message, code, id, lastId, ...)                                        \
    {static_cast<UINT>(message), static_cast<UINT>(code), static_cast<UINT>(id),               \
     static_cast<UINT>(lastId), [](CCmdTarget* winuiTarget, ::winui::MessageCall& c) -> BOOL { \
         [[maybe_unused]] ThisClass* self = static_cast<ThisClass*>(winuiTarget);              \
         [[maybe_unused]] ::winui::MessageCall& call = c;                                      \
         __VA_ARGS__                                                                           \
     }},

// clang-format off

// Commands and control notifications
#define ON_COMMAND(nID, memberFxn) \
    WINUI_MSG_ENTRY(WM_COMMAND, CN_COMMAND, static_cast<WORD>(nID), static_cast<WORD>(nID), (self->*memberFxn)(); return TRUE;)
// The handler receives the command id and its own BOOL is passed on, so FALSE reports the command
// as not handled. ON_COMMAND, by contrast, claims the command whatever its handler does.
#define ON_COMMAND_EX(nID, memberFxn) \
    WINUI_MSG_ENTRY(WM_COMMAND, CN_COMMAND, static_cast<WORD>(nID), static_cast<WORD>(nID), return (self->*memberFxn)(c.id);)
// One handler serves both ends of the range and all ids between, and c.id tells it which one came:
// for the range 100 to 103 and command 102 it gets 102. Ids are cut to 16 bits, as they are in
// wParam, so -1 is matched as 0xFFFF.
#define ON_COMMAND_RANGE(nID, nLastID, memberFxn) \
    WINUI_MSG_ENTRY(WM_COMMAND, CN_COMMAND, static_cast<WORD>(nID), static_cast<WORD>(nLastID), (self->*memberFxn)(c.id); return TRUE;)
// Shares WM_COMMAND with the real commands and is told apart by the code alone. c.extra must point
// to a CCmdUI here, as the cast is unchecked.
#define ON_UPDATE_COMMAND_UI(nID, memberFxn) \
    WINUI_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<WORD>(nID), static_cast<WORD>(nID), (self->*memberFxn)(static_cast<CCmdUI*>(c.extra)); return TRUE;)
// Unlike ON_COMMAND_RANGE, this passes no id, so a handler for several items has to take it from
// the CCmdUI.
#define ON_UPDATE_COMMAND_UI_RANGE(nID, nLastID, memberFxn) \
    WINUI_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<WORD>(nID), static_cast<WORD>(nLastID), (self->*memberFxn)(static_cast<CCmdUI*>(c.extra)); return TRUE;)
// Matches both the notification code and the control id, which a control packs into the high and
// low word of the WM_COMMAND wParam. The handler gets no arguments and the notification counts as
// handled.
#define ON_CONTROL(code, nID, memberFxn) \
    WINUI_MSG_ENTRY(WM_COMMAND, static_cast<WORD>(code), static_cast<WORD>(nID), static_cast<WORD>(nID), (self->*memberFxn)(); return TRUE;)
#define ON_CONTROL_RANGE(code, nID, nLastID, memberFxn) \
    WINUI_MSG_ENTRY(WM_COMMAND, static_cast<WORD>(code), static_cast<WORD>(nID), static_cast<WORD>(nLastID), (self->*memberFxn)(c.id); return TRUE;)
// Placed in the map of the control itself, which sees its own notification under a number shifted
// by WM_REFLECT_BASE. The id fields stay 0 because the control does not need to tell itself apart
// from others.
#define ON_CONTROL_REFLECT(code, memberFxn) \
    WINUI_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<WORD>(code), 0, 0, (self->*memberFxn)(); return TRUE;)
// Passes on the handler's BOOL, so a control can look at its notification and still report it as
// unhandled by returning FALSE.
#define ON_CONTROL_REFLECT_EX(code, memberFxn) \
    WINUI_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<WORD>(code), 0, 0, return (self->*memberFxn)();)

// The named forms below fix just the code; matching and the argument-free handler signature are
// those of ON_CONTROL.
#define ON_BN_CLICKED(nID, memberFxn) ON_CONTROL(BN_CLICKED, nID, memberFxn)
#define ON_BN_DOUBLECLICKED(nID, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, nID, memberFxn)
#define ON_BN_SETFOCUS(nID, memberFxn) ON_CONTROL(BN_SETFOCUS, nID, memberFxn)
#define ON_BN_KILLFOCUS(nID, memberFxn) ON_CONTROL(BN_KILLFOCUS, nID, memberFxn)
#define ON_EN_CHANGE(nID, memberFxn) ON_CONTROL(EN_CHANGE, nID, memberFxn)
#define ON_EN_UPDATE(nID, memberFxn) ON_CONTROL(EN_UPDATE, nID, memberFxn)
#define ON_EN_SETFOCUS(nID, memberFxn) ON_CONTROL(EN_SETFOCUS, nID, memberFxn)
#define ON_EN_KILLFOCUS(nID, memberFxn) ON_CONTROL(EN_KILLFOCUS, nID, memberFxn)
#define ON_EN_MAXTEXT(nID, memberFxn) ON_CONTROL(EN_MAXTEXT, nID, memberFxn)
#define ON_CBN_SELCHANGE(nID, memberFxn) ON_CONTROL(CBN_SELCHANGE, nID, memberFxn)
#define ON_CBN_DBLCLK(nID, memberFxn) ON_CONTROL(CBN_DBLCLK, nID, memberFxn)
#define ON_CBN_SETFOCUS(nID, memberFxn) ON_CONTROL(CBN_SETFOCUS, nID, memberFxn)
#define ON_CBN_KILLFOCUS(nID, memberFxn) ON_CONTROL(CBN_KILLFOCUS, nID, memberFxn)
#define ON_CBN_EDITCHANGE(nID, memberFxn) ON_CONTROL(CBN_EDITCHANGE, nID, memberFxn)
#define ON_CBN_EDITUPDATE(nID, memberFxn) ON_CONTROL(CBN_EDITUPDATE, nID, memberFxn)
#define ON_CBN_DROPDOWN(nID, memberFxn) ON_CONTROL(CBN_DROPDOWN, nID, memberFxn)
#define ON_CBN_CLOSEUP(nID, memberFxn) ON_CONTROL(CBN_CLOSEUP, nID, memberFxn)
#define ON_CBN_SELENDOK(nID, memberFxn) ON_CONTROL(CBN_SELENDOK, nID, memberFxn)
#define ON_CBN_SELENDCANCEL(nID, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, nID, memberFxn)
// Win32 reuses small numbers between control kinds: STN_CLICKED and BN_CLICKED are both 0. The id
// is therefore what keeps the entries of one parent apart, and controls in it should not share
// ids.
#define ON_STN_CLICKED(nID, memberFxn) ON_CONTROL(STN_CLICKED, nID, memberFxn)
#define ON_STN_DBLCLK(nID, memberFxn) ON_CONTROL(STN_DBLCLK, nID, memberFxn)
#define ON_STN_ENABLE(nID, memberFxn) ON_CONTROL(STN_ENABLE, nID, memberFxn)
#define ON_STN_DISABLE(nID, memberFxn) ON_CONTROL(STN_DISABLE, nID, memberFxn)

// Common-control codes are negative numbers stored unsigned, so the code is cut to 16 bits:
// NM_CLICK, which is -2, is matched as 0xFFFE. The handler answers through pResult, and the entry
// leaves c.result alone.
#define ON_NOTIFY(wNotifyCode, nID, memberFxn) \
    WINUI_MSG_ENTRY(WM_NOTIFY, static_cast<WORD>(wNotifyCode), static_cast<WORD>(nID), static_cast<WORD>(nID), \
        AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.extra); (self->*memberFxn)(n->pNMHDR, n->pResult); return TRUE;)
// The id comes first in the argument list, ahead of the header and the result pointer, so a
// handler written for ON_NOTIFY does not fit here.
#define ON_NOTIFY_RANGE(wNotifyCode, nID, nLastID, memberFxn) \
    WINUI_MSG_ENTRY(WM_NOTIFY, static_cast<WORD>(wNotifyCode), static_cast<WORD>(nID), static_cast<WORD>(nLastID), \
        AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.extra); (self->*memberFxn)(c.id, n->pNMHDR, n->pResult); return TRUE;)
// Takes a single id but still passes it, which lets one member serve several such entries. Its
// BOOL decides whether the notification counts as handled.
#define ON_NOTIFY_EX(wNotifyCode, nID, memberFxn) \
    WINUI_MSG_ENTRY(WM_NOTIFY, static_cast<WORD>(wNotifyCode), static_cast<WORD>(nID), static_cast<WORD>(nID), \
        AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.extra); return (self->*memberFxn)(c.id, n->pNMHDR, n->pResult);)
// The control handles its own WM_NOTIFY, so neither an id to match nor an id argument is present.
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn) \
    WINUI_MSG_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<WORD>(wNotifyCode), 0, 0, \
        AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.extra); (self->*memberFxn)(n->pNMHDR, n->pResult); return TRUE;)
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn) \
    WINUI_MSG_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<WORD>(wNotifyCode), 0, 0, \
        AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.extra); return (self->*memberFxn)(n->pNMHDR, n->pResult);)

// User messages
#define ON_MESSAGE(message, memberFxn) \
    WINUI_MSG_ENTRY(message, 0, 0, 0, c.result = (self->*memberFxn)(c.wParam, c.lParam); return TRUE;)

// Window messages
#define ON_WM_CREATE() WINUI_MSG_ENTRY(WM_CREATE, 0, 0, 0, c.result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam)); return TRUE;)
// Handlers returning void count as having dealt with the message, and c.result keeps the value it
// had. Any default processing that is still wanted has to be started by the handler itself.
#define ON_WM_DESTROY() WINUI_MSG_ENTRY(WM_DESTROY, 0, 0, 0, self->OnDestroy(); return TRUE;)
#define ON_WM_NCDESTROY() WINUI_MSG_ENTRY(WM_NCDESTROY, 0, 0, 0, self->OnNcDestroy(); return TRUE;)
#define ON_WM_CLOSE() WINUI_MSG_ENTRY(WM_CLOSE, 0, 0, 0, self->OnClose(); return TRUE;)
#define ON_WM_PAINT() WINUI_MSG_ENTRY(WM_PAINT, 0, 0, 0, self->OnPaint(); return TRUE;)
#define ON_WM_NCPAINT() WINUI_MSG_ENTRY(WM_NCPAINT, 0, 0, 0, self->OnNcPaint(); return TRUE;)
// The handler's return value becomes the message result, where nonzero means that the background
// has been erased.
#define ON_WM_ERASEBKGND() WINUI_MSG_ENTRY(WM_ERASEBKGND, 0, 0, 0, c.result = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam))); return TRUE;)
#define ON_WM_ICONERASEBKGND() WINUI_MSG_ENTRY(WM_ICONERASEBKGND, 0, 0, 0, self->OnIconEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam))); return TRUE;)
// The kind of control travels in c.code, since wParam and lParam are taken by the device context
// and the window. The brush that the handler returns is sent back as the message result.
#define ON_WM_CTLCOLOR() WINUI_MSG_ENTRY(WM_CTLCOLOR, 0, 0, 0, \
    c.result = reinterpret_cast<LRESULT>(self->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)), CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), c.code)); return TRUE;)
// Calls CtlColor rather than OnCtlColor and drops the window argument, as the control being
// coloured is the object itself.
#define ON_WM_CTLCOLOR_REFLECT() WINUI_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, \
    c.result = reinterpret_cast<LRESULT>(self->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)), c.code)); return TRUE;)
#define ON_WM_TIMER() WINUI_MSG_ENTRY(WM_TIMER, 0, 0, 0, self->OnTimer(static_cast<UINT_PTR>(c.wParam)); return TRUE;)
#define ON_WM_SIZE() WINUI_MSG_ENTRY(WM_SIZE, 0, 0, 0, self->OnSize(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); return TRUE;)
// Positions are read as signed and sizes in ON_WM_SIZE as unsigned. A window moved to x = -8
// arrives as 0xFFF8, which LOWORD would turn into 65528.
#define ON_WM_MOVE() WINUI_MSG_ENTRY(WM_MOVE, 0, 0, 0, self->OnMove(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)); return TRUE;)
// The handler changes the proposed rectangle in place through the pointer, and the result is set
// to TRUE after it returns.
#define ON_WM_SIZING() WINUI_MSG_ENTRY(WM_SIZING, 0, 0, 0, self->OnSizing(static_cast<UINT>(c.wParam), reinterpret_cast<LPRECT>(c.lParam)); c.result = TRUE; return TRUE;)
#define ON_WM_MOVING() WINUI_MSG_ENTRY(WM_MOVING, 0, 0, 0, self->OnMoving(static_cast<UINT>(c.wParam), reinterpret_cast<LPRECT>(c.lParam)); c.result = TRUE; return TRUE;)
#define ON_WM_GETMINMAXINFO() WINUI_MSG_ENTRY(WM_GETMINMAXINFO, 0, 0, 0, self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c.lParam)); return TRUE;)
// The structure belongs to the sender, and what the handler writes into it is how it influences
// the new position; no result is returned.
#define ON_WM_WINDOWPOSCHANGING() WINUI_MSG_ENTRY(WM_WINDOWPOSCHANGING, 0, 0, 0, self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(c.lParam)); return TRUE;)
#define ON_WM_WINDOWPOSCHANGED() WINUI_MSG_ENTRY(WM_WINDOWPOSCHANGED, 0, 0, 0, self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c.lParam)); return TRUE;)
#define ON_WM_SHOWWINDOW() WINUI_MSG_ENTRY(WM_SHOWWINDOW, 0, 0, 0, self->OnShowWindow(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam)); return TRUE;)
// wParam carries two values: the activation state in the low word and the minimised flag in the
// high word. They are passed around the other window, in the order state, window, minimised.
#define ON_WM_ACTIVATE() WINUI_MSG_ENTRY(WM_ACTIVATE, 0, 0, 0, \
    self->OnActivate(LOWORD(c.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), HIWORD(c.wParam)); return TRUE;)
#define ON_WM_ENABLE() WINUI_MSG_ENTRY(WM_ENABLE, 0, 0, 0, self->OnEnable(static_cast<BOOL>(c.wParam)); return TRUE;)
// The window passed is the one losing the focus; in ON_WM_KILLFOCUS it is the one gaining it. The
// handle can be null when that window belongs to another program.
#define ON_WM_SETFOCUS() WINUI_MSG_ENTRY(WM_SETFOCUS, 0, 0, 0, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))); return TRUE;)
#define ON_WM_KILLFOCUS() WINUI_MSG_ENTRY(WM_KILLFOCUS, 0, 0, 0, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))); return TRUE;)
#define ON_WM_CANCELMODE() WINUI_MSG_ENTRY(WM_CANCELMODE, 0, 0, 0, self->OnCancelMode(); return TRUE;)
#define ON_WM_CAPTURECHANGED() WINUI_MSG_ENTRY(WM_CAPTURECHANGED, 0, 0, 0, self->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam))); return TRUE;)
#define ON_WM_GETDLGCODE() WINUI_MSG_ENTRY(WM_GETDLGCODE, 0, 0, 0, c.result = self->OnGetDlgCode(); return TRUE;)
#define ON_WM_SYSCOMMAND() WINUI_MSG_ENTRY(WM_SYSCOMMAND, 0, 0, 0, self->OnSysCommand(static_cast<UINT>(c.wParam), c.lParam); return TRUE;)
#define ON_WM_SYSCOLORCHANGE() WINUI_MSG_ENTRY(WM_SYSCOLORCHANGE, 0, 0, 0, self->OnSysColorChange(); return TRUE;)
#define ON_WM_QUERYDRAGICON() WINUI_MSG_ENTRY(WM_QUERYDRAGICON, 0, 0, 0, c.result = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()); return TRUE;)
#define ON_WM_INITMENUPOPUP() WINUI_MSG_ENTRY(WM_INITMENUPOPUP, 0, 0, 0, \
    self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)), LOWORD(c.lParam), HIWORD(c.lParam)); return TRUE;)
// A menu asked for by keyboard comes with lParam -1, which PointOf turns into (-1, -1); handlers
// have to test for that before using the point as a screen position.
#define ON_WM_CONTEXTMENU() WINUI_MSG_ENTRY(WM_CONTEXTMENU, 0, 0, 0, \
    self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)), ::winui::msgmap::PointOf(c.lParam)); return TRUE;)
#define ON_WM_SETCURSOR() WINUI_MSG_ENTRY(WM_SETCURSOR, 0, 0, 0, \
    c.result = self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)), LOWORD(c.lParam), HIWORD(c.lParam)); return TRUE;)
#define ON_WM_DRAWITEM() WINUI_MSG_ENTRY(WM_DRAWITEM, 0, 0, 0, self->OnDrawItem(static_cast<int>(c.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); c.result = TRUE; return TRUE;)
#define ON_WM_MEASUREITEM() WINUI_MSG_ENTRY(WM_MEASUREITEM, 0, 0, 0, self->OnMeasureItem(static_cast<int>(c.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)); c.result = TRUE; return TRUE;)
// The position goes through short so that its sign survives: -5 arrives as 0xFFFB and becomes
// 0xFFFFFFFB, which a handler casting to int reads as -5. The C-style cast compiles even where
// CScrollBar is merely declared, which static_cast would refuse.
#define ON_WM_HSCROLL() WINUI_MSG_ENTRY(WM_HSCROLL, 0, 0, 0, \
    self->OnHScroll(LOWORD(c.wParam), static_cast<UINT>(static_cast<short>(HIWORD(c.wParam))), (CScrollBar*)CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam))); return TRUE;)
#define ON_WM_VSCROLL() WINUI_MSG_ENTRY(WM_VSCROLL, 0, 0, 0, \
    self->OnVScroll(LOWORD(c.wParam), static_cast<UINT>(static_cast<short>(HIWORD(c.wParam))), (CScrollBar*)CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam))); return TRUE;)
#define ON_WM_HSCROLL_REFLECT() WINUI_MSG_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, 0, 0, 0, \
    self->HScroll(LOWORD(c.wParam), static_cast<UINT>(static_cast<short>(HIWORD(c.wParam)))); return TRUE;)
#define ON_WM_VSCROLL_REFLECT() WINUI_MSG_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, 0, 0, 0, \
    self->VScroll(LOWORD(c.wParam), static_cast<UINT>(static_cast<short>(HIWORD(c.wParam)))); return TRUE;)

// For the client messages wParam holds the key and button flags; the non-client entries reuse this
// macro, and there the same argument is the hit-test code.
#define WINUI_MOUSE_ENTRY(message, handler) \
    WINUI_MSG_ENTRY(message, 0, 0, 0, self->handler(static_cast<UINT>(c.wParam), ::winui::msgmap::PointOf(c.lParam)); return TRUE;)
#define ON_WM_MOUSEMOVE() WINUI_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() WINUI_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() WINUI_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() WINUI_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() WINUI_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() WINUI_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() WINUI_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() WINUI_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() WINUI_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEHOVER() WINUI_MOUSE_ENTRY(WM_MOUSEHOVER, OnMouseHover)
// Carries neither flags nor a point, so it does not go through WINUI_MOUSE_ENTRY.
#define ON_WM_MOUSELEAVE() WINUI_MSG_ENTRY(WM_MOUSELEAVE, 0, 0, 0, self->OnMouseLeave(); return TRUE;)
// The wheel distance is signed: one notch towards the user is -120, stored as 0xFF88, and would
// read as 65416 without the cast to short.
#define ON_WM_MOUSEWHEEL() WINUI_MSG_ENTRY(WM_MOUSEWHEEL, 0, 0, 0, \
    c.result = self->OnMouseWheel(LOWORD(c.wParam), static_cast<short>(HIWORD(c.wParam)), ::winui::msgmap::PointOf(c.lParam)); return TRUE;)
#define ON_WM_NCMOUSEMOVE() WINUI_MOUSE_ENTRY(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCLBUTTONDOWN() WINUI_MOUSE_ENTRY(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() WINUI_MOUSE_ENTRY(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() WINUI_MOUSE_ENTRY(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() WINUI_MOUSE_ENTRY(WM_NCRBUTTONDOWN, OnNcRButtonDown)
#define ON_WM_NCRBUTTONUP() WINUI_MOUSE_ENTRY(WM_NCRBUTTONUP, OnNcRButtonUp)
#define ON_WM_NCHITTEST() WINUI_MSG_ENTRY(WM_NCHITTEST, 0, 0, 0, c.result = self->OnNcHitTest(::winui::msgmap::PointOf(c.lParam)); return TRUE;)
#define ON_WM_NCCALCSIZE() WINUI_MSG_ENTRY(WM_NCCALCSIZE, 0, 0, 0, \
    self->OnNcCalcSize(static_cast<BOOL>(c.wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(c.lParam)); return TRUE;)
#define ON_WM_NCACTIVATE() WINUI_MSG_ENTRY(WM_NCACTIVATE, 0, 0, 0, c.result = self->OnNcActivate(static_cast<BOOL>(c.wParam)); return TRUE;)

// lParam is split into the repeat count in the low word and the flags in the high word: 0x001E0001
// gives a count of 1 and flags of 0x1E.
#define WINUI_KEY_ENTRY(message, handler) \
    WINUI_MSG_ENTRY(message, 0, 0, 0, self->handler(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); return TRUE;)
#define ON_WM_KEYDOWN() WINUI_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() WINUI_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() WINUI_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() WINUI_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() WINUI_KEY_ENTRY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() WINUI_KEY_ENTRY(WM_SYSCHAR, OnSysChar)

// clang-format on
