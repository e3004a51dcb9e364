#pragma once

// The boxes the main window and the login show, and the painting of the program's bands.

#include <string>

#include "winui/WinDef.h"

class CDC;

// The program's warning box with OK.
void ShowProgramWarning(const std::string& text);
// The program's question box with OK and Cancel under the title; true for OK.
bool AskProgramPrompt(const std::string& title, const std::string& text);
// Stretches a bitmap resource over the rectangle; nothing when the bitmap is missing.
void StretchBitmapResource(CDC* dc, UINT bitmapId, int x, int y, int width, int height);
