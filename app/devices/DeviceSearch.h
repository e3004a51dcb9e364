#pragma once

// The LAN device search dialog: one background search per opening; the devices found, sorted
// by address and without repeats, and the details of the selected one. OK hands the selected
// device's address, data port, name, kind and channel count to the device editor. Closing the
// dialog in any way while the search runs stops the search and waits for it first.

#include <cstdint>
#include <thread>
#include <vector>

#include "camproto/CameraProtocol.h"
#include "controls/ButtonST.h"
#include "controls/MyDialog.h"
#include "controls/MyLsitCtrl.h"
#include "devices/BroadcastDeviceSearch.h"

class CDeviceSearch : public CMyDialog {
public:
    static constexpr UINT IDD = 674;
    static constexpr int kListId = 1648;
    static constexpr int kStatusId = 1107;
    static constexpr int kMaxRecords = 4096;
    // Posted by the search thread to the dialog when the search has ended.
    static constexpr UINT WM_SEARCH_DONE = WM_APP + 74;

    explicit CDeviceSearch(CWnd* parent = nullptr);
    ~CDeviceSearch() override;

    CMyLsitCtrl m_list;
    int m_nRowCount = 0;
    CString m_strDataPort;
    CString m_strDeviceName;
    CString m_strMac;
    CString m_strAddress;
    CString m_strGateway;
    CString m_strMask;
    std::int32_t m_nDeviceKind = 1;
    std::int32_t m_nChannelCount = 1;
    CButtonST m_btnOk;
    CButtonST m_btnCancel;

    bool Searching() const { return searching_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg LRESULT OnSearchDone(WPARAM wParam, LPARAM lParam);
    afx_msg void OnItemChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnListDblClick(NMHDR* header, LRESULT* result);
    afx_msg void OnDestroy();
    // The close box and Esc also close while the search runs (OK and Cancel are disabled
    // then): the search is stopped first.
    afx_msg void OnClose();
    BOOL PreTranslateMessage(MSG* message) override;
    DECLARE_MESSAGE_MAP()

private:
    void StartSearchThread();
    // The thread's body; it tells `window` (the dialog) when it has ended.
    void SearchAndList(HWND window);
    // Stops a running search and waits for its thread.
    void StopSearch();
    void ListRecords();
    void SelectRow(int row);

    std::vector<std::uint8_t> records_;  // kMaxRecords records of 276 bytes
    std::thread searchThread_;
    DeviceSearchStop stop_;
    // Written by the search thread before it posts WM_SEARCH_DONE, read by the UI after.
    int found_ = 0;
    std::vector<camproto::DeviceSearchRecord> listed_;
    bool searching_ = false;
};
