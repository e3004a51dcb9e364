/*
 * Makes brushes, regions and stock objects, and keeps track of which handles may be used. A handle
 * is the object's own address: construction enters it in one locked, process-wide set, destruction
 * removes it, and the handle functions look there before they follow the pointer. CGdiObject sits
 * on top: Attach links an object and its owner both ways, and whichever goes first clears the
 * other's link. Stock and system colour brushes are made on first use, shared between callers, and
 * refused by DeleteObject.
 */
#include "GdiObject.h"

#include "User32.h"

#include <QPainterPath>
#include <QPolygon>

#include <array>
#include <mutex>
#include <unordered_set>

namespace winui::detail {
bool NotNull(const void* pointer);
HGDIOBJ MakeStockFont(int index);  // Font.cpp
HGDIOBJ MakeStockPen(int index);   // GdiObjects.cpp
}  // namespace winui::detail

namespace winui {

namespace {

struct LiveObjects {
    std::mutex lock;  // guards objects
    std::unordered_set<const GdiObject*> objects;
};

// The set is allocated once and not freed, so a global CBrush or CRgn destroyed at program exit
// still finds it and its mutex.
LiveObjects& Live() {
    static LiveObjects* live = new LiveObjects;
    return *live;
}

// Classic system colours.
constexpr std::array<COLORREF, 31> kSysColors = {
    RGB(200, 200, 200),  // SCROLLBAR
    RGB(58, 110, 165),   // BACKGROUND
    RGB(10, 36, 106),    // ACTIVECAPTION
    RGB(128, 128, 128),  // INACTIVECAPTION
    RGB(212, 208, 200),  // MENU
    RGB(255, 255, 255),  // WINDOW
    RGB(0, 0, 0),        // WINDOWFRAME
    RGB(0, 0, 0),        // MENUTEXT
    RGB(0, 0, 0),        // WINDOWTEXT
    RGB(255, 255, 255),  // CAPTIONTEXT
    RGB(212, 208, 200),  // ACTIVEBORDER
    RGB(212, 208, 200),  // INACTIVEBORDER
    RGB(128, 128, 128),  // APPWORKSPACE
    RGB(10, 36, 106),    // HIGHLIGHT
    RGB(255, 255, 255),  // HIGHLIGHTTEXT
    RGB(212, 208, 200),  // BTNFACE
    RGB(128, 128, 128),  // BTNSHADOW
    RGB(128, 128, 128),  // GRAYTEXT
    RGB(0, 0, 0),        // BTNTEXT
    RGB(212, 208, 200),  // INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // BTNHIGHLIGHT
    RGB(64, 64, 64),     // 3DDKSHADOW
    RGB(212, 208, 200),  // 3DLIGHT
    RGB(0, 0, 0),        // INFOTEXT
    RGB(255, 255, 225),  // INFOBK
    RGB(181, 181, 181),  // 25 (unused)
    RGB(0, 0, 128),      // HOTLIGHT
    RGB(166, 202, 240),  // GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // MENUHILIGHT
    RGB(212, 208, 200),  // MENUBAR
};

// QRegion stores a shape as rectangles, so their count tells the type: an L shape needs two and is
// complex.
int RegionType(const QRegion& region) {
    if (region.isEmpty()) {
        return NULLREGION;
    }
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Keeps the hollow flag and the QBrush in step, so code may test either to learn that nothing is
// painted.
BrushObject* MakeBrush(COLORREF color, bool hollow) {
    auto* brush = new BrushObject;
    brush->color = color;
    brush->hollow = hollow;
    brush->brush = hollow ? QBrush(Qt::NoBrush) : QBrush(ToQColor(color));
    return brush;
}

// Marks the brush as stock before handing it out, so that DeleteObject refuses it. An index that
// is no stock brush gives null.
HGDIOBJ MakeStock(int index) {
    GdiObject* object = nullptr;
    switch (index) {
        case WHITE_BRUSH:
            object = MakeBrush(RGB(255, 255, 255), false);
            break;
        case LTGRAY_BRUSH:
            object = MakeBrush(RGB(192, 192, 192), false);
            break;
        case GRAY_BRUSH:
            object = MakeBrush(RGB(128, 128, 128), false);
            break;
        case DKGRAY_BRUSH:
            object = MakeBrush(RGB(64, 64, 64), false);
            break;
        case BLACK_BRUSH:
            object = MakeBrush(RGB(0, 0, 0), false);
            break;
        case NULL_BRUSH:
            object = MakeBrush(0, true);
            break;
        default:
            return nullptr;
    }
    object->MarkStock();
    return object;
}

}  // namespace

// Registering in the base class makes an object of any kind a valid handle, with no step needed in
// the subclass.
GdiObject::GdiObject(Kind kind) : kind_(kind) {
    std::lock_guard guard(Live().lock);
    Live().objects.insert(this);
}

// The order matters. The address leaves the set first, and the lock is released before the wrapper
// is deleted, because the wrapper's destructor comes back through CGdiObject::DeleteObject to
// IsLiveGdiObject, which takes the same non-recursive mutex. That call finds the handle already
// gone and ends with FALSE instead of a second delete.
GdiObject::~GdiObject() {
    {
        std::lock_guard guard(Live().lock);
        Live().objects.erase(this);
    }
    // An owner can outlive its handle when ::DeleteObject is called directly; it is left with null
    // rather than a dead address.
    if (owner != nullptr) {
        owner->m_hObject = nullptr;
    }
    delete wrapper;
}

// Kinds without an override, such as brushes and regions, make GetObject return 0.
int GdiObject::Describe(int, void*) const {
    return 0;
}

// Compares addresses without reading through the handle, so one that has been deleted can still be
// tested. Callers must ask this before they touch a member.
bool IsLiveGdiObject(HGDIOBJ handle) {
    if (handle == nullptr) {
        return false;
    }
    std::lock_guard guard(Live().lock);
    return Live().objects.count(handle) != 0;
}

// COLORREF keeps red in the lowest byte, so 0x0000FF is pure red. The top byte is ignored and the
// result is opaque.
QColor ToQColor(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF FromQColor(const QColor& color) {
    return RGB(color.red(), color.green(), color.blue());
}

}  // namespace winui

// The 0 returned for an index outside 0 to 30 is also black, which the table contains, so the
// result alone does not reveal a bad index.
DWORD GetSysColor(int nIndex) {
    if (nIndex < 0 || nIndex >= static_cast<int>(winui::kSysColors.size())) {
        return 0;
    }
    return winui::kSysColors[static_cast<size_t>(nIndex)];
}

// Slots are filled on first request, under the lock, so two threads asking at once get the same
// object. When the maker returns null the slot stays empty and the next call tries again.
HGDIOBJ GetStockObject(int fnObject) {
    static std::mutex lock;
    static std::array<HGDIOBJ, 20> stock{};
    if (fnObject < 0 || fnObject >= static_cast<int>(stock.size())) {
        return nullptr;
    }
    std::lock_guard guard(lock);
    HGDIOBJ& slot = stock[static_cast<size_t>(fnObject)];
    if (slot == nullptr) {
        if (fnObject == DEFAULT_GUI_FONT || fnObject == ANSI_VAR_FONT || fnObject == SYSTEM_FONT) {
            slot = winui::detail::MakeStockFont(fnObject);
        } else if (fnObject == WHITE_PEN || fnObject == BLACK_PEN || fnObject == NULL_PEN ||
                   fnObject == 19 /* DC_PEN */) {
            slot = winui::detail::MakeStockPen(fnObject);
        } else {
            slot = winui::MakeStock(fnObject);
        }
    }
    return slot;
}

HBRUSH GetSysColorBrush(int nIndex) {
    static std::mutex lock;
    static std::array<HBRUSH, 31> brushes{};
    if (nIndex < 0 || nIndex >= static_cast<int>(brushes.size())) {
        return nullptr;
    }
    std::lock_guard guard(lock);
    HBRUSH& slot = brushes[static_cast<size_t>(nIndex)];
    if (slot == nullptr) {
        slot = winui::MakeBrush(GetSysColor(nIndex), false);
        // Callers share this one brush per index; without the stock mark, a DeleteObject by one of
        // them would take it from the others.
        slot->MarkStock();
    }
    return slot;
}

int GetObject(HGDIOBJ hgdiobj, int cbBuffer, LPVOID lpvObject) {
    if (!winui::IsLiveGdiObject(hgdiobj)) {
        return 0;
    }
    return hgdiobj->Describe(cbBuffer, lpvObject);
}

BOOL DeleteObject(HGDIOBJ hObject) {
    // Liveness comes first, because IsStock reads the object.
    if (!winui::IsLiveGdiObject(hObject) || hObject->IsStock()) {
        return FALSE;
    }
    delete hObject;
    return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return winui::MakeBrush(color, false);
}

// Right and bottom are exclusive, while a QRect made from two points includes both, hence the
// minus one: (10, 10, 30, 20) covers columns 10 to 29 and rows 10 to 19. Equal edges give a handle
// to an empty region, not null.
HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
    auto* region = new winui::RegionObject;
    QRect rect = QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)).normalized();
    if (x1 != x2 && y1 != y2) {
        region->region = QRegion(rect);
    }
    return region;
}

