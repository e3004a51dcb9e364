// SIGINT and SIGTERM: the handler writes one byte to a pipe; the GUI thread reads it and
// ends the main dialog by the orderly road, with no question, also from inside a modal window
// or a wait for a device.

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <memory>

#include "mainwnd/DornaUIApp.h"
#include "mainwnd/DornaUIDlg.h"
#include "winui/GuiThread.h"
#include "winui/User32.h"

namespace {

int g_pipe[2] = {-1, -1};
std::unique_ptr<QSocketNotifier> g_notifier;
struct sigaction g_previousInt {};
struct sigaction g_previousTerm {};

void OnTerminationSignal(int) {
    const char byte = 1;
    if (g_pipe[1] >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    }
}

}  // namespace

void InstallTerminationSignals(CDornaUIDlg* dialog) {
    RemoveTerminationSignals();
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    g_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(g_notifier.get(), &QSocketNotifier::activated, [dialog] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof(bytes)) > 0) {
        }
        if (dialog->m_hWnd != nullptr) {
            dialog->EndProgram();
            // A wait for a device and any modal window open above the main dialog end too, so
            // that its end is not held up until the operator closes them.
            winui::EndOperatorWaits();
            ::PostQuitMessage(0);
        }
    });
    struct sigaction action {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &g_previousInt);
    sigaction(SIGTERM, &action, &g_previousTerm);
}

void RemoveTerminationSignals() {
    if (g_pipe[0] < 0) {
        return;
    }
    sigaction(SIGINT, &g_previousInt, nullptr);
    sigaction(SIGTERM, &g_previousTerm, nullptr);
    g_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}
