// The whole program end to end: two simulated recorders in the registry, the login, Live from
// the home panel, every window of the first layout showing its recorder's channel, and the
// close command's orderly end.

#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ChannelTint.h"
#include "FakeAudioBackend.h"
#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/MessageBus.h"
#include "core/SelectedWindow.h"
#include "decode/Decode.h"
#include "devsim/CameraServer.h"
#include "display/Display.h"
#include "live/ListPage.h"
#include "mainwnd/DecodedPictureSink.h"
#include "mainwnd/VideoAreaWnd.h"
#include "tessel/Layout.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

namespace program_test {
namespace {

using namespace winui::test;

constexpr int kPortStrip = 16;  // the display library's title strip above each picture

class ProgramLiveTest : public ProgramFixture {
protected:
    audio::FakeAudioBackend audio_;
};

PortView ViewOfWindow(CDornaUIDlg& dialog, int window) {
    std::array<_display_port, 132> ports{};
    const int count = LAYOUT_GetLayoutInfo(ports.data(), 132);
    if (window >= count) {
        return {};
    }
    CRect area;
    dialog.VideoArea().GetWindowRect(&area);
    const _display_port& port = ports[static_cast<std::size_t>(window)];
    const QImage shown = Grab(dialog.VideoArea().m_hWnd);
    const int left = port.left - area.left;
    const int top = port.top - area.top;
    return ViewOfRectangle(shown, left + 4, top + kPortStrip + 4, left + port.width - 4,
                           top + port.height - 4);
}

// Pure white pixels about the centre of a window: the "Network Break" text written over it
// (the simulated pictures are tinted, never white).
int WhiteAtCentre(CDornaUIDlg& dialog, int window) {
    std::array<_display_port, 132> ports{};
    const int count = LAYOUT_GetLayoutInfo(ports.data(), 132);
    if (window >= count) {
        return 0;
    }
    CRect area;
    dialog.VideoArea().GetWindowRect(&area);
    const _display_port& port = ports[static_cast<std::size_t>(window)];
    const QImage shown = Grab(dialog.VideoArea().m_hWnd);
    const int centreX = port.left - area.left + port.width / 2;
    const int centreY = port.top - area.top + port.height / 2;
    int white = 0;
    for (int y = centreY - 12; y < centreY + 12; ++y) {
        for (int x = centreX - 80; x < centreX + 80; ++x) {
            if (x < 0 || y < 0 || x >= shown.width() || y >= shown.height()) {
                continue;
            }
            const QRgb pixel = shown.pixel(x, y);
            if (qRed(pixel) >= 250 && qGreen(pixel) >= 250 && qBlue(pixel) >= 250) {
                ++white;
            }
        }
    }
    return white;
}

constexpr int kLabelPixels = 40;

// The decoded-picture callback in front of the program's sink: while told to, it holds the
// pictures of one device on their decoding thread, so that they reach the sink late, as on a
// busy machine. One for the process: a decoding thread may still be inside it when a test ends.
class LatePictures {
public:
    static LatePictures& Instance() {
        static LatePictures pictures;
        return pictures;
    }
    static void OnPicture(long deviceId, unsigned short channel, long stream,
                          decode_frameInfo frame, void* user) {
        LatePictures& self = Instance();
        bool late = false;
        {
            std::unique_lock lock(self.lock_);
            if (self.holding_ && deviceId == self.deviceId_) {
                ++self.held_;
                self.changed_.notify_all();
                self.changed_.wait(lock, [&] { return !self.holding_; });
                late = true;
            }
        }
        OnDecodedPicture(deviceId, channel, stream, frame, user);
        if (late) {
            std::lock_guard lock(self.lock_);
            ++self.passed_;
        }
    }
    void Hold(long deviceId) {
        std::lock_guard lock(lock_);
        deviceId_ = deviceId;
        holding_ = true;
        held_ = 0;
        passed_ = 0;
    }
    void Let() {
        {
            std::lock_guard lock(lock_);
            holding_ = false;
        }
        changed_.notify_all();
    }
    int Held() {
        std::lock_guard lock(lock_);
        return held_;
    }
    int Passed() {
        std::lock_guard lock(lock_);
        return passed_;
    }

private:
    std::mutex lock_;  // guards everything below
    std::condition_variable changed_;
    long deviceId_ = 0;
    bool holding_ = false;
    int held_ = 0;    // pictures caught while holding
    int passed_ = 0;  // of those, handed to the sink
};

// Puts LatePictures in front of the sink for its scope; lets every held picture go and gives
// the sink its place back on the way out, also after a failed assertion.
class LatePicturesInFront {
public:
    explicit LatePicturesInFront(CDornaUIDlg& dialog) : dialog_(dialog) {
        DECODE_SetDecDataCallback(&LatePictures::OnPicture, &dialog_);
    }
    ~LatePicturesInFront() {
        LatePictures::Instance().Let();
        RegisterDecodedPictureSink(&dialog_);
    }
    LatePicturesInFront(const LatePicturesInFront&) = delete;
    LatePicturesInFront& operator=(const LatePicturesInFront&) = delete;

private:
    CDornaUIDlg& dialog_;
};

TEST_F(ProgramLiveTest, LiveFromTheHomePanelShowsBothRecordersInTheFourWindowsAndCloseEndsInOrder) {
    devsim::RecorderOptions options;
    options.channels = 2;
    AddRecorder("hall", options);
    AddRecorder("yard", options);

    bool sawAllWindows = false;
    const int code = RunProgram([&](CDornaUIDlg& dialog) {
        ASSERT_TRUE(dialog.HomePanel().IsWindowVisible());
        ASSERT_TRUE(Click(dialog.HomePanel().m_hWnd, 1616));
        ASSERT_TRUE(PumpUntil([&] { return dialog.ActiveTool() == dialog.Tool(1); }));
        EXPECT_TRUE(dialog.VideoArea().IsWindowVisible());
        EXPECT_FALSE(dialog.HomePanel().IsWindowVisible());

        const auto allWindowsShow = [&] {
            for (int window = 0; window < 4; ++window) {
                if (!ViewOfWindow(dialog, window).Shows(ChannelTint(window % 2))) {
                    return false;
                }
            }
            return true;
        };
        // The operator double-clicks the channels, in tree order, into the four windows.
        ASSERT_TRUE(DoubleClickChannels(dialog, 4));
        sawAllWindows = PumpUntil(allWindowsShow, 60000);
        for (int window = 0; window < 4; ++window) {
            EXPECT_TRUE(ViewOfWindow(dialog, window).Shows(ChannelTint(window % 2)))
                << "window " << window << ": " << ViewOfWindow(dialog, window).Describe();
        }
        EXPECT_EQ(dialog.TreeSheet()->Bindings().size(), 4u);

        // Hidden behind the home panel and shown again, the area shows its windows whole.
        dialog.SendMessage(WM_COMMAND, ID_TOOL_CONTROL_PANEL, 0);
        EXPECT_FALSE(dialog.VideoArea().IsWindowVisible());
        dialog.SendMessage(WM_COMMAND, ID_TOOL_LIVE, 0);
        ASSERT_TRUE(dialog.VideoArea().IsWindowVisible());
        EXPECT_TRUE(PumpUntil(allWindowsShow, 30000));
        // Under a real display the screen can be kept for people to look at.
        if (const char* screenshot = std::getenv("TAMOK_TEST_SCREENSHOT")) {
            PumpFor(500);
            EXPECT_TRUE(SaveScreenshot(screenshot));
        }

        controls::test::AnswerMessageBox(modal, IDOK, "Are you sure you want to close it?");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1017, BN_CLICKED), 0);
    });
    EXPECT_TRUE(sawAllWindows);
    EXPECT_EQ(code, 0);
    // The sessions were logged out: the recorders hold no control connection.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(PumpUntil(
            [&] { return Recorder(i).ConnectionCount(devsim::ConnectionKind::Control) == 0; },
            10000))
            << "recorder " << i;
    }
}

