// CImageList and its drag image.

#include "winui/ImageList.h"

#include "winui/User32.h"
#include "winui/Wnd.h"
#include "winui/detail/Windows.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <set>

namespace {

// Keeps image lists as vectors of equally sized QImages, behind both the ImageList_ functions and
// CImageList. A handle is a raw pointer, so it is looked up among the live lists before use, and
// an unknown one makes the call fail. Bitmaps pass through Masked, which clears pixels, and
// AddStrip, which cuts them up; icons are scaled to fit. A CImageList owns its list, except for
// the wrapper from FromHandle, which the list owns. Dragging uses one shared DragState and runs
// from BeginDrag through DragEnter and DragMove to EndDrag.
constexpr COLORREF kNone = 0xFFFFFFFF;  // kNone

// A function-local static is built on first use, so lists can be created even while other static
// objects are being initialised.
std::set<HIMAGELIST>& Lists() {
    static std::set<HIMAGELIST> lists;  // live lists
    return lists;
}

// Compares the pointer without dereferencing it, so a handle that was already destroyed gives
// null.
HIMAGELIST Live(HIMAGELIST list) {
    return list != nullptr && Lists().count(list) != 0 ? list : nullptr;
}

// Turns the pixels of the mask colour (or the white pixels of a mask bitmap) transparent.
QImage Masked(const QImage& image, const QImage* mask, COLORREF maskColour, bool useMask) {
    // Works on 32-bit pixels so that each row can be read as QRgb. Writing to out leaves the
    // caller's image as it was.
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!useMask) {
        return out;
    }
    // COLORREF keeps red in its lowest byte and QRgb keeps blue there, so the key is rebuilt by
    // channel: 0x000080FF becomes 0xFFFF8000.
    const QRgb key = qRgb(GetRValue(maskColour), GetGValue(maskColour), GetBValue(maskColour));
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            bool transparent = false;
            if (mask != nullptr) {
                // A mask bitmap takes precedence over the colour. Pixels outside a mask smaller
                // than the image stay as they are.
                transparent = mask->valid(x, y) && (mask->pixel(x, y) & 0xffffffu) == 0xffffffu;
            } else if (maskColour != kNone) {
                transparent = (row[x] & 0xffffffu) == (key & 0xffffffu);
            }
            if (transparent) {
                // Premultiplied pixels need their colour cleared along with their alpha, so the
                // whole value becomes 0.
                row[x] = 0;
            }
        }
    }
    return out;
}

// State of the one drag in progress. A null image means no drag has begun, shown exists from the
// first DragEnter on, and a null lock means points are screen coordinates.
struct DragState {
    QImage image;
    QPoint hotSpot;
    QLabel* shown = nullptr;
    HWND lock = nullptr;
};

DragState& Drag() {
    static DragState drag;
    return drag;
}

// Returns the index of the first new image, or -1 if the strip is narrower than one image. With cx
// 16, a strip 50 wide gives images at 0, 16 and 32, and the last 2 columns are dropped. Rows
// missing below a low strip come out transparent.
int AddStrip(HIMAGELIST list, const QImage& masked) {
    const int first = static_cast<int>(list->images.size());
    // A strip holds as many images as fit across it.
    for (int x = 0; x + list->cx <= masked.width(); x += list->cx) {
        list->images.push_back(masked.copy(x, 0, list->cx, list->cy));
    }
    return static_cast<int>(list->images.size()) > first ? first : -1;
}

