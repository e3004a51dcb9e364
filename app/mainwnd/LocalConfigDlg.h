#pragma once

// CLocalConfigDlg: the local settings page. Every change is written at once to the two local
// blocks of config/config.dat and logged as one operation-log row.

#include <cstdint>
#include <string>

#include "controls/ButtonST.h"
#include "core/LocalConfigFile.h"
#include "winui/ComboBox.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"

class CLocalConfigDlg : public CDialog {
public:
    explicit CLocalConfigDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 351;
    // The longest folder path the 132-byte fields hold.
    static constexpr std::size_t kMaxFolderLength = 131;

    // Makes every level of the folder path; TRUE only when the last level was made now (an
    // existing folder gives FALSE).
    static BOOL CreateDirectoryPath(const std::string& path);
    // The 460-byte block list of both local blocks, as the page writes it.
    static std::vector<std::uint8_t> BuildBlockList(const LocalFoldersItem& folders,
                                                    const LocalLogKeepItem& keep);

    void ResizePage(std::int32_t extraWidth, std::int32_t extraHeight);

    const std::string& SnapshotFolder() const { return m_strSnapshotFolder; }
    const std::string& DownloadFolder() const { return m_strDownloadFolder; }
    const std::string& RecordFolder() const { return m_strRecordFolder; }
    std::int32_t PackMinutes() const { return m_nPackMinutes; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    afx_msg void OnBrowseSnapshot();
    afx_msg void OnBrowseDownload();
    afx_msg void OnBrowseRecord();
    afx_msg void OnPackTimeChange();
    afx_msg void OnAlarmKeepChange();
    afx_msg void OnOperationKeepChange();
    afx_msg void OnSnapshotEdit();
    afx_msg void OnDownloadEdit();
    afx_msg void OnRecordEdit();
    DECLARE_MESSAGE_MAP()

private:
    enum class Folder { kSnapshot, kDownload, kRecord };

    bool OpenStore();
    void Load();
    bool Save();
    void LogChange(int labelId);
    bool HasRight() const;
    // The recording question before the record folder or pack time changes; false on Cancel.
    bool StopRecordingFirst();
    void SelectPackMinutes();
    void BrowseFolder(Folder which);
    // Takes a new folder text; false when it is refused (too long) or unchanged.
    bool TakeFolder(Folder which, const std::string& folder);
    void OnFolderEdit(Folder which);
    void OnKeepChange(CComboBox& combo, std::int32_t* stored, int labelId);
    std::string& FolderOf(Folder which);
    static int EditOf(Folder which);
    static int LabelOf(Folder which);

    CBrush m_brushDialog;
    CBrush m_brushEdit;
    CLocalConfigFile* m_pConfigFile = nullptr;
    CButtonST m_btnBrowseSnapshot;
    CButtonST m_btnBrowseDownload;
    CButtonST m_btnBrowseRecord;
    std::string m_strSnapshotFolder;
    std::string m_strDownloadFolder;
    std::string m_strRecordFolder;
    std::int32_t m_nPackMinutes = 0;
    std::int32_t m_nAlarmKeep = 0;
    std::int32_t m_nOperationKeep = 0;
    CComboBox m_cmbPackTime;
    CComboBox m_cmbAlarmKeep;
    CComboBox m_cmbOperationKeep;
    bool loaded_ = false;
};
