// Device contexts and CDC's state: lifetime, save and restore, objects, attributes, clipping.

#include "winui/DC.h"

#include "winui/Dib.h"
#include "winui/User32.h"
#include "winui/detail/DeviceContext.h"
#include "winui/detail/DrawingInternal.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

using winui::AsBitmap;
using winui::AsRegion;
using winui::BitmapObject;
using winui::RegionObject;
using winui::detail::DcTarget;
using namespace winui::detail::drawing;

namespace {

// Each HDC__ enters this set in its constructor and leaves it in its destructor, so membership
// tells whether a handle still names a DC without reading through the pointer.
struct DcTable {
    std::mutex lock;  // guards live
    std::unordered_set<const HDC__*> live;
};

DcTable& Table() {
    // Allocated once and never freed, so a DC destroyed while static objects are torn down at exit
    // still finds a valid set and mutex.
    static DcTable* table = new DcTable;
    return *table;
}

// The target may be null here: CreateCompatibleDC needs the DC's address before it can build the
// target that points back to it.
HDC__* NewDc(DcTarget* target, bool memory) {
    auto* dc = new HDC__;
    dc->target = target;
    dc->memory = memory;
    return dc;
}

// The 1 x 1 monochrome bitmap a new memory DC holds.
HGDIOBJ DefaultBitmap() {
    // Built on first use and shared by all memory DCs. The stock mark makes SelectObject and
    // RestoreDC leave selectedInto alone, so many DCs can hold this bitmap at the same time.
    static HGDIOBJ bitmap = [] {
        HGDIOBJ made = CreateBitmap(1, 1, 1, 1, nullptr);
        made->MarkStock();
        return made;
    }();
    return bitmap;
}

// Looks the bitmap up through the DC on every call instead of keeping a pointer to it, so
// selecting or restoring another bitmap redirects drawing without a new target.
class BitmapTarget final : public DcTarget {
public:
    explicit BitmapTarget(HDC__* dc) : dc_(dc) {}
    QImage* Pixels() override {
        auto* bitmap = AsBitmap(dc_->state.bitmap);
        return bitmap != nullptr ? &bitmap->image : nullptr;
    }
    // A DIB section's pixels are the caller's bytes: read them first, write them back after.
    void Begin() override {
        if (BitmapObject* bitmap = AsBitmap(dc_->state.bitmap)) {
            bitmap->ReadDibBits();
        }
        // Cleared at the start of each drawing step, so End writes the pixels back only if Touched
        // was called since this Begin.
        touched_ = false;
    }
    void Touched(const QRect&) override { touched_ = true; }
    void End() override {
        BitmapObject* bitmap = AsBitmap(dc_->state.bitmap);
        if (bitmap != nullptr && touched_) {
            bitmap->WriteDibBits();
        }
    }

private:
    HDC__* dc_;
    bool touched_ = false;
};

// Draws into an image it does not own. The image must outlive the DC, because only the pointer is
// kept.
class ImageTarget final : public DcTarget {
public:
    ImageTarget(QImage* image, std::function<void(const QRect&)> touched)
        : image_(image), touched_(std::move(touched)) {}
    QImage* Pixels() override { return image_; }
    void Touched(const QRect& rect) override {
        // The callback is optional, and calling an empty std::function would throw.
        if (touched_) {
            touched_(rect);
        }
    }

private:
    QImage* image_;
    std::function<void(const QRect&)> touched_;
};

// The clip region as the DC's own clip, or the whole surface when none is selected.
QRegion ClipOrBounds(HDC__* dc) {
    // hasClip is kept apart from the region itself because an empty region is a real clip that
    // lets nothing through, while no clip at all means the full bounds.
    if (dc->state.hasClip) {
        return dc->state.clip;
    }
    return dc->target != nullptr ? dc->target->Bounds() : QRegion();
}

// Turns a region into the Win32 result code that the clipping methods return. A rectangle with a
// hole in its middle is stored as several rectangles, so it counts as COMPLEXREGION.
int RegionKind(const QRegion& region) {
    if (region.isEmpty()) {
        return NULLREGION;
    }
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

// Starts with stock pen, brush and font, so drawing and the first SelectObject have valid objects
// to work with. The stock objects are fetched before the lock is taken, which keeps the locked
// part down to the insertion.
HDC__::HDC__() {
    state.pen = GetStockObject(BLACK_PEN);
    state.brush = GetStockObject(WHITE_BRUSH);
    state.font = GetStockObject(SYSTEM_FONT);
    DcTable& table = Table();
    std::lock_guard guard(table.lock);
    table.live.insert(this);
}

HDC__::~HDC__() {
    {
        // The handle leaves the table first, so a lookup made during the rest of the teardown
        // already sees it as dead. The inner scope releases the lock before other objects are
        // touched.
        DcTable& table = Table();
        std::lock_guard guard(table.lock);
        table.live.erase(this);
    }
    // The DC does not own its bitmap. It only gives up its claim, so that another memory DC can
    // select the bitmap afterwards.
    if (BitmapObject* bitmap = AsBitmap(state.bitmap); bitmap && bitmap->selectedInto == this) {
        bitmap->selectedInto = nullptr;
    }
    if (ownsTarget) {
        delete target;
    }
    // The owning wrapper outlives this DC and must not keep a dangling handle.
    if (owner != nullptr) {
        owner->m_hDC = nullptr;
        owner->m_hAttribDC = nullptr;
    }
    if (temporary != nullptr) {
        // With m_hDC cleared, the wrapper's destructor does nothing. Otherwise it would look up
        // and write to the DC that is being destroyed.
        temporary->m_hDC = nullptr;
        delete temporary;
    }
}

namespace winui::detail {

// The pointer is only compared with the table's entries, never followed, so a handle to a deleted
// DC can be passed in.
bool IsLiveDC(HDC hdc) {
    if (hdc == nullptr) {
        return false;
    }
    DcTable& table = Table();
    std::lock_guard guard(table.lock);
    return table.live.count(hdc) != 0;
}

// The DC is marked as not being a memory DC, so SelectObject refuses bitmaps for it and drawing
// stays on the given target.
HDC CreateDcForTarget(DcTarget* target, QPoint imageOrigin) {
    HDC__* dc = NewDc(target, false);
    dc->imageOrigin = imageOrigin;
    return dc;
}

}  // namespace winui::detail

namespace winui {

HDC CreateDcForImage(QImage* image, std::function<void(const QRect&)> touched) {
    return NewDc(new ImageTarget(image, std::move(touched)), false);
}

}  // namespace winui

// ---- Win32 DC lifetime -------------------------------------------------------------------

HDC CreateCompatibleDC(HDC) {
    // The source DC is ignored, since every memory DC starts with the same 1 x 1 bitmap. The
    // target is attached in a second step because it needs the DC's address.
    HDC__* dc = NewDc(nullptr, true);
    dc->target = new BitmapTarget(dc);
    dc->state.bitmap = DefaultBitmap();
    return dc;
}

BOOL DeleteDC(HDC handle) {
    HDC__* dc = Live(handle);
    if (dc == nullptr) {
        return FALSE;
    }
    delete dc;
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
    // As on Win32, a memory DC that still holds its monochrome default bitmap makes
    // monochrome bitmaps.
    HDC__* dc = Live(handle);
    // A fresh memory DC holds the 1-bit default bitmap and so yields 1-bit bitmaps; once a 32-bit
    // bitmap is selected, the same call yields 32-bit ones. A null handle or a DC that is not a
    // memory DC gives 32 bits.
    if (dc != nullptr && dc->memory) {
        auto* current = AsBitmap(dc->state.bitmap);
        if (current != nullptr && current->bitsPixel == 1) {
            return CreateBitmap(width, height, 1, 1, nullptr);
        }
    }
    return CreateBitmap(width, height, 1, 32, nullptr);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc != nullptr ? dc->m_hDC : nullptr, width, height));
}

