#pragma once

// Answers to the popup menus, file dialogs, folder browsers and shell calls a test expects, in
// the order they come; records what came. While a script lives nothing real is shown or
// started: anything without an answer waiting is refused (the menu dismissed, the dialog
// cancelled, the shell call failing with SE_ERR_ACCESSDENIED) and counted as a problem.

#include "winui/FileDialog.h"
#include "winui/Menu.h"
#include "winui/Shell.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace winui::test {

class ShellScript {
public:
    ShellScript();
    ~ShellScript();
    ShellScript(const ShellScript&) = delete;
    ShellScript& operator=(const ShellScript&) = delete;

    // The next popup menu: the item at these positions (submenus opened on the way), the item
    // with this command wherever it is, nothing, or what a function decides.
    ShellScript& ChooseMenuPath(std::vector<int> positions);
    ShellScript& ChooseMenuCommand(UINT command);
    ShellScript& DismissMenu();
    ShellScript& OnMenu(std::function<std::vector<int>(const PopupMenuRun& run)> choose);

    // The next file dialog: this path (relative to the dialog's folder unless absolute), or
    // cancel. Each answer is used once; a refused answer brings the dialog back for the next.
    ShellScript& AnswerFile(std::string path, int filterIndex = 0);
    ShellScript& CancelFile();

    // The next folder browser: this folder, or "" for cancel.
    ShellScript& AnswerFolder(std::string folder);

    // The next shell call returns this (above 32 is success).
    ShellScript& AnswerShell(INT_PTR result = 42);

    struct MenuItemShown {
        UINT id = 0;
        std::string text;
        UINT state = 0;  // MF_* state bits as GetMenuState gives them
        UINT type = 0;   // MFT_* type bits
        bool popup = false;
    };
    struct MenuShown {
        HWND owner = nullptr;
        UINT flags = 0;
        POINT at{0, 0};
        std::vector<MenuItemShown> items;  // as the popup showed, after WM_INITMENUPOPUP
        bool expected = false;
    };
    std::vector<MenuShown> Menus() const;
    std::vector<FileDialogRun> FileDialogs() const;
    std::vector<FolderBrowseRun> FolderBrowsers() const;
    std::vector<ShellRun> ShellCalls() const;

    std::vector<std::string> Problems() const;
    size_t Pending() const;

private:
    std::vector<int> OnPopup(const PopupMenuRun& run);
    FileDialogAnswer OnFileDialog(const FileDialogRun& run);
    std::string OnFolder(const FolderBrowseRun& run);
    INT_PTR OnShell(const ShellRun& run);

    mutable std::mutex lock_;  // guards the queues and histories below
    std::deque<std::function<std::vector<int>(const PopupMenuRun&)>> menuAnswers_;
    std::deque<FileDialogAnswer> fileAnswers_;
    std::deque<std::string> folderAnswers_;
    std::deque<INT_PTR> shellAnswers_;
    std::vector<MenuShown> menus_;
    std::vector<FileDialogRun> fileDialogs_;
    std::vector<FolderBrowseRun> folders_;
    std::vector<ShellRun> shellCalls_;
    std::vector<std::string> problems_;

    PopupMenuAnswerer previousMenu_;
    FileDialogAnswerer previousFile_;
    FolderBrowseAnswerer previousFolder_;
    ShellAnswerer previousShell_;
};

}  // namespace winui::test
