#pragma once

// The header of the program's report lists: dark cells with white titles centred at the
// bottom, in the UI language's font, and a dark line along each cell's top and right edges.

#include "winui/HeaderCtrl.h"

class CMyHeaderCtrl : public CHeaderCtrl {
    DECLARE_DYNAMIC(CMyHeaderCtrl)

public:
    static constexpr COLORREF kCellColour = RGB(50, 58, 81);
    static constexpr COLORREF kLineColour = RGB(30, 30, 30);

    CMyHeaderCtrl() = default;
    ~CMyHeaderCtrl() override = default;

protected:
    afx_msg void OnPaint();

    DECLARE_MESSAGE_MAP()
};
