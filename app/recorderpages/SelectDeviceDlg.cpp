/*
 * Shows the device manager's regions and devices as a tree and turns the operator's pick into the
 * current device. With selectionMode_ 0 a double click goes through EnterItem, which also tells
 * the parent window; with 1 the change of selection alone makes the device current. Each tree item
 * carries its node id as item data, and its image tells a region from a device. items_ maps node
 * ids back to items for RefreshState, which updates the device images on a timer, on showing and
 * after a selection. Both ways of picking are refused while an operator wait is outstanding.
 */
#include "recorderpages/SelectDeviceDlg.h"

#include <algorithm>
#include <map>
#include <vector>

#include "controls/SkinBitmaps.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "mainwnd/services/MainWndServices.h"
#include "rcframe/RemoteConfigMessages.h"
#include "recorderpages/RecorderPage.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/GuiThread.h"
#include "winui/MessageBox.h"
#include "winui/SkinScrollWnd.h"
#include "winui/User32.h"

namespace {

constexpr COLORREF kPaneBackground = RGB(50, 58, 81);
constexpr int kTreeWidth = 290;
constexpr UINT kScrollSkin = 535;
constexpr UINT kIcons[] = {154, 401, 665, 694};
constexpr int kSelectDeviceText = 834;

void AskForDevice() {
    AfxMessageBox(Text(kSelectDeviceText).c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(CSelectDeviceDlg, CDialog)
ON_NOTIFY(NM_CLICK, CSelectDeviceDlg::kTreeId, &CSelectDeviceDlg::OnClickTree)
ON_NOTIFY(NM_DBLCLK, CSelectDeviceDlg::kTreeId, &CSelectDeviceDlg::OnDblClickTree)
ON_NOTIFY(TVN_SELCHANGING, CSelectDeviceDlg::kTreeId, &CSelectDeviceDlg::OnSelChangingTree)
ON_NOTIFY(TVN_SELCHANGED, CSelectDeviceDlg::kTreeId, &CSelectDeviceDlg::OnSelChangedTree)
ON_WM_TIMER()
ON_WM_SHOWWINDOW()
ON_WM_CTLCOLOR()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CSelectDeviceDlg::CSelectDeviceDlg(CWnd* parent) : CDialog(IDD, parent) {}

CSelectDeviceDlg::~CSelectDeviceDlg() = default;

CDeviceManager& CSelectDeviceDlg::Manager() const {
    // A manager set on the dialog takes precedence over the program's shared one.
    return manager_ != nullptr ? *manager_ : GetDeviceManager();
}

void CSelectDeviceDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kTreeId, tree_);
    DDX_Control(dx, IDOK, okButton_);
    DDX_Control(dx, IDCANCEL, cancelButton_);
}

BOOL CSelectDeviceDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    scrollSkin_ = SkinBitmap(kScrollSkin);
    brush_.CreateSolidBrush(kPaneBackground);
    images_.Create(20, 20, ILC_COLOR24, 3, 3);
    images_.SetBkColor(kPaneBackground);
    // The order of kIcons fixes the image indices 0 to 3, which the kImage constants must match.
    // LoadIcon returns shared icons, so they are not destroyed here.
    for (UINT id : kIcons) {
        images_.Add(::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(id)));
    }
    tree_.SetImageList(&images_, TVSIL_NORMAL);
    tree_.SetBkColor(kPaneBackground);
    tree_.SetTextColor(RGB(255, 255, 255));
    tree_.ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    BuildTree();
    for (auto [button, caption] : {std::pair{&okButton_, 288}, std::pair{&cancelButton_, 289}}) {
        button->SetBitmaps(316, 0, 315, 0);
        button->SetShowText(TRUE);
        button->SetWindowText(Text(caption).c_str());
        button->ShowWindow(SW_HIDE);
    }
    SetWindowText(Text(881).c_str());
    SetTimer(kStateTimer, kStateTimerMs, nullptr);
    return TRUE;
}

