/*
 * Runs a tabbed dialog for one camera, in which a table says which page each tab shows and which
 * blocks it reads. Selecting a tab reads its blocks into one record away from the GUI thread,
 * hands the record to the page, fills its controls and then shows it. Page windows are created on
 * first use and stay until replaced, with slots_ remembering the page each tab has shown. Hiding
 * the dialog records which pages were visible, so that ShowAsLeft can bring them back without
 * reading again.
 */
#include "remotecfg/IpcRemoteCfgDlg.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/LangTable.h"
#include "corvane/IpcConfig.h"
#include "ipcpages/IpcPage.h"
#include "remotecfg/StubIpcPage.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/GuiThread.h"

using namespace corvane;

namespace {

// How a block is prepared before its read.
enum class Prefill {
    // ReadTab zeroes the whole record first, so None and Clear both hand a zeroed block to the
    // read.
    None,
    Clear,
    MotionGrid,  // cleared, then the 44 x 36 area grid (bytes 200-1783) set to 1
    SizeWord,    // cleared, its own size in its first 32-bit word
};

// One block of a tab. The list order is the reading order, while `offset` alone decides the place
// in the record, so the two may differ.
struct TabRead {
    std::uint32_t id;
    std::uint32_t bytes;
    Prefill prefill;
    std::uint32_t offset;  // where the block goes in the record handed to the page
};

struct TabEntry {
    int captionTextId;
    IpcPageKind page;
    bool pageFirst;  // the page is shown whatever the reads give, without a message
    std::vector<TabRead> reads;
};

// The row number is the tab index and also the index into slots_, so rows and kIpcTabCount must be
// changed together. Row 0 has no reads because SelectTab reads the encode blocks itself. Offsets
// follow from the sizes before them: on the System tab 68 + 84 = 152, 152 + 64 = 216, and the
// record ends at 216 + 168 = 384.
const std::vector<TabEntry>& TabTable() {
    static const std::vector<TabEntry> tabs = {
        {1144, IpcPageKind::Encode, false, {}},
        {1145, IpcPageKind::Osd, false, {{IPC_CFG_GET_OSD, 908, Prefill::None, 0}}},
        {1146, IpcPageKind::Network, false, {{IPC_CFG_GET_NETWORK, 1412, Prefill::None, 0}}},
        {1147, IpcPageKind::Ptz, false, {{IPC_CFG_GET_PTZ, 84, Prefill::None, 0}}},
        {1148,
         IpcPageKind::SensorAlarm,
         false,
         {{IPC_CFG_GET_SENSOR_ALARM, 256, Prefill::None, 0}}},
        {1149,
         IpcPageKind::VideoAlarm,
         false,
         {{IPC_CFG_GET_MOTION_ALARM, 1784, Prefill::MotionGrid, 0},
          {IPC_CFG_GET_VIDEO_LOSS, 192, Prefill::Clear, 1784}}},
        {1150,
         IpcPageKind::AlarmOutput,
         false,
         {{IPC_CFG_GET_ALARM_OUTPUT, 148, Prefill::Clear, 0},
          {IPC_CFG_GET_RELAY_STATE, 12, Prefill::Clear, 148}}},
        {1151,
         IpcPageKind::Pppoe,
         true,
         {{IPC_CFG_GET_PPPOE, 220, Prefill::None, 0}, {IPC_CFG_GET_DDNS, 728, Prefill::None, 220}}},
        // Read policy, stream, param, disk list; handed as policy, param, stream, disk list.
        {1154,
         IpcPageKind::MobileDisk,
         false,
         {{IPC_CFG_GET_STORAGE_POLICY, 12, Prefill::SizeWord, 0},
          {IPC_CFG_GET_STORAGE_STREAM, 24, Prefill::SizeWord, 32},
          {IPC_CFG_GET_STORAGE_PARAM, 20, Prefill::SizeWord, 12},
          {IPC_CFG_GET_DISK_LIST, 2440, Prefill::SizeWord, 56}}},
        {1155, IpcPageKind::Ftp, true, {{IPC_CFG_GET_FTP, 172, Prefill::None, 0}}},
        {1156, IpcPageKind::Mail, true, {{IPC_CFG_GET_SMTP, 1520, Prefill::None, 0}}},
        {1158, IpcPageKind::Upnp, false, {{IPC_CFG_GET_UPNP, 72, Prefill::None, 0}}},
        {1159, IpcPageKind::UserAuth, false, {{IPC_CFG_GET_USER_AUTH, 96, Prefill::Clear, 0}}},
        {1160,
         IpcPageKind::System,
         false,
         {{IPC_CFG_GET_TIME_ZONE, 68, Prefill::Clear, 0},
          {IPC_CFG_GET_NTP, 84, Prefill::Clear, 68},
          {IPC_CFG_GET_VERSION, 64, Prefill::Clear, 152},
          {IPC_CFG_GET_DEVICE_INFO, 168, Prefill::None, 216}}},
        {1161,
         IpcPageKind::DayNight,
         true,
         {{IPC_CFG_GET_DAY_NIGHT, 20, Prefill::None, 0},
          {IPC_CFG_GET_IMAGE, 116, Prefill::None, 20}}},
    };
    return tabs;
}

// Only a result above 0 is a read: -2 (not logged in) leaves the buffer unread. On any thread.
bool ReadBlock(CDeviceManager& manager, std::int32_t camera, std::uint32_t id, std::uint8_t* buffer,
               std::uint32_t bytes) {
    return manager.GetIpcConfig(camera, id, buffer, bytes) > 0;
}

// Reads a tab's blocks into `record` in their order, up to the first that fails; true when all
// were read. On any thread.
bool ReadTab(CDeviceManager& manager, std::int32_t camera, const std::vector<TabRead>& reads,
             std::vector<std::uint8_t>& record) {
    std::uint32_t total = 0;
    for (const TabRead& r : reads) {
        // Takes the furthest end of any block, not the last one read. For MobileDisk the ends are
        // 12, 56, 32 and 2496, so the record has 2496 bytes.
        total = std::max(total, r.offset + r.bytes);
    }
    record.assign(total, 0);
    for (const TabRead& r : reads) {
        std::uint8_t* block = record.data() + r.offset;
        switch (r.prefill) {
            case Prefill::None:
            case Prefill::Clear:
                break;
            case Prefill::MotionGrid:
                // With 1784 bytes this sets 1584 cells, which is 44 x 36; the 200 bytes before the
                // grid stay zero.
                std::memset(block + 200, 1, r.bytes - 200);
                break;
            case Prefill::SizeWord:
                std::memcpy(block, &r.bytes, sizeof r.bytes);
                break;
        }
        // Blocks read before the failure stay in the record, but SelectTab does not pass a failed
        // record on.
        if (!ReadBlock(manager, camera, r.id, block, r.bytes)) {
            return false;
        }
    }
    return true;
}

// Position of a page within the tab control, which is the parent of the page windows.
constexpr int kPageLeft = 75;
constexpr int kPageTop = 60;

}  // namespace

