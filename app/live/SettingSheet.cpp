/*
 * Switches between four page dialogs, moves the tab buttons to suit the selected device, and
 * reloads pages on a background thread. A tab click goes through ShowPage, which only changes what
 * is visible, and then, except for the PTZ tab, through QueueRefresh, which hands the device
 * reading to RefreshLoop. A change of selected window arrives as a message and is put off by a
 * timer while another device request is waiting. The worker uses the pages directly, so it has to
 * end before they go away, which StopRefreshes sees to.
 */
#include "live/SettingSheet.h"

#include "core/LangTable.h"
#include "mainwnd/services/MainWndServices.h"
#include "winui/GuiThread.h"

namespace {

constexpr UINT kTabNormal = 644;
constexpr UINT kTabSelected = 645;
constexpr int kTabHeight = 20;
constexpr UINT_PTR kPendingSelectionTimer = 1;
constexpr UINT kPendingSelectionMs = 50;

}  // namespace

// Both rows have the same width: 4 x 57 = 3 x 76 = 228. In a client area from 0 to 228 a
// recorder's Color tab starts at 171; for a camera, Patrol and Color share the place at 152 and
// only one is shown.
SheetTabLayout LayoutSheetTabs(int deviceKind, bool dome, int clientLeft, int clientRight) {
    SheetTabLayout layout;
    if (deviceKind == 0) {
        layout.ptz = {clientLeft, 57, true};
        layout.preset = {clientLeft + 57, 57, true};
        layout.patrol = {clientLeft + 114, 57, true};
        layout.color = {clientRight - 57, 57, true};
    } else if (dome) {
        layout.ptz = {clientLeft, 76, true};
        layout.preset = {clientLeft + 76, 76, true};
        layout.patrol = {clientLeft + 152, 76, true};
        layout.color = {clientLeft + 152, 76, false};
    } else {
        layout.ptz = {clientLeft, 76, true};
        layout.preset = {clientLeft + 76, 76, true};
        layout.patrol = {clientLeft + 152, 76, false};
        layout.color = {clientLeft + 152, 76, true};
    }
    return layout;
}

BEGIN_MESSAGE_MAP(CSettingSheet, CDialog)
ON_WM_CTLCOLOR()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_BN_CLICKED(CSettingSheet::kPtzTab, &CSettingSheet::OnPtzTab)
ON_BN_CLICKED(CSettingSheet::kPresetTab, &CSettingSheet::OnPresetTab)
ON_BN_CLICKED(CSettingSheet::kPatrolTab, &CSettingSheet::OnPatrolTab)
ON_BN_CLICKED(CSettingSheet::kColorTab, &CSettingSheet::OnColorTab)
ON_MESSAGE(WM_SHEET_SELECTED_WINDOW_CHANGED, &CSettingSheet::OnSelectedWindowChanged)
ON_MESSAGE(WM_SHEET_SHOW_PTZ_TAB, &CSettingSheet::OnShowPtzTabMessage)
ON_MESSAGE(WM_SHEET_REFRESH_PTZ_PAGE, &CSettingSheet::OnRefreshPtzPage)
END_MESSAGE_MAP()

CSettingSheet::CSettingSheet(CWnd* parent) : CSettingSheet(parent, PtzContext::Process()) {}

CSettingSheet::CSettingSheet(CWnd* parent, const PtzContext& context)
    : CDialog(IDD, parent),
      context_(context),
      ptzPage_(context),
      presetPage_(context),
      cruisePage_(context),
      colorPage_(context) {}

// A std::thread destroyed while joinable ends the program, and the worker uses the pages, so it is
// stopped before the members go. After OnDestroy the thread is already joined and there is nothing
// left to wait for.
CSettingSheet::~CSettingSheet() {
    StopRefreshes();
}

