/*
 * Builds dialog windows from templates and runs them, modal or modeless. Both ways meet in
 * CreateFromTemplate, which has CreateDialogWindow make the hidden frame and its controls, then
 * sends WM_INITDIALOG and settles position and focus. DoModal adds the owner handling around its
 * message loop and keeps a list of running modal dialogs, from which a dialog without a parent
 * takes its owner. Handlers may destroy the window while it is being set up, so the code checks
 * that it still exists after sending messages.
 */
#include "Dialog.h"

#include "DataExchange.h"
#include "Font.h"
#include "MessageBox.h"
#include "User32.h"
#include "WinApp.h"
#include "detail/DialogSupport.h"
#include "detail/Dispatch.h"
#include "detail/HostWidget.h"
#include "detail/Windows.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace winui::detail;

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
END_MESSAGE_MAP()

namespace winui {

namespace {

// Dialog units scale differently across and down, so the caller says which axis a value belongs
// to. Templates already in pixels pass through unchanged.
int Px(const DialogTemplate& t, int units, bool across) {
    if (t.inPixels) {
        return units;
    }
    return across ? DialogUnitsToPixelsX(units) : DialogUnitsToPixelsY(units);
}

}  // namespace

HWND CreateDialogWindow(CDialog* dialog, const DialogTemplate& t, HWND parent) {
    // The window is created hidden even if the template asks for WS_VISIBLE, so the controls and
    // WM_INITDIALOG are done before it appears. DoModal and CreateIndirect show it later.
    DWORD style = t.style & ~WS_VISIBLE;
    DWORD exStyle = t.exStyle;
    if (style & DS_MODALFRAME) {
        exStyle |= WS_EX_DLGMODALFRAME;
    }
    // A dialog used as a control inside another one has no caption or system menu, and
    // WS_EX_CONTROLPARENT lets the Tab key move through its controls from the outer dialog.
    if (style & DS_CONTROL) {
        style &= ~(WS_CAPTION | WS_SYSMENU);
        exStyle |= WS_EX_CONTROLPARENT;
    }
    // The template gives the size of the client area. The adjustment moves left and top below
    // zero, so the outer size is right minus left: 200 wide with a 3-pixel border on each side
    // becomes -3 to 203, or 206.
    RECT frame{0, 0, Px(t, t.cx, true), Px(t, t.cy, false)};
    ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int x = Px(t, t.x, true);
    int y = Px(t, t.y, false);
    if (!(style & WS_CHILD) && !(style & DS_ABSALIGN) && parent != nullptr) {
        // A popup's position is relative to its owner's client area.
        POINT origin{0, 0};
        ::ClientToScreen(parent, &origin);
        x += origin.x;
        y += origin.y;
    }
    CREATESTRUCT cs{};
    cs.dwExStyle = exStyle;
    // "#32770" is the class name Win32 gives to standard dialogs.
    cs.lpszClass = t.className.empty() ? "#32770" : t.className.c_str();
    cs.lpszName = t.caption.c_str();
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = frame.right - frame.left;
    cs.cy = frame.bottom - frame.top;
    cs.hwndParent = parent;
    cs.hInstance = AfxGetInstanceHandle();
    HWND hwnd = CreateWindowFor(dialog, cs);
    if (hwnd == nullptr) {
        return nullptr;
    }
    WindowState* state = FindWindowState(hwnd);
    state->isDialog = true;
    state->templateId = t.id;
    if (style & DS_CENTER) {
        dialog->CenterWindow();
    }
    HFONT font = nullptr;
    if (style & DS_SETFONT) {
        LOGFONT logFont{};
        // Converts points to pixels at 96 dpi, so 8 points become 11 pixels after rounding. The
        // negative sign asks for character height instead of cell height.
        logFont.lfHeight = -MulDiv(t.fontPoints, 96, 72);
        logFont.lfWeight = t.fontWeight;
        logFont.lfItalic = t.fontItalic ? 1 : 0;
        logFont.lfCharSet = DEFAULT_CHARSET;
        // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so a
        // longer face name is cut but still terminated.
        std::strncpy(logFont.lfFaceName, t.fontFace.c_str(), LF_FACESIZE - 1);
        font = ::CreateFontIndirect(&logFont);
        DialogFonts()[hwnd] = font;  // freed with the dialog
        ::SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    for (const DialogItemTemplate& item : t.items) {
        // Creating a control sends messages whose handlers may destroy the dialog, so this is
        // tested again before each item.
        if (!::IsWindow(hwnd)) {
            return nullptr;
        }
        int cx = Px(t, item.cx, true);
        int cy = Px(t, item.cy, false);
        bool combo = CString(item.className.c_str()).CompareNoCase("ComboBox") == 0;
        // The low two style bits hold the combo type. A CBS_SIMPLE combo shows its list all the
        // time and therefore keeps the template's full height.
        if (combo && (item.style & 0x3) != CBS_SIMPLE) {
            // A combo's height in the template includes its list; the box itself is one line.
            QFontMetrics metrics(QtFontOf(font));
            cy = metrics.height() + 8;
        }
        HWND control =
            ::CreateWindowEx(item.exStyle, item.className.c_str(), item.text.c_str(),
                             item.style | WS_CHILD, Px(t, item.x, true), Px(t, item.y, false), cx,
                             cy, hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)),
                             AfxGetInstanceHandle(), nullptr);
        if (control == nullptr) {
            qWarning("winui: dialog %u: cannot create control %u of class \"%s\"", t.id, item.id,
                     item.className.c_str());
            // One failed control normally brings the whole dialog down. With DS_NOFAILCREATE the
            // control is skipped and the rest are still created.
            if (!(style & DS_NOFAILCREATE)) {
                ::DestroyWindow(hwnd);
                return nullptr;
            }
            continue;
        }
        // Template controls keep template order: the first is first in the tab order.
        ::SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
        if (font != nullptr) {
            ::SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
    }
    return hwnd;
}

}  // namespace winui

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate),
      m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)),
      m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {
    // A numeric template id also serves as the help id. A real string name has no number to take,
    // so m_nIDHelp is left alone.
    if (IS_INTRESOURCE(lpszTemplateName)) {
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpszTemplateName));
    }
}

