#pragma once

// The framework's message box: AfxMessageBox, CWnd::MessageBox and ::MessageBox, with the
// standard buttons, icons and results. A box asked for from another thread is shown by the GUI
// thread while the caller waits.

#include "winui/WinDef.h"
#include "winui/WinUser.h"

#include <functional>
#include <string>

int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType);
// The caption is the application's name; without an icon type, OK boxes get the exclamation
// icon and Yes/No boxes the question icon.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

namespace winui {

// Every modal loop the framework runs (dialogs and boxes) is reported here once it is up, so a
// test can answer it. Called on the GUI thread inside the loop.
struct ModalRun {
    HWND hwnd = nullptr;
    UINT templateId = 0;  // the dialog template; 0 for message boxes
    bool messageBox = false;
    std::string caption;
    std::string text;  // message boxes: the message
    UINT boxType = 0;  // message boxes: MB_* type
};
using ModalObserver = std::function<void(const ModalRun& run)>;
// Sets the observer (an empty one removes it) and returns the previous one.
ModalObserver SetModalObserver(ModalObserver observer);

}  // namespace winui
