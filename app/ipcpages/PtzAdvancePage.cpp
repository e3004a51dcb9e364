/*
 * Moves a parameter block between the frame and the dialog's controls. SetParamBlock or a
 * successful query fills block_, and FillControls copies it into the controls; saving goes the
 * other way and sends the block to the frame. The chosen type decides how long the number list is,
 * so the type has to be set before a number can be selected.
 */
#include "ipcpages/PtzAdvancePage.h"

#include <algorithm>
#include <cstring>

#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"
#include "winui/ComboBox.h"
#include "winui/Edit.h"

using namespace ipcpages;

namespace {

constexpr int kFreezeCheck = 2174;
constexpr int kParkCheck = 2172;
constexpr int kTypeList = 2177;
constexpr int kNumberList = 1250;
constexpr int kTimeBox = 1802;

constexpr std::size_t kTime = 4;

}  // namespace

BEGIN_MESSAGE_MAP(CIPCPTZAdvanceDlg, CIpcPage)
ON_BN_CLICKED(CIPCPTZAdvanceDlg::kQueryButton, &CIPCPTZAdvanceDlg::OnBtnQuery)
ON_BN_CLICKED(CIPCPTZAdvanceDlg::kSaveButton, &CIPCPTZAdvanceDlg::OnBtnSave)
ON_BN_CLICKED(kParkCheck, &CIPCPTZAdvanceDlg::EnableParkControls)
ON_CBN_SELCHANGE(kTypeList, &CIPCPTZAdvanceDlg::OnTypeChange)
END_MESSAGE_MAP()

CIPCPTZAdvanceDlg::CIPCPTZAdvanceDlg() : CIpcPage(IDD, IpcLook::Grey) {}

// Takes at most the block's own size; a shorter input leaves the remaining bytes zero. The
// controls are not touched, so FillControls has to follow for the page to show the new values.
void CIPCPTZAdvanceDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    block_.fill(0);
    std::memcpy(block_.data(), block, std::min(bytes, block_.size()));
}

BOOL CIPCPTZAdvanceDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(saveButton_, kSaveButton, 297);
    SetLabels({{2173, 12},
               {kFreezeCheck, 12},
               {2175, 13},
               {kParkCheck, 13},
               {2176, 14},
               {2178, 15},
               {1718, 16}});
    FillCombo(kTypeList, {Lang(347), Lang(359), Lang(18)});
    ApplyPageFont();
    FillControls();
    return TRUE;
}

void CIPCPTZAdvanceDlg::FillNumbers(int type) {
    auto* numbers = static_cast<CComboBox*>(GetDlgItem(kNumberList));
    if (numbers == nullptr) {
        return;
    }
    numbers->ResetContent();
    // Type 0 gives 1 to 256, type 1 gives 1 to 8, and any other value 1 to 4. Entries start at 1
    // while the block stores the index, so number 256 is stored as 255 and still fits in one byte.
    const int last = type == 0 ? 256 : type == 1 ? 8 : 4;
    for (int i = 1; i <= last; ++i) {
        numbers->AddString(std::to_string(i).c_str());
    }
}

void CIPCPTZAdvanceDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    SetChecked(kFreezeCheck, block_[0] != 0);
    SetChecked(kParkCheck, block_[1] != 0);
    SetComboSelection(kTypeList, block_[2]);
    // Selecting an entry from code sends no CBN_SELCHANGE, so the number list is rebuilt by an
    // explicit call. This must come before the stored number is selected, because it empties the
    // list and picks the first entry.
    OnTypeChange();
    // A target beyond the list leaves it without a selection.
    SetComboSelection(kNumberList, block_[3]);
    SetItemText(kTimeBox, std::to_string(LoadI32(block_.data() + kTime)));
    EnableParkControls();
}

void CIPCPTZAdvanceDlg::OnTypeChange() {
    FillNumbers(ComboSelection(kTypeList));
    SetComboSelection(kNumberList, 0);
}

void CIPCPTZAdvanceDlg::EnableParkControls() {
    const bool park = Checked(kParkCheck);
    EnableItems({kTypeList, kNumberList}, park);
    if (auto* time = static_cast<CEdit*>(GetDlgItem(kTimeBox)); time != nullptr) {
        time->SetReadOnly(!park);
    }
}

void CIPCPTZAdvanceDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    block_[0] = Checked(kFreezeCheck) ? 1 : 0;
    block_[1] = Checked(kParkCheck) ? 1 : 0;
    block_[2] = static_cast<std::uint8_t>(ComboSelection(kTypeList));
    block_[3] = static_cast<std::uint8_t>(ComboSelection(kNumberList));
    const long time = TextToInt(ItemText(kTimeBox));
    StoreI32(block_.data() + kTime, static_cast<std::int32_t>(time));
    // Tested even with park off.
    if (time < 1 || time > 999) {
        Box(11);
        return;
    }
    SendToFrame(WM_IPC_SET_PTZ_ADVANCE, block_.data());
}

void CIPCPTZAdvanceDlg::OnBtnQuery() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    std::array<std::uint8_t, kParamPtzAdvanceBytes + 4> record{};
    SendToFrame(WM_IPC_GET_PTZ_ADVANCE, record.data());
    // The four bytes behind the block are the answer flag. The record starts out zeroed, so a
    // request that nobody answers counts as failed and block_ keeps its old values.
    if (LoadI32(record.data() + kParamPtzAdvanceBytes) == 0) {
        Box(181);
        return;
    }
    std::memcpy(block_.data(), record.data(), kParamPtzAdvanceBytes);
    FillControls();
}
