// ShellExecute over xdg-open, direct program starts and the file manager's D-Bus interface;
// the folder browser over QFileDialog.

#include "Shell.h"

#include "winui/detail/WindowState.h"
#include "winui/detail/Windows.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#ifdef WINUI_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#endif

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

// What the opaque item list pointers lead to: just a folder path. SHBrowseForFolder makes these
// and CoTaskMemFree deletes them.
struct ITEMIDLIST__ {
    std::string path;
};

namespace winui {

namespace {

constexpr INT_PTR kSuccess = 42;  // anything above 32

struct ShellSlots {
    std::mutex lock;  // guards everything below
    ShellAnswerer shell;
    FolderBrowseAnswerer folder;
    ProcessStarter starter;
    // Lists handed out and not yet freed. SHGetPathFromIDList and CoTaskMemFree look a pointer up
    // here before they follow or delete it.
    std::set<ITEMIDLIST__*> itemLists;
};

ShellSlots& Slots() {
    static ShellSlots* slots = new ShellSlots;  // item lists may be freed at exit
    return *slots;
}

// Strips the blanks around the text, then one pair of enclosing quotes; blanks inside the quotes
// stay. A lone quote is kept, since a pair needs two characters.
std::string Trim(std::string text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return std::string();
    }
    size_t last = text.find_last_not_of(blanks);
    text = text.substr(first, last - first + 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Both kinds of slash count: "C:\Windows\explorer.exe" gives "explorer.exe". A path that ends in a
// slash gives an empty string.
std::string LastComponent(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    QFileInfo info(QString::fromUtf8(path.c_str()));
    return info.absolutePath().toStdString();
}

// A mailto: address has no "://", so it needs a test of its own.
bool IsUrl(const std::string& text) {
    return text.find("://") != std::string::npos || StartsWithNoCase(text, "mailto:");
}

// An executable file is a program when it is one, a binary or a script: FAT and ISO media mark
// every file executable, and a document there still opens.
bool IsProgramFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // A file shorter than four bytes gives a shorter head, which cannot match the ELF mark but can
    // still start with "#!".
    const QByteArray head = file.read(4);
    constexpr char kElf[] = {0x7f, 'E', 'L', 'F'};
    const QByteArray elf(kElf, sizeof(kElf));
    return head == elf || head.startsWith("#!");
}

// Program parameters as arguments: blanks separate, double quotes group.
std::vector<std::string> SplitParameters(const std::string& parameters) {
    std::vector<std::string> out;
    for (const QString& part : QProcess::splitCommand(QString::fromUtf8(parameters.c_str()))) {
        out.push_back(part.toStdString());
    }
    return out;
}

bool StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder) {
    ProcessStarter starter;
    {
        std::lock_guard guard(Slots().lock);
        // Copied under the lock and called outside it: a starter that itself calls one of the
        // setters would otherwise deadlock on the mutex, which is not recursive.
        starter = Slots().starter;
    }
    if (starter) {
        return starter(program, arguments, workingFolder);
    }
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    // Success means that the program started; nothing here waits for it or learns how it ended.
    return QProcess::startDetached(QString::fromStdString(program), list,
                                   QString::fromStdString(workingFolder));
}

// How long the desktop's opener may take to say that nothing opens the target. A desktop's
// opener hands the target over and ends at once; a generic one that runs the viewer itself
// is left running.
constexpr int kOpenerVerdictMs = 3000;

// Runs xdg-open and waits for its verdict: up to 3 seconds for the start and 3 more for the end,
// so the caller can be held for about 6 seconds. With a starter set, only its yes or no counts.
INT_PTR OpenWithDesktop(const std::string& target) {
    ProcessStarter starter;
    {
        std::lock_guard guard(Slots().lock);
        starter = Slots().starter;
    }
    if (starter) {
        return starter("xdg-open", {target}, std::string()) ? kSuccess : SE_ERR_NOASSOC;
    }
    // Not detached: its result tells whether anything could open the target. The object
    // goes when the opener ends, also one left running.
    auto* opener = new QProcess;
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    opener->start(QStringLiteral("xdg-open"), {QString::fromUtf8(target.c_str())});
    if (!opener->waitForStarted(kOpenerVerdictMs)) {
        // A process that failed to start emits no finished signal, so the connection above would
        // not free it.
        delete opener;
        return SE_ERR_NOASSOC;
    }
    if (!opener->waitForFinished(kOpenerVerdictMs)) {
        return kSuccess;  // the viewer runs under it
    }
    const bool opened = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
    const int code = opener->exitCode();
    // The finished signal may have asked for the deletion already. Repeating deleteLater does no
    // harm, and the object lives on until control returns to the event loop.
    opener->deleteLater();
    if (opened) {
        return kSuccess;
    }
    return code == 2 ? SE_ERR_FNF : SE_ERR_NOASSOC;  // xdg-open: 2 is a missing file
}

// The file manager shows the item selected; without a file manager on the session bus, its
// folder opens instead.
INT_PTR ShowItem(const std::string& path) {
    const std::string folder = FolderOf(path);
#ifdef WINUI_HAVE_DBUS
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    bool available = false;
    if (names != nullptr) {
        // A file manager counts when it is running or when the bus can start it on demand.
        available = names->isServiceRegistered(service).value() ||
                    names->activatableServiceNames().value().contains(service);
    }
    if (available) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                           service, QStringLiteral("ShowItems"));
        QString uri = QUrl::fromLocalFile(QString::fromUtf8(path.c_str())).toString();
        call << QStringList{uri} << QString();
        // Not waited for: success is returned before the file manager answers, which it may take
        // 10 seconds (10000 ms) to do. An error opens the folder instead, and the result of that
        // no longer reaches the caller.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [folder](QDBusPendingCallWatcher* done) {
                             if (done->isError()) {
                                 OpenWithDesktop(folder);
                             }
                             done->deleteLater();
                         });
        return kSuccess;
    }