BOOL CDialog::CreateFromTemplate(const winui::DialogTemplate& dialogTemplate, HWND parent) {
    HWND hwnd = winui::CreateDialogWindow(this, dialogTemplate, parent);
    if (hwnd == nullptr) {
        return FALSE;
    }
    // WM_INITDIALOG; focus to the first tab stop when it returns TRUE.
    HWND firstTab = ::GetNextDlgTabItem(hwnd, nullptr, FALSE);
    // Remembered so that a move made while handling WM_INITDIALOG can be noticed afterwards and
    // respected.
    CRect before;
    ::GetWindowRect(hwnd, &before);
    LRESULT setFocus = ::SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), 0);
    // The handler may have destroyed the window, and then nothing below may use it.
    if (!::IsWindow(hwnd)) {
        return FALSE;
    }
    // A popup dialog that OnInitDialog did not move is centred on its owner, as MFC does.
    DWORD style = GetStyle();
    CRect after;
    ::GetWindowRect(hwnd, &after);
    // WS_VISIBLE is read from the template because CreateDialogWindow removed it from the window's
    // own style.
    if (!(style & WS_CHILD) && !(style & DS_ABSALIGN) && !(dialogTemplate.style & WS_VISIBLE) &&
        before == after) {
        HWND owner = ::GetWindow(hwnd, GW_OWNER);
        // DoModal disables the owner before creating the dialog, so modal dialogs get centred
        // here. A modeless dialog whose owner is enabled stays where the template put it.
        if (owner == nullptr || !::IsWindowEnabled(owner)) {
            CenterWindow();
        }
    }
    // The first tab stop was looked up before WM_INITDIALOG, and the handler may have destroyed it
    // since.
    if (setFocus && firstTab != nullptr && ::IsWindow(firstTab)) {
        ::SendMessage(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(firstTab), TRUE);
    }
    return TRUE;
}

namespace {

std::shared_ptr<const winui::DialogTemplate> TemplateOf(LPCTSTR name) {
    // A name counts as numeric only when it is an id packed by MAKEINTRESOURCE. Null and real
    // strings are logged and give no template.
    if (name == nullptr || !IS_INTRESOURCE(name)) {
        qWarning("winui: dialog templates are found by numeric id");
        return nullptr;
    }
    std::string error;
    auto dialogTemplate =
        winui::LoadDialogTemplate(static_cast<UINT>(reinterpret_cast<UINT_PTR>(name)), &error);
    if (!dialogTemplate) {
        qWarning("winui: %s", error.c_str());
    }
    return dialogTemplate;
}

// Modal dialogs whose loop runs, outermost first (GUI thread).
std::vector<HWND>& RunningModals() {
    static std::vector<HWND> running;
    return running;
}

}  // namespace

