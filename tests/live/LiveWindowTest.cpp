// Live view end to end into a window: a simulated recorder, the recorder SDK, the live
// worker, the decode library, the main window's decoded-picture callback, the display
// library and the video area window, whose painted pixels show the recorder's picture in
// the port of the window the channel was opened in.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ChannelTint.h"
#include "FakeAudioBackend.h"
#include "WorkerFixture.h"
#include "core/BusTypes.h"
#include "core/GuiWait.h"
#include "core/LiveWorker.h"
#include "core/SelectedWindow.h"
#include "ddraw/winui/VideoAreaPresenter.h"
#include "decode/Decode.h"
#include "display/Display.h"
#include "mainwnd/DecodedPictureSink.h"
#include "tessel/Layout.h"
#include "tessel/SplitGeometry.h"
#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

namespace {

using namespace winui::test;

constexpr int kMainLeft = 20;  // the main window on the screen
constexpr int kMainTop = 10;
constexpr int kAreaLeft = 10;  // the video area in the main window
constexpr int kAreaTop = 10;
constexpr int kAreaWidth = 704;
constexpr int kAreaHeight = 528;
constexpr int kPortStrip = 16;  // the display library's title strip above each picture

constexpr std::uint32_t kSplit4 = tessel::kSplit4;
constexpr std::uint32_t kSplit9 = tessel::kSplit9;

class LiveWindowTest : public WorkerFixture {
protected:
    void SetUp() override {
        Application();
        WorkerFixture::SetUp();
        SetLiveDecodeRetry(500, 10);
        GetSelectedWindow().Reset();
        // The GUI thread's waits for the bus serve the windows and paint the video area, as
        // in the program.
        bus_.SetWaitHook(MakeGuiWaitHook(&CVideoAreaPresenter::RepaintAllNow));

        ASSERT_TRUE(SetVideoDisplayModeFromScreen());
        ASSERT_TRUE(main_.CreateEx(
            0, nullptr, "Main", WS_POPUP | WS_VISIBLE,
            CRect(kMainLeft, kMainTop, kMainLeft + kAreaWidth + 20, kMainTop + kAreaHeight + 20),
            nullptr, 0));
        ASSERT_TRUE(
            area_.Create(CRect(kAreaLeft, kAreaTop, kAreaLeft + kAreaWidth, kAreaTop + kAreaHeight),
                         &main_, 1051));
        Pump();
        CRect screen;
        area_.GetWindowRect(&screen);
        screenLeft_ = screen.left;
        screenTop_ = screen.top;

        // The main window's start-up, in its order.
        ASSERT_EQ(DECODE_Initial(), 1);
        ASSERT_EQ(DECODE_Start(), 1);
        ASSERT_EQ(RegisterDecodedPictureSink(&main_), 1);
        ASSERT_TRUE(LAYOUT_Init(128));
        ASSERT_EQ(DISPLAY_Init(area_.Handle(), 132), 1);
        LAYOUT_SetDisplayArea(static_cast<std::uint16_t>(screen.left),
                              static_cast<std::uint16_t>(screen.top),
                              static_cast<std::uint16_t>(screen.Width()),
                              static_cast<std::uint16_t>(screen.Height()));
        ASSERT_TRUE(worker_.Init(&bus_, manager_.get()));
        ASSERT_TRUE(worker_.Start());
        Split(kSplit4);
    }

    void TearDown() override {
        for (const LiveStream& stream : worker_.GetStreams()) {
            ChannelRecord records[256] = {};
            manager_->GetDeviceChannels(stream.deviceId, records, 256);
            Close(records[stream.channel].key);
        }
        worker_.Stop();
        worker_.Release();
        DECODE_Stop();
        DECODE_Quit();
        DISPLAY_Quit();
        LAYOUT_Cleanup();
        SetLiveDecodeRetry(500, 10);
        bus_.SetWaitHook(nullptr);
        winui::DestroyAllWindows();
        Pump();
        for (const std::string& problem : modal_.Problems()) {
            ADD_FAILURE() << problem;
        }
        WorkerFixture::TearDown();
    }

