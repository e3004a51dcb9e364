// The UserAuth and System tabs of the panel against a simulated camera.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

#include "byteorder/LittleEndian.h"
#include "controls/testing/BoxAnswers.h"
#include "ipcpages/InfoPages.h"
#include "ipcpages/LocalMac.h"
#include "ipcpages/SystemPage.h"
#include "ipcpages/UserAuthPage.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "net/LocalAdapters.h"
#include "remotecfg/RemoteConfigTitle.h"
#include "winui/ProgressCtrl.h"
#include "winui/testkit/UiTest.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Drives the user, system and device-information pages of the camera panel by control id, then
// checks both what the page shows and the exact bytes the simulated camera received. Each
// fixture's Open enters a camera, brings its page up and hands it back; on the two tabs it also
// clears the recorded writes, so a test counts only its own. Configuration travels as fixed-size
// little-endian blocks, and the tests read fields from them by offset. An expected message box is
// queued before the press that raises it, and an empty pending queue afterwards shows that the box
// really came.
constexpr int kUserAuthTab = 12;

class IpcUserAuthPage : public IpcPageFixture {
protected:
    // The adapter source is shared by the whole process, so it is replaced before Open creates the
    // page and reset in TearDown. With it in place the page shows the fixed local MAC
    // 02:AB:00:10:CD:EF whatever network hardware the test machine has.
    void SetUp() override {
        IpcPageFixture::SetUp();
        net::SetAdapterSource([] {
            return std::optional<std::vector<net::Adapter>>{
                {{"eth0", false, {0x02, 0xAB, 0x00, 0x10, 0xCD, 0xEF}}}};
        });
    }
    void TearDown() override {
        net::SetAdapterSource({});
        IpcPageFixture::TearDown();
    }
    // The writes are cleared last, after the tab is shown, so that anything written while the page
    // came up is not counted. Tests such as the bad MAC one depend on this when they expect no
    // writes at all.
    CIPCUserAuthDlg& Open() {
        EnterNewCamera();
        ChooseTab(kUserAuthTab);
        auto& page = PanelPage<CIPCUserAuthDlg>(IpcPageKind::UserAuth);
        EXPECT_TRUE(Shown(page));
        ClearWrites();
        return page;
    }
    // For messages the page words itself; ExpectBox identifies its text by number instead.
    void ExpectLiteralBox(const std::string& text) {
        controls::test::AnswerWarning(modal, IDOK, text);
    }
    // Gives an empty block when nothing was written. Callers therefore assert the size of 96
    // before they read any field out of it.
    Bytes LastWrite() {
        auto writes = WritesOf(IPC_CFG_SET_USER_AUTH);
        return writes.empty() ? Bytes{} : writes.back();
    }
    // There is no bounds check here: the block must hold at least four bytes from the offset on.
    static std::uint32_t Word(const Bytes& block, std::size_t offset) {
        return le::LoadU32(block.data() + offset);
    }
    // Gives the camera a known slot through the frame's own write message. The 96 bytes are size
    // at 0, slot at 4, in-use flag at 8, name at 12, password at 44, rights at 76, a second flag
    // at 80, IPv4 address at 84 and MAC at 88, with the last two bytes left zero. The block lives
    // on this stack frame, which works because SendMessage returns only after the message is
    // handled. The write raises the success box, so that is queued first, and the write is then
    // cleared so the test's own save stands alone.
    void PutSlot(int slot, bool inUse, std::uint32_t rights, const char* name) {
        Bytes block(96, 0);
        le::StoreU32(block.data(), 96);
        le::StoreU32(block.data() + 4, static_cast<std::uint32_t>(slot));
        le::StoreU32(block.data() + 8, inUse ? 1 : 0);
        std::snprintf(reinterpret_cast<char*>(block.data() + 12), 32, "%s", name);
        // The password depends on the slot, so slot 3 holds "secret3"; the save test later looks
        // for exactly that text to show that an empty password did not overwrite it.
        std::snprintf(reinterpret_cast<char*>(block.data() + 44), 32, "secret%d", slot);
        le::StoreU32(block.data() + 76, rights);
        le::StoreU32(block.data() + 80, 1);
        const std::uint8_t address[4] = {10, 1, 2, 3};
        std::memcpy(block.data() + 84, address, 4);
        const std::uint8_t mac[6] = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5};
        std::memcpy(block.data() + 88, mac, 6);
        ExpectBox(548);
        frame_->SendMessage(WM_IPC_SET_USER_AUTH, 0, reinterpret_cast<LPARAM>(block.data()));
        ASSERT_EQ(WritesOf(IPC_CFG_SET_USER_AUTH).size(), 1u);
        ClearWrites();
    }
};

}  // namespace

