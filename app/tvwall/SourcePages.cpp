/*
 * Builds the two source trees from the device manager and runs the drag that starts in them.
 * Rebuild fills a tree through Append, which records each item's kind beside its data, and the
 * kind decides whether OnBeginDrag starts a drag. From then on the page holds the mouse capture,
 * so moves and the release come to the page and not to the tree, and OnRelease gets the screen
 * point. The channel page then posts its selected item to the wall page.
 */
#include "tvwall/SourcePages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/DeviceManager.h"
#include "tvwall/TvWallMessages.h"

namespace {

// The text ends at the terminator or, when there is none, at the field's size.
CString TextOf(const char* field, std::size_t size) {
    return CString(std::string(field, strnlen(field, size)).c_str());
}

}  // namespace

// Both pages share this map, so it lists both tree ids; they must agree with the kTreeId of each
// page.
BEGIN_MESSAGE_MAP(CSourcePage, CDialog)
ON_NOTIFY(TVN_BEGINDRAG, 1096, &CSourcePage::OnBeginDrag)
ON_NOTIFY(TVN_BEGINDRAG, 1013, &CSourcePage::OnBeginDrag)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CSourcePage::CSourcePage(UINT templateId, int treeId, CWnd* pParent)
    : CDialog(templateId, pParent), treeId_(treeId) {}

CSourcePage::~CSourcePage() = default;

BOOL CSourcePage::OnInitDialog() {
    CDialog::OnInitDialog();
    tree_.SubclassDlgItem(treeId_, this);
    tree_.SetBkColor(RGB(0xB9, 0xB9, 0xB9));
    Rebuild();
    return TRUE;
}

void CSourcePage::Grow(int height) {
    for (CWnd* window : {static_cast<CWnd*>(this), static_cast<CWnd*>(&tree_)}) {
        CRect rect;
        window->GetWindowRect(&rect);
        if (CWnd* parent = window->GetParent()) {
            // GetWindowRect gives screen coordinates but MoveWindow takes the parent's, so without
            // this the window would jump.
            parent->ScreenToClient(&rect);
        }
        rect.bottom += height;
        window->MoveWindow(&rect);
    }
}

