/*
 * Edits two camera blocks that lie end to end in blocks_, PPPoE first and DDNS after it, each with
 * its own save button. SetParamBlock stores both and FillControls shows both, while each save
 * changes only a local copy of its own block and sends that to the frame window. After a DDNS save
 * the block is read back from the camera and shown again; a PPPoE save leaves blocks_ as it was.
 * The account and password handlers correct the text while it is typed and share checking_, which
 * keeps their own changes from starting them again.
 */
#include "ipcpages/PppoePage.h"

#include <algorithm>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "core/DeviceManager.h"
#include "ipcpages/DdnsProviders.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"
#include "winui/Edit.h"

using namespace ipcpages;

namespace {

constexpr int kQueryButton = 1857;
constexpr int kSaveButton = 1656;
constexpr int kSaveDdnsButton = 2217;
constexpr int kPppoeCheck = 1729;
constexpr int kDdnsCheck = 1730;
constexpr int kDynamicIpEdit = 1694;
constexpr int kAccountEdit = 1803;
constexpr int kPasswordEdit = 1804;
constexpr int kDialList = 1886;
constexpr int kDomainEdit = 1876;
constexpr int kDdnsAccountEdit = 1805;
constexpr int kDdnsPasswordEdit = 1806;
constexpr int kPortEdit = 1802;
constexpr int kPeriodEdit = 1768;
constexpr int kProviderList = 2218;
constexpr int kStateEdit = 1769;
constexpr int kSuffixLabel = 2224;

// One less than the 32-byte field, which leaves room for the closing zero. The domain limit of 127
// stands in the same relation to its 128 bytes.
constexpr int kAccountLimit = 31;
constexpr int kPasswordLimit = 23;
constexpr int kDomainLimit = 127;

// PPPoE block.
constexpr std::size_t kPppoeOn = 4;
constexpr std::size_t kAccount = 8;
constexpr std::size_t kPassword = 40;
constexpr std::size_t kTextBytes = 32;
constexpr std::size_t kDynamicIp = 72;  // to the block's end
constexpr std::size_t kDynamicIpBytes = kCfgPppoeBytes - kDynamicIp;
// DDNS block.
constexpr std::size_t kDdnsOn = 4;
// DDNS offsets count from the start of the DDNS block, not from the start of blocks_;
// kCfgPppoeBytes has to be added to reach them there.
constexpr std::size_t kProvider = 8;
constexpr std::size_t kDdnsAccount = 12;
constexpr std::size_t kDdnsPassword = 44;
constexpr std::size_t kDomain = 76;
constexpr std::size_t kDomainBytes = 128;
constexpr std::size_t kPort = 204;
constexpr std::size_t kPeriod = 208;
constexpr std::size_t kState = 212;

// A tab or a byte from 0x80 up fails. An empty text passes, so clearing the account box is not
// refused.
bool IsPrintableAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte <= 0x7E;
    });
}

}  // namespace

BEGIN_MESSAGE_MAP(CIPCPppoeDlg, CIpcPage)
ON_BN_CLICKED(kPppoeCheck, &CIPCPppoeDlg::OnPppoeClicked)
ON_BN_CLICKED(kDdnsCheck, &CIPCPppoeDlg::OnDdnsClicked)
ON_BN_CLICKED(kSaveButton, &CIPCPppoeDlg::OnBtnSave)
ON_BN_CLICKED(kSaveDdnsButton, &CIPCPppoeDlg::OnBtnSaveDdns)
ON_CBN_SELCHANGE(kProviderList, &CIPCPppoeDlg::OnProviderChanged)
ON_EN_CHANGE(kAccountEdit, &CIPCPppoeDlg::OnAccountChanged)
ON_EN_CHANGE(kPasswordEdit, &CIPCPppoeDlg::OnPasswordChanged)
END_MESSAGE_MAP()

CIPCPppoeDlg::CIPCPppoeDlg() : CIpcPage(IDD, IpcLook::Dark) {}

std::string& CIPCPppoeDlg::LastAcceptedAccount() {
    // Built on first use and empty until an account has been accepted, so a refusal before that
    // empties the box.
    static std::string text;
    return text;
}

std::string CIPCPppoeDlg::StateText(std::uint32_t state) {
    switch (state) {
        case 0:
            return Lang(1143);
        case 0x1D000001:
            return Lang(1022);
        case 0x1D000002:
            return Lang(1162);
        case 0x1D000003:
            return Lang(1163);
        case 0x1D000004:
            return Lang(1164);
        default:
            return std::string();
    }
}

void CIPCPppoeDlg::SetParamBlock(const std::uint8_t* blocks, std::size_t bytes) {
    // If only the PPPoE block is passed, the DDNS half becomes zeros and does not keep its old
    // contents.
    blocks_.fill(0);
    std::memcpy(blocks_.data(), blocks, std::min(bytes, blocks_.size()));
}

