/*
 * Divides a control into cells and keeps a drop-down list centred in each. SetLayout destroys the
 * lists and creates new ones row by row, so a cell's index is its row times the rounded-up column
 * count, plus its column. New lists hold only the "None" entry, so the calls go in the order
 * SetLayout, SetChannelCount, SetCellChannel. createdCells_ tells how many of the fixed array's
 * lists have a window, and bounds the access by cell.
 */
#include "controls/SeparationCombo.h"

#include "core/LangTable.h"
#include "winui/DC.h"
#include "winui/Gdi.h"
#include "winui/MessageBox.h"

#include <cmath>
#include <string>

namespace {

constexpr int kNoneText = 715;  // "None"
constexpr COLORREF kBackground = RGB(50, 58, 81);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr float kMinimumCellWidth = 60;
constexpr float kMinimumCellHeight = 25;

// The comparison is false for NaN as well, so that counts as 0 cells; 2.5 counts as 3.
int CountOf(float value) {
    return value > 0 ? static_cast<int>(std::ceil(value)) : 0;
}

}  // namespace

int SeparationCellCount(float columns, float rows) {
    return CountOf(columns) * CountOf(rows);
}

SeparationFit SeparationComboFits(float columns, float rows, const CRect& client) {
    // Written as negated comparisons so that NaN is refused too; the divisions below rely on
    // positive counts.
    if (!(columns > 0) || !(rows > 0)) {
        return SeparationFit::NoCells;
    }
    if (SeparationCellCount(columns, rows) > kSeparationMaxCells) {
        return SeparationFit::TooManyCells;
    }
    // Divides by the fractional count, not the rounded one: 150 pixels for 2.5 columns are exactly
    // 60 each, which passes.
    if (static_cast<float>(client.Width()) / columns < kMinimumCellWidth) {
        return SeparationFit::TooNarrow;
    }
    if (static_cast<float>(client.Height()) / rows < kMinimumCellHeight) {
        return SeparationFit::TooLow;
    }
    return SeparationFit::Fits;
}

// The first cell's list position is cut to whole pixels once, then the fractional cell size is
// added and the sum cut, so rounding does not build up across cells. For a client 300 wide from 0
// with 3 columns, baseX is 50 - 30 = 20, and column 2's list runs from 220 to 280.
CRect SeparationCellRect(const CRect& client, float columns, float rows, int column, int row) {
    const float width = static_cast<float>(client.Width()) / columns;
    const float height = static_cast<float>(client.Height()) / rows;
    const auto baseX = static_cast<float>(
        static_cast<int>(static_cast<float>(client.left) + width / 2 - kSeparationListWidth / 2));
    const auto baseY =
        static_cast<float>(static_cast<int>(static_cast<float>(client.top) + height / 2 - 13));
    const float x = baseX + static_cast<float>(column) * width;
    const float y = baseY + static_cast<float>(row) * height;
    return CRect(static_cast<int>(x), static_cast<int>(y),
                 static_cast<int>(x + kSeparationListWidth),
                 static_cast<int>(y + kSeparationListHeight));
}

// clang-format off
BEGIN_MESSAGE_MAP(CSeparationCombo, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()
// clang-format on

void CSeparationCombo::PreSubclassWindow() {
    CWnd::PreSubclassWindow();
    // Gives the control one centred list before a layout is set. columns_ and rows_ stay 0, so a
    // later SetLayout(1, 1) is not mistaken for the present layout.
    CRect client;
    GetClientRect(&client);
    const int left = client.left + client.Width() / 2 - kSeparationListWidth / 2;
    const int top = client.top + client.Height() / 2 - 13;
    lists_[0].Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST,
                     CRect(left, top, left + kSeparationListWidth, top + 60), this, 0);
    // Counting this list makes the first accepted SetLayout destroy it with the rest.
    createdCells_ = 1;
}

