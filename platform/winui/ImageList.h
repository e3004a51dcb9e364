#pragma once

// CImageList: images of one size with transparency (ILC_MASK: from a mask colour or a mask
// bitmap), drawn into device contexts, and the drag image that follows the pointer.

#include "winui/CommCtrl.h"
#include "winui/DC.h"
#include "winui/Gdi.h"

#include <QImage>

#include <memory>
#include <vector>

class CWnd;
class CImageList;

// The image list behind an HIMAGELIST.
struct _IMAGELIST {
    int cx = 16;
    int cy = 16;
    UINT flags = 0;
    COLORREF background = 0xFFFFFFFF;  // CLR_NONE
    std::vector<QImage> images;        // premultiplied ARGB, cx x cy
    CImageList* wrapper = nullptr;     // what CImageList::FromHandle gave out
};
using HIMAGELIST = _IMAGELIST*;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
int ImageList_AddIcon(HIMAGELIST list, HICON icon);
BOOL ImageList_Remove(HIMAGELIST list, int index);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);

class CImageList {
public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = nullptr;
    operator HIMAGELIST() const { return m_hImageList; }  // NOLINT: as in MFC

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // A strip bitmap cut into images cx wide; pixels of the mask colour are transparent.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    BOOL DeleteImageList();
    int GetImageCount() const;
    BOOL GetIconSize(int* cx, int* cy) const;
    int Add(CBitmap* bitmap, CBitmap* mask);
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(HICON icon);
    BOOL Replace(int index, CBitmap* bitmap, CBitmap* mask);
    int Replace(int index, HICON icon);
    BOOL Remove(int index);
    BOOL SetImageCount(UINT count);
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const;
    BOOL Draw(CDC* dc, int index, POINT point, UINT style);

    // Drag images: the image follows the pointer over the screen while a drag lasts.
    BOOL BeginDrag(int index, CPoint hotSpot);
    static void EndDrag();
    static BOOL DragEnter(CWnd* lockWindow, CPoint point);
    static BOOL DragLeave(CWnd* lockWindow);
    static BOOL DragMove(CPoint point);
    static BOOL DragShowNolock(BOOL show);

    // For the other controls: the images (premultiplied ARGB) and their size.
    const QImage* ImageAt(int index) const;
    QSize ImageSize() const;
    static CImageList* FromHandle(HIMAGELIST list);
    BOOL Attach(HIMAGELIST list);
    HIMAGELIST Detach();

private:
    bool temporary_ = false;  // a FromHandle wrapper: the list owns it
};
