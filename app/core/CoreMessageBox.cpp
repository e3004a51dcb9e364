#include "core/CoreMessageBox.h"

#include <QApplication>
#include <cstdio>

#include "winui/MessageBox.h"

bool HasWindowApplication() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void ShowCoreMessageBox(const char* text, const char* title) {
    // 0: the framework could not show it (its GUI thread is gone or not set up).
    if (HasWindowApplication() &&
        ::MessageBox(nullptr, text != nullptr ? text : "", title, MB_OK) > 0) {
        return;
    }
    std::fprintf(stderr, "%s%s%s\n", title != nullptr && *title ? title : "",
                 title != nullptr && *title ? ": " : "", text != nullptr ? text : "");
}
