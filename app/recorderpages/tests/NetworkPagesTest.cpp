// The network pages against a simulated recorder through the frame.

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/NetworkPages.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

using namespace winui::test;

namespace pages_test {
namespace {

constexpr std::uint32_t kNetwork = corvane::DVR_CFG_NETWORK;
constexpr std::uint32_t kPorts = corvane::DVR_CFG_NETWORK_PORTS;

class NetworkPages : public PageFixture {
protected:
    // PageOf looks the pages up in frame_, so the base SetUp has to run first. Its dynamic_cast to
    // a reference throws std::bad_cast if a kind holds a page of another class.
    void SetUp() override {
        PageFixture::SetUp();
        basic_ = &PageOf<CNetworkBasic>(RecorderPageKind::NetworkBasic);
        advance_ = &PageOf<CNetworkAdvance>(RecorderPageKind::NetworkAdvance);
        status_ = &PageOf<CNetworkStatus>(RecorderPageKind::NetworkStatus);
    }
    bool Focused(int id) { return ::GetFocus() == ::GetDlgItem(Page(), id); }
    CNetworkBasic* basic_ = nullptr;
    CNetworkAdvance* advance_ = nullptr;
    CNetworkStatus* status_ = nullptr;
};

TEST_F(NetworkPages, TheStatusPageShowsAddressesAsStored) {
    OpenSession();
    ShowPage(*status_);
    EXPECT_EQ(Text(Page(), 1413), "80");
    EXPECT_EQ(Text(Page(), 1415), "6036");
    EXPECT_EQ(Text(Page(), 1417), "127.0.0.1");
    EXPECT_EQ(Text(Page(), 1419), "255.0.0.0");
    EXPECT_EQ(Text(Page(), 1427), "DHCP");
    EXPECT_EQ(Text(Page(), 1429), "");
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Page(), 1428)));
}

TEST_F(NetworkPages, BasicPortChecksComeBeforeAnythingIsSent) {
    OpenSession();
    ShowPage(*basic_);
    EXPECT_EQ(Text(Page(), 1302), "127.0.0.1");
    EXPECT_EQ(Text(Page(), 1767), "80");
    // Unchanged: the block's first word is sent as read, so nothing is asked.
    ExpectBox(546);
    Click(Page(), 1216);
    Settle();
    EXPECT_TRUE(Writes().empty());

    // 70000 lies above 65535, the largest port number, so the page warns and puts the focus back
    // on the edit it came from.
    ASSERT_TRUE(SetText(Page(), 1768, "70000"));
    ExpectBox(182);
    Click(Page(), 1216);
    Settle();
    EXPECT_TRUE(Focused(1768));
    // 80 is in range but equals the port in 1767. The clash moves the focus to 1767, not to 1768
    // that was just edited.
    ASSERT_TRUE(SetText(Page(), 1768, "80"));
    ExpectBox(988);
    Click(Page(), 1216);
    Settle();
    EXPECT_TRUE(Focused(1767));
    EXPECT_TRUE(Writes().empty());

    // Declining the disconnect question shows the cached values again.
    ASSERT_TRUE(SetText(Page(), 1768, "7000"));
    ExpectBox(738, IDCANCEL);
    Click(Page(), 1216);
    Settle();
    // 6036 is the value the edit held before; the typed 7000 passed both port checks but is
    // dropped with the declined question.
    EXPECT_EQ(Text(Page(), 1768), "6036");
    EXPECT_TRUE(Writes().empty());
}

