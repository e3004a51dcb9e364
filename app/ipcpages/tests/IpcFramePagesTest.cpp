// The frame's side of the camera pages against a simulated camera: its queries, parameter
// saves and commands, its cache, the camera menu and breadcrumb, and the pages only the frame
// holds (Wi-Fi, DDNS parameters).

#include <gtest/gtest.h>

#include <cstring>

#include "byteorder/LittleEndian.h"
#include "camproto/CameraProtocol.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "winui/ListCtrl.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Fills a block with seed + 13 * i, cut to a byte: seed 1 gives 1, 14, 27 and so on. Neighbouring
// bytes differ, so a block copied from or to a shifted offset does not compare equal.
Bytes Pattern(std::size_t bytes, std::uint8_t seed) {
    Bytes block(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        block[i] = static_cast<std::uint8_t>(seed + i * 13);
    }
    return block;
}

class IpcFramePages : public IpcPageFixture {
protected:
    // The record travels as a bare address in lParam, and the frame reads or fills it in place.
    // SendMessage returns after the handler has run, so a local buffer in the test is enough.
    // Commands without a record pass nullptr.
    LRESULT Send(UINT message, void* record, WPARAM wParam = 0) {
        LRESULT result = frame_->SendMessage(message, wParam, reinterpret_cast<LPARAM>(record));
        winui::test::Pump();
        return result;
    }
};

struct Query {
    UINT message;
    std::uint32_t id;
    std::size_t bytes;
    // Tells where the 4-byte success flag sits: in front of the block when true, right behind it
    // when false.
    bool flagFirst;
};
// The order counts, because the refused read below picks the DDNS row by its index, 4.
const Query kQueries[] = {
    {WM_IPC_GET_NETWORK, IPC_PARAM_NETWORK, kParamNetworkBytes, true},
    {WM_IPC_GET_PTZ, IPC_PARAM_PTZ, kParamPtzBytes, true},
    {WM_IPC_GET_DEVICE_INFO, IPC_PARAM_DEVICE_INFO, kParamDeviceInfoBytes, false},
    {WM_IPC_GET_PPPOE, IPC_PARAM_PPPOE, kParamPppoeBytes, false},
    {WM_IPC_GET_DDNS, IPC_PARAM_DDNS, kParamDdnsBytes, false},
    {WM_IPC_GET_AUDIO, IPC_PARAM_AUDIO, kParamAudioBytes, false},
    {WM_IPC_GET_ISP, IPC_PARAM_ISP, kParamIspBytes, false},
    {WM_IPC_GET_DOME_ISP, IPC_PARAM_DOME_ISP, kParamDomeIspBytes, false},
    {WM_IPC_GET_IR_LIGHT, IPC_PARAM_IR_LIGHT, kParamIrLightBytes, false},
    {WM_IPC_GET_PTZ_ADVANCE, IPC_PARAM_PTZ_ADVANCE, kParamPtzAdvanceBytes, false},
    {WM_IPC_GET_CAPTURE, IPC_PARAM_CAPTURE, kParamCaptureBytes, false},
};

struct Save {
    UINT message;
    std::uint32_t id;
    std::size_t bytes;
};
// The refused save below picks the audio row by its index, 1, so new rows belong at the end.
const Save kSaves[] = {
    {WM_IPC_SET_DEVICE_INFO, IPC_PARAM_DEVICE_INFO, kParamDeviceInfoBytes},
    {WM_IPC_SET_AUDIO, IPC_PARAM_AUDIO, kParamAudioBytes},
    {WM_IPC_SET_ISP, IPC_PARAM_ISP, kParamIspBytes},
    {WM_IPC_SET_CAPTURE, IPC_PARAM_CAPTURE, kParamCaptureBytes},
    {WM_IPC_SET_DOME_ISP, IPC_PARAM_DOME_ISP, kParamDomeIspBytes},
    {WM_IPC_SET_IR_LIGHT, IPC_PARAM_IR_LIGHT, kParamIrLightBytes},
    {WM_IPC_SET_PTZ_ADVANCE, IPC_PARAM_PTZ_ADVANCE, kParamPtzAdvanceBytes},
};

}  // namespace

