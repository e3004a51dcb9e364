/*
 * Runs an audio page whose settings are constants. The controls show fixed text whatever block has
 * been queried, and Save sends FixedBlock without reading any control. The constructor hands the
 * base page the block size and the get and set messages, and the two button handlers only call its
 * QueryBlock and SaveBlock.
 */
#include "ipcpages/AudioPage.h"

using namespace ipcpages;

namespace {

constexpr int kSampleRateEdit = 1802;
constexpr int kBitWidthEdit = 1803;
constexpr int kCodingList = 1250;
constexpr int kQueryButton = 1684;
constexpr int kSaveButton = 1656;

}  // namespace

BEGIN_MESSAGE_MAP(CIPCAudioCfgDlg, CIpcParamPage)
ON_BN_CLICKED(kQueryButton, &CIPCAudioCfgDlg::OnBtnQuery)
ON_BN_CLICKED(kSaveButton, &CIPCAudioCfgDlg::OnBtnSave)
END_MESSAGE_MAP()

CIPCAudioCfgDlg::CIPCAudioCfgDlg()
    : CIpcParamPage(IDD, kParamAudioBytes, WM_IPC_GET_AUDIO, WM_IPC_SET_AUDIO) {}

std::vector<std::uint8_t> CIPCAudioCfgDlg::FixedBlock() {
    std::vector<std::uint8_t> block(kParamAudioBytes, 0);
    block[2] = 1;
    return block;
}

BOOL CIPCAudioCfgDlg::OnInitDialog() {
    CIpcParamPage::OnInitDialog();
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(saveButton_, kSaveButton, 297);
    SetLabels({{2300, 92}, {2301, 93}, {2302, 94}});
    FillCombo(kCodingList, {"G711a"});
    SetReadOnly({kSampleRateEdit, kBitWidthEdit});
    ApplyPageFont();
    // Has to follow FillCombo, because it selects entry 0 of the coding list.
    FillControls();
    return TRUE;
}

void CIPCAudioCfgDlg::FillControls() {
    // Without a window there are no controls to write to, so the call does nothing.
    if (m_hWnd == nullptr) {
        return;
    }
    // The camera's block is kept, not shown: these are the only values it works with.
    SetItemText(kSampleRateEdit, "8000");
    SetItemText(kBitWidthEdit, "16");
    SetComboSelection(kCodingList, 0);
}

void CIPCAudioCfgDlg::OnBtnQuery() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    QueryBlock();
}

void CIPCAudioCfgDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    SaveBlock(FixedBlock());
}
