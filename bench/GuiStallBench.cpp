// How long the GUI thread goes without serving its queue while the operator uses a road to a
// device, with the device stalled (it accepts and never answers; the operator gives the wait
// up after kGiveUpMs) next to the same road against the healthy device, in the same run. The
// longest gap between the ticks of a 5 ms timer is the longest stall. Also the program's end
// with three stalled decoders logged in.
//
//   bench_gui_stall [--gtest_filter=...]

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/DeviceManager.h"
#include "core/MessageBus.h"
#include "core/SelectedWindow.h"
#include "devsim/DecoderServer.h"
#include "mainwnd/services/MainWndServices.h"
#include "tvwall/DecoderSetting.h"
#include "tvwall/TvWallConfig.h"
#include "winui/GuiThread.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;
using Clock = std::chrono::steady_clock;

// Counted from the first tick that sees the wait, so the Esc comes up to a tick later than this
// after the wait began. Meters made with giveUp false never use it.
constexpr int kGiveUpMs = 1000;

// The longest gap between two ticks of a 5 ms timer on the GUI thread, and the operator's
// Esc once a wait for a device has lasted kGiveUpMs.
class StallMeter {
public:
    // The timer's slot captures this, so a meter has to stay where it was built. last_ is set
    // before the timer starts, which makes the first gap run from construction.
    explicit StallMeter(QWidget* target, bool giveUp) : target_(target), giveUp_(giveUp) {
        last_ = Clock::now();
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(5);
    }
    double LongestMs() {
        // One more tick by hand closes the gap that is still open. If the last timer tick came at
        // 10 ms and the measured call returned at 310 ms without the event loop running since,
        // only this call sees the 300 ms.
        Tick();
        return longest_;
    }

private:
    void Tick() {
        const auto now = Clock::now();
        // A blocked thread fires no timer, so the first tick after a block measures the whole of
        // it. A wait that keeps serving the queue keeps ticking and adds only small gaps.
        longest_ =
            std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
        if (!winui::OperatorWaitOutstanding()) {
            // Forgetting the start here makes the next wait count from zero. Two waits with no
            // idle tick between them are timed as one.
            waitingSince_.reset();
            return;
        }
        if (!waitingSince_) {
            waitingSince_ = now;
        }
        if (giveUp_ && now - *waitingSince_ >= std::chrono::milliseconds(kGiveUpMs)) {
            // Posted rather than sent, so the key is handled from the event loop and not inside
            // this tick. Qt takes ownership of the event and deletes it.
            QCoreApplication::postEvent(
                target_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            // Restarting the count spaces the keys out: a wait first seen at 0 gets Esc at about
            // 1000 ms and, if it is still there, at about 2000 ms, instead of one on every tick.
            waitingSince_ = now;
        }
    }
    QWidget* target_;
    bool giveUp_;
    QTimer timer_;
    Clock::time_point last_;
    // Empty while no wait is outstanding; otherwise the tick that first saw the wait, or the time
    // of the last Esc.
    std::optional<Clock::time_point> waitingSince_;
    double longest_ = 0;
};

// One row of the final table. Its two times come from separate Record calls, and a time that was
// not measured stays 0.
struct Figure {
    std::string road;
    double healthyMs = 0;
    double stalledMs = 0;
};
// gtest builds a new fixture object for each test, so the rows live in a static that Report can
// still read after the other tests are gone.
std::vector<Figure>& Figures() {
    static std::vector<Figure> figures;
    return figures;
}

// Finds the road's row by its text, or adds one, and overwrites the time for the given state. With
// several calls for the same road and state, the last one stands.
void Record(const std::string& road, bool stalled, double ms) {
    auto& figures = Figures();
    auto it = std::find_if(figures.begin(), figures.end(),
                           [&](const Figure& f) { return f.road == road; });
    if (it == figures.end()) {
        figures.push_back({road});
        // push_back may move the vector's storage, so the iterator is taken afresh.
        it = figures.end() - 1;
    }
    (stalled ? it->stalledMs : it->healthyMs) = ms;
}

class GuiStallBench : public ProgramFixture {
protected:
    void TearDown() override {
        // Keeps an answer deadline set during one test from carrying over into the next.
        GetMessageBus().SetAnswerDeadlineMs(CMessageBus::kDefaultAnswerDeadlineMs);
        ProgramFixture::TearDown();
    }
    // Acts on the first recorder, so a test must have added one before. A failed assertion marks
    // the test failed but returns only from this helper.
    void Stall(bool stalled) {
        Recorder(0).SetStalled(stalled);
        if (stalled) {
            // Waits until the recorder reports the stall, so that a measurement does not begin
            // while it still answers.
            ASSERT_TRUE(PumpUntil([&] { return Recorder(0).ControlStalled(); }));
        }
    }
};

// Serves the queue until the device has a positive login id, with a limit of 30000. The tests call
// it before any stall, so that both passes start from a logged-in device.
bool LoggedIn(std::int32_t device) {
    return PumpUntil([&] { return GetDeviceManager().GetLoginId(device) > 0; }, 30000);
}

}  // namespace