TEST_F(ProgramLiveTest, ADoubleClickedCameraSwitchesToTheMainStreamFromItsTreeMenu) {
    devsim::RecorderOptions options;
    options.channels = 2;
    const std::int32_t hall = AddRecorder("hall", options);

    RunProgram([&](CDornaUIDlg& dialog) {
        ASSERT_TRUE(Click(dialog.HomePanel().m_hWnd, 1616));
        ASSERT_TRUE(PumpUntil([&] { return dialog.ActiveTool() == dialog.Tool(1); }));
        CListPage& page = dialog.TreeSheet()->ListPage();
        ASSERT_TRUE(page.IsWindowVisible());
        ChannelRecord channels[2] = {};
        GetDeviceManager().GetDeviceChannels(hall, channels, 2);
        const std::int32_t key = channels[1].key;
        ASSERT_TRUE(PumpUntil([&] { return GetDeviceManager().GetLoginId(hall) > 0; }, 30000));

        GetSelectedWindow().SetIndex(0);
        DoubleClickChannel(dialog, key);
        ASSERT_TRUE(PumpUntil([&] { return ViewOfWindow(dialog, 0).Shows(ChannelTint(1)); }, 60000))
            << ViewOfWindow(dialog, 0).Describe();

        HTREEITEM item = page.FindItemByData(static_cast<DWORD_PTR>(key));
        CRect rect;
        page.Tree().GetItemRect(item, &rect, TRUE);
        shell.ChooseMenuCommand(32890);  // Master Stream
        MouseMove(page.Tree().m_hWnd, rect.CenterPoint());
        ClickAt(page.Tree().m_hWnd, rect.CenterPoint(), Qt::RightButton);
        Pump();
        std::int32_t query[2] = {key, 0};
        BusMessage answer;
        ASSERT_TRUE(GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_LIVE_QUERY,
                                                query, sizeof(query), answer));
        LiveQueryReply reply{};
        ASSERT_EQ(answer.DataLength(), static_cast<std::int32_t>(sizeof(reply)));
        std::memcpy(&reply, answer.Data(), sizeof(reply));
        GetMessageBus().FreeMessage(answer);
        EXPECT_EQ(reply.channelKey, key);
        EXPECT_EQ(reply.streamKind, 0);
        EXPECT_EQ(page.WindowItem(0), item);
        EXPECT_TRUE(
            PumpUntil([&] { return ViewOfWindow(dialog, 0).Shows(ChannelTint(1)); }, 60000));

        controls::test::AnswerMessageBox(modal, IDOK, "Are you sure you want to close it?");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1017, BN_CLICKED), 0);
    });
}

