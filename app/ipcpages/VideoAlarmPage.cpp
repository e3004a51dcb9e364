/*
 * Edits two raw parameter blocks through one set of controls: alarmType_ picks the block, and
 * TypeBlock and ArmingOffset turn that choice into the address of its arming entries. Arming edits
 * and the snapshot check go into blocks_ as they happen, whereas the output check, clear time,
 * slider and area are read from the controls when OnBtnSave builds the outgoing block.
 * SetParamBlock only stores, so FillControls has to run after it before the new values show.
 * Independently of this, a timer drives the preview, and OnLiveFrame hands incoming pictures to
 * the area control.
 */
#include "ipcpages/VideoAlarmPage.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"
#include "ipcpages/VideoAlarmGrid.h"
#include "winui/DataExchange.h"
#include "winui/DateTimeCtrl.h"
#include "winui/SliderCtrl.h"

using namespace ipcpages;

namespace {

constexpr std::size_t kArmingEntryBytes = 20;  // i32 enable, 4 x (u16 hour, u16 minute)
constexpr int kArmingEntries = 8;              // Sunday to Saturday, every day

// Motion alarm block.
constexpr std::size_t kMotionClearTime = 12;
constexpr std::size_t kMotionSnapshot = 16;
constexpr std::size_t kMotionOutput = 20;
constexpr std::size_t kMotionSensitivity = 36;
constexpr std::size_t kMotionArming = 40;
// 200 + 36 x 44 = 1784, so the grid runs to the end of the motion block; Empty relies on this when
// it fills from here to the end.
constexpr std::size_t kMotionGrid = 200;
// Video loss block.
constexpr std::size_t kLossClearTime = 12;
// Offset 16 holds the snapshot flag in the motion block but the output flag here, so the two sets
// of offsets cannot be swapped.
constexpr std::size_t kLossOutput = 16;
// Eight entries of 20 bytes take 160: from 32 they end at 192, the size of this block, and from 40
// at 200, where the motion grid starts.
constexpr std::size_t kLossArming = 32;

constexpr int kSensitivityMax = 100;

// What a number text saves: the number at its start, 0 without one; an overlong one saturates.
std::int32_t TextNumber(const std::string& text) {
    return static_cast<std::int32_t>(std::clamp<long>(TextToInt(text), INT32_MIN, INT32_MAX));
}

}  // namespace

IpcVideoAlarmBlocks IpcVideoAlarmBlocks::Empty() {
    IpcVideoAlarmBlocks blocks;
    // A zero byte means inside the area, so a grid left at zero would mark the whole picture.
    std::fill(blocks.motion.begin() + kMotionGrid, blocks.motion.end(), 1);
    return blocks;
}

BEGIN_MESSAGE_MAP(CIPCVidAlmCfgDlg, CIpcPage)
ON_BN_CLICKED(CIPCVidAlmCfgDlg::kSaveButton, &CIPCVidAlmCfgDlg::OnBtnSave)
ON_BN_CLICKED(CIPCVidAlmCfgDlg::kArmCheck, &CIPCVidAlmCfgDlg::OnArmClicked)
ON_BN_CLICKED(CIPCVidAlmCfgDlg::kSnapshotCheck, &CIPCVidAlmCfgDlg::OnSnapshotClicked)
ON_BN_CLICKED(CIPCVidAlmCfgDlg::kAddButton, &CIPCVidAlmCfgDlg::OnBtnAdd)
ON_BN_CLICKED(CIPCVidAlmCfgDlg::kDeleteButton, &CIPCVidAlmCfgDlg::OnBtnDelete)
ON_BN_CLICKED(CIPCVidAlmCfgDlg::kClearButton, &CIPCVidAlmCfgDlg::OnBtnClear)
ON_CBN_SELCHANGE(CIPCVidAlmCfgDlg::kTypeList, &CIPCVidAlmCfgDlg::OnTypeChanged)
ON_CBN_SELCHANGE(CIPCVidAlmCfgDlg::kDayList, &CIPCVidAlmCfgDlg::OnDayChanged)
ON_NOTIFY_RANGE(DTN_DATETIMECHANGE, 1808, 1811, &CIPCVidAlmCfgDlg::OnPickerChanged)
ON_WM_HSCROLL()
ON_WM_TIMER()
END_MESSAGE_MAP()

