#pragma once

// CAccountConfig: changes the password of the account the program is logged in with. The
// page hands the frame a 72-byte record (old and new password, 36 bytes each); the frame
// sends it to the recorder and reports the outcome.

#include <array>
#include <cstdint>

#include "recorderpages/RecorderPage.h"

class CAccountConfig : public CRecorderPage {
public:
    static constexpr UINT IDD = 406;
    static constexpr std::size_t kRecordBytes = 72;
    static constexpr std::size_t kFieldBytes = 36;
    using PasswordChangeRecord = std::array<std::uint8_t, kRecordBytes>;

    CAccountConfig();

    void LoadPage() override {}
    int SavePage() override { return 0; }

protected:
    BOOL OnInitDialog() override;
    UINT DefaultButtonId() const override { return 0; }
    UINT ApplyButtonId() const override { return 0; }
    bool PromptsOnHide() const override { return false; }

    afx_msg void OnBtnOK();
    afx_msg void OnBtnCancel();
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    DECLARE_MESSAGE_MAP()

private:
    PasswordChangeRecord record_{};
    CButtonST okButton_;
    CButtonST cancelButton_;
};
