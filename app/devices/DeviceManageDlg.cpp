/*
 * Keeps two trees, areas with their devices and channels, and groups with their channels, in step
 * with the device registry. A mouse click stores the item in selectedItem_ and selectedText_,
 * which both trees share, and the menu commands then work on those; the buttons start from the
 * trees' own selection. A command typically checks the user's right, asks the parent window
 * whether the object is on show, runs an editor, changes the registry and then the tree. Last it
 * sets a changed flag, which the Take methods hand out once, and writes a log line. A timer keeps
 * the online icons current.
 */
#include "devices/DeviceManageDlg.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "controls/MessageBoxDlg.h"
#include "controls/MyLsitCtrl.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/LangTable.h"
#include "core/OperationLog.h"
#include "core/RegistryFile.h"
#include "devices/AddAreaDlg.h"
#include "devices/AddDeviceDlg.h"
#include "devices/ModifyChannelDlg.h"
#include "mainwnd/services/MainWndServices.h"
#include "mainwnd/services/UserRights.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/FileDialog.h"
#include "winui/Menu.h"
#include "winui/SkinScrollWnd.h"
#include "winui/User32.h"

namespace {

constexpr COLORREF kPageBackground = RGB(34, 39, 58);
constexpr COLORREF kTreeBackground = RGB(50, 58, 81);
constexpr int kTreeWidth = 450;
constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 22;
// The exported or imported registry never grows near this; a larger file is no registry.
constexpr std::uintmax_t kLargestRegistryFile = 64u * 1024u * 1024u;

void Warn(const std::string& text, int titleText = 714) {
    CWarringDlg(Text(titleText).c_str(), text.c_str(), FALSE, nullptr).DoModal();
}

bool Confirm(const std::string& text) {
    return CMessageBoxDlg(Text(714).c_str(), text.c_str(), nullptr).DoModal() == IDOK;
}

void Inform(const std::string& text) {
    CMessageBoxDlg(Text(714).c_str(), text.c_str(), nullptr).DoModal();
}

// Puts the argument in by hand instead of through printf, so a percent sign in a name does no
// harm: "Delete %s?" with "Gate" gives "Delete Gate?". Just the first %s is replaced; a text
// without one comes back unchanged.
std::string Formatted(int textIndex, const std::string& argument) {
    const std::string format = Text(textIndex);
    std::string out;
    const std::size_t at = format.find("%s");
    if (at == std::string::npos) {
        return format;
    }
    out = format.substr(0, at) + argument + format.substr(at + 2);
    return out;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure, and the size is checked before the resize, so a huge file is
    // refused without reserving memory for it. An empty file succeeds with no bytes. After a
    // failure the contents of `bytes` must not be used.
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > kLargestRegistryFile) {
        return false;
    }
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return false;
    }
    return true;
}

// Runs the common file dialog of the export (save) or the import (open); empty on cancel.
std::string ChooseRegistryFile(bool save) {
    char file[256] = {};
    char title[256] = {};
    // Pairs of label and pattern, each ended by a zero, with an empty string closing the list. It
    // has to stay a char array, because a C string function would stop at the first zero.
    static const char kFilter[] = "Binary File(*.bin)\0*.bin;\0\0";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof(ofn);
    CWnd* owner = AfxGetMainWnd();
    ofn.hwndOwner = owner != nullptr ? owner->m_hWnd : nullptr;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof(file);
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof(title);
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    // Lets the operator type a bare name when saving: "site" becomes "site.bin".
    if (save) {
        ofn.lpstrDefExt = "bin";
    }
    const BOOL chosen = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    return chosen ? std::string(file) : std::string();
}

}  // namespace

// The ID_ commands come from the popups that OpenPopup tracks with this window as owner. They act
// on the item stored by Remember, so the notification handlers above them have to run first.
BEGIN_MESSAGE_MAP(CDeviceManageDlg, CDialog)
ON_WM_TIMER()
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
ON_WM_CTLCOLOR()
ON_NOTIFY(NM_CLICK, CDeviceManageDlg::kAreaTreeId, &CDeviceManageDlg::OnAreaTreeClick)
ON_NOTIFY(NM_DBLCLK, CDeviceManageDlg::kAreaTreeId, &CDeviceManageDlg::OnAreaTreeDblClick)
ON_NOTIFY(NM_RCLICK, CDeviceManageDlg::kAreaTreeId, &CDeviceManageDlg::OnAreaTreeRClick)
ON_NOTIFY(NM_RCLICK, CDeviceManageDlg::kGroupTreeId, &CDeviceManageDlg::OnGroupTreeRClick)
ON_COMMAND(ID_AREA_ADD, &CDeviceManageDlg::OnAddArea)
ON_COMMAND(ID_AREA_MODIFY, &CDeviceManageDlg::OnModifyArea)
ON_COMMAND(ID_AREA_DELETE, &CDeviceManageDlg::OnDeleteArea)
ON_COMMAND(ID_DEVICE_ADD, &CDeviceManageDlg::OnAddDevice)
ON_COMMAND(ID_DEVICE_MODIFY, &CDeviceManageDlg::OnModifyDevice)
ON_COMMAND(ID_DEVICE_DELETE, &CDeviceManageDlg::OnDeleteDevice)
ON_COMMAND(ID_CHANNEL_MODIFY, &CDeviceManageDlg::OnModifyChannel)
ON_COMMAND(ID_GROUP_ADD, &CDeviceManageDlg::OnAddGroup)
ON_COMMAND(ID_GROUP_MODIFY, &CDeviceManageDlg::OnModifyGroup)
ON_COMMAND(ID_GROUP_DELETE, &CDeviceManageDlg::OnDeleteGroup)
ON_COMMAND(ID_GROUP_CHANNEL_DELETE, &CDeviceManageDlg::OnDeleteGroupChannel)
ON_BN_CLICKED(CDeviceManageDlg::kAddToGroupId, &CDeviceManageDlg::OnAddToGroup)
ON_BN_CLICKED(CDeviceManageDlg::kRemoveFromGroupId, &CDeviceManageDlg::OnRemoveFromGroup)
ON_BN_CLICKED(CDeviceManageDlg::kImportId, &CDeviceManageDlg::OnImport)
ON_BN_CLICKED(CDeviceManageDlg::kExportId, &CDeviceManageDlg::OnExport)
END_MESSAGE_MAP()

CDeviceManageDlg::CDeviceManageDlg(CWnd* parent) : CDialog(IDD, parent) {}

CDeviceManageDlg::~CDeviceManageDlg() = default;

CDeviceManager& CDeviceManageDlg::Registry() const {
    return GetDeviceManager();
}

void CDeviceManageDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kAreaTreeId, areaTree_);
    DDX_Control(dx, kGroupTreeId, groupTree_);
    DDX_Control(dx, kAddToGroupId, addToGroupButton_);
    DDX_Control(dx, kRemoveFromGroupId, removeFromGroupButton_);
    DDX_Control(dx, kImportId, importButton_);
    DDX_Control(dx, kExportId, exportButton_);
}

