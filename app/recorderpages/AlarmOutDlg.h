#pragma once

// CAlarmOutDlg: the names and delay times of the recorder's alarm outputs, in a table of four
// rows and an "All" row that the page draws itself, and the voice alarm (buzzer) with its own
// delay. Outputs past the fourth have no row and keep what the recorder holds.

#include <array>
#include <cstdint>
#include <vector>

#include "recorderpages/RecorderPage.h"
#include "winui/ComboBox.h"
#include "winui/Edit.h"

class CAlarmOutDlg : public CRecorderPage {
public:
    static constexpr UINT IDD = 421;
    static constexpr int kItemBytes = 136;
    static constexpr int kBuzzerBytes = 4;
    static constexpr int kRows = 4;
    static constexpr int kNameLimit = 32;
    static constexpr int kStoredNameLimit = 64;
    static constexpr std::uint16_t kAlways = 0xFFFF;

    CAlarmOutDlg();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;

    int OutputCount() const { return outputCount_; }
    const std::vector<std::uint8_t>& Items() const { return items_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    UINT ApplyButtonId() const override { return 1216; }

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    afx_msg void OnBtnSchedule();
    afx_msg void OnCheckAll();
    afx_msg void OnCheckVoiceAlarm();
    afx_msg void OnNameChange1();
    afx_msg void OnNameChange2();
    afx_msg void OnNameChange3();
    afx_msg void OnNameChange4();
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    // Shows the outputs and the buzzer of these blocks (null leaves that part as it is).
    void ShowBlocks(const std::uint8_t* outputs, int outputsSize, const std::uint8_t* buzzer,
                    int buzzerSize);
    // The item copy and the buzzer block as the controls have them.
    std::vector<std::uint8_t> BuildBuzzer();
    void StoreRows();

    std::vector<std::uint8_t> items_;
    std::array<std::uint8_t, kBuzzerBytes> buzzer_{};
    int outputCount_ = 0;
    std::array<CEdit, kRows> nameEdits_;
    std::array<CComboBox, kRows> delayLists_;
    std::array<CString, kRows> names_;
    std::array<TextGuard, kRows> nameGuards_;
    CComboBox allList_;
    CComboBox voiceDelayList_;
    int voiceAlarm_ = 0;
    CString voiceDelay_;
    CButtonST scheduleButton_;
    CBrush headerBrush_;
    CBrush disabledEditBrush_;
};