BOOL CSettingSheet::OnInitDialog() {
    CDialog::OnInitDialog();
    background_.CreateSolidBrush(RGB(205, 205, 205));
    ptzPage_.Create(CPTZPage::IDD, this);
    presetPage_.Create(CPresetPage::IDD, this);
    cruisePage_.Create(CCruisePage::IDD, this);
    colorPage_.Create(CColorPage::IDD, this);
    if (GetLangTable().GetLangId() == CLangTable::kEnglishLanguageId) {
        captionFont_.CreateFont(16, 0, 0, 0, 560, FALSE, FALSE, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "Arial");
    } else {
        captionFont_.CreateFont(13, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, 0, GB2312_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS,
                                "宋体");
    }
    CRect client;
    GetClientRect(&client);
    // These are the recorder positions, used until FollowSelectedWindow moves the buttons. The
    // order PTZ, Preset, Patrol, Color is also the index order in ShowPage and
    // FollowSelectedWindow, so all three have to change together.
    const struct {
        UINT id;
        int caption;
        int left;
        int right;
    } tabs[] = {
        {kPtzTab, 343, client.left, client.left + 57},
        {kPresetTab, 347, client.left + 57, client.left + 114},
        {kPatrolTab, 359, client.left + 114, client.left + 171},
        {kColorTab, 345, client.left + 171, client.right},
    };
    for (int i = 0; i < 4; ++i) {
        CButtonST& tab = tabs_[i];
        tab.Create(PtzText(tabs[i].caption), WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON,
                   CRect(tabs[i].left, client.top, tabs[i].right, client.top + kTabHeight), this,
                   tabs[i].id);
        tab.SetBitmaps(kTabSelected, 0, kTabNormal, 0);
        tab.SetFont(&captionFont_);
        tab.DrawTransparent();
        tab.SetShowText(TRUE);
        tab.SetAlign(3);
        tab.SetColor(CButtonST::kTextHot, RGB(255, 255, 255));
        tab.SetColor(CButtonST::kTextNormal, RGB(255, 255, 255));
        tab.DrawBorder(FALSE);
    }
    LayoutPages();
    ShowPage(Page::Ptz);
    return TRUE;
}

// Both arguments are ignored; the sizes come from the client area alone. With a client area 300
// high, the pages start 20 below its top and are 280 high.
BOOL CSettingSheet::LayoutPages(std::int32_t, std::int32_t) {
    if (m_hWnd == nullptr) {
        return TRUE;
    }
    CRect client;
    GetClientRect(&client);
    for (CDialog* page :
         {static_cast<CDialog*>(&ptzPage_), static_cast<CDialog*>(&presetPage_),
          static_cast<CDialog*>(&cruisePage_), static_cast<CDialog*>(&colorPage_)}) {
        if (page->m_hWnd != nullptr) {
            page->SetWindowPos(nullptr, client.left, client.top + kTabHeight, client.Width(),
                               client.Height() - kTabHeight, SWP_NOZORDER);
        }
    }
    return TRUE;
}

void CSettingSheet::ShowPage(Page page) {
    current_ = page;
    const Page pages[] = {Page::Ptz, Page::Preset, Page::Patrol, Page::Color};
    CDialog* windows[] = {&ptzPage_, &presetPage_, &cruisePage_, &colorPage_};
    for (int i = 0; i < 4; ++i) {
        const bool selected = pages[i] == page;
        if (tabs_[i].m_hWnd != nullptr) {
            tabs_[i].SetBitmaps(kTabSelected, 0, selected ? kTabSelected : kTabNormal, 0);
            tabs_[i].Invalidate();
        }
        if (windows[i]->m_hWnd != nullptr) {
            windows[i]->ShowWindow(selected ? SW_SHOW : SW_HIDE);
        }
    }
}

void CSettingSheet::OnPtzTab() {
    ShowPage(Page::Ptz);
}

void CSettingSheet::OnPresetTab() {
    ShowPage(Page::Preset);
    QueueRefresh(Page::Preset);
}

void CSettingSheet::OnPatrolTab() {
    ShowPage(Page::Patrol);
    QueueRefresh(Page::Patrol);
}

void CSettingSheet::OnColorTab() {
    ShowPage(Page::Color);
    QueueRefresh(Page::Color);
}

void CSettingSheet::OnShowPtzTab() {
    ShowPage(Page::Ptz);
}

LRESULT CSettingSheet::OnShowPtzTabMessage(WPARAM, LPARAM) {
    OnShowPtzTab();
    return 0;
}

LRESULT CSettingSheet::OnRefreshPtzPage(WPARAM, LPARAM) {
    ptzPage_.ResetActiveMode();
    return 0;
}

LRESULT CSettingSheet::OnSelectedWindowChanged(WPARAM, LPARAM) {
    // The camera's model cannot be asked during another wait: the change waits its turn.
    if (PtzRequestsRefused()) {
        // Several changes during one wait share a timer. No window is remembered, so the one
        // selected when the wait is over is followed.
        if (!selectionPending_) {
            selectionPending_ = true;
            SetTimer(kPendingSelectionTimer, kPendingSelectionMs, nullptr);
        }
        return 0;
    }
    FollowSelectedWindow();
    return 0;
}

void CSettingSheet::OnTimer(UINT_PTR id) {
    if (id != kPendingSelectionTimer || PtzRequestsRefused()) {
        return;
    }
    KillTimer(kPendingSelectionTimer);
    if (selectionPending_) {
        selectionPending_ = false;
        FollowSelectedWindow();
    }
}

