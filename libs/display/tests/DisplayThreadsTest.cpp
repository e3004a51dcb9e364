/*
 * Stresses the display library from three sides at once: eight threads feed pictures, one plays
 * the window's painter, and the test's own thread keeps re-installing the layout. Setup comes
 * first, on one thread: window geometry and presenter, DISPLAY_Init, the layout, then start and
 * format per channel. Repaint requests reach GuiThread::RequestRepaint, which wakes GuiThread::Run
 * to read the frame buffer. Once the feeders and then the painter have ended, one last refresh is
 * checked for each channel's colour.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "DisplayTestSupport.h"
#include "ddraw/Window.h"
#include "display/Display.h"
#include "tessel/Layout.h"

using namespace display_test;

namespace {

constexpr int kChannels = 16;
constexpr int kFeeders = 8;
constexpr int kPicturesPerChannel = 50;
constexpr unsigned long kDevice = 3;

// Keeps every component inside 0-255 for channels 0 to 15: channel 0 is 40, 200, 30 and channel 15
// is 220, 50, 225.
Colour ChannelColour(int channel) {
    return Colour{40 + 12 * channel, 200 - 10 * channel, 30 + (channel * 53) % 200};
}

// Stands in for the window's GUI thread: every repaint request wakes it to read the
// frame buffer, as a paint handler does.
class GuiThread : public ddraw::Presenter {
public:
    void RequestRepaint(ddraw::WindowHandle, const ddraw::RECT&) override {
        {
            std::lock_guard lock(lock_);
            pending_ = true;
        }
        wake_.notify_one();
    }

    void Run(void* window, const std::atomic<bool>& stop) {
        int round = 0;
        while (!stop) {
            {
                std::unique_lock lock(lock_);
                // Setting `stop` does not notify, so the 5 ms limit is what lets the loop see it;
                // a timeout paints as well. Requests that arrive during a paint merge into one
                // pending flag.
                wake_.wait_for(lock, std::chrono::milliseconds(5), [&] { return pending_; });
                pending_ = false;
            }
            ddraw::PaintFrameBuffer(window, [&](const QImage& frame) {
                for (int y = 0; y < frame.height(); y += 7) {
                    checksum_ += frame.pixel(frame.width() / 2, y);
                }
            });
            ++round;
            // `round` is a multiple of 8 here, so the highlight alternates between channels 8 and
            // 0.
            if (round % 8 == 0) {
                DISPLAY_Refresh();  // the paint handler's recomposition
                DISPLAY_HighLightWindow(round % kChannels);
            }
        }
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool pending_ = false;
    std::uint64_t checksum_ = 0;
};

TEST(DisplayThreads, PicturesFromManyThreadsWhileTheGuiRepaints) {
    static int windowObject = 0;
    void* window = &windowObject;
    ddraw::SetWindowGeometry(window, 0, 0, 1024, 768);
    GuiThread gui;
    ddraw::SetPresenter(window, &gui);
    ASSERT_EQ(DISPLAY_Init(window, 132), 1);
    ASSERT_TRUE(LAYOUT_Init(128));
    LAYOUT_SetDisplayArea(0, 0, 1024, 768);
    LAYOUT_SetSplitMode(0x100002, true, 0);
    for (int channel = 0; channel < kChannels; ++channel) {
        LAYOUT_BindPortVideoStream(static_cast<std::uint16_t>(channel), kDevice,
                                   static_cast<std::int16_t>(channel), 1);
    }
    std::vector<_display_port> ports(132);
    const int count = LAYOUT_GetLayoutInfo(ports.data(), 132);
    DISPLAY_SetDisplayPort(ports.data(), count);
    for (int channel = 0; channel < kChannels; ++channel) {
        DISPLAY_Start(kDevice, channel, 1);
        ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, static_cast<unsigned short>(channel), 1,
                                       Yuy2Format(176, 144)),
                  1);
    }

    std::atomic<bool> stopGui{false};
    std::thread guiThread([&] { gui.Run(window, stopGui); });
    std::vector<std::thread> feeders;
    for (int feeder = 0; feeder < kFeeders; ++feeder) {
        // Captured by value, because the loop changes its own `feeder` while the thread may still
        // be starting. With 16 channels and 8 feeders, feeder 3 serves channels 6 and 7, so no
        // channel has two feeders.
        feeders.emplace_back([feeder] {
            const int first = feeder * (kChannels / kFeeders);
            std::vector<std::vector<unsigned char>> pictures;
            for (int k = 0; k < kChannels / kFeeders; ++k) {
                pictures.push_back(Yuy2Picture(176, 144, ChannelColour(first + k)));
            }
            // 50 * 16 / 8 = 100 rounds that alternate between the feeder's two channels, 50
            // pictures each.
            for (int i = 0; i < kPicturesPerChannel * kChannels / kFeeders; ++i) {
                const int k = i % (kChannels / kFeeders);
                auto& picture = pictures[static_cast<std::size_t>(k)];
                DISPLAY_VideoOut(kDevice, static_cast<unsigned short>(first + k), 1, picture.data(),
                                 static_cast<long>(picture.size()));
            }
        });
    }
    // Meanwhile the live worker re-installs the layout and asks about its channels.
    for (int round = 0; round < 50; ++round) {
        DISPLAY_SetDisplayPort(ports.data(), count);
        // EXPECT rather than ASSERT, since an early return here would destroy joinable threads and
        // terminate the program.
        EXPECT_EQ(DISPLAY_ChkChannelStart(kDevice, round % kChannels, 1), 1);
        EXPECT_EQ(DISPLAY_SetVideoInfo(kDevice, static_cast<unsigned short>(round % kChannels), 1,
                                       Yuy2Format(176, 144)),
                  1);
    }
    for (std::thread& feeder : feeders) {
        feeder.join();
    }
    stopGui = true;
    guiThread.join();

    DISPLAY_Refresh();
    const QImage frame = ddraw::GrabFrameBuffer(window);
    for (int channel = 0; channel < kChannels; ++channel) {
        const _display_port& p = ports[static_cast<std::size_t>(channel)];
        // The middle of the area below the port's top 16 rows: top 0 and height 192 give y = 104.
        const int x = p.left + p.width / 2, y = p.top + 16 + (p.height - 16) / 2;
        EXPECT_TRUE(Near(frame, x, y, ChannelColour(channel)))
            << "channel " << channel << ": " << Describe(frame, x, y);
    }

    DISPLAY_Quit();
    LAYOUT_Cleanup();
    // `gui` is a local, so the window must let go of it before the test returns.
    ddraw::SetPresenter(window, nullptr);
    ddraw::ForgetWindow(window);
}

}  // namespace
