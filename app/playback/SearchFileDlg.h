#pragma once

// CSearchFileDlg: the file list (list control 1087). A double click on a row reaches the main
// window.

#include <cstdint>
#include <vector>

#include "controls/MyLsitCtrl.h"
#include "core/BusTypes.h"
#include "winui/Dialog.h"

class CSearchFileDlg : public CDialog {
public:
    explicit CSearchFileDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 318;
    static constexpr UINT kListId = 1087;

    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    void ClearList();
    void FillList(const RecordFileItem* items, std::int32_t count);
    std::size_t ItemCount() const { return items_.size(); }
    int Clears() const { return clears_; }
    const std::vector<RecordFileItem>& Items() const { return items_; }
    CMyLsitCtrl& List() { return list_; }
    // Kept to repeat the search after a lock, unlock or delete.
    void KeepSearchRequest(const RecordSearchRequest* request, std::int32_t length);
    const std::vector<std::uint8_t>& KeptRequest() const { return keptRequest_; }
    void HideFileButtons(int hide);
    std::int32_t GetSelectedFile(std::int32_t row, std::uint32_t* start, std::uint32_t* end,
                                 std::int32_t* channel);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    CMyLsitCtrl list_;
    std::vector<RecordFileItem> items_;
    int clears_ = 0;
    std::vector<std::uint8_t> keptRequest_;
};
