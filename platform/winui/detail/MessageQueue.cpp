#include "MessageQueue.h"

#include "Dispatch.h"
#include "WindowState.h"
#include "winui/GuiThread.h"
#include "winui/User32.h"
#include "winui/WinUser.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimerEvent>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace winui::detail {

namespace {

struct SentCall {
    std::function<void()> fn;
    bool done = false;  // guarded by Queues::lock
};

struct Queues {
    std::mutex lock;  // guards everything below it
    std::condition_variable callDone;
    std::condition_variable guiWake;  // a call arrived (WaitOnGuiThread sleeps on it)
    std::deque<std::shared_ptr<SentCall>> sent;
    std::deque<MSG> posted;
    bool shutdown = false;
    std::atomic<bool> ready{false};
    std::thread::id guiThread;
    int wakeFd = -1;
};

Queues& Q() {
    static Queues* queues = new Queues;
    return *queues;
}

// GUI-thread state
struct GuiSide {
    QObject* dispatcher = nullptr;
    QSocketNotifier* notifier = nullptr;
    int holdDepth = 0;
    std::deque<std::pair<HWND, UINT_PTR>> dueTimers;
    bool quit = false;
    int quitCode = 0;
};

GuiSide& Gui() {
    static GuiSide* side = new GuiSide;
    return *side;
}

void Wake() {
    int fd = Q().wakeFd;
    if (fd >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(fd, &one, sizeof one);
    }
}

void DrainQueues();

class TimerHost : public QObject {
public:
    struct Target {
        HWND hwnd;
        UINT_PTR id;
    };
    std::map<int, Target> targets;

protected:
    void timerEvent(QTimerEvent* event) override {
        auto found = targets.find(event->timerId());
        if (found != targets.end()) {
            MarkTimerDue(found->second.hwnd, found->second.id);
        }
    }
};

TimerHost*& Timers() {
    static TimerHost* host = nullptr;
    return host;
}

// Timers of no window (SetTimer with a null HWND): id -> entry.
std::map<UINT_PTR, TimerEntry>& ThreadTimers() {
    static auto* timers = new std::map<UINT_PTR, TimerEntry>;
    return *timers;
}

TimerEntry* FindTimer(HWND hwnd, UINT_PTR id) {
    if (hwnd == nullptr) {
        auto& timers = ThreadTimers();
        auto found = timers.find(id);
        return found == timers.end() ? nullptr : &found->second;
    }
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return nullptr;
    }
    auto found = state->timers.find(id);
    return found == state->timers.end() ? nullptr : &found->second;
}

bool TakeDueTimer(HWND* hwnd, UINT_PTR* id) {
    auto& due = Gui().dueTimers;
    if (due.empty()) {
        return false;
    }
    *hwnd = due.front().first;
    *id = due.front().second;
    due.pop_front();
    return true;
}

void DrainQueues() {
    GuiSide& gui = Gui();
    Queues& q = Q();
    for (;;) {
        ServeSentCalls();
        if (gui.holdDepth > 0) {
            return;
        }
        MSG msg{};
        bool havePosted = false;
        {
            std::lock_guard guard(q.lock);
            if (!q.posted.empty()) {
                msg = q.posted.front();
                q.posted.pop_front();
                havePosted = true;
            }
        }
        if (havePosted) {
            DispatchQueuedMessage(msg);
            continue;
        }
        // WM_TIMER comes only when no posted message waits, as in Win32.
        HWND hwnd = nullptr;
        UINT_PTR id = 0;
        if (TakeDueTimer(&hwnd, &id)) {
            DeliverTimer(hwnd, id);
            continue;
        }
        return;
    }
}

}  // namespace

