#pragma once

// CSmtpConfig: the mail account the recorder sends its alarm mails with (DVR_CFG_SMTP):
// server and port, SSL, sender and its password, up to three receivers. The Test button
// sends one mail from this computer through CSmtp; the page keeps it hidden.

#include <array>
#include <cstdint>
#include <vector>

#include "controls/NumEdit.h"
#include "recorderpages/RecorderPage.h"

class CSmtpConfig : public CRecorderPage {
public:
    static constexpr UINT IDD = 405;
    static constexpr int kBlockBytes = 1444;
    static constexpr int kTextLimit = 64;
    static constexpr int kPasswordLimit = 32;

    CSmtpConfig();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;

    // The block the controls make (after they were read): zeros with the page's fields,
    // receivers only as many as the stored count.
    std::vector<std::uint8_t> BuildBlock() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    UINT ApplyButtonId() const override { return 1216; }
    bool HollowStatics() const override { return true; }

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    afx_msg void OnBtnTest();
    afx_msg void OnChangeServer();
    afx_msg void OnChangeSender();
    afx_msg void OnChangeReceiver1();
    afx_msg void OnChangeReceiver2();
    afx_msg void OnChangeReceiver3();
    DECLARE_MESSAGE_MAP()

private:
    void TakeFields(const std::uint8_t* block, int size);
    void ShowReceiverRows();

    int port_ = 0;
    int ssl_ = 0;
    CString server_;
    CString sender_;
    CString password_;
    std::array<CString, 3> receivers_;
    int count_ = 0;
    CNumEdit portEdit_;
    CButtonST testButton_;
    TextGuard serverGuard_;
    TextGuard senderGuard_;
    std::array<TextGuard, 3> receiverGuards_;
};
