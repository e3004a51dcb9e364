/*
 * Brings work from other threads to the GUI thread and runs it there in a set order: calls whose
 * sender blocks, then posted messages, then due timers. A sender queues its item and writes to an
 * eventfd; Qt's event loop sees the descriptor become readable and DrainQueues runs the work. The
 * sent and posted queues are shared under one mutex, while timers, quit state and operator waits
 * belong to the GUI thread and have no lock. InitGuiThread must have run before posts or calls
 * from other threads are accepted. An operator wait runs a nested event loop inside a handler, so
 * the queue code checks the outstanding waits to avoid re-entering handlers that are still on the
 * stack.
 */
#include "MessageQueue.h"

#include "Dispatch.h"
#include "WindowState.h"
#include "winui/GuiThread.h"
#include "winui/User32.h"
#include "winui/WinUser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>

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

// Held by shared_ptr from both the queue side and the blocked caller, so the record outlives
// whichever of them lets go first, as when shutdown releases the caller early.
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
    // Atomic because it is tested without the lock as a first, cheap check; shutdown is then
    // tested again under the lock.
    std::atomic<bool> ready{false};
    std::thread::id guiThread;
    // Stays open across ShutdownGuiThread, and a later InitGuiThread reuses it.
    int wakeFd = -1;
};

// Allocated once and never freed, so a thread still running during static destruction finds a
// valid mutex.
Queues& Q() {
    static Queues* queues = new Queues;
    return *queues;
}

// One outstanding WaitServingOperator.
struct OperatorWait {
    std::vector<CurrentMessage> stack;  // the messages in progress when it began
    QPointer<QWidget> waitingWindow;    // the top-level window whose handler waits
    QPointer<QWidget> modal;            // the modal window active when it began
    bool ended = false;                 // the operator (or the program's end) gave up
};

// GUI-thread state
struct GuiSide {
    QObject* dispatcher = nullptr;
    QSocketNotifier* notifier = nullptr;
    int holdDepth = 0;
    std::deque<std::pair<HWND, UINT_PTR>> dueTimers;
    // The same timer can appear twice when a modal loop inside its handler lets it tick again.
    std::vector<std::pair<HWND, UINT_PTR>> timersInProgress;
    std::vector<OperatorWait*> operatorWaits;  // innermost last
    // Windows whose destruction waits for the end of an operator wait, each listed once.
    std::vector<HWND> deferredDestroys;
    bool quit = false;
    int quitCode = 0;
};

GuiSide& Gui() {
    static GuiSide* side = new GuiSide;
    return *side;
}

// The eventfd adds up what is written, so wakes merge: three posts before the GUI thread looks
// leave a count of 3, and one read takes it back to 0. Before InitGuiThread the descriptor is -1
// and nothing is written.
void Wake() {
    int fd = Q().wakeFd;
    if (fd >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(fd, &one, sizeof one);
    }
}

void DrainQueues();

// A Qt tick only marks the timer as due; the handler runs later from DrainQueues, which is what
// lets posted messages go first. A tick whose Qt id is no longer in targets is dropped.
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

// Null before InitGuiThread and after ShutdownGuiThread, so callers test it.
TimerHost*& Timers() {
    static TimerHost* host = nullptr;
    return host;
}

// Timers of no window (SetTimer with a null HWND): id -> entry.
std::map<UINT_PTR, TimerEntry>& ThreadTimers() {
    static auto* timers = new std::map<UINT_PTR, TimerEntry>;
    return *timers;
}

// The pointer leads into a map and is good only until that timer is erased. A window's timers live
// in its WindowState, so an unknown window has none.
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

bool TimerInProgress(HWND hwnd, UINT_PTR id) {
    const auto& active = Gui().timersInProgress;
    return std::find(active.begin(), active.end(), std::make_pair(hwnd, id)) != active.end();
}

