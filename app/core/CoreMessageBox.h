#pragma once

// A message box for the core services, which also run where no window exists (tools,
// tests): while the window framework's application object exists, the framework's
// message box without owner, with an OK button and the given title; otherwise, or when
// the box cannot be shown, the text goes to standard error. Any thread: a box asked for
// by another thread is shown by the GUI thread while the caller waits.
void ShowCoreMessageBox(const char* text, const char* title);

// True while a widget application object exists, so that message boxes can be shown.
bool HasWindowApplication();