// Colons and blanks both separate the pairs, in either letter case, but hyphens do not. An empty
// text is accepted and means six zero bytes, while a missing pair, a trailing separator, a non-hex
// digit or a half pair gives no value.
TEST(IpcUserAuthParsing, MacTextsAreSixHexPairs) {
    struct Case {
        const char* text;
        bool ok;
        std::array<std::uint8_t, 6> bytes;
    };
    const Case cases[] = {
        {"00:1a:2B:3c:4D:5e", true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"FF FF FF FF FF FF", true, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"", true, {}},
        {"00:1a:2B:3c:4D", false, {}},
        {"00:1a:2B:3c:4D:5e:", false, {}},
        {"00-1a-2B-3c-4D-5e", false, {}},
        {"0g:1a:2B:3c:4D:5e", false, {}},
        {"00:1a:2B:3c:4D:5", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto mac = ParseMacText(c.text);
        ASSERT_EQ(mac.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*mac, c.bytes);
        }
    }
    EXPECT_EQ(ParseHexByte("7f"), 0x7F);
    EXPECT_EQ(ParseHexByte("A0"), 0xA0);
    // The result is an int, so -1 for a bad digit cannot be confused with a byte from 0 to 255.
    EXPECT_EQ(ParseHexByte("x0"), -1);
}

TEST(IpcUserAuthParsing, LocalMacTextIsUpperCaseOrEmpty) {
    // Loopback is passed over for the first adapter with an address.
    net::SetAdapterSource([] {
        return std::optional<std::vector<net::Adapter>>{
            {{"lo", true, {}}, {"eth0", false, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}}}};
    });
    // The text starts out filled so that the failing calls below can show that they empty it and
    // do not just leave it alone. Two failures are told apart: no adapter list at all, and a list
    // holding nothing but loopback.
    std::string text = "old";
    EXPECT_TRUE(GetLocalMacText(text));
    EXPECT_EQ(text, "00:1A:2B:3C:4D:5E");
    net::SetAdapterSource([] { return std::optional<std::vector<net::Adapter>>{}; });
    EXPECT_FALSE(GetLocalMacText(text));
    EXPECT_EQ(text, "");
    text = "old";
    net::SetAdapterSource([] {
        return std::optional<std::vector<net::Adapter>>{{{"lo", true, {}}}};
    });
    EXPECT_FALSE(GetLocalMacText(text));
    EXPECT_EQ(text, "");
    // This test has no fixture to restore the shared adapter source, so it must do so itself
    // before other tests run.
    net::SetAdapterSource({});
}

TEST_F(IpcUserAuthPage, TheTabShowsSlotZeroWithItsRightsFixed) {
    CIPCUserAuthDlg& page = Open();
    const auto reads = Camera().ConfigReadRequests(IPC_CFG_GET_USER_AUTH);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back(), Bytes(96, 0)) << "slot 0 from an all-zero request";
    EXPECT_EQ(Selection(page, 2384), 0);
    EXPECT_EQ(TextOf(page, 2387), "admin");
    EXPECT_EQ(TextOf(page, 1803), "") << "the camera withholds passwords";
    EXPECT_TRUE(IsChecked(page, 2402));
    EXPECT_FALSE(IsEnabled(page, 2402));
    // For slot 0 the rights, the address and the MAC are all locked, as is the in-use box, even
    // though the rights boxes show as checked.
    for (int id : {2389, 2390, 2391, 2393, 2392, 2400}) {
        EXPECT_FALSE(IsEnabled(page, id)) << id;
    }
    EXPECT_TRUE(IsChecked(page, 2389) && IsChecked(page, 2390) && IsChecked(page, 2391));
    EXPECT_EQ(TextOf(page, 2400), "00:00:00:00:00:00");
    EXPECT_EQ(TextOf(page, 2401), "02:AB:00:10:CD:EF");
}

