/*
 * Applies a command's enabled, checked and text state to a menu item through the MenuUpdater hook,
 * or to a control through window calls. DoUpdate asks the target for that state and disables a
 * command that nobody handles.
 */
#include "CmdUI.h"

#include "User32.h"
#include "Wnd.h"

// One hook shared by all updates; while it is null, menu changes are dropped.
CCmdUI::MenuHook& CCmdUI::MenuUpdater() {
    static MenuHook hook = nullptr;
    return hook;
}

void CCmdUI::Enable(BOOL bOn) {
    if (m_pMenu != nullptr) {
        if (MenuUpdater()) {
            MenuUpdater()(*this, 0, bOn, nullptr);
        }
    } else if (m_pOther != nullptr) {
        // A disabled control must not keep the focus.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
            if (CWnd* parent = m_pOther->GetParent()) {
                ::SendMessage(parent->m_hWnd, WM_NEXTDLGCTL, 0, FALSE);
            }
        }
        m_pOther->EnableWindow(bOn);
    }
    // Tells DoUpdate that a handler has decided, so it does not apply its default.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pMenu != nullptr) {
        if (MenuUpdater()) {
            MenuUpdater()(*this, 1, nCheck, nullptr);
        }
    } else if (m_pOther != nullptr &&
               (::SendMessage(m_pOther->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) {
        ::SendMessage(m_pOther->m_hWnd, BM_SETCHECK, static_cast<WPARAM>(nCheck), 0);
    }
}

void CCmdUI::SetRadio(BOOL bOn) {
    if (m_pMenu != nullptr && MenuUpdater()) {
        MenuUpdater()(*this, 2, bOn, nullptr);
        return;
    }
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(const char* lpszText) {
    if (m_pMenu != nullptr) {
        if (MenuUpdater()) {
            MenuUpdater()(*this, 3, 0, lpszText);
        }
    } else if (m_pOther != nullptr) {
        m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (m_nID == 0 || (m_nID >= 0xF000 && m_nID < 0xF1F0)) {
        return TRUE;  // separators and system commands are not updated
    }
    m_bEnableChanged = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        // Passing info makes this a query, so the command itself does not run. A command with a
        // handler but no update handler is thus enabled.
        AFX_CMDHANDLERINFO info{nullptr, nullptr};
        BOOL hasHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(hasHandler);
    }
    return handled;
}
