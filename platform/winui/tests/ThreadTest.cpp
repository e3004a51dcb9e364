// Threads: calls that other threads make to windows run on the GUI thread; the GUI thread's wait
// keeps serving them; posted messages keep their order; boxes asked for by workers are shown by
// the GUI thread; queued input can be flushed.

#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace winui::test;

constexpr UINT kAsk = WM_USER + 10;
constexpr UINT kNumbered = WM_USER + 11;

// A window that records on which thread its handlers run and what they receive.
class Receiver : public CWnd {
public:
    std::thread::id handlerThread;
    std::vector<std::pair<int, int>> received;  // (sender, sequence), GUI thread only
    int downs = 0;

protected:
    afx_msg LRESULT OnAsk(WPARAM w, LPARAM l) {
        handlerThread = std::this_thread::get_id();
        // The answer depends on both parameters, so 4 and 2 give 42 only if each arrived in its
        // place.
        return static_cast<LRESULT>(w * 10 + static_cast<WPARAM>(l));
    }
    afx_msg LRESULT OnNumbered(WPARAM sender, LPARAM sequence) {
        // The list needs no lock as long as posted messages are handled on the GUI thread alone.
        received.emplace_back(static_cast<int>(sender), static_cast<int>(sequence));
        return 0;
    }
    afx_msg void OnLButtonDown(UINT, CPoint) { ++downs; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Receiver, CWnd)
ON_MESSAGE(kAsk, &Receiver::OnAsk)
ON_MESSAGE(kNumbered, &Receiver::OnNumbered)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class ThreadTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(receiver.CreateEx(0, nullptr, "Receiver", WS_POPUP | WS_VISIBLE,
                                      CRect(0, 0, 200, 100), nullptr, 0));
    }
    Receiver receiver;
};

// The worker is stuck in SendMessage until the GUI thread handles the message, and the GUI thread
// waits for the worker. If the wait did not serve such calls, neither would ever go on.
TEST_F(ThreadTest, AWorkersSendMessageCompletesWhileTheGuiThreadWaitsForIt) {
    HWND hwnd = receiver.m_hWnd;
    std::atomic<bool> done{false};
    std::atomic<LRESULT> answer{0};
    std::atomic<int> repaints{0};
    std::thread worker([&] {
        // Sent only once the GUI thread sits in its wait (it has run the repaint hook).
        while (repaints.load() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        answer = ::SendMessage(hwnd, kAsk, 4, 2);
        done = true;
    });
    // The GUI thread blocks here, as the message bus's wait does, until the worker is through.
    winui::WaitOnGuiThread([&] { return done.load(); }, 40, [&] { ++repaints; });
    // The wait is over only when done is set, so the worker has nothing left that needs the GUI
    // thread and the join cannot hang.
    worker.join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(receiver.handlerThread, std::this_thread::get_id())
        << "the handler ran on the GUI thread";
    EXPECT_GE(repaints.load(), 1);
}

TEST_F(ThreadTest, WindowCallsFromAWorkerRunOnTheGuiThread) {
    std::atomic<bool> done{false};
    // These two are plain variables: the worker writes them, and they are read only after the
    // join.
    CString seen;
    BOOL wasVisible = FALSE;
    std::thread worker([&] {
        receiver.SetWindowText("from a worker");
        receiver.GetWindowText(seen);
        wasVisible = receiver.ShowWindow(SW_HIDE);
        receiver.EnableWindow(FALSE);
        done = true;
    });
    // The GUI thread must pump here, since the worker's window calls are carried out on it;
    // joining at once would block both threads.
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(seen, "from a worker");
    // ShowWindow returns whether the window was visible before the call, not after it.
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(receiver.IsWindowVisible());
    EXPECT_FALSE(receiver.IsWindowEnabled());
}

TEST_F(ThreadTest, PostedMessagesKeepTheirOrderPerSender) {
    HWND hwnd = receiver.m_hWnd;
    constexpr int kPerSender = 500;
    std::vector<std::thread> senders;
    for (int sender = 1; sender <= 3; ++sender) {
        senders.emplace_back([hwnd, sender] {
            for (int i = 0; i < kPerSender; ++i) {
                // A failed ASSERT inside the lambda leaves only this sender; the shortfall then
                // shows in the count awaited below.
                ASSERT_TRUE(::PostMessage(hwnd, kNumbered, static_cast<WPARAM>(sender), i));
            }
        });
    }
    // The GUI thread posts as sender 0 while the three workers are posting.
    for (int i = 0; i < kPerSender; ++i) {
        receiver.PostMessage(kNumbered, 0, i);
    }
    // Nothing is pumped during these joins, so they end only because PostMessage returns without
    // waiting for the handler.
    for (std::thread& sender : senders) {
        sender.join();
    }
    ASSERT_TRUE(PumpUntil([&] { return receiver.received.size() == 4u * kPerSender; }));
    // Holds the next sequence number due from each sender. Messages of different senders may mix
    // in any way, but within one sender a gap, a repeat or a swap fails at once.
    std::vector<int> next(4, 0);
    for (auto [sender, sequence] : receiver.received) {
        ASSERT_EQ(sequence, next[static_cast<size_t>(sender)]) << "sender " << sender;
        ++next[static_cast<size_t>(sender)];
    }
}

TEST_F(ThreadTest, ABoxAskedForByAWorkerIsShownByTheGuiThreadAndAnsweredByTheScript) {
    // The answer must be in place before the worker starts, as the box may come up as soon as the
    // GUI thread pumps.
    modal.AnswerBox(IDNO, "Stop the download?");
    std::atomic<int> result{0};
    std::thread worker([&] { result = AfxMessageBox("Stop the download?", MB_YESNO); });
    // Zero stands for "not answered yet", which works because IDNO is not zero.
    ASSERT_TRUE(PumpUntil([&] { return result.load() != 0; }));
    worker.join();
    EXPECT_EQ(result.load(), IDNO);
    std::vector<ModalScript::Shown> shown = modal.History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].messageBox);
    EXPECT_EQ(shown[0].boxType & MB_ICONMASK, MB_ICONQUESTION) << "the framework's default icon";
}

