/*
 * Edits the camera's mail settings. SetParamBlock stores the received record in block_ and
 * FillControls decodes it into the controls. OnBtnSave builds a separate record from the controls,
 * checking the fields one after another; the first failed check shows its message and returns, so
 * nothing is sent unless the whole page passes. The field table gives both the edit limits and the
 * places the texts are read from.
 */
#include "ipcpages/MailPage.h"

#include <algorithm>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "core/Utilities.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"

using namespace ipcpages;

namespace {

constexpr int kQueryButton = 1857;
constexpr int kSaveButton = 1656;
constexpr int kMailCheck = 1729;
constexpr int kSslCheck = 1878;
constexpr int kServerEdit = 1802;
constexpr int kPortEdit = 1803;
constexpr int kSenderEdit = 1804;
constexpr int kRecipientEdit = 1805;
constexpr int kRecipient2Edit = 1806;
constexpr int kSenderNameEdit = 1807;
constexpr int kUserEdit = 1808;
constexpr int kPasswordEdit = 1809;
constexpr int kSubjectEdit = 1810;

// Ties an edit box to its place in the record: where the text starts and how many bytes it may
// take.
struct TextField {
    int edit;
    std::size_t offset;
    std::size_t bytes;
};
constexpr TextField kUser{kUserEdit, 16, 32};
constexpr TextField kPassword{kPasswordEdit, 48, 32};
constexpr TextField kServer{kServerEdit, 80, 64};
constexpr TextField kRecipient{kRecipientEdit, 240, 128};
constexpr TextField kRecipient2{kRecipient2Edit, 368, 128};
constexpr TextField kSenderName{kSenderNameEdit, 1360, 32};
constexpr TextField kSender{kSenderEdit, 1392, 64};
constexpr TextField kTextFields[] = {kServer,     kSender, kRecipient, kRecipient2,
                                     kSenderName, kUser,   kPassword};

// Offsets of the fields that are not text: the mail switch is a 32-bit number, the port and the
// SSL switch are 16-bit.
constexpr std::size_t kMailOn = 4;
constexpr std::size_t kPort = 12;
constexpr std::size_t kSsl = 14;

}  // namespace

BEGIN_MESSAGE_MAP(CIPCMailDlg, CIpcPage)
ON_BN_CLICKED(kMailCheck, &CIPCMailDlg::OnMailClicked)
ON_BN_CLICKED(kSaveButton, &CIPCMailDlg::OnBtnSave)
END_MESSAGE_MAP()

CIPCMailDlg::CIPCMailDlg() : CIpcPage(IDD, IpcLook::Dark) {}

// Clearing first means a shorter block leaves zeros behind it, and a longer one is cut to the size
// of block_. The source must be readable for the given length.
void CIPCMailDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    block_.fill(0);
    std::memcpy(block_.data(), block, std::min(bytes, block_.size()));
}

BOOL CIPCMailDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(saveButton_, kSaveButton, 297);
    queryButton_.ShowWindow(SW_HIDE);
    SetLabels({{1729, 111},
               {1879, 633},
               {1880, 103},
               {1881, 104},
               {1882, 105},
               {1883, 106},
               {1869, 113},
               {1870, 114},
               {1884, 107},
               {1887, 108}});
    // Five digits are enough for 65535; the value itself is checked when saving.
    LimitEdit(kPortEdit, 5);
    LimitEdit(kSubjectEdit, 63);
    for (const TextField& field : kTextFields) {
        // One byte of each field is kept for the terminating zero, so the 32-byte user field takes
        // 31 characters.
        LimitEdit(field.edit, static_cast<int>(field.bytes - 1));
    }
    ApplyPageFont();
    return TRUE;
}

// The mail check box is not in the list, since the user needs it to switch the controls back on.
// 1802 to 1810 are the edit boxes from server to subject.
void CIPCMailDlg::EnableMail(bool on) {
    EnableItems({kSslCheck, 1802, 1803, 1804, 1805, 1806, 1807, 1808, 1809, 1810}, on);
}

void CIPCMailDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    // The mail switch counts as on for the value 1 alone, while SSL is on for any value but 0.
    const bool on = LoadI32(block_.data() + kMailOn) == 1;
    SetChecked(kMailCheck, on);
    EnableMail(on);
    SetChecked(kSslCheck, le::LoadU16(block_.data() + kSsl) != 0);
    SetItemText(kPortEdit, std::to_string(le::LoadU16(block_.data() + kPort)));
    for (const TextField& field : kTextFields) {
        SetItemText(field.edit, ReadTextField(block_.data() + field.offset, field.bytes));
    }
}

void CIPCMailDlg::OnMailClicked() {
    EnableMail(Checked(kMailCheck));
}

void CIPCMailDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    // The record starts as zeros and not as a copy of block_, so bytes this method does not write
    // go out as 0.
    std::array<std::uint8_t, kCfgSmtpBytes> record{};
    StoreI32(record.data() + kMailOn, Checked(kMailCheck) ? 1 : 0);
    le::StoreU16(record.data() + kSsl, Checked(kSslCheck) ? 1 : 0);
    auto put = [&](const TextField& field, const std::string& text) {
        WriteTextField(record.data() + field.offset, field.bytes, text);
    };

    // This check and those below also run when mail is switched off, so the page must be complete
    // even to save it as disabled.
    const std::string server = ItemText(kServerEdit);
    if (server.empty()) {
        Box(1067);
        return;
    }
    put(kServer, server);
    const PortText port = ReadPort(ItemText(kPortEdit));
    if (port.empty) {
        Box(806);
        return;
    }
    // The range is tested before the cast, because a number such as 65536 would wrap to 0 in 16
    // bits.
    if (!port.InRange()) {
        Box(182);
        return;
    }
    le::StoreU16(record.data() + kPort, static_cast<std::uint16_t>(port.value));
    const std::string sender = ItemText(kSenderEdit);
    if (sender.empty()) {
        Box(1068);
        return;
    }
    if (!IsValidEmailAddress(sender.c_str())) {
        Box(1119);
        return;
    }
    put(kSender, sender);
    const std::string recipient = ItemText(kRecipientEdit);
    const std::string recipient2 = ItemText(kRecipient2Edit);
    put(kRecipient, recipient);
    put(kRecipient2, recipient2);
    // One recipient is enough, and either box may be the empty one. Both texts are already in the
    // record by now, which does no harm as a failed check drops it.
    if (recipient.empty() && recipient2.empty()) {
        Box(1070);
        return;
    }
    for (const std::string* address : {&recipient, &recipient2}) {
        // The empty recipient is skipped, as it would otherwise be judged as an address although
        // it is optional.
        if (!address->empty() && !IsValidEmailAddress(address->c_str())) {
            Box(1119);
            return;
        }
    }
    const std::string senderName = ItemText(kSenderNameEdit);
    if (senderName.empty()) {
        Box(1120);
        return;
    }
    put(kSenderName, senderName);
    const std::string user = ItemText(kUserEdit);
    if (user.empty()) {
        Box(723);
        return;
    }
    put(kUser, user);
    // The camera never hands its password out: an empty one keeps the stored password.
    put(kPassword, ItemText(kPasswordEdit));
    // Reached when no check has returned early, so the frame receives a completely filled record.
    SendToFrame(WM_IPC_SET_SMTP, record.data());
}