TEST_F(IpcFramePages, QueriesSetTheFlagAndCacheTheBlock) {
    EnterNewCamera();
    for (const Query& q : kQueries) {
        SCOPED_TRACE(q.message);
        // The seed comes from the message number, so blocks for different queries are filled
        // differently and a mixed-up id is noticed.
        const Bytes pattern = Pattern(q.bytes, static_cast<std::uint8_t>(q.message));
        Camera().SetParameter(q.id, pattern);
        Bytes stored = pattern;  // what the camera hands out: never a password
        if (q.id == IPC_PARAM_DDNS) {
            // Bytes 204 to 267 are the 64-byte DDNS password. The simulator blanks them on a read,
            // so both the record and the cache must hold zeros there.
            std::fill(stored.begin() + 204, stored.begin() + 268, 0);
        }
        // The extra 4 bytes are for the flag, which lies outside the block's own size.
        Bytes record(q.bytes + 4, 0xCC);
        std::memset(record.data(), 0, record.size());
        Send(q.message, record.data());
        // With the flag in front, the block starts at 4 and the flag at 0. With the flag behind,
        // the block starts at 0 and the flag at q.bytes.
        const std::size_t block = q.flagFirst ? 4 : 0;
        const std::size_t flag = q.flagFirst ? 0 : q.bytes;
        EXPECT_EQ(LoadI32(record.data() + flag), 1);
        EXPECT_EQ(Bytes(record.begin() + block, record.begin() + block + q.bytes), stored);
        ASSERT_TRUE(frame_->CameraCache().Has(q.id));
        EXPECT_EQ(*frame_->CameraCache().Find(q.id), stored);
    }
    EXPECT_TRUE(modal.History().empty()) << "a query shows no box";

    // A refused read: flag 0, cache as it was.
    const Query& q = kQueries[4];
    const Bytes cached = *frame_->CameraCache().Find(q.id);
    Camera().RefuseNext(q.id, devsim::ConfigRequest::Get);
    Bytes record(q.bytes + 4, 0);
    Send(q.message, record.data());
    // For DDNS the flag follows the block. The cached copy must survive the failure, as it still
    // holds the last values that were really read.
    EXPECT_EQ(LoadI32(record.data() + q.bytes), 0);
    EXPECT_EQ(*frame_->CameraCache().Find(q.id), cached);
}

TEST_F(IpcFramePages, TwoBlockQueriesNeedBothReads) {
    EnterNewCamera();
    // Different seeds keep the two blocks apart, so a frame that put the main block in the extra
    // part would fail the comparison.
    Camera().SetParameter(IPC_PARAM_RECORD, Pattern(kParamRecordBytes, 1));
    Camera().SetParameter(IPC_PARAM_RECORD_EXTRA, Pattern(kParamRecordExtraBytes, 2));
    IpcRecordRequest record{};
    Send(WM_IPC_GET_RECORD, &record);
    EXPECT_EQ(record.Flag(), 1);
    EXPECT_EQ(Bytes(record.extra, record.extra + kParamRecordExtraBytes),
              Pattern(kParamRecordExtraBytes, 2));
    // Only the second of the two reads is refused. The flag must still be 0, because a caller has
    // no other sign that half of the record is missing.
    Camera().RefuseNext(IPC_PARAM_RECORD_EXTRA, devsim::ConfigRequest::Get);
    record = {};
    Send(WM_IPC_GET_RECORD, &record);
    EXPECT_EQ(record.Flag(), 0);

    Camera().SetParameter(IPC_PARAM_COLOR_TO_BLACK, Pattern(kParamColorToBlackBytes, 3));
    Camera().SetParameter(IPC_PARAM_COLOR_TO_BLACK_LEVEL, Pattern(kParamColorToBlackLevelBytes, 4));
    IpcColorToBlackRequest color{};
    Send(WM_IPC_GET_COLOR_TO_BLACK, &color);
    EXPECT_EQ(color.Flag(), 1);
    EXPECT_EQ(Bytes(color.level, color.level + kParamColorToBlackLevelBytes),
              Pattern(kParamColorToBlackLevelBytes, 4));
    // The second block is cached under its own id, not as part of the first.
    EXPECT_TRUE(frame_->CameraCache().Has(IPC_PARAM_COLOR_TO_BLACK_LEVEL));
}

