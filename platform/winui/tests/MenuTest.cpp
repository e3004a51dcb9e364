/*
 * Checks the Win32-style menu functions, the CMenu class over them, the parser for menu resource
 * text and the CCmdUI updates built on menus. The menu tests mostly build a small tree, change it
 * through one route (a handle, a wrapper, the bar above it) and read it back through another, so
 * the routes have to agree on the same items. Within a test, later expectations often rest on
 * state that earlier lines left behind, so statements can't be moved freely. The parser tests
 * compare whole error messages, line numbers included.
 */
#include "winui/CmdUI.h"
#include "winui/Menu.h"
#include "winui/Resources.h"
#include "winui/String.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

// The flags decide whether item is a position or a command id. The buffer starts zeroed, so a
// lookup that writes nothing yields an empty string; a text longer than 127 characters would come
// back cut.
std::string TextOf(HMENU menu, UINT item, UINT flags) {
    char buffer[128] = {};
    GetMenuString(menu, item, buffer, sizeof buffer, flags);
    return buffer;
}

// Takes positions only, because of the TRUE passed below. The radio look is a type bit, which the
// tests read here while they read the check from GetMenuState. A failed query is reported with
// EXPECT, since ASSERT can't be used in a function that returns a value, and then gives 0.
UINT TypeOf(HMENU menu, UINT position) {
    MENUITEMINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    EXPECT_TRUE(GetMenuItemInfo(menu, position, TRUE, &info));
    return info.fType;
}

// Popup 0: Open 100, Record 101, separator, Main 102, Sub 103; popup 1 holds a submenu with 200.
struct SampleMenu {
    // Owns the tree: popups attached to it are destroyed with it, so a test has to clean up only
    // what it takes out and doesn't put back.
    CMenu bar;
    // These three handles are borrowed from the tree and go stale once the item that holds them is
    // deleted or replaced.
    HMENU channel = nullptr;
    HMENU more = nullptr;
    HMENU nested = nullptr;

    SampleMenu() {
        bar.CreateMenu();
        channel = CreatePopupMenu();
        AppendMenu(channel, MF_STRING, 100, "Open");
        AppendMenu(channel, MF_STRING, 101, "Record");
        // The separator takes position 2, which puts Main at 3 and Sub at 4; the tests that work
        // by position count on this.
        AppendMenu(channel, MF_SEPARATOR, 0, nullptr);
        AppendMenu(channel, MF_STRING, 102, "Main");
        AppendMenu(channel, MF_STRING, 103, "Sub");
        more = CreatePopupMenu();
        nested = CreatePopupMenu();
        AppendMenu(nested, MF_STRING, 200, "Deep");
        // With MF_POPUP the third argument is a submenu handle instead of a command id.
        AppendMenu(more, MF_POPUP, reinterpret_cast<UINT_PTR>(nested), "Nested");
        bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(channel), "Channel");
        bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(more), "More");
    }
};

}  // namespace

