#pragma once

// CMyDialog: the base of the program's small modal dialogs. It paints its own caption (the 132
// band, the title in white, a close button) and frame over the system's, and gives the dialog
// and its statics white text on RGB(50,58,81). A derived dialog passes its template id and
// calls the base first in OnInitDialog, DoDataExchange and OnCtlColor.

#include "controls/TitleCloseBtn.h"
#include "winui/WinUI.h"

class CMyDialog : public CDialog {
public:
    static constexpr COLORREF kBackgroundColour = RGB(50, 58, 81);
    static constexpr UINT kCaptionBitmap = 132;
    static constexpr UINT kBottomEdgeBitmap = 656;
    static constexpr UINT kLeftEdgeBitmap = 657;
    static constexpr UINT kRightEdgeBitmap = 658;
    static constexpr UINT kCloseBitmap = 451;
    static constexpr int kCloseMargin = 8;

    explicit CMyDialog(UINT nIDTemplate, CWnd* pParent = nullptr);
    ~CMyDialog() override;

    // Off during a long operation that must not be ended by the close button.
    void SetCloseTracking(BOOL tracking) { closeTracking_ = tracking; }
    BOOL GetCloseTracking() const { return closeTracking_; }
    const CTitleCloseBtn& GetCloseButton() const { return closeButton_; }

    BOOL OnInitDialog() override;

    void DrawFrame(CDC* windowDc);
    void DrawCaption(CDC* windowDc, int width);
    void DrawCaptionText(CDC* dc, int width);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnNcPaint();
    afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    CTitleCloseBtn closeButton_;
    BYTE closePressed_ = FALSE;
    CBrush backgroundBrush_;
    BOOL closeTracking_ = TRUE;
};