BOOL CIPCPppoeDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(saveButton_, kSaveButton, 297);
    SetUpButton(saveDdnsButton_, kSaveDdnsButton, 297);
    queryButton_.ShowWindow(SW_HIDE);
    SetLabels({{1729, 111},
               {1730, 111},
               {1868, 112},
               {1869, 113},
               {1872, 113},
               {1870, 114},
               {1874, 114},
               {1871, 115},
               {2219, 109},
               {1875, 110},
               {2225, 1125},
               {2226, 1126},
               {2227, 1127}});
    FillCombo(kDialList, {"Wire", "Wireless"});
    EnableItems({kDynamicIpEdit}, false);
    auto* providers = static_cast<CComboBox*>(GetDlgItem(kProviderList));
    // The list must follow the table's order, because the saved provider number and the suffix are
    // both found from the list index.
    for (const DdnsProvider& provider : kDdnsProviders) {
        providers->AddString(provider.name);
    }
    LimitEdit(kAccountEdit, kAccountLimit);
    LimitEdit(kDdnsAccountEdit, kAccountLimit);
    LimitEdit(kPasswordEdit, kPasswordLimit);
    LimitEdit(kDdnsPasswordEdit, kPasswordLimit);
    LimitEdit(kDomainEdit, kDomainLimit);
    ApplyPageFont();
    return TRUE;
}

void CIPCPppoeDlg::EnablePppoe(bool on) {
    EnableItems({kAccountEdit, kPasswordEdit, kDialList}, on);
}

void CIPCPppoeDlg::EnableDdns(bool on) {
    EnableItems({kDomainEdit, kDdnsAccountEdit, kDdnsPasswordEdit, kProviderList}, on);
}

void CIPCPppoeDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    const std::uint8_t* pppoe = blocks_.data();
    const std::uint8_t* ddns = blocks_.data() + kCfgPppoeBytes;
    // Only the value 1 counts as on; any other number shows the box unchecked, and the next save
    // then writes 0.
    const bool pppoeOn = LoadI32(pppoe + kPppoeOn) == 1;
    SetChecked(kPppoeCheck, pppoeOn);
    EnablePppoe(pppoeOn);
    SetItemText(kDynamicIpEdit, ReadTextField(pppoe + kDynamicIp, kDynamicIpBytes));
    // A change notice raised by this call goes through OnAccountChanged, so a loaded account that
    // passes becomes the last accepted one.
    SetItemText(kAccountEdit, ReadTextField(pppoe + kAccount, kTextBytes));
    SetItemText(kPasswordEdit, ReadTextField(pppoe + kPassword, kTextBytes));

    const bool ddnsOn = LoadI32(ddns + kDdnsOn) == 1;
    SetChecked(kDdnsCheck, ddnsOn);
    EnableDdns(ddnsOn);
    SetItemText(kDomainEdit,
                FirstCharacters(ReadTextField(ddns + kDomain, kDomainBytes), kDomainLimit));
    // Each text is read within its own 32-byte field.
    SetItemText(kDdnsAccountEdit, ReadTextField(ddns + kDdnsAccount, kTextBytes));
    SetItemText(kDdnsPasswordEdit, ReadTextField(ddns + kDdnsPassword, kTextBytes));
    const std::int32_t provider = LoadI32(ddns + kProvider);
    // Stored providers count from 1 and list entries from 0: provider 3 selects index 2, while 0
    // or 6 selects nothing.
    SetComboSelection(kProviderList, provider >= 1 && provider <= 5 ? provider - 1 : -1);
    SetItemText(kPortEdit, std::to_string(LoadI32(ddns + kPort)));
    SetItemText(kPeriodEdit, std::to_string(LoadI32(ddns + kPeriod)));
    SetItemText(kStateEdit, StateText(le::LoadU32(ddns + kState)));
    ShowSuffix();
}

void CIPCPppoeDlg::ShowSuffix() {
    const int index = ComboSelection(kProviderList);
    // With nothing selected the index is -1, which would become a huge number in the cast below,
    // so it is ruled out first. The label then keeps its text.
    if (index >= 0 && index < static_cast<int>(kDdnsProviders.size())) {
        SetItemText(kSuffixLabel, kDdnsProviders[static_cast<std::size_t>(index)].suffix);
    }
}

void CIPCPppoeDlg::OnPppoeClicked() {
    EnablePppoe(Checked(kPppoeCheck));
}

void CIPCPppoeDlg::OnDdnsClicked() {
    const bool on = Checked(kDdnsCheck);
    EnableDdns(on);
    EnableItems({kPortEdit, kPeriodEdit}, on);
}

void CIPCPppoeDlg::OnProviderChanged() {
    ShowSuffix();
}