TEST(Menu, ItemsAreAddressedByPositionOrByCommandThroughSubmenus) {
    SampleMenu sample;
    EXPECT_EQ(sample.bar.GetMenuItemCount(), 2u);
    EXPECT_EQ(GetMenuItemCount(sample.channel), 5);
    EXPECT_EQ(GetMenuItemID(sample.channel, 0), 100u);
    EXPECT_EQ(GetMenuItemID(sample.channel, 2), 0u) << "a separator";
    EXPECT_EQ(GetMenuItemID(sample.bar, 0), static_cast<UINT>(-1)) << "a popup";
    EXPECT_EQ(GetMenuItemID(sample.channel, 9), static_cast<UINT>(-1));
    EXPECT_EQ(sample.bar.GetSubMenu(0)->m_hMenu, sample.channel);
    // The bar has positions 0 and 1 only, so 4 yields null and no wrapper.
    EXPECT_EQ(sample.bar.GetSubMenu(4), nullptr);

    // By command, the search goes into every submenu.
    EXPECT_EQ(sample.bar.EnableMenuItem(200, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(sample.nested, 0, MF_BYPOSITION), MF_GRAYED);
    // EnableMenuItem returns the state before the call, here the grey set two statements earlier.
    // MF_BYCOMMAND is zero, so leaving it out still addresses by command.
    EXPECT_EQ(sample.bar.EnableMenuItem(200, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(sample.bar.EnableMenuItem(999, MF_GRAYED), static_cast<UINT>(-1));
    // A position counts in this one menu only: 3 exists in the channel popup but not on the bar.
    EXPECT_EQ(sample.bar.EnableMenuItem(3, MF_BYPOSITION | MF_GRAYED), static_cast<UINT>(-1));

    // Disabled without grey keeps the two bits apart.
    EnableMenuItem(sample.channel, 101, MF_DISABLED);
    EXPECT_EQ(GetMenuState(sample.channel, 101, MF_BYCOMMAND), MF_DISABLED);
    // Position 1 and command 101 are the same item. The value returned covers only the old check
    // mark, so the disabled bit doesn't show in it.
    EXPECT_EQ(CheckMenuItem(sample.channel, 1, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(sample.channel, 101, MF_BYCOMMAND), MF_DISABLED | MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(sample.channel, 101, MF_UNCHECKED), MF_CHECKED);

    // A popup's state carries its item count in the high byte.
    EXPECT_EQ(GetMenuState(sample.bar, 1, MF_BYPOSITION), (1u << 8) | MF_POPUP);
    EXPECT_EQ(TextOf(sample.bar, 1, MF_BYPOSITION), "More");
    EXPECT_EQ(TextOf(sample.bar, 200, MF_BYCOMMAND), "Deep");

    CString text;
    // The result is the number of characters without the terminator: 4 for "Open".
    EXPECT_EQ(sample.bar.GetMenuString(100, text, MF_BYCOMMAND), 4);
    EXPECT_EQ(text.Str(), "Open");
    char small[3] = {};
    // Three bytes hold two characters and the terminator, so "Open" is cut to "Op" and the call
    // returns 2.
    EXPECT_EQ(GetMenuString(sample.channel, 100, small, sizeof small, MF_BYCOMMAND), 2);
    EXPECT_STREQ(small, "Op");
}

TEST(Menu, RadioMarkByPositionChecksOneAndUnchecksTheRange) {
    SampleMenu sample;
    // Wraps the same menu as sample.channel, so marks set through popup can be read through the
    // handle.
    CMenu* popup = sample.bar.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    // The arguments are first, last and the item to mark: Main at 3 gets the mark, Sub at 4 loses
    // any it had.
    EXPECT_TRUE(popup->CheckMenuRadioItem(3, 4, 3, MF_BYPOSITION));
    EXPECT_EQ(popup->GetMenuState(3, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(TypeOf(sample.channel, 3) & MFT_RADIOCHECK, MFT_RADIOCHECK);
    EXPECT_EQ(popup->GetMenuState(4, MF_BYPOSITION) & MF_CHECKED, 0u);

    // Moving the mark takes the check from the other item but leaves its radio look, as Win32.
    EXPECT_TRUE(popup->CheckMenuRadioItem(3, 4, 4, MF_BYPOSITION));
    EXPECT_EQ(popup->GetMenuState(3, MF_BYPOSITION) & MF_CHECKED, 0u);
    EXPECT_EQ(TypeOf(sample.channel, 3) & MFT_RADIOCHECK, MFT_RADIOCHECK);
    EXPECT_EQ(popup->GetMenuState(4, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);

    // A mark outside the range clears the range and reports failure; items outside stay.
    CheckMenuItem(sample.channel, 0, MF_BYPOSITION | MF_CHECKED);
    EXPECT_FALSE(popup->CheckMenuRadioItem(3, 4, 0, MF_BYPOSITION));
    EXPECT_EQ(popup->GetMenuState(4, MF_BYPOSITION) & MF_CHECKED, 0u);
    EXPECT_EQ(popup->GetMenuState(0, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);

    // By command the range is of ids, in the menu that holds the first one.
    EXPECT_TRUE(sample.bar.CheckMenuRadioItem(102, 103, 102, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(sample.channel, 102, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(sample.channel, 2, MF_BYPOSITION) & MF_CHECKED, 0u)
        << "separators are never marked";
}

TEST(Menu, ModifyRemoveAndDeleteKeepOrDestroySubmenusAsWin32) {
    SampleMenu sample;
    // Relabelling replaces the item whole: its grey state goes with the old text.
    EnableMenuItem(sample.channel, 101, MF_GRAYED);
    // The call starts at the bar and finds 101 in the channel popup. The new flags carry no grey
    // bit, so the replaced item ends up enabled.
    EXPECT_TRUE(ModifyMenu(sample.bar, 101, MF_BYCOMMAND | MF_STRING, 101, "Start Record"));
    EXPECT_EQ(TextOf(sample.channel, 1, MF_BYPOSITION), "Start Record");
    EXPECT_EQ(GetMenuState(sample.channel, 101, MF_BYCOMMAND), MF_ENABLED);
    EXPECT_FALSE(ModifyMenu(sample.bar, 555, MF_BYCOMMAND | MF_STRING, 555, "x"));

    // Insert before a command, or by position past the end.
    EXPECT_TRUE(InsertMenu(sample.bar, 102, MF_BYCOMMAND | MF_STRING, 150, "Before main"));
    EXPECT_EQ(GetMenuItemID(sample.channel, 3), 150u);
    // The popup now has seven items, the five from the sample plus 150 and 151, so the last one is
    // at position 6.
    EXPECT_TRUE(InsertMenu(sample.channel, static_cast<UINT>(-1), MF_BYPOSITION, 151, "Last"));
    EXPECT_EQ(GetMenuItemID(sample.channel, GetMenuItemCount(sample.channel) - 1), 151u);

    // RemoveMenu keeps the submenu alive; DeleteMenu destroys it with everything inside.
    EXPECT_TRUE(RemoveMenu(sample.more, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(sample.nested));
    // Puts the submenu back under the bar, so that deleting the More item next has to destroy two
    // levels, and nested isn't left without an owner.
    EXPECT_TRUE(AppendMenu(sample.more, MF_POPUP, reinterpret_cast<UINT_PTR>(sample.nested), "N"));
    EXPECT_TRUE(sample.bar.DeleteMenu(1, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sample.more));
    EXPECT_FALSE(IsMenu(sample.nested));
    EXPECT_EQ(sample.bar.GetMenuItemCount(), 1u);

    // Replacing a popup item destroys the submenu it opened.
    EXPECT_TRUE(sample.bar.ModifyMenu(0, MF_BYPOSITION | MF_STRING, 300, "Plain"));
    EXPECT_FALSE(IsMenu(sample.channel));
    EXPECT_EQ(sample.bar.GetMenuItemID(0), 300u);
}

TEST(Menu, RefusesCyclesAndBadHandles) {
    HMENU outer = CreatePopupMenu();
    HMENU inner = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "inner"));
    // inner already hangs below outer, so this would close a loop, and a search or destroy that
    // goes down through submenus would never end.
    EXPECT_FALSE(AppendMenu(inner, MF_POPUP, reinterpret_cast<UINT_PTR>(outer), "loop"));
    EXPECT_FALSE(AppendMenu(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(outer), "self"));
    // Takes inner along, so one call cleans up both menus.
    EXPECT_TRUE(DestroyMenu(outer));
    EXPECT_FALSE(IsMenu(inner));
    EXPECT_FALSE(DestroyMenu(outer));
    // A destroyed handle is still a value a caller may hold; the calls must answer it with FALSE
    // or -1.
    EXPECT_FALSE(AppendMenu(outer, MF_STRING, 1, "gone"));
    EXPECT_EQ(GetMenuItemCount(outer), -1);
    EXPECT_FALSE(AppendMenu(CreatePopupMenu(), MF_POPUP, 12345, "not a menu"));
}

TEST(Menu, CMenuOwnsWhatItCreatesAndWrapsWhatItDoesNot) {
    // Declared outside the block so that they can be examined after the CMenu that owned the menu
    // is gone.
    HMENU held = nullptr;
    HMENU sub = nullptr;
    CMenu* wrapper = nullptr;
    {
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        held = menu.m_hMenu;
        EXPECT_EQ(CMenu::FromHandle(held), &menu) << "the attached CMenu is the permanent one";
        sub = CreatePopupMenu();
        menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "sub");
        wrapper = menu.GetSubMenu(0);
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper, CMenu::FromHandle(sub));
        EXPECT_EQ(wrapper->m_hMenu, sub);
    }
    EXPECT_FALSE(IsMenu(held)) << "the CMenu destroyed its menu and the submenu";
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_EQ(wrapper->m_hMenu, nullptr) << "a wrapper outlives its menu, detached";

    CMenu* none = CMenu::FromHandle(nullptr);
    EXPECT_EQ(none->GetSafeHmenu(), nullptr);
    HMENU detached = nullptr;
    {
        CMenu menu;
        menu.CreateMenu();
        // Detach hands ownership to the caller: the destructor at the end of the block leaves the
        // menu alive, and the test must destroy it itself.
        detached = menu.Detach();
    }
    EXPECT_TRUE(IsMenu(detached));
    DestroyMenu(detached);
}

TEST(Menu, ItemInfoRoundTrips) {
    SampleMenu sample;
    MENUITEMINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA;
    info.dwTypeData = const_cast<char*>("Renamed");
    info.wID = 110;
    info.fState = MFS_CHECKED;
    info.dwItemData = 77;
    // The item is found by its old id, 100, and becomes 110 in the same call. It is therefore read
    // back by position, which doesn't change.
    ASSERT_TRUE(SetMenuItemInfo(sample.bar, 100, FALSE, &info));

    char buffer[4] = {};
    MENUITEMINFO back{};
    back.cbSize = sizeof back;
    // The mask names the fields to fill in. MIIM_SUBMENU is added only for reading, to show that a
    // plain item reports no submenu.
    back.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA | MIIM_SUBMENU;
    back.dwTypeData = buffer;
    // On entry cch is the buffer size with room for the terminator; on return it is the length of
    // the whole text. Four bytes take "Ren", while cch becomes 7 for "Renamed".
    back.cch = sizeof buffer;
    ASSERT_TRUE(GetMenuItemInfo(sample.channel, 0, TRUE, &back));
    EXPECT_EQ(back.wID, 110u);
    EXPECT_EQ(back.fState, MFS_CHECKED);
    EXPECT_EQ(back.dwItemData, 77u);
    EXPECT_EQ(back.hSubMenu, nullptr);
    EXPECT_STREQ(buffer, "Ren");
    EXPECT_EQ(back.cch, 7u) << "the full length comes back";

    // TRUE means that 3 is a position; the query below passes FALSE to get an id, so both name
    // Main, 102.
    EXPECT_TRUE(SetMenuDefaultItem(sample.channel, 3, TRUE));
    EXPECT_EQ(GetMenuDefaultItem(sample.channel, FALSE, 0), 102u);
}

TEST(MenuResource, ParsesPopupsItemsOptionsAndTexts) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(9001));
    ASSERT_EQ(menu.GetMenuItemCount(), 2u);
    EXPECT_EQ(TextOf(menu, 0, MF_BYPOSITION), "Channel");
    EXPECT_EQ(TextOf(menu, 1, MF_BYPOSITION), "更多");

    CMenu* channel = menu.GetSubMenu(0);
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(channel->GetMenuItemCount(), 5u);
    // The ampersand and the tab with the shortcut stay in the stored text.
    EXPECT_EQ(TextOf(*channel, 32889, MF_BYCOMMAND), "&Open\tCtrl+O");
    EXPECT_EQ(channel->GetMenuItemID(2), 0u);
    EXPECT_EQ(channel->GetMenuState(2, MF_BYPOSITION), MF_SEPARATOR);
    EXPECT_EQ(TextOf(*channel, 32890, MF_BYCOMMAND), "Main \"A\" stream");
    EXPECT_EQ(channel->GetMenuState(32890, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(channel->GetMenuState(32888, MF_BYCOMMAND), MF_GRAYED);

    CMenu* more = menu.GetSubMenu(1);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->GetMenuItemID(0), 0x8080u);
    EXPECT_EQ(more->GetMenuState(0, MF_BYPOSITION), MF_DISABLED);
    // A popup can be grey itself: one item inside gives 0x100 in the high byte, combined with the
    // popup and grey bits.
    EXPECT_EQ(more->GetMenuState(1, MF_BYPOSITION), (1u << 8) | MF_POPUP | MF_GRAYED);
    // Command 7 is two levels below the menu that is searched.
    EXPECT_EQ(TextOf(menu, 7, MF_BYCOMMAND), "Deep");

    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(9999)), nullptr);
    CMenu missing;
    EXPECT_FALSE(missing.LoadMenu(9999));
}

TEST(MenuResource, BadTextsSayWhere) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"POPUP \"a\"\nBEGIN\n  MENUITEM \"x\", 1\n", "line 4: missing END"},
        {"MENUITEM \"x\"\n", "line 2: unexpected end"},
        {"MENUITEM \"x\", abc\n", "line 1: MENUITEM needs a numeric command id"},
        {"MENUITEM \"x\", 70000\n", "line 1: command id above 65535"},
        {"\n\nMENUITEM \"x, 1\n", "line 3: unterminated text"},
        {"END\n", "line 1: END without POPUP"},
        {"POPUP \"a\" MENUITEM \"x\", 1 END", "line 1: POPUP needs BEGIN"},
        {"POPUP a BEGIN END", "line 1: POPUP needs a text"},
        {"MENUITEM \"x\", 1, BOLD\n", "line 1: unknown word 'BOLD'"},
        {"MENUITEM \"a\\q\", 1", "line 1: unknown escape \\q"},
        {"MENUITEM \"x\", 1 ;", "line 1: unexpected character ';'"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message from the case before can't satisfy the comparison.
        std::string error;
        EXPECT_EQ(winui::ParseMenuResource(c.text, &error), nullptr) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::string error;
    // A byte order mark and a comment are skipped, and what remains is a valid menu with no items,
    // not an error. The caller owns the result.
    HMENU empty = winui::ParseMenuResource("\xEF\xBB\xBF// nothing\n", &error);
    ASSERT_NE(empty, nullptr) << error;
    EXPECT_EQ(GetMenuItemCount(empty), 0);
    DestroyMenu(empty);
}

TEST(Menu, CommandUiUpdatesMenuItemsByPosition) {
    SampleMenu sample;
    CCmdUI ui;
    ui.m_pMenu = CMenu::FromHandle(sample.channel);
    ui.m_nIndexMax = 5;
    // m_nIndex picks the item to change and m_nID is its command; the two are set together so that
    // they describe the same item.
    ui.m_nIndex = 1;
    ui.m_nID = 101;
    ui.Enable(FALSE);
    EXPECT_EQ(GetMenuState(sample.channel, 101, MF_BYCOMMAND), MF_GRAYED | MF_DISABLED);
    // ModifyMenu alone would drop the grey state along with the old text, so SetText has to carry
    // it over.
    ui.SetText("Stop Record");
    EXPECT_EQ(TextOf(sample.channel, 101, MF_BYCOMMAND), "Stop Record");
    EXPECT_EQ(GetMenuState(sample.channel, 101, MF_BYCOMMAND), MF_GRAYED | MF_DISABLED)
        << "a new text keeps the state";
    // Clears both the grey and the disabled bit, which leaves the check as the whole state in the
    // comparison below.
    ui.Enable(TRUE);
    ui.SetCheck(1);
    EXPECT_EQ(GetMenuState(sample.channel, 101, MF_BYCOMMAND), MF_CHECKED);
    ui.m_nIndex = 3;
    ui.m_nID = 102;
    // Sets both the check and the radio look, hence one expectation on the type and one on the
    // state.
    ui.SetRadio(TRUE);
    EXPECT_EQ(TypeOf(sample.channel, 3) & MFT_RADIOCHECK, MFT_RADIOCHECK);
    EXPECT_EQ(GetMenuState(sample.channel, 3, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);

    // A popup item is not changed through the command of its submenu.
    CCmdUI popup;
    popup.m_pMenu = &sample.bar;
    // Setting m_pSubMenu marks this as a popup item; 100 is a command inside that popup, not the
    // id of the bar's item.
    popup.m_pSubMenu = CMenu::FromHandle(sample.channel);
    popup.m_nIndex = 0;
    popup.m_nID = 100;
    popup.Enable(FALSE);
    // Masked because a popup's state also holds MF_POPUP and its item count, here 5 in the high
    // byte.
    EXPECT_EQ(GetMenuState(sample.bar, 0, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED), 0u);
}

TEST(MenuResource, EveryCompiledInMenuParses) {
    // The program's menus (resources/menus/) and this test's own: each must parse.
    QDir menus(QStringLiteral(":/MENU"));
    QStringList ids = menus.entryList(QDir::Files);
    // Without a known entry, an empty listing would skip the loop and the test would pass with
    // nothing parsed.
    EXPECT_TRUE(ids.contains(QStringLiteral("9001")));
    for (const QString& id : ids) {
        auto data = winui::FindResourceData("MENU", id.toUInt());
        // Stops the test here, because data is dereferenced below. A parse failure uses EXPECT
        // instead, so one run names each menu that doesn't parse.
        ASSERT_TRUE(data.has_value()) << id.toStdString();
        std::string error;
        // The text is passed with its size, so the resource data needs no terminator.
        HMENU menu = winui::ParseMenuResource(
            std::string_view(reinterpret_cast<const char*>(data->bytes), data->size), &error);
        EXPECT_NE(menu, nullptr) << "menu " << id.toStdString() << ": " << error;
        DestroyMenu(menu);
    }
}