// ---- CDC ---------------------------------------------------------------------------------

CDC::~CDC() {
    if (m_hDC != nullptr) {
        // A temporary wrapper only unlinks itself and leaves the DC alive. Any other wrapper is
        // taken to own the DC and deletes it, so an object that merely borrows a handle must clear
        // m_hDC before it gets here.
        HDC__* dc = Live(m_hDC);
        if (dc != nullptr && dc->temporary == this) {
            dc->temporary = nullptr;
        } else if (dc != nullptr) {
            // Cleared before the deletion so that the DC's destructor does not write back into
            // this wrapper while it is being destroyed.
            dc->owner = nullptr;
            ::DeleteDC(m_hDC);
        }
        m_hDC = nullptr;
    }
}

// Makes this object the owner, so its destructor deletes the DC unless Detach is called first. A
// dead handle fails and leaves the object unchanged.
BOOL CDC::Attach(HDC handle) {
    HDC__* dc = Live(handle);
    if (dc == nullptr) {
        return FALSE;
    }
    m_hDC = handle;
    m_hAttribDC = handle;
    dc->owner = this;
    return TRUE;
}

HDC CDC::Detach() {
    HDC handle = m_hDC;
    // The link is cut only when it points here, so detaching a borrowed handle does not take the
    // DC away from its real owner.
    if (HDC__* dc = Live(handle); dc != nullptr && dc->owner == this) {
        dc->owner = nullptr;
    }
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return handle;
}

