// The frame's side of the IP camera pages: the camera menu page and its breadcrumb, the
// open requests of the menu's labels, the queries, saves and commands the camera pages send,
// and the cache of camera blocks those pages read and write.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "camnet/Halvo.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/LangTable.h"
#include "ipcpages/IpcPages.h"
#include "ipcpages/IpcRecords.h"
#include "remotecfg/RemoteConfigTitle.h"

using namespace ipcpages;

namespace {

// The breadcrumb of the camera pages: group label, page label, the root label that shows
// the menu, two drop-down buttons and five buttons, all created hidden.
constexpr int kCameraCrumbRoot = 1764;
constexpr int kCameraCrumbGroup = 1765;
constexpr int kCameraCrumbPage = 1766;
// ShowCameraCrumbs walks this list, so a control added to the breadcrumb must be listed here to be
// shown and hidden with the rest.
constexpr int kCameraCrumbControls[] = {1764, 1765, 1766, 1653, 1662, 1756, 1757, 1758, 1759, 1760};

// Where a camera page window is created, from the frame's page origin.
enum class Place {
    Page,        // 30 px left
    MotionArea,  // 30 px left, 10 px up
    Time,        // 30 px right, 20 px down
};

// For CameraPage::Hosted the message itself selects the page, through ShowHostedPage. With
// CameraPage::None only the breadcrumb texts change after the other pages are hidden.
struct OpenEntry {
    UINT message;
    CameraPage page;  // CameraPage::None: shows no page
    int groupText;
    int pageText;
    Place place;
};

// The open requests served so far; later pages add theirs. Requests of the table's inert
// list do nothing at all.
constexpr OpenEntry kOpenEntries[] = {
    {WM_IPC_OPEN_ENCODE, CameraPage::None, 970, 966, Place::Page},
    {WM_IPC_OPEN_NETWORK, CameraPage::Network, 967, 967, Place::Page},
    {WM_IPC_OPEN_OSD, CameraPage::None, 346, 995, Place::Page},
    {WM_IPC_OPEN_MOTION, CameraPage::Hosted, 89, 379, Place::Page},
    {WM_IPC_OPEN_IO_ALARM, CameraPage::Hosted, 89, 1021, Place::Page},
    {WM_IPC_OPEN_PIR, CameraPage::Hosted, 89, 1043, Place::Page},
    {WM_IPC_OPEN_RECORD, CameraPage::Hosted, 970, 970, Place::Page},
    {WM_IPC_OPEN_CAPTURE, CameraPage::Hosted, 970, 997, Place::Page},
    {WM_IPC_OPEN_COLOR_TO_BLACK, CameraPage::Hosted, 90, 1020, Place::Page},
    {WM_IPC_OPEN_LOG, CameraPage::Hosted, 90, 353, Place::Page},
    {WM_IPC_OPEN_AUDIO, CameraPage::Audio, 346, 317, Place::Page},
    {WM_IPC_OPEN_ISP, CameraPage::Isp, 346, 996, Place::Page},
    {WM_IPC_OPEN_DOME_ISP, CameraPage::DomeIsp, 346, 996, Place::Page},
    {WM_IPC_OPEN_IR_LIGHT, CameraPage::IrLight, 90, 27, Place::Page},
    {WM_IPC_OPEN_DEVICE_INFO, CameraPage::DeviceInfo, 419, 143, Place::Page},
    {WM_IPC_OPEN_DEFAULT, CameraPage::Default, 419, 142, Place::Page},
    {WM_IPC_OPEN_RESTART, CameraPage::Restart, 419, 136, Place::Page},
    {WM_IPC_OPEN_UPGRADE, CameraPage::Hosted, 419, 133, Place::Page},
    {WM_IPC_OPEN_RUN_STATE, CameraPage::RunState, 419, 126, Place::Page},
    {WM_IPC_OPEN_VERSION, CameraPage::Version, 419, 116, Place::Page},
    {WM_IPC_OPEN_PTZ_ADVANCE, CameraPage::PtzAdvance, 969, 441, Place::Page},
    {WM_IPC_OPEN_PRIVACY_MASK, CameraPage::Hosted, 346, 577, Place::Page},
    {WM_IPC_OPEN_TIME, CameraPage::Hosted, 416, 968, Place::Time},
    {WM_IPC_OPEN_USER, CameraPage::Hosted, 442, 442, Place::Page},
    {WM_IPC_OPEN_DISK, CameraPage::Hosted, 90, 154, Place::Page},
};
// The frame's copies of the last successful version and run-state queries of the session.
constexpr std::uint32_t kVersionKey = 0xFFFF0101;
// Values from 0xFFFF0000 up are keys of the frame's own records. ShowHostedPage never asks the
// camera for such a key.
constexpr std::uint32_t kRunStateKey = 0xFFFF0102;

// The frame's pages of one parameter block: the cached block is handed over when the page
// opens; the pages whose showing reads nothing query once when this session cached none.
struct ParamPageEntry {
    CameraPage page;
    std::uint32_t id;
    UINT templateId;
    bool queryWhenUncached;
};
constexpr ParamPageEntry kParamPages[] = {
    {CameraPage::Audio, IPC_PARAM_AUDIO, CIPCAudioCfgDlg::IDD, false},
    {CameraPage::Isp, IPC_PARAM_ISP, CIPCIspCfgDlg::IDD, true},
    {CameraPage::DomeIsp, IPC_PARAM_DOME_ISP, CCIPCIspDome::IDD, true},
    {CameraPage::IrLight, IPC_PARAM_IR_LIGHT, CIPCIRControlDlg::IDD, true},
};

// Null tells OnOpenCameraPage that the page is not a parameter page. ShowCameraPage uses the
// result unchecked for its four parameter pages, so each of these must keep its entry.
const ParamPageEntry* FindParamPage(CameraPage page) {
    for (const ParamPageEntry& entry : kParamPages) {
        if (entry.page == page) {
            return &entry;
        }
    }
    return nullptr;
}

// Lets a save find the page that shows the block, so that the page can take over the saved bytes.
const ParamPageEntry* FindParamPageOf(std::uint32_t id) {
    for (const ParamPageEntry& entry : kParamPages) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}
// OnOpenCameraPage returns on these before it hides anything, so the page on screen stays as it
// is.
constexpr UINT kInertOpens[] = {WM_IPC_OPEN_PTZ,  WM_IPC_OPEN_PPPOE, WM_IPC_OPEN_DDNS,
                                WM_IPC_OPEN_MAIL, WM_IPC_OPEN_FTP,   WM_IPC_OPEN_WIFI};

// A message with neither an entry here nor a place among the inert ones is ignored in the same
// way, without hiding the current page.
const OpenEntry* FindOpen(UINT message) {
    for (const OpenEntry& entry : kOpenEntries) {
        if (entry.message == message) {
            return &entry;
        }
    }
    return nullptr;
}

bool IsInertOpen(UINT message) {
    for (UINT inert : kInertOpens) {
        if (inert == message) {
            return true;
        }
    }
    return false;
}

// Queries of one parameter block whose record has the flag behind the block.
struct ParamQuery {
    // The size counts the block alone. A query's buffer must have four more bytes for the success
    // flag, before or behind the block according to the table; a save's buffer has no flag.
    UINT message;
    std::uint32_t id;
    std::size_t bytes;
};
constexpr ParamQuery kFlagAfterQueries[] = {
    {WM_IPC_GET_DEVICE_INFO, IPC_PARAM_DEVICE_INFO, kParamDeviceInfoBytes},
    {WM_IPC_GET_PPPOE, IPC_PARAM_PPPOE, kParamPppoeBytes},
    {WM_IPC_GET_DDNS, IPC_PARAM_DDNS, kParamDdnsBytes},
    {WM_IPC_GET_AUDIO, IPC_PARAM_AUDIO, kParamAudioBytes},
    {WM_IPC_GET_ISP, IPC_PARAM_ISP, kParamIspBytes},
    {WM_IPC_GET_DOME_ISP, IPC_PARAM_DOME_ISP, kParamDomeIspBytes},
    {WM_IPC_GET_IR_LIGHT, IPC_PARAM_IR_LIGHT, kParamIrLightBytes},
    {WM_IPC_GET_PTZ_ADVANCE, IPC_PARAM_PTZ_ADVANCE, kParamPtzAdvanceBytes},
    {WM_IPC_GET_CAPTURE, IPC_PARAM_CAPTURE, kParamCaptureBytes},
};
// Queries whose record has the flag first.
constexpr ParamQuery kFlagFirstQueries[] = {
    {WM_IPC_GET_NETWORK, IPC_PARAM_NETWORK, kParamNetworkBytes},
    {WM_IPC_GET_PTZ, IPC_PARAM_PTZ, kParamPtzBytes},
};
// Saves of one parameter block (lParam: the block).
constexpr ParamQuery kParamSaves[] = {
    {WM_IPC_SET_DEVICE_INFO, IPC_PARAM_DEVICE_INFO, kParamDeviceInfoBytes},
    {WM_IPC_SET_AUDIO, IPC_PARAM_AUDIO, kParamAudioBytes},
    {WM_IPC_SET_ISP, IPC_PARAM_ISP, kParamIspBytes},
    {WM_IPC_SET_CAPTURE, IPC_PARAM_CAPTURE, kParamCaptureBytes},
    {WM_IPC_SET_DOME_ISP, IPC_PARAM_DOME_ISP, kParamDomeIspBytes},
    {WM_IPC_SET_IR_LIGHT, IPC_PARAM_IR_LIGHT, kParamIrLightBytes},
    {WM_IPC_SET_PTZ_ADVANCE, IPC_PARAM_PTZ_ADVANCE, kParamPtzAdvanceBytes},
};

// The table length is deduced, so one search serves all three tables. Messages must be unique
// within a table, as the first match wins.
template <std::size_t N>
const ParamQuery* FindIn(const ParamQuery (&table)[N], UINT message) {
    for (const ParamQuery& entry : table) {
        if (entry.message == message) {
            return &entry;
        }
    }
    return nullptr;
}

// These are the messages handled by the switch in OnCameraPageMessage. A case added there must be
// listed here too, or IsCameraPageMessage will not recognise it.
constexpr UINT kOtherMessages[] = {
    WM_IPC_GET_RECORD,     WM_IPC_GET_TIME,         WM_IPC_GET_COLOR_TO_BLACK,
    WM_IPC_GET_SMTP,       WM_IPC_GET_VERSION,      WM_IPC_GET_RUN_STATE,
    WM_IPC_GET_DISK_INFO,  WM_IPC_FORMAT_DISK,      WM_IPC_GET_FORMAT_STATUS,
    WM_IPC_FIND_LOG,       WM_IPC_SET_RECORD,       WM_IPC_SET_COLOR_TO_BLACK,
    WM_IPC_SET_TIME,       WM_IPC_RESTART,          WM_IPC_DEFAULT_SETTING,
    WM_IPC_DEFAULT_OUTPUT, WM_IPC_OPEN_MOTION_AREA, WM_IPC_MOTION_AREA_BACK,
};

// The camera calls of one page request, each run on a thread of its own with the window
// usable. A call works on a copy of the caller's bytes, copied back only when it ran; once
// the operator gave one up, the request's other calls are not tried. The operator may enter
// another device while a call runs: a call that ends in another session counts as not run,
// so its bytes reach neither the page nor the new session's cache.
class CameraCalls {
public:
    // The test is run after each call has ended, so it has to compare the current session with one
    // remembered when the request began.
    explicit CameraCalls(std::function<bool()> sameSession)
        : sameSession_(std::move(sameSession)) {}

