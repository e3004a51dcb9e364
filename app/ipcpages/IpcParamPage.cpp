/*
 * Moves one camera parameter block between the frame and a page's own copy. A query sends a zeroed
 * record four bytes longer than the block, and only a set flag in those last bytes lets the answer
 * replace block_, mark the page as read and refill the controls. A save goes the other way with a
 * block the derived page has built, and leaves block_ as it is.
 */
#include "ipcpages/IpcParamPage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ipcpages/IpcRecords.h"
#include "winui/ComboBox.h"
#include "winui/Edit.h"
#include "winui/SliderCtrl.h"

using namespace ipcpages;

CIpcParamPage::CIpcParamPage(UINT templateId, std::size_t blockBytes, UINT queryMessage,
                             UINT saveMessage)
    : CIpcPage(templateId, IpcLook::Grey),
      block_(blockBytes, 0),
      queryMessage_(queryMessage),
      saveMessage_(saveMessage) {}

void CIpcParamPage::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    // Clearing first means a block shorter than block_ leaves zeros behind it, not bytes of the
    // previous block; a null block leaves all zeros.
    std::fill(block_.begin(), block_.end(), 0);
    if (block != nullptr) {
        std::memcpy(block_.data(), block, std::min(bytes, block_.size()));
    }
}

bool CIpcParamPage::QueryBlock(bool quiet) {
    // The block, then the flag the frame sets when the read succeeded.
    std::vector<std::uint8_t> record(block_.size() + 4, 0);
    SendToFrame(queryMessage_, record.data());
    // The record starts zeroed, so a request that nobody answers reads as flag 0 and counts as
    // failed.
    if (LoadI32(record.data() + block_.size()) != 1) {
        if (!quiet) {
            Box(181);
        }
        return false;
    }
    // The copy waits until the flag is known, so a failed query leaves the last good block in
    // place. FillControls comes last because it shows what block_ now holds.
    std::memcpy(block_.data(), record.data(), block_.size());
    SetParamRead(true);
    FillControls();
    return true;
}

void CIpcParamPage::SaveBlock(const std::vector<std::uint8_t>& block) {
    // SendToFrame takes a writable record, so the message works on a copy and the caller's block
    // cannot be changed by it.
    std::vector<std::uint8_t> record = block;
    SendToFrame(saveMessage_, record.data());
}

int CIpcParamPage::SliderPos(int id) const {
    auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(id));
    // A page without this control gets 0, which a caller cannot tell from a slider standing at 0.
    return slider != nullptr ? slider->GetPos() : 0;
}

void CIpcParamPage::SetSliderPos(int id, int position) {
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(id)); slider != nullptr) {
        slider->SetPos(position);
    }
}

void CIpcParamPage::SetSliderRange(int id, int minimum, int maximum) {
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(id)); slider != nullptr) {
        slider->SetRange(minimum, maximum);
    }
}

void CIpcParamPage::SetReadOnly(std::initializer_list<int> ids) {
    for (int id : ids) {
        if (auto* edit = static_cast<CEdit*>(GetDlgItem(id)); edit != nullptr) {
            edit->SetReadOnly(TRUE);
        }
    }
}

void CIpcParamPage::FillNumbers(int id, int first, int last) {
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(id)); combo != nullptr) {
        combo->ResetContent();
        // Both ends are included; the list stays empty when last is below first.
        for (int n = first; n <= last; ++n) {
            combo->AddString(std::to_string(n).c_str());
        }
    }
}
