/*
 * Draws an owner-drawn button from seven ready-made bitmaps. The first CtlColor after a standard
 * picture is loaded calls BuildImages, which captures the background and renders each variant over
 * it once; from then on DrawItem only picks a bitmap from the grey, toggle, pressed and hot flags,
 * copies it and writes the caption. The mouse handlers change the hot flags and ask for a repaint.
 * Pictures, the background and the use of the alternate image therefore have to be set before that
 * first CtlColor, as later changes do not reach the bitmaps.
 */
#include "GdipButton.h"

#include "winui/CommCtrl.h"

namespace setup {

namespace {

// Each colour times 1.05 plus 0.05; alpha unchanged.
const Gdiplus::ColorMatrix kHot = {{
    {1.05f, 0, 0, 0, 0},
    {0, 1.05f, 0, 0, 0},
    {0, 0, 1.05f, 0, 0},
    {0, 0, 0, 1, 0},
    {0.05f, 0.05f, 0.05f, 0, 1},
}};

// Each colour the grey 0.3 R + 0.59 G + 0.11 B; alpha unchanged.
const Gdiplus::ColorMatrix kGreyMatrix = {{
    {0.3f, 0.3f, 0.3f, 0, 0},
    {0.59f, 0.59f, 0.59f, 0, 0},
    {0.11f, 0.11f, 0.11f, 0, 0},
    {0, 0, 0, 1, 0},
    {0, 0, 0, 0, 1},
}};

constexpr int kCaptionX = 30;
constexpr int kCaptionY = 6;
// Red, green and blue are equal in both caption colours, so the blue-first byte order of a
// COLORREF makes no difference.
constexpr COLORREF kCaptionHotColour = 0xFFFFFF;
constexpr COLORREF kCaptionColour = 0xB4B4B4;
constexpr UINT kTooltipDelayMs = 2000;

}  // namespace

const Gdiplus::ColorMatrix& HotMatrix() {
    return kHot;
}

const Gdiplus::ColorMatrix& GreyMatrix() {
    return kGreyMatrix;
}

}  // namespace setup

BEGIN_MESSAGE_MAP(CGdipButton, CButton)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEHOVER()
ON_WM_MOUSELEAVE()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CGdipButton::CGdipButton() = default;

// A bitmap cannot be deleted while it is selected into a DC, and members are destroyed in reverse
// order, bitmaps before their DCs. Each DC therefore gets its first bitmap back here.
CGdipButton::~CGdipButton() {
    for (int i = 0; i < 7; ++i) {
        if (cached_[i].m_hDC != nullptr) {
            cached_[i].SelectObject(cachedPrevious_[i]);
        }
    }
    if (background_.m_hDC != nullptr) {
        background_.SelectObject(backgroundPrevious_);
    }
}

void CGdipButton::SetTexts(LPCTSTR statusText, LPCTSTR caption) {
    // Null counts as empty text, so the strings can be used later without a check.
    statusText_ = statusText != nullptr ? statusText : "";
    caption_ = caption != nullptr ? caption : "";
}

BOOL CGdipButton::LoadStdImage(UINT id, LPCTSTR type) {
    return standard_.Load(id, type);
}

BOOL CGdipButton::LoadAltImage(UINT id, LPCTSTR type) {
    return alternateImage_.Load(id, type);
}

// Does nothing without a DC or a window, or once the images exist, since they already contain the
// background. Calls before that refresh the same bitmap.
void CGdipButton::SetBackground(CDC* dialogDc) {
    if (dialogDc == nullptr || m_hWnd == nullptr || imagesBuilt_) {
        return;
    }
    CRect rect;
    GetClientRect(&rect);
    // The client rectangle goes through screen coordinates into the parent's, which gives the
    // place in the dialog's DC to copy from.
    ClientToScreen(&rect);
    GetParent()->ScreenToClient(&rect);
    if (background_.m_hDC == nullptr) {
        if (!background_.CreateCompatibleDC(dialogDc) ||
            !backgroundBitmap_.CreateCompatibleBitmap(dialogDc, rect.Width(), rect.Height())) {
            return;
        }
        backgroundPrevious_ = background_.SelectObject(&backgroundBitmap_);
    }
    background_.BitBlt(0, 0, rect.Width(), rect.Height(), dialogDc, rect.left, rect.top, SRCCOPY);
}

