#pragma once

// CDecoderSetting: the "Decoder Setting" form for a decoder's login data: name, address,
// port, user name and password, optionally picked from the decoder search.

#include <string>

#include "controls/MyDialog.h"

// The values the form opens with, every time. They are settings of the program, never
// logged; the password field is masked.
struct DecoderFormDefaults {
    std::string name = "decoder";
    std::string address = "192.168.3.7";
    std::string port = "8080";
    std::string user = "admin";
    std::string password = "907381";
};
DecoderFormDefaults& DecoderDefaults();

class CDecoderSetting : public CMyDialog {
public:
    static constexpr UINT IDD = 483;
    static constexpr int kNameId = 1521;
    static constexpr int kTypeId = 1522;
    static constexpr int kAddressId = 1524;
    static constexpr int kPortId = 1526;
    static constexpr int kOnlineDecodeId = 1527;
    static constexpr int kUserId = 1112;
    static constexpr int kPasswordId = 1530;
    static constexpr int kMaxText = 63;

    explicit CDecoderSetting(CWnd* pParent = nullptr);
    ~CDecoderSetting() override;

    // The five texts taken on OK; 1.
    int GetSettings(CString& name, CString& address, CString& port, CString& user,
                    CString& password) const;

    BOOL OnInitDialog() override;

protected:
    void OnOK() override;
    afx_msg void OnBtnOnlineDecode();
    DECLARE_MESSAGE_MAP()

private:
    // Shows the message under "Prompt" and puts the focus into the control.
    void Refuse(const CString& message, int controlId);

    CString name_;
    CString address_;
    CString port_;
    CString user_;
    CString password_;
};