    // Runs `call` on a copy of the `bytes` bytes at `block`; true when it ran, with its result
    // in `*result` and the copy back in `block`.
    bool Run(std::uint8_t* block, std::size_t bytes, std::function<int(std::uint8_t*)> call,
             int* result) {
        // Giving up is lasting: every later Run on this object returns at once without touching
        // the block or the result.
        if (givenUp_) {
            return false;
        }
        // The call owns a share of this buffer, so a call still running after it was given up
        // writes here and not into a caller's block that may be gone. It starts zeroed for the
        // case where no block is given.
        auto copy = std::make_shared<std::vector<std::uint8_t>>(bytes, 0);
        if (block != nullptr && bytes != 0) {
            std::memcpy(copy->data(), block, bytes);
        }
        int value = 0;
        // The order matters: the session is asked about after the wait, because it may change
        // while the window stays usable. Either failure sets the flag that stops the rest of the
        // request.
        if (!AwaitDeviceCall<int>([copy, call = std::move(call)] { return call(copy->data()); },
                                  &value) ||
            !sameSession_()) {
            givenUp_ = true;
            return false;
        }
        // The bytes come back whenever the call ran, even if its result means failure. Callers
        // must test the result before they use the block.
        if (block != nullptr && bytes != 0) {
            std::memcpy(block, copy->data(), bytes);
        }
        *result = value;
        return true;
    }
    // The same for a call on no bytes.
    bool Run(std::function<int()> call, int* result) {
        // Wraps the call so that it ignores the buffer; giving up and the session test then work
        // the same for both forms.
        return Run(
            nullptr, 0, [call = std::move(call)](std::uint8_t*) { return call(); }, result);
    }
    // The call's result, or `failed` when it did not run.
    int Result(std::uint8_t* block, std::size_t bytes, std::function<int(std::uint8_t*)> call,
               int failed) {
        // The caller picks the failed value to fit its own test: 0 where success is above 0, -1
        // where success is 0 or any value not negative.
        int value = 0;
        return Run(block, bytes, std::move(call), &value) ? value : failed;
    }
    int Result(std::function<int()> call, int failed) {
        int value = 0;
        return Run(std::move(call), &value) ? value : failed;
    }

private:
    std::function<bool()> sameSession_;
    bool givenUp_ = false;
};

// Reads six 32-bit values, 24 bytes in all. The order of the fields must match StoreClock, since a
// clock read from the camera is later written back from the same bytes.
CameraTime ClockOf(const std::uint8_t* at) {
    CameraTime time{};
    le::Reader reader(at, 24);
    time.year = reader.I32();
    time.month = reader.I32();
    time.day = reader.I32();
    time.hour = reader.I32();
    time.minute = reader.I32();
    time.second = reader.I32();
    return time;
}

void StoreClock(std::uint8_t* at, const CameraTime& time) {
    // The caller must provide 24 bytes; six values of four bytes each fill them exactly.
    le::Writer writer(at, 24);
    for (std::int32_t field :
         {time.year, time.month, time.day, time.hour, time.minute, time.second}) {
        writer.I32(field);
    }
}

}  // namespace

