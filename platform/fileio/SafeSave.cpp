/*
 * Replaces a file's contents by writing a sibling temporary and renaming it over the target. The
 * steps run in a fixed order: create, set the mode, write, flush, close, rename, then flush the
 * folder. The flush has to come before the rename, or a crash could leave the new name pointing at
 * data that never reached the disk. Between steps a process-wide hook, normally null, can stop the
 * save.
 */
#include "fileio/SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace fileio {

namespace {

std::atomic<SaveStepHook> stepHook{nullptr};

bool Continue(SaveStep step) {
    SaveStepHook hook = stepHook.load();
    return hook == nullptr || hook(step);
}

// Returns false in every case, so callers can report and leave in one statement.
bool Fail(std::string* error, const char* step, int code) {
    if (error != nullptr) {
        *error = std::string(step) + ": " + std::strerror(code);
    }
    return false;
}

// A single write may take fewer bytes than asked: with 10 to write and 4 accepted, the pointer
// moves on 4 and the loop retries the other 6. On false, errno holds the reason.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A zero return sets no errno, so one is supplied for the caller's message.
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// "a/b.bin" gives "a/", "/b.bin" gives "/", and a bare "b.bin" gives ".".
std::string FolderOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

}  // namespace

void SetSaveStepHookForTests(SaveStepHook hook) {
    stepHook.store(hook);
}

bool SaveFileReplacing(const std::string& path, const void* data, std::size_t size,
                       std::string* error) {
    if (path.empty() || (data == nullptr && size > 0)) {
        return Fail(error, "save", EINVAL);
    }
    const std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return Fail(error, "create", errno);
    }
    // The errno value comes in as an argument, read before close and unlink can overwrite it.
    auto abandon = [&](const char* step, int code) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return Fail(error, step, code);
    };
    // A stale temporary file keeps its old mode through O_CREAT; the contents may be secret.
    if (::fchmod(fd, 0600) != 0) {
        return abandon("mode", errno);
    }
    if (!Continue(SaveStep::kCreated)) {
        ::close(fd);
        return Fail(error, "stopped", ECANCELED);
    }
    if (!WriteAll(fd, static_cast<const std::uint8_t*>(data), size)) {
        return abandon("write", errno);
    }
    if (!Continue(SaveStep::kWritten)) {
        ::close(fd);
        return Fail(error, "stopped", ECANCELED);
    }
    if (::fsync(fd) != 0) {
        return abandon("flush", errno);
    }
    // From here the descriptor is no longer ours, so failures clean up by hand; abandon would
    // close it twice.
    if (::close(fd) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return Fail(error, "close", code);
    }
    if (!Continue(SaveStep::kFlushed)) {
        return Fail(error, "stopped", ECANCELED);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return Fail(error, "rename", code);
    }
    // Makes the rename itself durable; a failure here leaves a complete file either way.
    int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    // The answer is ignored because the new contents are already in place.
    Continue(SaveStep::kRenamed);
    return true;
}

bool SaveFileReplacing(const std::string& path, const std::vector<std::uint8_t>& data,
                       std::string* error) {
    return SaveFileReplacing(path, data.data(), data.size(), error);
}

}  // namespace fileio