TEST_F(GuiStallBench, RemoteConfigurationEntry) {
    const std::int32_t dvr = AddRecorder("bench");
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_REMOTE_CONFIG);
        ASSERT_TRUE(LoggedIn(dvr));
        for (bool stalled : {false, true}) {
            Stall(stalled);
            if (stalled) {
                // Queued before the double-click, because the warning comes up while the click is
                // being handled. The healthy pass queues no answer.
                controls::test::AnswerWarning(modal, IDOK);
            }
            // Built after Stall, so the time spent waiting for the stall to take hold is not
            // measured.
            StallMeter meter(WidgetOf(dialog.m_hWnd), stalled);
            CRemoteConfigTitle& frame = dialog.RemoteConfig();
            frame.RefreshDeviceTree();
            CTreeCtrl& tree = frame.Picker().Tree();
            HTREEITEM item = frame.Picker().FindItem(dvr);
            ASSERT_NE(item, nullptr);
            CRect rect;
            // TRUE asks for the rectangle of the item's text alone, so its centre lies on the
            // label and not on the indent or the expand button.
            tree.GetItemRect(item, &rect, TRUE);
            DoubleClickAt(tree.m_hWnd, rect.CenterPoint());
            // Holds the measurement open until the queued answer has been used.
            PumpUntil([&] { return modal.Pending() == 0; });
            Record("remote configuration entry", stalled, meter.LongestMs());
            Stall(false);
        }
    });
}

TEST_F(GuiStallBench, DeviceManagementSelection) {
    const std::int32_t dvr = AddRecorder("bench");
    RunProgram([&](CDornaUIDlg& dialog) {
        shell.ChooseMenuCommand(ID_TOOL_DEVICE_MANAGE);
        Command(dialog, 1632);
        CDeviceManageDlg& page = dialog.DeviceManage();
        ASSERT_TRUE(LoggedIn(dvr));
        for (bool stalled : {false, true}) {
            Stall(stalled);
            StallMeter meter(WidgetOf(dialog.m_hWnd), stalled);
            CTreeCtrl& tree = page.AreaTree();
            HTREEITEM item = page.FindDeviceItem(dvr);
            ASSERT_NE(item, nullptr);
            CRect rect;
            tree.GetItemRect(item, &rect, TRUE);
            MouseMove(tree.m_hWnd, rect.CenterPoint());
            ClickAt(tree.m_hWnd, rect.CenterPoint());
            // Lets work that the click left in the queue run before the longest gap is read.
            Pump();
            Record("device management selection", stalled, meter.LongestMs());
            Stall(false);
        }
    });
}

TEST_F(GuiStallBench, LiveOpen) {
    const std::int32_t dvr = AddRecorder("bench");
    RunProgram([&](CDornaUIDlg& dialog) {
        ASSERT_TRUE(Click(dialog.HomePanel().m_hWnd, 1616));
        ASSERT_TRUE(LoggedIn(dvr));
        ChannelRecord channels[1] = {};
        ASSERT_EQ(GetDeviceManager().GetDeviceChannels(dvr, channels, 1), 1);
        for (bool stalled : {false, true}) {
            Stall(stalled);
            StallMeter meter(WidgetOf(dialog.m_hWnd), stalled);
            // The healthy pass opens in window 0 and the stalled one in window 1, so the second
            // open does not land on the picture already playing.
            GetSelectedWindow().SetIndex(stalled ? 1 : 0);
            DoubleClickChannel(dialog, channels[0].key);
            Pump();
            Record("live open", stalled, meter.LongestMs());
            Stall(false);
        }
    });
}