// Prefers the owning wrapper. Otherwise it makes one temporary wrapper, cached on the DC, so
// repeated calls return the same pointer until the DC is deleted and the wrapper with it.
CDC* CDC::FromHandle(HDC handle) {
    HDC__* dc = Live(handle);
    if (dc == nullptr) {
        return nullptr;
    }
    if (dc->owner != nullptr) {
        return dc->owner;
    }
    if (dc->temporary == nullptr) {
        dc->temporary = new CDC;
        dc->temporary->m_hDC = handle;
        dc->temporary->m_hAttribDC = handle;
    }
    return dc->temporary;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    return Attach(::CreateCompatibleDC(dc != nullptr ? dc->m_hDC : nullptr));
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) {
        return FALSE;
    }
    // The handle is copied and both sides of the link are cleared before the deletion, so neither
    // the DC's destructor nor this object's own destructor acts on it again.
    HDC handle = m_hDC;
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    if (HDC__* dc = Live(handle); dc != nullptr && dc->owner == this) {
        dc->owner = nullptr;
    }
    return ::DeleteDC(handle);
}

int CDC::SaveDC() {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return 0;
    }
    // Copies the whole state and returns the new depth, so the first save returns 1. Zero is left
    // to mean failure.
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL CDC::RestoreDC(int saved) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || dc->saved.empty()) {
        return FALSE;
    }
    const int count = static_cast<int>(dc->saved.size());
    // Positive levels count from 1, negative ones back from the latest. With three saves, -1 gives
    // index 2 and 1 gives index 0, while 0 gives -1 and is refused.
    const int index = saved < 0 ? count + saved : saved - 1;
    if (index < 0 || index >= count) {
        return FALSE;
    }
    const HGDIOBJ oldBitmap = dc->state.bitmap;
    dc->state = dc->saved[static_cast<std::size_t>(index)];
    // Drops the restored level together with those saved after it. Restoring index 0 of three
    // leaves no saved states.
    dc->saved.resize(static_cast<std::size_t>(index));
    // Copying the state changes the bitmap without going through SelectObject, so the selectedInto
    // marks are moved by hand. The outgoing bitmap is released only if this DC holds it.
    if (dc->memory && dc->state.bitmap != oldBitmap) {
        if (auto* old = AsBitmap(oldBitmap); old && old->selectedInto == dc) {
            old->selectedInto = nullptr;
        }
        if (auto* now = AsBitmap(dc->state.bitmap); now && !now->IsStock()) {
            now->selectedInto = dc;
        }
    }
    return TRUE;
}

