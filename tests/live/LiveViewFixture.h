#pragma once

// The live frame path as the program runs it, headless: simulated recorders logged in
// through the device manager, the live worker on a bus of the test's own, the decode
// library with the main window's decoded-picture callback, the layout library and the
// display library drawing into a DirectDraw window whose frame buffer the test reads.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ChannelTint.h"
#include "FakeAudioBackend.h"
#include "WorkerFixture.h"
#include "core/BusTypes.h"
#include "core/LiveWorker.h"
#include "core/SelectedWindow.h"
#include "ddraw/DirectDraw.h"
#include "ddraw/Window.h"
#include "decode/Decode.h"
#include "devsim/VideoClip.h"
#include "display/Display.h"
#include "mainwnd/DecodedPictureSink.h"
#include "tessel/Layout.h"

namespace live_test {

// Fonts of the display library need a GUI application.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QGuiApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "live_view_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

constexpr int kAreaLeft = 100;
constexpr int kAreaTop = 50;
constexpr int kAreaWidth = 1024;
constexpr int kAreaHeight = 768;
constexpr int kPortTitleHeight = 16;  // the display library's title strip above the picture

class LiveViewFixture : public WorkerFixture {
protected:
    void SetUp() override {
        WorkerFixture::SetUp();
        SetLiveDecodeRetry(500, 10);
        GetSelectedWindow().Reset();
        ddraw::SetDisplayMode(1920, 1080);
        ddraw::SetWindowGeometry(window_, kAreaLeft, kAreaTop, kAreaWidth, kAreaHeight);
        ASSERT_EQ(DECODE_Initial(), 1);
        ASSERT_EQ(DECODE_Start(), 1);
        ASSERT_EQ(RegisterDecodedPictureSink(this), 1);
        ASSERT_TRUE(LAYOUT_Init(128));
        ASSERT_EQ(DISPLAY_Init(window_, 132), 1);
        LAYOUT_SetDisplayArea(kAreaLeft, kAreaTop, kAreaWidth, kAreaHeight);
        ASSERT_TRUE(worker_.Init(&bus_, manager_.get()));
        ASSERT_TRUE(worker_.Start());
        Split(0x20000);  // four windows, as the main window starts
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
        ddraw::ForgetWindow(window_);
        SetLiveDecodeRetry(500, 10);
        WorkerFixture::TearDown();
    }

    // The channel key of a device's channel.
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
    LiveQueryReply Query(std::int32_t key) {
        std::int32_t request[2] = {key, 0};
        std::vector<std::uint8_t> reply =
            Send(MAILBOX_LIVE, BUS_LIVE_QUERY, request, sizeof(request));
        LiveQueryReply answer{-1, -1};
        EXPECT_EQ(reply.size(), sizeof(answer));
        if (reply.size() == sizeof(answer)) {
            std::memcpy(&answer, reply.data(), sizeof(answer));
        }
        return answer;
    }
    std::int32_t ChannelShown(std::int32_t deviceId, std::int32_t channel) {
        ChannelRef request{deviceId, channel};
        return SendForResult(MAILBOX_LIVE, BUS_CHANNEL_SHOWN, &request, sizeof(request), deviceId);
    }
    // BUS_SPLIT_MODE, then the repaint the main window's paint handler makes.
    void Split(std::uint32_t code, std::uint32_t firstWindow = 0) {
        SplitModeRequest request{code, 1, firstWindow};
        std::vector<std::uint8_t> reply =
            Send(MAILBOX_LIVE, BUS_SPLIT_MODE, &request, sizeof(request));
        EXPECT_TRUE(reply.empty());
        DISPLAY_Refresh();
    }

    // The port's rectangle in the window's client coordinates.
    _display_port PortRecord(int port) {
        std::vector<_display_port> ports(132);
        const int count = LAYOUT_GetLayoutInfo(ports.data(), 132);
        EXPECT_LT(port, count);
        return ports[static_cast<std::size_t>(port)];
    }

