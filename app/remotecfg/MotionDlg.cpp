/*
 * Lets the operator mark motion cells on a grid over a channel's live picture. StartPreview opens
 * the stream and starts a timer; each tick asks the parent frame for a picture, and ShowPicture
 * places one behind the grid. LoadMotionItem fills the grid and the slider, and Save packs them,
 * together with the values from SetAlarmValues, into a new item that is posted to the frame. The
 * alarm values and the item should therefore be set before the operator saves.
 */
#include "remotecfg/MotionDlg.h"

#include <cstring>

#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "rcframe/RemoteConfigMessages.h"
#include "recorderpages/RecorderPage.h"
#include "winui/DataExchange.h"
#include "winui/WinUser.h"

// StartPreview sets this to 1 on success and to 0 when an existing channel's stream is refused;
// StopPreview does not touch it.
std::atomic<std::int32_t> g_bMotionPreview{0};

namespace {

constexpr int kGrid = 1646;
constexpr int kSlider = 1655;
constexpr int kSaveButton = 1656;
constexpr int kClearButton = 1652;
constexpr int kEraseButton = 1661;
constexpr int kFillButton = 1662;
constexpr int kBackButton = 1650;
constexpr int kSensitivityLabel = 1659;
constexpr int kBottomStripPixels = 50;
constexpr UINT kEraseSelected = 205;
constexpr UINT kEraseUnselected = 204;
constexpr UINT kFillSelected = 389;
constexpr UINT kFillUnselected = 387;

}  // namespace

BEGIN_MESSAGE_MAP(CMotionDlg, CDialog)
ON_BN_CLICKED(1656, &CMotionDlg::OnBtnSave)
ON_BN_CLICKED(1652, &CMotionDlg::OnBtnClear)
ON_BN_CLICKED(1661, &CMotionDlg::OnBtnErase)
ON_BN_CLICKED(1662, &CMotionDlg::OnBtnFill)
ON_BN_CLICKED(1650, &CMotionDlg::OnBtnBack)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CMotionDlg::CMotionDlg() : CDialog(IDD) {}

CMotionDlg::~CMotionDlg() = default;

void CMotionDlg::SetPreviewServices(CMessageBus* bus, CDeviceManager* manager) {
    bus_ = bus;
    manager_ = manager;
    // StartPreview creates a preview only when there is none, so a stopped one has to be dropped
    // for the new services to be used. A running one stays with those it was created with.
    if (preview_ && !preview_->Running()) {
        preview_.reset();  // the next start takes the new ones
    }
}

void CMotionDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kGrid, grid_);
    DDX_Control(pDX, kSlider, slider_);
    DDX_Control(pDX, kSaveButton, saveButton_);
    DDX_Control(pDX, kClearButton, clearButton_);
    DDX_Control(pDX, kEraseButton, eraseButton_);
    DDX_Control(pDX, kFillButton, fillButton_);
    DDX_Control(pDX, kBackButton, backButton_);
}

BOOL CMotionDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches the control members; they cannot be used
    // before it.
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kPageBackground);
    CRecorderPage::StylePageButton(saveButton_, 710, 711, 297);
    CRecorderPage::StylePageButton(clearButton_, 710, 711, 953);
    CRecorderPage::StylePageButton(backButton_, 710, 711, 716);
    for (CButtonST* tool : {&eraseButton_, &fillButton_}) {
        tool->DrawTransparent();
        tool->DrawBorder(FALSE);
    }
    SetDlgItemLangText(this, kSensitivityLabel, 952);
    CRect client;
    GetClientRect(&client);
    // The grid fills the dialog except for the lowest 50 pixels, which are left for the slider and
    // buttons.
    grid_.MoveWindow(0, 0, client.Width(), client.Height() - kBottomStripPixels);
    grid_.SetGrid(1, motion_item::kColumns, motion_item::kRows);
    grid_.ClearArea();
    // The grid starts erasing.
    ShowTool(true);
    slider_.SetRange(motion_item::kSliderMin, motion_item::kSliderMax);
    return TRUE;
}

// Exactly one of the two tools is shown as selected, matching the grid's mode: 1 erases and 0
// fills. The first image is the selected one in both states; only the third argument follows the
// choice.
void CMotionDlg::ShowTool(bool erasing) {
    grid_.SetSelectMode(erasing ? 1 : 0);
    const UINT eraseNormal = erasing ? kEraseSelected : kEraseUnselected;
    const UINT fillNormal = erasing ? kFillUnselected : kFillSelected;
    eraseButton_.SetBitmaps(kEraseSelected, 0, eraseNormal, 0);
    fillButton_.SetBitmaps(kFillSelected, 0, fillNormal, 0);
}

void CMotionDlg::SetAlarmValues(std::uint8_t enable, std::uint16_t delay) {
    alarmEnable_ = enable;
    alarmDelay_ = delay;
}

bool CMotionDlg::StartPreview(std::int32_t deviceId, std::int32_t channel) {
    previewChannel_ = channel;
    if (!preview_) {
        preview_ = std::make_unique<CChannelPreview>(bus_, manager_);
    }
    DeviceRecord device{};
    // This check only decides whether a failed start clears the flag; the start is attempted
    // either way. A device with 4 channels accepts 0 to 3.
    const bool exists =
        (manager_ != nullptr ? *manager_ : GetDeviceManager()).GetDeviceRecord(deviceId, device) &&
        channel >= 0 && channel < device.channelCount;
    if (!preview_->Start(deviceId, channel)) {
        // A missing device or channel fails quietly; a refused stream also clears the flag.
        if (exists) {
            g_bMotionPreview = 0;
        }
        return false;
    }
    // The timer belongs to the window, so without one the preview runs but requests no pictures.
    if (m_hWnd != nullptr) {
        SetTimer(kRefreshTimer, kRefreshMs);
        timerRunning_ = true;
    }
    g_bMotionPreview = 1;
    return true;
}

