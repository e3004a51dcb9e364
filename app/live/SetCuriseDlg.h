#pragma once

// The patrol line editor: picks a line, names it (recorders), adds, removes and (recorders)
// reorders its points, and Save writes the whole block to the device. It works on a copy; the
// patrol page's block takes the copy only when the device accepted it.

#include <cstdint>

#include "controls/ButtonST.h"
#include "controls/MyDialog.h"
#include "controls/MyLsitCtrl.h"
#include "live/PtzBlocks.h"
#include "live/PtzContext.h"
#include "winui/ComboBox.h"

// The dwell times of a recorder point, by the index chosen in the point dialog.
inline constexpr int kCruiseDwellSeconds[] = {5, 10, 15, 20, 30, 60};

// Adds a line in the first of the slots 0-7 not in use, named "Patrol"; its slot, or -1 when
// they are all in use.
int AddCruiseLine(PtzCruiseBlock& block);

class CSetCuriseDlg : public CMyDialog {
public:
    static constexpr UINT IDD = 450;
    enum : int {
        kList = 1498,
        kLineCombo = 1499,
        kNameEdit = 1664,
        kTop = 1500,
        kUp = 1501,
        kDown = 1502,
        kBottom = 1503,
        kAddPoint = 1504,
        kDeletePoint = 1505,
        kSave = 1049,
    };

    CSetCuriseDlg(const PtzContext& context, CWnd* parent = nullptr);

    BOOL SetTarget(int currentLine, std::int32_t deviceId, std::int32_t channel);
    BOOL SetCruiseBlock(PtzCruiseBlock* block, int mode);
    BOOL SetIpcCruiseBlock(IpcCruiseBlock* block);

    const PtzCruiseBlock& EditedBlock() const { return block_; }
    int NewLineSlot() const { return newLineSlot_; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnLineChange();
    afx_msg void OnNameChange();
    afx_msg void OnMoveTop();
    afx_msg void OnMoveUp();
    afx_msg void OnMoveDown();
    afx_msg void OnMoveBottom();
    afx_msg void OnAddPoint();
    afx_msg void OnDeletePoint();
    afx_msg void OnSave();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    bool IsCamera() const { return kind_ != 0; }
    // The recorder line the combo names, null when none (or not valid).
    PtzCruiseLine* CurrentLine();
    int CurrentCameraLine() const;
    void FillPoints();
    void StorePointFromRow(int row);
    void SwapRows(int a, int b);
    void MoveRow(int from, int to);

    PtzContext context_;
    CMyLsitCtrl list_;
    CComboBox lines_;
    CButtonST buttons_[7];
    int kind_ = 0;
    int currentLine_ = 0;
    std::int32_t deviceId_ = 0;
    std::int32_t channel_ = 0;
    PtzCruiseBlock* pageBlock_ = nullptr;
    PtzCruiseBlock block_;
    int newLineSlot_ = -1;
    IpcCruiseBlock* pageCameraBlock_ = nullptr;
    IpcCruiseBlock cameraBlock_{};
    bool filling_ = false;
};
