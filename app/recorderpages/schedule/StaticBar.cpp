/*
 * Shows one day from two prepared images, the normal one and a lighter one, with the grid drawn on
 * top at each paint. Mouse messages go to the model, which decides what a drag covers. While the
 * drag runs, Preview paints straight onto the window and leaves the images alone, so the normal
 * image can restore what a shrinking drag uncovers. When the drag ends, the model changes its plan
 * and ranges, and the images are rebuilt from those ranges.
 */
#include "recorderpages/schedule/StaticBar.h"

#include <algorithm>
#include <cstring>

#include "winui/MessageBox.h"
#include "winui/User32.h"

BEGIN_MESSAGE_MAP(CStaticBar, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CStaticBar::~CStaticBar() = default;

void CStaticBar::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    CRect window;
    GetWindowRect(&window);
    width_ = window.Width();
    height_ = window.Height();
    CClientDC dc(this);
    normal_.CreateCompatibleDC(&dc);
    highlight_.CreateCompatibleDC(&dc);
    // Made compatible with the window's DC: a fresh memory DC holds a monochrome bitmap and would
    // yield monochrome images.
    normalBitmap_.CreateCompatibleBitmap(&dc, width_, height_);
    highlightBitmap_.CreateCompatibleBitmap(&dc, width_, height_);
    normal_.SelectObject(&normalBitmap_);
    highlight_.SelectObject(&highlightBitmap_);
    normal_.FillSolidRect(0, 0, width_, height_, kUnloadedColour);
    highlight_.FillSolidRect(0, 0, width_, height_, kUnloadedColour);
    imagesReady_ = true;
    if (tooltip_.Create(this, TTS_ALWAYSTIP)) {
        tooltip_.AddTool(this, "");
        tooltip_.SetTipTextColor(RGB(0, 128, 255));
        tooltip_.SetDelayTime(TTDT_AUTOMATIC, 50);
    }
}

int CStaticBar::SetDayPlan(DayPlan plan) {
    // The model goes first, as RedrawImages reads its ranges. Before the window is bound, the plan
    // reaches the model but no image.
    model_.SetDayPlan(plan);
    RedrawImages();
    return 1;
}

std::uint8_t* CStaticBar::GetDayPlan(std::uint8_t* out) const {
    std::memcpy(out, model_.GetDayPlan().data(), kDayPlanBytes);
    return out;
}

void CStaticBar::RedrawImages() {
    if (!imagesReady_) {
        return;
    }
    normal_.FillSolidRect(0, 0, width_, height_, kBackgroundColour);
    highlight_.FillSolidRect(0, 0, width_, height_, kBackgroundColour);
    for (const BarRange& range : model_.Ranges()) {
        // Model pixels are used unscaled, so midnight meets the right edge when the bar is 384
        // pixels wide.
        normal_.FillSolidRect(range.start, 0, range.end - range.start, height_, kStretchColour);
        highlight_.FillSolidRect(range.start, 0, range.end - range.start, height_, kLightColour);
    }
    if (m_hWnd != nullptr) {
        Invalidate(FALSE);
    }
}

void CStaticBar::DrawGrid(CDC& dc) const {
    CPen pen(PS_SOLID, 1, kGridColour);
    CPen* old = dc.SelectObject(&pen);
    // Polyline does not close a figure, so the first corner is repeated.
    const POINT frame[] = {{0, 0}, {width_, 0}, {width_, height_}, {0, height_}, {0, 0}};
    dc.Polyline(frame, 5);
    for (int k = 1; k <= 24; ++k) {
        dc.MoveTo(DayBarModel::kHourWidth * k, 0);
        dc.LineTo(DayBarModel::kHourWidth * k, height_);
    }
    // The pen must be out of the DC before its destructor deletes it.
    dc.SelectObject(old);
}

