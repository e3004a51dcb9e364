// The IP camera configuration window's tabs, read through a simulated recorder whose protocol
// carries the camera configuration blocks.

#include <gtest/gtest.h>

#include <cstring>

#include "byteorder/LittleEndian.h"
#include "controls/testing/BoxAnswers.h"
#include "corvane/IpcConfig.h"
#include "remotecfg/StubIpcPage.h"
#include "remotecfg/testing/FrameFixture.h"

using controls::test::AnswerWarning;
using remotecfg_test::FrameFixture;
using namespace corvane;
using P = IpcPageKind;
using Calls = std::vector<std::string>;

namespace {

// Opens the camera configuration window for a simulated recorder, chooses tabs and compares what
// reaches the stub pages with the blocks the recorder holds. Open has to run before anything else,
// because it starts the session and sets device_, which Id later writes into expected call
// strings. Page gives access to a stub's recorded calls and its last block, while Shown asks the
// real window whether it is on screen. Several tests make the recorder refuse or shorten a block
// first, to see what the window then shows.
class FrameCameraWindow : public FrameFixture {
protected:
    // The options are a copy, so forcing two audio channels leaves the caller's object alone. A
    // failing ASSERT_EQ returns only from this helper; the test that called it carries on.
    void Open(devsim::RecorderOptions options = {}) {
        options.audioChannels = 2;
        device_ = AddRecorder("dvr", options);
        DoubleClickDevice(device_);
        ASSERT_EQ(frame_->SessionDeviceId(), device_);
        window().SetCamera(device_);
        window().SetChannel(0);
        window().ShowWindow(SW_SHOW);
    }
    CIpcRemoteCfgDlg& window() { return frame_->CameraWindow(); }
    // The cast to a reference throws std::bad_cast if the page is not a stub, so a wrong page type
    // cannot go on as a null pointer.
    CStubIpcPage& Page(P kind) { return dynamic_cast<CStubIpcPage&>(window().Page(kind)); }
    // A page window may not exist yet. The handle is tested first, so such a page simply counts as
    // not shown.
    bool Shown(P kind) {
        CDialog& page = window().Page(kind).PageWindow();
        return page.m_hWnd != nullptr && page.IsWindowVisible();
    }
    // Builds the text a stub records for a call. With device_ 1, Id("SetDevice", 0) gives
    // "SetDevice(1,0)" and Id("SetDeviceId") gives "SetDeviceId(1)"; channel 0 is a real channel,
    // so only negative values leave the part out.
    std::string Id(const char* name, std::int32_t channel = -1) {
        return std::string(name) + "(" + std::to_string(device_) +
               (channel >= 0 ? "," + std::to_string(channel) : std::string()) + ")";
    }
    std::int32_t device_ = 0;
};

}  // namespace

TEST_F(FrameCameraWindow, EveryTabReadsItsBlocksInOrderAndHandsThemOver) {
    Open();
    // 0xA10 is 2576 in decimal, the number in the OSD row's expected call.
    window().SetDeviceType(0xA10);  // the model code of the session: the OSD page gets it
    struct Block {
        // Counted from the start of the page's joined record, in which the blocks lie back to
        // back. For tab 13 the offsets are 0, 68, 68 + 84 = 152 and 152 + 64 = 216, and 216 + 168
        // gives the 384 of its SetParamBlock call.
        std::uint32_t offset;
        std::uint32_t bytes;  // devsim's default block carries its size in its first word
    };
    struct Case {
        int tab;
        P page;
        std::vector<Block> blocks;
        Calls calls;
    };
    const Case cases[] = {
        {0, P::Encode, {{0, 388}, {388, 264}}, {"SetParamBlock(652)", "FillControls(0)"}},
        {1,
         P::Osd,
         {{0, 908}},
         {"SetDeviceType(2576)", Id("SetDevice", 0), "SetParamBlock(908)", "FillControls"}},
        {2, P::Network, {{0, 1412}}, {"SetParamBlock(1412)", "FillControls"}},
        {3, P::Ptz, {{0, 84}}, {"SetParamBlock(84)", "FillControls"}},
        {4, P::SensorAlarm, {{0, 256}}, {"SetParamBlock(256)", "FillControls"}},
        {5,
         P::VideoAlarm,
         {{0, 1784}, {1784, 192}},
         {"SetParamBlock(1976)", "FillControls", Id("StartLivePreview", 0)}},
        {6, P::AlarmOutput, {{0, 148}, {148, 12}}, {"SetParamBlock(160)", "FillControls"}},
        {7, P::Pppoe, {{0, 220}, {220, 728}}, {"SetParamBlock(948)", "FillControls"}},
        {8,
         P::MobileDisk,
         {{0, 12}, {12, 20}, {32, 24}, {56, 2440}},
         {"SetParamBlock(2496)", "FillControls"}},
        {9, P::Ftp, {{0, 172}}, {"SetParamBlock(172)", "FillControls"}},
        {10, P::Mail, {{0, 1520}}, {"SetParamBlock(1520)", "FillControls"}},
        {11, P::Upnp, {{0, 72}}, {"SetParamBlock(72)", "FillControls"}},
        {12, P::UserAuth, {{0, 96}}, {"SetParamBlock(96)", "FillControls"}},
        {13,
         P::System,
         {{0, 68}, {68, 84}, {152, 64}, {216, 168}},
         {Id("SetDeviceId"), "SetParamBlock(384)", "FillControls"}},
        {14, P::DayNight, {{0, 20}, {20, 116}}, {"SetParamBlock(136)", "FillControls"}},
    };
    // The second round meets pages whose windows already exist, and must still see the same calls
    // and fresh blocks.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "tab " << c.tab << " round " << round);
            // Without this the second round would also find the calls of the first.
            Page(c.page).ClearCalls();
            window().SelectTab(c.tab);
            EXPECT_EQ(window().CurrentTab(), c.tab);
            EXPECT_EQ(Page(c.page).Calls(), c.calls) << "read again at every choice";
            const std::vector<std::uint8_t>& block = Page(c.page).Block();
            for (const Block& b : c.blocks) {
                // LoadU32 takes four bytes, so the record must reach that far before the next line
                // reads it.
                ASSERT_LE(b.offset + 4, block.size());
                EXPECT_EQ(le::LoadU32(block.data() + b.offset), b.bytes) << "at " << b.offset;
            }
            // The tab count also bounds the page kinds, so this finds a page left visible by the
            // previous choice as well as a missing one.
            for (int other = 0; other < kIpcTabCount; ++other) {
                EXPECT_EQ(Shown(static_cast<P>(other)), other == static_cast<int>(c.page)) << other;
            }
            CRect place;
            window().Page(c.page).PageWindow().GetWindowRect(&place);
            // GetWindowRect answers in screen coordinates; converted to the tab control's, the
            // position no longer depends on where the window stands.
            window().Tabs().ScreenToClient(&place);
            EXPECT_EQ(place.TopLeft(), CPoint(75, 60));
        }
    }
}