QImage IconFor(HIMAGELIST list, HICON icon) {
    const QImage image = winui::IconImage(icon);
    if (image.isNull()) {
        return {};
    }
    // Ignores the aspect ratio so that the result is exactly cx by cy, as every image in the list
    // has to be.
    return image.scaled(list->cx, list->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

// The last two parameters are unused, since the vector grows by itself.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
    // A width of 0 would keep the loop in AddStrip from ever advancing.
    if (cx <= 0 || cy <= 0) {
        return nullptr;
    }
    auto* list = new _IMAGELIST;
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    Lists().insert(list);
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST handle) {
    HIMAGELIST list = Live(handle);
    if (list == nullptr) {
        return FALSE;
    }
    // Unregistered before anything is freed, so that Live no longer accepts the handle during the
    // teardown.
    Lists().erase(list);
    // Pointers handed out by FromHandle end with the list. The wrapper is temporary, so its
    // destructor does not try to destroy the list again.
    if (list->wrapper != nullptr) {
        list->wrapper->m_hImageList = nullptr;
        delete list->wrapper;
    }
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST handle) {
    HIMAGELIST list = Live(handle);
    return list != nullptr ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy) {
    HIMAGELIST list = Live(handle);
    if (list == nullptr) {
        return FALSE;
    }
    if (cx != nullptr) {
        *cx = list->cx;
    }
    if (cy != nullptr) {
        *cy = list->cy;
    }
    return TRUE;
}

int ImageList_Add(HIMAGELIST handle, HBITMAP image, HBITMAP mask) {
    HIMAGELIST list = Live(handle);
    const QImage* pixels = winui::BitmapImage(image);
    if (list == nullptr || pixels == nullptr) {
        return -1;
    }
    const QImage* maskImage = winui::BitmapImage(mask);
    // The mask counts only if the list was created with ILC_MASK; otherwise the pixels go in
    // unchanged. kNone switches colour matching off.
    return AddStrip(list, Masked(*pixels, maskImage, kNone,
                                 (list->flags & ILC_MASK) != 0 && maskImage != nullptr));
}

int ImageList_AddMasked(HIMAGELIST handle, HBITMAP image, COLORREF mask) {
    HIMAGELIST list = Live(handle);
    const QImage* pixels = winui::BitmapImage(image);
    if (list == nullptr || pixels == nullptr) {
        return -1;
    }
    // A mask colour makes its pixels transparent whether or not the list has ILC_MASK.
    return AddStrip(list, Masked(*pixels, nullptr, mask, true));
}

int ImageList_ReplaceIcon(HIMAGELIST handle, int index, HICON icon) {
    HIMAGELIST list = Live(handle);
    if (list == nullptr) {
        return -1;
    }
    const QImage image = IconFor(list, icon);
    if (image.isNull()) {
        return -1;
    }
    // Index -1 appends and returns the new index; any other index must already exist.
    if (index == -1) {
        list->images.push_back(image);
        return static_cast<int>(list->images.size()) - 1;
    }
    if (index < 0 || index >= static_cast<int>(list->images.size())) {
        return -1;
    }
    list->images[static_cast<std::size_t>(index)] = image;
    return index;
}

int ImageList_AddIcon(HIMAGELIST list, HICON icon) {
    return ImageList_ReplaceIcon(list, -1, icon);
}

BOOL ImageList_Remove(HIMAGELIST handle, int index) {
    HIMAGELIST list = Live(handle);
    if (list == nullptr) {
        return FALSE;
    }
    if (index == -1) {
        list->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(list->images.size())) {
        return FALSE;
    }
    // Later images move down by one: after removing index 1, the former index 2 is index 1.
    list->images.erase(list->images.begin() + index);
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST handle, COLORREF colour) {
    HIMAGELIST list = Live(handle);
    if (list == nullptr) {
        // The same value as for a list without a background, so callers cannot tell a dead handle
        // from that.
        return kNone;
    }
    const COLORREF old = list->background;
    list->background = colour;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST handle) {
    HIMAGELIST list = Live(handle);
    return list != nullptr ? list->background : kNone;
}

BOOL ImageList_Draw(HIMAGELIST handle, int index, HDC dc, int x, int y, UINT style) {
    HIMAGELIST list = Live(handle);
    CDC* cdc = CDC::FromHandle(dc);
    if (list == nullptr || cdc == nullptr || index < 0 ||
        index >= static_cast<int>(list->images.size())) {
        return FALSE;
    }
    // This copy shares its pixels with the list until it is painted on, so the tint below does not
    // alter the stored image.
    QImage shown = list->images[static_cast<std::size_t>(index)];
    // ILD_NORMAL with a background colour fills the transparent pixels with it.
    if ((style & (ILD_TRANSPARENT | ILD_MASK)) == 0 && list->background != kNone) {
        QImage filled(shown.size(), QImage::Format_ARGB32_Premultiplied);
        filled.fill(QColor(GetRValue(list->background), GetGValue(list->background),
                           GetBValue(list->background)));
        QPainter painter(&filled);
        painter.drawImage(0, 0, shown);
        // Painting has to finish before filled is assigned to another image.
        painter.end();
        shown = filled;
    }
    if ((style & (ILD_BLEND25 | ILD_BLEND50)) != 0) {
        QPainter painter(&shown);
        // SourceAtop keeps the alpha of the image, so the tint colours its visible pixels and
        // leaves transparent ones clear.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
        QColor tint(GetRValue(highlight), GetGValue(highlight), GetBValue(highlight));
        // ILD_BLEND50 wins if both blend flags are set.
        tint.setAlphaF((style & ILD_BLEND50) != 0 ? 0.5 : 0.25);
        painter.fillRect(shown.rect(), tint);
    }
    const RECT rect{x, y, x + shown.width(), y + shown.height()};
    return cdc->DrawImage(shown, &rect);
}

CImageList::CImageList() = default;

// A temporary wrapper is deleted by ImageList_Destroy, which frees the list itself.
CImageList::~CImageList() {
    if (!temporary_) {
        DeleteImageList();
    }
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
    // The old list goes first, so after a failed creation the object holds none.
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList != nullptr;
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId)) {
        return FALSE;
    }
    // The pixels belong to bitmap, which therefore has to outlive both the height query and the
    // Add below.
    const QImage* image = winui::BitmapImage(bitmap.m_hObject);
    if (image == nullptr || !Create(cx, image->height(), ILC_COLOR24 | ILC_MASK, 0, grow)) {
        return FALSE;
    }
    return Add(&bitmap, mask) >= 0;
}