BOOL CDeviceManageDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which binds the trees and buttons to their members. The
    // set-up below works on those controls and has to come after it.
    CDialog::OnInitDialog();
    scrollSkin_.LoadBitmap(535);
    // The tip texts are also the action words of the log lines: 870 in OnAddToGroup, 871 in
    // OnDeleteGroupChannel, 872 in OnImport and 873 in OnExport. A changed wording shows in both
    // places.
    const struct {
        CButtonST* button;
        UINT hot;
        UINT normal;
        int tip;
    } buttons[] = {{&addToGroupButton_, 348, 347, 870},
                   {&removeFromGroupButton_, 350, 349, 871},
                   {&importButton_, 550, 549, 872},
                   {&exportButton_, 552, 551, 873}};
    for (const auto& b : buttons) {
        b.button->SetBitmaps(b.hot, 0, b.normal, 0);
        b.button->DrawBorder(FALSE);
        b.button->DrawTransparent();
        b.button->SetTooltipText(Text(b.tip).c_str());
    }
    // Kept as a member because OnCtlColor hands out its handle again and again while the window
    // lives.
    backgroundBrush_.CreateSolidBrush(kPageBackground);

    auto makeImages = [](CImageList& list, std::initializer_list<UINT> icons) {
        const int count = static_cast<int>(icons.size());
        list.Create(20, 20, ILC_COLOR24, count, count);
        list.SetBkColor(kTreeBackground);
        // Counts the icons tried, not those loaded. If the second of four is missing, the list
        // holds 1 image where 2 are expected, and SetImageCount adds the empty place.
        int expected = 0;
        for (UINT id : icons) {
            ++expected;
            HICON icon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(id));
            if (icon != nullptr) {
                list.Add(icon);
            }
            // A missing icon keeps its place, so that the images keep their meaning.
            if (list.GetImageCount() < expected) {
                list.SetImageCount(static_cast<UINT>(expected));
            }
        }
    };
    // The order is a contract: an item's image index is also how the code tells areas, channels,
    // offline and online devices apart. It must match the image constants of the class, here and
    // in the group list below.
    makeImages(areaImages_, {154, 401, 665, 151});
    makeImages(groupImages_, {154, 151});
    for (CTreeCtrl* tree : {&areaTree_, &groupTree_}) {
        tree->SetImageList(tree == &areaTree_ ? &areaImages_ : &groupImages_, TVSIL_NORMAL);
        tree->SetBkColor(kTreeBackground);
        tree->SetTextColor(RGB(255, 255, 255));
        tree->ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    }
    FillAreaTree();
    if (HTREEITEM first = areaTree_.GetRootItem()) {
        areaTree_.EnsureVisible(first);
    }
    FillGroupTree();
    if (HTREEITEM first = groupTree_.GetRootItem()) {
        groupTree_.EnsureVisible(first);
    }
    // Refreshes the online icons every two seconds through OnTimer; OnDestroy stops it.
    SetTimer(kOnlineTimer, 2000, nullptr);
    return TRUE;
}

void CDeviceManageDlg::OnDestroy() {
    // Stopped first, so that no refresh follows once the images are gone.
    KillTimer(kOnlineTimer);
    areaImages_.DeleteImageList();
    groupImages_.DeleteImageList();
    scrollSkin_.DeleteObject();
    CDialog::OnDestroy();
}

HBRUSH CDeviceManageDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, controlType);
    // The page and its labels share one background: labels draw their text transparently over the
    // brush. Other controls keep the brush the base class chose.
    if (controlType == CTLCOLOR_DLG || controlType == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(backgroundBrush_.GetSafeHandle());
    }
    return brush;
}

// The two sizes passed in are ignored and the client area is measured instead. A call before the
// window exists does nothing.
void CDeviceManageDlg::LayoutControls(std::int32_t, std::int32_t) {
    if (m_hWnd == nullptr) {
        return;
    }
    CRect page;
    GetClientRect(&page);
    const int height = page.Height() - 4;
    auto place = [&](CTreeCtrl& tree) {
        // A tree already in its scroll frame is placed through the frame.
        CWnd* frame = tree.GetParent();
        CRect where;
        (frame != this && frame != nullptr ? frame : static_cast<CWnd*>(&tree))
            ->GetWindowRect(&where);
        ScreenToClient(&where);
        // The top left corner stays where it is; width and height alone are set. The left edge
        // goes back to the caller, which lines up the buttons from it.
        PlaceWrappedList(this, tree, CRect(where.TopLeft(), CSize(kTreeWidth, height)));
        return where.left;
    };
    const int areaLeft = place(areaTree_);
    place(groupTree_);
    // With the area tree at 10, the button column starts at 10 + 450 + 28 = 488. The group tree's
    // position plays no part.
    const int column = areaLeft + kTreeWidth + 28;
    addToGroupButton_.MoveWindow(column, 120, kButtonWidth, kButtonHeight);
    removeFromGroupButton_.MoveWindow(column, 156, kButtonWidth, kButtonHeight);
    // The lower pair hangs from the bottom edge: in a page 700 high the export button starts at
    // 700 - 120 - 22 = 558 and the import button at 522.
    const int exportTop = page.bottom - 120 - kButtonHeight;
    exportButton_.MoveWindow(column, exportTop, kButtonWidth, kButtonHeight);
    importButton_.MoveWindow(column, exportTop - 36, kButtonWidth, kButtonHeight);
    HBITMAP skin = static_cast<HBITMAP>(scrollSkin_.GetSafeHandle());
    AttachSkinScroll(&areaTree_, skin);
    AttachSkinScroll(&groupTree_, skin);
}

// Reading clears the flag, so a change is reported once, and several edits between two calls count
// as one.
BOOL CDeviceManageDlg::TakeDevicesChanged() {
    const bool changed = devicesChanged_;
    devicesChanged_ = false;
    return changed ? TRUE : FALSE;
}

// Works like TakeDevicesChanged, with a flag of its own, so that the two can be collected
// independently.
BOOL CDeviceManageDlg::TakeGroupsChanged() {
    const bool changed = groupsChanged_;
    groupsChanged_ = false;
    return changed ? TRUE : FALSE;
}

// --- the trees ---

int CDeviceManageDlg::ImageOf(const CTreeCtrl& tree, HTREEITEM item) {
    int image = -1;
    int selected = -1;
    // A null item or a handle the tree does not know gives -1, which is no image index. Callers
    // can therefore pass the result of GetSelectedItem without testing it first.
    if (item == nullptr || !tree.GetItemImage(item, image, selected)) {
        return -1;
    }
    return image;
}

// Adds the channels below a device that has just been created; FillAreaTree does the same for
// devices it loads. The buffer has at least one entry, and the loop stops at the smaller of the
// asked and the returned count.
void CDeviceManageDlg::InsertChannels(HTREEITEM deviceItem, std::int32_t deviceId, int count) {
    std::vector<ChannelRecord> channels(static_cast<std::size_t>(std::max(count, 1)));
    const int read = Registry().GetDeviceChannels(deviceId, channels.data(), count);
    for (int i = 0; i < std::min(count, read); ++i) {
        const ChannelRecord& channel = channels[static_cast<std::size_t>(i)];
        HTREEITEM item =
            areaTree_.InsertItem(channel.name, kChannelImage, kChannelImage, deviceItem, TVI_LAST);
        areaTree_.SetItemData(item, static_cast<DWORD_PTR>(channel.key));
    }
}

