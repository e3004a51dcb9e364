// Decoder accounts: the account form's checks and values, and the account page inside the
// remote configuration against a simulated decoder.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/LangTable.h"
#include "corvane/ByteOrder.h"
#include "corvane/Corvane.h"
#include "devsim/DecoderServer.h"
#include "tvwall/DecoderRemoteConfig.h"
#include "winui/testkit/UiTest.h"

namespace {

using namespace winui::test;

// Shared base of the account tests. It loads the English texts because the tests compare message
// boxes word for word.
class AccountsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GetLangTable().Load(CLangTable::kEnglishLanguageId);
    }
    // Overwrites the five form fields, blanks included, so nothing from an earlier fill remains.
    // The rights boxes are not touched.
    static void Fill(HWND form, const std::string& name, const std::string& password,
                     const std::string& confirm, bool bind, const std::string& mac) {
        SetText(form, CUserInfomation::kNameId, name);
        SetText(form, CUserInfomation::kPasswordId, password);
        SetText(form, CUserInfomation::kConfirmId, confirm);
        SetChecked(form, CUserInfomation::kBindId, bind);
        SetText(form, CUserInfomation::kMacId, mac);
    }
};

TEST_F(AccountsTest, TheFormChecksInOrder) {
    // The name field has 36 bytes with its closing zero, so 35 characters is the longest accepted
    // value and 36 the shortest refused for length.
    const std::string n35(35, 'n');
    const std::string n36(36, 'n');
    struct Case {
        std::string name, password, confirm;
        bool bind;
        std::string mac;
        std::string message;  // empty: accepted
        int focus;
    };
    // The first row leaves both name and password empty and expects the name's message, which pins
    // the name check before the password check. The accepted row with 35-character values also has
    // blanks around its MAC, covering the trimming.
    const Case cases[] = {
        {"", "", "", false, "", "User name can't be empty!", CUserInfomation::kNameId},
        {n36, "p", "p", false, "", "User name length exceeds the maximum length of 36!",
         CUserInfomation::kNameId},
        {"op", "", "", false, "", "Password can not be empty!", CUserInfomation::kPasswordId},
        {"op", n36, n36, false, "", "Password length exceeds the maximum length of 36!",
         CUserInfomation::kPasswordId},
        {"op", "p", "q", false, "", "Password and confirm password is different!",
         CUserInfomation::kConfirmId},
        {"op", "p", "p", true, "40-30-55-a0-c1-60", "Please enter the correct MAC address!",
         CUserInfomation::kMacId},
        {"op", "p", "p", true, "40:30:55:a0:c1", "Please enter the correct MAC address!",
         CUserInfomation::kMacId},
        {n35, n35, n35, true, "  40:30:55:a0:c1:60 ", "", 0},
        {"op", "p", "p", false, "not a mac", "", 0},  // not bound: not checked
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.message.empty() ? "accepted " + test.mac : test.message);
        CUserInfomation form;
        std::string shown;
        bool focused = false;
        // The handler must be in place before DoModal, which blocks until the form closes. For the
        // same reason the message box handler inside is registered before the click on OK that
        // raises the box.
        modal.OnDialog(CUserInfomation::IDD, [&](HWND dialog) {
            Fill(dialog, test.name, test.password, test.confirm, test.bind, test.mac);
            if (!test.message.empty()) {
                modal.OnDialog(440, [&](HWND box) {
                    shown = Text(box, 1803);
                    Click(box, IDOK);
                });
            }
            Click(dialog, IDOK);
            if (!test.message.empty()) {
                // Focus is read while the refused form is still open; after Cancel its controls no
                // longer exist.
                focused = ::GetFocus() == ::GetDlgItem(dialog, test.focus);
                Click(dialog, IDCANCEL);
            }
        });
        const INT_PTR result = form.DoModal();
        if (test.message.empty()) {
            ASSERT_EQ(result, IDOK);
            CORVANE::_dec_ncfg_info_user user{};
            // Filled with a non-zero pattern, so a zero found after the name must have been
            // written by GetUser and not left over from the initialisation.
            std::memset(&user, 0x5A, sizeof(user));
            form.GetUser(user);
            EXPECT_EQ(std::string(user.name, strnlen(user.name, 36)), test.name);
            EXPECT_EQ(user.name[test.name.size()], 0);  // padded within its 36 bytes
            EXPECT_EQ(user.bindMac, test.bind ? 1u : 0u);
            if (test.bind) {
                const std::uint8_t mac[6] = {0x40, 0x30, 0x55, 0xa0, 0xc1, 0x60};
                EXPECT_EQ(std::memcmp(user.mac, mac, 6), 0);  // blanks trimmed
            }
        } else {
            EXPECT_EQ(shown, test.message);
            EXPECT_TRUE(focused);
        }
    }
}

