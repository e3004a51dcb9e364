#pragma once

// What the result views of the search (file list, event list, backup list) share: their
// background, the band along their bottom, their image buttons, the placing of a list that
// sits in its skinned scroll-bar frame, and the reading of rows.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/ButtonST.h"
#include "controls/MyLsitCtrl.h"
#include "core/LangTable.h"
#include "winui/Dialog.h"

inline constexpr COLORREF kResultViewBackground = RGB(50, 58, 81);

// Bitmap 641 stretched across the view's width from x `left`, 36 pixels high, at its bottom.
void PaintBottomBand(CDC* dc, CWnd* view, int left);

// A caption button of the views: images 662 (hover) / 661, caption in white over the image.
void SetupViewButton(CButtonST& button, int captionTextId);

// The indexes of the checked rows, in row order.
std::vector<int> CheckedRows(CMyLsitCtrl& list);

// The total label (static 1514) with UI string 819 "total:%ld", hidden and shown to repaint.
void ShowTotal(CWnd* view, long rows);

// The question and refusal box of the views: a CMessageBoxDlg titled "Prompt" over the main
// window; true for OK.
bool AskOverMainWindow(int textId);

// Asks the worker of `mailbox` and waits; the reply's data.
std::vector<std::uint8_t> AskWorker(std::int32_t mailbox, std::int32_t type, const void* data,
                                    std::int32_t length);