// While an operator wait is outstanding, a timer whose handler is still running (the wait
// inside it serves the queue) stays due. A modal box its handler opened lets it tick, as in
// Win32.
bool TakeDueTimer(HWND* hwnd, UINT_PTR* id) {
    auto& due = Gui().dueTimers;
    const bool waiting = !Gui().operatorWaits.empty();
    // Oldest first, but a blocked timer does not hold up the rest: with A and B due and A's
    // handler waiting, B is taken and A stays at the front.
    for (auto it = due.begin(); it != due.end(); ++it) {
        if (waiting && TimerInProgress(it->first, it->second)) {
            continue;
        }
        *hwnd = it->first;
        *id = it->second;
        due.erase(it);
        return true;
    }
    return false;
}

// Whether a message of this kind to this window is being handled on a waiting stack.
bool HandledOnWaitingStack(HWND hwnd, UINT message) {
    // Compares window and message number only, not the parameters, so a second WM_COMMAND for a
    // waiting window is held back even if it carries another command id.
    for (const OperatorWait* wait : Gui().operatorWaits) {
        for (const CurrentMessage& frame : wait->stack) {
            if (frame.hwnd == hwnd && frame.message == message) {
                return true;
            }
        }
    }
    return false;
}

// The first posted message that may run now: while an operator wait is outstanding, one whose
// handler is on the wait's stack waits its turn.
bool TakeRunnablePosted(MSG* msg) {
    Queues& q = Q();
    const bool waiting = !Gui().operatorWaits.empty();
    std::lock_guard guard(q.lock);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        // A skipped message keeps its place in the queue, so later ones may overtake it and it
        // comes up again once the wait ends.
        if (waiting && HandledOnWaitingStack(it->hwnd, it->message)) {
            continue;
        }
        *msg = *it;
        // Removed before it is dispatched, and the lock is released on return, so the handler can
        // post messages itself and a nested drain does not see this one again.
        q.posted.erase(it);
        return true;
    }
    return false;
}

void DrainQueues() {
    GuiSide& gui = Gui();
    // Timers that fell due while one of them ran (a wait inside its handler serves the
    // queue) come on the next turn of the event loop, so that this one returns.
    std::size_t timerTurns = gui.dueTimers.size();
    for (;;) {
        // Served again on every round, so a blocked thread waits for at most the current handler
        // and not for the whole backlog.
        ServeSentCalls();
        // Sent calls are served even while dispatch is held, since their callers are blocked.
        // Messages and timers stay queued until HoldDispatch releases the last hold and wakes the
        // loop.
        if (gui.holdDepth > 0) {
            return;
        }
        MSG msg{};
        if (TakeRunnablePosted(&msg)) {
            DispatchQueuedMessage(msg);
            continue;
        }
        // WM_TIMER comes only when no posted message waits, as in Win32.
        HWND hwnd = nullptr;
        UINT_PTR id = 0;
        // The count taken at the start is the budget: with two timers due, at most two run in this
        // turn, and one that fell due meanwhile gets a fresh wake for the next.
        if (timerTurns == 0) {
            if (!gui.dueTimers.empty()) {
                Wake();
            }
            return;
        }
        if (TakeDueTimer(&hwnd, &id)) {
            --timerTurns;
            DeliverTimer(hwnd, id);
            continue;
        }
        // Reached when the due timers were stopped meanwhile or all have handlers inside a wait.
        // No wake here, as it would make the loop spin; DeliverTimer wakes it when such a handler
        // ends.
        return;
    }
}

}  // namespace

// Must run on the thread that is to be the GUI thread, because it records the calling thread's id
// and creates Qt objects that live there. A repeated call does nothing until a shutdown has
// cleared ready.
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
        // The counter is reset before draining. A wake that comes during the drain then makes the
        // descriptor readable again and is not lost.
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
    // Set last: a thread that sees ready as true also sees guiThread and wakeFd, which IsGuiThread
    // and Wake read without the lock.
    q.ready.store(true);
    Wake();
}

