/*
 * Runs the PTZ panel: it sets up the buttons, speed slider and preset list and turns button
 * messages into command codes. A press or release arrives with the control id, CodeOf looks that
 * id up in kButtons, and the code goes to SendPtzCommand, which just records it for LastCommand.
 * The slider and the preset list are filled in OnInitDialog but play no part in the codes sent.
 */
#include "tvwall/TvWallPtz.h"

#include "controls/ButtonMessages.h"
#include "core/LangTable.h"
#include "winui/DataExchange.h"

namespace {

struct PadButton {
    int id;
    int code;
    int caption;  // string index; 0: a pad arrow without text
};
// OnInitDialog pairs row i with buttons_[i], so the table must keep as many rows as that array has
// elements, 15. Fewer rows would be read past their end.
constexpr PadButton kButtons[] = {
    {1030, 0, 0},    {1018, 1, 0},    {1017, 2, 0},    {1028, 3, 0},    {1027, 4, 0},
    {1020, 5, 0},    {1024, 6, 0},    {1022, 7, 0},    {1026, 8, 0},    {1016, 9, 366},
    {1031, 10, 367}, {1014, 11, 365}, {1015, 12, 364}, {1032, 13, 368}, {1033, 14, 369},
};

int CodeOf(int id) {
    for (const auto& button : kButtons) {
        if (button.id == id) {
            return button.code;
        }
    }
    // Zero is a real code, so an unknown id needs a negative result.
    return -1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTvWallPtz, CDialog)
ON_MESSAGE(WM_BUTTON_PRESSED, &CTvWallPtz::OnButtonPressed)
ON_MESSAGE(WM_BUTTON_RELEASED, &CTvWallPtz::OnButtonReleased)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CTvWallPtz::CTvWallPtz(CWnd* pParent) : CDialog(IDD, pParent) {}

CTvWallPtz::~CTvWallPtz() = default;

void CTvWallPtz::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kSpeedId, speed_);
    DDX_Control(pDX, kPresetListId, presets_);
}

BOOL CTvWallPtz::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kBrushColour);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i].SubclassDlgItem(kButtons[i].id, this);
        if (kButtons[i].caption != 0) {
            buttons_[i].SetWindowText(GetLangTable().GetLangText(kButtons[i].caption).c_str());
        }
    }
    speed_.SetRange(1, 8);
    speed_.SetPos(5);
    presets_.SetExtendedStyle(presets_.GetExtendedStyle() | LVS_EX_FULLROWSELECT |
                              LVS_EX_GRIDLINES);
    // A list view left-aligns its first column whatever format is asked for, so an empty column of
    // width 0 takes that place and the two visible ones can be centred.
    presets_.InsertColumn(0, "", LVCFMT_CENTER, 0);
    presets_.InsertColumn(1, GetLangTable().GetLangText(341).c_str(), LVCFMT_CENTER, 50);
    presets_.InsertColumn(2, GetLangTable().GetLangText(347).c_str(), LVCFMT_CENTER, 150);
    for (int row = 0; row < 128; ++row) {
        CString number;
        // Rows count from 0 and presets from 1: row 0 shows 1 and row 127 shows 128.
        number.Format("%2d", row + 1);
        presets_.InsertItem(row, "");
        presets_.SetItemText(row, 1, number);
    }
    presets_.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    return TRUE;
}

// Cancel is handed on to the main window as a posted command; the panel does not close itself.
void CTvWallPtz::OnCancel() {
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

int CTvWallPtz::SendPtzCommand(int code) {
    lastCommand_ = code;
    return 1;
}

LRESULT CTvWallPtz::OnButtonPressed(WPARAM wParam, LPARAM) {
    const int code = CodeOf(static_cast<int>(wParam));
    if (code >= 0) {
        SendPtzCommand(code);
    }
    return 0;
}

LRESULT CTvWallPtz::OnButtonReleased(WPARAM wParam, LPARAM) {
    // Releasing a button sends 0: pressing 1018 sends 1 and letting go sends 0. The centre button
    // is left out because its press has already sent 0. Ids not in the table are ignored.
    if (static_cast<int>(wParam) != kCentreId && CodeOf(static_cast<int>(wParam)) >= 0) {
        SendPtzCommand(0);
    }
    return 0;
}

HBRUSH CTvWallPtz::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_DLG) {
        return static_cast<HBRUSH>(brush_.GetSafeHandle());
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