int CDC::GetDeviceCaps(int index) const {
    HDC__* dc = Live(m_hDC);
    // The size comes from the pixels the DC currently draws on, so for a memory DC HORZRES and
    // VERTRES report the selected bitmap and change with it.
    QImage* image = dc != nullptr && dc->target != nullptr ? dc->target->Pixels() : nullptr;
    switch (index) {
        case HORZRES:
            return image != nullptr ? image->width() : 0;
        case VERTRES:
            return image != nullptr ? image->height() : 0;
        case BITSPIXEL:
            return image != nullptr && winui::raster::IsMono(*image) ? 1 : 32;
        case PLANES:
            return 1;
        case NUMCOLORS:
            return -1;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        default:
            return 0;
    }
}

// ---- objects -----------------------------------------------------------------------------

HGDIOBJ CDC::SelectObject(HGDIOBJ handle) {
    HDC__* dc = Live(m_hDC);
    // The liveness test must come first, because the switch below reads the object's kind through
    // the handle.
    if (dc == nullptr || !winui::IsLiveGdiObject(handle)) {
        return nullptr;
    }
    HGDIOBJ old = nullptr;
    switch (handle->kind()) {
        case winui::GdiObject::Kind::Pen:
            old = dc->state.pen;
            dc->state.pen = handle;
            return old;
        case winui::GdiObject::Kind::Brush:
            old = dc->state.brush;
            dc->state.brush = handle;
            return old;
        case winui::GdiObject::Kind::Font:
            old = dc->state.font;
            dc->state.font = handle;
            return old;
        case winui::GdiObject::Kind::Bitmap: {
            if (!dc->memory) {
                return nullptr;
            }
            auto* bitmap = static_cast<BitmapObject*>(handle);
            // Selecting a bitmap again into the DC that already holds it is allowed; only a claim
            // by a different DC is refused.
            if (bitmap->selectedInto != nullptr && bitmap->selectedInto != dc) {
                return nullptr;  // a bitmap is in one memory DC at a time
            }
            old = dc->state.bitmap;
            // The old bitmap is released before the new one is claimed. If both are the same
            // bitmap, the reverse order would leave it unclaimed although it is still selected.
            if (BitmapObject* previous = AsBitmap(old);
                previous != nullptr && previous->selectedInto == dc) {
                previous->selectedInto = nullptr;
            }
            if (!bitmap->IsStock()) {
                bitmap->selectedInto = dc;
            }
            dc->state.bitmap = handle;
            return old;
        }
        // A region becomes the clip, not a selected object, so there is no previous object to
        // return. The CRgn overload is the one that reports the resulting region kind.
        case winui::GdiObject::Kind::Region:
            ::SelectClipRgn(m_hDC, handle);
            return nullptr;
        default:
            return nullptr;
    }
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
    if (object == nullptr) {
        return nullptr;
    }
    return CGdiObject::FromHandle(SelectObject(object->m_hObject));
}

CPen* CDC::SelectObject(CPen* pen) {
    return pen != nullptr ? CPen::FromHandle(SelectObject(pen->m_hObject)) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    return brush != nullptr ? CBrush::FromHandle(SelectObject(brush->m_hObject)) : nullptr;
}

CFont* CDC::SelectObject(CFont* font) {
    return font != nullptr ? CFont::FromHandle(SelectObject(font->m_hObject)) : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return bitmap != nullptr ? CBitmap::FromHandle(SelectObject(bitmap->m_hObject)) : nullptr;
}

