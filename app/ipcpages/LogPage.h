#pragma once

// CIPCLogCfgDlg: searches the camera's own log by date range and type through the frame's
// WM_IPC_FIND_LOG and lists the entries found. One of the frame's own pages; it keeps no
// camera settings.

#include <array>
#include <vector>

#include "controls/MyLsitCtrl.h"
#include "ipcpages/IpcPage.h"
#include "ipcpages/IpcRecords.h"
#include "rcframe/RemoteConfigMessages.h"
#include "winui/DateTimeCtrl.h"

namespace ipcpages {
// One log entry as the frame hands it back: i32 type, six i32 time, 48-byte detail text.
struct IpcLogRecord {
    std::uint8_t bytes[kLogEntryBytes];
};
inline constexpr std::size_t kLogDetailOffset = 28;
inline constexpr std::size_t kLogDetailBytes = 48;
}  // namespace ipcpages

class CIPCLogCfgDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 696;
    static constexpr int kStartPicker = 1822;
    static constexpr int kEndPicker = 1176;
    static constexpr int kTypeList = 1613;
    static constexpr int kSearchButton = 1055;
    static constexpr int kResultList = 1814;
    CIPCLogCfgDlg();

    // Showing empties the list; dates and type stay.
    void FillControls() override;
    void OnBtnSearch();
    int LogType() const { return logType_; }
    // The last search record sent.
    const ipcpages::IpcLogQuery& Query() const { return query_; }

    // The texts of a log type (empty outside 0-4) and of a detail code (empty unless it is
    // exactly one of "0" to "45").
    static std::string TypeText(std::int32_t type);
    static std::string DetailText(const std::string& code);

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnStartChange(NMHDR* notify, LRESULT* result);
    afx_msg void OnEndChange(NMHDR* notify, LRESULT* result);
    afx_msg void OnTypeChange();
    DECLARE_MESSAGE_MAP()

private:
    void ShowResults(int count);

    ipcpages::IpcLogQuery query_{};
    std::vector<ipcpages::IpcLogRecord> results_ =
        std::vector<ipcpages::IpcLogRecord>(ipcpages::kLogEntryCapacity);
    int logType_ = 0;
    SYSTEMTIME start_{};
    SYSTEMTIME end_{};
    CMyLsitCtrl list_;
    CButtonST searchButton_;
};