TEST_F(IpcUserAuthPage, SlotZeroAlwaysSavesEveryRight) {
    CIPCUserAuthDlg& page = Open();
    // Boxes cleared behind the page's back: the administrator still keeps them all.
    for (int id : {2389, 2390, 2391, 2393, 2402}) {
        SetCheck(page, id, false);
    }
    Type(page, 1803, "newpass");
    ExpectBox(548);
    Press(page, 2397);
    const Bytes sent = LastWrite();
    ASSERT_EQ(sent.size(), 96u);
    EXPECT_EQ(Word(sent, 0), 96u);
    EXPECT_EQ(Word(sent, 4), 0u);
    EXPECT_EQ(Word(sent, 8), 1u);
    // 7 is all three rights bits, 1 + 2 + 4, sent although every box was cleared just before the
    // save.
    EXPECT_EQ(Word(sent, 76), 7u);
    EXPECT_EQ(Word(sent, 80), 1u);
    // Save checks the boxes again and also leaves them enabled, unlike the locked state in which
    // the tab opened.
    for (int id : {2389, 2390, 2391, 2393}) {
        EXPECT_TRUE(IsChecked(page, id)) << id;
        EXPECT_TRUE(IsEnabled(page, id)) << id;
    }
    const Bytes stored = Camera().UserAuthSlot(0);
    EXPECT_STREQ(reinterpret_cast<const char*>(stored.data() + 44), "newpass");
    EXPECT_EQ(le::LoadU32(page.Block().data() + 76), 7u)
        << "the page's own block is not changed by Save";
}

TEST_F(IpcUserAuthPage, AnotherSlotIsReadAndSavedWithItsRestrictions) {
    CIPCUserAuthDlg& page = Open();
    // Rights 0x5 is binary 101: the first and third bits are set, so boxes 2389 and 2391 come up
    // checked and 2390 clear. Checking 2390 further down adds the middle bit, 5 + 2 = 7, which is
    // the value the save must send.
    PutSlot(3, true, 0x5, "viewer");
    Select(page, 2384, 3);
    const auto reads = Camera().ConfigReadRequests(IPC_CFG_GET_USER_AUTH);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(Word(reads.back(), 0), 96u);
    EXPECT_EQ(Word(reads.back(), 4), 3u);
    EXPECT_EQ(TextOf(page, 2387), "viewer");
    EXPECT_TRUE(IsEnabled(page, 2402));
    EXPECT_TRUE(IsEnabled(page, 2389));
    EXPECT_TRUE(IsChecked(page, 2389));
    EXPECT_FALSE(IsChecked(page, 2390));
    EXPECT_TRUE(IsChecked(page, 2391));
    EXPECT_EQ(TextOf(page, 2392), "10.1.2.3");
    EXPECT_EQ(TextOf(page, 2400), "a0:b1:c2:d3:e4:f5");

    SetCheck(page, 2390, true);
    SetAddress(page, 2392, "192.168.1.10");
    Type(page, 2400, "00:1a:2B:3c:4D:5e");
    ExpectBox(548);
    Press(page, 2397);
    Bytes sent = LastWrite();
    ASSERT_EQ(sent.size(), 96u);
    EXPECT_EQ(Word(sent, 4), 3u);
    EXPECT_EQ(Word(sent, 8), 1u);
    EXPECT_EQ(Word(sent, 76), 7u);
    EXPECT_EQ(Bytes(sent.begin() + 84, sent.begin() + 88), (Bytes{0xC0, 0xA8, 0x01, 0x0A}));
    EXPECT_EQ(Bytes(sent.begin() + 88, sent.begin() + 96),
              (Bytes{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0}));
    EXPECT_EQ(Bytes(sent.begin() + 44, sent.begin() + 45), Bytes{0}) << "empty password";
    const Bytes stored = Camera().UserAuthSlot(3);
    EXPECT_STREQ(reinterpret_cast<const char*>(stored.data() + 44), "secret3")
        << "an empty password keeps the camera's";

    // Read back: the MAC comes back in lower case.
    Select(page, 2384, 0);
    // The detour through slot 0 is what forces a new read. Choosing the slot already shown sends
    // no request and only clears the edits, so the texts below could not come from the camera
    // without it.
    Select(page, 2384, 3);
    EXPECT_EQ(TextOf(page, 2400), "00:1a:2b:3c:4d:5e");
    EXPECT_EQ(TextOf(page, 2392), "192.168.1.10");

    // Not in use: no rights, whatever the boxes show.
    SetCheck(page, 2402, false);
    EXPECT_FALSE(IsEnabled(page, 2389));
    ExpectBox(548);
    Press(page, 2397);
    sent = LastWrite();
    ASSERT_EQ(sent.size(), 96u);
    EXPECT_EQ(Word(sent, 8), 0u);
    EXPECT_EQ(Word(sent, 76), 0u);
    EXPECT_EQ(Word(sent, 80), 0u);
}

