// Timers: WM_TIMER by id and period, also inside modal loops and while a box the timer opened
// is still up.

#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace winui::test;

// Records the timer ids it receives and can open a message box from inside its first tick.
class Ticker : public CWnd {
public:
    std::vector<UINT_PTR> ticks;
    bool boxOnFirstTick = false;
    int ticksWhileBoxUp = 0;
    bool boxUp = false;

protected:
    afx_msg void OnTimer(UINT_PTR id) {
        ticks.push_back(id);
        // Ticks that arrive while the box is open come in through this same handler, nested in the
        // call that opened it. Returning here keeps them from opening another box.
        if (boxUp) {
            ++ticksWhileBoxUp;  // the tick comes again while its own box is up
            return;
        }
        if (boxOnFirstTick && ticks.size() == 1) {
            // MessageBox returns only when the box is closed, so the flag covers exactly the time
            // it is up.
            boxUp = true;
            MessageBox("Ticked", "Timer", MB_OK);
            boxUp = false;
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Ticker, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

class TimerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(ticker.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100),
                                    nullptr, 0));
    }
    Ticker ticker;
};

TEST_F(TimerTest, TimersTickByIdUntilKilled) {
    EXPECT_EQ(ticker.SetTimer(1, 10, nullptr), 1u);
    EXPECT_EQ(ticker.SetTimer(2, 1000, nullptr), 2u);
    EXPECT_EQ(TimerInterval(ticker.m_hWnd, 2), 1000u);
    ASSERT_TRUE(PumpUntil([&] { return ticker.ticks.size() >= 3; }));
    // Three ticks of the 10 ms timer are through long before the one with a period of 1000 ms is
    // due, so every id must be 1.
    EXPECT_EQ(std::count(ticker.ticks.begin(), ticker.ticks.end(), 1u),
              static_cast<long>(ticker.ticks.size()));
    // A timer set again with its id takes the new period.
    ticker.SetTimer(2, 20, nullptr);
    EXPECT_EQ(TimerInterval(ticker.m_hWnd, 2), 20u);
    EXPECT_TRUE(ticker.KillTimer(1));
    // Killing the same timer twice fails the second time, as the id is no longer known.
    EXPECT_FALSE(ticker.KillTimer(1));
    // The old ticks are dropped so that the count of zero below speaks only of the time after the
    // kill.
    ticker.ticks.clear();
    ASSERT_TRUE(PumpUntil([&] { return ticker.ticks.size() >= 2; }));
    EXPECT_EQ(std::count(ticker.ticks.begin(), ticker.ticks.end(), 1u), 0);
    // The test kit can tick a timer at once.
    ticker.ticks.clear();
    EXPECT_TRUE(FireTimer(ticker.m_hWnd, 2));
    EXPECT_FALSE(FireTimer(ticker.m_hWnd, 1));
    // Nothing is pumped after the clear, so the single tick comes from FireTimer and not from the
    // running period.
    EXPECT_EQ(ticker.ticks, (std::vector<UINT_PTR>{2}));
}

TEST_F(TimerTest, TimersKeepTickingInsideAModalLoop) {
    ticker.SetTimer(7, 10, nullptr);
    size_t duringBox = 0;
    // The script must be set before the box opens, since AfxMessageBox blocks until the click in
    // here closes it.
    modal.OnBox([&](HWND box) {
        // Only ticks counted from this point on prove that the timer runs inside the loop of the
        // box.
        size_t before = ticker.ticks.size();
        PumpUntil([&] { return ticker.ticks.size() >= before + 3; }, 10000);
        duringBox = ticker.ticks.size() - before;
        Click(box, IDOK);
    });
    EXPECT_EQ(AfxMessageBox("Waiting"), IDOK);
    EXPECT_GE(duringBox, 3u);
}

TEST_F(TimerTest, ATimerTicksAgainWhileTheBoxItOpenedIsUp) {
    ticker.boxOnFirstTick = true;
    modal.OnBox([&](HWND box) {
        PumpUntil([&] { return ticker.ticksWhileBoxUp >= 3; }, 10000);
        Click(box, IDOK);
    });
    ticker.SetTimer(3, 10, nullptr);
    // Both conditions are needed: the script is used up when the box appears, but the handler that
    // opened it has returned only when boxUp is false again.
    ASSERT_TRUE(PumpUntil([&] { return modal.Pending() == 0 && !ticker.boxUp; }));
    EXPECT_GE(ticker.ticksWhileBoxUp, 3);
}

TEST_F(TimerTest, TimersGoWithTheirWindowAndCallbacksNeedNoWindow) {
    ticker.SetTimer(1, 10, nullptr);
    HWND hwnd = ticker.m_hWnd;
    ticker.DestroyWindow();
    EXPECT_FALSE(TimerInterval(hwnd, 1).has_value());
    // Three periods pass, enough for a timer that had survived its window to tick.
    PumpFor(30);
    EXPECT_TRUE(ticker.ticks.empty());

    // The callback is a plain function pointer, so its lambda can capture nothing and the counter
    // must be static. It is set to zero again for runs that repeat the test.
    static int calls = 0;
    calls = 0;
    // Without a window the id passed in does not matter; the returned one names the timer and is
    // needed to kill it.
    UINT_PTR id = ::SetTimer(nullptr, 0, 10, [](HWND window, UINT message, UINT_PTR, DWORD) {
        if (window == nullptr && message == WM_TIMER) {
            ++calls;
        }
    });
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(PumpUntil([] { return calls >= 2; }));
    EXPECT_TRUE(::KillTimer(nullptr, id));
}

}  // namespace
