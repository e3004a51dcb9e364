// The video area window: what drawing threads put in its DirectDraw frame buffer shows in the
// window, painted by the GUI thread only; its geometry follows the window; a destroyed window
// is forgotten.

#include "ddraw/winui/VideoAreaPresenter.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "ddraw/DirectDraw.h"
#include "ddraw/Window.h"
#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

namespace {

using namespace winui::test;
using Clock = std::chrono::steady_clock;

// Records the thread of every WM_PAINT the window handles, and the messages posted to it
// (the area's own repaint requests are the only ones from WM_APP on).
class RecordingArea : public CVideoAreaPresenter {
public:
    std::atomic<int> paints{0};
    std::atomic<int> paintsOffGuiThread{0};
    std::atomic<int> posted{0};
    std::function<void()> afterPaint;  // GUI thread, after each paint

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT) {
            ++paints;
            if (!winui::IsGuiThread()) {
                ++paintsOffGuiThread;
            }
        }
        if (message >= WM_APP && message <= 0xBFFF) {
            ++posted;
        }
        const LRESULT result = CVideoAreaPresenter::WindowProc(message, wParam, lParam);
        if (message == WM_PAINT && afterPaint) {
            afterPaint();
        }
        return result;
    }
};

// Counts the paints of the window the area stands in.
class RecordingParent : public CWnd {
public:
    int paints = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT) {
            ++paints;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Fills a client rectangle of the window's frame buffer, as the display library's drawing
// does, on the calling thread. False when the window is not known to DirectDraw.
bool FillFrame(ddraw::WindowHandle window, int left, int top, int width, int height, QRgb colour) {
    ddraw::DeviceContext* context = ddraw::GetWindowDC(window);
    if (context == nullptr) {
        return false;
    }
    const std::uint32_t pixel = colour & 0xFFFFFFu;
    BITMAPINFOHEADER header;
    header.biSize = sizeof(header);
    header.biWidth = 1;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = ddraw::BI_RGB;
    context->StretchDIBits(left, top, width, height, 0, 0, 1, 1, &pixel, header, nullptr);
    ddraw::ReleaseWindowDC(window, context);
    return true;
}

bool Near(const QColor& seen, QRgb wanted) {
    return std::abs(seen.red() - qRed(wanted)) <= 2 &&
           std::abs(seen.green() - qGreen(wanted)) <= 2 &&
           std::abs(seen.blue() - qBlue(wanted)) <= 2;
}

// Waits without running the event loop: a worker that needed the GUI thread would not finish.
// A worker that did need it is then served until it ends, and joined either way.
bool FinishesWithoutTheGuiThread(std::thread& worker, const std::atomic<bool>& done) {
    const bool alone = test_wait::Eventually([&] { return done.load(); }, 20000, 2);
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    worker.join();
    return alone;
}

constexpr QRgb kRed = 0xFFE01010;
constexpr QRgb kGreen = 0xFF10C020;
constexpr QRgb kBlue = 0xFF2030E0;
constexpr QRgb kYellow = 0xFFE0D020;
constexpr QRgb kBlack = 0xFF000000;

constexpr int kParentLeft = 40;
constexpr int kParentTop = 30;
constexpr int kAreaLeft = 10;  // in the parent's client area
constexpr int kAreaTop = 20;
constexpr int kAreaWidth = 320;
constexpr int kAreaHeight = 240;

class VideoAreaTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(parent_.CreateEx(
            0, nullptr, "Main", WS_POPUP | WS_VISIBLE,
            CRect(kParentLeft, kParentTop, kParentLeft + 400, kParentTop + 300), nullptr, 0));
        ASSERT_TRUE(
            area_.Create(CRect(kAreaLeft, kAreaTop, kAreaLeft + kAreaWidth, kAreaTop + kAreaHeight),
                         &parent_, 1051));
        Pump();
    }

    ddraw::RECT TableRect() {
        ddraw::RECT rect;
        EXPECT_TRUE(ddraw::GetWindowRect(area_.Handle(), &rect));
        return rect;
    }
    QColor Shown(int x, int y) { return PixelAt(area_.m_hWnd, x, y); }

    RecordingParent parent_;
    RecordingArea area_;
};

