// The display library on the video area window: pictures that worker threads hand to
// DISPLAY_VideoOut appear in the window's pixels, scaled into their ports, with the borders
// and the highlighted window; only the GUI thread paints.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DisplayTestSupport.h"
#include "ddraw/winui/VideoAreaPresenter.h"
#include "display/Display.h"
#include "tessel/Layout.h"
#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

namespace {

using namespace winui::test;
using display_test::Colour;

// Bindings, stream setup and pictures use this one number; a picture sent under another device
// would not belong to the streams bound here.
constexpr unsigned long kDevice = 3;
constexpr int kMainLeft = 20;  // the main window on the screen
constexpr int kMainTop = 10;
constexpr int kAreaLeft = 10;  // the video area in the main window
constexpr int kAreaTop = 10;
constexpr int kAreaWidth = 640;
constexpr int kAreaHeight = 480;
constexpr int kStrip = 16;  // the title strip above each port's picture

// Indexed by channel, not by port. The first test shows channel 3 in window 3, so the two happen
// to agree there, and the third colour goes unused because window 2 stays empty.
const Colour kChannelColours[4] = {display_test::kRed, display_test::kGreen, display_test::kBlue,
                                   display_test::kYellow};

// Watches the real presenter without changing it: a WM_PAINT handled away from the GUI thread is
// counted, and the message then goes on to the base class as usual. The counter is atomic because
// the paint it looks for would come from another thread than the one that reads the result.
class CountingArea : public CVideoAreaPresenter {
public:
    std::atomic<int> paintsOffGuiThread{0};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT && !winui::IsGuiThread()) {
            ++paintsOffGuiThread;
        }
        return CVideoAreaPresenter::WindowProc(message, wParam, lParam);
    }
};

// Builds a main window with the video area inside it and starts the layout and display libraries
// on that area, so that a test can grab the window and look at single pixels. The ports in layout_
// are in screen coordinates; the helpers subtract the area's screen corner to get points in the
// grabbed image.
class VideoAreaDisplayTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The order of the steps below matters: the windows must exist before DISPLAY_Init takes
        // the area's handle, and the display area and split mode must be set before InstallLayout
        // reads the ports that result from them.
        ASSERT_TRUE(SetVideoDisplayModeFromScreen());
        ASSERT_TRUE(main_.CreateEx(0, nullptr, "Main", WS_POPUP | WS_VISIBLE,
                                   CRect(kMainLeft, kMainTop, kMainLeft + 700, kMainTop + 520),
                                   nullptr, 0));
        ASSERT_TRUE(
            area_.Create(CRect(kAreaLeft, kAreaTop, kAreaLeft + kAreaWidth, kAreaTop + kAreaHeight),
                         &main_, 1051));
        Pump();
        ASSERT_TRUE(LAYOUT_Init(128));
        ASSERT_EQ(DISPLAY_Init(area_.Handle(), 132), 1);
        // As the main window starts: the area's screen rectangle, four windows.
        CRect screen;
        // The rectangle is asked from the window rather than computed from the constants, so the
        // layout and the pixel helpers start from the same corner.
        area_.GetWindowRect(&screen);
        screenLeft_ = screen.left;
        screenTop_ = screen.top;
        // The layout takes 16-bit unsigned values, so the area has to lie at non-negative screen
        // coordinates; a window moved left of or above the screen's origin would wrap to a large
        // number.
        LAYOUT_SetDisplayArea(static_cast<std::uint16_t>(screen.left),
                              static_cast<std::uint16_t>(screen.top),
                              static_cast<std::uint16_t>(screen.Width()),
                              static_cast<std::uint16_t>(screen.Height()));
        LAYOUT_SetSplitMode(0x20000, true, 0);
        InstallLayout();
        // Both tests rely on this start: the first expects the highlight around window 0, the
        // second moves it away from there.
        DISPLAY_HighLightWindow(0);
    }

    void TearDown() override {
        // Undoes SetUp in reverse: the display stops before the layout and the base fixture go.
        // The window objects are members and outlive this method.
        DISPLAY_Quit();
        LAYOUT_Cleanup();
        UiTest::TearDown();
    }

    // Copies the current ports from the layout library to the display library and keeps them in
    // layout_ for the pixel helpers. It must run again after a change to the layout or its
    // bindings. It returns void because ASSERT_GT needs that.
    void InstallLayout() {
        layout_.assign(132, _display_port{});
        const int count = LAYOUT_GetLayoutInfo(layout_.data(), 132);
        ASSERT_GT(count, 0);
        DISPLAY_SetDisplayPort(layout_.data(), count);
    }

    // The centre of the port's picture and a point of its strip, in the window.
    QPoint PictureCentre(int port) const {
        // The picture fills the port below the strip, so half of the remaining height is added
        // after the strip. A 300 x 216 port at (5, 5) in the area gives x = 5 + 150 = 155 and y =
        // 5 + 16 + 100 = 121.
        const _display_port& p = layout_[static_cast<std::size_t>(port)];
        return QPoint(p.left - screenLeft_ + p.width / 2,
                      p.top - screenTop_ + kStrip + (p.height - kStrip) / 2);
    }
    QPoint Strip(int port) const {
        const _display_port& p = layout_[static_cast<std::size_t>(port)];
        return QPoint(p.left - screenLeft_ + p.width / 2, p.top - screenTop_ + kStrip / 2);
    }
    QPoint BorderLeftOf(int port) const {
        // One pixel outside the port, halfway down. Port 0 is checked this way too, so its left
        // edge has to lie at least one pixel inside the area; otherwise x would be -1.
        const _display_port& p = layout_[static_cast<std::size_t>(port)];
        return QPoint(p.left - screenLeft_ - 1, p.top - screenTop_ + p.height / 2);
    }

    static bool Near(const QImage& image, const QPoint& at, const Colour& c) {
        return display_test::Near(image, at.x(), at.y(), c, 6);
    }
    static std::string Describe(const QImage& image, const QPoint& at) {
        return display_test::Describe(image, at.x(), at.y());
    }

    CWnd main_;
    CountingArea area_;
    std::vector<_display_port> layout_;
    int screenLeft_ = 0;
    int screenTop_ = 0;
};

