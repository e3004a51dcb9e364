/*
 * Turns rectangles drawn over a live picture into a camera's cover block and sends it. The editor
 * keeps two copies: the incoming one is what the camera is taken to hold, the outgoing one what
 * was just drawn. Apply stores the drawing, converts and sends it, and copies outgoing to incoming
 * only if the camera accepted it. SetTarget has to run before SetAreas and Apply, since it sets
 * the owner value, device and channel they use. The preview runs on a timer and is stopped on
 * exit, on hiding and on destruction.
 */
#include "ipcpages/CoverSetPage.h"

#include "byteorder/LittleEndian.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "corvane/IpcConfig.h"
#include "ipcpages/OsdPage.h"
#include "winui/DataExchange.h"

namespace ipcpages {

namespace {
// Byte offsets in the 92-byte block, whose first four bytes hold its own size. Area a starts at 12
// + 16 * a, so area 3 starts at 60 and ends with byte 75; bytes 76 to 91 stay 0.
constexpr std::size_t kChannel = 4;
constexpr std::size_t kCovering = 8;
constexpr std::size_t kAreas = 12;
constexpr std::size_t kAreaBytes = 16;
}  // namespace

CoverAreaBlock CoverAreasOfBlock(const std::uint8_t* block) {
    CoverAreaBlock areas;
    areas.size = static_cast<std::uint32_t>(kCoverAreaBlockBytes);
    for (int a = 0; a < kCoverAreaCount; ++a) {
        const std::uint8_t* at = block + kAreas + kAreaBytes * static_cast<std::size_t>(a);
        CoverArea& area = areas.areas[static_cast<std::size_t>(a)];
        area.enabled = le::LoadU32(at);
        area.left = le::LoadU16(at + 4);
        area.top = le::LoadU16(at + 6);
        area.width = le::LoadU16(at + 8);
        area.height = le::LoadU16(at + 10);
        area.reserved = le::LoadU32(at + 12);
    }
    return areas;
}

CoverBlock CoverBlockOfAreas(const CoverAreaBlock& areas, std::int32_t channel) {
    CoverBlock block{};
    le::StoreU32(block.data(), static_cast<std::uint32_t>(kCfgCoverBytes));
    le::StoreU32(block.data() + kChannel, static_cast<std::uint32_t>(channel));
    // Any nonzero enabled word in area 0 becomes exactly 1 here, while the area's own record below
    // keeps the word unchanged.
    le::StoreU32(block.data() + kCovering, areas.areas[0].enabled != 0 ? 1 : 0);
    for (int a = 0; a < kCoverAreaCount; ++a) {
        std::uint8_t* at = block.data() + kAreas + kAreaBytes * static_cast<std::size_t>(a);
        const CoverArea& area = areas.areas[static_cast<std::size_t>(a)];
        le::StoreU32(at, area.enabled);
        le::StoreU16(at + 4, area.left);
        le::StoreU16(at + 6, area.top);
        le::StoreU16(at + 8, area.width);
        le::StoreU16(at + 10, area.height);
        le::StoreU32(at + 12, area.reserved);
    }
    return block;
}

}  // namespace ipcpages

using namespace ipcpages;

BEGIN_MESSAGE_MAP(CIPCCoverSetDlg, CIpcPage)
ON_BN_CLICKED(CIPCCoverSetDlg::kApplyButton, &CIPCCoverSetDlg::OnBtnApply)
ON_BN_CLICKED(CIPCCoverSetDlg::kClearButton, &CIPCCoverSetDlg::OnBtnClear)
ON_BN_CLICKED(CIPCCoverSetDlg::kExitButton, &CIPCCoverSetDlg::OnBtnExit)
ON_WM_TIMER()
END_MESSAGE_MAP()

CIPCCoverSetDlg::CIPCCoverSetDlg() : CIpcPage(IDD, IpcLook::Dark) {}

CIPCCoverSetDlg::~CIPCCoverSetDlg() {
    preview_.Stop(*this);
}

void CIPCCoverSetDlg::DoDataExchange(CDataExchange* pDX) {
    CIpcPage::DoDataExchange(pDX);
    DDX_Control(pDX, kEditor, editor_);
}

BOOL CIPCCoverSetDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    for (auto [button, id] :
         {std::pair{&applyButton_, kApplyButton}, std::pair{&clearButton_, kClearButton},
          std::pair{&exitButton_, kExitButton}}) {
        if (GetDlgItem(id) == nullptr) {
            continue;
        }
        // The caption is read before the button is subclassed and set up, and put back as the last
        // step, after the bitmaps.
        CString caption;
        GetDlgItemText(id, caption);  // the template's own captions
        button->SubclassDlgItem(static_cast<UINT>(id), this);
        SetUpBoxButton(*button, 0);
        button->SetBitmaps(710, 0, 711, 0);
        button->SetWindowText(caption);
    }
    if (CWnd* cancel = GetDlgItem(kCancelButton); cancel != nullptr) {
        cancel->ShowWindow(SW_HIDE);
    }
    editor_.SetGrid(1, 22, 15);
    editor_.ClearAreas();
    LayOut();
    ApplyPageFont();
    return TRUE;
}