TEST_F(IpcUserAuthPage, TheShownSlotSendsNothingAndAFailedReadKeepsTheBlock) {
    CIPCUserAuthDlg& page = Open();
    const std::size_t readsBefore = Camera().ConfigReadRequests(IPC_CFG_GET_USER_AUTH).size();
    Select(page, 2384, 0);
    EXPECT_EQ(Camera().ConfigReadRequests(IPC_CFG_GET_USER_AUTH).size(), readsBefore);
    EXPECT_EQ(TextOf(page, 2387), "") << "only the edits are cleared";

    // A full copy is compared after the refused read, because the page must go on holding slot 0's
    // block byte for byte even though the list now stands on slot 5 and the edits are empty.
    const Bytes before(page.Block().begin(), page.Block().end());
    Camera().RefuseNext(IPC_CFG_GET_USER_AUTH);
    ExpectLiteralBox("Get param error!");
    Select(page, 2384, 5);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_EQ(Bytes(page.Block().begin(), page.Block().end()), before);
    EXPECT_EQ(TextOf(page, 2387), "");
    EXPECT_EQ(TextOf(page, 1803), "");
}

TEST_F(IpcUserAuthPage, ABadMacIsRefusedAndAFailedWriteKeepsTheValues) {
    CIPCUserAuthDlg& page = Open();
    Type(page, 2400, "00:1a:2B");
    ExpectLiteralBox("MAC format error!");
    Press(page, 2397);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_TRUE(WritesOf(IPC_CFG_SET_USER_AUTH).empty());
    // Save stays available after the refusal, so the operator can correct the MAC and press it
    // again.
    EXPECT_TRUE(IsEnabled(page, 2397));

    Type(page, 2400, "00:00:00:00:00:01");
    Type(page, 2387, "root");
    Camera().RefuseNext(IPC_CFG_SET_USER_AUTH);
    ExpectBox(183);
    Press(page, 2397);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_EQ(TextOf(page, 2387), "root");
    EXPECT_EQ(TextOf(page, 2400), "00:00:00:00:00:01");
}

namespace {

constexpr int kSystemTab = 13;

class IpcSystemPage : public IpcPageFixture {
protected:
    CIPCSysCfgDlg& Open() {
        EnterNewCamera();
        ChooseTab(kSystemTab);
        auto& page = PanelPage<CIPCSysCfgDlg>(IpcPageKind::System);
        EXPECT_TRUE(Shown(page));
        ClearWrites();
        return page;
    }
    // Sets the date and the time of day through two separate pickers. It returns void because the
    // ASSERT macros leave a function with a plain return; a failure here ends only this helper,
    // not the calling test.
    static void PickDateTime(CWnd& page, WORD year, WORD month, WORD day, WORD hour, WORD minute,
                             WORD second) {
        SYSTEMTIME date{};
        date.wYear = year;
        date.wMonth = month;
        date.wDay = day;
        auto* datePicker = static_cast<CDateTimeCtrl*>(page.GetDlgItem(1808));
        ASSERT_NE(datePicker, nullptr);
        ASSERT_TRUE(datePicker->SetTime(&date));
        SYSTEMTIME time = date;
        time.wHour = hour;
        time.wMinute = minute;
        time.wSecond = second;
        auto* timePicker = static_cast<CDateTimeCtrl*>(page.GetDlgItem(1810));
        ASSERT_NE(timePicker, nullptr);
        // A different date on the time picker: only its time of day counts.
        time.wYear = 2012;
        // 2012 is a leap year, so the 29 February of the 2024 case is still a real date on this
        // picker.
        ASSERT_TRUE(timePicker->SetTime(&time));
    }
};

// Reads the block as a signed 64-bit little-endian count. It needs eight bytes, which the caller
// asserts first.
std::int64_t ClockSeconds(const Bytes& write) {
    return static_cast<std::int64_t>(le::LoadU64(write.data()));
}

}  // namespace