// Refuses or shortens the account as it changes. A text with a character outside printable ASCII
// is replaced as a whole by the last accepted one, and a text that is too long is cut at the end.
void CIPCPppoeDlg::OnAccountChanged() {
    if (checking_) {
        return;
    }
    // Set before the message box and before any SetItemText, since a change notice arriving during
    // either would otherwise enter this handler again.
    checking_ = true;
    std::string text = ItemText(kAccountEdit);
    auto* edit = static_cast<CEdit*>(GetDlgItem(kAccountEdit));
    if (!IsPrintableAscii(text)) {
        Box(979);
        SetItemText(kAccountEdit, LastAcceptedAccount());
    } else {
        if (text.size() > static_cast<std::size_t>(kAccountLimit)) {
            // Every character is one byte here because the ASCII check has passed, so cutting by
            // bytes cannot split a character: 40 bytes become the first 31.
            text.resize(kAccountLimit);
            SetItemText(kAccountEdit, text);
            const int end = static_cast<int>(text.size());
            // Puts the caret back at the end, so that typing goes on there after the text was
            // replaced.
            edit->SetSel(end, end);
        }
        // Stored after the cut, so a later refusal never brings back more than 31 characters.
        LastAcceptedAccount() = text;
    }
    checking_ = false;
}

void CIPCPppoeDlg::OnPasswordChanged() {
    if (checking_) {
        return;
    }
    const std::string text = ItemText(kPasswordEdit);
    // The password has no ASCII check, so its length is counted and cut in whole characters, not
    // bytes: 24 characters become 23.
    if (CharacterCount(text) > static_cast<std::size_t>(kPasswordLimit)) {
        // The flag is needed only around the handler's own SetItemText; a text within the limit is
        // left untouched.
        checking_ = true;
        const std::string cut = FirstCharacters(text, kPasswordLimit);
        SetItemText(kPasswordEdit, cut);
        const int end = static_cast<int>(cut.size());
        static_cast<CEdit*>(GetDlgItem(kPasswordEdit))->SetSel(end, end);
        checking_ = false;
    }
}

void CIPCPppoeDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    // The stored block stays as it is: only the camera gets the new values.
    std::array<std::uint8_t, kCfgPppoeBytes> record{};
    // The record has the size of the PPPoE block, so this copies just the first part of blocks_
    // and keeps the bytes that have no control.
    std::memcpy(record.data(), blocks_.data(), record.size());
    StoreI32(record.data() + kPppoeOn, Checked(kPppoeCheck) ? 1 : 0);
    WriteTextField(record.data() + kDynamicIp, kDynamicIpBytes, ItemText(kDynamicIpEdit));
    const std::string account = ItemText(kAccountEdit);
    // An account is required even when PPPoE is switched off; without one nothing is sent.
    if (account.empty()) {
        Box(723);
        return;
    }
    WriteTextField(record.data() + kAccount, kTextBytes, account);
    // The camera never hands its passwords out: an empty one keeps the stored password.
    WriteTextField(record.data() + kPassword, kTextBytes, ItemText(kPasswordEdit));
    SendToFrame(WM_IPC_SET_PPPOE, record.data());
}

void CIPCPppoeDlg::OnBtnSaveDdns() {
    std::array<std::uint8_t, kCfgDdnsBytes> record{};
    {
        // The guard ends with the inner braces, so the read-back below runs without it.
        ButtonGuard guard(*this, {kSaveDdnsButton});
        std::memcpy(record.data(), blocks_.data() + kCfgPppoeBytes, record.size());
        StoreI32(record.data() + kDdnsOn, Checked(kDdnsCheck) ? 1 : 0);
        // Each row names a control, its offset, its field size and the message for a missing text.
        // A false result ends the save before anything is sent.
        if (!WriteRequiredTexts(record.data(),
                                {{kDomainEdit, kDomain, kDomainBytes, 1069},
                                 {kDdnsAccountEdit, kDdnsAccount, kTextBytes, 723}})) {
            return;
        }
        WriteTextField(record.data() + kDdnsPassword, kTextBytes, ItemText(kDdnsPasswordEdit));
        StoreI32(record.data() + kPort, static_cast<std::int32_t>(TextToInt(ItemText(kPortEdit))));
        StoreI32(record.data() + kPeriod,
                 static_cast<std::int32_t>(TextToInt(ItemText(kPeriodEdit))));
        // Turns the list index back into the stored number: index 2 is saved as 3. With nothing
        // selected, -1 becomes 0, which FillControls again shows as no selection.
        StoreI32(record.data() + kProvider, ComboSelection(kProviderList) + 1);
        SendToFrame(WM_IPC_SET_DDNS, record.data());
    }
    // What the camera holds now.
    std::array<std::uint8_t, kCfgDdnsBytes> read{};
    // If the read fails, blocks_ and the controls stay as they are, with the user's entries still
    // on the page.
    if (Manager().GetIpcConfig(CurrentDevice(), IPC_CFG_GET_DDNS, read.data(),
                               static_cast<std::uint32_t>(read.size())) > 0) {
        // SetParamBlock replaces both halves, so the held PPPoE block is joined with the fresh
        // DDNS block first. A separate buffer is needed because SetParamBlock clears blocks_
        // before it copies.
        IpcPppoeDdnsBlocks both{};
        std::memcpy(both.data(), blocks_.data(), kCfgPppoeBytes);
        std::memcpy(both.data() + kCfgPppoeBytes, read.data(), read.size());
        SetParamBlock(both.data(), both.size());
        // Fills both groups, so the PPPoE controls return to the held block as well.
        FillControls();
    }
}
