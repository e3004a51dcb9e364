/*
 * Gives tests one application for the whole process, several ways to run its event loop, access to
 * a window's timers and pixels, and a fixture around each test. The fixture clears a leftover quit
 * request before the test. Afterwards it pumps, turns the scripts' problems and unused answers
 * into test failures, destroys the windows and clears the quit state again.
 */
#include "winui/testkit/UiTest.h"

#include "TestWait.h"

#include "winui/User32.h"
#include "winui/WinApp.h"
#include "winui/detail/MessageQueue.h"
#include "winui/detail/WindowState.h"
#include "winui/detail/Windows.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace winui::test {

namespace {

QApplication*& App() {
    static QApplication* app = nullptr;
    return app;
}

}  // namespace

QApplication& Application() {
    if (App() == nullptr) {
        // Qt picks its platform while QApplication is constructed, so the variables must be set
        // before that. A value already in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            QString runtime = QDir::tempPath() + QStringLiteral("/winui-runtime-") +
                              QString::number(static_cast<qulonglong>(::getuid()));
            QDir().mkpath(runtime);
            // The XDG rules want this folder open to its owner alone; the user id in its name
            // keeps the folders of different users apart.
            QFile::setPermissions(
                runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        }
        // QApplication keeps referring to argc and argv for as long as it lives, hence the
        // statics.
        static int argc = 1;
        static char name[] = "winui-test";
        static char* argv[] = {name, nullptr};
        App() = new QApplication(argc, argv);
        winui::InitializeFramework();
        // The application stays until the process ends: Qt's own statics made during the tests
        // are gone by the time an exit handler could delete it.
    }
    return *App();
}

void Pump() {
    Application();
    // Handling an event or deleting an object can post more work, so one pass may not be enough.
    // Deferred deletes are sent explicitly because processEvents leaves those posted outside a
    // running loop.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void PumpFor(int ms) {
    Application();
    QEventLoop loop;
    QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    Application();
    // Checked before any event runs, so a condition that already holds returns without pumping.
    if (done()) {
        return true;
    }
    QEventLoop loop;
    bool reached = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            reached = true;
            loop.quit();
        }
    });
    poll.start(2);
    const auto guard = test_wait::Guard(std::max(timeoutMs, 0));
    QTimer::singleShot(guard, &loop, &QEventLoop::quit);
    loop.exec();
    // The last check catches a condition that came true after the final poll, just before the
    // guard ended the loop.
    return reached || done();
}

bool FireTimer(HWND hwnd, UINT_PTR id) {
    return winui::detail::DeliverTimer(hwnd, id);
}

std::optional<UINT> TimerInterval(HWND hwnd, UINT_PTR id) {
    winui::detail::WindowState* state = winui::detail::FindWindowState(hwnd);
    if (state == nullptr) {
        return std::nullopt;
    }
    auto found = state->timers.find(id);
    if (found == state->timers.end()) {
        return std::nullopt;
    }
    return found->second.elapseMs;
}

QWidget* WidgetOf(HWND hwnd) {
    winui::detail::WindowState* state = winui::detail::FindWindowState(hwnd);
    return state ? state->widget : nullptr;
}

QImage Grab(HWND hwnd) {
    winui::detail::WindowState* state = winui::detail::FindWindowState(hwnd);
    if (state == nullptr || state->widget == nullptr) {
        return {};
    }
    // What the window shows: the pixels its paints left in the window system, not a fresh
    // rendering (a Win32 window keeps what it drew until it paints again).
    Pump();
    QWidget* top = state->widget->window();
    QScreen* screen = top->screen();
    // The screen grab counts from the top-level window's corner, so a child's own origin is mapped
    // to that window first.
    QPoint at = state->widget->mapTo(top, QPoint(0, 0));
    if (screen == nullptr || !top->isVisible()) {
        // A hidden window has no pixels on a screen, so here the widget is rendered afresh.
        return state->widget->grab(QRect(QPoint(0, 0), state->rect.size())).toImage();
    }
    return screen
        ->grabWindow(top->winId(), at.x(), at.y(), state->rect.width(), state->rect.height())
        .toImage();
}

QColor PixelAt(HWND hwnd, int x, int y) {
    QImage image = Grab(hwnd);
    if (image.isNull() || !image.rect().contains(x, y)) {
        // An invalid color, not black, so a comparison with a real color fails.
        return {};
    }
    return image.pixelColor(x, y);
}

bool SaveScreenshot(const std::string& path) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return false;
    }
    QPixmap shot = screen->grabWindow(0);
    return !shot.isNull() && shot.save(QString::fromStdString(path), "PNG");
}

namespace {

// A quit the test asked for (PostQuitMessage) also sets Qt's own quit flag, which ends every
// later event loop at once; an application loop run to its end clears it.
void ClearQuitOfTest() {
    if (winui::detail::QuitRequested()) {
        // Queued before exec starts, so the loop has something that ends it on its first pass.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    winui::detail::ClearQuit();
}

}  // namespace

void UiTest::SetUp() {
    Application();
    ClearQuitOfTest();
}

void UiTest::TearDown() {
    // Work still queued runs while the scripts can record it, so a late modal is in the lists read
    // below.
    Pump();
    for (const std::string& problem : modal.Problems()) {
        ADD_FAILURE() << problem;
    }
    if (modal.Pending() != 0) {
        ADD_FAILURE() << modal.Pending() << " expected modal box(es) or dialog(s) never came up";
    }
    for (const std::string& problem : shell.Problems()) {
        ADD_FAILURE() << problem;
    }
    if (shell.Pending() != 0) {
        ADD_FAILURE() << shell.Pending()
                      << " expected menu(s), file dialog(s) or shell call(s) never came";
    }
    // The second pump carries out deletes posted while the windows close. Clearing the quit comes
    // last, so one requested on the way does not reach the next test.
    winui::DestroyAllWindows();
    Pump();
    ClearQuitOfTest();
}

}  // namespace winui::test
