/*
 * Edits a private copy of a recorder channel's preset block in a checkbox list and sends it to the
 * recorder on Apply. SetPresetBlock has to run before the dialog opens, because OnInitDialog fills
 * the rows from the copy. Names enter the copy when the edit loses focus, while the check marks
 * stay in the list until OnOK collects them. The caller's block changes only after a successful
 * write, so Cancel or a failed write leaves it as it was.
 */
#include "live/SetPreset.h"

#include <cstdio>

#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "corvane/DvrConfig.h"
#include "live/LiveColours.h"

BEGIN_MESSAGE_MAP(CSetPreset, CMyDialog)
ON_WM_CTLCOLOR()
ON_NOTIFY(NM_DBLCLK, CSetPreset::kList, &CSetPreset::OnListDblClk)
ON_EN_KILLFOCUS(CSetPreset::kNameEdit, &CSetPreset::OnNameEditDone)
ON_BN_CLICKED(CSetPreset::kAllButton, &CSetPreset::OnSelectAll)
ON_BN_CLICKED(CSetPreset::kInvertButton, &CSetPreset::OnInvert)
END_MESSAGE_MAP()

CSetPreset::CSetPreset(const PtzContext& context, CWnd* parent)
    : CMyDialog(IDD, parent), context_(context) {}

// A null block gives the dialog a default one to edit. Otherwise the pointer is kept and has to
// stay valid until the dialog closes, since OnOK writes through it.
BOOL CSetPreset::SetPresetBlock(std::int32_t deviceId, std::int32_t channel,
                                PtzPresetBlock* block) {
    deviceId_ = deviceId;
    channel_ = channel;
    callerBlock_ = block;
    block_ = block != nullptr ? *block : PtzPresetBlock{};
    return TRUE;
}

BOOL CSetPreset::OnInitDialog() {
    CMyDialog::OnInitDialog();
    SetWindowText(PtzText(912));
    list_.SubclassDlgItem(kList, this);
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES |
                           LVS_EX_GRIDLINES);
    list_.SkinScrollBars();
    edit_.SubclassDlgItem(kNameEdit, this);
    // The edit stays a child of the dialog, whose handlers take its notifications, and is
    // placed over the cell being edited.
    edit_.ShowWindow(SW_HIDE);
    const struct {
        int id;
        int caption;
    } buttons[] = {{kAllButton, 404}, {kInvertButton, 405}, {IDOK, 479}, {IDCANCEL, 289}};
    for (int i = 0; i < 4; ++i) {
        buttons_[i].SubclassDlgItem(static_cast<UINT>(buttons[i].id), this);
        SetUpBoxButton(buttons_[i], buttons[i].caption);
    }
    CRect area;
    list_.GetClientRect(&area);
    const int third = area.Width() / 3;
    list_.InsertColumn(0, "", LVCFMT_CENTER, 0);
    list_.InsertColumn(1, PtzText(402), LVCFMT_CENTER, third);
    list_.InsertColumn(2, PtzText(341), LVCFMT_CENTER, third);
    list_.InsertColumn(3, PtzText(347), LVCFMT_CENTER, third - 5);
    // Row i shows block_.items[i], and OnNameEditDone and OnOK map rows back by the same index, so
    // the rows have to keep this order. Numbers are stored from 0 and shown from 1: item.number 0
    // appears as 1.
    for (std::size_t i = 0; i < kPresetCount; ++i) {
        const PtzPresetItem& item = block_.items[i];
        const int row = list_.InsertItem(static_cast<int>(i), "");
        char number[16];
        std::snprintf(number, sizeof(number), "%2d", item.number + 1);
        list_.SetItemText(row, 2, number);
        list_.SetItemText(row, 3, item.name.c_str());
        list_.SetCheck(row, item.enabled != 0);
    }
    return TRUE;
}

// Enter and Escape would otherwise reach the dialog as IDOK and IDCANCEL, so a key pressed while
// typing a name would send the block or drop the changes.
BOOL CSetPreset::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        return TRUE;
    }
    return CMyDialog::PreTranslateMessage(msg);
}

