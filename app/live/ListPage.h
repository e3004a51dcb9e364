#pragma once

// The device tree page, the List tab of the live side panel: the registry's regions, devices
// and channels, what is online, shown, recorded and in a talk, and the commands that put live
// video into the windows of the video area. Its timer polls the devices' states.

#include <cstdint>
#include <vector>

#include "live/TreePage.h"
#include "mainwnd/services/MainWndServices.h"

class CListPage : public CTreePage {
public:
    explicit CListPage(CWnd* parent = nullptr);
    static constexpr UINT IDD = 147;
    static constexpr UINT kTreeId = 1012;
    static constexpr UINT_PTR kPollTimer = 1;
    static constexpr UINT kPollPeriodMs = 2000;

    // Item images.
    enum : int {
        kImageRegion = 0,
        kImageOffline = 1,
        kImageOnline = 2,
        kImageClosed = 3,
        kImageShown = 4,
        kImageRecorded = 5,
        kImageTalking = 6,
    };

    virtual BOOL CanActivate();
    // Whether a channel of the device, or of any device below the region, is shown.
    int IsDeviceShown(std::int32_t id) const;
    void StopTalk();
    void ToggleArm();

    std::int32_t TalkDevice() const { return talkDevice_; }
    bool TalkRunning() const { return talkRunning_ != 0; }
    std::int32_t CurrentDevice() const { return currentDevice_; }
    const std::vector<std::int32_t>& ArmedDevices() const { return armed_; }
    // One round of the state poll, as timer 1 runs it.
    void PollDevices();

protected:
    std::vector<UINT> IconIds() const override;
    void FillTree() override;
    bool CanDrag(int image) const override;
    void Drop(std::int32_t window) override;

    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnTreeRightClick(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeClick(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeDoubleClick(NMHDR* header, LRESULT* result);
    afx_msg void OnChannelOpen();
    afx_msg void OnOpenAll();
    afx_msg void OnCloseAll();
    afx_msg void OnAllMainStream();
    afx_msg void OnAllSubStream();
    afx_msg void OnRecordToggle();
    afx_msg void OnArm();
    afx_msg void OnDisarm();
    afx_msg void OnTalk();
    DECLARE_MESSAGE_MAP()

private:
    bool IsDeviceItem(HTREEITEM item) const;
    bool IsChannelOf(HTREEITEM channel, HTREEITEM device) const;
    // The shared steps of the open and close commands.
    std::int32_t OpenChannel(HTREEITEM channel, std::int32_t window, bool keepRecordImage);
    void ArmOnOpen();
    std::string DeviceTextOfSelection() const;
    // Opens channel `channel` in `window` after emptying it: the road of the channel command,
    // the double click and the channel drop. The reply of the open, or -1 when nothing opened.
    std::int32_t OpenInWindow(HTREEITEM channel, std::int32_t window, bool* changed);
    // Open All from window `first` onwards; whether any channel opened.
    bool OpenAllFrom(HTREEITEM device, std::int32_t first, bool refresh, bool* changed);
    void SwitchAllStreams(std::int32_t kind);
    bool ReadFolders(LocalFolders* folders, bool quiet) const;
    std::int32_t RecordRequest(std::int32_t type, HTREEITEM channel, const LocalFolders* folders);
    std::int32_t TalkRequest(std::int32_t type, std::int32_t deviceId);

    std::int32_t talkDevice_ = 0;
    std::int32_t canArm_ = 1;
    std::int32_t talkRunning_ = 0;
    std::int32_t currentDevice_ = 0;
    std::vector<std::int32_t> armed_;
    std::vector<std::int32_t> disarmed_;
};
