#pragma once

// An owner-drawn tab control in the dark skin: its background and every tab in one colour,
// the tab texts white. Its owners handle the tab changes themselves.

#include "winui/TabCtrl.h"

class CMyTabCtrl : public CTabCtrl {
public:
    CMyTabCtrl() = default;
    ~CMyTabCtrl() override = default;

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

    COLORREF m_backgroundColour = RGB(33, 33, 41);

protected:
    void PreSubclassWindow() override;

    afx_msg int OnCreate(LPCREATESTRUCT createStruct);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);

    DECLARE_MESSAGE_MAP()
};
