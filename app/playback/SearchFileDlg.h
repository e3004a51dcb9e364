#pragma once

// CSearchFileDlg: the file list (list control 1087).

#include <cstdint>
#include <vector>

#include "core/BusTypes.h"
#include "winui/Dialog.h"

class CSearchFileDlg : public CDialog {
public:
    explicit CSearchFileDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 318;

    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    void ClearList();
    void FillList(const RecordFileItem* items, std::int32_t count);
    std::size_t ItemCount() const { return items_.size(); }
    int Clears() const { return clears_; }
    void KeepSearchReply(const RecordSearchRequest* request, std::int32_t length);
    void HideFileButtons(int hide);
    std::int32_t GetSelectedFile(std::int32_t row, std::uint32_t* start, std::uint32_t* end,
                                 std::int32_t* channel);

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    std::vector<RecordFileItem> items_;
    int clears_ = 0;
};
