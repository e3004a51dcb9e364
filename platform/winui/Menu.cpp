// Menu handles, items and resources. The menu data sits behind one lock, so menus can be built
// on any thread; nothing here calls out while holding it.

#include "Menu.h"

#include "winui/CmdUI.h"
#include "winui/Resources.h"
#include "winui/String.h"
#include "winui/detail/MenuData.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

namespace winui::detail {

namespace {

// Implements menus as heap objects whose address serves as the handle, with a shared table that
// records which handles are alive. The Win32-style functions take the table's lock, find an item
// by position or command, and read or edit it in place. Changes to a system menu are reported
// through a hook once the lock is released. Menu resources are text, which MenuParser turns into a
// menu through the same public calls, and the CMenu methods forward to those functions while tying
// objects to handles.
struct MenuTable {
    std::recursive_mutex lock;
    // Handles are plain pointers, so membership here is what tells whether one may be
    // dereferenced.
    std::set<HMENU> live;
    // Wrappers of destroyed menus, detached; kept a while for callers that still hold one.
    std::vector<std::unique_ptr<CMenu>> retired;
    SystemMenuHook systemMenuHook = nullptr;
};

MenuTable& Table() {
    static MenuTable* table = new MenuTable;  // outlives static CMenu objects
    return *table;
}

// When the 257th wrapper arrives, 257 / 2 = 128 of the oldest are freed and 129 stay.
constexpr size_t kRetiredWrappers = 256;

// The handle is cleared first: callers still holding the wrapper then see an empty menu, and its
// destructor, run when it is finally dropped, finds nothing to destroy. That destructor takes the
// menu lock again, which works because the lock is recursive.
void RetireWrapper(MenuTable& table, std::unique_ptr<CMenu> wrapper) {
    wrapper->m_hMenu = nullptr;
    table.retired.push_back(std::move(wrapper));
    if (table.retired.size() > kRetiredWrappers) {
        table.retired.erase(
            table.retired.begin(),
            table.retired.begin() + static_cast<std::ptrdiff_t>(table.retired.size() / 2));
    }
}

// Destroys a menu with all its submenus; the caller holds the lock. The handle leaves the live set
// first, so a menu reached twice is deleted once.
void DestroyLocked(MenuTable& table, HMENU menu) {
    if (table.live.erase(menu) == 0) {
        return;
    }
    for (MenuItem& item : menu->items) {
        if (item.subMenu != nullptr) {
            DestroyLocked(table, item.subMenu);
        }
    }
    // An attached CMenu belongs to its creator and only loses its handle, while the wrapper
    // belongs to the menu and is retired.
    if (menu->attached != nullptr) {
        menu->attached->m_hMenu = nullptr;
    }
    if (menu->wrapper) {
        RetireWrapper(table, std::move(menu->wrapper));
    }
    delete menu;
}

// Looks for an item; the caller holds the lock and has checked the menu. By position only this
// menu is searched, by command its submenus too, depth first. owner and index are written only on
// success and name the menu that directly holds the item, which may be a submenu of the one asked
// for.
MenuItem* FindLocked(HMENU menu, UINT position, UINT flags, HMENU* owner, size_t* index) {
    if (flags & MF_BYPOSITION) {
        if (position >= menu->items.size()) {
            return nullptr;
        }
        *owner = menu;
        *index = position;
        return &menu->items[position];
    }
    for (size_t i = 0; i < menu->items.size(); ++i) {
        MenuItem& item = menu->items[i];
        if (item.subMenu != nullptr) {
            if (MenuItem* inner = FindLocked(item.subMenu, position, flags, owner, index)) {
                return inner;
            }
            // A popup item's id is its handle's low bits; it is found by command only when
            // nothing inside matches, as on Win32.
            if (item.id == position) {
                *owner = menu;
                *index = i;
                return &item;
            }
            continue;
        }
        // Separators cannot be found by command; otherwise a search for id 0 would stop at the
        // first one.
        if (!item.IsSeparator() && item.id == position) {
            *owner = menu;
            *index = i;
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

// The lock is recursive because functions that hold it call others that take it again, such as
// IsLiveMenu and FindMenuItem.
std::recursive_mutex& MenuLock() {
    return Table().lock;
}

// Safe to ask about null or a destroyed handle, since the value is only looked up and not
// dereferenced.
bool IsLiveMenu(HMENU menu) {
    std::lock_guard guard(Table().lock);
    return menu != nullptr && Table().live.count(menu) != 0;
}

// CCmdUI's menu side (ON_UPDATE_COMMAND_UI for menu items), as MFC does it: popups are left
// alone; a new text keeps the item's state.
void UpdateMenuItem(CCmdUI& ui, int what, int value, const char* text) {
    if (ui.m_pMenu == nullptr || ui.m_pSubMenu != nullptr) {
        return;
    }
    HMENU menu = ui.m_pMenu->m_hMenu;
    UINT position = ui.m_nIndex;
    // 0 enables or disables, 1 sets the check, 2 sets the radio mark, and 3 replaces the text.
    switch (what) {
        case 0:
            ::EnableMenuItem(menu, position,
                             MF_BYPOSITION | (value ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
            break;
        case 1:
            ::CheckMenuItem(menu, position, MF_BYPOSITION | (value ? MF_CHECKED : MF_UNCHECKED));
            break;
        case 2: {
            MENUITEMINFO info{};
            info.cbSize = sizeof info;
            // Type and state are read first because SetMenuItemInfo replaces both whole; without
            // this a greyed item would be enabled when its radio mark changes.
            info.fMask = MIIM_FTYPE | MIIM_STATE;
            if (!::GetMenuItemInfo(menu, position, TRUE, &info)) {
                break;
            }
            info.fType = value ? (info.fType | MFT_RADIOCHECK) : (info.fType & ~MFT_RADIOCHECK);
            info.fState = value ? (info.fState | MFS_CHECKED) : (info.fState & ~MFS_CHECKED);
            ::SetMenuItemInfo(menu, position, TRUE, &info);
            break;
        }
        case 3: {
            UINT state = ::GetMenuState(menu, position, MF_BYPOSITION);
            if (state == static_cast<UINT>(-1)) {
                break;
            }
            // ModifyMenu rebuilds the item from its flags, so state bits not passed along would be
            // lost. Everything else GetMenuState returned is dropped here.
            state &= MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT;
            ::ModifyMenu(menu, position, MF_BYPOSITION | MF_STRING | state, ui.m_nID, text);
            break;
        }
        default:
            break;
    }
}

// Creates an empty menu and enters it in the live set. The first call also installs UpdateMenuItem
// as CCmdUI's menu updater, so that is in place before any menu made here exists.
HMENU NewMenu(bool popup) {
    static std::once_flag hooked;
    std::call_once(hooked, [] { CCmdUI::MenuUpdater() = &UpdateMenuItem; });
    MenuTable& table = Table();
    std::lock_guard guard(table.lock);
    HMENU menu = new HMENU__;
    menu->popup = popup;
    table.live.insert(menu);
    return menu;
}

// Finds an item after checking the handle. The pointer leads into the owner's item vector: hold
// MenuLock for as long as it is used, and don't use it after items were inserted or removed. owner
// and index may be null and stay untouched when nothing is found.
MenuItem* FindMenuItem(HMENU menu, UINT position, UINT flags, HMENU* owner, size_t* index) {
    std::lock_guard guard(Table().lock);
    if (!IsLiveMenu(menu)) {
        return nullptr;
    }
    HMENU ownerLocal = nullptr;
    size_t indexLocal = 0;
    MenuItem* item = FindLocked(menu, position, flags, &ownerLocal, &indexLocal);
    if (item != nullptr) {
        if (owner) {
            *owner = ownerLocal;
        }
        if (index) {
            *index = indexLocal;
        }
    }
    return item;
}

// Returns a copy, so the caller can go through the items without holding the lock. Submenu handles
// in it still refer to the shared menus.
std::vector<MenuItem> SnapshotItems(HMENU menu) {
    std::lock_guard guard(Table().lock);
    if (!IsLiveMenu(menu)) {
        return {};
    }
    return menu->items;
}

void SetSystemMenuHook(SystemMenuHook hook) {
    std::lock_guard guard(Table().lock);
    Table().systemMenuHook = hook;
}

namespace {

// Tells the system-menu side that a system menu changed, once the lock is released.
class SystemMenuChange {
public:
    // Declare this object before the lock guard. Locals are destroyed in reverse order, so the
    // guard lets go first and the hook runs after it.
    ~SystemMenuChange() {
        if (menu_ == nullptr) {
            return;
        }
        SystemMenuHook hook = nullptr;
        {
            // The hook is copied under the lock and called outside it, so it can be replaced
            // meanwhile without a race on the pointer.
            std::lock_guard guard(Table().lock);
            hook = Table().systemMenuHook;
        }
        if (hook != nullptr) {
            hook(menu_);
        }
    }
    void Note(HMENU menu) {
        // The system menu is the root; its submenus are not looked at.
        if (menu != nullptr && menu->systemOf != nullptr) {
            menu_ = menu;
        }
    }

private:
    HMENU menu_ = nullptr;
};

// An item as AppendMenu/InsertMenu/ModifyMenu describe it.
bool ItemFromFlags(UINT flags, UINT_PTR idOrPopup, LPCTSTR newItem, MenuItem& item) {
    item = MenuItem{};
    // The MF_ and MFT_ constants share their values, so the bits can be taken over as they are.
    item.type = flags & (MFT_BITMAP | MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_OWNERDRAW |
                         MFT_SEPARATOR | MFT_RIGHTJUSTIFY);
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
    if (flags & MF_POPUP) {
        // For a popup the id argument is the submenu's handle. A handle that is not alive is
        // refused here, before anything could follow it.
        auto sub = reinterpret_cast<HMENU>(idOrPopup);
        if (!IsLiveMenu(sub)) {
            return false;
        }
        item.subMenu = sub;
        item.id = static_cast<UINT>(idOrPopup);
    } else if (!(flags & MF_SEPARATOR)) {
        item.id = static_cast<UINT>(idOrPopup);
    }
    // What newItem means depends on the flags: the application's own value for owner draw, a
    // bitmap handle for a bitmap, and text otherwise. Only in the last case is it read as a
    // string.
    if (flags & MF_OWNERDRAW) {
        item.data = reinterpret_cast<ULONG_PTR>(newItem);
    } else if (flags & MF_BITMAP) {
        item.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(newItem));
    } else if (!(flags & MF_SEPARATOR)) {
        if (newItem != nullptr) {
            item.text = newItem;
        } else if (!(flags & MF_POPUP)) {
            // A string item without text is a separator on Win32.
            item.type |= MFT_SEPARATOR;
            item.id = 0;
        }
    }
    return true;
}

// True when sub is menu or holds it: such an item would make a cycle.
bool Contains(HMENU sub, HMENU menu) {
    if (sub == menu) {
        return true;
    }
    // The walk ends because insertions that would close a cycle are refused with the help of this
    // check.
    for (const MenuItem& item : sub->items) {
        if (item.subMenu != nullptr && Contains(item.subMenu, menu)) {
            return true;
        }
    }
    return false;
}

}  // namespace

}  // namespace winui::detail

using winui::detail::FindMenuItem;
using winui::detail::IsLiveMenu;
using winui::detail::MenuItem;
using winui::detail::MenuLock;

HMENU CreateMenu() {
    return winui::detail::NewMenu(false);
}

HMENU CreatePopupMenu() {
    return winui::detail::NewMenu(true);
}

// Null and handles already destroyed return FALSE. Submenus go with the menu, so their handles are
// dead afterwards too.
BOOL DestroyMenu(HMENU hMenu) {
    auto& table = winui::detail::Table();
    std::lock_guard guard(table.lock);
    if (!table.live.count(hMenu)) {
        return FALSE;
    }
    winui::detail::DestroyLocked(table, hMenu);
    return TRUE;
}

BOOL IsMenu(HMENU hMenu) {
    return IsLiveMenu(hMenu) ? TRUE : FALSE;
}

HMENU LoadMenu(HINSTANCE /*hInstance*/, LPCTSTR lpMenuName) {
    if (lpMenuName == nullptr || !IS_INTRESOURCE(lpMenuName)) {
        return nullptr;  // menus are found by number only
    }
    auto id = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(lpMenuName));
    auto data = winui::FindResourceData("MENU", id);
    if (!data) {
        return nullptr;
    }
    // The resource is parsed as text of the given size, so it needs no terminating zero.
    return winui::ParseMenuResource(
        std::string_view(reinterpret_cast<const char*>(data->bytes), data->size));
}

// Builds the item and puts it before index. The caller holds the lock, has checked the menu, and
// passes an index no greater than the item count.
static BOOL InsertAt(HMENU hMenu, size_t index, UINT uFlags, UINT_PTR uIDNewItem,
                     LPCTSTR lpNewItem) {
    winui::detail::MenuItem item;
    if (!winui::detail::ItemFromFlags(uFlags, uIDNewItem, lpNewItem, item)) {
        return FALSE;
    }
    // If Recent sits inside File, adding File to Recent is refused, since FindLocked and
    // DestroyLocked would otherwise recurse without end.
    if (item.subMenu != nullptr && winui::detail::Contains(item.subMenu, hMenu)) {
        return FALSE;
    }
    hMenu->items.insert(hMenu->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    return TRUE;
}

BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem) {
    // Comes before the guard so that the hook runs after the lock is released; the other functions
    // that use it keep the same order.
    winui::detail::SystemMenuChange change;
    std::lock_guard guard(MenuLock());
    if (!IsLiveMenu(hMenu)) {
        return FALSE;
    }
    change.Note(hMenu);
    return InsertAt(hMenu, hMenu->items.size(), uFlags, uIDNewItem, lpNewItem);
}

BOOL InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem) {
    winui::detail::SystemMenuChange change;
    std::lock_guard guard(MenuLock());
    if (!IsLiveMenu(hMenu)) {
        return FALSE;
    }
    if (uFlags & MF_BYPOSITION) {
        // Past the end (including (UINT)-1) appends.
        size_t index = std::min<size_t>(uPosition, hMenu->items.size());
        change.Note(hMenu);
        return InsertAt(hMenu, index, uFlags & ~MF_BYPOSITION, uIDNewItem, lpNewItem);
    }
    // By command, the new item goes in front of the match, in whichever submenu holds it.
    HMENU owner = nullptr;
    size_t index = 0;
    if (!FindMenuItem(hMenu, uPosition, MF_BYCOMMAND, &owner, &index)) {
        return FALSE;
    }
    change.Note(owner);
    return InsertAt(owner, index, uFlags, uIDNewItem, lpNewItem);
}

BOOL ModifyMenu(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem) {
    winui::detail::SystemMenuChange change;
    std::lock_guard guard(MenuLock());
    HMENU owner = nullptr;
    size_t index = 0;
    winui::detail::MenuItem* old =
        FindMenuItem(hMnu, uPosition, uFlags & MF_BYPOSITION, &owner, &index);
    if (old == nullptr) {
        return FALSE;
    }
    winui::detail::MenuItem item;
    if (!winui::detail::ItemFromFlags(uFlags & ~MF_BYPOSITION, uIDNewItem, lpNewItem, item)) {
        return FALSE;
    }
    // Taken before the item is replaced, because old points at the same slot and would show the
    // new submenu afterwards.
    HMENU oldSub = old->subMenu;
    // A submenu the item already opens may stay; a different one must not contain the menu it is
    // going into.
    if (item.subMenu != nullptr && item.subMenu != oldSub &&
        winui::detail::Contains(item.subMenu, owner)) {
        return FALSE;
    }
    // The item is replaced whole: type, state, id and text. A submenu it opened is destroyed
    // unless the new item opens the same one.
    change.Note(owner);
    owner->items[index] = std::move(item);
    // Destroyed only after the slot has been overwritten, so the item no longer refers to it.
    if (oldSub != nullptr && oldSub != owner->items[index].subMenu) {
        DestroyMenu(oldSub);
    }
    return TRUE;
}

// Shared by RemoveMenu and DeleteMenu, which differ only in what happens to a submenu: RemoveMenu
// leaves it alive for the caller to reuse or destroy, DeleteMenu destroys it.
static BOOL RemoveItem(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroySub) {
    winui::detail::SystemMenuChange change;
    std::lock_guard guard(MenuLock());
    HMENU owner = nullptr;
    size_t index = 0;
    winui::detail::MenuItem* item =
        FindMenuItem(hMenu, uPosition, uFlags & MF_BYPOSITION, &owner, &index);
    if (item == nullptr) {
        return FALSE;
    }
    change.Note(owner);
    // Copied before the erase, which makes item invalid.
    HMENU sub = item->subMenu;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (destroySub && sub != nullptr) {
        DestroyMenu(sub);
    }
    return TRUE;
}

BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    return RemoveItem(hMenu, uPosition, uFlags, false);
}

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    return RemoveItem(hMenu, uPosition, uFlags, true);
}

// Returns the earlier grey and disabled bits, so 0 means the item was enabled, or -1 if there is
// no such item. MF_ENABLED is 0, so passing it clears both bits; other state bits are kept.
UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    winui::detail::SystemMenuChange change;
    std::lock_guard guard(MenuLock());
    HMENU owner = nullptr;
    winui::detail::MenuItem* item =
        FindMenuItem(hMenu, uIDEnableItem, uEnable & MF_BYPOSITION, &owner);
    if (item == nullptr) {
        return static_cast<UINT>(-1);
    }
    UINT previous = item->state & (MF_GRAYED | MF_DISABLED);
    item->state =
        (item->state & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    change.Note(owner);
    return previous;
}

// Returns the earlier check bit, or -1 if the item is not found. MF_UNCHECKED is 0 and so takes
// the check away.
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    std::lock_guard guard(MenuLock());
    MenuItem* item = FindMenuItem(hMenu, uIDCheckItem, uCheck & MF_BYPOSITION);
    if (item == nullptr) {
        return static_cast<DWORD>(-1);
    }
    DWORD previous = item->state & MF_CHECKED;
    item->state = (item->state & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return previous;
}

// Checks one item of a range and unchecks the others, both ends included. With first 10, last 12
// and check 11, item 11 gets the radio mark while 10 and 12 lose their check.
BOOL CheckMenuRadioItem(HMENU hMenu, UINT first, UINT last, UINT check, UINT flags) {
    std::lock_guard guard(MenuLock());
    if (!IsLiveMenu(hMenu) || first > last) {
        return FALSE;
    }
    // By command, the range is taken in the menu that holds the first item.
    HMENU menu = hMenu;
    if (!(flags & MF_BYPOSITION)) {
        HMENU owner = nullptr;
        if (!FindMenuItem(hMenu, first, MF_BYCOMMAND, &owner)) {
            return FALSE;
        }
        menu = owner;
    }
    // Stays false if check names no item in the range, though the range has been unchecked by
    // then.
    bool done = false;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        MenuItem& item = menu->items[i];
        UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : item.id;
        // Separators are passed over. By command popups are too, as their id is derived from a
        // handle and could fall into the range by chance.
        if (key < first || key > last || (item.type & MFT_SEPARATOR) ||
            (!(flags & MF_BYPOSITION) && item.subMenu != nullptr)) {
            continue;
        }
        if (key == check) {
            item.type |= MFT_RADIOCHECK;
            item.state |= MFS_CHECKED;
            done = true;
        } else {
            // Win32 leaves the radio look of the others and only takes their check away.
            item.state &= ~MFS_CHECKED;
        }
    }
    return done ? TRUE : FALSE;
}

