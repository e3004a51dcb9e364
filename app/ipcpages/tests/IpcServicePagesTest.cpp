// The PPPoE and DDNS, e-mail and UPnP tabs of the panel against a simulated camera.

#include <gtest/gtest.h>

#include "byteorder/LittleEndian.h"
#include "ipcpages/DdnsProviders.h"
#include "ipcpages/FtpPage.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/MailPage.h"
#include "ipcpages/PppoePage.h"
#include "ipcpages/UpnpPage.h"
#include "ipcpages/testing/IpcPageFixture.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Adds two helpers to the shared fixture: one brings a tab up with an empty write log, the other
// patches a single word of the camera's DDNS block. The tests drive controls by id, queue the
// expected message box before the press that raises it, then compare the bytes that reached the
// camera with a block built by hand.
class IpcServicePages : public IpcPageFixture {
protected:
    // A camera is entered only when the session has none, so a test may prepare its own camera
    // first, or call this repeatedly in a loop. The write log is cleared last, after the tab is
    // open, so that a later count of writes covers just the saves the test makes itself.
    template <class Page>
    Page& Open(int tab, IpcPageKind kind) {
        if (frame_->SessionDeviceId() == 0) {
            EnterNewCamera();
        }
        ChooseTab(tab);
        auto& page = PanelPage<Page>(kind);
        EXPECT_TRUE(Shown(page));
        ClearWrites();
        return page;
    }
    // Reads the camera's whole block, replaces four bytes in little-endian order and puts it back,
    // so the neighbouring fields keep their values. The page does not see the change until the tab
    // is chosen again. The offset is not checked: four bytes from it must lie inside the block.
    void SetDdnsWord(std::size_t offset, std::uint32_t value) {
        Bytes block = Camera().ConfigBlock(IPC_CFG_GET_DDNS);
        le::StoreU32(block.data() + offset, value);
        Camera().SetConfigBlock(IPC_CFG_GET_DDNS, block);
    }
};

}  // namespace

TEST_F(IpcServicePages, PppoeAccountTakesPrintableAsciiOnlyAndRestoresTheLastText) {
    auto& page = Open<CIPCPppoeDlg>(7, IpcPageKind::Pppoe);
    EXPECT_EQ(TextOf(page, 1803), "pppoe-user");
    EXPECT_EQ(TextOf(page, 1694), "127.0.0.2");
    EXPECT_FALSE(IsEnabled(page, 1694));
    EXPECT_FALSE(IsEnabled(page, 1803)) << "PPPoE is off";
    // The edit is disabled at this point, yet the typed text still goes through its checks. This
    // accepted text is the one that both refused inputs below must fall back to.
    Type(page, 1803, "dial-in");
    EXPECT_EQ(CIPCPppoeDlg::LastAcceptedAccount(), "dial-in");
    ExpectBox(979);
    Type(page, 1803, "拨号");
    EXPECT_EQ(TextOf(page, 1803), "dial-in");
    ExpectBox(979);
    // A tab character lies below the printable range, so the whole text is refused, not just the
    // one character.
    Type(page, 1803, "tab\there");
    EXPECT_EQ(TextOf(page, 1803), "dial-in");
    // The account field has 32 bytes, one of them for the terminator, so 40 letters become 31. No
    // box is queued: an overlong text is shortened rather than refused.
    Type(page, 1803, std::string(40, 'a'));
    EXPECT_EQ(TextOf(page, 1803), std::string(31, 'a')) << "cut to the field";
}

