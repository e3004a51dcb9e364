/*
 * Edits patrol lines on a private copy of the page's block and hands the copy back once the device
 * has taken it. The target and the block must be set before the dialog is shown, since
 * OnInitDialog fills the controls from them. The combo box chooses the line, FillPoints shows its
 * points, and the button handlers change list and copy together until OnSave sends the whole
 * block. A recorder's rows match its points by index, whereas a camera's list leaves out unused
 * points and finds them by the number in column 1.
 */
#include "live/SetCuriseDlg.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "camproto/CameraProtocol.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "corvane/DvrConfig.h"
#include "live/LiveColours.h"
#include "live/PresetToCurise.h"
#include "live/PtzLists.h"

namespace {

std::string Format(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

}  // namespace

// Takes the first free slot of the eight listed ones, or returns -1 and leaves the block unchanged
// when they are all in use. With slots 0 and 1 taken and a line count of 2, it returns 2 and the
// count becomes 3.
int AddCruiseLine(PtzCruiseBlock& block) {
    for (std::size_t slot = 0; slot < kCruiseListedSlots; ++slot) {
        PtzCruiseLine& line = block.lines[slot];
        if (line.inUse == 1) {
            continue;
        }
        line.inUse = 1;
        line.index = static_cast<std::uint32_t>(slot);
        // The count alone empties the line: points left in the array are not shown, and OnAddPoint
        // overwrites them in order.
        line.pointCount = 0;
        line.name = "Patrol";
        block.lineCount += 1;
        return static_cast<int>(slot);
    }
    return -1;
}

BEGIN_MESSAGE_MAP(CSetCuriseDlg, CMyDialog)
ON_WM_CTLCOLOR()
ON_CBN_SELCHANGE(CSetCuriseDlg::kLineCombo, &CSetCuriseDlg::OnLineChange)
ON_EN_CHANGE(CSetCuriseDlg::kNameEdit, &CSetCuriseDlg::OnNameChange)
ON_BN_CLICKED(CSetCuriseDlg::kTop, &CSetCuriseDlg::OnMoveTop)
ON_BN_CLICKED(CSetCuriseDlg::kUp, &CSetCuriseDlg::OnMoveUp)
ON_BN_CLICKED(CSetCuriseDlg::kDown, &CSetCuriseDlg::OnMoveDown)
ON_BN_CLICKED(CSetCuriseDlg::kBottom, &CSetCuriseDlg::OnMoveBottom)
ON_BN_CLICKED(CSetCuriseDlg::kAddPoint, &CSetCuriseDlg::OnAddPoint)
ON_BN_CLICKED(CSetCuriseDlg::kDeletePoint, &CSetCuriseDlg::OnDeletePoint)
ON_BN_CLICKED(CSetCuriseDlg::kSave, &CSetCuriseDlg::OnSave)
END_MESSAGE_MAP()

CSetCuriseDlg::CSetCuriseDlg(const PtzContext& context, CWnd* parent)
    : CMyDialog(IDD, parent), context_(context) {}

// For a recorder, currentLine is a position in the combo box, not a slot number; for a camera the
// two are the same.
BOOL CSetCuriseDlg::SetTarget(int currentLine, std::int32_t deviceId, std::int32_t channel) {
    currentLine_ = currentLine;
    deviceId_ = deviceId;
    channel_ = channel;
    return TRUE;
}

// Mode 1 adds the new line to the copy only, so closing the dialog without saving leaves the
// page's block as it was. A null block gives an empty one to edit.
BOOL CSetCuriseDlg::SetCruiseBlock(PtzCruiseBlock* block, int mode) {
    pageBlock_ = block;
    block_ = block != nullptr ? *block : PtzCruiseBlock{};
    if (mode == 1) {
        newLineSlot_ = AddCruiseLine(block_);
    }
    return TRUE;
}

BOOL CSetCuriseDlg::SetIpcCruiseBlock(IpcCruiseBlock* block) {
    pageCameraBlock_ = block;
    cameraBlock_ = block != nullptr ? *block : IpcCruiseBlock{};
    return TRUE;
}

BOOL CSetCuriseDlg::OnInitDialog() {
    CMyDialog::OnInitDialog();
    SetWindowText(PtzText(917));
    SetDlgItemText(1497, PtzText(359));
    SetDlgItemText(1520, PtzText(959));
    const struct {
        int id;
        UINT hot;
        UINT normal;
    } buttons[] = {{kTop, 460, 459},    {kUp, 462, 461},       {kDown, 458, 457},
                   {kBottom, 456, 455}, {kAddPoint, 201, 200}, {kDeletePoint, 205, 204},
                   {kSave, 316, 315}};
    for (int i = 0; i < 7; ++i) {
        buttons_[i].SubclassDlgItem(static_cast<UINT>(buttons[i].id), this);
        buttons_[i].SetBitmaps(buttons[i].hot, 0, buttons[i].normal, 0);
        buttons_[i].DrawTransparent();
        buttons_[i].DrawBorder(FALSE);
    }
    SetUpBoxButton(buttons_[6], 479);
    list_.SubclassDlgItem(kList, this);
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    list_.SkinScrollBars();
    lines_.SubclassDlgItem(kLineCombo, this);
    CRect area;
    list_.GetClientRect(&area);
    const int third = area.Width() / 3;
    kind_ = PtzDeviceKind(context_, deviceId_);
    list_.InsertColumn(0, "", LVCFMT_CENTER, 0);
    // While this is set, OnNameChange ignores changes to the name field that the dialog makes
    // itself.
    filling_ = true;
    if (IsCamera()) {
        for (int id : {static_cast<int>(kTop), static_cast<int>(kUp), static_cast<int>(kDown),
                       static_cast<int>(kBottom), 1520, static_cast<int>(kNameEdit)}) {
            if (CWnd* control = GetDlgItem(id)) {
                control->ShowWindow(SW_HIDE);
            }
        }
        for (int i = 1; i <= 8; ++i) {
            lines_.AddString(std::to_string(i).c_str());
        }
        lines_.SetCurSel(currentLine_ >= 0 && currentLine_ < 8 ? currentLine_ : 0);
        list_.InsertColumn(1, PtzText(15), LVCFMT_CENTER, third);
        list_.InsertColumn(2, PtzText(347), LVCFMT_CENTER, third);
        list_.InsertColumn(3, PtzText(294), LVCFMT_CENTER, third);
    } else {
        list_.InsertColumn(1, PtzText(347), LVCFMT_CENTER, third);
        list_.InsertColumn(2, PtzText(859), LVCFMT_CENTER, third);
        list_.InsertColumn(3, PtzText(294), LVCFMT_CENTER, third);
        int added = 0;
        int newItem = -1;
        for (std::size_t slot = 0; slot < kCruiseLineSlots; ++slot) {
            // The line count caps the list even if more slots are in use. With slots 0, 2 and 5 in
            // use and a count of 3 the combo box shows 1, 3 and 6; with a count of 2 it stops
            // after 3.
            if (added >= static_cast<int>(block_.lineCount)) {
                break;
            }
            if (!block_.lines[slot].IsListed()) {
                continue;
            }
            const int item = lines_.AddString(std::to_string(slot + 1).c_str());
            // Skipped slots make item and slot numbers differ, so the item of the new line is
            // noted here for the selection below.
            if (static_cast<int>(slot) == newLineSlot_) {
                newItem = item;
            }
            ++added;
        }
        // A line just added takes precedence over the page's current one; a negative current line
        // selects the first item.
        lines_.SetCurSel(newItem >= 0 ? newItem : (currentLine_ < 0 ? 0 : currentLine_));
    }
    filling_ = false;
    // SetCurSel sends no selection change message, so the first fill has to be called here.
    FillPoints();
    return TRUE;
}

HBRUSH CSetCuriseDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (HBRUSH brush = LivePaneColour(dc, controlType)) {
        return brush;
    }
    return CMyDialog::OnCtlColor(dc, wnd, controlType);
}