// Returns null for a bad handle or position and also for an item that opens no submenu.
HMENU GetSubMenu(HMENU hMenu, int nPos) {
    std::lock_guard guard(MenuLock());
    if (!IsLiveMenu(hMenu) || nPos < 0 || static_cast<size_t>(nPos) >= hMenu->items.size()) {
        return nullptr;
    }
    return hMenu->items[static_cast<size_t>(nPos)].subMenu;
}

int GetMenuItemCount(HMENU hMenu) {
    std::lock_guard guard(MenuLock());
    if (!IsLiveMenu(hMenu)) {
        return -1;
    }
    return static_cast<int>(hMenu->items.size());
}

// A popup gives -1, the same as a bad handle or position, and a separator gives 0.
UINT GetMenuItemID(HMENU hMenu, int nPos) {
    std::lock_guard guard(MenuLock());
    if (!IsLiveMenu(hMenu) || nPos < 0 || static_cast<size_t>(nPos) >= hMenu->items.size()) {
        return static_cast<UINT>(-1);
    }
    const MenuItem& item = hMenu->items[static_cast<size_t>(nPos)];
    if (item.subMenu != nullptr) {
        return static_cast<UINT>(-1);
    }
    return (item.type & MFT_SEPARATOR) ? 0 : item.id;
}

