// The frame's audio, image, dome image and IR light pages: their tables, and each page
// opened by its open request against a simulated camera.

#include <gtest/gtest.h>

#include "byteorder/LittleEndian.h"
#include "ipcpages/AudioPage.h"
#include "ipcpages/DomeIspPage.h"
#include "ipcpages/IrLightPage.h"
#include "ipcpages/IspPage.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "winui/SliderCtrl.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Drives four frame pages against a simulated camera and checks both directions: what a stored
// block makes the controls show, and what bytes a save sends back. Open() plants a block in the
// camera, enters it and posts the page's open request; the static helpers then work the controls
// as an operator would. Boxes are announced with ExpectBox() before the press that raises them.
// The tables behind the dome and IR pages are also tested directly, without a camera.
class IpcFramePicturePages : public IpcPageFixture {
protected:
    // A camera entered, its block set first, and the page opened as the menu opens it.
    template <class Page>
    Page& Open(UINT openMessage, CameraPage kind, std::uint32_t id = 0, const Bytes& block = {}) {
        // The block has to be in the camera before it is entered and the page opened, because
        // opening is what reads it. With id 0 the camera keeps its own default block.
        const std::int32_t camera = AddCamera();
        if (id != 0) {
            Camera().SetParameter(id, block);
        }
        EnterCamera(camera);
        frame_->SendMessage(openMessage, 0, 0);
        winui::test::Pump();
        // The reference cast throws if the frame returns a page of another class, so a wrong kind
        // ends the test here instead of misreading controls later.
        auto& page = dynamic_cast<Page&>(*frame_->FrameParamPage(kind));
        EXPECT_TRUE(Shown(page));
        return page;
    }
    static int Pos(CWnd& page, int slider) {
        return static_cast<CSliderCtrl*>(page.GetDlgItem(slider))->GetPos();
    }
    static void Move(CWnd& page, int slider, int position) {
        static_cast<CSliderCtrl*>(page.GetDlgItem(slider))->SetPos(position);
    }
    // Delivers the timer message by hand, so no test waits for real time. The text beside a slider
    // follows the slider only on such a tick.
    static void Tick(CWnd& page) {
        page.SendMessage(WM_TIMER, 1, 0);
        winui::test::Pump();
    }
    // Leaves the two radio buttons in their final state before pressing, so the click handler
    // finds exactly one of them checked.
    static void Choose(CWnd& page, int on, int off) {
        SetCheck(page, on, true);
        SetCheck(page, off, false);
        Press(page, on);
    }
    // Reads the entry behind the selection, not the text of the box itself. It needs a selection:
    // without one GetCurSel() gives -1, which is no valid index.
    static std::string EntryText(CWnd& page, int list) {
        auto* combo = static_cast<CComboBox*>(page.GetDlgItem(list));
        CString text;
        combo->GetLBText(combo->GetCurSel(), text);
        return std::string(text);
    }
};

}  // namespace

// ---- audio ----

TEST_F(IpcFramePicturePages, AudioShowsAndSavesItsFixedValues) {
    auto& page = Open<CIPCAudioCfgDlg>(WM_IPC_OPEN_AUDIO, CameraPage::Audio);
    // One check for three moments: after opening, after a query and after a refused query. The
    // texts must be the same each time, as they don't come from the block.
    auto shows = [&] {
        EXPECT_EQ(TextOf(page, 1802), "8000");
        EXPECT_EQ(TextOf(page, 1803), "16");
        EXPECT_EQ(EntryText(page, 1250), "G711a");
    };
    shows();
    // A query takes the camera's block, and the page still shows the same.
    Press(page, 1684);
    EXPECT_EQ(page.Block(), Camera().Parameter(IPC_PARAM_AUDIO));
    shows();
    // A failed query changes nothing.
    const Bytes kept = page.Block();
    Camera().RefuseNext(IPC_PARAM_AUDIO);
    ExpectBox(181);
    Press(page, 1684);
    EXPECT_EQ(page.Block(), kept);
    shows();

    // The typed rate must not reach the camera. The save sends the same twelve bytes, with 1 at
    // offset 2 and zeros elsewhere, whatever the box says.
    Type(page, 1802, "44100");
    ExpectBox(548);
    Press(page, 1656);
    Bytes fixed(12, 0);
    fixed[2] = 1;
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_AUDIO), fixed);
    EXPECT_EQ(page.Block(), fixed) << "the frame hands its page what it wrote";
    EXPECT_TRUE(IsEnabled(page, 1656));
}

