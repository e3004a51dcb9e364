#pragma once

// The live view's side panel: the List and Group tab buttons over the device tree page and
// the group tree page, one shown at a time. The main window reaches both trees only through
// the panel, which hands each call to the active page (or to a fixed one). Switching tabs
// asks to stop local recording first and lets the page being entered refuse.

#include <cstdint>
#include <map>
#include <set>

#include "controls/ButtonST.h"
#include "live/GroupPage.h"
#include "live/ListPage.h"
#include "winui/Dialog.h"
#include "winui/Font.h"
#include "winui/GdiObject.h"

class CMysheet : public CDialog {
public:
    explicit CMysheet(CWnd* parent = nullptr);
    static constexpr UINT IDD = 664;
    static constexpr UINT kListButton = 1635;
    static constexpr UINT kGroupButton = 1636;
    static constexpr int kTabWidth = 114;
    static constexpr int kTabHeight = 20;

    int IsRecording();
    int IsWindowRecording(std::int32_t window);
    int IsWindowBound(std::int32_t window);
    void SwapWindows(std::int32_t a, std::int32_t b);
    void BindWindow(std::int32_t window, std::int32_t channelKey);
    void UnbindWindow(std::int32_t window);
    void SetChannelRecordState(std::int32_t channelKey, std::int32_t state);
    void SetAudioWindow(std::int32_t window);
    void SetFullScreen(int on);
    void SetVideoArea(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    int IsDeviceShown(std::int32_t id);
    int IsGroupShown(std::int32_t groupId);
    void StopTalk();
    void ResetGroupPreview();
    void RefreshTrees();
    // Neither argument is read: both pages fill the panel below the tab row.
    void LayoutPages(std::int32_t extraWidth, std::int32_t extraHeight);

    afx_msg void OnListTab();
    afx_msg void OnGroupTab();

    // What the main window's helpers and tests read.
    CListPage& ListPage() { return devicePage_; }
    CGroupPage& GroupPage() { return groupPage_; }
    int ActivePage() const { return activePage_; }
    CButtonST& ListButton() { return listButton_; }
    CButtonST& GroupButton() { return groupButton_; }
    // The active page's tree.
    CTreeCtrl& Tree() { return activePage_ == 0 ? devicePage_.Tree() : groupPage_.Tree(); }
    // The channel keys of the active page's windows, by window.
    std::map<std::int32_t, std::int32_t> Bindings();
    // The keys of the active page's channels shown and recorded.
    std::set<std::int32_t> RecordedKeys();
    // The device of a device item of the device page, 0 for other items.
    std::int32_t DeviceOfItem(HTREEITEM item);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    CTreePage& Active();
    // Before a switch: the recording question of the page being left; false on Cancel.
    bool StopRecordingOf(CTreePage& leaving);

    CListPage devicePage_;
    CBrush background_;
    CButtonST listButton_;
    CButtonST groupButton_;
    CFont captionFont_;
    int activePage_ = 0;
    CGroupPage groupPage_;
};