// Returns type and state bits together, or -1 if the item is not found, so test for that before
// testing bits.
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    std::lock_guard guard(MenuLock());
    MenuItem* item = FindMenuItem(hMenu, uId, uFlags & MF_BYPOSITION);
    if (item == nullptr) {
        return static_cast<UINT>(-1);
    }
    UINT state = item->type | item->state;
    if (item->subMenu != nullptr) {
        // For a popup the low byte holds the flags and the item count starts at bit 8: a plain
        // popup with 3 items gives 0x10 | 0x300 = 0x310. Flags above the low byte are cut so they
        // cannot mix with the count.
        state = ((state | MF_POPUP) & 0xFF) | (static_cast<UINT>(item->subMenu->items.size()) << 8);
    }
    return state;
}

// Returns the number of characters copied, without the terminator. A null buffer or a size of 0
// asks for the full length instead.
int GetMenuString(HMENU hMenu, UINT uIDItem, LPTSTR lpString, int cchMax, UINT flags) {
    std::lock_guard guard(MenuLock());
    MenuItem* item = FindMenuItem(hMenu, uIDItem, flags & MF_BYPOSITION);
    if (item == nullptr) {
        if (lpString && cchMax > 0) {
            lpString[0] = '\0';
        }
        return 0;
    }
    const std::string& text = item->text;
    if (lpString == nullptr || cchMax <= 0) {
        return static_cast<int>(text.size());
    }
    // One place is kept for the terminator: "Open" with cchMax 3 yields "Op" and returns 2.
    size_t count = std::min(text.size(), static_cast<size_t>(cchMax - 1));
    std::memcpy(lpString, text.data(), count);
    lpString[count] = '\0';
    return static_cast<int>(count);
}

