#pragma once

// The boxes the main window and the login show: a warning with OK, and a prompt with OK and
// Cancel. One place, so that every caller shows the program's own boxes.

#include <string>

// A warning with an OK button.
void ShowProgramWarning(const std::string& text);
// A question with OK and Cancel under the title; true when the operator chose OK.
bool AskProgramPrompt(const std::string& title, const std::string& text);
