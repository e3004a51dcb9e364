#pragma once

// CEditAccount: the recorder's user accounts (DVR_CFG_USERS, 64 UserRecord items) and the
// entry to adding, modifying and deleting them and to changing the login password. The page
// keeps a copy of the table that the account editor edits in place; every change is sent at
// once, so the page has no Default or Apply button and no hide prompt.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/MyLsitCtrl.h"
#include "recorderpages/RecorderPage.h"

// UserRecord: 472 bytes.
namespace user_record {
inline constexpr std::size_t kBytes = 472;
inline constexpr int kSlots = 64;
inline constexpr std::size_t kTableBytes = kBytes * kSlots;
inline constexpr std::size_t kEnabled = 4;
inline constexpr std::size_t kBindMac = 8;
inline constexpr std::size_t kLevel = 12;
inline constexpr std::size_t kMac = 16;
inline constexpr std::size_t kName = 24;
inline constexpr std::size_t kPassword = 156;
inline constexpr std::size_t kTextRoom = 132;
inline constexpr std::size_t kRights = 288;  // 11 flags
inline constexpr int kRightCount = 11;
inline constexpr std::size_t kFunctions = 300;  // 6 flags
inline constexpr int kFunctionCount = 6;
inline constexpr std::size_t kMasks = 312;  // 10 channel masks of 16 bytes
inline constexpr int kMaskCount = 10;
inline constexpr std::size_t kMaskBytes = 16;
inline constexpr int kMaxText = 32;

// The zero-terminated text of a field.
std::string Text(const std::uint8_t* record, std::size_t field);
// Users before the first empty name.
int UserCount(const std::uint8_t* table);
}  // namespace user_record

class CEditAccount : public CRecorderPage {
public:
    static constexpr UINT IDD = 407;

    CEditAccount();

    void LoadPage() override;
    // Sends the whole table; 1 when saved.
    int SavePage() override;
    void FillUserList() override;

    int UserCount() const { return userCount_; }
    std::vector<std::uint8_t>& Table() { return table_; }
    // The user list (its skinned scroll bars make it a child of their frame, not the page).
    CMyLsitCtrl& UserList() { return list_; }

protected:
    BOOL OnInitDialog() override;
    UINT DefaultButtonId() const override { return 0; }
    UINT ApplyButtonId() const override { return 0; }
    bool PromptsOnHide() const override { return false; }
    void OnOK() override {}

    afx_msg void OnBtnAdd();
    afx_msg void OnBtnEdit();
    afx_msg void OnBtnDelete();
    afx_msg void OnBtnPassword();
    DECLARE_MESSAGE_MAP()

private:
    int SaveTable(std::vector<std::uint8_t>& table);
    int SelectedRow() const;

    std::vector<std::uint8_t> table_;
    int userCount_ = 0;
    CMyLsitCtrl list_;
    CButtonST addButton_;
    CButtonST editButton_;
    CButtonST deleteButton_;
    CButtonST passwordButton_;
};