void CSourcePage::OnCancel() {
    // The base is not called, so Escape does not close the page by itself; the main window gets
    // the cancel.
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

CSourcePage::Kind CSourcePage::KindOf(HTREEITEM item) const {
    // An item that is not known counts as a region, the kind neither page lets be dragged.
    auto found = kinds_.find(item);
    return found == kinds_.end() ? Kind::Region : found->second;
}

HTREEITEM CSourcePage::Append(const CString& text, Kind kind, DWORD_PTR data, HTREEITEM parent) {
    const int image = kind == Kind::Region ? 2 : kind == Kind::Channel ? 1 : 0;
    HTREEITEM item = tree_.InsertItem(text, image, image, parent);
    // The number is an id or a channel key depending on the kind, and the two may coincide; kinds_
    // is what tells them apart.
    tree_.SetItemData(item, data);
    kinds_[item] = kind;
    return item;
}

void CSourcePage::Clear() {
    tree_.DeleteAllItems();
    // Cleared with the items, since a new item may be given an old handle.
    kinds_.clear();
}

void CSourcePage::OnBeginDrag(NMHDR* notify, LRESULT* result) {
    *result = 0;
    auto* view = reinterpret_cast<NMTREEVIEW*>(notify);
    HTREEITEM item = tree_.HitTest(CPoint(view->ptDrag));
    if (!item) {
        item = view->itemNew.hItem;
    }
    if (!item) {
        return;
    }
    // OnRelease takes the dragged item from the selection, so the item under the pointer is
    // selected here.
    tree_.SelectItem(item);
    if (!Draggable(KindOf(item))) {
        return;
    }
    dragging_ = true;
    SetCapture();
}

void CSourcePage::OnMouseMove(UINT, CPoint point) {
    if (!dragging_) {
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    // Without a rectangle source no point counts as inside. This only picks the cursor; the
    // release is passed on wherever it happens.
    const bool inside = dropRect_ && dropRect_().PtInRect(screen);
    ::SetCursor(::LoadCursor(nullptr, inside ? IDC_ARROW : IDC_NO));
}

void CSourcePage::OnLButtonUp(UINT, CPoint point) {
    if (!dragging_) {
        return;
    }
    dragging_ = false;
    ReleaseCapture();
    CPoint screen = point;
    ClientToScreen(&screen);
    OnRelease(screen);
}

void CPageChannel::Rebuild() {
    Clear();
    auto& manager = GetDeviceManager();
    std::vector<DeviceTreeEntry> entries;
    manager.EnumDeviceTree(entries);
    std::map<std::int32_t, HTREEITEM> regions;
    // A parent has to come before its children. A region whose parent is 0 or not yet seen goes to
    // the root, while a device in that case is left out: if device 7 names region 3 and is listed
    // before it, device 7 gets no item.
    for (const auto& entry : entries) {
        const auto parent = regions.find(entry.parentId);
        if (entry.nodeType == TREE_NODE_REGION) {
            if (entry.parentId == 0 || parent == regions.end()) {
                regions[entry.id] = Append(TextOf(entry.name, sizeof(entry.name)), Kind::Region,
                                           static_cast<DWORD_PTR>(entry.id), TVI_ROOT);
            } else {
                regions[entry.id] = Append(TextOf(entry.name, sizeof(entry.name)), Kind::Region,
                                           static_cast<DWORD_PTR>(entry.id), parent->second);
                // Expanded after the child is in, because a tree item without children does not
                // expand.
                tree_.Expand(parent->second, TVE_EXPAND);
            }
            continue;
        }
        DeviceRecord record{};
        if (parent == regions.end() || !manager.GetDeviceRecord(entry.id, record)) {
            continue;
        }
        HTREEITEM device = Append(TextOf(record.name, sizeof(record.name)), Kind::Device,
                                  static_cast<DWORD_PTR>(entry.id), parent->second);
        tree_.Expand(parent->second, TVE_EXPAND);
        std::vector<ChannelRecord> channels(256);
        const int count =
            manager.GetDeviceChannels(entry.id, channels.data(), static_cast<int>(channels.size()));
        channels.resize(static_cast<std::size_t>(std::max(count, 0)));
        std::sort(channels.begin(), channels.end(),
                  [](const auto& a, const auto& b) { return a.channelNumber < b.channelNumber; });
        for (const auto& channel : channels) {
            Append(TextOf(channel.name, sizeof(channel.name)), Kind::Channel,
                   static_cast<DWORD_PTR>(channel.key), device);
        }
        tree_.Expand(device, TVE_EXPAND);
    }
    if (HTREEITEM first = tree_.GetRootItem()) {
        tree_.EnsureVisible(first);
    }
}

std::int32_t CPageChannel::GetSelectedData() const {
    HTREEITEM selected = tree_.GetSelectedItem();
    return selected ? static_cast<std::int32_t>(tree_.GetItemData(selected)) : 0;
}

void CPageChannel::OnRelease(CPoint screen) {
    // The TV wall page (the tab sheet's parent) acts only where a wall window lies.
    CWnd* sheet = GetParent();
    CWnd* page = sheet ? sheet->GetParent() : nullptr;
    if (page) {
        // y goes into the high and x into the low 16 bits: x 300, y 200 gives 200 * 65536 + 300 =
        // 13107500. The mask keeps a negative x out of the upper half; -5 travels as 65531, so the
        // reader must take each half as signed.
        const WPARAM packed = static_cast<WPARAM>(
            (static_cast<std::uint32_t>(screen.y & 0xFFFF) << 16) | (screen.x & 0xFFFF));
        page->PostMessage(WM_TVWALL_DROP, packed,
                          reinterpret_cast<LPARAM>(tree_.GetSelectedItem()));
    }
}

void CPageGroup::Rebuild() {
    Clear();
    auto& manager = GetDeviceManager();
    std::vector<GroupRecord> groups;
    manager.GetGroups(groups);
    std::vector<ChannelRecord> channels(kGroupSlotCount);
    for (const auto& group : groups) {
        HTREEITEM root = Append(TextOf(group.name, sizeof(group.name)), Kind::Group,
                                static_cast<DWORD_PTR>(group.id), TVI_ROOT);
        const int count = manager.GetGroupChannels(group.id, channels.data(), kGroupSlotCount);
        for (int i = 0; i < count; ++i) {
            const auto& channel = channels[static_cast<std::size_t>(i)];
            // Starts zeroed, so a record that is not filled in gives an empty name before the
            // colon. The joined text is cut at 131 characters.
            DeviceRecord device{};
            manager.GetDeviceRecord(channel.deviceId, device);
            char text[132];
            std::snprintf(text, sizeof(text), "%s : %s",
                          TextOf(device.name, sizeof(device.name)).GetString(),
                          TextOf(channel.name, sizeof(channel.name)).GetString());
            Append(text, Kind::Channel, static_cast<DWORD_PTR>(channel.key), root);
        }
        tree_.Expand(root, TVE_EXPAND);
    }
    if (HTREEITEM first = tree_.GetRootItem()) {
        tree_.EnsureVisible(first);
    }
}