void CSelectDeviceDlg::BuildTree() {
    // Only the index is cleared here, not the tree: the caller must start with an empty tree, or
    // every node would appear twice.
    items_.clear();
    std::vector<DeviceTreeEntry> entries;
    Manager().EnumDeviceTree(entries);
    CDeviceManager& manager = Manager();
    // Holds regions only, so a device can never become a parent.
    std::map<std::int32_t, HTREEITEM> items;  // regions by node id
    for (const DeviceTreeEntry& entry : entries) {
        // Going through the unsigned type keeps a negative id from being widened with its sign;
        // the readers cast back to 32 bits, so -1 is stored as 0xFFFFFFFF and read as -1.
        const DWORD_PTR data = static_cast<DWORD_PTR>(static_cast<std::uint32_t>(entry.id));
        if (entry.nodeType == TREE_NODE_REGION && entry.parentId == 0) {
            HTREEITEM item = tree_.InsertItem(entry.name, kImageRegion, kImageRegion, TVI_ROOT);
            tree_.SetItemData(item, data);
            items[entry.id] = item;
            items_.emplace(entry.id, item);
            continue;
        }
        auto parent = items.find(entry.parentId);
        // An entry whose region was not inserted is left out, and with it everything below it.
        // That includes a device with parent 0, unless a region has the id 0.
        if (parent == items.end()) {
            continue;  // the list is depth-first: a parent always comes first
        }
        if (entry.nodeType == TREE_NODE_REGION) {
            HTREEITEM item =
                tree_.InsertItem(entry.name, kImageRegion, kImageRegion, parent->second);
            tree_.SetItemData(item, data);
            items[entry.id] = item;
            items_.emplace(entry.id, item);
        } else {
            // The name in the device record is preferred and the tree entry's name is the
            // fallback. The item starts with the offline image; RefreshState sets the real one.
            DeviceRecord record{};
            const char* name = manager.GetDeviceRecord(entry.id, record) ? record.name : entry.name;
            HTREEITEM item = tree_.InsertItem(name, kImageOffline, kImageOffline, parent->second);
            tree_.SetItemData(item, data);
            items_.emplace(entry.id, item);
        }
        // Done after the child is inserted, because a tree item without children cannot be
        // expanded.
        tree_.Expand(parent->second, TVE_EXPAND);
    }
}

void CSelectDeviceDlg::RefreshDeviceTree() {
    if (tree_.m_hWnd == nullptr) {
        return;
    }
    tree_.DeleteAllItems();
    // The new device items show as offline until the next RefreshState.
    BuildTree();
    if (HTREEITEM first = tree_.GetRootItem()) {
        tree_.EnsureVisible(first);
    }
}

void CSelectDeviceDlg::LayoutTree() {
    if (tree_.m_hWnd == nullptr) {
        return;
    }
    CRect client;
    // The height comes from the dialog's own client area, so the dialog must have its new size
    // before this is called.
    GetClientRect(&client);
    tree_.SetWindowPos(nullptr, 0, 0, kTreeWidth, client.Height(), SWP_NOMOVE | SWP_NOZORDER);
    AttachSkinScroll(&tree_, scrollSkin_);
}

void CSelectDeviceDlg::RefreshState() {
    if (tree_.m_hWnd == nullptr) {
        return;
    }
    std::vector<DeviceTreeEntry> entries;
    CDeviceManager& manager = Manager();
    manager.EnumDeviceTree(entries);
    for (const DeviceTreeEntry& entry : entries) {
        if (entry.nodeType != TREE_NODE_DEVICE) {
            continue;
        }
        HTREEITEM item = FindItem(entry.id);
        if (item == nullptr) {
            return;  // a device added after the tree was built: the rest waits for a rebuild
        }
        int image = kImageOffline;
        // The status decides first: the chosen device also shows as offline while its status is 0,
        // and gets its own image back when the status changes.
        if (manager.GetDeviceStatus(entry.id) != 0) {
            image = entry.id == chosenDevice_ ? kImageChosen : kImageOnline;
        }
        // Only a different image is set, so a tick without changes leaves the tree untouched.
        if (ItemImage(item) != image) {
            tree_.SetItemImage(item, image, image);
        }
    }
}

