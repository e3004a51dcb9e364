/*
 * Draws an image button and keeps its hover, check and default flags itself, since the system
 * control is made owner-drawn. PreSubclassWindow reads the button's type and then replaces it, so
 * it has to run before the first paint. Mouse, focus and check handlers change flags and
 * invalidate; DrawItem later derives the pressed, focused and disabled flags from the item state
 * and paints background, border, image and caption in that order. The images and the copy of the
 * parent's background are released through FreeImages and DropBackgroundCopy.
 */
#include "controls/ButtonST.h"

#include <QImage>

namespace {

constexpr DWORD kButtonTypeBits = 0x1F;
constexpr UINT kTooltipWidth = 400;

// A bitmap resource of the program at its own size, or null when there is none.
HBITMAP LoadBitmapById(UINT id) {
    if (id == 0) {
        return nullptr;
    }
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(id)) {
        return nullptr;
    }
    // Detach takes the handle from the local CBitmap, whose destructor would otherwise delete it;
    // the caller now owns it.
    return static_cast<HBITMAP>(bitmap.Detach());
}

// A monochrome mask of the image, white where it has the transparent colour; those pixels of
// the image itself become black, so that an AND of the mask and an OR of the image leave the
// background showing there.
HBITMAP BuildMask(HBITMAP image, COLORREF transparent) {
    winui::BitmapObject* bitmap = winui::AsBitmap(image);
    if (bitmap == nullptr || bitmap->image.isNull()) {
        return nullptr;
    }
    QImage& pixels = bitmap->image;
    if (pixels.format() != QImage::Format_RGB32) {
        pixels = pixels.convertToFormat(QImage::Format_RGB32);
    }
    HBITMAP mask = ::CreateBitmap(pixels.width(), pixels.height(), 1, 1, nullptr);
    winui::BitmapObject* maskBitmap = winui::AsBitmap(mask);
    if (maskBitmap == nullptr) {
        return nullptr;
    }
    // COLORREF is laid out as 0x00BBGGRR and QRgb as 0xAARRGGBB, so the key is rebuilt channel by
    // channel. qRgb sets alpha to 255, and the OR below gives each pixel the same before the
    // comparison: 0x00FF00FF becomes 0xFFFF00FF and matches the key of RGB(255, 0, 255).
    const QRgb key = qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent));
    for (int y = 0; y < pixels.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const bool clear = (line[x] | 0xFF000000u) == key;
            maskBitmap->image.setPixel(x, y, clear ? 1 : 0);
            if (clear) {
                line[x] = qRgb(0, 0, 0);
            }
        }
    }
    return mask;
}

// A grey copy of the image (0.299 R + 0.587 G + 0.114 B), the transparent colour kept.
HBITMAP GreyCopy(HBITMAP image, COLORREF transparent) {
    const QImage* source = winui::BitmapImage(image);
    if (source == nullptr || source->isNull()) {
        return nullptr;
    }
    QImage grey = source->convertToFormat(QImage::Format_RGB32);
    const QRgb key = qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent));
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            if ((line[x] | 0xFF000000u) == key) {
                continue;
            }
            const int g = static_cast<int>(0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) +
                                           0.114 * qBlue(line[x]));
            line[x] = qRgb(g, g, g);
        }
    }
    return winui::NewBitmapFromImage(grey);
}

bool BitmapSize(HBITMAP bitmap, int& width, int& height) {
    BITMAP info{};
    if (bitmap == nullptr || ::GetObject(bitmap, sizeof(info), &info) == 0) {
        return false;
    }
    width = info.bmWidth;
    height = info.bmHeight;
    return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CButtonST, CButton)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSELEAVE()
ON_WM_KILLFOCUS()
ON_WM_CANCELMODE()
ON_WM_ACTIVATE()
ON_WM_ENABLE()
ON_WM_GETDLGCODE()
ON_WM_SYSCOLORCHANGE()
ON_WM_CTLCOLOR_REFLECT()
ON_CONTROL_REFLECT_EX(BN_CLICKED, &CButtonST::OnClicked)
ON_MESSAGE(BM_SETSTYLE, &CButtonST::OnSetStyle)
ON_MESSAGE(BM_SETCHECK, &CButtonST::OnSetCheck)
ON_MESSAGE(BM_GETCHECK, &CButtonST::OnGetCheck)
END_MESSAGE_MAP()

