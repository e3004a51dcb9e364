#pragma once

// CSearchSelChannel: the channel choice pane of every search view: the registry's regions,
// devices and channels in a tree with check boxes on the channels, from which the operator
// checks channels of one device. Clicks are handed on to the main window (NM_CLICK of 1012),
// which reads the device looked at; checking channels tells it the checked device.

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "playback/SearchRules.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"
#include "winui/ImageList.h"
#include "winui/TreeCtrl.h"

class CSearchSelChannel : public CDialog {
public:
    explicit CSearchSelChannel(CWnd* parent = nullptr);
    ~CSearchSelChannel() override;
    static constexpr UINT IDD = 436;
    static constexpr UINT kTreeId = 1012;
    static constexpr UINT ID_SELECT_ALL_CHANNELS = 32899;
    static constexpr UINT ID_CLEAR_CHANNELS = 32901;
    // Item images, which also tell what an item is.
    enum : int { kImageRegion = 0, kImageOffline = 1, kImageOnline = 2, kImageChannel = 3 };
    static constexpr UINT_PTR kStateTimer = 1;

    void LayoutTree(std::int32_t extraHeight);
    void FillTree();
    std::int32_t GetCurrentDevice() { return currentDevice_; }
    // The keys of the checked channels, depth first, at most `capacity`.
    std::int32_t GetCheckedChannels(std::int32_t* keys, std::int32_t capacity);
    // Kept for the main window; nothing reads it.
    void SetFullScreenFlag(int on) { fullScreen_ = on; }
    // The device items' images from the devices' states.
    void RefreshDeviceStates();

    int TreeFills() const { return treeFills_; }
    const ChannelCheckState& Checks() const { return checks_; }
    CTreeCtrl& Tree() { return tree_; }
    // The tree items of a device and of a channel key; null when not in the tree.
    HTREEITEM DeviceItem(std::int32_t deviceId) const;
    HTREEITEM ChannelItem(std::int32_t channelKey) const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    int ImageOf(HTREEITEM item) const;
    std::int32_t DeviceOfChannel(HTREEITEM channel) const;
    void ForEachChannel(HTREEITEM from, const std::function<void(HTREEITEM)>& visit) const;
    void UncheckAll();
    void RemoveCheckBox(HTREEITEM item);
    void OnClick(const NMHDR* header, LRESULT* result, bool rightClick);
    void OnDoubleClick();
    // Posts the device's type code to the parent once the device has told it.
    void TellDeviceType(std::int32_t device);
    void OnSelectAll();
    void OnClearChannels();
    void PostSearchDevice();

    std::int32_t currentDevice_ = 0;
    ChannelCheckState checks_;
    HBITMAP scrollSkin_ = nullptr;
    CTreeCtrl tree_;
    CImageList images_;
    CBrush brush_;
    int fullScreen_ = 0;
    int treeFills_ = 0;
    // The items of the last fill by device id and by channel key (the timer's look-ups).
    std::unordered_map<std::int32_t, HTREEITEM> deviceItems_;
    std::unordered_map<std::int32_t, HTREEITEM> channelItems_;
};