TEST_F(IpcFramePages, ParameterSavesWriteCacheAndTellTheOutcome) {
    EnterNewCamera();
    for (const Save& s : kSaves) {
        SCOPED_TRACE(s.message);
        Bytes block = Pattern(s.bytes, static_cast<std::uint8_t>(s.message));
        ExpectBox(548);
        // One message does three things checked in turn: the camera holds the new block, the cache
        // holds it too, and box 548 tells the operator.
        Send(s.message, block.data());
        EXPECT_EQ(Camera().Parameter(s.id), block);
        ASSERT_TRUE(frame_->CameraCache().Has(s.id));
        EXPECT_EQ(*frame_->CameraCache().Find(s.id), block);
    }
    const Save& s = kSaves[1];
    Camera().RefuseNext(s.id, devsim::ConfigRequest::Set);
    // A block that differs from the one saved in the loop, so that a cache updated in spite of the
    // refusal would be seen.
    Bytes block = Pattern(s.bytes, 99);
    ExpectBox(183);
    Send(s.message, block.data());
    EXPECT_NE(*frame_->CameraCache().Find(s.id), block);
    EXPECT_EQ(modal.Pending(), 0u);
}

TEST_F(IpcFramePages, ACameraNotLoggedInFailsEveryRequest) {
    EnterNewCamera();
    // -2 from the device manager: no such device.
    manager_->SetCurrentDeviceId(0x7FFF0000);
    IpcDdnsRequest ddns{};
    // Starting from 7 shows that the frame writes the 0 itself and does not just leave the flag
    // alone when the request fails.
    ddns.SetFlag(7);
    Send(WM_IPC_GET_DDNS, &ddns);
    EXPECT_EQ(ddns.Flag(), 0);
    IpcNetworkRequest network{};
    Send(WM_IPC_GET_NETWORK, &network);
    EXPECT_EQ(network.Flag(), 0);
    Bytes audio(kParamAudioBytes, 1);
    // Without a login the requests fail in different ways: queries clear their flag silently, a
    // parameter save shows box 183, and a restart shows box 134.
    ExpectBox(183);
    Send(WM_IPC_SET_AUDIO, audio.data());
    ExpectBox(134);
    Send(WM_IPC_RESTART, nullptr);
    EXPECT_EQ(modal.Pending(), 0u);
}

TEST_F(IpcFramePages, CommandsAndTheSmtpRead) {
    EnterNewCamera();
    Bytes smtp(kCfgSmtpBytes, 0);
    Send(WM_IPC_GET_SMTP, smtp.data());
    Bytes shown = Camera().ConfigBlock(IPC_CFG_GET_SMTP);
    // Bytes 48 to 79 are the 32-byte password field. The rest of the block must arrive unchanged.
    std::fill(shown.begin() + 48, shown.begin() + 80, 0);  // the password is never handed out
    EXPECT_EQ(smtp, shown);
    // Restart has a success text of its own, 135, while the two commands that restore defaults
    // share 137.
    ExpectBox(135);
    Send(WM_IPC_RESTART, nullptr);
    ExpectBox(137);
    Send(WM_IPC_DEFAULT_SETTING, nullptr);
    ExpectBox(137);
    Send(WM_IPC_DEFAULT_OUTPUT, nullptr);
    IpcVersionRequest version{};
    Send(WM_IPC_GET_VERSION, &version);
    EXPECT_EQ(version.Flag(), 1);
    IpcRunStateRequest state{};
    Send(WM_IPC_GET_RUN_STATE, &state);
    EXPECT_EQ(state.Flag(), 1);
}

TEST_F(IpcFramePages, TheCacheIsGoneAfterANewCameraSession) {
    std::int32_t first = EnterNewCamera();
    IpcDdnsRequest ddns{};
    Send(WM_IPC_GET_DDNS, &ddns);
    Bytes network(kParamNetworkBytes, 5);
    // The cache is filled in two ways here, by a query for DDNS and through the frame's setters
    // for network and motion. A new session has to clear entries from both.
    frame_->SetIpcNetworkParam(network.data());
    Bytes motion(kParamMotionBytes, 6);
    frame_->SetIpcMotionParam(motion.data());
    ASSERT_TRUE(frame_->CameraCache().Has(IPC_PARAM_DDNS));
    EnterNewCamera();
    for (std::uint32_t id : {IPC_PARAM_DDNS, IPC_PARAM_NETWORK, IPC_PARAM_MOTION}) {
        EXPECT_FALSE(frame_->CameraCache().Has(id)) << std::hex << id;
    }
    // Going back to the first camera is a new session too, so its earlier blocks must be read
    // again and not brought back.
    EnterCamera(first);
    EXPECT_FALSE(frame_->CameraCache().Has(IPC_PARAM_DDNS)) << "also when it comes back";
}

