#pragma once

// The PTZ side sheet under the device tree: four tab buttons over the PTZ pad, the preset page,
// the patrol page and the image page, all acting on the selected window of the video area. The
// tabs follow the kind of device in that window. Choosing the Preset, Patrol or Color tab asks
// the sheet's refresh worker to reload that page: refreshes run one at a time on the worker's
// thread, read the device there and change the page's controls on the UI thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "controls/ButtonST.h"
#include "live/ColorPage.h"
#include "live/CruisePage.h"
#include "live/PTZPage.h"
#include "live/PresetPage.h"
#include "live/PtzContext.h"
#include "winui/Dialog.h"
#include "winui/Font.h"
#include "winui/GdiObject.h"

// Where one tab button stands in the tab row.
struct SheetTab {
    int left = 0;
    int width = 0;
    bool shown = true;
};
struct SheetTabLayout {
    SheetTab ptz, preset, patrol, color;
};
// The tab row for the selected window's device: four 57-pixel tabs for a recorder, three of 76
// for a camera, Patrol for a dome and Color for another camera.
SheetTabLayout LayoutSheetTabs(int deviceKind, bool dome, int clientLeft, int clientRight);

class CSettingSheet : public CDialog {
public:
    static constexpr UINT IDD = 663;
    enum : UINT { kPtzTab = 1639, kPresetTab = 1640, kPatrolTab = 1641, kColorTab = 1642 };
    enum class Page { Ptz, Preset, Patrol, Color };

    explicit CSettingSheet(CWnd* parent = nullptr);
    CSettingSheet(CWnd* parent, const PtzContext& context);
    ~CSettingSheet() override;

    // Places every page below the tab row, as wide as the sheet. Returns 1.
    BOOL LayoutPages(std::int32_t extraWidth = 0, std::int32_t extraHeight = 0);
    void OnShowPtzTab();

    Page CurrentPage() const { return current_; }
    CPTZPage& PtzPage() { return ptzPage_; }
    CPresetPage& PresetPage() { return presetPage_; }
    CCruisePage& CruisePage() { return cruisePage_; }
    CColorPage& ColorPage() { return colorPage_; }
    // Waits, serving the windows' calls, until no refresh is queued or running.
    void WaitForRefreshes();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnPtzTab();
    afx_msg void OnPresetTab();
    afx_msg void OnPatrolTab();
    afx_msg void OnColorTab();
    afx_msg LRESULT OnSelectedWindowChanged(WPARAM, LPARAM);
    afx_msg LRESULT OnShowPtzTabMessage(WPARAM, LPARAM);
    afx_msg LRESULT OnRefreshPtzPage(WPARAM, LPARAM);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    void ShowPage(Page page);
    void FollowSelectedWindow();
    void QueueRefresh(Page page);
    void RefreshLoop();
    void StopRefreshes();

    PtzContext context_;
    CPTZPage ptzPage_;
    CPresetPage presetPage_;
    CCruisePage cruisePage_;
    CColorPage colorPage_;
    CButtonST tabs_[4];
    CBrush background_;
    CFont captionFont_;
    Page current_ = Page::Ptz;
    // A window change that came while the window waited for a device, followed after the wait.
    bool selectionPending_ = false;

    std::mutex refreshLock_;  // the queue, busy and stop
    std::condition_variable refreshWake_;
    std::deque<Page> refreshQueue_;
    bool refreshBusy_ = false;
    bool refreshStop_ = false;
    std::thread refreshThread_;
};
