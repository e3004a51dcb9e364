// The selected window written at once by the UI thread (a click) and by the live worker's
// thread (a new split layout selects its first window).

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/LiveWorker.h"
#include "core/MessageBus.h"
#include "core/SelectedWindow.h"
#include "ddraw/DirectDraw.h"
#include "ddraw/Window.h"
#include "display/Display.h"
#include "tessel/Layout.h"

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QGuiApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[24] = "live_selected_window";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

[[maybe_unused]] auto* const gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

TEST(LiveSelectedWindow, SplitModeOnTheWorkerAndClicksOnTheUiThreadBothLand) {
    int windowObject = 0;
    void* const window = &windowObject;
    ddraw::SetDisplayMode(1280, 1024);
    ddraw::SetWindowGeometry(window, 0, 0, 800, 600);
    ASSERT_TRUE(LAYOUT_Init(128));
    ASSERT_EQ(DISPLAY_Init(window, 132), 1);
    LAYOUT_SetDisplayArea(0, 0, 800, 600);
    CMessageBus bus;
    CDeviceManager manager;
    CLiveWorker worker;
    ASSERT_TRUE(worker.Init(&bus, &manager));
    ASSERT_TRUE(worker.Start());
    CSelectedWindow& selected = GetSelectedWindow();
    selected.Reset();

    // The "UI thread" clicks windows 1..9 while this thread asks for split layouts.
    std::atomic<bool> clicking{true};
    std::thread ui([&] {
        int click = 0;
        while (clicking) {
            selected.SetIndex(1 + click++ % 9);
        }
    });
    const std::uint32_t codes[] = {0x20000, 0x80001, 0x100002, 0x10000};
    std::vector<int> strange;
    for (int round = 0; round < 200; ++round) {
        SplitModeRequest request{codes[round % 4], 1, 0};
        BusMessage answer;
        bus.SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_SPLIT_MODE, &request, sizeof(request),
                        answer);
        bus.FreeMessage(answer);
        const int index = selected.GetIndex();
        if (index < 0 || index > 9) {
            strange.push_back(index);
        }
    }
    clicking = false;
    ui.join();
    EXPECT_TRUE(strange.empty()) << strange.front();

    // Once the clicks stop, the next layout's first window is the selected one.
    SplitModeRequest request{0x20000, 1, 0};
    BusMessage answer;
    bus.SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_SPLIT_MODE, &request, sizeof(request),
                    answer);
    bus.FreeMessage(answer);
    EXPECT_EQ(selected.GetIndex(), 0);

    worker.Stop();
    DISPLAY_Quit();
    LAYOUT_Cleanup();
    ddraw::ForgetWindow(window);
}

}  // namespace
