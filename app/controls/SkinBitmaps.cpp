/*
 * Hands out cached bitmap handles, measures them and copies parts of them to a DC. The handles are
 * shared, so a caller must not delete one: later calls return it again.
 */
#include "controls/SkinBitmaps.h"

#include "winui/DC.h"
#include "winui/Gdi.h"
#include "winui/GdiObject.h"

#include <map>

HBITMAP SkinBitmap(UINT id) {
    static std::map<UINT, HBITMAP> loaded;  // GUI thread; absent ids are not kept
    auto found = loaded.find(id);
    if (found != loaded.end()) {
        return found->second;
    }
    HBITMAP bitmap = ::LoadBitmap(nullptr, MAKEINTRESOURCE(id));
    // A failed load is retried on the next call for that id.
    if (bitmap != nullptr) {
        loaded.emplace(id, bitmap);
    }
    return bitmap;
}

SIZE SkinBitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    if (bitmap == nullptr || ::GetObject(bitmap, sizeof info, &info) == 0) {
        return SIZE{0, 0};
    }
    return SIZE{info.bmWidth, info.bmHeight};
}

void StretchSkinBitmap(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int sourceX,
                       int sourceY, int sourceWidth, int sourceHeight) {
    if (dc == nullptr || bitmap == nullptr) {
        return;
    }
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    // Equal sizes need no scaling, so a plain copy is enough. Afterwards the bitmap is deselected
    // before the DC goes, because it can be in one memory DC at a time.
    if (width == sourceWidth && height == sourceHeight) {
        ::BitBlt(dc, x, y, width, height, memory, sourceX, sourceY, SRCCOPY);
    } else {
        ::StretchBlt(dc, x, y, width, height, memory, sourceX, sourceY, sourceWidth, sourceHeight,
                     SRCCOPY);
    }
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
}