void InitGuiThread() {
    Queues& q = Q();
    if (q.ready.load()) {
        return;
    }
    if (q.wakeFd < 0) {
        q.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    GuiSide& gui = Gui();
    gui.dispatcher = new QObject;
    gui.notifier = new QSocketNotifier(q.wakeFd, QSocketNotifier::Read, gui.dispatcher);
    QObject::connect(gui.notifier, &QSocketNotifier::activated, gui.dispatcher, [] {
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t got = ::read(Q().wakeFd, &count, sizeof count);
        DrainQueues();
    });
    Timers() = new TimerHost;
    {
        std::lock_guard guard(q.lock);
        q.guiThread = std::this_thread::get_id();
        q.shutdown = false;
    }
    q.ready.store(true);
    Wake();
}

bool EnsureGuiThread() {
    if (Q().ready.load()) {
        return true;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) {
        return false;
    }
    InitGuiThread();
    return true;
}

void ShutdownGuiThread() {
    Queues& q = Q();
    std::deque<std::shared_ptr<SentCall>> abandoned;
    {
        std::lock_guard guard(q.lock);
        q.shutdown = true;
        abandoned.swap(q.sent);
        q.posted.clear();
    }
    q.callDone.notify_all();
    q.ready.store(false);
    GuiSide& gui = Gui();
    delete gui.dispatcher;  // deletes the notifier
    gui.dispatcher = nullptr;
    gui.notifier = nullptr;
    delete Timers();
    Timers() = nullptr;
    gui.dueTimers.clear();
}

bool RunOnGui(const std::function<void()>& fn) {
    Queues& q = Q();
    if (IsGuiThread()) {
        fn();
        return true;
    }
    if (!q.ready.load()) {
        return false;
    }
    auto call = std::make_shared<SentCall>();
    call->fn = fn;
    std::unique_lock lock(q.lock);
    if (q.shutdown) {
        return false;
    }
    q.sent.push_back(call);
    lock.unlock();
    q.guiWake.notify_all();
    Wake();
    lock.lock();
    q.callDone.wait(lock, [&] { return call->done || q.shutdown; });
    return call->done;
}

void ServeSentCalls() {
    Queues& q = Q();
    for (;;) {
        std::shared_ptr<SentCall> call;
        {
            std::lock_guard guard(q.lock);
            if (q.sent.empty()) {
                return;
            }
            call = q.sent.front();
            q.sent.pop_front();
        }
        call->fn();
        {
            std::lock_guard guard(q.lock);
            call->done = true;
        }
        q.callDone.notify_all();
    }
}

bool HasSentCalls() {
    std::lock_guard guard(Q().lock);
    return !Q().sent.empty();
}

bool Post(const MSG& msg) {
    Queues& q = Q();
    if (!q.ready.load()) {
        return false;
    }
    {
        std::lock_guard guard(q.lock);
        if (q.shutdown) {
            return false;
        }
        q.posted.push_back(msg);
    }
    Wake();
    return true;
}

bool TakePosted(MSG* out, HWND hwnd, UINT min, UINT max, bool remove) {
    Queues& q = Q();
    std::lock_guard guard(q.lock);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        bool windowMatches = hwnd == nullptr || it->hwnd == hwnd;
        bool rangeMatches = (min == 0 && max == 0) || (it->message >= min && it->message <= max);
        if (windowMatches && rangeMatches) {
            if (out != nullptr) {
                *out = *it;
            }
            if (remove) {
                q.posted.erase(it);
            }
            return true;
        }
    }
    return false;
}

void DropPostedFor(HWND hwnd) {
    Queues& q = Q();
    {
        std::lock_guard guard(q.lock);
        q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(),
                                      [&](const MSG& m) { return m.hwnd == hwnd; }),
                       q.posted.end());
    }
    auto& due = Gui().dueTimers;
    due.erase(std::remove_if(due.begin(), due.end(), [&](auto& d) { return d.first == hwnd; }),
              due.end());
}

void HoldDispatch(bool hold) {
    GuiSide& gui = Gui();
    gui.holdDepth += hold ? 1 : -1;
    if (gui.holdDepth == 0) {
        Wake();
    }
}

void WakeGuiThread() {
    Wake();
}

void StartTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC procedure) {
    TimerHost* host = Timers();
    if (host == nullptr) {
        return;
    }
    TimerEntry* existing = FindTimer(hwnd, id);
    if (existing != nullptr) {
        host->killTimer(existing->qtTimerId);
        host->targets.erase(existing->qtTimerId);
    }
    TimerEntry entry;
    entry.elapseMs = std::max<UINT>(elapseMs, 1);
    entry.procedure = procedure;
    entry.qtTimerId = host->startTimer(static_cast<int>(std::min<UINT>(entry.elapseMs, 0x7FFFFFFF)),
                                       Qt::PreciseTimer);
    host->targets[entry.qtTimerId] = {hwnd, id};
    if (hwnd == nullptr) {
        ThreadTimers()[id] = entry;
    } else if (WindowState* state = FindWindowState(hwnd)) {
        state->timers[id] = entry;
    }
}

bool StopTimer(HWND hwnd, UINT_PTR id) {
    TimerEntry* entry = FindTimer(hwnd, id);
    if (entry == nullptr) {
        return false;
    }
    if (TimerHost* host = Timers()) {
        host->killTimer(entry->qtTimerId);
        host->targets.erase(entry->qtTimerId);
    }
    if (hwnd == nullptr) {
        ThreadTimers().erase(id);
    } else if (WindowState* state = FindWindowState(hwnd)) {
        state->timers.erase(id);
    }
    auto& due = Gui().dueTimers;
    due.erase(std::remove_if(due.begin(), due.end(),
                             [&](auto& d) { return d.first == hwnd && d.second == id; }),
              due.end());
    return true;
}

void StopAllTimers(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    std::vector<UINT_PTR> ids;
    for (auto& [id, entry] : state->timers) {
        ids.push_back(id);
    }
    for (UINT_PTR id : ids) {
        StopTimer(hwnd, id);
    }
}

void MarkTimerDue(HWND hwnd, UINT_PTR id) {
    auto& due = Gui().dueTimers;
    for (auto& d : due) {
        if (d.first == hwnd && d.second == id) {
            return;  // one WM_TIMER at a time per timer
        }
    }
    due.emplace_back(hwnd, id);
    Wake();
}

bool DeliverTimer(HWND hwnd, UINT_PTR id) {
    TimerEntry* entry = FindTimer(hwnd, id);
    if (entry == nullptr) {
        return false;
    }
    TIMERPROC procedure = entry->procedure;
    DWORD now = GetTickCount();
    if (procedure != nullptr) {
        procedure(hwnd, WM_TIMER, id, now);
    } else if (hwnd != nullptr) {
        MSG msg{hwnd, WM_TIMER, id, 0, now, {0, 0}};
        DispatchQueuedMessage(msg);
    }
    return true;
}

void RequestQuit(int exitCode) {
    GuiSide& gui = Gui();
    gui.quit = true;
    gui.quitCode = exitCode;
    QCoreApplication::exit(exitCode);
}

bool QuitRequested() {
    return Gui().quit;
}
int QuitCode() {
    return Gui().quitCode;
}
void ClearQuit() {
    Gui().quit = false;
    Gui().quitCode = 0;
}

}  // namespace winui::detail

namespace winui {

bool IsGuiThread() {
    detail::Queues& q = detail::Q();
    if (q.ready.load()) {
        return std::this_thread::get_id() == q.guiThread;
    }
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

bool RunOnGuiThread(const std::function<void()>& fn) {
    return detail::RunOnGui(fn);
}

void WaitOnGuiThread(const std::function<bool()>& done, int pollMs,
                     const std::function<void()>& repaintHook) {
    using Clock = std::chrono::steady_clock;
    pollMs = std::max(pollMs, 1);
    if (!IsGuiThread()) {
        while (!done()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
        }
        return;
    }
    detail::Queues& q = detail::Q();
    for (;;) {
        detail::ServeSentCalls();
        if (done()) {
            return;
        }
        if (repaintHook) {
            repaintHook();
        }
        // Sleep one poll period, waking early to serve a call that arrives meanwhile.
        auto until = Clock::now() + std::chrono::milliseconds(pollMs);
        std::unique_lock lock(q.lock);
        while (q.sent.empty() && Clock::now() < until) {
            q.guiWake.wait_until(lock, until);
        }
    }
}

}  // namespace winui
