/*
 * Wraps a POSIX descriptor in blocking calls that report failure by return value and keep the
 * cause for later. Open turns the flags into those of ::open and stores the descriptor; reading,
 * writing and seeking then work on it until Close or Abort gives it up. Failing calls pass errno
 * to SetFailure, which stores both the number and its translated cause. Open alone clears that
 * record, so a failed write can still be seen after later calls that succeed. The const queries
 * and the static functions leave it untouched.
 */
#include "File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

// Many errno values share one cause, so the way back is not unique; lastOsError_ keeps the exact
// number.
int CFileException::OsErrorToException(LONG osError) {
    switch (osError) {
        case 0:
            return none;
        case ENOENT:
            return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return badPath;
        case EMFILE:
        case ENFILE:
            return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EEXIST:
            return accessDenied;
        case EBADF:
            return invalidFile;
        case EBUSY:
            return sharingViolation;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return diskFull;
        case EINVAL:
        case ESPIPE:
            return badSeek;
        case EIO:
            return hardIO;
        default:
            return genericException;
    }
}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) {
    Open(lpszFileName, nOpenFlags);
}

// In a destructor the call reaches CFile::Close even for a derived class, and a failure to close
// can no longer be asked for. Call Close first where that matters.
CFile::~CFile() {
    if (IsOpen()) {
        Close();
    }
}

void CFile::SetFailure(int osError) {
    lastOsError_ = osError;
    lastCause_ = CFileException::OsErrorToException(osError);
    // A failure must not read as success, so an errno of 0 is recorded as genericException.
    if (lastCause_ == CFileException::none) {
        lastCause_ = CFileException::genericException;
    }
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    if (IsOpen()) {
        Close();
    }
    // Cleared after the old file is closed, so the record speaks only of the new one.
    lastCause_ = CFileException::none;
    lastOsError_ = 0;
    if (lpszFileName == nullptr || *lpszFileName == '\0') {
        SetFailure(ENOENT);
        if (pError) {
            *pError = CFileException(CFileException::badPath, ENOENT, lpszFileName);
        }
        return FALSE;
    }
    int flags = O_CLOEXEC;
    // The two lowest bits hold the access mode. modeRead is 0 and cannot be tested as a bit, so it
    // is the default, which also takes the value 3.
    switch (nOpenFlags & 3) {
        case modeWrite:
            flags |= O_WRONLY;
            break;
        case modeReadWrite:
            flags |= O_RDWR;
            break;
        default:
            flags |= O_RDONLY;
            break;
    }
    if (nOpenFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(nOpenFlags & modeNoTruncate)) {
            flags |= O_TRUNC;
        }
    }
    int fd = -1;
    // A signal can interrupt the call before it opens anything; it is then simply repeated. The
    // umask narrows the 0666.
    do {
        fd = ::open(lpszFileName, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        // A folder opens for reading on Linux; as a file it is refused.
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
            ::close(fd);
            fd = -1;
            // Set after ::close, which may change errno itself. The folder then takes the same
            // failure path as a failed ::open and ends as accessDenied.
            errno = EISDIR;
        }
    }
    if (fd < 0) {
        // Copied at once, since later library calls may overwrite errno.
        int error = errno;
        SetFailure(error);
        if (pError) {
            *pError = CFileException(lastCause_, error, lpszFileName);
        }
        return FALSE;
    }
    fd_ = fd;
    m_hFile = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(fd));
    path_ = lpszFileName;
    return TRUE;
}

void CFile::Close() {
    if (fd_ >= 0) {
        if (::close(fd_) != 0) {
            SetFailure(errno);
        }
    }
    // Reset even when ::close fails: Linux has released the descriptor by then, and a second close
    // could hit another file that got the same number.
    fd_ = -1;
    m_hFile = hFileNull;
    path_.clear();
}

void CFile::Abort() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    m_hFile = hFileNull;
    path_.clear();
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    if (fd_ < 0) {
        SetFailure(EBADF);
        return 0;
    }
    if (nCount == 0) {
        return 0;
    }
    if (lpBuf == nullptr) {
        SetFailure(EINVAL);
        return 0;
    }
    auto* out = static_cast<unsigned char*>(lpBuf);
    size_t done = 0;
    // One ::read may deliver less than asked, so it goes on until the buffer is full or the file
    // ends. If 60 of 100 bytes arrive before an error, 60 is returned and the cause is set.
    while (done < nCount) {
        ssize_t got = ::read(fd_, out + done, nCount - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            SetFailure(errno);
            break;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<UINT>(done);
}

BOOL CFile::Write(const void* lpBuf, UINT nCount) {
    if (fd_ < 0) {
        SetFailure(EBADF);
        return FALSE;
    }
    if (nCount == 0) {
        return TRUE;
    }
    if (lpBuf == nullptr) {
        SetFailure(EINVAL);
        return FALSE;
    }
    const auto* in = static_cast<const unsigned char*>(lpBuf);
    size_t done = 0;
    // Continues after a partial write: 60 of 100 bytes, then the other 40. On failure the bytes
    // already written stay in the file.
    while (done < nCount) {
        ssize_t put = ::write(fd_, in + done, nCount - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            SetFailure(errno);
            return FALSE;
        }
        // No progress without an error would loop for ever, so it counts as a full disk.
        if (put == 0) {
            SetFailure(ENOSPC);
            return FALSE;
        }
        done += static_cast<size_t>(put);
    }
    return TRUE;
}

void CFile::Flush() {
    // EINVAL and EROFS mean that the descriptor cannot be synchronised, as with a pipe, and do not
    // count as failures.
    if (fd_ >= 0 && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        SetFailure(errno);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    if (fd_ < 0) {
        SetFailure(EBADF);
        return static_cast<ULONGLONG>(-1);
    }
    int whence = nFrom == current ? SEEK_CUR : (nFrom == end ? SEEK_END : SEEK_SET);
    off_t position = ::lseek(fd_, static_cast<off_t>(lOff), whence);
    if (position < 0) {
        SetFailure(errno);
        return static_cast<ULONGLONG>(-1);
    }
    return static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetPosition() const {
    if (fd_ < 0) {
        return 0;
    }
    // Moving by 0 from the current place asks for the position without changing it.
    off_t position = ::lseek(fd_, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetLength() const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
        return 0;
    }
    return static_cast<ULONGLONG>(info.st_size);
}

BOOL CFile::SetLength(ULONGLONG dwNewLen) {
    if (fd_ < 0) {
        SetFailure(EBADF);
        return FALSE;
    }
    // Growing fills the new part with zero bytes. The file position does not move, even when it
    // now lies past the end.
    if (::ftruncate(fd_, static_cast<off_t>(dwNewLen)) != 0) {
        SetFailure(errno);
        return FALSE;
    }
    return TRUE;
}

std::string CFile::GetFileName() const {
    size_t slash = path_.find_last_of('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

std::string CFile::GetFileTitle() const {
    std::string name = GetFileName();
    size_t dot = name.find_last_of('.');
    // A leading dot is part of the name: ".profile" stays whole, while "a.tar.gz" becomes "a.tar".
    return (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
}

BOOL CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
    if (lpszOldName == nullptr || lpszNewName == nullptr) {
        return FALSE;
    }
    // An existing file under the new name is replaced. The function is static, so the reason for a
    // failure is left in errno alone.
    return std::rename(lpszOldName, lpszNewName) == 0 ? TRUE : FALSE;
}

BOOL CFile::Remove(LPCTSTR lpszFileName) {
    if (lpszFileName == nullptr) {
        return FALSE;
    }
    return ::unlink(lpszFileName) == 0 ? TRUE : FALSE;
}
