/*
 * Makes a file under a base folder and opens it for writing: first the folder, then the file with
 * private rights, then the CFile open. OpenForWrite sets m_strFolder before anything can fail, and
 * EnsureFile relies on that to build the same path for its check.
 */
#include "mainwnd/MyFileEx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

void CMyFileEx::ReadCurrentFolder() {
    if (!base_.IsEmpty()) {
        m_strFolder = base_;
    } else {
        char folder[4096] = {};
        m_strFolder = ::getcwd(folder, sizeof(folder)) != nullptr ? folder : ".";
    }
    // "/opt/app/" becomes "/opt/app", so joining with "/" gives no double slash; a lone "/" is
    // kept.
    if (m_strFolder.GetLength() > 1 && m_strFolder.Right(1) == "/") {
        m_strFolder = m_strFolder.Left(m_strFolder.GetLength() - 1);
    }
}

BOOL CMyFileEx::FileExists(const CString& path) {
    struct stat info {};
    // lstat looks at the link itself, so a dangling symlink counts as existing.
    return ::lstat(path, &info) == 0 ? TRUE : FALSE;
}

BOOL CMyFileEx::OpenForWrite(const CString& fileName, const CString& subFolder) {
    ReadCurrentFolder();
    CString path;
    if (!subFolder.IsEmpty()) {
        const CString folder = m_strFolder + "/" + subFolder;
        // mkdir makes one level only, so the base folder must already exist.
        if (!FileExists(folder) && ::mkdir(folder, 0700) != 0) {
            return FALSE;
        }
        path = folder + "/" + fileName;
    } else {
        path = m_strFolder + "/" + fileName;
    }
    // Made private before the framework opens it; a symlink is never followed.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return FALSE;
    }
    ::close(fd);
    if (!Open(path, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate)) {
        return FALSE;
    }
    m_bOpen = 1;
    return TRUE;
}

void CMyFileEx::CloseFile() {
    if (m_bOpen) {
        Close();
    }
    m_bOpen = 0;
}

BOOL CMyFileEx::EnsureFile(const CString& fileName, const CString& subFolder) {
    if (OpenForWrite(fileName, subFolder)) {
        CloseFile();
    }
    // The result tells of existence, not of the open: a file that is there but cannot be written
    // still gives TRUE.
    const CString path = subFolder.IsEmpty() ? m_strFolder + "/" + fileName
                                             : m_strFolder + "/" + subFolder + "/" + fileName;
    return FileExists(path);
}
