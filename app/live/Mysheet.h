#pragma once

// The device tree sheet beside the live video: the registry's regions, devices and channels.
// A double-clicked channel opens its sub stream in the selected window. At the first Live its
// state timer fills the empty windows with online channels, once; afterwards it reports a
// device that went offline to the main window.

#include <cstdint>
#include <map>
#include <set>

#include "winui/Dialog.h"
#include "winui/TreeCtrl.h"

class CMysheet : public CDialog {
public:
    explicit CMysheet(CWnd* parent = nullptr);
    static constexpr UINT IDD = 664;
    static constexpr UINT kTreeId = 1012;
    static constexpr UINT_PTR kStateTimer = 1;
    static constexpr UINT kStatePeriodMs = 2000;

    void LayoutPages(std::int32_t extraWidth, std::int32_t extraHeight);
    void SetVideoArea(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void SetFullScreen(int on);
    int IsRecording();
    int IsWindowRecording(std::int32_t window);
    int IsWindowBound(std::int32_t window);
    void BindWindow(std::int32_t window, std::int32_t channelKey);
    void UnbindWindow(std::int32_t window);
    void SwapWindows(std::int32_t a, std::int32_t b);
    void SetChannelRecordState(std::int32_t channelKey, std::int32_t state);
    void SetAudioWindow(std::int32_t window);
    void ResetGroupPreview();
    int IsDeviceShown(std::int32_t deviceId);
    int IsGroupShown(std::int32_t groupId);
    void StopTalk();
    void RefreshTrees();

    // The channel keys bound to windows, by window.
    std::map<std::int32_t, std::int32_t> Bindings() const { return bindings_; }
    // The device of a device item, 0 for other items.
    std::int32_t DeviceOfItem(HTREEITEM item) const;
    CTreeCtrl& Tree() { return tree_; }
    // The keys of the channels recorded locally.
    std::set<std::int32_t> RecordedKeys() const { return recorded_; }
    // Opens the channel's stream (0 main, 1 sub) in the window; the live worker's result.
    std::int32_t OpenChannel(std::int32_t channelKey, std::int32_t streamKind, std::int32_t window);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnTreeDoubleClick(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeRightClick(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeSelChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnArm();
    afx_msg void OnDisarm();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    void FillEmptyWindows();
    void CheckDeviceStates();

    CTreeCtrl tree_;
    std::map<std::int32_t, std::int32_t> bindings_;  // window -> channel key
    std::set<std::int32_t> recorded_;                // channel keys
    std::map<std::int32_t, bool> online_;            // device id -> last seen online
    std::int32_t audioWindow_ = -1;
    std::int32_t menuDevice_ = 0;  // the device item the menu was opened on
    bool timerStarted_ = false;
    bool filled_ = false;
};