BOOL GetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFO lpmii) {
    std::lock_guard guard(MenuLock());
    if (lpmii == nullptr) {
        return FALSE;
    }
    MenuItem* found = FindMenuItem(hmenu, item, fByPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (found == nullptr) {
        return FALSE;
    }
    // Only the fields selected by the mask are written; the others keep what the caller had in
    // them.
    UINT mask = lpmii->fMask;
    if (mask & (MIIM_TYPE | MIIM_FTYPE)) {
        lpmii->fType = found->type;
    }
    if (mask & MIIM_STATE) {
        lpmii->fState = found->state;
    }
    if (mask & MIIM_ID) {
        lpmii->wID = found->id;
    }
    if (mask & MIIM_SUBMENU) {
        lpmii->hSubMenu = found->subMenu;
    }
    if (mask & MIIM_DATA) {
        lpmii->dwItemData = found->data;
    }
    if (mask & MIIM_BITMAP) {
        lpmii->hbmpItem = found->bitmap;
    }
    // Menu items hold no check mark bitmaps of their own, so both come back null.
    if (mask & MIIM_CHECKMARKS) {
        lpmii->hbmpChecked = nullptr;
        lpmii->hbmpUnchecked = nullptr;
    }
    // For separators and owner-drawn items both the buffer and cch stay as they were.
    if ((mask & (MIIM_STRING | MIIM_TYPE)) && !(found->type & (MFT_SEPARATOR | MFT_OWNERDRAW))) {
        // As Win32: cch in, the text length out; the text is cut to the buffer.
        if (lpmii->dwTypeData != nullptr && lpmii->cch > 0) {
            size_t count = std::min<size_t>(found->text.size(), lpmii->cch - 1);
            std::memcpy(lpmii->dwTypeData, found->text.data(), count);
            lpmii->dwTypeData[count] = '\0';
        }
        // This is the full length, not the copied one: "Open" with cch 3 gives "Op" in the buffer
        // and 4 here, which tells the caller how much room is needed.
        lpmii->cch = static_cast<UINT>(found->text.size());
    }
    return TRUE;
}

// Copies the fields selected by the mask into target; owner is the menu that holds or will hold
// it. The submenu comes first because it is the only field that can be refused, so a false return
// leaves target as it was.
static bool ApplyItemInfo(winui::detail::MenuItem& target, HMENU owner, LPCMENUITEMINFO info) {
    UINT mask = info->fMask;
    if (mask & MIIM_SUBMENU) {
        // A null submenu passes and takes the popup off the item. A new one must be alive and must
        // not contain owner.
        if (info->hSubMenu != nullptr &&
            (!IsLiveMenu(info->hSubMenu) || (info->hSubMenu != target.subMenu &&
                                             winui::detail::Contains(info->hSubMenu, owner)))) {
            return false;
        }
        target.subMenu = info->hSubMenu;
    }
    if (mask & (MIIM_TYPE | MIIM_FTYPE)) {
        target.type = info->fType & winui::detail::kTypeMask;
    }
    if (mask & MIIM_STATE) {
        target.state = info->fState & winui::detail::kStateMask;
    }
    if (mask & MIIM_ID) {
        target.id = info->wID;
    }
    if (mask & MIIM_DATA) {
        target.data = info->dwItemData;
    }
    if (mask & MIIM_BITMAP) {
        target.bitmap = info->hbmpItem;
    }
    // MIIM_STRING always sets the text. The older MIIM_TYPE does so only when the type is none of
    // separator, bitmap or owner draw.
    bool textGiven =
        (mask & MIIM_STRING) ||
        ((mask & MIIM_TYPE) && !(info->fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)));
    if (textGiven) {
        target.text = info->dwTypeData ? info->dwTypeData : "";
    }
    return true;
}

