#pragma once

// CDecoderRemoteConfig: one logged-in decoder's remote configuration: device information,
// versions, network settings and accounts, with Default (factory settings) and Reboot. After
// IDOK, NeedsRelogin says whether the decoder must be logged in again.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/MyDialog.h"
#include "recorderpages/UpgradeDecoder.h"
#include "tvwall/DecoderAccounts.h"
#include "winui/TreeCtrl.h"

// A page of the configuration: a child dialog on light grey.
class CDecoderPage : public CDialog {
public:
    static constexpr COLORREF kBackground = RGB(0xCD, 0xCD, 0xCD);
    explicit CDecoderPage(UINT templateId, CWnd* pParent = nullptr);
    ~CDecoderPage() override;

    BOOL OnInitDialog() override;

protected:
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    CBrush brush_;
};

class CDeviceInfo : public CDecoderPage {
public:
    static constexpr UINT IDD = 517;
    CDeviceInfo() : CDecoderPage(IDD) {}
    void ShowDeviceInfo(const char* name, std::int32_t channels, std::int32_t deviceId,
                        std::int32_t subId);
};

class CVersionDlg : public CDecoderPage {
public:
    static constexpr UINT IDD = 516;
    CVersionDlg() : CDecoderPage(IDD) {}
    BOOL OnInitDialog() override;
    void ShowVersions(std::int32_t version, const char* mcu, const char* kernel,
                      const char* hardware);
};

// The network block's fields as the page keeps them: addresses in host order (first octet
// high), as the address controls take them.
struct DecoderNetworkValues {
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    std::uint32_t multicast = 0;
    int httpPort = 0;
    int decoderPort = 0;
    CString mac;
    bool dhcp = false;
    bool operator==(const DecoderNetworkValues&) const = default;
};

class CNetSetting : public CDecoderPage {
public:
    static constexpr UINT IDD = 518;
    static constexpr int kAddressId = 1108;
    static constexpr int kMaskId = 1304;
    static constexpr int kGatewayId = 1306;
    static constexpr int kHttpPortId = 1316;
    static constexpr int kPortId = 1110;
    static constexpr int kMacId = 1601;
    static constexpr int kMulticastId = 1352;
    static constexpr int kDhcpId = 1605;

    CNetSetting() : CDecoderPage(IDD) {}
    // From a 36-byte network block.
    void ShowNetwork(const std::uint8_t* block);
    // Fills a zeroed 36-byte block from the controls: 1 when it differs from what the decoder
    // last reported or accepted.
    int ReadNetwork(std::uint8_t* block);
    // The decoder took the values just read.
    void AcceptNetwork() { known_ = lastRead_; }

protected:
    afx_msg void OnObtainAuto();
    DECLARE_MESSAGE_MAP()

private:
    DecoderNetworkValues Controls();
    void EnableAddresses(bool enable);

    DecoderNetworkValues known_;
    DecoderNetworkValues lastRead_;
};

class CDecoderRemoteConfig : public CMyDialog {
public:
    static constexpr UINT IDD = 515;
    static constexpr int kTreeId = 1012;
    static constexpr int kFrameId = 1539;
    static constexpr int kLabelId = 1540;
    static constexpr int kDefaultId = 1429;
    static constexpr int kRebootId = 1430;
    static constexpr int kPageCount = 12;

    explicit CDecoderRemoteConfig(CWnd* pParent = nullptr);
    ~CDecoderRemoteConfig() override;

    void SetDecoderHandle(long handle) { handle_ = handle; }
    int NeedsRelogin() const { return relogin_; }
    // The page of a code (1-12) and the one shown.
    CDialog* Page(int code);
    int ShownPage() const { return shown_; }
    CTreeCtrl& Tree() { return tree_; }
    CNetSetting& Network() { return network_; }
    CTVAccountManage& Accounts() { return accounts_; }
    CUpgradeDecoder& Upgrade() { return upgrade_; }

    BOOL OnInitDialog() override;

protected:
    void OnOK() override;
    afx_msg void OnTreeClick(NMHDR* notify, LRESULT* result);
    afx_msg void OnBtnDefault();
    afx_msg void OnBtnReboot();
    afx_msg LRESULT OnUpgradeStarted(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUpgradeEnded(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ShowPage(int code);
    void Say(int textIndex);
    void LockForUpgrade(bool locked);

    long handle_ = 0;
    int relogin_ = 0;
    int shown_ = 1;
    CTreeCtrl tree_;
    CDeviceInfo info_;
    CVersionDlg versions_;
    CNetSetting network_;
    std::vector<std::unique_ptr<CDecoderPage>> layoutPages_;  // 519-525
    CTVAccountManage accounts_;
    CUpgradeDecoder upgrade_;
};
