// The encoding page against a simulated recorder through the frame: its choice lists by
// stream, standard and device type, and what it stores from them.

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/CodeConfig.h"

using namespace winui::test;

namespace pages_test {
namespace {

// One page serves two streams, and the command that shows it decides which: the record label works
// on the schedule block, the sub-stream label on the network block. Tests shape the recorder
// through its options and blocks, reload the session, then give the command, because the choice
// lists are built from the device type, the standard and the capabilities. Edits gather in the
// page's own copy of each stream until Apply sends them, so the tests compare that copy, the
// recorder's stored block and the list of writes.
constexpr std::uint32_t kSchedule = corvane::DVR_CFG_ENCODE_SCHEDULE;
constexpr std::uint32_t kNetwork = corvane::DVR_CFG_ENCODE_NETWORK;
constexpr UINT kRecordLabel = 1138;
constexpr UINT kSubStreamLabel = 1640;

// Each channel has an item of 16 bytes, so offset 14 of channel 3 is read at byte 3 * 16 + 14 =
// 62. Channels count from 0, and nothing checks that the block is long enough.
std::uint16_t Field(const std::vector<std::uint8_t>& block, int channel, int offset) {
    return le::LoadU16(block.data() + channel * 16 + offset);
}

class EncodingPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CCodeConfig>(RecorderPageKind::CodeConfig);
    }
    devsim::RecorderServer& Open(int channels = 4, std::uint8_t deviceType = 10) {
        devsim::RecorderOptions options;
        options.channels = channels;
        options.deviceTypeCode = deviceType;
        return OpenSession(options);
    }
    // The standard selection of the system block (1 PAL, 0 NTSC with both supported).
    void SetStandard(std::uint32_t selection) {
        std::vector<std::uint8_t> system = Model().Block(corvane::DVR_CFG_SYSTEM);
        le::StoreU32(system.data() + 4, selection);
        Model().SetBlock(corvane::DVR_CFG_SYSTEM, system);
        ReloadSession();
    }
    // Within an item, offset 4 is the resolution, 6 the frame rate, 8 the bitrate mode, 10 the
    // quality and 14 the bitrate in kbps. Unlike SetStandard this does not reload, so several
    // fields can be set before one ReloadSession.
    void SetItemField(std::uint32_t id, int channel, int offset, std::uint16_t value) {
        std::vector<std::uint8_t> block = Model().Block(id);
        le::StoreU16(block.data() + channel * 16 + offset, value);
        Model().SetBlock(id, block);
    }
    int Entries(int id) {
        return static_cast<int>(::SendMessage(page_->GetDlgItem(id)->m_hWnd, CB_GETCOUNT, 0, 0));
    }
    // The index must be below Entries for the same box, as the result of the lookup is not
    // checked.
    std::string Entry(int id, int index) {
        CString text;
        static_cast<CComboBox*>(page_->GetDlgItem(id))->GetLBText(index, text);
        return text.Str();
    }
    // The page's window while the frame shows it.
    HWND Page() { return Visible(RecorderPageKind::CodeConfig) ? page_->m_hWnd : nullptr; }
    bool Enabled(int id) { return page_->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    // Saving is button 1189 on this page; 1188 restores defaults. Pass 546 when the page is
    // expected to have nothing to send.
    void Apply(int box = 548) {
        ExpectBox(box);
        Click(Page(), 1189);
        Settle();
    }

    CCodeConfig* page_ = nullptr;
};

TEST_F(EncodingPage, FrameRatesFollowStreamStandardAndDeviceType) {
    struct Case {
        UINT label;
        std::uint8_t deviceType;
        std::uint32_t selection;  // 0 NTSC, 1 PAL
        int rates;
    };
    // The record stream gets the full rate of the standard, 30 or 25. The sub-stream gets half on
    // type 104 and a quarter on type 10, rounded down: 25 / 2 = 12 and 25 / 4 = 6.
    const Case cases[] = {
        {kRecordLabel, 10, 0, 30},     {kRecordLabel, 10, 1, 25},   {kSubStreamLabel, 104, 0, 15},
        {kSubStreamLabel, 104, 1, 12}, {kSubStreamLabel, 10, 0, 7}, {kSubStreamLabel, 10, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.label << " type " << int{c.deviceType} << " standard " << c.selection);
        // The device type is fixed when the recorder is created, so each case opens a recorder of
        // its own.
        Open(4, c.deviceType);
        SetStandard(c.selection);
        Command(c.label);
        ASSERT_EQ(Page(), page_->m_hWnd);
        EXPECT_EQ(page_->Stream(), c.label == kRecordLabel ? 1467 : 1469);
        EXPECT_EQ(Entries(1282), c.rates);
        // The list runs from 1 up to the highest rate, so its last entry equals its length.
        EXPECT_EQ(Entry(1282, c.rates - 1), std::to_string(c.rates));
        // The chosen rate survives a change of resolution.
        ASSERT_TRUE(Choose(Page(), 1282, "3"));
        ASSERT_TRUE(Choose(Page(), 1280, "QCIF"));
        EXPECT_EQ(Text(Page(), 1282), "3");
        EXPECT_EQ(Entries(1282), c.rates);
        // The choices above are unsaved, so leaving asks. Cancel drops them, and no case carries
        // edits into the next.
        ExpectBox(733, IDCANCEL);
        HidePage();
        Settle();
    }
}

TEST_F(EncodingPage, ResolutionsComeFromTheMaskAndCbrLeavesTheQuality) {
    Open();
    std::vector<std::uint8_t> caps = Model().Block(corvane::DVR_CFG_ENCODE_CAPS);
    // 0x0206 has three bits set, which gives the three resolutions. Choosing QQVGA later stores
    // 512, that is 0x0200: the item holds the mask bit itself, not the position in the list.
    le::StoreU16(caps.data() + 4, 0x0206);
    le::StoreU16(caps.data() + 8, 2);  // CBR only
    Model().SetBlock(corvane::DVR_CFG_ENCODE_CAPS, caps);
    SetItemField(kSchedule, 0, 8, 1);  // VBR, which this recorder no longer offers
    ReloadSession();
    Command(kRecordLabel);
    ASSERT_EQ(Entries(1280), 3);
    EXPECT_EQ(Entry(1280, 0), "CIF");
    EXPECT_EQ(Entry(1280, 1), "960H");
    EXPECT_EQ(Entry(1280, 2), "QQVGA");
    ASSERT_EQ(Entries(1284), 1);
    EXPECT_EQ(Text(Page(), 1284), "") << "the stored VBR is not offered";
    EXPECT_TRUE(Enabled(1286));

    ASSERT_TRUE(Choose(Page(), 1284, "CBR"));
    // CBR only disables the quality box. The stored quality of 4 is not cleared and has to come
    // back in the saved item.
    EXPECT_FALSE(Enabled(1286));
    ASSERT_TRUE(Choose(Page(), 1280, "QQVGA"));
    Apply();
    const std::vector<std::uint8_t> stored = Stored(kSchedule);
    EXPECT_EQ(Field(stored, 0, 4), 512);
    EXPECT_EQ(Field(stored, 0, 8), 2);
    EXPECT_EQ(Field(stored, 0, 10), 4) << "quality kept";
    EXPECT_EQ(LogRows().back(), "Remote Config[Record  Bitrate]: Save Successfully!");
}

TEST_F(EncodingPage, StoredValuesTheListsDoNotOfferAreKept) {
    Open();
    // 25 fps and 1024 kbps on the network stream of a recorder sending at most 6 fps and
    // 768 kbps, an unknown resolution, mode and quality.
    SetItemField(kNetwork, 0, 4, 0x400);
    SetItemField(kNetwork, 0, 6, 25);
    SetItemField(kNetwork, 0, 8, 7);
    SetItemField(kNetwork, 0, 10, 0);
    SetItemField(kNetwork, 0, 14, 1024);
    ReloadSession();
    const std::vector<std::uint8_t> before = Stored(kNetwork);
    Command(kSubStreamLabel);
    EXPECT_EQ(Text(Page(), 1282), "");
    EXPECT_EQ(Text(Page(), 1288), "");
    EXPECT_TRUE(page_->IsPageUnchanged());
    // Going to channel 2 and back makes the page take over the controls of the channel it leaves.
    // The blank boxes must then keep the stored values and not write an empty choice over them.
    Click(Page(), 1254);
    Click(Page(), 1253);
    EXPECT_EQ(page_->Copy(1469), before) << "switching channels stores nothing new";
    HidePage();
    Settle();  // no prompt
    Command(kSubStreamLabel);
    // Even an explicit save finds no difference from the recorder's block, hence box 546 and no
    // write.
    Apply(546);
    EXPECT_TRUE(Writes().empty());
}

TEST_F(EncodingPage, CopyToAllTouchesOnlyTheShownStream) {
    Open(4);
    Command(kSubStreamLabel);
    ASSERT_TRUE(Choose(Page(), 1288, "256 kbps"));
    ASSERT_TRUE(Choose(Page(), 1282, "2"));
    ASSERT_TRUE(Choose(Page(), 1249, "All"));
    ExpectBox(728);
    Click(Page(), 1231);
    Settle();
    Apply();
    const std::vector<std::uint8_t> network = Stored(kNetwork);
    for (int channel = 0; channel < 4; ++channel) {
        EXPECT_EQ(Field(network, channel, 14), 256);
        EXPECT_EQ(Field(network, channel, 6), 2);
    }
    // The record stream still equals the recorder's default block, so the copy did not reach it,
    // and only the changed block is sent.
    EXPECT_EQ(Stored(kSchedule), Model().DefaultBlock(kSchedule));
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0].id, kNetwork);
}

