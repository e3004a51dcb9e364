#pragma once

// CTriggerList: the PTZ linkage list of the alarm linkage form. One row per target channel
// with two values, an action (none, preset, cruise, pattern) and its number, each edited in
// an in-place drop-down. The list keeps the values of every row; drop-downs exist only for
// the visible row positions ("slots") and are bound to other rows when the list scrolls.
// Column 0 is empty, column 1 the row number, columns 2 and 3 the action and the number;
// the columns cannot be resized.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "controls/MyHeaderCtrl.h"
#include "winui/ComboBox.h"
#include "winui/Font.h"
#include "winui/ImageList.h"
#include "winui/ListCtrl.h"

// The values of the rows, apart from any window.
class TriggerValues {
public:
    static constexpr int kMaxRows = 128;

    // Column 2 stores the action, column 3 the number, column 4 nothing; false for another
    // column. Rows outside the list are ignored.
    bool Set(int row, unsigned column, int value);
    // The value of column 2 or 3; -1 for another column or a row outside the list.
    int Get(int row, unsigned column) const;
    // A new action chosen in a row: stored with number 0; false when it is the action the
    // row has (nothing changes then).
    bool ChooseAction(int row, int action);

private:
    static bool ValidRow(int row) { return row >= 0 && row < kMaxRows; }
    std::array<int, kMaxRows> actions_{};
    std::array<int, kMaxRows> numbers_{};
};

class CTriggerList : public CListCtrl {
public:
    static constexpr int kMaxRows = TriggerValues::kMaxRows;
    static constexpr int kMaxSlots = 30;
    static constexpr int kRowHeight = 25;
    static constexpr UINT kActionBoxId = 301;
    static constexpr UINT kNumberBoxId = 302;

    CTriggerList() = default;
    ~CTriggerList() override;

    // Rebuilds columns, rows and slots; 0 (and an empty list) with fewer than 3 titles.
    int InitList(unsigned rows, const std::vector<std::string>& titles);
    // The action texts and the number texts of actions 1, 2 and 3; fills the action
    // drop-down of every slot.
    int SetChoices(const std::vector<std::string>& actions, const std::vector<std::string>& presets,
                   const std::vector<std::string>& cruises,
                   const std::vector<std::string>& patterns);
    // Deletes the rows and the drop-downs; the values stay.
    int ClearRows();
    int SetCellValue(int row, unsigned column, int value);
    int GetCellValue(int row, unsigned column) const { return values_.Get(row, column); }
    unsigned GetRowCount() const { return rows_; }
    // Enables or disables both drop-downs of a slot; nothing for a slot without them.
    void EnableRow(int slot, BOOL enable);
    // Back to the first row, then the slots bound to the rows shown.
    void RepositionControls();
    // Binds the slots to the rows now visible.
    void RefreshCellControls();

    unsigned SlotCount() const { return slots_; }
    CComboBox* ActionBox(int slot) const;
    CComboBox* NumberBox(int slot) const;

    // The row whose drop-downs are shown disabled; -1 none.
    int disabledRow = -1;

protected:
    void PreSubclassWindow() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnCustomDraw(NMHDR* header, LRESULT* result);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void CreateCellControl(int slot, int column);
    // Gives every row the list can show a slot, up to kMaxSlots.
    void AddSlots();
    void BindSlots();
    void DestroySlots();
    void FillNumbers(CComboBox& box, int action) const;
    void OnActionChanged(HWND box);
    void OnNumberChanged(HWND box);

    CMyHeaderCtrl header_;
    CFont headerFont_;
    CImageList rowImages_;
    std::array<std::unique_ptr<CComboBox>, kMaxSlots> actionBoxes_;
    std::array<std::unique_ptr<CComboBox>, kMaxSlots> numberBoxes_;
    unsigned slots_ = 0;
    unsigned rows_ = 0;
    int columnWidth_ = 0;
    std::vector<std::string> actions_;
    std::array<std::vector<std::string>, 3> numbers_;
    TriggerValues values_;
};
