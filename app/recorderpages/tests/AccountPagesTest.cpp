// The account list, the account editor and the password page against a simulated recorder
// whose accounts are the DVR_CFG_USERS table.

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/AccountConfig.h"
#include "recorderpages/EditAccount.h"
#include "recorderpages/EditAccountDlg.h"
#include "winui/ListCtrl.h"
#include "winui/testkit/Input.h"

using namespace winui::test;

namespace pages_test {
namespace {

// The accounts form one block under this id: the administrator is record 0, and record i starts at
// i * user_record::kBytes.
constexpr std::uint32_t kUsers = corvane::DVR_CFG_USERS;

// The extra accounts are appended behind those RecorderOptions already holds. The list then shows
// "admin" in row 0, so the first extra account is record 1. The vector is taken by value because
// its elements are moved out.
devsim::RecorderOptions WithAccounts(std::vector<devsim::Account> extra) {
    devsim::RecorderOptions options;
    options.channels = 8;
    for (devsim::Account& account : extra) {
        options.accounts.push_back(std::move(account));
    }
    return options;
}

// There is no bounds check, so the table must reach at least to the end of the given record. An
// unused record gives an empty name.
std::string NameOf(const std::vector<std::uint8_t>& table, int record) {
    return user_record::Text(table.data() + record * user_record::kBytes, user_record::kName);
}

// Tests open a session first and then show the list. The add and edit buttons lead on from the
// list to the editor page, so both pages are kept at hand.
class AccountPages : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        list_ = &PageOf<CEditAccount>(RecorderPageKind::EditAccount);
        editor_ = &PageOf<CEditAccountDlg>(RecorderPageKind::EditAccountForm);
    }
    // An ASSERT in a helper leaves only the helper. The test itself runs on after a failure here,
    // so later checks may fail as a consequence.
    void ShowList() {
        ShowPage(*list_);
        ASSERT_NE(list_->m_hWnd, nullptr);
        ASSERT_TRUE(Visible(RecorderPageKind::EditAccount));
    }
    CListCtrl& List() { return list_->UserList(); }
    // Reads column 1 of each row in display order. Column 2 holds the level text and column 3 the
    // bound MAC address.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int i = 0; i < List().GetItemCount(); ++i) {
            names.push_back(List().GetItemText(i, 1).Str());
        }
        return names;
    }
    // Passing the same bit as state and as mask changes the selection alone and leaves the other
    // item states as they are.
    void Select(int row) { List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED); }
    // The input fields belong to this inner form, while the save button 1411 belongs to the editor
    // page around it. Clicks and texts therefore need different parent windows.
    HWND Form() { return editor_->Form().m_hWnd; }
    // Works only while there is room for another account, because it asserts that the editor
    // opens.
    void OpenAdd() {
        Click(list_->m_hWnd, 1037);
        Settle();
        ASSERT_TRUE(Visible(RecorderPageKind::EditAccountForm));
    }
    // Puts the same password into both password fields, so a mismatch between the two cannot arise
    // through this helper.
    void TypeUser(const std::string& name, const std::string& password) {
        ASSERT_TRUE(SetText(Form(), 1112, name));
        ASSERT_TRUE(SetText(Form(), 1118, password));
        ASSERT_TRUE(SetText(Form(), 1120, password));
    }
    CEditAccount* list_ = nullptr;
    CEditAccountDlg* editor_ = nullptr;
};

