/*
 * Drives the small camera pages: three show a record fetched through the frame, two send a
 * confirmed command, and the layout pages only get their font. A query runs through the shared
 * CIpcQueryPage handler, which sends a zeroed buffer to the frame, reads the answer from that same
 * buffer and redraws through the page's own FillControls. The frame must have finished writing
 * when SendToFrame returns, because the flag is read on the next line. Commands carry no data, so
 * the message alone tells the frame what to do.
 */
#include "ipcpages/InfoPages.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "ipcpages/IpcPageHelpers.h"

using namespace ipcpages;

namespace {

constexpr int kCheckButton = 1684;
constexpr int kRunStateCheckButton = 1857;
constexpr int kDeviceSaveButton = 1656;
constexpr int kDeviceNameEdit = 1802;
constexpr int kChannelNameEdit = 1803;
constexpr std::size_t kNameBytes = 32;
constexpr int kRestartButton = 1843;
constexpr int kRestoreButton = 1805;
constexpr int kFactoryButton = 1839;
constexpr int kSureText = 139;

// Ties one text control to its slice of the version record.
struct VersionField {
    int control;
    std::size_t offset;
    std::size_t bytes;
};
// The slices lie end to end, the last one ending at 160 + 24 = 184, so the version record must
// hold at least that many bytes.
constexpr VersionField kVersionFields[] = {
    {1797, 0, 48}, {1865, 48, 64}, {1717, 112, 24}, {1866, 136, 24}, {1864, 160, 24},
};

// The format must hold exactly one %lld, since the argument is always passed as long long. Output
// beyond 63 characters is cut.
std::string Format(const char* format, long long a) {
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

// The text's "%d" marks replaced in order; a language text is not used as a format.
std::string FillNumbers(std::string text, std::initializer_list<std::int32_t> numbers) {
    std::size_t at = 0;
    for (std::int32_t number : numbers) {
        at = text.find("%d", at);
        // Surplus numbers are dropped when the marks run out; surplus marks stay in the text.
        if (at == std::string::npos) {
            break;
        }
        const std::string digits = std::to_string(number);
        text.replace(at, 2, digits);
        // Continues behind the inserted digits. "%d of %d" with 3 and 10 becomes "3 of %d" with at
        // = 1, then "3 of 10".
        at += digits.size();
    }
    return text;
}

}  // namespace

// Defined here rather than in the header, which works because the message maps using it are in
// this file too. A page derived elsewhere would need the definition moved to the header.
template <std::size_t N>
void CIpcQueryPage<N>::OnBtnQuery() {
    ButtonGuard guard(*this, {queryButton_, saveButton_});
    // N record bytes, then a four-byte flag. The flag starts at zero, so a query nobody answers
    // counts as failed.
    std::array<std::uint8_t, N + 4> request{};
    SendToFrame(query_, request.data());
    if (LoadI32(request.data() + N) == 0) {
        // record_ is still untouched at this point, so the page keeps showing the last good
        // values.
        Box(181);
        return;
    }
    std::memcpy(record_.data(), request.data(), N);
    FillControls();
}

// ---- versions ----

BEGIN_MESSAGE_MAP(CIPCVersionInfoDlg, CIpcPage)
ON_BN_CLICKED(kCheckButton, &CIPCVersionInfoDlg::OnBtnQuery)
END_MESSAGE_MAP()

CIPCVersionInfoDlg::CIPCVersionInfoDlg() : CIpcQueryPage(IDD, WM_IPC_GET_VERSION, kCheckButton) {}

BOOL CIPCVersionInfoDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(checkButton_, kCheckButton, 274);
    SetLabels({{1858, 116}, {1859, 116}, {1861, 118}, {1862, 119}, {1863, 120}, {1860, 117}});
    // Shows a record that SetParamBlock stored before the window existed.
    FillControls();
    ApplyPageFont();
    return TRUE;
}

void CIPCVersionInfoDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    for (const VersionField& field : kVersionFields) {
        SetItemText(field.control, ReadTextField(record_.data() + field.offset, field.bytes));
    }
}

// ---- running state ----

BEGIN_MESSAGE_MAP(CIPCDevRunStateDlg, CIpcPage)
ON_BN_CLICKED(kRunStateCheckButton, &CIPCDevRunStateDlg::OnBtnQuery)
END_MESSAGE_MAP()

CIPCDevRunStateDlg::CIPCDevRunStateDlg()
    : CIpcQueryPage(IDD, WM_IPC_GET_RUN_STATE, kRunStateCheckButton) {}

BOOL CIPCDevRunStateDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(checkButton_, kRunStateCheckButton, 274);
    SetLabels({{1849, 126}, {1850, 125}, {1511, 123}, {1851, 124}, {1852, 122}});
    FillControls();
    ApplyPageFont();
    return TRUE;
}

