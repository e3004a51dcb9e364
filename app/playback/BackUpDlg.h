#pragma once

// CBackUpDlg: the remote backup list.

#include <cstdint>
#include <vector>

#include "core/BusTypes.h"
#include "winui/Dialog.h"

class CBackUpDlg : public CDialog {
public:
    explicit CBackUpDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 438;

    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    void ClearList();
    void FillList(const RecordTimeItem* items, std::int32_t count);
    std::size_t ItemCount() const { return items_.size(); }
    int Clears() const { return clears_; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    std::vector<RecordTimeItem> items_;
    int clears_ = 0;
};