BEGIN_MESSAGE_MAP(CIpcRemoteCfgDlg, CDialog)
ON_NOTIFY(TCN_SELCHANGE, CIpcRemoteCfgDlg::kTabControlId, &CIpcRemoteCfgDlg::OnTabSelChange)
ON_WM_SHOWWINDOW()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CIpcRemoteCfgDlg::CIpcRemoteCfgDlg(CWnd* parent) : CDialog(IDD, parent) {
    // Every kind starts with a stub, so each has a page object before InstallPage supplies
    // another.
    for (int i = 0; i < kIpcPageKindCount; ++i) {
        pages_[i] = std::make_unique<CStubIpcPage>(static_cast<IpcPageKind>(i));
    }
}

CIpcRemoteCfgDlg::~CIpcRemoteCfgDlg() = default;

CDeviceManager& CIpcRemoteCfgDlg::Manager() const {
    return manager_ != nullptr ? *manager_ : GetDeviceManager();
}

void CIpcRemoteCfgDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kTabControlId, tabs_);
}

// Replaces the page of a kind, or puts the stub back when `page` is null. The new page has no
// window until EnsurePageWindow is called for it.
void CIpcRemoteCfgDlg::InstallPage(IpcPageKind kind, std::unique_ptr<IIpcPage> page) {
    auto& slot = pages_[static_cast<int>(kind)];
    if (slot != nullptr && slot->PageWindow().m_hWnd != nullptr) {
        slot->PageWindow().DestroyWindow();
    }
    // slots_ holds plain pointers, so those to the old page must be cleared before the assignment
    // below destroys it.
    for (IIpcPage*& shown : slots_) {
        if (shown == slot.get()) {
            shown = nullptr;
        }
    }
    slot = page != nullptr ? std::move(page) : std::make_unique<CStubIpcPage>(kind);
}