// Offsets 0 and 12 hold percentages, 4 and 8 the two numbers for the language text, and 44 a
// 64-bit byte count, so the record must reach at least byte 52.
void CIPCDevRunStateDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    const std::uint8_t* r = record_.data();
    SetItemText(1853, Format("%lld%%", LoadI32(r)));
    SetItemText(1854, Format("%lld%%", LoadI32(r + 12)));
    SetItemText(1855, FillNumbers(Lang(121), {LoadI32(r + 4), LoadI32(r + 8)}));
    char disk[64];
    // Divides by 2^30: 5368709120 bytes are shown as "5.00GB".
    std::snprintf(disk, sizeof disk, "%.2fGB",
                  static_cast<double>(le::LoadU64(r + 44)) / 1073741824.0);
    SetItemText(1856, disk);
}

// ---- device names ----

BEGIN_MESSAGE_MAP(CIPCDevInfoDlg, CIpcPage)
ON_BN_CLICKED(kCheckButton, &CIPCDevInfoDlg::OnBtnQuery)
ON_BN_CLICKED(kDeviceSaveButton, &CIPCDevInfoDlg::OnBtnSave)
END_MESSAGE_MAP()

CIPCDevInfoDlg::CIPCDevInfoDlg()
    : CIpcQueryPage(IDD, WM_IPC_GET_DEVICE_INFO, kCheckButton, kDeviceSaveButton) {}

BOOL CIPCDevInfoDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(checkButton_, kCheckButton, 274);
    SetUpButton(saveButtonLook_, kDeviceSaveButton, 297);
    SetLabels({{1835, 143}, {1836, 449}, {1837, 583}});
    // Leaves one byte of each 32-byte name field for the terminating zero.
    LimitEdit(kDeviceNameEdit, static_cast<int>(kNameBytes) - 1);
    LimitEdit(kChannelNameEdit, static_cast<int>(kNameBytes) - 1);
    ApplyPageFont();
    return TRUE;
}

void CIPCDevInfoDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    SetItemText(kDeviceNameEdit, ReadTextField(record_.data(), kNameBytes));
    SetItemText(kChannelNameEdit, ReadTextField(record_.data() + kNameBytes, kNameBytes));
}

// Sends both names even if only one was edited, in the layout FillControls reads: the first at 0,
// the second at 32. Anything behind byte 64 goes out as zero. record_ keeps the queried names
// until the next query or SetParamBlock.
void CIPCDevInfoDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kCheckButton, kDeviceSaveButton});
    std::array<std::uint8_t, kParamDeviceInfoBytes> block{};
    WriteTextField(block.data(), kNameBytes, ItemText(kDeviceNameEdit));
    WriteTextField(block.data() + kNameBytes, kNameBytes, ItemText(kChannelNameEdit));
    SendToFrame(WM_IPC_SET_DEVICE_INFO, block.data());
}

// ---- restart and defaults ----

BEGIN_MESSAGE_MAP(CIPC_RestartDlg, CIpcPage)
ON_BN_CLICKED(kRestartButton, &CIPC_RestartDlg::OnBtnRestart)
END_MESSAGE_MAP()

CIPC_RestartDlg::CIPC_RestartDlg() : CIpcPage(IDD, IpcLook::Grey) {}

BOOL CIPC_RestartDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(restartButton_, kRestartButton, 136);
    SetLabels({{1841, 136}});
    ApplyPageFont();
    return TRUE;
}

void CIPC_RestartDlg::OnBtnRestart() {
    // A declined question ends here, before anything reaches the frame.
    if (Confirm(kSureText)) {
        SendToFrame(WM_IPC_RESTART, nullptr);
    }
}

BEGIN_MESSAGE_MAP(CDefaultSettingDlg, CIpcPage)
ON_BN_CLICKED(kRestoreButton, &CDefaultSettingDlg::OnBtnRestore)
ON_BN_CLICKED(kFactoryButton, &CDefaultSettingDlg::OnBtnFactory)
END_MESSAGE_MAP()

CDefaultSettingDlg::CDefaultSettingDlg() : CIpcPage(IDD, IpcLook::Grey) {}

BOOL CDefaultSettingDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(restoreButton_, kRestoreButton, 141);
    SetUpButton(factoryButton_, kFactoryButton, 140);
    SetLabels({{1838, 142}});
    ApplyPageFont();
    return TRUE;
}

void CDefaultSettingDlg::OnBtnRestore() {
    if (Confirm(kSureText)) {
        SendToFrame(WM_IPC_DEFAULT_SETTING, nullptr);
    }
}

// Asks the same question as OnBtnRestore; only the message sent differs.
void CDefaultSettingDlg::OnBtnFactory() {
    if (Confirm(kSureText)) {
        SendToFrame(WM_IPC_DEFAULT_OUTPUT, nullptr);
    }
}

BOOL CIpcLayoutPage::OnInitDialog() {
    CIpcPage::OnInitDialog();
    ApplyPageFont();
    return TRUE;
}