TEST_F(AccountsTest, RightsAndTheAdministrator) {
    struct Case {
        std::vector<int> checked;  // bit numbers
        std::uint32_t word;
    };
    // Bits 0 and 6 give 0x01 + 0x40 = 0x41. All seven give 0xFFFFFFFF and not 0x7F, so a full set
    // is stored as a word with every bit on.
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5, 6}, 0xFFFFFFFFu},
        {{0, 6}, 0x41u},
        {{}, 0u},
    };
    for (const auto& test : cases) {
        CUserInfomation form;
        modal.OnDialog(CUserInfomation::IDD, [&](HWND dialog) {
            Fill(dialog, "op", "p", "p", false, "");
            for (int bit : test.checked) {
                SetChecked(dialog, CUserInfomation::kRightIds[static_cast<std::size_t>(bit)], true);
            }
            Click(dialog, IDOK);
        });
        ASSERT_EQ(form.DoModal(), IDOK);
        CORVANE::_dec_ncfg_info_user user{};
        form.GetUser(user);
        EXPECT_EQ(user.rights, test.word);
    }
    // 0xFFFFFFFF checks all seven; "admin" keeps its name, binding and rights, "Admin" not.
    for (const char* name : {"admin", "Admin"}) {
        SCOPED_TRACE(name);
        const std::uint8_t mac[6] = {};
        CUserInfomation form;
        // Both names get the same rights word and the same zero MAC, so a difference in what is
        // enabled can come only from the spelling of the name.
        form.SetUser(0, 0xFFFFFFFFu, name, "", mac);
        modal.OnDialog(CUserInfomation::IDD, [&](HWND dialog) {
            const bool admin = std::string(name) == "admin";
            EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(dialog, CUserInfomation::kNameId)) != FALSE,
                      !admin);
            EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(dialog, CUserInfomation::kBindId)) != FALSE,
                      !admin);
            for (int id : CUserInfomation::kRightIds) {
                EXPECT_EQ(::IsDlgButtonChecked(dialog, id), BST_CHECKED);
                EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE, !admin);
            }
            // Expected for both names: the MAC box stays disabled even where the other fields can
            // be edited.
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, CUserInfomation::kMacId)));
            Click(dialog, IDCANCEL);
        });
        form.DoModal();
    }
}

