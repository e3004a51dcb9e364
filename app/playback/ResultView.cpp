/*
 * Holds what the result lists have in common: attaching the list, its style and columns, its
 * placement and the dialog's colours. A derived view calls SetUpList once from OnInitDialog, after
 * the base has attached list_, and PlaceList when it lays itself out.
 */
#include "playback/ResultView.h"

#include "playback/ResultViewParts.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"

BEGIN_MESSAGE_MAP(CResultView, CDialog)
ON_WM_CTLCOLOR()
ON_WM_PAINT()
END_MESSAGE_MAP()

CResultView::CResultView(UINT templateId, UINT listId, CWnd* parent)
    : CDialog(templateId, parent), listId_(listId) {}

void CResultView::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(listId_), list_);
}

void CResultView::SetUpList(const std::vector<int>& titleTexts, bool checkBoxes) {
    brush_.CreateSolidBrush(kResultViewBackground);
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT |
                           (checkBoxes ? LVS_EX_CHECKBOXES : 0) | LVS_EX_GRIDLINES);
    // A zero-width column 0 comes first, so title i lands in column i + 1; item texts and the
    // widths given to PlaceList count with that offset.
    list_.InsertColumn(0, "", LVCFMT_CENTER, 0);
    for (std::size_t i = 0; i < titleTexts.size(); ++i) {
        list_.InsertColumn(static_cast<int>(i) + 1, Text(titleTexts[i]).c_str(), LVCFMT_CENTER, 80);
    }
}

HBRUSH CResultView::OnCtlColor(CDC* dc, CWnd*, UINT controlType) {
    if (controlType == CTLCOLOR_STATIC) {
        dc->SetTextColor(RGB(255, 255, 255));
        dc->SetBkMode(TRANSPARENT);
    }
    return static_cast<HBRUSH>(brush_.GetSafeHandle());
}

void CResultView::OnPaint() {
    // CPaintDC also validates the update region; without it the window would keep getting
    // WM_PAINT.
    CPaintDC paint(this);
    PaintBottomBand(&paint, this, 2);
}

void CResultView::OnCancel() {
    // The view does not close itself: the parent gets the cancel command, and without a parent
    // nothing happens.
    if (GetParent() != nullptr) {
        GetParent()->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

CRect CResultView::PlaceList(const std::function<std::vector<int>(int width)>& widthsFor) {
    if (list_.m_hWnd == nullptr) {
        return CRect();
    }
    CRect client;
    GetClientRect(&client);
    // A client area of 602 by 400 gives a list of 600 by 362; the strip below is left for the
    // buttons and the total.
    const CRect where(0, 0, client.Width() - 2, client.Height() - 38);
    PlaceWrappedList(this, list_, where);
    const std::vector<int> widths = widthsFor(where.Width());
    for (std::size_t i = 0; i < widths.size(); ++i) {
        list_.SetColumnWidth(static_cast<int>(i), widths[i]);
    }
    list_.SkinScrollBars();
    if (CWnd* total = GetDlgItem(1514)) {
        CRect label;
        total->GetWindowRect(&label);
        total->SetWindowPos(nullptr, client.right - 2 - label.Width(), client.bottom - 28, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER);
    }
    return where;
}