#endif
    return OpenWithDesktop(folder);
}

// Carries out a call that UnderstandShellCall accepted. The caller checks run.error first, since
// it is not looked at here.
INT_PTR Execute(const ShellRun& run) {
    switch (run.action) {
        case ShellAction::ShowItem:
            return ShowItem(run.target);
        case ShellAction::Run:
            return StartProcess(run.target, run.arguments, run.directory) ? kSuccess
                                                                          : SE_ERR_ACCESSDENIED;
        case ShellAction::OpenPath:
        default:
            return OpenWithDesktop(run.target);
    }
}

}  // namespace

// Returns the former answerer so that the caller can put it back. Setting an empty one brings back
// the real shell.
ShellAnswerer SetShellAnswerer(ShellAnswerer answerer) {
    std::lock_guard guard(Slots().lock);
    ShellAnswerer previous = std::move(Slots().shell);
    Slots().shell = std::move(answerer);
    return previous;
}

// The starter stands in for direct program starts and for xdg-open alike, so it gets to see both.
ProcessStarter SetProcessStarter(ProcessStarter starter) {
    std::lock_guard guard(Slots().lock);
    ProcessStarter previous = std::move(Slots().starter);
    Slots().starter = std::move(starter);
    return previous;
}

FolderBrowseAnswerer SetFolderBrowseAnswerer(FolderBrowseAnswerer answerer) {
    std::lock_guard guard(Slots().lock);
    FolderBrowseAnswerer previous = std::move(Slots().folder);
    Slots().folder = std::move(answerer);
    return previous;
}