TEST_F(VideoAreaTest, AWorkersDrawingShowsInTheWindowPaintedByTheGuiThread) {
    EXPECT_TRUE(Near(Shown(100, 100), kBlack)) << "a new frame buffer is black";
    area_.paints = 0;
    std::atomic<bool> done{false};
    std::atomic<bool> drawn{false};
    const ddraw::WindowHandle handle = area_.Handle();
    std::thread worker([&] {
        drawn = FillFrame(handle, 20, 30, 60, 40, kRed);
        done = true;
    });
    ASSERT_TRUE(FinishesWithoutTheGuiThread(worker, done))
        << "the repaint request waited for the GUI thread";
    ASSERT_TRUE(drawn);
    EXPECT_EQ(area_.paints, 0) << "nothing painted before the GUI thread ran";

    ASSERT_TRUE(PumpUntil([&] { return Near(Shown(50, 50), kRed); }));
    EXPECT_TRUE(Near(Shown(20, 30), kRed));
    EXPECT_TRUE(Near(Shown(79, 69), kRed));
    EXPECT_TRUE(Near(Shown(80, 50), kBlack));
    EXPECT_TRUE(Near(Shown(50, 70), kBlack));
    EXPECT_GE(area_.paints, 1);
    EXPECT_EQ(area_.paintsOffGuiThread, 0);
}

TEST_F(VideoAreaTest, SeveralThreadsDrawWhileTheGuiThreadPaints) {
    const QRgb colours[4] = {kRed, kGreen, kBlue, kYellow};
    const ddraw::WindowHandle handle = area_.Handle();
    std::atomic<int> running{4};
    std::vector<std::thread> workers;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        workers.emplace_back([&, quadrant] {
            const int left = (quadrant % 2) * kAreaWidth / 2;
            const int top = (quadrant / 2) * kAreaHeight / 2;
            for (int round = 0; round < 200; ++round) {
                // Alternating colours, ending on the quadrant's own.
                const QRgb colour = round % 2 == 1 ? colours[quadrant] : kBlack;
                FillFrame(handle, left, top, kAreaWidth / 2, kAreaHeight / 2, colour);
            }
            --running;
        });
    }
    ASSERT_TRUE(PumpUntil([&] { return running == 0; }, 60000));
    for (std::thread& worker : workers) {
        worker.join();
    }
    ASSERT_TRUE(PumpUntil([&] {
        return Near(Shown(kAreaWidth / 4, kAreaHeight / 4), kRed) &&
               Near(Shown(kAreaWidth * 3 / 4, kAreaHeight / 4), kGreen) &&
               Near(Shown(kAreaWidth / 4, kAreaHeight * 3 / 4), kBlue) &&
               Near(Shown(kAreaWidth * 3 / 4, kAreaHeight * 3 / 4), kYellow);
    }));
    EXPECT_EQ(area_.paintsOffGuiThread, 0);
}

TEST_F(VideoAreaTest, RequestsWhileTheGuiThreadIsBusyBecomeOneRepaintOfTheirUnion) {
    area_.paints = 0;
    std::atomic<bool> done{false};
    const ddraw::WindowHandle handle = area_.Handle();
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            FillFrame(handle, 0, 0, 10, 10, kGreen);
            FillFrame(handle, kAreaWidth - 10, kAreaHeight - 10, 10, 10, kBlue);
        }
        done = true;
    });
    ASSERT_TRUE(FinishesWithoutTheGuiThread(worker, done));
    Pump();
    EXPECT_EQ(area_.paints, 1) << "200 requests, one message, one paint";
    EXPECT_TRUE(Near(Shown(5, 5), kGreen));
    EXPECT_TRUE(Near(Shown(kAreaWidth - 5, kAreaHeight - 5), kBlue));
}

// A repaint copies the rectangles that changed, not the box around them: here the whole buffer
// turns red but only two opposite corners are told, so only they show it.
TEST_F(VideoAreaTest, ARepaintCopiesOnlyTheRectanglesThatChanged) {
    const ddraw::WindowHandle handle = area_.Handle();
    const ddraw::RECT screen = TableRect();
    std::thread worker([&] {
        ddraw::detail::DrawIntoWindow(
            handle, ddraw::RECT{screen.left, screen.top, screen.left + 10, screen.top + 10},
            [](QImage& frame, const ddraw::POINT&) { frame.fill(kRed); });
        ddraw::detail::DrawIntoWindow(
            handle, ddraw::RECT{screen.right - 10, screen.bottom - 10, screen.right, screen.bottom},
            [](QImage&, const ddraw::POINT&) {});
    });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return Near(Shown(kAreaWidth - 5, kAreaHeight - 5), kRed); }));
    EXPECT_TRUE(Near(Shown(5, 5), kRed));
    EXPECT_TRUE(Near(Shown(kAreaWidth / 2, kAreaHeight / 2), kBlack));
    EXPECT_TRUE(Near(Shown(kAreaWidth - 5, 5), kBlack));
    EXPECT_TRUE(Near(Shown(5, kAreaHeight - 5), kBlack));
}