// ---- image ----

namespace {

// A noise level as the camera stores it, and the slider position it must end up at. The same
// position is expected back in the saved block.
struct NoiseCase {
    std::int32_t noise;
    int shownNoise;
};

class IpcImagePage : public IpcFramePicturePages, public testing::WithParamInterface<NoiseCase> {};

}  // namespace

// One value just below the slider's range of 1 to 10 and one just above it: 0 is raised to 1, and
// 11 is lowered to 10.
INSTANTIATE_TEST_SUITE_P(NoiseEnds, IpcImagePage,
                         testing::Values(NoiseCase{0, 1}, NoiseCase{11, 10}));

// Feeds the page a block with several values it can't show and follows each through display and
// save. What is clamped on screen is also saved clamped, so opening and saving alone can change
// the camera's block.
TEST_P(IpcImagePage, ClampsMirrorsAndSaves) {
    const NoiseCase c = GetParam();
    {
        Bytes isp(32, 0);
        isp[0] = 0;  // brightness below the slider's range
        isp[1] = 200;
        isp[2] = 30;
        isp[3] = 40;
        isp[4] = 255;
        // Non-zero filler in bytes the page doesn't show; the save below must replace it with
        // zeros, so a copy of the received block would be caught.
        isp[5] = isp[6] = isp[7] = 0xEE;
        le::StoreU32(isp.data() + 12, 1);
        le::StoreU32(isp.data() + 16, 7);  // no such mirror mode
        le::StoreU32(isp.data() + 20, 5);
        le::StoreU32(isp.data() + 24, static_cast<std::uint32_t>(c.noise));
        le::StoreU32(isp.data() + 28, 1);
        // A stored exposure of 9, which the page ignores: it selects entry 0 and later saves 0.
        le::StoreU32(isp.data() + 8, 9);
        auto& page = Open<CIPCIspCfgDlg>(WM_IPC_OPEN_ISP, CameraPage::Isp, IPC_PARAM_ISP, isp);
        // Opened with nothing cached this session: read once.
        EXPECT_EQ(page.Block(), isp);
        EXPECT_EQ(Pos(page, 1920), 1);
        EXPECT_EQ(TextOf(page, 1802), "0") << "until the next tick";
        EXPECT_EQ(Pos(page, 1063), c.shownNoise);
        EXPECT_EQ(Selection(page, 1251), -1);
        EXPECT_EQ(Selection(page, 1926), 0) << "exposure shows Auto whatever is stored";
        Tick(page);
        EXPECT_EQ(TextOf(page, 1802), "1");
        EXPECT_EQ(TextOf(page, 1807), std::to_string(c.shownNoise));

        // Slider 1059 belongs to byte 1, which held 200. After the tick the text shows 77, yet the
        // camera still has the old block until the save button is pressed.
        Move(page, 1059, 77);
        Tick(page);
        EXPECT_EQ(TextOf(page, 1803), "77");
        EXPECT_EQ(Camera().Parameter(IPC_PARAM_ISP), isp) << "a slider sends nothing";

        ExpectBox(548);
        Press(page, 1656);
        // Starts from the received block, so the fields not overwritten below, bytes 2 to 4 and
        // the words at 12, 20 and 28, must come back unchanged.
        Bytes expected = isp;
        expected[0] = 1;
        expected[1] = 77;
        expected[5] = expected[6] = expected[7] = 0;
        le::StoreU32(expected.data() + 8, 0);
        // The unknown mirror mode 7 left the list without a selection, and that index, -1, is what
        // gets saved as a 32-bit word.
        le::StoreU32(expected.data() + 16, 0xFFFFFFFF);
        le::StoreU32(expected.data() + 24, static_cast<std::uint32_t>(c.shownNoise));
        EXPECT_EQ(Camera().Parameter(IPC_PARAM_ISP), expected);
    }
}

