// The window census: the real program on a real X server under a real window manager,
// driven through the X server's own input (XTest) as a person drives it, one program start
// per language. Every window and page it reaches is checked for idle CPU, controls that
// something covers, texts larger than their controls and paint left behind once hidden;
// modal dialogs for keeping the main window locked; date, time, address and digit edits for
// keeping typed digits. Prints one list of findings per window, writes a contact sheet of
// all windows under the output folder, and exits non-zero on any finding.
//
//   ui_census --bin BUILD/bin --out BUILD/census

// Qt first: Xlib defines names (Status, Bool) that Qt headers use.
#include <QDate>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- processes ----

class Process {
public:
    Process() = default;
    Process(const std::vector<std::string>& words, const std::vector<std::string>& extraEnv,
            const std::string& log, const std::string& folder = {}, int extraFd = -1) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            env.emplace_back(*e);
        }
        for (const std::string& e : extraEnv) {
            const std::string key = e.substr(0, e.find('=') + 1);
            std::erase_if(env, [&](const std::string& x) { return x.rfind(key, 0) == 0; });
            env.push_back(e);
        }
        std::vector<char*> argv, envp;
        std::vector<std::string> a = words;
        for (auto& w : a)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            // Nothing outlives the census, also when it is killed.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
                _exit(127);
            }
            int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            int nul = ::open("/dev/null", O_RDONLY);
            ::dup2(nul, 0);
            // dup2 onto itself would keep the close-on-exec flag.
            if (extraFd == 3) {
                ::fcntl(3, F_SETFD, 0);
            } else if (extraFd >= 0) {
                ::dup2(extraFd, 3);
            }
            ::execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    Process(Process&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    Process& operator=(Process&& other) noexcept {
        Stop();
        pid_ = other.pid_;
        other.pid_ = -1;
        return *this;
    }
    ~Process() { Stop(); }
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            for (int i = 0; i < 100; ++i) {
                if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    return;
                }
                Sleep(50);
            }
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    bool Alive() {
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_)
            pid_ = -1;
        return pid_ > 0;
    }
    pid_t Pid() const { return pid_; }
    // CPU clock ticks (user + system) so far, from /proc.
    long Ticks() const { return TicksOf("/proc/" + std::to_string(pid_) + "/stat"); }
    // CPU clock ticks of each thread, by thread id, with the thread's name.
    std::map<std::string, std::pair<std::string, long>> ThreadTicks() const {
        std::map<std::string, std::pair<std::string, long>> out;
        std::error_code error;
        for (const auto& entry :
             fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
            const std::string tid = entry.path().filename().string();
            std::string name = ReadFileOf(entry.path().string() + "/comm");
            if (!name.empty() && name.back() == '\n')
                name.pop_back();
            if (tid == std::to_string(pid_))
                name = "GUI thread";
            else
                name += " thread " + tid;
            out[tid] = {name, TicksOf(entry.path().string() + "/stat")};
        }
        return out;
    }
    static std::string ReadFileOf(const std::string& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    static long TicksOf(const std::string& path) {
        std::ifstream stat(path);
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos)
            return 0;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; fields >> field; ++i) {
            if (i == 14)
                utime = std::stol(field);
            if (i == 15) {
                stime = std::stol(field);
                break;
            }
        }
        return utime + stime;
    }

private:
    pid_t pid_ = -1;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// ---- what the program's probe says ----

struct Win {
    unsigned long long hwnd = 0, parent = 0, top = 0, xid = 0, hit = 0;
    std::string cls, text;
    unsigned id = 0, style = 0;
    bool enabled = true;
    bool clipped = false;  // its parents clip it away entirely: scrolled out of a view
    int x = 0, y = 0, w = 0, h = 0, needW = 0, needH = 0;
    int cx() const { return x + w / 2; }
    int cy() const { return y + h / 2; }
};
struct Item {
    unsigned long long hwnd = 0;
    int index = 0, x = 0, y = 0, w = 0, h = 0;
    std::string text;
};
struct Ui {
    std::vector<Win> wins;
    std::vector<Item> items;
    unsigned long long active = 0, focus = 0;
    // The button and key events the program has read and handled.
    unsigned long long buttons = 0, keys = 0;
    bool modal = false;
    bool ok = false;
    const Win* Find(unsigned long long hwnd) const {
        for (const Win& w : wins)
            if (w.hwnd == hwnd)
                return &w;
        return nullptr;
    }
    const Win* ById(unsigned id, unsigned long long top = 0) const {
        for (const Win& w : wins)
            if (w.id == id && w.w > 0 && (top == 0 || w.top == top))
                return &w;
        return nullptr;
    }
    bool Within(unsigned long long child, unsigned long long ancestor) const {
        for (int i = 0; child != 0 && i < 64; ++i) {
            if (child == ancestor)
                return true;
            const Win* w = Find(child);
            child = w ? w->parent : 0;
        }
        return false;
    }
    std::vector<Item> ItemsOf(unsigned long long hwnd) const {
        std::vector<Item> out;
        for (const Item& i : items)
            if (i.hwnd == hwnd)
                out.push_back(i);
        return out;
    }
    const Item* MenuItem(int command) const {
        for (const Item& i : items)
            if (i.hwnd == 0 && i.index == command)
                return &i;
        return nullptr;
    }
    bool AnyMenu() const {
        for (const Item& i : items)
            if (i.hwnd == 0)
                return true;
        return false;
    }
    std::set<unsigned long long> TopLevels() const {
        std::set<unsigned long long> t;
        for (const Win& w : wins)
            if (w.parent == 0 && w.top == w.hwnd)
                t.insert(w.hwnd);
        return t;
    }
};

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = line.find('\t', start);
        out.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return out;
}

Ui Parse(const std::string& text) {
    Ui ui;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto f = Split(line);
        if (f[0] == "w" && f.size() >= 17) {
            Win w;
            w.hwnd = std::stoull(f[1]);
            w.parent = std::stoull(f[2]);
            w.top = std::stoull(f[3]);
            w.xid = std::stoull(f[4]);
            w.cls = f[5];
            w.id = static_cast<unsigned>(std::stoul(f[6]));
            w.style = static_cast<unsigned>(std::stoul(f[7], nullptr, 16));
            w.enabled = f[8] == "1";
            w.x = std::stoi(f[9]);
            w.y = std::stoi(f[10]);
            w.w = std::stoi(f[11]);
            w.h = std::stoi(f[12]);
            w.needW = std::stoi(f[13]);
            w.needH = std::stoi(f[14]);
            w.hit = std::stoull(f[15]);
            w.text = f[16];
            w.clipped = f.size() >= 18 && f[17] == "1";
            ui.wins.push_back(w);
        } else if (f[0] == "i" && f.size() >= 8) {
            Item i;
            i.hwnd = std::stoull(f[1]);
            i.index = std::stoi(f[2]);
            i.x = std::stoi(f[3]);
            i.y = std::stoi(f[4]);
            i.w = std::stoi(f[5]);
            i.h = std::stoi(f[6]);
            i.text = f[7];
            ui.items.push_back(i);
        } else if (f[0] == "s" && f.size() >= 4) {
            ui.active = std::stoull(f[1]);
            ui.focus = std::stoull(f[2]);
            ui.modal = f[3] == "1";
            ui.buttons = f.size() >= 5 ? std::stoull(f[4]) : 0;
            ui.keys = f.size() >= 6 ? std::stoull(f[5]) : 0;
            ui.ok = true;
        }
    }
    return ui;
}

// ---- the census ----

struct Finding {
    std::string window, check, detail;
};

// Findings seen and not yet mended, each with what stands behind it. They are printed under a
// heading of their own on every run; any other finding fails the census. A mend removes its
// line here.
struct KnownFinding {
    const char* window;  // a part of the window's name
    const char* check;
    const char* detail;  // a part of the finding's detail, empty for any
    const char* reason;
};
const std::vector<KnownFinding> kKnownFindings = {
    {"camera tab 5 ", "idle CPU", "",
     "the motion area shows the camera's live picture, which the page decodes: video is open"},
    {"decoder search", "text cut", "SysHeader32",
     "the last title, \"IsCollision\", is wider in the skinned header's English font (Arial 16, "
     "weight 560) than its 65-pixel column: the dialog's own column widths and header font"},
};

const KnownFinding* KnownFor(const Finding& finding) {
    for (const KnownFinding& known : kKnownFindings) {
        if (finding.window.find(known.window) != std::string::npos &&
            finding.check == known.check && finding.detail.find(known.detail) != std::string::npos)
            return &known;
    }
    return nullptr;
}

class Census {
public:
    Census(Display* display, Process& program, std::string probe, std::string language)
        : display_(display),
          program_(program),
          probe_(std::move(probe)),
          language_(std::move(language)) {}

    std::vector<Finding> findings;
    std::vector<std::pair<std::string, QImage>> sheet;

    Ui Probe() {
        // The program writes a first description once it listens for the signal, whose
        // default action would end it.
        for (int i = 0; i < 600 && !ready_; ++i) {
            struct stat st {};
            ready_ = ::stat(probe_.c_str(), &st) == 0;
            if (!ready_)
                Sleep(100);
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            ::unlink(probe_.c_str());
            ::kill(program_.Pid(), SIGUSR1);
            const auto end = Clock::now() + std::chrono::seconds(20);
            while (Clock::now() < end) {
                struct stat st {};
                if (::stat(probe_.c_str(), &st) == 0) {
                    Ui ui = Parse(ReadFile(probe_));
                    if (ui.ok)
                        return ui;
                }
                if (!program_.Alive())
                    return {};
                Sleep(20);
            }
        }
        return {};
    }

