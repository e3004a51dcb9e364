/*
 * Puts up modal boxes with a warning or a question, and draws the frame that captionless dialogs
 * share.
 */
#include "mainwnd/ProgramBoxes.h"

#include "controls/MessageBoxDlg.h"
#include "controls/ToolbarBand.h"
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

void PaintBandFrame(CDC* dc, int width, int height, UINT bandBitmap) {
    constexpr COLORREF kBorder = RGB(114, 116, 118);
    constexpr int kBand = 26;
    StretchBitmapResource(*dc, bandBitmap, 0, 0, width, kBand);
    // The sides start below the band and stop above the bottom edge: with a height of 200 they
    // cover rows 26 to 197, and the bottom line covers rows 198 and 199.
    dc->FillSolidRect(0, kBand, 2, height - kBand - 2, kBorder);
    dc->FillSolidRect(width - 2, kBand, 2, height - kBand - 2, kBorder);
    dc->FillSolidRect(0, height - 2, width, 2, kBorder);
}