bool CRemoteConfigTitle::IsCameraPageMessage(UINT message) {
    // Open requests are recognised by range, so their ids must stay together between these two.
    // The inert ones are included and are swallowed later by OnOpenCameraPage.
    if (message >= WM_IPC_OPEN_ENCODE && message <= WM_IPC_OPEN_PIR) {
        return true;
    }
    if (FindIn(kFlagAfterQueries, message) || FindIn(kFlagFirstQueries, message) ||
        FindIn(kParamSaves, message)) {
        return true;
    }
    for (UINT other : kOtherMessages) {
        if (other == message) {
            return true;
        }
    }
    return false;
}

// Asks the factory for every panel page kind and skips a kind it has no page for. Ownership of
// each page moves to the panel window, or to the frame for the OSD page.
void CRemoteConfigTitle::InstallCameraPages() {
    for (int i = 0; i < kIpcPageKindCount; ++i) {
        auto kind = static_cast<IpcPageKind>(i);
        if (std::unique_ptr<IIpcPage> page = MakeIpcPanelPage(kind); page != nullptr) {
            ipcWindow_.InstallPage(kind, std::move(page));
        }
    }
    InstallFrameOsdPage(MakeIpcFrameOsdPage());
}

// Returns the address of a member, so the caller never owns the window. The result says nothing
// about whether the window has been created. None and Hosted have no member and give null.
CDialog* CRemoteConfigTitle::CameraPageWindow(CameraPage page) {
    switch (page) {
        case CameraPage::Network:
            return &ipcNetwork_;
        case CameraPage::Pppoe:
            return &ipcPppoe_;
        case CameraPage::Ddns:
            return &ipcDdns_;
        case CameraPage::Mail:
            return &ipcMail_;
        case CameraPage::Wifi:
            return &ipcWifi_;
        case CameraPage::Audio:
        case CameraPage::Isp:
        case CameraPage::DomeIsp:
        case CameraPage::IrLight:
            return FrameParamPage(page);
        case CameraPage::DeviceInfo:
            return &ipcDeviceInfo_;
        case CameraPage::Default:
            return &ipcDefault_;
        case CameraPage::Restart:
            return &ipcRestart_;
        case CameraPage::RunState:
            return &ipcRunState_;
        case CameraPage::Version:
            return &ipcVersion_;
        case CameraPage::PtzAdvance:
            return &ipcPtzAdvance_;
        case CameraPage::None:
        case CameraPage::Hosted:
            break;
    }
    return nullptr;
}

// Gives the same objects under the type that can take and query a parameter block; null for any
// other page. CameraPageWindow relies on it for these four.
CIpcParamPage* CRemoteConfigTitle::FrameParamPage(CameraPage page) {
    switch (page) {
        case CameraPage::Audio:
            return &ipcAudio_;
        case CameraPage::Isp:
            return &ipcIsp_;
        case CameraPage::DomeIsp:
            return &ipcDomeIsp_;
        case CameraPage::IrLight:
            return &ipcIrLight_;
        default:
            return nullptr;
    }
}