CButtonST::CButtonST() {
    for (int index = 0; index < 6; ++index) {
        colours_[index] = ::GetSysColor(index % 2 == 0 ? COLOR_BTNFACE : COLOR_BTNTEXT);
    }
}

BOOL CButtonST::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                       UINT nID) {
    if (!CButton::Create(lpszCaption, dwStyle, rect, pParentWnd, nID)) {
        return FALSE;
    }
    PreSubclassWindow();
    return TRUE;
}

CButtonST::~CButtonST() {
    FreeImages();
    // The bitmap member is destroyed before the DC member that still holds it, so it has to be
    // selected out here first.
    DropBackgroundCopy();
    if (tooltip_.m_hWnd != nullptr) {
        tooltip_.DestroyWindow();
    }
}

void CButtonST::FreeImages() {
    for (IconImage& icon : icons_) {
        if (icon.icon != nullptr) {
            ::DestroyIcon(icon.icon);
        }
        icon = IconImage{};
    }
    for (BitmapImage& bitmap : bitmaps_) {
        if (bitmap.image != nullptr) {
            ::DeleteObject(bitmap.image);
        }
        if (bitmap.mask != nullptr) {
            ::DeleteObject(bitmap.mask);
        }
        bitmap = BitmapImage{};
    }
}

// Order matters: the old bitmap goes back into the DC, the DC is deleted, and the copy goes last,
// since GDI does not delete a selected bitmap. It also works on a half-made copy, which
// CaptureBackground has when a create call fails. The next transparent paint makes a new copy.
void CButtonST::DropBackgroundCopy() {
    if (backgroundDc_.m_hDC != nullptr) {
        if (backgroundPrevious_ != nullptr) {
            backgroundDc_.SelectObject(backgroundPrevious_);
        }
        backgroundDc_.DeleteDC();
    }
    backgroundPrevious_ = nullptr;
    backgroundBitmap_.DeleteObject();
}

void CButtonST::Repaint(BOOL repaint) {
    if (repaint && m_hWnd != nullptr) {
        Invalidate();
    }
}

DWORD CButtonST::SetBitmaps(UINT hotBitmapId, COLORREF hotTransparent, UINT normalBitmapId,
                            COLORREF normalTransparent) {
    return SetBitmaps(LoadBitmapById(hotBitmapId), hotTransparent, LoadBitmapById(normalBitmapId),
                      normalTransparent);
}

// The old images, icons included, go first, so the button holds bitmaps or icons but not both, and
// a handle it already holds must not be passed in again. A null bitmap is skipped and is no error:
// the version with resource ids therefore returns 0 when a resource is not found.
DWORD CButtonST::SetBitmaps(HBITMAP hotBitmap, COLORREF hotTransparent, HBITMAP normalBitmap,
                            COLORREF normalTransparent) {
    FreeImages();
    bitmaps_[0].image = hotBitmap;
    bitmaps_[0].transparent = hotTransparent;
    bitmaps_[1].image = normalBitmap;
    bitmaps_[1].transparent = normalTransparent;
    DWORD result = 0;
    for (BitmapImage& bitmap : bitmaps_) {
        if (bitmap.image == nullptr) {
            continue;
        }
        if (!BitmapSize(bitmap.image, bitmap.width, bitmap.height)) {
            result = 1;
            break;
        }
        bitmap.mask = BuildMask(bitmap.image, bitmap.transparent);
        if (bitmap.mask == nullptr) {
            result = 2;
            break;
        }
    }
    if (result != 0) {
        FreeImages();
    }
    Repaint(TRUE);
    return result;
}