HBRUSH CSetPreset::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (HBRUSH brush = LivePaneColour(dc, controlType)) {
        return brush;
    }
    return CMyDialog::OnCtlColor(dc, wnd, controlType);
}

void CSetPreset::OnListDblClk(NMHDR*, LRESULT* result) {
    *result = 0;
    LVHITTESTINFO hit{};
    const DWORD position = ::GetMessagePos();
    // Screen coordinates are negative left of or above the primary monitor. The cast to short
    // keeps the sign: a low word of 65526 is x = -10.
    hit.pt = CPoint(static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position)));
    list_.ScreenToClient(&hit.pt);
    list_.SubItemHitTest(&hit);
    if (hit.iItem < 0) {
        return;
    }
    editRow_ = hit.iItem;
    editColumn_ = hit.iSubItem > 0 ? hit.iSubItem : 3;
    CRect cell;
    list_.GetSubItemRect(editRow_, editColumn_, LVIR_LABEL, cell);
    // The cell goes from list to screen to dialog coordinates, because the edit is positioned
    // relative to the dialog.
    list_.ClientToScreen(&cell);
    ScreenToClient(&cell);
    edit_.SetWindowPos(nullptr, cell.left, cell.top, cell.Width(), cell.Height(), 0);
    CString text = list_.GetItemText(editRow_, editColumn_);
    edit_.SetWindowText(text.Left(127));
    edit_.ShowWindow(SW_SHOW);
    edit_.SetFocus();
}

void CSetPreset::OnNameEditDone() {
    if (editRow_ < 0) {
        return;
    }
    CString text;
    edit_.GetWindowText(text);
    edit_.ShowWindow(SW_HIDE);
    list_.SetItemText(editRow_, editColumn_, text);
    if (editRow_ < static_cast<int>(kPresetCount)) {
        block_.items[static_cast<std::size_t>(editRow_)].name = CutPtzName(text.Str());
    }
    editRow_ = -1;
}

void CSetPreset::OnSelectAll() {
    for (int row = 0; row < list_.GetItemCount(); ++row) {
        list_.SetCheck(row, TRUE);
    }
}

void CSetPreset::OnInvert() {
    for (int row = 0; row < list_.GetItemCount(); ++row) {
        list_.SetCheck(row, !list_.GetCheck(row));
    }
}

void CSetPreset::OnOK() {
    if (PtzRequestsRefused()) {
        return;  // the setup stays open with its changes
    }
    // The count is taken afresh, so enabledCount agrees with the flags being sent: rows 0, 4 and 9
    // checked give 3.
    std::uint32_t checked = 0;
    for (std::size_t i = 0; i < kPresetCount; ++i) {
        const bool on = list_.GetCheck(static_cast<int>(i)) != FALSE;
        block_.items[i].enabled = on ? 1 : 0;
        checked += on ? 1 : 0;
    }
    block_.enabledCount = checked;
    PtzPresetBlock sent = block_;
    sent.deviceReference = static_cast<std::uint32_t>(deviceId_);
    sent.channel = static_cast<std::uint32_t>(channel_);
    const PtzWrite write = WritePtzSessionBlock(context_, deviceId_, corvane::DVR_CFG_PTZ_PRESETS,
                                                SerialisePresetBlock(sent));
    // Refused keeps the dialog open with the names and checks as edited, so Apply can be pressed
    // again. Every other result closes it with IDOK, so the caller has to ask Written() whether
    // the recorder took the block.
    if (write == PtzWrite::Refused) {
        return;
    }
    block_ = sent;
    written_ = write == PtzWrite::Written;
    if (written_) {
        if (callerBlock_ != nullptr) {
            *callerBlock_ = block_;
        }
        ShowPtzWarning(548);
    } else {
        ShowPtzWarning(549);
    }
    EndDialog(IDOK);
}
