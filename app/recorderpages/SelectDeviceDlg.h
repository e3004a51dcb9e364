#pragma once

// CSelectDeviceDlg: the device picker pane. It shows the registry's regions and devices as a
// tree, marks each device offline, online, or online and chosen (refreshed every 2 s), and
// lets the operator choose a device: in selection mode 0 (the remote configuration frame) a
// double click enters it, in mode 1 (the upgrade tools page) selecting it chooses it. The
// pane reads the registry through the device manager and changes nothing in it but the
// device being configured.

#include <cstdint>
#include <unordered_map>

#include "controls/ButtonST.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"
#include "winui/ImageList.h"
#include "winui/TreeCtrl.h"

class CDeviceManager;

class CSelectDeviceDlg : public CDialog {
public:
    static constexpr UINT IDD = 373;
    static constexpr int kTreeId = 1096;
    static constexpr UINT_PTR kStateTimer = 1;
    static constexpr UINT kStateTimerMs = 2000;
    // Item images: icons 154, 401, 665 and 694.
    static constexpr int kImageRegion = 0;
    static constexpr int kImageOffline = 1;
    static constexpr int kImageOnline = 2;
    static constexpr int kImageChosen = 3;

    explicit CSelectDeviceDlg(CWnd* parent = nullptr);
    ~CSelectDeviceDlg() override;

    // The device manager the pane reads; the process-wide one unless set before creation.
    void SetDeviceManager(CDeviceManager* manager) { manager_ = manager; }
    CDeviceManager& Manager() const;

    // Deletes every item and builds the tree from the registry again.
    void RefreshDeviceTree();
    // The tree 290 pixels wide by the pane's client height, in skinned scroll bars.
    void LayoutTree();
    void SetSelectionMode(int mode) { selectionMode_ = mode; }
    int SelectionMode() const { return selectionMode_; }
    // The node id of the device chosen last; 0 when none.
    std::int32_t ChosenDevice() const { return chosenDevice_; }
    // The icons follow the devices' connection state and the choice.
    void RefreshState();

    // The item of a node; null when the tree does not show it.
    HTREEITEM FindItem(std::int32_t nodeId) const;
    // How often the whole tree was read to find items again (once per node missing from the
    // items kept by id, at most once per search).
    int TreeWalks() const { return treeWalks_; }
    int ItemImage(HTREEITEM item) const;
    // What a double click on the node's item does.
    void ActivateNode(std::int32_t nodeId);
    CTreeCtrl& Tree() { return tree_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter: the selected device becomes the chosen one.
    void OnOK() override;
    void OnCancel() override {}
    afx_msg void OnClickTree(NMHDR* header, LRESULT* result);
    afx_msg void OnDblClickTree(NMHDR* header, LRESULT* result);
    afx_msg void OnSelChangingTree(NMHDR* header, LRESULT* result);
    afx_msg void OnSelChangedTree(NMHDR* header, LRESULT* result);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void BuildTree();
    void EnterItem(HTREEITEM item);
    // Keeps the items of every region and device by node id, the first in tree order.
    void IndexItems() const;
    static bool IsDeviceImage(int image) { return image >= kImageOffline && image <= kImageChosen; }

    CDeviceManager* manager_ = nullptr;
    CTreeCtrl tree_;
    CImageList images_;
    CBrush brush_;
    HBITMAP scrollSkin_ = nullptr;
    CButtonST okButton_;
    CButtonST cancelButton_;
    std::int32_t chosenDevice_ = 0;
    int selectionMode_ = 0;
    // Looked up by the 2 s refresh for every device: a search of the tree per device grew
    // with the square of the installation.
    mutable std::unordered_map<std::int32_t, HTREEITEM> items_;
    mutable int treeWalks_ = 0;
};