    QImage Grab() {
        const int width = DisplayWidth(display_, 0), height = DisplayHeight(display_, 0);
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, width, height,
                                  AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};
        QImage out(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            std::memcpy(out.scanLine(y), image->data + y * image->bytes_per_line,
                        std::min<std::size_t>(width * 4, image->bytes_per_line));
        }
        XDestroyImage(image);
        return out;
    }

    // The screen, with the area that shows moving video (when one does) blacked out: what
    // lies there changes by itself.
    QImage Still() {
        QImage shot = Grab();
        if (videoOpen && !moving.isEmpty()) {
            QPainter painter(&shot);
            painter.fillRect(moving, Qt::black);
        }
        return shot;
    }

    // Waits until the screen stops changing: two equal pictures, each taken after the program
    // answered a description, so that it has run its event loop and drawn what was pending in
    // between (a loaded machine can hold a paint back for longer than any fixed pause); at most
    // 8 s.
    QImage Settle() {
        Probe();
        QImage last = Still();
        const auto end = Clock::now() + std::chrono::seconds(8);
        while (Clock::now() < end) {
            Sleep(150);
            Probe();
            QImage now = Still();
            if (now == last)
                return now;
            last = now;
        }
        return last;
    }

    // Recovery only, never a step of a check: the window to the top of the stack.
    void Raise(unsigned long long xid) {
        if (xid != 0) {
            XRaiseWindow(display_, static_cast<Window>(xid));
            XFlush(display_);
            Until(
                [&] {
                    const auto stack = Clients();
                    return !stack.empty() && stack.back() == xid;
                },
                5);
        }
    }
    void Move(int x, int y) {
        XTestFakeMotionEvent(display_, 0, x, y, 0);
        XFlush(display_);
        Sleep(30);
    }
    void Click(int x, int y, int button = 1) {
        Move(x, y);
        XTestFakeButtonEvent(display_, button, True, 0);
        XFlush(display_);
        Sleep(40);
        XTestFakeButtonEvent(display_, button, False, 0);
        XFlush(display_);
        Sleep(150);
    }
    // A click where nothing may change, so that no change can be waited for: made, and then
    // waited for until the program has handled its press and release (the probe counts the
    // button events it reads from the X server and describes the screen only after handing
    // them to its windows). What the probe says after it; nothing when the program did not
    // see the click.
    std::optional<Ui> ClickHandled(int x, int y) {
        const unsigned long long before = Probe().buttons;
        Click(x, y);
        XSync(display_, False);
        Ui after;
        if (!WaitFor([&](const Ui& u) { return u.buttons >= before + 2; }, 20, &after))
            return std::nullopt;
        return after;
    }
    // Keys that `press` sends, `events` presses and releases in all, waited for until the
    // program has handled them. False when it did not see them all.
    bool KeysHandled(int events, const std::function<void()>& press) {
        const unsigned long long before = Probe().keys;
        press();
        XSync(display_, False);
        return WaitFor([&](const Ui& u) { return u.keys >= before + events; }, 20);
    }
    void DoubleClick(int x, int y) {
        Move(x, y);
        for (int i = 0; i < 2; ++i) {
            XTestFakeButtonEvent(display_, 1, True, 0);
            XFlush(display_);
            Sleep(20);
            XTestFakeButtonEvent(display_, 1, False, 0);
            XFlush(display_);
            Sleep(60);
        }
        Sleep(150);
    }
    void Key(KeySym sym, KeySym modifier = NoSymbol) {
        const KeyCode mod = modifier != NoSymbol ? XKeysymToKeycode(display_, modifier) : 0;
        if (mod)
            XTestFakeKeyEvent(display_, mod, True, 0);
        const KeyCode code = XKeysymToKeycode(display_, sym);
        XTestFakeKeyEvent(display_, code, True, 0);
        XTestFakeKeyEvent(display_, code, False, 0);
        if (mod)
            XTestFakeKeyEvent(display_, mod, False, 0);
        XFlush(display_);
        Sleep(60);
    }
    void Type(const std::string& text) {
        for (char c : text) {
            Key(static_cast<KeySym>(static_cast<unsigned char>(c)));
        }
    }

    void Find(const std::string& window, const std::string& check, const std::string& detail) {
        findings.push_back({window, check, detail});
        std::fprintf(stderr, "census: %s: %s: %s: %s\n", language_.c_str(), window.c_str(),
                     check.c_str(), detail.c_str());
    }

    static std::string Describe(const Win& w) {
        std::ostringstream s;
        s << w.cls << " " << w.id << " \"" << w.text << "\" at " << w.x << "," << w.y << " " << w.w
          << "x" << w.h;
        return s.str();
    }

    // The checks of one window on screen. Controls already reported under an earlier window
    // are not reported again.
    void Check(const std::string& name, const Ui& ui, bool measureCpu = true) {
        const QImage shot = Grab();
        if (!shots_.empty()) {
            shot.save(QString::fromStdString(shots_ + "/" + std::to_string(sheet.size()) + ".png"));
        }
        // The program's windows, not the empty screen around them.
        QRect windows;
        for (const Win& w : ui.wins)
            if (w.parent == 0)
                windows = windows.united(QRect(w.x, w.y, w.w, w.h));
        windows = windows.intersected(shot.rect());
        sheet.emplace_back(language_ + ": " + name,
                           (windows.isEmpty() ? shot : shot.copy(windows))
                               .scaled(320, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        if (measureCpu && !videoOpen) {
            const long before = program_.Ticks();
            const auto threadsBefore = program_.ThreadTicks();
            Sleep(2000);
            const long ticks = program_.Ticks() - before;
            // The threads that used it, busiest first.
            std::vector<std::pair<long, std::string>> busy;
            for (const auto& [tid, entry] : program_.ThreadTicks()) {
                const auto was = threadsBefore.find(tid);
                const long used =
                    entry.second - (was != threadsBefore.end() ? was->second.second : 0);
                if (used > 0)
                    busy.emplace_back(used, entry.first);
            }
            std::sort(busy.rbegin(), busy.rend());
            std::string threads;
            for (std::size_t i = 0; i < busy.size() && i < 3; ++i)
                threads += (i ? ", " : "; threads: ") + busy[i].second + " " +
                           std::to_string(busy[i].first);
            const double share = 100.0 * static_cast<double>(ticks) /
                                 static_cast<double>(::sysconf(_SC_CLK_TCK)) / 2.0;
            if (share >= 2.0) {
                char text[128];
                std::snprintf(text, sizeof text, "%.0f %% of a core over 2 s idle (%ld ticks",
                              share, ticks);
                Find(name, "idle CPU", std::string(text) + threads + ")");
            }
        }
        const int width = DisplayWidth(display_, 0), height = DisplayHeight(display_, 0);
        int outside = 0;
        std::string outsideExample;
        for (const Win& w : ui.wins) {
            // Content scrolled out of its view is not on screen; the view's scroll bar reaches it.
            if (w.w <= 1 || w.h <= 1 || w.clipped) {
                continue;
            }
            // A control whose centre lies outside its top-level window cannot be reached.
            const Win* top = ui.Find(w.top);
            if (top != nullptr && top != &w &&
                !QRect(top->x, top->y, top->w, top->h).contains(w.cx(), w.cy())) {
                if (reported_.insert({w.hwnd, 3}).second)
                    ++outside;
                if (outsideExample.empty())
                    outsideExample = Describe(w);
                continue;
            }
            if (w.cx() < 0 || w.cy() < 0 || w.cx() >= width || w.cy() >= height) {
                continue;
            }
            // Group boxes and frames hold other controls; a window of another top-level
            // over this one is the stacking of windows, which the modality checks look at.
            const bool container =
                (w.cls == "Button" && (w.style & 0xF) == 7) ||
                (w.cls == "Static" && (w.style & 0x1F) >= 4 && (w.style & 0x1F) <= 9);
            const Win* hitWin = ui.Find(w.hit);
            const bool otherTop = (hitWin != nullptr && hitWin->top != w.top) || foreignTop;
            if (!container && !otherTop && !ui.Within(w.hit, w.hwnd) &&
                reported_.insert({w.hwnd, 1}).second) {
                const Win* over = ui.Find(w.hit);
                Find(name, "covered",
                     Describe(w) + " lies under " +
                         (over ? Describe(*over) : std::string("another window")));
            }
            // A line cell one pixel taller than the control loses only the descent's empty
            // bottom row.
            if ((w.needW > w.w || w.needH > w.h + 1) && reported_.insert({w.hwnd, 2}).second) {
                Find(name, "text cut",
                     Describe(w) + " needs " + std::to_string(w.needW) + "x" +
                         std::to_string(w.needH));
            }
        }
        if (outside > 0) {
            Find(name, "outside its window",
                 std::to_string(outside) + " controls lie outside their window, as " +
                     outsideExample);
        }
    }

    // The part of the screen that differs between two pictures inside a rectangle.
    static double Changed(const QImage& a, const QImage& b, QRect area) {
        area = area.intersected(a.rect());
        if (area.isEmpty() || a.size() != b.size())
            return 0;
        long differ = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                if ((pa[x] & 0xffffff) != (pb[x] & 0xffffff))
                    ++differ;
            }
        }
        return static_cast<double>(differ) / (area.width() * area.height());
    }

    // The windows shown since `before`, as one rectangle.
    static QRect NewArea(const Ui& before, const Ui& after) {
        QRect area;
        for (const Win& w : after.wins) {
            if (before.Find(w.hwnd) == nullptr &&
                (w.parent == 0 || before.Find(w.parent) != nullptr ||
                 after.Find(w.parent) == nullptr)) {
                area = area.united(QRect(w.x, w.y, w.w, w.h));
            }
        }
        return area;
    }

    // Opens a window by `open`, checks it, closes it by `close` and checks that the screen
    // shows again what it showed before. False when the window did not open.
    bool Visit(const std::string& name, const std::function<bool()>& open,
               const std::function<void()>& close,
               const std::function<void(const Ui&)>& more = {}) {
        std::fprintf(stderr, "census: %s: %s\n", language_.c_str(), name.c_str());
        Unstick(name);
        const Ui before = Probe();
        const QImage beforeShot = Settle();
        if (!open()) {
            Find(name, "not reached", "its road did not open it");
            return false;
        }
        Settle();
        const Ui ui = Probe();
        Check(name, ui);
        if (more)
            more(ui);
        const QRect area = NewArea(before, ui);
        if (close) {
            close();
            const QImage afterShot = Settle();
            const double changed = Changed(beforeShot, afterShot, area);
            if (changed > 0.02) {
                char text[160];
                std::snprintf(
                    text, sizeof text,
                    "%.0f %% of its area %d,%d %dx%d differs from the screen before it opened",
                    100 * changed, area.x(), area.y(), area.width(), area.height());
                Find(name, "paint left after hiding", text);
            }
        }
        return true;
    }

    // A modal window of the program that something else covers takes every click while no
    // one can see it: reported under `name`, then raised through the X server and answered
    // with its default button, so that the windows after it are still looked at.
    void Unstick(const std::string& name) {
        for (int round = 0; round < 4; ++round) {
            const Ui ui = Probe();
            if (!ui.modal)
                return;
            bool stuck = false;
            for (unsigned long long t : ui.TopLevels()) {
                const Win* w = ui.Find(t);
                if (w == nullptr || t == main || ui.Within(w->hit, t))
                    continue;
                std::string text;
                for (const Win& child : ui.wins)
                    if (child.top == t && child.cls == "Static" && !child.text.empty())
                        text += (text.empty() ? "" : " ") + child.text;
                Find(name, "modality",
                     "the modal window \"" + w->text + "\" (" + text +
                         ") lies under another window");
                Raise(w->xid);
                Click(w->x + 4, w->y + 4);
                Key(XK_Return);
                stuck = true;
            }
            if (!stuck)
                return;
            WaitFor([](const Ui& u) { return !u.modal; }, 5);
        }
    }

    // Waits until `ready` holds for what the probe says, at most `seconds`.
    bool WaitFor(const std::function<bool(const Ui&)>& ready, int seconds = 20,
                 Ui* last = nullptr) {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            Ui ui = Probe();
            if (ready(ui)) {
                if (last)
                    *last = ui;
                return true;
            }
            if (!program_.Alive())
                return false;
            Sleep(200);
        }
        return false;
    }

    bool ClickId(unsigned id, unsigned long long top = 0) {
        const Ui ui = Probe();
        const Win* w = ui.ById(id, top);
        if (w == nullptr)
            return false;
        Click(w->cx(), w->cy());
        return true;
    }

    unsigned long long main = 0;  // the main dialog

    // A command of the title-bar menus (1629-1632), chosen by clicks.
    bool MenuCommand(int command) {
        // The menu that holds the command first, then the others.
        const unsigned first = command == 2008                      ? 1629u
                               : command <= 2001                    ? 1630u
                               : command >= 2002 && command <= 2006 ? 1631u
                                                                    : 1632u;
        std::vector<unsigned> order = {first};
        for (unsigned other : {1629u, 1630u, 1631u, 1632u})
            if (other != first)
                order.push_back(other);
        for (unsigned button : order) {
            if (!ClickId(button, main))
                continue;
            Ui ui;
            if (!WaitFor([](const Ui& u) { return u.AnyMenu(); }, 5, &ui))
                continue;
            if (const Item* item = ui.MenuItem(command)) {
                Click(item->x + item->w / 2, item->y + item->h / 2);
                return true;
            }
            Key(XK_Escape);
            WaitFor([](const Ui& u) { return !u.AnyMenu(); }, 5);
        }
        return false;
    }

    bool Shows(unsigned id) {
        return WaitFor([&](const Ui& u) { return u.ById(id, main) != nullptr; }, 15);
    }