HRGN CreateRectRgnIndirect(const RECT* lprect) {
    return lprect ? CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom)
                  : nullptr;
}

HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2) {
    auto* region = new winui::RegionObject;
    region->region =
        QRegion(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)).normalized(), QRegion::Ellipse);
    return region;
}

// w and h are the full size of the corner ellipse and Qt takes radii, so a w of 10 rounds over 5
// pixels. The curve is then flattened to a polygon with whole-number points, which QRegion can be
// built from.
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
    auto* region = new winui::RegionObject;
    QPainterPath path;
    path.addRoundedRect(QRectF(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)).normalized()), w / 2.0,
                        h / 2.0);
    region->region = QRegion(path.toFillPolygon().toPolygon());
    return region;
}

// The destination must already be a region; its shape is replaced and its handle kept. It may also
// be one of the sources, since the result is computed before it is assigned. RGN_DIFF depends on
// the order, first minus second. RGN_COPY reads only the first source, so the second may be null.
// An unknown mode leaves the destination as it was.
int CombineRgn(HRGN hrgnDest, HRGN hrgnSrc1, HRGN hrgnSrc2, int fnCombineMode) {
    winui::RegionObject* dest = winui::AsRegion(hrgnDest);
    winui::RegionObject* a = winui::AsRegion(hrgnSrc1);
    winui::RegionObject* b = winui::AsRegion(hrgnSrc2);
    if (dest == nullptr || a == nullptr || (fnCombineMode != RGN_COPY && b == nullptr)) {
        return RGN_ERROR;
    }
    switch (fnCombineMode) {
        case RGN_AND:
            dest->region = a->region.intersected(b->region);
            break;
        case RGN_OR:
            dest->region = a->region.united(b->region);
            break;
        case RGN_XOR:
            dest->region = a->region.xored(b->region);
            break;
        case RGN_DIFF:
            dest->region = a->region.subtracted(b->region);
            break;
        case RGN_COPY:
            dest->region = a->region;
            break;
        default:
            return RGN_ERROR;
    }
    return winui::RegionType(dest->region);
}

