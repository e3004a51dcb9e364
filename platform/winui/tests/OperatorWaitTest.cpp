// The GUI thread's wait for a device: the program stays in the operator's hands (posted
// messages, timers and input are served, a busy cursor shows), Esc or closing the waiting
// window gives the wait up, and the waiting handler is neither run a second time nor loses its
// window under it.

#include "winui/GuiThread.h"
#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <functional>

namespace {

using namespace winui::test;

// Both numbers lie in the private range from WM_USER up, so they cannot collide with the system
// messages these windows also receive. Timer ids count per window, which lets both windows use
// kTimerId.
constexpr UINT kStartWait = WM_USER + 20;
constexpr UINT kPing = WM_USER + 21;
constexpr UINT_PTR kTimerId = 7;

// Counts what reaches it.
class Counter : public CWnd {
public:
    int pings = 0;
    int timers = 0;
    int downs = 0;

protected:
    afx_msg LRESULT OnPing(WPARAM, LPARAM) {
        ++pings;
        return 0;
    }
    afx_msg void OnTimer(UINT_PTR) { ++timers; }
    afx_msg void OnLButtonDown(UINT, CPoint) { ++downs; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Counter, CWnd)
ON_MESSAGE(kPing, &Counter::OnPing)
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// Its kStartWait handler (and its timer) waits, as a window waiting for a device does.
class Waiter : public CWnd {
public:
    std::function<bool()> done;  // the wait's condition
    // Runs once per wait, from inside the first evaluation of the condition, so whatever it posts
    // arrives while the handler is already waiting. It may be empty.
    std::function<void()> onWait;
    // Waits now on the stack. A second wait entered before the first returns would make it 2, and
    // deepest keeps that peak after depth has fallen again.
    int depth = 0;
    int deepest = 0;
    int waits = 0;
    int downs = 0;
    bool lastResult = true;

