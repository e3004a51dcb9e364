/*
 * Finds the handler for a command in a chain of message maps and calls it. OnCmdMsg splits the
 * notification code, FindMessageEntry searches from the object's own class towards the root, and
 * the entry's function gets the call. The wait cursor methods work on Qt's stack of override
 * cursors.
 */
#include "CmdTarget.h"

#include "WinUser.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
// A null pfn ends an entry list, so this one is empty.
const AFX_MSGMAP_ENTRY kNoEntries[] = {{0, 0, 0, 0, nullptr}};
const AFX_MSGMAP kRootMap = {nullptr, &kNoEntries[0]};
}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    return &kRootMap;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return &kRootMap;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code,
                                                     UINT id) {
    // The derived class comes first, so its entry hides a base class entry for the same command.
    for (; map != nullptr; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn != nullptr; ++entry) {
            if (entry->nMessage == message && entry->nCode == code && id >= entry->nID &&
                id <= entry->nLastID) {
                return entry;
            }
        }
        if (map->pfnGetBaseMap == nullptr) {
            break;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    UINT message = 0;
    UINT code = static_cast<UINT>(nCode);
    // An update request is a code of its own and must not be split. Otherwise 0x004E0005 gives
    // WM_NOTIFY with code 5, and plain 5 gives WM_COMMAND with code 5.
    if (nCode != CN_UPDATE_COMMAND_UI) {
        message = HIWORD(static_cast<DWORD>(nCode));
        code = LOWORD(static_cast<DWORD>(nCode));
    }
    if (message == 0) {
        message = WM_COMMAND;
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), message, code, nID);
    if (entry == nullptr) {
        return FALSE;
    }
    // With pHandlerInfo the call is a query: the handler is reported but not run.
    if (pHandlerInfo != nullptr) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pEntry = entry;
        return TRUE;
    }
    winui::MessageCall call;
    call.message = message;
    call.id = nID;
    call.code = code;
    call.extra = pExtra;
    return entry->pfn(this, call);
}

void CCmdTarget::BeginWaitCursor() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CCmdTarget::EndWaitCursor() {
    if (QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::restoreOverrideCursor();
    }
}

void CCmdTarget::RestoreWaitCursor() {
    // Adds no second level, so one EndWaitCursor still suffices.
    if (QGuiApplication::overrideCursor() == nullptr) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
}