// Adds to whatever the tree holds, so the caller empties it first, as OnImport does. Areas must be
// listed before what they contain, since a parent is looked up among the items inserted so far.
// The item data is the area id, device id or channel key, and the command handlers read it back
// from there.
void CDeviceManageDlg::FillAreaTree() {
    std::vector<DeviceTreeEntry> entries;
    Registry().EnumDeviceTree(entries);
    std::map<std::int32_t, HTREEITEM> areas;
    deviceItems_.clear();
    channelsInUse_ = 0;
    for (const DeviceTreeEntry& entry : entries) {
        auto parent = areas.find(entry.parentId);
        if (entry.nodeType == TREE_NODE_REGION) {
            // Parent 0 means top level. An area whose parent has not been seen goes there too
            // instead of being lost.
            HTREEITEM parentItem =
                entry.parentId == 0 || parent == areas.end() ? TVI_ROOT : parent->second;
            HTREEITEM item =
                areaTree_.InsertItem(entry.name, kAreaImage, kAreaImage, parentItem, TVI_LAST);
            areaTree_.SetItemData(item, static_cast<DWORD_PTR>(entry.id));
            areas[entry.id] = item;
            // Expanded after the insertion, because an item without children has nothing to
            // expand.
            if (parentItem != TVI_ROOT) {
                areaTree_.Expand(parentItem, TVE_EXPAND);
            }
            continue;
        }
        // A device needs an area on show. Without one it is left out together with its channels,
        // and they are not counted in channelsInUse_.
        if (parent == areas.end()) {
            continue;
        }
        DeviceRecord device{};
        if (!Registry().GetDeviceRecord(entry.id, device)) {
            continue;
        }
        HTREEITEM item =
            areaTree_.InsertItem(device.name, kDeviceImage, kDeviceImage, parent->second, TVI_LAST);
        areaTree_.SetItemData(item, static_cast<DWORD_PTR>(entry.id));
        deviceItems_.emplace(entry.id, item);
        const int count = device.channelCount;
        std::vector<ChannelRecord> channels(static_cast<std::size_t>(std::max(count, 1)));
        const int read = Registry().GetDeviceChannels(entry.id, channels.data(), count);
        areaTree_.Expand(parent->second, TVE_EXPAND);
        for (int i = 0; i < read && i < count; ++i) {
            const ChannelRecord& channel = channels[static_cast<std::size_t>(i)];
            HTREEITEM child =
                areaTree_.InsertItem(channel.name, kChannelImage, kChannelImage, item, TVI_LAST);
            areaTree_.SetItemData(child, static_cast<DWORD_PTR>(channel.key));
        }
        channelsInUse_ += std::min(read, count);
    }
}

// Rebuilds the group tree from the registry, which makes every handle into it invalid.
// lastGroupItem_ is cleared here, but selectedItem_ is not, since it may belong to the area tree.
// A caller that has a group item stored there clears it itself, as OnModifyGroup does.
void CDeviceManageDlg::FillGroupTree() {
    groupTree_.DeleteAllItems();
    lastGroupItem_ = nullptr;
    std::vector<GroupRecord> groups;
    Registry().GetGroups(groups);
    std::vector<ChannelRecord> channels(kGroupSlotCount);
    for (const GroupRecord& group : groups) {
        HTREEITEM item =
            groupTree_.InsertItem(group.name, kGroupImage, kGroupImage, TVI_ROOT, TVI_LAST);
        groupTree_.SetItemData(item, static_cast<DWORD_PTR>(group.id));
        const int count = Registry().GetGroupChannels(group.id, channels.data(), kGroupSlotCount);
        for (int i = 0; i < count; ++i) {
            const ChannelRecord& channel = channels[static_cast<std::size_t>(i)];
            DeviceRecord device{};
            Registry().GetDeviceRecord(channel.deviceId, device);
            // The row repeats the device and channel names, for example "Gate : Camera 1". That is
            // why renaming a device or a channel is followed by a refill of this tree.
            const std::string text = std::string(device.name) + " : " + channel.name;
            HTREEITEM child = groupTree_.InsertItem(text.c_str(), kGroupChannelImage,
                                                    kGroupChannelImage, item, TVI_LAST);
            groupTree_.SetItemData(child, static_cast<DWORD_PTR>(channel.key));
        }
    }
}

// Tests a remembered handle before use: the item must still exist, be a device and carry the
// expected id. The id matters because the tree may give a freed handle to another item.
bool CDeviceManageDlg::IsDeviceItem(HTREEITEM item, std::int32_t deviceId) const {
    int image = -1;
    int selected = -1;
    if (item == nullptr || !areaTree_.GetItemImage(item, image, selected)) {
        return false;  // gone from the tree
    }
    return (image == kDeviceImage || image == kOnlineDeviceImage) &&
           static_cast<std::int32_t>(areaTree_.GetItemData(item)) == deviceId;
}

// Rebuilds the map from device id to tree item by walking the tree. It uses its own stack instead
// of recursion, and it can be const although it refills deviceItems_, which serves purely as a
// cache.
void CDeviceManageDlg::IndexDeviceItems() const {
    deviceItems_.clear();
    std::vector<HTREEITEM> pending;
    for (HTREEITEM item = areaTree_.GetRootItem(); item != nullptr;
         item = areaTree_.GetNextSiblingItem(item)) {
        pending.push_back(item);
    }
    // Depth first, in tree order; areas hold areas and devices, channels are below devices.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        const int image = ImageOf(areaTree_, item);
        if (image == kDeviceImage || image == kOnlineDeviceImage) {
            // The first in tree order wins, as the search did.
            deviceItems_.emplace(static_cast<std::int32_t>(areaTree_.GetItemData(item)), item);
            // Nothing below a device is visited: its children are channels, whose item data are
            // keys and not device ids.
            continue;
        }
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = areaTree_.GetChildItem(item); child != nullptr;
             child = areaTree_.GetNextSiblingItem(child)) {
            children.push_back(child);
        }
        // Pushed in reverse, so that the first child is taken next. With areas A and B at the top
        // and A1 and A2 below A, the order is A, A1, A2, B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

// Tries the cached handle first and walks the tree only if that fails. OnAddDevice and
// OnDeleteDevice do not update the cache, so misses and stale handles are normal here. `indexed`
// belongs to the caller and limits a whole batch of lookups to one walk; once it is set, a miss is
// final.
HTREEITEM CDeviceManageDlg::LookUpDeviceItem(std::int32_t deviceId, bool* indexed) const {
    if (const auto found = deviceItems_.find(deviceId);
        found != deviceItems_.end() && IsDeviceItem(found->second, deviceId)) {
        return found->second;
    }
    if (*indexed) {
        return nullptr;
    }
    IndexDeviceItems();
    *indexed = true;
    const auto found = deviceItems_.find(deviceId);
    return found != deviceItems_.end() ? found->second : nullptr;
}

// For a single lookup. Each call may cost a walk of the tree, so a loop should share one flag
// through LookUpDeviceItem, as RefreshOnlineImages does.
HTREEITEM CDeviceManageDlg::FindDeviceItem(std::int32_t deviceId) const {
    bool indexed = false;
    return LookUpDeviceItem(deviceId, &indexed);
}

