#pragma once

// A grid of check boxes for choosing the channels of a recorder, four to a group: each group
// has an all-box (no text) and boxes numbered 4g+1 to 4g+4. The owner lays the grid out and
// reads or sets each group's choice as a 4-bit mask (bit n = channel 4g+n+1). Bound to a
// custom control of the window class "MFCGridCtrl" of a dialog template.

#include "winui/Button.h"
#include "winui/GdiObject.h"
#include "winui/Rect.h"
#include "winui/Wnd.h"

#include <array>
#include <cstdint>

constexpr unsigned kChannelCheckMaxGroups = 8;
constexpr unsigned kChannelCheckBoxesPerGroup = 5;  // the all-box, then boxes 1 to 4
constexpr UINT kChannelCheckBoxId = 300;
constexpr int kChannelCheckBoxWidth = 40;
constexpr int kChannelCheckBoxHeight = 20;

enum class ChannelCheckFit {
    Fits,
    BadColumns,     // neither 5 nor 10 columns
    TooManyGroups,  // more groups than the grid holds
    TooNarrow,      // cells narrower than a box
    TooLow,         // cells lower than a box
};

// Rows of a layout: one group a row with 5 columns, two side by side with 10.
unsigned ChannelCheckRows(unsigned groups, unsigned columns);
// Whether a layout fits a client rectangle (columns and group count checked first).
ChannelCheckFit ChannelCheckFits(unsigned groups, unsigned columns, const CRect& client);
// The rectangle of box `box` (0 = all-box, n = numbered box n) of a group.
CRect ChannelCheckBoxRect(const CRect& client, unsigned groups, unsigned columns, unsigned group,
                          unsigned box);

class CChannelCheck : public CWnd {
public:
    CChannelCheck();
    ~CChannelCheck() override;

    // Lays the grid out for `groups` groups in 5 or 10 columns. 0 when the columns are
    // neither, when more than 8 groups are asked for (nothing changes), or when the cells
    // are too small for the boxes (a message is shown; the counts are stored, the old boxes
    // stay).
    int SetLayout(unsigned groups, unsigned columns);
    // Sets a group's boxes from a mask: 15 checks all five, 0 clears all five, other masks
    // set the numbered boxes and leave the all-box. 0 for a group outside the layout.
    int SetCheck(unsigned group, std::uint8_t mask);
    // The group's mask; 0 for a group outside the layout.
    std::uint8_t GetCheck(unsigned group) const;

    unsigned GroupCount() const { return groups_; }
    unsigned Columns() const { return columns_; }
    unsigned Rows() const { return rows_; }
    // A box of a group (0 = all-box), for owners and tests that look at the boxes.
    CButton& Box(unsigned group, unsigned box);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    void OnBoxClicked(HWND box);

    std::array<CButton, kChannelCheckMaxGroups * kChannelCheckBoxesPerGroup> boxes_;
    unsigned columns_ = 5;
    unsigned rows_ = 1;
    unsigned groups_ = 0;
    int createdGroups_ = 0;
    std::array<std::uint8_t, kChannelCheckMaxGroups> states_{};
    CBrush background_;
};