TEST_F(IpcSystemPage, TheTabShowsZoneNtpVersionAndMobileId) {
    CIPCSysCfgDlg& page = Open();
    EXPECT_EQ(Selection(page, 2419), 27);
    EXPECT_EQ(TextOf(page, 2419), CIpcPage::Lang(539));
    EXPECT_TRUE(IsChecked(page, 2418));
    EXPECT_TRUE(IsEnabled(page, 1802));
    EXPECT_EQ(TextOf(page, 1802), "127.0.0.1");
    EXPECT_EQ(TextOf(page, 1803), "123");
    EXPECT_EQ(TextOf(page, 1804), "24");
    EXPECT_EQ(TextOf(page, 2415), "IPC-DEVSIM-V2.6.1") << "second text, hyphen, first";
    EXPECT_EQ(TextOf(page, 2417), "MOB-0001");
    EXPECT_FALSE(Shown(*page.GetDlgItem(2413))) << "progress hidden while idle";

    // Address, port and interval can be edited only while the NTP box is checked.
    SetCheck(page, 2418, false);
    for (int id : {1802, 1803, 1804}) {
        EXPECT_FALSE(IsEnabled(page, id)) << id;
    }
}

TEST_F(IpcSystemPage, SaveWritesZoneAndNtpAsTheBoxSays) {
    CIPCSysCfgDlg& page = Open();
    Select(page, 2419, 31);
    Type(page, 1802, "ntp.devsim.test");
    Type(page, 1803, "70123");  // low 16 bits kept
    // Only the leading digits count, so "12h" is sent as 12. The port above is cut to 16 bits:
    // 70123 - 65536 = 4587.
    Type(page, 1804, "12h");
    ExpectBox(548);
    Press(page, 2409);
    auto zones = WritesOf(IPC_CFG_SET_TIME_ZONE);
    auto ntps = WritesOf(IPC_CFG_SET_NTP);
    ASSERT_EQ(zones.size(), 1u);
    ASSERT_EQ(ntps.size(), 1u);
    // The zone block is 68 bytes: its own size, then the index of the chosen entry, then zeros.
    // Comparing whole blocks also proves that nothing else is filled in.
    Bytes zone(68, 0);
    le::StoreU32(zone.data(), 68);
    le::StoreU32(zone.data() + 4, 31);
    EXPECT_EQ(zones[0], zone);
    EXPECT_STREQ(reinterpret_cast<const char*>(ntps[0].data() + 4), "ntp.devsim.test");
    EXPECT_EQ(le::LoadU16(ntps[0].data() + 74), 70123 & 0xFFFF);
    // In the NTP block the address text starts at 4, the 16-bit interval is at 68, the on flag is
    // the byte at 70 and the 16-bit port is at 74.
    EXPECT_EQ(le::LoadU16(ntps[0].data() + 68), 12);
    EXPECT_EQ(ntps[0][70], 1);

    // Port 123, interval 24 at their offsets; then NTP off: only the size is left.
    Type(page, 1803, "123");
    Type(page, 1804, "24");
    ExpectBox(548);
    Press(page, 2409);
    ntps = WritesOf(IPC_CFG_SET_NTP);
    // The writes are not cleared between saves in this test, so the list grows and each save is
    // found at the next index.
    ASSERT_EQ(ntps.size(), 2u);
    EXPECT_EQ(le::LoadU16(ntps[1].data() + 74), 123);
    EXPECT_EQ(le::LoadU16(ntps[1].data() + 68), 24);

    SetCheck(page, 2418, false);
    ExpectBox(548);
    Press(page, 2409);
    ntps = WritesOf(IPC_CFG_SET_NTP);
    ASSERT_EQ(ntps.size(), 3u);
    Bytes sizeOnly(84, 0);
    le::StoreU32(sizeOnly.data(), 84);
    EXPECT_EQ(ntps[2], sizeOnly);

    // A refused write reports failure and keeps the operator's values.
    Camera().RefuseNext(IPC_CFG_SET_NTP);
    // Refusing the NTP block alone is enough for the whole save to report failure.
    ExpectBox(183);
    Press(page, 2409);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_FALSE(IsChecked(page, 2418));
    EXPECT_EQ(Selection(page, 2419), 31);
}