private:
    Display* display_;
    Process& program_;
    std::string probe_;
    std::string language_;
    std::set<std::pair<unsigned long long, int>> reported_;
    bool ready_ = false;

public:
    std::string shots_;   // a folder for every full picture, when set
    int decoderPort = 0;  // the simulated decoder's, on 127.0.0.1
    // While a window the framework does not know (a file or folder picker) is up, the
    // framework's hit test does not see it: the covered check rests.
    bool foreignTop = false;
    // While a live window shows video (the PTZ sheet needs one), the program decodes: its CPU
    // is not idle and is not measured.
    bool videoOpen = false;
    QRect moving;  // where that video shows

    // The windows the window manager manages, bottom of the stack first.
    std::vector<unsigned long> Clients() {
        std::vector<unsigned long> out;
        const Atom list = XInternAtom(display_, "_NET_CLIENT_LIST_STACKING", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, DefaultRootWindow(display_), list, 0, 1024, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data != nullptr) {
            if (format == 32) {
                const auto* windows = reinterpret_cast<const unsigned long*>(data);
                out.assign(windows, windows + count);
            }
            XFree(data);
        }
        return out;
    }
    // Waits until `ready` holds, polling what the X server says, at most `seconds`.
    bool Until(const std::function<bool()>& ready, int seconds = 10) {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            if (ready())
                return true;
            if (!program_.Alive())
                return false;
            Sleep(100);
        }
        return ready();
    }
    // An edit's text replaced by `text` as a person does it: the old text selected, then typed
    // over.
    void TypeOver(const Win& edit, const std::string& text) {
        Click(edit.x + std::min(12, edit.w / 4), edit.cy());
        Key(XK_End);
        Key(XK_Home, XK_Shift_L);
        Type(text);
    }

    void Note(const std::string& text) const {
        std::fprintf(stderr, "census: %s: %s\n", language_.c_str(), text.c_str());
    }
};

struct Devices {
    int recorderPort = 0, cameraPort = 0;
};

constexpr unsigned kMainMarker = 1629;
constexpr int kTabArrows = 36;  // the two scroll arrows at the right end of a full tab strip  //
                                // the first title-bar menu button of the main dialog

// What one language's run finds.
// Digits typed into the date, time, address and digit edits of a page are kept: each one the
// page shows uncovered is typed into as a person does it, the old value selected and typed
// over, and shows the digits once typed. The pickers' values rise from one to the next (years
// 2012, 2013, ..., times 01:12, 01:13, ...), so that a page that keeps a start before its end,
// listed first, takes every one of them whatever the clock says. An address gets 127 in its
// first field and 12 in the second, which the field moves on to by itself: it stays on this
// computer.
void TypeDigits(Census& c, const std::string& title, const Ui& page, unsigned long long top = 0) {
    if (top == 0)
        top = c.main;
    int pickers = 0, typedInto = 0;
    for (const Win& w : page.wins) {
        const bool digits = w.cls == "SysDateTimePick32" || w.cls == "SysIPAddress32" ||
                            (w.cls == "Edit" && (w.style & 0x2000) != 0);
        if (!digits || !w.enabled || w.clipped || w.w < 10 || w.top != top ||
            !page.Within(w.hit, w.hwnd))
            continue;
        ++typedInto;
        auto shown = [&](const Ui& u) {
            std::string texts;
            for (const Win& child : u.wins)
                if (u.Within(child.hwnd, w.hwnd))
                    texts += child.text + "|";
            return texts;
        };
        auto digitsOf = [](const std::string& text) {
            std::string out;
            for (char ch : text)
                if (ch >= '0' && ch <= '9')
                    out += ch;
            return out;
        };
        const std::string before = shown(page);
        // A picker shows its value in its own format: four leading digits are a year, else
        // its first field is an hour, and four digits make the hour and the minutes after it.
        const bool picker = w.cls == "SysDateTimePick32";
        const bool address = w.cls == "SysIPAddress32";
        std::string typed = digitsOf(before) == "12" ? "13" : "12";
        if (picker) {
            const std::size_t field = w.text.find_first_not_of("0123456789");
            typed =
                field == 4 ? std::to_string(2012 + pickers) : "01" + std::to_string(12 + pickers);
            ++pickers;
        } else if (address) {
            typed = "12712";
        }
        c.Click(w.x + std::min(12, w.w / 4), w.cy());
        if (!picker) {
            // The old digits selected (of an address, its first field), so that the typing
            // replaces them: a full field or edit takes no more.
            c.Key(XK_End);
            c.Key(XK_Home, XK_Shift_L);
        }
        c.Type(typed);
        auto kept = [&](const Ui& u) {
            const std::string now = shown(u);
            if (picker)
                return digitsOf(now).rfind(typed, 0) == 0;
            if (address)
                return now.rfind("127.12.", 0) == 0;
            return now != before && now.find(typed) != std::string::npos;
        };
        Ui after;
        if (!c.WaitFor(kept, 10, &after)) {
            c.Find(title, "typing lost",
                   Census::Describe(w) + ": typed " + typed + " into \"" + before + "\", shows \"" +
                       shown(c.Probe()) + "\"");
        }
    }
    if (typedInto > 0)
        c.Note(title + ": typed into " + std::to_string(typedInto) + " digit fields");
}

// While a modal dialog runs, a click on the main window changes nothing: its title-bar menu
// stays shut and the dialog stays on top.
void CheckModal(Census& c, const std::string& title, unsigned long long dialog) {
    const Ui open = c.Probe();
    const Win* menuButton = open.ById(1632, c.main);
    if (menuButton == nullptr)
        return;
    const std::optional<Ui> clicked = c.ClickHandled(menuButton->cx(), menuButton->cy());
    if (!clicked) {
        c.Find(title, "modality", "the program saw no click on the main window");
        return;
    }
    const Ui& after = *clicked;
    if (after.AnyMenu()) {
        c.Find(title, "modality", "a click on the main window opened its menu");
        c.Key(XK_Escape);
    }
    const Win* still = after.Find(dialog);
    if (still == nullptr || !after.Within(still->hit, dialog))
        c.Find(title, "modality",
               "the dialog is no longer on top after a click on the main window");
}

// A box opened by a key press takes the keys after it: Enter on a page whose default button
// asks in a box, then Enter in the box. The release of the first Enter comes after the box
// shows, which once left the keyboard with the disabled main window.
void KeyOpenedBox(Census& c, const std::string& title, const Ui& page) {
    c.Key(XK_Return);
    Ui shown;
    if (!c.WaitFor([&](const Ui& u) { return u.TopLevels().size() > page.TopLevels().size(); }, 10,
                   &shown)) {
        c.Find(title, "keyboard", "Enter on the page opened no box");
        return;
    }
    unsigned long long box = 0;
    for (unsigned long long t : shown.TopLevels())
        if (page.TopLevels().count(t) == 0)
            box = t;
    CheckModal(c, title, box);
    c.Key(XK_Return);
    if (c.WaitFor([&](const Ui& u) { return u.Find(box) == nullptr; }, 10))
        return;
    c.Find(title, "keyboard", "a box opened by Enter does not take the Enter after it");
    // Closed by its default button, so that the windows after it are still looked at.
    if (const Win* w = c.Probe().Find(box)) {
        c.Raise(w->xid);
        c.Click(w->x + 4, w->y + 4);
        c.Key(XK_Return);
    }
    c.WaitFor([&](const Ui& u) { return u.Find(box) == nullptr; }, 10);
}

// A modal dialog that `click` opens: checked as a window, its digits typed, its modality
// and what `more` adds, then closed by Escape (or `closeButton` when it has one).
void VisitModal(Census& c, const std::string& title, const std::function<bool()>& click,
                const std::function<void(unsigned long long)>& more = {},
                unsigned closeButton = 0) {
    unsigned long long dialog = 0;
    std::set<unsigned long long> tops;
    c.Visit(
        title,
        [&] {
            tops = c.Probe().TopLevels();
            if (!click())
                return false;
            Ui shown;
            if (!c.WaitFor(
                    [&](const Ui& u) { return u.modal && u.TopLevels().size() > tops.size(); }, 10,
                    &shown))
                return false;
            for (unsigned long long t : shown.TopLevels())
                if (tops.count(t) == 0)
                    dialog = t;
            return dialog != 0;
        },
        [&] {
            // A dialog that its own steps ended is closed already.
            if (c.Probe().Find(dialog) == nullptr)
                return;
            if (closeButton == 0 || !c.ClickId(closeButton, dialog))
                c.Key(XK_Escape);
            if (c.WaitFor([&](const Ui& u) { return u.Find(dialog) == nullptr; }, 10))
                return;
            c.Find(title, "road back", "the dialog did not close");
            // Raised through the X server and closed, so that the windows after it are still
            // looked at.
            for (int i = 0; i < 3; ++i) {
                const Win* w = c.Probe().Find(dialog);
                if (w == nullptr)
                    return;
                c.Raise(w->xid);
                c.Click(w->x + 4, w->y + 4);
                c.Key(XK_Escape);
                if (c.WaitFor([&](const Ui& u) { return u.Find(dialog) == nullptr; }, 5))
                    return;
            }
        },
        [&](const Ui& ui) {
            TypeDigits(c, title, ui, dialog);
            CheckModal(c, title, dialog);
            if (more)
                more(dialog);
        });
}

