#pragma once

// CImExFileDlg: the configuration file page of a recorder session. It only gathers the two
// paths; the frame carries out the transfer (WM_RC_CONFIG_FILE, wParam 1 export, 0 import)
// and reports it.

#include <string>

#include "controls/ButtonST.h"
#include "rcframe/RecorderPage.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"

class CImExFileDlg : public CDialog, public IRecorderPage {
public:
    static constexpr UINT IDD = 678;

    CImExFileDlg();

    CDialog& PageWindow() override { return *this; }
    // Nothing to load: the paths stay from the last visit.
    void LoadPage() override {}

    // The paths posted last (or chosen), kept as long as the page.
    const std::string& ExportPath() const { return exportPath_; }
    const std::string& ImportPath() const { return importPath_; }

    afx_msg void OnBtnBrowseExport();
    afx_msg void OnBtnExport();
    afx_msg void OnBtnBrowseImport();
    afx_msg void OnBtnImport();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    // Chooses a file; false on cancel.
    bool Browse(bool open, std::string& path);

    std::string importPath_;
    std::string exportPath_;
    CBrush brush_;
    CButtonST browseExportButton_;
    CButtonST exportButton_;
    CButtonST browseImportButton_;
    CButtonST importButton_;
};
