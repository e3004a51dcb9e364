/*
 * Runs the configuration window: a device picker at the left, a strip of crumbs above, and beside
 * the picker either recorder pages or the camera window. Picking a device leads to OnEnterDevice,
 * which closes the held session, opens the new one on a worker thread and hands the blocks read
 * there to the frame once the wait has ended well. Navigation commands are looked up as rows, and
 * ShowRow hides, loads and shows the pages. Recorder pages read their blocks from the frame's
 * cache and write through ApplyConfig to the device whose session is held. Session state changes
 * on the window's thread, never inside a worker's call.
 */
#include "remotecfg/RemoteConfigTitle.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "byteorder/LittleEndian.h"
#include "camproto/CameraProtocol.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/LangTable.h"
#include "corvane/Corvane.h"
#include "mainwnd/services/MainWndServices.h"
#include "mainwnd/services/UserRights.h"
#include "rcframe/RemoteConfigMessages.h"
#include "remotecfg/LoadingDlg.h"
#include "remotecfg/StubIpcPage.h"
#include "remotecfg/StubRecorderPage.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/GuiThread.h"
#include "winui/Menu.h"
#include "winui/User32.h"

// EnterRecorderSession copies the structure into a byte array of this size, so a size that differs
// must stop the build.
static_assert(sizeof(CORVANE::_corvane_deviceinfo) == kRemoteConfigDeviceInfoBytes);

namespace {

// Posted once a page write was given up: the save that waited has ended.
constexpr UINT kResumeWrites = WM_APP + 0x150;
// The picker takes the left 290 pixels at full height; the strip begins to its right. The menu
// page and the camera window are therefore placed at (290, 26).
constexpr int kPickerWidth = 290;
constexpr int kStripHeight = 26;
constexpr std::uint32_t kCameraEncodeCapsId = 0x5043;
constexpr std::uint32_t kCameraEncodeId = 0x5040;

// The message of a refused configuration session (-1 .. -4); 0 for an opened one.
int SessionRefusalText(int result) {
    // Callers take 0 as an opened session, so a further refusal code needs a case of its own here.
    switch (result) {
        case -1:
            return 739;
        case -2:
            return 740;
        case -3:
            return 736;
        case -4:
            return 762;
        default:
            return 0;
    }
}

// The loading box of one session entry, gone on every road out of it.
class LoadingBox {
public:
    // The counter behind highest belongs to the frame and must outlive the box. It is reset even
    // when the dialog could not be created, because the polling compares against it.
    explicit LoadingBox(CWnd* frame, int* highest) : highest_(highest) {
        if (dialog_.Create(CLoadingDlg::IDD, frame)) {
            dialog_.ShowWindow(SW_SHOW);
        }
        *highest_ = 0;
    }
    // Both entries keep the box in an inner block, so it is gone before their refusal warning
    // comes up.
    ~LoadingBox() {
        if (dialog_.m_hWnd != nullptr) {
            dialog_.DestroyWindow();
        }
    }
    // The dialog gets the value as given while the counter never falls: after 80, a call with 40
    // sends 40 to the dialog and leaves the counter at 80.
    void SetProgress(int percent) {
        dialog_.SetProgress(percent);
        *highest_ = std::max(*highest_, percent);
    }

private:
    CLoadingDlg dialog_;
    // Not owned; points at the frame's lastLoadingProgress_.
    int* highest_;
};

// The warning of an entry whose wait the operator gave up (or whose device never answered).
constexpr int kSessionGivenUpText = 736;

// What a session entry run on its own thread hands back.
struct SessionEntry {
    // Starts as a refusal, so an entry that never stored an answer is not taken for an open
    // session. Atomic because the worker writes it and the window's thread reads it.
    std::atomic<int> result{-2};
};

// Reads every session block of the recorder into `cache`; on any thread.
void FillRecorderCache(CDeviceManager& manager, std::int32_t deviceId, DvrConfigCache& cache,
                       const DvrConfigCache::Progress& progress) {
    // Everything needed comes in as a parameter, so a worker can fill a cache of its own without
    // touching the frame. Each block is asked for with -1 in the channel's place.
    cache.Fill([&](std::uint32_t id, void* buffer, std::uint32_t size,
                   int flag) { return manager.GetDvrConfig(deviceId, id, -1, buffer, size, flag); },
               progress);
}

// Runs `enter` on a thread of its own and waits for it with the window in the operator's
// hands. True when its results are the caller's; a session it opened after the wait was
// given up is closed again, since nobody holds it.
bool AwaitSessionEntry(const std::shared_ptr<SessionEntry>& entry, CDeviceManager* manager,
                       std::int32_t device, std::function<void()> enter,
                       const std::function<void()>& onPoll) {
    // The last callback is for an answer that comes after the wait was given up. It holds the
    // entry by shared pointer, so the result is still there to read, and a refused entry has no
    // session to close.
    return AwaitDeviceCall(std::move(enter), onPoll, [entry, manager, device] {
        if (SessionRefusalText(entry->result) == 0) {
            manager->ExitDvrConfig(device);
        }
    });
}

}  // namespace