BOOL SetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFO lpmii) {
    winui::detail::SystemMenuChange change;
    std::lock_guard guard(MenuLock());
    if (lpmii == nullptr) {
        return FALSE;
    }
    HMENU owner = nullptr;
    winui::detail::MenuItem* found =
        FindMenuItem(hmenu, item, fByPositon ? MF_BYPOSITION : MF_BYCOMMAND, &owner);
    if (found == nullptr) {
        return FALSE;
    }
    // The edit is made on a copy and moved in only when accepted, so a refused change leaves the
    // item intact.
    winui::detail::MenuItem changed = *found;
    if (!ApplyItemInfo(changed, owner, lpmii)) {
        return FALSE;
    }
    change.Note(owner);
    // Read before the move, since found then holds the new submenu. The old one is destroyed only
    // if the item no longer opens it.
    HMENU oldSub = found->subMenu;
    *found = std::move(changed);
    if (oldSub != nullptr && oldSub != found->subMenu) {
        DestroyMenu(oldSub);
    }
    return TRUE;
}

BOOL InsertMenuItem(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFO lpmi) {
    std::lock_guard guard(MenuLock());
    if (lpmi == nullptr || !IsLiveMenu(hmenu)) {
        return FALSE;
    }
    // These defaults serve the case by position, where a number past the end appends. By command
    // both are overwritten with the place of the match, and the new item goes before it.
    HMENU owner = hmenu;
    size_t index = hmenu->items.size();
    if (fByPosition) {
        index = std::min<size_t>(item, hmenu->items.size());
    } else if (!FindMenuItem(hmenu, item, MF_BYCOMMAND, &owner, &index)) {
        return FALSE;
    }
    // Fields the mask leaves out keep the defaults of a new MenuItem.
    winui::detail::MenuItem created;
    if (!ApplyItemInfo(created, owner, lpmi)) {
        return FALSE;
    }
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index),
                        std::move(created));
    return TRUE;
}

