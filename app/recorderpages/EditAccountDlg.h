#pragma once

// The account editor: CEditAccountDlg, a frame page with OK and Cancel, holding the tall
// scrolling form CEditAccountChildDlg with the name, password, level, MAC binding, rights
// and per-channel function rights of one UserRecord of the account list's table. OK writes
// the record into that table and has the frame save it.

#include <array>
#include <cstdint>
#include <memory>

#include "controls/ChannelCheck.h"
#include "controls/NumEdit.h"
#include "recorderpages/RecorderPage.h"
#include "recorderpages/ScrollingForm.h"
#include "winui/ComboBox.h"

class CEditAccountChildDlg : public CScrollingForm {
public:
    static constexpr UINT IDD = 409;
    static constexpr int kGrids = 10;

    CEditAccountChildDlg();

    void SetAddMode(bool add) { addMode_ = add; }
    // Shows a record (null: all zeros) for a recorder of `channels` channels.
    void SetUser(const std::uint8_t* record, int channels);
    // The record the form describes, built over the shown one; all zeros (an empty name)
    // when the operator is refused or declines.
    std::array<std::uint8_t, 472> ReadForm();

    CChannelCheck& Grid(int index) { return grids_[static_cast<std::size_t>(index)]; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnLevelChanged();
    afx_msg void OnCheckBindMac();
    afx_msg void OnNameChanged();
    afx_msg void OnPasswordChanged();
    afx_msg void OnConfirmChanged();
    DECLARE_MESSAGE_MAP()

private:
    void ShowUser();
    void EnableMacEdits();

    std::array<std::uint8_t, 472> record_{};
    bool addMode_ = false;
    int channels_ = 0;
    bool levelChanged_ = false;
    CString name_;
    CString password_;
    CString confirm_;
    std::array<CString, 6> mac_;
    std::array<CNumEdit, 6> macEdits_;
    int level_ = 0;
    int enabled_ = 0;
    int bindMac_ = 0;
    std::array<int, 12> rights_{};
    std::array<int, 6> functions_{};
    std::array<CChannelCheck, kGrids> grids_;
    CComboBox levelList_;
    CRecorderPage::TextGuard nameGuard_;
    CRecorderPage::TextGuard passwordGuard_;
    CRecorderPage::TextGuard confirmGuard_;

    friend class CEditAccountDlg;
};

class CEditAccountDlg : public CRecorderPage {
public:
    static constexpr UINT IDD = 411;

    CEditAccountDlg();

    void LoadPage() override {}
    int SavePage() override { return 0; }
    void SetEditMode(int mode) override;
    bool LoadUser(std::uint8_t* table, int index) override;

    CEditAccountChildDlg& Form() { return form_; }

protected:
    BOOL OnInitDialog() override;
    UINT DefaultButtonId() const override { return 0; }
    UINT ApplyButtonId() const override { return 0; }
    bool PromptsOnHide() const override { return false; }
    void OnOK() override {}

    afx_msg void OnBtnOK();
    afx_msg void OnBtnCancel();
    DECLARE_MESSAGE_MAP()

private:
    CEditAccountChildDlg form_;
    CButtonST okButton_;
    CButtonST cancelButton_;
    int mode_ = 0;
    std::uint8_t* table_ = nullptr;
    int index_ = 0;
};