TEST_F(AccountPages, AnAddedAccountIsStoredInLowerCaseAndLogsIn) {
    OpenSession(WithAccounts({}));
    ShowList();
    EXPECT_EQ(Names(), std::vector<std::string>{"admin"});
    EXPECT_EQ(List().GetItemText(0, 2).Str(), std::string("Administrator"));
    OpenAdd();
    EXPECT_TRUE(editor_->Form().GetDlgItem(1112)->IsWindowEnabled());
    TypeUser("Bob", "pw1");
    // The answer is registered before the click, because the box opens while the click is being
    // handled.
    ExpectBox(548);
    Click(editor_->m_hWnd, 1411);
    Settle();
    ASSERT_TRUE(Visible(RecorderPageKind::EditAccount));
    EXPECT_EQ(Names(), (std::vector<std::string>{"admin", "bob"}));
    // The password reads back as zero, so a login is what proves that it reached the recorder.
    EXPECT_TRUE(Model().CheckLogin("bob", "pw1", nullptr));
    // The pointer bob below points into this vector, which therefore has to stay alive and
    // unchanged while bob is used.
    const std::vector<std::uint8_t> stored = Stored(kUsers);
    EXPECT_EQ(NameOf(stored, 1), "bob");
    const std::uint8_t* bob = stored.data() + user_record::kBytes;
    // Level 2 is what a new account gets when the level list is left alone; "Usual User" is stored
    // as 4.
    EXPECT_EQ(le::LoadU32(bob + user_record::kLevel), 2u);
    EXPECT_EQ(bob[user_record::kPassword], 0) << "the recorder hands out no password";
    // A new account may use every function on every channel, and has no right yet.
    EXPECT_EQ(std::vector<std::uint8_t>(bob + 300, bob + 306), std::vector<std::uint8_t>(6, 1));
    // The first and the last byte of the sixteen at offset 312 are sampled, one bit for each
    // channel.
    EXPECT_EQ(bob[312], 0xFF);
    EXPECT_EQ(bob[312 + 15], 0xFF);
    EXPECT_EQ(bob[288], 0);
    EXPECT_EQ(LogRows().back(), "Remote Config[Account]: Save Successfully!");

    // The same name in another case is refused before anything is written.
    Model().ClearConfigWrites();
    OpenAdd();
    TypeUser("BOB", "x");
    ExpectBox(726);
    Click(editor_->m_hWnd, 1411);
    Settle();
    EXPECT_TRUE(Writes().empty());
    // The form stays open after the refusal, so the next attempt types into it without another
    // OpenAdd.
    EXPECT_TRUE(Visible(RecorderPageKind::EditAccountForm));
    // An empty password in a new account is asked about.
    TypeUser("carol", "");
    ExpectBox(724, IDCANCEL);
    Click(editor_->m_hWnd, 1411);
    Settle();
    EXPECT_TRUE(Writes().empty());
}

TEST_F(AccountPages, TheFormFocusesTheEnableBoxWhenFilledAndNeverOnAPaint) {
    OpenSession(WithAccounts({}));
    ShowList();
    OpenAdd();
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(Form(), 1349)) << "the enable box";
    // The focus is moved off the box it starts on. A paint handler that set the focus would pull
    // it back during the forced repaint, which RDW_UPDATENOW completes before the call returns.
    HWND name = ::GetDlgItem(Form(), 1112);
    ::SetFocus(name);
    ASSERT_EQ(::GetFocus(), name);
    ::RedrawWindow(editor_->m_hWnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Settle();
    EXPECT_EQ(::GetFocus(), name) << "typing in the name goes on in the name";
}