TEST_F(EncodingPage, DefaultChangesOnlyTheShownChannel) {
    Open(4);
    std::vector<std::uint8_t> block = Model().Block(kSchedule);
    for (int channel = 0; channel < 4; ++channel) {
        // All channels move away from the default of 1024, so a reset that touched the wrong
        // channel would show.
        le::StoreU16(block.data() + channel * 16 + 14, 512);
    }
    Model().SetBlock(kSchedule, block);
    ReloadSession();
    Command(kRecordLabel);
    // This button shows the third channel, index 2, the one that alone must return to 1024.
    Click(Page(), 1255);
    EXPECT_EQ(Text(Page(), 1288), "512 kbps");
    Click(Page(), 1188);
    EXPECT_EQ(Text(Page(), 1288), "1024 kbps");
    Apply();
    const std::vector<std::uint8_t> stored = Stored(kSchedule);
    EXPECT_EQ(Field(stored, 0, 14), 512);
    EXPECT_EQ(Field(stored, 1, 14), 512);
    EXPECT_EQ(Field(stored, 2, 14), 1024);
    EXPECT_EQ(Field(stored, 3, 14), 512);
}

TEST_F(EncodingPage, EnteringAgainStartsAtChannelOneWithTheRecordersValues) {
    Open(20);
    Command(kRecordLabel);
    Click(Page(), 1276);
    Click(Page(), 1256);
    // The first button turns the strip to its second page and the next picks the fourth channel
    // there: 16 + 3 = 19, counted from 0.
    EXPECT_EQ(page_->ShownChannel(), 19);
    ASSERT_TRUE(Choose(Page(), 1288, "2048 kbps"));
    ExpectBox(733, IDCANCEL);
    HidePage();
    Settle();
    Command(kSubStreamLabel);
    EXPECT_EQ(page_->StripPage(), 0);
    EXPECT_EQ(page_->ShownChannel(), 0);
    // The 2048 kbps chosen before was dropped with Cancel. Entering through the other stream's
    // label must also refill the record stream's copy from the session's values.
    EXPECT_EQ(page_->Copy(1467), Cached(kSchedule));
    EXPECT_EQ(Entries(1288), 7) << "network rates up to 768 kbps";
}

}  // namespace
}  // namespace pages_test