// A modal dialog opened by a button of the main window's page.
void VisitDialog(Census& c, const std::string& title, unsigned button) {
    VisitModal(c, title, [&] { return c.ClickId(button, c.main); });
}

// A box that `click` in the dialog opens: checked, answered with Enter, and then the dialog is
// on top and modal again (or, when the box tells of the dialog's end, closed with it). `click`
// adds the windows it opens on the way to `tops`.
void BoxInDialog(Census& c, const std::string& title, unsigned long long dialog,
                 const std::function<bool(std::set<unsigned long long>& tops)>& click,
                 bool endsDialog = false) {
    c.Note(title);
    std::set<unsigned long long> tops = c.Probe().TopLevels();
    if (!click(tops)) {
        c.Find(title, "not reached", "no button opens its box");
        return;
    }
    // The button may close a dialog of its own first: the box is a window not there before.
    auto fresh = [&](const Ui& u) {
        for (unsigned long long t : u.TopLevels())
            if (tops.count(t) == 0)
                return t;
        return 0ull;
    };
    Ui shown;
    if (!c.WaitFor([&](const Ui& u) { return fresh(u) != 0; }, 20, &shown)) {
        c.Find(title, "not reached", "no box showed");
        return;
    }
    const unsigned long long box = fresh(shown);
    c.Check(title, shown, false);
    CheckModal(c, title, box);
    c.Key(XK_Return);
    if (endsDialog) {
        if (!c.WaitFor(
                [&](const Ui& u) { return u.Find(box) == nullptr && u.Find(dialog) == nullptr; },
                10))
            c.Find(title, "road back", "the box and its dialog did not close");
        return;
    }
    Ui back;
    if (!c.WaitFor(
            [&](const Ui& u) {
                const Win* d = u.Find(dialog);
                return u.Find(box) == nullptr &&
                       (d == nullptr || (u.Within(d->hit, dialog) && u.modal));
            },
            10, &back))
        back = c.Probe();
    const Win* again = back.Find(dialog);
    if (again == nullptr)
        c.Find(title, "modality", "the dialog closed with the box");
    else if (!back.Within(again->hit, dialog) || !back.modal)
        c.Find(title, "modality", "after the box the dialog is not on top or no longer modal");
    else
        CheckModal(c, title + ": back", dialog);
}

// The cruise route dialog from a double click on a route of the PTZ tab; in it Add opens the
// point dialog, whose OK writes the point to the camera and says so in a box.
void CruiseRoute(Census& c, const std::string& title, const Ui& page) {
    const Win* list = page.ById(2288, c.main);
    if (list == nullptr || list->cls != "SysListView32")
        return;
    const auto rows = page.ItemsOf(list->hwnd);
    if (rows.empty()) {
        c.Find(title, "not reached", "the cruise list 2288 shows no route");
        return;
    }
    const Item row = rows[0];
    // The row selected first: the selection a double click leaves is not paint left behind.
    c.Click(row.x + std::min(20, row.w / 2), row.y + row.h / 2);
    VisitModal(
        c, title + ": cruise route",
        [&] {
            c.DoubleClick(row.x + std::min(20, row.w / 2), row.y + row.h / 2);
            return true;
        },
        [&](unsigned long long route) {
            // Looked at and left by its Close, which changes nothing beneath it.
            VisitModal(
                c, title + ": cruise point", [&] { return c.ClickId(2290, route); }, {}, 2294);
            // Then a point added: OK, and the box that says it is saved.
            BoxInDialog(
                c, title + ": cruise point saved", route, [&](std::set<unsigned long long>& tops) {
                    if (!c.ClickId(2290, route))
                        return false;
                    Ui shown;
                    if (!c.WaitFor([&](const Ui& u) { return u.TopLevels() != tops; }, 10, &shown))
                        return false;
                    unsigned long long point = 0;
                    for (unsigned long long t : shown.TopLevels())
                        if (tops.insert(t).second)
                            point = t;
                    return c.ClickId(2298, point);
                });
        },
        2293);
}

// The first window of the program that `after` shows and `before` did not.
unsigned long long NewTop(const Ui& before, const Ui& after) {
    for (unsigned long long t : after.TopLevels())
        if (before.TopLevels().count(t) == 0)
            return t;
    return 0;
}

// A file or folder picker that `click` opens: a window of the toolkit's own that the probe
// does not describe, found in the window manager's list. Checked for idle CPU, what it leaves
// on screen once Escape closes it, and modality: a click on the main window opens nothing and
// the picker stays on top.
void VisitPicker(Census& c, const std::string& title, const std::function<bool()>& click) {
    std::vector<unsigned long> before;
    unsigned long picker = 0;
    auto gone = [&] {
        const auto now = c.Clients();
        return std::find(now.begin(), now.end(), picker) == now.end();
    };
    c.foreignTop = true;
    c.Visit(
        title,
        [&] {
            before = c.Clients();
            if (!click())
                return false;
            return c.Until([&] {
                for (unsigned long w : c.Clients())
                    if (std::find(before.begin(), before.end(), w) == before.end()) {
                        picker = w;
                        return true;
                    }
                return false;
            });
        },
        [&] {
            c.Key(XK_Escape);
            if (c.Until(gone))
                return;
            c.Find(title, "road back", "Escape did not close the picker");
            c.Raise(picker);
            c.Key(XK_Escape);
            c.Until(gone);
        },
        [&](const Ui& open) {
            const Win* menuButton = open.ById(1632, c.main);
            if (menuButton == nullptr)
                return;
            const std::optional<Ui> clicked = c.ClickHandled(menuButton->cx(), menuButton->cy());
            if (!clicked) {
                c.Find(title, "modality", "the program saw no click on the main window");
                return;
            }
            if (clicked->AnyMenu()) {
                c.Find(title, "modality", "a click on the main window opened its menu");
                c.Key(XK_Escape);
            }
            const auto stack = c.Clients();
            if (stack.empty() || stack.back() != picker)
                c.Find(title, "modality",
                       "the picker is no longer on top after a click on the main window");
        });
    c.foreignTop = false;
}

// Log Search's export picker, which offers itself once a search lists rows: the end date
// (typed into before) is moved to next year, so that the search takes in today's rows.
void LogExport(Census& c, const std::string& title) {
    const Ui page = c.Probe();
    const Win* end = page.ById(1063, c.main);
    if (end == nullptr) {
        c.Find(title + ": export", "not reached", "no end date 1063");
        return;
    }
    const std::string year = std::to_string(QDate::currentDate().year() + 1);
    c.Click(end->x + std::min(12, end->w / 4), end->cy());
    c.Type(year);
    if (!c.WaitFor([&](const Ui& u) {
            const Win* w = u.ById(1063, c.main);
            return w != nullptr && w->text.find(year) != std::string::npos;
        })) {
        c.Find(title + ": export", "typing lost", "the end date did not take the year " + year);
        return;
    }
    c.ClickId(1055, c.main);
    if (!c.WaitFor([](const Ui& u) {
            const Win* list = u.ById(1067);
            return list != nullptr && !u.ItemsOf(list->hwnd).empty();
        })) {
        c.Find(title + ": export", "not reached", "the search listed no log row");
        return;
    }
    VisitPicker(c, title + ": export picker", [&] { return c.ClickId(1101, c.main); });
}

// User Manage's own dialogs and boxes, on the list's first row (the administrator): Edit opens
// the password form, in which a character names never hold brings a box; Delete refuses in a
// box.
void UserManageDialogs(Census& c, const Ui& page) {
    const Win* list = page.ById(1607, c.main);
    const auto rows = list ? page.ItemsOf(list->hwnd) : std::vector<Item>{};
    if (rows.empty()) {
        c.Find("User Manage", "not reached", "the user list 1607 shows no row");
        return;
    }
    const Item& row = rows[0];
    c.Click(row.x + std::min(20, row.w / 2), row.y + row.h / 2);
    VisitModal(
        c, "User Manage: edit user", [&] { return c.ClickId(1004, c.main); },
        [&](unsigned long long dialog) {
            BoxInDialog(c, "User Manage: edit user: refused character", dialog,
                        [&](std::set<unsigned long long>&) {
                            const Ui now = c.Probe();
                            const Win* password = now.ById(1530, dialog);
                            if (password == nullptr)
                                return false;
                            c.Click(password->cx(), password->cy());
                            c.Type("/");
                            return true;
                        });
        });
    VisitModal(c, "User Manage: delete the administrator", [&] { return c.ClickId(1039, c.main); });
}

// A decoder on this computer added to the TV wall through the form of Add, typed as a person
// types it. When the form does not show the loopback address, port and password it is
// cancelled, so that nothing is sent elsewhere.
bool AddDecoder(Census& c, const std::string& title) {
    const Ui before = c.Probe();
    if (!c.ClickId(1504, c.main))
        return false;
    Ui shown;
    if (!c.WaitFor([&](const Ui& u) { return u.modal && NewTop(before, u) != 0; }, 10, &shown))
        return false;
    const unsigned long long form = NewTop(before, shown);
    auto typed = [&](unsigned id, const std::string& text) {
        const Win* edit = c.Probe().ById(id, form);
        if (edit == nullptr)
            return false;
        const Win field = *edit;
        if (field.cls == "SysIPAddress32") {
            // Every field emptied from the last one back, then the address with its dots.
            c.Click(field.x + field.w - 6, field.cy());
            c.Key(XK_End);
            for (int i = 0; i < 18; ++i)
                c.Key(XK_BackSpace);
            c.Type(text);
        } else {
            c.TypeOver(field, text);
        }
        if (c.WaitFor(
                [&](const Ui& u) {
                    const Win* w = u.ById(id, form);
                    return w != nullptr && w->text == text;
                },
                10))
            return true;
        const Win* now = c.Probe().ById(id, form);
        c.Find(title, "typing lost",
               Census::Describe(field) + ": typed " +
                   (field.cls == "Edit" && id == 1530 ? std::string("the password") : text) +
                   ", shows \"" + (now && id != 1530 ? now->text : std::string("?")) + "\"");
        return false;
    };
    const bool filled = typed(1524, "127.0.0.1") && typed(1526, std::to_string(c.decoderPort)) &&
                        typed(1530, "admin");
    if (!filled || !c.ClickId(1, form)) {
        c.Key(XK_Escape);
        c.WaitFor([&](const Ui& u) { return u.Find(form) == nullptr; }, 10);
        return false;
    }
    return c.WaitFor(
        [&](const Ui& u) {
            const Win* tree = u.ById(1530, c.main);
            return u.Find(form) == nullptr && tree != nullptr && !u.ItemsOf(tree->hwnd).empty();
        },
        30);
}

