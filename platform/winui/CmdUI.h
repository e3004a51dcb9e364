#pragma once

// CCmdUI: the state update of one command's user interface (ON_UPDATE_COMMAND_UI).

#include "winui/WinDef.h"

class CCmdTarget;
class CMenu;
class CWnd;

class CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;  // the menu the item is in, when it is a menu item
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;  // the control, when it is a control
    UINT m_nIndexMax = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(const char* lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }
    // Asks the target for the state; without a handler the item is disabled when
    // bDisableIfNoHndler and nothing handles the command.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    // Menu items are updated by the menu classes through these hooks.
    using MenuHook = void (*)(CCmdUI& ui, int what, int value, const char* text);
    static MenuHook& MenuUpdater();
};

// Only records whether the command is enabled (the check before a menu command is routed).
class CTestCmdUI : public CCmdUI {
public:
    BOOL m_bEnabled = TRUE;
    void Enable(BOOL bOn) override {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(const char*) override {}
};
