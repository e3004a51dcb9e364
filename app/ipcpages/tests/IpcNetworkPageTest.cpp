// The camera network page on the panel's NetWork tab against a simulated camera.

#include <gtest/gtest.h>

#include "byteorder/LittleEndian.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/NetworkPage.h"
#include "ipcpages/testing/IpcPageFixture.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;

namespace {

// Checks the network page by typing into its controls, pressing its save button and comparing what
// the simulated camera was sent. Open enters a camera, chooses the tab that loads the page, and
// then clears the recorded writes, so whatever a test finds afterwards came from its own presses.
// The settings travel as one block, which the tests compare as a whole or at byte offsets.
class IpcNetworkPage : public IpcPageFixture {
protected:
    CIPCNetWorkCfgDlg& Open() {
        EnterNewCamera();
        ChooseTab(2);
        auto& page = PanelPage<CIPCNetWorkCfgDlg>(IpcPageKind::Network);
        EXPECT_TRUE(Shown(page));
        ClearWrites();
        return page;
    }
};

}  // namespace

TEST_F(IpcNetworkPage, TheTabShowsTheCamerasBlock) {
    CIPCNetWorkCfgDlg& page = Open();
    EXPECT_EQ(TextOf(page, 1690), std::to_string(Camera().Port()));
    EXPECT_EQ(TextOf(page, 1691), "80");
    EXPECT_EQ(TextOf(page, 1302), "127.0.0.1");
    EXPECT_EQ(TextOf(page, 1304), "255.0.0.0");
    EXPECT_EQ(TextOf(page, 1306), "127.0.0.254");
    EXPECT_EQ(TextOf(page, 1307), "239.0.0.8");
    EXPECT_EQ(TextOf(page, 1308), "127.0.0.53");
    EXPECT_EQ(TextOf(page, 1310), "127.0.0.54");
    EXPECT_FALSE(IsChecked(page, 1708));
    EXPECT_FALSE(Shown(*page.GetDlgItem(1684))) << "no query of its own";
}

TEST_F(IpcNetworkPage, PortChecksRunInOrderAndSendNothing) {
    CIPCNetWorkCfgDlg& page = Open();
    struct Case {
        const char* device;
        const char* http;
        int box;
    };
    // Box 1064 answers an empty port, 182 one outside 0 to 65535, and 1065 two equal ports.
    // "8000x" counts as 8000, so against "8000" it is refused as equal and not as malformed.
    const Case cases[] = {
        {"", "80", 1064},       {"-1", "80", 182},       {"65536", "80", 182},
        {"8000", "", 1064},     {"8000", "-5", 182},     {"8000", "65536", 182},
        {"8000", "8000", 1065}, {"8000x", "8000", 1065},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << " / " << c.http);
        Type(page, 1690, c.device);
        Type(page, 1691, c.http);
        ExpectBox(c.box);
        Press(page, 1685);
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_TRUE(IsEnabled(page, 1685)) << "enabled again after a refusal";
    }
    // Cancelling the question sends nothing either.
    Type(page, 1690, "8000");
    Type(page, 1691, "8080");
    ExpectQuestion(738, IDCANCEL);
    Press(page, 1685);
    // Writes are not cleared after Open, so this covers the refused presses in the loop as well as
    // the cancelled question.
    EXPECT_TRUE(WritesOf(corvane::IPC_CFG_SET_NETWORK).empty());
    EXPECT_TRUE(IsEnabled(page, 1685));
}

TEST_F(IpcNetworkPage, ASaveSendsTheFieldsAndEveryOtherByteAsRead) {
    CIPCNetWorkCfgDlg& page = Open();
    std::vector<std::uint8_t> expected = Camera().ConfigBlock(corvane::IPC_CFG_GET_NETWORK);
    ASSERT_EQ(expected.size(), kCfgNetworkBytes);
    // Bytes the page does not show.
    expected[1000] = 0x5A;
    expected[1411] = 0xA5;
    Camera().SetConfigBlock(corvane::IPC_CFG_GET_NETWORK, expected);
    // Choosing the tab again makes the page read the changed block. Without it the save would send
    // the earlier copy, lacking both marks.
    ChooseTab(2);

    // 0 and 65535 are the ends of the accepted range, so both must pass the port checks.
    Type(page, 1690, "0");
    Type(page, 1691, "65535");
    Type(page, 1692, "abc");  // RTSP and ONVIF feed no field
    // 99999 would be refused as a port, so the save going through shows this field is not checked.
    Type(page, 1704, "99999");
    SetAddress(page, 1308, "10.1.2.3");
    SetCheck(page, 1708, true);
    // Ticking 1708 locks these four address fields, while 1308 stays editable and its new text is
    // still saved.
    for (int id : {1302, 1304, 1306, 1307}) {
        EXPECT_FALSE(IsEnabled(page, id)) << id;
    }
    EXPECT_TRUE(IsEnabled(page, 1308));
    ExpectQuestion(738, IDOK);
    ExpectBox(548);
    Press(page, 1685);

    // The expected block changes in four places: the device port at 296, the HTTP port at 1400,
    // the tick at 1396 and the address text in the 144 bytes from 1108.
    le::StoreU16(expected.data() + 296, 0);
    le::StoreU16(expected.data() + 1400, 65535);
    expected[1396] = 1;
    WriteTextField(expected.data() + 1108, 144, "10.1.2.3", false);
    const auto writes = WritesOf(corvane::IPC_CFG_SET_NETWORK);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], expected);
    EXPECT_TRUE(IsEnabled(page, 1685));
    // The page keeps what it read until the tab is chosen again.
    EXPECT_EQ(le::LoadU16(page.Block().data() + 1400), 80);
}

TEST_F(IpcNetworkPage, EnterAndEscapeLeaveItShown) {
    CIPCNetWorkCfgDlg& page = Open();
    // Enter and Escape reach a dialog as IDOK and IDCANCEL, whose default handling closes it. A
    // page inside the panel has to ignore both.
    page.SendMessage(WM_COMMAND, IDOK, 0);
    page.SendMessage(WM_COMMAND, IDCANCEL, 0);
    winui::test::Pump();
    EXPECT_TRUE(Shown(page));
}