// Sets up on first use, but only from the application's own thread; another thread gets false
// until that has happened.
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
        // Post and RunOnGui test shutdown under this same lock, so nothing can be queued after the
        // queues are emptied here.
        std::lock_guard guard(q.lock);
        q.shutdown = true;
        abandoned.swap(q.sent);
        q.posted.clear();
    }
    // Callers still blocked in RunOnGui wake, find their call not done, and return false.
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

// Blocks until fn has run and returns true only then. On the GUI thread fn runs at once, since
// queueing it would make the thread wait for itself.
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
    // The GUI thread may be asleep in either of two places: WaitOnGuiThread sleeps on guiWake,
    // Qt's event loop on the eventfd. Both are woken.
    q.guiWake.notify_all();
    Wake();
    lock.lock();
    // The notification goes to all blocked callers. With A and B waiting, finishing A wakes both,
    // and B finds its own call not done and sleeps on.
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
        // Runs without the lock, so fn can post or lead to another ServeSentCalls; the call is
        // already off the queue and cannot run twice.
        call->fn();
        {
            // Set under the lock so that the caller cannot test the flag, miss this change and
            // then sleep through the notification.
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

// Returns as soon as the message is queued, without waiting for its handler. False means it was
// not queued.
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
        // Both bounds are inclusive, and 0 with 0 means no filter: 0x200 to 0x20A takes only
        // messages in that span, even from behind others in the queue.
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
    // The due list is GUI-thread state outside the mutex, so this function belongs on the GUI
    // thread.
    auto& due = Gui().dueTimers;
    due.erase(std::remove_if(due.begin(), due.end(), [&](auto& d) { return d.first == hwnd; }),
              due.end());
}

// Holds nest: after two holds the first release leaves depth 1 and changes nothing, the second
// reaches 0. That one must wake the loop, because wakes during the hold were used up by drains
// that stopped early.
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
    // Setting an id again replaces the timer. The old Qt timer is killed first, or both would keep
    // ticking for the same id.
    if (existing != nullptr) {
        host->killTimer(existing->qtTimerId);
        host->targets.erase(existing->qtTimerId);
    }
    TimerEntry entry;
    // An interval of 0 becomes 1 ms. The upper limit below keeps the value within Qt's int:
    // 0xFFFFFFFF would otherwise turn into -1.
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
    // Uses entry before the erase below, which leaves that pointer dangling.
    if (TimerHost* host = Timers()) {
        host->killTimer(entry->qtTimerId);
        host->targets.erase(entry->qtTimerId);
    }
    if (hwnd == nullptr) {
        ThreadTimers().erase(id);
    } else if (WindowState* state = FindWindowState(hwnd)) {
        state->timers.erase(id);
    }
    // A tick may already be waiting for delivery; dropping it means no WM_TIMER from it follows
    // the stop.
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
    // The ids are copied first because StopTimer erases from the map this loop walks.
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

// Returns false only if the timer no longer exists. One with neither window nor procedure counts
// as delivered though nothing runs.
bool DeliverTimer(HWND hwnd, UINT_PTR id) {
    TimerEntry* entry = FindTimer(hwnd, id);
    if (entry == nullptr) {
        return false;
    }
    // Copied out because the handler may stop or restart its own timer, after which entry may not
    // be used.
    TIMERPROC procedure = entry->procedure;
    DWORD now = GetTickCount();
    auto& active = Gui().timersInProgress;
    active.emplace_back(hwnd, id);
    if (procedure != nullptr) {
        procedure(hwnd, WM_TIMER, id, now);
    } else if (hwnd != nullptr) {
        MSG msg{hwnd, WM_TIMER, id, 0, now, {0, 0}};
        DispatchQueuedMessage(msg);
    }
    // Searched for afresh, as nested deliveries may have changed the vector. If the same timer is
    // listed twice the entries are equal, so either may go.
    active.erase(std::find(active.begin(), active.end(), std::make_pair(hwnd, id)));
    if (!Gui().dueTimers.empty()) {
        Wake();  // one that waited for this handler to end
    }
    return true;
}

