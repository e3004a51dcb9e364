/*
 * Runs the alarm pages from one base class, with a layout table telling it where each parameter
 * block keeps its flag, schedule and linkage. Derived pages add only the fields of their own
 * through CreateOwn, FillOwn and ReadOwn. Query reads the camera's block into the page, the frame
 * and the controls. Save needs an earlier successful read, fetches the block again, lays the
 * controls over it and writes it back. The page's copy changes only after the camera call has
 * succeeded.
 */
#include "ipcpages/AlarmParamPage.h"

#include <algorithm>
#include <cstring>

#include "camnet/Halvo.h"

using namespace ipcpages;

namespace {

constexpr int kEnableCheck = 1480;

// The numbers are the block's size, then the offsets of flag, schedule and linkage. The schedule
// takes 224 bytes in each layout: 364 - 140, 232 - 8 and 228 - 4. A wrong offset would make Save
// overwrite neighbouring settings.
const IpcAlarmBlockLayout kMotionLayout{
    IPC_PARAM_MOTION, kParamMotionBytes, 136, 140, 364, true, &IIpcFrameCache::SetIpcMotionParam};
const IpcAlarmBlockLayout kIoLayout{
    IPC_PARAM_IO_ALARM, kParamIoAlarmBytes, 4, 8, 232, true, &IIpcFrameCache::SetIpcIoAlarmParam};
// The flag sits at offset 0, so there is no room for fields before it, and the linkage has no PTZ
// row.
const IpcAlarmBlockLayout kPirLayout{
    IPC_PARAM_PIR, kParamPirBytes, 0, 4, 228, false, &IIpcFrameCache::SetIpcPirParam};

}  // namespace

namespace ipcpages {

// Codes 0 to 3 map to entry 1, 4 to 6 to entry 2, and 7 upwards to entry 0.
int SensitivityEntryOf(std::uint8_t code) {
    if (code < 4) {
        return 1;  // Low
    }
    return code <= 6 ? 2 : 0;  // Normal, High
}

// Each entry writes one fixed code that maps back to the same entry. A stored 6 shows as Normal
// and is saved as 5. Without a selection the stored code is kept.
std::uint8_t SensitivityCodeOf(int entry, std::uint8_t stored) {
    switch (entry) {
        case 0:
            return 7;
        case 1:
            return 3;
        case 2:
            return 5;
        default:
            return stored;
    }
}

}  // namespace ipcpages

BEGIN_MESSAGE_MAP(CIpcAlarmParamPage, CIpcPage)
ON_BN_CLICKED(CIpcAlarmParamPage::kQueryButton, &CIpcAlarmParamPage::OnBtnQuery)
ON_BN_CLICKED(CIpcAlarmParamPage::kSaveButton, &CIpcAlarmParamPage::OnBtnSave)
ON_BN_CLICKED(kEnableCheck, &CIpcAlarmParamPage::OnEnableClicked)
ON_CBN_SELCHANGE(CIpcScheduleEditor::kDayList, &CIpcAlarmParamPage::OnDayChanged)
ON_BN_CLICKED(CIpcAlarmLinkage::kOutputCheck, &CIpcAlarmParamPage::OnLinkageRowClicked)
ON_BN_CLICKED(CIpcAlarmLinkage::kRecordCheck, &CIpcAlarmParamPage::OnLinkageRowClicked)
ON_BN_CLICKED(CIpcAlarmLinkage::kSnapshotCheck, &CIpcAlarmParamPage::OnLinkageRowClicked)
ON_BN_CLICKED(CIpcAlarmLinkage::kMailCheck, &CIpcAlarmParamPage::OnLinkageRowClicked)
ON_BN_CLICKED(CIpcAlarmLinkage::kFtpCheck, &CIpcAlarmParamPage::OnLinkageRowClicked)
ON_BN_CLICKED(CIpcAlarmLinkage::kPtzCheck, &CIpcAlarmParamPage::OnLinkageRowClicked)
ON_CBN_SELCHANGE(CIpcAlarmLinkage::kPtzTypeList, &CIpcAlarmParamPage::OnPtzTypeChanged)
END_MESSAGE_MAP()

CIpcAlarmParamPage::CIpcAlarmParamPage(UINT templateId, const IpcAlarmBlockLayout& layout)
    : CIpcPage(templateId, IpcLook::Grey),
      layout_(layout),
      block_(layout.bytes, 0),
      editor_(kEnableCheck),
      linkage_(layout.ptz) {}

void CIpcAlarmParamPage::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    // The size of block_ never changes here, so the layout's offsets stay valid even after a short
    // or null block, which leaves zeros.
    std::fill(block_.begin(), block_.end(), 0);
    if (block != nullptr) {
        std::memcpy(block_.data(), block, std::min(bytes, block_.size()));
    }
}

BOOL CIpcAlarmParamPage::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(saveButton_, kSaveButton, 297);
    SetLabels({{1896, 98}, {1718, 44}, {kEnableCheck, 211}});
    editor_.Create(*this);
    linkage_.Create(*this);
    // Derived controls are set up before the page font is applied. Values are not filled in here
    // but in OnShown.
    CreateOwn();
    ApplyPageFont();
    return TRUE;
}

void CIpcAlarmParamPage::OnShown() {
    editor_.ResetApplyTo(*this);
    FillControls(TodayScheduleDay());
}

void CIpcAlarmParamPage::FillControls(int day) {
    if (m_hWnd == nullptr) {
        return;
    }
    FillOwn(block_.data());
    editor_.Fill(*this, block_[layout_.flag], block_.data() + layout_.schedule, day);
    linkage_.Fill(*this, block_.data() + layout_.linkage);
}