BOOL CIpcRemoteCfgDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches tabs_; tabs can only be inserted after it.
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(RGB(0x22, 0x27, 0x3B));
    const auto& tabs = TabTable();
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
        tabs_.InsertItem(i, GetLangTable().GetLangText(tabs[i].captionTextId).c_str());
    }
    slots_.fill(nullptr);
    // Given before the window is created, so the type is already set while the page initialises.
    Page(IpcPageKind::Encode).SetDeviceType(deviceTypeCode_);
    if (EnsurePageWindow(IpcPageKind::Encode)) {
        slots_[0] = &Page(IpcPageKind::Encode);
        Page(IpcPageKind::Encode).PageWindow().ShowWindow(SW_SHOW);
    }
    return TRUE;
}

// Creates the page's window on first use and reports whether it exists. A failed creation is tried
// again at the next call.
bool CIpcRemoteCfgDlg::EnsurePageWindow(IpcPageKind kind) {
    CDialog& window = Page(kind).PageWindow();
    if (window.m_hWnd != nullptr) {
        return true;
    }
    if (!window.Create(IpcPageTemplateId(kind), &tabs_)) {
        return false;
    }
    // SWP_NOSIZE makes the two zeros ignored, so the page keeps the size from its template.
    window.SetWindowPos(nullptr, kPageLeft, kPageTop, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// Shows the page of `tab` and hides those of the other tabs. Tabs without a page or window are
// skipped.
void CIpcRemoteCfgDlg::ShowPage(int tab) {
    for (int i = 0; i < kIpcTabCount; ++i) {
        IIpcPage* page = slots_[i];
        if (page == nullptr || page->PageWindow().m_hWnd == nullptr) {
            continue;
        }
        page->PageWindow().ShowWindow(i == tab ? SW_SHOW : SW_HIDE);
    }
}

// Shows the encode page with blocks the caller has already read. When `read` is false the two
// pointers are not touched and may be null, and the page appears marked as unread.
void CIpcRemoteCfgDlg::ShowEncodeBlocks(const std::uint8_t* caps, const std::uint8_t* encode,
                                        bool read) {
    IIpcPage& page = Page(IpcPageKind::Encode);
    if (!EnsurePageWindow(IpcPageKind::Encode)) {
        return;
    }
    page.SetParamRead(read);
    if (read) {
        std::memcpy(encodeBlocks_.data(), caps, kEncodeCapsBytes);
        std::memcpy(encodeBlocks_.data() + kEncodeCapsBytes, encode, kEncodeBytes);
        page.SetParamBlock(encodeBlocks_.data(), encodeBlocks_.size());
        page.FillStream(0);
    }
    slots_[0] = &page;
    page.PageWindow().ShowWindow(SW_SHOW);
}

void CIpcRemoteCfgDlg::OnTabSelChange(NMHDR*, LRESULT* result) {
    *result = 0;
    SelectTab(tabs_.GetCurSel());
}

void CIpcRemoteCfgDlg::SelectTab(int tab) {
    const auto& tabs = TabTable();
    if (tab < 0 || tab >= static_cast<int>(tabs.size())) {
        return;
    }
    if (winui::OperatorWaitOutstanding()) {
        // Another request waits for its device: the choice is refused, the tab stays.
        if (tabs_.m_hWnd != nullptr) {
            // The control has already moved to the clicked tab, so it is set back. Setting the
            // selection from code sends no TCN_SELCHANGE, so this does not lead back here.
            tabs_.SetCurSel(currentTab_);
        }
        return;
    }
    // Set before the reads, so after a failed read the new tab stays selected, even though the
    // earlier page may still be showing.
    currentTab_ = tab;
    const TabEntry& entry = tabs[tab];
    // The manager and the camera id are taken here so that the reading thread uses its own copies
    // and not the dialog's members.
    CDeviceManager* manager = &Manager();
    const std::int32_t camera = camera_;
    IIpcPage& page = Page(entry.page);

    if (tab == 0) {
        // Both blocks read in full each time; the page keeps what it has on a failure.
        auto blocks = std::make_shared<std::array<std::uint8_t, kEncodeCapsBytes + kEncodeBytes>>();
        bool read = false;
        // The buffer is shared with the call, so it outlives this function if the wait ends before
        // the read does. Both the wait and the read must succeed.
        if (!AwaitDeviceCall<bool>(
                [manager, camera, blocks] {
                    // The encode block is requested only when the capabilities were read.
                    return ReadBlock(*manager, camera, IPC_CFG_GET_ENCODE_CAPS, blocks->data(),
                                     kEncodeCapsBytes) &&
                           ReadBlock(*manager, camera, IPC_CFG_GET_ENCODE,
                                     blocks->data() + kEncodeCapsBytes, kEncodeBytes);
                },
                &read) ||
            !read) {
            CIpcPage::ParamErrorBox();
            return;
        }
        // Copied only after both reads succeeded, so a failure leaves the previous blocks whole.
        encodeBlocks_ = *blocks;
        page.SetParamRead(true);
        page.SetParamBlock(encodeBlocks_.data(), encodeBlocks_.size());
        page.FillStream(0);
        slots_[0] = &page;
        ShowPage(0);
        return;
    }

    // Creates the window ahead of the wait. The result can be ignored, because the call after the
    // reads tries again.
    if (entry.pageFirst) {
        EnsurePageWindow(entry.page);
    }
    // Every block of the tab read on a thread of its own, with the window usable; given up,
    // the reads count as failed.
    auto record = std::make_shared<std::vector<std::uint8_t>>();
    bool ok = false;
    AwaitDeviceCall<bool>([manager, camera, reads = entry.reads,
                           record] { return ReadTab(*manager, camera, reads, *record); },
                          &ok);
    // Returning here leaves slots_ and the visible page as they were. Tabs marked pageFirst go on
    // and show their page as unread.
    if (!ok && !entry.pageFirst) {
        CIpcPage::ParamErrorBox();
        return;
    }
    if (!EnsurePageWindow(entry.page)) {
        return;
    }
    // A quiet tab's page shows, without a box, that it holds nothing of this camera.
    page.SetParamRead(ok);
    if (ok) {
        // Identity comes before the data, so it is already known when FillControls runs.
        if (entry.page == IpcPageKind::Osd) {
            // The model code read at session entry: domes take their position in percent.
            page.SetDeviceType(deviceTypeCode_);
            page.SetDevice(camera_, channel_);
        } else if (entry.page == IpcPageKind::System) {
            page.SetDeviceId(camera_);
        }
        page.SetParamBlock(record->data(), record->size());
        page.FillControls();
        // The preview starts only after a successful read, once the controls are filled.
        if (entry.page == IpcPageKind::VideoAlarm) {
            page.StartLivePreview(camera_, channel_);
        }
    }
    slots_[tab] = &page;
    ShowPage(tab);
}

// On showing, only the tab selection goes back to 0; no page is shown or read here. On hiding, the
// visible pages are noted in shownAtHide_ and hidden one by one.
void CIpcRemoteCfgDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
    CDialog::OnShowWindow(bShow, nStatus);
    if (bShow) {
        currentTab_ = 0;
        if (tabs_.m_hWnd != nullptr) {
            tabs_.SetCurSel(0);
        }
        return;
    }
    for (int i = 0; i < kIpcTabCount; ++i) {
        IIpcPage* page = slots_[i];
        // The style bit gives the page's own state, whether or not its parents are visible.
        shownAtHide_[i] = page != nullptr && page->PageWindow().m_hWnd != nullptr &&
                          (page->PageWindow().GetStyle() & WS_VISIBLE) != 0;
        if (shownAtHide_[i]) {
            page->PageWindow().ShowWindow(SW_HIDE);
        }
    }
}

// Shows the dialog on the tab and with the pages it had when hidden, without asking the camera
// again.
void CIpcRemoteCfgDlg::ShowAsLeft() {
    if (m_hWnd == nullptr) {
        return;
    }
    // Saved first because ShowWindow triggers OnShowWindow, which resets currentTab_: left on tab
    // 5, it goes to 0 and is then put back to 5.
    const int tab = currentTab_;
    const std::array<bool, kIpcTabCount> shown = shownAtHide_;
    ShowWindow(SW_SHOW);  // which selects tab 0
    currentTab_ = tab;
    if (tabs_.m_hWnd != nullptr) {
        tabs_.SetCurSel(tab);
    }
    for (int i = 0; i < kIpcTabCount; ++i) {
        // A page replaced since the hide has a null slot and is skipped.
        if (shown[i] && slots_[i] != nullptr && slots_[i]->PageWindow().m_hWnd != nullptr) {
            slots_[i]->PageWindow().ShowWindow(SW_SHOW);
        }
    }
}

// Paints only the dialog's own background with the brush; other controls get the base class
// colours.
HBRUSH CIpcRemoteCfgDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_DLG) {
        return static_cast<HBRUSH>(brush_.m_hObject);
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