TEST_F(AccountPages, UsualUserRightsMacAndLevelsOfModifiedAccounts) {
    // These accounts become records 1 and 2, so the account added below is record 3.
    OpenSession(WithAccounts({{"boss", "b", 1}, {"eve", "e", 2}}));
    ShowList();
    OpenAdd();
    TypeUser("dan", "d");
    // Choosing the level also presets the right boxes. The checked ones must come back as ones in
    // the eleven bytes from offset 288.
    ASSERT_TRUE(Choose(Form(), 1348, "Usual User"));
    EXPECT_TRUE(::IsDlgButtonChecked(Form(), 1356));
    EXPECT_TRUE(::IsDlgButtonChecked(Form(), 1357));
    EXPECT_FALSE(::IsDlgButtonChecked(Form(), 1352));
    // The MAC fields can be typed into only once this box is checked.
    SetChecked(Form(), 1350, true);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(Form(), 1480)));
    // The fields are read as hexadecimal, so "1a" becomes 0x1a in byte 16. The empty last field
    // becomes 0 in byte 21 and is listed as "00".
    ASSERT_TRUE(SetText(Form(), 1480, "1a"));
    ASSERT_TRUE(SetText(Form(), 1485, ""));
    // Each group is one nibble: group 0 is bits 0 to 3 and group 1 is bits 4 to 7. Clearing group
    // 1 turns 0xFF into 0x0F.
    editor_->Form().Grid(0).SetCheck(1, 0);  // live preview of channels 5-8 off
    ExpectBox(548);
    Click(editor_->m_hWnd, 1411);
    Settle();
    std::vector<std::uint8_t> stored = Stored(kUsers);
    const std::uint8_t* dan = stored.data() + 3 * user_record::kBytes;
    ASSERT_EQ(NameOf(stored, 3), "dan");
    EXPECT_EQ(le::LoadU32(dan + user_record::kLevel), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(dan + 288, dan + 299),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(le::LoadU32(dan + user_record::kBindMac), 1u);
    EXPECT_EQ(dan[16], 0x1a);
    EXPECT_EQ(dan[21], 0);
    EXPECT_EQ(dan[312], 0x0F) << "8 channels: two groups, the second cleared";
    EXPECT_EQ(dan[313], 0xFF) << "channels without boxes keep their rights";
    EXPECT_EQ(List().GetItemText(3, 3).Str(), std::string("1a-00-00-00-00-00"));

    // Another administrator keeps level 1 when the level list is left alone; the name
    // and password edits are locked and an empty password keeps the account's.
    Select(1);
    Click(list_->m_hWnd, 1004);
    Settle();
    ASSERT_TRUE(Visible(RecorderPageKind::EditAccountForm));
    EXPECT_FALSE(editor_->Form().GetDlgItem(1112)->IsWindowEnabled());
    // The list shows this text although the stored level is 1. The level check after the save
    // proves that an untouched list does not overwrite it.
    EXPECT_EQ(Text(Form(), 1348), "Advance User");
    ExpectBox(548);
    Click(editor_->m_hWnd, 1411);
    Settle();
    // The assignment replaces the bytes dan points into, so dan must not be used from here on.
    stored = Stored(kUsers);
    EXPECT_EQ(le::LoadU32(stored.data() + user_record::kBytes + user_record::kLevel), 1u);
    EXPECT_TRUE(Model().CheckLogin("boss", "b", nullptr));
}

TEST_F(AccountPages, AdministratorIsNeitherEditedNorDeleted) {
    OpenSession(WithAccounts({}));
    ShowList();
    // Nothing is selected yet, so this click gets a different box from the one after Select(0).
    // The closing check on the writes covers all three attempts.
    ExpectBox(731);
    Click(list_->m_hWnd, 1004);
    Settle();
    Select(0);
    ExpectBox(730);
    Click(list_->m_hWnd, 1004);
    Settle();
    ExpectBox(729);
    Click(list_->m_hWnd, 1039);
    Settle();
    EXPECT_TRUE(Writes().empty());
}