TEST_F(NetworkPages, ABasicSaveLeavesThePagesAndARefusalStays) {
    OpenSession();
    ShowPage(*basic_);
    Click(Page(), 1312);  // PPPoE: DHCP goes off, the account edits come on
    EXPECT_FALSE(::IsDlgButtonChecked(Page(), 1300));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(Page(), 1314)));
    ASSERT_TRUE(SetText(Page(), 1314, "dial"));
    ASSERT_TRUE(SetText(Page(), 1316, "secret"));

    Model().SetRefuseWrites(kNetwork, true);
    // The boxes are scripted in the order they come: 738 asks first and is answered OK, then 549
    // reports the refused write.
    ExpectBox(738);
    ExpectBox(549);
    Click(Page(), 1216);
    Settle();
    EXPECT_TRUE(Visible(RecorderPageKind::NetworkBasic));
    EXPECT_EQ(LogRows().back(),
              "Remote Config[Network]: Save Failed, May be someone else is editing!");

    Model().SetRefuseWrites(kNetwork, false);
    // The typed values are still in the controls after the refusal, so a second click sends them
    // without retyping and the disconnect question comes again.
    ExpectBox(738);
    Click(Page(), 1216);
    Settle();
    EXPECT_FALSE(Visible(RecorderPageKind::NetworkBasic));
    EXPECT_EQ(LogRows().back(), "Remote Config[Network]: Save Successfully!");
    // Words in the block are little-endian, but the address at 8 is four bytes in reading order.
    // The text of 1314 goes to offset 32 and that of 1316 to 164; EXPECT_STREQ reads up to a
    // terminating zero, so that byte has to be stored too.
    const std::vector<std::uint8_t> network = Stored(kNetwork);
    EXPECT_EQ(le::LoadU32(&network[0]), 296u);
    EXPECT_EQ(le::LoadU32(&network[4]), 0u);
    EXPECT_EQ(le::LoadU32(&network[28]), 1u);
    EXPECT_EQ(std::vector<std::uint8_t>(network.begin() + 8, network.begin() + 12),
              (std::vector<std::uint8_t>{127, 0, 0, 1}));
    EXPECT_STREQ(reinterpret_cast<const char*>(&network[32]), "dial");
    EXPECT_STREQ(reinterpret_cast<const char*>(&network[164]), "secret");
}

TEST_F(NetworkPages, TheAdvancedPageKeepsTheMulticastAddressAndChecksTheMtu) {
    OpenSession();
    ShowPage(*advance_);
    EXPECT_EQ(Text(Page(), 1326), "239.0.0.11");
    EXPECT_EQ(Text(Page(), 1324), "10");
    EXPECT_EQ(Text(Page(), 1328), "1500");
    ExpectBox(546);
    Click(Page(), 1216);
    Settle();

    // 3001 is one above the upper limit named in the warning. The box is matched by its literal
    // text here, while ExpectBox looks the text up by string index.
    ASSERT_TRUE(SetText(Page(), 1328, "3001"));
    controls::test::AnswerWarning(modal, IDOK, "Please input a integer between 0 and 3000");
    Click(Page(), 1216);
    Settle();
    EXPECT_TRUE(Writes().empty());

    ASSERT_TRUE(SetText(Page(), 1328, "1400"));
    ASSERT_TRUE(SetText(Page(), 1320, "7001"));
    ExpectBox(738);
    Click(Page(), 1216);
    Settle();
    EXPECT_FALSE(Visible(RecorderPageKind::NetworkAdvance));
    const std::vector<std::uint8_t> ports = Stored(kPorts);
    // The multicast address was not edited, so it must come back byte for byte at offset 24
    // although the same block is written for 1320 and 1328.
    EXPECT_EQ(std::vector<std::uint8_t>(ports.begin() + 24, ports.begin() + 28),
              (std::vector<std::uint8_t>{239, 0, 0, 11}));
    EXPECT_EQ(le::LoadU32(&ports[28]), 1400u);
    EXPECT_EQ(le::LoadU16(&ports[12]), 7001);
    EXPECT_EQ(le::LoadU16(&ports[20]), 10);
    EXPECT_EQ(LogRows().back(), "Remote Config[Advanced]: Save Successfully!");
}

TEST_F(NetworkPages, NoUsersToChooseSavesNone) {
    OpenSession();
    std::vector<std::uint8_t> ports = Model().Block(kPorts);
    le::StoreU16(&ports[18], 0);
    le::StoreU16(&ports[20], 0);
    Model().SetBlock(kPorts, ports);
    ReloadSession();
    ShowPage(*advance_);
    EXPECT_EQ(static_cast<CComboBox*>(advance_->GetDlgItem(1324))->GetCount(), 0);
    // Id 1316 is a port edit on this page, stored at offset 8; on the basic page the same id is
    // the text stored at 164.
    ASSERT_TRUE(SetText(Page(), 1316, "8080"));
    // Leaving asks; OK saves.
    ExpectBox(733);
    ExpectBox(738);
    HidePage();
    Settle();
    const std::vector<std::uint8_t> stored = Stored(kPorts);
    EXPECT_EQ(le::LoadU16(&stored[8]), 8080);
    // An empty combo box has the selection CB_ERR, which is -1 and would become 65535 in this
    // 16-bit field; zero has to be written instead.
    EXPECT_EQ(le::LoadU16(&stored[20]), 0);
}

}  // namespace
}  // namespace pages_test