TEST_F(ProgramLiveTest, ASimulatedCameraPlaysInTheVideoArea) {
    devsim::RecorderOptions options;
    options.channels = 1;
    AddRecorder("hall", options);  // the region the camera joins
    devsim::CameraServer camera;
    ASSERT_TRUE(camera.Start("127.0.0.1", 0));
    CDeviceManager& manager = GetDeviceManager();
    ASSERT_TRUE(manager.Load());
    std::vector<DeviceTreeEntry> entries;
    manager.EnumDeviceTree(entries);
    std::int32_t region = 0;
    for (const DeviceTreeEntry& entry : entries) {
        if (entry.nodeType == TREE_NODE_REGION && region == 0) {
            region = entry.id;
        }
    }
    const std::int32_t porch =
        manager.AddDevice(region, "porch", "127.0.0.1", camera.Port(), "admin", "admin", 1,
                          CORVANE::CORVANE_DEVICE_IPCAMERA);
    ASSERT_NE(porch, 0);
    manager.Clear();

    RunProgram([&](CDornaUIDlg& dialog) {
        ASSERT_TRUE(Click(dialog.HomePanel().m_hWnd, 1616));
        ASSERT_TRUE(PumpUntil([&] { return dialog.ActiveTool() == dialog.Tool(1); }));
        ASSERT_TRUE(PumpUntil([&] { return GetDeviceManager().GetLoginId(porch) > 0; }, 30000));
        ChannelRecord channels[1] = {};
        ASSERT_EQ(GetDeviceManager().GetDeviceChannels(porch, channels, 1), 1);
        GetSelectedWindow().SetIndex(0);
        DoubleClickChannel(dialog, channels[0].key);
        // The camera's H.264 came through the camera library and the SDK to the window.
        ASSERT_TRUE(PumpUntil([&] { return ViewOfWindow(dialog, 0).Shows(ChannelTint(0)); }, 60000))
            << ViewOfWindow(dialog, 0).Describe();
        EXPECT_EQ(camera.RunningStreams(), 1);

        controls::test::AnswerMessageBox(modal, IDOK, "Are you sure you want to close it?");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1017, BN_CLICKED), 0);
    });
    EXPECT_TRUE(PumpUntil([&] { return camera.RunningStreams() == 0; }, 10000));
    camera.Stop();
}