TEST_F(IpcServicePages, PppoeSaveChecksAndKeepsTheStoredBlock) {
    auto& page = Open<CIPCPppoeDlg>(7, IpcPageKind::Pppoe);
    // Copied before any edit, because it serves twice: as the base of the expected record and as
    // proof that a save leaves the page's own blocks alone.
    const Bytes stored(page.Blocks().begin(), page.Blocks().begin() + kCfgPppoeBytes);
    SetCheck(page, 1729, true);
    EXPECT_TRUE(IsEnabled(page, 1803));
    Type(page, 1803, "someone");
    Type(page, 1804, "typed");
    // With PPPoE switched on, an empty account stops the save: box 723 appears, nothing is written
    // and the button becomes usable again.
    Type(page, 1803, "");
    ExpectBox(723);
    Press(page, 1656);
    EXPECT_TRUE(WritesOf(IPC_CFG_SET_PPPOE).empty());
    EXPECT_TRUE(IsEnabled(page, 1656));
    // Shown again, it shows the stored block, not the edits.
    page.ShowWindow(SW_HIDE);
    page.ShowWindow(SW_SHOW);
    winui::test::Pump();
    EXPECT_EQ(TextOf(page, 1803), "pppoe-user");
    EXPECT_EQ(TextOf(page, 1804), "") << "the camera hands out no password";
    EXPECT_FALSE(IsChecked(page, 1729));

    SetCheck(page, 1729, true);
    Type(page, 1803, "someone");
    Type(page, 1804, "secret");
    ExpectBox(548);
    Press(page, 1656);
    const auto writes = WritesOf(IPC_CFG_SET_PPPOE);
    ASSERT_EQ(writes.size(), 1u);
    // Starting from the stored bytes instead of zeros makes the comparison cover the untouched
    // fields too. Only the switch at 4, the account at 8 and the password at 40 may differ.
    Bytes expected = stored;
    le::StoreU32(expected.data() + 4, 1);
    WriteTextField(expected.data() + 8, 32, "someone");
    WriteTextField(expected.data() + 40, 32, "secret");
    EXPECT_EQ(writes[0], expected);
    EXPECT_EQ(Bytes(page.Blocks().begin(), page.Blocks().begin() + kCfgPppoeBytes), stored);
}

TEST_F(IpcServicePages, DdnsStateProviderAndSuffix) {
    auto& page = Open<CIPCPppoeDlg>(7, IpcPageKind::Pppoe);
    EXPECT_EQ(TextOf(page, 1769), Lang(1143));
    EXPECT_EQ(Selection(page, 2218), 0);
    EXPECT_EQ(TextOf(page, 2224), kDdnsProviders[0].suffix);
    // Picking a provider changes the suffix at once, with no save or new read in between.
    Select(page, 2218, 3);
    EXPECT_EQ(TextOf(page, 2224), kDdnsProviders[3].suffix);

    struct State {
        std::uint32_t value;
        std::string text;
    };
    // The state is the word at offset 212. Four values have a text of their own; 0x1D000005, one
    // past them, and 7 must leave the label empty.
    const State states[] = {{0x1D000001, Lang(1022)}, {0x1D000002, Lang(1162)},
                            {0x1D000003, Lang(1163)}, {0x1D000004, Lang(1164)},
                            {0x1D000005, ""},         {7, ""}};
    for (const State& s : states) {
        SetDdnsWord(212, s.value);
        ChooseTab(7);
        EXPECT_EQ(TextOf(page, 1769), s.text) << std::hex << s.value;
    }
    // The stored provider counts from 1 while the list counts from 0, so 2 selects row 1, and 0
    // and 6 match no row. Each round first loads 2 to put a known suffix in the label; otherwise
    // the check that the label keeps its text would prove nothing.
    for (std::uint32_t provider : {0u, 6u}) {
        SetDdnsWord(8, 2);
        ChooseTab(7);
        EXPECT_EQ(TextOf(page, 2224), kDdnsProviders[1].suffix);
        SetDdnsWord(8, provider);
        ChooseTab(7);
        EXPECT_EQ(Selection(page, 2218), -1) << provider;
        EXPECT_EQ(TextOf(page, 2224), kDdnsProviders[1].suffix) << "the label keeps its text";
    }
}

