/*
 * Scrolls a form by moving its child windows and keeping the distance moved in scrollPosition_.
 * OnInitDialog records the full height, OnSize the visible one, and their difference limits every
 * step. The scroll bar and wheel handlers work out a limited delta and pass it to ScrollBy, which
 * moves the bar and the children together.
 */
#include "recorderpages/ScrollingForm.h"

#include <algorithm>

#include "recorderpages/RecorderPage.h"
#include "winui/DC.h"
#include "winui/ScrollBar.h"

BEGIN_MESSAGE_MAP(CScrollingForm, CDialog)
ON_WM_SIZE()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CScrollingForm::CScrollingForm(UINT templateId) : CDialog(templateId, nullptr), font_(new CFont) {}

CScrollingForm::~CScrollingForm() {
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
    delete font_;
}

BOOL CScrollingForm::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kPageBackground);
    CRect form;
    GetWindowRect(&form);
    // Measured while the window still has its template's size; later resizing changes only
    // clientHeight_.
    formHeight_ = form.Height();
    scrollPosition_ = 0;
    font_->CreateFont(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "幼圆");
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr;
         child = child->GetWindow(GW_HWNDNEXT)) {
        child->SetFont(font_, FALSE);
    }
    return TRUE;
}

int CScrollingForm::ScrollRange() const {
    // A form of 900 in an area of 500 can scroll by 400; an area taller than the form gives 0.
    return std::max(formHeight_ - clientHeight_, 0);
}

int CScrollingForm::LineStep() const {
    // A range of 400 gives steps of 20; a range of 60 would give 3 and is raised to 5.
    return std::max(ScrollRange() / 20, 5);
}

void CScrollingForm::ScrollBy(int delta) {
    if (delta == 0 || m_hWnd == nullptr) {
        return;
    }
    // The delta is not limited here, so callers must keep the position between 0 and ScrollRange.
    scrollPosition_ += delta;
    ::SetScrollPos(m_hWnd, SB_VERT, scrollPosition_, TRUE);
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr;
         child = child->GetWindow(GW_HWNDNEXT)) {
        CRect rect;
        child->GetWindowRect(&rect);
        // SetWindowPos expects a child's position in its parent's client coordinates, while
        // GetWindowRect gives screen coordinates.
        ScreenToClient(&rect);
        child->SetWindowPos(nullptr, rect.left, rect.top - delta, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Invalidate();
}

void CScrollingForm::ScrollToTop() {
    ScrollBy(-scrollPosition_);
}

void CScrollingForm::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    clientHeight_ = cy;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = formHeight_;
    // Windows lets the thumb reach nMax - nPage + 1, which is 401 for 900 and 500; OnVScroll
    // clamps that to the range of 400.
    info.nPage = static_cast<UINT>(std::max(cy, 0));
    info.nPos = 0;
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
}

void CScrollingForm::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    const int range = ScrollRange();
    const int line = LineStep();
    const int page = std::max(range / 10, 5);
    int delta = 0;
    switch (nSBCode) {
        case SB_LINEUP:
        case SB_PAGEUP:
            // Limited by the way already scrolled: at position 12 a step of 20 becomes -12.
            delta = -std::min(nSBCode == SB_LINEUP ? line : page, scrollPosition_);
            break;
        case SB_LINEDOWN:
        case SB_PAGEDOWN:
            if (scrollPosition_ < range) {
                delta = std::min(nSBCode == SB_LINEDOWN ? line : page, range - scrollPosition_);
            }
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The thumb reports an absolute position, so the current one is subtracted to get a
            // delta.
            delta = std::clamp(static_cast<int>(nPos), 0, range) - scrollPosition_;
            break;
        default:
            break;
    }
    ScrollBy(delta);
    CDialog::OnVScroll(nSBCode, nPos, pScrollBar);
}

BOOL CScrollingForm::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    const int range = ScrollRange();
    const int line = LineStep();
    if (zDelta < 0) {
        if (scrollPosition_ < range) {
            ScrollBy(std::min(line, range - scrollPosition_));
        }
    } else {
        // Each wheel message moves one line step, whatever the size of zDelta. At the top the step
        // is 0 and ScrollBy returns at once.
        ScrollBy(-std::min(line, scrollPosition_));
    }
    return CDialog::OnMouseWheel(nFlags, zDelta, pt);
}

HBRUSH CScrollingForm::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_DLG) {
        return brush_;
    }
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(kPageText);
        return brush_;
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
