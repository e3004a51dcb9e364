#include "mainwnd/ProgramBoxes.h"

#include "winui/MessageBox.h"

void ShowProgramWarning(const std::string& text) {
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
}

bool AskProgramPrompt(const std::string& title, const std::string& text) {
    return ::MessageBox(nullptr, text.c_str(), title.c_str(), MB_OKCANCEL | MB_ICONQUESTION) ==
           IDOK;
}