void CDeviceManageDlg::OnTimer(UINT_PTR id) {
    if (id != kOnlineTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // A hidden page polls nothing; it catches up when it is shown.
    if (IsWindowVisible()) {
        RefreshOnlineImages();
    }
}

void CDeviceManageDlg::OnShowWindow(BOOL show, UINT status) {
    CDialog::OnShowWindow(show, status);
    // Brings the icons up to date at once instead of leaving old ones until the next tick, up to
    // two seconds later.
    if (show) {
        RefreshOnlineImages();
    }
}

void CDeviceManageDlg::RefreshOnlineImages() {
    std::vector<DeviceTreeEntry> entries;
    Registry().EnumDeviceTree(entries);
    bool indexed = false;  // the tree is walked at most once a tick
    for (const DeviceTreeEntry& entry : entries) {
        if (entry.nodeType != TREE_NODE_DEVICE) {
            continue;
        }
        HTREEITEM item = LookUpDeviceItem(entry.id, &indexed);
        // A device the tree does not show yet is passed over; the others still follow.
        if (item == nullptr) {
            continue;
        }
        const int image = IsOnline(entry.id) ? kOnlineDeviceImage : kDeviceImage;
        // Sets the image just when it differs, so an unchanged device causes no redrawing on each
        // tick.
        if (ImageOf(areaTree_, item) != image) {
            areaTree_.SetItemImage(item, image, image);
        }
    }
}

// --- mouse and keys ---

HTREEITEM CDeviceManageDlg::ItemUnderCursor(CTreeCtrl& tree, CPoint* screen) {
    // The click notifications bring no position, so it is taken from the message being handled.
    // The casts to short keep negative coordinates, which occur on a monitor left of or above the
    // main one: 65526 becomes -10.
    const DWORD position = ::GetMessagePos();
    CPoint point(static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position)));
    *screen = point;
    // Converts the local copy alone; the caller keeps screen coordinates, which the popup menu
    // needs.
    tree.ScreenToClient(&point);
    UINT flags = 0;
    HTREEITEM item = tree.HitTest(point, &flags);
    // A hit counts on the icon or the text of an item. The expand button, the indent and the space
    // beside the text are treated as empty.
    return item != nullptr && (flags & TVHT_ONITEM) != 0 ? item : nullptr;
}

// Sets the target for the commands that follow. The item is selected explicitly because a right
// click does not do so by itself, and the highlight should show what the menu acts on. Both trees
// write the same members, so the last click decides.
void CDeviceManageDlg::Remember(CTreeCtrl& tree, HTREEITEM item) {
    tree.SelectItem(item);
    selectedItem_ = item;
    selectedText_ = std::string(tree.GetItemText(item));
}

void CDeviceManageDlg::OnAreaTreeClick(NMHDR*, LRESULT* result) {
    *result = 0;
    CPoint screen;
    HTREEITEM item = ItemUnderCursor(areaTree_, &screen);
    if (item == nullptr) {
        return;
    }
    Remember(areaTree_, item);
    const int image = ImageOf(areaTree_, item);
    // A click on a channel asks its device, and a click on an area asks nothing.
    HTREEITEM deviceItem = image == kChannelImage ? areaTree_.GetParentItem(item)
                           : image == kDeviceImage || image == kOnlineDeviceImage ? item
                                                                                  : nullptr;
    if (deviceItem == nullptr) {
        return;
    }
    const auto deviceId = static_cast<std::int32_t>(areaTree_.GetItemData(deviceItem));
    // Asked on a thread of its own: a device that does not answer leaves the window usable,
    // and a wait the operator gave up changes nothing.
    auto info = std::make_shared<std::array<std::uint8_t, 296>>();
    // The call may outlast this handler once the wait is given up. The lambda therefore captures
    // no `this` and no local reference: it holds the registry pointer, the id and a shared buffer
    // that stays alive as long as the call needs it.
    CDeviceManager* registry = &Registry();
    if (!AwaitDeviceCall([registry, deviceId, info] {
            registry->GetDeviceInfo(deviceId,
                                    reinterpret_cast<CORVANE::_corvane_deviceinfo*>(info->data()));
        })) {
        return;
    }
    // Posted and not sent, so the click is finished before the main window reacts. It gets byte 19
    // of the answer and the device id.
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_MAIN_DEVICE_TYPE, (*info)[19], static_cast<LPARAM>(deviceId));
    }
}

void CDeviceManageDlg::OnAreaTreeDblClick(NMHDR*, LRESULT* result) {
    *result = 0;
    CPoint screen;
    HTREEITEM item = ItemUnderCursor(areaTree_, &screen);
    if (item == nullptr) {
        return;
    }
    Remember(areaTree_, item);
    // A result of 1 keeps the tree from handling the double click itself. Areas and devices leave
    // it at 0 and still open and close as usual.
    if (ImageOf(areaTree_, item) == kChannelImage) {
        *result = 1;
        OnModifyChannel();
    }
}

// Loads the menu afresh on each call, so captions and grayed entries from an earlier popup do not
// linger. The chosen entry arrives as a command in the message map.
void CDeviceManageDlg::OpenPopup(int popupIndex, CPoint screen, const std::vector<UINT>& grayed) {
    CMenu menu;
    if (!menu.LoadMenu(kMenuId)) {
        return;
    }
    CMenu* popup = menu.GetSubMenu(popupIndex);
    if (popup == nullptr) {
        return;
    }
    static const struct {
        UINT id;
        int text;
    } kCaptions[] = {
        {ID_AREA_ADD, 788},       {ID_DEVICE_ADD, 789},          {ID_AREA_MODIFY, 790},
        {ID_AREA_DELETE, 791},    {ID_DEVICE_MODIFY, 792},       {ID_DEVICE_DELETE, 793},
        {ID_CHANNEL_MODIFY, 794}, {ID_GROUP_ADD, 796},           {ID_GROUP_MODIFY, 797},
        {ID_GROUP_DELETE, 798},   {ID_GROUP_CHANNEL_DELETE, 795}};
    for (const auto& caption : kCaptions) {
        // The table covers the commands of several popups, and an entry this popup lacks reports
        // -1 and is skipped.
        if (popup->GetMenuState(caption.id, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
            popup->ModifyMenu(caption.id, MF_BYCOMMAND | MF_STRING, caption.id,
                              Text(caption.text).c_str());
        }
    }
    // Graying comes after the captions, because ModifyMenu sets the state of an entry anew and
    // would enable it again.
    for (UINT id : grayed) {
        popup->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
    }
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, screen.x, screen.y, this);
}

void CDeviceManageDlg::OnAreaTreeRClick(NMHDR*, LRESULT* result) {
    *result = 1;
    CPoint screen;
    HTREEITEM item = ItemUnderCursor(areaTree_, &screen);
    if (item == nullptr) {
        // The empty text makes OnAddArea create a top level area, even though selectedItem_ may
        // still hold an earlier item. The grayed commands are those that need a selected area.
        selectedText_.clear();
        OpenPopup(2, screen, {ID_DEVICE_ADD, ID_AREA_MODIFY, ID_AREA_DELETE});
        return;
    }
    Remember(areaTree_, item);
    const int image = ImageOf(areaTree_, item);
    // Popup 2 serves areas, 4 channels and 3 devices, whether online or not.
    OpenPopup(image == kAreaImage ? 2 : image == kChannelImage ? 4 : 3, screen, {});
}

