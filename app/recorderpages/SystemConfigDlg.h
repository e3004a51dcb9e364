#pragma once

// CSystemConfigDlg: the recorder's identity and general options (device name and number,
// video standard and output, password check, language, screen saver) over DVR_CFG_DEVICE
// and DVR_CFG_SYSTEM. A new standard or output restarts the recorder, so the page asks
// first; every changed general option goes out marked with +10000 so the recorder can tell
// which ones changed.

#include <cstdint>
#include <vector>

#include "controls/NumEdit.h"
#include "recorderpages/RecorderPage.h"
#include "winui/ComboBox.h"

class CSystemConfigDlg : public CRecorderPage {
public:
    static constexpr UINT IDD = 369;
    static constexpr int kDeviceBytes = 468;
    static constexpr int kSystemBytes = 52;
    static constexpr int kNameOffset = 72;
    static constexpr int kNameLimit = 32;
    static constexpr std::uint32_t kChangeMark = 10000;

    CSystemConfigDlg();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;
    void FillControls();

    // The two blocks the controls make: the held blocks with the page's fields. The
    // language goes in only for a save (`forSave`), when the list has a choice.
    void BuildBlocks(bool forSave, std::vector<std::uint8_t>* device,
                     std::vector<std::uint8_t>* system) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    bool HollowStatics() const override { return true; }

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    afx_msg void OnNameChanged();
    DECLARE_MESSAGE_MAP()

private:
    CString name_;
    ULONGLONG number_ = 0;
    int standard_ = -1;
    int passwordCheck_ = 0;
    int output_ = -1;
    int screenSaver_ = -1;
    int language_ = -1;
    CNumEdit numberEdit_;
    CComboBox standardList_;
    CComboBox outputList_;
    CComboBox languageList_;
    CComboBox screenSaverList_;
    const std::uint8_t* device_ = nullptr;
    int deviceSize_ = 0;
    const std::uint8_t* system_ = nullptr;
    int systemSize_ = 0;
    TextGuard nameGuard_;
};