// Finds the slot from the item's text, as unused slots have no item: "3" means slot 2. The pointer
// leads into block_, so changes through it are what OnSave sends. Null means no selection or a
// line that is not valid, and callers then change nothing.
PtzCruiseLine* CSetCuriseDlg::CurrentLine() {
    const int item = lines_.GetCurSel();
    if (item < 0) {
        return nullptr;
    }
    CString text;
    lines_.GetLBText(item, text);
    // Text that is not a number reads as 0 and gives slot -1, which the range check rejects.
    const int slot = std::atoi(text) - 1;
    if (slot < 0 || slot >= static_cast<int>(kCruiseLineSlots)) {
        return nullptr;
    }
    PtzCruiseLine& line = block_.lines[static_cast<std::size_t>(slot)];
    return line.IsValid() ? &line : nullptr;
}

// The camera's combo box holds all eight lines in order, so the item number is the line number.
int CSetCuriseDlg::CurrentCameraLine() const {
    const int item = lines_.GetCurSel();
    return item >= 0 && item < static_cast<int>(kIpcCruiseLines) ? item : -1;
}

void CSetCuriseDlg::FillPoints() {
    list_.DeleteAllItems();
    if (IsCamera()) {
        const int line = CurrentCameraLine();
        if (line < 0) {
            return;
        }
        const IpcCruiseLine& points = cameraBlock_[static_cast<std::size_t>(line)];
        for (std::size_t n = 0; n < kCruisePoints; ++n) {
            // Unused points get no row, but the others keep their own number: if only points 0 and
            // 4 have a time, the rows read 01 and 05. OnDeletePoint relies on that number.
            if (points.time[n] == 0) {
                continue;
            }
            AddPtzListRow(list_,
                          {Format("%02d", static_cast<int>(n) + 1),
                           Format("%03d", points.preset[n] + 1), Format("%d", points.time[n])});
        }
        return;
    }
    PtzCruiseLine* line = CurrentLine();
    // Setting the text raises the edit's change message, which would otherwise store the name back
    // into the line through CutPtzName.
    filling_ = true;
    SetDlgItemText(kNameEdit, line != nullptr ? line->name.c_str() : "");
    filling_ = false;
    if (line == nullptr) {
        return;
    }
    // Row k shows point k without gaps; moving and deleting rows depend on this.
    for (std::size_t k = 0; k < line->pointCount; ++k) {
        const PtzCruisePoint& point = line->points[k];
        AddPtzListRow(list_, {Format("%03d", point.preset + 1), Format("%d", point.rate),
                              Format("%2d", point.dwellSeconds)});
    }
}