TEST_F(ProgramLiveTest, ALostRecordersWindowKeepsNetworkBreakUntilItsPicturesComeBack) {
    devsim::RecorderOptions options;
    options.channels = 1;
    const std::int32_t lost = AddRecorder("lost", options);
    AddRecorder("kept", options);

    RunProgram([&](CDornaUIDlg& dialog) {
        ASSERT_TRUE(Click(dialog.HomePanel().m_hWnd, 1616));
        ASSERT_TRUE(PumpUntil([&] { return dialog.ActiveTool() == dialog.Tool(1); }));
        ASSERT_TRUE(DoubleClickChannels(dialog, 2));
        ASSERT_TRUE(PumpUntil(
            [&] {
                return ViewOfWindow(dialog, 0).Shows(ChannelTint(0)) &&
                       ViewOfWindow(dialog, 1).Shows(ChannelTint(0));
            },
            60000));
        EXPECT_LT(WhiteAtCentre(dialog, 0), kLabelPixels);
        // The tree's poll has seen it online before it goes.
        CListPage& page = dialog.TreeSheet()->ListPage();
        ASSERT_TRUE(PumpUntil(
            [&] {
                return page.ItemImage(page.FindItemByData(static_cast<DWORD_PTR>(lost))) ==
                       CListPage::kImageOnline;
            },
            20000));

        // A picture of the stream is still on its decoding thread when the recorder dies
        // mid-stream: every connection reset, no login taken.
        LatePicturesInFront late(dialog);
        LatePictures::Instance().Hold(lost);
        ASSERT_TRUE(PumpUntil([&] { return LatePictures::Instance().Held() > 0; }, 30000));
        Recorder(0).SetRefuseLogins(true);
        Recorder(0).Inject(devsim::Fault::Reset, devsim::ConnectionKind::Any);
        ASSERT_TRUE(PumpUntil([&] { return !dialog.NetworkBreaks().empty(); }, 30000));
        ASSERT_TRUE(PumpUntil([&] { return WhiteAtCentre(dialog, 0) >= kLabelPixels; }, 10000));

        // The tree's poll stops repeating the break, so that a label taken down shows as gone.
        // Then the pictures from before the break reach the sink, late.
        page.KillTimer(CListPage::kPollTimer);
        Pump();
        LatePictures::Instance().Let();
        ASSERT_TRUE(PumpUntil([&] { return LatePictures::Instance().Passed() > 0; }, 30000));

        // Those, the other window's pictures and a repaint of the whole area leave it standing.
        const std::uint64_t sent = Recorder(1).FramesSent();
        ASSERT_TRUE(PumpUntil([&] { return Recorder(1).FramesSent() > sent + 50; }, 30000));
        DISPLAY_Refresh();
        Pump();
        static_cast<CVideoAreaWnd&>(dialog.VideoArea()).picturesChanged();
        dialog.VideoArea().Invalidate(FALSE);
        dialog.VideoArea().UpdateWindow();
        EXPECT_GE(WhiteAtCentre(dialog, 0), kLabelPixels);
        EXPECT_TRUE(ViewOfWindow(dialog, 1).Shows(ChannelTint(0)));
        EXPECT_LT(WhiteAtCentre(dialog, 1), kLabelPixels);

        // Back again, its own pictures end the label.
        page.SetTimer(CListPage::kPollTimer, CListPage::kPollPeriodMs, nullptr);
        Recorder(0).SetRefuseLogins(false);
        EXPECT_TRUE(PumpUntil(
            [&] {
                return ViewOfWindow(dialog, 0).Shows(ChannelTint(0)) &&
                       WhiteAtCentre(dialog, 0) < kLabelPixels;
            },
            60000))
            << ViewOfWindow(dialog, 0).Describe() << " white " << WhiteAtCentre(dialog, 0);

        controls::test::AnswerMessageBox(modal, IDOK, "Are you sure you want to close it?");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1017, BN_CLICKED), 0);
    });
}

}  // namespace
}  // namespace program_test