// A dialog or box opened without a parent belongs to the innermost running modal dialog, as to
// a last active popup on Win32, so the dialog it interrupts stays disabled beneath it instead
// of the main window taking its place.
HWND winui::detail::InnermostModalDialog() {
    const std::vector<HWND>& running = RunningModals();
    // Walks from the innermost dialog outwards and passes over any that are hidden or already
    // destroyed.
    for (auto it = running.rbegin(); it != running.rend(); ++it) {
        if (::IsWindow(*it) && ::IsWindowVisible(*it)) {
            return *it;
        }
    }
    return nullptr;
}

INT_PTR CDialog::DoModal() {
    return OnGui([&]() -> INT_PTR {
        // Holds the loaded template for the whole modal run, since dialogTemplate is only a plain
        // pointer into it. A template set by InitModalIndirect takes precedence and is not held
        // here.
        std::shared_ptr<const winui::DialogTemplate> loaded;
        const winui::DialogTemplate* dialogTemplate = indirect_;
        if (dialogTemplate == nullptr) {
            loaded = TemplateOf(m_lpszTemplateName);
            dialogTemplate = loaded.get();
        }
        if (dialogTemplate == nullptr || m_hWnd != nullptr) {
            return -1;
        }
        // The owner is the top-level window of the parent; without a parent it is the innermost
        // running modal dialog, else the main window. It is disabled while the dialog runs.
        HWND owner = nullptr;
        if (m_pParentWnd != nullptr) {
            owner = TopLevelOf(m_pParentWnd->m_hWnd);
        } else if (HWND innermost = InnermostModalDialog()) {
            owner = innermost;
        } else if (CWnd* mainWnd = AfxGetMainWnd()) {
            owner = TopLevelOf(mainWnd->m_hWnd);
        }
        // Records whether this call disabled the owner. An owner already disabled, for example by
        // an outer modal dialog, must stay so when this one ends.
        bool enableOwner = false;
        if (owner != nullptr && ::IsWindowEnabled(owner)) {
            ::EnableWindow(owner, FALSE);
            enableOwner = true;
        }
        // Stays the result if creation fails before anything else sets one.
        m_nModalResult = -1;
        // Set before creation so that EndDialog, when called from OnInitDialog, goes through
        // EndModalLoop. The test after creation skips the loop if the flag is gone by then.
        m_nFlags |= WF_CONTINUEMODAL;
        if (CreateFromTemplate(*dialogTemplate, owner)) {
            if (m_nFlags & WF_CONTINUEMODAL) {
                // Copied because m_hWnd may have changed by the time the loop returns, and the
                // list entry must still be found by its value.
                HWND self = m_hWnd;
                RunningModals().push_back(self);
                ShowWindow(SW_SHOWNORMAL);
                winui::ModalRun run;
                run.hwnd = m_hWnd;
                run.templateId = dialogTemplate->id;
                run.caption = dialogTemplate->caption;
                DescribeModalRun(run);
                AnnounceModalRun(run);
                RunModalLoop();
                std::vector<HWND>& running = RunningModals();
                running.erase(std::remove(running.begin(), running.end(), self), running.end());
            }
            if (m_hWnd != nullptr) {
                ::SetWindowPos(
                    m_hWnd, nullptr, 0, 0, 0, 0,
                    SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
            }
        }
        // The owner is enabled before the dialog is destroyed. If it were still disabled then,
        // Windows would pass activation to some other window.
        if (enableOwner) {
            ::EnableWindow(owner, TRUE);
        }
        // Activation returns to the owner when it takes input again; an owner that stays
        // disabled (an outer modal dialog runs) must not come up over that dialog.
        if (owner != nullptr && ::IsWindowVisible(owner) && ::IsWindowEnabled(owner)) {
            ::SetActiveWindow(owner);
        } else if (HWND innermost = InnermostModalDialog()) {
            ::SetActiveWindow(innermost);
        }
        DestroyWindow();
        return m_nModalResult;
    });
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0) {
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpszTemplateName));
    }
    return OnGui([&]() -> BOOL {
        // The shared pointer keeps the template alive until CreateIndirect has returned; the
        // window is complete by then.
        std::shared_ptr<const winui::DialogTemplate> dialogTemplate = TemplateOf(lpszTemplateName);
        if (!dialogTemplate) {
            return FALSE;
        }
        return CreateIndirect(dialogTemplate.get(), pParentWnd);
    });
}

