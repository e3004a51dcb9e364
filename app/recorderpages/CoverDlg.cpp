/*
 * Moves a mask between the recorder and the area control through two blocks. SetAreas fills the
 * control's incoming block, from which LoadAreas shows the areas; OnBtnSave collects the drawing
 * into the outgoing block, sends it, and makes it the incoming block once the recorder accepts it.
 * Both clear buttons change the drawing and then take the same save path. The background comes
 * separately: StartPreview opens a stream and starts a timer, each tick asks the parent for a
 * picture, and SetPicture hands one to the control. StopPreview has to run before the stream is
 * replaced or the editor is left.
 */
#include "recorderpages/CoverDlg.h"

#include <array>
#include <tuple>

#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "corvane/DvrConfig.h"
#include "rcframe/RecorderPage.h"
#include "rcframe/RemoteConfigMessages.h"
#include "recorderpages/RecorderPage.h"

namespace {

constexpr int kAreaEditor = 1646;
constexpr int kHiddenStatic = 1937;
constexpr int kSaveButton = 1656;
constexpr int kClearAllButton = 1652;
constexpr int kClearButton = 1654;
constexpr int kBackButton = 1650;
constexpr int kButtonRoom = 50;
constexpr LPARAM kPictureForCoverEditor = 1;

void StyleButton(CButtonST& button, int caption) {
    CRecorderPage::StylePageButton(button, 710, 711, caption);
}

}  // namespace

BEGIN_MESSAGE_MAP(CCoverDlg, CDialog)
ON_BN_CLICKED(1656, &CCoverDlg::OnBtnSave)
ON_BN_CLICKED(1654, &CCoverDlg::OnBtnClear)
ON_BN_CLICKED(1652, &CCoverDlg::OnBtnClearAll)
ON_BN_CLICKED(1650, &CCoverDlg::OnBtnBack)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CCoverDlg::CCoverDlg() : CDialog(IDD, nullptr) {}

CCoverDlg::~CCoverDlg() {
    // The window has to go while the subclassed buttons and the area control still exist, because
    // members are destroyed only after this body.
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
}

CDeviceManager& CCoverDlg::Manager() const {
    return manager_ != nullptr ? *manager_ : GetDeviceManager();
}

void CCoverDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kAreaEditor, editor_);
}

BOOL CCoverDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    background_.CreateSolidBrush(kPageBackground);
    for (auto [id, button, caption] : {std::tuple{kSaveButton, &saveButton_, 297},
                                       std::tuple{kClearAllButton, &clearAllButton_, 60},
                                       std::tuple{kClearButton, &clearButton_, 61},
                                       std::tuple{kBackButton, &backButton_, 716}}) {
        if (GetDlgItem(id) != nullptr) {
            button->SubclassDlgItem(static_cast<UINT>(id), this);
            StyleButton(*button, caption);
        }
    }
    if (CWnd* hidden = GetDlgItem(kHiddenStatic); hidden != nullptr) {
        hidden->ShowWindow(SW_HIDE);
    }
    CRect client;
    GetClientRect(&client);
    // Keeps a strip 50 pixels high free for the buttons: a client area 400 high leaves the editor
    // 350.
    client.bottom -= kButtonRoom;
    editor_.MoveWindow(&client, FALSE);
    editor_.SetGrid(1, 22, 15);
    editor_.ClearAreas();
    editor_.MoveWindow(&client, FALSE);
    return TRUE;
}

int CCoverDlg::StartPreview(std::int32_t deviceId, std::int32_t channel) {
    // Ends the previous stream and timer before preview_ is replaced. The device and channel are
    // recorded even when the start then fails, and OnBtnSave writes to that channel.
    StopPreview();
    deviceId_ = deviceId;
    channel_ = channel;
    preview_ = std::make_unique<CChannelPreview>(nullptr, &Manager());
    if (!preview_->Start(deviceId, channel)) {
        return 0;
    }
    // A timer needs a window to report to. Without one the preview runs with no picture requests,
    // and the result is still 1.
    if (m_hWnd != nullptr) {
        SetTimer(kPreviewTimer, kPreviewPeriodMs, nullptr);
        timerRunning_ = true;
    }
    return 1;
}