// The region of CreateRectRgn(0, 0, 10, 10) contains (9, 9) but not (10, 10).
BOOL PtInRegion(HRGN hrgn, int x, int y) {
    winui::RegionObject* region = winui::AsRegion(hrgn);
    return region != nullptr && region->region.contains(QPoint(x, y));
}

int GetRgnBox(HRGN hrgn, LPRECT lprc) {
    winui::RegionObject* region = winui::AsRegion(hrgn);
    if (region == nullptr || lprc == nullptr) {
        return RGN_ERROR;
    }
    // QRect's right and bottom are the last pixels inside, so one is added to get exclusive edges
    // again: columns 10 to 29 come back as left 10, right 30.
    QRect box = region->region.boundingRect();
    *lprc = box.isEmpty() ? RECT{0, 0, 0, 0}
                          : RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    return winui::RegionType(region->region);
}

int OffsetRgn(HRGN hrgn, int x, int y) {
    winui::RegionObject* region = winui::AsRegion(hrgn);
    if (region == nullptr) {
        return RGN_ERROR;
    }
    region->region.translate(x, y);
    return winui::RegionType(region->region);
}

CGdiObject::~CGdiObject() {
    DeleteObject();
}

HGDIOBJ CGdiObject::GetSafeHandle() const {
    // A compiler may assume that this is not null and drop a direct comparison, so the test goes
    // through a separate function.
    return winui::detail::NotNull(this) ? m_hObject : nullptr;
}