int CDC::SelectObject(CRgn* region) {
    return SelectClipRgn(region);
}

CGdiObject* CDC::SelectStockObject(int index) {
    return CGdiObject::FromHandle(SelectObject(GetStockObject(index)));
}

CPen* CDC::GetCurrentPen() const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr ? CPen::FromHandle(dc->state.pen) : nullptr;
}

CBrush* CDC::GetCurrentBrush() const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr ? CBrush::FromHandle(dc->state.brush) : nullptr;
}

CFont* CDC::GetCurrentFont() const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr ? CFont::FromHandle(dc->state.font) : nullptr;
}

CBitmap* CDC::GetCurrentBitmap() const {
    HDC__* dc = Live(m_hDC);
    // Only memory DCs have a selected bitmap to report; others answer null.
    return dc != nullptr && dc->memory ? CBitmap::FromHandle(dc->state.bitmap) : nullptr;
}

// ---- attributes --------------------------------------------------------------------------

#define WINUI_DC_SETTER(Name, Field, Type, Bad)       \
    Type CDC::Set##Name(Type value) {                 \
        HDC__* dc = Live(m_hDC);                      \
        if (dc == nullptr) {                          \
            return Bad;                               \
        }                                             \
        Type old = dc->state.Field;                   \
        dc->state.Field = value;                      \
        return old;                                   \
    }                                                 \
    Type CDC::Get##Name() const {                     \
        HDC__* dc = Live(m_hDC);                      \
        return dc != nullptr ? dc->state.Field : Bad; \
    }

// Each line expands to a setter that returns the previous value and a getter. Without a live DC
// both return the last argument. Values are stored as given, with no range check.
WINUI_DC_SETTER(TextColor, textColour, COLORREF, CLR_INVALID)
WINUI_DC_SETTER(BkColor, bkColour, COLORREF, CLR_INVALID)
WINUI_DC_SETTER(BkMode, bkMode, int, 0)
WINUI_DC_SETTER(ROP2, rop2, int, 0)
WINUI_DC_SETTER(StretchBltMode, stretchMode, int, 0)
WINUI_DC_SETTER(TextAlign, textAlign, UINT, 0)
WINUI_DC_SETTER(TextCharacterExtra, charExtra, int, 0)
#undef WINUI_DC_SETTER

int CDC::SetMapMode(int) {
    // The requested mode is ignored. LPtoDP and DPtoLP only shift coordinates and never scale
    // them, which matches MM_TEXT.
    return MM_TEXT;
}

int CDC::GetMapMode() const {
    return MM_TEXT;
}

CPoint CDC::SetViewportOrg(int x, int y) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return CPoint();
    }
    const CPoint old(dc->state.viewportOrg);
    dc->state.viewportOrg = POINT{x, y};
    return old;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    // From an origin of (10, 20), an offset of (5, -5) stores (15, 15) and returns (10, 20).
    const CPoint old = GetViewportOrg();
    SetViewportOrg(old.x + dx, old.y + dy);
    return old;
}

CPoint CDC::GetViewportOrg() const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr ? CPoint(dc->state.viewportOrg) : CPoint();
}

CPoint CDC::SetWindowOrg(int x, int y) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return CPoint();
    }
    const CPoint old(dc->state.windowOrg);
    dc->state.windowOrg = POINT{x, y};
    return old;
}

CPoint CDC::OffsetWindowOrg(int dx, int dy) {
    const CPoint old = GetWindowOrg();
    SetWindowOrg(old.x + dx, old.y + dy);
    return old;
}

CPoint CDC::GetWindowOrg() const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr ? CPoint(dc->state.windowOrg) : CPoint();
}

CPoint CDC::SetBrushOrg(int x, int y) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return CPoint();
    }
    const CPoint old(dc->state.brushOrg);
    dc->state.brushOrg = POINT{x, y};
    return old;
}

