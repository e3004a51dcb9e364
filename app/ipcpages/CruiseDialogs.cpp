/*
 * Edits the points of a camera's cruise lines, one point at a time. The list dialog works on its
 * own copy of the cruise block; adding gets four bytes from the second dialog, deleting takes them
 * from the selected row, and both go through WritePoint. That sends one request, then reads the
 * whole block back and refills the list, so the rows follow what the camera reports and not a
 * local edit. The add dialog sends nothing itself; its point is used only after IDOK.
 */
#include "ipcpages/CruiseDialogs.h"

#include <cstdio>
#include <cstring>

#include "core/DeviceManager.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"
#include "winui/ComboBox.h"

using namespace ipcpages;

namespace {

void SetUpImageButton(CWnd& dialog, CButtonST& button, int id, UINT hot, UINT normal) {
    if (dialog.GetDlgItem(id) == nullptr) {
        return;
    }
    button.SubclassDlgItem(id, &dialog);
    DressImageButton(button, hot, normal);
}

// Entry 0 reads 1 and the final entry reads `last`, so a selection is one less than the number it
// stands for; OnBtnOk adds the 1 back.
void FillNumbers(CWnd& dialog, int id, int last) {
    if (auto* combo = static_cast<CComboBox*>(dialog.GetDlgItem(id)); combo != nullptr) {
        combo->ResetContent();
        for (int i = 1; i <= last; ++i) {
            combo->AddString(std::to_string(i).c_str());
        }
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CIPCCruiseOptDlg, CIpcPage)
ON_CBN_SELCHANGE(CIPCCruiseOptDlg::kLineList, &CIPCCruiseOptDlg::OnLineChange)
ON_BN_CLICKED(CIPCCruiseOptDlg::kAddButton, &CIPCCruiseOptDlg::OnAddPoint)
ON_BN_CLICKED(CIPCCruiseOptDlg::kDeleteButton, &CIPCCruiseOptDlg::OnDeletePoint)
ON_BN_CLICKED(CIPCCruiseOptDlg::kCloseButton, &CIPCCruiseOptDlg::OnClose)
END_MESSAGE_MAP()

CIPCCruiseOptDlg::CIPCCruiseOptDlg(CWnd* owner, const CruiseBlock& block, int line,
                                   CDeviceManager& manager, std::int32_t deviceId)
    : CIpcPage(IDD, IpcLook::Dark),
      block_(block),
      line_(line),
      manager_(manager),
      deviceId_(deviceId) {
    // The base constructor is given no owner, so the parent is set here, ahead of DoModal.
    m_pParentWnd = owner;
}

BOOL CIPCCruiseOptDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpImageButton(*this, closeButton_, kCloseButton, 709, 700);
    SetUpImageButton(*this, addButton_, kAddButton, 741, 740);
    SetUpImageButton(*this, deleteButton_, kDeleteButton, 741, 740);
    if (auto* lines = static_cast<CComboBox*>(GetDlgItem(kLineList)); lines != nullptr) {
        lines->ResetContent();
        // Entries are added in line order, so the selected index is the line number that
        // OnLineChange stores in line_.
        for (int i = 0; i < kCruiseLines; ++i) {
            lines->AddString(("Cruise point:" + std::to_string(i)).c_str());
        }
        lines->SetCurSel(line_);
    }
    points_.SubclassDlgItem(kPointList, this);
    points_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CRect area;
    points_.GetClientRect(&area);
    const int third = area.Width() / 3;
    // Column 0 has width 0 and is not seen, but it carries the point's index, which OnDeletePoint
    // reads back from the row.
    points_.InsertColumn(0, "", LVCFMT_CENTER, 0);
    points_.InsertColumn(1, Lang(347).c_str(), LVCFMT_CENTER, third);
    // Byte 2 is the dwell time the add dialog writes, byte 3 its speed.
    points_.InsertColumn(2, Lang(294).c_str(), LVCFMT_CENTER, third);
    points_.InsertColumn(3, Lang(859).c_str(), LVCFMT_CENTER, third);
    ApplyPageFont();
    FillPointList();
    points_.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return TRUE;
}

void CIPCCruiseOptDlg::FillPointList() {
    points_.DeleteAllItems();
    // line_ comes from a combo selection, which is negative when nothing is chosen, so it is
    // checked before it is used to compute an offset. A line whose count is 0 shows no rows,
    // whatever its slots hold.
    if (line_ < 0 || line_ >= kCruiseLines || CruiseCount(block_, line_) == 0) {
        return;
    }
    int row = 0;
    for (int i = 0; i < kCruisePointsPerLine; ++i) {
        std::uint8_t* point = CruisePoint(block_, line_, i);
        // Preset 0 marks a slot as unused. Presets 5, 0 and 9 in the first three slots give rows 0
        // and 1, and the third slot's index byte becomes 1 in block_.
        if (point[1] == 0) {
            continue;
        }
        point[0] = static_cast<std::uint8_t>(row);
        points_.InsertItem(row, std::to_string(row).c_str());
        points_.SetItemText(row, 1, std::to_string(point[1]).c_str());
        points_.SetItemText(row, 2, std::to_string(point[2]).c_str());
        points_.SetItemText(row, 3, std::to_string(point[3]).c_str());
        ++row;
    }
}

void CIPCCruiseOptDlg::OnLineChange() {
    line_ = ComboSelection(kLineList);
    FillPointList();
}

void CIPCCruiseOptDlg::WritePoint(std::int32_t operation, const std::uint8_t point[4]) {
    IpcCruisePointRequest request{};
    // The first 8 bytes stay 0; the operation is at 8, the line at 12 and the point's four bytes
    // at 16 to 19.
    StoreI32(request.data() + 8, operation);
    StoreI32(request.data() + 12, line_);
    std::memcpy(request.data() + 16, point, 4);
    CDeviceManager* manager = &manager_;
    const std::int32_t device = deviceId_;
    // A result of 0 or less counts as a failure and ends the call before the read-back, with
    // block_ and the list unchanged.
    if (AwaitCamera(
            request.data(), request.size(),
            [manager, device](std::uint8_t* bytes) {
                return manager->SetIpcConfig(device, IPC_CFG_SET_CRUISE_POINT, bytes,
                                             static_cast<std::uint32_t>(kCfgCruisePointBytes));
            },
            0) <= 0) {
        Box(183);
        return;
    }
    // A failed read-back keeps the old lines; the write itself was done.
    CruiseBlock block{};
    if (AwaitCamera(
            block.data(), block.size(),
            [manager, device, size = block.size()](std::uint8_t* bytes) {
                return manager->GetIpcConfig(device, IPC_CFG_GET_CRUISE, bytes,
                                             static_cast<std::uint32_t>(size));
            },
            0) > 0) {
        block_ = block;
    }
    OnLineChange();
    Box(548);
}

void CIPCCruiseOptDlg::OnAddPoint() {
    CIPCAddCruisePointDlg add(this, block_, line_);
    if (add.DoModal() != IDOK) {
        return;
    }
    WritePoint(kCruiseAddPoint, add.Point().data());
}

void CIPCCruiseOptDlg::OnDeletePoint() {
    line_ = ComboSelection(kLineList);
    std::uint8_t point[4] = {};
    if (const int row = points_.GetNextItem(-1, LVNI_SELECTED); row >= 0) {
        // Columns 0 to 3 match the record's bytes: a row holding 1, 9, 5, 20 gives index 1, preset
        // 9, dwell time 5 and speed 20.
        for (int column = 0; column < 4; ++column) {
            point[column] = static_cast<std::uint8_t>(
                TextToInt(std::string(points_.GetItemText(row, column).Str())));
        }
    }
    WritePoint(kCruiseDeletePoint, point);
}

void CIPCCruiseOptDlg::OnClose() {
    EndDialog(IDCANCEL);
}

BEGIN_MESSAGE_MAP(CIPCAddCruisePointDlg, CIpcPage)
ON_BN_CLICKED(CIPCAddCruisePointDlg::kOkButton, &CIPCAddCruisePointDlg::OnBtnOk)
ON_BN_CLICKED(CIPCAddCruisePointDlg::kCloseButton, &CIPCAddCruisePointDlg::OnClose)
END_MESSAGE_MAP()

CIPCAddCruisePointDlg::CIPCAddCruisePointDlg(CWnd* owner, const CruiseBlock& block, int line)
    : CIpcPage(IDD, IpcLook::Dark), block_(block), line_(line) {
    m_pParentWnd = owner;
}

BOOL CIPCAddCruisePointDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpImageButton(*this, closeButton_, kCloseButton, 709, 700);
    SetUpImageButton(*this, okButton_, kOkButton, 741, 740);
    FillNumbers(*this, kPresetList, 32);
    FillNumbers(*this, kSpeedList, 64);
    ApplyPageFont();
    return TRUE;
}

void CIPCAddCruisePointDlg::OnBtnOk() {
    if (line_ >= 0 && line_ < kCruiseLines) {
        std::uint8_t& count = CruiseCount(block_, line_);
        // Raises the count in this dialog's own copy only; the list dialog's block_ changes when
        // WritePoint reads the lines back. With a count of 3 the index byte is 4.
        count = static_cast<std::uint8_t>(count + 1);
        point_[0] = count;
    }
    point_[1] = static_cast<std::uint8_t>(ComboSelection(kPresetList) + 1);
    point_[2] = static_cast<std::uint8_t>(TextToInt(ItemText(kTimeBox)));
    point_[3] = static_cast<std::uint8_t>(ComboSelection(kSpeedList) + 1);
    EndDialog(IDOK);
}

void CIPCAddCruisePointDlg::OnClose() {
    EndDialog(IDCANCEL);
}
