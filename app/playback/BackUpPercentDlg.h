#pragma once

// CBackUpPercentDlg: the modal progress box of a remote backup. It asks the download worker
// for the progress every second and ends when the last queued file is complete, when a
// download failed (the backup view's rows are cleared then) or on Cancel; the worker's queue
// is emptied in every case.

#include <cstdint>
#include <string>

#include "controls/ButtonST.h"
#include "controls/MyDialog.h"
#include "core/BusTypes.h"
#include "winui/GdiObject.h"
#include "winui/TextProgressCtrl.h"

class CBackUpDlg;

// What one progress answer means for a backup of `total` files.
enum class BackupStep { Running, Complete, Failed };
// Failed for a percent of -1; complete only when the answer names the last task at 100 %
// (the overall percent counts finished spans and reaches 100 while the last file still
// downloads); running otherwise.
BackupStep BackupStepOf(const DownloadProgress& progress, std::int32_t total);
// "%d/%d": the current task (index + 1, a negative index counting as 1) of the total.
std::string BackupTaskLabel(const DownloadProgress& progress, std::int32_t total);

class CBackUpPercentDlg : public CMyDialog {
public:
    static constexpr UINT IDD = 439;
    static constexpr UINT_PTR kPollTimer = 1;

    explicit CBackUpPercentDlg(CBackUpDlg* owner = nullptr);
    ~CBackUpPercentDlg() override;

    void SetTotal(std::int32_t count) { total_ = count; }
    std::int32_t Total() const { return total_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {}
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    void Poll();
    // Empties the worker's queue, hides the box and stops polling.
    void Finish();

    std::int32_t total_ = 0;
    CBrush brush_;
    CTextProgressCtrl fileBar_;
    CTextProgressCtrl totalBar_;
    CButtonST cancelButton_;
    CBackUpDlg* owner_ = nullptr;
    bool finished_ = false;
};
