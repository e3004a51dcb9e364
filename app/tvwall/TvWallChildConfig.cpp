/*
 * Keeps the wall's windows in one list and gives every window an index that is its place in that
 * list. The same number keys the map of tree entries, is stored in the window itself and is the
 * item data of the output in the page's tree, so adding and removing must keep all of them in
 * step. The scrollable extent is fixed when the dialog is initialised; resizing changes only how
 * much of it is visible. Scroll messages are turned into a target offset first, and then the
 * windows are physically moved by the difference, so window positions are relative to the visible
 * part.
 */
#include "tvwall/TvWallChildConfig.h"

#include <algorithm>

#include "controls/ScrollThumb.h"
#include "tvwall/TvWallMessages.h"
#include "winui/ScrollBar.h"

BEGIN_MESSAGE_MAP(CTvWallChildConfig, CDialog)
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_TVWALL_CLOSED, &CTvWallChildConfig::OnWindowClosed)
ON_WM_CTLCOLOR()
ON_WM_SIZE()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(WM_SCROLL_DONE, &CTvWallChildConfig::OnScrollDone)
END_MESSAGE_MAP()

CTvWallChildConfig::CTvWallChildConfig(CWnd* pParent) : CDialog(IDD, pParent) {}

CTvWallChildConfig::~CTvWallChildConfig() = default;

BOOL CTvWallChildConfig::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kBrushColour);
    // Taken while the dialog still has its creation size, before the page moves it into place.
    // Only the width and height are used later, as the full extent that scrolling and clamping
    // work against.
    GetWindowRect(&canvas_);
    return TRUE;
}

void CTvWallChildConfig::OnCancel() {
    // Esc takes the main window's close road, as everywhere on the page.
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

// Read afresh on each call, because the offsets change with every scroll; placed windows reach it
// through the callback that AddWindow gives them.
TvWallExtent CTvWallChildConfig::Extent() const {
    return TvWallExtent{canvas_.Width(), hOffset_, canvas_.Height(), vOffset_};
}

// Holds a window inside the right and bottom ends of the extent, in client coordinates. With an
// extent 800 wide scrolled by 100, the right end lies at 700, so a 200 pixel window starts at 500
// at most. The left and top are not limited here.
CPoint CTvWallChildConfig::Clamped(CPoint point) const {
    const TvWallExtent extent = Extent();
    if (point.x + kWindowSize > extent.hMax - extent.hPos) {
        point.x = extent.hMax - extent.hPos - kWindowSize;
    }
    if (point.y + kWindowSize > extent.vMax - extent.vPos) {
        point.y = extent.vMax - extent.vPos - kWindowSize;
    }
    return point;
}

CTvWallDlg* CTvWallChildConfig::Window(int index) {
    return index >= 0 && index < WindowCount() ? windows_[static_cast<std::size_t>(index)].get()
                                               : nullptr;
}

int CTvWallChildConfig::AddWindow(const CString& title, CPoint point, HTREEITEM output,
                                  long decoderHandle, int outputIndex, const CString& sourceName) {
    // The point is where the output was dropped, and it becomes the top left corner once clamped.
    point = Clamped(point);
    auto window = std::make_unique<CTvWallDlg>();
    window->Create(CTvWallDlg::IDD, this);
    // Windows may overlap on the canvas; clipping siblings keeps one from painting over another
    // that lies above it.
    window->ModifyStyle(0, WS_CLIPSIBLINGS);
    window->SetWindowPos(nullptr, point.x, point.y, kWindowSize, kWindowSize, SWP_NOZORDER);
    // Taken before the push at the end, so the count is exactly the place the new window will have
    // in the list.
    const int index = WindowCount();
    window->SetIndex(index);
    window->SetOutput(decoderHandle, outputIndex);
    window->SetWindowText(title);
    window->Cells().SetCellText(0, 0, sourceName);
    // Capturing this is sound because the canvas owns the window and so outlives the callback.
    window->SetExtentSource([this] { return Extent(); });
    outputs_[index] = output;
    window->ShowWindow(SW_SHOW);
    windows_.push_back(std::move(window));
    return index;
}

// Brings back a window that was closed earlier: it kept its index and its contents in the list, so
// only position, size and visibility are set.
int CTvWallChildConfig::ShowWindowAt(CPoint point, int index) {
    CTvWallDlg* window = Window(index);
    if (!window) {
        return 0;
    }
    point = Clamped(point);
    window->SetWindowPos(nullptr, point.x, point.y, kWindowSize, kWindowSize, SWP_NOZORDER);
    window->ShowWindow(SW_SHOW);
    return 1;
}

// Closes the gap in the numbering before the window goes. Removing 0 of three windows turns 1 into
// 0 and 2 into 1, in the windows, the tree and the map alike. The removed output's own item data
// still holds the old index afterwards, so the caller has to drop or reset that entry.
void CTvWallChildConfig::RemoveWindow(int index, CTreeCtrl& tree) {
    const int count = WindowCount();
    if (index < 0 || index >= count) {
        return;
    }
    // Ascending order matters: each step overwrites the map entry below it, which has already been
    // copied down or belongs to the removed window.
    for (int later = index + 1; later < count; ++later) {
        windows_[static_cast<std::size_t>(later)]->SetIndex(later - 1);
        tree.SetItemData(outputs_[later], static_cast<DWORD_PTR>(later - 1));
        outputs_[later - 1] = outputs_[later];
    }
    // After the shift the last key is a duplicate of the one before it, or the removed entry
    // itself when the last window goes.
    outputs_.erase(count - 1);
    windows_[static_cast<std::size_t>(index)]->DestroyWindow();
    windows_.erase(windows_.begin() + index);
}

void CTvWallChildConfig::SwitchAt(CPoint screen, const CString& name, std::int32_t key) {
    // Only the topmost shown window under the point takes the channel: the one the operator
    // sees there.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The child list runs from the top of the z-order down, but it holds bare handles, so each
        // is matched to its owning object here. Children that are not wall windows match nothing
        // and are passed over.
        for (auto& window : windows_) {
            if (window->m_hWnd != child || !window->IsWindowVisible()) {
                continue;
            }
            CRect area;
            window->GetClientRect(&area);
            window->ClientToScreen(&area);
            if (area.PtInRect(screen)) {
                window->SwitchSource(screen, name, key);
                return;
            }
        }
    }
}

