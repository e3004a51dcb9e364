#pragma once

// What an HMENU points at. Touched only under MenuLock().

#include "winui/Menu.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace winui::detail {

struct MenuItem {
    UINT type = 0;   // MFT_*
    UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HILITE, MF_DEFAULT
    UINT id = 0;     // command id; for a popup the low bits of its handle, as Win32 keeps it
    HMENU subMenu = nullptr;
    std::string text;
    ULONG_PTR data = 0;  // owner-drawn items: the value given instead of a text
    HBITMAP bitmap = nullptr;

    bool IsSeparator() const { return (type & MFT_SEPARATOR) != 0; }
    // Grey or disabled items cannot be chosen.
    bool IsChoosable() const { return !IsSeparator() && !(state & (MF_GRAYED | MF_DISABLED)); }
};

constexpr UINT kTypeMask = MFT_BITMAP | MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_OWNERDRAW |
                           MFT_RADIOCHECK | MFT_SEPARATOR | MFT_RIGHTORDER | MFT_RIGHTJUSTIFY;
constexpr UINT kStateMask = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

std::recursive_mutex& MenuLock();
bool IsLiveMenu(HMENU menu);
// By position in menu, or by command in menu and its submenus (depth first). owner gets the
// menu that holds the item, index its place there.
MenuItem* FindMenuItem(HMENU menu, UINT position, UINT flags, HMENU* owner = nullptr,
                       size_t* index = nullptr);
// A copy of the items, for showing the menu without holding the lock.
std::vector<MenuItem> SnapshotItems(HMENU menu);

// Called (without the menu lock) after an item of a window's system menu changed.
using SystemMenuHook = void (*)(HMENU systemMenu);
void SetSystemMenuHook(SystemMenuHook hook);

}  // namespace winui::detail

struct HMENU__ {
    std::vector<winui::detail::MenuItem> items;
    bool popup = false;
    HWND systemOf = nullptr;         // the window whose system menu this is
    CMenu* attached = nullptr;       // the caller's CMenu that owns the handle
    std::unique_ptr<CMenu> wrapper;  // the framework's CMenu for FromHandle
};