void CGdipButton::PreSubclassWindow() {
    // The button type is a number within the style rather than separate bits, so the old type is
    // cleared before owner-draw is set. Without that type DrawItem would not be called.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, 0);
    CButton::PreSubclassWindow();
}

LRESULT CGdipButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A second click in quick succession is one more click, not a double click.
    if (message == WM_LBUTTONDBLCLK) {
        message = WM_LBUTTONDOWN;
    }
    return CButton::DefWindowProc(message, wParam, lParam);
}

BOOL CGdipButton::PreTranslateMessage(MSG* pMsg) {
    // The tooltip control learns of the mouse only through relayed messages, and it exists only
    // after a hover with a tooltip text.
    if (tooltip_ != nullptr && tooltip_->m_hWnd != nullptr && pMsg->message >= WM_MOUSEFIRST &&
        pMsg->message <= WM_MOUSELAST) {
        tooltip_->RelayEvent(pMsg);
    }
    return CButton::PreTranslateMessage(pMsg);
}

HBRUSH CGdipButton::CtlColor(CDC* pDC, UINT) {
    // The reflected colour message serves as the moment when a compatible DC is at hand. If
    // building fails the flag stays FALSE, and the next message tries again.
    if (!imagesBuilt_ && standard_.m_pBitmap != nullptr) {
        BuildImages(pDC);
    }
    // In MFC a null brush from a reflected handler leaves the choice to the parent.
    return nullptr;
}

void CGdipButton::BuildImages(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    const int height = client.Height();
    if (background_.m_hDC == nullptr) {
        // No background handed over: the dialog's picture under the button, as it paints itself.
        CWnd* parent = GetParent();
        if (parent == nullptr || !background_.CreateCompatibleDC(dc) ||
            !backgroundBitmap_.CreateCompatibleBitmap(dc, width, height)) {
            return;
        }
        backgroundPrevious_ = background_.SelectObject(&backgroundBitmap_);
        CRect onParent = client;
        ClientToScreen(&onParent);
        parent->ScreenToClient(&onParent);
        // The parent paints in its own coordinates, so the origin is shifted to bring the part
        // under the button to (0, 0). For a button at (40, 25) the origin becomes (-40, -25).
        background_.SetViewportOrg(-onParent.left, -onParent.top);
        parent->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(background_.m_hDC),
                            PRF_CLIENT | PRF_ERASEBKGND);
        // DrawCached reads this DC from (0, 0), so the shift must not remain.
        background_.SetViewportOrg(0, 0);
    }
    for (int i = 0; i < 7; ++i) {
        if (cached_[i].m_hDC == nullptr) {
            if (!cached_[i].CreateCompatibleDC(dc) ||
                !cachedBitmaps_[i].CreateCompatibleBitmap(dc, width, height)) {
                return;
            }
            cachedPrevious_[i] = cached_[i].SelectObject(&cachedBitmaps_[i]);
        }
    }
    Gdiplus::Bitmap* standard = standard_;
    DrawCached(kStandard, standard, 0, 0, nullptr);
    DrawCached(kStandardPressed, standard, 1, 1, nullptr);
    DrawCached(kStandardHot, standard, 0, 0, &setup::HotMatrix());
    DrawCached(kGrey, standard, 0, 0, &setup::GreyMatrix());
    if (hasAlternate_ && alternateImage_.m_pBitmap != nullptr) {
        Gdiplus::Bitmap* alternate = alternateImage_;
        DrawCached(kAlternate, alternate, 0, 0, nullptr);
        DrawCached(kAlternatePressed, alternate, 1, 1, nullptr);
        DrawCached(kAlternateHot, alternate, 0, 0, &setup::HotMatrix());
    }
    // Set last, so an early return above leaves the images marked as not built. DCs already
    // created are kept and used by the next attempt.
    imagesBuilt_ = TRUE;
    if (lastImage_ == kNone) {
        lastImage_ = kStandard;
    }
}

