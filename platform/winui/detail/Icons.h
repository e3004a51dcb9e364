#pragma once

// What HICON and HCURSOR point at.

#include "winui/WinDef.h"

#include <QCursor>
#include <QIcon>
#include <QPoint>

class QPainter;
class QRect;

struct HICON__ {
    QIcon icon;
    QCursor cursor;
    QPoint hotSpot;
    QSize size;
    bool shared = false;  // loaded by id: lives as long as the program, DestroyIcon ignores it
};

namespace winui::detail {
bool IsLiveIcon(HICON icon);
void DrawIconAt(QPainter& painter, HICON icon, const QRect& rect);
QCursor CursorOf(HCURSOR cursor);
HCURSOR StandardCursor(UINT id);
}  // namespace winui::detail
