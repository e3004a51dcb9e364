#pragma once

// CRecSnap: the resolution, quality, count and interval of the recorder's snapshots
// (DVR_CFG_SNAPSHOT), each chosen among the values its capability block lists. Every list
// entry keeps its value, so what is shown and what is written are the same code.

#include <cstdint>
#include <vector>

#include "recorderpages/RecorderPage.h"
#include "winui/ComboBox.h"

class CRecSnap : public CRecorderPage {
public:
    static constexpr UINT IDD = 687;
    static constexpr int kBlockBytes = 16;
    static constexpr int kCapsBytes = 112;
    static constexpr int kMaxCapsValues = 6;

    CRecSnap();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;
    // Selects, in each list, the entry of the block's value; null leaves the lists as they are.
    void FillControls(const std::uint8_t* block, int size);
    std::vector<std::uint8_t> BuildBlock();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    DECLARE_MESSAGE_MAP()

private:
    CComboBox resolutionList_;
    CComboBox qualityList_;
    CComboBox intervalList_;
    CComboBox countList_;
};
