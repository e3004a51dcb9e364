#pragma once

// The shell calls: ShellExecute and the folder browser (SHBrowseForFolder).
//
// ShellExecute understands what the program asks of the Windows shell:
//   - "open" (or no verb) of a document, folder or URL: the desktop's opener (xdg-open), whose
//     verdict is awaited a few seconds: SE_ERR_NOASSOC when nothing can open the target;
//   - "open" of an executable file: the program is started with the parameters;
//   - "Explorer.exe" with "/select, <path>": the file manager shows the item selected, through
//     the desktop's org.freedesktop.FileManager1 D-Bus interface; without it, the folder opens;
//   - "Explorer.exe" with a folder (or "/e,<folder>"): the folder opens.
// Programs are started directly with their arguments, never through a shell, so no path or
// parameter can change what runs. The result is above 32 on success, else an SE_ERR_* code.

#include "winui/WinDef.h"

#include <functional>
#include <string>
#include <vector>

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// clang-format off
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_SHARE = 26;
constexpr int SE_ERR_ASSOCINCOMPLETE = 27;
constexpr int SE_ERR_NOASSOC = 31;

constexpr UINT BIF_RETURNONLYFSDIRS = 0x00000001;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x00000002;
constexpr UINT BIF_STATUSTEXT = 0x00000004;
constexpr UINT BIF_RETURNFSANCESTORS = 0x00000008;
constexpr UINT BIF_EDITBOX = 0x00000010;
constexpr UINT BIF_VALIDATE = 0x00000020;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x00000040;
constexpr UINT BIF_USENEWUI = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
constexpr UINT BIF_NONEWFOLDERBUTTON = 0x00000200;
constexpr UINT BIF_BROWSEINCLUDEFILES = 0x00004000;
// clang-format on

HINSTANCE ShellExecute(HWND hwnd, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters,
                       LPCTSTR lpDirectory, INT nShowCmd);

// An item list: here, a path the caller frees with CoTaskMemFree (or ILFree).
struct ITEMIDLIST__;
using LPITEMIDLIST = ITEMIDLIST__*;
using LPCITEMIDLIST = const ITEMIDLIST__*;
using PIDLIST_ABSOLUTE = LPITEMIDLIST;
using PCIDLIST_ABSOLUTE = LPCITEMIDLIST;

using BFFCALLBACK = int(CALLBACK*)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

struct BROWSEINFO {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPTSTR pszDisplayName;  // MAX_PATH bytes: the chosen folder's name
    LPCTSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
using LPBROWSEINFO = BROWSEINFO*;

// The chosen folder, or null when the user cancelled.
PIDLIST_ABSOLUTE SHBrowseForFolder(LPBROWSEINFO lpbi);
// The folder's path into a MAX_PATH buffer; FALSE when it does not fit or there is none.
BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPTSTR pszPath);
void CoTaskMemFree(LPVOID pv);
void ILFree(PIDLIST_ABSOLUTE pidl);

namespace winui {

enum class ShellAction {
    OpenPath,  // the desktop's opener for a document, folder or URL
    ShowItem,  // the file manager with the item selected
    Run,       // an executable started with arguments
};

// A shell call, as understood, before anything runs.
struct ShellRun {
    HWND owner = nullptr;
    std::string verb;
    std::string file;
    std::string parameters;
    std::string directory;
    int show = 0;
    ShellAction action = ShellAction::OpenPath;
    std::string target;                  // the path or URL opened or shown, or the program run
    std::vector<std::string> arguments;  // Run: the program's arguments
    int error = 0;  // an SE_ERR_* code when nothing can run (missing file, unknown verb)
};
// Answers shell calls in place of the desktop (tests): the value ShellExecute returns.
using ShellAnswerer = std::function<INT_PTR(const ShellRun& run)>;
ShellAnswerer SetShellAnswerer(ShellAnswerer answerer);

// How programs are started (xdg-open, executables): replaceable so that tests of the desktop
// side see the command instead of running it. Returns whether it started.
using ProcessStarter =
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingFolder)>;
ProcessStarter SetProcessStarter(ProcessStarter starter);

// A folder browser about to be shown.
struct FolderBrowseRun {
    HWND owner = nullptr;
    std::string title;
    UINT flags = 0;
    std::string root;
};
// Answers folder browsers in place of the user (tests): the folder, or "" for cancel.
using FolderBrowseAnswerer = std::function<std::string(const FolderBrowseRun& run)>;
FolderBrowseAnswerer SetFolderBrowseAnswerer(FolderBrowseAnswerer answerer);

// What a shell call would do (also for tests of the interpretation).
ShellRun UnderstandShellCall(HWND owner, const char* verb, const char* file, const char* parameters,
                             const char* directory, int show);

}  // namespace winui