TEST_F(IpcFramePages, MenuLabelsOpenTheirPagesFromTheCameraBreadcrumb) {
    EnterNewCamera();
    CWnd* root = frame_->GetDlgItem(1764);
    ASSERT_NE(root, nullptr);
    // The root label is the road to the menu: it shows in a camera session, the rest of the
    // breadcrumb only with the menu.
    EXPECT_TRUE(root->IsWindowVisible()) << "offered in a camera session";
    EXPECT_FALSE(frame_->GetDlgItem(1765)->IsWindowVisible());
    EXPECT_TRUE(Shown(frame_->CameraWindow()));
    CRemoteIPCMenu& menu = frame_->CameraMenu();
    EXPECT_FALSE(Shown(menu));
    // 1764 is the root label in the frame, but the menu has a label with the same number. They are
    // told apart by the window that gets the command.
    Command(1764);
    EXPECT_TRUE(Shown(menu));
    EXPECT_TRUE(root->IsWindowVisible());
    EXPECT_TRUE(frame_->GetDlgItem(1765)->IsWindowVisible());
    EXPECT_FALSE(Shown(frame_->CameraWindow())) << "the menu takes the panel's place";
    EXPECT_EQ(TextOf(menu, 1759), Lang(967));

    // For each menu label: whether the network page is visible afterwards, and the text ids the
    // breadcrumb then shows for group and page.
    struct Case {
        int label;
        bool networkShown;
        int group;
        int page;
    };
    // The order matters. Network opens the page first, so that the Encode case has something to
    // hide, and OSD then shows that the page does not come back.
    const Case cases[] = {
        {1759, true, 967, 967},   // Network
        {1758, false, 970, 966},  // Encode: hides the page shown, shows none
        {1764, false, 346, 995},  // OSD: the model code to the OSD page, no page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each choice closes the menu, so it is opened again for every case.
        Command(1764);
        menu.SendMessage(WM_COMMAND, MAKEWPARAM(c.label, STN_CLICKED),
                         reinterpret_cast<LPARAM>(menu.GetDlgItem(c.label)->m_hWnd));
        winui::test::Pump();
        EXPECT_EQ(Shown(frame_->FrameNetworkPage()), c.networkShown);
        EXPECT_FALSE(Shown(menu));
        EXPECT_EQ(TextOf(*frame_, 1765), Lang(c.group));
        EXPECT_EQ(TextOf(*frame_, 1766), Lang(c.page));
    }
    // The inert labels send their message and change nothing.
    menu.SendMessage(WM_COMMAND, MAKEWPARAM(1759, STN_CLICKED), 0);
    winui::test::Pump();
    ASSERT_TRUE(Shown(frame_->FrameNetworkPage()));
    // The network page was opened just before, so there is something these labels could disturb.
    // Each has a message of its own, yet the page and the breadcrumb stay as they are.
    for (int label : {1761, 1859, 1860, 1861, 1979, 1993}) {
        SCOPED_TRACE(label);
        EXPECT_NE(CRemoteIPCMenu::MessageOfLabel(label), 0u);
        menu.SendMessage(WM_COMMAND, MAKEWPARAM(label, STN_CLICKED), 0);
        winui::test::Pump();
        EXPECT_TRUE(Shown(frame_->FrameNetworkPage()));
        EXPECT_EQ(TextOf(*frame_, 1766), Lang(967));
    }
    // Enter and Esc hide the menu.
    for (UINT key : {IDOK, IDCANCEL}) {
        Command(1764);
        ASSERT_TRUE(Shown(menu));
        menu.SendMessage(WM_COMMAND, key, 0);
        winui::test::Pump();
        EXPECT_FALSE(Shown(menu)) << key;
    }
}

