/*
 * Registers the window classes built into the framework: it fills in the general-purpose "AfxWnd"
 * class itself, then calls one registration function after another for the dialog and the
 * controls.
 */
#include "HostWidget.h"
#include "WindowState.h"
#include "winui/User32.h"

namespace winui::detail {

void RegisterDialogClass();
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterComboBoxClass();
void RegisterCommonControlClasses();  // detail/ControlSupport.cpp
void RegisterCommonControls();        // detail/CommonControls.cpp

void RegisterBuiltInClasses() {
    WindowClass generic;
    generic.name = "AfxWnd";
    generic.classStyle = CS_DBLCLKS;
    generic.cursor = ::LoadCursor(nullptr, IDC_ARROW);
    generic.makeWidget = [](WindowState&, QWidget* parent) -> QWidget* {
        auto* widget = new WindowWidget(parent);
        // Tells Qt that the widget paints all its pixels, so Qt does not clear the area before a
        // paint event.
        widget->setAttribute(Qt::WA_OpaquePaintEvent);
        return widget;
    };
    RegisterWindowClass(std::move(generic));
    RegisterDialogClass();
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterEditClass();
    RegisterComboBoxClass();
    RegisterCommonControlClasses();
    RegisterCommonControls();
}

}  // namespace winui::detail