TEST_F(IpcSystemPage, TheClockIsSentAsSecondsOfUtcPlusEight) {
    CIPCSysCfgDlg& page = Open();
    // The simulated camera's time source is held at zero, so its clock cannot move on between the
    // write and the comparison with the picked time.
    Camera().SetClockSource([] { return std::int64_t{0}; });
    struct Case {
        WORD year, month, day, hour, minute, second;
        std::int64_t seconds;
    };
    // The picked time is read as UTC+8 whatever zone the page shows. 08:00 on 1 January 1970 is
    // therefore 0, and midnight on 1 January 2000 is 946684800 - 28800 = 946656000.
    const Case cases[] = {
        {1970, 1, 1, 8, 0, 0, 0},
        {2000, 1, 1, 0, 0, 0, 946656000},
        {2024, 2, 29, 23, 59, 59, 1709222399},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        ClearWrites();
        PickDateTime(page, c.year, c.month, c.day, c.hour, c.minute, c.second);
        ExpectBox(548);
        Press(page, 2345);
        const auto writes = WritesOf(IPC_CFG_SET_CLOCK);
        ASSERT_EQ(writes.size(), 1u);
        ASSERT_EQ(writes[0].size(), 8u);
        EXPECT_EQ(ClockSeconds(writes[0]), c.seconds);
        // The camera's wall clock is the picked time again.
        const std::array<std::int32_t, 6> picked = {c.year, c.month,  c.day,
                                                    c.hour, c.minute, c.second};
        EXPECT_EQ(Camera().Clock(), picked);
    }
}

TEST_F(IpcSystemPage, RestartAndFactoryResetAreSentAtOnce) {
    CIPCSysCfgDlg& page = Open();
    ExpectBox(548);
    Press(page, 2348);
    EXPECT_EQ(modal.Pending(), 0u) << "no question first";
    EXPECT_EQ(WritesOf(IPC_CFG_RESTART).size(), 1u);

    Camera().RefuseNext(IPC_CFG_RESTART);
    ExpectBox(183);
    Press(page, 2348);
    EXPECT_EQ(modal.Pending(), 0u);

    // The factory reset brings the camera's blocks back to their defaults.
    Bytes zone = Camera().ConfigBlock(IPC_CFG_GET_TIME_ZONE);
    // Zone 3 differs from the default 27, so finding 27 after the reset shows that the camera
    // really restored its block.
    le::StoreU32(zone.data() + 4, 3);
    Camera().SetConfigBlock(IPC_CFG_GET_TIME_ZONE, zone);
    ExpectBox(548);
    Press(page, 2350);
    EXPECT_EQ(WritesOf(IPC_CFG_FACTORY_RESET).size(), 1u);
    EXPECT_EQ(le::LoadU32(Camera().ConfigBlock(IPC_CFG_GET_TIME_ZONE).data() + 4), 27u);
}

namespace {

class IpcInfoPages : public IpcPageFixture {
protected:
    // A camera is entered only when the frame has no session yet. Later calls in a test keep the
    // same session, which lets them check what the frame remembers from one opening of a page to
    // the next.
    void Open(UINT message) {
        if (frame_->SessionDeviceId() == 0) {
            EnterNewCamera();
        }
        frame_->SendMessage(message, 0, 0);
        winui::test::Pump();
    }
};

}  // namespace