// The counter goes up on each call, even when nothing was running. Clearing the grid also drops
// marks that have not been saved.
void CMotionDlg::StopPreview() {
    ++previewStops_;
    if (preview_) {
        preview_->Stop();
    }
    if (timerRunning_) {
        if (m_hWnd != nullptr) {
            KillTimer(kRefreshTimer);
        }
        timerRunning_ = false;
    }
    if (grid_.GetSafeHwnd() != nullptr) {
        grid_.ClearArea();
    }
}

// `item` must point to at least kMotionItemBytes readable bytes, since that many are copied
// whatever the caller holds. The copy is made even before the window exists, but the grid and
// slider are then left unfilled.
void CMotionDlg::LoadMotionItem(const motion_item::AreaRows& rows, const std::uint8_t* item) {
    loadedItem_.assign(item, item + kMotionItemBytes);
    // The grid takes 22 row masks: the 15 of the area, then empty rows.
    AreaMask mask{};
    for (int r = 0; r < kAreaRows; ++r) {
        mask.rows[static_cast<std::size_t>(r)] = rows[static_cast<std::size_t>(r)];
    }
    std::uint8_t bytes[kAreaMaskBytes] = {};
    WriteAreaMask(mask, bytes);
    if (grid_.GetSafeHwnd() != nullptr) {
        grid_.SetAreaMask(bytes);
        grid_.Invalidate();
    }
    if (slider_.GetSafeHwnd() != nullptr) {
        slider_.SetPos(motion_item::SliderPosition(item));
    }
}

void CMotionDlg::ShowPicture(const std::uint8_t* bitmap, std::size_t bytes) {
    // Data shorter than the information header is dropped here, because the grid is handed the
    // buffer as that header.
    if (grid_.GetSafeHwnd() == nullptr || bitmap == nullptr || bytes < sizeof(BITMAPINFOHEADER)) {
        return;
    }
    grid_.SetPicture(reinterpret_cast<const BITMAPINFOHEADER*>(bitmap), bytes);
}

// Without a grid window the result is 15 empty rows, which looks the same as an area with no cells
// marked.
motion_item::AreaRows CMotionDlg::AreaRows() {
    motion_item::AreaRows rows{};
    if (grid_.GetSafeHwnd() != nullptr) {
        const AreaMask& mask = grid_.Mask();
        for (int r = 0; r < kAreaRows; ++r) {
            rows[static_cast<std::size_t>(r)] = mask.rows[static_cast<std::size_t>(r)];
        }
    }
    return rows;
}

void CMotionDlg::OnBtnSave() {
    saveButton_.EnableWindow(FALSE);
    // The grid writes 4 bytes per row, so 15 rows take 60 bytes; they are read back into row masks
    // for packing.
    std::uint8_t bytes[kAreaRows * 4] = {};
    grid_.GetAreaMask(bytes, kAreaRows);
    const AreaMask mask = ReadAreaMask(bytes, kAreaRows);
    motion_item::AreaRows rows{};
    for (int r = 0; r < kAreaRows; ++r) {
        rows[static_cast<std::size_t>(r)] = mask.rows[static_cast<std::size_t>(r)];
    }
    // The item is built from the grid, the slider and the alarm values; `loadedItem_` is not used
    // here, so changes to it would not reach the frame.
    savedItem_ = motion_item::Pack(rows, slider_.GetPos(), alarmEnable_, alarmDelay_);
    ++saves_;
    if (CWnd* frame = GetParent()) {
        frame->PostMessage(WM_RC_SAVE_MOTION_AREA, 0, reinterpret_cast<LPARAM>(savedItem_.data()));
    }
    saveButton_.EnableWindow(TRUE);
}

void CMotionDlg::OnBtnClear() {
    grid_.ClearArea();
}

void CMotionDlg::OnBtnErase() {
    ShowTool(true);
}

void CMotionDlg::OnBtnFill() {
    ShowTool(false);
}

void CMotionDlg::OnBtnBack() {
    // The preview and its timer are stopped before the frame is told, so no further picture is
    // requested once it handles the message.
    StopPreview();
    if (CWnd* frame = GetParent()) {
        frame->SendMessage(WM_RC_MOTION_EDITOR_BACK, 0, 0);
    }
}

void CMotionDlg::OnTimer(UINT_PTR nIDEvent) {
    // At 60 ms this asks for a picture about 16 times a second at most. SendMessage waits for the
    // frame, so a slow capture delays this dialog too.
    if (nIDEvent == kRefreshTimer) {
        if (CWnd* frame = GetParent()) {
            frame->SendMessage(WM_RC_CAPTURE_PICTURE, 0, 0);
        }
        return;
    }
    CDialog::OnTimer(nIDEvent);
}

HBRUSH CMotionDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_DLG) {
        return brush_;
    }
    // Static controls get a transparent background and an empty brush, so the dialog's own colour
    // shows through behind their text.
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(kPageText);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