TEST_F(IpcFramePages, TheMenuHasThirtyOneLabelsOneMessageEach) {
    const auto& entries = CRemoteIPCMenu::Entries();
    // The messages must run without gaps in table order. Since expected goes up by one per entry,
    // ending on WM_IPC_OPEN_PIR also fixes the number of entries, so a label added to the menu
    // needs its message in the same place of the sequence.
    UINT expected = WM_IPC_OPEN_ENCODE;
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.message, expected++) << entry.label;
        EXPECT_EQ(CRemoteIPCMenu::MessageOfLabel(entry.label), entry.message);
    }
    EXPECT_EQ(expected - 1, WM_IPC_OPEN_PIR);
}

TEST_F(IpcFramePages, DdnsParameterPageSavesThenReadsBack) {
    EnterNewCamera();
    ASSERT_TRUE(frame_->ShowCameraPage(CameraPage::Ddns));
    CIPCDdnsDlg& page = frame_->FrameDdnsPage();
    Press(page, 1857);
    EXPECT_EQ(TextOf(page, 1875), "camera.devsim.test");
    // The list counts from 0 and the stored provider from 1, so selection 1 means provider 2.
    // Further down, selection 4 is saved as 5.
    EXPECT_EQ(Selection(page, 1887), 1);
    EXPECT_EQ(TextOf(page, 1804), "") << "the camera hands out no password";
    Type(page, 1875, "other.devsim.test");
    ExpectBox(548);
    Press(page, 1656);
    // The page sends an empty password here because it never got to see the real one.
    // Camera().Parameter returns what is stored, password included, unlike a read through the
    // protocol.
    EXPECT_EQ(ReadTextField(Camera().Parameter(IPC_PARAM_DDNS).data() + 204, 64), "ddns-pass")
        << "an empty password keeps the camera's own";
    Type(page, 1804, "new-pass");
    Select(page, 1887, 4);
    ExpectBox(548);
    Press(page, 1656);
    const Bytes stored = Camera().Parameter(IPC_PARAM_DDNS);
    ASSERT_EQ(stored.size(), kParamDdnsBytes);
    EXPECT_EQ(ReadTextField(stored.data() + 12, 128), "other.devsim.test");
    EXPECT_EQ(ReadTextField(stored.data() + 204, 64), "new-pass");
    EXPECT_EQ(LoadI32(stored.data() + 8), 5);
    EXPECT_TRUE(WritesOf(IPC_CFG_SET_DDNS).empty()) << "not as the configuration block";
    // The field is emptied first, so the name that appears after the query can only have come from
    // the camera.
    Type(page, 1875, "");
    Press(page, 1857);
    EXPECT_EQ(TextOf(page, 1875), "other.devsim.test");
    Bytes odd = stored;
    // 0 and 6 lie just outside the providers 1 to 5. Nothing is selected for them, so no wrong
    // provider is shown.
    for (std::int32_t provider : {0, 6}) {
        StoreI32(odd.data() + 8, provider);
        Camera().SetParameter(IPC_PARAM_DDNS, odd);
        Press(page, 1857);
        EXPECT_EQ(Selection(page, 1887), -1) << provider;
    }
    Camera().RefuseNext(IPC_PARAM_DDNS, devsim::ConfigRequest::Get);
    ExpectBox(181);
    Press(page, 1857);
    EXPECT_TRUE(IsEnabled(page, 1857));
}

