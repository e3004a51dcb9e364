#pragma once

// CPtzSerialConfig: per channel whether a PTZ camera is driven over the recorder's serial
// line, its address, the baud rate and the protocol, chosen among the protocols the recorder
// lists. The page always loads on its first strip page.

#include <cstdint>
#include <vector>

#include "controls/NumEdit.h"
#include "recorderpages/PerChannelPage.h"
#include "winui/ComboBox.h"

class CPtzSerialConfig : public CPerChannelPage {
public:
    static constexpr UINT IDD = 423;
    static constexpr int kItemBytes = 32;
    static constexpr int kProtocolBytes = 72;
    static constexpr int kBaudRates = 14;

    CPtzSerialConfig();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;

    const std::vector<std::uint8_t>& Items() const { return items_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void StoreControls(int button) override;
    void FillControls() override;
    void CopyChannel(int from, int to) override;

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    DECLARE_MESSAGE_MAP()

private:
    void ShowItem(const std::uint8_t* item);

    std::vector<std::uint8_t> items_;
    // The id of each entry of the protocol list, in list order.
    std::vector<std::uint32_t> protocolIds_;
    int ptzEnabled_ = 0;
    int address_ = 0;
    int baudIndex_ = -1;
    int protocolIndex_ = -1;
    CNumEdit addressEdit_;
    CComboBox baudList_;
    CComboBox protocolList_;
};
