#pragma once

// CFile: a binary file over a POSIX descriptor, with MFC's open flags. Where MFC throws a
// CFileException, these calls return a failure and remember its cause (GetLastCause), so that
// an archive over the file can report a failed write when it is flushed.

#include "winui/WinDef.h"

#include <string>

class CFileException {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    CFileException() = default;
    CFileException(int cause, LONG osError, const char* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName ? fileName : "") {}

    // The cause that an errno value stands for.
    static int OsErrorToException(LONG osError);

    int m_cause = none;
    LONG m_lOsError = 0;  // errno
    std::string m_strFileName;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    static inline const HANDLE hFileNull = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-1));

    CFile() = default;
    // Opens as Open does; when that fails the object stays closed (m_hFile == hFileNull).
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // Opens a file. Without modeCreate the file must exist; modeCreate makes it, emptying an
    // existing one unless modeNoTruncate is given. Share modes have no meaning here and are
    // accepted as they are. On failure, *pError (if given) says why.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    virtual void Close();
    // Closes without reporting anything.
    virtual void Abort();

    // Reads up to nCount bytes; fewer at the end of the file, 0 on failure.
    virtual UINT Read(void* lpBuf, UINT nCount);
    // Writes all bytes or fails (FALSE; GetLastCause says why).
    virtual BOOL Write(const void* lpBuf, UINT nCount);
    virtual void Flush();
    // Returns the new position, or (ULONGLONG)-1 on failure.
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual BOOL SetLength(ULONGLONG dwNewLen);

    BOOL IsOpen() const { return fd_ >= 0; }
    std::string GetFilePath() const { return path_; }
    std::string GetFileName() const;   // the last component of the path
    std::string GetFileTitle() const;  // the file name without its extension

    // The cause of the last failed call (CFileException::none after a success).
    int GetLastCause() const { return lastCause_; }
    LONG GetLastOsError() const { return lastOsError_; }

    static BOOL Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
    static BOOL Remove(LPCTSTR lpszFileName);

    HANDLE m_hFile = hFileNull;

protected:
    void SetFailure(int osError);

private:
    int fd_ = -1;
    std::string path_;
    int lastCause_ = CFileException::none;
    LONG lastOsError_ = 0;
};
