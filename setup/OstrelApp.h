#pragma once

// COstrelApp: the installer launcher. It remembers the folder it was started from (its own
// executable's) and shows the launcher dialog; the program ends with the dialog.

#include "winui/GdiPlus.h"
#include "winui/WinUI.h"

class COstrelApp : public CWinApp {
public:
    COstrelApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

    const CString& Folder() const { return folder_; }

private:
    ULONG_PTR gdiplusToken_ = 0;
    CString folder_;
};

namespace setup {
// The resources of the launcher: its module's, before the shared ones.
void UseSetupResources();
// The folder of the running executable, where the medium's packages lie beside it.
CString ExecutableFolder();
}  // namespace setup
