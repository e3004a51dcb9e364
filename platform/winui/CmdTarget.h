#pragma once

// CCmdTarget: the root of everything that has a message map.

#include "winui/WinDef.h"

namespace winui {
// What a message-map entry's handler receives and returns.
struct MessageCall {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT id = 0;            // commands and notifications: the control or command id
    UINT code = 0;          // commands: the notification code; WM_CTLCOLOR: the control kind
    void* extra = nullptr;  // CCmdUI* or AFX_NOTIFY*
    LRESULT result = 0;
};
}  // namespace winui

class CCmdTarget;
using AFX_MSGHANDLER = BOOL (*)(CCmdTarget* target, winui::MessageCall& call);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    AFX_MSGHANDLER pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    const AFX_MSGMAP_ENTRY* pEntry;
};

#define DECLARE_MESSAGE_MAP()                         \
protected:                                            \
    static const AFX_MSGMAP* GetThisMessageMap();     \
    const AFX_MSGMAP* GetMessageMap() const override; \
                                                      \
private:

// Run-time class information is declared by the Parts but nothing depends on it.
#define DECLARE_DYNAMIC(className)
#define IMPLEMENT_DYNAMIC(className, baseClassName)
#define DECLARE_DYNCREATE(className)
#define IMPLEMENT_DYNCREATE(className, baseClassName)

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // Routes a command (nCode CN_COMMAND or a control notification, HIWORD the message for
    // WM_NOTIFY and reflected notifications) or an update request (CN_UPDATE_COMMAND_UI).
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // Finds the entry of a map chain for a message, code and id; nullptr when none.
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code,
                                                    UINT id);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};
