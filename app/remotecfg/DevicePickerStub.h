#pragma once

// The frame's device picker pane until the real one exists: the regions with their devices
// in a tree. A double click on a device makes it the device being configured and sends
// WM_RC_ENTER_DEVICE to the frame; on a region it asks for a device.

#include <cstdint>

#include "winui/Dialog.h"
#include "winui/DialogTemplate.h"
#include "winui/TreeCtrl.h"

class CDeviceManager;

class CDevicePickerStub : public CDialog {
public:
    explicit CDevicePickerStub(CWnd* parent = nullptr);
    static constexpr UINT kTreeId = 1100;

    BOOL CreatePane(CWnd* parent);
    BOOL OnInitDialog() override;
    void SetDeviceManager(CDeviceManager* manager) { manager_ = manager; }
    void LayoutTree();
    void RefreshDeviceTree();
    // What a double click on the item of `nodeId` does.
    void ActivateNode(std::int32_t nodeId);
    // The tree item of a node; null when the tree does not show it.
    HTREEITEM FindItem(std::int32_t nodeId) const;
    CTreeCtrl& Tree() { return tree_; }

protected:
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnTreeDoubleClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    CDeviceManager& Manager() const;

    CDeviceManager* manager_ = nullptr;
    winui::DialogTemplate template_;
    CTreeCtrl tree_;
};