// The decoder account dialog's own boxes: OK refuses an empty name, a name without a
// password, and a password its confirmation does not repeat. Each field is typed as a person
// types it; Escape closes the dialog after, so that no account is added.
void DecoderAccountBoxes(Census& c, const std::string& title, unsigned long long account) {
    struct Refusal {
        const char* name;
        std::vector<std::pair<unsigned, std::string>> typed;  // field, text
    };
    const std::vector<Refusal> refusals = {
        {"empty name", {{1112, ""}}},
        {"no password", {{1112, "viewer"}, {1530, ""}, {1532, ""}}},
        {"unconfirmed password", {{1112, "viewer"}, {1530, "12"}, {1532, "13"}}},
    };
    for (const Refusal& refusal : refusals) {
        BoxInDialog(c, title + ": " + refusal.name, account, [&](std::set<unsigned long long>&) {
            for (const auto& [id, text] : refusal.typed) {
                const Win* field = c.Probe().ById(id, account);
                if (field == nullptr)
                    return false;
                const Win edit = *field;
                c.TypeOver(edit, text);
                if (text.empty())
                    c.Key(XK_BackSpace);
                // A password field shows no text: its length is not known from outside.
                if (id == 1112 && !c.WaitFor(
                                      [&](const Ui& u) {
                                          const Win* w = u.ById(id, account);
                                          return w != nullptr && w->text == text;
                                      },
                                      10))
                    return false;
            }
            return c.ClickId(1, account);
        });
    }
}

// The TV wall's decoder windows: the form of Add with the search it offers and its box for an
// empty name; then, with a decoder of this computer added, the question of Delete, and the
// remote configuration from the decoder's menu with each of its pages, the account dialog and
// the boxes of both. Its factory default comes last: it restores the simulated decoder, says
// so in a box and closes the configuration, and the wall drops the decoder; added again, its
// reboot says so in a box too.
void TvWallDecoders(Census& c, const std::string& title) {
    VisitModal(
        c, title + ": decoder form", [&] { return c.ClickId(1504, c.main); },
        [&](unsigned long long form) {
            VisitModal(
                c, title + ": decoder search", [&] { return c.ClickId(1527, form); }, {}, 2);
            BoxInDialog(c, title + ": decoder form: empty name", form,
                        [&](std::set<unsigned long long>&) {
                            const Win* name = c.Probe().ById(1521, form);
                            if (name == nullptr)
                                return false;
                            c.TypeOver(*name, "");
                            c.Key(XK_BackSpace);
                            if (!c.WaitFor(
                                    [&](const Ui& u) {
                                        const Win* w = u.ById(1521, form);
                                        return w != nullptr && w->text.empty();
                                    },
                                    10))
                                return false;
                            return c.ClickId(1, form);
                        });
        },
        2);
    if (!AddDecoder(c, title + ": decoder form")) {
        c.Find(title, "not reached", "no decoder of this computer could be added");
        return;
    }
    auto decoderRow = [&]() -> std::optional<Item> {
        const Ui wall = c.Probe();
        const Win* tree = wall.ById(1530, c.main);
        const auto rows = tree ? wall.ItemsOf(tree->hwnd) : std::vector<Item>{};
        if (rows.empty())
            return std::nullopt;
        return rows[0];
    };
    auto selectDecoder = [&] {
        if (const auto row = decoderRow())
            c.Click(row->x + row->w / 2, row->y + row->h / 2);
    };
    // The remote configuration from the decoder's menu.
    auto openConfiguration = [&] {
        const auto row = decoderRow();
        if (!row)
            return false;
        c.Click(row->x + row->w / 2, row->y + row->h / 2, 3);
        Ui menu;
        if (!c.WaitFor([](const Ui& u) { return u.MenuItem(32931) != nullptr; }, 5, &menu))
            return false;
        const Item* entry = menu.MenuItem(32931);
        c.Click(entry->x + entry->w / 2, entry->y + entry->h / 2);
        return true;
    };
    selectDecoder();
    // Escape says no: the decoder stays.
    VisitModal(c, title + ": delete decoder question", [&] { return c.ClickId(1506, c.main); });
    selectDecoder();
    VisitModal(
        c, title + ": decoder remote configuration", openConfiguration,
        [&](unsigned long long dialog) {
            const Ui open = c.Probe();
            const Win* pages = open.ById(1012, dialog);
            if (pages == nullptr) {
                c.Find(title, "not reached", "the decoder's page tree 1012 did not show");
                return;
            }
            // Each page once: a branch shows the page of its first leaf.
            auto label = [&](const Ui& u) {
                const Win* w = u.ById(1540, dialog);
                return w ? w->text : std::string();
            };
            std::set<std::string> seen = {label(open)};
            for (const Item& item : open.ItemsOf(pages->hwnd)) {
                const std::string was = label(c.Probe());
                c.Click(item.x + item.w / 2, item.y + item.h / 2);
                // The label names the page shown (a branch's is its first leaf's).
                c.WaitFor(
                    [&](const Ui& u) {
                        return label(u) != was || label(u).find(item.text) != std::string::npos;
                    },
                    3);
                c.Settle();
                const Ui page = c.Probe();
                const std::string shownPage = label(page);
                if (item.index > 0 && !seen.insert(shownPage).second)
                    continue;
                const std::string name = title + ": decoder page \"" + item.text + "\"";
                c.Note(name);
                c.Check(name, page);
                TypeDigits(c, name, page, dialog);
                if (page.ById(1345, dialog) == nullptr || page.ById(1504, dialog) == nullptr)
                    continue;
                VisitModal(
                    c, title + ": decoder account", [&] { return c.ClickId(1504, dialog); },
                    [&](unsigned long long account) {
                        DecoderAccountBoxes(c, title + ": decoder account", account);
                    });
                // Modify and Delete with no account chosen say so in a box.
                for (const auto& [button, what] : std::vector<std::pair<unsigned, std::string>>{
                         {1505, "modify"}, {1506, "delete"}})
                    BoxInDialog(c, title + ": decoder accounts: " + what + " with none chosen",
                                dialog, [&, button = button](std::set<unsigned long long>&) {
                                    return c.ClickId(button, dialog);
                                });
            }
            BoxInDialog(
                c, title + ": decoder factory default", dialog,
                [&](std::set<unsigned long long>&) { return c.ClickId(1429, dialog); }, true);
        });
    // The wall drops a decoder restored to its factory settings: added again for the reboot.
    if (!c.WaitFor([&](const Ui&) { return !decoderRow().has_value(); }, 10) ||
        !AddDecoder(c, title + ": decoder form")) {
        c.Find(title + ": decoder reboot", "not reached",
               "the decoder restored to its factory settings could not be added again");
        return;
    }
    VisitModal(c, title + ": decoder remote configuration again", openConfiguration,
               [&](unsigned long long dialog) {
                   BoxInDialog(
                       c, title + ": decoder reboot", dialog,
                       [&](std::set<unsigned long long>&) { return c.ClickId(1430, dialog); });
               });
}

// The Live page's device tree.
const Win* DeviceTree(const Census& c, const Ui& u) {
    for (const Win& w : u.wins)
        if (w.id == 1012 && w.top == c.main && w.cls == "SysTreeView32")
            return &w;
    return nullptr;
}

// The recorder's first channel opened in a live window by a double click in the Live page's
// device tree, the recorder's row opened first. From then on the video area counts as moving
// video. False, with a finding under `title`, when the tree shows no channel.
bool OpenRecorderChannel(Census& c, const std::string& title) {
    auto tree = [&](const Ui& u) { return DeviceTree(c, u); };
    // The recorder's first channel: the row after the recorder's, once the recorder is open.
    std::optional<Item> channel;
    // The tree fills from the device registry after the page shows.
    c.WaitFor([&](const Ui& u) {
        const Win* t = tree(u);
        for (const Item& row : t ? u.ItemsOf(t->hwnd) : std::vector<Item>{})
            if (row.text.find("recorder") != std::string::npos)
                return true;
        return false;
    });
    for (int round = 0; round < 3 && !channel; ++round) {
        const Ui now = c.Probe();
        const Win* t = tree(now);
        if (t == nullptr)
            break;
        const auto rows = now.ItemsOf(t->hwnd);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].text.find("recorder") == std::string::npos)
                continue;
            if (i + 1 < rows.size() && rows[i + 1].x > rows[i].x) {
                channel = rows[i + 1];
            } else {
                c.DoubleClick(rows[i].x + rows[i].w / 2, rows[i].y + rows[i].h / 2);
                c.WaitFor([&](const Ui& u) {
                    const Win* w = tree(u);
                    return w != nullptr && u.ItemsOf(w->hwnd).size() > rows.size();
                });
            }
            break;
        }
    }
    if (!channel) {
        std::string rows;
        const Ui now = c.Probe();
        for (const Win& w : now.wins)
            if (w.id == 1012)
                rows += Census::Describe(w) + "; ";
        if (const Win* t = tree(now))
            for (const Item& row : now.ItemsOf(t->hwnd))
                rows += (rows.empty() ? "" : ", ") + row.text;
        c.Find(title, "not reached",
               "the device tree 1012 shows no recorder channel (rows: " + rows + ")");
        return false;
    }
    if (const Win* area = c.Probe().ById(1051, c.main))
        c.moving = QRect(area->x, area->y, area->w, area->h);
    c.videoOpen = true;
    c.DoubleClick(channel->x + channel->w / 2, channel->y + channel->h / 2);
    return true;
}
// The recorder's live windows closed again from its menu in the Live page's device tree; the
// screen settles once no video moves.
void CloseRecorderWindows(Census& c, const std::string& title) {
    bool closed = false;
    const Ui now = c.Probe();
    if (const Win* t = DeviceTree(c, now)) {
        for (const Item& row : now.ItemsOf(t->hwnd)) {
            if (row.text.find("recorder") == std::string::npos)
                continue;
            c.Click(row.x + row.w / 2, row.y + row.h / 2, 3);
            Ui menu;
            if (c.WaitFor([](const Ui& u) { return u.MenuItem(32898) != nullptr; }, 5, &menu)) {
                const Item* close = menu.MenuItem(32898);
                c.Click(close->x + close->w / 2, close->y + close->h / 2);
                closed = true;
            } else {
                c.Key(XK_Escape);
            }
            break;
        }
    }
    if (!closed)
        c.Find(title, "road back", "the recorder's menu offers no Close All 32898");
    c.videoOpen = false;
    c.Settle();
}