void CDeviceManageDlg::OnGroupTreeRClick(NMHDR*, LRESULT* result) {
    *result = 1;
    CPoint screen;
    HTREEITEM item = ItemUnderCursor(groupTree_, &screen);
    if (item == nullptr) {
        // Empty space still allows a new group, which needs no selection; changing and deleting
        // do.
        OpenPopup(5, screen, {ID_GROUP_MODIFY, ID_GROUP_DELETE});
        return;
    }
    Remember(groupTree_, item);
    OpenPopup(ImageOf(groupTree_, item) == kGroupImage ? 5 : 6, screen, {});
}

// Escape must not close this page by itself, as the base class would. The cancel goes on to the
// main window, which decides.
void CDeviceManageDlg::OnCancel() {
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

// --- checks ---

bool CDeviceManageDlg::HasRight() const {
    IMainWindowServices* services = GetMainWindowServices();
    // Without the main window's services nobody has the right, and the commands do nothing.
    return services != nullptr && services->CheckUserRight(USER_RIGHT_DEVICE_MANAGE, 889);
}

bool CDeviceManageDlg::IsOnline(std::int32_t deviceId) {
    return Registry().GetDeviceStatus(deviceId) != 0;
}

// Asks the parent whether the device, or the area in AreaMayChange, is on show. The answer comes
// back in deviceShown_ while SendMessage runs, so it is cleared before, and a posted message would
// be read too early. With no parent the object counts as not shown. The warning is given here, so
// callers just return.
bool CDeviceManageDlg::DeviceCheck(std::int32_t id) {
    deviceShown_ = 0;
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(WM_MAIN_QUERY_DEVICE_SHOWN, 0, static_cast<LPARAM>(id));
    }
    if (deviceShown_ != 0) {
        Warn(Text(782));
        return false;
    }
    return true;
}

// The same exchange as in DeviceCheck, for one group and through groupShown_.
bool CDeviceManageDlg::SingleGroupCheck(std::int32_t groupId) {
    groupShown_ = 0;
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(WM_MAIN_QUERY_GROUP_SHOWN, 0, static_cast<LPARAM>(groupId));
    }
    if (groupShown_ != 0) {
        Warn(Text(781));
        return false;
    }
    return true;
}

// Refuses when a group on show holds at least one of the keys: with keys 5 and 6, a shown group
// containing 6 is enough. Groups not on show do not matter, and an empty set passes.
bool CDeviceManageDlg::GroupCheck(const std::set<std::int32_t>& keys) {
    std::vector<GroupRecord> groups;
    Registry().GetGroups(groups);
    std::vector<ChannelRecord> channels(kGroupSlotCount);
    for (const GroupRecord& group : groups) {
        // Cleared for each group; otherwise one group on show would make those after it count as
        // shown as well.
        groupShown_ = 0;
        if (CWnd* parent = GetParent()) {
            parent->SendMessage(WM_MAIN_QUERY_GROUP_SHOWN, 0, static_cast<LPARAM>(group.id));
        }
        if (groupShown_ == 0) {
            continue;
        }
        const int count = Registry().GetGroupChannels(group.id, channels.data(), kGroupSlotCount);
        for (int i = 0; i < count; ++i) {
            if (keys.count(channels[static_cast<std::size_t>(i)].key) != 0) {
                Warn(Text(781));
                return false;
            }
        }
    }
    return true;
}

void CDeviceManageDlg::CloseDeviceWindows(std::int32_t deviceId) {
    if (CWnd* parent = GetParent()) {
        // The device id travels in wParam here, unlike in the two queries, which carry theirs in
        // lParam.
        parent->SendMessage(WM_MAIN_CLOSE_DEVICE_WINDOWS, static_cast<WPARAM>(deviceId), 0);
    }
}

// An offline device does not block the change: its windows are closed and the answer is yes. An
// online one must neither be on show itself nor have one of the given channels in a group on show.
// The second check is skipped when the first fails, so the operator sees one warning.
bool CDeviceManageDlg::CheckDeviceForChange(std::int32_t deviceId,
                                            const std::set<std::int32_t>& keys) {
    if (!IsOnline(deviceId)) {
        CloseDeviceWindows(deviceId);
        return true;
    }
    return DeviceCheck(deviceId) && GroupCheck(keys);
}

// Gives an empty set for a device the registry does not know, which GroupCheck then lets through.
std::set<std::int32_t> CDeviceManageDlg::ChannelKeys(std::int32_t deviceId) {
    std::set<std::int32_t> keys;
    DeviceRecord device{};
    if (!Registry().GetDeviceRecord(deviceId, device)) {
        return keys;
    }
    std::vector<ChannelRecord> channels(std::max<std::size_t>(device.channelCount, 1));
    const int count = Registry().GetDeviceChannels(deviceId, channels.data(), device.channelCount);
    for (int i = 0; i < count && i < device.channelCount; ++i) {
        const ChannelRecord& channel = channels[static_cast<std::size_t>(i)];
        if (channel.deviceId == deviceId) {
            keys.insert(channel.key);
        }
    }
    return keys;
}

// Finds devices at any depth by climbing from each device towards the top. With device 7 in area 2
// and area 2 in area 1, the climb passes 2 and then 1, so both areas report device 7.
std::vector<std::int32_t> CDeviceManageDlg::DevicesBelow(std::int32_t areaId) {
    std::vector<DeviceTreeEntry> entries;
    Registry().EnumDeviceTree(entries);
    std::map<std::int32_t, std::int32_t> parents;
    for (const DeviceTreeEntry& entry : entries) {
        parents[entry.id] = entry.parentId;
    }
    std::vector<std::int32_t> devices;
    for (const DeviceTreeEntry& entry : entries) {
        if (entry.nodeType != TREE_NODE_DEVICE) {
            continue;
        }
        for (std::int32_t up = entry.parentId; up != 0;) {
            if (up == areaId) {
                devices.push_back(entry.id);
                break;
            }
            auto next = parents.find(up);
            // An id without an entry ends the climb like the top level does.
            up = next == parents.end() ? 0 : next->second;
        }
    }
    return devices;
}

// Walks the tree below an area, calling itself for areas inside it, but takes the counts from the
// registry. It has to run while the devices are still registered.
int CDeviceManageDlg::CountAreaChannels(HTREEITEM area) const {
    int sum = 0;
    for (HTREEITEM child = areaTree_.GetChildItem(area); child != nullptr;
         child = areaTree_.GetNextSiblingItem(child)) {
        const int image = ImageOf(areaTree_, child);
        if (image == kAreaImage) {
            sum += CountAreaChannels(child);
        } else if (image == kDeviceImage || image == kOnlineDeviceImage) {
            DeviceRecord device{};
            if (GetDeviceManager().GetDeviceRecord(
                    static_cast<std::int32_t>(areaTree_.GetItemData(child)), device)) {
                sum += device.channelCount;
            }
        }
    }
    return sum;
}

void CDeviceManageDlg::Log(const std::string& text) {
    WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_DEVICE_MANAGE, text});
}