TEST_F(IpcFramePages, WifiSearchResults) {
    EnterNewCamera();
    ASSERT_TRUE(frame_->ShowCameraPage(CameraPage::Wifi));
    CIPCWifiDlg& page = frame_->FrameWifiPage();
    Press(page, 1982);
    ASSERT_EQ(page.Count(), 2);
    EXPECT_EQ(page.List().GetItemCount(), 2);
    EXPECT_EQ(page.List().GetItemText(0, 1).Str(), "devsim-ap-1");
    EXPECT_EQ(page.List().GetItemText(0, 4).Str(), Lang(1010));
    EXPECT_EQ(page.List().GetItemText(1, 4).Str(), Lang(1048));

    // An empty result is a successful search: it has its own box, 766, a count of 0, and it clears
    // the old rows.
    Camera().SetWifiScan({});
    ExpectBox(766);
    Press(page, 1982);
    EXPECT_EQ(page.Count(), 0);
    EXPECT_EQ(page.List().GetItemCount(), 0);

    Camera().SetWifiScan({{"kept", 50, 0, 0, 0, 0}});
    Press(page, 1982);
    ASSERT_EQ(page.List().GetItemCount(), 1);
    // The answer is held back by 2500, too long for the page, which reports a failed query. Unlike
    // an empty result, this makes the count negative and leaves the rows of the last search in the
    // list.
    Camera().SetWifiScan({{"late", 50, 0, 0, 0, 0}}, 2500);
    ExpectBox(181);
    Press(page, 1982);
    EXPECT_LT(page.Count(), 0);
    EXPECT_EQ(page.List().GetItemText(0, 1).Str(), "kept") << "the rows stay";
    for (int id : {1982, 1934, 1972, 1049}) {
        EXPECT_TRUE(IsEnabled(page, id)) << id;
    }
    // Connecting does nothing until a search succeeded.
    page.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // A row is visible and selected, but the last search failed, so the negative count has to stop
    // the join before anything is sent.
    Press(page, 1934);
    EXPECT_TRUE(Camera().WifiJoins().empty());
}

TEST_F(IpcFramePages, WifiJoinTakesTheKeyAndNeedsAPassword) {
    EnterNewCamera();
    ASSERT_TRUE(frame_->ShowCameraPage(CameraPage::Wifi));
    CIPCWifiDlg& page = frame_->FrameWifiPage();
    // The second network is the protected one: its 2 is shown as WEP, and its last value is key
    // number 2.
    Camera().SetWifiScan({{"open-net", 60, 0, 0, 0, 0}, {"wep-net", 40, 0, 2, 1, 2}});
    Press(page, 1982);
    ASSERT_EQ(page.Count(), 2);
    EXPECT_EQ(page.List().GetItemText(1, 3).Str(), "WEP");

    page.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    winui::test::Pump();
    // The open network needs no key, so its three security fields are disabled. Selecting the
    // other row has to enable them again.
    EXPECT_FALSE(IsEnabled(page, 1994));
    EXPECT_FALSE(IsEnabled(page, 1981));
    EXPECT_FALSE(IsEnabled(page, 1072));

    page.List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    winui::test::Pump();
    EXPECT_TRUE(IsEnabled(page, 1994));
    EXPECT_TRUE(IsEnabled(page, 1072));
    EXPECT_EQ(Selection(page, 1994), 1);
    EXPECT_EQ(Selection(page, 1981), 1) << "key number 2";

    // Entry 2 is key number 3. It differs from the 2 found by the search, so the join shows
    // whether the operator's choice is sent.
    Select(page, 1981, 2);
    Type(page, 1072, "");
    // For a protected network an empty password is refused with box 1049, and nothing reaches the
    // camera.
    ExpectBox(1049);
    Press(page, 1934);
    EXPECT_TRUE(Camera().WifiJoins().empty());
    Type(page, 1072, "wep-secret");
    Press(page, 1934);
    const auto joins = Camera().WifiJoins();
    ASSERT_EQ(joins.size(), 1u);
    ASSERT_EQ(joins[0].size(), kWifiApBytes);
    // The joined record combines both sources: name, security type 2 and the 1 at offset 84 come
    // from the search, while key number 3 and the password come from the page.
    EXPECT_EQ(ReadTextField(joins[0].data(), 64), "wep-net");
    EXPECT_EQ(LoadI32(joins[0].data() + 72), 2);
    EXPECT_EQ(LoadI32(joins[0].data() + 84), 1);
    EXPECT_EQ(LoadI32(joins[0].data() + 88), 3);
    EXPECT_EQ(ReadTextField(joins[0].data() + 92, 96), "wep-secret");
    EXPECT_EQ(LoadI32(page.Record(1) + 68), 1) << "marked connected";
}