TEST_F(IpcServicePages, DdnsSaveWritesThenShowsWhatTheCameraHolds) {
    auto& page = Open<CIPCPppoeDlg>(7, IpcPageKind::Pppoe);
    Type(page, 1876, "");
    ExpectBox(1069);
    Press(page, 2217);
    EXPECT_TRUE(WritesOf(IPC_CFG_SET_DDNS).empty());

    // This edit belongs to the PPPoE group on the same page. Saving DDNS must not store it, and
    // the read that follows replaces it with the camera's value.
    Type(page, 1803, "edited-but-unsaved");
    Type(page, 1876, "my.cam.example");
    Type(page, 1802, "abc");
    Type(page, 1768, "30");
    Select(page, 2218, 4);
    ExpectBox(548);
    Press(page, 2217);
    const auto writes = WritesOf(IPC_CFG_SET_DDNS);
    ASSERT_EQ(writes.size(), 1u);
    // A port text that is no number is sent as 0 and does not block the save. The edit later shows
    // "0" instead of "abc", which tells that the page was filled from the camera again. List row 4
    // likewise goes out as provider 5.
    EXPECT_EQ(le::LoadU32(writes[0].data() + 204), 0u) << "port abc";
    EXPECT_EQ(le::LoadU32(writes[0].data() + 208), 30u);
    EXPECT_EQ(le::LoadU32(writes[0].data() + 8), 5u);
    EXPECT_EQ(ReadTextField(writes[0].data() + 76, 128), "my.cam.example");
    // Re-read: the camera's values, the PPPoE group as stored.
    EXPECT_EQ(TextOf(page, 1802), "0");
    EXPECT_EQ(TextOf(page, 1876), "my.cam.example");
    EXPECT_EQ(TextOf(page, 1803), "pppoe-user");
    EXPECT_TRUE(IsEnabled(page, 2217));
}

TEST_F(IpcServicePages, MailChecksRunInOrder) {
    auto& page = Open<CIPCMailDlg>(10, IpcPageKind::Mail);
    EXPECT_EQ(TextOf(page, 1802), "127.0.0.1");
    EXPECT_EQ(TextOf(page, 1803), "25");
    EXPECT_EQ(TextOf(page, 1804), "camera@devsim.test");
    EXPECT_FALSE(Shown(*page.GetDlgItem(1857)));
    // One invalid input and the box it must raise. The flag empties the first recipient as well,
    // for rows whose result depends on the second one standing alone.
    struct Case {
        int edit;
        std::string text;
        int box;
        bool noFirstRecipient;
    };
    // Each row spoils one field of an otherwise valid form. 65536 is the first value too large for
    // a 16-bit port; the addresses fail either for a domain without a dot or for a doubled @ sign.
    const Case cases[] = {
        {1802, "", 1067, false},
        {1803, "", 806, false},
        {1803, "65536", 182, false},
        {1804, "", 1068, false},
        {1804, "camera@devsim", 1119, false},
        {1804, "camera@@devsim.test", 1119, false},
        {1806, "", 1070, true},  // both recipients empty
        {1806, "second@devsim", 1119, true},
        {1806, "second@@devsim.test", 1119, false},  // checked though the first is fine
        {1807, "", 1120, false},
        {1808, "", 723, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.edit << " '" << c.text << "'");
        ChooseTab(10);  // every field valid again
        // An empty second recipient is refused only when the first is empty too, so the first has
        // to be cleared before the button is pressed.
        if (c.noFirstRecipient) {
            Type(page, 1805, "");
        }
        Type(page, c.edit, c.text);
        ExpectBox(c.box);
        Press(page, 1656);
        // Nothing left pending means the queued box really came up, so a check that silently
        // passed would be caught here.
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_TRUE(IsEnabled(page, 1656));
    }
    EXPECT_TRUE(WritesOf(IPC_CFG_SET_SMTP).empty());
}

