#pragma once

// CIPCWifiDlg: has the camera search for access points and join one, and sets the camera's
// wireless address settings (bytes 54 to 71 of its 96-byte network parameter block). Search,
// join and save go straight to the camera; the refresh reads through the frame.

#include <array>
#include <vector>

#include "controls/MyLsitCtrl.h"
#include "ipcpages/IpcPage.h"

class CIPCWifiDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 730;
    static constexpr int kMaxAccessPoints = 100;
    CIPCWifiDlg();

    void FillControls() override;
    void FillApList();
    void OnBtnSearch();
    void OnBtnConnect();
    void OnBtnQuery();
    void OnBtnSave();
    void OnApSelected();

    int Count() const { return count_; }
    // Record `index` of the last successful search (kWifiApBytes).
    const std::uint8_t* Record(int index) const {
        return records_.data() + static_cast<std::size_t>(index) * ipcpages::kWifiApBytes;
    }
    const std::array<std::uint8_t, ipcpages::kParamNetworkBytes>& Network() const {
        return network_;
    }
    CMyLsitCtrl& List() { return list_; }
    static std::string SecurityText(std::int32_t security);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnShown() override;
    afx_msg void OnEnableClicked();
    afx_msg void OnDhcpClicked();
    afx_msg void OnListItemChanged(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    int SelectedRow() const;

    std::vector<std::uint8_t> records_;
    int count_ = 0;
    std::array<std::uint8_t, ipcpages::kParamNetworkBytes> network_{};
    CMyLsitCtrl list_;
    CButtonST searchButton_;
    CButtonST connectButton_;
    CButtonST queryButton_;
    CButtonST saveButton_;
};
