/*
 * Supplies the snapshot editor with what differs between motion areas and privacy masks. TakeAreas
 * turns a camera block into drawn areas, and PutAreas turns them back. The mask page also tracks
 * whether the camera is a dome and how many masks were drawn since the last load, because storing,
 * clearing and waiting depend on both.
 */
#include "ipcpages/AreaPages.h"

#include <vector>

#include "byteorder/LittleEndian.h"
#include "camnet/Halvo.h"
#include "camproto/CameraProtocol.h"
#include "ipcpages/IpcIds.h"
#include "rcframe/RemoteConfigMessages.h"

using namespace ipcpages;

// ---- motion area ----

BEGIN_MESSAGE_MAP(CIPCSetMotionDlg, CSnapshotAreaPage)
ON_BN_CLICKED(CSnapshotAreaPage::kBackButton, &CIPCSetMotionDlg::OnBtnBack)
END_MESSAGE_MAP()

CIPCSetMotionDlg::CIPCSetMotionDlg()
    : CSnapshotAreaPage(IDD, 1, IPC_PARAM_MOTION, kParamMotionBytes) {}

BOOL CIPCSetMotionDlg::OnInitDialog() {
    CSnapshotAreaPage::OnInitDialog();
    SetUpButton(backButton_, kBackButton, 38);
    ApplyPageFont();
    // Nothing to edit before the first load.
    EnableEditControls(false);
    return TRUE;
}

void CIPCSetMotionDlg::TakeAreas(const std::uint8_t* block, int width, int height) {
    LoadMotionAreas(block, width, height, areas_);
    DrawAreas(false);
}

void CIPCSetMotionDlg::PutAreas(std::uint8_t* block, int width, int height) {
    StoreMotionAreas(block, areas_, width, height);
}

void CIPCSetMotionDlg::OnAreasReadFailed() {
    EnableEditControls(false);
}

void CIPCSetMotionDlg::OnBtnClearAll() {
    if (!PictureLoaded()) {
        return;
    }
    areas_.Reset();
    // The motion block also carries sensitivity, schedule and linkage, so it is read first and
    // only its areas are cleared. Writing a zeroed block would wipe those settings.
    std::vector<std::uint8_t> block(blockBytes_, 0);
    BeginWaitCursor();
    const bool read = AwaitGetParam(CameraHandle(), paramId_, block.data(), block.size()) >= 0;
    EndWaitCursor();
    if (!read) {
        FailureBox(181);
        EnableEditControls(false);
        return;
    }
    ClearMotionAreas(block.data());
    if (!WriteBlock(block.data())) {
        // Reported, then the camera's areas are shown again.
        FailureBox(183);
    }
    // Runs after success as well, so the page shows what the camera really holds.
    OnBtnQuery();
}

void CIPCSetMotionDlg::OnBtnBack() {
    if (CWnd* frame = GetParent(); frame != nullptr) {
        frame->SendMessage(WM_IPC_MOTION_AREA_BACK, 0, 0);
    }
    ShowWindow(SW_HIDE);
}

// ---- privacy masks ----

BEGIN_MESSAGE_MAP(CIPCOverlayDlg, CSnapshotAreaPage)
ON_BN_CLICKED(CSnapshotAreaPage::kRedButton, &CIPCOverlayDlg::OnColorRed)
ON_BN_CLICKED(CSnapshotAreaPage::kGreenButton, &CIPCOverlayDlg::OnColorGreen)
ON_BN_CLICKED(CSnapshotAreaPage::kBlackButton, &CIPCOverlayDlg::OnColorBlack)
END_MESSAGE_MAP()

CIPCOverlayDlg::CIPCOverlayDlg()
    : CSnapshotAreaPage(IDD, kBlockAreas, IPC_PARAM_PRIVACY_MASK, kParamPrivacyMaskBytes) {}

BOOL CIPCOverlayDlg::OnInitDialog() {
    CSnapshotAreaPage::OnInitDialog();
    ApplyPageFont();
    return TRUE;
}

void CIPCOverlayDlg::OnPageShown() {
    std::uint8_t model[kParamDeviceModelBytes] = {};
    if (AwaitGetParam(CameraHandle(), IPC_PARAM_DEVICE_MODEL, model, sizeof model) < 0) {
        // dome_ also keeps its last value.
        return;  // the buttons stay as they were
    }
    dome_ = camproto::IsDomeModelCode(le::LoadU32(model + camproto::kModelCodeOffset));
    for (int id : {kQueryButton, kClearSelectedButton, kEnableBox}) {
        if (CWnd* item = GetDlgItem(id); item != nullptr) {
            item->ShowWindow(dome_ ? SW_HIDE : SW_SHOW);
        }
    }
}

void CIPCOverlayDlg::TakeAreas(const std::uint8_t* block, int width, int height) {
    const bool enabled = LoadMaskAreas(block, width, height, areas_);
    // On a dome the box is hidden but still ticked, because MayDraw asks it and drawing would
    // otherwise be blocked.
    SetChecked(kEnableBox, dome_ || enabled);
    // What was just loaded is already on the camera, so nothing counts as new.
    drawnSinceLoad_ = 0;
}

void CIPCOverlayDlg::PutAreas(std::uint8_t* block, int width, int height) {
    StoreMaskAreas(block, areas_, width, height, Checked(kEnableBox), dome_, drawnSinceLoad_);
}

bool CIPCOverlayDlg::MayDraw() const {
    return Checked(kEnableBox);
}

void CIPCOverlayDlg::BeforeClearSelected() {
    // Drops the masks not yet saved, which are the last in the list. With two loaded and one
    // drawn, only the drawn one goes.
    areas_.DropLast(drawnSinceLoad_);
    drawnSinceLoad_ = 0;
}

int CIPCOverlayDlg::SaveWaitMs() const {
    // A dome takes its masks one by one.
    const int wait = CSnapshotAreaPage::SaveWaitMs();
    // Three masks on a dome wait three times as long, and none means no wait.
    return dome_ ? wait * areas_.Count() : wait;
}

void CIPCOverlayDlg::OnBtnClearAll() {
    if (!PictureLoaded()) {
        return;
    }
    areas_.Reset();
    drawnSinceLoad_ = 0;
    std::vector<std::uint8_t> block(blockBytes_, 0);
    // The block is otherwise zero, so this byte keeps masking on or off as the box says.
    block[0] = Checked(kEnableBox) ? 1 : 0;
    if (WriteBlock(block.data())) {
        // Uses the plain setting because the areas were just reset: on a dome SaveWaitMs would
        // multiply by 0 and not pause at all.
        ReloadAfterPause(GetSnapshotEditorSettings().saveWaitMs);
        return;
    }
    // Reported, then the camera's masks are shown again.
    FailureBox(183);
    OnBtnQuery();
}

void CIPCOverlayDlg::ChooseColour(int colour) {
    // On a dome a different colour first reloads the camera's masks, so masks drawn in the old
    // colour but not saved are given up. Choosing the same colour again keeps them.
    if (dome_ && ColourRef(colour) != colour_) {
        OnBtnQuery();
    }
    colour_ = ColourRef(colour);
}

void CIPCOverlayDlg::OnColorRed() {
    ChooseColour(kAreaRed);
}

void CIPCOverlayDlg::OnColorGreen() {
    ChooseColour(kAreaGreen);
}

void CIPCOverlayDlg::OnColorBlack() {
    ChooseColour(kAreaBlack);
}