    PortView View(int port) {
        const _display_port record = PortRecord(port);
        const QImage frame = ddraw::GrabFrameBuffer(window_);
        const int left = record.left - kAreaLeft + 4;
        const int right = record.left - kAreaLeft + record.width - 4;
        const int top = record.top - kAreaTop + kPortTitleHeight + 4;
        const int bottom = record.top - kAreaTop + record.height - 4;
        std::vector<int> us;
        std::vector<int> vs;
        double lumaSum = 0;
        double lumaSquares = 0;
        int background = 0;
        int samples = 0;
        for (int y = top; y < bottom; y += 3) {
            for (int x = left; x < right; x += 3) {
                const QRgb pixel = frame.pixel(x, y);
                const double r = qRed(pixel);
                const double g = qGreen(pixel);
                const double b = qBlue(pixel);
                const double luma = 16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256;
                us.push_back(
                    static_cast<int>(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256));
                vs.push_back(static_cast<int>(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256));
                lumaSum += luma;
                lumaSquares += luma * luma;
                if (qRed(pixel) == 34 && qGreen(pixel) == 39 && qBlue(pixel) == 59) {
                    ++background;
                }
                ++samples;
            }
        }
        PortView view;
        if (samples == 0) {
            view.backgroundShare = 0;  // nothing sampled: neither a picture nor background
            return view;
        }
        std::nth_element(us.begin(), us.begin() + samples / 2, us.end());
        std::nth_element(vs.begin(), vs.begin() + samples / 2, vs.end());
        view.u = us[static_cast<std::size_t>(samples / 2)];
        view.v = vs[static_cast<std::size_t>(samples / 2)];
        const double mean = lumaSum / samples;
        view.lumaSpread = std::sqrt(std::max(0.0, lumaSquares / samples - mean * mean));
        view.backgroundShare = static_cast<double>(background) / samples;
        return view;
    }

    // Waits until the port shows the simulator's picture of that channel.
    ::testing::AssertionResult WaitForChannelInPort(int port, int channel, int timeoutMs = 20000) {
        if (WaitFor([&] { return View(port).Shows(ChannelTint(channel)); }, timeoutMs)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "port " << port << " never showed channel " << channel << ": "
               << View(port).Describe() << RecorderFormatNote();
    }

    // Why no picture can appear when the simulated recorder's video format is not the one
    // recorders send: the decode library sizes its YUY2 pictures from the format's bit
    // count, and the display library takes only pictures of 2 bytes a pixel.
    static std::string RecorderFormatNote() {
        const std::vector<std::uint8_t> format = devsim::VideoFormatPacket(352, 288);
        BITMAPINFOHEADER header{};
        if (format.size() >= sizeof(header)) {
            std::memcpy(&header, format.data(), sizeof(header));
        }
        if (header.biBitCount == 16) {
            return "";
        }
        return "; the simulated recorder announces H.264 with a bit count of " +
               std::to_string(header.biBitCount) + " where recorders send 16";
    }

    // Stalls the recorder (the only one of the test) and waits until the worker is done with
    // every frame it sent: nothing is in flight afterwards, however far the path lagged (a
    // sanitizer build on a loaded machine can be seconds behind).
    ::testing::AssertionResult StallAndTakeWhatWasSent(devsim::RecorderServer& recorder) {
        recorder.SetStalled(true);
        // A sender blocked on a full socket stalls once the worker has made room.
        if (!WaitFor([&] { return recorder.LiveStreamsStalled(); }, 60000)) {
            return ::testing::AssertionFailure() << "the recorder's live streams did not stall";
        }
        const std::uint64_t video = recorder.FramesSent();
        const std::uint64_t audio = recorder.LiveAudioFramesSent();
        if (WaitFor(
                [&] {
                    const LiveFrameCounters taken = worker_.GetFrameCounters();
                    return taken.videoFrames == video && taken.audioFrames == audio;
                },
                60000)) {
            return ::testing::AssertionSuccess();
        }
        const LiveFrameCounters taken = worker_.GetFrameCounters();
        return ::testing::AssertionFailure()
               << "sent " << video << " video and " << audio << " audio frames, taken "
               << taken.videoFrames << " and " << taken.audioFrames;
    }

    // The decoded size of a live source, as the display library was told.
    BITMAPINFOHEADER DecodedFormat(std::int32_t deviceId, int channel) {
        BITMAPINFOHEADER format{};
        DECODE_GetDecVideoFormat(deviceId, channel, kLiveVideoStream, &format);
        return format;
    }

    audio::FakeAudioBackend audio_;
    int windowObject_ = 0;
    void* const window_ = &windowObject_;
    CLiveWorker worker_;
};

}  // namespace live_test