// Decides what a call means and starts nothing. It ends with either an error code or an action and
// its target. The order matters: Explorer command lines come first, then the verb, then URLs, and
// only then is the disk asked.
ShellRun UnderstandShellCall(HWND owner, const char* verb, const char* file, const char* parameters,
                             const char* directory, int show) {
    ShellRun run;
    run.owner = owner;
    run.verb = verb ? verb : "";
    run.file = Trim(file ? file : "");
    run.parameters = Trim(parameters ? parameters : "");
    run.directory = directory ? directory : "";
    run.show = show;

    std::string program = LastComponent(run.file);
    if (strcasecmp(program.c_str(), "explorer.exe") == 0 ||
        strcasecmp(program.c_str(), "explorer") == 0) {
        std::string rest = run.parameters;
        if (StartsWithNoCase(rest, "/select,")) {
            run.action = ShellAction::ShowItem;
            run.target = Trim(rest.substr(std::strlen("/select,")));
            if (run.target.empty()) {
                run.error = SE_ERR_FNF;
            }
            return run;
        }
        // "/e,/srv" opens /srv, the three characters of the switch being cut off; with nothing
        // left over, the home folder opens.
        if (StartsWithNoCase(rest, "/e,")) {
            rest = Trim(rest.substr(3));
        }
        run.action = ShellAction::OpenPath;
        run.target =
            rest.empty()
                ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toStdString()
                : rest;
        return run;
    }
    if (!run.verb.empty() && strcasecmp(run.verb.c_str(), "open") != 0 &&
        strcasecmp(run.verb.c_str(), "explore") != 0) {
        run.error = SE_ERR_NOASSOC;
        return run;
    }
    if (run.file.empty()) {
        run.error = SE_ERR_FNF;
        return run;
    }
    if (IsUrl(run.file)) {
        run.action = ShellAction::OpenPath;
        run.target = run.file;
        return run;
    }
    std::string path = run.file;
    // "docs/a.txt" with directory "/opt/app" becomes "/opt/app/docs/a.txt". Without a directory Qt
    // resolves it against the current one. The path is not empty here, so front() is valid.
    if (path.front() != '/' && !run.directory.empty()) {
        path = run.directory + "/" + path;
    }
    QFileInfo info(QString::fromUtf8(path.c_str()));
    if (!info.exists()) {
        // A missing file in an existing folder is "file not found"; when its folder is missing
        // too, it is "path not found".
        run.error = QFileInfo(info.absolutePath()).isDir() ? SE_ERR_FNF : SE_ERR_PNF;
        return run;
    }
    run.target = info.absoluteFilePath().toStdString();
    // The execute bit alone is not enough: the content has to look like a program, and the verb
    // "explore" never runs one. Whatever fails a test goes to the desktop's opener.
    if (info.isFile() && info.isExecutable() && strcasecmp(run.verb.c_str(), "explore") != 0 &&
        IsProgramFile(info.absoluteFilePath())) {
        run.action = ShellAction::Run;
        run.arguments = SplitParameters(run.parameters);
        return run;
    }
    run.action = ShellAction::OpenPath;
    return run;
}

}  // namespace winui

HINSTANCE ShellExecute(HWND hwnd, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters,
                       LPCTSTR lpDirectory, INT nShowCmd) {
    winui::ShellRun run =
        winui::UnderstandShellCall(hwnd, lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd);
    INT_PTR result = run.error;
    if (run.error == 0) {
        winui::ShellAnswerer answerer;
        {
            std::lock_guard guard(winui::Slots().lock);
            answerer = winui::Slots().shell;
        }
        // An answerer runs on the calling thread, the real call on the GUI thread. A call that
        // already has an error reaches neither.
        result =
            answerer ? answerer(run) : winui::detail::OnGui([&] { return winui::Execute(run); });
    }
    // Not a real handle but a number in its place: above 32 for success, otherwise an error code.
    return reinterpret_cast<HINSTANCE>(result);
}

