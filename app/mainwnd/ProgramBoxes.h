#pragma once

// The boxes the main window and the login show, and the painting of the program's bands.

#include <string>

#include "winui/WinDef.h"

class CDC;

// The program's warning box with OK.
void ShowProgramWarning(const std::string& text);
// The program's question box with OK and Cancel under the title; true for OK.
bool AskProgramPrompt(const std::string& title, const std::string& text);
// The frame of a captionless dialog: the band bitmap stretched along the top 26 pixels of the
// client area and a 2-pixel grey border down the sides and along the bottom.
void PaintBandFrame(CDC* dc, int width, int height, UINT bandBitmap);