// The patrol editor of the PTZ sheet and the point dialog it opens. The sheet acts on the
// selected live window, so a channel of the recorder is opened first (a double click on it in
// the device tree) and all windows are closed again after, through the tree's menu.
void PtzPatrol(Census& c, const std::string& title) {
    if (!OpenRecorderChannel(c, title + ": patrol"))
        return;
    if (!c.WaitFor([](const Ui& u) { return u.ById(1641) != nullptr; }, 20) ||
        !c.ClickId(1641, c.main) ||
        !c.WaitFor([](const Ui& u) { return u.ById(1037) != nullptr; }, 20)) {
        c.Find(title + ": patrol", "not reached", "no patrol page after opening a channel");
    } else {
        // Add asks in a box for a window with video until the stream runs: answered, and Add
        // pressed again, until the editor opens; that first one is closed unseen.
        auto isEditor = [](const Ui& u, unsigned long long top) {
            return u.ById(1498, top) != nullptr;
        };
        for (int attempt = 0; attempt < 10; ++attempt) {
            const Ui before = c.Probe();
            c.ClickId(1037, c.main);
            Ui shown;
            if (!c.WaitFor([&](const Ui& u) { return u.modal && NewTop(before, u) != 0; }, 10,
                           &shown))
                break;
            const unsigned long long top = NewTop(before, shown);
            c.Key(shown.ById(1498, top) != nullptr ? XK_Escape : XK_Return);
            c.WaitFor([&](const Ui& u) { return u.Find(top) == nullptr; }, 10);
            if (isEditor(shown, top))
                break;
        }
        VisitModal(
            c, title + ": Setup Patrol",
            [&] {
                const Ui before = c.Probe();
                return c.ClickId(1037, c.main) && c.WaitFor(
                                                      [&](const Ui& u) {
                                                          const unsigned long long top =
                                                              NewTop(before, u);
                                                          return top != 0 && isEditor(u, top);
                                                      },
                                                      10);
            },
            [&](unsigned long long editor) {
                VisitModal(
                    c, title + ": Add to Patrol", [&] { return c.ClickId(1504, editor); }, {}, 2);
            });
    }
    CloseRecorderWindows(c, title + ": patrol");
}

// Local Config asks before the record folder changes while a live window records. A
// recording is started as an operator starts one: a channel opened in a live window, then the
// Live page's record button once its video moves; then the record folder's Browse on Local
// Config asks, and is answered No by Escape, so that no picker opens; the same button stops
// the recording after.
void RecordingQuestion(Census& c) {
    const std::string title = "Local Config: recording question";
    if (!c.MenuCommand(2001) || !c.Shows(1053)) {
        c.Find(title, "not reached", "the Live page with its record button 1053 did not show");
        return;
    }
    if (!OpenRecorderChannel(c, title)) {
        c.MenuCommand(2000);
        return;
    }
    // The record button records the windows whose stream runs.
    const bool moves = c.Until(
        [&] {
            const QImage before = c.Grab();
            c.Probe();
            return Census::Changed(before, c.Grab(), c.moving) > 0;
        },
        30);
    const Win* record = c.Probe().ById(1053, c.main);
    const bool recording =
        moves && record != nullptr && c.ClickHandled(record->cx(), record->cy()).has_value();
    if (!recording) {
        c.Find(title, "not reached", "no recording started: the channel showed no moving video");
    } else if (!c.MenuCommand(2008) || !c.Shows(1614)) {
        c.Find(title, "not reached", "Local Config's record folder Browse 1614 did not show");
    } else {
        const auto clients = c.Clients();
        VisitModal(c, title, [&] { return c.ClickId(1614, c.main); });
        // A picker is a window of the window manager's list that was not there before.
        for (unsigned long w : c.Clients()) {
            if (std::find(clients.begin(), clients.end(), w) != clients.end())
                continue;
            c.Find(title, "opened a window",
                   "a folder picker opened after the question (answered No, or never asked)");
            c.Raise(w);
            c.Key(XK_Escape);
        }
    }
    // The recording stopped by the button that started it, and the windows closed.
    if (c.MenuCommand(2001) && c.Shows(1053)) {
        if (recording)
            c.ClickId(1053, c.main);
        CloseRecorderWindows(c, title);
    }
    c.MenuCommand(2000);
}

// A page of the recorder frame that a button of another page shows in its place, and a
// button of its own leads back.
void VisitFramePage(Census& c, const std::string& title, unsigned button, unsigned shownId,
                    unsigned backButton, unsigned backId) {
    c.Visit(
        title,
        [&] {
            return c.ClickId(button, c.main) &&
                   c.WaitFor([&](const Ui& u) { return u.ById(shownId, c.main) != nullptr; }, 10);
        },
        [&] {
            if (c.ClickId(backButton, c.main) &&
                c.WaitFor([&](const Ui& u) { return u.ById(backId, c.main) != nullptr; }, 10))
                return;
            c.Find(title, "road back", "its button did not lead back to the page before");
        },
        [&](const Ui& ui) { TypeDigits(c, title, ui); });
}

// Device Manage's area tree: the tab button of Local Config, once shown, has its id too.
const Win* AreaTree(const Census& c, const Ui& u) {
    for (const Win& w : u.wins)
        if (w.id == 1096 && w.top == c.main && w.cls == "SysTreeView32")
            return &w;
    return nullptr;
}