TEST_F(FrameCameraWindow, TheMotionGridIsPresetWhereTheReplyIsShort) {
    Open();
    std::vector<std::uint8_t> shortBlock(100, 0xAB);
    // The recorder must take the 100 bytes, or the read below would return its full default block
    // and prove nothing.
    ASSERT_GT(manager_->SetIpcConfig(device_, IPC_CFG_GET_MOTION_ALARM, shortBlock.data(),
                                     static_cast<std::uint32_t>(shortBlock.size())),
              0);
    window().SelectTab(5);
    const std::vector<std::uint8_t>& record = Page(P::VideoAlarm).Block();
    // The record has its full length although the reply was short: 1784 bytes for the motion block
    // and 192 for the one after it.
    ASSERT_EQ(record.size(), 1784u + 192u);
    for (std::size_t i = 0; i < 1784; ++i) {
        // Bytes 0 to 99 come from the reply, 100 to 199 stay zero, and 200 to 1783 hold the preset
        // 1. The last 192 bytes belong to the other block and are not compared.
        std::uint8_t expected = i < 100 ? 0xAB : i < 200 ? 0 : 1;
        ASSERT_EQ(record[i], expected) << i;
    }
}

TEST_F(FrameCameraWindow, AFailedReadKeepsThePreviousPageOrShowsThePageUnchanged) {
    devsim::RecorderOptions options;
    // Tabs 3, 7 and 6 each depend on one of these reads, and each handles the failure differently
    // below.
    options.refusedIpcConfigIds = {IPC_CFG_GET_PTZ, IPC_CFG_GET_DDNS, IPC_CFG_GET_RELAY_STATE};
    Open(options);
    window().SelectTab(2);
    ASSERT_TRUE(Shown(P::Network));

    // Read first: the message, and the page shown before stays.
    AnswerWarning(modal, IDOK, "Get param error!");
    window().SelectTab(3);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_TRUE(Shown(P::Network));
    // The read failed before the page was created, so there is not even a hidden window.
    EXPECT_EQ(window().Page(P::Ptz).PageWindow().m_hWnd, nullptr);
    // One of two reads failing hands neither block over.
    AnswerWarning(modal, IDOK, "Get param error!");
    window().SelectTab(6);
    EXPECT_TRUE(Page(P::AlarmOutput).Calls().empty());

    // Page first: no message; the page is shown as it was, here empty.
    window().SelectTab(7);
    EXPECT_TRUE(Shown(P::Pppoe));
    EXPECT_FALSE(Shown(P::Network));
    // The page is on screen, yet no SetParamBlock or FillControls reached it, so its controls hold
    // nothing from this recorder.
    EXPECT_TRUE(Page(P::Pppoe).Calls().empty());
}

TEST_F(FrameCameraWindow, ShowingSelectsTheFirstTabWithoutReadingAndHidingHidesEveryPage) {
    Open();
    window().SelectTab(4);
    window().SelectTab(9);
    window().ShowWindow(SW_HIDE);
    // Three different histories: the tab selected on showing, one replaced by a later choice, and
    // the one on screen when the window was hidden.
    for (P kind : {P::Encode, P::SensorAlarm, P::Ftp}) {
        EXPECT_FALSE(Shown(kind));
    }
    Page(P::Encode).ClearCalls();
    window().ShowWindow(SW_SHOW);
    EXPECT_EQ(window().CurrentTab(), 0);
    EXPECT_EQ(window().Tabs().GetCurSel(), 0);
    // Tab 0 is selected again, but its page is filled only through SelectTab.
    EXPECT_TRUE(Page(P::Encode).Calls().empty());

    EXPECT_TRUE(window().IsWindowVisible());
    // The frame's own hiding has to reach the camera window too, not just the recorder pages.
    frame_->HideAllPages();
    EXPECT_FALSE(window().IsWindowVisible());
}
