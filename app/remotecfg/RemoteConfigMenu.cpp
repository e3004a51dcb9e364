/*
 * Runs a dialog whose static labels act as a menu: a click on a label becomes a WM_COMMAND sent to
 * the parent window. One table drives control binding, label texts and click forwarding, so a
 * label is added or changed there. Once the dialog has been initialised, the entries can be fitted
 * to a recorder type, which hides some labels and closes the gaps they leave. The saved label
 * positions and the flag for closed rows carry over between such calls, so the original layout can
 * be restored.
 */
#include "remotecfg/RemoteConfigMenu.h"

#include <algorithm>

#include "core/LangTable.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/WinApp.h"

namespace {

struct MenuLabel {
    UINT id;
    int textId;
    // Zero means the label sends its own id.
    UINT forwards;  // headings forward the first label of their row
};

// Every label and heading with its text, in template order.
constexpr MenuLabel kLabels[CRemoteConfigMenu::kLabelCount] = {
    {1129, 416, 1130}, {1130, 448, 0},    {1131, 458, 0},    {1132, 466, 0}, {1142, 346, 1171},
    {1127, 346, 0},    {1171, 574, 0},    {1151, 577, 0},    {1145, 317, 0}, {1144, 575, 0},
    {1146, 576, 0},    {1139, 420, 1140}, {1140, 420, 0},    {1138, 553, 0}, {1137, 414, 0},
    {1784, 976, 0},    {1125, 550, 1127}, {1141, 421, 0},    {1128, 552, 0}, {1147, 425, 1148},
    {1148, 428, 0},    {1149, 426, 0},    {1150, 432, 0},    {1152, 433, 0}, {1153, 434, 0},
    {1154, 436, 1155}, {1155, 436, 0},    {1640, 300, 0},    {1158, 580, 0}, {1157, 579, 0},
    {1159, 571, 0},    {1156, 578, 0},    {1160, 439, 1161}, {1161, 439, 0}, {1162, 581, 1163},
    {1164, 581, 0},    {1163, 572, 0},    {1665, 961, 0},    {2206, 853, 0},
};

// Used only to pick the font. These are the same ids that have a nonzero forwards value in
// kLabels, so keep the two in step.
constexpr UINT kHeadings[] = {1125, 1129, 1139, 1142, 1147, 1154, 1160, 1162};
// Order matters in both rows: index 0 is the label that gets hidden, and the others move up one
// place each. The loops below rely on four entries per row.
constexpr UINT kAlarmRow[] = {1148, 1149, 1150, 1152};
constexpr UINT kNetworkRow[] = {1640, 1158, 1157, 1159};

// Recorders without sensor inputs and sub stream.
bool LacksSensorEntries(std::uint8_t code) {
    constexpr std::uint8_t codes[] = {12,  22,  32,  52,  55,  62,  72,  82,  92,  94,
                                      102, 104, 108, 109, 110, 112, 122, 132, 142, 152};
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

}  // namespace

BEGIN_MESSAGE_MAP(CRemoteConfigMenu, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CRemoteConfigMenu::CRemoteConfigMenu(CWnd* parent) : CDialog(IDD, parent) {}

void CRemoteConfigMenu::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    for (int i = 0; i < kLabelCount; ++i) {
        // labels_ shares its index with kLabels.
        DDX_Control(pDX, static_cast<int>(kLabels[i].id), labels_[i]);
    }
}

BOOL CRemoteConfigMenu::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(RGB(34, 39, 59));
    headingFont_.CreateFont(17, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                            "幼圆");
    labelFont_.CreateFont(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                          "幼圆");
    for (const MenuLabel& label : kLabels) {
        SetDlgItemLangText(this, static_cast<int>(label.id), label.textId);
    }
    // These stay hidden, as no later call shows them again. Heading 1162 still forwards 1163, so
    // that command remains reachable although its own label is hidden.
    for (UINT hidden : {1156u, 1146u, 1144u, 1163u, 1153u}) {
        if (CWnd* item = GetDlgItem(static_cast<int>(hidden)); item != nullptr) {
            item->ShowWindow(SW_HIDE);
        }
    }
    if (CWnd* sensor = GetDlgItem(1148); sensor != nullptr) {
        sensor->ShowWindow(SW_SHOW);
    }
    // A newly created window has its labels at the template positions, so places saved for an
    // earlier window no longer apply.
    alarmPlaces_ = {};
    networkPlaces_ = {};
    rowsClosed_ = false;
    return TRUE;
}

