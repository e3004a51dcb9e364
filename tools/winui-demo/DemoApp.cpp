// winui-demo: a window-framework demo. "winui-demo --screenshot file.png" runs by itself and
// saves the screen while the worker's box is up. "winui-demo --gallery [file.png]" shows every
// simple control kind and the drawing calls instead, saving the screen when a file is given;
// "winui-demo --complex [file.png]" the complex controls and a popup menu;
// "winui-demo --areas [file.png]" the program's channel grid, calendar, area editors and
// split picker; "winui-demo --skin [file.png]" the program's skin: tabs, image buttons, tiles
// and boxes; "winui-demo --skin lists [file.png]" its skinned lists, check tree, tab sheet,
// tabs, slider and scroll bars.

#include "AreasGallery.h"
#include "ComplexGallery.h"
#include "ControlsGallery.h"
#include "DemoDialog.h"
#include "ListsGallery.h"
#include "SkinGallery.h"

#include "winui/Menu.h"
#include "winui/User32.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTimer>

#include <cstring>
#include <string>

class CDemoApp : public CWinApp {
public:
    CDemoApp() : CWinApp("winui demo") {}
    std::string screenshotPath;
    bool gallery = false;
    std::string galleryShot;
    bool complex = false;
    std::string complexShot;
    bool areas = false;
    std::string areasShot;
    bool skin = false;
    bool skinLists = false;  // the lists page of the skin
    std::string skinShot;

    BOOL InitInstance() override {
#ifdef WINUI_DEMO_SKIN
        if (skin) {
            m_pMainWnd = skinLists ? demo::ShowListsGallery(20, 20) : demo::ShowSkinGallery(0, 0);
            if (m_pMainWnd != nullptr && !skinShot.empty()) {
                QTimer::singleShot(1500, [path = skinShot] {
                    QGuiApplication::primaryScreen()->grabWindow(0).save(
                        QString::fromStdString(path));
                    ::PostQuitMessage(0);
                });
            }
            return m_pMainWnd != nullptr;
        }
#endif
#ifdef WINUI_DEMO_AREAS
        if (areas) {
            m_pMainWnd = demo::ShowAreasGallery(20, 20);
            if (m_pMainWnd != nullptr && !areasShot.empty()) {
                QTimer::singleShot(1500, [path = areasShot] {
                    QGuiApplication::primaryScreen()->grabWindow(0).save(
                        QString::fromStdString(path));
                    ::PostQuitMessage(0);
                });
            }
            return m_pMainWnd != nullptr;
        }
#endif
        if (complex) {
            // The complex controls, then their popup menu; the screen is saved while it is up.
            m_pMainWnd = demo::ShowComplexGallery(20, 20);
            if (m_pMainWnd != nullptr && !complexShot.empty()) {
                CWnd* window = m_pMainWnd;
                QTimer::singleShot(800, [window, path = complexShot] {
                    QTimer::singleShot(700, [path] {
                        QGuiApplication::primaryScreen()->grabWindow(0).save(
                            QString::fromStdString(path));
                        ::EndMenu();
                        ::PostQuitMessage(0);
                    });
                    POINT at{300, 120};
                    window->ClientToScreen(&at);
                    demo::OpenGalleryMenu(window, at);
                });
            }
            return m_pMainWnd != nullptr;
        }
        if (gallery) {
            m_pMainWnd = demo::ShowControlsGallery(20, 20);
            if (m_pMainWnd != nullptr && !galleryShot.empty()) {
                QTimer::singleShot(1500, [path = galleryShot] {
                    QGuiApplication::primaryScreen()->grabWindow(0).save(
                        QString::fromStdString(path));
                    ::PostQuitMessage(0);
                });
            }
            return m_pMainWnd != nullptr;
        }
        CDemoDialog dialog(screenshotPath);
        m_pMainWnd = &dialog;
        dialog.DoModal();
        return FALSE;
    }
};

CDemoApp theApp;

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            theApp.screenshotPath = argv[i + 1];
        } else if (std::strcmp(argv[i], "--complex") == 0) {
            theApp.complex = true;
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                theApp.complexShot = argv[i + 1];
            }
        } else if (std::strcmp(argv[i], "--skin") == 0) {
            theApp.skin = true;
            if (i + 1 < argc && std::strcmp(argv[i + 1], "lists") == 0) {
                theApp.skinLists = true;
                ++i;
            }
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                theApp.skinShot = argv[i + 1];
            }
        } else if (std::strcmp(argv[i], "--areas") == 0) {
            theApp.areas = true;
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                theApp.areasShot = argv[i + 1];
            }
        } else if (std::strcmp(argv[i], "--gallery") == 0) {
            theApp.gallery = true;
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                theApp.galleryShot = argv[i + 1];
            }
        }
    }
    return AfxWinMain(argc, argv);
}