// Most of the WM_RC handlers are defined in RemoteConfigRequests.cpp. Camera messages never reach
// this map, since WindowProc takes them out first.
BEGIN_MESSAGE_MAP(CRemoteConfigTitle, CDialog)
ON_WM_SHOWWINDOW()
ON_WM_PAINT()
ON_WM_CTLCOLOR()
ON_WM_DESTROY()
ON_MESSAGE(WM_RC_ENTER_DEVICE, &CRemoteConfigTitle::OnEnterDeviceMessage)
ON_MESSAGE(WM_RC_SCHEDULE_BACK, &CRemoteConfigTitle::OnScheduleBack)
ON_MESSAGE(WM_RC_MODIFY_PASSWORD, &CRemoteConfigTitle::OnModifyPassword)
ON_MESSAGE(WM_RC_CONFIG_FILE, &CRemoteConfigTitle::OnConfigFile)
ON_MESSAGE(WM_RC_CAPTURE_PICTURE, &CRemoteConfigTitle::OnCapturePicture)
ON_MESSAGE(WM_RC_SHOW_MOTION_EDITOR, &CRemoteConfigTitle::OnShowMotionEditor)
ON_MESSAGE(WM_RC_SHOW_COVER_EDITOR, &CRemoteConfigTitle::OnShowCoverEditor)
ON_MESSAGE(WM_RC_SAVE_MOTION_AREA, &CRemoteConfigTitle::OnSaveMotionArea)
ON_MESSAGE(WM_RC_MOTION_EDITOR_BACK, &CRemoteConfigTitle::OnMotionEditorBack)
ON_MESSAGE(WM_RC_SHOW_ALARM_SCHEDULE, &CRemoteConfigTitle::OnShowAlarmSchedule)
ON_MESSAGE(WM_RC_LINKAGE_BACK, &CRemoteConfigTitle::OnLinkageBack)
ON_MESSAGE(WM_RC_ADD_USER, &CRemoteConfigTitle::OnAddUserMessage)
ON_MESSAGE(WM_RC_MODIFY_USER, &CRemoteConfigTitle::OnModifyUserMessage)
ON_MESSAGE(WM_RC_NETWORK_SAVED, &CRemoteConfigTitle::OnNetworkSaved)
ON_MESSAGE(kResumeWrites, &CRemoteConfigTitle::OnResumeWrites)
END_MESSAGE_MAP()

CRemoteConfigTitle::CRemoteConfigTitle(CWnd* parent) : CDialog(IDD, parent) {
    // Page() dereferences its slot without a check, so every slot holds a stub from the start. The
    // cast relies on the kinds being numbered from 0 without gaps.
    for (int i = 0; i < kRecorderPageKindCount; ++i) {
        pages_[i] = std::make_unique<CStubRecorderPage>(static_cast<RecorderPageKind>(i));
    }
    frameOsd_ = std::make_unique<CStubIpcPage>(IpcPageKind::Osd);
}

void CRemoteConfigTitle::InstallFrameOsdPage(std::unique_ptr<IIpcPage> page) {
    // A null page puts the stub back, so frameOsd_ is never null.
    frameOsd_ =
        page != nullptr ? std::move(page) : std::make_unique<CStubIpcPage>(IpcPageKind::Osd);
}

CRemoteConfigTitle::~CRemoteConfigTitle() = default;

void CRemoteConfigTitle::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1135, categoryButton_);
    DDX_Control(pDX, 1136, pageButton_);
    DDX_Control(pDX, 1122, crumbRoot_);
    DDX_Control(pDX, 1123, crumbCategory_);
    DDX_Control(pDX, 1133, crumbPage_);
}

CDeviceManager& CRemoteConfigTitle::Manager() const {
    // A manager set through SetDeviceManager wins; null means the program's shared one.
    return manager_ != nullptr ? *manager_ : GetDeviceManager();
}

void CRemoteConfigTitle::SetDeviceManager(CDeviceManager* manager) {
    // The child windows talk to devices themselves and must use the same manager as the frame, so
    // a new child with device calls has to be added here.
    manager_ = manager;
    picker_.SetDeviceManager(manager);
    ipcWindow_.SetDeviceManager(manager);
    motion_.SetPreviewServices(nullptr, manager);
    cover_.SetDeviceManager(manager);
}

