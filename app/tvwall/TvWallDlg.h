#pragma once

// CTvWallDlg: one decoder output on the wall canvas, a small captioned child that can be
// moved within the canvas's scrollable extent and sized between 200 x 200 and 400 x 400.
// Dropping a registry channel on it switches the output to that channel.

#include <cstdint>
#include <functional>

#include "tvwall/TVWallCtrl.h"
#include "winui/WinUI.h"

// The canvas's scroll ranges and positions, which bound where a wall window may be moved.
struct TvWallExtent {
    int hMax = 0;
    int hPos = 0;
    int vMax = 0;
    int vPos = 0;
};

class CTvWallDlg : public CDialog {
public:
    static constexpr UINT IDD = 504;
    static constexpr int kCellControlId = 1000;
    static constexpr COLORREF kBrushColour = RGB(0x51, 0x51, 0x51);
    static constexpr COLORREF kFrameColour = RGB(0x50, 0x3C, 0x3C);  // 0x3C3C50
    static constexpr COLORREF kMarkColour = RGB(0x00, 0x04, 0xFF);   // 0xFF0400
    static constexpr int kMinTrack = 200;
    static constexpr int kMaxTrack = 400;

    explicit CTvWallDlg(CWnd* pParent = nullptr);
    ~CTvWallDlg() override;

    void SetOutput(long decoderHandle, int output);
    void SetIndex(int index) { index_ = index; }
    int Index() const { return index_; }
    long DecoderHandle() const { return decoderHandle_; }
    int Output() const { return output_; }
    void SetSelected(BOOL selected);
    BOOL IsSelected() const { return selected_; }
    // Switches the output to the registry channel of `key`, naming it in the cell under the
    // screen point.
    void SwitchSource(CPoint screen, const CString& name, std::int32_t key);
    // The canvas says how far a window may go; without it the parent's own scroll bars do.
    void SetExtentSource(std::function<TvWallExtent()> source) { extent_ = std::move(source); }

    CTVWallCtrl& Cells() { return cells_; }

    BOOL OnInitDialog() override;

protected:
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg LRESULT OnStopDecode(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSelectMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnClosedMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnMoving(UINT side, LPRECT rect);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnNcPaint();
    afx_msg void OnPaint();
    afx_msg void OnNcLButtonDown(UINT hitTest, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    void MarkSelectedByClick();
    TvWallExtent Extent() const;

    CTVWallCtrl cells_;
    BOOL selected_ = FALSE;
    int index_ = 0;
    long decoderHandle_ = 0;
    int output_ = 0;
    CBrush brush_;
    CRect lastClient_;
    std::function<TvWallExtent()> extent_;
};
