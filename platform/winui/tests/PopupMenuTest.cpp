// TrackPopupMenu with WM_INITMENUPOPUP, command results, disabled items and the system menu,
// answered by the test's script.

#include "winui/Menu.h"
#include "winui/User32.h"
#include "winui/Wnd.h"
#include "winui/testkit/ShellScript.h"
#include "winui/testkit/UiTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

using winui::test::ShellScript;
using winui::test::UiTest;

// Popup 0 of menu 9001: Open 32889, Start Record 32944, separator, Main 32890 (checked),
// Sub 32888 (grey). Popup 1: Full screen 0x8080 (disabled, not grey), popup Nested (grey).
constexpr UINT kOpen = 32889;
constexpr UINT kRecord = 32944;

class Owner : public CWnd {
public:
    struct InitPopup {
        HMENU menu;
        UINT index;
        BOOL systemMenu;
    };
    std::vector<InitPopup> inits;
    std::vector<WPARAM> commands;
    std::vector<WPARAM> systemCommands;
    int markItem = -1;  // the position that gets the radio bullet

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_INITMENUPOPUP: {
                HMENU menu = reinterpret_cast<HMENU>(wParam);
                inits.push_back({menu, LOWORD(lParam), static_cast<BOOL>(HIWORD(lParam))});
                // Mark the item at markItem, unmark the other plain items.
                int count = ::GetMenuItemCount(menu);
                for (int position = 0; position < count; ++position) {
                    if (::GetSubMenu(menu, position) != nullptr ||
                        ::GetMenuItemID(menu, position) == 0) {
                        continue;
                    }
                    if (position == markItem) {
                        ::CheckMenuRadioItem(menu, static_cast<UINT>(position),
                                             static_cast<UINT>(position),
                                             static_cast<UINT>(position), MF_BYPOSITION);
                    } else {
                        ::CheckMenuItem(menu, static_cast<UINT>(position),
                                        MF_BYPOSITION | MF_UNCHECKED);
                    }
                }
                return 0;
            }
            case WM_COMMAND:
                commands.push_back(wParam);
                return 0;
            case WM_SYSCOMMAND:
                systemCommands.push_back(wParam);
                return CWnd::WindowProc(message, wParam, lParam);
            default:
                return CWnd::WindowProc(message, wParam, lParam);
        }
    }
};

class PopupMenuTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, "AfxWnd", "owner",
                                   WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 20, 20, 300,
                                   200, nullptr, nullptr));
        ASSERT_TRUE(menu.LoadMenu(9001));
    }

    BOOL Track(CMenu* popup, UINT flags = TPM_LEFTALIGN | TPM_LEFTBUTTON) {
        return popup->TrackPopupMenu(flags, 40, 50, &owner);
    }

    Owner owner;
    CMenu menu;
};

}  // namespace

