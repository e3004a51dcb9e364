#pragma once

// The split-layout picker: a recorder output's screen split as columns x rows cells, each
// with a drop-down list choosing the channel its window shows (entry 0 "None", entry k
// channel k - 1). Bound to a custom control of the window class "MFCGridCtrl".

#include "winui/ComboBox.h"
#include "winui/Rect.h"
#include "winui/Wnd.h"

#include <array>

constexpr int kSeparationMaxCells = 36;
constexpr int kSeparationListWidth = 60;
constexpr int kSeparationListHeight = 250;  // with the dropped list

enum class SeparationFit {
    Fits,
    TooLow,        // cells lower than 25 pixels: made all the same, after a message
    TooNarrow,     // cells narrower than 60 pixels: refused
    NoCells,       // no columns or no rows
    TooManyCells,  // more than the 36 lists of the picker
};

// Cells of a layout: columns x rows, counting a fractional column or row as one more.
int SeparationCellCount(float columns, float rows);
SeparationFit SeparationComboFits(float columns, float rows, const CRect& client);
// The rectangle (dropped list included) of the list of a cell.
CRect SeparationCellRect(const CRect& client, float columns, float rows, int column, int row);

class CSeparationCombo : public CWnd {
public:
    // Lays the cells out; nothing happens for the layout there is, for cells narrower than
    // 60 pixels (after a message), or for a layout without cells or of more than 36.
    void SetLayout(float columns, float rows);
    // Fills every list with "None" and "1" to n; 0 (no change) for n above 36.
    int SetChannelCount(unsigned n);
    // Selects an entry of a cell's list; 0 for a cell or entry the picker does not have.
    int SetCellChannel(signed char entry, unsigned cell);
    // The selected entry of a cell's list (-1 for none), or 0 for a cell it does not have.
    int GetCellChannel(unsigned cell) const;

    int CreatedCells() const { return createdCells_; }
    unsigned ChannelCount() const { return static_cast<unsigned>(channelCount_); }
    CComboBox& List(int cell) { return lists_[static_cast<std::size_t>(cell)]; }

protected:
    void PreSubclassWindow() override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    std::array<CComboBox, kSeparationMaxCells> lists_;
    float columns_ = 0;
    float rows_ = 0;
    int channelCount_ = 16;
    int createdCells_ = 0;
};
