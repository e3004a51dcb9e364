#pragma once

// The common file dialogs: GetOpenFileName/GetSaveFileName with OPENFILENAME and MFC's
// CFileDialog, over QFileDialog. After the user (or a test's answerer) picks a name, the checks
// of the OFN_* flags run as Win32 runs them: the default extension is added to a name without
// one, a missing folder (OFN_PATHMUSTEXIST) or file (OFN_FILEMUSTEXIST, open dialogs only) and
// an existing file on save (OFN_OVERWRITEPROMPT) bring up the framework's message box and the
// dialog again. Results are copied into the caller's buffers within their sizes.

#include "winui/String.h"
#include "winui/WinDef.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CWnd;

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// clang-format off
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_SHAREAWARE = 0x00004000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;
constexpr DWORD OFN_LONGNAMES = 0x00200000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;
constexpr DWORD OFN_FORCESHOWHIDDEN = 0x10000000;

constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
// clang-format on

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCTSTR lpstrFilter;  // pairs of texts, each ending in '\0', the list in another '\0'
    LPTSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1-based
    LPTSTR lpstrFile;    // in: the initial name; out: the full path
    DWORD nMaxFile;
    LPTSTR lpstrFileTitle;  // out: the name without its folder
    DWORD nMaxFileTitle;
    LPCTSTR lpstrInitialDir;
    LPCTSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCTSTR lpstrDefExt;
    LPARAM lCustData;
    LPVOID lpfnHook;
    LPCTSTR lpTemplateName;
};
using LPOPENFILENAME = OPENFILENAME*;

BOOL GetOpenFileName(LPOPENFILENAME ofn);
BOOL GetSaveFileName(LPOPENFILENAME ofn);
// Why the last call failed; 0 after a cancel.
DWORD CommDlgExtendedError();

class CFileDialog {
public:
    // lpszFilter is MFC's form: "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||".
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr,
                         LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         LPCTSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr, DWORD dwSize = 0,
                         BOOL bVistaStyle = TRUE);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;
    virtual ~CFileDialog() = default;

    // IDOK or IDCANCEL.
    virtual INT_PTR DoModal();

    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) ? TRUE : FALSE; }

    OPENFILENAME m_ofn{};
    BOOL m_bOpenFileDialog = TRUE;

private:
    std::string filter_;  // m_ofn's filter: '\0'-separated
    std::string defaultExtension_;
    char fileName_[MAX_PATH] = {};
    char fileTitle_[MAX_PATH] = {};
};

namespace winui {

// A file dialog about to be shown.
struct FileDialogRun {
    bool open = true;
    HWND owner = nullptr;
    std::string title;
    std::string initialFolder;
    std::string fileName;                                      // the name offered, "" for none
    std::vector<std::pair<std::string, std::string>> filters;  // description, patterns
    int filterIndex = 1;
    std::string defaultExtension;
    DWORD flags = 0;
};
struct FileDialogAnswer {
    bool ok = false;      // false: cancelled
    std::string path;     // what the user typed or chose, relative to initialFolder if not absolute
    int filterIndex = 0;  // 0: the one offered
};
// Answers file dialogs in place of the user (tests). When the flags' checks refuse the answer,
// the dialog comes again and the answerer is asked again.
using FileDialogAnswerer = std::function<FileDialogAnswer(const FileDialogRun& run)>;
FileDialogAnswerer SetFileDialogAnswerer(FileDialogAnswerer answerer);

// MFC's "Description|*.a;*.b|...||" as pairs.
std::vector<std::pair<std::string, std::string>> ParseMfcFilter(const char* filter);

}  // namespace winui