BOOL CImageList::DeleteImageList() {
    // Detaching first leaves no dead handle behind. For a FromHandle wrapper, ImageList_Destroy
    // also deletes this object, so no member may be used after that call.
    HIMAGELIST list = Detach();
    return list != nullptr && ImageList_Destroy(list);
}

// Takes live lists only. An ordinary CImageList destroys the attached list in its destructor
// unless Detach is called before.
BOOL CImageList::Attach(HIMAGELIST list) {
    if (Live(list) == nullptr) {
        return FALSE;
    }
    m_hImageList = list;
    return TRUE;
}

HIMAGELIST CImageList::Detach() {
    HIMAGELIST list = m_hImageList;
    m_hImageList = nullptr;
    return list;
}

int CImageList::GetImageCount() const {
    return ImageList_GetImageCount(m_hImageList);
}

BOOL CImageList::GetIconSize(int* cx, int* cy) const {
    return ImageList_GetIconSize(m_hImageList, cx, cy);
}

int CImageList::Add(CBitmap* bitmap, CBitmap* mask) {
    return ImageList_Add(m_hImageList, bitmap != nullptr ? bitmap->m_hObject : nullptr,
                         mask != nullptr ? mask->m_hObject : nullptr);
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
    return ImageList_AddMasked(m_hImageList, bitmap != nullptr ? bitmap->m_hObject : nullptr, mask);
}

int CImageList::Add(HICON icon) {
    return ImageList_AddIcon(m_hImageList, icon);
}

BOOL CImageList::Replace(int index, CBitmap* bitmap, CBitmap* mask) {
    HIMAGELIST list = Live(m_hImageList);
    if (list == nullptr || index < 0 || index >= GetImageCount()) {
        return FALSE;
    }
    // The scratch list has the same size and flags, so the bitmap is cut and masked exactly as in
    // ImageList_Add. Only its first image is used, and if adding fails the old image stays.
    HIMAGELIST scratch = ImageList_Create(list->cx, list->cy, list->flags, 1, 1);
    const bool added = ImageList_Add(scratch, bitmap != nullptr ? bitmap->m_hObject : nullptr,
                                     mask != nullptr ? mask->m_hObject : nullptr) >= 0;
    if (added) {
        list->images[static_cast<std::size_t>(index)] = scratch->images.front();
    }
    // Needed on both outcomes, as no CImageList owns the scratch list.
    ImageList_Destroy(scratch);
    return added ? TRUE : FALSE;
}

int CImageList::Replace(int index, HICON icon) {
    return ImageList_ReplaceIcon(m_hImageList, index, icon);
}

BOOL CImageList::Remove(int index) {
    return ImageList_Remove(m_hImageList, index);
}

