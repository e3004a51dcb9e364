// TrackPopupMenu over QMenu, the menu answerer for tests, and the system menu of windows.

#include "winui/Menu.h"

#include "winui/User32.h"
#include "winui/Wnd.h"
#include "winui/detail/MenuData.h"
#include "winui/detail/WindowState.h"
#include "winui/detail/Windows.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include <map>
#include <mutex>

using winui::detail::MenuItem;

namespace winui {

namespace {

// Runs popup menus through QMenu and builds each window's system menu on demand. TrackPopupMenu
// checks its handles and moves to the GUI thread, where TrackOnGui either asks an installed
// answerer for a path of item positions or shows a PopupMenuWidget. Both routes yield one command
// id, which is then returned to the caller or posted to the owner. The answerer slot has its own
// lock, while the open menu and the map of system menus are used only inside OnGui. Message
// handlers can change or destroy menus and windows, so handles are tested again after messages
// have gone out.
struct Answerer {
    std::mutex lock;  // guards answerer
    PopupMenuAnswerer answerer;
};

Answerer& TheAnswerer() {
    static Answerer answerer;
    return answerer;
}

}  // namespace

// The old answerer is handed back so that a caller can restore it later. Installing an empty
// function makes TrackOnGui show real menus again.
PopupMenuAnswerer SetPopupMenuAnswerer(PopupMenuAnswerer answerer) {
    Answerer& slot = TheAnswerer();
    std::lock_guard guard(slot.lock);
    PopupMenuAnswerer previous = std::move(slot.answerer);
    slot.answerer = std::move(answerer);
    return previous;
}

}  // namespace winui

namespace winui::detail {

namespace {

// Qt reads '&' as the mnemonic mark just as Win32 does; "\t" puts the rest in the shortcut
// column on both.
QString QtMenuText(const std::string& text) {
    return QString::fromUtf8(text.c_str());
}

// The handle must be known to be live before systemOf is read through it, and one lock covers both
// steps.
bool IsSystemMenu(HMENU menu) {
    std::lock_guard guard(MenuLock());
    return IsLiveMenu(menu) && menu->systemOf != nullptr;
}

// The QMenu of one HMENU. Its actions are made from the menu's items each time it opens, after
// the owner had WM_INITMENUPOPUP, so what the owner changes there is what shows.
class PopupMenuWidget : public QMenu {
public:
    // indexInParent is the item position in the parent menu, or -1 for the outermost menu, whose
    // WM_INITMENUPOPUP is sent by TrackOnGui instead.
    PopupMenuWidget(HMENU menu, HWND owner, bool notify, bool systemMenu, int indexInParent,
                    QWidget* parent)
        : QMenu(parent),
          menu_(menu),
          owner_(owner),
          notify_(notify),
          systemMenu_(systemMenu),
          index_(indexInParent) {
        // The owner gets its message before Build runs, so changes made in its handler are picked
        // up. A submenu at position 2 of a system menu reports 2 in the low word and 1 in the high
        // word.
        QObject::connect(this, &QMenu::aboutToShow, this, [this] {
            if (index_ >= 0 && notify_ && ::IsWindow(owner_)) {
                ::SendMessage(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu_),
                              MAKELPARAM(static_cast<WORD>(index_), systemMenu_ ? 1 : 0));
            }
            Build();
        });
    }

    // The command chosen, 0 when none.
    UINT chosen = 0;