DWORD CButtonST::SetIcon(UINT hotIconId, UINT normalIconId) {
    FreeImages();
    const UINT ids[2] = {hotIconId, normalIconId};
    for (int index = 0; index < 2; ++index) {
        if (ids[index] == 0) {
            continue;
        }
        HICON icon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(ids[index]));
        ICONINFO info{};
        if (icon == nullptr || !::GetIconInfo(icon, &info)) {
            FreeImages();
            Repaint(TRUE);
            return 1;
        }
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
        icons_[index].icon = icon;
        icons_[index].width = static_cast<int>(info.xHotspot * 2);
        icons_[index].height = static_cast<int>(info.yHotspot * 2);
    }
    Repaint(TRUE);
    return 0;
}

void CButtonST::SetShowText(BOOL show) {
    showText_ = show;
    Repaint(TRUE);
}

DWORD CButtonST::SetAlign(BYTE alignment, BOOL repaint) {
    if (alignment > 3) {
        return 4;
    }
    alignment_ = alignment;
    Repaint(repaint);
    return 0;
}

DWORD CButtonST::SetColor(BYTE index, COLORREF colour, BOOL repaint) {
    if (index > 5) {
        return 3;
    }
    colours_[index] = colour;
    Repaint(repaint);
    return 0;
}

DWORD CButtonST::DrawBorder(BOOL enable, BOOL repaint) {
    drawBorder_ = enable;
    Repaint(repaint);
    return 0;
}

void CButtonST::DrawTransparent(BOOL repaint) {
    transparent_ = TRUE;
    DropBackgroundCopy();
    Repaint(repaint);
}

// Created on first need, from PreTranslateMessage or SetTooltipText, and switched off so that no
// empty tip shows before a text is set. Setting a maximum width also lets a long text break into
// lines.
void CButtonST::MakeTooltip() {
    if (tooltip_.m_hWnd != nullptr || m_hWnd == nullptr) {
        return;
    }
    tooltip_.Create(this);
    tooltip_.Activate(FALSE);
    tooltip_.SetMaxTipWidth(kTooltipWidth);
}

void CButtonST::SetTooltipText(LPCTSTR text, BOOL activate) {
    if (text == nullptr) {
        return;
    }
    MakeTooltip();
    if (tooltip_.m_hWnd == nullptr) {
        return;
    }
    if (tooltip_.GetToolCount() == 0) {
        CRect client;
        GetClientRect(&client);
        tooltip_.AddTool(this, text, &client, 1);
    }
    tooltip_.UpdateTipText(text, this, 1);
    tooltip_.Activate(activate);
}

void CButtonST::SetCheckState(int state, BOOL repaint) {
    if (!checkBox_) {
        return;
    }
    checked_ = state != 0 ? 1 : 0;
    Repaint(repaint);
}

int CButtonST::GetCheckState() const {
    return checked_;
}

BOOL CButtonST::PreTranslateMessage(MSG* pMsg) {
    MakeTooltip();
    if (tooltip_.m_hWnd != nullptr) {
        tooltip_.RelayEvent(pMsg);
    }
    return CButton::PreTranslateMessage(pMsg);
}

void CButtonST::PreSubclassWindow() {
    // The type has to be read before ModifyStyle overwrites it with BS_OWNERDRAW. Bit 2 is set in
    // BS_CHECKBOX (2) and BS_AUTOCHECKBOX (3) but not in BS_PUSHBUTTON (0) or BS_DEFPUSHBUTTON
    // (1).
    const DWORD style = GetStyle();
    if (style & 2) {
        checkBox_ = TRUE;
    }
    if ((style & kButtonTypeBits) == BS_DEFPUSHBUTTON) {
        defaultButton_ = TRUE;
    }
    ModifyStyle(kButtonTypeBits, BS_OWNERDRAW, SWP_FRAMECHANGED);
    CButton::PreSubclassWindow();
}

// An owner-drawn button reports a double click as BN_DOUBLECLICKED. Changed here, the second of
// two quick clicks ends in BN_CLICKED like the first, so OnClicked toggles a check box twice.
LRESULT CButtonST::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A double click acts as a second press.
    if (message == WM_LBUTTONDBLCLK) {
        message = WM_LBUTTONDOWN;
    }
    return CButton::DefWindowProc(message, wParam, lParam);
}