BOOL CImageList::SetImageCount(UINT count) {
    HIMAGELIST list = Live(m_hImageList);
    if (list == nullptr) {
        return FALSE;
    }
    QImage blank(list->cx, list->cy, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    // A smaller count drops images from the end. Growing from 2 to 5 adds transparent images at
    // indexes 2, 3 and 4.
    list->images.resize(count, blank);
    return TRUE;
}

COLORREF CImageList::SetBkColor(COLORREF colour) {
    return ImageList_SetBkColor(m_hImageList, colour);
}

COLORREF CImageList::GetBkColor() const {
    return ImageList_GetBkColor(m_hImageList);
}

BOOL CImageList::Draw(CDC* dc, int index, POINT point, UINT style) {
    return dc != nullptr && ImageList_Draw(m_hImageList, index, dc->m_hDC, point.x, point.y, style);
}

const QImage* CImageList::ImageAt(int index) const {
    HIMAGELIST list = Live(m_hImageList);
    if (list == nullptr || index < 0 || index >= static_cast<int>(list->images.size())) {
        return nullptr;
    }
    // Points into the vector, so adding or removing images can invalidate it.
    return &list->images[static_cast<std::size_t>(index)];
}

QSize CImageList::ImageSize() const {
    HIMAGELIST list = Live(m_hImageList);
    return list != nullptr ? QSize(list->cx, list->cy) : QSize();
}

CImageList* CImageList::FromHandle(HIMAGELIST handle) {
    HIMAGELIST list = Live(handle);
    if (list == nullptr) {
        return nullptr;
    }
    // The wrapper is made once and kept, so repeated calls for a list return the same object.
    if (list->wrapper == nullptr) {
        list->wrapper = new CImageList;
        list->wrapper->m_hImageList = list;
        list->wrapper->temporary_ = true;
    }
    return list->wrapper;
}

BOOL CImageList::BeginDrag(int index, CPoint hotSpot) {
    const QImage* image = ImageAt(index);
    if (image == nullptr) {
        return FALSE;
    }
    // Clears what an earlier drag left, including its label, which would otherwise go on showing
    // the old picture.
    EndDrag();
    // DragState holds its own QImage, so the drag does not depend on the list staying unchanged.
    Drag().image = *image;
    Drag().hotSpot = QPoint(hotSpot.x, hotSpot.y);
    return TRUE;
}

// Also works with no drag in progress, because deleting a null label does nothing.
void CImageList::EndDrag() {
    DragState& drag = Drag();
    delete drag.shown;
    drag.shown = nullptr;
    drag.image = QImage();
    drag.lock = nullptr;
}

BOOL CImageList::DragEnter(CWnd* lockWindow, CPoint point) {
    DragState& drag = Drag();
    if (drag.image.isNull()) {
        return FALSE;
    }
    drag.lock = lockWindow != nullptr ? lockWindow->m_hWnd : nullptr;
    // The label is built once per drag; entering again after DragLeave only moves and shows it.
    if (drag.shown == nullptr) {
        // The label sits under the pointer, so it lets input through to the windows below, and it
        // must not take activation from them.
        drag.shown = new QLabel(
            nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
        drag.shown->setAttribute(Qt::WA_TranslucentBackground);
        drag.shown->setAttribute(Qt::WA_ShowWithoutActivating);
        QImage faded = drag.image;
        QPainter painter(&faded);
        // DestinationIn multiplies the image's alpha by the fill's: an opaque pixel drops from 255
        // to 160, and a transparent one stays clear.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(faded.rect(), QColor(0, 0, 0, 160));
        painter.end();
        drag.shown->setPixmap(QPixmap::fromImage(faded));
        drag.shown->resize(faded.size());
    }
    // Moved before it is shown, so it does not flash up at an old position.
    DragMove(point);
    drag.shown->show();
    return TRUE;
}

// Only hides the label. The drag itself goes on, and DragEnter or DragShowNolock can bring it
// back.
BOOL CImageList::DragLeave(CWnd*) {
    if (Drag().shown != nullptr) {
        Drag().shown->hide();
    }
    return TRUE;
}

BOOL CImageList::DragMove(CPoint point) {
    DragState& drag = Drag();
    if (drag.shown == nullptr) {
        return FALSE;
    }
    // The point is in the lock window's coordinates (its window rectangle), as on Win32.
    POINT screen = point;
    if (drag.lock != nullptr) {
        RECT window{0, 0, 0, 0};
        ::GetWindowRect(drag.lock, &window);
        screen.x += window.left;
        screen.y += window.top;
    }
    // The hot spot stays under the pointer: a window at (100, 50), a point of (30, 20) and a hot
    // spot of (8, 8) put the label at (122, 62).
    drag.shown->move(screen.x - drag.hotSpot.x(), screen.y - drag.hotSpot.y());
    return TRUE;
}

// Changes visibility only, and fails before the first DragEnter, when there is no label yet.
BOOL CImageList::DragShowNolock(BOOL show) {
    if (Drag().shown == nullptr) {
        return FALSE;
    }
    Drag().shown->setVisible(show != FALSE);
    return TRUE;
}
