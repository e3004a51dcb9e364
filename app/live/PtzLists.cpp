/*
 * Builds the lists and the bottom band that the PTZ pages and dialogs have in common. Column 0 is
 * empty and has no width, so texts start at column 1 and readers of a row must count the same way.
 */
#include "live/PtzLists.h"

#include <vector>

#include "live/PtzContext.h"
#include "winui/Gdi.h"

void SetUpPtzList(CMyLsitCtrl& list, int textColumnCaption) {
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    list.InsertColumn(0, "", LVCFMT_CENTER, 0);
    list.InsertColumn(1, PtzText(341), LVCFMT_CENTER, 55);
    list.InsertColumn(2, PtzText(textColumnCaption), LVCFMT_CENTER, 169);
    list.SkinScrollBars();
}

int AddPtzListRow(CMyLsitCtrl& list, const std::vector<std::string>& columns) {
    const int row = list.InsertItem(list.GetItemCount(), "");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The first text goes to column 1, the second to column 2.
        list.SetItemText(row, static_cast<int>(i) + 1, columns[i].c_str());
    }
    return row;
}

int AddPtzListRow(CMyLsitCtrl& list, const std::string& number, const std::string& text) {
    return AddPtzListRow(list, std::vector<std::string>{number, text});
}

void SelectPtzListRow(CMyLsitCtrl& list, int row) {
    // A row of -1, as left after the last row is deleted, is ignored. Other selected rows are not
    // cleared here.
    if (row >= 0 && row < list.GetItemCount()) {
        list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetSelectionMark(row);
    }
}

int SelectedPtzListRow(const CMyLsitCtrl& list) {
    return list.GetNextItem(-1, LVNI_SELECTED);
}

void PaintPtzPageBottom(CWnd* page, CDC& dc) {
    CBitmap band;
    if (!band.LoadBitmap(446)) {
        return;
    }
    BITMAP info{};
    band.GetBitmap(&info);
    CRect client;
    page->GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&band);
    // Only the width is stretched. With a client bottom of 300 and a bitmap 40 high, the band
    // starts at 258 and leaves rows 298 and 299 free.
    dc.StretchBlt(0, client.bottom - 2 - info.bmHeight, client.Width(), info.bmHeight, &memory, 0,
                  0, info.bmWidth, info.bmHeight, SRCCOPY);
    // GDI does not delete a bitmap that is still selected into a DC.
    memory.SelectObject(old);
}
