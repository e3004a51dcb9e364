#pragma once

// CTvWallChildConfig: the wall canvas. It owns one window per placed decoder output, keeps
// which output entry of the page's decoder tree each window shows, and hands dropped channels
// to the window under the point.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "controls/HScrollBar.h"
#include "controls/VScrollbar.h"
#include "tvwall/TvWallDlg.h"
#include "winui/TreeCtrl.h"
#include "winui/WinUI.h"

class CTvWallChildConfig : public CDialog {
public:
    static constexpr UINT IDD = 482;
    static constexpr COLORREF kBrushColour = RGB(0x51, 0x51, 0x51);
    static constexpr int kWindowSize = 200;

    explicit CTvWallChildConfig(CWnd* pParent = nullptr);
    ~CTvWallChildConfig() override;

    // The new window's index.
    int AddWindow(const CString& title, CPoint point, HTREEITEM output, long decoderHandle,
                  int outputIndex, const CString& sourceName);
    // 1, or 0 when no window has the index.
    int ShowWindowAt(CPoint point, int index);
    // Destroys window `index`; later windows move down one and their tree entries follow.
    void RemoveWindow(int index, CTreeCtrl& tree);
    // The topmost shown window under the screen point switches to the channel.
    void SwitchAt(CPoint screen, const CString& name, std::int32_t key);

    // The offset a scroll code leads to: `range` is the canvas extent less the visible extent,
    // `thumb` the position a thumb code gives. Vertical thumbs at either end are ignored.
    static int ScrollTarget(UINT code, int offset, int range, int thumb, bool vertical);
    static int LineStep(int range) { return range / 20 < 6 ? 5 : range / 20; }
    static int PageStep(int range) { return range / 10 < 6 ? 5 : range / 10; }

    // The skinned bars, children of the page beside and under the canvas; once.
    void CreateScrollBars();
    void PlaceScrollBars();
    int HorizontalOffset() const { return hOffset_; }
    int VerticalOffset() const { return vOffset_; }

    int WindowCount() const { return static_cast<int>(windows_.size()); }
    CTvWallDlg* Window(int index);

    BOOL OnInitDialog() override;

protected:
    void OnOK() override {}
    void OnCancel() override;
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnWindowClosed(WPARAM wParam, LPARAM lParam);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg LRESULT OnScrollDone(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CPoint Clamped(CPoint point) const;
    void ScrollTo(int offset, bool vertical);
    void RedrawFrames();
    TvWallExtent Extent() const;

    std::vector<std::unique_ptr<CTvWallDlg>> windows_;
    std::map<int, HTREEITEM> outputs_;
    CRect canvas_;
    int hOffset_ = 0;
    int vOffset_ = 0;
    int pageWidth_ = 0;
    int pageHeight_ = 0;
    CVScrollbar vbar_;
    CHScrollBar hbar_;
    CBrush brush_;
};