// Returns the program's own CGdiObject when one is attached. Otherwise the handle keeps a single
// wrapper, so repeated calls give the same pointer until the handle is deleted. The wrapper's
// m_hObject is set directly because Attach would make it an owner.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject) {
    if (!winui::IsLiveGdiObject(hObject)) {
        return nullptr;
    }
    if (hObject->owner != nullptr) {
        return hObject->owner;
    }
    if (hObject->wrapper == nullptr) {
        auto* wrapper = new CGdiObject;
        wrapper->m_hObject = hObject;
        hObject->wrapper = wrapper;
    }
    return hObject->wrapper;
}

// Null is refused so that the Create methods can return this result as their own. A stock object
// records no owner, since several CGdiObjects may hold it at once and there is room for one.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (hObject == nullptr) {
        return FALSE;
    }
    m_hObject = hObject;
    if (winui::IsLiveGdiObject(hObject) && !hObject->IsStock()) {
        hObject->owner = this;
    }
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ handle = m_hObject;
    // A link to another owner is left alone. One that points here must be cleared, or ~GdiObject
    // would later write to a CGdiObject that may be gone.
    if (winui::IsLiveGdiObject(handle) && handle->owner == this) {
        handle->owner = nullptr;
    }
    m_hObject = nullptr;
    return handle;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr) {
        return FALSE;
    }
    // Detaching first empties this object whatever follows, and stops the handle's destructor from
    // writing back to it.
    HGDIOBJ handle = Detach();
    // A wrapper made by FromHandle does not own its handle.
    if (winui::IsLiveGdiObject(handle) && handle->wrapper == this) {
        return FALSE;
    }
    return ::DeleteObject(handle);
}

BOOL CGdiObject::CreateStockObject(int nIndex) {
    // Attach is not needed, as a stock handle takes no owner.
    m_hObject = ::GetStockObject(nIndex);
    return m_hObject != nullptr;
}

// The result may be a plain CGdiObject wrapper behind the cast, so CBrush must not gain data
// members of its own.
CBrush* CBrush::FromHandle(HBRUSH hBrush) {
    return static_cast<CBrush*>(CGdiObject::FromHandle(hBrush));
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    return Attach(::CreateSolidBrush(color));
}

BOOL CBrush::CreateSysColorBrush(int nIndex) {
    // The brush is shared stock, so destroying this CBrush leaves it in place.
    return Attach(::GetSysColorBrush(nIndex));
}

CRgn* CRgn::FromHandle(HRGN hRgn) {
    return static_cast<CRgn*>(CGdiObject::FromHandle(hRgn));
}

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) {
    return Attach(::CreateRectRgn(x1, y1, x2, y2));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) {
    return Attach(::CreateRectRgnIndirect(lpRect));
}

BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) {
    return Attach(::CreateEllipticRgn(x1, y1, x2, y2));
}

BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
    return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
}

// This region must hold a handle beforehand. A null pointer becomes a null handle, which gives
// RGN_ERROR except as the second source of RGN_COPY.
int CRgn::CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode) {
    return ::CombineRgn(m_hObject, pRgn1 ? pRgn1->m_hObject : nullptr,
                        pRgn2 ? pRgn2->m_hObject : nullptr, nCombineMode);
}

int CRgn::CopyRgn(CRgn* pRgnSrc) {
    return CombineRgn(pRgnSrc, nullptr, RGN_COPY);
}

BOOL CRgn::PtInRegion(int x, int y) const {
    return ::PtInRegion(m_hObject, x, y);
}

int CRgn::GetRgnBox(LPRECT lpRect) const {
    return ::GetRgnBox(m_hObject, lpRect);
}

// Changes the shape under the same handle, so others holding it see the new rectangle. Without a
// region handle nothing happens.
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) {
    if (winui::RegionObject* region = winui::AsRegion(m_hObject)) {
        region->region = QRegion(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)).normalized());
    }
}

int CRgn::OffsetRgn(int x, int y) {
    return ::OffsetRgn(m_hObject, x, y);
}
