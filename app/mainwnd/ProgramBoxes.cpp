#include "mainwnd/ProgramBoxes.h"

#include "controls/MessageBoxDlg.h"
#include "controls/WarringDlg.h"
#include "winui/DC.h"
#include "winui/Gdi.h"

void ShowProgramWarning(const std::string& text) {
    ShowWarningText(text.c_str());
}

bool AskProgramPrompt(const std::string& title, const std::string& text) {
    CMessageBoxDlg box(CString(title.c_str()), CString(text.c_str()), nullptr);
    return box.DoModal() == IDOK;
}

void StretchBitmapResource(CDC* dc, UINT bitmapId, int x, int y, int width, int height) {
    CBitmap bitmap;
    if (dc == nullptr || !bitmap.LoadBitmap(bitmapId)) {
        return;
    }
    BITMAP info{};
    bitmap.GetBitmap(&info);
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* previous = memory.SelectObject(&bitmap);
    dc->StretchBlt(x, y, width, height, &memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    memory.SelectObject(previous);
}
