#pragma once

// The resource registry: everything the program shows that is not code (string tables, dialog
// templates, menus, bitmaps, icons, cursors), compiled in with Qt's resource system and found
// by type and numeric id as ":/<TYPE>/<id>".

#include <QIcon>
#include <QImage>
#include <QPoint>

#include <cstddef>
#include <optional>
#include <string_view>

namespace winui {

// A resource compiled into the program: its bytes stay valid until the process ends.
struct ResourceData {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
};

// The module whose own resources come first: a program whose resources reuse ids of the shared
// ones (Setup) compiles them in as ":/<module>/<TYPE>/<id>" and names its module at start; every
// other id still comes from the shared resources. Empty (the default): the shared ones only.
void SetResourceModule(std::string_view module);

// Finds the resource of the given type ("LANG", "BITMAP", ...) and numeric id, the module's
// own first.
std::optional<ResourceData> FindResourceData(std::string_view type, unsigned id);

// Bitmap resource id (a .bmp); a null image when there is none or it does not decode.
QImage LoadBitmapResource(unsigned id);
// Icon resource id (a .ico with one or more sizes); a null icon when absent.
QIcon LoadIconResource(unsigned id);

struct CursorResource {
    QImage image;
    QPoint hotSpot;
};
// Cursor resource id (a .cur); nothing when absent or unreadable.
std::optional<CursorResource> LoadCursorResource(unsigned id);

}  // namespace winui
