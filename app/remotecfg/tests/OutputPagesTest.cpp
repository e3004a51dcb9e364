// The main monitor, live display and live audio pages in the frame against a simulated
// recorder.

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "remotecfg/LiveAudioDlg.h"
#include "remotecfg/LiveDisplayDlg.h"
#include "remotecfg/MainMonitor.h"
#include "remotecfg/RemoteConfigPages.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

using namespace winui::test;

namespace pages_test {
namespace {

constexpr std::size_t kStep = main_output::kItemBytes;

class OutputPages : public PageFixture {
protected:
    // Installs the real configuration pages, which PageOf then finds by their kind.
    void InstallTestPages() override { InstallRemoteConfigPages(*frame_); }
    CMainMonitor& Monitor() { return PageOf<CMainMonitor>(RecorderPageKind::MainMonitor); }
    CLiveDisplayDlg& Display() { return PageOf<CLiveDisplayDlg>(RecorderPageKind::LiveDisplay); }
    CLiveAudioDlg& Audio() { return PageOf<CLiveAudioDlg>(RecorderPageKind::LiveAudio); }
    void ClickIn(CWnd& page, int id) {
        ASSERT_TRUE(Click(page.m_hWnd, id)) << id;
        Pump();
    }
    // The channel entries of the picker's panes.
    std::vector<int> Panes() {
        // Entries are channel numbers from 1 in pane order; 0 marks an empty pane.
        std::vector<int> panes;
        for (int cell = 0; cell < Monitor().Picker().CreatedCells(); ++cell) {
            panes.push_back(Monitor().Picker().GetCellChannel(static_cast<unsigned>(cell)));
        }
        return panes;
    }
    void ChooseMode(const std::string& name) {
        ASSERT_TRUE(Choose(Monitor().m_hWnd, 1283, name)) << name;
        Pump();
    }
    // A main output block of `items` steps of `channels` channels in one code.
    static std::vector<std::uint8_t> OutputBlock(int items, int channels, std::uint32_t code) {
        // Builds steps as the page reads them: a 16-bit value at 0, the channel count at 2, the
        // mode code at 4, then 128 bytes from offset 8, one per channel. Each of those bytes holds
        // the channel's zero-based pane, or 255 when the step does not show it.
        std::vector<std::uint8_t> block(static_cast<std::size_t>(items) * kStep, 0);
        for (int t = 0; t < items; ++t) {
            std::uint8_t* item = block.data() + static_cast<std::size_t>(t) * kStep;
            le::StoreU16(item, 10);
            le::StoreU16(item + 2, static_cast<std::uint16_t>(channels));
            le::StoreU32(item + 4, code);
            std::memset(item + 8, 255, 128);
            // Puts one channel into pane 0 of each step. The remainder keeps the index inside the
            // table when there are more than 128 steps: step index 129 uses entry 1.
            item[8 + t % 128] = 0;
        }
        return block;
    }
};

// ---- main monitor ----------------------------------------------------------------------------

TEST_F(OutputPages, TwoByTwoOfSixteenChannelsStepsThroughFourStepsAndSaves) {
    devsim::RecorderOptions options;
    options.channels = 16;
    OpenSession(options);
    Command(1171);
    ASSERT_TRUE(Visible(RecorderPageKind::MainMonitor));
    ChooseMode("2X2");
    // Sixteen channels over four panes make four steps.
    EXPECT_EQ(Monitor().Steps(), 4);
    EXPECT_EQ(Panes(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Text(Monitor().m_hWnd, 1642), "1/4");
    ClickIn(Monitor(), 1288);
    EXPECT_EQ(Panes(), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(Text(Monitor().m_hWnd, 1642), "2/4");
    // The expected box is registered before the click that raises it, since the click does not
    // return to the test until the box is answered.
    ExpectBox(548);
    ClickIn(Monitor(), 1189);
    Settle();
    const std::vector<std::uint8_t> stored = Stored(corvane::DVR_CFG_MAIN_OUTPUT);
    // Four steps are in use, but the saved block still has room for sixteen; a shorter one would
    // change the size the recorder gave.
    ASSERT_EQ(stored.size(), 16 * kStep) << "the block keeps its size";
    EXPECT_EQ(le::LoadU32(stored.data() + kStep + 4), 0x20000u);
    // Offset kStep selects step 2, 8 skips to its channel table and 4 is channel 5 counted from 0.
    // The stored 0 is the first pane.
    EXPECT_EQ(stored[kStep + 8 + 4], 0) << "channel 5 in pane 1 of step 2";
    // Channel 1 belongs to step 1, so step 2 has to mark it as not shown.
    EXPECT_EQ(stored[kStep + 8 + 0], 255);
    EXPECT_EQ(LogRows().back(), "Remote Config[Main Monitor]: " + Lang(548));

    ChooseMode("2X3");
    // Six panes for sixteen channels round up to three steps; the last holds channels 13 to 16 and
    // two empty panes.
    EXPECT_EQ(Monitor().Steps(), 3);
    ClickIn(Monitor(), 1288);
    ClickIn(Monitor(), 1288);
    EXPECT_EQ(Panes(), (std::vector<int>{13, 14, 15, 16, 0, 0}));
}

// Each recorder opens in the largest split its channels are offered.
TEST_F(OutputPages, TheRecordersOwnModeIsListedAndChosen) {
    struct Case {
        int channels;
        const char* mode;
        std::vector<int> panes;
    };
    // Eight channels do not fill the nine panes of 3X3, so the last pane reads 0. The other two
    // splits match their channel count exactly.
    const Case cases[] = {
        {4, "2X2", {1, 2, 3, 4}},
        {8, "3X3", {1, 2, 3, 4, 5, 6, 7, 8, 0}},
        {16, "4X4", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        devsim::RecorderOptions options;
        options.channels = c.channels;
        OpenSession(options);
        Command(1171);
        ASSERT_TRUE(Visible(RecorderPageKind::MainMonitor));
        EXPECT_EQ(Text(Monitor().m_hWnd, 1283), c.mode);
        EXPECT_EQ(Panes(), c.panes);
        EXPECT_EQ(Monitor().Steps(), 1);
        Command(1130);
        Settle();  // leaving asks nothing
    }
}

TEST_F(OutputPages, AChannelInTwoPanesBlocksTheNextStepApplyAndLeaving) {
    devsim::RecorderOptions options;
    options.channels = 32;
    OpenSession(options);
    Command(1171);
    // Choosing the mode it was loaded with drops the changes of another.
    ChooseMode("2X2");
    // Proves that switching to 2X2 really altered the edited block; without this the equality
    // after switching back would show nothing.
    ASSERT_NE(Monitor().Block(), Cached(corvane::DVR_CFG_MAIN_OUTPUT));
    ChooseMode("6X6");
    EXPECT_EQ(Monitor().Block(), Cached(corvane::DVR_CFG_MAIN_OUTPUT));
    // The 36 panes of 6X6 hold all 32 channels in one step.
    EXPECT_EQ(Monitor().Steps(), 1);

    ChooseMode("2X2");
    // The arguments are the channel and then the zero-based pane, so this repeats channel 1 in the
    // second pane. Passing channel 0, as further down, empties the pane.
    ASSERT_EQ(Monitor().Picker().SetCellChannel(1, 1), 1);  // channel 1 in panes 1 and 2
    const std::size_t writes = Writes().size();
    // Next and Apply run the same check: each raises box 722 and the page stays on its first step
    // with nothing written.
    for (int id : {1288, 1189}) {
        ExpectBox(722);
        ClickIn(Monitor(), id);
        Settle();
        EXPECT_EQ(Monitor().Step(), 0);
    }
    ExpectBox(722);
    Command(1130);
    Settle();
    EXPECT_TRUE(Visible(RecorderPageKind::MainMonitor)) << "the page refused to be left";
    EXPECT_EQ(Writes().size(), writes);

    // With the second pane cleared the page asks about its changes and may be left.
    ASSERT_EQ(Monitor().Picker().SetCellChannel(0, 1), 1);
    // Cancel on the question about changes lets the page go and drops the edits, which is why the
    // write count stays the same.
    ExpectBox(733, IDCANCEL);
    Command(1130);
    Settle();
    EXPECT_FALSE(Visible(RecorderPageKind::MainMonitor));
    EXPECT_EQ(Writes().size(), writes);

    // Apply without a change still writes its row.
    Command(1171);
    // The box and the log use different texts for an Apply with nothing to save: 546 on screen,
    // 549 in the log row.
    ExpectBox(546);
    ClickIn(Monitor(), 1189);
    Settle();
    EXPECT_EQ(LogRows().back(), "Remote Config[Main Monitor]: " + Lang(549));
}

TEST_F(OutputPages, StepsBeyondTheEditedOnesAndWidePanesGoBackAsTheyCame) {
    devsim::RecorderServer& recorder = OpenSession();
    // 130 steps of a count above them; the steps past 128 are kept.
    std::vector<std::uint8_t> block = OutputBlock(130, 200, 0x10000);
    // Marks a byte in the last of the 130 steps, beyond the 128 that can be edited. Rebuilding the
    // block from the edited steps alone would lose it.
    block[129 * kStep + 100] = 0x5A;
    recorder.Model().SetBlock(corvane::DVR_CFG_MAIN_OUTPUT, block);
    ReloadSession();
    Command(1171);
    EXPECT_EQ(Monitor().Steps(), 128);
    SetText(Monitor().m_hWnd, 1286, "45");
    ExpectBox(548);
    ClickIn(Monitor(), 1189);
    Settle();
    std::vector<std::uint8_t> expected = block;
    // The edit field belongs to the step on display, so the save may change the first 16-bit value
    // of step 1 and no other byte.
    le::StoreU16(expected.data(), 45);
    EXPECT_EQ(Stored(corvane::DVR_CFG_MAIN_OUTPUT), expected);

    // A 49-pane code is shown read-only and saved as it came, until another mode is chosen.
    block = OutputBlock(4, 16, 0x1000000);
    recorder.Model().SetBlock(corvane::DVR_CFG_MAIN_OUTPUT, block);
    ReloadSession();
    Command(1171);
    EXPECT_FALSE(Monitor().PanesEditable());
    // Nothing was edited, so Apply reports no change and the wide code is not replaced by a mode
    // the page can edit.
    ExpectBox(546);
    ClickIn(Monitor(), 1189);
    Settle();
    ChooseMode("4X4");
    // Choosing a listed mode lays the channels out afresh, which makes the panes editable; the
    // sixteenth pane then holds channel 16.
    EXPECT_TRUE(Monitor().PanesEditable());
    EXPECT_EQ(Panes()[15], 16);
}

// ---- live display ----------------------------------------------------------------------------

TEST_F(OutputPages, LiveDisplayFlagsGoToTheirBytesAndTheRestComeBackAsTheyCame) {
    devsim::RecorderOptions options;
    options.channels = 6;
    devsim::RecorderServer& recorder = OpenSession(options);
    std::vector<std::uint8_t> block = Stored(corvane::DVR_CFG_LIVE_DISPLAY);
    ASSERT_EQ(block.size(), 292u);
    // Clears two tables of 128 channel flags, one from offset 36 and one from 164, so that the
    // bytes set next are the only ones at 1.
    std::memset(block.data() + 36, 0, 256);
    block[36 + 4] = 1;  // channel 5: not in a group of the grid
    block[164 + 5] = 1;
    // A count that differs from the device's six channels shows which copy gets corrected: the
    // page's own, not the cache.
    le::StoreU32(block.data() + 32, 99);
    recorder.Model().SetBlock(corvane::DVR_CFG_LIVE_DISPLAY, block);
    ReloadSession();
    Command(1146);
    ASSERT_TRUE(Visible(RecorderPageKind::LiveDisplay));
    // A group covers four channels, so six channels fill one group and channels 5 and 6 have no
    // box.
    EXPECT_EQ(Display().NameGrid().GroupCount(), 1u);
    EXPECT_EQ(le::LoadU32(Display().Copy().data() + 32), 6u) << "the device's count";
    EXPECT_EQ(le::LoadU32(Cached(corvane::DVR_CFG_LIVE_DISPLAY).data() + 32), 99u)
        << "the cache keeps what the recorder sent";
    // The page's copy now says 6 and the cache 99. Comparing the counts too would make leaving an
    // untouched page ask about changes.
    EXPECT_TRUE(Display().IsPageUnchanged()) << "the counts alone are no change";

    ClickAt(Display().NameGrid().Box(0, 1).m_hWnd, {8, 10});  // box 1
    Pump();
    std::vector<std::uint8_t> built = Display().BuildBlock();
    // Box 0 of a group is its all-box, so box 1 stands for the first channel and sets the byte at
    // 36.
    EXPECT_EQ(built[36], 1);
    EXPECT_EQ(built[37], 0);
    ClickAt(Display().NameGrid().Box(0, 0).m_hWnd, {8, 10});  // the all-box of group 1
    Pump();
    // The all-box sets the bytes of channels 1 to 4. The fifth 1 was already in the recorder's
    // block, and channel 6 stays 0 in this table.
    built = Display().BuildBlock();
    EXPECT_EQ(std::vector<std::uint8_t>(built.begin() + 36, built.begin() + 42),
              (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 0}));
    ExpectBox(548);
    ClickIn(Display(), 1216);
    Settle();
    const std::vector<std::uint8_t> stored = Stored(corvane::DVR_CFG_LIVE_DISPLAY);
    EXPECT_EQ(stored[36 + 4], 1) << "channels past the groups as they came";
    EXPECT_EQ(stored[164 + 5], 1);
    EXPECT_EQ(le::LoadU32(stored.data() + 32), 6u);
    EXPECT_EQ(LogRows().back(), "Remote Config[Live Display]: " + Lang(548));
}

TEST_F(OutputPages, LiveDisplayWithoutItsBlockIsDisabled) {
    devsim::RecorderOptions options;
    // The recorder does not serve this block, so the page has nothing to edit or compare. It must
    // disable its save button and still count as unchanged, or leaving would raise a question.
    options.unservedConfigIds = {corvane::DVR_CFG_LIVE_DISPLAY};
    OpenSession(options);
    Command(1146);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Display().m_hWnd, 1216)));
    EXPECT_TRUE(Display().IsPageUnchanged());
    Command(1130);
    Settle();  // leaving asks nothing
}

// ---- live audio ------------------------------------------------------------------------------

TEST_F(OutputPages, LiveAudioStepsKeepsItsIndexAndKeepsChannelZero) {
    devsim::RecorderOptions options;
    options.audioChannels = 3;
    devsim::RecorderServer& recorder = OpenSession(options);
    std::vector<std::uint8_t> block(12, 0);
    // An item is four bytes: a 16-bit channel, the slider's value and one more byte. The fourth
    // bytes 7, 8 and 9 differ, so a save that dropped or mixed them would be noticed.
    const std::uint8_t items[3][4] = {{0, 0, 40, 7}, {2, 0, 50, 8}, {3, 0, 60, 9}};
    std::memcpy(block.data(), items, sizeof items);
    recorder.Model().SetBlock(corvane::DVR_CFG_LIVE_AUDIO, block);
    ReloadSession();
    Command(1145);
    ASSERT_TRUE(Visible(RecorderPageKind::LiveAudio));
    EXPECT_EQ(Text(Audio().m_hWnd, 1225), "1") << "channel 0 shows as 1";
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Audio().m_hWnd, 1287)));
    ClickIn(Audio(), 1288);
    ClickIn(Audio(), 1288);
    EXPECT_EQ(Audio().Index(), 2);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Audio().m_hWnd, 1288)));
    // Stepping through without an edit changes nothing: Apply saves nothing.
    ExpectBox(546);
    // The first item holds channel 0 but shows 1. If stepping past it stored the displayed number,
    // this Apply would find a change and write it.
    ClickIn(Audio(), 1216);
    Settle();
    EXPECT_TRUE(Writes().empty());

    ::SendMessage(::GetDlgItem(Audio().m_hWnd, 1298), TBM_SETPOS, TRUE, 70);
    ExpectBox(548);
    ClickIn(Audio(), 1216);
    Settle();
    EXPECT_EQ(Stored(corvane::DVR_CFG_LIVE_AUDIO),
              (std::vector<std::uint8_t>{0, 0, 40, 7, 2, 0, 50, 8, 3, 0, 70, 9}))
        << "channel 0 kept, the fourth bytes as they came";
    // Two steps back return to the first item. Choosing an entry there does replace its 0, unlike
    // merely stepping past it.
    ClickIn(Audio(), 1287);
    ClickIn(Audio(), 1287);
    ASSERT_TRUE(Choose(Audio().m_hWnd, 1225, "2"));
    Pump();
    ExpectBox(548);
    ClickIn(Audio(), 1216);
    Settle();
    EXPECT_EQ(le::LoadU16(Stored(corvane::DVR_CFG_LIVE_AUDIO).data()), 2) << "a chosen channel";
    ClickIn(Audio(), 1288);
    ClickIn(Audio(), 1288);

    // The page is left and opened again. Its index has to stay at the last item, so the back
    // button shows and the forward button is hidden.
    Command(1130);
    Command(1145);
    EXPECT_EQ(Audio().Index(), 2) << "the index survives the reload";
    EXPECT_EQ(Text(Audio().m_hWnd, 1225), "3");
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(Audio().m_hWnd, 1287)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Audio().m_hWnd, 1288)));

    // A change asks when the page is left.
    ::SendMessage(::GetDlgItem(Audio().m_hWnd, 1298), TBM_SETPOS, TRUE, 90);
    ExpectBox(733, IDCANCEL);
    Command(1130);
    Settle();
}

}  // namespace
}  // namespace pages_test