// Adds a logged-in session with a simulated decoder on the local machine. OnAccounts edits through
// the real dialogs, and the tests then compare the records the simulator holds.
class AccountPageTest : public AccountsTest {
protected:
    void SetUp() override {
        AccountsTest::SetUp();
        CORVANE::CORVANE_Init();
        decoder_ = std::make_unique<devsim::DecoderServer>();
        // The server has to be running before the login, since Port() is what the login connects
        // to.
        ASSERT_TRUE(decoder_->Start());
        CORVANE::_net_login login{};
        handle_ =
            CORVANE::CORVANE_Login_Decoder("admin", "admin", "127.0.0.1", decoder_->Port(), &login);
        ASSERT_GT(handle_, 0);
    }
    void TearDown() override {
        // The reverse of SetUp: the client side is shut down while the simulator is still there to
        // talk to, and the simulator stops afterwards.
        CORVANE::CORVANE_Cleanup();
        decoder_->Stop();
        AccountsTest::TearDown();
    }
    // Opens the configuration on its account page, runs `steps` there, then OK.
    void OnAccounts(const std::function<void(CTVAccountManage&)>& steps) {
        CDecoderRemoteConfig dialog;
        dialog.SetDecoderHandle(handle_);
        modal.OnDialog(CDecoderRemoteConfig::IDD, [&](HWND hwnd) {
            auto& tree = dialog.Tree();
            HTREEITEM item = tree.GetRootItem();
            // The account page is found by its item data, 11, not by its position. If no top-level
            // item carries it, item ends up null and the GetItemRect assertion reports it.
            while (item && tree.GetItemData(item) != 11) {
                item = tree.GetNextSiblingItem(item);
            }
            CRect rect;
            ASSERT_TRUE(tree.GetItemRect(item, &rect, TRUE));
            // A mouse click on the item's text switches pages the way a user does; the visibility
            // check then confirms that the switch happened before `steps` runs.
            ClickAt(tree.m_hWnd, rect.CenterPoint());
            ASSERT_TRUE(dialog.Accounts().IsWindowVisible());
            steps(dialog.Accounts());
            // Registered after `steps`, whose own message boxes have been dealt with by then, and
            // before the OK that raises this one.
            modal.OnDialog(440, [](HWND box) { Click(box, IDOK); });
            Click(hwnd, IDOK);
        });
        dialog.DoModal();
    }
    void Select(CTVAccountManage& page, int row) {
        page.List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    // The simulator keeps accounts as raw bytes. The name starts at offset 12 and takes 36 bytes,
    // so the password begins at 12 + 36 = 48; the tests read the rights word at offset 4.
    std::vector<std::string> StoredNames() {
        std::vector<std::string> names;
        for (const auto& account : decoder_->Accounts()) {
            names.emplace_back(reinterpret_cast<const char*>(account.data() + 12));
        }
        return names;
    }

    std::unique_ptr<devsim::DecoderServer> decoder_;
    long handle_ = 0;
};

// Runs four rounds on one decoder, each in a new configuration dialog. What a later round finds in
// the list must therefore have come back from the decoder, and the checks between rounds read the
// simulator after OK has been clicked.
TEST_F(AccountPageTest, AddModifyAndDeleteReachTheDecoder) {
    OnAccounts([&](CTVAccountManage& page) {
        modal.OnDialog(CUserInfomation::IDD, [](HWND form) {
            // This name has 22 characters. The third round shortens it to two, which shows whether
            // old characters are left behind in the field.
            Fill(form, "a-rather-long-operator", "op1", "op1", false, "");
            Click(form, IDOK);
        });
        Click(page.m_hWnd, CTVAccountManage::kAddId);
        // The decoder starts with "admin", so the new account is the second, at row 1.
        ASSERT_EQ(page.List().GetItemCount(), 2);
        EXPECT_EQ(page.List().GetItemText(1, 2), "00:00:00:00:00:00");
    });
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"admin", "a-rather-long-operator"}));

    OnAccounts([&](CTVAccountManage& page) {
        ASSERT_EQ(page.List().GetItemCount(), 2);
        // "admin" cannot be deleted.
        Select(page, 0);
        modal.OnDialog(440, [](HWND box) {
            EXPECT_EQ(Text(box, 1803), "You can't delete administrator account!");
            Click(box, IDOK);
        });
        Click(page.m_hWnd, CTVAccountManage::kDeleteId);
        // No password typed: the decoder keeps its own. A shorter name needs a new one.
        Select(page, 1);
        modal.OnDialog(CUserInfomation::IDD, [](HWND form) {
            EXPECT_EQ(Text(form, CUserInfomation::kPasswordId), "");
            SetChecked(form, CUserInfomation::kRightIds[1], true);
            Click(form, IDOK);
        });
        Click(page.m_hWnd, CTVAccountManage::kModifyId);
        // Checking right 1 alone gives 1 << 1 = 0x2. It is checked here on the page and again
        // below in the decoder's record.
        EXPECT_EQ(page.Users()[1].rights, 0x2u);
    });
    // Still the password typed in the first round, although the modify form showed an empty box
    // and was accepted that way.
    EXPECT_STREQ(reinterpret_cast<const char*>(decoder_->Accounts()[1].data() + 48), "op1");
    EXPECT_EQ(corvane::LoadU32(decoder_->Accounts()[1].data() + 4), 0x2u);

    OnAccounts([&](CTVAccountManage& page) {
        Select(page, 1);
        modal.OnDialog(CUserInfomation::IDD, [&](HWND form) {
            SetText(form, CUserInfomation::kNameId, "op");
            modal.OnDialog(440, [](HWND box) {
                EXPECT_EQ(Text(box, 1803), "Password can not be empty!");
                Click(box, IDOK);
            });
            // This OK is refused and the form stays open, so the next lines fill the same form
            // again and a second OK accepts it.
            Click(form, IDOK);
            Fill(form, "op", "op2", "op2", false, "");
            Click(form, IDOK);
        });
        Click(page.m_hWnd, CTVAccountManage::kModifyId);
        EXPECT_EQ(page.List().GetItemText(1, 1), "op");
        const auto& record = page.Users()[1];
        // "op" takes bytes 0 and 1; bytes 2 to 35 must be zero, or the tail of the longer name
        // would still be in the record.
        for (std::size_t i = 2; i < sizeof(record.name); ++i) {
            ASSERT_EQ(record.name[i], 0) << i;
        }
    });
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"admin", "op"}));
    EXPECT_STREQ(reinterpret_cast<const char*>(decoder_->Accounts()[1].data() + 48), "op2");

    OnAccounts([&](CTVAccountManage& page) {
        Select(page, 1);
        // Unlike the refusal for "admin" above, this box asks for confirmation, and its OK carries
        // out the deletion.
        modal.OnDialog(440, [](HWND box) {
            EXPECT_EQ(Text(box, 1803), "You will delete this user, Are you sure?");
            Click(box, IDOK);
        });
        Click(page.m_hWnd, CTVAccountManage::kDeleteId);
        EXPECT_EQ(page.List().GetItemCount(), 1);
    });
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"admin"}));
}

TEST_F(AccountPageTest, SixteenAccountsIsTheLimit) {
    OnAccounts([&](CTVAccountManage& page) {
        // Starts at 1 because "admin" already takes one place: 15 additions make 16 accounts.
        for (int i = 1; i < 16; ++i) {
            const std::string name = "user" + std::to_string(i);
            // The handler holds its own copy of the name and so does not depend on the loop's
            // variable when the form opens.
            modal.OnDialog(CUserInfomation::IDD, [name](HWND form) {
                Fill(form, name, "p", "p", false, "");
                Click(form, IDOK);
            });
            Click(page.m_hWnd, CTVAccountManage::kAddId);
        }
        EXPECT_EQ(page.List().GetItemCount(), 16);
        // At the limit the Add button itself is disabled, so a seventeenth account cannot be
        // started from the page.
        EXPECT_FALSE(page.GetDlgItem(CTVAccountManage::kAddId)->IsWindowEnabled());
    });
    // Read after the dialog has closed with OK: the full list has to reach the decoder, not just
    // fill the page.
    EXPECT_EQ(decoder_->Accounts().size(), 16u);
}

}  // namespace