// Makes one item the default and clears the mark from the rest of this menu; submenus are not
// searched.
BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos) {
    std::lock_guard guard(MenuLock());
    if (!IsLiveMenu(hMenu)) {
        return FALSE;
    }
    // -1 asks for no default at all, so clearing every item counts as success. With any other
    // value that matches nothing the marks are cleared too, but the result is FALSE.
    bool found = uItem == static_cast<UINT>(-1);
    for (size_t i = 0; i < hMenu->items.size(); ++i) {
        winui::detail::MenuItem& entry = hMenu->items[i];
        bool match = fByPos ? i == uItem : (entry.id == uItem && entry.subMenu == nullptr);
        if (match) {
            entry.state |= MFS_DEFAULT;
            found = true;
        } else {
            entry.state &= ~MFS_DEFAULT;
        }
    }
    return found ? TRUE : FALSE;
}

// Looks at this menu's own items and returns the position or id of the default one, or -1 if there
// is none. The flags are ignored, so a default popup is not opened to look inside.
UINT GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT /*gmdiFlags*/) {
    std::lock_guard guard(MenuLock());
    if (!IsLiveMenu(hMenu)) {
        return static_cast<UINT>(-1);
    }
    for (size_t i = 0; i < hMenu->items.size(); ++i) {
        if (hMenu->items[i].state & MFS_DEFAULT) {
            return fByPos ? static_cast<UINT>(i) : hMenu->items[i].id;
        }
    }
    return static_cast<UINT>(-1);
}

// ---- Resources ----

namespace {

// A recursive-descent parser for the text form of a menu. Next cuts the text into words and Items
// builds the menu from them. text is only a view, so the characters must outlive the parser.
struct MenuParser {
    std::string_view text;
    size_t at = 0;
    int line = 1;
    std::string error;

    bool Fail(const std::string& what) {
        if (error.empty()) {
            error = "line " + std::to_string(line) + ": " + what;
        }
        return false;
    }

    void SkipBlanks() {
        while (at < text.size()) {
            char ch = text[at];
            if (ch == '\n') {
                ++line;
                ++at;
            } else if (ch == ' ' || ch == '\t' || ch == '\r' || ch == ',') {
                ++at;  // commas separate like blanks, as the RC format writes them
            } else if (ch == '#' || (ch == '/' && at + 1 < text.size() && text[at + 1] == '/')) {
                // Stops at the newline without taking it, so that the outer loop counts the line.
                while (at < text.size() && text[at] != '\n') {
                    ++at;
                }
            } else {
                break;
            }
        }
    }

    bool AtEnd() {
        SkipBlanks();
        return at >= text.size();
    }

    // A word (letters, digits, '_', '{', '}') or a quoted text; quoted tells which.
    bool Next(std::string& token, bool& quoted) {
        SkipBlanks();
        quoted = false;
        token.clear();
        if (at >= text.size()) {
            return Fail("unexpected end");
        }
        // A brace is a token by itself and needs no blank around it.
        if (text[at] == '{' || text[at] == '}') {
            token = text.substr(at, 1);
            ++at;
            return true;
        }
        if (text[at] == '"') {
            quoted = true;
            ++at;
            while (true) {
                // A text must close on its own line, so a forgotten quote is reported where it
                // happened.
                if (at >= text.size() || text[at] == '\n') {
                    return Fail("unterminated text");
                }
                char ch = text[at++];
                if (ch == '"') {
                    // Two quotes in a row stand for one, so "Say ""Hi""" reads as Say "Hi".
                    if (at < text.size() && text[at] == '"') {
                        token.push_back('"');
                        ++at;
                        continue;
                    }
                    return true;
                }
                if (ch == '\\' && at < text.size()) {
                    char escaped = text[at++];
                    switch (escaped) {
                        case 't':
                            token.push_back('\t');
                            break;
                        case '\\':
                            token.push_back('\\');
                            break;
                        case '"':
                            token.push_back('"');
                            break;
                        default:
                            return Fail(std::string("unknown escape \\") + escaped);
                    }
                    continue;
                }
                token.push_back(ch);
            }
        }
        size_t start = at;
        while (at < text.size()) {
            // The cast matters: isalnum is undefined for the negative values that a plain char can
            // have for bytes above 127.
            unsigned char ch = static_cast<unsigned char>(text[at]);
            if (!(std::isalnum(ch) || ch == '_')) {
                break;
            }
            ++at;
        }
        if (at == start) {
            return Fail(std::string("unexpected character '") + text[at] + "'");
        }
        token = text.substr(start, at - start);
        return true;
    }

