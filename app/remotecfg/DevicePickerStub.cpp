/*
 * Shows the devices known to the device manager as a tree in a child pane built from an in-memory
 * dialog template. The constructor prepares the template, CreatePane makes the window from it, and
 * OnInitDialog attaches the tree control before it is filled. Node ids travel as item data, so a
 * double click goes from the selected item back to its id and on to ActivateNode, which informs
 * the parent window.
 */
#include "remotecfg/DevicePickerStub.h"

#include <map>
#include <vector>

#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "rcframe/RemoteConfigMessages.h"
#include "winui/CommCtrl.h"

BEGIN_MESSAGE_MAP(CDevicePickerStub, CDialog)
ON_NOTIFY(NM_DBLCLK, CDevicePickerStub::kTreeId, &CDevicePickerStub::OnTreeDoubleClick)
END_MESSAGE_MAP()

CDevicePickerStub::CDevicePickerStub(CWnd* parent) : CDialog(UINT{0}, parent) {
    template_.style = WS_CHILD | DS_SETFONT;
    template_.cx = 290;
    template_.cy = 400;
    template_.inPixels = true;
    template_.hasFont = true;
    winui::DialogItemTemplate tree;
    tree.className = "SysTreeView32";
    tree.id = kTreeId;
    tree.style = WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS |
                 TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    tree.cx = 290;
    tree.cy = 400;
    template_.items.push_back(tree);
}

BOOL CDevicePickerStub::CreatePane(CWnd* parent) {
    return CreateIndirect(&template_, parent);
}

// Without a manager set through SetDeviceManager, the pane falls back on the global one.
CDeviceManager& CDevicePickerStub::Manager() const {
    return manager_ != nullptr ? *manager_ : GetDeviceManager();
}

BOOL CDevicePickerStub::OnInitDialog() {
    CDialog::OnInitDialog();
    tree_.SubclassDlgItem(kTreeId, this);
    RefreshDeviceTree();
    return TRUE;
}

void CDevicePickerStub::LayoutTree() {
    if (m_hWnd == nullptr || tree_.m_hWnd == nullptr) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    tree_.MoveWindow(&client);
}

// Rebuilds the whole tree, so earlier HTREEITEM values are invalid afterwards. Before the tree has
// a window the call does nothing.
void CDevicePickerStub::RefreshDeviceTree() {
    if (tree_.m_hWnd == nullptr) {
        return;
    }
    tree_.DeleteAllItems();
    std::vector<DeviceTreeEntry> entries;
    Manager().EnumDeviceTree(entries);
    // Parents come before their children.
    std::map<std::int32_t, HTREEITEM> items;
    for (const DeviceTreeEntry& entry : entries) {
        auto parent = items.find(entry.parentId);
        // An entry whose parent has not been inserted goes to the top level.
        HTREEITEM item =
            tree_.InsertItem(entry.name, parent != items.end() ? parent->second : TVI_ROOT);
        // The cast through 32 unsigned bits avoids sign extension: id -1 is stored as 0xFFFFFFFF
        // and becomes -1 again when cast back.
        tree_.SetItemData(item, static_cast<DWORD_PTR>(static_cast<std::uint32_t>(entry.id)));
        items[entry.id] = item;
        if (parent != items.end()) {
            // Expanding works only once the parent has a child, so it follows the insertion.
            tree_.Expand(parent->second, TVE_EXPAND);
        }
    }
}

// Walks each sibling chain and queues the first child of every item passed. An empty tree queues
// one null item, which ends the search.
HTREEITEM CDevicePickerStub::FindItem(std::int32_t nodeId) const {
    std::vector<HTREEITEM> pending{tree_.GetRootItem()};
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        for (; item != nullptr; item = tree_.GetNextSiblingItem(item)) {
            if (static_cast<std::int32_t>(tree_.GetItemData(item)) == nodeId) {
                return item;
            }
            if (HTREEITEM child = tree_.GetChildItem(item); child != nullptr) {
                pending.push_back(child);
            }
        }
    }
    return nullptr;
}

void CDevicePickerStub::ActivateNode(std::int32_t nodeId) {
    CDeviceManager& manager = Manager();
    if (manager.GetNodeType(nodeId) != 1) {
        ShowWarningMsg(834, FALSE);
        return;
    }
    // Set before the message, since SendMessage runs the frame's handler before it returns.
    manager.SetCurrentDeviceId(nodeId);
    if (CWnd* frame = GetParent(); frame != nullptr) {
        frame->SendMessage(WM_RC_ENTER_DEVICE, static_cast<WPARAM>(nodeId), 0);
    }
}

void CDevicePickerStub::OnTreeDoubleClick(NMHDR*, LRESULT* result) {
    *result = 0;
    HTREEITEM item = tree_.GetSelectedItem();
    if (item == nullptr) {
        return;
    }
    ActivateNode(static_cast<std::int32_t>(tree_.GetItemData(item)));
}