    std::int32_t KeyOf(std::int32_t deviceId, int channel) {
        ChannelRecord records[256] = {};
        manager_->GetDeviceChannels(deviceId, records, 256);
        return records[channel].key;
    }
    std::int32_t Open(std::int32_t key, std::int32_t streamKind, std::uint16_t window) {
        LiveOpenRequest request{key, streamKind, window, {}};
        return SendForResult(MAILBOX_LIVE, BUS_LIVE_OPEN, &request, sizeof(request));
    }
    std::int32_t Close(std::int32_t key) {
        LiveOpenRequest request{key, 0, 0, {}};
        return SendForResult(MAILBOX_LIVE, BUS_LIVE_CLOSE, &request, sizeof(request));
    }
    // BUS_SPLIT_MODE, then the refresh of the main window's paint handler.
    void Split(std::uint32_t code) {
        SplitModeRequest request{code, 1, 0};
        EXPECT_TRUE(Send(MAILBOX_LIVE, BUS_SPLIT_MODE, &request, sizeof(request)).empty());
        DISPLAY_Refresh();
    }

    _display_port PortRecord(int port) {
        std::vector<_display_port> ports(132);
        const int count = LAYOUT_GetLayoutInfo(ports.data(), 132);
        EXPECT_LT(port, count);
        return ports[static_cast<std::size_t>(port)];
    }

    // The port's picture area as the window shows it.
    PortView View(int port) {
        const _display_port record = PortRecord(port);
        const QImage shown = Grab(area_.m_hWnd);
        return ViewOfRectangle(shown, record.left - screenLeft_ + 4,
                               record.top - screenTop_ + kPortStrip + 4,
                               record.left - screenLeft_ + record.width - 4,
                               record.top - screenTop_ + record.height - 4);
    }

    // Runs the GUI thread until the window shows the channel's picture in the port.
    ::testing::AssertionResult WindowShowsChannelInPort(int port, int channel) {
        if (PumpUntil([&] { return View(port).Shows(ChannelTint(channel)); }, 30000)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "port " << port << " of the window never showed "
               << "channel " << channel << ": " << View(port).Describe();
    }

    ModalScript modal_;  // no box is expected
    audio::FakeAudioBackend audio_;
    CWnd main_;
    CVideoAreaPresenter area_;
    int screenLeft_ = 0;
    int screenTop_ = 0;
    CLiveWorker worker_;
};

TEST_F(LiveWindowTest, AChannelOpenedInAWindowShowsInThatPortOfTheVideoArea) {
    const std::int32_t device = AddLoggedInRecorder("hall");
    ASSERT_EQ(Open(KeyOf(device, 1), 1, 2), LIVE_OPEN_OK);

    ASSERT_TRUE(WindowShowsChannelInPort(2, 1));
    for (int port : {0, 1, 3}) {
        EXPECT_TRUE(View(port).Empty()) << port << ": " << View(port).Describe();
    }
    EXPECT_GT(worker_.GetFrameCounters().queued, 0u);
}

TEST_F(LiveWindowTest, MainAndSubStreamsFollowTheirWindowsIntoANewLayout) {
    const std::int32_t device = AddLoggedInRecorder("yard");
    ASSERT_EQ(Open(KeyOf(device, 0), 0, 0), LIVE_OPEN_OK);
    ASSERT_EQ(Open(KeyOf(device, 3), 1, 3), LIVE_OPEN_OK);
    ASSERT_TRUE(WindowShowsChannelInPort(0, 0));
    ASSERT_TRUE(WindowShowsChannelInPort(3, 3));
    EXPECT_TRUE(View(1).Empty()) << View(1).Describe();
    const _display_port before = PortRecord(3);

    Split(kSplit9);
    const _display_port after = PortRecord(3);
    EXPECT_NE(after.left, before.left);
    EXPECT_LT(after.width, before.width);
    EXPECT_TRUE(WindowShowsChannelInPort(3, 3));
    EXPECT_TRUE(WindowShowsChannelInPort(0, 0));
    for (int port : {1, 2, 4, 8}) {
        EXPECT_TRUE(View(port).Empty()) << port << ": " << View(port).Describe();
    }
}

}  // namespace
