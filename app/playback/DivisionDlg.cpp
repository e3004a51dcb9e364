/*
 * Turns a click on one of seven buttons into a split code for the live worker. kButtons ties each
 * button id to its code and bitmaps; OnInitDialog uses it to dress the buttons and SplitCodeOf to
 * look codes up. OnSplitButton sends the code, waits for the answer, stores the code in splitMode_
 * and then asks the main window to refresh its labels.
 */
#include "playback/DivisionDlg.h"

#include "core/BusTypes.h"
#include "core/MessageBus.h"
#include "mainwnd/services/MainWndServices.h"

namespace {

struct SplitButton {
    UINT id;
    std::uint32_t code;
    UINT hotBitmap;
    UINT normalBitmap;
};

// Left to right as the template places them.
constexpr SplitButton kButtons[7] = {
    {1061, 0x10000, 297, 295},  {1062, 0x20000, 299, 298}, {1063, 0x80000, 301, 300},
    {1066, 0x100000, 690, 689}, {1064, 0x80001, 303, 302}, {1067, 0x100001, 692, 691},
    {1065, 0x100002, 305, 304},
};

}  // namespace

BEGIN_MESSAGE_MAP(CDivisionDlg, CDialog)
ON_COMMAND_RANGE(CDivisionDlg::kFirstButtonId, CDivisionDlg::kLastButtonId,
                 &CDivisionDlg::OnSplitButton)
ON_WM_ACTIVATE()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDivisionDlg::CDivisionDlg(CWnd* parent) : CDialog(IDD, parent) {}

std::uint32_t CDivisionDlg::SplitCodeOf(UINT buttonId) {
    // Searched by id because the ids do not rise steadily along the table: 1066 stands between
    // 1063 and 1064. None of the codes is 0, which leaves 0 free to mean not found.
    for (const SplitButton& button : kButtons) {
        if (button.id == buttonId) {
            return button.code;
        }
    }
    return 0;
}

BOOL CDivisionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(RGB(50, 58, 81));
    for (std::size_t i = 0; i < std::size(kButtons); ++i) {
        CButtonST& button = buttons_[i];
        // buttons_ follows the table's order, not the ids, so entry 3 is button 1066.
        button.SubclassDlgItem(static_cast<int>(kButtons[i].id), this);
        button.SetBitmaps(kButtons[i].hotBitmap, 0, kButtons[i].normalBitmap, 0);
        button.DrawBorder(FALSE);
        button.DrawTransparent();
    }
    return TRUE;
}

void CDivisionDlg::OnSplitButton(UINT id) {
    const std::uint32_t code = SplitCodeOf(id);
    if (code == 0) {
        return;
    }
    SplitModeRequest request{code, 1, 0};
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_SPLIT_MODE, &request,
                                sizeof(request), answer);
    // The answer's content is not used, but the message still has to be released.
    GetMessageBus().FreeMessage(answer);
    // Stored before the post, so that a handler of the refresh finds the new code.
    splitMode_ = code;
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
    }
}

void CDivisionDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    CDialog::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE) {
        ShowWindow(SW_HIDE);
    }
}

HBRUSH CDivisionDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (controlType == CTLCOLOR_DLG) {
        return brush_;
    }
    if (controlType == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        return brush_;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}
