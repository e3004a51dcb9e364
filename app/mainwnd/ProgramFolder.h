#pragma once

// Where the program keeps its state, and the one-instance-per-user lock.

#include <string>

// The program folder by its rules: TAMOK_PROGRAM_FOLDER when set; else the executable's
// folder when it is writable; else $XDG_DATA_HOME/Tamok/ (~/.local/share/Tamok/), made 0700.
// `executableFolder` ends with '/'. Empty when none can be had.
std::string ChooseProgramFolder(const std::string& executableFolder);
// The executable's folder with its trailing '/'.
std::string GetExecutableFolder();
// Chooses the program folder and makes GetProgramFolder answer it. False when there is none.
bool SetUpProgramFolder();
// The user manual for the language (2052 Chinese, else English): in the program folder, else
// beside the executable; the program folder's path when neither holds it.
std::string FindUserManual(unsigned languageId);
// What the operator is told when the shell could not open the manual at `path` (`shellResult`
// is ShellExecute's, above 32 on success): "User Manual", the path and the reason; empty on
// success.
std::string UserManualFailureText(const std::string& title, const std::string& path,
                                  long shellResult);

// Holds an exclusive lock on the user's "Instance" file for the life of the process (the
// kernel frees it at any end). The file lies in $XDG_RUNTIME_DIR/tamok/, else in tamok-<uid>
// of the temporary folder, used only when it is our own 0700 folder and no symlink.
class CInstanceLock {
public:
    enum class Result { Acquired, Taken, Failed };
    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    Result Acquire();
    void Release();
    // The lock file's path (after Acquire).
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};
