/*
 * Shows one user slot of the camera at a time and hands the edited slot to the frame. A block
 * stored by SetParamBlock is spread over the page by FillControls; choosing another slot reads its
 * block from the camera and takes the same two steps. Saving builds a new record from the controls
 * and leaves block_ alone, so block_ stays what was last handed in or read. Slot 0 is the
 * administrator and is treated apart, both when controls are enabled and when the record is built.
 * A malformed MAC text ends a save before anything is sent.
 */
#include "ipcpages/UserAuthPage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"
#include "ipcpages/LocalMac.h"
#include "winui/ComboBox.h"

using namespace ipcpages;

namespace {

constexpr int kSlotList = 2384;
constexpr int kNameEdit = 2387;
constexpr int kPasswordEdit = 1803;
constexpr int kInUseCheck = 2402;
constexpr int kPtzCheck = 2389;
constexpr int kParamCheck = 2390;
constexpr int kUpgradeCheck = 2391;
constexpr int kPreviewCheck = 2393;
constexpr int kAddress = 2392;
constexpr int kMacEdit = 2400;
constexpr int kLocalMacText = 2401;
constexpr int kSaveButton = 2397;

// Byte offsets shared by FillControls and OnBtnSave. The first four bytes hold the block's own
// size. Name and password take 32 bytes each, at 12 and 44, which puts the rights word at 76.
constexpr std::size_t kSlotOffset = 4;
constexpr std::size_t kInUseOffset = 8;
constexpr std::size_t kNameOffset = 12;
constexpr std::size_t kPasswordOffset = 44;
constexpr std::size_t kTextBytes = 32;
constexpr std::size_t kRightsOffset = 76;
constexpr std::size_t kPreviewOffset = 80;
constexpr std::size_t kAddressOffset = 84;
constexpr std::size_t kMacOffset = 88;

constexpr int kSlotCount = 10;
constexpr int kRightControls[] = {kPtzCheck,     kParamCheck, kUpgradeCheck,
                                  kPreviewCheck, kAddress,    kMacEdit};

void LiteralBox(const char* text) {
    CWarringDlg(CString(CIpcPage::Lang(714).c_str()), CString(text), FALSE, nullptr).DoModal();
}

// Gives 0 to 15, or -1 for any other character, the closing zero included. For 'b' the result is 1
// + 10 = 11.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

// The second character is read only after a valid first one, so a text that ends early is not read
// past its closing zero. "3f" gives 3 * 16 + 15 = 63.
int ParseHexByte(const char* pair) {
    const int high = HexDigit(pair[0]);
    const int low = high < 0 ? -1 : HexDigit(pair[1]);
    return low < 0 ? -1 : high * 16 + low;
}

// The length of 17 is six pairs and five separators. Pair i starts at i * 3 and its separator
// stands at i * 3 + 2, so the third pair sits at 6 and 7 with its separator at 8. Both kinds of
// separator may occur in one text.
std::optional<std::array<std::uint8_t, 6>> ParseMacText(const std::string& text) {
    std::array<std::uint8_t, 6> mac{};
    if (text.empty()) {
        return mac;
    }
    if (text.size() != 17) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const int value = ParseHexByte(text.c_str() + i * 3);
        if (value < 0) {
            return std::nullopt;
        }
        mac[i] = static_cast<std::uint8_t>(value);
        // The last pair is exempt, since the text ends right after it.
        if (i + 1 < mac.size() && text[i * 3 + 2] != ':' && text[i * 3 + 2] != ' ') {
            return std::nullopt;
        }
    }
    return mac;
}

BEGIN_MESSAGE_MAP(CIPCUserAuthDlg, CIpcPage)
ON_CBN_SELCHANGE(kSlotList, &CIPCUserAuthDlg::OnUserIndexChanged)
ON_BN_CLICKED(kInUseCheck, &CIPCUserAuthDlg::OnEnableUserClicked)
ON_BN_CLICKED(kSaveButton, &CIPCUserAuthDlg::OnBtnSave)
END_MESSAGE_MAP()

CIPCUserAuthDlg::CIPCUserAuthDlg() : CIpcPage(IDD, IpcLook::Dark) {}

// Bytes the caller did not supply read as zero and surplus ones are dropped, so each field offset
// always finds defined data.
void CIPCUserAuthDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    block_.fill(0);
    std::memcpy(block_.data(), block, std::min(bytes, block_.size()));
}

BOOL CIPCUserAuthDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(kSlotList)); list != nullptr) {
        // The captions count from 1 but the slot number is the list index, so the first entry is
        // slot 0.
        for (int i = 1; i <= kSlotCount; ++i) {
            char entry[16];
            std::snprintf(entry, sizeof entry, "用户%d", i);
            list->AddString(entry);
        }
    }
    SetUpButton(saveButton_, kSaveButton, 297);
    LimitEdit(kNameEdit, static_cast<int>(kTextBytes) - 1);
    LimitEdit(kPasswordEdit, static_cast<int>(kTextBytes) - 1);
    LimitEdit(kMacEdit, 17);
    // A block handed over before the window existed was only stored, because FillControls returns
    // without a window; it reaches the controls here.
    FillControls();
    ApplyPageFont();
    return TRUE;
}

// The slot of the block on display. It can differ from the list's selection while a newly chosen
// slot has not been read.
std::int32_t CIPCUserAuthDlg::Slot() const {
    return LoadI32(block_.data() + kSlotOffset);
}

void CIPCUserAuthDlg::EnableRightControls(bool on) {
    for (int id : kRightControls) {
        EnableItems({id}, on);
    }
}

void CIPCUserAuthDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    const std::int32_t slot = Slot();
    SetComboSelection(kSlotList, slot);
    SetItemText(kNameEdit, ReadTextField(block_.data() + kNameOffset, kTextBytes));
    SetItemText(kPasswordEdit, ReadTextField(block_.data() + kPasswordOffset, kTextBytes));
    const bool inUse = LoadI32(block_.data() + kInUseOffset) != 0;
    SetChecked(kInUseCheck, inUse);
    // For slot 0 the in-use box and the rights are disabled whatever the block says; another slot
    // opens its rights only while it is in use.
    EnableItems({kInUseCheck}, slot != 0);
    EnableRightControls(slot != 0 && inUse);

    // Three rights share one word and the preview right has its own. A word of 5 checks the boxes
    // of bits 1 and 4 and clears that of bit 2.
    const std::uint32_t rights = le::LoadU32(block_.data() + kRightsOffset);
    SetChecked(kPtzCheck, (rights & 1) != 0);
    SetChecked(kParamCheck, (rights & 2) != 0);
    SetChecked(kUpgradeCheck, (rights & 4) != 0);
    SetChecked(kPreviewCheck, LoadI32(block_.data() + kPreviewOffset) != 0);

    const std::uint8_t* mac = block_.data() + kMacOffset;
    // 17 characters and the closing zero, in the form ParseMacText accepts, so an untouched
    // address survives a save.
    char macText[18];
    std::snprintf(macText, sizeof macText, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    SetItemText(kMacEdit, macText);
    SetAddressValue(kAddress,
                    AddressTextToValue(AddressBytesToText(block_.data() + kAddressOffset)));

    std::string local;
    GetLocalMacText(local);
    SetItemText(kLocalMacText, local);
}

// Follows the list's selection and the box as they stand now, not block_, which still holds the
// values last read.
void CIPCUserAuthDlg::OnEnableUserClicked() {
    const bool other = ComboSelection(kSlotList) != 0;
    EnableItems({kInUseCheck}, other);
    EnableRightControls(other && Checked(kInUseCheck));
}

// The texts are cleared before the read, so a failed read does not leave the former user's name
// and password under the new selection. block_ is replaced only when the camera answers.
void CIPCUserAuthDlg::OnUserIndexChanged() {
    SetItemText(kNameEdit, "");
    SetItemText(kPasswordEdit, "");
    const int chosen = ComboSelection(kSlotList);
    if (chosen < 0 || chosen == Slot()) {
        return;
    }
    // The same buffer carries the request and the answer: its size and the wanted slot go in, and
    // the slot's whole block comes back.
    std::array<std::uint8_t, kCfgUserAuthBytes> read{};
    StoreI32(read.data(), static_cast<std::int32_t>(read.size()));
    StoreI32(read.data() + kSlotOffset, chosen);
    if (Manager().GetIpcConfig(CurrentDevice(), IPC_CFG_GET_USER_AUTH, read.data(),
                               static_cast<std::uint32_t>(read.size())) > 0) {
        SetParamBlock(read.data(), read.size());
        FillControls();
    } else {
        ParamErrorBox();
    }
}

void CIPCUserAuthDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kSaveButton});
    std::array<std::uint8_t, kCfgUserAuthBytes> record{};
    // With nothing selected the list gives a negative index, and the record is then made for slot
    // 0.
    const int slot = std::max(ComboSelection(kSlotList), 0);
    StoreI32(record.data(), static_cast<std::int32_t>(record.size()));
    StoreI32(record.data() + kSlotOffset, slot);
    const bool inUse = Checked(kInUseCheck);
    StoreI32(record.data() + kInUseOffset, inUse ? 1 : 0);
    if (slot == 0) {
        // The administrator keeps every right whatever the boxes showed.
        StoreI32(record.data() + kInUseOffset, 1);
        // 7 is the three rights bits together, 1 + 2 + 4.
        le::StoreU32(record.data() + kRightsOffset, 7);
        StoreI32(record.data() + kPreviewOffset, 1);
        EnableRightControls(true);
        for (int id : {kPtzCheck, kParamCheck, kUpgradeCheck, kPreviewCheck}) {
            SetChecked(id, true);
        }
    } else if (inUse) {
        // Reached only for a slot in use. One that is not goes out with its rights and preview at
        // the record's initial zero.
        StoreI32(record.data() + kPreviewOffset, Checked(kPreviewCheck) ? 1 : 0);
        le::StoreU32(record.data() + kRightsOffset, (Checked(kPtzCheck) ? 1u : 0u) |
                                                        (Checked(kParamCheck) ? 2u : 0u) |
                                                        (Checked(kUpgradeCheck) ? 4u : 0u));
    }
    const auto address = AddressTextToBytes(AddressValueToText(AddressValue(kAddress)));
    std::memcpy(record.data() + kAddressOffset, address.data(), address.size());

    const auto mac = ParseMacText(ItemText(kMacEdit));
    // An empty edit passes as six zero bytes; only malformed text stops here.
    if (!mac) {
        LiteralBox("MAC format error!");
        return;
    }
    std::memcpy(record.data() + kMacOffset, mac->data(), mac->size());
    WriteTextField(record.data() + kNameOffset, kTextBytes, ItemText(kNameEdit));
    WriteTextField(record.data() + kPasswordOffset, kTextBytes, ItemText(kPasswordEdit));
    SendToFrame(WM_IPC_SET_USER_AUTH, record.data());
}