void CStaticBar::OnPaint() {
    CPaintDC dc(this);
    // The images hold no grid, so it has to follow every blit. A repaint during a drag shows no
    // preview until the next move.
    dc.BitBlt(0, 0, width_, height_, &normal_, 0, 0, SRCCOPY);
    DrawGrid(dc);
}

void CStaticBar::Preview(int oldEnd, int newEnd) {
    const int anchor = model_.Tentative().start;
    // With anchor 8, old end 40 and new end 24, pixels 8 to 40 are restored and 8 to 24 tinted.
    // Including the anchor also covers a drag that crosses to its other side.
    const int left = std::min({anchor, oldEnd, newEnd});
    const int right = std::max({anchor, oldEnd, newEnd});
    CClientDC dc(this);
    // What the last preview covered comes back from the normal image first.
    dc.BitBlt(left, 0, right - left, height_, &normal_, left, 0, SRCCOPY);
    const int from = std::min(anchor, newEnd);
    const int to = std::max(anchor, newEnd);
    if (to > from) {
        if (model_.eraseMode) {
            dc.BitBlt(from, 0, to - from, height_, &highlight_, from, 0, SRCCOPY);
        } else {
            // The light colour ANDed with the normal image: painted stretches show darker.
            CDC scratch;
            CBitmap scratchBitmap;
            scratch.CreateCompatibleDC(&dc);
            scratchBitmap.CreateCompatibleBitmap(&dc, to - from, height_);
            CBitmap* old = scratch.SelectObject(&scratchBitmap);
            scratch.FillSolidRect(0, 0, to - from, height_, kLightColour);
            // Over a painted stretch the AND gives RGB(5, 64, 255), from 200 & 100 = 64 in green.
            scratch.BitBlt(0, 0, to - from, height_, &normal_, from, 0, SRCAND);
            dc.BitBlt(from, 0, to - from, height_, &scratch, 0, 0, SRCCOPY);
            // The bitmap is destroyed before its DC, so it has to be deselected here.
            scratch.SelectObject(old);
        }
    }
    DrawGrid(dc);
}

void CStaticBar::OnLButtonDown(UINT, CPoint point) {
    model_.Press(point.x);
}

void CStaticBar::EndDrag(int x) {
    if (model_.Release(x).has_value()) {
        RedrawImages();
    }
    // Needed even when nothing changed, because the preview is still on the window.
    Invalidate(FALSE);
}

void CStaticBar::OnLButtonUp(UINT, CPoint point) {
    EndDrag(point.x);
}

void CStaticBar::OnMouseMove(UINT nFlags, CPoint point) {
    // Leave tracking ends once it has fired, so each move arms it again. The mouse is not
    // captured, so the leave message is what ends a drag that runs off the bar.
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    if (!::TrackMouseEvent(&track)) {
        AfxMessageBox("鼠标事件捕捉失败！", MB_OK);
    }
    if (!model_.Dragging()) {
        return;
    }
    if ((nFlags & MK_LBUTTON) == 0) {
        EndDrag(model_.Tentative().end);
        return;
    }
    // Read before Move, which overwrites the end that Preview has to wipe.
    const int oldEnd = model_.Tentative().end;
    if (std::optional<int> end = model_.Move(point.x)) {
        Preview(oldEnd, *end);
        tooltip_.UpdateTipText(DayBarModel::TimeText(*end).c_str(), this);
    }
}

void CStaticBar::OnMouseLeave() {
    if (!model_.Dragging()) {
        return;
    }
    // The leave message carries no position, so the cursor is asked. It may lie outside the bar:
    // at x = 500 the model cuts the stretch at 384.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    EndDrag(cursor.x);
}

BOOL CStaticBar::PreTranslateMessage(MSG* pMsg) {
    // The tooltip has no window if its creation failed.
    if (pMsg->message == WM_MOUSEMOVE && tooltip_.m_hWnd != nullptr) {
        tooltip_.RelayEvent(pMsg);
    }
    return CStatic::PreTranslateMessage(pMsg);
}