TEST_F(PopupMenuTest, RadioMarkSetInInitMenuPopupIsWhatShows) {
    owner.markItem = 4;
    shell.ChooseMenuCommand(kOpen);
    CMenu* channel = menu.GetSubMenu(0);
    ASSERT_TRUE(Track(channel));
    ASSERT_EQ(owner.inits.size(), 1u);
    EXPECT_EQ(owner.inits[0].menu, channel->m_hMenu);
    EXPECT_EQ(owner.inits[0].index, 0u);
    EXPECT_FALSE(owner.inits[0].systemMenu);

    // The script saw the popup after the owner marked it.
    std::vector<ShellScript::MenuShown> menus = shell.Menus();
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus[0].items.size(), 5u);
    EXPECT_EQ(menus[0].items[4].state & MFS_CHECKED, MFS_CHECKED);
    EXPECT_EQ(menus[0].items[4].type & MFT_RADIOCHECK, MFT_RADIOCHECK);
    EXPECT_EQ(menus[0].items[3].state & MFS_CHECKED, 0u) << "the resource's check was taken off";
    EXPECT_EQ(menus[0].at.x, 40);
    EXPECT_EQ(menus[0].at.y, 50);

    // Moving the mark on the next opening.
    owner.markItem = 3;
    shell.DismissMenu();
    Track(channel);
    EXPECT_EQ(channel->GetMenuState(3, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(channel->GetMenuState(4, MF_BYPOSITION) & MF_CHECKED, 0u);
}

TEST_F(PopupMenuTest, ChosenCommandIsPostedOrReturned) {
    CMenu* channel = menu.GetSubMenu(0);
    // Without TPM_RETURNCMD the command comes as a posted WM_COMMAND.
    shell.ChooseMenuPath({1});
    EXPECT_TRUE(Track(channel));
    EXPECT_TRUE(owner.commands.empty()) << "posted, not sent";
    winui::test::Pump();
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0], MAKEWPARAM(kRecord, 0));

    // With it, the command is the result and nothing is posted.
    owner.commands.clear();
    shell.ChooseMenuCommand(kOpen);
    EXPECT_EQ(Track(channel, TPM_LEFTALIGN | TPM_RETURNCMD), static_cast<BOOL>(kOpen));
    winui::test::Pump();
    EXPECT_TRUE(owner.commands.empty());

    // Dismissed: 0 with TPM_RETURNCMD, no command either way.
    shell.DismissMenu();
    EXPECT_EQ(Track(channel, TPM_RETURNCMD), 0);
    shell.DismissMenu();
    EXPECT_TRUE(Track(channel));
    winui::test::Pump();
    EXPECT_TRUE(owner.commands.empty());

    // TPM_NONOTIFY: no WM_INITMENUPOPUP.
    owner.inits.clear();
    shell.ChooseMenuCommand(kOpen);
    EXPECT_EQ(Track(channel, TPM_RETURNCMD | TPM_NONOTIFY), static_cast<BOOL>(kOpen));
    EXPECT_TRUE(owner.inits.empty());
}

TEST_F(PopupMenuTest, SubmenusOpenOnTheWayToTheItem) {
    // The bar's popups opened from the bar itself: the path goes through popup 0.
    shell.ChooseMenuPath({0, 1});
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), static_cast<BOOL>(kRecord));
    ASSERT_EQ(owner.inits.size(), 2u);
    EXPECT_EQ(owner.inits[0].menu, menu.m_hMenu);
    EXPECT_EQ(owner.inits[1].menu, menu.GetSubMenu(0)->m_hMenu);
    EXPECT_EQ(owner.inits[1].index, 0u) << "the submenu's position in its parent";

    // A grey popup does not open: nothing inside it can be chosen.
    owner.inits.clear();
    shell.ChooseMenuPath({1, 1, 0});
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 0);
    EXPECT_EQ(owner.inits.size(), 2u) << "the bar and popup 1 opened, Nested did not";
}

TEST_F(PopupMenuTest, DisabledGreySeparatorAndPopupItemsSendNothing) {
    CMenu* channel = menu.GetSubMenu(0);
    CMenu* more = menu.GetSubMenu(1);
    channel->EnableMenuItem(kRecord, MF_BYCOMMAND | MF_DISABLED);  // disabled, not grey
    struct Case {
        CMenu* popup;
        std::vector<int> path;
        const char* what;
    };
    const Case cases[] = {
        {channel, {4}, "grey item (Sub stream)"},
        {channel, {1}, "disabled item (Start Record)"},
        {channel, {2}, "separator"},
        {more, {0}, "disabled item from the resource (Full screen)"},
        {more, {1}, "popup item"},
        {channel, {9}, "no such position"},
    };
    for (const Case& c : cases) {
        shell.ChooseMenuPath(c.path);
        EXPECT_EQ(Track(c.popup, TPM_RETURNCMD), 0) << c.what;
        shell.ChooseMenuPath(c.path);
        EXPECT_TRUE(Track(c.popup)) << c.what;
    }
    winui::test::Pump();
    EXPECT_TRUE(owner.commands.empty());
    // Enabled again, the same item works.
    channel->EnableMenuItem(kRecord, MF_BYCOMMAND | MF_ENABLED);
    shell.ChooseMenuPath({1});
    EXPECT_EQ(Track(channel, TPM_RETURNCMD), static_cast<BOOL>(kRecord));
}