    // Starts from an empty menu because it runs at each opening. Submenus get only their widget
    // and title here; their own items are filled in when they open in turn.
    void Build() {
        clear();
        std::vector<MenuItem> items = SnapshotItems(menu_);
        for (size_t position = 0; position < items.size(); ++position) {
            const MenuItem& item = items[position];
            if (item.IsSeparator()) {
                addSeparator();
                continue;
            }
            QAction* action = nullptr;
            if (item.subMenu != nullptr) {
                auto* sub = new PopupMenuWidget(item.subMenu, owner_, notify_, systemMenu_,
                                                static_cast<int>(position), this);
                sub->setTitle(QtMenuText(item.text));
                action = addMenu(sub);
            } else {
                action = addAction(QtMenuText(item.text));
                // Only command items carry data. TrackOnGui relies on this to tell a command from
                // an item that merely opens a submenu.
                action->setData(static_cast<uint>(item.id));
                if (item.state & MF_CHECKED) {
                    action->setCheckable(true);
                    action->setChecked(true);
                    if (item.type & MFT_RADIOCHECK) {
                        // An exclusive group of one draws the radio bullet.
                        auto* group = new QActionGroup(action);
                        group->setExclusive(true);
                        group->addAction(action);
                    }
                }
            }
            // Grey items are shown grey; disabled ones look normal but do nothing.
            action->setEnabled(!(item.state & MF_GRAYED));
            // Qt would draw a disabled action grey, so an item that is only MF_DISABLED stays
            // enabled for Qt and carries this mark, which the event handlers and TrackOnGui test.
            action->setProperty("winuiInert", (item.state & MF_DISABLED) != 0);
            if (item.state & MFS_DEFAULT) {
                QFont font = action->font();
                font.setBold(true);
                action->setFont(font);
            }
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QAction* action = actionAt(event->position().toPoint());
        if (action != nullptr && action->property("winuiInert").toBool()) {
            event->accept();  // the menu stays open, as Win32 keeps it for a disabled item
            return;
        }
        QMenu::mouseReleaseEvent(event);
    }
    // Return, Enter and Space would trigger the active action and close the menu, so they are
    // swallowed on an inert item; other keys keep their usual effect.
    void keyPressEvent(QKeyEvent* event) override {
        QAction* action = activeAction();
        bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                     event->key() == Qt::Key_Space;
        if (enter && action != nullptr && action->property("winuiInert").toBool()) {
            event->accept();
            return;
        }
        QMenu::keyPressEvent(event);
    }

private:
    HMENU menu_;
    HWND owner_;
    bool notify_;
    bool systemMenu_;
    int index_;
};

// A QPointer becomes null by itself when its menu is destroyed, so EndMenu cannot reach a dead
// widget. GUI thread only.
QPointer<QMenu>& ActiveMenu() {
    static QPointer<QMenu> active;
    return active;
}

// The command at the end of a path of positions, opening the submenus on the way as the user
// does; 0 when the path does not end on an item that can be chosen.
UINT FollowPath(HMENU menu, HWND owner, bool notify, bool systemMenu,
                const std::vector<int>& path) {
    HMENU current = menu;
    // With the path {2, 0}, item 2 must hold a submenu, which becomes current, and the id of item
    // 0 in that submenu is the result.
    for (size_t step = 0; step < path.size(); ++step) {
        int position = path[step];
        MenuItem item;
        {
            // The item is copied out under the lock, and the lock is released before the owner is
            // messaged, since its handler may work on menus itself.
            std::lock_guard guard(MenuLock());
            MenuItem* found =
                FindMenuItem(current, static_cast<UINT>(position), MF_BYPOSITION, nullptr);
            // A negative position turns into a huge UINT for the lookup, so it is refused here
            // explicitly, along with positions that find no item.
            if (found == nullptr || position < 0) {
                return 0;
            }
            item = *found;
        }
        if (!item.IsChoosable()) {
            return 0;  // grey and disabled items, separators: nothing happens
        }
        bool last = step + 1 == path.size();
        if (item.subMenu != nullptr) {
            if (last) {
                return 0;  // a popup item opens its submenu; it has no command
            }
            if (notify && ::IsWindow(owner)) {
                ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item.subMenu),
                              MAKELPARAM(static_cast<WORD>(position), systemMenu ? 1 : 0));
            }
            current = item.subMenu;
            continue;
        }
        // A command item ends the walk. If the path still has steps left, it does not describe a
        // real choice and yields 0.
        return last ? item.id : 0;
    }
    // Reached only for an empty path, which stands for a menu dismissed without a choice.
    return 0;
}

// The menu must already be built, because the offsets come from its size hint. For x = 300 and a
// width of 120, right alignment gives left = 180 and centring gives 240. Without alignment flags,
// the point is the top left corner.
QPoint PlaceMenu(QMenu& menu, int x, int y, UINT flags) {
    QSize size = menu.sizeHint();
    int left = x;
    int top = y;
    if (flags & TPM_RIGHTALIGN) {
        left = x - size.width();
    } else if (flags & TPM_CENTERALIGN) {
        left = x - size.width() / 2;
    }
    if (flags & TPM_BOTTOMALIGN) {
        top = y - size.height();
    } else if (flags & TPM_VCENTERALIGN) {
        top = y - size.height() / 2;
    }
    return QPoint(left, top);
}

