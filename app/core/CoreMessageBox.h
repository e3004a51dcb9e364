#pragma once

// A message box for the core services, which run before and beneath the windows. Until
// a window framework takes it over, the text goes to standard error.
void ShowCoreMessageBox(const char* text, const char* title);