CIPCVidAlmCfgDlg::CIPCVidAlmCfgDlg() : CIpcPage(IDD, IpcLook::Dark) {}

CIPCVidAlmCfgDlg::~CIPCVidAlmCfgDlg() {
    preview_.Stop(*this);
}

void CIPCVidAlmCfgDlg::DoDataExchange(CDataExchange* pDX) {
    CIpcPage::DoDataExchange(pDX);
    DDX_Control(pDX, kAreaControl, area_);
}

void CIPCVidAlmCfgDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    IpcVideoAlarmBlocks blocks = IpcVideoAlarmBlocks::Empty();
    // A short record replaces only what it carries and the rest keeps the Empty values: 1800 bytes
    // fill the motion block and the first 16 bytes of the video loss block. A null block leaves
    // both at Empty.
    if (block != nullptr) {
        const std::size_t motion = std::min(bytes, blocks.motion.size());
        std::memcpy(blocks.motion.data(), block, motion);
        if (bytes > kCfgMotionAlarmBytes) {
            std::memcpy(blocks.videoLoss.data(), block + kCfgMotionAlarmBytes,
                        std::min(bytes - kCfgMotionAlarmBytes, blocks.videoLoss.size()));
        }
    }
    SetParamBlock(blocks);
}

void CIPCVidAlmCfgDlg::SetParamBlock(const IpcVideoAlarmBlocks& blocks) {
    blocks_ = blocks;
}

BOOL CIPCVidAlmCfgDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(saveButton_, kSaveButton, 297);
    SetUpButton(addButton_, kAddButton, 99);
    SetUpButton(deleteButton_, kDeleteButton, 100);
    SetUpButton(clearButton_, kClearButton, 61);
    FillCombo(kTypeList, {"视频移动", "视频丢失"});
    FillCombo(kDayList,
              {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "每天"});
    SetComboSelection(kTypeList, alarmType_);
    for (int id : kPickers) {
        if (auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(id)); picker != nullptr) {
            picker->SetFormat("HH:mm");
        }
    }
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSlider)); slider != nullptr) {
        slider->SetRange(0, kSensitivityMax);
    }
    area_.SetGrid(1, kVideoAlarmColumns, kVideoAlarmRows);
    area_.ClearArea();
    // Mode 0 is the one the Add button sets, mode 1 the Delete button's.
    area_.SetSelectMode(0);
    ApplyPageFont();
    return TRUE;
}

// Points into blocks_ itself, so what OnArmClicked and OnPickerChanged write through it survives a
// change of day and is there for the save.
std::uint8_t* CIPCVidAlmCfgDlg::TypeBlock() {
    return alarmType_ == 1 ? blocks_.videoLoss.data() : blocks_.motion.data();
}

std::size_t CIPCVidAlmCfgDlg::ArmingOffset() const {
    return alarmType_ == 1 ? kLossArming : kMotionArming;
}

// The list index is the entry number: Friday, index 5, lies at 40 + 5 x 20 = 140 in the motion
// block. An index outside 0 to 7 becomes 0, which keeps the callers' address inside the arming
// entries.
int CIPCVidAlmCfgDlg::ShownEntry() const {
    const int entry = ComboSelection(kDayList);
    return entry >= 0 && entry < kArmingEntries ? entry : 0;
}

void CIPCVidAlmCfgDlg::ShowEntry(const std::uint8_t* entry) {
    ShowArmingEntry(entry, kArmCheck, kPickers);
}

void CIPCVidAlmCfgDlg::ReadEntry(std::uint8_t* entry) const {
    ReadArmingTimes(entry, kPickers);
}

void CIPCVidAlmCfgDlg::ShowSliderValue() {
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSlider)); slider != nullptr) {
        SetItemText(kSliderValue, std::to_string(slider->GetPos()));
    }
}