void CSettingSheet::FollowSelectedWindow() {
    _display_port port{};
    // Asked once for every page: a camera that does not answer is waited for once.
    std::optional<bool> asked = false;
    // An empty asked means the camera gave no answer; false also stands for no selected port with
    // a stream. In that case the tabs stay where they are, but both pages below are still told.
    if (GetSelectedPort(port) && port.stream != 0) {
        const auto device = static_cast<std::int32_t>(port.deviceId);
        const int kind = PtzDeviceKind(context_, device);
        asked = AskDomeCamera(context_, device);
        // A camera that did not answer is laid out like one that is no dome, with Color shown and
        // Patrol hidden.
        const bool dome = kind != 0 && asked.value_or(false);
        CRect client;
        GetClientRect(&client);
        const SheetTabLayout layout = LayoutSheetTabs(kind, dome, client.left, client.right);
        const SheetTab* placed[] = {&layout.ptz, &layout.preset, &layout.patrol, &layout.color};
        for (int i = 0; i < 4; ++i) {
            if (tabs_[i].m_hWnd == nullptr) {
                continue;
            }
            tabs_[i].SetWindowPos(nullptr, placed[i]->left, client.top, placed[i]->width,
                                  kTabHeight, SWP_NOZORDER);
            tabs_[i].ShowWindow(placed[i]->shown ? SW_SHOW : SW_HIDE);
        }
    }
    ptzPage_.OnSelectedWindowChanged(asked);
    colorPage_.OnSelectedWindowChanged(asked.has_value());
}

HBRUSH CSettingSheet::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    CDialog::OnCtlColor(dc, wnd, controlType);
    return background_;
}

// ---- the refresh worker -------------------------------------------------------------------------

void CSettingSheet::QueueRefresh(Page page) {
    std::lock_guard<std::mutex> guard(refreshLock_);
    // Once stopping has begun no page is accepted, which also keeps a late click from starting a
    // second thread after the join.
    if (refreshStop_) {
        return;
    }
    refreshQueue_.push_back(page);
    if (!refreshThread_.joinable()) {
        refreshThread_ = std::thread([this] { RefreshLoop(); });
    }
    refreshWake_.notify_one();
}

void CSettingSheet::RefreshLoop() {
    std::unique_lock<std::mutex> lock(refreshLock_);
    for (;;) {
        refreshWake_.wait(lock, [this] { return refreshStop_ || !refreshQueue_.empty(); });
        // Stop is tested before the queue is read, so pages still waiting are dropped.
        if (refreshStop_) {
            refreshQueue_.clear();
            return;
        }
        const Page page = refreshQueue_.front();
        refreshQueue_.pop_front();
        // Set under the same lock as the pop, so WaitForRefreshes cannot see an empty queue and an
        // idle worker between the two.
        refreshBusy_ = true;
        // The lock is released during the refresh. Otherwise a tab click would block the UI thread
        // in QueueRefresh, and a control change passed to that thread would not be served.
        lock.unlock();
        switch (page) {
            case Page::Preset:
                presetPage_.RefreshPresets();
                break;
            case Page::Patrol:
                cruisePage_.RefreshCruises();
                break;
            case Page::Color:
                colorPage_.RefreshLevels();
                break;
            case Page::Ptz:
                break;
        }
        lock.lock();
        refreshBusy_ = false;
    }
}

void CSettingSheet::WaitForRefreshes() {
    winui::WaitOnGuiThread(
        [this] {
            std::lock_guard<std::mutex> guard(refreshLock_);
            return refreshQueue_.empty() && !refreshBusy_;
        },
        5);
}

// The flag goes first so that the worker takes no further page, then the cancels reach the one
// being read. The flag is not cleared again, so the sheet accepts no refreshes afterwards. A
// second call, from the destructor after OnDestroy, finds no thread to join.
void CSettingSheet::StopRefreshes() {
    {
        std::lock_guard<std::mutex> guard(refreshLock_);
        refreshStop_ = true;
    }
    refreshWake_.notify_all();
    presetPage_.CancelRefresh();
    cruisePage_.CancelRefresh();
    colorPage_.CancelRefresh();
    if (refreshThread_.joinable()) {
        // A refresh in flight may be changing a page's controls through the UI thread: keep
        // serving those calls until it has ended.
        std::thread& thread = refreshThread_;
        winui::WaitOnGuiThread(
            [this] {
                std::lock_guard<std::mutex> guard(refreshLock_);
                return !refreshBusy_;
            },
            5);
        // The worker is no longer busy and can take no new page, so it only has to leave its loop
        // and needs nothing from the UI thread. Joining before the wait could leave each thread
        // waiting for the other.
        thread.join();
    }
}

void CSettingSheet::OnDestroy() {
    KillTimer(kPendingSelectionTimer);
    // Windows sends WM_DESTROY to a parent before its children are destroyed, so the pages'
    // controls still exist while the last refresh ends.
    StopRefreshes();
    CDialog::OnDestroy();
}
