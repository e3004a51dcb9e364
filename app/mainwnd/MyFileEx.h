#pragma once

// A file that can make its sub-folder of a base folder before it is created there.

#include "winui/File.h"
#include "winui/String.h"

class CMyFileEx : public CFile {
public:
    CMyFileEx() = default;
    // The base folder: the one set, else the current directory.
    void ReadCurrentFolder();
    void SetBaseFolder(const CString& folder) { base_ = folder; }
    static BOOL FileExists(const CString& path);
    // Opens <base>/<sub-folder>/<file> for writing, making the sub-folder (0700) and the file
    // (0600) when missing and keeping an existing file's bytes.
    BOOL OpenForWrite(const CString& fileName, const CString& subFolder);
    BOOL IsOpen() const { return m_bOpen; }
    void CloseFile();
    // OpenForWrite then CloseFile; TRUE when the file exists afterwards.
    BOOL EnsureFile(const CString& fileName, const CString& subFolder);

    int m_bOpen = 0;
    CString m_strFolder;

private:
    CString base_;
};
