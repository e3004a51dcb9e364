#pragma once

// CWinApp: the application object. One global instance; AfxWinMain runs it:
//   int main(int argc, char** argv) { return AfxWinMain(argc, argv); }

#include "winui/CmdTarget.h"
#include "winui/String.h"
#include "winui/WinUser.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    CWnd* m_pMainWnd = nullptr;
    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    LPCTSTR m_lpCmdLine = nullptr;
    HINSTANCE m_hInstance = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop: runs until WM_QUIT, then ExitInstance.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL OnIdle(LONG lCount);
    virtual CWnd* GetMainWnd();

    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadIcon(LPCTSTR lpszResourceName) const;
    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
    void BeginWaitCursor();
    void EndWaitCursor();

private:
    CString appName_;
    CString exeName_;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
LPCTSTR AfxGetAppName();
BOOL AfxEnableControlContainer();
void AfxPostQuitMessage(int nExitCode);

// Creates the QApplication, runs the application object (InitInstance, then Run when it returns
// TRUE, else ExitInstance) and tears the windows down.
int AfxWinMain(int argc, char** argv);

namespace winui {
// Sets up the Qt side the framework needs on an existing QApplication: the GUI thread's queues,
// the default font, no quitting when the last window closes. AfxWinMain and the test kit call it.
void InitializeFramework();
// Destroys every window still open (before the QApplication goes).
void DestroyAllWindows();
}  // namespace winui