// With the name "Hall" the result is the kind's text, then "[Hall]: ", then the action's text.
std::string CDeviceManageDlg::KindLog(int kindText, const std::string& name, int actionText) {
    return Text(kindText) + "[" + name + "]: " + Text(actionText);
}

// --- area commands ---

bool CDeviceManageDlg::AreaMayChange(std::int32_t areaId) {
    // Windows of offline devices are closed first, before the checks ask what is on show. Then the
    // area itself is asked about, and last the channels of the devices below it, online or not.
    // One refusal is enough to stop the change.
    const std::vector<std::int32_t> devices = DevicesBelow(areaId);
    for (std::int32_t device : devices) {
        if (!IsOnline(device)) {
            CloseDeviceWindows(device);
        }
    }
    if (!DeviceCheck(areaId)) {
        return false;
    }
    for (std::int32_t device : devices) {
        if (!GroupCheck(ChannelKeys(device))) {
            return false;
        }
    }
    return true;
}

void CDeviceManageDlg::OnAddArea() {
    if (!HasRight()) {
        return;
    }
    // Two ways lead to the top level: a right click on empty space clears the text, and a deletion
    // clears the item.
    const bool top = selectedText_.empty() || selectedItem_ == nullptr;
    CAddAreaDlg editor(this);
    editor.m_strParentName = top ? "" : selectedText_.c_str();
    editor.m_strCaption = Text(788).c_str();
    editor.m_nParentId = top ? 0 : static_cast<std::int32_t>(areaTree_.GetItemData(selectedItem_));
    if (editor.DoModal() != IDOK) {
        return;
    }
    const std::string name(editor.m_strAreaName);
    const std::int32_t id = Registry().AddRegion(editor.m_nParentId, name.c_str());
    // The registry refused or could not save: nothing changed, so nothing is shown as done.
    if (id == 0) {
        return;
    }
    HTREEITEM parent = top ? TVI_ROOT : selectedItem_;
    HTREEITEM item = areaTree_.InsertItem(name.c_str(), kAreaImage, kAreaImage, parent, TVI_LAST);
    areaTree_.SetItemData(item, static_cast<DWORD_PTR>(id));
    // Opened after the insertion, so that the new area is visible at once. The top level has no
    // item to open.
    if (!top) {
        areaTree_.Expand(selectedItem_, TVE_EXPAND);
    }
    devicesChanged_ = true;
    Log(KindLog(919, name, 788));
}

void CDeviceManageDlg::OnModifyArea() {
    if (!HasRight() || selectedItem_ == nullptr) {
        return;
    }
    const auto areaId = static_cast<std::int32_t>(areaTree_.GetItemData(selectedItem_));
    // Asked before the editor opens, so the operator does not fill in a change that would then be
    // refused.
    if (!AreaMayChange(areaId)) {
        return;
    }
    HTREEITEM parent = areaTree_.GetParentItem(selectedItem_);
    CAddAreaDlg editor(this);
    editor.m_strParentName = parent != nullptr ? areaTree_.GetItemText(parent) : CString("");
    editor.m_strAreaName = selectedText_.c_str();
    editor.m_strCaption = Text(790).c_str();
    editor.m_nParentId =
        parent != nullptr ? static_cast<std::int32_t>(areaTree_.GetItemData(parent)) : 0;
    if (editor.DoModal() != IDOK) {
        return;
    }
    const std::string name(editor.m_strAreaName);
    // The registry goes first. If it refuses, the tree still shows the old name, which remains the
    // valid one.
    if (!Registry().RenameRegion(areaId, name.c_str())) {
        return;
    }
    areaTree_.SetItemText(selectedItem_, name.c_str());
    devicesChanged_ = true;
    Log(KindLog(919, name, 790));
}

void CDeviceManageDlg::OnDeleteArea() {
    if (!HasRight() || selectedItem_ == nullptr) {
        return;
    }
    const auto areaId = static_cast<std::int32_t>(areaTree_.GetItemData(selectedItem_));
    if (!AreaMayChange(areaId)) {
        return;
    }
    const std::string name = selectedText_;
    if (!Confirm(Formatted(787, name))) {
        return;
    }
    // Counted before the deletion, since afterwards the registry can no longer give the channel
    // counts of the devices.
    const int channels = CountAreaChannels(selectedItem_);
    if (!Registry().DeleteRegion(areaId)) {
        return;
    }
    areaTree_.DeleteItem(selectedItem_);
    // The handle died with the item. Null makes the next command stop, or OnAddArea use the top
    // level, instead of touching it.
    selectedItem_ = nullptr;
    // Groups may have held channels of the devices just deleted, so their rows are read again.
    FillGroupTree();
    channelsInUse_ -= channels;
    devicesChanged_ = true;
    Log(KindLog(919, name, 791));
}

// --- device and channel commands ---

void CDeviceManageDlg::OnAddDevice() {
    if (!HasRight() || selectedItem_ == nullptr) {
        return;
    }
    CAddDeviceDlg editor(CAddDeviceDlg::kAdd, this);
    // The selected item is read as the area that takes the device; its data becomes the region id.
    editor.m_nRegionId = static_cast<std::int32_t>(areaTree_.GetItemData(selectedItem_));
    editor.m_strAreaName = selectedText_.c_str();
    editor.m_strCaption = Text(789).c_str();
    editor.m_nChannelsInUse = channelsInUse_;
    if (editor.DoModal() != IDOK) {
        return;
    }
    const std::string name(editor.m_strName);
    const int count = std::atoi(std::string(editor.m_strChannelCount).c_str());
    const std::int32_t id = Registry().AddDevice(
        editor.m_nRegionId, name.c_str(), std::string(editor.m_strAddress).c_str(),
        static_cast<std::uint16_t>(std::atoi(std::string(editor.m_strPort).c_str())),
        std::string(editor.m_strUser).c_str(), std::string(editor.m_strPassword).c_str(), count,
        editor.m_nDeviceType);
    // An id of 0 means the registry did not take the device; tree, channel sum and log then stay
    // untouched.
    if (id == 0) {
        return;
    }
    HTREEITEM item =
        areaTree_.InsertItem(name.c_str(), kDeviceImage, kDeviceImage, selectedItem_, TVI_LAST);
    areaTree_.SetItemData(item, static_cast<DWORD_PTR>(id));
    // The channels go in before the device is expanded below, because an item without children
    // would not open.
    InsertChannels(item, id, count);
    channelsInUse_ += count;
    areaTree_.Expand(selectedItem_, TVE_EXPAND);
    areaTree_.Expand(item, TVE_EXPAND);
    devicesChanged_ = true;
    Log(KindLog(905, name, 789));
}