void CCoverDlg::StopPreview() {
    // Closes only a stream the preview opened itself; a second call sends nothing.
    if (preview_ != nullptr) {
        preview_->Stop();
    }
    if (timerRunning_) {
        if (m_hWnd != nullptr) {
            KillTimer(kPreviewTimer);
        }
        timerRunning_ = false;
    }
}

void CCoverDlg::SetAreas(const std::uint8_t* block, std::size_t bytes) {
    CoverAreaBlock areas;
    // A block that cannot be read leaves the areas already shown untouched.
    if (!ReadCoverAreaBlock(block, bytes, &areas)) {
        return;
    }
    editor_.IncomingBlock() = areas;
    if (editor_.m_hWnd != nullptr) {
        editor_.LoadAreas();
        editor_.Invalidate();
    }
}

void CCoverDlg::SetPicture(const std::uint8_t* bitmap, std::size_t bytes) {
    if (editor_.m_hWnd != nullptr && bitmap != nullptr) {
        editor_.SetPicture(reinterpret_cast<const BITMAPINFOHEADER*>(bitmap), bytes);
    }
}

void CCoverDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kPreviewTimer) {
        return;
    }
    if (CWnd* frame = GetParent(); frame != nullptr) {
        frame->SendMessage(WM_RC_CAPTURE_PICTURE, 0, kPictureForCoverEditor);
    }
}

void CCoverDlg::OnBtnSave() {
    // Stays disabled until the result is in, because the window keeps taking input during the wait
    // and a second click here would start another save.
    saveButton_.EnableWindow(FALSE);
    editor_.StoreAreas();
    const std::array<std::uint8_t, kCoverAreaBlockBytes> bytes =
        WriteCoverAreaBlock(editor_.OutgoingBlock());
    // Written on a thread of its own with the window usable; given up, it is a failed save.
    CDeviceManager* manager = &Manager();
    const std::int32_t device = manager->GetCurrentDeviceId();
    // The call takes copies of the channel and the bytes, so what is drawn or selected during the
    // wait cannot change what is written.
    const std::int32_t channel = channel_;
    int ok = 0;
    if (!AwaitDeviceCall<int>(
            [manager, device, channel, bytes] {
                return manager->SetDvrConfig(device, corvane::DVR_CFG_PRIVACY_MASK, channel,
                                             bytes.data(),
                                             static_cast<std::uint32_t>(bytes.size()));
            },
            &ok)) {
        ok = 0;
    }
    if (ok != 0) {
        editor_.IncomingBlock() = editor_.OutgoingBlock();
    }
    // The saved areas, or after a failure those of the last load or save.
    editor_.LoadAreas();
    editor_.Invalidate();
    saveButton_.EnableWindow(TRUE);
}

void CCoverDlg::OnBtnClear() {
    editor_.RemoveMarkedAreas();
    OnBtnSave();
}

void CCoverDlg::OnBtnClearAll() {
    // Clearing the control forgets the saved block too; a refused save must show it again.
    const CoverAreaBlock saved = editor_.IncomingBlock();
    editor_.ClearAreas();
    editor_.IncomingBlock() = saved;
    OnBtnSave();
}

void CCoverDlg::OnBtnBack() {
    // The editor is hidden, not destroyed, so its timer would go on asking for pictures if the
    // preview were not stopped first.
    StopPreview();
    ShowWindow(SW_HIDE);
    if (auto* frame = dynamic_cast<IRecorderPageHost*>(GetParent()); frame != nullptr) {
        frame->Page(RecorderPageKind::CoverSetup).PageWindow().ShowWindow(SW_SHOW);
    }
}

HBRUSH CCoverDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // Only the dialog's own background gets the page colour here; the controls keep the colours of
    // the base class.
    if (nCtlColor == CTLCOLOR_DLG) {
        return background_;
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