void CSetCuriseDlg::OnLineChange() {
    FillPoints();
}

void CSetCuriseDlg::OnNameChange() {
    if (filling_ || IsCamera()) {
        return;
    }
    if (PtzCruiseLine* line = CurrentLine()) {
        CString text;
        GetDlgItemText(kNameEdit, text);
        // The name is cut in the copy only: the edit field keeps what was typed, even when it is
        // longer than the device can store.
        line->name = CutPtzName(text.Str());
    }
}

// Reverses the formatting of FillPoints: "005" in column 1 becomes preset 4, and atoi skips the
// blank that pads a short dwell time. The column order must therefore stay the same in both.
void CSetCuriseDlg::StorePointFromRow(int row) {
    PtzCruiseLine* line = CurrentLine();
    if (line == nullptr || row < 0 || row >= static_cast<int>(kCruisePoints)) {
        return;
    }
    PtzCruisePoint& point = line->points[static_cast<std::size_t>(row)];
    point.preset = std::atoi(list_.GetItemText(row, 1)) - 1;
    point.rate = std::atoi(list_.GetItemText(row, 2));
    point.dwellSeconds = std::atoi(list_.GetItemText(row, 3));
}

void CSetCuriseDlg::SwapRows(int a, int b) {
    for (int column = 1; column <= 3; ++column) {
        CString first = list_.GetItemText(a, column);
        list_.SetItemText(a, column, list_.GetItemText(b, column));
        list_.SetItemText(b, column, first);
    }
}