void CDC::LPtoDP(LPPOINT points, int count) const {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || points == nullptr) {
        return;
    }
    // The conversion is a pure shift. With an offset of (3, 4) the point (1, 1) becomes (4, 5),
    // and DPtoLP subtracts the same offset to get back.
    const QPoint offset = Offset(dc);
    for (int i = 0; i < count; ++i) {
        points[i].x += offset.x();
        points[i].y += offset.y();
    }
}

void CDC::LPtoDP(LPRECT rect) const {
    // A RECT is four LONGs in the order left, top, right, bottom, so it can be handled as two
    // points, its top left and bottom right corners.
    LPtoDP(reinterpret_cast<LPPOINT>(rect), 2);
}

void CDC::DPtoLP(LPPOINT points, int count) const {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || points == nullptr) {
        return;
    }
    const QPoint offset = Offset(dc);
    for (int i = 0; i < count; ++i) {
        points[i].x -= offset.x();
        points[i].y -= offset.y();
    }
}

void CDC::DPtoLP(LPRECT rect) const {
    DPtoLP(reinterpret_cast<LPPOINT>(rect), 2);
}

// ---- clipping ----------------------------------------------------------------------------

int CDC::SelectClipRgn(CRgn* region) {
    return SelectClipRgn(region, RGN_COPY);
}

int CDC::SelectClipRgn(CRgn* region, int mode) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return RGN_ERROR;
    }
    RegionObject* object = region != nullptr ? AsRegion(region->m_hObject) : nullptr;
    if (object == nullptr) {
        // Only RGN_COPY gives a missing region a meaning, which is to remove the clip. The other
        // modes need a second operand and fail without changing anything.
        if (mode != RGN_COPY) {
            return RGN_ERROR;
        }
        dc->state.hasClip = false;  // no region: drawing reaches the whole surface again
        dc->state.clip = QRegion();
        return RegionKind(EffectiveClip(dc));
    }
    // Clip regions are in device coordinates, as on Win32.
    const QRegion given = object->region;
    // With no clip selected, the combining modes start from the whole surface. On a 100 x 100
    // surface, RGN_DIFF with the left 50 columns leaves the right 50.
    const QRegion current = ClipOrBounds(dc);
    switch (mode) {
        case RGN_COPY:
            dc->state.clip = given;
            break;
        case RGN_AND:
            dc->state.clip = current & given;
            break;
        case RGN_OR:
            dc->state.clip = current | given;
            break;
        case RGN_XOR:
            dc->state.clip = current ^ given;
            break;
        case RGN_DIFF:
            dc->state.clip = current - given;
            break;
        default:
            // Returns before hasClip is set, so an unknown mode leaves the DC's clip as it was.
            return RGN_ERROR;
    }
    dc->state.hasClip = true;
    return RegionKind(EffectiveClip(dc));
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return RGN_ERROR;
    }
    // The arguments are logical coordinates and are converted here, unlike the regions given to
    // SelectClipRgn, which are already in device coordinates.
    dc->state.clip = ClipOrBounds(dc) - QRegion(ToDevice(dc, left, top, right, bottom));
    dc->state.hasClip = true;
    return RegionKind(EffectiveClip(dc));
}

int CDC::ExcludeClipRect(LPCRECT rect) {
    return rect != nullptr ? ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom)
                           : RGN_ERROR;
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return RGN_ERROR;
    }
    dc->state.clip = ClipOrBounds(dc) & QRegion(ToDevice(dc, left, top, right, bottom));
    // Set even when the intersection is empty, so that rectangles which do not overlap clip
    // everything instead of falling back to the whole surface.
    dc->state.hasClip = true;
    return RegionKind(EffectiveClip(dc));
}

int CDC::IntersectClipRect(LPCRECT rect) {
    return rect != nullptr ? IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom)
                           : RGN_ERROR;
}

