#pragma once

// The search channel tree pane (tree control 1012): devices of the registry with a check box
// per channel. A click in the tree is handed on to the main window.

#include <cstdint>
#include <map>

#include "winui/Dialog.h"
#include "winui/TreeCtrl.h"

class CSearchSelChannel : public CDialog {
public:
    explicit CSearchSelChannel(CWnd* parent = nullptr);
    static constexpr UINT IDD = 436;
    static constexpr UINT kTreeId = 1012;

    void LayoutTree(std::int32_t extraHeight);
    void FillTree();
    std::int32_t GetCurrentDevice() { return currentDevice_; }
    std::int32_t GetCheckedChannels(std::int32_t* keys, std::int32_t capacity);
    void SetFullScreenFlag(int on);
    int TreeFills() const { return treeFills_; }

    CTreeCtrl& Tree() { return tree_; }
    // The tree items of a device and of a channel key; null when not in the tree.
    HTREEITEM DeviceItem(std::int32_t deviceId) const;
    HTREEITEM ChannelItem(std::int32_t channelKey) const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    struct Node {
        std::int32_t deviceId = 0;
        std::int32_t channelKey = -1;  // -1 for a device item
    };
    CTreeCtrl tree_;
    std::map<HTREEITEM, Node> nodes_;
    std::int32_t currentDevice_ = 0;
    int treeFills_ = 0;
};
