#pragma once

// CButtonST: the program's flat image button, subclassed from a push button of a dialog
// template. It draws one of two bitmaps (or icons) by state, an optional caption, an optional
// 3D border and a solid or see-through background, shows a tooltip, and tells its parent when
// the left button goes down and up on it (controls/ButtonMessages.h).

#include "controls/ButtonMessages.h"
#include "winui/ToolTipCtrl.h"
#include "winui/WinUI.h"

class CButtonST : public CButton {
public:
    CButtonST();
    ~CButtonST() override;

    // A button made at run time is set up as a subclassed template button is.
    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Images: index 0 while hovered or pressed, 1 otherwise (0 when only one is given).
    DWORD SetBitmaps(UINT hotBitmapId, COLORREF hotTransparent, UINT normalBitmapId = 0,
                     COLORREF normalTransparent = 0);
    // Takes ownership of the bitmaps. 0 on success, 1 when a size cannot be read, 2 when a mask
    // cannot be built (every image is released then).
    DWORD SetBitmaps(HBITMAP hotBitmap, COLORREF hotTransparent, HBITMAP normalBitmap = nullptr,
                     COLORREF normalTransparent = 0);
    // The size of each icon is twice its hot spot. 0, or 1 when an icon cannot be read.
    DWORD SetIcon(UINT hotIconId, UINT normalIconId = 0);
    void SetShowText(BOOL show = TRUE);
    // 0 image left of the caption, 1 above, 2 right, 3 caption over the image; 4 when invalid.
    DWORD SetAlign(BYTE alignment, BOOL repaint = TRUE);
    // See the colour indexes below; 3 when the index is invalid.
    DWORD SetColor(BYTE index, COLORREF colour, BOOL repaint = TRUE);
    DWORD DrawBorder(BOOL enable = TRUE, BOOL repaint = TRUE);
    // Paint what lies under the button on the parent instead of a colour.
    void DrawTransparent(BOOL repaint = FALSE);
    void SetTooltipText(LPCTSTR text, BOOL activate = TRUE);
    void SetCheckState(int state, BOOL repaint = TRUE);
    int GetCheckState() const;

    // Colour indexes of SetColor.
    enum : BYTE {
        kBackgroundHot = 0,
        kTextHot = 1,
        kBackgroundNormal = 2,
        kTextNormal = 3,
        kBackgroundFocused = 4,
        kTextFocused = 5,
    };

    // For tests and owners.
    BOOL IsHovered() const { return hover_; }
    BOOL IsCheckBox() const { return checkBox_; }
    BOOL IsDefaultButton() const { return defaultButton_; }
    CToolTipCtrl* GetToolTip() { return tooltip_.m_hWnd != nullptr ? &tooltip_ : nullptr; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    void PreSubclassWindow() override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void PaintBackground(CDC* dc, const CRect& rect);
    virtual void PaintBorder(CDC* dc, const CRect& rect);
    // Ends the hover: clears it and repaints.
    void EndHover();
    // The hover tracking of a mouse move (after the default handling).
    void TrackHover(UINT flags, CPoint point);

    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnCancelMode();
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnSysColorChange();
    afx_msg BOOL OnClicked();
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg LRESULT OnSetStyle(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    BOOL hover_ = FALSE;
    BOOL transparent_ = FALSE;
    BOOL pressed_ = FALSE;
    BOOL focused_ = FALSE;
    BOOL disabled_ = FALSE;
    BOOL defaultButton_ = FALSE;
    BOOL checkBox_ = FALSE;
    BYTE alignment_ = 0;
    BOOL drawBorder_ = TRUE;
    COLORREF colours_[6] = {};
    BOOL showText_ = FALSE;
    CToolTipCtrl tooltip_;
    int checked_ = 0;

private:
    struct IconImage {
        HICON icon = nullptr;
        int width = 0;
        int height = 0;
    };
    struct BitmapImage {
        HBITMAP image = nullptr;
        int width = 0;
        int height = 0;
        HBITMAP mask = nullptr;
        COLORREF transparent = 0;
    };

    void FreeImages();
    void DropBackgroundCopy();
    void MakeTooltip();
    void Repaint(BOOL repaint);
    void CaptureBackground(CDC* dc);
    int ImageIndex() const;
    void PlaceImage(const CRect& item, int width, int height, bool hasTitle, CRect& caption,
                    CPoint& at) const;
    void DrawTheIcon(CDC* dc, const CRect& item, bool hasTitle, CRect& caption);
    void DrawTheBitmap(CDC* dc, const CRect& item, bool hasTitle, CRect& caption);

    IconImage icons_[2];
    BitmapImage bitmaps_[2];
    CDC backgroundDc_;
    CBitmap backgroundBitmap_;
    CBitmap* backgroundPrevious_ = nullptr;
};

// Dresses an image button: the two bitmaps with a white caption over them, no border, the
// parent showing through.
void DressImageButton(CButtonST& button, UINT hotBitmap, UINT normalBitmap);