    // Peeks at the next word without taking it.
    std::string PeekWord() {
        size_t savedAt = at;
        int savedLine = line;
        std::string token;
        bool quoted = false;
        std::string savedError = error;
        bool got = Next(token, quoted);
        at = savedAt;
        line = savedLine;
        error = savedError;
        return (got && !quoted) ? token : std::string();
    }

    // Reads a decimal number, or a hexadecimal one after 0x: "0x1F" gives 1 * 16 + 15 = 31. A
    // leading zero alone does not mean octal, so "010" is 10. value is written only on success.
    static bool ParseNumber(const std::string& token, UINT& value) {
        if (token.empty()) {
            return false;
        }
        unsigned long long result = 0;
        size_t i = 0;
        int base = 10;
        if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
            base = 16;
            i = 2;
        }
        for (; i < token.size(); ++i) {
            int digit = 0;
            char ch = token[i];
            if (ch >= '0' && ch <= '9') {
                digit = ch - '0';
            } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(ch))) {
                digit = std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10;
            } else {
                return false;
            }
            result = result * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
            // Tested after each digit, so result stays within 32 bits before the next
            // multiplication and the 64-bit sum cannot overflow.
            if (result > 0xFFFFFFFFull) {
                return false;
            }
        }
        value = static_cast<UINT>(result);
        return true;
    }

    // Names match in capitals only. INACTIVE disables an item without greying it.
    static bool OptionFlag(const std::string& word, UINT& flag) {
        static const struct {
            const char* name;
            UINT flag;
        } options[] = {
            {"GRAYED", MF_GRAYED},       {"INACTIVE", MF_DISABLED},         {"CHECKED", MF_CHECKED},
            {"MENUBREAK", MF_MENUBREAK}, {"MENUBARBREAK", MF_MENUBARBREAK}, {"HELP", MF_HELP},
        };
        for (const auto& option : options) {
            if (word == option.name) {
                flag = option.flag;
                return true;
            }
        }
        return false;
    }

    // Collects the options after a caption or id, so GRAYED, CHECKED gives 0x1 | 0x8 = 0x9.
    // Peeking leaves the first word that is not an option in place for Items, and the empty word
    // at the end of the text also ends the loop.
    UINT Options() {
        UINT flags = 0;
        UINT flag = 0;
        while (OptionFlag(PeekWord(), flag)) {
            std::string token;
            bool quoted = false;
            Next(token, quoted);
            flags |= flag;
        }
        return flags;
    }

    // Items until END (or the end of the text at the top level).
    bool Items(HMENU menu, bool topLevel, int depth) {
        // The top level has depth 0, so popups may nest 16 deep. The bound keeps a malformed text
        // from exhausting the stack.
        if (depth > 16) {
            return Fail("popups nested too deep");
        }
        while (true) {
            if (AtEnd()) {
                // Running out of text is the normal end at the top level but an error inside a
                // popup. The check on END below is the mirror of it.
                return topLevel ? true : Fail("missing END");
            }
            std::string word;
            bool quoted = false;
            if (!Next(word, quoted)) {
                return false;
            }
            if (!quoted && (word == "END" || word == "}")) {
                return topLevel ? Fail("END without POPUP") : true;
            }
            if (quoted) {
                return Fail("text where MENUITEM or POPUP belongs");
            }
            if (word == "MENUITEM") {
                std::string caption;
                if (!Next(caption, quoted)) {
                    return false;
                }
                // Only the bare word makes a separator; in quotes it is an ordinary caption.
                if (!quoted && caption == "SEPARATOR") {
                    ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
                    continue;
                }
                if (!quoted) {
                    return Fail("MENUITEM needs a text or SEPARATOR");
                }
                std::string idText;
                UINT id = 0;
                // If Next failed, its own message was stored first and is the one reported.
                if (!Next(idText, quoted) || quoted || !ParseNumber(idText, id)) {
                    return Fail("MENUITEM needs a numeric command id");
                }
                // WM_COMMAND carries the id in 16 bits, so a larger one could not arrive whole.
                if (id > 0xFFFF) {
                    return Fail("command id above 65535");
                }
                UINT flags = Options();
                ::AppendMenu(menu, MF_STRING | flags, id, caption.c_str());
                continue;
            }
            if (word == "POPUP") {
                std::string caption;
                if (!Next(caption, quoted) || !quoted) {
                    return Fail("POPUP needs a text");
                }
                UINT flags = Options();
                std::string open;
                if (!Next(open, quoted) || quoted || (open != "BEGIN" && open != "{")) {
                    return Fail("POPUP needs BEGIN");
                }
                HMENU sub = ::CreatePopupMenu();
                // The popup is filled before it joins its parent. On failure it therefore has to
                // be destroyed here, while popups already appended go down with the menu that
                // holds them.
                if (!Items(sub, false, depth + 1)) {
                    ::DestroyMenu(sub);
                    return false;
                }
                ::AppendMenu(menu, MF_POPUP | MF_STRING | flags, reinterpret_cast<UINT_PTR>(sub),
                             caption.c_str());
                continue;
            }
            return Fail("unknown word '" + word + "'");
        }
    }
};

}  // namespace

