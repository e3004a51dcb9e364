#pragma once

// CGdipButton: the launcher's image button. It draws PNG pictures through GDI+ over the part of
// the dialog's background that lies under it: a standard and an alternate image, each plain,
// pressed (moved by one pixel) and hot (lightened), and a grey one; a caption over the image;
// and posts its status text to the parent while the mouse moves over it.

#include "winui/GdiPlus.h"
#include "winui/ToolTipCtrl.h"
#include "winui/WinUI.h"

// Posted to the launcher dialog: lParam is the address of the status line's text, which lives
// as long as the button.
constexpr UINT WM_STATUS_TEXT = WM_USER + 111;

class CGdipButton : public CButton {
public:
    // The cached images, by what the button shows.
    enum Image {
        kNone = -1,
        kStandard,
        kStandardPressed,
        kStandardHot,
        kGrey,
        kAlternate,
        kAlternatePressed,
        kAlternateHot,
    };

    CGdipButton();
    ~CGdipButton() override;

    void SetTexts(LPCTSTR statusText, LPCTSTR caption);
    void SetTooltipText(LPCTSTR text) { tooltipText_ = text != nullptr ? text : ""; }
    // Loads the standard or alternate picture from a PNG resource.
    BOOL LoadStdImage(UINT id, LPCTSTR type = "PNG");
    BOOL LoadAltImage(UINT id, LPCTSTR type = "PNG");
    void EnableAlternateImage(BOOL enable) { hasAlternate_ = enable; }
    void EnableToggle(BOOL enable) { toggle_ = enable; }
    void SetAlternate(BOOL alternate) { alternate_ = alternate; }
    void SetGreyed(BOOL greyed) { greyed_ = greyed; }
    void SetLastImage(Image image) { lastImage_ = image; }
    // The dialog's picture under the button, copied from the dialog's DC (until images exist).
    void SetBackground(CDC* dialogDc);

    BOOL IsAlternate() const { return alternate_; }
    BOOL IsToggle() const { return toggle_; }
    BOOL IsGreyed() const { return greyed_; }
    BOOL IsHot() const { return hot_; }
    BOOL IsTracking() const { return tracking_; }
    BOOL HasImages() const { return imagesBuilt_; }
    Image LastImage() const { return lastImage_; }
    const CString& StatusText() const { return statusText_; }
    CToolTipCtrl* ToolTip() { return tooltip_.get(); }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PreSubclassWindow() override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseHover(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    void BuildImages(CDC* dc);
    // One cached image: the background with the picture drawn over it.
    void DrawCached(Image slot, Gdiplus::Bitmap* picture, int x, int y,
                    const Gdiplus::ColorMatrix* matrix);

    CString statusText_;
    CString caption_;
    CString tooltipText_;
    std::unique_ptr<CToolTipCtrl> tooltip_;
    CGdiPlusBitmapResource standard_;
    CGdiPlusBitmapResource alternateImage_;
    BOOL hasAlternate_ = FALSE;

    CDC background_;
    CBitmap backgroundBitmap_;
    CBitmap* backgroundPrevious_ = nullptr;
    CDC cached_[7];
    CBitmap cachedBitmaps_[7];
    CBitmap* cachedPrevious_[7] = {};
    BOOL imagesBuilt_ = FALSE;

    BOOL greyed_ = FALSE;
    BOOL toggle_ = FALSE;
    BOOL alternate_ = FALSE;
    BOOL hot_ = FALSE;
    BOOL captionHot_ = FALSE;
    BOOL tracking_ = FALSE;
    Image lastImage_ = kNone;
    CFont captionFont_;
};

namespace setup {
// The colour matrices of the hot and grey pictures.
const Gdiplus::ColorMatrix& HotMatrix();
const Gdiplus::ColorMatrix& GreyMatrix();
}  // namespace setup