void CGdipButton::DrawCached(Image slot, Gdiplus::Bitmap* picture, int x, int y,
                             const Gdiplus::ColorMatrix* matrix) {
    CRect client;
    GetClientRect(&client);
    CDC& target = cached_[slot];
    // The background goes in first because the transparent parts of the picture let it show
    // through.
    target.BitBlt(0, 0, client.Width(), client.Height(), &background_, 0, 0, SRCCOPY);
    Gdiplus::Graphics graphics(target.m_hDC);
    const int width = static_cast<int>(picture->GetWidth());
    const int height = static_cast<int>(picture->GetHeight());
    if (matrix == nullptr) {
        graphics.DrawImage(picture, x, y);
        return;
    }
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(matrix);
    // Source and target have the same size, so nothing is scaled; this form of the call is used
    // because it accepts the colour matrix.
    graphics.DrawImage(picture, Gdiplus::Rect(x, y, width, height), 0, 0, width, height,
                       Gdiplus::UnitPixel, &attributes);
}

void CGdipButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    if (dc == nullptr) {
        return;
    }
    const bool pressed = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
    Image image = kStandard;
    // Grey wins over every other state, and a greyed button does not toggle either.
    if (greyed_) {
        image = kGrey;
    } else {
        // The flip comes before the choice, so a press already shows the new side: from standard,
        // the pressed alternate picture appears.
        if (toggle_ && pressed) {
            alternate_ = !alternate_;
        }
        // Without an alternate picture enabled the flag may still flip, but the standard pictures
        // are shown.
        const bool alternate = alternate_ && hasAlternate_;
        if (pressed) {
            image = alternate ? kAlternatePressed : kStandardPressed;
        } else if (hot_) {
            image = alternate ? kAlternateHot : kStandardHot;
        } else {
            image = alternate ? kAlternate : kStandard;
        }
    }
    lastImage_ = image;
    const CRect item = lpDrawItemStruct->rcItem;
    if (imagesBuilt_ && cached_[image].m_hDC != nullptr) {
        dc->BitBlt(0, 0, item.Width(), item.Height(), &cached_[image], 0, 0, SRCCOPY);
    }
    // The font is made at the first drawing and kept. FALSE stops SetFont from asking for another
    // repaint in the middle of this one.
    if (captionFont_.m_hObject == nullptr) {
        captionFont_.CreateFont(18, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, ANSI_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS,
                                "黑体");
        SetFont(&captionFont_, FALSE);
    }
    CFont* previous = dc->SelectObject(&captionFont_);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(captionHot_ ? setup::kCaptionHotColour : setup::kCaptionColour);
    dc->TextOut(setup::kCaptionX, setup::kCaptionY, caption_);
    dc->SelectObject(previous);
}

void CGdipButton::OnMouseMove(UINT nFlags, CPoint point) {
    if (CWnd* parent = GetParent()) {
        // The parameter is the address of the CString object itself, not of its characters. The
        // message is posted, so the parent reads the text as it stands when it handles the
        // message.
        parent->PostMessage(WM_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(&statusText_));
    }
    // One request covers a whole visit of the mouse. If it fails the flag stays FALSE, and the
    // next move asks again.
    if (!tracking_) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = m_hWnd;
        // One millisecond makes the hover follow almost as soon as the mouse comes to rest.
        track.dwHoverTime = 1;
        tracking_ = ::TrackMouseEvent(&track);
    }
    CButton::OnMouseMove(nFlags, point);
}

void CGdipButton::OnMouseHover(UINT, CPoint) {
    captionHot_ = TRUE;
    hot_ = TRUE;
    Invalidate();
    // A tooltip from an earlier visit is removed first, its window before its object, so that a
    // changed text takes effect.
    if (tooltip_ != nullptr) {
        tooltip_->DestroyWindow();
        tooltip_.reset();
    }
    if (!tooltipText_.IsEmpty()) {
        tooltip_ = std::make_unique<CToolTipCtrl>();
        if (tooltip_->Create(this)) {
            CRect client;
            GetClientRect(&client);
            tooltip_->AddTool(this, tooltipText_, &client, 1);
            tooltip_->SetDelayTime(TTDT_AUTOMATIC, static_cast<int>(setup::kTooltipDelayMs));
            tooltip_->Activate(TRUE);
            tooltip_->Popup();
        }
    }
}

void CGdipButton::OnMouseLeave() {
    captionHot_ = FALSE;
    hot_ = FALSE;
    // Leaving ends the tracking request, so the next move has to start a new one.
    tracking_ = FALSE;
    Invalidate();
}

BOOL CGdipButton::OnEraseBkgnd(CDC*) {
    return TRUE;  // DrawItem covers the whole button
}