void RequestQuit(int exitCode) {
    GuiSide& gui = Gui();
    // Kept besides Qt's exit because WaitServingOperator pumps events itself and ends by testing
    // this flag.
    gui.quit = true;
    gui.quitCode = exitCode;
    QCoreApplication::exit(exitCode);
}

bool QuitRequested() {
    return Gui().quit;
}

namespace {

bool IsSelfOrAncestor(HWND candidate, HWND window) {
    for (HWND at = window; at != nullptr;) {
        if (at == candidate) {
            return true;
        }
        WindowState* state = FindWindowState(at);
        at = state != nullptr ? state->parent : nullptr;
    }
    return false;
}

// A window is protected if it, or a window below it, has a handler on a waiting stack. If a
// button's handler waits, the button and its dialog are protected, but a sibling button is not.
bool ProtectedByWait(HWND hwnd) {
    for (const OperatorWait* wait : Gui().operatorWaits) {
        for (const CurrentMessage& frame : wait->stack) {
            if (IsSelfOrAncestor(hwnd, frame.hwnd)) {
                return true;
            }
        }
    }
    return false;
}

// Destroys the windows put off by a wait that has ended.
void RunDeferredDestroys() {
    auto& deferred = Gui().deferredDestroys;
    // Collected first and destroyed afterwards, since destroying a window can run handlers that
    // change the deferred list. Windows an outer wait still protects stay listed.
    std::vector<HWND> ready;
    for (auto it = deferred.begin(); it != deferred.end();) {
        if (ProtectedByWait(*it)) {
            ++it;
        } else {
            ready.push_back(*it);
            it = deferred.erase(it);
        }
    }
    for (HWND hwnd : ready) {
        // An earlier destroy in this loop may have taken this window with it.
        if (WindowExists(hwnd)) {
            ::DestroyWindow(hwnd);
        }
    }
}

bool IsInputEvent(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            return true;
        default:
            return false;
    }
}

// Sees the application's events while operator waits are outstanding.
class OperatorWaitFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto& waits = Gui().operatorWaits;
        if (waits.empty()) {
            return false;
        }
        // Escape and Close end only the innermost wait; an outer one cannot resume before the
        // inner loop has returned anyway.
        OperatorWait& innermost = *waits.back();
        // Counts only while the active modal window is the one from the start of the wait, or
        // there is still none. In a box opened since, Escape belongs to that box.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            QApplication::activeModalWidget() == innermost.modal.data()) {
            innermost.ended = true;
            return true;
        }
        if (event->type() == QEvent::Close && innermost.waitingWindow != nullptr &&
            watched == innermost.waitingWindow.data()) {
            // Closing the waiting window gives up the wait; the window stays until asked again.
            innermost.ended = true;
            event->ignore();
            return true;
        }
        // Swallows clicks, keys and the wheel only for the very widgets whose handlers are on a
        // stack. Their child widgets, other windows and all painting carry on.
        if (IsInputEvent(event->type()) && watched->isWidgetType()) {
            for (const OperatorWait* wait : waits) {
                for (const CurrentMessage& frame : wait->stack) {
                    WindowState* state = FindWindowState(frame.hwnd);
                    if (state != nullptr && state->widget == watched) {
                        return true;  // its handler is still running
                    }
                }
            }
        }
        return false;
    }
};

OperatorWaitFilter*& WaitFilter() {
    static OperatorWaitFilter* filter = nullptr;
    return filter;
}

}  // namespace