// Must run on the GUI thread. Unless TPM_NONOTIFY is set, the owner sees WM_ENTERMENULOOP, then
// WM_INITMENUPOPUP, and finally WM_EXITMENULOOP, also when nothing was chosen.
UINT TrackOnGui(HMENU menu, UINT flags, int x, int y, HWND owner) {
    const bool notify = !(flags & TPM_NONOTIFY);
    const bool systemMenu = IsSystemMenu(menu);
    if (notify) {
        ::SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
        ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                      MAKELPARAM(0, systemMenu ? 1 : 0));
    }
    UINT chosen = 0;
    PopupMenuAnswerer answerer;
    {
        Answerer& slot = TheAnswerer();
        std::lock_guard guard(slot.lock);
        // A copy is called after the lock is released, so an answerer may itself call
        // SetPopupMenuAnswerer without deadlock.
        answerer = slot.answerer;
    }
    if (answerer) {
        PopupMenuRun run;
        run.menu = menu;
        run.owner = owner;
        run.flags = flags;
        run.at = POINT{x, y};
        std::vector<int> path = answerer(run);
        // The answerer or a handler of the messages above may have destroyed the menu.
        if (IsLiveMenu(menu)) {
            chosen = FollowPath(menu, owner, notify, systemMenu, path);
        }
    } else if (IsLiveMenu(menu)) {
        PopupMenuWidget widget(menu, owner, notify, systemMenu, -1, nullptr);
        // The first build gives PlaceMenu a real size to work with; aboutToShow builds the items
        // again just before the menu appears.
        widget.Build();
        // Registered only while exec runs its nested event loop, which is when EndMenu can close
        // it.
        ActiveMenu() = &widget;
        QAction* action = widget.exec(PlaceMenu(widget, x, y, flags));
        ActiveMenu() = nullptr;
        // The action is null when the menu was dismissed and has no data when it is a popup item.
        // Inert items are tested again because a mnemonic key can trigger one without passing the
        // checks in the event handlers.
        if (action != nullptr && action->data().isValid() &&
            !action->property("winuiInert").toBool()) {
            chosen = action->data().toUInt();
        }
    }
    if (notify && ::IsWindow(owner)) {
        ::SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    return chosen;
}

// ---- System menus ----

struct SystemMenus {
    std::map<HWND, HMENU> menus;  // GUI thread only
};

SystemMenus& Systems() {
    static SystemMenus systems;
    return systems;
}

// Every system command whose item is grey or disabled is refused by the window.
void SystemMenuChanged(HMENU menu) {
    // Window state belongs to the GUI thread. The window handle and the items are copied under
    // MenuLock, and the state is looked up after its release.
    OnGui([menu] {
        HWND hwnd = nullptr;
        std::vector<MenuItem> items;
        {
            std::lock_guard guard(MenuLock());
            if (!IsLiveMenu(menu) || menu->systemOf == nullptr) {
                return;
            }
            hwnd = menu->systemOf;
            items = menu->items;
        }
        WindowState* state = FindWindowState(hwnd);
        if (state == nullptr) {
            return;
        }
        // Rebuilt from nothing so that commands enabled since the last change are accepted again.
        // Only top-level command items count; submenus are not searched.
        state->disabledSystemCommands.clear();
        for (const MenuItem& item : items) {
            if (!item.IsSeparator() && item.subMenu == nullptr &&
                (item.state & (MF_GRAYED | MF_DISABLED))) {
                state->disabledSystemCommands.insert(item.id);
            }
        }
    });
}

