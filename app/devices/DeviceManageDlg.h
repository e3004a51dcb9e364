#pragma once

// The device management page: the area tree (areas, their devices and each device's
// channels) beside the group tree (groups and their channels). Every change goes through the
// device manager on the UI thread, which saves the registry file; the page changes its own
// trees alike instead of reading the registry again. Before a change that would take shown
// video away it asks its parent (the main window) and refuses. Area, device and channel
// changes raise the devices flag, group changes the groups flag; the main window takes them
// to rebuild the live view's trees.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls/ButtonST.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"
#include "winui/ImageList.h"
#include "winui/TreeCtrl.h"

class CDeviceManager;

// Commands of the trees' menus (popups 2 to 6 of menu 129).
inline constexpr UINT ID_AREA_ADD = 32817;
inline constexpr UINT ID_DEVICE_ADD = 32821;
inline constexpr UINT ID_AREA_MODIFY = 32824;
inline constexpr UINT ID_AREA_DELETE = 32825;
inline constexpr UINT ID_DEVICE_MODIFY = 32826;
inline constexpr UINT ID_CHANNEL_MODIFY = 32828;
inline constexpr UINT ID_DEVICE_DELETE = 32829;
inline constexpr UINT ID_GROUP_ADD = 32860;
inline constexpr UINT ID_GROUP_MODIFY = 32861;
inline constexpr UINT ID_GROUP_DELETE = 32862;
inline constexpr UINT ID_GROUP_CHANNEL_DELETE = 32863;

class CDeviceManageDlg : public CDialog {
public:
    explicit CDeviceManageDlg(CWnd* parent = nullptr);
    ~CDeviceManageDlg() override;
    static constexpr UINT IDD = 319;
    static constexpr int kAreaTreeId = 1096;
    static constexpr int kGroupTreeId = 1013;
    static constexpr int kAddToGroupId = 1098;
    static constexpr int kRemoveFromGroupId = 1099;
    static constexpr int kImportId = 1100;
    static constexpr int kExportId = 1101;
    static constexpr UINT kMenuId = 129;
    static constexpr UINT_PTR kOnlineTimer = 1;

    // Images of the items; the image tells what an item is.
    static constexpr int kAreaImage = 0;
    static constexpr int kDeviceImage = 1;
    static constexpr int kOnlineDeviceImage = 2;
    static constexpr int kChannelImage = 3;
    static constexpr int kGroupImage = 0;
    static constexpr int kGroupChannelImage = 1;

    void LayoutControls(std::int32_t extraWidth = 0, std::int32_t extraHeight = 0);
    BOOL TakeDevicesChanged();
    BOOL TakeGroupsChanged();
    void SetDeviceShown(int shown) { deviceShown_ = shown; }
    void SetGroupShown(int shown) { groupShown_ = shown; }

    CTreeCtrl& AreaTree() { return areaTree_; }
    CTreeCtrl& GroupTree() { return groupTree_; }
    int ChannelsInUse() const { return channelsInUse_; }
    // The device's item in the area tree, null when none.
    HTREEITEM FindDeviceItem(std::int32_t deviceId) const;
    void FillAreaTree();
    void FillGroupTree();

    // The commands, also reached through the menus and the buttons.
    void OnAddArea();
    void OnModifyArea();
    void OnDeleteArea();
    void OnAddDevice();
    void OnModifyDevice();
    void OnDeleteDevice();
    void OnModifyChannel();
    void OnAddGroup();
    void OnModifyGroup();
    void OnDeleteGroup();
    void OnDeleteGroupChannel();
    void OnAddToGroup();
    void OnRemoveFromGroup();
    void OnImport();
    void OnExport();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;

    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnDestroy();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    afx_msg void OnAreaTreeClick(NMHDR* header, LRESULT* result);
    afx_msg void OnAreaTreeDblClick(NMHDR* header, LRESULT* result);
    afx_msg void OnAreaTreeRClick(NMHDR* header, LRESULT* result);
    afx_msg void OnGroupTreeRClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    CDeviceManager& Registry() const;
    static int ImageOf(const CTreeCtrl& tree, HTREEITEM item);
    // The item under the cursor, or null.
    static HTREEITEM ItemUnderCursor(CTreeCtrl& tree, CPoint* screen);
    void Remember(CTreeCtrl& tree, HTREEITEM item);
    void OpenPopup(int popupIndex, CPoint screen, const std::vector<UINT>& grayed);

    bool HasRight() const;
    // False, after the warning, when the main window shows the device or one below the area.
    bool DeviceCheck(std::int32_t id);
    // False, after the warning, when a shown group holds one of the keys.
    bool GroupCheck(const std::set<std::int32_t>& keys);
    // False, after the warning, when the group is shown.
    bool SingleGroupCheck(std::int32_t groupId);
    bool IsOnline(std::int32_t deviceId);
    void CloseDeviceWindows(std::int32_t deviceId);
    // For an online device the checks; for an offline one the closing of its windows.
    bool CheckDeviceForChange(std::int32_t deviceId, const std::set<std::int32_t>& keys);
    // The same for every device below an area: offline ones have their windows closed, and
    // the area's shown devices and groups refuse the change.
    bool AreaMayChange(std::int32_t areaId);
    std::set<std::int32_t> ChannelKeys(std::int32_t deviceId);
    std::vector<std::int32_t> DevicesBelow(std::int32_t areaId);
    int CountAreaChannels(HTREEITEM area) const;
    void InsertChannels(HTREEITEM deviceItem, std::int32_t deviceId, int count);
    void Log(const std::string& text);
    static std::string KindLog(int kindText, const std::string& name, int actionText);

    std::string selectedText_;
    HTREEITEM selectedItem_ = nullptr;
    // Device id -> its item in the area tree: checked on every use, built again from the tree
    // when an item is missing or no longer the device's (items come and go with the commands).
    mutable std::unordered_map<std::int32_t, HTREEITEM> deviceItems_;
    bool IsDeviceItem(HTREEITEM item, std::int32_t deviceId) const;
    void IndexDeviceItems() const;
    // From the index; indexes the tree again when the index fails, unless *indexed says it was
    // indexed already.
    HTREEITEM LookUpDeviceItem(std::int32_t deviceId, bool* indexed) const;
    // Gives every device item the image of its device's login state.
    void RefreshOnlineImages();
    bool devicesChanged_ = false;
    bool groupsChanged_ = false;
    CBrush backgroundBrush_;
    CBitmap scrollSkin_;
    HTREEITEM lastGroupItem_ = nullptr;
    CTreeCtrl areaTree_;
    CTreeCtrl groupTree_;
    CImageList areaImages_;
    CImageList groupImages_;
    int channelsInUse_ = 0;
    CButtonST addToGroupButton_;
    CButtonST removeFromGroupButton_;
    int groupShown_ = 0;
    int deviceShown_ = 0;
    CButtonST importButton_;
    CButtonST exportButton_;
};
