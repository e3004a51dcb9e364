#include "tvwall/TvWallChildConfig.h"

#include "tvwall/TvWallMessages.h"

BEGIN_MESSAGE_MAP(CTvWallChildConfig, CDialog)
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_TVWALL_CLOSED, &CTvWallChildConfig::OnWindowClosed)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CTvWallChildConfig::CTvWallChildConfig(CWnd* pParent) : CDialog(IDD, pParent) {}

CTvWallChildConfig::~CTvWallChildConfig() = default;

BOOL CTvWallChildConfig::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kBrushColour);
    GetWindowRect(&canvas_);
    return TRUE;
}

void CTvWallChildConfig::OnCancel() {
    // Esc takes the main window's close road, as everywhere on the page.
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

TvWallExtent CTvWallChildConfig::Extent() const {
    return TvWallExtent{canvas_.Width(), hOffset_, canvas_.Height(), vOffset_};
}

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
    point = Clamped(point);
    auto window = std::make_unique<CTvWallDlg>();
    window->Create(CTvWallDlg::IDD, this);
    window->ModifyStyle(0, WS_CLIPSIBLINGS);
    window->SetWindowPos(nullptr, point.x, point.y, kWindowSize, kWindowSize, SWP_NOZORDER);
    const int index = WindowCount();
    window->SetIndex(index);
    window->SetOutput(decoderHandle, outputIndex);
    window->SetWindowText(title);
    window->Cells().SetCellText(0, 0, sourceName);
    window->SetExtentSource([this] { return Extent(); });
    outputs_[index] = output;
    window->ShowWindow(SW_SHOW);
    windows_.push_back(std::move(window));
    return index;
}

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

void CTvWallChildConfig::RemoveWindow(int index, CTreeCtrl& tree) {
    const int count = WindowCount();
    if (index < 0 || index >= count) {
        return;
    }
    for (int later = index + 1; later < count; ++later) {
        windows_[static_cast<std::size_t>(later)]->SetIndex(later - 1);
        tree.SetItemData(outputs_[later], static_cast<DWORD_PTR>(later - 1));
        outputs_[later - 1] = outputs_[later];
    }
    outputs_.erase(count - 1);
    windows_[static_cast<std::size_t>(index)]->DestroyWindow();
    windows_.erase(windows_.begin() + index);
}

void CTvWallChildConfig::SwitchAt(CPoint screen, const CString& name, std::int32_t key) {
    // Only the topmost shown window under the point takes the channel: the one the operator
    // sees there.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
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

void CTvWallChildConfig::OnLButtonDown(UINT, CPoint) {
    for (auto& window : windows_) {
        window->SetSelected(FALSE);
    }
    SetFocus();
}

LRESULT CTvWallChildConfig::OnWindowClosed(WPARAM wParam, LPARAM) {
    auto found = outputs_.find(static_cast<int>(wParam));
    if (found != outputs_.end()) {
        if (CWnd* page = GetParent()) {
            page->PostMessage(WM_TVWALL_CLOSED, reinterpret_cast<WPARAM>(found->second), 0);
        }
    }
    return 0;
}

HBRUSH CTvWallChildConfig::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_DLG) {
        return static_cast<HBRUSH>(brush_.GetSafeHandle());
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