void CDeviceManageDlg::OnModifyDevice() {
    if (!HasRight() || selectedItem_ == nullptr) {
        return;
    }
    const auto deviceId = static_cast<std::int32_t>(areaTree_.GetItemData(selectedItem_));
    DeviceRecord device{};
    // Read first, because the editor is filled from this record; a device that has vanished is
    // reported instead.
    if (!Registry().GetDeviceRecord(deviceId, device)) {
        Inform(Text(786));
        return;
    }
    if (!CheckDeviceForChange(deviceId, ChannelKeys(deviceId))) {
        return;
    }
    HTREEITEM area = areaTree_.GetParentItem(selectedItem_);
    CAddDeviceDlg editor(CAddDeviceDlg::kModify, this);
    editor.m_nRegionId =
        area != nullptr ? static_cast<std::int32_t>(areaTree_.GetItemData(area)) : device.parentId;
    editor.m_strAreaName = area != nullptr ? areaTree_.GetItemText(area) : CString("");
    editor.m_strPort = std::to_string(device.port).c_str();
    // Count and type are passed for the editor's use. ModifyDevice below takes neither, so a
    // change here cannot alter the number of channels.
    editor.m_strChannelCount = std::to_string(device.channelCount).c_str();
    editor.m_strAddress = device.host;
    editor.m_strUser = device.user;
    editor.m_strPassword = device.password;
    editor.m_strName = selectedText_.c_str();
    editor.m_strCaption = Text(792).c_str();
    editor.m_nChannelsInUse = channelsInUse_;
    editor.m_nDeviceType = device.deviceType;
    if (editor.DoModal() != IDOK) {
        return;
    }
    const std::string name(editor.m_strName);
    if (!Registry().ModifyDevice(
            deviceId, name.c_str(), std::string(editor.m_strAddress).c_str(),
            static_cast<std::uint16_t>(std::atoi(std::string(editor.m_strPort).c_str())),
            std::string(editor.m_strUser).c_str(), std::string(editor.m_strPassword).c_str())) {
        // The registry refused (another device took the address meanwhile, or the save
        // failed): the tree keeps what the registry holds.
        Inform(Text(813));
        return;
    }
    areaTree_.SetItemText(selectedItem_, name.c_str());
    // The group rows begin with the device name, so they have to be rebuilt after a rename.
    FillGroupTree();
    devicesChanged_ = true;
    Log(KindLog(905, name, 792));
}

void CDeviceManageDlg::OnDeleteDevice() {
    if (!HasRight() || selectedItem_ == nullptr) {
        return;
    }
    const auto deviceId = static_cast<std::int32_t>(areaTree_.GetItemData(selectedItem_));
    if (!CheckDeviceForChange(deviceId, ChannelKeys(deviceId))) {
        return;
    }
    const std::string name = selectedText_;
    if (!Confirm(Formatted(818, name))) {
        return;
    }
    // Fetched before the deletion because the channel count is needed afterwards to lower
    // channelsInUse_.
    DeviceRecord device{};
    Registry().GetDeviceRecord(deviceId, device);
    if (!Registry().DeleteDevice(deviceId)) {
        return;
    }
    areaTree_.DeleteItem(selectedItem_);
    selectedItem_ = nullptr;
    FillGroupTree();
    channelsInUse_ -= device.channelCount;
    devicesChanged_ = true;
    Log(KindLog(905, name, 793));
}

void CDeviceManageDlg::OnModifyChannel() {
    if (!HasRight() || selectedItem_ == nullptr) {
        return;
    }
    // A channel's parent is its device. An item at the top level has none and cannot be a channel.
    HTREEITEM deviceItem = areaTree_.GetParentItem(selectedItem_);
    if (deviceItem == nullptr) {
        return;
    }
    const auto deviceId = static_cast<std::int32_t>(areaTree_.GetItemData(deviceItem));
    const auto key = static_cast<std::int32_t>(areaTree_.GetItemData(selectedItem_));
    // Passes this one key, so other channels of the device may be in a group on show without
    // blocking the rename.
    if (!CheckDeviceForChange(deviceId, {key})) {
        return;
    }
    CModifyChannelDlg editor(this);
    editor.m_strCaption = Text(794).c_str();
    editor.m_strLabel = Text(583).c_str();
    editor.m_strName = selectedText_.c_str();
    if (editor.DoModal() != IDOK) {
        return;
    }
    const std::string name(editor.m_strName);
    if (!Registry().RenameChannel(key, name.c_str())) {
        return;
    }
    areaTree_.SetItemText(selectedItem_, name.c_str());
    FillGroupTree();
    devicesChanged_ = true;
    // Names the device as well, because a channel name alone need not be unique.
    Log(Text(905) + "[" + std::string(areaTree_.GetItemText(deviceItem)) + "] " + Text(582) + "[" +
        name + "]: " + Text(794));
}

// --- group commands ---

void CDeviceManageDlg::OnAddGroup() {
    if (!HasRight()) {
        return;
    }
    // The channel name editor serves for groups too; the label and the caption make the
    // difference.
    CModifyChannelDlg editor(this);
    editor.m_strLabel = Text(799).c_str();
    editor.m_strCaption = Text(796).c_str();
    if (editor.DoModal() != IDOK) {
        return;
    }
    const std::string name(editor.m_strName);
    const std::int32_t id = Registry().AddGroup(name.c_str());
    if (id != 0) {
        HTREEITEM item =
            groupTree_.InsertItem(name.c_str(), kGroupImage, kGroupImage, TVI_ROOT, TVI_LAST);
        groupTree_.SetItemData(item, static_cast<DWORD_PTR>(id));
        // Makes the new group the target of OnAddToGroup for as long as nothing is selected in the
        // group tree.
        lastGroupItem_ = item;
    } else {
        Inform(Text(785));
    }
    groupsChanged_ = true;
    Log(KindLog(350, name, 796));
}

void CDeviceManageDlg::OnModifyGroup() {
    if (!HasRight() || selectedItem_ == nullptr) {
        return;
    }
    const auto groupId = static_cast<std::int32_t>(groupTree_.GetItemData(selectedItem_));
    if (!SingleGroupCheck(groupId)) {
        return;
    }
    CModifyChannelDlg editor(this);
    editor.m_strLabel = Text(799).c_str();
    editor.m_strCaption = Text(797).c_str();
    editor.m_strName = selectedText_.c_str();
    if (editor.DoModal() != IDOK) {
        return;
    }
    const std::string name(editor.m_strName);
    if (!Registry().RenameGroup(groupId, name.c_str())) {
        return;
    }
    // Has to be cleared because FillGroupTree deletes the item it points to.
    selectedItem_ = nullptr;
    FillGroupTree();
    groupsChanged_ = true;
    Log(KindLog(350, name, 797));
}

void CDeviceManageDlg::OnDeleteGroup() {
    if (!HasRight() || selectedItem_ == nullptr) {
        return;
    }
    const auto groupId = static_cast<std::int32_t>(groupTree_.GetItemData(selectedItem_));
    if (!SingleGroupCheck(groupId)) {
        return;
    }
    const std::string name = selectedText_;
    if (!Confirm(Formatted(817, name))) {
        return;
    }
    if (!Registry().DeleteGroup(groupId)) {
        return;
    }
    // Compared before the deletion; otherwise OnAddToGroup could later use the handle of a group
    // that is gone.
    if (lastGroupItem_ == selectedItem_) {
        lastGroupItem_ = nullptr;
    }
    groupTree_.DeleteItem(selectedItem_);
    selectedItem_ = nullptr;
    groupsChanged_ = true;
    Log(KindLog(350, name, 798));
}