// `to` is the place after the row has been taken out. With rows A B C D, moving row 1 to 3 gives A
// C D B. The row's texts are copied first because deleting the row discards them.
void CSetCuriseDlg::MoveRow(int from, int to) {
    const std::vector<std::string> moved = {list_.GetItemText(from, 1).Str(),
                                            list_.GetItemText(from, 2).Str(),
                                            list_.GetItemText(from, 3).Str()};
    list_.DeleteItem(from);
    const int row = list_.InsertItem(to, "");
    for (int column = 1; column <= 3; ++column) {
        list_.SetItemText(row, column, moved[static_cast<std::size_t>(column - 1)].c_str());
    }
    // Every row between the two places has shifted, so all points are stored again. Clearing each
    // selection leaves the moved row as the only selected one.
    for (int r = 0; r < list_.GetItemCount(); ++r) {
        list_.SetItemState(r, 0, LVIS_SELECTED | LVIS_FOCUSED);
        StorePointFromRow(r);
    }
    SelectPtzListRow(list_, row);
}

void CSetCuriseDlg::OnMoveTop() {
    const int row = SelectedPtzListRow(list_);
    if (row < 0 || IsCamera()) {
        return;
    }
    MoveRow(row, 0);
}

void CSetCuriseDlg::OnMoveBottom() {
    const int row = SelectedPtzListRow(list_);
    if (row < 0 || IsCamera()) {
        return;
    }
    // The count is taken before the row is deleted: with four rows this is 3, which appends to the
    // three that remain.
    MoveRow(row, list_.GetItemCount() - 1);
}

void CSetCuriseDlg::OnMoveUp() {
    const int row = SelectedPtzListRow(list_);
    // Covers both no selection (-1) and the top row, which cannot go higher.
    if (row <= 0 || IsCamera()) {
        return;
    }
    SwapRows(row, row - 1);
    // A swap changes just these two places, so the other points need no storing.
    StorePointFromRow(row);
    StorePointFromRow(row - 1);
    list_.SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SelectPtzListRow(list_, row - 1);
}

void CSetCuriseDlg::OnMoveDown() {
    const int row = SelectedPtzListRow(list_);
    // The last row has none below it to swap with.
    if (row < 0 || row + 1 >= list_.GetItemCount() || IsCamera()) {
        return;
    }
    SwapRows(row, row + 1);
    StorePointFromRow(row);
    StorePointFromRow(row + 1);
    list_.SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SelectPtzListRow(list_, row + 1);
}

// The chooser's three values differ by mode. For a camera they are the point's place, its preset
// and its time, and a point already at that place is overwritten. For a recorder they are the
// preset, the rate counted from 0 and an index into the dwell table, and the point is added at the
// end.
void CSetCuriseDlg::OnAddPoint() {
    CPresetToCurise choose;
    if (IsCamera()) {
        choose.SetMode(1);
        if (choose.DoModal() != IDOK) {
            return;
        }
        const int line = CurrentCameraLine();
        const int point = choose.GetChoice(1);
        if (line < 0 || point < 0 || point >= static_cast<int>(kCruisePoints)) {
            return;
        }
        IpcCruiseLine& points = cameraBlock_[static_cast<std::size_t>(line)];
        points.preset[static_cast<std::size_t>(point)] =
            static_cast<std::uint8_t>(choose.GetChoice(2));
        points.time[static_cast<std::size_t>(point)] =
            static_cast<std::uint8_t>(choose.GetChoice(3));
        // The list is rebuilt because the point may belong between existing rows, replace one, or
        // have a time of 0 and so no row.
        FillPoints();
        return;
    }
    choose.SetMode(0);
    if (choose.DoModal() != IDOK) {
        return;
    }
    PtzCruiseLine* line = CurrentLine();
    if (line == nullptr) {
        return;
    }
    // The point is stored at index pointCount, so a line that already has 32 would be written past
    // its end.
    if (list_.GetItemCount() >= static_cast<int>(kCruisePoints) ||
        line->pointCount >= kCruisePoints) {
        CWarringDlg box(PtzText(719), PtzText(960), FALSE);
        box.DoModal();
        return;
    }
    const int dwellIndex = choose.GetChoice(3);
    // An index outside the table's six entries falls back to 5 seconds.
    const int dwell = dwellIndex >= 0 && dwellIndex < 6 ? kCruiseDwellSeconds[dwellIndex] : 5;
    const int row =
        AddPtzListRow(list_, {Format("%03d", choose.GetChoice(1) + 1),
                              Format("%d", choose.GetChoice(2) + 1), Format("%d", dwell)});
    (void)row;
    // The old count is the new point's index and equals its row: with two points it goes to
    // points[2], and the count then becomes 3.
    PtzCruisePoint& point = line->points[line->pointCount];
    point.preset = choose.GetChoice(1);
    point.rate = choose.GetChoice(2) + 1;
    point.dwellSeconds = dwell;
    line->pointCount += 1;
}