TEST_F(PopupMenuTest, SystemMenuAppendedItemsAndRefusedClose) {
    CMenu* system = owner.GetSystemMenu(FALSE);
    ASSERT_NE(system, nullptr);
    int count = static_cast<int>(system->GetMenuItemCount());
    ASSERT_GE(count, 3);
    EXPECT_EQ(system->GetMenuItemID(count - 1), SC_CLOSE);
    EXPECT_EQ(system->GetMenuItemID(count - 2), 0u);
    EXPECT_EQ(owner.GetSystemMenu(FALSE), system) << "the same menu each time";

    // The About item of the program, after a separator.
    system->AppendMenu(MF_SEPARATOR);
    system->AppendMenu(MF_STRING, 16, "&About...");
    shell.ChooseMenuCommand(16);
    EXPECT_TRUE(winui::TrackSystemMenu(owner.m_hWnd, POINT{30, 30}));
    ASSERT_FALSE(owner.inits.empty());
    EXPECT_TRUE(owner.inits.back().systemMenu);
    winui::test::Pump();
    ASSERT_EQ(owner.systemCommands.size(), 1u);
    EXPECT_EQ(owner.systemCommands[0], 16u);
    EXPECT_TRUE(owner.commands.empty()) << "a system menu command is WM_SYSCOMMAND";

    // Close disabled (without grey): the system close is refused; enabled, it closes.
    EXPECT_EQ(system->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_DISABLED), MF_ENABLED);
    EXPECT_EQ(system->GetMenuState(SC_CLOSE, MF_BYCOMMAND), MF_DISABLED);
    owner.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    winui::test::Pump();
    EXPECT_TRUE(::IsWindow(owner.m_hWnd));
    // Reverting gives the standard menu back, Close enabled.
    EXPECT_EQ(owner.GetSystemMenu(TRUE), nullptr);
    CMenu* fresh = owner.GetSystemMenu(FALSE);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetMenuState(SC_CLOSE, MF_BYCOMMAND), MF_ENABLED);
    owner.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    winui::test::Pump();
    EXPECT_FALSE(::IsWindow(owner.m_hWnd));
}

TEST_F(PopupMenuTest, AnUnexpectedMenuIsDismissedAndReported) {
    {
        ShellScript inner;  // a script of its own, so the problem stays inside this test
        EXPECT_EQ(Track(menu.GetSubMenu(0), TPM_RETURNCMD), 0);
        ASSERT_EQ(inner.Problems().size(), 1u);
        EXPECT_FALSE(inner.Menus().front().expected);
    }
    EXPECT_TRUE(shell.Problems().empty()) << "the outer script is back and saw nothing";
    EXPECT_FALSE(::TrackPopupMenu(nullptr, 0, 0, 0, 0, owner.m_hWnd, nullptr));
    EXPECT_FALSE(::TrackPopupMenu(menu.m_hMenu, 0, 0, 0, 0, nullptr, nullptr));
}

namespace {

// Keys for the popup menu that is up, sent once it shows.
void KeysToPopup(std::vector<Qt::Key> keys) {
    QTimer::singleShot(0, [keys]() {
        winui::test::PumpUntil([] { return QApplication::activePopupWidget() != nullptr; });
        for (Qt::Key key : keys) {
            QWidget* popup = QApplication::activePopupWidget();
            if (popup == nullptr) {
                return;
            }
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(popup, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(popup, &release);
            winui::test::Pump();
        }
    });
}

}  // namespace

TEST_F(PopupMenuTest, TheRealMenuMapsActionsToCommandsAndKeepsDisabledItemsInert) {
    winui::PopupMenuAnswerer script = winui::SetPopupMenuAnswerer(nullptr);
    CMenu* channel = menu.GetSubMenu(0);
    // The first item is Open.
    KeysToPopup({Qt::Key_Down, Qt::Key_Return});
    EXPECT_EQ(Track(channel, TPM_RETURNCMD), static_cast<BOOL>(kOpen));
    // Start Record disabled but not grey: Enter on it does nothing, Esc closes.
    channel->EnableMenuItem(kRecord, MF_BYCOMMAND | MF_DISABLED);
    KeysToPopup({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return, Qt::Key_Escape});
    EXPECT_EQ(Track(channel, TPM_RETURNCMD), 0);
    // Esc alone: nothing chosen; the owner got WM_INITMENUPOPUP each time.
    KeysToPopup({Qt::Key_Escape});
    EXPECT_TRUE(Track(channel));
    winui::test::Pump();
    EXPECT_TRUE(owner.commands.empty());
    EXPECT_EQ(owner.inits.size(), 3u);
    winui::SetPopupMenuAnswerer(std::move(script));
}