// The place is in client coordinates of the dialog, as MoveWindow expects for a child window.
void CRemoteConfigMenu::MoveLabel(UINT id, const CRect& place) {
    if (CWnd* item = GetDlgItem(static_cast<int>(id)); item != nullptr) {
        item->MoveWindow(&place);
    }
}

void CRemoteConfigMenu::ShowEntriesForDeviceType(std::uint8_t code) {
    auto show = [&](UINT id, bool visible) {
        if (CWnd* item = GetDlgItem(static_cast<int>(id)); item != nullptr) {
            item->ShowWindow(visible ? SW_SHOW : SW_HIDE);
        }
    };
    if (LacksSensorEntries(code)) {
        // Snap goes with type 104 only; it comes back after such a recorder.
        show(1784, code != 104);
        show(1148, false);
        show(1640, false);
        // Positions are measured only while the rows are open. With code 12 followed by 22, a
        // second measurement would store the shifted places as the originals and the layout could
        // not be restored.
        if (!rowsClosed_) {
            for (int i = 0; i < 4; ++i) {
                GetDlgItem(static_cast<int>(kAlarmRow[i]))->GetWindowRect(&alarmPlaces_[i]);
                // GetWindowRect delivers screen coordinates, while MoveLabel needs client ones.
                ScreenToClient(&alarmPlaces_[i]);
                GetDlgItem(static_cast<int>(kNetworkRow[i]))->GetWindowRect(&networkPlaces_[i]);
                ScreenToClient(&networkPlaces_[i]);
            }
            // Each label after the hidden one takes the place of the one before it.
            for (int i = 1; i < 4; ++i) {
                // For example, 1149 moves to the place of 1148, 1150 to that of 1149 and 1152 to
                // that of 1150, leaving the last place empty.
                MoveLabel(kAlarmRow[i], alarmPlaces_[i - 1]);
                MoveLabel(kNetworkRow[i], networkPlaces_[i - 1]);
            }
            rowsClosed_ = true;
        }
        return;
    }
    show(1784, true);
    show(1148, true);
    show(1640, true);
    if (rowsClosed_) {
        // Starts at 1 because the label at index 0 was only hidden, never moved.
        for (int i = 1; i < 4; ++i) {
            MoveLabel(kAlarmRow[i], alarmPlaces_[i]);
            MoveLabel(kNetworkRow[i], networkPlaces_[i]);
        }
        rowsClosed_ = false;
    }
}

BOOL CRemoteConfigMenu::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = LOWORD(wParam);
    // Label 1128 is left to the base class and sends nothing to the parent from here.
    if (HIWORD(wParam) == STN_CLICKED && id != 1128) {
        for (const MenuLabel& label : kLabels) {
            if (label.id == id) {
                CWnd* frame = GetParent();
                if (frame != nullptr) {
                    // The parent gets a bare id with a zero high word, like a menu command.
                    // Clicking heading 1129 sends 1130, exactly as clicking label 1130 does.
                    // SendMessage returns only after the parent has handled it.
                    frame->SendMessage(WM_COMMAND, label.forwards != 0 ? label.forwards : id, 0);
                }
                return TRUE;
            }
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

// The base class is not called, so Esc does not close this dialog by itself. The request is posted
// to the main window, which handles it after this method has returned.
void CRemoteConfigMenu::OnCancel() {
    if (CWnd* main = AfxGetMainWnd(); main != nullptr) {
        main->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

HBRUSH CRemoteConfigMenu::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (pWnd != nullptr && pWnd != this) {
        UINT id = static_cast<UINT>(pWnd->GetDlgCtrlID());
        bool heading =
            std::find(std::begin(kHeadings), std::end(kHeadings), id) != std::end(kHeadings);
        // The font is set on the DC at each paint, so both font members must live as long as the
        // labels are drawn.
        pDC->SelectObject(heading ? &headingFont_ : &labelFont_);
    }
    if (nCtlColor == CTLCOLOR_DLG) {
        // brush_ keeps ownership of the handle, so it has to outlive the painting.
        return static_cast<HBRUSH>(brush_.m_hObject);
    }
    if (nCtlColor == CTLCOLOR_STATIC) {
        // Transparent text mode and the hollow brush work together to let the dialog's dark
        // background show through behind the white text.
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(RGB(255, 255, 255));
        return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
    }
    return brush;
}