TEST_F(ThreadTest, ABoxAskedForWhileTheGuiThreadWaitsIsStillShown) {
    modal.AnswerBox(IDOK);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        AfxMessageBox("Disk space is low");
        done = true;
    });
    // The box must be shown from within this wait; the worker sets done only after its box is
    // closed.
    winui::WaitOnGuiThread([&] { return done.load(); }, 40);
    worker.join();
    EXPECT_EQ(modal.History().size(), 1u);
}

TEST_F(ThreadTest, PeekMessageTakesQueuedInputAndLeavesPostedMessages) {
    // Clicks queued while the GUI thread was busy, and a posted message among them.
    QWidget* qt = WidgetOf(receiver.m_hWnd);
    ASSERT_NE(qt, nullptr);
    for (int i = 0; i < 3; ++i) {
        QPointF at(10, 10);
        // The event must be on the heap, because postEvent takes ownership of it and Qt deletes
        // it.
        QCoreApplication::postEvent(
            qt, new QMouseEvent(QEvent::MouseButtonPress, at, at, qt->mapToGlobal(at),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            qt, new QMouseEvent(QEvent::MouseButtonRelease, at, at, qt->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }
    // This message lies behind the clicks in time but outside the mouse range, so the filter below
    // must pass it over.
    receiver.PostMessage(kNumbered, 0, 7);
    MSG msg{};
    int flushed = 0;
    while (::PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        ++flushed;
    }
    // Three presses and three releases were queued, and each counts as one message.
    EXPECT_EQ(flushed, 6);
    Pump();
    // Input taken out with PM_REMOVE is not dispatched, so pumping afterwards brings no click to
    // the handler, while the posted message still arrives.
    EXPECT_EQ(receiver.downs, 0);
    EXPECT_EQ(receiver.received, (std::vector<std::pair<int, int>>{{0, 7}}));
}

TEST_F(ThreadTest, CallsToAGoneWindowFailQuietly) {
    // The handle is copied while the window exists, so that the worker can use it after the window
    // is gone.
    HWND hwnd = receiver.m_hWnd;
    receiver.DestroyWindow();
    // -1 marks a call that has not returned, since the answer expected from a gone window is 0.
    std::atomic<LRESULT> sent{-1};
    std::atomic<BOOL> posted{TRUE};
    std::thread worker([&] {
        sent = ::SendMessage(hwnd, kAsk, 1, 1);
        posted = ::PostMessage(hwnd, kAsk, 1, 1);
    });
    ASSERT_TRUE(PumpUntil([&] { return sent.load() != -1; }));
    // The worker stores posted after sent, so posted may be read only once the thread has ended.
    worker.join();
    EXPECT_EQ(sent.load(), 0);
    EXPECT_FALSE(posted.load());
}

TEST(WaitOnGuiThread, OnAnotherThreadItPolls) {
    std::atomic<int> polls{0};
    // The condition counts its own calls and holds at the third. An exact 3 below also shows that
    // it is not asked again once it has held.
    std::thread waiter([&] { winui::WaitOnGuiThread([&] { return ++polls >= 3; }, 1); });
    waiter.join();
    EXPECT_EQ(polls.load(), 3);
}

}  // namespace