void CIpcAlarmParamPage::OnDayChanged() {
    // The day is shown from block_, the copy last set, read or saved.
    editor_.ShowDay(*this, block_.data() + layout_.schedule, editor_.ShownDay(*this));
}

void CIpcAlarmParamPage::OnEnableClicked() {
    editor_.EnableControls(*this, Checked(kEnableCheck));
}

void CIpcAlarmParamPage::OnLinkageRowClicked() {
    linkage_.EnableRows(*this);
}

void CIpcAlarmParamPage::OnPtzTypeChanged() {
    linkage_.OnPtzTypeChanged(*this);
}

void CIpcAlarmParamPage::ShowPtzLinkControls(std::int32_t modelCode) {
    if (layout_.ptz && m_hWnd != nullptr) {
        linkage_.ShowPtzLinkControls(*this, modelCode);
    }
}

void CIpcAlarmParamPage::StoreInFrame(const std::uint8_t* block) {
    // The layout's member pointer picks the frame's setter for this kind of block. Without a frame
    // nothing is stored.
    if (IIpcFrameCache* frame = FrameCache(); frame != nullptr) {
        (frame->*layout_.store)(block);
    }
}

void CIpcAlarmParamPage::OnBtnQuery() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    // Remembered before the controls are refilled, so Query stays on the chosen day, whereas
    // showing the page goes to today.
    const int day = editor_.ShownDay(*this);
    // Reading into a separate buffer leaves block_ and the controls untouched when the camera does
    // not answer.
    std::vector<std::uint8_t> buffer(layout_.bytes, 0);
    if (AwaitGetParam(CameraHandle(), layout_.paramId, buffer.data(), buffer.size()) < 0) {
        Box(181);
        return;
    }
    StoreInFrame(buffer.data());
    block_ = buffer;
    // From here on Save is allowed.
    SetParamRead(true);
    FillControls(day);
}

void CIpcAlarmParamPage::OnBtnSave() {
    // The controls hold nothing of this camera until its block was read.
    if (!ParamRead()) {
        ParamErrorBox();
        return;
    }
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    const std::int32_t handle = CameraHandle();
    // From the camera's block, not the page's copy: bytes the page does not show may have
    // changed on the camera (areas) or never have come from this camera.
    std::vector<std::uint8_t> buffer(layout_.bytes, 0);
    if (AwaitGetParam(handle, layout_.paramId, buffer.data(), buffer.size()) < 0) {
        Box(183);
        return;
    }
    ReadOwn(buffer.data());
    // When the editor refuses its input, Save ends before anything is written, and the fields
    // already laid into the buffer are dropped with it.
    if (!editor_.Read(*this, buffer[layout_.flag], buffer.data() + layout_.schedule)) {
        return;
    }
    linkage_.Read(*this, buffer.data() + layout_.linkage);
    if (AwaitSetParam(handle, layout_.paramId, buffer.data(), buffer.size()) < 0) {
        Box(183);
        return;
    }
    // Page and frame take the new block only once the camera has accepted it.
    block_ = buffer;
    StoreInFrame(buffer.data());
    Box(548);
}

// Naming the base page here keeps its Query, Save and linkage handlers working for this dialog.
BEGIN_MESSAGE_MAP(CIPCMotionDlg, CIpcAlarmParamPage)
ON_BN_CLICKED(CIPCMotionDlg::kSetAreaButton, &CIPCMotionDlg::OnBtnSetArea)
END_MESSAGE_MAP()

CIPCMotionDlg::CIPCMotionDlg() : CIpcAlarmParamPage(IDD, kMotionLayout) {}

void CIPCMotionDlg::CreateOwn() {
    SetUpButton(areaButton_, kSetAreaButton, 43);
    FillCombo(kSensitivityList, {Lang(40), Lang(41), Lang(42)});
    FillCombo(kIntervalList, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    SetLabels({{1897, 952}, {1943, 55}});
}

void CIPCMotionDlg::FillOwn(const std::uint8_t* block) {
    SetComboSelection(kSensitivityList, SensitivityEntryOf(block[0]));
    // The list index is the interval less one: 10 selects index 9. Values outside 1 to 10 select
    // index 0, so a stored 0 shows as 1 and a later Save writes 1.
    SetComboSelection(kIntervalList, block[1] >= 1 && block[1] <= 10 ? block[1] - 1 : 0);
}

void CIPCMotionDlg::ReadOwn(std::uint8_t* block) {
    block[0] = SensitivityCodeOf(ComboSelection(kSensitivityList), block[0]);
    const int interval = ComboSelection(kIntervalList);
    // Without a selection the camera's own interval stays in the block.
    if (interval >= 0) {
        block[1] = static_cast<std::uint8_t>(interval + 1);
    }
}

void CIPCMotionDlg::OnBtnSetArea() {
    if (CWnd* parent = GetParent(); parent != nullptr) {
        parent->SendMessage(WM_IPC_OPEN_MOTION_AREA, 0, 0);
    }
}

CIPCIODlg::CIPCIODlg() : CIpcAlarmParamPage(IDD, kIoLayout) {}

void CIPCIODlg::CreateOwn() {
    FillCombo(kTypeList, {"N.O.", "N.C."});
    SetLabels({{1960, 39}});
}

void CIPCIODlg::FillOwn(const std::uint8_t* block) {
    // Any non-zero type shows as N.C., and saving it writes 1.
    SetComboSelection(kTypeList, block[0] != 0 ? 1 : 0);
}

void CIPCIODlg::ReadOwn(std::uint8_t* block) {
    if (const int type = ComboSelection(kTypeList); type >= 0) {
        block[0] = static_cast<std::uint8_t>(type);
    }
}

// Has no fields of its own, so the empty hooks of the base page are enough.
IPCPirDlg::IPCPirDlg() : CIpcAlarmParamPage(IDD, kPirLayout) {}
