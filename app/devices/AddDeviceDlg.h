#pragma once

// The device editor: a new device's address, name, port, login, channel count and type, or a
// device's new name, address, port and login. It only collects and checks; the caller changes
// the registry. In add use the LAN search can fill the form.

#include <cstdint>
#include <string>

#include "controls/ButtonST.h"
#include "controls/MyDialog.h"
#include "winui/ComboBox.h"
#include "winui/Edit.h"
#include "winui/GdiObject.h"

class CAddDeviceDlg : public CMyDialog {
public:
    static constexpr UINT IDD = 345;
    static constexpr int kAdd = 0;
    static constexpr int kModify = 1;
    static constexpr int kAddressId = 1107;
    static constexpr int kNameId = 1104;
    static constexpr int kPortId = 1110;
    static constexpr int kUserId = 1112;
    static constexpr int kPasswordId = 1072;
    static constexpr int kChannelCountId = 1639;
    static constexpr int kDeviceTypeId = 1676;
    static constexpr int kAreaId = 1115;
    static constexpr int kSearchId = 1120;
    static constexpr int kOkId = 1118;
    static constexpr int kCancelId = 1119;
    static constexpr int kTotalChannels = 4096;

    CAddDeviceDlg(int use, CWnd* parent = nullptr);

    BYTE m_bAccepted = 0;
    CString m_strAreaName;
    CString m_strName;
    CString m_strAddress;
    CString m_strPort;
    CString m_strUser;
    CString m_strPassword;
    CString m_strChannelCount;
    CString m_strCaption;
    std::int32_t m_nChannelsInUse = 0;
    std::int32_t m_nRegionId = 0;
    CComboBox m_cmbChannelCount;
    std::int32_t m_nDeviceType = 0;  // 0 recorder, 1 IP camera
    CEdit m_editArea;
    int m_nUse = kAdd;
    int m_nUserGuard = 0;
    int m_nPasswordGuard = 0;
    CComboBox m_cmbDeviceType;
    CButtonST m_btnSearch;
    CButtonST m_btnOk;
    CButtonST m_btnCancel;

    // What a LAN search found, as the search dialog hands it over.
    struct SearchResult {
        std::string address;
        std::string dataPort;
        std::string name;
        std::uint32_t kind = 1;
        int channelCount = 1;
    };
    // Fills the form from a search result (the search button does so after the search).
    void ApplySearchResult(const SearchResult& result);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    afx_msg void OnBtnOk();
    afx_msg void OnBtnCancel();
    afx_msg void OnBtnSearch();
    afx_msg void OnAddressChanged();
    afx_msg void OnUserChanged();
    afx_msg void OnPasswordChanged();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    // The filter of the user or password field: printable ASCII only, at most 32.
    void FilterField(int editId, int& guard, CString& lastGood, int refusalText);
    void Refuse(int textIndex, int focusId, bool warning = false, int argument = -1,
                int titleText = 714);
    void FillField(int id, const CString& text);

    CBrush readOnlyBrush_;
    bool filling_ = false;  // texts the editor puts in itself do not move the name
};
