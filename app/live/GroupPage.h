#pragma once

// The group tree page, the Group tab of the live side panel: the registry's channel groups
// with their channels, and the device tree page's open, close, stream and recording commands
// for one channel or a whole group. It has no devices: no arming, talk or state poll.

#include <cstdint>

#include "live/TreePage.h"

class CGroupPage : public CTreePage {
public:
    explicit CGroupPage(CWnd* parent = nullptr);
    static constexpr UINT IDD = 148;
    static constexpr UINT kTreeId = 1013;

    enum : int {
        kImageGroup = 0,
        kImageClosed = 1,
        kImageShown = 2,
        kImageRecorded = 3,
    };

    virtual BOOL CanActivate();
    int IsGroupShown(std::int32_t groupId) const;
    void ResetGroupPreview() {}

protected:
    std::vector<UINT> IconIds() const override;
    void FillTree() override;
    bool CanDrag(int) const override { return true; }
    void Drop(std::int32_t window) override;

    afx_msg void OnTreeRightClick(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeDoubleClick(NMHDR* header, LRESULT* result);
    afx_msg void OnChannelOpen();
    afx_msg void OnOpenAll();
    afx_msg void OnCloseAll();
    afx_msg void OnAllMainStream();
    afx_msg void OnAllSubStream();
    afx_msg void OnRecordToggle();
    DECLARE_MESSAGE_MAP()

private:
    bool IsGroupItem(HTREEITEM item) const;
    bool IsChannelItem(HTREEITEM item) const;
    bool IsUnder(HTREEITEM channel, HTREEITEM group) const;
    void OpenAll(HTREEITEM group, std::int32_t first, bool fromDrop);
    void SwitchAllStreams(std::int32_t kind);
};
