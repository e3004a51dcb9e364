// winui-demo: a window-framework demo. "winui-demo --screenshot file.png" runs by itself and
// saves the screen while the worker's box is up.

#include "DemoDialog.h"

#include <cstring>
#include <string>

class CDemoApp : public CWinApp {
public:
    CDemoApp() : CWinApp("winui demo") {}
    std::string screenshotPath;

    BOOL InitInstance() override {
        CDemoDialog dialog(screenshotPath);
        m_pMainWnd = &dialog;
        dialog.DoModal();
        return FALSE;
    }
};

CDemoApp theApp;

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0) {
            theApp.screenshotPath = argv[i + 1];
        }
    }
    return AfxWinMain(argc, argv);
}
