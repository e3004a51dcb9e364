#pragma once

// CBackUpDlg: the remote backup view: the recorded segments a search found on one device,
// with check boxes; Backup has the download worker copy the checked segments into local
// .avi files in the download folder of the local settings, and follows them in the progress
// box (CBackUpPercentDlg).

#include <cstdint>
#include <string>
#include <vector>

#include "controls/ButtonST.h"
#include "controls/MyLsitCtrl.h"
#include "core/BusTypes.h"
#include "playback/ResultView.h"

class CBackUpDlg : public CResultView {
public:
    explicit CBackUpDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 438;
    static constexpr UINT kListId = 1484;
    static constexpr int kAllId = 1089;
    static constexpr int kInverseId = 1090;
    static constexpr int kBackupId = 1092;
    static constexpr int kFolderEditId = 1093;
    static constexpr int kBrowseId = 1094;

    void LayoutControls(std::int32_t extraWidth = 0, std::int32_t extraHeight = 0);
    void ClearList();
    void FillList(const RecordTimeItem* items, std::int32_t count);
    // The row's end read back on the recorder's clock.
    std::uint32_t GetRowEndTime(int row);
    // The tasks of the checked rows for the folder (with its trailing separator).
    std::vector<DownloadTask> BuildTasks(const std::vector<int>& rows, const std::string& folder);

    std::size_t ItemCount() const;
    int Clears() const { return clears_; }
    std::int32_t DeviceId() const { return deviceId_; }
    const std::string& TargetFolder() const { return targetFolder_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OnBackup();

    std::string targetFolder_;
    std::int32_t deviceId_ = 0;
    CButtonST allButton_;
    CButtonST inverseButton_;
    CButtonST browseButton_;
    CButtonST backupButton_;
    int clears_ = 0;
};