// Drives the whole path: bind streams to ports, install the layout, start the channels, then send
// pictures from three threads while this thread pumps messages, and finally compare pixels of one
// grabbed image.
TEST_F(VideoAreaDisplayTest, PicturesFromWorkerThreadsShowInTheirPortsOfTheWindow) {
    // Channels 0, 1 and 3 in windows 0, 1 and 3; window 2 stays empty.
    const int channelOfPort[4] = {0, 1, -1, 3};
    for (int port = 0; port < 4; ++port) {
        if (channelOfPort[port] >= 0) {
            LAYOUT_BindPortVideoStream(static_cast<std::uint16_t>(port), kDevice,
                                       static_cast<std::int16_t>(channelOfPort[port]), 1);
        }
    }
    // SetUp installed the ports before any stream was bound, so they are read and handed over
    // again.
    InstallLayout();
    for (int port = 0; port < 4; ++port) {
        const int channel = channelOfPort[port];
        if (channel >= 0) {
            DISPLAY_Start(kDevice, channel, 1);
            // The size announced here must match the pictures the threads build; YUY2 takes two
            // bytes a pixel, so one is 352 * 288 * 2 = 202752 bytes.
            ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, static_cast<unsigned short>(channel), 1,
                                           display_test::Yuy2Format(352, 288)),
                      1);
        }
    }
    DISPLAY_Refresh();

    // As the decode library's threads do: one per channel, pictures in a stream.
    std::atomic<int> running{0};
    std::vector<std::thread> decoders;
    for (int channel : {0, 1, 3}) {
        // Counted before the thread starts. Counting inside the thread would let the wait below
        // see zero before a thread had begun, and end too early.
        ++running;
        // The channel is captured by value because the loop variable changes; the rest is by
        // reference, which holds since the threads are joined before this test returns.
        decoders.emplace_back([&, channel] {
            std::vector<unsigned char> picture =
                display_test::Yuy2Picture(352, 288, kChannelColours[channel]);
            for (int i = 0; i < 40; ++i) {
                DISPLAY_VideoOut(kDevice, static_cast<unsigned short>(channel), 1, picture.data(),
                                 static_cast<long>(picture.size()));
            }
            --running;
        });
    }
    // The GUI thread paints meanwhile.
    const bool finished = PumpUntil([&] { return running == 0; }, 60000);
    // Joined before the assertion: a failing ASSERT_TRUE returns at once, and destroying a
    // std::thread that is still joinable ends the process.
    for (std::thread& decoder : decoders) {
        decoder.join();
    }
    ASSERT_TRUE(finished);

    QImage shown;
    // The last grab stays in `shown`, so the checks and messages after the wait describe the same
    // image that satisfied it, or the last one tried.
    const bool allShown = PumpUntil(
        [&] {
            shown = Grab(area_.m_hWnd);
            return Near(shown, PictureCentre(0), kChannelColours[0]) &&
                   Near(shown, PictureCentre(1), kChannelColours[1]) &&
                   Near(shown, PictureCentre(3), kChannelColours[3]);
        },
        10000);
    EXPECT_TRUE(allShown) << "port 0 " << Describe(shown, PictureCentre(0)) << ", port 1 "
                          << Describe(shown, PictureCentre(1)) << ", port 3 "
                          << Describe(shown, PictureCentre(3));
    EXPECT_TRUE(Near(shown, PictureCentre(2), display_test::kBackground))
        << "the empty window: " << Describe(shown, PictureCentre(2));
    EXPECT_TRUE(Near(shown, Strip(1), display_test::kBackground))
        << "the strip above a picture: " << Describe(shown, Strip(1));
    EXPECT_TRUE(Near(shown, BorderLeftOf(1), display_test::kBorder))
        << "the border of a window: " << Describe(shown, BorderLeftOf(1));
    EXPECT_TRUE(Near(shown, BorderLeftOf(0), display_test::kHighlight))
        << "the highlighted window: " << Describe(shown, BorderLeftOf(0));
    EXPECT_EQ(area_.paintsOffGuiThread, 0);
}

TEST_F(VideoAreaDisplayTest, AHighlightMovedByTheUiShowsOnTheWindow) {
    DISPLAY_HighLightWindow(3);
    const QPoint border = BorderLeftOf(3);
    QImage shown;
    EXPECT_TRUE(PumpUntil([&] {
        shown = Grab(area_.m_hWnd);
        return Near(shown, border, display_test::kHighlight);
    })) << Describe(shown, border);
    // Looks at the same grab in which window 3 was highlighted, so two highlights at once would
    // fail here.
    EXPECT_TRUE(Near(shown, BorderLeftOf(0), display_test::kBorder))
        << "the previous highlight is grey again: " << Describe(shown, BorderLeftOf(0));
}

}  // namespace