    void Wait() {
        ++waits;
        ++depth;
        deepest = std::max(deepest, depth);
        // Local to one call, so a later wait calls onWait again.
        bool started = false;
        lastResult = winui::WaitServingOperator(
            [&] {
                if (!started) {
                    started = true;
                    if (onWait) {
                        onWait();
                    }
                }
                return done();
            },
            2);
        // Touches the object after the wait, when its window may already have been destroyed. The
        // Waiter must therefore outlive its window, as the fixture member does.
        --depth;
    }

protected:
    afx_msg LRESULT OnStartWait(WPARAM, LPARAM) {
        Wait();
        return 0;
    }
    afx_msg void OnTimer(UINT_PTR) { Wait(); }
    afx_msg void OnLButtonDown(UINT, CPoint) { ++downs; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Waiter, CWnd)
ON_MESSAGE(kStartWait, &Waiter::OnStartWait)
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void Click(HWND hwnd) {
    // The events are posted, not sent, so they arrive when the queue is served. Qt's queue takes
    // ownership of both and deletes them.
    QWidget* widget = WidgetOf(hwnd);
    const QPointF at(5, 5);
    QCoreApplication::postEvent(
        widget, new QMouseEvent(QEvent::MouseButtonPress, at, widget->mapToGlobal(at),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        widget, new QMouseEvent(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

class OperatorWaitTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The two windows stand side by side without a parent, x from 0 to 200 and from 300 to
        // 500, so neither covers or owns the other.
        ASSERT_TRUE(waiter.CreateEx(0, nullptr, "Waiter", WS_POPUP | WS_VISIBLE,
                                    CRect(0, 0, 200, 100), nullptr, 0));
        ASSERT_TRUE(other.CreateEx(0, nullptr, "Other", WS_POPUP | WS_VISIBLE,
                                   CRect(300, 0, 500, 100), nullptr, 0));
    }
    void TearDown() override {
        // A test may have destroyed a window itself, hence the check before each destruction.
        if (::IsWindow(other.m_hWnd)) {
            other.DestroyWindow();
        }
        if (::IsWindow(waiter.m_hWnd)) {
            waiter.DestroyWindow();
        }
        UiTest::TearDown();
    }
    Waiter waiter;
    Counter other;
};

TEST_F(OperatorWaitTest, PostedMessagesTimersAndInputAreServedWhileItWaits) {
    bool busyCursor = false;
    waiter.onWait = [&] {
        ::PostMessage(other.m_hWnd, kPing, 0, 0);
        ::SetTimer(other.m_hWnd, kTimerId, 5, nullptr);
        Click(other.m_hWnd);
        Click(waiter.m_hWnd);  // its handler is still running: dropped
    };
    waiter.done = [&] {
        // Sampled at each poll because the cursor exists only during the wait; the value from the
        // last poll is what the test checks afterwards.
        busyCursor = QGuiApplication::overrideCursor() != nullptr &&
                     QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
        // One missing kind of event is enough to keep the wait going, so a true result proves that
        // all three got through.
        return other.pings > 0 && other.timers > 0 && other.downs > 0;
    };
    ::SendMessage(waiter.m_hWnd, kStartWait, 0, 0);
    ::KillTimer(other.m_hWnd, kTimerId);
    EXPECT_TRUE(waiter.lastResult);
    EXPECT_TRUE(busyCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Serves what is still queued, so a click that was merely held back until the handler ended
    // would be counted too.
    Pump();
    EXPECT_EQ(waiter.downs, 0);
    EXPECT_EQ(other.downs, 1);
}

TEST_F(OperatorWaitTest, EscOrClosingTheWaitingWindowGivesTheWaitUp) {
    struct Case {
        const char* name;
        // A factory, since the queue deletes each posted event and every case needs a new one.
        std::function<QEvent*()> event;
    };
    const Case cases[] = {
        {"Esc", [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier); }},
        {"close", [] { return new QCloseEvent; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        waiter.onWait = [&] { QCoreApplication::postEvent(WidgetOf(waiter.m_hWnd), c.event()); };
        // The condition never holds, so a return with false can only mean that the wait was given
        // up.
        waiter.done = [] { return false; };
        ::SendMessage(waiter.m_hWnd, kStartWait, 0, 0);
        EXPECT_FALSE(waiter.lastResult);
        // The close event ends the wait and is used up by that: the window still exists and stays
        // visible.
        EXPECT_TRUE(::IsWindow(waiter.m_hWnd));
        EXPECT_TRUE(WidgetOf(waiter.m_hWnd)->isVisible());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(OperatorWaitTest, AHandlerThatWaitsIsNotRunAgainMeanwhile) {
    HWND hwnd = waiter.m_hWnd;
    // Not reset between waits: the condition turns true at polls 20, 40 and so on. A nested wait
    // would end at once through depth > 1, so re-entry shows up in deepest instead of hanging the
    // test.
    int polls = 0;
    // Each wait lasts until the queue was served a few times over.
    waiter.done = [&] { return waiter.depth > 1 || ++polls % 20 == 0; };
    // The same message posted again while its handler waits runs after it.
    waiter.onWait = [&] {
        // Only the first wait posts, otherwise each wait would queue its successor without end.
        if (waiter.waits == 1) {
            ::PostMessage(hwnd, kStartWait, 0, 0);
        }
    };
    ::SendMessage(hwnd, kStartWait, 0, 0);
    // The repeated message was queued during the first wait but has not been handled by the time
    // SendMessage returns.
    EXPECT_EQ(waiter.waits, 1);
    ASSERT_TRUE(PumpUntil([&] { return waiter.waits == 2 && waiter.depth == 0; }))
        << waiter.waits << " " << waiter.depth << " " << waiter.deepest;
    // A timer whose handler waits does not fire into itself.
    waiter.onWait = {};
    ::SetTimer(hwnd, kTimerId, 1, nullptr);
    // Two waits came from the messages, so reaching 4 takes at least two timer calls.
    ASSERT_TRUE(PumpUntil([&] { return waiter.waits >= 4; }));
    ::KillTimer(hwnd, kTimerId);
    EXPECT_EQ(waiter.deepest, 1);
}

TEST_F(OperatorWaitTest, AWindowDestroyedWhileItsHandlerWaitsGoesOnceTheWaitReturns) {
    // A copy of the handle, to ask about the window after it is gone.
    HWND hwnd = waiter.m_hWnd;
    bool aliveAfterDestroy = false;
    waiter.done = [&] {
        ::DestroyWindow(hwnd);
        // Inside its own handler the window survives DestroyWindow; the handle becomes invalid
        // once the handler has returned.
        aliveAfterDestroy = ::IsWindow(hwnd) != FALSE;
        return true;
    };
    ::SendMessage(hwnd, kStartWait, 0, 0);
    EXPECT_TRUE(aliveAfterDestroy);
    EXPECT_FALSE(::IsWindow(hwnd));
}

}  // namespace