void CSetCuriseDlg::OnDeletePoint() {
    const int row = SelectedPtzListRow(list_);
    if (row < 0) {
        return;
    }
    if (IsCamera()) {
        const int line = CurrentCameraLine();
        // The point comes from the number shown, not from the row: the second row may read 05 and
        // then clears point 4.
        const int p = std::atoi(list_.GetItemText(row, 1));
        if (line < 0 || p < 1 || p > static_cast<int>(kCruisePoints)) {
            return;
        }
        IpcCruiseLine& points = cameraBlock_[static_cast<std::size_t>(line)];
        points.preset[static_cast<std::size_t>(p - 1)] = 0;
        // A time of 0 is what marks the point unused; the following points keep their places,
        // unlike on a recorder line.
        points.time[static_cast<std::size_t>(p - 1)] = 0;
        FillPoints();
        return;
    }
    PtzCruiseLine* line = CurrentLine();
    // The copy is changed before the list, so a refused removal leaves the row in place and both
    // still agree.
    if (line == nullptr || !RemoveCruisePoint(*line, static_cast<std::size_t>(row))) {
        return;
    }
    list_.DeleteItem(row);
    const int count = list_.GetItemCount();
    // Selects the row that moved up, or the new last one. An emptied list gives -1, which selects
    // nothing.
    SelectPtzListRow(list_, row < count ? row : count - 1);
}

// Sends the whole block, not just the current line. The page's block and the operation log are
// touched only after the device accepted it; after a failure the edits remain in the dialog and
// can be saved again.
void CSetCuriseDlg::OnSave() {
    if (PtzRequestsRefused()) {
        return;  // the editor stays open with its changes
    }
    if (IsCamera()) {
        const std::vector<std::uint8_t> bytes = SerialiseIpcCruiseBlock(cameraBlock_);
        if (!SetPtzConfig(context_, deviceId_, camproto::IPC_PARAM_CRUISE, bytes)) {
            // No configuration session was entered for a camera: none is left.
            ShowPtzWarning(549);
            return;
        }
        ShowPtzWarning(548);
        // The page receives the edited lines only now, so it keeps showing what the device holds
        // if a write fails.
        if (pageCameraBlock_ != nullptr) {
            *pageCameraBlock_ = cameraBlock_;
        }
        context_.Log(LOG_OP_PTZ, PtzText(917).Str());
        return;
    }
    // Device and channel are stamped on a separate copy, so a refused session leaves block_
    // exactly as it was.
    PtzCruiseBlock sent = block_;
    sent.deviceReference = static_cast<std::uint32_t>(deviceId_);
    sent.channel = static_cast<std::uint32_t>(channel_);
    const PtzWrite write = WritePtzSessionBlock(context_, deviceId_, corvane::DVR_CFG_PTZ_CRUISES,
                                                SerialiseCruiseBlock(sent));
    // WritePtzSessionBlock has already shown the reason.
    if (write == PtzWrite::Refused) {
        return;
    }
    // From here the dialog keeps the stamped block even if the write failed; the page's block
    // still waits for success.
    block_ = sent;
    if (write == PtzWrite::Failed) {
        ShowPtzWarning(549);
        return;
    }
    ShowPtzWarning(548);
    if (pageBlock_ != nullptr) {
        *pageBlock_ = block_;
    }
    context_.Log(LOG_OP_PTZ, PtzText(917).Str());
}
