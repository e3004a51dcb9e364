/*
 * Turns a click on a menu label into a message to the parent window. One table ties a label's
 * control id to its text and its message: the dialog's start goes through it to write the texts,
 * and the command handler searches it for the message. A command that matches no label goes on to
 * the base page.
 */
#include "ipcpages/IpcMenuPage.h"

#include "winui/DC.h"

BEGIN_MESSAGE_MAP(CRemoteIPCMenu, CIpcPage)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CRemoteIPCMenu::CRemoteIPCMenu() : CIpcPage(IDD, IpcLook::Grey) {}

// Built once, on the first call. Control ids must stay unique, since the search stops at the first
// match; text ids may repeat, as 996 does.
const std::array<CRemoteIPCMenu::Entry, 31>& CRemoteIPCMenu::Entries() {
    static const std::array<Entry, 31> entries = {{
        {1758, 966, WM_IPC_OPEN_ENCODE},
        {1759, 967, WM_IPC_OPEN_NETWORK},
        {1760, 968, WM_IPC_OPEN_TIME},
        {1761, 969, WM_IPC_OPEN_PTZ},
        {1762, 970, WM_IPC_OPEN_RECORD},
        {1763, 171, WM_IPC_OPEN_DISK},
        {1821, 353, WM_IPC_OPEN_LOG},
        {1764, 995, WM_IPC_OPEN_OSD},
        {1765, 143, WM_IPC_OPEN_DEVICE_INFO},
        {1840, 142, WM_IPC_OPEN_DEFAULT},
        {1841, 136, WM_IPC_OPEN_RESTART},
        {1844, 129, WM_IPC_OPEN_UPGRADE},
        {1845, 126, WM_IPC_OPEN_RUN_STATE},
        {1858, 116, WM_IPC_OPEN_VERSION},
        {1859, 998, WM_IPC_OPEN_PPPOE},
        {1860, 579, WM_IPC_OPEN_DDNS},
        {1861, 580, WM_IPC_OPEN_MAIL},
        {1862, 997, WM_IPC_OPEN_CAPTURE},
        {1863, 317, WM_IPC_OPEN_AUDIO},
        {1864, 442, WM_IPC_OPEN_USER},
        {1865, 996, WM_IPC_OPEN_ISP},
        {1866, 577, WM_IPC_OPEN_PRIVACY_MASK},
        {1867, 379, WM_IPC_OPEN_MOTION},
        {1868, 1021, WM_IPC_OPEN_IO_ALARM},
        {1979, 1003, WM_IPC_OPEN_FTP},
        {1993, 1016, WM_IPC_OPEN_WIFI},
        {1999, 1020, WM_IPC_OPEN_COLOR_TO_BLACK},
        {1869, 996, WM_IPC_OPEN_DOME_ISP},
        {1870, 27, WM_IPC_OPEN_IR_LIGHT},
        {1766, 441, WM_IPC_OPEN_PTZ_ADVANCE},
        {2179, 1043, WM_IPC_OPEN_PIR},
    }};
    return entries;
}

UINT CRemoteIPCMenu::MessageOfLabel(int label) {
    for (const Entry& entry : Entries()) {
        if (entry.label == label) {
            return entry.message;
        }
    }
    return 0;
}

BOOL CRemoteIPCMenu::OnInitDialog() {
    CIpcPage::OnInitDialog();
    for (const Entry& entry : Entries()) {
        SetLabels({{entry.label, entry.textId}});
    }
    return TRUE;
}

BOOL CRemoteIPCMenu::OnCommand(WPARAM wParam, LPARAM lParam) {
    // STN_CLICKED is 0, a code that button clicks carry too, so the label lookup is what really
    // decides. Enter arrives as IDOK, which is 1 and no label's id, and so reaches the base.
    if (HIWORD(wParam) == STN_CLICKED) {
        if (UINT message = MessageOfLabel(LOWORD(wParam)); message != 0) {
            if (CWnd* frame = GetParent(); frame != nullptr) {
                frame->SendMessage(message, 0, 0);
            }
            // The click counts as handled even when there is no parent to tell.
            return TRUE;
        }
    }
    return CIpcPage::OnCommand(wParam, lParam);
}

HBRUSH CRemoteIPCMenu::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // The base goes first: it sets the text colour and transparent background of labels and
    // supplies the brush returned here.
    HBRUSH brush = CIpcPage::OnCtlColor(pDC, pWnd, nCtlColor);
    // The menu keeps its labels' own font and paints them with the page font.
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SelectObject(&font_);
    }
    return brush;
}