TEST_F(IpcFramePicturePages, ImageReopenedShowsTheCachedBlockWithoutReading) {
    auto& page = Open<CIPCIspCfgDlg>(WM_IPC_OPEN_ISP, CameraPage::Isp);
    const Bytes shown = Camera().Parameter(IPC_PARAM_ISP);
    EXPECT_EQ(page.Block(), shown);
    // 128 is byte 0 of the simulated camera's own block, since Open() was given none.
    EXPECT_EQ(Pos(page, 1920), 128);
    // The camera changes; reopening shows the session's copy until a query.
    Bytes changed = shown;
    changed[0] = 9;
    Camera().SetParameter(IPC_PARAM_ISP, changed);
    // Another page is opened in between, so the second image request is a real reopening and not a
    // repeat on a page already in front.
    frame_->SendMessage(WM_IPC_OPEN_NETWORK, 0, 0);
    frame_->SendMessage(WM_IPC_OPEN_ISP, 0, 0);
    winui::test::Pump();
    EXPECT_EQ(Pos(page, 1920), 128);
    Press(page, 1684);
    EXPECT_EQ(Pos(page, 1920), 9);
}

// ---- dome image ----

TEST(DomeImageTables, StepTexts) {
    struct Row {
        DomeStep kind;
        int position;
        const char* text;
    };
    // Each kind is tried over its whole range and just outside it: shutter positions 2 to 16, iris
    // 0 to 9 and gain 0 to 5 have a text, and the neighbours give an empty one. Shutter positions
    // start at 2, so position 2 is the first entry, "1/4".
    const Row rows[] = {
        {DomeStep::Shutter, 1, ""},        {DomeStep::Shutter, 2, "1/4"},
        {DomeStep::Shutter, 3, "1/8"},     {DomeStep::Shutter, 4, "1/15"},
        {DomeStep::Shutter, 5, "1/30"},    {DomeStep::Shutter, 6, "1/50"},
        {DomeStep::Shutter, 7, "1/60"},    {DomeStep::Shutter, 8, "1/100"},
        {DomeStep::Shutter, 9, "1/120"},   {DomeStep::Shutter, 10, "1/180"},
        {DomeStep::Shutter, 11, "1/250"},  {DomeStep::Shutter, 12, "1/500"},
        {DomeStep::Shutter, 13, "1/1000"}, {DomeStep::Shutter, 14, "1/2000"},
        {DomeStep::Shutter, 15, "1/4000"}, {DomeStep::Shutter, 16, "1/10000"},
        {DomeStep::Shutter, 17, ""},       {DomeStep::Iris, -1, ""},
        {DomeStep::Iris, 0, "F1.6"},       {DomeStep::Iris, 1, "F2.2"},
        {DomeStep::Iris, 2, "F3.2"},       {DomeStep::Iris, 3, "F4.4"},
        {DomeStep::Iris, 4, "F6.4"},       {DomeStep::Iris, 5, "F8.8"},
        {DomeStep::Iris, 6, "F12"},        {DomeStep::Iris, 7, "F17"},
        {DomeStep::Iris, 8, "F24"},        {DomeStep::Iris, 9, "F34"},
        {DomeStep::Iris, 10, ""},          {DomeStep::Gain, 0, "0db"},
        {DomeStep::Gain, 1, "6db"},        {DomeStep::Gain, 2, "12db"},
        {DomeStep::Gain, 3, "18db"},       {DomeStep::Gain, 4, "24db"},
        {DomeStep::Gain, 5, "30db"},       {DomeStep::Gain, 6, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DomeStepText(row.kind, row.position), row.text)
            << static_cast<int>(row.kind) << " " << row.position;
    }
}

// Modes 0 to 3 are valid and set the changes flag. Mode 1 frees the shutter, 2 the iris and 3 the
// gain, while 0 frees none of them. Values outside that range, such as 4 and -1, clear all four
// flags.
TEST(DomeImageTables, ExposureRule) {
    struct Row {
        int mode;
        DomeExposureRule rule;
    };
    const Row rows[] = {
        {0, {true, false, false, false}},  {1, {true, true, false, false}},
        {2, {true, false, true, false}},   {3, {true, false, false, true}},
        {4, {false, false, false, false}}, {-1, {false, false, false, false}},
    };
    for (const Row& row : rows) {
        const DomeExposureRule rule = DomeExposureRuleOf(row.mode);
        EXPECT_EQ(rule.changes, row.rule.changes) << row.mode;
        EXPECT_EQ(rule.shutter, row.rule.shutter) << row.mode;
        EXPECT_EQ(rule.iris, row.rule.iris) << row.mode;
        EXPECT_EQ(rule.gain, row.rule.gain) << row.mode;
    }
}