TEST_F(GuiStallBench, TvWallLoginAndExitWithThreeStalledDecoders) {
    std::vector<std::unique_ptr<devsim::DecoderServer>> decoders;
    for (int i = 0; i < 4; ++i) {
        decoders.push_back(std::make_unique<devsim::DecoderServer>());
        ASSERT_TRUE(decoders.back()->Start());
    }
    Clock::time_point endAsked;
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_VIDEO_WALL);
        CTvWallConfig& page = dialog.TvWall();
        auto addDecoder = [&](devsim::DecoderServer& decoder, bool stalled) {
            decoder.SetStalled(stalled);
            // The form opens inside the Click below, so its answers have to be registered first.
            modal.OnDialog(CDecoderSetting::IDD, [&](HWND form) {
                SetText(form, CDecoderSetting::kNameId, "bench decoder");
                SetText(form, CDecoderSetting::kAddressId, "127.0.0.1");
                SetText(form, CDecoderSetting::kPortId, std::to_string(decoder.Port()));
                SetText(form, CDecoderSetting::kPasswordId, "admin");
                Click(form, IDOK);
            });
            if (stalled) {
                // A login to a stalled decoder is expected to end in a second box, which this
                // closes with OK.
                modal.OnDialog(0, [](HWND box) { ::SendMessage(box, WM_COMMAND, IDOK, 0); });
            }
            StallMeter meter(WidgetOf(dialog.m_hWnd), stalled);
            Click(page.m_hWnd, CTvWallConfig::kAddId);
            PumpUntil([&] { return modal.Pending() == 0; });
            Record("tv-wall login", stalled, meter.LongestMs());
            // Decoder 0 answers again from here on, which leaves exactly decoders 1 to 3 stalled
            // at the program's end.
            decoder.SetStalled(false);
        };
        addDecoder(*decoders[0], true);
        // These three logins share one row, so the healthy figure is that of decoder 3.
        for (int i = 1; i < 4; ++i) {
            addDecoder(*decoders[static_cast<std::size_t>(i)], false);
        }
        // Three logged-in decoders stop answering; then the program ends.
        for (int i = 1; i < 4; ++i) {
            decoders[static_cast<std::size_t>(i)]->SetStalled(true);
        }
        PumpUntil([&] { return decoders[3]->Stalling(); });
        // The close road's question, answered yes.
        controls::test::AnswerMessageBox(modal, IDOK);
        // SendMessage returns only when the command has been handled, so the start time and the
        // answer to the question must both be in place before it.
        endAsked = Clock::now();
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    // Read after RunProgram has returned, so the figure covers the whole way out and not just the
    // close command.
    const double endMs = std::chrono::duration<double, std::milli>(Clock::now() - endAsked).count();
    std::printf("program end with three stalled decoders: %.0f ms (goal: within 2000 ms)\n", endMs);
    for (auto& decoder : decoders) {
        decoder->SetStalled(false);
        decoder->Stop();
    }
}

// Prints what the earlier tests recorded, so it has to stay last: gtest runs a suite's tests in
// the order they are defined. A road left out by the filter has no row.
TEST_F(GuiStallBench, Report) {
    std::printf("\n%-32s %14s %14s %8s\n", "road", "healthy (ms)", "stalled (ms)", "ratio");
    for (const Figure& f : Figures()) {
        // A healthy 8 ms against a stalled 12 ms gives 1.50. Without a healthy time the ratio is
        // printed as 0 instead of dividing by zero.
        std::printf("%-32s %14.1f %14.1f %8.2f\n", f.road.c_str(), f.healthyMs, f.stalledMs,
                    f.healthyMs > 0 ? f.stalledMs / f.healthyMs : 0.0);
    }
    std::printf("goal: no stall over 100 ms on any road\n");
}

}  // namespace program_test