TEST_F(IpcServicePages, MailSaveReplacesTheWholeBlock) {
    // The block has to be changed before the page reads it, so the camera is entered here. Open
    // then finds a running session and does not enter another camera.
    Bytes block = [&] {
        EnterNewCamera();
        return Camera().ConfigBlock(IPC_CFG_GET_SMTP);
    }();
    block[1000] = 0x77;  // not a field of the page
    Camera().SetConfigBlock(IPC_CFG_GET_SMTP, block);
    auto& page = Open<CIPCMailDlg>(10, IpcPageKind::Mail);
    Type(page, 1805, "");
    Type(page, 1806, "second@devsim.test");
    // The sender is accepted in capitals and must be sent in capitals. Port 0 passes as well,
    // although an empty port is refused.
    Type(page, 1804, "CAMERA@DEVSIM.TEST");
    Type(page, 1803, "0");
    Type(page, 1810, "a subject");
    ExpectBox(548);
    Press(page, 1656);
    const auto writes = WritesOf(IPC_CFG_SET_SMTP);
    ASSERT_EQ(writes.size(), 1u);
    // Built from zeros, unlike the PPPoE record: the 0x77 planted at byte 1000 must not come back.
    // The text typed into 1810 has no place in the expected record either.
    Bytes expected(kCfgSmtpBytes, 0);
    le::StoreU32(expected.data() + 4, 1);
    le::StoreU16(expected.data() + 12, 0);
    WriteTextField(expected.data() + 16, 32, "mailer");
    // The password field as read: empty, so the camera keeps its own.
    WriteTextField(expected.data() + 80, 64, "127.0.0.1");
    WriteTextField(expected.data() + 368, 128, "second@devsim.test");
    WriteTextField(expected.data() + 1360, 32, "devsim camera");
    WriteTextField(expected.data() + 1392, 64, "CAMERA@DEVSIM.TEST");
    EXPECT_EQ(writes[0], expected);
}