TEST_F(IpcFramePages, WifiAddressesAreSavedAsTheParameterBlock) {
    EnterNewCamera();
    ASSERT_TRUE(frame_->ShowCameraPage(CameraPage::Wifi));
    CIPCWifiDlg& page = frame_->FrameWifiPage();
    // Taken before any change, so the final comparison covers the bytes this page has no field
    // for.
    const Bytes before = Camera().Parameter(IPC_PARAM_NETWORK);
    ASSERT_EQ(before.size(), kParamNetworkBytes);
    Press(page, 1972);
    EXPECT_EQ(TextOf(page, 1824), "127.0.0.3");
    EXPECT_TRUE(IsChecked(page, 1349));
    EXPECT_TRUE(frame_->CameraCache().Has(IPC_PARAM_NETWORK));

    // Two boxes control the address fields. Clearing 1349 disables them along with the DHCP box,
    // and when it is set again, DHCP on its own still keeps them disabled. The addresses can be
    // typed once 1349 is checked and DHCP is not.
    SetCheck(page, 1349, false);
    for (int id : {1824, 1984, 1985, 1986, 1983}) {
        EXPECT_FALSE(IsEnabled(page, id)) << id;
    }
    SetCheck(page, 1349, true);
    SetCheck(page, 1983, true);
    EXPECT_FALSE(IsEnabled(page, 1824)) << "DHCP keeps the addresses disabled";
    SetCheck(page, 1983, false);
    SetAddress(page, 1824, "127.0.0.77");
    SetAddress(page, 1986, "239.1.2.3");
    ExpectBox(548);
    Press(page, 1049);
    // Ten bytes are set: 54 and 55, the address at 56 to 59 and the multicast address at 68 to 71,
    // both in dotted order. Everything else must go back to the camera as it was read.
    Bytes expected = before;
    expected[54] = 0;
    expected[55] = 1;
    const std::uint8_t ip[4] = {127, 0, 0, 77};
    const std::uint8_t multicast[4] = {239, 1, 2, 3};
    std::memcpy(expected.data() + 56, ip, 4);
    std::memcpy(expected.data() + 68, multicast, 4);
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_NETWORK), expected);
    EXPECT_TRUE(WritesOf(IPC_CFG_SET_NETWORK).empty()) << "never as the 1412-byte block";
    // The cache has to follow the save, or a later user of the block would work with the old
    // address.
    EXPECT_EQ(*frame_->CameraCache().Find(IPC_PARAM_NETWORK), expected);

    Camera().RefuseNext(IPC_PARAM_NETWORK, devsim::ConfigRequest::Set);
    ExpectBox(183);
    Press(page, 1049);
    EXPECT_TRUE(IsEnabled(page, 1049));
}

TEST_F(IpcFramePages, TheTimeRequestCarriesBlockAndClock) {
    EnterNewCamera();
    Camera().SetParameter(IPC_PARAM_TIME, Pattern(kParamTimeBytes, 9));
    IpcTimeRequest request{};
    Send(WM_IPC_GET_TIME, &request);
    EXPECT_EQ(request.Flag(), 1);
    EXPECT_EQ(Bytes(request.block, request.block + kParamTimeBytes), Pattern(kParamTimeBytes, 9));
    // The clock is six 32-bit values starting with the year, so the seconds are at offset 20.
    EXPECT_EQ(LoadI32(request.clock), 2024);
    // The clock has a cache key of its own, apart from the time parameter block.
    EXPECT_TRUE(frame_->CameraCache().Has(CameraBlockCache::kCameraClockKey));

    IpcTimeRequest save{};
    const Bytes block = Pattern(kParamTimeBytes, 21);
    std::memcpy(save.block, block.data(), block.size());
    // Six different values, so that a clock written in the wrong order could not pass unnoticed in
    // both checks below, the year at 0 and the seconds at 20.
    const std::int32_t clock[6] = {2030, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i) {
        StoreI32(save.clock + 4 * i, clock[i]);
    }
    ExpectBox(548);
    Send(WM_IPC_SET_TIME, &save);
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_TIME), block);
    // A fresh, zeroed request, so that the year 2030 and second 5 must have come back from the
    // camera.
    IpcTimeRequest again{};
    Send(WM_IPC_GET_TIME, &again);
    EXPECT_EQ(LoadI32(again.clock), 2030);
    EXPECT_EQ(LoadI32(again.clock + 20), 5);

    // One save sends both the block and the clock. Refusing just the block is enough to turn the
    // outcome into the failure box.
    Camera().RefuseNext(IPC_PARAM_TIME, devsim::ConfigRequest::Set);
    ExpectBox(183);
    Send(WM_IPC_SET_TIME, &save);
}
