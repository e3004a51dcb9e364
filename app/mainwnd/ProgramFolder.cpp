/*
 * Settles where the program keeps its files and tells a caller whether the same user already runs
 * it. SetUpProgramFolder picks the folder through ChooseProgramFolder and registers it; it has to
 * run before FindUserManual, which looks in the registered folder first. CInstanceLock does not
 * depend on that folder: it puts its file in a per-user runtime or temporary folder and relies on
 * flock.
 */
#include "mainwnd/ProgramFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/Utilities.h"
#include "winui/Shell.h"

namespace {

// An empty path stays empty, as a slash alone would name the root folder.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

bool IsWritableFolder(const std::string& folder) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Makes every missing folder of the path, the new ones 0700.
bool MakeFolders(const std::string& folder) {
    std::string path;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        path += folder[i];
        if (folder[i] == '/' || i + 1 == folder.size()) {
            // The prefixes of "/a/b/" are "/", "/a/" and "/a/b/"; the length test skips the root.
            // EEXIST also comes back for a plain file, which the final IsWritableFolder check then
            // turns down.
            if (path.size() > 1 && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return IsWritableFolder(folder);
}

// A folder that is ours: made 0700 when missing; refused when it is a symlink, another
// user's or open to others.
bool IsOwnPrivateFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    // lstat looks at the link itself, where stat would report the folder behind it. As for the
    // mode, 0750 & 077 leaves 050, so such a folder is refused.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    return info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

}  // namespace

std::string GetExecutableFolder() {
    char path[4096] = {};
    // readlink writes no terminating zero, so the length it returns sets the end of the string.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return "./";
    }
    std::string folder(path, static_cast<std::size_t>(length));
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string("./") : folder.substr(0, slash + 1);
}

std::string ChooseProgramFolder(const std::string& executableFolder) {
    if (const char* named = std::getenv("TAMOK_PROGRAM_FOLDER"); named != nullptr && *named) {
        const std::string folder = WithSlash(named);
        // A named folder that cannot be made ends the search with an empty result; the other
        // places are not tried.
        return MakeFolders(folder) ? folder : std::string();
    }
    if (IsWritableFolder(executableFolder)) {
        return WithSlash(executableFolder);
    }
    std::string data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        data = WithSlash(xdg);
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        data = WithSlash(home) + ".local/share/";
    } else {
        return {};
    }
    // mkdir leaves the mode of an existing folder alone, so the chmod below brings an older one to
    // 0700 too.
    const std::string folder = data + "Tamok/";
    if (!MakeFolders(folder)) {
        return {};
    }
    ::chmod(folder.c_str(), 0700);
    return folder;
}

bool SetUpProgramFolder() {
    const std::string folder = ChooseProgramFolder(GetExecutableFolder());
    if (folder.empty()) {
        return false;
    }
    SetProgramFolderOverride(folder);
    return true;
}

std::string FindUserManual(unsigned languageId) {
    const char* name = languageId == 2052 ? "Tamok_USER_MANUAL_CN.pdf" : "Tamok_USER_MANUAL_EN.pdf";
    const std::string inProgramFolder = GetProgramFolder() + name;
    if (::access(inProgramFolder.c_str(), R_OK) == 0) {
        return inProgramFolder;
    }
    const std::string besideExecutable = GetExecutableFolder() + name;
    if (::access(besideExecutable.c_str(), R_OK) == 0) {
        return besideExecutable;
    }
    return inProgramFolder;
}

std::string UserManualFailureText(const std::string& title, const std::string& path,
                                  long shellResult) {
    if (shellResult > 32) {
        return {};
    }
    std::string reason;
    switch (shellResult) {
        case SE_ERR_FNF:
        case SE_ERR_PNF:
            reason = "The file does not exist.";
            break;
        case SE_ERR_NOASSOC:
        case SE_ERR_ASSOCINCOMPLETE:
            reason = "No program on this system opens it (install a PDF viewer).";
            break;
        case SE_ERR_ACCESSDENIED:
            reason = "The file may not be read.";
            break;
        default:
            reason = "The desktop could not open it (error " + std::to_string(shellResult) + ").";
            break;
    }
    return title + "\n" + path + "\n" + reason;
}

CInstanceLock::~CInstanceLock() {
    Release();
}

// Closing the descriptor drops the lock; the file itself stays on disk.
void CInstanceLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

CInstanceLock::Result CInstanceLock::Acquire() {
    Release();
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
        folder = WithSlash(runtime) + "tamok";
    }
    // The temporary folder is used when XDG_RUNTIME_DIR is unset and also when the folder in it is
    // refused. User id 1000 gives /tmp/tamok-1000.
    if (folder.empty() || !IsOwnPrivateFolder(folder)) {
        const char* temporary = std::getenv("TMPDIR");
        folder = WithSlash(temporary != nullptr && *temporary == '/' ? temporary : "/tmp") +
                 "tamok-" + std::to_string(::getuid());
        if (!IsOwnPrivateFolder(folder)) {
            return Result::Failed;
        }
    }
    path_ = folder + "/Instance";
    // O_CLOEXEC keeps programs started from this one from inheriting the descriptor, and with it
    // the lock.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        return Result::Failed;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before Release, because close may change it. Only EWOULDBLOCK means that
        // another holder has the lock.
        const bool taken = errno == EWOULDBLOCK;
        Release();
        return taken ? Result::Taken : Result::Failed;
    }
    return Result::Acquired;
}
