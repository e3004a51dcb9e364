/*
 * Reads and writes a camera's DDNS and UPnP settings. A query goes through the frame and, when it
 * succeeds, replaces block_ and refreshes the controls; a save builds a new record from the
 * controls and sends it on the camera handle without the frame. Provider numbers start at 1 in the
 * record and at 0 in the list, so both directions shift by one.
 */
#include "ipcpages/DdnsPage.h"

#include <cstring>

#include "camnet/Halvo.h"
#include "ipcpages/DdnsProviders.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"
#include "winui/ComboBox.h"

using namespace ipcpages;

namespace {

constexpr int kQueryButton = 1857;
constexpr int kSaveButton = 1656;
constexpr int kDdnsCheck = 1729;
constexpr int kUpnpCheck = 1877;
constexpr int kDomainEdit = 1875;
constexpr int kAccountEdit = 1803;
constexpr int kPasswordEdit = 1804;
constexpr int kProviderList = 1887;

// Byte offsets in the parameter block. The texts lie end to end: 12 + 128 = 140 for the account
// and 140 + 64 = 204 for the password, whose field ends before byte 268.
constexpr std::size_t kDdnsOn = 0;
constexpr std::size_t kUpnpOn = 4;
constexpr std::size_t kProvider = 8;
constexpr std::size_t kDomain = 12;
constexpr std::size_t kDomainBytes = 128;
constexpr std::size_t kAccount = 140;
constexpr std::size_t kPassword = 204;
constexpr std::size_t kTextBytes = 64;

}  // namespace

BEGIN_MESSAGE_MAP(CIPCDdnsDlg, CIpcPage)
ON_BN_CLICKED(kDdnsCheck, &CIPCDdnsDlg::OnDdnsClicked)
ON_BN_CLICKED(kQueryButton, &CIPCDdnsDlg::OnBtnQuery)
ON_BN_CLICKED(kSaveButton, &CIPCDdnsDlg::OnBtnSave)
END_MESSAGE_MAP()

CIPCDdnsDlg::CIPCDdnsDlg() : CIpcPage(IDD, IpcLook::Grey) {}

BOOL CIPCDdnsDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(saveButton_, kSaveButton, 297);
    SetLabels({{1729, 111}, {1873, 109}, {1869, 113}, {1870, 114}, {1874, 110}});
    auto* providers = static_cast<CComboBox*>(GetDlgItem(kProviderList));
    for (const DdnsProvider& provider : kDdnsProviders) {
        providers->AddString(provider.name);
    }
    // Each limit is one less than the field's size, which leaves a byte for a terminating zero.
    LimitEdit(kDomainEdit, 127);
    LimitEdit(kAccountEdit, 63);
    LimitEdit(kPasswordEdit, 63);
    FillControls();
    ApplyPageFont();
    return TRUE;
}

void CIPCDdnsDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    const bool on = LoadI32(block_.data() + kDdnsOn) == 1;
    SetChecked(kDdnsCheck, on);
    EnableItems({kDomainEdit, kAccountEdit, kPasswordEdit, kProviderList}, on);
    SetChecked(kUpnpCheck, LoadI32(block_.data() + kUpnpOn) == 1);
    SetItemText(kDomainEdit,
                FirstCharacters(ReadTextField(block_.data() + kDomain, kDomainBytes), 127));
    SetItemText(kAccountEdit, ReadTextField(block_.data() + kAccount, kTextBytes));
    SetItemText(kPasswordEdit, ReadTextField(block_.data() + kPassword, kTextBytes));
    const std::int32_t provider = LoadI32(block_.data() + kProvider);
    // Providers 1 to 5 select rows 0 to 4; any other number, 0 included, selects nothing.
    SetComboSelection(kProviderList, provider >= 1 && provider <= 5 ? provider - 1 : -1);
}

void CIPCDdnsDlg::OnDdnsClicked() {
    // The UPnP box is left out, so it stays usable with DDNS off.
    EnableItems({kDomainEdit, kAccountEdit, kPasswordEdit, kProviderList}, Checked(kDdnsCheck));
}

void CIPCDdnsDlg::OnBtnQuery() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    // The frame fills this local request during the call, and Flag() is read as soon as it
    // returns. Unless it is 1, block_ and the controls keep their values.
    IpcDdnsRequest request{};
    SendToFrame(WM_IPC_GET_DDNS, &request);
    if (request.Flag() == 1) {
        std::memcpy(block_.data(), request.block, block_.size());
        FillControls();
    } else {
        Box(181);
    }
}

void CIPCDdnsDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    std::array<std::uint8_t, kParamDdnsBytes> record{};
    StoreI32(record.data() + kDdnsOn, Checked(kDdnsCheck) ? 1 : 0);
    StoreI32(record.data() + kUpnpOn, Checked(kUpnpCheck) ? 1 : 0);
    // A false result ends the save here, before anything is sent.
    if (!WriteRequiredTexts(record.data(), {{kDomainEdit, kDomain, kDomainBytes, 1069},
                                            {kAccountEdit, kAccount, kTextBytes, 723}})) {
        return;
    }
    // The camera never hands its password out: an empty one keeps the stored password.
    WriteTextField(record.data() + kPassword, kTextBytes, ItemText(kPasswordEdit));
    // No selection is -1 and is stored as 0, which FillControls shows as no selection again.
    StoreI32(record.data() + kProvider, ComboSelection(kProviderList) + 1);
    // The parameter block goes to the camera as what it is: the frame's DDNS request would
    // write it as the 728-byte configuration block.
    const bool saved =
        AwaitSetParam(CameraHandle(), IPC_PARAM_DDNS, record.data(), record.size()) >= 0;
    Box(saved ? 548 : 183);
}