HTREEITEM CSelectDeviceDlg::FindItem(std::int32_t nodeId) const {
    if (tree_.m_hWnd == nullptr) {
        return nullptr;
    }
    // A kept item still in the tree and still the node's; otherwise the tree is read again.
    auto kept = [&]() -> HTREEITEM {
        const auto found = items_.find(nodeId);
        // The image is asked for first, so item data is read only from an item that still answers.
        // Comparing the id then catches a handle that now belongs to another node.
        if (found == items_.end() || ItemImage(found->second) < 0 ||
            static_cast<std::int32_t>(tree_.GetItemData(found->second)) != nodeId) {
            return nullptr;
        }
        return found->second;
    };
    if (HTREEITEM item = kept()) {
        return item;
    }
    // The tree is read again at most once per call. An id that is not in the tree costs a full
    // walk each time and ends as null.
    IndexItems();
    return kept();
}

void CSelectDeviceDlg::IndexItems() const {
    ++treeWalks_;
    items_.clear();
    std::vector<HTREEITEM> pending;
    for (HTREEITEM item = tree_.GetRootItem(); item != nullptr;
         item = tree_.GetNextSiblingItem(item)) {
        pending.push_back(item);
    }
    // Depth first, in tree order, so that the first item of a node id is kept, as a search
    // finds it.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        items_.emplace(static_cast<std::int32_t>(tree_.GetItemData(item)), item);
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = tree_.GetChildItem(item); child != nullptr;
             child = tree_.GetNextSiblingItem(child)) {
            children.push_back(child);
        }
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

int CSelectDeviceDlg::ItemImage(HTREEITEM item) const {
    int image = -1;
    int selected = -1;
    // The call needs a variable for the selected image as well, but only the normal one is used.
    // The -1 for a null or unreadable item is what FindItem takes as a sign of a stale handle.
    if (item == nullptr || !tree_.GetItemImage(item, image, selected)) {
        return -1;
    }
    return image;
}

void CSelectDeviceDlg::EnterItem(HTREEITEM item) {
    if (item == nullptr) {
        AskForDevice();
        return;
    }
    if (!IsDeviceImage(ItemImage(item))) {
        return;  // a region: the tree expands or collapses it
    }
    // While the frame waits for a device, entering another would end its session under the
    // call: refused, with nothing changed.
    if (winui::OperatorWaitOutstanding()) {
        return;
    }
    const auto id = static_cast<std::int32_t>(tree_.GetItemData(item));
    // The choice and the manager's current device are set before the message, because SendMessage
    // runs the parent's handler before it returns. Without a parent the choice still stands.
    chosenDevice_ = id;
    Manager().SetCurrentDeviceId(id);
    if (CWnd* parent = GetParent(); parent != nullptr) {
        parent->SendMessage(WM_RC_ENTER_DEVICE, static_cast<WPARAM>(id), 0);
    }
}

void CSelectDeviceDlg::ActivateNode(std::int32_t nodeId) {
    HTREEITEM item = FindItem(nodeId);
    if (item != nullptr) {
        tree_.SelectItem(item);
    }
    // With selectionMode_ 1 the SelectItem above is enough, as its notification leads to
    // OnSelChangedTree. With 0 that handler does nothing, so the device is entered here; an id
    // that is not found brings up the request to select a device.
    if (selectionMode_ == 0) {
        EnterItem(item);
    }
}

void CSelectDeviceDlg::OnDblClickTree(NMHDR*, LRESULT* result) {
    *result = 0;
    if (selectionMode_ == 0) {
        // The first click of the pair has already selected the item. The result stays 0, so the
        // tree still expands or collapses a region by itself.
        EnterItem(tree_.GetSelectedItem());
    }
}

void CSelectDeviceDlg::OnSelChangingTree(NMHDR* header, LRESULT* result) {
    *result = 0;
    // Selecting a device makes it the current one, which a request waiting for its device
    // looks up again for its later calls: while one waits, the selection stays.
    if (selectionMode_ != 1 || !winui::OperatorWaitOutstanding()) {
        return;
    }
    // Regions may still be selected during a wait, since selecting one changes no current device.
    // A result of TRUE makes the tree keep its old selection.
    HTREEITEM item = reinterpret_cast<NMTREEVIEW*>(header)->itemNew.hItem;
    if (item != nullptr && IsDeviceImage(ItemImage(item))) {
        *result = TRUE;
    }
}