void RunLanguage(Census& c, const std::string& language) {
    // The login: language, name, the Login button.
    Ui ui;
    if (!c.WaitFor([](const Ui& u) { return u.ById(1071) && u.ById(1078) && u.ById(1073); }, 60,
                   &ui)) {
        c.Find("login", "not reached", "the login dialog did not show");
        return;
    }
    c.Settle();
    ui = c.Probe();
    c.Check("login", ui);
    const Win* combo = ui.ById(1078);
    // The language's list opened and shut, then moved to its first or last entry.
    c.ClickHandled(combo->cx(), combo->cy());
    if (!c.KeysHandled(6, [&] {
            c.Key(XK_Escape);
            c.Key(language == "Chinese" ? XK_Up : XK_Down);
            c.Key(language == "Chinese" ? XK_Up : XK_Down);
        }))
        c.Note("login: the program saw not all keys on the language's list");
    ui = c.Probe();
    const Win* name = ui.ById(1071);
    c.Click(name->cx(), name->cy());
    c.Key(XK_a, XK_Control_L);
    c.Type("admin");
    const Win* login = ui.ById(1073);
    c.Click(login->cx(), login->cy());
    if (!c.WaitFor([](const Ui& u) { return u.ById(kMainMarker) != nullptr; }, 60, &ui)) {
        c.Find("main window", "not reached", "no main window after the login");
        return;
    }
    c.main = ui.ById(kMainMarker)->top;
    c.Settle();
    c.Check("control panel", c.Probe());

    auto backToPanel = [&] { c.MenuCommand(2000); };
    // The function windows, each through the title-bar menus. A function with a reason opens
    // no window by design: when its command can be chosen, choosing it must open nothing.
    struct Function {
        int command;
        std::string title;
        const char* opensNothing = nullptr;
    };
    const std::vector<Function> functions = {{2001, "Live"},
                                             {2002, "Time Search"},
                                             {2003, "File Manage"},
                                             {2004, "Event Search"},
                                             {2005, "Remote Backup"},
                                             {2006, "Log Search"},
                                             {2007, "Device Manage"},
                                             {2008, "Local Config"},
                                             {2009, "Remote Config"},
                                             {2010, "User Manage"},
                                             {2011, "Map", "its command does nothing"},
                                             {2012, "TV Wall"},
                                             {2013, "Manage Tools"}};
    // While working on a part: TAMOK_CENSUS_ONLY=config looks at the remote configuration
    // alone, TAMOK_CENSUS_ONLY=functions:Title,Title at those function windows alone.
    const char* only = std::getenv("TAMOK_CENSUS_ONLY");
    const std::string onlyFunctions =
        only != nullptr && std::string(only).rfind("functions:", 0) == 0 ? only + 10 : "";
    const bool configOnly = only != nullptr && onlyFunctions.empty();
    for (const Function& function : functions) {
        if (configOnly)
            break;
        if (!onlyFunctions.empty() &&
            ("," + onlyFunctions + ",").find("," + function.title + ",") == std::string::npos)
            continue;
        if (function.opensNothing != nullptr) {
            c.Note(function.title + ": opens no window: " + function.opensNothing);
            c.Unstick(function.title);
            const Ui before = c.Probe();
            if (c.MenuCommand(function.command)) {
                c.Settle();
                const QRect shown = Census::NewArea(before, c.Probe());
                if (!shown.isEmpty())
                    c.Find(function.title, "opened a window",
                           std::string("expected nothing, as ") + function.opensNothing);
                backToPanel();
            }
            continue;
        }
        c.Visit(
            function.title, [&] { return c.MenuCommand(function.command); }, backToPanel,
            [&](const Ui& page) {
                TypeDigits(c, function.title, page);
                if (function.command == 2010) {
                    VisitDialog(c, "User Manage: add user", 1037);
                    UserManageDialogs(c, page);
                }
                if (function.command == 2008)
                    for (unsigned browse : {1134u, 1617u, 1614u})
                        VisitPicker(c, "Local Config: folder picker of " + std::to_string(browse),
                                    [&] { return c.ClickId(browse, c.main); });
                if (function.command == 2006)
                    LogExport(c, function.title);
                if (function.command == 2012)
                    TvWallDecoders(c, function.title);
                if (function.command == 2001)
                    PtzPatrol(c, function.title);
            });
    }

    if (!configOnly && (onlyFunctions.empty() ||
                        ("," + onlyFunctions + ",").find(",Local Config,") != std::string::npos))
        RecordingQuestion(c);
    if (!onlyFunctions.empty())
        return;
    // Remote configuration: the recorder's menu page and each of its pages, then the camera's
    // tabs.
    auto openSession = [&](const std::string& deviceName,
                           const std::function<bool(const Ui&)>& open) {
        c.Unstick(deviceName + " session");
        if (!c.MenuCommand(2009))
            return false;
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < end) {
            Ui u = c.Probe();
            for (const Win& w : u.wins) {
                if (w.cls != "SysTreeView32" || w.top != c.main)
                    continue;
                for (const Item& item : u.ItemsOf(w.hwnd)) {
                    if (item.text.find(deviceName) != std::string::npos) {
                        c.DoubleClick(item.x + item.w / 2, item.y + item.h / 2);
                        if (c.WaitFor(open, 5))
                            return true;
                    } else if (item.text == "Demo") {
                        // The region opens on a double click.
                        if (u.ItemsOf(w.hwnd).size() == 1)
                            c.DoubleClick(item.x + item.w / 2, item.y + item.h / 2);
                    }
                }
            }
            Sleep(1000);
        }
        return false;
    };
    constexpr unsigned kLabels[] = {1129, 1130, 1131, 1132, 1142, 1127, 1171, 1151, 1145, 1144,
                                    1146, 1139, 1140, 1138, 1137, 1784, 1125, 1141, 1128, 1147,
                                    1148, 1149, 1150, 1152, 1153, 1154, 1155, 1640, 1158, 1157,
                                    1159, 1156, 1160, 1161, 1162, 1164, 1163, 1665, 2206};
    if (openSession("recorder", [](const Ui& u) { return u.ById(1130) != nullptr; })) {
        c.Settle();
        c.Check("recorder menu", c.Probe());
        for (unsigned label : kLabels) {
            ui = c.Probe();
            const Win* w = ui.ById(label, c.main);
            if (w == nullptr)
                continue;  // the device has no such page
            const std::string title =
                "recorder page " + std::to_string(label) + " \"" + w->text + "\"";
            c.Visit(
                title,
                [&, label] {
                    if (!c.ClickId(label, c.main))
                        return false;
                    return c.WaitFor([](const Ui& u) { return u.ById(1130) == nullptr || u.modal; },
                                     10);
                },
                [&] {
                    // The breadcrumb's root leads back; a page with changed values may ask
                    // first in a modal box, whose default answer goes on.
                    for (int attempt = 0; attempt < 3; ++attempt) {
                        const Ui now = c.Probe();
                        if (now.modal) {
                            c.Key(XK_Return);
                            c.WaitFor([](const Ui& u) { return !u.modal; }, 5);
                            continue;
                        }
                        if (now.ById(1130) != nullptr)
                            return;
                        c.ClickId(1122, c.main);
                        c.WaitFor([&](const Ui& u) { return u.ById(1130) != nullptr || u.modal; },
                                  10);
                    }
                    if (c.Probe().ById(1130) != nullptr)
                        return;
                    c.Unstick(title);
                    if (c.Probe().ById(1130) == nullptr)
                        c.ClickId(1122, c.main);
                    if (c.WaitFor([](const Ui& u) { return u.ById(1130) != nullptr; }, 5))
                        return;
                    c.Find(title, "road back", "the breadcrumb 1122 did not lead back to the menu");
                    openSession("recorder", [](const Ui& u) { return u.ById(1130) != nullptr; });
                },
                [&](const Ui& page) {
                    TypeDigits(c, title, page);
                    if (label == 1171)
                        KeyOpenedBox(c, title, page);
                    // The dialogs and forms behind the page's buttons.
                    if (page.ById(1820, c.main) != nullptr)
                        VisitDialog(c, title + ": OSD position", 1820);
                    if (label == 1164)
                        VisitFramePage(c, title + ": add account", 1037, 1411, 1341, 1037);
                });
        }
    } else {
        if (!c.shots_.empty())
            c.Grab().save(QString::fromStdString(c.shots_ + "/no-session.png"));
        c.Find("recorder session", "not reached",
               "no menu page after a double click on the recorder");
    }
    if (openSession("camera", [](const Ui& u) {
            for (const Win& w : u.wins)
                if (w.cls == "SysTabControl32" && !u.ItemsOf(w.hwnd).empty())
                    return true;
            return false;
        })) {
        c.Settle();
        ui = c.Probe();
        unsigned long long tabs = 0;
        for (const Win& w : ui.wins)
            if (w.cls == "SysTabControl32" && w.top == c.main && w.w > 200)
                tabs = w.hwnd;
        const auto items = ui.ItemsOf(tabs);
        QImage lastTab;
        QRect panel;  // the camera panel that holds the tabs and their pages
        if (const Win* tabWin = ui.Find(tabs))
            if (const Win* holder = ui.Find(tabWin->parent))
                panel = QRect(holder->x, holder->y, holder->w, holder->h);
        for (const Item& item : items) {
            c.Visit(
                "camera tab " + std::to_string(item.index) + " \"" + item.text + "\"",
                [&] {
                    // Tabs past the strip's end are brought in by its scroll arrows, at its
                    // right end, as a person does.
                    for (int scroll = 0; scroll < 30; ++scroll) {
                        const Ui now = c.Probe();
                        const Win* strip = now.Find(tabs);
                        if (strip == nullptr)
                            return false;
                        const int right = strip->x + strip->w - kTabArrows;
                        for (const Item& shown : now.ItemsOf(tabs)) {
                            if (shown.index != item.index)
                                continue;
                            const bool before = shown.x < strip->x;
                            if (!before && shown.x + shown.w <= right) {
                                c.Click(shown.x + shown.w / 2, shown.y + shown.h / 2);
                                // Its page replaces the one before on screen (guarded against
                                // a tab that shows none).
                                const auto end = Clock::now() + std::chrono::seconds(10);
                                while (!lastTab.isNull() && Clock::now() < end &&
                                       Census::Changed(lastTab, c.Grab(), panel) == 0)
                                    Sleep(100);
                                return true;
                            }
                            const int arrow = before ? strip->x + strip->w - kTabArrows * 3 / 4
                                                     : strip->x + strip->w - kTabArrows / 4;
                            c.Click(arrow, shown.y + shown.h / 2);
                            c.WaitFor(
                                [&](const Ui& u) {
                                    for (const Item& i : u.ItemsOf(tabs))
                                        if (i.index == item.index)
                                            return i.x != shown.x;
                                    return true;
                                },
                                5);
                        }
                    }
                    return false;
                },
                nullptr,
                [&](const Ui& page) {
                    // A tab whose screen is the one of the tab before showed no page of its own.
                    const QImage now = c.Grab();
                    if (!lastTab.isNull() && Census::Changed(lastTab, now, panel) == 0) {
                        c.Find(
                            "camera tab " + std::to_string(item.index) + " \"" + item.text + "\"",
                            "no page of its own", "the screen is that of the tab before");
                    }
                    lastTab = now;
                    TypeDigits(c, "camera tab " + item.text, page);
                    if (page.ById(2288, c.main) != nullptr)
                        CruiseRoute(c, "camera tab " + item.text, page);
                });
        }
        // The camera frame's own pages through its breadcrumb.
        c.Visit(
            "camera menu page",
            [&] {
                const Win* crumb = c.Probe().ById(1764, c.main);
                return crumb != nullptr && c.ClickHandled(crumb->cx(), crumb->cy()).has_value();
            },
            nullptr);
    } else {
        c.Find("camera session", "not reached",
               "no camera tabs after a double click on the camera");
    }

    // Device management last: a dialog that a fault leaves open stops no other window.
    // Device management: Add Device from the area tree's menu; modality on it.
    if (configOnly) {
    } else if (c.Unstick("Device Manage"),
               c.MenuCommand(2007) && c.WaitFor([&](const Ui& u) { return AreaTree(c, u); }, 15)) {
        c.Settle();
        ui = c.Probe();
        const Win* tree = AreaTree(c, ui);
        auto items = tree ? ui.ItemsOf(tree->hwnd) : std::vector<Item>{};
        if (items.empty()) {
            c.Find("Add Device", "not reached", "the area tree shows no item");
        } else {
            unsigned long long dialog = 0;
            // A dialog from the area tree's context menu: a right click on the region, then
            // the command's entry.
            auto openFromAreaMenu = [&](int command) {
                dialog = 0;
                c.Click(items[0].x + items[0].w / 2, items[0].y + items[0].h / 2);
                c.Click(items[0].x + items[0].w / 2, items[0].y + items[0].h / 2, 3);
                Ui menu;
                if (!c.WaitFor([&](const Ui& u) { return u.MenuItem(command) != nullptr; }, 5,
                               &menu))
                    return false;
                const Item* add = menu.MenuItem(command);
                c.Click(add->x + add->w / 2, add->y + add->h / 2);
                Ui shown;
                if (!c.WaitFor(
                        [&](const Ui& u) {
                            return u.modal && u.TopLevels().size() > ui.TopLevels().size();
                        },
                        10, &shown))
                    return false;
                for (unsigned long long t : shown.TopLevels())
                    if (ui.TopLevels().count(t) == 0)
                        dialog = t;
                return dialog != 0;
            };
            // Escape in the dialog, and whatever else of the program's is still open above
            // the main window, so that one fault does not hide the windows after it.
            auto closeDialog = [&] {
                c.Key(XK_Escape);
                if (c.WaitFor([&](const Ui& u) { return u.TopLevels() == ui.TopLevels(); }, 5))
                    return;
                c.Find("Add Device", "road back", "Escape left a window of the program open");
                for (int i = 0; i < 5; ++i) {
                    const Ui now = c.Probe();
                    if (now.TopLevels() == ui.TopLevels())
                        return;
                    for (unsigned long long t : now.TopLevels()) {
                        const Win* w = now.Find(t);
                        if (ui.TopLevels().count(t) == 0 && w != nullptr) {
                            // It may lie under the main window: raised through the X server,
                            // then a click on its corner and Escape.
                            c.Raise(w->xid);
                            c.Click(w->x + 4, w->y + 4);
                            c.Key(XK_Escape);
                        }
                    }
                    c.WaitFor([&](const Ui& u) { return u.TopLevels() == ui.TopLevels(); }, 5);
                }
            };
            c.Visit(
                "Add Device", [&] { return openFromAreaMenu(32821); }, closeDialog,
                [&](const Ui& open) {
                    if (open.Find(dialog) == nullptr)
                        return;
                    CheckModal(c, "Add Device", dialog);
                    // OK with an empty address: a box; once it closes, the dialog is on top.
                    // The dialog offers an address of a private network: it goes first, so
                    // that nothing is added and nothing sent beyond this computer.
                    const Win* address = open.ById(1107, dialog);
                    if (address == nullptr) {
                        c.Find("Add Device", "not reached", "the dialog shows no address 1107");
                        return;
                    }
                    const Win field = *address;
                    BoxInDialog(c, "Add Device: box", dialog, [&](std::set<unsigned long long>&) {
                        c.Click(field.cx(), field.cy());
                        c.Key(XK_End);
                        for (std::size_t i = 0; i < field.text.size() + 4; ++i)
                            c.Key(XK_BackSpace);
                        if (!c.WaitFor(
                                [&](const Ui& u) {
                                    const Win* a = u.ById(1107, dialog);
                                    return a != nullptr && a->text.empty();
                                },
                                10)) {
                            c.Find("Add Device", "typing lost", "the address 1107 did not empty");
                            return false;
                        }
                        c.Key(XK_Return);
                        return true;
                    });
                    // Its digits last, with the address emptied: what it gets stays on this
                    // computer, and Escape closes the dialog unconfirmed.
                    const Ui now = c.Probe();
                    if (now.Find(dialog) != nullptr)
                        TypeDigits(c, "Add Device", now, dialog);
                });
            c.Visit(
                "Add Area", [&] { return openFromAreaMenu(32817); }, closeDialog,
                [&](const Ui& open) {
                    TypeDigits(c, "Add Area", open, dialog);
                    CheckModal(c, "Add Area", dialog);
                });
        }
        backToPanel();
    } else {
        c.Find("Device Manage", "not reached", "the area tree 1096 did not show");
    }
}