BOOL CDialog::CreateIndirect(const winui::DialogTemplate* dialogTemplate, CWnd* pParentWnd) {
    if (dialogTemplate == nullptr) {
        return FALSE;
    }
    return OnGui([&]() -> BOOL {
        // An object can hold one window at a time, so a second Create fails and leaves the first
        // dialog untouched.
        if (m_hWnd != nullptr) {
            return FALSE;
        }
        CWnd* parent = pParentWnd ? pParentWnd : AfxGetMainWnd();
        m_pParentWnd = parent;
        if (!CreateFromTemplate(*dialogTemplate, parent ? parent->m_hWnd : nullptr)) {
            return FALSE;
        }
        // Without WS_VISIBLE in the template the dialog stays hidden, and the caller has to show
        // it.
        if (dialogTemplate->style & WS_VISIBLE) {
            ShowWindow(SW_SHOWNORMAL);
        }
        return TRUE;
    });
}

BOOL CDialog::InitModalIndirect(const winui::DialogTemplate* dialogTemplate, CWnd* pParentWnd) {
    // Only the pointer is stored, so the template must stay valid until DoModal has returned.
    indirect_ = dialogTemplate;
    m_pParentWnd = pParentWnd;
    return dialogTemplate != nullptr;
}

void CDialog::EndDialog(int nResult) {
    OnGui([&] {
        // Either flag means DoModal is active, in its loop or still creating the window, and its
        // loop must be told the result. A modeless dialog skips this step.
        if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) {
            EndModalLoop(nResult);
        }
        ::EndDialog(m_hWnd, nResult);
    });
}

BOOL CDialog::OnInitDialog() {
    // Fills the controls from the dialog's data. If that fails the dialog ends with -1; otherwise
    // TRUE asks CreateFromTemplate to set focus to the first tab stop.
    if (!UpdateData(FALSE)) {
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnOK() {
    // When the controls' contents cannot be taken over, the dialog stays open so the user can
    // correct them.
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    // The result travels back through SendMessage to CreateFromTemplate, where zero means the
    // handler has set the focus itself.
    return OnInitDialog();
}

void CDialog::DescribeModalRun(winui::ModalRun&) const {}

// With a zero lParam, WM_NEXTDLGCTL reads wParam as a direction: 0 is the next control, nonzero
// the previous. With a TRUE lParam, as in GotoDlgCtrl, wParam is the control's handle.
void CDialog::NextDlgCtrl() const {
    ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}
void CDialog::PrevDlgCtrl() const {
    ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    if (pWndCtrl != nullptr) {
        ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), TRUE);
    }
}

void CDialog::SetDefID(UINT nID) {
    ::SendMessage(m_hWnd, DM_SETDEFID, nID, 0);
}
DWORD CDialog::GetDefID() const {
    return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0));
}
void CDialog::MapDialogRect(LPRECT lpRect) const {
    ::MapDialogRect(m_hWnd, lpRect);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg)) {
        return TRUE;
    }
    // Esc in a multi-line edit of a dialog whose Cancel is missing or enabled cancels the dialog.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_CANCEL) &&
        (::GetWindowLongPtr(pMsg->hwnd, GWL_STYLE) & ES_MULTILINE)) {
        // The class name has to be checked as well, because the bit for ES_MULTILINE means
        // something else in other window classes. A name too long for the buffer is cut and cannot
        // match "Edit".
        char className[16] = {};
        ::GetClassName(pMsg->hwnd, className, sizeof className);
        if (CString(className).CompareNoCase("Edit") == 0 && ::IsChild(m_hWnd, pMsg->hwnd)) {
            HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
            if (cancel == nullptr || ::IsWindowEnabled(cancel)) {
                // Sent as the command a Cancel button would send, so it reaches OnCancel through
                // the message map even when the dialog has no such button.
                SendMessage(WM_COMMAND, IDCANCEL, 0);
                return TRUE;
            }
        }
    }
    return PreTranslateInput(pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    // Menu commands a dialog does not handle go to its owner and then to the application.
    bool command = nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI;
    // Only ids from 0x8000 to 0xDFFF travel on. Control ids such as IDOK, which is 1, end here, so
    // a dialog's buttons never trigger commands in its owner.
    if (!command || nID < 0x8000 || nID > 0xDFFF) {
        return FALSE;
    }
    // The owner is asked before the application. The comparison with this prevents endless
    // recursion.
    if (CWnd* owner = GetParent(); owner != nullptr && owner != this) {
        if (owner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
            return TRUE;
        }
    }
    if (CWinApp* app = AfxGetApp()) {
        return app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    return FALSE;
}