void CIPCVidAlmCfgDlg::FillControls() {
    // Without a window the values simply stay in blocks_ for a later call to show.
    if (m_hWnd == nullptr) {
        return;
    }
    const std::uint8_t* block = TypeBlock();
    // Entry 0 is shown and the list moved to it together, because the edit handlers find their
    // entry by the list's selection. Selecting from code sends no CBN_SELCHANGE, so OnDayChanged
    // would not do it.
    ShowEntry(block + ArmingOffset());
    SetComboSelection(kDayList, 0);
    // Video loss has no snapshot, sensitivity or area, so those controls keep what they had.
    if (alarmType_ == 1) {
        SetChecked(kOutputCheck, LoadI32(block + kLossOutput) != 0);
        SetItemText(kClearTimeEdit, std::to_string(LoadI32(block + kLossClearTime)));
        return;
    }
    SetChecked(kSnapshotCheck, LoadI32(block + kMotionSnapshot) != 0);
    SetChecked(kOutputCheck, LoadI32(block + kMotionOutput) != 0);
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSlider)); slider != nullptr) {
        slider->SetPos(LoadI32(block + kMotionSensitivity));
    }
    // Moving the slider from code raises no WM_HSCROLL, so the number beside it has to be set here
    // too.
    SetItemText(kSliderValue, std::to_string(LoadI32(block + kMotionSensitivity)));
    SetItemText(kClearTimeEdit, std::to_string(LoadI32(block + kMotionClearTime)));
    // The control reads 22 rows; the grid fills 18 of them.
    std::uint8_t mask[kAreaMaskBytes] = {};
    WriteAreaMask(FoldCameraGrid(block + kMotionGrid), mask);
    area_.SetAreaMask(mask);
    area_.Invalidate();
}

void CIPCVidAlmCfgDlg::OnTypeChanged() {
    const int type = ComboSelection(kTypeList) == 1 ? 1 : 0;
    // Set before anything is shown, since FillControls chooses its block by alarmType_.
    alarmType_ = type;
    const bool motion = type == 0;
    EnableItems({kSnapshotCheck, kAreaGroup, kSensitivityLabel, kSlider, kAddButton, kDeleteButton,
                 kClearButton},
                motion);
    area_.SetSelectMode(motion ? 0 : 1);
    if (!motion) {
        FillControls();
        return;
    }
    // The shared controls show motion's values again, so that a save does not write the
    // video loss times into the motion block; the cells and the slider stay as drawn.
    const std::uint8_t* block = blocks_.motion.data();
    // Unsaved marks and the slider position exist only in their controls, so a full FillControls
    // here would replace them with the stored values. The output check and clear time are reread,
    // which drops unsaved changes to them.
    ShowEntry(block + kMotionArming);
    SetComboSelection(kDayList, 0);
    SetChecked(kSnapshotCheck, LoadI32(block + kMotionSnapshot) != 0);
    SetChecked(kOutputCheck, LoadI32(block + kMotionOutput) != 0);
    SetItemText(kClearTimeEdit, std::to_string(LoadI32(block + kMotionClearTime)));
}

// The day being left needs no storing: its check and times went into the block as they were
// changed.
void CIPCVidAlmCfgDlg::OnDayChanged() {
    ShowEntry(TypeBlock() + ArmingOffset() + ShownEntry() * kArmingEntryBytes);
}

void CIPCVidAlmCfgDlg::OnArmClicked() {
    StoreI32(TypeBlock() + ArmingOffset() + ShownEntry() * kArmingEntryBytes,
             Checked(kArmCheck) ? 1 : 0);
}

void CIPCVidAlmCfgDlg::OnSnapshotClicked() {
    if (alarmType_ == 0) {
        StoreI32(blocks_.motion.data() + kMotionSnapshot, Checked(kSnapshotCheck) ? 1 : 0);
    }
}

void CIPCVidAlmCfgDlg::OnPickerChanged(UINT, NMHDR*, LRESULT* result) {
    ReadEntry(TypeBlock() + ArmingOffset() + ShownEntry() * kArmingEntryBytes);
    if (result != nullptr) {
        *result = 0;
    }
}

void CIPCVidAlmCfgDlg::OnBtnAdd() {
    area_.SetSelectMode(0);
}

void CIPCVidAlmCfgDlg::OnBtnDelete() {
    area_.SetSelectMode(1);
}

void CIPCVidAlmCfgDlg::OnBtnClear() {
    area_.ClearArea();
}

void CIPCVidAlmCfgDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    CIpcPage::OnHScroll(nSBCode, nPos, pScrollBar);
    // Asks the slider for its position, because nPos carries one only for the thumb codes and is 0
    // for arrow keys or clicks on the track.
    ShowSliderValue();
}

void CIPCVidAlmCfgDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kSaveButton});
    const std::string clearTime = ItemText(kClearTimeEdit);
    if (alarmType_ == 1) {
        // Starts from a copy of the stored block, so bytes without a control go out as they were
        // read and blocks_ itself stays unchanged.
        std::array<std::uint8_t, kCfgVideoLossBytes> block = blocks_.videoLoss;
        StoreI32(block.data() + kLossOutput, Checked(kOutputCheck) ? 1 : 0);
        std::uint8_t* entry = block.data() + kLossArming + ShownEntry() * kArmingEntryBytes;
        StoreI32(entry, Checked(kArmCheck) ? 1 : 0);
        ReadEntry(entry);
        // An empty box keeps the stored clear time here; the motion branch writes 0 for it.
        if (!clearTime.empty()) {
            StoreI32(block.data() + kLossClearTime, TextNumber(clearTime));
        }
        // The message carries a pointer to a local array, so the frame must be done with it when
        // the call returns.
        SendToFrame(WM_IPC_SET_VIDEO_LOSS, block.data());
        return;
    }
    // Unlike video loss, this block is built up from zero: its size goes into the first four bytes
    // and each field is then written from a control or from blocks_.
    std::array<std::uint8_t, kCfgMotionAlarmBytes> block{};
    le::StoreU32(block.data(), static_cast<std::uint32_t>(kCfgMotionAlarmBytes));
    // The controls show one day at a time, so the eight entries come from blocks_ and the shown
    // one is then overwritten from the controls.
    std::memcpy(block.data() + kMotionArming, blocks_.motion.data() + kMotionArming,
                kArmingEntries * kArmingEntryBytes);
    std::uint8_t* entry = block.data() + kMotionArming + ShownEntry() * kArmingEntryBytes;
    StoreI32(entry, Checked(kArmCheck) ? 1 : 0);
    ReadEntry(entry);
    StoreI32(block.data() + kMotionSnapshot, Checked(kSnapshotCheck) ? 1 : 0);
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSlider)); slider != nullptr) {
        StoreI32(block.data() + kMotionSensitivity, slider->GetPos());
    }
    StoreI32(block.data() + kMotionClearTime, clearTime.empty() ? 0 : TextNumber(clearTime));
    StoreI32(block.data() + kMotionOutput, Checked(kOutputCheck) ? 1 : 0);
    // One 32-bit word for each of the 18 rows, 72 bytes.
    std::uint8_t rows[kVideoAlarmRows * 4] = {};
    area_.GetAreaMask(rows, kVideoAlarmRows);
    // Writes each of the 1584 grid bytes, so unmarked cells become 1 and do not keep the zero,
    // meaning marked, that the block started with.
    UnfoldCameraGrid(ReadAreaMask(rows, kVideoAlarmRows), block.data() + kMotionGrid);
    SendToFrame(WM_IPC_SET_MOTION_ALARM, block.data());
}

int CIPCVidAlmCfgDlg::StartLivePreview(std::int32_t deviceId, std::int32_t channel) {
    return preview_.Start(*this, Manager(), deviceId, channel, kPreviewTimer, kPreviewPeriodMs) ? 1
                                                                                                : 0;
}

void CIPCVidAlmCfgDlg::OnShown() {
    StartLivePreview(CurrentDevice(), 0);
}

void CIPCVidAlmCfgDlg::OnHidden() {
    // The stream this page opened goes with it; a view the operator had open stays.
    preview_.Stop(*this);
}

void CIPCVidAlmCfgDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kPreviewTimer) {
        CIpcPage::OnTimer(nIDEvent);
        return;
    }
    // The page's pictures are of channel 0 whatever channel the panel started.
    preview_.Tick(FrameWindow(), 0, kCaptureRequester);
}

void CIPCVidAlmCfgDlg::OnLiveFrame(const std::uint8_t* bitmap, std::size_t bytes) {
    // A buffer shorter than the header is dropped, because the cast below presents its start as a
    // whole BITMAPINFOHEADER.
    if (area_.m_hWnd == nullptr || bitmap == nullptr || bytes < sizeof(BITMAPINFOHEADER)) {
        return;
    }
    area_.SetPicture(reinterpret_cast<const BITMAPINFOHEADER*>(bitmap), bytes);
}