void CIPCCoverSetDlg::LayOut() {
    CRect client;
    GetClientRect(&client);
    CRect area = client;
    area.bottom -= kButtonRoom;
    editor_.MoveWindow(&area, FALSE);
    editor_.SetGrid(1, 22, 15);
    editor_.MoveWindow(&area, FALSE);
    // The buttons in a row in the strip under the editor, right to left from Exit.
    int right = client.right - 10;
    for (int id : {kExitButton, kClearButton, kApplyButton}) {
        CWnd* button = GetDlgItem(id);
        if (button == nullptr) {
            continue;
        }
        CRect rect;
        button->GetWindowRect(&rect);
        // Centres the button in the strip: one 26 high gets (50 - 26) / 2 = 12 pixels above it.
        // With a client 400 wide and buttons 70 wide, Exit spans 320 to 390 and the next button
        // ends at 310. A button that is missing leaves no gap in the row.
        const int top = area.bottom + (kButtonRoom - rect.Height()) / 2;
        button->MoveWindow(right - rect.Width(), top, rect.Width(), rect.Height(), FALSE);
        right -= rect.Width() + 10;
    }
    Invalidate();
}

void CIPCCoverSetDlg::FitClient(CSize size) {
    if (m_hWnd == nullptr) {
        return;
    }
    CRect window;
    CRect client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // The frame's share is the window size less the client size: a window 316 wide with a client
    // of 300 has 16 of frame, so a client of 640 needs a window of 656.
    const int width = size.cx + window.Width() - client.Width();
    const int height = size.cy + window.Height() - client.Height();
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    LayOut();
}

void CIPCCoverSetDlg::SetTarget(CIPCOsdCfgDlg* owner, std::int32_t deviceId, std::int32_t channel,
                                std::int32_t ownerValue) {
    owner_ = owner;
    deviceId_ = deviceId;
    channel_ = channel;
    ownerValue_ = ownerValue;
}

void CIPCCoverSetDlg::SetAreas(const CoverAreaBlock& areas) {
    editor_.IncomingBlock() = areas;
    if (editor_.m_hWnd != nullptr) {
        editor_.LoadAreas();
        editor_.Invalidate();
    }
    editor_.SetOwnerValue(ownerValue_);
}

CDeviceManager& CIPCCoverSetDlg::TargetManager() const {
    return owner_ != nullptr ? owner_->PageManager() : Manager();
}

int CIPCCoverSetDlg::StartPreview(std::int32_t deviceId, std::int32_t channel) {
    return preview_.Start(*this, TargetManager(), deviceId, channel, kPreviewTimer,
                          kPreviewPeriodMs)
               ? 1
               : 0;
}

void CIPCCoverSetDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kPreviewTimer) {
        CIpcPage::OnTimer(nIDEvent);
        return;
    }
    // Counted from the OSD page: the popup itself is no child of the panel.
    preview_.Tick(owner_ != nullptr ? owner_->PageFrame() : nullptr, channel_, kCaptureRequester);
}

void CIPCCoverSetDlg::OnLiveFrame(const std::uint8_t* bitmap, std::size_t bytes) {
    // The buffer must hold at least a whole BITMAPINFOHEADER before it may be read as one; null or
    // shorter frames are dropped.
    if (editor_.m_hWnd == nullptr || bitmap == nullptr || bytes < sizeof(BITMAPINFOHEADER)) {
        return;
    }
    editor_.SetPicture(reinterpret_cast<const BITMAPINFOHEADER*>(bitmap), bytes);
}

bool CIPCCoverSetDlg::Apply() {
    // Has to come first, because the block below is built from OutgoingBlock and must contain the
    // latest drawing.
    editor_.StoreAreas();
    CoverBlock block = CoverBlockOfAreas(editor_.OutgoingBlock(), channel_);
    // The lambda gets the manager, device and size by value, so the request does not depend on
    // members that can change, such as deviceId_, which OnBtnExit sets to 0.
    CDeviceManager* manager = &TargetManager();
    const std::int32_t device = deviceId_;
    const bool ok = AwaitCamera(
                        block.data(), block.size(),
                        [manager, device, size = block.size()](std::uint8_t* bytes) {
                            return manager->SetIpcConfig(device, corvane::IPC_CFG_SET_COVER, bytes,
                                                         static_cast<std::uint32_t>(size));
                        },
                        0) > 0;
    if (ok) {
        // Only an accepted block becomes the incoming one, so the LoadAreas below shows the new
        // rectangles on success and the earlier ones on a refusal.
        editor_.IncomingBlock() = editor_.OutgoingBlock();
    }
    // After a failure the rectangles the camera holds, as far as the popup knows.
    editor_.LoadAreas();
    editor_.Invalidate();
    if (!ok) {
        Box(183);
    }
    return ok;
}

void CIPCCoverSetDlg::OnBtnApply() {
    Apply();
}

void CIPCCoverSetDlg::OnBtnClear() {
    const CoverAreaBlock held = editor_.IncomingBlock();
    editor_.ClearAreas();
    editor_.IncomingBlock() = held;  // what a refused clear falls back to
    Apply();
}

// Hides the popup and does not destroy it, so it can be shown again. Stop can be reached from
// here, from OnHidden and from the destructor, so it must cope with a preview that is already
// stopped.
void CIPCCoverSetDlg::OnBtnExit() {
    preview_.Stop(*this);
    deviceId_ = 0;
    ShowWindow(SW_HIDE);
}

void CIPCCoverSetDlg::OnHidden() {
    preview_.Stop(*this);
}