// The style decides the items: with WS_MINIMIZEBOX alone, the menu has Restore, Move, Minimize, a
// separator and Close.
HMENU MakeSystemMenu(HWND hwnd, DWORD style) {
    HMENU menu = ::CreatePopupMenu();
    bool sizable = (style & WS_THICKFRAME) != 0;
    if (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
        ::AppendMenu(menu, MF_STRING, SC_RESTORE, "&Restore");
    }
    ::AppendMenu(menu, MF_STRING, SC_MOVE, "&Move");
    if (sizable) {
        ::AppendMenu(menu, MF_STRING, SC_SIZE, "&Size");
    }
    if (style & WS_MINIMIZEBOX) {
        ::AppendMenu(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    }
    if (style & WS_MAXIMIZEBOX) {
        ::AppendMenu(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    }
    ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    {
        std::lock_guard guard(MenuLock());
        // Set last: until then SystemMenuChanged returns at once for this menu, so filling it
        // leaves the window's disabled commands alone.
        menu->systemOf = hwnd;
    }
    return menu;
}

}  // namespace

}  // namespace winui::detail

using namespace winui::detail;

// With TPM_RETURNCMD the result is the chosen id, 0 for none, and nothing is posted. Otherwise
// TRUE means only that the menu ran, even if the user dismissed it.
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int /*nReserved*/, HWND hWnd,
                    const RECT* /*prcRect*/) {
    if (!IsLiveMenu(hMenu) || !::IsWindow(hWnd)) {
        return FALSE;
    }
    UINT chosen = OnGui([&] { return TrackOnGui(hMenu, uFlags, x, y, hWnd); });
    if (uFlags & TPM_RETURNCMD) {
        return static_cast<BOOL>(chosen);
    }
    // The owner may have been destroyed while the menu was open. The command is posted, not sent,
    // so it is handled after the menu loop has ended.
    if (chosen != 0 && ::IsWindow(hWnd)) {
        if (IsSystemMenu(hMenu)) {
            ::PostMessage(hWnd, WM_SYSCOMMAND, chosen,
                          MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
        } else {
            ::PostMessage(hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
        }
    }
    return TRUE;
}

BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm) {
    return TrackPopupMenu(hMenu, uFlags, x, y, 0, hwnd, lptpm ? &lptpm->rcExclude : nullptr);
}

// Closing the widget makes exec return without an action, so the pending TrackPopupMenu reports no
// command. FALSE means no menu was open.
BOOL EndMenu() {
    return OnGui([]() -> BOOL {
        if (QMenu* menu = ActiveMenu()) {
            menu->close();
            return TRUE;
        }
        return FALSE;
    });
}

// The map keeps ownership of the returned menu, which is destroyed on revert or by a later call
// once its window is gone.
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
    return OnGui([&]() -> HMENU {
        static std::once_flag hooked;
        // The hook is installed once, before the first system menu is made, so later changes to
        // such a menu can reach the window state.
        std::call_once(hooked, [] { SetSystemMenuHook(&SystemMenuChanged); });
        SystemMenus& systems = Systems();
        // Menus of windows that are gone go with them.
        for (auto entry = systems.menus.begin(); entry != systems.menus.end();) {
            if (!::IsWindow(entry->first)) {
                ::DestroyMenu(entry->second);
                entry = systems.menus.erase(entry);
            } else {
                ++entry;
            }
        }
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return nullptr;
        }
        auto found = systems.menus.find(hWnd);
        if (bRevert) {
            // Back to the standard menu: the window's own copy goes.
            if (found != systems.menus.end()) {
                ::DestroyMenu(found->second);
                systems.menus.erase(found);
            }
            // The standard menu has no disabled items, so the refusals recorded from the old copy
            // go too. The next call without bRevert builds a fresh menu.
            state->disabledSystemCommands.clear();
            return nullptr;
        }
        if (found == systems.menus.end()) {
            // The style is read only when the menu is made; a later style change shows up only
            // after a revert.
            found = systems.menus.emplace(hWnd, MakeSystemMenu(hWnd, state->style)).first;
        }
        return found->second;
    });
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

// Without a window the owner handle is null, and the call returns FALSE before any menu is shown.
BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, lpRect);
}

namespace winui {

// TPM_RETURNCMD is left out, so the choice reaches the window as a posted WM_SYSCOMMAND.
BOOL TrackSystemMenu(HWND hWnd, POINT screen) {
    HMENU menu = ::GetSystemMenu(hWnd, FALSE);
    if (menu == nullptr) {
        return FALSE;
    }
    return ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, screen.x, screen.y, 0, hWnd,
                            nullptr);
}

}  // namespace winui
