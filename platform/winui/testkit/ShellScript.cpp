/*
 * Answers popup menus, file dialogs, folder browsers and shell calls from queues that a test fills
 * beforehand. The constructor puts its own handlers in place of the four answerers and the
 * destructor gives the earlier ones back. Each handler records the run and takes the front of its
 * own queue; when that is empty it notes a problem and returns a refusal. The queues are
 * independent, so order matters only within one kind. One mutex guards the queues, the histories
 * and the problem list.
 */
#include "winui/testkit/ShellScript.h"

#include <optional>

namespace winui::test {

namespace {

// The positions leading to the first item with this command, depth first.
std::optional<std::vector<int>> PathTo(HMENU menu, UINT command, int depth = 0) {
    int count = ::GetMenuItemCount(menu);
    // The depth limit ends the recursion at 16 levels, so a menu that contains itself cannot keep
    // the search going forever.
    for (int position = 0; position < count && depth < 16; ++position) {
        if (HMENU sub = ::GetSubMenu(menu, position)) {
            if (auto inner = PathTo(sub, command, depth + 1)) {
                // The path grows from the inside out: a command at position 1 of the popup at
                // position 2 comes back as {1} and leaves here as {2, 1}.
                inner->insert(inner->begin(), position);
                return inner;
            }
            // A popup carries no command of its own, so once its contents are searched it is not
            // compared itself.
            continue;
        }
        if (::GetMenuItemID(menu, position) == command) {
            return std::vector<int>{position};
        }
    }
    return std::nullopt;
}

// Copies the items into plain values, so the record still holds after the menu changes or is
// destroyed.
std::vector<ShellScript::MenuItemShown> ItemsOf(HMENU menu) {
    std::vector<ShellScript::MenuItemShown> items;
    int count = ::GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        ShellScript::MenuItemShown item;
        char text[256] = {};
        ::GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
        item.text = text;
        item.popup = ::GetSubMenu(menu, position) != nullptr;
        // GetMenuItemID gives -1 for an item that opens a submenu; the record holds 0 instead.
        item.id = item.popup ? 0 : ::GetMenuItemID(menu, position);
        MENUITEMINFO info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        ::GetMenuItemInfo(menu, static_cast<UINT>(position), TRUE, &info);
        item.state = info.fState;
        item.type = info.fType;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

ShellScript::ShellScript() {
    // The handlers capture this, so the script must stay where it is while installed. Nested
    // scripts must end in reverse order, as each one puts back the answerers it found.
    previousMenu_ = SetPopupMenuAnswerer([this](const PopupMenuRun& run) { return OnPopup(run); });
    previousFile_ =
        SetFileDialogAnswerer([this](const FileDialogRun& run) { return OnFileDialog(run); });
    previousFolder_ =
        SetFolderBrowseAnswerer([this](const FolderBrowseRun& run) { return OnFolder(run); });
    previousShell_ = SetShellAnswerer([this](const ShellRun& run) { return OnShell(run); });
}

ShellScript::~ShellScript() {
    SetPopupMenuAnswerer(std::move(previousMenu_));
    SetFileDialogAnswerer(std::move(previousFile_));
    SetFolderBrowseAnswerer(std::move(previousFolder_));
    SetShellAnswerer(std::move(previousShell_));
}

ShellScript& ShellScript::ChooseMenuPath(std::vector<int> positions) {
    return OnMenu([positions](const PopupMenuRun&) { return positions; });
}

ShellScript& ShellScript::ChooseMenuCommand(UINT command) {
    return OnMenu([command](const PopupMenuRun& run) {
        // The search waits until the menu is up, because only the run knows its handle. A command
        // that is not found gives the same empty path as DismissMenu.
        return PathTo(run.menu, command).value_or(std::vector<int>{});
    });
}

ShellScript& ShellScript::DismissMenu() {
    return OnMenu([](const PopupMenuRun&) { return std::vector<int>{}; });
}

ShellScript& ShellScript::OnMenu(std::function<std::vector<int>(const PopupMenuRun&)> choose) {
    std::lock_guard guard(lock_);
    menuAnswers_.push_back(std::move(choose));
    return *this;
}

ShellScript& ShellScript::AnswerFile(std::string path, int filterIndex) {
    std::lock_guard guard(lock_);
    FileDialogAnswer answer;
    answer.ok = true;
    answer.path = std::move(path);
    answer.filterIndex = filterIndex;
    fileAnswers_.push_back(std::move(answer));
    return *this;
}

ShellScript& ShellScript::CancelFile() {
    std::lock_guard guard(lock_);
    // A default answer means cancel; OnFileDialog returns the same value when nothing is queued.
    fileAnswers_.push_back(FileDialogAnswer{});
    return *this;
}

ShellScript& ShellScript::AnswerFolder(std::string folder) {
    std::lock_guard guard(lock_);
    folderAnswers_.push_back(std::move(folder));
    return *this;
}

ShellScript& ShellScript::AnswerShell(INT_PTR result) {
    std::lock_guard guard(lock_);
    shellAnswers_.push_back(result);
    return *this;
}

std::vector<int> ShellScript::OnPopup(const PopupMenuRun& run) {
    MenuShown shown;
    shown.owner = run.owner;
    shown.flags = run.flags;
    shown.at = run.at;
    // The items are copied before the answer function runs, so the record shows the menu as it was
    // offered.
    shown.items = ItemsOf(run.menu);
    std::function<std::vector<int>(const PopupMenuRun&)> choose;
    {
        std::lock_guard guard(lock_);
        shown.expected = !menuAnswers_.empty();
        if (shown.expected) {
            choose = std::move(menuAnswers_.front());
            menuAnswers_.pop_front();
        } else {
            problems_.push_back("a popup menu nobody expected (" +
                                std::to_string(shown.items.size()) + " items)");
        }
        // Recorded before the choice is made, so an answer function that calls Menus() finds its
        // own menu there.
        menus_.push_back(shown);
    }
    // Runs with the lock released: the function may queue further answers or read the histories,
    // which would deadlock on this non-recursive mutex.
    return choose ? choose(run) : std::vector<int>{};
}

FileDialogAnswer ShellScript::OnFileDialog(const FileDialogRun& run) {
    std::lock_guard guard(lock_);
    // Recorded ahead of the queue check, so refused dialogs appear in the history as well.
    fileDialogs_.push_back(run);
    if (fileAnswers_.empty()) {
        problems_.push_back("a file dialog nobody expected: \"" + run.title + "\"");
        return FileDialogAnswer{};
    }
    FileDialogAnswer answer = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
    return answer;
}

std::string ShellScript::OnFolder(const FolderBrowseRun& run) {
    std::lock_guard guard(lock_);
    folders_.push_back(run);
    if (folderAnswers_.empty()) {
        problems_.push_back("a folder browser nobody expected");
        return std::string();
    }
    std::string folder = std::move(folderAnswers_.front());
    folderAnswers_.pop_front();
    return folder;
}

INT_PTR ShellScript::OnShell(const ShellRun& run) {
    std::lock_guard guard(lock_);
    shellCalls_.push_back(run);
    if (shellAnswers_.empty()) {
        problems_.push_back("a shell call nobody expected: \"" + run.file + "\" \"" +
                            run.parameters + "\"");
        // ShellExecute reports failure with values up to 32, so the caller takes its error path.
        return SE_ERR_ACCESSDENIED;
    }
    INT_PTR result = shellAnswers_.front();
    shellAnswers_.pop_front();
    return result;
}

std::vector<ShellScript::MenuShown> ShellScript::Menus() const {
    std::lock_guard guard(lock_);
    return menus_;
}

std::vector<FileDialogRun> ShellScript::FileDialogs() const {
    std::lock_guard guard(lock_);
    return fileDialogs_;
}

std::vector<FolderBrowseRun> ShellScript::FolderBrowsers() const {
    std::lock_guard guard(lock_);
    return folders_;
}

std::vector<ShellRun> ShellScript::ShellCalls() const {
    std::lock_guard guard(lock_);
    return shellCalls_;
}

std::vector<std::string> ShellScript::Problems() const {
    std::lock_guard guard(lock_);
    return problems_;
}

size_t ShellScript::Pending() const {
    std::lock_guard guard(lock_);
    return menuAnswers_.size() + fileAnswers_.size() + folderAnswers_.size() + shellAnswers_.size();
}

}  // namespace winui::test
