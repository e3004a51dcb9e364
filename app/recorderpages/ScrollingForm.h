#pragma once

// CScrollingForm: a child form taller than the area its host gives it, in the page look, that
// scrolls its own contents vertically (scroll bar and wheel). The linkage form and the account
// editor's form are such forms.

#include "winui/Dialog.h"
#include "winui/Font.h"
#include "winui/GdiObject.h"

class CScrollingForm : public CDialog {
public:
    explicit CScrollingForm(UINT templateId);
    ~CScrollingForm() override;
    CScrollingForm(const CScrollingForm&) = delete;
    CScrollingForm& operator=(const CScrollingForm&) = delete;

    int ScrollPosition() const { return scrollPosition_; }
    // Back to the top of the form.
    void ScrollToTop();

protected:
    // Brush, font on every child, the form's full height.
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    // Moves the contents by `delta` pixels of scrolling (positive: down the form).
    void ScrollBy(int delta);
    int ScrollRange() const;
    int LineStep() const;

    CBrush brush_;
    CFont* font_ = nullptr;
    int formHeight_ = 0;
    int scrollPosition_ = 0;
    int clientHeight_ = 0;
};