// A click on the bare canvas clears the selection of all windows. Taking the focus also matters
// for scrolling, since wheel messages go to the focused window.
void CTvWallChildConfig::OnLButtonDown(UINT, CPoint) {
    for (auto& window : windows_) {
        window->SetSelected(FALSE);
    }
    SetFocus();
}

// Translates the window's index into its tree entry, which is what the page understands. The
// window stays in the list, so its index remains valid for showing it again; an unknown index is
// ignored.
LRESULT CTvWallChildConfig::OnWindowClosed(WPARAM wParam, LPARAM) {
    auto found = outputs_.find(static_cast<int>(wParam));
    if (found != outputs_.end()) {
        if (CWnd* page = GetParent()) {
            page->PostMessage(WM_TVWALL_CLOSED, reinterpret_cast<WPARAM>(found->second), 0);
        }
    }
    return 0;
}

// The brush is a member because the system goes on using the returned handle after this call.
HBRUSH CTvWallChildConfig::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_DLG) {
        return static_cast<HBRUSH>(brush_.GetSafeHandle());
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

// Pure arithmetic, with steps cut short at the ends: at range 100 the line step is 5, so a line
// down from 98 adds only 2 and lands on 100. When the visible part is larger than the canvas the
// range is negative, and the line and page down cases leave offset 0 alone.
int CTvWallChildConfig::ScrollTarget(UINT code, int offset, int range, int thumb, bool vertical) {
    switch (code) {
        case SB_LINEUP:
            return offset <= 0 ? offset : offset - std::min(LineStep(range), offset);
        case SB_LINEDOWN:
            return offset >= range ? offset : offset + std::min(LineStep(range), range - offset);
        case SB_PAGEUP:
            return offset <= 0 ? offset : offset - std::min(PageStep(range), offset);
        case SB_PAGEDOWN:
            return offset >= range ? offset : offset + std::min(PageStep(range), range - offset);
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            if (vertical) {
                return thumb > 0 && thumb < range ? thumb : offset;
            }
            return thumb;
        default:
            return offset;
    }
}

void CTvWallChildConfig::OnSize(UINT, int cx, int cy) {
    // The visible size is kept for the scroll handlers, which subtract it from the extent to get
    // their range.
    pageWidth_ = cx;
    pageHeight_ = cy;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMax = canvas_.Height();
    info.nPage = static_cast<UINT>(std::max(cy, 0));
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    info.nMax = canvas_.Width();
    info.nPage = static_cast<UINT>(std::max(cx, 0));
    ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
    // The skinned bars on the page stand in for the window's own ones.
    ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
}

void CTvWallChildConfig::ScrollTo(int offset, bool vertical) {
    // A reference, so that the assignment below updates the offset of whichever axis is scrolled.
    int& current = vertical ? vOffset_ : hOffset_;
    const int change = offset - current;
    if (change == 0) {
        return;
    }
    current = offset;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    info.nPos = offset;
    ::SetScrollInfo(m_hWnd, vertical ? SB_VERT : SB_HORZ, &info, TRUE);
    // Every window moves against the scroll.
    for (auto& window : windows_) {
        // Positions are read back from the windows rather than stored, so windows the operator has
        // dragged scroll correctly. Going from offset 0 to 30 takes a top of 100 to 70.
        CRect rect;
        window->GetWindowRect(&rect);
        ScreenToClient(&rect);
        window->SetWindowPos(nullptr, rect.left - (vertical ? 0 : change),
                             rect.top - (vertical ? change : 0), 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (vertical && vbar_.m_hWnd) {
        vbar_.UpdateThumb();
    }
}

void CTvWallChildConfig::OnVScroll(UINT code, UINT position, CScrollBar*) {
    const int range = canvas_.Height() - pageHeight_;
    ScrollTo(ScrollTarget(code, vOffset_, range, static_cast<int>(position), true), true);
}

void CTvWallChildConfig::OnHScroll(UINT code, UINT position, CScrollBar*) {
    const int range = canvas_.Width() - pageWidth_;
    ScrollTo(ScrollTarget(code, hOffset_, range, static_cast<int>(position), false), false);
}

// One line step per message whatever the size of the delta; the zero passed as thumb is not read
// for line codes.
BOOL CTvWallChildConfig::OnMouseWheel(UINT, short delta, CPoint) {
    const int range = canvas_.Height() - pageHeight_;
    ScrollTo(ScrollTarget(delta < 0 ? SB_LINEDOWN : SB_LINEUP, vOffset_, range, 0, true), true);
    RedrawFrames();
    return TRUE;
}

LRESULT CTvWallChildConfig::OnScrollDone(WPARAM, LPARAM) {
    RedrawFrames();
    return 0;
}

// Changes neither place nor size: the frame flag alone makes each window recalculate and repaint
// its non-client area.
void CTvWallChildConfig::RedrawFrames() {
    for (auto& window : windows_) {
        window->SetWindowPos(nullptr, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    if (vbar_.m_hWnd) {
        vbar_.UpdateThumb();
    }
}

void CTvWallChildConfig::CreateScrollBars() {
    CWnd* page = GetParent();
    // An existing vertical bar means both were made, so repeated layouts can call this freely.
    if (!page || vbar_.m_hWnd) {
        return;
    }
    vbar_.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 16, 16), page, 0xFFFF);
    hbar_.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 16, 16), page, 0xFFFF);
    vbar_.m_pScrolledWindow = this;
    hbar_.m_pScrolledWindow = this;
    PlaceScrollBars();
}

void CTvWallChildConfig::PlaceScrollBars() {
    CWnd* page = GetParent();
    if (!page || !vbar_.m_hWnd) {
        return;
    }
    CRect rect;
    GetWindowRect(&rect);
    // The bars are children of the page, so the canvas rectangle must be in page coordinates
    // before they are placed by it.
    page->ScreenToClient(&rect);
    vbar_.MoveWindow(rect.right, rect.top, 16, rect.Height());
    hbar_.MoveWindow(rect.left, rect.bottom - 16, rect.Width(), 16);
    vbar_.UpdateThumb();
    hbar_.UpdateThumb();
}
