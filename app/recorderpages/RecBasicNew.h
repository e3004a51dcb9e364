#pragma once

// CRecBasicNew: per channel whether the recorder records video and audio, and the recycle
// switch of the whole recorder (in the system block). Each channel's item also carries
// pre-alarm, post-alarm and expiry times; the page keeps hidden lists for them and writes a
// time back only when its list shows another value than the stored one.

#include <cstdint>
#include <vector>

#include "recorderpages/PerChannelPage.h"
#include "winui/Button.h"
#include "winui/ComboBox.h"

class CRecBasicNew : public CPerChannelPage {
public:
    static constexpr UINT IDD = 394;
    static constexpr int kItemBytes = 16;
    static constexpr int kSystemBytes = 52;

    CRecBasicNew();

    void LoadPage() override;
    int SavePage() override;

    // The list entry an item value selects (-1 for none), and the value an entry gives.
    static int PreAlarmIndex(int seconds);
    static int PostAlarmIndex(int seconds);
    static int ExpiryIndex(int days);
    static int PostAlarmSeconds(int index);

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
    const std::uint8_t* system_ = nullptr;
    int systemSize_ = 0;
    int audioChannels_ = 0;
    CButton videoCheck_;
    CButton audioCheck_;
    CButton recycleCheck_;
    CComboBox preAlarmList_;
    CComboBox postAlarmList_;
    CComboBox expiryList_;
};