void CSeparationCombo::SetLayout(float columns, float rows) {
    // Returning early keeps the lists, and with them the channels already chosen.
    if (columns == columns_ && rows == rows_) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    const SeparationFit fit = SeparationComboFits(columns, rows, client);
    if (fit == SeparationFit::NoCells || fit == SeparationFit::TooManyCells) {
        return;
    }
    if (fit == SeparationFit::TooNarrow) {
        AfxMessageBox("区域宽度太小了,列数设置过大");
        return;
    }
    if (fit == SeparationFit::TooLow) {
        AfxMessageBox("区域长度太小了,行数设置过大");
    }
    // Stored only past the refusals, so a refused layout leaves the present one in force.
    columns_ = columns;
    rows_ = rows;
    // The same CComboBox objects are created again below, so their old windows have to go first.
    for (int cell = 0; cell < createdCells_; ++cell) {
        List(cell).DestroyWindow();
    }
    createdCells_ = 0;
    const std::string none = GetLangTable().GetLangText(kNoneText);
    // Comparing as floats counts a fractional row or column as one more, like SeparationCellCount:
    // 2.5 columns give columns 0, 1 and 2. The limit checked above therefore keeps the index
    // inside lists_.
    for (int row = 0; static_cast<float>(row) < rows; ++row) {
        for (int column = 0; static_cast<float>(column) < columns; ++column) {
            CComboBox& list = List(createdCells_);
            list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST,
                        SeparationCellRect(client, columns, rows, column, row), this, 0);
            list.AddString(none.c_str());
            list.SetCurSel(0);
            ++createdCells_;
        }
    }
    // The new lists have no channel entries, so SetCellChannel refuses positive entries until
    // SetChannelCount has filled them.
    channelCount_ = 0;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

int CSeparationCombo::SetChannelCount(unsigned n) {
    // A negative count passed by a caller turns into a huge unsigned value and is refused here as
    // well.
    if (n > static_cast<unsigned>(kSeparationMaxCells)) {
        return 0;
    }
    const std::string none = GetLangTable().GetLangText(kNoneText);
    for (int cell = 0; cell < createdCells_; ++cell) {
        CComboBox& list = List(cell);
        // Emptying a list also drops its selection, so GetCellChannel gives -1 until an entry is
        // selected again.
        list.ResetContent();
        list.AddString(none.c_str());
        for (unsigned k = 1; k <= n; ++k) {
            list.AddString(std::to_string(k).c_str());
        }
    }
    channelCount_ = static_cast<int>(n);
    return 1;
}

int CSeparationCombo::SetCellChannel(signed char entry, unsigned cell) {
    // With a channel count of 4, entry 4 is the last one accepted. Entry -1 passes too, and
    // SetCurSel(-1) clears the selection.
    if (cell >= static_cast<unsigned>(createdCells_) || entry > channelCount_) {
        return 0;
    }
    List(static_cast<int>(cell)).SetCurSel(entry);
    return 1;
}

// The 0 for a missing cell is also the index of "None"; CreatedCells tells the two apart.
int CSeparationCombo::GetCellChannel(unsigned cell) const {
    if (cell >= static_cast<unsigned>(createdCells_)) {
        return 0;
    }
    return lists_[cell].GetCurSel();
}

BOOL CSeparationCombo::OnEraseBkgnd(CDC* /*pDC*/) {
    return TRUE;
}

void CSeparationCombo::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kBackground);
    CPen pen(PS_SOLID, 2, kWhite);
    CPen* oldPen = dc.SelectObject(&pen);
    // Without the null brush, Rectangle would fill its inside over the background just painted.
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&client);
    // Not the channel grid's paint: these lines fall on the fractional cells the lists take
    // (SeparationCellRect), the channel grid's on whole-pixel ones.
    if (columns_ > 0 && rows_ > 0) {
        const float width = static_cast<float>(client.Width()) / columns_;
        const float height = static_cast<float>(client.Height()) / rows_;
        // Stops before the right edge, and a fractional count leaves a narrower last cell: 250
        // pixels for 2.5 columns put lines at 100 and 200, with 50 pixels remaining.
        for (int i = 1; static_cast<float>(i) < columns_; ++i) {
            const int x =
                static_cast<int>(static_cast<float>(client.left) + static_cast<float>(i) * width);
            dc.MoveTo(x, client.top);
            dc.LineTo(x, client.bottom);
        }
        for (int j = 1; static_cast<float>(j) < rows_; ++j) {
            const int y =
                static_cast<int>(static_cast<float>(client.top) + static_cast<float>(j) * height);
            dc.MoveTo(client.left, y);
            dc.LineTo(client.right, y);
        }
    }
    // Puts the earlier objects back before the local pen is destroyed, since it must not be
    // selected then.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}