// The page origin must be known before this runs, since the menu is placed from it. The menu is
// created hidden and appears when the breadcrumb's root label is used.
void CRemoteConfigTitle::CreateCameraNavigation() {
    ipcMenu_.Create(CRemoteIPCMenu::IDD, this);
    ipcMenu_.SetWindowPos(nullptr, pageOrigin_.x - 30, pageOrigin_.y, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    ShowCameraCrumbs(false);
    SetDlgItemText(kCameraCrumbRoot, "远程配置");
}

void CRemoteConfigTitle::ShowCameraCrumbs(bool show) {
    for (int id : kCameraCrumbControls) {
        // A control the dialog does not have is skipped, so a template without some of the buttons
        // still works.
        if (CWnd* control = GetDlgItem(id); control != nullptr) {
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        }
    }
}

// The result of CameraPageWindow is dereferenced unchecked, so this list may hold only pages with
// a window member. A page added to the enum with its own member belongs here too, or it stays
// visible under the next one.
void CRemoteConfigTitle::HideCameraPages() {
    for (CameraPage page :
         {CameraPage::Network, CameraPage::Pppoe, CameraPage::Ddns, CameraPage::Mail,
          CameraPage::Wifi, CameraPage::Audio, CameraPage::Isp, CameraPage::DomeIsp,
          CameraPage::IrLight, CameraPage::DeviceInfo, CameraPage::Default, CameraPage::Restart,
          CameraPage::RunState, CameraPage::Version, CameraPage::PtzAdvance}) {
        HideWindow(*CameraPageWindow(page));
    }
    // Pages made on demand live in the map and are hidden as well. They are kept, not destroyed,
    // so the next opening uses the same objects.
    for (auto& [message, hosted] : hostedPages_) {
        HideWindow(*hosted);
    }
}

// Shows the root label alone. The other breadcrumb controls stay hidden until OnCameraCrumbRoot
// shows the whole set.
void CRemoteConfigTitle::OfferCameraMenu() {
    if (CWnd* root = GetDlgItem(kCameraCrumbRoot); root != nullptr) {
        root->ShowWindow(SW_SHOW);
    }
}

void CRemoteConfigTitle::OnCameraCrumbRoot() {
    HideCameraPages();
    HideWindow(ipcWindow_);  // the menu takes the panel's place
    ShowCameraCrumbs(true);
    // The menu has no window before CreateCameraNavigation has run, and then only the breadcrumb
    // is shown.
    if (ipcMenu_.m_hWnd != nullptr) {
        ipcMenu_.ShowWindow(SW_SHOW);
    }
}

// Creates the window the first time and reuses it afterwards, so the place kind has no effect on
// later calls. Returns false when the page has no window or it cannot be created.
bool CRemoteConfigTitle::ShowCameraPage(CameraPage page, int placeKind) {
    CDialog* window = CameraPageWindow(page);
    if (window == nullptr) {
        return false;
    }
    if (window->m_hWnd == nullptr) {
        // With the origin at (200, 100), an ordinary page lands at (170, 100), the motion area at
        // (170, 90) and the time page at (230, 120). ShowHostedPage works out the same places.
        CPoint place(pageOrigin_.x - 30, pageOrigin_.y);
        if (placeKind == static_cast<int>(Place::MotionArea)) {
            place.y -= 10;
        } else if (placeKind == static_cast<int>(Place::Time)) {
            place = CPoint(pageOrigin_.x + 30, pageOrigin_.y + 20);
        }
        UINT templateId = 0;
        switch (page) {
            case CameraPage::Network:
                templateId = CIPCNetWorkCfgDlg::IDD;
                break;
            case CameraPage::Pppoe:
                templateId = CIPCPppoeDlg::IDD;
                break;
            case CameraPage::Ddns:
                templateId = CIPCDdnsDlg::IDD;
                break;
            case CameraPage::Mail:
                templateId = CIPCMailDlg::IDD;
                break;
            case CameraPage::Wifi:
                templateId = CIPCWifiDlg::IDD;
                break;
            case CameraPage::Audio:
            case CameraPage::Isp:
            case CameraPage::DomeIsp:
            case CameraPage::IrLight:
                // The id comes from the parameter table, which keeps it next to the block id that
                // belongs to the page.
                templateId = FindParamPage(page)->templateId;
                break;
            case CameraPage::DeviceInfo:
            case CameraPage::Default:
            case CameraPage::Restart:
            case CameraPage::RunState:
            case CameraPage::Version:
                // These five windows name their own template. The cast depends on each of them
                // being a CIpcPage, so a page of another type needs its own case.
                templateId = static_cast<CIpcPage*>(window)->TemplateId();
                break;
            case CameraPage::PtzAdvance:
                templateId = CIPCPTZAdvanceDlg::IDD;
                break;
            case CameraPage::None:
            case CameraPage::Hosted:
                return false;
        }
        if (!window->Create(templateId, this)) {
            return false;
        }
        // Moves the window without resizing it: the two zeros are ignored because of SWP_NOSIZE,
        // and the size comes from the dialog template.
        window->SetWindowPos(nullptr, place.x, place.y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    window->ShowWindow(SW_SHOW);
    return true;
}

LRESULT CRemoteConfigTitle::OnOpenCameraPage(UINT message) {
    if (IsInertOpen(message)) {
        return 0;
    }
    const OpenEntry* entry = FindOpen(message);
    if (entry == nullptr) {
        return 0;
    }
    // Done after both early returns, so an ignored request leaves the screen alone, and before the
    // new page is shown, so two pages never overlap.
    HideCameraPages();
    HideWindow(ipcMenu_);
    // The OSD request shows no page of the frame's own, but the frame's OSD object still needs the
    // model of the current camera.
    if (message == WM_IPC_OPEN_OSD) {
        frameOsd_->SetDeviceType(cameraModelCode_);
    }
    // The pages that show a record get the frame's copy (zeros before any).
    auto hand = [&](IIpcPage& page, std::uint32_t key, std::size_t bytes) {
        // Copies the shorter of the two lengths into a zeroed record, so the page gets the full
        // size it expects even if the kept copy is shorter.
        std::vector<std::uint8_t> record(bytes, 0);
        if (const std::vector<std::uint8_t>* kept = cameraCache_.Find(key); kept != nullptr) {
            std::memcpy(record.data(), kept->data(), std::min(bytes, kept->size()));
        }
        page.SetParamBlock(record.data(), record.size());
    };
    if (entry->page == CameraPage::DeviceInfo) {
        hand(ipcDeviceInfo_, IPC_PARAM_DEVICE_INFO, kParamDeviceInfoBytes);
    } else if (entry->page == CameraPage::RunState) {
        hand(ipcRunState_, kRunStateKey, kRunStateBytes);
    } else if (entry->page == CameraPage::Version) {
        hand(ipcVersion_, kVersionKey, kVersionInfoBytes);
    }
    if (entry->page == CameraPage::PtzAdvance) {
        // The cached block; read once when this session has none yet.
        if (!cameraCache_.Has(IPC_PARAM_PTZ_ADVANCE)) {
            // The four extra bytes take the success flag that the query stores behind the block.
            // The record itself is then dropped: a successful query leaves its block in the cache,
            // and the lookup below finds it there.
            std::uint8_t record[kParamPtzAdvanceBytes + 4] = {};
            OnCameraPageMessage(WM_IPC_GET_PTZ_ADVANCE, 0, reinterpret_cast<LPARAM>(record));
        }
        const std::vector<std::uint8_t>* cached = cameraCache_.Find(IPC_PARAM_PTZ_ADVANCE);
        const std::uint8_t empty[kParamPtzAdvanceBytes] = {};
        ipcPtzAdvance_.SetParamBlock(cached != nullptr ? cached->data() : empty,
                                     cached != nullptr ? cached->size() : sizeof empty);
        // Tells the page whether its block came from the camera. Without it, the zeros given after
        // a failed read would pass for real settings.
        ipcPtzAdvance_.SetParamRead(cached != nullptr);
    }
    if (message == WM_IPC_OPEN_TIME && !cameraCache_.Has(IPC_PARAM_TIME)) {
        // Block and clock are read together, once a session.
        IpcTimeRequest request{};
        // The request is a throwaway buffer. Success shows in the cache, from which ShowHostedPage
        // fills its record.
        OnCameraPageMessage(WM_IPC_GET_TIME, 0, reinterpret_cast<LPARAM>(&request));
    }
    // Hosted is tested first because it has no window member. Parameter pages come next because
    // they need their cached block before they are shown; the remaining pages only have to be
    // created and shown.
    if (entry->page == CameraPage::Hosted) {
        ShowHostedPage(message, static_cast<int>(entry->place));
    } else if (const ParamPageEntry* param = FindParamPage(entry->page); param != nullptr) {
        OpenParamPage(param->page, param->id, param->queryWhenUncached);
    } else if (entry->page != CameraPage::None) {
        ShowCameraPage(entry->page, static_cast<int>(entry->place));
    }
    // Set for entries without a page too, so the breadcrumb follows the request even when the
    // content is shown elsewhere.
    SetDlgItemLangText(this, kCameraCrumbGroup, entry->groupText);
    SetDlgItemLangText(this, kCameraCrumbPage, entry->pageText);
    return 0;
}

// Looks a page up without making one: null means that it has not been opened yet. The map keeps
// ownership.
CIpcPage* CRemoteConfigTitle::HostedCameraPage(UINT openMessage) {
    auto it = hostedPages_.find(openMessage);
    return it != hostedPages_.end() ? it->second.get() : nullptr;
}

// Gathers the page's record block by block from the cache or the camera, hands it over, creates
// the window if needed and shows it. A failed block does not stop the opening, but the whole page
// is then marked as unread.
void CRemoteConfigTitle::ShowHostedPage(UINT message, int placeKind) {
    const IpcHostedPage* info = FindIpcHostedPage(message);
    if (info == nullptr) {
        return;
    }
    std::unique_ptr<CIpcPage>& page = hostedPages_[message];
    if (page == nullptr) {
        page = MakeIpcHostedPage(message);
        if (page == nullptr) {
            return;
        }
    }
    // The copies of this session; a block no page of this session read or wrote is read once,
    // so no other camera's bytes are shown.
    std::vector<std::uint8_t> record(info->recordBytes, 0);
    bool read = true;
    // The session is copied at the start and compared with the current one after each read. If the
    // operator changes device midway, the remaining blocks are not read and nothing more goes into
    // the cache.
    CameraCalls reads([this, session = sessionDeviceId_] { return sessionDeviceId_ == session; });
    for (const IpcHostedBlock& part : info->blocks) {
        // A part without a block id, or one that would run past the end of the record, keeps its
        // zeros. It does not count as a failed read.
        if (part.paramId == 0 || part.offset + part.bytes > record.size()) {
            continue;
        }
        std::uint8_t* at = record.data() + part.offset;
        // Cached bytes win over a new read, so settings saved in this session show without asking
        // the camera. The shorter length is copied, which keeps the write inside this part.
        if (const std::vector<std::uint8_t>* cached = cameraCache_.Find(part.paramId)) {
            std::memcpy(at, cached->data(), std::min(cached->size(), part.bytes));
            continue;
        }
        if (part.paramId >= 0xFFFF0000) {
            continue;  // only the frame keeps it: nothing to read from the camera
        }
        // Read with the window usable; a read given up shows the page as unread.
        CDeviceManager* devices = &Manager();
        const std::int32_t camera = devices->GetCurrentDeviceId();
        const std::uint32_t id = part.paramId;
        const auto bytes = static_cast<std::uint32_t>(part.bytes);
        // A result above 0 is a read. The block is cached straight away, so another page that uses
        // it, or a second opening, does not ask the camera again.
        if (reads.Result(
                at, part.bytes,
                [devices, camera, id, bytes](std::uint8_t* block) {
                    return devices->GetDvrConfig(camera, id, -1, block, bytes, 0);
                },
                0) > 0) {
            cameraCache_.Put(part.paramId, at, part.bytes);
        } else {
            // A call that ran but failed may have left bytes in the record, so the part is cleared
            // before the page can see it.
            std::fill(at, at + part.bytes, 0);
            read = false;
        }
    }
    // Handed over at every opening, since the page object is reused and would otherwise keep the
    // record of an earlier one.
    page->SetParamBlock(record.data(), record.size());
    if (page->m_hWnd == nullptr) {
        CPoint place(pageOrigin_.x - 30, pageOrigin_.y);
        if (placeKind == static_cast<int>(Place::MotionArea)) {
            place.y -= 10;
        } else if (placeKind == static_cast<int>(Place::Time)) {
            place = CPoint(pageOrigin_.x + 30, pageOrigin_.y + 20);
        }
        if (!page->Create(info->templateId, this)) {
            return;
        }
        page->SetWindowPos(nullptr, place.x, place.y, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Also repeated at every opening, so a reused page gets the users the cache holds now.
    HandIpcUserList(*page, cameraCache_.Users().data(), cameraCache_.UserCount());
    // Zeros in place of a block the camera did not give are never shown nor written back.
    page->SetParamRead(read);
    page->ShowWindow(SW_SHOW);
    // Fitting the page to the camera model makes sense only for a real record, so an unread page
    // is left out.
    if (read) {
        ShowIpcHostedPageFor(*page, cameraModelCode_);
    }
}

// After a save, gives the stored record back to the page that edits it. A page that has not been
// opened is left alone and fills itself from the cache later. The record must be as long as the
// page's whole record, not just the block that was written.
void CRemoteConfigTitle::HandBackSaved(UINT saveMessage, const std::uint8_t* record) {
    const IpcHostedPage* info = FindIpcHostedPageOfSave(saveMessage);
    if (info == nullptr || record == nullptr) {
        return;
    }
    if (CIpcPage* page = HostedCameraPage(info->openMessage); page != nullptr) {
        page->SetParamBlock(record, info->recordBytes);
    }
}

void CRemoteConfigTitle::OpenParamPage(CameraPage kind, std::uint32_t id, bool queryWhenUncached) {
    CIpcParamPage* page = FrameParamPage(kind);
    // Handed over before the window is shown, so the page does not first appear with older values.
    if (const auto* cached = cameraCache_.Find(id); cached != nullptr) {
        page->SetParamBlock(cached->data(), cached->size());
    }
    if (!ShowCameraPage(kind, static_cast<int>(Place::Page))) {
        return;
    }
    // Nothing of this session to show yet: read it once; a failed read shows no box, and the
    // page shows nothing of another session's block.
    if (queryWhenUncached && !cameraCache_.Has(id)) {
        page->SetParamRead(page->QueryBlock(true));
    }
}

// ---- IIpcFrameCache ----

void CRemoteConfigTitle::SetIpcNetworkParam(const std::uint8_t* block) {
    // Network uses PutPrefix, as the network query in OnCameraPageMessage does; the setters for
    // the other blocks use Put.
    cameraCache_.PutPrefix(IPC_PARAM_NETWORK, block, kParamNetworkBytes);
}

void CRemoteConfigTitle::SetIpcMotionParam(const std::uint8_t* block) {
    cameraCache_.Put(IPC_PARAM_MOTION, block, kParamMotionBytes);
}

void CRemoteConfigTitle::SetIpcIoAlarmParam(const std::uint8_t* block) {
    cameraCache_.Put(IPC_PARAM_IO_ALARM, block, kParamIoAlarmBytes);
}

void CRemoteConfigTitle::SetIpcPirParam(const std::uint8_t* block) {
    cameraCache_.Put(IPC_PARAM_PIR, block, kParamPirBytes);
}

void CRemoteConfigTitle::SetIpcUserList(const std::uint8_t* records, int count) {
    cameraCache_.SetUsers(records, count);
}

CDeviceManager& CRemoteConfigTitle::IpcDeviceManager() {
    return Manager();
}

// ---- queries, saves and commands ----

LRESULT CRemoteConfigTitle::OnCameraPageMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Open requests carry no buffer, so they leave before lParam is treated as one.
    if (message >= WM_IPC_OPEN_ENCODE && message <= WM_IPC_OPEN_PIR) {
        return OnOpenCameraPage(message);
    }
    CDeviceManager* devices = &Manager();
    // Taken once at the start, so every call of this request goes to the same camera even if the
    // operator selects another one while waiting.
    const std::int32_t camera = devices->GetCurrentDeviceId();
    auto* data = reinterpret_cast<std::uint8_t*>(lParam);
    // Every camera call waits with the window usable; one given up fails as the camera's own
    // failure would, and the request's later calls are not tried.
    CameraCalls calls([this, session = sessionDeviceId_] { return sessionDeviceId_ == session; });
    // Only a positive result is a read: -2 means the camera is not logged in.
    auto read = [&](std::uint32_t id, std::uint8_t* block, std::size_t bytes) {
        const auto size = static_cast<std::uint32_t>(bytes);
        // A call that did not run counts as 0, so being given up, changing session and being
        // refused all end as false.
        return calls.Result(
                   block, bytes,
                   [devices, camera, id, size](std::uint8_t* copy) {
                       return devices->GetDvrConfig(camera, id, -1, copy, size, 0);
                   },
                   0) > 0;
    };
    auto write = [&](std::uint32_t id, const std::uint8_t* block, std::size_t bytes) {
        const auto size = static_cast<std::uint32_t>(bytes);
        // Sends a copy because Result writes the call's buffer back into the block it was given,
        // and the caller's bytes must stay as they are. The block must not be null; callers test
        // that first.
        std::vector<std::uint8_t> copy(block, block + bytes);
        return calls.Result(
                   copy.data(), copy.size(),
                   [devices, camera, id, size](std::uint8_t* sent) {
                       return devices->SetDvrConfig(camera, id, -1, sent, size);
                   },
                   0) > 0;
    };
    // Device manager calls take the camera id, while the kx_net calls further down take this login
    // id.
    const std::int32_t loginId = devices->GetLoginId(camera);

    if (const ParamQuery* query = FindIn(kFlagFirstQueries, message); query != nullptr) {
        if (data == nullptr) {
            return 0;
        }
        // The flag fills the first four bytes and the block starts behind it. A query shows no
        // prompt; the flag is how the page learns the outcome.
        const bool ok = read(query->id, data + 4, query->bytes);
        StoreI32(data, ok ? 1 : 0);
        if (ok) {
            if (query->id == IPC_PARAM_NETWORK) {
                cameraCache_.PutPrefix(query->id, data + 4, query->bytes);
            } else {
                cameraCache_.Put(query->id, data + 4, query->bytes);
            }
        }
        return 0;
    }
    if (const ParamQuery* query = FindIn(kFlagAfterQueries, message); query != nullptr) {
        if (data == nullptr) {
            return 0;
        }
        const bool ok = read(query->id, data, query->bytes);
        // Here the flag follows the block, so the buffer must be the block size plus four. It is
        // stored on failure as well, and the cache is changed only on success.
        StoreI32(data + query->bytes, ok ? 1 : 0);
        if (ok) {
            cameraCache_.Put(query->id, data, query->bytes);
        }
        return 0;
    }
    if (const ParamQuery* save = FindIn(kParamSaves, message); save != nullptr) {
        const bool ok = data != nullptr && write(save->id, data, save->bytes);
        // The cache and the pages take the new bytes only after the camera accepted them. A
        // refused save therefore leaves the last known settings in place for the next opening.
        if (ok) {
            cameraCache_.Put(save->id, data, save->bytes);
            HandBackSaved(message, data);
            if (const ParamPageEntry* page = FindParamPageOf(save->id); page != nullptr) {
                FrameParamPage(page->page)->SetParamBlock(data, save->bytes);
            }
            // The device info page is not in the parameter page table, so FindParamPageOf does not
            // find it and it is refreshed by hand.
            if (message == WM_IPC_SET_DEVICE_INFO) {
                ipcDeviceInfo_.SetParamBlock(data, save->bytes);
            }
        }
        ShowPromptMsg(ok ? 548 : 183);
        return 0;
    }

    switch (message) {
        case WM_IPC_GET_RECORD: {
            if (data == nullptr) {
                return 0;
            }
            auto* record = reinterpret_cast<IpcRecordRequest*>(data);
            const bool main = read(IPC_PARAM_RECORD, record->record, kParamRecordBytes);
            // Tried even if the camera refused the first block; after a call was given up it fails
            // at once. The flag and the cache need both, so the two cached blocks come from the
            // same query.
            const bool extra = read(IPC_PARAM_RECORD_EXTRA, record->extra, kParamRecordExtraBytes);
            record->SetFlag(main && extra ? 1 : 0);
            if (main && extra) {
                cameraCache_.Put(IPC_PARAM_RECORD, record->record, kParamRecordBytes);
                cameraCache_.Put(IPC_PARAM_RECORD_EXTRA, record->extra, kParamRecordExtraBytes);
            }
            return 0;
        }
        case WM_IPC_SET_RECORD: {
            auto* record = reinterpret_cast<IpcRecordRequest*>(data);
            // The chain stops at the first failure: a null record writes nothing, and the extra
            // block is not sent unless the main one was accepted.
            const bool ok = record != nullptr &&
                            write(IPC_PARAM_RECORD, record->record, kParamRecordBytes) &&
                            write(IPC_PARAM_RECORD_EXTRA, record->extra, kParamRecordExtraBytes);
            if (ok) {
                cameraCache_.Put(IPC_PARAM_RECORD, record->record, kParamRecordBytes);
                cameraCache_.Put(IPC_PARAM_RECORD_EXTRA, record->extra, kParamRecordExtraBytes);
                HandBackSaved(message, data);
            }
            ShowPromptMsg(ok ? 548 : 183);
            return 0;
        }
        case WM_IPC_GET_TIME: {
            if (data == nullptr) {
                return 0;
            }
            auto* request = reinterpret_cast<IpcTimeRequest*>(data);
            // Shared with the call, so a given-up call still has valid memory to write to. If the
            // camera gives no time, the clock stays all zero.
            auto clock = std::make_shared<CameraTime>();
            calls.Result(
                [devices, camera, clock] { return devices->GetCameraTime(camera, clock.get()); },
                0);
            StoreClock(request->clock, *clock);
            // The flag reports this block and not the clock. A clock the camera refused still lets
            // the block be read, but a clock call that was given up makes this read fail too.
            const bool ok = read(IPC_PARAM_TIME, request->block, kParamTimeBytes);
            request->SetFlag(ok ? 1 : 0);
            if (ok) {
                cameraCache_.Put(IPC_PARAM_TIME, request->block, kParamTimeBytes);
                cameraCache_.Put(CameraBlockCache::kCameraClockKey, request->clock, 24);
            }
            return 0;
        }
        case WM_IPC_SET_TIME: {
            auto* request = reinterpret_cast<IpcTimeRequest*>(data);
            bool ok = request != nullptr && write(IPC_PARAM_TIME, request->block, kParamTimeBytes);
            if (ok) {
                // Cached before the clock is tried: the settings are already on the camera,
                // whatever happens to the clock.
                cameraCache_.Put(IPC_PARAM_TIME, request->block, kParamTimeBytes);
            }
            // The clock only when the page says the operator set it.
            if (ok && wParam != kIpcTimeSettingsOnly) {
                // Decoded into a value that the call copies, so the call does not depend on the
                // sender's request after it starts.
                const CameraTime clock = ClockOf(request->clock);
                ok = calls.Result(
                         [devices, camera, clock] { return devices->SetCameraTime(camera, clock); },
                         0) > 0;
                if (ok) {
                    cameraCache_.Put(CameraBlockCache::kCameraClockKey, request->clock, 24);
                }
            }
            // The page gets its record back only if everything asked for was written, including
            // the clock when one was sent.
            if (ok) {
                HandBackSaved(message, data);
            }
            ShowPromptMsg(ok ? 548 : 183);
            return 0;
        }
        case WM_IPC_GET_COLOR_TO_BLACK: {
            if (data == nullptr) {
                return 0;
            }
            auto* request = reinterpret_cast<IpcColorToBlackRequest*>(data);
            const bool main =
                read(IPC_PARAM_COLOR_TO_BLACK, request->block, kParamColorToBlackBytes);
            const bool level =
                read(IPC_PARAM_COLOR_TO_BLACK_LEVEL, request->level, kParamColorToBlackLevelBytes);
            // Both blocks must have been read for the flag to be 1. One alone is reported as a
            // failure and is not cached.
            request->SetFlag(main && level ? 1 : 0);
            if (main && level) {
                cameraCache_.Put(IPC_PARAM_COLOR_TO_BLACK, request->block, kParamColorToBlackBytes);
                cameraCache_.Put(IPC_PARAM_COLOR_TO_BLACK_LEVEL, request->level,
                                 kParamColorToBlackLevelBytes);
            }
            return 0;
        }
        case WM_IPC_SET_COLOR_TO_BLACK: {
            auto* request = reinterpret_cast<IpcColorToBlackRequest*>(data);
            // As with the record save, the level is not sent if the main block was refused, and
            // the cache takes both or neither.
            const bool ok =
                request != nullptr &&
                write(IPC_PARAM_COLOR_TO_BLACK, request->block, kParamColorToBlackBytes) &&
                write(IPC_PARAM_COLOR_TO_BLACK_LEVEL, request->level, kParamColorToBlackLevelBytes);
            if (ok) {
                cameraCache_.Put(IPC_PARAM_COLOR_TO_BLACK, request->block, kParamColorToBlackBytes);
                cameraCache_.Put(IPC_PARAM_COLOR_TO_BLACK_LEVEL, request->level,
                                 kParamColorToBlackLevelBytes);
                HandBackSaved(message, data);
            }
            ShowPromptMsg(ok ? 548 : 183);
            return 0;
        }
        case WM_IPC_GET_SMTP:
            if (data != nullptr) {
                // The result is dropped: this request has no flag and fills no cache, so the
                // sender judges by the bytes in its block.
                calls.Result(
                    data, kCfgSmtpBytes,
                    [devices, camera](std::uint8_t* block) {
                        return devices->GetIpcConfig(camera, IPC_CFG_GET_SMTP, block,
                                                     static_cast<std::uint32_t>(kCfgSmtpBytes));
                    },
                    0);
            }
            return 0;
        case WM_IPC_GET_VERSION:
            if (data != nullptr) {
                // This call reports success as 0, unlike the device manager's reads. The value for
                // a call that did not run is therefore -1, as 0 would pass for success.
                const bool ok = calls.Result(
                                    data, kVersionInfoBytes,
                                    [loginId](std::uint8_t* block) {
                                        return kx_net_getVersionInfo(
                                            loginId, reinterpret_cast<CameraVersionInfo*>(block));
                                    },
                                    -1) == 0;
                StoreI32(data + kVersionInfoBytes, ok ? 1 : 0);
                if (ok) {
                    cameraCache_.Put(kVersionKey, data, kVersionInfoBytes);
                }
            }
            return 0;
        case WM_IPC_GET_RUN_STATE:
            if (data != nullptr) {
                const bool ok = calls.Result(
                                    data, kRunStateBytes,
                                    [loginId](std::uint8_t* block) {
                                        return kx_net_getSystemStatus(
                                            loginId, reinterpret_cast<CameraRunState*>(block));
                                    },
                                    -1) == 0;
                StoreI32(data + kRunStateBytes, ok ? 1 : 0);
                if (ok) {
                    // Kept under a key of the frame's own, from which the run-state page is filled
                    // when it is opened.
                    cameraCache_.Put(kRunStateKey, data, kRunStateBytes);
                }
            }
            return 0;
        case WM_IPC_GET_DISK_INFO:
            if (data != nullptr) {
                // Success is exactly 1 here. The flag comes first, and the disk data is written
                // four bytes in.
                const bool ok =
                    calls.Result(
                        data + 4, ipcpages::kDiskInfoBytes,
                        [devices, camera](std::uint8_t* block) {
                            return devices->GetHardDiskInfo(camera, reinterpret_cast<char*>(block));
                        },
                        0) == 1;
                StoreI32(data, ok ? 1 : 0);
            }
            return 0;
        case WM_IPC_FORMAT_DISK:
            // Without a session the device manager answers 0, which reads as "started".
            if (data != nullptr) {
                // Stores the call's own number rather than a yes or no, with -1 for no login or a
                // call that did not run. The block behind the first four bytes is both sent and
                // filled.
                StoreI32(data, loginId > 0 ? calls.Result(
                                                 data + 4, IpcDiskFormatRequest::kBlockBytes,
                                                 [devices, camera](std::uint8_t* block) {
                                                     return devices->FormatHardDisk(
                                                         camera, reinterpret_cast<char*>(block));
                                                 },
                                                 -1)
                                           : -1);
            }
            return 0;
        case WM_IPC_GET_FORMAT_STATUS:
            if (data != nullptr) {
                // The login test stands here too, so a lost session reads as -1 and not as a
                // status from the camera.
                StoreI32(data, loginId > 0 ? calls.Result(
                                                 data + 4, IpcFormatStatusRequest::kBlockBytes,
                                                 [devices, camera](std::uint8_t* block) {
                                                     return devices->GetHardDiskFormatStatus(
                                                         camera, reinterpret_cast<char*>(block));
                                                 },
                                                 -1)
                                           : -1);
            }
            return 0;
        // The search uses both parameters: wParam points to four bytes for the result followed by
        // the conditions, and lParam to room for the full number of log entries. If either is
        // null, nothing is done.
        case WM_IPC_FIND_LOG: {
            auto* query = reinterpret_cast<std::uint8_t*>(wParam);
            if (query != nullptr && data != nullptr) {
                // The query rides in front of the found records, in one copy.
                constexpr std::size_t kQuery = ipcpages::kLogConditionBytes;
                constexpr std::size_t kFound =
                    ipcpages::kLogEntryBytes * ipcpages::kLogEntryCapacity;
                std::vector<std::uint8_t> both(kQuery + kFound, 0);
                std::memcpy(both.data(), query + 4, kQuery);
                // CameraCalls carries a single buffer, so the records part is addressed by its
                // offset inside the call's own copy and not by a pointer to this vector.
                const int found = calls.Result(
                    both.data(), both.size(),
                    [devices, camera, at = kQuery](std::uint8_t* block) {
                        return devices->FindDvrLog(camera, reinterpret_cast<char*>(block),
                                                   reinterpret_cast<char*>(block + at));
                    },
                    -1);
                // A failed search leaves the sender's records untouched. A result of 0 still
                // copies the whole area, which overwrites the rows of an earlier search.
                if (found >= 0) {
                    std::memcpy(data, both.data() + kQuery, kFound);
                }
                StoreI32(query, found);
            }
            return 0;
        }
        case WM_IPC_RESTART:
            // Any result that is not negative counts as accepted, and a call that did not run
            // gives -1, so giving up shows text 134.
            ShowPromptMsg(calls.Result([loginId] { return kx_net_restartDevice(loginId); }, -1) < 0
                              ? 134
                              : 135);
            return 0;
        case WM_IPC_DEFAULT_SETTING:
            ShowPromptMsg(calls.Result([loginId] { return kx_net_defaultSetting(loginId); }, -1) < 0
                              ? 138
                              : 137);
            return 0;
        case WM_IPC_DEFAULT_OUTPUT:
            // Follows the same rule as the default settings command and shares its two texts: 138
            // when the result is negative, 137 otherwise.
            ShowPromptMsg(
                calls.Result([loginId] { return kx_net_defOutPutSetting(loginId); }, -1) < 0 ? 138
                                                                                             : 137);
            return 0;
        case WM_IPC_OPEN_MOTION_AREA:
            // The motion page is hidden, not destroyed, so that the way back can show the same
            // window. It is null if it was never opened, and the area page is then shown alone.
            if (CIpcPage* motion = HostedCameraPage(WM_IPC_OPEN_MOTION); motion != nullptr) {
                HideWindow(*motion);
            }
            ShowHostedPage(WM_IPC_OPEN_MOTION_AREA, static_cast<int>(Place::MotionArea));
            return 0;
        case WM_IPC_MOTION_AREA_BACK:
            // Showing the motion page refills it.
            if (CIpcPage* motion = HostedCameraPage(WM_IPC_OPEN_MOTION);
                motion != nullptr && motion->m_hWnd != nullptr) {
                motion->ShowWindow(SW_SHOW);
            }
            return 0;
        default:
            return 0;
    }
}
