/*
 * Holds one search page's state: the start and end of the range, the table of log types, and the
 * controls that edit and list them. Each of the four date and time pickers has its own change
 * handler, and two private helpers take the changed picker together with its partner, one for the
 * start and one for the end. Search and export begin in button handlers.
 */
#pragma once

// CLogSearchDlg: the local log search page: rows of C_LOG_INFO by time range, operator and
// type, listed and exported as a fixed-width text file.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/ButtonST.h"
#include "controls/MyLsitCtrl.h"
#include "winui/ComboBox.h"
#include "winui/DateTimeCtrl.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"

// The text is a fixed array, so as a C string it holds at most 63 bytes and the closing null.
struct LogTypeEntry {
    std::int32_t majorType;
    std::int32_t minorType;  // 0: every minor type of the major type
    char text[64];
};

class CLogSearchDlg : public CDialog {
public:
    explicit CLogSearchDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 563;

    void LayoutControls(std::int32_t extraWidth = 0, std::int32_t extraHeight = 0);
    CString GetLogTypeText(std::int32_t majorType, std::int32_t minorType) const;
    // The reference stays good only while the dialog lives, and rebuilding the table can
    // invalidate pointers to its entries.
    const std::vector<LogTypeEntry>& LogTypes() const { return m_logTypes; }
    CMyLsitCtrl& ResultList() { return m_listResults; }
    // One line of the export file, CR LF included.
    static std::string FormatExportLine(const std::string& number, const std::string& user,
                                        const std::string& type, const std::string& time,
                                        const std::string& details);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Enter and Escape arrive as OnOK and OnCancel. The empty bodies keep the base class from
    // ending the dialog on those keys.
    void OnOK() override {}
    void OnCancel() override {}

    // The system uses the returned brush after the handler has ended and does not delete it, so
    // the brush must outlive the call.
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    afx_msg void OnSelchangeLogType();
    afx_msg void OnBtnSearch();
    afx_msg void OnBtnExport();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnStartDateChange(NMHDR* header, LRESULT* result);
    afx_msg void OnStartTimeChange(NMHDR* header, LRESULT* result);
    afx_msg void OnEndDateChange(NMHDR* header, LRESULT* result);
    afx_msg void OnEndTimeChange(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void FillUserCombo();
    void BuildLogTypeTable();
    void StartChanged(CDateTimeCtrl& changed, CDateTimeCtrl& other);
    void EndChanged(CDateTimeCtrl& changed, CDateTimeCtrl& other);

    std::vector<LogTypeEntry> m_logTypes;
    // A zeroed SYSTEMTIME has month 0 and is no valid date, so both ends must be filled before
    // they serve as a range.
    SYSTEMTIME m_start{};
    SYSTEMTIME m_end{};
    int m_nRowCount = 0;
    CBrush m_brushBack;
    CComboBox m_cmbUser;
    CComboBox m_cmbLogType;
    CComboBox m_cmbSubType;
    CDateTimeCtrl m_dateStart;
    CDateTimeCtrl m_timeStart;
    CDateTimeCtrl m_dateEnd;
    CDateTimeCtrl m_timeEnd;
    CButtonST m_btnSearch;
    CButtonST m_btnExport;
    CMyLsitCtrl m_listResults;
};
