#pragma once

// CSearchFileDlg: the file management view: the recording files a file search found on one
// device, with check boxes to lock, unlock or delete them on the recorder. After each of
// those the kept search request runs again and the list shows what the recorder now holds.
// A double click on a row reaches the main window, which plays the file.

#include <cstdint>
#include <vector>

#include "controls/ButtonST.h"
#include "controls/MyLsitCtrl.h"
#include "core/BusTypes.h"
#include "playback/ResultView.h"

class CSearchFileDlg : public CResultView {
public:
    explicit CSearchFileDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 318;
    static constexpr UINT kListId = 1087;
    static constexpr int kAllId = 1089;
    static constexpr int kInverseId = 1090;
    static constexpr int kLockId = 1091;
    static constexpr int kUnlockId = 1092;
    static constexpr int kDeleteId = 1039;

    void LayoutControls(std::int32_t extraWidth = 0, std::int32_t extraHeight = 0);
    void ClearList();
    void FillList(const RecordFileItem* items, std::int32_t count);
    // Kept to repeat the search after a lock, unlock or delete.
    void KeepSearchRequest(const RecordSearchRequest* request, std::int32_t length);
    void HideFileButtons(int hide);
    // The row's device id; its start (item data), end (read back from the row) and channel.
    std::int32_t GetSelectedFile(std::int32_t row, std::uint32_t* start, std::uint32_t* end,
                                 std::int32_t* channel);

    std::size_t ItemCount() const { return items_.size(); }
    int Clears() const { return clears_; }
    int Refreshes() const { return refreshes_; }
    std::int32_t DeviceId() const { return deviceId_; }
    // The kept records, one per row in row order.
    const std::vector<RecordFileItem>& Items() const { return items_; }
    const std::vector<std::uint8_t>& KeptRequest() const { return keptRequest_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    enum class Operation { Lock, Unlock, Delete };
    void RunOperation(Operation operation);
    void RefreshList();

    CButtonST allButton_;
    CButtonST inverseButton_;
    CButtonST lockButton_;
    CButtonST unlockButton_;
    CButtonST deleteButton_;
    std::int32_t deviceId_ = 0;
    std::vector<RecordFileItem> items_;
    std::vector<std::uint8_t> keptRequest_;
    int clears_ = 0;
    int refreshes_ = 0;
};
