#pragma once

// An edit box that takes only decimal digits and backspace; in hex mode also the letters a
// to f in either case, as typed.

#include "winui/Edit.h"

class CNumEdit : public CEdit {
public:
    void SetHexMode(BOOL hex) { hex_ = hex != FALSE; }
    bool HexMode() const { return hex_; }

    // Whether a typed character is let through.
    static bool Accepts(UINT character, bool hex);

protected:
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    bool hex_ = false;
};
