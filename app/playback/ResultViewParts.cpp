/*
 * Helpers that hold no state of their own: a view passes in its window, button or list, and the
 * function paints, styles, reads or asks on its behalf. AskOverMainWindow and AskWorker both hold
 * the caller until an answer is there, so code after them can rely on it. AskWorker hands back
 * bytes that belong to the caller, which leaves no bus message to free.
 */
#include "playback/ResultViewParts.h"

#include <cstdio>
#include <cstring>

#include "controls/MessageBoxDlg.h"
#include "controls/SkinBitmaps.h"
#include "core/LangTable.h"
#include "core/MessageBus.h"
#include "winui/DC.h"
#include "winui/WinApp.h"

void PaintBottomBand(CDC* dc, CWnd* view, int left) {
    CRect client;
    view->GetClientRect(&client);
    HBITMAP band = SkinBitmap(641);
    if (band == nullptr) {
        return;
    }
    // The whole bitmap is the source, so its own size does not matter. With a client width of 800
    // and `left` 100 the band is 700 wide and ends at the right edge.
    const SIZE size = SkinBitmapSize(band);
    StretchSkinBitmap(dc->GetSafeHdc(), left, client.bottom - 36, client.Width() - left, 36, band,
                      0, 0, size.cx, size.cy);
}

void SetupViewButton(CButtonST& button, int captionTextId) {
    button.SetBitmaps(662, 0, 661, 0);
    button.SetWindowText(Text(captionTextId).c_str());
    button.SetShowText(TRUE);
    button.SetAlign(3);
    button.SetColor(CButtonST::kTextHot, RGB(255, 255, 255));
    button.SetColor(CButtonST::kTextNormal, RGB(255, 255, 255));
    button.DrawBorder(FALSE);
    button.DrawTransparent();
}

std::vector<int> CheckedRows(CMyLsitCtrl& list) {
    std::vector<int> rows;
    const int count = list.GetItemCount();
    for (int row = 0; row < count; ++row) {
        if (list.GetCheck(row)) {
            rows.push_back(row);
        }
    }
    return rows;
}

void ShowTotal(CWnd* view, long rows) {
    char text[128];
    std::snprintf(text, sizeof(text), Text(819).c_str(), rows);
    view->SetDlgItemText(1514, text);
    if (CWnd* label = view->GetDlgItem(1514)) {
        label->ShowWindow(SW_HIDE);
        label->ShowWindow(SW_SHOW);
    }
}

bool AskOverMainWindow(int textId) {
    CMessageBoxDlg box(Text(714).c_str(), Text(textId).c_str(), AfxGetMainWnd());
    return box.DoModal() == IDOK;
}

std::vector<std::uint8_t> AskWorker(std::int32_t mailbox, std::int32_t type, const void* data,
                                    std::int32_t length) {
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, mailbox, 0, 0, type, data, length, answer);
    std::vector<std::uint8_t> bytes;
    // The bytes are copied before FreeMessage, as the answer's data may not be used after it. An
    // answer without data gives an empty vector.
    const std::int32_t size = answer.DataLength();
    if (size > 0 && answer.Data() != nullptr) {
        const auto* begin = static_cast<const std::uint8_t*>(answer.Data());
        bytes.assign(begin, begin + size);
    }
    GetMessageBus().FreeMessage(answer);
    return bytes;
}