TEST_F(IpcFramePicturePages, DomeImageShowsEnablesAndSaves) {
    // WDR 2 (off), colour, manual gains, BLC on, iris priority at step 5, DNR on.
    const Bytes dome = {2, 1, 1, 128, 120, 1, 50, 2, 5, 3, 1, 8};
    auto& page =
        Open<CCIPCIspDome>(WM_IPC_OPEN_DOME_ISP, CameraPage::DomeIsp, IPC_PARAM_DOME_ISP, dome);
    EXPECT_FALSE(IsChecked(page, 2113));
    EXPECT_TRUE(IsChecked(page, 2150));
    EXPECT_TRUE(IsEnabled(page, 2151)) << "backlight is a choice while WDR is off";
    EXPECT_EQ(TextOf(page, 2127), "F8.8");
    // Exposure mode 2 in byte 7 gives the iris its slider and leaves the shutter and gain sliders
    // disabled, as the exposure rule table says.
    EXPECT_TRUE(IsEnabled(page, 2124));
    EXPECT_TRUE(IsEnabled(page, 2143));
    EXPECT_FALSE(IsEnabled(page, 2123));
    EXPECT_FALSE(IsEnabled(page, 2125));
    EXPECT_TRUE(IsEnabled(page, 2137)) << "manual white balance";
    EXPECT_TRUE(IsEnabled(page, 2121));
    EXPECT_TRUE(IsEnabled(page, 2134));

    // White balance back to automatic disables the gains; they are still saved.
    Select(page, 2130, 0);
    EXPECT_FALSE(IsEnabled(page, 2137));
    EXPECT_FALSE(IsEnabled(page, 2118));
    // WDR on: backlight's radio buttons go, its value slider stays as it was.
    Choose(page, 2113, 2150);
    EXPECT_FALSE(IsEnabled(page, 2151));
    EXPECT_FALSE(IsEnabled(page, 2152));
    EXPECT_TRUE(IsEnabled(page, 2121));
    // Noise reduction off: its level is disabled and still saved.
    Choose(page, 2154, 2153);
    EXPECT_FALSE(IsEnabled(page, 2134));
    // Exposure automatic: no step slider, and offset 8 is 0 whatever they show.
    Select(page, 2141, 0);
    EXPECT_FALSE(IsEnabled(page, 2124));
    ExpectBox(548);
    Press(page, 1653);
    // Against the opened block, byte 0 went from 2 to 1 (WDR on), byte 2 from 1 to 0 (automatic
    // white balance), bytes 7 and 8 from 2 and 5 to 0 (exposure and its step) and byte 10 from 1
    // to 0 (noise reduction). The gains 128 and 120 and the level 8 survive although their
    // controls were disabled.
    const Bytes expected = {1, 1, 0, 128, 120, 1, 50, 0, 0, 3, 0, 8};
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_DOME_ISP), expected);
}

// Mode 1 is shutter priority, and the stored step 0 lies below the slider's lowest position, 2.
// The slider stops at 2, and the save then writes that position, so the camera's 0 becomes 2.
TEST_F(IpcFramePicturePages, DomeShutterBelowItsRangeShowsTheFirstStep) {
    const Bytes dome = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    auto& page =
        Open<CCIPCIspDome>(WM_IPC_OPEN_DOME_ISP, CameraPage::DomeIsp, IPC_PARAM_DOME_ISP, dome);
    EXPECT_EQ(Pos(page, 2123), 2);
    EXPECT_TRUE(IsEnabled(page, 2123));
    EXPECT_FALSE(IsEnabled(page, 2151)) << "WDR on";
    Tick(page);
    EXPECT_EQ(TextOf(page, 2126), "1/4");
    ExpectBox(548);
    Press(page, 1653);
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_DOME_ISP)[8], 2);
}

// ---- IR light ----