BOOL CRemoteConfigTitle::OnInitDialog() {
    CDialog::OnInitDialog();
    // Base point of the recorder pages. Most are placed 30 pixels further left, at x = 340; the
    // linkage popup and the two area editors stand at 370 itself.
    pageOrigin_ = CPoint(370, 40);
    brush_.CreateSolidBrush(RGB(34, 39, 59));
    font_.CreateFont(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "幼圆");
    CRect client;
    GetClientRect(&client);

    picker_.Create(CSelectDeviceDlg::IDD, this);
    picker_.SetWindowPos(&CWnd::wndTop, 0, 0, kPickerWidth, client.Height(), SWP_SHOWWINDOW);
    picker_.LayoutTree();

    // Created hidden: the menu page appears once a recorder session has been entered.
    menu_.Create(CRemoteConfigMenu::IDD, this);
    menu_.SetWindowPos(nullptr, kPickerWidth, kStripHeight, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);

    for (CButtonST* button : {&categoryButton_, &pageButton_}) {
        button->SetBitmaps(367, 0, 366, 0);
        button->DrawTransparent();
        button->ShowWindow(SW_HIDE);
    }

    // The linkage popup gets its window now, ahead of the other recorder pages, which wait for
    // EnsurePageWindow. A page that already has a window is left as it is.
    CDialog& popup = PageWindow(RecorderPageKind::DealAlarm);
    if (popup.m_hWnd == nullptr &&
        popup.Create(RecorderPageTemplateId(RecorderPageKind::DealAlarm), this)) {
        popup.SetWindowPos(nullptr, pageOrigin_.x, pageOrigin_.y, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Starting texts; SetCrumbs later replaces those of 1123 and 1133, while the root label keeps
    // its own.
    SetDlgItemLangText(this, 1122, 447);
    SetDlgItemLangText(this, 1123, 416);
    SetDlgItemLangText(this, 1133, 448);
    for (CWnd* label : {static_cast<CWnd*>(&crumbRoot_), static_cast<CWnd*>(&crumbCategory_),
                        static_cast<CWnd*>(&crumbPage_)}) {
        label->ShowWindow(SW_HIDE);
    }
    // One row at y = 3: the root label, then each control 10 pixels right of the one before
    // it, the page label 3 pixels after the second arrow.
    int x = 340;
    // x is the right edge of the control placed last. With a root label 60 pixels wide, x goes
    // from 340 to 400 and the first arrow lands at 410. The widths come from the controls, so the
    // calls below must follow the order on screen.
    auto place = [&](CWnd& control, int gap) {
        CRect rect;
        control.GetWindowRect(&rect);
        control.SetWindowPos(nullptr, x + gap, 3, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        x += gap + rect.Width();
    };
    place(crumbRoot_, 0);
    place(categoryButton_, 10);
    place(crumbCategory_, 10);
    place(pageButton_, 10);
    place(crumbPage_, 3);

    // The popup calls back into the frame. InstallPage repeats this for a popup that is installed
    // later.
    Page(RecorderPageKind::DealAlarm).SetConfigFrame(this);

    ipcWindow_.SetDeviceManager(manager_);
    // Like the menu page, created once and kept hidden; OnEnterDevice shows it after a camera
    // session was opened.
    ipcWindow_.Create(CIpcRemoteCfgDlg::IDD, this);
    ipcWindow_.SetWindowPos(nullptr, kPickerWidth, kStripHeight, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    CreateCameraNavigation();
    return TRUE;
}

// The arguments are ignored: the sizes come from the client area as it is now. Without a window
// there is nothing to lay out.
void CRemoteConfigTitle::LayoutControls(std::int32_t, std::int32_t) {
    if (m_hWnd == nullptr) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    if (picker_.m_hWnd != nullptr) {
        picker_.SetWindowPos(nullptr, 0, 0, kPickerWidth, client.Height(),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        picker_.LayoutTree();
    }
    for (CWnd* page : {static_cast<CWnd*>(&menu_), static_cast<CWnd*>(&ipcWindow_)}) {
        if (page->m_hWnd != nullptr) {
            // The pages take the width the picker leaves: a client area 1280 wide gives them 990.
            // Their position is kept.
            page->SetWindowPos(nullptr, 0, 0, client.Width() - kPickerWidth, client.Height(),
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

void CRemoteConfigTitle::RefreshDeviceTree() {
    ++deviceTreeRefreshes_;
    picker_.RefreshDeviceTree();
}

// ---- painting ----

void CRemoteConfigTitle::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The part above the picker is left out, as the picker's own window covers it.
    CRect strip(kPickerWidth, 0, client.right, kStripHeight);
    dc.FillSolidRect(&strip, RGB(27, 30, 47));
}

HBRUSH CRemoteConfigTitle::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // The font is created in OnInitDialog, when the window already exists, so a colour request may
    // come before it.
    if (font_.m_hObject != nullptr) {
        pDC->SelectObject(&font_);
    }
    // The dark brush is returned for dialog backgrounds; labels get white text here and keep the
    // base class's brush.
    if (nCtlColor == CTLCOLOR_DLG) {
        return static_cast<HBRUSH>(brush_.m_hObject);
    }
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetTextColor(RGB(255, 255, 255));
    }
    return brush;
}

void CRemoteConfigTitle::OnDestroy() {
    // The cached blocks belong to the window's life; a new window starts with a fresh session
    // entry.
    cache_.Clear();
    CDialog::OnDestroy();
}

// ---- pages ----

void CRemoteConfigTitle::InstallPage(RecorderPageKind kind, std::unique_ptr<IRecorderPage> page) {
    // The old page's window is destroyed before its object, since the window is part of that
    // object. The new page gets its window on first use, so pages can be installed before the
    // frame itself has one.
    auto& slot = pages_[static_cast<int>(kind)];
    if (slot != nullptr && slot->PageWindow().m_hWnd != nullptr) {
        slot->PageWindow().DestroyWindow();
    }
    // Null takes a page out and leaves a stub, which keeps the slot filled.
    slot = page != nullptr ? std::move(page) : std::make_unique<CStubRecorderPage>(kind);
    // OnInitDialog gave the frame to the popup installed at that time; a replacement has to be
    // told again.
    if (kind == RecorderPageKind::DealAlarm) {
        slot->SetConfigFrame(this);
    }
}

IRecorderPage& CRemoteConfigTitle::Page(RecorderPageKind kind) {
    // There is no range check: kind must be a real page kind, not the count.
    return *pages_[static_cast<int>(kind)];
}

// True when the page has a window afterwards. The place counts only on creation; a window that
// exists stays where it is, whatever place is asked for.
bool CRemoteConfigTitle::EnsurePageWindow(RecorderPageKind kind, CPoint place) {
    CDialog& window = PageWindow(kind);
    if (window.m_hWnd != nullptr) {
        return true;
    }
    if (!window.Create(RecorderPageTemplateId(kind), this)) {
        return false;
    }
    window.SetWindowPos(nullptr, place.x, place.y, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// Shows a page as it stands: nothing is loaded, no other page is hidden and the crumbs stay.
// ShowRow is the way in that does all this.
void CRemoteConfigTitle::ShowPage(RecorderPageKind kind) {
    CPoint place(pageOrigin_.x - 30, pageOrigin_.y);
    if (kind == RecorderPageKind::DealAlarm) {
        place = pageOrigin_;
    }
    if (EnsurePageWindow(kind, place)) {
        PageWindow(kind).ShowWindow(SW_SHOW);
    }
}

void CRemoteConfigTitle::HideWindow(CWnd& window) {
    // A window already hidden causes no repaint, so callers can hide freely without asking first.
    if (window.m_hWnd != nullptr && window.IsWindowVisible()) {
        window.ShowWindow(SW_HIDE);
        // What the page covered is the frame's to paint again.
        if (m_hWnd != nullptr) {
            Invalidate();
        }
    }
}

void CRemoteConfigTitle::HidePage(RecorderPageKind kind) {
    HideWindow(PageWindow(kind));
}

bool CRemoteConfigTitle::IsPageVisible(RecorderPageKind kind) {
    CDialog& window = PageWindow(kind);
    return window.m_hWnd != nullptr && window.IsWindowVisible();
}

void CRemoteConfigTitle::HideEditors() {
    // The previews are stopped before the windows go, so that no hidden editor keeps one running.
    // An editor that was never opened has no window and is skipped.
    if (motion_.m_hWnd != nullptr) {
        motion_.StopPreview();
        motion_.ShowWindow(SW_HIDE);
    }
    if (cover_.m_hWnd != nullptr) {
        cover_.StopPreview();
        cover_.ShowWindow(SW_HIDE);
    }
    HideWindow(ipcWindow_);
}

// False means the operator has to stay on the page. That can come only from a visible main monitor
// page; the sensor and motion pages ask too, but their answer does not hold up the navigation.
bool CRemoteConfigTitle::HideWithPrompt(RecorderPageKind kind) {
    // A page never opened has no edits to ask about.
    if (PageWindow(kind).m_hWnd == nullptr) {
        return true;
    }
    // The question is put while the page is still visible; hiding it first would skip the prompt.
    if (IsPageVisible(kind)) {
        switch (kind) {
            case RecorderPageKind::MainMonitor:
                if (!Page(kind).PromptSaveIfChanged()) {
                    return false;
                }
                break;
            case RecorderPageKind::SensorAlarm:
            case RecorderPageKind::MotionAlarm:
                Page(kind).PromptSaveIfChanged();
                break;
            case RecorderPageKind::DealAlarm:
                // The popup edits the linkage of these two pages.
                Page(RecorderPageKind::SensorAlarm).PromptSaveIfChanged();
                Page(RecorderPageKind::MotionAlarm).PromptSaveIfChanged();
                break;
            default:
                break;
        }
    }
    HidePage(kind);
    return true;
}

// Hides the recorder pages except target, given as a page kind's number; -1 spares none. The
// result is false as soon as a page refuses to be left, and the pages handled before it are then
// already hidden.
bool CRemoteConfigTitle::FullHide(int target) {
    HidePage(RecorderPageKind::ImportExport);
    HidePage(RecorderPageKind::AlarmSchedule);
    HideEditors();
    HideWindow(menu_);
    for (int i = 0; i < kRecorderPageKindCount; ++i) {
        auto kind = static_cast<RecorderPageKind>(i);
        // Import/export and the schedule were hidden above without a question. The target is
        // spared because ShowRow is about to show it again.
        if (i == target || kind == RecorderPageKind::ImportExport ||
            kind == RecorderPageKind::AlarmSchedule) {
            continue;
        }
        if (!HideWithPrompt(kind)) {
            return false;
        }
    }
    return true;
}

// The narrower form of FullHide: the row itself says what to hide.
bool CRemoteConfigTitle::CategoryHide(const NavigationRow& row) {
    HideWindow(menu_);
    if (row.hidesEditors) {
        HideEditors();
    }
    if (row.hidesCameraWindow) {
        HideWindow(ipcWindow_);
    }
    for (int i = 0; i < kRecorderPageKindCount; ++i) {
        // row.hides is a set with one bit per page kind. A page whose bit is missing stays as it
        // is, visible or not.
        if ((row.hides & PageBit(static_cast<RecorderPageKind>(i))) == 0) {
            continue;
        }
        if (!HideWithPrompt(static_cast<RecorderPageKind>(i))) {
            return false;
        }
    }
    return true;
}

// Clears the recorder side first and the camera side after it. When a page refuses to be left, 0
// comes back and the camera windows are not touched.
int CRemoteConfigTitle::HideAllPages() {
    ShowBreadcrumb(false);
    if (!FullHide(-1)) {
        return 0;
    }
    HideWindow(ipcWindow_);
    HideCameraPages();
    HideWindow(ipcMenu_);
    ShowCameraCrumbs(false);
    return 1;
}

void CRemoteConfigTitle::ShowBreadcrumb(bool show) {
    for (CWnd* control : {static_cast<CWnd*>(&categoryButton_), static_cast<CWnd*>(&pageButton_),
                          static_cast<CWnd*>(&crumbRoot_), static_cast<CWnd*>(&crumbCategory_),
                          static_cast<CWnd*>(&crumbPage_)}) {
        if (control->m_hWnd != nullptr) {
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        }
    }
    // The labels leave their old pixels behind on the strip, so the strip is painted again, from x
    // = 290 to the right edge and 26 pixels high.
    if (m_hWnd != nullptr) {
        CRect strip;
        GetClientRect(&strip);
        strip.left = kPickerWidth;
        strip.bottom = kStripHeight;
        InvalidateRect(&strip);
    }
}

void CRemoteConfigTitle::SetCrumbs(int category, int pageTextId, int categoryTextId) {
    const NavigationCategory* entry = FindCategory(category);
    // A row may bring its own category text; 0 means the category's usual one. SetCrumbs(5, 426,
    // 425), for instance, shows text 425 whatever category 5 has.
    int categoryText = categoryTextId != 0 ? categoryTextId : (entry ? entry->textId : 0);
    SetDlgItemLangText(this, 1123, categoryText);
    SetDlgItemLangText(this, 1133, pageTextId);
}

NavRow CRemoteConfigTitle::Redirect(NavRow row) const {
    // Some recorder types get the motion page behind their sensor entries. Callers that start from
    // a menu command or a category must pass the row through here before ShowRow.
    if (row == NavRow::Sensor && SensorEntriesShowMotion(deviceTypeCode_)) {
        return NavRow::Motion;
    }
    return row;
}

// The one way to a navigation page: hide the others, make sure of the window, load, show, then set
// the crumbs. It returns false before anything is loaded when a page refuses to be left or the
// window cannot be created, and the crumbs then still name the page before.
bool CRemoteConfigTitle::ShowRow(NavRow which, bool withExtraCalls) {
    const NavigationRow& row = RowOf(which);
    switch (row.hide) {
        case NavHide::Full:
            if (!FullHide(static_cast<int>(row.page))) {
                return false;
            }
            break;
        case NavHide::Category:
            if (!CategoryHide(row)) {
                return false;
            }
            break;
        case NavHide::All:
            // These pages show themselves whatever the main-output page answered.
            HideAllPages();
            ShowBreadcrumb(true);
            break;
    }

    IRecorderPage& page = Page(row.page);
    CDialog& window = page.PageWindow();
    if (!EnsurePageWindow(row.page, CPoint(pageOrigin_.x - 30, pageOrigin_.y))) {
        return false;
    }
    NavExtra extra = row.extra;
    // The caller has set the restore flag itself. OnMotionEditorBack sets it to 1, and
    // MotionRestore would put it back to 0 before the load; None loads the page with the flag as
    // it is.
    if (!withExtraCalls && extra == NavExtra::MotionRestore) {
        extra = NavExtra::None;
    }
    switch (extra) {
        case NavExtra::None:
            page.LoadPage();
            break;
        // The recording and network pages work on stream 0 and stream 1. The stream is loaded
        // before it is selected.
        case NavExtra::RecordStream:
            page.LoadStream(0);
            page.SelectStream(0);
            break;
        // The device type goes in before the load, so that the page already knows it when it fills
        // its controls.
        case NavExtra::NetworkStream:
            page.SetDeviceType(deviceTypeCode_);
            page.LoadStream(1);
            page.SelectStream(1);
            break;
        case NavExtra::MotionRestore:
            page.SetRestoreFlag(0);
            page.LoadPage();
            break;
        case NavExtra::VideoLossType:
            page.SetDeviceType(deviceTypeCode_);
            page.LoadPage();
            break;
        case NavExtra::NoLoad:
            break;
        // The upgrade page gets the device of the held session, not the one selected in the
        // picker, together with the picker itself.
        case NavExtra::UpgradeTarget:
            page.SetRecorderTarget(sessionDeviceId_, &picker_);
            break;
    }
    window.ShowWindow(row.extra == NavExtra::UpgradeTarget ? SW_SHOWNORMAL : SW_SHOW);
    // A row of category 0 leaves category_ and pageIndex_ alone, so the page crumb still leads
    // back to the page shown before it.
    if (row.category != 0) {
        category_ = row.category;
        pageIndex_ = row.pageIndex;
        SetCrumbs(row.category, row.pageTextId, row.categoryTextId);
    }
    return true;
}

void CRemoteConfigTitle::ShowMotionAlarmPage() {
    // The restore flag is set by the caller.
    ShowRow(NavRow::Motion, false);
}

// Opens the motion page afresh: the editor's preview ends and the restore flag is 0, unlike the
// way back from the editor, which sets it to 1.
void CRemoteConfigTitle::OnMotionAlarm() {
    ++motionAlarmShows_;
    motion_.StopPreview();
    Page(RecorderPageKind::MotionAlarm).SetRestoreFlag(0);
    ShowMotionAlarmPage();
}

// True means the id is a navigation command, even if a page refused to be left; OnCommand then
// does not pass it on.
bool CRemoteConfigTitle::RunCommand(UINT id) {
    const NavigationRow* row = FindRowByCommand(id);
    if (row == nullptr) {
        return false;
    }
    ShowRow(Redirect(row->row));
    return true;
}

// The menu page comes up only when the open pages could be left; otherwise the refusing page stays
// in front.
void CRemoteConfigTitle::OnCrumbRoot() {
    if (FullHide(-1)) {
        menu_.ShowWindow(SW_SHOW);
    }
}

// Leads to the first page of the current category. Before any page has set a category that the
// table knows, the click does nothing.
void CRemoteConfigTitle::OnCrumbCategory() {
    if (const NavigationCategory* category = FindCategory(category_); category != nullptr) {
        ShowRow(Redirect(category->firstRow));
    }
}

// No Redirect here: ShowRow stored the crumbs of the row really shown, so a sensor entry turned
// into motion is already remembered as motion.
void CRemoteConfigTitle::OnCrumbPage() {
    if (const NavigationRow* row = FindRowByCrumb(category_, pageIndex_); row != nullptr) {
        ShowRow(row->row);
    }
}

// Opening the schedule does not change the stored crumbs, so the current crumb is still the page
// it was opened from. Going there loads that page again.
LRESULT CRemoteConfigTitle::OnScheduleBack(WPARAM, LPARAM) {
    OnCrumbPage();
    return 0;
}

// submenu is the position in menu 231: a category's number for its pages, or 9 for the list of
// categories.
void CRemoteConfigTitle::TrackPopup(int submenu, UINT buttonId) {
    CMenu menu;
    if (!menu.LoadMenu(231)) {
        return;
    }
    CMenu* popup = menu.GetSubMenu(submenu);
    if (popup == nullptr) {
        return;
    }
    if (submenu == 9) {
        // The resource's captions are replaced with texts of the current language; the commands
        // stay the same.
        for (const NavigationCategory& category : NavigationCategories()) {
            popup->ModifyMenu(category.command, MF_BYCOMMAND | MF_STRING, category.command,
                              Text(category.textId).c_str());
        }
    } else {
        if (submenu == 2) {
            popup->RemoveMenu(32881, MF_BYCOMMAND);
        }
        if (submenu == 3 && deviceTypeCode_ == 104) {
            popup->DeleteMenu(32973, MF_BYCOMMAND);
        }
        // Only an item carrying the first command of its row gets the page's text. A row reached
        // by several commands would otherwise put the same caption on each of its items.
        for (int i = 0; i < static_cast<int>(popup->GetMenuItemCount()); ++i) {
            UINT command = popup->GetMenuItemID(i);
            const NavigationRow* row = FindRowByCommand(command);
            // The upgrade item keeps the caption of the resource.
            if (row == nullptr || command == 32993 || row->commands[0] != command) {
                continue;
            }
            popup->ModifyMenu(command, MF_BYCOMMAND | MF_STRING, command,
                              Text(row->pageTextId).c_str());
        }
    }
    // Stays empty if the button is not found, and the popup then opens at the screen's top left.
    CRect button;
    if (CWnd* control = GetDlgItem(static_cast<int>(buttonId)); control != nullptr) {
        control->GetWindowRect(&button);
    }
    // Opens below the button, at its left edge. The chosen item comes back to this window as
    // WM_COMMAND and reaches RunCommand through OnCommand.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, button.left, button.bottom, this);
}

void CRemoteConfigTitle::OnCategoryPopup() {
    TrackPopup(9, 1135);
}

void CRemoteConfigTitle::OnPagePopup() {
    TrackPopup(category_, 1136);
}

// Only the low word is looked at, so a click on a control and a menu item with the same id are
// treated alike. The fixed ids come first, then the navigation table, then the base class.
BOOL CRemoteConfigTitle::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = LOWORD(wParam);
    switch (id) {
        case 1135:
            OnCategoryPopup();
            return TRUE;
        case 1136:
            OnPagePopup();
            return TRUE;
        case 1122:
            OnCrumbRoot();
            return TRUE;
        case 1123:
            OnCrumbCategory();
            return TRUE;
        case 1133:
            OnCrumbPage();
            return TRUE;
        case 1418:
            OnShowLinkage();
            return TRUE;
        case 1411:
            OnUserEditorOk();
            return TRUE;
        // This and the next case return to the user list from its form and from the account page.
        // The list is shown as it was, without loading it again.
        case 1341:
            ShowPage(RecorderPageKind::EditAccount);
            HidePage(RecorderPageKind::EditAccountForm);
            return TRUE;
        case 1471:
            ShowPage(RecorderPageKind::EditAccount);
            HidePage(RecorderPageKind::AccountConfig);
            return TRUE;
        case 1764:
            OnCameraCrumbRoot();
            return TRUE;
        default:
            break;
    }
    // The dialog's own OK and Cancel must reach the base class, so they are never looked up as
    // navigation commands.
    if (id != IDOK && id != IDCANCEL && RunCommand(id)) {
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CRemoteConfigTitle::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Camera messages are answered before the message map sees them, requests ahead of page
    // messages. An entry in the map for one of them would never be called.
    if (IsCameraRequest(message)) {
        return OnCameraRequest(message, wParam, lParam);
    }
    if (IsCameraPageMessage(message)) {
        return OnCameraPageMessage(message, wParam, lParam);
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the session ----

bool CRemoteConfigTitle::CheckRight(std::int32_t right, int refusalTextId) {
    // A check set on the frame replaces the main window's. With neither, as when the frame runs
    // without the main window's services, the entry goes ahead.
    if (rightCheck_) {
        return rightCheck_(right, refusalTextId);
    }
    IMainWindowServices* services = GetMainWindowServices();
    return services == nullptr || services->CheckUserRight(right, refusalTextId);
}

void CRemoteConfigTitle::CloseHeldSession() {
    // Does nothing without a session or when it is already closed, so each road out of a session
    // may call it. The device id is kept afterwards; sessionClosed_ is what tells the two states
    // apart.
    if (sessionDeviceId_ != 0 && !sessionClosed_) {
        // Awaited with the window usable; when another wait is outstanding (the frame hidden
        // by a click meanwhile) the session is closed without waiting.
        CDeviceManager* manager = &Manager();
        // Captured by value, because the call may still be running when the frame has gone on to
        // another device.
        const std::int32_t device = sessionDeviceId_;
        auto exit = [manager, device] { manager->ExitDvrConfig(device); };
        if (winui::OperatorWaitOutstanding()) {
            StartDeviceCall(exit);
        } else {
            AwaitDeviceCall(exit);
        }
        sessionClosed_ = true;
    }
}

LRESULT CRemoteConfigTitle::OnEnterDeviceMessage(WPARAM wParam, LPARAM lParam) {
    return OnEnterDevice(wParam, lParam);
}

// Type 0 opens a recorder session and type 1 a camera session; any other type only causes the
// repaint below.
LRESULT CRemoteConfigTitle::OnEnterDevice(WPARAM, LPARAM) {
    CDeviceManager& manager = Manager();
    std::int32_t device = manager.GetCurrentDeviceId();
    int type = manager.GetDeviceType(device);
    if (type == 0) {
        // A refused entry has shown its own message, so nothing more is said here.
        if (EnterRecorderSession()) {
            HideWindow(ipcWindow_);
            menu_.ShowWindow(SW_SHOW);
            ShowBreadcrumb(true);
        }
    } else if (type == 1) {
        if (EnterCameraSession(device)) {
            // The window could be used while the entry was waiting, so pages opened meanwhile are
            // hidden before the camera window takes their place.
            HideAllPages();
            ipcWindow_.SetCamera(device);
            ipcWindow_.SetDeviceType(cameraModelCode_);
            // The model code goes in before the encode blocks, as the page uses it to tell camera
            // kinds apart.
            ipcWindow_.Page(IpcPageKind::Encode).SetDeviceType(cameraModelCode_);
            ipcWindow_.ShowEncodeBlocks(cameraEncodeCaps_.data(), cameraEncode_.data(),
                                        cameraEncodeRead_);
            ipcWindow_.SetChannel(0);
            ipcWindow_.ShowWindow(SW_SHOW);
            OfferCameraMenu();
        }
    }
    if (m_hWnd != nullptr) {
        // The repaint is done at once and includes the child windows, since whole pages may just
        // have changed places.
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    return 1;
}

// Steps in order: right, open pages, online state, device information, then the session itself.
// The right comes first so that a refusal leaves the pages and the held session as they were.
bool CRemoteConfigTitle::EnterRecorderSession() {
    if (!CheckRight(USER_RIGHT_REMOTE_CONFIG, 891)) {
        return false;
    }
    CDeviceManager& manager = Manager();
    std::int32_t device = manager.GetCurrentDeviceId();
    HideAllPages();
    // The device does not count as online: the session held until now is closed all the same, and
    // no new one is tried.
    if (manager.GetDeviceStatus(device) == 0) {
        CloseHeldSession();
        ShowPromptMsg(957);
        return false;
    }
    // The device calls run on a thread of their own while the window stays usable; what
    // they read is handed over only when the operator waited for it.
    CDeviceManager* devices = &manager;
    // Shared with the worker, so an answer that comes after the wait was given up still writes
    // into live memory.
    auto info = std::make_shared<CORVANE::_corvane_deviceinfo>();
    int gotInfo = 0;
    // A failed read does not end the entry. It goes on with an all-zero record, and so with type
    // code 0.
    if (!AwaitDeviceCall<int>(
            [devices, device, info] { return devices->GetDeviceInfo(device, info.get()); },
            &gotInfo) ||
        gotInfo == 0) {
        *info = {};
    }
    std::uint8_t bytes[kRemoteConfigDeviceInfoBytes];
    std::memcpy(bytes, info.get(), sizeof bytes);
    // The type code is read at byte 19 of the raw record. With 104 there, for example, TrackPopup
    // drops item 32973 from the third category's menu.
    deviceTypeCode_ = bytes[19];
    if (menu_.m_hWnd != nullptr) {
        menu_.ShowEntriesForDeviceType(deviceTypeCode_);
    }
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main != this) {
        main->PostMessage(WM_MAIN_DEVICE_TYPE, deviceTypeCode_, static_cast<LPARAM>(device));
    }

    // What the worker reads is collected here and not in the frame, so a refused or abandoned
    // entry leaves the frame's cache as it was.
    struct Entry : SessionEntry {
        DvrConfigCache cache;
        std::atomic<int> percent{0};
    };
    auto entry = std::make_shared<Entry>();
    int refusal = 0;
    {
        LoadingBox loading(this, &lastLoadingProgress_);
        // The old session is closed before the new one is opened, with the loading box already up
        // because this may wait for a device too.
        CloseHeldSession();
        const bool ran = AwaitSessionEntry(
            entry, devices, device,
            [devices, device, entry] {
                // The result is stored before the long read begins. If the wait is given up during
                // that read, the late callback can see that a session was opened and close it.
                entry->result = devices->EnterDvrConfig(device);
                if (SessionRefusalText(entry->result) == 0) {
                    FillRecorderCache(*devices, device, entry->cache,
                                      [entry](int percent) { entry->percent = percent; });
                }
            },
            [&] {
                // Runs on the window's thread, as the worker must not touch the dialog. A
                // percentage is passed on once: with 30 already shown, a second poll reading 30
                // does nothing.
                if (entry->percent.load() > lastLoadingProgress_) {
                    loading.SetProgress(entry->percent.load());
                }
            });
        // After a wait given up, the result is not consulted, since the worker may still be busy
        // with it.
        refusal = ran ? SessionRefusalText(entry->result) : kSessionGivenUpText;
        if (refusal == 0) {
            // The worker may have finished between two polls, so the last value is fetched once
            // more.
            loading.SetProgress(entry->percent.load());
            sessionDeviceId_ = device;
            sessionIsRecorder_ = true;
            sessionClosed_ = false;
            // Moving is possible because the wait has ended and the worker no longer writes to the
            // entry.
            cache_ = std::move(entry->cache);
        }
    }
    if (refusal != 0) {
        ShowWarningMsg(refusal, FALSE);
        return false;
    }
    return true;
}

// Follows the recorder's entry but reads three camera blocks in place of the recorder cache. On
// success the frame holds the blocks and OnEnterDevice hands them to the encode page.
bool CRemoteConfigTitle::EnterCameraSession(std::int32_t device) {
    if (!CheckRight(USER_RIGHT_REMOTE_CONFIG, 891)) {
        return false;
    }
    CDeviceManager& manager = Manager();
    HideAllPages();
    if (manager.GetDeviceStatus(device) == 0) {
        CloseHeldSession();
        ShowPromptMsg(957);
        return false;
    }
    // Blocks of the camera before are never handed to this one's pages.
    cameraCache_.Clear();
    // Stays false if this entry fails, so the previous camera's result is not taken for this
    // one's.
    cameraEncodeRead_ = false;
    struct Entry : SessionEntry {
        std::array<std::uint8_t, 388> encodeCaps{};
        std::array<std::uint8_t, 264> encode{};
        std::int32_t modelCode = 0;
        bool encodeRead = false;  // only a result above 0 is a read
        std::atomic<int> percent{0};
    };
    static_assert(sizeof(Entry::encodeCaps) == sizeof(cameraEncodeCaps_));
    static_assert(sizeof(Entry::encode) == sizeof(cameraEncode_));
    CDeviceManager* devices = &manager;
    auto entry = std::make_shared<Entry>();
    int refusal = 0;
    {
        LoadingBox loading(this, &lastLoadingProgress_);
        CloseHeldSession();
        const bool ran = AwaitSessionEntry(
            entry, devices, device,
            [devices, device, entry] {
                entry->result = devices->EnterDvrConfig(device);
                entry->percent = 50;
                // Without a session there is nothing to read; the blocks keep their zeros and
                // encodeRead stays false.
                if (SessionRefusalText(entry->result) != 0) {
                    return;
                }
                const bool capsRead =
                    devices->GetIpcConfig(device, kCameraEncodeCapsId, entry->encodeCaps.data(),
                                          static_cast<std::uint32_t>(entry->encodeCaps.size())) > 0;
                entry->percent = 80;
                // True only if both blocks were read. The encode block is asked for even when the
                // capabilities failed, because that call stands to the left of the &&.
                entry->encodeRead =
                    devices->GetIpcConfig(device, kCameraEncodeId, entry->encode.data(),
                                          static_cast<std::uint32_t>(entry->encode.size())) > 0 &&
                    capsRead;
                entry->percent = 100;
                // The camera's model code, which the encode page tells domes apart by.
                std::uint8_t model[76] = {};
                // A failed read leaves the model code at 0 and does not spoil the entry.
                if (devices->GetDvrConfig(device, camproto::IPC_PARAM_DEVICE_MODEL, -1, model,
                                          sizeof model, 0) > 0) {
                    // The code is stored low byte first: the bytes 01 02 00 00 give 0x0201, which
                    // is 513.
                    entry->modelCode =
                        static_cast<std::int32_t>(le::LoadU32(model + camproto::kModelCodeOffset));
                }
            },
            [&] {
                if (entry->percent.load() > lastLoadingProgress_) {
                    loading.SetProgress(entry->percent.load());
                }
            });
        refusal = ran ? SessionRefusalText(entry->result) : kSessionGivenUpText;
        if (refusal == 0) {
            loading.SetProgress(40);
            // The page is told when either block was not read.
            cameraEncodeCaps_ = entry->encodeCaps;
            loading.SetProgress(80);
            cameraEncode_ = entry->encode;
            cameraEncodeRead_ = entry->encodeRead;
            loading.SetProgress(100);
            cameraModelCode_ = entry->modelCode;
        }
    }
    // Checked outside the block above, where the loading box has already been destroyed.
    if (refusal != 0) {
        ShowWarningMsg(refusal, FALSE);
        return false;
    }
    // Recorded like a recorder's session, so that hiding the frame and the next entry close
    // it; the recorder cache stays, but no recorder page can save into it.
    sessionDeviceId_ = device;
    // Makes IsSessionClosed answer true to the recorder pages, while CloseHeldSession still finds
    // an open session to close.
    sessionIsRecorder_ = false;
    sessionClosed_ = false;
    return true;
}

void CRemoteConfigTitle::LoadRecorderConfig(std::int32_t deviceId,
                                            const DvrConfigCache::Progress& progress) {
    // Takes the session as already opened by the caller: nothing is entered here, but it is
    // recorded as held, so CloseHeldSession will end it later. The reading runs on the calling
    // thread and blocks it until the cache is full.
    sessionDeviceId_ = deviceId;
    sessionIsRecorder_ = true;
    sessionClosed_ = false;
    FillRecorderCache(Manager(), deviceId, cache_, progress);
}

void CRemoteConfigTitle::OnShowWindow(BOOL bShow, UINT nStatus) {
    CDialog::OnShowWindow(bShow, nStatus);
    if (bShow) {
        // A camera session left for another function comes back as it was left.
        if (cameraWindowLeft_) {
            // Cleared before the window returns, so that one hiding brings it back once.
            cameraWindowLeft_ = false;
            ipcWindow_.ShowAsLeft();
        }
        return;
    }
    // The top-right 100 x 30 pixels of the main window keep the session open.
    CRect corner(::GetSystemMetrics(SM_CXSCREEN) - 100, 0, ::GetSystemMetrics(SM_CXSCREEN), 30);
    // The screen's corner serves only when there is no main window. A main window spanning (100,
    // 50) to (1380, 850) gives the corner (1280, 50) to (1380, 80).
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main != this && main->m_hWnd != nullptr) {
        CRect window;
        main->GetWindowRect(&window);
        corner = CRect(window.right - 100, window.top, window.right, window.top + 30);
    }
    CPoint cursor;
    ::GetCursorPos(&cursor);
    // Decided by where the cursor is at the moment of hiding, not by what was clicked.
    if (!corner.PtInRect(cursor)) {
        CloseHeldSession();
    }
    if (cover_.m_hWnd != nullptr) {
        // The style bit tells the editor's own state. IsWindowVisible also asks the parents, and
        // the parent is the frame being hidden. It is read before the hiding below clears it.
        const bool coverShown = (cover_.GetStyle() & WS_VISIBLE) != 0;
        cover_.StopPreview();
        cover_.ShowWindow(SW_HIDE);
        // Left as by its Back button: the return finds the page the editor came from.
        if (coverShown) {
            PageWindow(RecorderPageKind::CoverSetup).ShowWindow(SW_SHOW);
        }
    }
    // Has to be noted before HideWindow; showing the frame again relies on it.
    cameraWindowLeft_ = ipcWindow_.m_hWnd != nullptr && (ipcWindow_.GetStyle() & WS_VISIBLE) != 0;
    HideWindow(ipcWindow_);
}

void CRemoteConfigTitle::OnCancel() {
    // The frame does not close itself: the preview ends and the cancel goes on to the main window.
    // It is posted, so this handler has returned before the main window acts on it.
    if (motion_.m_hWnd != nullptr) {
        motion_.StopPreview();
    }
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main != this) {
        main->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

// ---- the page interface ----

const std::uint8_t* CRemoteConfigTitle::GetCurrentConfig(std::uint32_t configId, int* size) const {
    // Answered from the cache filled when the session was entered; the device is not asked.
    return cache_.Current(configId, size);
}

const std::uint8_t* CRemoteConfigTitle::GetDefaultConfig(std::uint32_t configId, int* size) const {
    return cache_.Default(configId, size);
}

bool CRemoteConfigTitle::IsConfigUnchanged(std::uint32_t configId, const void* data,
                                           int length) const {
    return cache_.IsUnchanged(configId, data, length);
}

bool CRemoteConfigTitle::IsSessionClosed() const {
    // Asked on behalf of recorder pages, so a camera session counts as closed, however open it is.
    return sessionClosed_ || !sessionIsRecorder_;
}

int CRemoteConfigTitle::ApplyConfig(std::uint32_t configId, void* data, int length, int) {
    // Always the device whose session is held, not whichever the picker shows now; a closed
    // session writes nothing.
    std::int32_t device = sessionDeviceId_;
    // Settled once, before the first block, and used for the whole save.
    bool closed = IsSessionClosed();
    CDeviceManager* manager = &Manager();
    return cache_.Apply(
        configId, data, length, [&](std::uint32_t id, const void* block, std::uint32_t size) {
            // 0 is the answer for a block that was not written, the same as for a write refused by
            // the recorder.
            if (closed || writesGivenUp_) {
                return 0;
            }
            // Written on a thread of its own with the window usable; a write the operator
            // gave up counts as refused, whatever the recorder made of it later.
            const auto* first = static_cast<const std::uint8_t*>(block);
            // The worker gets its own copy: a write given up may still be running when the page's
            // buffer is gone.
            auto bytes = std::make_shared<std::vector<std::uint8_t>>(first, first + size);
            int written = 0;
            if (!AwaitDeviceCall<int>(
                    [manager, device, id, bytes] {
                        return manager->SetDvrConfig(device, id, -1, bytes->data(),
                                                     static_cast<std::uint32_t>(bytes->size()));
                    },
                    &written)) {
                // The page's other blocks of this save are not tried.
                writesGivenUp_ = true;
                // Posted and not reset here, so the flag holds until this save has returned to the
                // message loop. If a page saves three blocks and the second is given up, the third
                // gets 0 at once, with no further wait.
                PostMessage(kResumeWrites, 0, 0);
                return 0;
            }
            return written;
        });
}

LRESULT CRemoteConfigTitle::OnResumeWrites(WPARAM, LPARAM) {
    // From here on writes go to the device again, beginning with the next save.
    writesGivenUp_ = false;
    return 0;
}

std::uint8_t* CRemoteConfigTitle::GetDeviceInfo(std::uint8_t* info) {
    // Read with the window usable; a read given up (or not answered) reads as all zeros.
    auto record = std::make_shared<CORVANE::_corvane_deviceinfo>();
    // The device of the held session, even after that session was closed; 0 means none was ever
    // entered.
    const std::int32_t device = sessionDeviceId_;
    CDeviceManager* manager = &Manager();
    int got = 0;
    // The order matters: with device 0 the call is never started and the record is zeroed.
    if (device == 0 ||
        !AwaitDeviceCall<int>(
            [manager, device, record] { return manager->GetDeviceInfo(device, record.get()); },
            &got) ||
        got == 0) {
        *record = {};
    }
    // info must have room for the whole device record. The same pointer is returned, so the result
    // is never a sign of failure.
    std::memcpy(info, record.get(), sizeof(*record));
    return info;
}