TEST_F(IpcInfoPages, VersionQueryIsShownAndKeptForTheNextOpening) {
    Open(WM_IPC_OPEN_VERSION);
    CIPCVersionInfoDlg& page = frame_->FrameVersionPage();
    ASSERT_TRUE(Shown(page));
    EXPECT_EQ(TextOf(page, 1797), "") << "nothing queried yet";
    Press(page, 1684);
    EXPECT_EQ(TextOf(page, 1797), "V1.2.3 devsim");
    EXPECT_EQ(TextOf(page, 1865), "2024-05-06 07:08");
    EXPECT_EQ(TextOf(page, 1864), "2.4");

    // Another page, then back: the last result is shown without a query.
    Open(WM_IPC_OPEN_RESTART);
    EXPECT_FALSE(Shown(page));
    // The count is taken after the first query and compared after reopening, so the same text with
    // an unchanged count means it came from what was kept.
    const int queries = Camera().CountReceived(camproto::CAM_CMD_GET_VERSION);
    Open(WM_IPC_OPEN_VERSION);
    EXPECT_TRUE(Shown(page));
    EXPECT_EQ(TextOf(page, 1797), "V1.2.3 devsim");
    EXPECT_EQ(Camera().CountReceived(camproto::CAM_CMD_GET_VERSION), queries);

    // A failed query leaves the page as it was.
    Camera().SetFault(devsim::CameraFault::Silent, true);
    ExpectBox(181);
    Press(page, 1684);
    Camera().SetFault(devsim::CameraFault::Silent, false);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_EQ(TextOf(page, 1797), "V1.2.3 devsim");
}

TEST_F(IpcInfoPages, RunStateShowsLoadRunningTimeAndDisk) {
    Open(WM_IPC_OPEN_RUN_STATE);
    CIPCDevRunStateDlg& page = frame_->FrameRunStatePage();
    ASSERT_TRUE(Shown(page));
    Press(page, 1857);
    EXPECT_EQ(TextOf(page, 1853), "12%");
    EXPECT_EQ(TextOf(page, 1854), "30%");
    EXPECT_EQ(TextOf(page, 1856), "2.00GB");

    // The record is put straight into the page, without asking the camera, to test the formatting
    // alone. Fields left at zero must show as such, hence the "0%" below.
    std::array<std::uint8_t, kRunStateBytes> record{};
    le::StoreU32(record.data() + 4, 26);
    le::StoreU32(record.data() + 8, 5);
    le::StoreU64(record.data() + 44, 3ull << 29);  // 1.5 × 2^30
    page.SetParamBlock(record.data(), record.size());
    page.FillControls();
    std::string running = CIpcPage::Lang(121);
    // Each replacement uses up the first remaining "%d", so the order matters: 26 from offset 4
    // goes in first, then 5 from offset 8. The language text must hold both placeholders, since
    // replacing at a position that was not found throws.
    running.replace(running.find("%d"), 2, "26");
    running.replace(running.find("%d"), 2, "5");
    EXPECT_EQ(TextOf(page, 1855), running);
    EXPECT_EQ(TextOf(page, 1856), "1.50GB");
    EXPECT_EQ(TextOf(page, 1853), "0%");
}

TEST_F(IpcInfoPages, DeviceNamesAreSavedAndHandedBack) {
    Open(WM_IPC_OPEN_DEVICE_INFO);
    CIPCDevInfoDlg& page = frame_->FrameDeviceInfoPage();
    ASSERT_TRUE(Shown(page));
    Press(page, 1684);
    const Bytes held = Camera().Parameter(IPC_PARAM_DEVICE_INFO);
    EXPECT_EQ(TextOf(page, 1802), reinterpret_cast<const char*>(held.data()));
    EXPECT_NE(TextOf(page, 1802), "");
    Type(page, 1802, "gate");
    Type(page, 1803, "door");
    ExpectBox(548);
    Press(page, 1656);
    const Bytes stored = Camera().Parameter(IPC_PARAM_DEVICE_INFO);
    ASSERT_EQ(stored.size(), 96u);
    EXPECT_STREQ(reinterpret_cast<const char*>(stored.data()), "gate");
    EXPECT_STREQ(reinterpret_cast<const char*>(stored.data() + 32), "door");
    // Only the two 32-byte names are used; the last third of the 96-byte record must go out as
    // zeros.
    EXPECT_EQ(Bytes(stored.begin() + 64, stored.end()), Bytes(32, 0));
    EXPECT_STREQ(reinterpret_cast<const char*>(page.Record().data()), "gate");

    // Reopened: the frame's copy, no query.
    Type(page, 1802, "typed");
    Open(WM_IPC_OPEN_VERSION);
    Open(WM_IPC_OPEN_DEVICE_INFO);
    // The unsaved "typed" is lost on leaving; what returns is the last saved name.
    EXPECT_EQ(TextOf(page, 1802), "gate");
}

