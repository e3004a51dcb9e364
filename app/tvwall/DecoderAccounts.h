#pragma once

// The decoder's accounts: CTVAccountManage, the "Account Management" page of the decoder's
// remote configuration, edits its own copy of the accounts; CUserInfomation adds or modifies
// one. The configuration dialog sends the whole set back on its OK.

#include <array>
#include <cstdint>
#include <vector>

#include "controls/MyDialog.h"
#include "controls/MyLsitCtrl.h"
#include "corvane/CorvaneDecoder.h"

class CUserInfomation : public CMyDialog {
public:
    static constexpr UINT IDD = 527;
    static constexpr int kNameId = 1112;
    static constexpr int kPasswordId = 1530;
    static constexpr int kConfirmId = 1532;
    static constexpr int kMacId = 1114;
    static constexpr int kBindId = 1585;
    static constexpr int kMaxText = 36;
    // The rights' check boxes, bit 0 first.
    static constexpr std::array<int, 7> kRightIds{1593, 1587, 1591, 1590, 1592, 1588, 1589};

    explicit CUserInfomation(CWnd* pParent = nullptr);
    ~CUserInfomation() override;

    // Pre-fills for a modify: decoders hand out no passwords, so an empty password is kept.
    void SetUser(std::uint32_t binding, std::uint32_t rights, const char* name,
                 const char* password, const std::uint8_t* mac);
    // Writes the dialog's values into the record.
    void GetUser(CORVANE::_dec_ncfg_info_user& user) const;

    BOOL OnInitDialog() override;

protected:
    void OnOK() override;
    afx_msg void OnBindMac();
    DECLARE_MESSAGE_MAP()

private:
    void Refuse(const CString& message, int controlId);

    bool modifying_ = false;
    std::uint32_t binding_ = 0;
    std::uint32_t rights_ = 0;
    CString name_;
    CString originalName_;
    CString password_;
    CString mac_;
};

class CTVAccountManage : public CDialog {
public:
    static constexpr UINT IDD = 526;
    static constexpr int kListId = 1345;
    static constexpr int kAddId = 1504;
    static constexpr int kModifyId = 1505;
    static constexpr int kDeleteId = 1506;

    explicit CTVAccountManage(CWnd* pParent = nullptr);
    ~CTVAccountManage() override;

    // Lists every record with a name, at most 16.
    void ShowUsers(const CORVANE::_dec_ncfg_info_user* users, int count);
    void GetUsers(CORVANE::_dec_ncfg_info_user* users, int& count) const;
    const std::vector<CORVANE::_dec_ncfg_info_user>& Users() const { return users_; }
    CMyLsitCtrl& List() { return list_; }

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnBtnAdd();
    afx_msg void OnBtnModify();
    afx_msg void OnBtnDelete();
    DECLARE_MESSAGE_MAP()

private:
    void AppendRow(const CORVANE::_dec_ncfg_info_user& user, const CString& mac);
    void UpdateAddButton();

    CMyLsitCtrl list_;
    std::vector<CORVANE::_dec_ncfg_info_user> users_;
};
