#include "core/CoreMessageBox.h"

#include <cstdio>

void ShowCoreMessageBox(const char* text, const char* title) {
    std::fprintf(stderr, "%s%s%s\n", title != nullptr && *title ? title : "",
                 title != nullptr && *title ? ": " : "", text != nullptr ? text : "");
}