TEST_F(AccountPages, ADeleteMovesTheOthersUpOnlyWhenTheRecorderTookIt) {
    OpenSession(WithAccounts({{"amy", "a", 2}, {"ben", "b", 4}, {"cat", "c", 2}}));
    ShowList();
    ASSERT_EQ(Names(), (std::vector<std::string>{"admin", "amy", "ben", "cat"}));

    // With writes refused the page must keep both its rows and its table. Changing either before
    // the recorder answers would show a delete that never happened.
    Model().SetRefuseWrites(kUsers, true);
    Select(2);
    // Two boxes follow each other: 734 before the write, then 549 when it is refused or 548 when
    // it is taken.
    ExpectBox(734);
    ExpectBox(549);
    Click(list_->m_hWnd, 1039);
    Settle();
    EXPECT_EQ(Names().size(), 4u);
    EXPECT_EQ(NameOf(list_->Table(), 2), "ben") << "a refused delete keeps the table";

    Model().SetRefuseWrites(kUsers, false);
    ExpectBox(734);
    ExpectBox(548);
    // No new Select is needed, because row 2 is still selected after the refused delete.
    Click(list_->m_hWnd, 1039);
    Settle();
    EXPECT_EQ(Names(), (std::vector<std::string>{"admin", "amy", "cat"}));
    EXPECT_FALSE(Model().CheckLogin("ben", "b", nullptr));
    // This account moved from record 3 to record 2. Its password is not readable in the table, so
    // the login shows that the move did not lose it.
    EXPECT_TRUE(Model().CheckLogin("cat", "c", nullptr));
    EXPECT_EQ(NameOf(Stored(kUsers), 2), "cat");
    // The vacated last record has to be emptied, or "cat" would be stored twice.
    EXPECT_EQ(NameOf(Stored(kUsers), 3), "");
}

TEST_F(AccountPages, AFullTableRefusesAdd) {
    std::vector<devsim::Account> accounts;
    // The administrator takes the first of the 64 records, so 63 more, "user1" to "user63", fill
    // the table.
    for (int i = 1; i < 64; ++i) {
        accounts.push_back({"user" + std::to_string(i), "p", 4});
    }
    OpenSession(WithAccounts(accounts));
    ShowList();
    EXPECT_EQ(List().GetItemCount(), 64);
    ExpectBox(732);
    // The button is clicked directly because OpenAdd would assert that the editor opens.
    Click(list_->m_hWnd, 1037);
    Settle();
    EXPECT_FALSE(Visible(RecorderPageKind::EditAccountForm));
}

TEST_F(AccountPages, ThePasswordPageChangesTheLoginPassword) {
    OpenSession(WithAccounts({}));
    ShowList();
    Click(list_->m_hWnd, 1105);
    Settle();
    ASSERT_TRUE(Visible(RecorderPageKind::AccountConfig));
    HWND page = Page();

    ASSERT_TRUE(SetText(page, 1343, "admin"));
    ASSERT_TRUE(SetText(page, 1345, "new1"));
    // The old password in 1343 is right here, so only the difference between the two new ones can
    // cause the refusal.
    ASSERT_TRUE(SetText(page, 1347, "new2"));
    ExpectBox(851);
    Click(page, 1340);
    Settle();

    // Empty: asked; Cancel sends nothing.
    ASSERT_TRUE(SetText(page, 1345, ""));
    // A single space counts as empty, so the question comes up although this field is not blank.
    ASSERT_TRUE(SetText(page, 1347, " "));
    controls::test::AnswerMessageBox(modal, IDCANCEL, "Set password is empty");
    Click(page, 1340);
    Settle();

    ASSERT_TRUE(SetText(page, 1343, "wrong"));
    ASSERT_TRUE(SetText(page, 1345, " new1"));
    // The two new passwords differ only in outer spaces and count as equal, so the refusal comes
    // from the old password.
    ASSERT_TRUE(SetText(page, 1347, "new1 "));
    ExpectBox(285);
    Click(page, 1340);
    Settle();
    EXPECT_TRUE(Visible(RecorderPageKind::AccountConfig));
    EXPECT_EQ(Text(page, 1345), " new1") << "the texts stay";

    // The new passwords are still in their fields from the refused attempt. The trailing space
    // after the old one is ignored, and the login below shows that "new1" was stored without its
    // leading space.
    ASSERT_TRUE(SetText(page, 1343, "admin "));
    ExpectBox(284);
    Click(page, 1340);
    Settle();
    EXPECT_TRUE(Model().CheckLogin("admin", "new1", nullptr));
    EXPECT_TRUE(Visible(RecorderPageKind::EditAccount));
    EXPECT_FALSE(Visible(RecorderPageKind::AccountConfig));
}

}  // namespace
}  // namespace pages_test
