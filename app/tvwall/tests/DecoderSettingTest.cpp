// The decoder settings form: its checks in order, its defaults, and the pick from the search.

#include <string>

#include "SearchFixture.h"
#include "core/LangTable.h"
#include "tvwall/DecoderSetting.h"
#include "winui/testkit/Input.h"

namespace {

using namespace winui::test;

// Derives from SearchFixture because the pick test opens the search dialog from the form and needs
// a simulated decoder to answer it.
class DecoderSettingTest : public SearchFixture {
protected:
    void SetUp() override {
        SearchFixture::SetUp();
        // The expected messages are English, so the table has to be loaded before a form opens.
        GetLangTable().Load(CLangTable::kEnglishLanguageId);
    }

    static void Fill(HWND dialog, const std::string& name, const std::string& port,
                     const std::string& user, const std::string& password) {
        SetText(dialog, CDecoderSetting::kNameId, name);
        SetText(dialog, CDecoderSetting::kPortId, port);
        SetText(dialog, CDecoderSetting::kUserId, user);
        SetText(dialog, CDecoderSetting::kPasswordId, password);
    }
};

TEST_F(DecoderSettingTest, ChecksInOrderAndFocusesTheFieldThatFailed) {
    const std::string n63(63, 'n');
    const std::string n64(64, 'n');
    struct Case {
        std::string name, port, user, password;
        std::string message;  // empty: accepted
        int focus;
    };
    // Rows with several bad fields show the order: four empty fields must give the name message,
    // and "wall" with port and user both empty the port message. The limit is tried from both
    // sides, 63 characters accepted and 64 refused.
    const Case cases[] = {
        {"", "", "", "", "Decoder name can not be empty!", CDecoderSetting::kNameId},
        {n64, "8080", "admin", "", "Decoder name length exceeds the maximum length of 63!",
         CDecoderSetting::kNameId},
        // An empty port is refused before the user name is looked at.
        {"wall", "", "", "", "The port can not be empty!", CDecoderSetting::kPortId},
        {"wall", "8080", "", "", "User name can't be empty!", CDecoderSetting::kUserId},
        {"wall", "8080", n64, "", "User name length exceeds the maximum length of 63!",
         CDecoderSetting::kUserId},
        {"wall", "8080", "admin", n64, "Password length exceeds the maximum length of 63!",
         CDecoderSetting::kPasswordId},
        {n63, "8080", n63, n63, "", 0},
        {"wall", "6001", "admin", "", "", 0},  // an empty password passes
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.message.empty() ? "accepted " + test.name : test.message);
        CDecoderSetting form;
        std::string shown;
        bool focused = false;
        modal.OnDialog(CDecoderSetting::IDD, [&](HWND dialog) {
            Fill(dialog, test.name, test.port, test.user, test.password);
            if (test.message.empty()) {
                Click(dialog, IDOK);
                return;
            }
            // The message box comes up inside the click on OK, so its handler has to be queued
            // before that click.
            modal.OnDialog(440, [&](HWND box) {
                shown = Text(box, 1803);
                Click(box, IDOK);
            });
            Click(dialog, IDOK);
            EXPECT_TRUE(::IsWindowVisible(dialog));
            // A refused OK must leave the form open with the focus on the field at fault. The
            // focus is read before Cancel, which closes the form and makes DoModal return
            // IDCANCEL.
            focused = ::GetFocus() == ::GetDlgItem(dialog, test.focus);
            Click(dialog, IDCANCEL);
        });
        const INT_PTR result = form.DoModal();
        if (test.message.empty()) {
            EXPECT_EQ(result, IDOK);
            CString name, address, port, user, password;
            // Read after DoModal has returned, so the form must have kept its fields in the object
            // when OK was accepted.
            EXPECT_EQ(form.GetSettings(name, address, port, user, password), 1);
            EXPECT_EQ(name, test.name.c_str());
            EXPECT_EQ(address, "192.168.3.7");  // passed on as typed
            EXPECT_EQ(port, test.port.c_str());
            EXPECT_EQ(user, test.user.c_str());
            EXPECT_EQ(password, test.password.c_str());
        } else {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(shown, test.message);
            EXPECT_TRUE(focused);
        }
    }
}

TEST_F(DecoderSettingTest, OpensWithTheDefaultsEveryTime) {
    // The first opening is accepted with the name "changed". The second uses a new form object, so
    // seeing "decoder" again shows that accepted values do not carry over.
    for (int opening = 0; opening < 2; ++opening) {
        CDecoderSetting form;
        modal.OnDialog(CDecoderSetting::IDD, [&](HWND dialog) {
            EXPECT_EQ(Text(dialog, CDecoderSetting::kNameId), "decoder");
            EXPECT_EQ(Text(dialog, CDecoderSetting::kAddressId), "192.168.3.7");
            EXPECT_EQ(Text(dialog, CDecoderSetting::kPortId), "8080");
            EXPECT_EQ(Text(dialog, CDecoderSetting::kUserId), "admin");
            EXPECT_EQ(Text(dialog, CDecoderSetting::kPasswordId), "907381");
            EXPECT_TRUE(
                ::GetWindowLong(::GetDlgItem(dialog, CDecoderSetting::kPasswordId), GWL_STYLE) &
                ES_PASSWORD);
            SetText(dialog, CDecoderSetting::kNameId, "changed");
            Click(dialog, IDOK);
        });
        EXPECT_EQ(form.DoModal(), IDOK);
    }
}

TEST_F(DecoderSettingTest, APickFillsNameAddressAndPortOnly) {
    auto& decoder = AddDecoder("lobby", 0x33);
    decoder.SetReportedAddress("127.0.0.5");
    for (bool pick : {true, false}) {
        SCOPED_TRACE(pick ? "picked" : "search cancelled");
        CDecoderSetting form;
        modal.OnDialog(CDecoderSetting::IDD, [&](HWND dialog) {
            Fill(dialog, "mine", "7000", "viewer", "secret");
            SetText(dialog, CDecoderSetting::kAddressId, "10.1.2.3");
            modal.OnDialog(COnlineDecode::IDD, [&](HWND search) {
                // Two datagrams are awaited: the dialog's own probe looped back and the one
                // decoder's answer. After them row 0 is there to be selected.
                ASSERT_TRUE(Round(search, 2));
                SearchOf(search)->List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
                // The row is selected in both passes, so the cancelled one shows that a selection
                // without OK leaves the form as it was.
                Click(search, pick ? IDOK : IDCANCEL);
            });
            Click(dialog, CDecoderSetting::kOnlineDecodeId);
            EXPECT_EQ(Text(dialog, CDecoderSetting::kNameId), pick ? "lobby" : "mine");
            EXPECT_EQ(Text(dialog, CDecoderSetting::kAddressId), pick ? "127.0.0.5" : "10.1.2.3");
            EXPECT_EQ(Text(dialog, CDecoderSetting::kPortId),
                      pick ? std::to_string(decoder.Port()) : "7000");
            EXPECT_EQ(Text(dialog, CDecoderSetting::kUserId), "viewer");
            EXPECT_EQ(Text(dialog, CDecoderSetting::kPasswordId), "secret");
            Click(dialog, IDCANCEL);
        });
        form.DoModal();
    }
}

}  // namespace