// Pictures that keep coming wake the GUI thread once a display period: each repaint keeps the
// message taken, and pictures drawn before the next one wait for it without posting another.
// Here a picture is drawn after every paint, so one always waits.
TEST_F(VideoAreaTest, PicturesThatKeepComingAreShownWithoutAMessageEach) {
    const ddraw::WindowHandle handle = area_.Handle();
    Pump();
    area_.paints = 0;
    area_.posted = 0;
    constexpr int kPictures = 6;
    int drawn = 1;
    area_.afterPaint = [&] {
        if (drawn < kPictures) {
            FillFrame(handle, 0, 0, 10, 10, drawn % 2 == 0 ? kGreen : kBlue);
            ++drawn;
        }
    };
    std::thread worker([&] { FillFrame(handle, 0, 0, 10, 10, kRed); });
    worker.join();
    EXPECT_TRUE(PumpUntil([&] { return area_.paints >= kPictures; }));
    area_.afterPaint = nullptr;
    EXPECT_EQ(area_.posted, 1) << "one message for the first picture, the pacer for the rest";
    EXPECT_TRUE(Near(Shown(5, 5), kBlue)) << "the last picture";

    // Pictures that come again after a pause are shown too.
    std::thread later([&] { FillFrame(handle, 0, 0, 10, 10, kYellow); });
    later.join();
    EXPECT_TRUE(PumpUntil([&] { return Near(Shown(5, 5), kYellow); }));
}

TEST_F(VideoAreaTest, TheTableFollowsTheWindowsPlaceAndSize) {
    ddraw::RECT rect = TableRect();
    EXPECT_EQ(rect.left, kParentLeft + kAreaLeft);
    EXPECT_EQ(rect.top, kParentTop + kAreaTop);
    EXPECT_EQ(ddraw::Width(rect), kAreaWidth);
    EXPECT_EQ(ddraw::Height(rect), kAreaHeight);

    struct Case {
        const char* what;
        int left, top, width, height;  // the area in the parent's client area
    } cases[] = {
        {"moved", 30, 5, kAreaWidth, kAreaHeight},
        {"resized", 30, 5, 200, 150},
        {"moved and resized", 0, 0, 380, 280},
    };
    for (const Case& c : cases) {
        area_.MoveWindow(c.left, c.top, c.width, c.height);
        rect = TableRect();
        EXPECT_EQ(rect.left, kParentLeft + c.left) << c.what;
        EXPECT_EQ(rect.top, kParentTop + c.top) << c.what;
        EXPECT_EQ(ddraw::Width(rect), c.width) << c.what;
        EXPECT_EQ(ddraw::Height(rect), c.height) << c.what;
        EXPECT_EQ(ddraw::GrabFrameBuffer(area_.Handle()).size(), QSize(c.width, c.height))
            << c.what;
    }

    // The parent's move reaches the table at the owner's call or at the next paint.
    parent_.MoveWindow(100, 90, 400, 300);
    area_.SyncGeometry();
    EXPECT_EQ(TableRect().left, 100);
    EXPECT_EQ(TableRect().top, 90);
    parent_.MoveWindow(120, 95, 400, 300);
    area_.Invalidate(FALSE);
    area_.UpdateWindow();
    EXPECT_EQ(TableRect().left, 120);
    EXPECT_EQ(TableRect().top, 95);

    // A resized buffer starts black, and what is drawn into it shows at its new place.
    ASSERT_TRUE(FillFrame(area_.Handle(), 300, 200, 20, 20, kYellow));
    ASSERT_TRUE(PumpUntil([&] { return Near(Shown(310, 210), kYellow); }));
    EXPECT_TRUE(Near(Shown(290, 190), kBlack));
}

TEST_F(VideoAreaTest, ADestroyedWindowIsForgotten) {
    const ddraw::WindowHandle handle = area_.Handle();
    // A repaint is on its way when the window goes.
    ASSERT_TRUE(FillFrame(handle, 0, 0, 10, 10, kRed));
    area_.DestroyWindow();
    Pump();
    ddraw::RECT rect;
    EXPECT_FALSE(ddraw::GetWindowRect(handle, &rect));
    EXPECT_TRUE(ddraw::GrabFrameBuffer(handle).isNull());
    std::atomic<bool> drawn{true};
    std::thread worker([&] { drawn = FillFrame(handle, 0, 0, 10, 10, kRed); });
    worker.join();
    EXPECT_FALSE(drawn) << "drawing threads find no window";

    // The same object takes a new window.
    ASSERT_TRUE(area_.Create(CRect(0, 0, 50, 50), &parent_, 1052));
    ASSERT_TRUE(FillFrame(area_.Handle(), 0, 0, 50, 50, kGreen));
    EXPECT_TRUE(PumpUntil([&] { return Near(Shown(25, 25), kGreen); }));
}