// The camera never hands a password out: each page shows its password empty, a save with it
// empty keeps the camera's own, and a typed one replaces it.
TEST_F(IpcServicePages, PasswordsAreNotShownAndAnEmptyOneKeepsTheCamerasOwn) {
    // Describes one password: where it is typed, which button saves it, and where it lies. The
    // same offset and length are used for the block read and the block written.
    struct Case {
        const char* name;
        int tab;
        IpcPageKind kind;
        int edit;
        int save;
        std::uint32_t setId;
        std::uint32_t readId;
        std::size_t offset;
        std::size_t bytes;
        const char* stored;
    };
    const Case cases[] = {
        {"pppoe", 7, IpcPageKind::Pppoe, 1804, 1656, IPC_CFG_SET_PPPOE, IPC_CFG_GET_PPPOE, 40, 32,
         "pppoe-pass"},
        {"ddns", 7, IpcPageKind::Pppoe, 1806, 2217, IPC_CFG_SET_DDNS, IPC_CFG_GET_DDNS, 44, 32,
         "ddns-pass"},
        {"ftp", 9, IpcPageKind::Ftp, 1072, 1049, IPC_CFG_SET_FTP, IPC_CFG_GET_FTP, 108, 36,
         "ftp-pass"},
        {"mail", 10, IpcPageKind::Mail, 1809, 1656, IPC_CFG_SET_SMTP, IPC_CFG_GET_SMTP, 48, 32,
         "mail-pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three page types differ, so each branch is cast to CWnd& to give the conditional one
        // common type.
        CWnd& page =
            c.kind == IpcPageKind::Pppoe ? static_cast<CWnd&>(Open<CIPCPppoeDlg>(c.tab, c.kind))
            : c.kind == IpcPageKind::Ftp ? static_cast<CWnd&>(Open<CIPCFtpDlg>(c.tab, c.kind))
                                         : static_cast<CWnd&>(Open<CIPCMailDlg>(c.tab, c.kind));
        // Fetches the camera's block anew at each call, so the same check works before the save,
        // after it and after the typed password.
        auto stored = [&] {
            return ReadTextField(Camera().ConfigBlock(c.readId).data() + c.offset, c.bytes);
        };
        ASSERT_EQ(stored(), c.stored);
        EXPECT_EQ(TextOf(page, c.edit), "");

        ExpectBox(548);
        Press(page, c.save);
        EXPECT_EQ(modal.Pending(), 0u) << "saved without asking for the password";
        auto writes = WritesOf(c.setId);
        ASSERT_EQ(writes.size(), 1u);
        // The record goes out with an empty password field while the camera still holds its old
        // one, so it is the camera that keeps the password.
        EXPECT_EQ(ReadTextField(writes[0].data() + c.offset, c.bytes), "");
        EXPECT_EQ(stored(), c.stored);

        Type(page, c.edit, "typed-secret");
        ExpectBox(548);
        Press(page, c.save);
        EXPECT_EQ(stored(), "typed-secret");
        // Choosing the tab again must empty the edit, even though the camera now holds the
        // password just typed.
        ChooseTab(c.tab);
        EXPECT_EQ(TextOf(page, c.edit), "");
    }
}

TEST_F(IpcServicePages, UpnpShowsTheMappingStateAndSavesAZeroedRecord) {
    auto& page = Open<CIPCUpnpCfgDlg>(11, IpcPageKind::Upnp);
    for (int label : {2238, 2239, 2240}) {
        EXPECT_EQ(TextOf(page, label), Lang(1143));
    }
    Bytes block = Camera().ConfigBlock(IPC_CFG_GET_UPNP);
    le::StoreU16(block.data() + 66, 0);
    // Junk planted in two bytes that the save below must send as zero, which shows that the record
    // is not built on the block that was read.
    block[0] = block[70] = 0xEE;
    Camera().SetConfigBlock(IPC_CFG_GET_UPNP, block);
    ChooseTab(11);
    for (int label : {2238, 2239, 2240}) {
        EXPECT_EQ(TextOf(page, label), Lang(1142));
    }
    // Clearing the switch locks the address and port edits, but the texts typed into them
    // afterwards are still sent.
    SetCheck(page, 2227, false);
    for (int id : {1250, 2231, 1802, 1803, 1804, 1805, 1806, 1807, 1808}) {
        EXPECT_FALSE(IsEnabled(page, id)) << id;
    }
    Type(page, 1803, "70000");
    Type(page, 1806, "70000");
    Type(page, 1807, "");
    ExpectBox(548);
    Press(page, 2228);
    const auto writes = WritesOf(IPC_CFG_SET_UPNP);
    ASSERT_EQ(writes.size(), 1u);
    const Bytes& sent = writes[0];
    EXPECT_EQ(le::LoadU32(sent.data() + 4), 0u);
    // 70000 is 0x11170. The local port field is 32 bits wide and holds it whole; the remote one
    // keeps the low 16 bits, 0x1170, which is 4464. An empty port goes out as 0.
    EXPECT_EQ(le::LoadU32(sent.data() + 48), 70000u) << "local ports whole";
    EXPECT_EQ(le::LoadU16(sent.data() + 60), 70000 & 0xFFFF) << "remote ports cut to 16 bits";
    EXPECT_EQ(le::LoadU16(sent.data() + 62), 0);
    EXPECT_EQ(ReadTextField(sent.data() + 16, 32), "127.0.0.1");
    for (std::size_t i : {0u, 1u, 2u, 3u, 66u, 67u, 68u, 69u, 70u, 71u}) {
        EXPECT_EQ(sent[i], 0) << i;
    }
}

TEST_F(IpcServicePages, EnterOnTheUpnpPageHidesIt) {
    auto& page = Open<CIPCUpnpCfgDlg>(11, IpcPageKind::Upnp);
    // Sends the command that a dialog receives for the Enter key directly, so the result does not
    // depend on which control has the focus.
    page.SendMessage(WM_COMMAND, IDOK, 0);
    winui::test::Pump();
    EXPECT_FALSE(Shown(page));
}