void CButtonST::OnLButtonDown(UINT nFlags, CPoint point) {
    if (CWnd* parent = GetParent()) {
        parent->PostMessage(WM_BUTTON_PRESSED, GetDlgCtrlID(), 0);
    }
    CButton::OnLButtonDown(nFlags, point);
}

// The message is queued, while the default handling sends BN_CLICKED at once, so the parent gets
// the click before the release. A press dragged off the button and let go posts the release
// without a click.
void CButtonST::OnLButtonUp(UINT nFlags, CPoint point) {
    if (CWnd* parent = GetParent()) {
        parent->PostMessage(WM_BUTTON_RELEASED, GetDlgCtrlID(), 0);
    }
    CButton::OnLButtonUp(nFlags, point);
}

void CButtonST::OnMouseMove(UINT nFlags, CPoint point) {
    CButton::OnMouseMove(nFlags, point);
    TrackHover(nFlags, point);
}

// Moves with the left button held are ignored unless the hover is already on, so a drag from
// elsewhere does not light the button. While the button has captured the mouse, moves arrive from
// outside it too; WindowFromPoint then gives another window and the hover ends.
void CButtonST::TrackHover(UINT flags, CPoint point) {
    if (m_hWnd == nullptr) {
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    HWND under = ::WindowFromPoint(screen);
    if ((flags & MK_LBUTTON) && !hover_) {
        return;
    }
    if (under == m_hWnd) {
        if (!hover_) {
            hover_ = TRUE;
            Invalidate();
            // A TrackMouseEvent request is used up by one WM_MOUSELEAVE, so it is made anew
            // whenever the hover starts.
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof(track);
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = m_hWnd;
            ::TrackMouseEvent(&track);
        }
        return;
    }
    EndHover();
}

void CButtonST::EndHover() {
    if (!hover_) {
        return;
    }
    hover_ = FALSE;
    if (m_hWnd != nullptr) {
        Invalidate();
    }
}

void CButtonST::OnMouseLeave() {
    EndHover();
    Default();
}

void CButtonST::OnKillFocus(CWnd* pNewWnd) {
    CButton::OnKillFocus(pNewWnd);
    EndHover();
}

void CButtonST::OnCancelMode() {
    CButton::OnCancelMode();
    EndHover();
}

void CButtonST::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CButton::OnActivate(nState, pWndOther, bMinimized);
    if (nState == WA_INACTIVE) {
        EndHover();
    }
}

void CButtonST::OnEnable(BOOL bEnable) {
    CButton::OnEnable(bEnable);
    if (!bEnable) {
        if (CWnd* parent = GetParent()) {
            // A disabled window gets no keyboard input, so the focus is sent on. The search can
            // come round to this button when no other control takes the focus; the parent gets it
            // then.
            CWnd* next = parent->GetNextDlgTabItem(this);
            if (next != nullptr && next != this) {
                next->SetFocus();
            } else {
                parent->SetFocus();
            }
        }
        EndHover();
    }
}