TEST_F(VideoAreaTest, AControlOfADialogBecomesTheVideoAreaBySubclassing) {
    const HWND control =
        ::CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 200, 10, 100, 80, parent_.m_hWnd,
                         reinterpret_cast<HMENU>(1060), nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    RecordingArea subclassed;
    ASSERT_TRUE(subclassed.SubclassDlgItem(1060, &parent_));
    ddraw::RECT rect;
    ASSERT_TRUE(ddraw::GetWindowRect(subclassed.Handle(), &rect));
    EXPECT_EQ(rect.left, kParentLeft + 200);
    EXPECT_EQ(rect.top, kParentTop + 10);
    EXPECT_EQ(ddraw::Width(rect), 100);

    const ddraw::WindowHandle handle = subclassed.Handle();
    std::thread worker([&] { FillFrame(handle, 10, 10, 30, 30, kBlue); });
    worker.join();
    EXPECT_TRUE(PumpUntil([&] { return Near(PixelAt(control, 20, 20), kBlue); }));
    EXPECT_TRUE(Near(PixelAt(control, 60, 60), kBlack));
    EXPECT_EQ(subclassed.paintsOffGuiThread, 0);
    subclassed.DestroyWindow();
    EXPECT_FALSE(ddraw::GetWindowRect(handle, &rect));
}

// The main window's area is a subclassed static: a control that is not opaque by itself.
TEST_F(VideoAreaTest, NewPicturesRepaintTheAreaAloneAndAWindowThatCoveredItLeavesThemShown) {
    const HWND control =
        ::CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 200, 10, 100, 80, parent_.m_hWnd,
                         reinterpret_cast<HMENU>(1061), nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    RecordingArea subclassed;
    ASSERT_TRUE(subclassed.SubclassDlgItem(1061, &parent_));
    Pump();
    const ddraw::WindowHandle handle = subclassed.Handle();
    const int parentPaints = parent_.paints;
    for (const QRgb colour : {kBlue, kRed, kGreen}) {
        std::thread worker([&] { FillFrame(handle, 0, 0, 100, 80, colour); });
        worker.join();
        ASSERT_TRUE(PumpUntil([&] { return Near(PixelAt(control, 50, 40), colour); }));
    }
    EXPECT_EQ(parent_.paints, parentPaints) << "the parent painted under the pictures";

    CWnd cover;
    ASSERT_TRUE(cover.CreateEx(
        0, nullptr, "Cover", WS_POPUP | WS_VISIBLE,
        CRect(kParentLeft + 180, kParentTop, kParentLeft + 280, kParentTop + 60), &parent_, 0));
    Pump();
    cover.DestroyWindow();
    EXPECT_TRUE(PumpUntil([&] { return Near(PixelAt(control, 50, 20), kGreen); }));
    EXPECT_TRUE(Near(PixelAt(control, 50, 70), kGreen));
    subclassed.DestroyWindow();
}

TEST_F(VideoAreaTest, AWaitOfTheGuiThreadPaintsThroughItsRepaintHook) {
    area_.paints = 0;
    std::atomic<bool> done{false};
    const ddraw::WindowHandle handle = area_.Handle();
    std::thread worker([&] {
        FillFrame(handle, 0, 0, 40, 40, kYellow);
        done = true;
    });
    // As the message bus waits for an answer: no posted message is handled meanwhile.
    const auto deadline = Clock::now() + test_wait::Guard(20000);
    winui::WaitOnGuiThread([&] { return (done && area_.paints > 0) || Clock::now() > deadline; },
                           40, &CVideoAreaPresenter::RepaintAllNow);
    worker.join();
    EXPECT_GE(area_.paints, 1) << "the hook painted during the wait";
    EXPECT_TRUE(Near(Shown(20, 20), kYellow));
}

TEST_F(VideoAreaTest, TheDisplayModeIsTheScreensSize) {
    ASSERT_TRUE(SetVideoDisplayModeFromScreen());
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    EXPECT_EQ(ddraw::detail::DisplayWidth(), desktop.right() + 1);
    EXPECT_EQ(ddraw::detail::DisplayHeight(), desktop.bottom() + 1);
    ddraw::SetDisplayMode(1920, 1080);
}

}  // namespace
