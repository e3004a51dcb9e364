/*
 * Runs the program from start to exit around one registered CWinApp. The constructor registers the
 * object, so a global instance is in place before AfxWinMain starts, and AfxGetApp and the getters
 * built on it read that registration. AfxWinMain creates the QApplication, sets up the framework,
 * then calls InitInstance and either Run or ExitInstance for the exit code. Teardown goes
 * backwards: windows, GUI thread state, QApplication.
 */
#include "WinApp.h"

#include "Font.h"
#include "UiProbe.h"
#include "User32.h"
#include "Wnd.h"
#include "detail/MessageQueue.h"
#include "detail/WindowState.h"

#include <QApplication>
#include <QFileInfo>

#include <memory>

namespace {

// Returns a reference so that the constructor and destructor can assign through it.
CWinApp*& TheApp() {
    static CWinApp* app = nullptr;
    return app;
}

HINSTANCE ProgramInstance() {
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
}

}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    if (lpszAppName != nullptr) {
        // The object keeps its own copy, so m_pszAppName stays valid when the caller's buffer
        // goes.
        appName_ = lpszAppName;
        m_pszAppName = appName_;
    }
    m_hInstance = ProgramInstance();
    TheApp() = this;
}

CWinApp::~CWinApp() {
    // A later CWinApp replaces the registration; destroying the earlier one must then leave the
    // later one in place.
    if (TheApp() == this) {
        TheApp() = nullptr;
    }
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return winui::detail::QuitCode();
}

int CWinApp::Run() {
    // A quit can be requested before the loop starts, for instance in InitInstance; entering exec
    // then would wait for a quit that has already been asked for.
    if (!winui::detail::QuitRequested()) {
        QApplication::exec();
    }
    return ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
    CWnd* mainWnd = GetMainWnd();
    HWND mainHwnd = mainWnd ? mainWnd->m_hWnd : nullptr;
    if (CWnd::WalkPreTranslateTree(mainHwnd, pMsg)) {
        return TRUE;
    }
    // A modeless window outside the main window gets the main window's look at the message.
    if (mainWnd != nullptr && mainHwnd != nullptr) {
        CWnd* target = CWnd::FromHandle(pMsg->hwnd);
        if (target != nullptr && target->GetTopLevelParent() != mainWnd) {
            return mainWnd->PreTranslateMessage(pMsg);
        }
    }
    return FALSE;
}

BOOL CWinApp::OnIdle(LONG) {
    return FALSE;
}

CWnd* CWinApp::GetMainWnd() {
    return m_pMainWnd;
}

void CWinApp::SetRegistryKey(LPCTSTR) {}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return ::LoadIcon(m_hInstance, MAKEINTRESOURCE(nIDResource));
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const {
    return ::LoadIcon(m_hInstance, lpszResourceName);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
    return ::LoadCursor(m_hInstance, MAKEINTRESOURCE(nIDResource));
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const {
    return ::LoadCursor(nullptr, lpszCursorName);
}

HICON CWinApp::LoadStandardIcon(LPCTSTR lpszIconName) const {
    return ::LoadIcon(nullptr, lpszIconName);
}

void CWinApp::BeginWaitCursor() {
    CCmdTarget::BeginWaitCursor();
}
void CWinApp::EndWaitCursor() {
    CCmdTarget::EndWaitCursor();
}

CWinApp* AfxGetApp() {
    return TheApp();
}

CWnd* AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app ? app->GetMainWnd() : nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
    return ProgramInstance();
}
HINSTANCE AfxGetResourceHandle() {
    return ProgramInstance();
}

LPCTSTR AfxGetAppName() {
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pszAppName != nullptr) {
        return app->m_pszAppName;
    }
    static CString name;
    // The first answer is kept for later calls, the fallback included.
    if (name.IsEmpty()) {
        name = QCoreApplication::instance()
                   ? CString(QCoreApplication::applicationName().toUtf8().toStdString())
                   : CString("Application");
    }
    return name;
}

BOOL AfxEnableControlContainer() {
    return TRUE;
}

void AfxPostQuitMessage(int nExitCode) {
    ::PostQuitMessage(nExitCode);
}

namespace winui {

void InitializeFramework() {
    detail::InitGuiThread();
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setFont(DefaultGuiFont());
}

void DestroyAllWindows() {
    // Top-level windows first: they take their children and owned windows with them.
    for (HWND hwnd : detail::AllWindows()) {
        // Destroying an earlier window may have taken this one along, so its state is looked up
        // afresh and can be null.
        detail::WindowState* state = detail::FindWindowState(hwnd);
        if (state != nullptr && !state->IsChild() && state->owner == nullptr) {
            ::DestroyWindow(hwnd);
        }
    }
    for (HWND hwnd : detail::AllWindows()) {
        ::DestroyWindow(hwnd);
    }
    // No event loop runs at this point, so objects queued with deleteLater are deleted here, while
    // the QApplication still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace winui

int AfxWinMain(int argc, char** argv) {
    auto application = std::make_unique<QApplication>(argc, argv);
    winui::InitializeFramework();
    winui::InstallUiProbe();
    int code = 0;
    if (CWinApp* app = AfxGetApp()) {
        // Static because m_pszExeName, and perhaps m_pszAppName, point into it and the application
        // object can outlive this call.
        static CString exeName;
        // Drops the folder and only the last suffix: /opt/tool.1.bin gives tool.1.
        exeName = QFileInfo(QCoreApplication::applicationFilePath())
                      .completeBaseName()
                      .toUtf8()
                      .toStdString();
        app->m_pszExeName = exeName;
        if (app->m_pszAppName == nullptr) {
            app->m_pszAppName = exeName;
        }
        if (app->InitInstance()) {
            code = app->Run();
        } else {
            code = app->ExitInstance();
        }
    }
    winui::DestroyAllWindows();
    winui::detail::ShutdownGuiThread();
    application.reset();
    return code;
}