UINT CButtonST::OnGetDlgCode() {
    UINT code = CButton::OnGetDlgCode();
    // The owner-draw style no longer tells whether this is the default button, so the answer for
    // the dialog manager comes from defaultButton_.
    code &= ~(DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
    return code | (defaultButton_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

void CButtonST::OnSysColorChange() {
    CButton::OnSysColorChange();
    DropBackgroundCopy();
}

BOOL CButtonST::OnClicked() {
    SetFocus();
    if (checkBox_) {
        // The reflected click comes before the parent's own handler, which therefore reads the new
        // state with BM_GETCHECK.
        checked_ = checked_ ? 0 : 1;
        Invalidate();
    }
    return FALSE;  // the parent gets the click as well
}

HBRUSH CButtonST::CtlColor(CDC*, UINT) {
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

// The dialog manager sends BM_SETSTYLE as the default button changes. Passing its type on would
// end owner drawing, so the type is noted in defaultButton_ and replaced: a wParam of
// BS_DEFPUSHBUTTON (1) sets the flag and goes on as 0x0B, BS_OWNERDRAW.
LRESULT CButtonST::OnSetStyle(WPARAM wParam, LPARAM lParam) {
    const DWORD requested = static_cast<DWORD>(wParam) & kButtonTypeBits;
    if (requested == BS_DEFPUSHBUTTON) {
        defaultButton_ = TRUE;
    } else if (requested == BS_PUSHBUTTON) {
        defaultButton_ = FALSE;
    }
    const WPARAM kept = (wParam & ~static_cast<WPARAM>(kButtonTypeBits)) | BS_OWNERDRAW;
    return CButton::DefWindowProc(BM_SETSTYLE, kept, lParam);
}

LRESULT CButtonST::OnSetCheck(WPARAM wParam, LPARAM) {
    if (checkBox_) {
        checked_ = (wParam == BST_CHECKED || wParam == BST_INDETERMINATE) ? 1 : 0;
        Invalidate();
    }
    return 0;
}

LRESULT CButtonST::OnGetCheck(WPARAM, LPARAM) {
    return checked_;
}

void CButtonST::PaintBackground(CDC* dc, const CRect& rect) {
    COLORREF colour = colours_[kBackgroundNormal];
    if (hover_ || pressed_) {
        colour = colours_[kBackgroundHot];
    } else if (focused_) {
        colour = colours_[kBackgroundFocused];
    }
    dc->FillSolidRect(&rect, colour);
}

void CButtonST::PaintBorder(CDC* dc, const CRect& rect) {
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    if (pressed_) {
        dc->Draw3dRect(&rect, shadow, highlight);
    } else {
        dc->Draw3dRect(&rect, highlight, shadow);
    }
}

// Has the parent paint into a memory DC once and keeps the result until DropBackgroundCopy. After
// the button moves or the parent's look changes, DrawTransparent has to be called again to get a
// new copy.
void CButtonST::CaptureBackground(CDC* dc) {
    CWnd* parent = GetParent();
    if (parent == nullptr || backgroundDc_.m_hDC != nullptr) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    // onParent is the button in the parent's client coordinates. For a button at (40, 20) the
    // origin becomes (-40, -20), so the parent's pixel (40, 20) lands at (0, 0) of the copy. The
    // origin is reset afterwards because DrawItem copies from (0, 0).
    CRect onParent = client;
    ClientToScreen(&onParent);
    parent->ScreenToClient(&onParent);
    // The bitmap is made from the paint DC: a new memory DC holds a monochrome bitmap, and one
    // compatible with it would be monochrome too.
    if (!backgroundDc_.CreateCompatibleDC(dc) ||
        !backgroundBitmap_.CreateCompatibleBitmap(dc, client.Width(), client.Height())) {
        DropBackgroundCopy();
        return;
    }
    backgroundPrevious_ = backgroundDc_.SelectObject(&backgroundBitmap_);
    // The parent paints itself without its children, so the button does not copy itself.
    backgroundDc_.SetViewportOrg(-onParent.left, -onParent.top);
    parent->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(backgroundDc_.m_hDC),
                        PRF_CLIENT | PRF_ERASEBKGND);
    backgroundDc_.SetViewportOrg(0, 0);
}

int CButtonST::ImageIndex() const {
    // A check box ignores the hover here, so its hot image stands for pressed or checked.
    const bool hot = checkBox_ ? pressed_ != FALSE : (pressed_ || hover_);
    if (hot) {
        return 0;
    }
    return (icons_[1].icon != nullptr || bitmaps_[1].image != nullptr) ? 1 : 0;
}

// Also narrows `caption`, which DrawItem then uses for the text. With the image left, 16 x 16 in
// an item of 100 x 30 at the origin, `at` is (3, 7) and the caption starts at 19, just where the
// image ends. Alignment 3 puts the image at the item's top left and leaves the caption whole.
void CButtonST::PlaceImage(const CRect& item, int width, int height, bool hasTitle, CRect& caption,
                           CPoint& at) const {
    at = item.TopLeft();
    switch (alignment_) {
        case 0:
            if (hasTitle) {
                at.x = item.left + 3;
                caption.left += width + 3;
            } else {
                at.x = item.left + (item.Width() - width) / 2;
            }
            at.y = item.top + (item.Height() - height) / 2;
            break;
        case 1:
            at.x = item.left + (item.Width() - width) / 2;
            if (hasTitle) {
                at.y = 3;
                caption.top += height;
            } else {
                at.y = item.top + (item.Height() - height) / 2;
            }
            break;
        case 2:
            if (hasTitle) {
                CRect client;
                GetClientRect(&client);
                // caption.right comes first because Width() depends on caption.left. With 100
                // pixels and an image of 16, right is 81, which is also where the image starts;
                // after left = 3 it would come out as 78.
                caption.right = caption.Width() - width - 3;
                caption.left = 3;
                at.x = client.Width() - width - 3;
                at.y = item.top + (item.Height() - height) / 2;
            } else {
                at.x = item.left + (item.Width() - width) / 2;
                at.y = item.top;
            }
            break;
        default:
            break;
    }
    // A checked box has pressed_ set at each paint, so shifting it would move it for as long as it
    // is checked; DrawItem shifts the caption by the same rule.
    if (pressed_ && !checkBox_) {
        at.Offset(1, 1);
    }
}

void CButtonST::DrawTheIcon(CDC* dc, const CRect& item, bool hasTitle, CRect& caption) {
    const IconImage& icon = icons_[ImageIndex()];
    if (icon.icon == nullptr) {
        return;
    }
    CPoint at;
    PlaceImage(item, icon.width, icon.height, hasTitle, caption, at);
    dc->DrawState(at, CSize(icon.width, icon.height), icon.icon,
                  DST_ICON | (disabled_ ? DSS_DISABLED : DSS_NORMAL), nullptr);
}

void CButtonST::DrawTheBitmap(CDC* dc, const CRect& item, bool hasTitle, CRect& caption) {
    const int index = ImageIndex();
    HBITMAP image = bitmaps_[index].image;
    HBITMAP mask = bitmaps_[index].mask;
    const int width = bitmaps_[index].width;
    const int height = bitmaps_[index].height;
    HBITMAP greyImage = nullptr;
    HBITMAP greyMask = nullptr;
    if (disabled_ && bitmaps_[1].image == nullptr) {
        greyImage = GreyCopy(bitmaps_[0].image, bitmaps_[0].transparent);
        greyMask = greyImage != nullptr ? BuildMask(greyImage, bitmaps_[0].transparent) : nullptr;
        image = greyImage;
        mask = greyMask;
    }
    CPoint at;
    PlaceImage(item, width, height, hasTitle, caption, at);
    if (image != nullptr && mask != nullptr) {
        CDC memory;
        memory.CreateCompatibleDC(dc);
        HGDIOBJ previous = memory.SelectObject(mask);
        if (disabled_) {
            // Composed on white, so its transparent pixels show white.
            CDC composed;
            composed.CreateCompatibleDC(dc);
            CBitmap canvas;
            canvas.CreateCompatibleBitmap(dc, width, height);
            CBitmap* canvasPrevious = composed.SelectObject(&canvas);
            composed.SetBkColor(RGB(255, 255, 255));
            composed.SetTextColor(RGB(0, 0, 0));
            composed.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
            composed.BitBlt(0, 0, width, height, &memory, 0, 0, SRCAND);
            memory.SelectObject(image);
            composed.BitBlt(0, 0, width, height, &memory, 0, 0, SRCPAINT);
            dc->BitBlt(at.x, at.y, width, height, &composed, 0, 0, SRCCOPY);
            composed.SelectObject(canvasPrevious);
        } else {
            // A blit from a monochrome bitmap turns 1 bits into the DC's background colour and 0
            // bits into its text colour, which DrawItem set to white and black. AND with white
            // keeps what lies under transparent pixels and AND with black clears the rest; the OR
            // then adds the image, whose transparent pixels are black and change nothing.
            dc->BitBlt(at.x, at.y, width, height, &memory, 0, 0, SRCAND);
            memory.SelectObject(image);
            dc->BitBlt(at.x, at.y, width, height, &memory, 0, 0, SRCPAINT);
        }
        memory.SelectObject(previous);
    }
    if (greyImage != nullptr) {
        ::DeleteObject(greyImage);
    }
    if (greyMask != nullptr) {
        ::DeleteObject(greyMask);
    }
}

void CButtonST::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    if (dc == nullptr) {
        return;
    }
    const UINT state = lpDrawItemStruct->itemState;
    const bool selected = (state & ODS_SELECTED) != 0;
    // The three flags are rebuilt from the item state at each paint and steer the helpers below. A
    // check box counts as pressed while it is checked, too.
    pressed_ = checkBox_ ? (selected || checked_ != 0) : selected;
    focused_ = (state & ODS_FOCUS) != 0;
    disabled_ = (state & ODS_DISABLED) != 0;
    const CRect item = lpDrawItemStruct->rcItem;
    dc->SetBkMode(TRANSPARENT);

    if (transparent_) {
        CaptureBackground(dc);
        if (backgroundDc_.m_hDC != nullptr) {
            dc->BitBlt(0, 0, item.Width(), item.Height(), &backgroundDc_, 0, 0, SRCCOPY);
        }
    } else {
        PaintBackground(dc, item);
    }
    if (drawBorder_ && (pressed_ || hover_)) {
        PaintBorder(dc, item);
    }

    CString title;
    if (showText_) {
        GetWindowText(title);
    }
    const bool hasTitle = !title.IsEmpty();
    CRect caption = item;
    CFont* font = GetFont();
    CFont* previousFont = font != nullptr ? dc->SelectObject(font) : nullptr;

    if (icons_[0].icon != nullptr) {
        DrawTheIcon(dc, item, hasTitle, caption);
    }
    if (bitmaps_[0].image != nullptr) {
        dc->SetBkColor(RGB(255, 255, 255));
        dc->SetTextColor(RGB(0, 0, 0));
        DrawTheBitmap(dc, item, hasTitle, caption);
    }

    if (hasTitle) {
        if (pressed_ && !checkBox_) {
            caption.OffsetRect(1, 1);
        }
        // DT_CALCRECT draws nothing and sizes `measured` to the text, which is then centred in the
        // caption area: text 41 wide in a caption from 19 to 100 moves by (81 - 41) / 2 = 20 and
        // starts at 39.
        CRect measured = caption;
        dc->DrawText(title, &measured, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
        measured.OffsetRect(
            (caption.Width() - measured.Width()) / 2 + caption.left - measured.left,
            (caption.Height() - measured.Height()) / 2 + caption.top - measured.top);
        dc->SetBkMode(TRANSPARENT);
        if (disabled_) {
            // The light copy, one pixel right and down, goes first so that the dark one covers it
            // and the text looks engraved.
            measured.OffsetRect(1, 1);
            dc->SetTextColor(::GetSysColor(COLOR_3DHILIGHT));
            dc->DrawText(title, &measured, DT_WORDBREAK | DT_CENTER);
            measured.OffsetRect(-1, -1);
            dc->SetTextColor(::GetSysColor(COLOR_3DSHADOW));
            dc->DrawText(title, &measured, DT_WORDBREAK | DT_CENTER);
        } else {
            if (hover_ || pressed_) {
                dc->SetTextColor(colours_[kTextHot]);
                dc->SetBkColor(colours_[kBackgroundHot]);
            } else {
                dc->SetTextColor(colours_[kTextNormal]);
                dc->SetBkColor(colours_[kBackgroundNormal]);
            }
            // Alignment 3 centres the caption in the whole item, over the image, and without the
            // shift of a pressed button.
            CRect where = alignment_ == 3 ? item : measured;
            dc->DrawText(title, &where, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        }
    }
    if (previousFont != nullptr) {
        dc->SelectObject(previousFont);
    }
}

// A colour of 0 makes black the transparent colour of both bitmaps. The result of SetBitmaps is
// not looked at: when it fails, the button has no image and shows its caption.
void DressImageButton(CButtonST& button, UINT hotBitmap, UINT normalBitmap) {
    button.SetBitmaps(hotBitmap, 0, normalBitmap, 0);
    button.SetShowText(TRUE);
    button.SetAlign(3);
    button.SetColor(CButtonST::kTextNormal, RGB(255, 255, 255));
    button.SetColor(CButtonST::kTextHot, RGB(255, 255, 255));
    button.DrawTransparent();
    button.DrawBorder(FALSE);
}