TEST_F(IpcInfoPages, RestartAndDefaultsOnlyAfterOk) {
    struct Case {
        UINT open;
        int button;
        std::uint16_t command;
        int result;
    };
    const Case cases[] = {
        {WM_IPC_OPEN_RESTART, 1843, camproto::CAM_CMD_RESTART, 135},
        {WM_IPC_OPEN_DEFAULT, 1805, camproto::CAM_CMD_DEFAULT_SETTING, 137},
        {WM_IPC_OPEN_DEFAULT, 1839, camproto::CAM_CMD_FACTORY_SETTING, 137},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Open(c.open);
        // The two pages are of different types, so both are cast to their common base to give the
        // conditional one type.
        CDialog& page = c.open == WM_IPC_OPEN_RESTART
                            ? static_cast<CDialog&>(frame_->FrameRestartPage())
                            : static_cast<CDialog&>(frame_->FrameDefaultPage());
        ASSERT_TRUE(Shown(page));
        const int before = Camera().CountReceived(c.command);
        ExpectQuestion(139, IDCANCEL);
        Press(page, c.button);
        EXPECT_EQ(Camera().CountReceived(c.command), before) << "Cancel sends nothing";
        ExpectQuestion(139, IDOK);
        ExpectBox(c.result);
        Press(page, c.button);
        EXPECT_EQ(modal.Pending(), 0u);
        // Counting one more than before covers both presses: the cancelled one sent nothing and
        // the confirmed one sent the command exactly once.
        EXPECT_EQ(Camera().CountReceived(c.command), before + 1);
    }
}

TEST_F(IpcSystemPage, ARefusedUpgradeReportsItAndStaysIdle) {
    CIPCSysCfgDlg& page = Open();
    // Nothing happens without a readable file.
    Type(page, 1805, "");
    Press(page, 2347);
    Type(page, 1805, "/nonexistent/firmware.tar");
    Press(page, 2347);
    EXPECT_TRUE(TakeBoxTexts().empty());

    const std::string path = ::testing::TempDir() + "/ipc-system-firmware.tar";
    {
        std::ofstream file(path, std::ios::binary);
        // The size is 39 blocks of 25600 bytes plus one byte, 998401 in all. The bar's upper limit
        // is expected to be 39, so the odd byte does not add a step. The enclosing braces close
        // the file, so all of it is written before the page opens it.
        file << std::string(39 * 25600 + 1, 'x');
    }
    Type(page, 1805, path);
    // The camera refuses the upload; the page's next poll reads the failure and says so.
    devsim::UpgradeOptions refusing;
    refusing.refuse = true;
    Camera().SetUpgradeOptions(refusing);
    ExpectBox(128);
    Press(page, 2347);
    // The failure is found by a later poll and not inside the press, so messages have to be pumped
    // until the box has been answered.
    EXPECT_TRUE(winui::test::PumpUntil([&] { return modal.Pending() == 0u; }, 15000));
    auto* progress = static_cast<CProgressCtrl*>(page.GetDlgItem(2413));
    ASSERT_NE(progress, nullptr);
    int lower = -1;
    int upper = -1;
    progress->GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 39);
    EXPECT_FALSE(page.Upgrading());
    EXPECT_FALSE(Shown(*progress));
    EXPECT_TRUE(IsEnabled(page, 2346));
    EXPECT_EQ(TextOf(page, 2347), CIpcPage::Lang(853));
    std::remove(path.c_str());
}