void CDeviceManageDlg::OnDeleteGroupChannel() {
    // The image check keeps a group itself from being handled as a channel, whose item data would
    // be read as a key.
    if (!HasRight() || selectedItem_ == nullptr ||
        ImageOf(groupTree_, selectedItem_) != kGroupChannelImage) {
        return;
    }
    HTREEITEM item = selectedItem_;
    HTREEITEM group = groupTree_.GetParentItem(item);
    const auto groupId = static_cast<std::int32_t>(groupTree_.GetItemData(group));
    if (!SingleGroupCheck(groupId)) {
        return;
    }
    lastGroupItem_ = group;
    // Built while the item still exists, since its text cannot be read after DeleteItem.
    const std::string text = Text(350) + "[" + std::string(groupTree_.GetItemText(group)) + "] " +
                             Text(582) + "[" + std::string(groupTree_.GetItemText(item)) +
                             "]: " + Text(871);
    if (!Registry().RemoveChannelFromGroup(static_cast<std::int32_t>(groupTree_.GetItemData(item)),
                                           groupId)) {
        return;
    }
    // When the last row of a group goes, the one before it is selected, so the remove button can
    // be pressed again and stays in the same group. With a row below, the choice is left to the
    // tree.
    if (groupTree_.GetNextSiblingItem(item) == nullptr) {
        if (HTREEITEM previous = groupTree_.GetPrevSiblingItem(item)) {
            groupTree_.SelectItem(previous);
        }
    }
    groupTree_.DeleteItem(item);
    selectedItem_ = nullptr;
    groupsChanged_ = true;
    Log(text);
}

void CDeviceManageDlg::OnRemoveFromGroup() {
    if (!HasRight()) {
        return;
    }
    // The button follows the tree's highlight, which the keyboard can move too, and not the last
    // click. The item is then handed over through selectedItem_, where the shared command expects
    // it.
    HTREEITEM item = groupTree_.GetSelectedItem();
    if (ImageOf(groupTree_, item) != kGroupChannelImage) {
        Warn(Text(783));
        return;
    }
    selectedItem_ = item;
    OnDeleteGroupChannel();
}

void CDeviceManageDlg::OnAddToGroup() {
    if (!HasRight()) {
        return;
    }
    HTREEITEM channel = areaTree_.GetSelectedItem();
    if (ImageOf(areaTree_, channel) != kChannelImage) {
        Warn(Text(769));
        return;
    }
    HTREEITEM target = groupTree_.GetSelectedItem();
    // With nothing selected, the group last added or last reduced is used. An empty tree cannot
    // contain it, so the handle is dropped first.
    if (target == nullptr) {
        if (groupTree_.GetRootItem() == nullptr) {
            lastGroupItem_ = nullptr;
        }
        target = lastGroupItem_;
    }
    if (target == nullptr) {
        Warn(Text(287), 719);
        return;
    }
    // A selected channel row stands for the group it is in.
    if (ImageOf(groupTree_, target) == kGroupChannelImage) {
        target = groupTree_.GetParentItem(target);
    }
    const auto groupId = static_cast<std::int32_t>(groupTree_.GetItemData(target));
    if (!SingleGroupCheck(groupId)) {
        return;
    }
    const auto key = static_cast<std::int32_t>(areaTree_.GetItemData(channel));
    if (!Registry().AddChannelToGroup(key, groupId)) {
        Inform(Text(784));
        return;
    }
    const std::string deviceText(areaTree_.GetItemText(areaTree_.GetParentItem(channel)));
    const std::string channelText(areaTree_.GetItemText(channel));
    // Written in the same form as in FillGroupTree, so a later refill shows the row unchanged.
    HTREEITEM child =
        groupTree_.InsertItem((deviceText + " : " + channelText).c_str(), kGroupChannelImage,
                              kGroupChannelImage, target, TVI_LAST);
    groupTree_.SetItemData(child, static_cast<DWORD_PTR>(key));
    groupTree_.Expand(target, TVE_EXPAND);
    groupsChanged_ = true;
    Log(Text(905) + "[" + deviceText + "] " + Text(582) + "[" + channelText + "]: " + Text(870));
}

// --- export and import ---

void CDeviceManageDlg::OnExport() {
    if (!HasRight()) {
        return;
    }
    const std::string target = ChooseRegistryFile(true);
    if (target.empty()) {
        return;
    }
    // A failure names the file that could not be read or written.
    const auto fail = [this](const std::string& file) {
        const std::string text = Text(276) + "\n" + file;
        ShowWarningText(text.c_str());
    };
    std::vector<std::uint8_t> bytes;
    // Exports the bytes of the registry file as they are on disk, not a fresh encoding of what is
    // in memory.
    if (!ReadWholeFile(RegistryFilePath(), bytes)) {
        fail(RegistryFilePath());
        return;
    }
    // Through a temporary file and a rename, private like the registry (it holds the
    // devices' passwords): a failed export leaves no partial file behind.
    if (!ReplaceFileContents(target, bytes)) {
        fail(target);
        return;
    }
    Log(Text(873));
}

void CDeviceManageDlg::OnImport() {
    if (!HasRight()) {
        return;
    }
    std::vector<DeviceTreeEntry> entries;
    Registry().EnumDeviceTree(entries);
    std::vector<GroupRecord> groups;
    for (const DeviceTreeEntry& entry : entries) {
        if (entry.nodeType != TREE_NODE_DEVICE) {
            continue;
        }
        // An import replaces the whole registry, so nothing may be on show. Unlike
        // CheckDeviceForChange, this makes no exception for offline devices, and it happens before
        // the operator is asked for a file.
        if (!DeviceCheck(entry.id)) {
            return;
        }
        if (groups.empty()) {
            Registry().GetGroups(groups);
        }
        for (const GroupRecord& group : groups) {
            if (!SingleGroupCheck(group.id)) {
                return;
            }
        }
    }
    const std::string source = ChooseRegistryFile(false);
    if (source.empty()) {
        return;
    }
    // Only a sound registry replaces the file; the registry and its file stay as they are
    // otherwise.
    std::vector<std::uint8_t> bytes;
    bool sound = ReadWholeFile(source, bytes);
    if (sound) {
        // The file is decoded into throwaway objects, purely as a test. The live registry is
        // untouched until the file has been replaced and Load reads it.
        CTreeNode root(0);
        std::vector<GroupRecord> decodedGroups;
        std::vector<ChannelRecord> table(kChannelTableSize);
        std::int32_t highestId = 0;
        std::string reason;
        sound = DecodeRegistryFile(bytes.data(), bytes.size(), root, decodedGroups, table.data(),
                                   kChannelTableSize, highestId, reason);
    }
    // The order of the two conditions matters: an unsound file stops here, before the registry
    // file is written.
    if (!sound || !ReplaceFileContents(RegistryFilePath(), bytes)) {
        Warn(Text(278));
        return;
    }
    // Emptied before loading, so that old and imported entries do not mix.
    Registry().Clear();
    Registry().Load();
    // FillAreaTree does not empty the tree itself, unlike FillGroupTree. The deletion also kills
    // the stored handle, so it is cleared before the refill.
    areaTree_.DeleteAllItems();
    selectedItem_ = nullptr;
    FillAreaTree();
    FillGroupTree();
    groupsChanged_ = true;
    devicesChanged_ = true;
    Log(Text(872));
}