void WriteSheet(const std::vector<std::pair<std::string, QImage>>& sheet, const std::string& path) {
    const int columns = 6, cellW = 320, cellH = 256 + 18;
    const int rows = std::max(1, static_cast<int>((sheet.size() + columns - 1) / columns));
    QImage out(columns * cellW, rows * cellH, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setFont(QFont("Noto Sans CJK SC", 9));
    for (std::size_t i = 0; i < sheet.size(); ++i) {
        const int x = static_cast<int>(i % columns) * cellW,
                  y = static_cast<int>(i / columns) * cellH;
        painter.drawImage(x, y + 18, sheet[i].second);
        painter.drawText(QRect(x + 2, y, cellW - 4, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(sheet[i].first));
    }
    painter.end();
    out.save(QString::fromStdString(path));
}

// Xvfb with openbox on it; both end with the object.
struct XScreen {
    Process xvfb, wm;
    Display* display = nullptr;
    std::string name;
    bool Start(const std::string& folder, std::string* error) {
        // The X server writes the display number it chose to a pipe.
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        xvfb = Process({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24",
                        "-nolisten", "tcp"},
                       {}, folder + "/xvfb.log", {}, fds[1]);
        ::close(fds[1]);
        // It writes the number and the line's end in two writes, and dies when the second
        // finds the pipe closed: the pipe stays open until the whole line is read.
        std::string number;
        char got[32];
        while (number.find('\n') == std::string::npos) {
            const ssize_t n = ::read(fds[0], got, sizeof got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            number.append(got, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            *error = "Xvfb did not start: " + ReadFile(folder + "/xvfb.log");
            return false;
        }
        name = ":" + number.substr(0, number.find('\n'));
        // A loaded machine can take seconds to let the new server take connections.
        for (int i = 0; i < 300 && display == nullptr; ++i) {
            display = XOpenDisplay(name.c_str());
            if (display == nullptr)
                Sleep(100);
        }
        if (display == nullptr) {
            *error = "cannot open display " + name;
            return false;
        }
        wm = Process({"/usr/bin/openbox"}, {"DISPLAY=" + name}, folder + "/openbox.log");
        const Atom selection = XInternAtom(display, "WM_S0", False);
        for (int i = 0; i < 400 && XGetSelectionOwner(display, selection) == None; ++i)
            Sleep(50);
        if (XGetSelectionOwner(display, selection) == None) {
            *error = "openbox did not take the screen";
            return false;
        }
        return true;
    }
    ~XScreen() {
        wm.Stop();
        if (display != nullptr)
            XCloseDisplay(display);
        xvfb.Stop();
    }
};

int WaitLines(const std::string& log, const std::string& prefix, int count, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        std::istringstream in(ReadFile(log));
        std::string line;
        int found = 0;
        while (std::getline(in, line))
            if (line.rfind(prefix, 0) == 0)
                ++found;
        if (found >= count)
            return found;
        Sleep(100);
    }
    return 0;
}

int PortOf(const std::string& log, const std::string& prefix) {
    std::istringstream in(ReadFile(log));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) {
            const auto at = line.find("127.0.0.1:");
            if (at != std::string::npos)
                return std::atoi(line.c_str() + at + 10);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string bin, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--bin") == 0)
            bin = argv[i + 1];
        if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
    }
    if (bin.empty() || out.empty()) {
        std::fprintf(stderr, "usage: ui_census --bin BUILD/bin --out FOLDER\n");
        return 2;
    }
    fs::create_directories(out);
    bin = fs::absolute(bin).string();
    out = fs::absolute(out).string();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    XInitThreads();
    QGuiApplication application(argc, argv);
    // Logs and program folders of this run; kept until the next run for a look.
    const std::string work = out + "/run";
    std::error_code ignored;
    fs::remove_all(work, ignored);
    fs::create_directories(work);

    // One screen, window manager and program per language, side by side.
    struct Run {
        std::string language;
        std::vector<Finding> findings;
        std::vector<std::pair<std::string, QImage>> sheet;
    };
    std::vector<Run> runs = {{"English", {}, {}}, {"Chinese", {}, {}}};
    // The decoders of both languages in one simulator, a decoder for each: decoders of two
    // simulators would have the same hardware address, and as each program's search hears
    // both over loopback, one decoder's row would seem to change with every answer.
    const std::string decodersLog = work + "/decoders-devsim.log";
    Process decoders({bin + "/devsim", "--port", "0", "--recorders", "1", "--cameras", "0",
                      "--decoders", std::to_string(runs.size()), "--channels", "1", "--audio", "0",
                      "--days", "1", "--search-port", "0"},
                     {}, decodersLog);
    std::vector<int> decoderPorts;
    if (WaitLines(decodersLog, "decoder " + std::to_string(runs.size()) + ":", 1, 30)) {
        for (std::size_t i = 0; i < runs.size(); ++i)
            decoderPorts.push_back(PortOf(decodersLog, "decoder " + std::to_string(i + 1) + ":"));
    }
    std::vector<std::thread> threads;
    for (Run& run : runs) {
        threads.emplace_back([&, &run = run] {
            if (decoderPorts.size() != runs.size()) {
                run.findings.push_back(
                    {run.language + ": devsim", "not started", ReadFile(decodersLog)});
                return;
            }
            const int decoderPort = decoderPorts[static_cast<std::size_t>(&run - runs.data())];
            const std::string& language = run.language;
            const std::string folder = work + "/" + language;
            fs::create_directories(folder + "/home");
            fs::create_directories(folder + "/runtime");
            ::chmod((folder + "/runtime").c_str(), 0700);
            // A simulator of its own: a recorder holds one configuration session at a time.
            Process devsim({bin + "/devsim", "--port", "0", "--recorders", "1", "--cameras", "1",
                            "--decoders", "0", "--channels", "4", "--audio", "0", "--days", "1",
                            "--search-port", "0", "--content", "camera"},
                           {}, folder + "/devsim.log");
            if (!WaitLines(folder + "/devsim.log", "camera 1:", 1, 30)) {
                run.findings.push_back(
                    {language + ": devsim", "not started", ReadFile(folder + "/devsim.log")});
                return;
            }
            const int recorderPort = PortOf(folder + "/devsim.log", "recorder 1:");
            const int cameraPort = PortOf(folder + "/devsim.log", "camera 1:");
            std::optional<XScreen> screenHolder;
            std::string error;
            bool started = false;
            // One X server starts at a time: two at once may pick the same display. A server
            // that did not come up (seen once in a while on a loaded machine) is replaced by a
            // fresh one before the screen counts as not started.
            static std::mutex starting;
            for (int attempt = 0; attempt < 3 && !started; ++attempt) {
                std::lock_guard<std::mutex> one(starting);
                screenHolder.reset();
                screenHolder.emplace();
                started = screenHolder->Start(folder, &error);
            }
            XScreen& screen = *screenHolder;
            if (!started) {
                run.findings.push_back({language + ": screen", "not started", error});
                return;
            }
            {
                Process demo({bin + "/demo-folder", "--folder", folder, "--port",
                              std::to_string(recorderPort), "--recorders", "1", "--channels", "4",
                              "--cameras", "1", "--camera-port", std::to_string(cameraPort)},
                             {}, folder + "/demo-folder.log");
                for (int i = 0; i < 200 && demo.Alive(); ++i)
                    Sleep(50);
            }
            const std::string probe = folder + "/ui-probe.txt";
            Process program(
                {bin + "/Tamok"},
                {"DISPLAY=" + screen.name, "QT_QPA_PLATFORM=xcb", "TAMOK_PROGRAM_FOLDER=" + folder,
                 "HOME=" + folder + "/home", "XDG_RUNTIME_DIR=" + folder + "/runtime",
                 "TAMOK_DEVICE_SEARCH=destination=127.0.0.1",
                 "TAMOK_DECODER_SEARCH_INTERFACE=127.0.0.1", "TAMOK_UI_PROBE=" + probe},
                folder + "/tamok.log", folder);
            Census census(screen.display, program, probe, language);
            census.decoderPort = decoderPort;
            if (const char* shots = std::getenv("TAMOK_CENSUS_SHOTS")) {
                census.shots_ = std::string(shots) + "/" + language;
                fs::create_directories(census.shots_);
            }
            RunLanguage(census, language);
            if (!program.Alive())
                census.Find("program", "ended", "the program ended during the census");
            program.Stop();
            for (auto& f : census.findings)
                run.findings.push_back({language + ": " + f.window, f.check, f.detail});
            run.sheet = std::move(census.sheet);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<Finding> all;
    std::vector<std::pair<std::string, QImage>> sheet;
    for (Run& run : runs) {
        all.insert(all.end(), run.findings.begin(), run.findings.end());
        for (auto& s : run.sheet)
            sheet.push_back(std::move(s));
    }
    WriteSheet(sheet, out + "/contact-sheet.png");

    // Windows in the order they were looked at.
    std::vector<std::pair<std::string, std::vector<const Finding*>>> byWindow;
    for (const Finding& f : all) {
        if (byWindow.empty() || byWindow.back().first != f.window)
            byWindow.push_back({f.window, {}});
        byWindow.back().second.push_back(&f);
    }
    std::printf("window census: %zu windows looked at, contact sheet %s/contact-sheet.png\n",
                sheet.size(), out.c_str());
    for (const auto& [window, list] : byWindow) {
        std::printf("%s\n", window.c_str());
        for (const Finding* f : list)
            std::printf("    %s: %s\n", f->check.c_str(), f->detail.c_str());
    }
    std::size_t fresh = 0;
    for (const Finding& f : all) {
        if (KnownFor(f) == nullptr)
            ++fresh;
    }
    std::printf("%zu findings, %zu of them known and not yet mended:\n", all.size(),
                all.size() - fresh);
    for (const Finding& f : all) {
        if (const KnownFinding* known = KnownFor(f))
            std::printf("    %s: %s (%s)\n", f.window.c_str(), f.check.c_str(), known->reason);
    }
    return fresh == 0 ? 0 : 1;
}