// True tells the caller to leave the window alone for now: it is listed, and RunDeferredDestroys
// destroys it once no wait protects it.
bool DeferDestroyWhileWaiting(HWND hwnd) {
    if (Gui().operatorWaits.empty() || !ProtectedByWait(hwnd)) {
        return false;
    }
    auto& deferred = Gui().deferredDestroys;
    if (std::find(deferred.begin(), deferred.end(), hwnd) == deferred.end()) {
        deferred.push_back(hwnd);
    }
    return true;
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
    // Before initialisation, the thread of the application object counts as the GUI thread; with
    // no application, none does.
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
    // Another thread just polls, and repaintHook is not called there.
    if (!IsGuiThread()) {
        while (!done()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
        }
        return;
    }
    detail::Queues& q = detail::Q();
    for (;;) {
        // Only sent calls are served, not messages, timers or Qt events, so no window handler is
        // dispatched from the queue here. They come before the test because such a call may be
        // what makes done() true.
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
        // Loops because a condition variable can wake without cause. With pollMs at 50, a call
        // arriving after 10 ms ends the sleep then, not at 50.
        while (q.sent.empty() && Clock::now() < until) {
            q.guiWake.wait_until(lock, until);
        }
    }
}

// Returns true once done() holds, and false if the operator gave up or the program is ending. The
// fallback for other threads or no QApplication cannot be given up, so it returns true.
bool WaitServingOperator(const std::function<bool()>& done, int pollMs,
                         const std::function<void()>& repaintHook) {
    pollMs = std::max(pollMs, 1);
    if (!IsGuiThread() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        WaitOnGuiThread(done, pollMs, repaintHook);
        return true;
    }
    detail::GuiSide& gui = detail::Gui();
    detail::OperatorWait wait;
    // Taken before any event is processed, so it holds just the handlers this wait suspends, not
    // those that run during it.
    wait.stack = detail::MessagesInProgress();
    // Searches from the innermost message outwards, since the latest window may already be gone.
    for (auto it = wait.stack.rbegin(); it != wait.stack.rend(); ++it) {
        if (detail::WindowState* state = detail::FindWindowState(it->hwnd)) {
            wait.waitingWindow = state->widget->window();
            break;
        }
    }
    if (wait.waitingWindow == nullptr) {
        wait.waitingWindow = QApplication::activeWindow();
    }
    wait.modal = QApplication::activeModalWidget();
    // Only the outermost wait installs the filter and the busy cursor; nested waits share them,
    // and the last to end removes them.
    if (gui.operatorWaits.empty()) {
        if (detail::WaitFilter() == nullptr) {
            detail::WaitFilter() = new detail::OperatorWaitFilter;
        }
        qApp->installEventFilter(detail::WaitFilter());
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    }
    // The list holds the address of a local, so it must be taken out again before this function
    // returns.
    gui.operatorWaits.push_back(&wait);
    // Wakes the event wait below every poll period.
    QTimer tick;
    // Without the tick, processEvents could sleep until some unrelated event came, and done()
    // would not be polled.
    tick.start(pollMs);
    bool answered = false;
    for (;;) {
        detail::ServeSentCalls();
        // Tested before the give-up flag, so an answer that arrives together with Escape still
        // counts as answered.
        if (done()) {
            answered = true;
            break;
        }
        if (wait.ended || detail::QuitRequested()) {
            break;  // given up, or the program ends
        }
        if (repaintHook) {
            repaintHook();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    tick.stop();
    gui.operatorWaits.erase(std::find(gui.operatorWaits.begin(), gui.operatorWaits.end(), &wait));
    if (gui.operatorWaits.empty()) {
        qApp->removeEventFilter(detail::WaitFilter());
        QGuiApplication::restoreOverrideCursor();
    }
    // Comes after this wait has left the list, so that only outer waits still protect windows.
    detail::RunDeferredDestroys();
    detail::Wake();  // what waited for the handler on this wait's stack may run now
    return answered;
}

bool OperatorWaitOutstanding() {
    // The thread test comes first, so other threads get false without touching GUI-thread state.
    return IsGuiThread() && !detail::Gui().operatorWaits.empty();
}

// Only marks the waits. Each loop notices on its next round, innermost first, and still returns
// true if its done() holds by then.
void EndOperatorWaits() {
    for (detail::OperatorWait* wait : detail::Gui().operatorWaits) {
        wait->ended = true;
    }
}

}  // namespace winui