TEST(IrLightTables, WaitingTimeAndRules) {
    struct Wait {
        int seconds;
        int entry;
    };
    // The list begins at 3 seconds, so an entry is the seconds minus 3: 60 gives 57 and 999 gives
    // 996. 2 and 1000 fall just outside and have no entry.
    for (const Wait& w : {Wait{3, 0}, Wait{60, 57}, Wait{999, 996}, Wait{2, -1}, Wait{1000, -1}}) {
        EXPECT_EQ(IrWaitEntry(w.seconds), w.entry) << w.seconds;
    }
    EXPECT_EQ(IrWaitSeconds(996), 999);
    // The reverse adds 3 without looking at the entry, so -1 becomes 2.
    EXPECT_EQ(IrWaitSeconds(-1), 2) << "no choice";
    struct Mode {
        int mode;
        bool thresholds, brightness;
    };
    // Mode 0 enables the thresholds, modes 1 to 3 the brightness, and other values neither.
    const Mode modes[] = {{0, true, false}, {1, false, true},  {2, false, true},
                          {3, false, true}, {4, false, false}, {-1, false, false}};
    for (const Mode& m : modes) {
        EXPECT_EQ(IrWorkModeRuleOf(m.mode).thresholds, m.thresholds) << m.mode;
        EXPECT_EQ(IrWorkModeRuleOf(m.mode).brightness, m.brightness) << m.mode;
    }
    // Only entry 0 switches the standby controls off; a list without a selection, -1, leaves them
    // enabled.
    EXPECT_FALSE(IrStandbyEnables(0));
    EXPECT_TRUE(IrStandbyEnables(1));
    EXPECT_TRUE(IrStandbyEnables(-1));
}

TEST_F(IpcFramePicturePages, IrLightShowsEnablesAndSaves) {
    auto& page = Open<CIPCIRControlDlg>(WM_IPC_OPEN_IR_LIGHT, CameraPage::IrLight);
    const Bytes received = Camera().Parameter(IPC_PARAM_IR_LIGHT);
    EXPECT_EQ(EntryText(page, 2158), "5");
    EXPECT_EQ(EntryText(page, 2159), "10");
    EXPECT_TRUE(IsEnabled(page, 2158));
    EXPECT_FALSE(IsEnabled(page, 2188));
    EXPECT_EQ(EntryText(page, 2167), "60");
    EXPECT_TRUE(IsEnabled(page, 2167));
    EXPECT_EQ(TextOf(page, 2170), "42");

    // Moves from a mode with thresholds to one with brightness, so the two groups of controls must
    // swap.
    Select(page, 2156, 2);
    EXPECT_FALSE(IsEnabled(page, 2158));
    EXPECT_TRUE(IsEnabled(page, 2188));
    Select(page, 2167, 996);
    EXPECT_EQ(EntryText(page, 2167), "999");
    ExpectBox(548);
    Press(page, 1656);
    Bytes expected = received;
    expected[0] = 2;
    // The waiting time is a 16-bit little-endian number at offset 6, holding the seconds and not
    // the list entry 996.
    le::StoreU16(expected.data() + 6, 999);
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_IR_LIGHT), expected) << "bytes 9-11 as received";

    Select(page, 2163, 0);
    EXPECT_FALSE(IsEnabled(page, 2165));
    EXPECT_FALSE(IsEnabled(page, 2167));
}

TEST_F(IpcFramePicturePages, IrLightWaitingTimeBelowItsListSavesTwo) {
    // Mode 4 has no controls of its own, and the word at offset 6 is 2 seconds, one below the
    // list's first entry.
    const Bytes ir = {4, 0, 29, 3, 0, 5, 2, 0, 7, 1, 2, 3};
    auto& page =
        Open<CIPCIRControlDlg>(WM_IPC_OPEN_IR_LIGHT, CameraPage::IrLight, IPC_PARAM_IR_LIGHT, ir);
    EXPECT_EQ(Selection(page, 2167), -1);
    EXPECT_FALSE(IsEnabled(page, 2158));
    EXPECT_FALSE(IsEnabled(page, 2188));
    EXPECT_FALSE(IsEnabled(page, 2165)) << "standby off";
    ExpectBox(548);
    Press(page, 1656);
    // With no entry selected the save computes -1 + 3 = 2, which happens to be the stored time, so
    // the whole block comes back as it was.
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_IR_LIGHT), ir);
}
