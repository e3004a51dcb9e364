/*
 * Sets up what the dialog needs and runs it modally. The constructor selects the launcher's
 * resources, InitInstance starts GDI+ and fills folder_ before it builds the dialog from it, and
 * ExitInstance shuts GDI+ down with the token kept in between.
 */
#include "OstrelApp.h"

#include "OstrelDlg.h"

#include "winui/CommCtrl.h"
#include "winui/Resources.h"

#include <filesystem>
#include <system_error>

namespace setup {

void UseSetupResources() {
    winui::SetResourceModule("Setup");
}

CString ExecutableFolder() {
    std::error_code error;
    // Resolves the link to the running binary; if that fails, the working directory is used.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) {
        return CString(std::filesystem::current_path(error).string().c_str());
    }
    return CString(executable.parent_path().string().c_str());
}

}  // namespace setup

COstrelApp::COstrelApp() : CWinApp("Setup") {
    setup::UseSetupResources();
}

BOOL COstrelApp::InitInstance() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr);
    // The packages lie beside the launcher, wherever it was started from.
    folder_ = setup::ExecutableFolder();

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = 0xFF;
    ::InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey("Local AppWizard-Generated Applications");

    COstrelDlg dialog(folder_);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    // The dialog is a local, so the pointer is cleared before it dangles.
    m_pMainWnd = nullptr;
    // FALSE makes MFC skip the message loop and exit.
    return FALSE;
}

int COstrelApp::ExitInstance() {
    Gdiplus::GdiplusShutdown(gdiplusToken_);
    return CWinApp::ExitInstance();
}