int CDC::OffsetClipRgn(int dx, int dy) {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr) {
        return RGN_ERROR;
    }
    // Without a selected clip there is nothing to move, and the whole surface stays drawable.
    if (dc->state.hasClip) {
        dc->state.clip.translate(dx, dy);
    }
    return RegionKind(EffectiveClip(dc));
}

int CDC::GetClipBox(LPRECT rect) const {
    HDC__* dc = Live(m_hDC);
    if (dc == nullptr || rect == nullptr) {
        return RGN_ERROR;
    }
    const QRegion clip = EffectiveClip(dc);
    // The box is shifted back to logical coordinates. Right and bottom are computed from the width
    // and height because QRect::right() is inclusive: for left 10 and width 5 it gives 14, where a
    // RECT needs 15.
    const QRect box = clip.boundingRect().translated(-Offset(dc));
    *rect = clip.isEmpty()
                ? RECT{0, 0, 0, 0}
                : RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    return RegionKind(clip);
}

BOOL CDC::PtVisible(int x, int y) const {
    HDC__* dc = Live(m_hDC);
    return dc != nullptr && EffectiveClip(dc).contains(ToDevice(dc, x, y)) ? TRUE : FALSE;
}

BOOL CDC::RectVisible(LPCRECT rect) const {
    HDC__* dc = Live(m_hDC);
    // Any overlap with the clip is enough; the rectangle need not be fully visible.
    return dc != nullptr && rect != nullptr && EffectiveClip(dc).intersects(ToDevice(dc, *rect))
               ? TRUE
               : FALSE;
}

// ---- CMemDC ------------------------------------------------------------------------------

CMemDC::CMemDC(CDC* dc, const CRect* rect) {
    CRect area;
    if (rect != nullptr) {
        area = *rect;
    } else if (dc != nullptr) {
        dc->GetClipBox(&area);
    }
    Start(dc, area);
}

CMemDC::CMemDC(CDC& dc, CWnd*) {
    CRect area;
    dc.GetClipBox(&area);
    Start(&dc, area);
}

void CMemDC::Start(CDC* dc, const CRect& rect) {
    original_ = dc;
    rect_ = rect;
    // The tests run in this order so that no memory DC is made for a null DC or an empty
    // rectangle.
    if (dc == nullptr || rect.IsRectEmpty() || !CreateCompatibleDC(dc)) {
        // Nothing to buffer: draw straight into the original DC.
        if (dc != nullptr && !rect.IsRectEmpty()) {
            // The handle is borrowed without Attach, so the original DC keeps its owner. The
            // destructor has to clear it again.
            m_hDC = dc->m_hDC;
            m_hAttribDC = dc->m_hAttribDC;
        }
        return;
    }
    memory_ = true;
    bitmap_.CreateCompatibleBitmap(dc, rect.Width(), rect.Height());
    oldBitmap_ = SelectObject(&bitmap_);
    // Puts the rectangle's corner at the bitmap's origin, so callers draw with the original DC's
    // coordinates. For a rectangle starting at x = 100, logical x 100 lands in column 0.
    SetWindowOrg(rect.left, rect.top);
    // Pixels the caller never draws are copied back too, so they start out in the original DC's
    // background colour.
    FillSolidRect(&rect_, dc->GetBkColor());
}

CMemDC::~CMemDC() {
    if (memory_ && original_ != nullptr) {
        // Source and destination use the same coordinates because of the window origin set in
        // Start. The copy must come before the bitmap is deselected, and the old bitmap goes back
        // before the DC is deleted.
        original_->BitBlt(rect_.left, rect_.top, rect_.Width(), rect_.Height(), this, rect_.left,
                          rect_.top, SRCCOPY);
        SelectObject(oldBitmap_);
        DeleteDC();
    } else {
        // Left in place, the handle would make the base destructor treat this object as the owner
        // and delete the original's DC.
        m_hDC = nullptr;  // borrowed from the original DC
        m_hAttribDC = nullptr;
    }
}
