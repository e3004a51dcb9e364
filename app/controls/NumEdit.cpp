/*
 * Filters typing: OnChar passes a character to the edit box only if Accepts allows it in the
 * current mode, and drops it otherwise.
 */
#include "controls/NumEdit.h"

// clang-format off
BEGIN_MESSAGE_MAP(CNumEdit, CEdit)
    ON_WM_CHAR()
END_MESSAGE_MAP()
// clang-format on

bool CNumEdit::Accepts(UINT character, bool hex) {
    if ((character >= '0' && character <= '9') || character == 8) {
        return true;
    }
    const UINT lower = character >= 'A' && character <= 'Z' ? character - 'A' + 'a' : character;
    return hex && lower >= 'a' && lower <= 'f';
}

void CNumEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (Accepts(nChar, hex_)) {
        CEdit::OnChar(nChar, nRepCnt, nFlags);
    }
}