// Builds a menu from text and returns it for the caller to own, or returns null with the message
// in error. error may be null, and is emptied on success so that an old message does not linger.
HMENU winui::ParseMenuResource(std::string_view text, std::string* error) {
    // A UTF-8 byte-order mark may lead the file.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    MenuParser parser;
    parser.text = text;
    HMENU menu = ::CreateMenu();
    // Destroying the root also frees whatever had been appended before the error.
    if (!parser.Items(menu, true, 0)) {
        ::DestroyMenu(menu);
        if (error) {
            *error = parser.error;
        }
        return nullptr;
    }
    if (error) {
        error->clear();
    }
    return menu;
}

// ---- CMenu ----

CMenu::~CMenu() {
    DestroyMenu();
}

HMENU CMenu::GetSafeHmenu() const {
    // The empty asm makes the pointer opaque to the optimiser, which may otherwise assume that
    // this is never null and drop the test.
    const CMenu* self = this;
    // MFC code calls this through pointers that may be null.
    asm("" : "+r"(self));
    return self == nullptr ? nullptr : self->m_hMenu;
}

// Returns the CMenu for a handle, or null if the handle is dead. An object attached by the program
// comes first; otherwise the menu makes one wrapper and hands it out on later calls too. The menu
// owns that wrapper, so callers must not delete it.
CMenu* CMenu::FromHandle(HMENU hMenu) {
    std::lock_guard guard(MenuLock());
    if (!IsLiveMenu(hMenu)) {
        return nullptr;
    }
    if (hMenu->attached != nullptr) {
        return hMenu->attached;
    }
    if (!hMenu->wrapper) {
        hMenu->wrapper = std::make_unique<CMenu>();
    }
    // Set on each call, because a caller may have detached the wrapper since the last one.
    hMenu->wrapper->m_hMenu = hMenu;
    return hMenu->wrapper.get();
}

// Refuses if this object already holds a menu or the handle is not alive. A failed creation or
// load arrives as null and so gives FALSE.
BOOL CMenu::Attach(HMENU hMenu) {
    std::lock_guard guard(MenuLock());
    if (m_hMenu != nullptr || !IsLiveMenu(hMenu)) {
        return FALSE;
    }
    m_hMenu = hMenu;
    hMenu->attached = this;
    return TRUE;
}

// Gives up the handle without destroying the menu, which then is the caller's to destroy. The back
// link is cleared only if it points here, as a wrapper or a second object may hold the same
// handle.
HMENU CMenu::Detach() {
    std::lock_guard guard(MenuLock());
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    if (IsLiveMenu(menu) && menu->attached == this) {
        menu->attached = nullptr;
    }
    return menu;
}

BOOL CMenu::CreateMenu() {
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
    return Attach(::LoadMenu(nullptr, MAKEINTRESOURCE(nIDResource)));
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
    return Attach(::LoadMenu(nullptr, lpszResourceName));
}

// Detaches first, so this object is already empty when the menu goes; calling it again returns
// FALSE.
BOOL CMenu::DestroyMenu() {
    HMENU menu = Detach();
    return menu != nullptr ? ::DestroyMenu(menu) : FALSE;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) {
    return ::RemoveMenu(m_hMenu, nPosition, nFlags);
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) {
    return ::DeleteMenu(m_hMenu, nPosition, nFlags);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck);
}

BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) {
    return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
}

BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) {
    return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos);
}

UINT CMenu::GetDefaultItem(UINT gmdiFlags, BOOL fByPos) {
    return ::GetMenuDefaultItem(m_hMenu, fByPos, gmdiFlags);
}

// A dead or missing menu reports -1, which becomes 0xFFFFFFFF in the unsigned result; check for
// that before looping up to it.
UINT CMenu::GetMenuItemCount() const {
    return static_cast<UINT>(::GetMenuItemCount(m_hMenu));
}

UINT CMenu::GetMenuItemID(int nPos) const {
    return ::GetMenuItemID(m_hMenu, nPos);
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    return ::GetMenuState(m_hMenu, nID, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
    return ::GetMenuString(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    // The first call only measures and the second copies, with one more place for the terminator:
    // "Open" needs a buffer of 5. A missing item gives length 0 and leaves an empty string.
    int length = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int got = ::GetMenuString(m_hMenu, nIDItem, text.data(), length + 1, nFlags);
    text.resize(static_cast<size_t>(got));
    rString = CString(std::move(text));
    return got;
}

BOOL CMenu::GetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
    return ::GetMenuItemInfo(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}

BOOL CMenu::SetMenuItemInfo(UINT uItem, LPCMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
    return ::SetMenuItemInfo(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}

// An item without a submenu gives a null handle, which FromHandle turns into a null pointer.
CMenu* CMenu::GetSubMenu(int nPos) const {
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}

void CMenu::DrawItem(LPDRAWITEMSTRUCT /*lpDrawItemStruct*/) {}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT /*lpMeasureItemStruct*/) {}
