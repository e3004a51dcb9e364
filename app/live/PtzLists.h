#pragma once

// What the preset and patrol pages and their dialogs share: the look of their lists, rows and
// selection, and the band at the bottom of the pages.

#include <string>
#include <vector>

#include "controls/MyLsitCtrl.h"
#include "winui/DC.h"
#include "winui/Wnd.h"

// Hidden column 0, "No." 55 pixels and the text column 169, centred; full-row selection, grid
// lines, skinned scroll bars.
void SetUpPtzList(CMyLsitCtrl& list, int textColumnCaption);
int AddPtzListRow(CMyLsitCtrl& list, const std::string& number, const std::string& text);
// Adds a row of any number of columns from column 1 on.
int AddPtzListRow(CMyLsitCtrl& list, const std::vector<std::string>& columns);
void SelectPtzListRow(CMyLsitCtrl& list, int row);
// The selected row, -1 for none.
int SelectedPtzListRow(const CMyLsitCtrl& list);
// Bitmap 446 stretched along the page's bottom edge, 2 pixels above it.
void PaintPtzPageBottom(CWnd* page, CDC& dc);