PIDLIST_ABSOLUTE SHBrowseForFolder(LPBROWSEINFO lpbi) {
    if (lpbi == nullptr) {
        return nullptr;
    }
    winui::FolderBrowseRun run;
    run.owner = lpbi->hwndOwner;
    run.title = lpbi->lpszTitle ? lpbi->lpszTitle : "";
    run.flags = lpbi->ulFlags;
    if (lpbi->pidlRoot != nullptr) {
        run.root = lpbi->pidlRoot->path;
    }
    winui::FolderBrowseAnswerer answerer;
    {
        std::lock_guard guard(winui::Slots().lock);
        answerer = winui::Slots().folder;
    }
    std::string folder = winui::detail::OnGui([&]() -> std::string {
        if (answerer) {
            return answerer(run);
        }
        QWidget* parent = nullptr;
        if (auto* state = winui::detail::FindWindowState(run.owner)) {
            parent = state->widget ? state->widget->window() : nullptr;
        }
        // The root is only where the dialog starts; the user can still leave it.
        QString start = run.root.empty() ? QDir::homePath() : QString::fromUtf8(run.root.c_str());
        return QFileDialog::getExistingDirectory(
                   parent, QString::fromUtf8(run.title.c_str()), start,
                   QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly)
            .toStdString();
    });
    // The dialog gives an empty string when it is cancelled. A folder named by an answerer has to
    // exist as well.
    if (folder.empty() || !QFileInfo(QString::fromUtf8(folder.c_str())).isDir()) {
        return nullptr;
    }
    folder = QDir::cleanPath(QString::fromUtf8(folder.c_str())).toStdString();
    if (lpbi->pszDisplayName != nullptr) {
        std::string name = winui::LastComponent(folder);
        // The root folder "/" has no last component, so it is shown as itself.
        if (name.empty()) {
            name = folder;
        }
        size_t count = std::min<size_t>(name.size(), MAX_PATH - 1);
        // The cut may fall inside a UTF-8 character. While the first byte left out is a
        // continuation byte (10xxxxxx), the cut moves back, until it stands before the character's
        // first byte and the whole character is dropped. A name that fits skips the loop.
        while (count > 0 && count < name.size() &&
               (static_cast<unsigned char>(name[count]) & 0xC0) == 0x80) {
            --count;
        }
        std::memcpy(lpbi->pszDisplayName, name.data(), count);
        lpbi->pszDisplayName[count] = '\0';
    }
    // The caller owns the list and gives it back through CoTaskMemFree or ILFree; until then it
    // stays in itemLists.
    auto* list = new ITEMIDLIST__{folder};
    std::lock_guard guard(winui::Slots().lock);
    winui::Slots().itemLists.insert(list);
    return list;
}

BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPTSTR pszPath) {
    if (pszPath == nullptr) {
        return FALSE;
    }
    // Cleared first, so that the failures below leave an empty string in the buffer.
    pszPath[0] = '\0';
    {
        std::lock_guard guard(winui::Slots().lock);
        // Only the address is compared, so a pointer that is not in the set is not followed.
        if (pidl == nullptr || !winui::Slots().itemLists.count(const_cast<ITEMIDLIST__*>(pidl))) {
            return FALSE;
        }
    }
    if (pidl->path.size() >= MAX_PATH) {
        return FALSE;  // the caller's buffer holds MAX_PATH bytes
    }
    std::memcpy(pszPath, pidl->path.c_str(), pidl->path.size() + 1);
    return TRUE;
}

void CoTaskMemFree(LPVOID pv) {
    auto* list = static_cast<ITEMIDLIST__*>(pv);
    {
        std::lock_guard guard(winui::Slots().lock);
        // Only what the shell handed out is freed here.
        if (list == nullptr || winui::Slots().itemLists.erase(list) == 0) {
            return;
        }
    }
    // Erasing the entry under the lock lets just one caller get here for a list, so the delete can
    // follow outside it.
    delete list;
}

void ILFree(PIDLIST_ABSOLUTE pidl) {
    CoTaskMemFree(pidl);
}
