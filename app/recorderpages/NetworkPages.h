#pragma once

// The recorder's network pages over DVR_CFG_NETWORK (addressing and PPPoE, 296 bytes) and
// DVR_CFG_NETWORK_PORTS (ports, online users, multicast address, MTU; 32 bytes):
// CNetworkBasic edits addressing, PPPoE and the two main ports, CNetworkAdvance every port,
// the online users, the multicast address and the MTU, CNetworkStatus shows a summary.
// Addresses are stored in network byte order. A changed block may cut the connection to the
// recorder, so both editing pages ask before they send one.

#include <cstdint>
#include <vector>

#include "recorderpages/RecorderPage.h"
#include "winui/ComboBox.h"

// An address stored in network byte order, as the address controls take it (host order).
DWORD LoadNetworkAddress(const std::uint8_t* stored);
void StoreNetworkAddress(std::uint8_t* stored, DWORD address);

class CNetworkStatus : public CRecorderPage {
public:
    static constexpr UINT IDD = 412;

    CNetworkStatus();

    void LoadPage() override;
    int SavePage() override { return 0; }

protected:
    BOOL OnInitDialog() override;
    UINT DefaultButtonId() const override { return 0; }
    UINT ApplyButtonId() const override { return 0; }
    bool PromptsOnHide() const override { return false; }
    bool HollowStatics() const override { return true; }
    void OnOK() override {}
};

class CNetworkBasic : public CRecorderPage {
public:
    static constexpr UINT IDD = 402;
    static constexpr std::size_t kNetworkBytes = 296;
    static constexpr std::size_t kPortsBytes = 32;

    CNetworkBasic();

    void LoadPage() override;
    int SavePage() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    UINT ApplyButtonId() const override { return 1216; }
    bool PromptsOnHide() const override { return false; }
    bool HollowStatics() const override { return true; }

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    afx_msg void OnCheckDhcp();
    afx_msg void OnCheckPppoe();
    afx_msg void OnChangePppoeUser();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    // Shows a network block (the cached one or the defaults).
    void ShowNetwork(const std::uint8_t* block);
    void EnableAddressing();
    // A port edit's value in 0..65535, or the box of an unreasonable port with the focus on
    // the edit; -1 then.
    int CheckedPort(int editId);

    int dhcp_ = 0;
    int pppoe_ = 0;
    DWORD addresses_[5] = {};
    CString user_;
    CString password_;
    TextGuard userGuard_;
    CBrush disabledBrush_;
};

class CNetworkAdvance : public CRecorderPage {
public:
    static constexpr UINT IDD = 403;

    CNetworkAdvance();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    UINT ApplyButtonId() const override { return 1216; }
    bool PromptsOnHide() const override { return loaded_; }
    bool HollowStatics() const override { return true; }

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    DECLARE_MESSAGE_MAP()

private:
    void ShowPorts(const std::uint8_t* block);
    std::vector<std::uint8_t> BuildBlock() const;

    std::vector<std::uint8_t> held_;
    int http_ = 0;
    int data_ = 0;
    int message_ = 0;
    int alarm_ = 0;
    DWORD multicast_ = 0;
    int mtu_ = 0;
    int users_ = -1;
    bool loaded_ = false;
    CComboBox userList_;
};
