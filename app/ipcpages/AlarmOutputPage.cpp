/*
 * Keeps the camera's output names and relay state as raw blocks and moves them to and from the
 * controls. SetParamBlock only stores, and FillControls shows what is stored. Save patches the
 * names into the kept block and sends it to the frame, while a click on the relay box sends a
 * small record of its own at once.
 */
#include "ipcpages/AlarmOutputPage.h"

#include <algorithm>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "ipcpages/IpcPageHelpers.h"

using namespace ipcpages;

namespace {

// The names start at 8, 44, 80 and 116. The last one ends at 116 + 32 = 148, exactly the end of
// the block.
constexpr std::size_t kNameOffset = 8;  // output k at 8 + 36 k
constexpr std::size_t kNameStride = 36;
constexpr std::size_t kNameBytes = 32;
constexpr std::size_t kRelayStateOffset = 8;

}  // namespace

BEGIN_MESSAGE_MAP(CIPCAlarmOutputDlg, CIpcPage)
ON_BN_CLICKED(CIPCAlarmOutputDlg::kSaveButton, &CIPCAlarmOutputDlg::OnBtnSave)
ON_BN_CLICKED(CIPCAlarmOutputDlg::kRelayCheck, &CIPCAlarmOutputDlg::OnRelayClicked)
END_MESSAGE_MAP()

CIPCAlarmOutputDlg::CIPCAlarmOutputDlg() : CIpcPage(IDD, IpcLook::Dark) {}

void CIPCAlarmOutputDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    // Cleared first, so a short block leaves zeros and not the values of an earlier one.
    outputs_.fill(0);
    relay_.fill(0);
    std::memcpy(outputs_.data(), block, std::min(bytes, outputs_.size()));
    // With 160 bytes the last 12 are the relay state. With 148 or fewer the relay stays zero and
    // its box unchecked.
    if (bytes > outputs_.size()) {
        std::memcpy(relay_.data(), block + outputs_.size(),
                    std::min(bytes - outputs_.size(), relay_.size()));
    }
}

BOOL CIPCAlarmOutputDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(saveButton_, kSaveButton, 297);
    saveButton_.SetBitmaps(710, 0, 711, 0);
    // The block may have been set before the window existed, when FillControls does nothing.
    FillControls();
    ApplyPageFont();
    return TRUE;
}

void CIPCAlarmOutputDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    SetChecked(kRelayCheck, le::LoadU32(relay_.data() + kRelayStateOffset) != 0);
    for (std::size_t k = 0; k < 4; ++k) {
        SetItemText(kNameEdits[k],
                    ReadTextField(outputs_.data() + kNameOffset + kNameStride * k, kNameBytes));
    }
}

void CIPCAlarmOutputDlg::OnBtnSave() {
    for (std::size_t k = 0; k < 4; ++k) {
        // Only the name fields are rewritten; the first 8 bytes and the gaps between names go back
        // as received.
        WriteTextField(outputs_.data() + kNameOffset + kNameStride * k, kNameBytes,
                       ItemText(kNameEdits[k]), false);
    }
    SendToFrame(WM_IPC_SET_ALARM_OUTPUT, outputs_.data());
}

void CIPCAlarmOutputDlg::OnRelayClicked() {
    std::array<std::uint8_t, kCfgRelayStateBytes> record{};
    // The record starts with its own size, 12, and the state is its last four bytes.
    le::StoreU32(record.data(), kCfgRelayStateBytes);
    le::StoreU32(record.data() + 4, 0);
    le::StoreU32(record.data() + kRelayStateOffset, Checked(kRelayCheck) ? 1 : 0);
    SendToFrame(WM_IPC_SET_RELAY_STATE, record.data());
}