void CSelectDeviceDlg::OnSelChangedTree(NMHDR* header, LRESULT* result) {
    *result = 0;
    if (selectionMode_ != 1) {
        return;
    }
    HTREEITEM item = reinterpret_cast<NMTREEVIEW*>(header)->itemNew.hItem;
    if (item == nullptr) {
        AskForDevice();
        return;
    }
    if (!IsDeviceImage(ItemImage(item))) {
        return;
    }
    const auto id = static_cast<std::int32_t>(tree_.GetItemData(item));
    chosenDevice_ = id;
    Manager().SetCurrentDeviceId(id);
    // Moves the chosen image from the previous device to this one at once, without waiting for the
    // next tick.
    RefreshState();
}

void CSelectDeviceDlg::OnClickTree(NMHDR*, LRESULT* result) {
    *result = 0;
    CPoint point;
    ::GetCursorPos(&point);
    tree_.ScreenToClient(&point);
    UINT flags = 0;
    HTREEITEM item = tree_.HitTest(point, &flags);
    if (item == nullptr || (flags & TVHT_ONITEM) == 0) {
        return;
    }
    // Selecting now lets OnSelChangingTree refuse before the check below, which compares the item
    // with what is really selected.
    tree_.SelectItem(item);
    // A region, or a selection refused while a request waits: nothing to tell.
    if (!IsDeviceImage(ItemImage(item)) || tree_.GetSelectedItem() != item) {
        return;
    }
    const auto id = static_cast<std::int32_t>(tree_.GetItemData(item));
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr || main == this) {
        return;
    }
    // Asked on a thread of its own, so that the click (and the double click behind it) is
    // never held up by the device; the answer is posted to the main window. A device whose
    // information cannot be read (not logged in) has no type to tell.
    CDeviceManager* manager = &Manager();
    const HWND mainWindow = main->m_hWnd;
    StartDeviceCall([manager, id, mainWindow] {
        CORVANE::_corvane_deviceinfo info{};
        // A nonzero result means the information was read. Posting does not wait for the main
        // window, and fails harmlessly if that window is gone.
        if (manager->GetDeviceInfo(id, &info) != 0) {
            ::PostMessage(mainWindow, WM_MAIN_DEVICE_TYPE, info.deviceTypeCode,
                          static_cast<LPARAM>(id));
        }
    });
}

void CSelectDeviceDlg::OnOK() {
    HTREEITEM item = tree_.GetSelectedItem();
    if (item == nullptr || !IsDeviceImage(ItemImage(item))) {
        AskForDevice();
        return;
    }
    // Only the choice is recorded: the base OnOK is not called, so the dialog stays open, and the
    // manager's current device is left as it was.
    chosenDevice_ = static_cast<std::int32_t>(tree_.GetItemData(item));
}

void CSelectDeviceDlg::OnTimer(UINT_PTR id) {
    if (id == kStateTimer) {
        // A hidden picker polls nothing; it catches up when it is shown.
        if (IsWindowVisible()) {
            RefreshState();
        }
        return;
    }
    CDialog::OnTimer(id);
}

void CSelectDeviceDlg::OnShowWindow(BOOL show, UINT status) {
    CDialog::OnShowWindow(show, status);
    if (show) {
        RefreshState();
    }
}

HBRUSH CSelectDeviceDlg::OnCtlColor(CDC* dc, CWnd*, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
    }
    // The same brush serves the dialog and its controls. It stays owned by brush_, so the receiver
    // must not delete it.
    return static_cast<HBRUSH>(brush_.GetSafeHandle());
}

void CSelectDeviceDlg::OnDestroy() {
    KillTimer(kStateTimer);
    // A tree control does not destroy the image list it was given, so the dialog releases it here.
    images_.DeleteImageList();
    CDialog::OnDestroy();
}
